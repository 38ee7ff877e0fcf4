// The half merge-mark editor: pairs of point symbols across a gap between two detail lines, made
// by two clicks snapped to the lines and deleted by a click on one of their points.
#pragma once

#include "editing/graphic_editor.h"
#include "forest/merge_marks.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDiredPointElement;
class TPointLineSnapTool;

// A pair is two DireD points that follow each other in the point layer,
// the first with Presnost 10, the second with 11, turned towards each
// other. The snap tool, the quad trees and the symbol library belong to
// the editor. A neighbour in the layer is taken as a point's partner only
// when its place and angle agree with the pair; otherwise the point is
// offered for deletion alone.
class TPulslucky : public TGraphicEditor {
  KUV_CLASS(TPulslucky)
public:
  TPulslucky();

  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  virtual void ChangeCursor();
  virtual void ChangePosition();

  void StoreSlu();
  void FindSecondPoint();
  void DeleteSlu();

  const std::string& GetDetLevel() const { return FLayers.DetLevel; }
  void SetDetLevel(const std::string& value) { FLayers.SetDetLevel(value); }
  const std::string& GetSLULevel() const { return FLayers.SLULevel; }
  void SetSLULevel(const std::string& value) { FLayers.SetSLULevel(value); }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  int32_t GetSlucka() const { return FSlucka; }
  void SetSlucka(int32_t value) { FSlucka = value; }
  int32_t GetGroupColor() const { return FGroupColor; }
  void SetGroupColor(int32_t value) { FGroupColor = value; }
  int32_t GetGroup() const { return FGroup; }
  void SetGroup(int32_t value) { FGroup = value; }
  double GetMinDistance() const { return FMinDistance; }
  void SetMinDistance(double value) { FMinDistance = value; }

  TEntity* GetDetLines() const { return FLayers.DetLayer.Get(); }
  TEntity* GetSluPoints() const { return FLayers.MarkLayer.Get(); }
  TRectEntityQTree* GetDetQT() const;
  TRectEntityQTree* GetSLUQT() const;
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  TSluckovaniStatus GetSluckovaniStatus() const { return FStatus; }
  bool GetSluFound() const { return FSluFound; }
  bool GetSnapped() const { return FSnapped; }
  TPointLineSnapTool* GetSnapTool() const;
  TDiredPointElement* GetS1() const;
  TDiredPointElement* GetS2() const;

protected:
  void ForgetChild(TElement* child) override;

private:
  bool snapAt(double x, double y);
  TDiredPointElement* newPoint(double x, double y, double angle, uint8_t presnost);
  void drawSymbol(double x, double y, double angle);

  TMarkLayers FLayers{*this};
  int32_t FPixelTolerance = 0;
  int32_t FSlucka = 0;
  int32_t FGroupColor = 0;
  int32_t FGroup = 0;
  double FMinDistance = 0;
  TElementRef<TPointLineSnapTool> FSnapTool;
  TElementRef<TDiredPointElement> FS1, FS2;
  double FX = 0, FY = 0;
  double FP1X = 0, FP1Y = 0, FP2X = 0, FP2Y = 0;
  TSluckovaniStatus FStatus = ssFind;
  bool FSluFound = false;
  bool FSnapped = false;
};

// Whether two points are the halves of one pair: first at (x1, y1) turned
// by a1, second at (x2, y2) turned by a2, the angles the direction from the
// first to the second plus and minus a quarter turn.
bool IsHalfMarkPair(double x1, double y1, double a1, double x2, double y2, double a2);

void RegisterHalfMarkClasses();

} // namespace kuv
