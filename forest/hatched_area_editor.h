// The hatched and felling area editor: areas drawn inside the frame areas (stand groups) from
// the lines that bound them, grown by Shift-clicks, stored, deleted or turned into SLU lines.
#pragma once

#include "editing/graphic_editor.h"

#include <cstdint>
#include <string>

namespace kuv {

class TAreaElement;
class TFindRectEntityInQTreeByXY;
class TGeometryElement;
class TRectEntity;
class TRectEntityQTree;

// A click inside a frame area builds the smallest cell around it from the
// frame's border lines (copies), the SLU lines near it (copies), the lines
// of the target areas there (themselves) and the construction lines; a
// click on a target area edits it. The dialog's Result decides: 1 stores,
// 3 deletes (giving the border lines back to the construction layer when
// its "ReturnLines" is true), 4 turns the area's border into SLU lines. The
// collected lines, the built cells and the area are children of the editor
// while one click is handled; the quad trees are children too, rebuilt at
// each activation.
class TEditorSRFPloch : public TGraphicEditor {
  KUV_CLASS(TEditorSRFPloch)
public:
  TEditorSRFPloch();

  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;

  void FindLines();
  // Appends the polylines under the entity to Lines, as copies or themselves.
  void FindLinesInEntity(TElement* entity, bool copy);
  // Appends the lines of the tree's elements near the frame to Lines.
  void FindLinesInQT(TRectEntityQTree* tree, bool copy);
  void MakeArea();
  void ExpandArea();
  void ClearLines();
  void PrepareQTrees();
  void ChangeCursor();

  const std::string& GetFrameLevelName() const { return FFrameLevelName; }
  void SetFrameLevelName(const std::string& value);
  const std::string& GetTargetLevelName() const { return FTargetLevelName; }
  void SetTargetLevelName(const std::string& value);
  const std::string& GetConstructLevelName() const { return FConstructLevelName; }
  void SetConstructLevelName(const std::string& value);
  bool GetConstructLevelCopy() const { return FConstructLevelCopy; }
  void SetConstructLevelCopy(bool value) { FConstructLevelCopy = value; }
  const std::string& GetSluLevelName() const { return FSluLevelName; }
  void SetSluLevelName(const std::string& value);
  int32_t GetDefSluGroup() const { return FDefSluGroup; }
  void SetDefSluGroup(int32_t value) { FDefSluGroup = value; }
  int32_t GetDefSluColor() const { return FDefSluColor; }
  void SetDefSluColor(int32_t value) { FDefSluColor = value; }
  int32_t GetDefSluSymbol() const { return FDefSluSymbol; }
  void SetDefSluSymbol(int32_t value) { FDefSluSymbol = value; }
  int32_t GetDefSluSymbolExtra() const { return FDefSluSymbolExtra; }
  void SetDefSluSymbolExtra(int32_t value) { FDefSluSymbolExtra = value; }

  TAreaElement* GetFrame() const;
  TGeometryElement* GetBigFrame() const;
  TAreaElement* GetArea() const;
  TGeometryElement* GetGArea() const;
  TRectEntity* GetLines() const;
  TEntity* GetAreas() const;
  TRectEntityQTree* GetFrameQT() const;
  TRectEntityQTree* GetTargetQT() const;
  TRectEntityQTree* GetConstructQT() const;
  TRectEntityQTree* GetSluQT() const;
  TEntity* GetFrameLevel() const { return FFrameLevel.Get(); }
  TEntity* GetTargetLevel() const { return FTargetLevel.Get(); }
  TEntity* GetConstructLevel() const { return FConstructLevel.Get(); }
  TEntity* GetSluLevel() const { return FSluLevel.Get(); }
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  bool GetTargetFound() const { return FTargetFound; }
  bool GetFrameFound() const { return FFrameFound; }
  TFindRectEntityInQTreeByXY* GetFrameFinder();

protected:
  void ForgetChild(TElement* child) override;

private:
  void handleClick(int32_t mouseX, int32_t mouseY, bool shift);
  void runDialog(int32_t mouseX, int32_t mouseY);
  void storeArea(TNelpaDialog* dialog);
  void deleteArea(TNelpaDialog* dialog);
  void borderToSlu();
  void findFrameAt(double x, double y);
  void setLevel(std::string& name, TElementRef<TEntity>& level, const std::string& value);
  // The owners redraw the rectangle (message 35); message 29 follows.
  void redrawExtent(double x1, double y1, double x2, double y2);
  void setLines(TRectEntity* value);
  void setAreas(TEntity* value);
  void setArea(TAreaElement* value);
  void endClick();

  std::string FFrameLevelName, FTargetLevelName, FConstructLevelName, FSluLevelName;
  bool FConstructLevelCopy = false;
  int32_t FDefSluGroup = 0, FDefSluColor = 0, FDefSluSymbol = 0, FDefSluSymbolExtra = 0;
  TElementRef<TEntity> FFrameLevel, FTargetLevel, FConstructLevel, FSluLevel;
  TElementRef<TRectEntityQTree> FFrameQT, FTargetQT, FConstructQT, FSluQT;
  TElementRef<TAreaElement> FFrame;
  TElementRef<TGeometryElement> FBigFrame;
  TElementRef<TAreaElement> FArea;
  TElementRef<TGeometryElement> FGArea;
  TElementRef<TRectEntity> FLines;
  TElementRef<TEntity> FAreas;
  TElementRef<TFindRectEntityInQTreeByXY> FFrameFinder;
  double FX = 0, FY = 0;
  bool FTargetFound = false, FFrameFound = false;
};

void RegisterHatchedAreaEditorClasses();

} // namespace kuv
