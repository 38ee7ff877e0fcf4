// The graphic selectors of the map window: a click picks one feature, a rubber band picks all
// features in a rectangle, and a select level collects a multiple selection.
#pragma once

#include "editing/frame_tools.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TFindRectEntityInQTreeByXY;
class TPickUpGeometry;
class TRectEntityQTree;

// The common base. The select level (named by SelectLevelName) is one more
// owner of each selected feature, which stays in its layer; the single
// selection is the Output, a plain reference. Level, SelectLevel and Output
// are references that read nil once their element is freed. Highlights are
// drawn through the renderer in XOR mode, so drawing again removes them.
// Element paths are resolved as paths of names from the world, never run.
class TGraphicSelector : public TFrameTool {
  KUV_CLASS(TGraphicSelector)
public:
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  bool IsPossibleToDeactivate() override;

  // Applies a click: with a select level, a plain click replaces its
  // members, MultiSel toggles the element; else the element becomes the
  // single selection.
  virtual void ProcessSelect(TElement* SelectedElement, bool MultiSel);
  // Applies a rubber band (X1 <= X2, Y1 <= Y2 in model units); Mode 0
  // plain, 1 Shift, 2 Ctrl. Nothing here.
  virtual void ProcessSelectForRect(double X1, double Y1, double X2, double Y2, int32_t Mode);

  // The entity that the element path names, nil for none.
  TEntity* FindLevel(const std::string& aLevel);

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value) { FLevelName = value; }
  const std::string& GetLocalLevelName() const { return FLocalLevelName; }
  void SetLocalLevelName(const std::string& value) { FLocalLevelName = value; }
  const std::string& GetSelectLevelName() const { return FSelectLevelName; }
  void SetSelectLevelName(const std::string& value) { FSelectLevelName = value; }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value) { FMultiSelect = value; }
  bool GetInterpretAlways() const { return FInterpretAlways; }
  void SetInterpretAlways(bool value) { FInterpretAlways = value; }
  const std::string& GetOnSelectScript() const { return FOnSelectScript; }
  void SetOnSelectScript(const std::string& value) { FOnSelectScript = value; }
  const std::string& GetDialogScript() const { return FDialogScript; }
  void SetDialogScript(const std::string& value) { FDialogScript = value; }
  double GetSelX() const { return FSelX; }
  void SetSelX(double value) { FSelX = value; }
  double GetSelY() const { return FSelY; }
  void SetSelY(double value) { FSelY = value; }
  TEntity* GetLevel() const { return FLevel.Get(); }
  TEntity* GetSelectLevel() const { return FSelectLevel.Get(); }
  bool GetDragging() const { return FDragging; }

protected:
  // Draws the element through the renderer (nothing without one or without
  // the element), then posts 52 to the owners and processes pending messages.
  void highlight(TElement* element);
  // The rubber band in XOR: red, solid, width 1, clear brush.
  void drawBand();
  void postOnSelectScript();
  // The model point of a page pixel; false without a projection.
  bool toModel(int32_t x, int32_t y, double& mx, double& my) const;
  // Pixels as model units at the present scale (0 without a projection).
  double modelLength(int32_t pixels) const;
  // The frame selectors' click: the picker (owned here, freed at the end)
  // searches the frame under the click; failures go to message 8 with the prefix.
  void pickInFrame(TNelpaMessage* message, bool& handled, TPickUpGeometry* picker,
                   int32_t tolerancePixels, const char* prefix);

  int32_t FPixelTolerance = 0;
  std::string FLocalLevelName;
  bool FMultiSelect = false;
  std::string FSelectLevelName;
  std::string FLevelName;
  TElementRef<TEntity> FSelectLevel;
  TElementRef<TEntity> FLevel;
  std::string FDialogScript;
  std::string FOnSelectScript;
  bool FInterpretAlways = false;
  double FSelX = 0;
  double FSelY = 0;
  struct TBand {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  } FShR;
  bool FDragging = false;
};

