// Snapping of an entered point onto the vertices and segments of nearby lines.
#include "editing/snapping.h"

#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"

#include <cmath>

namespace kuv {

// --- TSnapTool -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSnapTool, TTool, "t_Snap") {
  using T = TSnapTool;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetSnapped, &T::SetSnapped>("Snapped");
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Float<&T::GetSnapX, &T::SetSnapX>("SnapX");
  b.Float<&T::GetSnapY, &T::SetSnapY>("SnapY");
  b.Integer<&T::GetSnapStatus, &T::SetSnapStatus>("SnapStatus");
}

// --- TPointLineSnapTool --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPointLineSnapTool, TSnapTool, "t_Snap") {
  using T = TPointLineSnapTool;
  b.Object<TRectEntityQTree, &T::GetFrameQT, &T::SetFrameQT>("FrameQT");
  b.Object<TRectEntityQTree, &T::GetSnapQT, &T::SetSnapQT>("SnapQT");
  b.Object<TElement, &T::GetTabuElement, &T::SetTabuElement>("TabuElement");
  // No setter: the list is filled by DoIt() and can just be read from outside.
  b.Object<TQuickEntity, &T::GetSnapLines, nullptr>("SnapLines");
  b.Boolean<&T::GetSnapInAngle, &T::SetSnapInAngle>("SnapInAngle");
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
  b.Float<&T::GetAngleTolerance, &T::SetAngleTolerance>("AngleTolerance");
  b.Float<&T::GetXa, &T::SetXa>("Xa");
  b.Float<&T::GetYa, &T::SetYa>("Ya");
  b.Boolean<&T::GetSnapToPoint, &T::SetSnapToPoint>("SnapToPoint");
  b.Boolean<&T::GetSnapToLine, &T::SetSnapToLine>("SnapToLine");
  b.Boolean<&T::GetSnapToLinePoint, &T::SetSnapToLinePoint>("SnapToLinePoint");
  b.Boolean<&T::GetSnapToLineBody, &T::SetSnapToLineBody>("SnapToLineBody");
  b.Integer<&T::GetSnapIndex, &T::SetSnapIndex>("SnapIndex");
  b.Boolean<&T::GetNotEnds, &T::SetNotEnds>("NotEnds");
  b.Boolean<&T::GetWasEnd, &T::SetWasEnd>("WasEnd");
}

TPointLineSnapTool::TPointLineSnapTool() = default;

TPointLineSnapTool::~TPointLineSnapTool() {
  if (FSnapLines) {
    // Emptied first, because the lines belong to the trees and features and must outlive this
    // list.
    FSnapLines->Clear();
    DestroyElement(FSnapLines);
  }
}

void TPointLineSnapTool::SetFrameQT(TRectEntityQTree* value) { FFrameQT = value; }

void TPointLineSnapTool::SetSnapQT(TRectEntityQTree* value) { FSnapQT = value; }

TQuickEntity* TPointLineSnapTool::candidates() {
  if (!FSnapLines) FSnapLines = new TQuickEntity;
  return FSnapLines;
}

TQuickEntity* TPointLineSnapTool::GetSnapLines() {
  TQuickEntity* lines = candidates();
  // The counter of freed elements is compared with its value at the last run; if it is unchanged,
  // the stored pointers are still good and the list is returned as it is.
  if (FSnapLinesEpoch != HandledElementsFreed()) {
    // Some element has gone since the run: keep the candidates still alive.
    lines->Clear();
    for (uint64_t handle : FSnapLineHandles)
      if (TElement* line = TElement::FromHandle(handle)) lines->AddElement(line);
    FSnapLineHandles.clear();
    // The handles are taken anew to match the survivors: of three candidates with one freed, two
    // lines and two handles remain.
    for (int i = 0; i < lines->Count(); ++i) FSnapLineHandles.push_back(lines->At(i)->Handle());
    FSnapLinesEpoch = HandledElementsFreed();
  }
  return lines;
}

TQTreeWalker* TPointLineSnapTool::GetQTWalker() {
  if (!FQTWalker) FQTWalker = std::make_unique<TQTreeWalker>();
  return FQTWalker.get();
}

