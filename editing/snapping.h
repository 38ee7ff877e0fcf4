// Snapping of an entered point onto the vertices and segments of nearby lines.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kuv {

class TPolyElement;
class TQTreeWalker;
class TQuickEntity;
class TRectEntityQTree;

// The base of the snapping tools: the point to snap, the search radius and
// the result. Callers set X, Y and SnapDistance, run DoIt and read Snapped,
// SnapStatus, SnapX and SnapY; the snapped element is the Output.
class TSnapTool : public TTool {
  KUV_CLASS(TSnapTool)
public:
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  bool GetSnapped() const { return FSnapped; }
  void SetSnapped(bool value) { FSnapped = value; }
  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  double GetSnapX() const { return FSnapX; }
  void SetSnapX(double value) { FSnapX = value; }
  double GetSnapY() const { return FSnapY; }
  void SetSnapY(double value) { FSnapY = value; }
  // 0 nothing snapped, 1 a line vertex, 2 a line body.
  int32_t GetSnapStatus() const { return FSnapStatus; }
  void SetSnapStatus(int32_t value) { FSnapStatus = value; }

protected:
  double FLastDistance = 0;
  int32_t FSnapStatus = 0;
  bool FSnapped = false;
  double FX = 0;
  double FSnapX = 0;
  double FSnapY = 0;
  double FSnapDistance = 0;
  double FY = 0;
};

// Snaps a point onto the polylines of a frame quad tree and, when set, of a
// further snap tree: onto the nearest vertex within SnapDistance, else onto
// the nearest foot on a segment; in ray mode (SnapInAngle) onto what lies
// best along the ray from the point in the direction Angle. The trees, the
// excluded line (TabuElement) and the candidates are references: the tool
// holds no line. The candidate list and the walker are made on first use and
// freed with the tool (the list emptied first, its lines untouched). A new
// tool has every option off, no trees, and snaps nothing.
class TPointLineSnapTool : public TSnapTool {
  KUV_CLASS(TPointLineSnapTool)
public:
  TPointLineSnapTool();
  ~TPointLineSnapTool() override;

  void DoIt() override;

  TRectEntityQTree* GetFrameQT() const { return FFrameQT; }
  void SetFrameQT(TRectEntityQTree* value);
  TRectEntityQTree* GetSnapQT() const { return FSnapQT; }
  void SetSnapQT(TRectEntityQTree* value);
  TElement* GetTabuElement() const { return FTabuElement; }
  void SetTabuElement(TElement* value) { FTabuElement = value; }
  // The candidates of the last run; created on first use, not a child. A
  // candidate freed since the run is no longer listed.
  TQuickEntity* GetSnapLines();
  TQTreeWalker* GetQTWalker();
  bool GetSnapInAngle() const { return FSnapInAngle; }
  void SetSnapInAngle(bool value) { FSnapInAngle = value; }
  double GetAngle() const { return FAngle; }
  void SetAngle(double value) { FAngle = value; }
  double GetAngleTolerance() const { return FAngleTolerance; }
  void SetAngleTolerance(double value) { FAngleTolerance = value; }
  double GetXa() const { return FXa; }
  void SetXa(double value) { FXa = value; }
  double GetYa() const { return FYa; }
  void SetYa(double value) { FYa = value; }
  bool GetSnapToPoint() const { return FSnapToPoint; }
  void SetSnapToPoint(bool value) { FSnapToPoint = value; }
  bool GetSnapToLine() const { return FSnapToLine; }
  void SetSnapToLine(bool value) { FSnapToLine = value; }
  bool GetSnapToLinePoint() const { return FSnapToLinePoint; }
  void SetSnapToLinePoint(bool value) { FSnapToLinePoint = value; }
  bool GetSnapToLineBody() const { return FSnapToLineBody; }
  void SetSnapToLineBody(bool value) { FSnapToLineBody = value; }
  int32_t GetSnapIndex() const { return FSnapIndex; }
  void SetSnapIndex(int32_t value) { FSnapIndex = value; }
  bool GetNotEnds() const { return FNotEnds; }
  void SetNotEnds(bool value) { FNotEnds = value; }
  bool GetWasEnd() const { return FWasEnd; }
  void SetWasEnd(bool value) { FWasEnd = value; }

protected:
  // The end of the ray: 1.5 x SnapDistance from the point in the direction Angle.
  void PrepareSnapInAngle();
  // Fills the candidate list from the frame tree and the snap tree.
  void FindLinesInFrame();
  void TrySnapToLinePoint();
  void TrySnapToLineBody();

private:
  void addLinesOf(TRectEntityQTree* tree);
  // The candidate list as the run fills it.
  TQuickEntity* candidates();
  // Records a win on the line at the index.
  void snapTo(TPolyElement* line, int index, double x, double y);

  double FLastAngle = 0;
  bool FSnapToLinePoint = false;
  bool FSnapToLine = false;
  bool FSnapToLineBody = false;
  bool FSnapToPoint = false;
  TQuickEntity* FSnapLines = nullptr;
  std::unique_ptr<TQTreeWalker> FQTWalker;
  TElementRef<TRectEntityQTree> FFrameQT;
  TElementRef<TElement> FTabuElement;
  TElementRef<TRectEntityQTree> FSnapQT;
  int32_t FSnapIndex = -1;
  bool FSnapInAngle = false;
  double FAngleTolerance = 0;
  double FXa = 0;
  double FAngle = 0;
  double FYa = 0;
  bool FNotEnds = false;
  bool FWasEnd = false;
  // The candidates' handles at the end of the last run, and the count of
  // freed elements then: the list is checked against them when read.
  std::vector<uint64_t> FSnapLineHandles;
  uint64_t FSnapLinesEpoch = 0;
};

// Registers TPointLineSnapTool (idempotent); TSnapTool is not created by name.
void RegisterSnappingClasses();

} // namespace kuv