// Searches one layer (LevelName) through a quad tree built at each
// activation (LEVEL QT, a child of the selector, like the hover finder
// QTFinder). The mouse cursor tells whether a feature is under it (index 1)
// and whether it is selected (2); 0 over nothing. A click selects what the
// last mouse move found; a rubber band selects the features that the
// rectangle meets (points never). As the select tool of a graphic editor it
// posts the picked feature to it (message 7).
class TGraphicSelectorNoFrame : public TGraphicSelector {
  KUV_CLASS(TGraphicSelectorNoFrame)
public:
  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void ProcessSelectForRect(double X1, double Y1, double X2, double Y2, int32_t Mode) override;
  virtual void PrepareQTree();

  // Created on first read and added as a child.
  TFindRectEntityInQTreeByXY* GetQTFinder();
  TRectEntityQTree* GetLevelQT() const { return FLevelQT.Get(); }
  // Replaces the present tree, which is freed, as the selector's child.
  void SetLevelQT(TRectEntityQTree* value);
  const std::string& GetCursor0Name() const { return FCursor0Name; }
  void SetCursor0Name(const std::string& value) { FCursor0Name = value; }
  const std::string& GetCursor1Name() const { return FCursor1Name; }
  void SetCursor1Name(const std::string& value) { FCursor1Name = value; }
  const std::string& GetCursor2Name() const { return FCursor2Name; }
  void SetCursor2Name(const std::string& value) { FCursor2Name = value; }

protected:
  // The element under the mouse event's pixel, as the hover finder answers
  // (nil while it is busy or without a tree); `ran` tells whether it searched.
  TElement* hoverFind(TNelpaMessage* message, bool& ran);
  // The cursor index for a found element by the select level's rule.
  static int32_t levelCursor(TElement* found, TEntity* selectLevel);
  // Whether it is the select tool of a graphic editor that owns it.
  bool servesAnEditor();

  TElementRef<TFindRectEntityInQTreeByXY> FQTFinder;
  TElementRef<TRectEntityQTree> FLevelQT;
  std::string FCursor1Name;
  std::string FCursor0Name;
  std::string FCursor2Name;
};

// A selector of lines with fixed cursors that works only with a select level.
class TPolyLineSelectorNoFrame : public TGraphicSelectorNoFrame {
  KUV_CLASS(TPolyLineSelectorNoFrame)
public:
  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
};

// Behaves as TGraphicSelector; carries a quad tree reference for others.
class TQTreeSelector : public TGraphicSelector {
  KUV_CLASS(TQTreeSelector)
public:
  TRectEntityQTree* GetQTree() const { return FQTree.Get(); }
  void SetQTree(TRectEntityQTree* value);

private:
  TElementRef<TRectEntityQTree> FQTree;
};

// Behaves as TGraphicSelector; carries two quad tree references for others.
class TDoubleQTreeSelector : public TQTreeSelector {
  KUV_CLASS(TDoubleQTreeSelector)
public:
  TRectEntityQTree* GetQTree1() const { return FQTree1.Get(); }
  void SetQTree1(TRectEntityQTree* value);

private:
  TElementRef<TRectEntityQTree> FQTree1;
};

// The frame selectors: the click asks the frame selector for the frame
// under it, picks a feature inside it (in its child LocalLevelName when
// set) and reports it to the owners with message 7.
class TPolyLineSelector : public TGraphicSelector {
  KUV_CLASS(TPolyLineSelector)
public:
  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
};

class TAreaSelector : public TGraphicSelector {
  KUV_CLASS(TAreaSelector)
public:
  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
};

class TPointSelector : public TGraphicSelector {
  KUV_CLASS(TPointSelector)
public:
  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
};

// A new tree "LEVEL QT" of the rectangle entities among the layer's
// children, the caller's; the reporter shows the progress.
TRectEntityQTree* NewLevelTree(TTool* reporter, TEntity* level);

void RegisterGraphicSelectorClasses();

} // namespace kuv