// Runs one snap for the point X, Y. The results are reset first, so every early return means "not
// snapped". Candidates are then collected, vertices tried, and segments tried only if no vertex
// was hit; a vertex thus wins over a nearer segment. SnapStatus ends as 0 for nothing, 1 for a
// vertex and 2 for a segment.
void TPointLineSnapTool::DoIt() {
  FSnapped = false;
  FSnapStatus = 0;
  FWasEnd = false;
  FSnapIndex = -1;
  SetOutput(nullptr);
  if (!FFrameQT) return;
  // The best values start above their limits, so that the first acceptable candidate passes the
  // strict comparison. With SnapDistance 5 the start is 10, and a vertex exactly 5 away is still
  // taken.
  FLastDistance = 2 * FSnapDistance;
  FLastAngle = 2 * FAngleTolerance;
  if (!FSnapToLine) return;
  if (FSnapInAngle) PrepareSnapInAngle();
  FindLinesInFrame();
  if (FSnapToLinePoint) {
    TrySnapToLinePoint();
    if (FSnapped) FSnapStatus = 1;
  }
  if (!FSnapped && FSnapToLineBody) {
    TrySnapToLineBody();
    if (FSnapped) FSnapStatus = 2;
  }
  // The handles of the candidates, so that reading the list later never
  // meets a line freed meanwhile.
  TQuickEntity* lines = candidates();
  FSnapLineHandles.resize(static_cast<size_t>(lines->Count()));
  TElement::Handles(lines->Elements().begin(), FSnapLineHandles.data(), FSnapLineHandles.size());
  FSnapLinesEpoch = HandledElementsFreed();
}

void TPointLineSnapTool::PrepareSnapInAngle() {
  TDoubleCoord end;
  // Makes the far end of a ray from X, Y in the direction Angle. It is longer than the snap
  // distance, 15 for a distance of 10, so it reaches past the furthest acceptable hit.
  PolarPoint({FX, FY}, FAngle, 1.5 * FSnapDistance, end);
  FXa = end.X;
  FYa = end.Y;
}

void TPointLineSnapTool::addLinesOf(TRectEntityQTree* tree) {
  TQTreeWalker* walker = GetQTWalker();
  TQuickEntity* lines = candidates();
  // The search window is a square around the point, reaching SnapDistance to each side.
  for (TElement* e = walker->GetFirstElementForRectangle(
           tree, FX - FSnapDistance, FY - FSnapDistance, FX + FSnapDistance, FY + FSnapDistance, 1);
       e; e = walker->GetNextElement()) {
    if (e->Is<TPolyLineElement>()) {
      lines->AddElement(e);
    } else if (auto* feature = As<TGeometryElement>(e)) {
      // A feature contributes its geometry, and just when that is a polyline. The static casts in
      // both snap passes rely on this filter.
      if (auto* geometry = As<TPolyLineElement>(feature->GetGeometry()))
        lines->AddElement(geometry);
    }
  }
}

void TPointLineSnapTool::FindLinesInFrame() {
  // The list is reused between runs, so the candidates of the previous point must go first.
  candidates()->Clear();
  if (TRectEntityQTree* frame = FFrameQT) addLinesOf(frame);
  if (TRectEntityQTree* snap = FSnapQT) addLinesOf(snap);
}

// Stores the best hit so far; a better one later overwrites it. The index is that of the vertex,
// or of the segment's first vertex in the body pass.
void TPointLineSnapTool::snapTo(TPolyElement* line, int index, double x, double y) {
  FSnapped = true;
  SetOutput(line);
  FSnapX = x;
  FSnapY = y;
  FSnapIndex = index;
}

