// The label editor of the map window: picking, moving, turning and commanding labels.
#pragma once

#include "mapsheets/annotations/text_editor_base.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TAnnotationAbscissa;
class TBGIFont;
class TBGIText;
class TGeometryAnnotationCollection;
class TGeometryTextAnnotation;
class TIntegerListElement;
class TQuickEntity;
class TRectEntity;
class TRectEntityQTree;

// Places the labels of the annotation layer LevelName (and of the same
// layer of further projects): hovering picks the label under the mouse (the
// Input), dragging moves it with its linked label, a right click runs the
// label dialog, and modifier keys on release toggle visibility (Ctrl), the
// alternative text (Ctrl+Alt) or swap the style with its partner (Alt), or
// show the leader starts for moving (Shift). Every change keeps the
// label's rectangle and leaders in step, has the window redraw (35) and
// tells the main tool (29). The edited label, its linked label, the leader
// dragged and the anchor candidate are held by reference: a label freed by
// another tool meanwhile drops out of the editing.
class TGeometryTextAnnotationEditor : public TStrokeTextEditor {
  KUV_CLASS(TGeometryTextAnnotationEditor)
public:
  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  void PrepareQTree();

  // The edited label (the Input), nil when it is none.
  TGeometryTextAnnotation* GetLabel() const;
  TEntity* GetLevel() const { return FLevel.Get(); }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT.Get(); }
  TEntity* GetLinkToLevel() const { return FLinkToLevel.Get(); }
  TGeometryTextAnnotation* GetLinkGTA() const;
  TAnnotationAbscissa* GetDragFous() const;
  TRectEntity* GetR();
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  double GetOldAngle() const { return FOldAngle; }

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value);
  const std::string& GetLinkLevelName() const { return FLinkLevelName; }
  void SetLinkLevelName(const std::string& value);
  const std::string& GetByTextLevelName() const { return FByTextLevelName; }
  void SetByTextLevelName(const std::string& value);
  const std::string& GetStyles() const { return FStyles; }
  void SetStyles(const std::string& value);
  const std::string& GetAltStyles() const { return FAltStyles; }
  void SetAltStyles(const std::string& value);

  int32_t FPixelTolerance = 0;
  bool FNoGeometry = false;
  bool FLink = false;
  double FLinkDistance = 0;
  bool FByText = false;
  std::string FAuxProjectsName;
  std::string FAuxLevelName;
  std::string FAuxLinkLevelName;
  std::string FAuxByTextLevelName;
  std::string FByTextPropertyName;
  bool FDisconect = false;

  // The commands of the label dialog and the modifier keys.
  void CHeckRectangle(TGeometryTextAnnotation* A);
  void CheckFousy(TGeometryTextAnnotation* A);
  void CreateCopy();
  void PrepareAdding();
  void FinishAdding();
  void LinkTo();
  void SetAlternateStyle();
  bool IsLinked();
  bool IsNextCopy();
  // The further project holding the element; nil for one of the main layer.
  TEntity* FindProjectEntity(TElement* element);
  void ReDraw(TColor color);
  void DrawText(bool xorMode);
  void UpdateR(TGeometryTextAnnotation* A);

private:
  TGeometryTextAnnotation* label() const { return GetLabel(); }
  TQuickEntity* scratch(TElementRef<TQuickEntity>& field);
  TIntegerListElement* styleList(TElementRef<TIntegerListElement>& field,
                                 const std::string& values);
  void postChanged(TElement* element);
  void postReview();
  // Takes the label out of all its owners and puts it back into its layer
  // and the tree, so that the tree sees its new place.
  void reinsert(TGeometryTextAnnotation* A);
  void drawOne(TGeometryTextAnnotation* A, bool xorMode);
  void CHangeSelectCursor();
  void ChangeAddCursor();
  void CHangeSetupCursor();
  void runDialog(TNelpaMessage* message, bool& done);
  void modifierKeys(uint32_t shift);

  std::string FLevelName;
  std::string FLinkLevelName;
  std::string FByTextLevelName;
  std::string FStyles;
  std::string FAltStyles;
  TElementRef<TEntity> FLevel;
  TElementRef<TEntity> FLinkToLevel;
  TElementRef<TEntity> FByTextLevel;
  TElementRef<TEntity> FAuxProjects;
  TElementRef<TRectEntityQTree> FLevelQT;
  TElementRef<TRectEntityQTree> FByTextLevelQT;
  TElementRef<TQuickEntity> FQAdd;
  TElementRef<TIntegerListElement> FStylesList;
  TElementRef<TIntegerListElement> FStylesList1;
  TElementRef<TGeometryTextAnnotation> FLinkGTA;
  TElementRef<TAnnotationAbscissa> FDragFous;
  TElementRef<TElement> FAddingElement;
  bool FDragBusy = false;
  double FX = 0;
  double FY = 0;
  double FOldAngle = 0;
};

void RegisterAnnotationEditorClasses();

} // namespace kuv
