// The area editors: a click into the map picks the area under it, or builds one from the lines
// around it, shows it hatched in XOR while its dialog is open and hands the result to the model.
#pragma once

#include "editing/graphic_editor.h"

#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TAreaElement;
class TGeometryElement;
class TRectEntity;

// Works inside the frame that the frame selector finds at the click. An
// area of the frame's layer LevelName under the click is edited; without
// one the lines of the frame's working and copy layers (and of the
// neighbouring frames' when a neighbourhood tool is set) are built into
// areas and the one around the click is offered as a new area. Nothing is
// kept between clicks.
class TPolyLineAreaEditor : public TGraphicEditor {
  KUV_CLASS(TPolyLineAreaEditor)
public:
  TPolyLineAreaEditor();
  ~TPolyLineAreaEditor() override;

  void RegisterCursors() override;
  void On_Activate() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  // The area hatched up to the right; drawing it again erases it.
  void XORDraw() override;

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value) { FLevelName = value; }
  const std::string& GetWorkingLinesLevels() const { return FWorkingLinesLevels; }
  void SetWorkingLinesLevels(const std::string& value) { FWorkingLinesLevels = value; }
  const std::string& GetCopyLinesLevels() const { return FCopyLinesLevels; }
  void SetCopyLinesLevels(const std::string& value) { FCopyLinesLevels = value; }
  const std::string& GetNeighbourhoodWorkingLinesLevels() const {
    return FNeighbourhoodWorkingLinesLevels;
  }
  void SetNeighbourhoodWorkingLinesLevels(const std::string& value) {
    FNeighbourhoodWorkingLinesLevels = value;
  }
  const std::string& GetNeighbourhoodCopyLinesLevels() const {
    return FNeighbourhoodCopyLinesLevels;
  }
  void SetNeighbourhoodCopyLinesLevels(const std::string& value) {
    FNeighbourhoodCopyLinesLevels = value;
  }
  TTool* GetNeighbourhoodTool() const { return FNeighbourhoodTool; }
  // Frees the tool it replaces.
  void SetNeighbourhoodTool(TTool* value);

  TAreaElement* GetArea() const { return FArea; }
  // Held as a child while the click is handled; the area it replaces is let go.
  void SetArea(TAreaElement* value);
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  TRectEntity* GetLines() const { return FLines; }
  TEntity* GetAreas() const { return FAreas; }
  TEntity* GetFrame() const { return FFrame; }
  TEntity* GetNeighbourhoodFrames() const { return FNeighbourhoodFrames; }

protected:
  void FindFrame();
  void PickArea();
  void CollectLines();
  // The copy layers' lines as copies, then the working layers' lines themselves, into Lines.
  void ExtractLevelLines(TEntity* frame, const std::string& working, const std::string& copy);
  void BuildAreaAtPoint();
  // The built area's lines leave every owner that is no area; Lines goes.
  void ReleaseAreaLines();

private:
  void setLines(TRectEntity* value);
  void setAreas(TEntity* value);
  void setNeighbourhoodFrames(TEntity* value);
  void handleClick(int32_t mouseX, int32_t mouseY);
  // A built area that nothing adopted gives the lines it took back to their layers.
  void restoreReleasedLines();

  double FY = 0;
  double FX = 0;
  std::string FCopyLinesLevels;
  std::string FWorkingLinesLevels;
  TElementRef<TEntity> FAreas;
  TElementRef<TRectEntity> FLines;
  TElementRef<TAreaElement> FArea;
  std::string FLevelName;
  TElementRef<TEntity> FFrame;
  std::string FNeighbourhoodWorkingLinesLevels;
  std::string FNeighbourhoodCopyLinesLevels;
  TElementRef<TTool> FNeighbourhoodTool;
  TElementRef<TEntity> FNeighbourhoodFrames;
  // The working lines a built area took, with the layers they left.
  std::vector<std::pair<TElementRef<TElement>, TElementRef<TEntity>>> FReleased;
};

// Works on whole layers. At activation it builds the areas of the lines of
// LinesLevel that lie in the view (grown by the frame areas over it); a
// click edits the feature of OldAreas under it or offers the built area
// there as a new one, and can delete an area or one part of a multi-area.
class TPolyLineAreaEditorNoFrame : public TGraphicEditor {
  KUV_CLASS(TPolyLineAreaEditorNoFrame)
public:
  TPolyLineAreaEditorNoFrame();
  ~TPolyLineAreaEditorNoFrame() override;

  void RegisterCursors() override;
  void On_Activate() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  // The area hatched up to the right; of a multi-area every part, the others cross-hatched.
  void XORDraw() override;
  // Builds NewAreas from the lines in view.
  virtual void PrepareAreas();

  const std::string& GetOldAreasLevel() const { return FOldAreasLevel; }
  void SetOldAreasLevel(const std::string& value);
  const std::string& GetNewAreasLevel() const { return FNewAreasLevel; }
  void SetNewAreasLevel(const std::string& value);
  const std::string& GetFrameAreasLevel() const { return FFrameAreasLevel; }
  void SetFrameAreasLevel(const std::string& value);
  const std::string& GetLinesLevel() const { return FLinesLevel; }
  void SetLinesLevel(const std::string& value);
  bool GetKillGeometryOnly() const { return FKillGeometryOnly; }
  void SetKillGeometryOnly(bool value) { FKillGeometryOnly = value; }

  TAreaElement* GetArea() const { return FArea; }
  void SetArea(TAreaElement* value);
  TGeometryElement* GetGArea() const { return FGArea; }
  void SetGArea(TGeometryElement* value);
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  TEntity* GetOldAreas() const { return FOldAreas; }
  TEntity* GetNewAreas() const { return FNewAreas; }
  // Held as a child; the entity it replaces is let go.
  void SetNewAreas(TEntity* value);
  TEntity* GetFrameAreas() const { return FFrameAreas; }
  TEntity* GetLines() const { return FLines; }

protected:
  void FindOldArea();
  void FindNewArea();

private:
  void handleClick(int32_t mouseX, int32_t mouseY);
  void storeResult();
  void deleteArea();

  double FY = 0;
  double FX = 0;
  std::string FNewAreasLevel;
  std::string FOldAreasLevel;
  TElementRef<TAreaElement> FArea;
  TElementRef<TEntity> FNewAreas;
  TElementRef<TEntity> FOldAreas;
  TElementRef<TGeometryElement> FGArea;
  std::string FLinesLevel;
  TElementRef<TEntity> FLines;
  bool FKillGeometryOnly = false;
  std::string FFrameAreasLevel;
  TElementRef<TEntity> FFrameAreas;
};

void RegisterAreaEditorClasses();

} // namespace kuv