void TPointLineSnapTool::TrySnapToLinePoint() {
  FSnapped = false;
  TElement* tabu = FTabuElement;
  TQuickEntity* lines = candidates();
  for (int l = 0; l < lines->Count(); ++l) {
    auto* line = static_cast<TPolyElement*>(lines->At(l));
    // The tabu element is left out, whatever its distance.
    if (line == tabu) continue;
    const int count = line->GetCoordsCount();
    int first = 0, last = count - 1;
    if (FNotEnds) {
      // Without its two ends a line needs at least three vertices to offer one. With five
      // vertices, indexes 1 to 3 are tried.
      if (count < 3) continue;
      first = 1;
      last = count - 2;
    }
    for (int i = first; i <= last; ++i) {
      T2DCoordinate* vertex = line->GetCoordElement(i);
      if (!vertex) continue;
      const double a = vertex->GetX(), b = vertex->GetY();
      // A cheap box test before the real distance. With SnapDistance 10, a vertex 8 off in both
      // directions passes here but is refused below, being about 11.3 away.
      if (std::fabs(a - FX) > FSnapDistance || std::fabs(b - FY) > FSnapDistance) continue;
      const double d = PointDistance(FX, FY, a, b);
      if (d > FSnapDistance) continue;
      if (FSnapInAngle) {
        // In angle mode the vertex closest in direction to the ray wins, not the nearest one; the
        // distance is just a limit.
        const double e = VertexAngle({FXa, FYa}, {FX, FY}, {a, b});
        if (e > FAngleTolerance || !(e < FLastAngle)) continue;
        FLastAngle = e;
      } else {
        if (!(d < FLastDistance)) continue;
        FLastDistance = d;
      }
      snapTo(line, i, a, b);
      // Set again with each better hit, so it describes the vertex finally chosen.
      FWasEnd = !FNotEnds && (i == 0 || i == count - 1);
    }
  }
}

void TPointLineSnapTool::TrySnapToLineBody() {
  FSnapped = false;
  TElement* tabu = FTabuElement;
  TQuickEntity* lines = candidates();
  for (int l = 0; l < lines->Count(); ++l) {
    auto* line = static_cast<TPolyElement*>(lines->At(l));
    if (line == tabu) continue;
    const int count = line->GetCoordsCount();
    if (count < 2) continue;
    // Segment j runs from vertex j to vertex j + 1, hence the stop one before the last vertex.
    for (int j = 0; j + 1 < count; ++j) {
      T2DCoordinate* p = line->GetCoordElement(j);
      T2DCoordinate* q = line->GetCoordElement(j + 1);
      if (!p || !q) continue;
      const double x1 = p->GetX(), y1 = p->GetY(), x2 = q->GetX(), y2 = q->GetY();
      double fx = 0, fy = 0, d = 0;
      if (FSnapInAngle) {
        if (!SegmentBoxesOverlap(x1, y1, x2, y2, FX, FY, FXa, FYa, 0)) continue;
        bool parallel = false, onRay = false, onSegment = false;
        LineIntersection(FX, FY, FXa, FYa, x1, y1, x2, y2, fx, fy, parallel, onRay, onSegment);
        // The hit must lie on the ray, not behind the point, and within the segment itself.
        if (parallel || !onRay || !onSegment) continue;
        d = PointDistance(FX, FY, fx, fy);
      } else {
        if (!SegmentBoxesOverlap(x1, y1, x2, y2, FX - FSnapDistance, FY - FSnapDistance,
                                 FX + FSnapDistance, FY + FSnapDistance, 0))
          continue;
        bool onSegment = false;
        // Without an angle the hit is the foot of the perpendicular: for the point 4, 3 and the
        // segment from 0, 0 to 10, 0 it is 4, 0 at distance 3. A foot beyond the segment's ends is
        // refused.
        ProjectPointOnLine(FX, FY, x1, y1, x2, y2, onSegment, fx, fy, d);
        if (!onSegment) continue;
      }
      // The nearest hit wins in both modes, and of two equally near ones the first found stays.
      if (d > FSnapDistance || !(d < FLastDistance)) continue;
      FLastDistance = d;
      snapTo(line, j, fx, fy);
    }
  }
}

void RegisterSnappingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Just the concrete tool is registered here; its base TSnapTool is not.
  RegisterElementClass(&TPointLineSnapTool::StaticClass());
}

} // namespace kuv
