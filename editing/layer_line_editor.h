// The layer line editor: picks the line features of one layer (and of the same-named layers of
// auxiliary projects) straight on the map, edits them and stores them back, stamped.
#pragma once

#include "editing/polyline_editor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TRectEntity;
class TRectEntityQTree;

// Edits the lines of the layer LevelName without a frame. At activation it
// builds the quad tree "LEVEL QT" of the editable lines and the tree
// "SNAP QT" of the snap layers' lines (both children of the editor). A
// release over a line picks it: the line leaves its layer and the trees
// while it is edited; Tab walks the other lines under the same click.
// Storing puts it back into its layer and the level tree, stamped with a
// UUID (when it has none), the time and the world's user id.
class TPolyLineEditorNoFrame : public TPolyLineEditor {
  KUV_CLASS(TPolyLineEditorNoFrame)
public:
  TPolyLineEditorNoFrame();
  ~TPolyLineEditorNoFrame() override;

  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void StoreObject() override;
  void DeleteObject() override;
  void NextNearLine() override;

  // Cleans the lines of aLevel around Rel; the lines touched end in R.
  virtual void ClearTopology(TEntity* aLevel, TRectEntity* Rel, TRectEntity* R);
  virtual void PrepareQTree();
  virtual void PrepareSnapQTree();

  // The line under (ActX, ActY) while picking; sets cursor 0 over a line, 5 over nothing.
  void CHangeSelectCursor();
  // The layer the element comes from and its auxiliary project (nil for the main one).
  void FindLevel_ProjectEntity(TElement* aElem, TEntity*& aLevel, TEntity*& aProjE);
  // Posts OnProjectChangeScript as message 113.
  void SendProjectChange();

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value);
  TEntity* GetLevel() const { return FLevel; }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT; }
  TRectEntityQTree* GetSnapQT() const { return FSnapQT; }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  bool GetTopology() const { return FTopology; }
  void SetTopology(bool value) { FTopology = value; }
  const std::string& GetSnapLevels() const { return FSnapLevels; }
  void SetSnapLevels(const std::string& value) { FSnapLevels = value; }
  const std::string& GetAuxLevelName() const { return FAuxLevelName; }
  void SetAuxLevelName(const std::string& value) { FAuxLevelName = value; }
  const std::string& GetAuxProjectsName() const { return FAuxProjectsName; }
  void SetAuxProjectsName(const std::string& value) { FAuxProjectsName = value; }
  TEntity* GetAuxProjects() const { return FAuxProjects; }
  const std::string& GetAuxSnapLevels() const { return FAuxSnapLevels; }
  void SetAuxSnapLevels(const std::string& value) { FAuxSnapLevels = value; }
  const std::string& GetActualProjectName() const { return FActualProjectName; }
  void SetActualProjectName(const std::string& value) { FActualProjectName = value; }
  const std::string& GetOnProjectChangeScript() const { return FOnProjectChangeScript; }
  void SetOnProjectChangeScript(const std::string& value) { FOnProjectChangeScript = value; }
  TEntity* GetActualLevel() const { return FActualLevel; }
  TEntity* GetActualProject() const { return FActualProject; }
  bool GetCheckLineClass() const { return FCheckLineClass; }
  void SetCheckLineClass(bool value) { FCheckLineClass = value; }

protected:
  void ForgetChild(TElement* child) override;
  // ActualLevel and ActualProject from the layer the element comes from.
  void setActualLevelOf(TElement* element);
  // Puts the tree in as the level tree, the previous one leaving the editor.
  void setLevelQT(TRectEntityQTree* tree);
  // Cleans the lines gathered in R (TClearLines), frees the features left
  // without geometry, puts the lines back into the tree with their new
  // extents (with the new pieces of the layer) and leaves a tombstone in the
  // layer for each stamped feature that the cleaning did away with.
  void CleanLinesInTree(TRectEntity* R, TRectEntityQTree* tree, TEntity* layer);

private:
  // Makes the element the edited one: out of its owners (remembering its
  // layers and whether the snap tree held its line), then feedback and checks.
  void takeLine(TElement* element);
  // The stored element back into the layers it was taken from (no ActualLevel).
  void putBack(TElement* element);
  void setSnapQT(TRectEntityQTree* tree);
  // Lets go of the level and snap trees (the fields first). A tree that
  // only the editor holds first lets go of its entries among `listed` (the
  // lines of the layers, or their features), element by element.
  void letGoOfTrees(TElement* const* listed = nullptr, size_t count = 0);
  // Whether the level tree is still what its last fill made, of the
  // features or lines whose lines are these, in this order.
  bool levelFillHasLines(const std::vector<TElement*>& lines) const;
  // Asks whether a picked line left with fewer than 2 vertices is to be
  // deleted; false restores it from the backup.
  bool confirmDeleteShortLine();

  std::string FLevelName;
  TElementRef<TEntity> FLevel;
  TElementRef<TRectEntityQTree> FLevelQT;
  int32_t FPixelTolerance = 0;
  bool FTopology = false;
  TElementRef<TRectEntityQTree> FSnapQT;
  std::string FSnapLevels;
  std::string FAuxLevelName;
  std::string FAuxProjectsName;
  TElementRef<TEntity> FAuxProjects;
  std::string FAuxSnapLevels;
  std::string FActualProjectName = "Main";
  std::string FOnProjectChangeScript;
  TElementRef<TEntity> FActualLevel;
  TElementRef<TEntity> FActualProject;
  bool FCheckLineClass = false;
  // The near lines of the last pick as references: a line freed meanwhile is skipped.
  std::vector<TElementRef<TElement>> FNearRefs;
  // The layers (no tree cells) the edited element was taken from.
  std::vector<TElementRef<TEntity>> FLayersTakenFrom;
  // The edited line was in the snap tree when taken.
  bool FInSnapQT = false;
  // The edited element was picked from the model (not a new line).
  bool FPicked = false;
  // What the level tree was last filled with, in order, and the count of
  // extent changes right after: while the count stands, the tree is still
  // what that fill made, and a snap tree of the same lines copies its cells.
  std::vector<TElement*> FLevelFill;
  // The places in FLevelFill of the level tree's leaf entries (see ExtendAll).
  std::vector<uint32_t> FLevelFillPlaces;
  const TRectEntityQTree* FLevelFillTree = nullptr;
  uint64_t FLevelFillStamp = 0;
};

void RegisterLayerLineEditorClasses();

} // namespace kuv
