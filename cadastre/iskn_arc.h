// The vertices of a boundary arc through three points of the cadastre exchange file.
#pragma once

#include <string>
#include <vector>

namespace kuv {

struct TIsknXY {
  double X = 0;
  double Y = 0;
};

// Strokes the circular arc through p0, p1 and p2 (it starts and ends at p0
// and p2, on the side of p1) into vertices whose chords depart from the
// circle by at most 0.1, running with increasing angle (so it may start at
// p2). False, with the reason in *why, when no sensible arc exists: the
// three points lie on one straight line (no circle passes through them), or
// the arc would be more than ten times as long as the polyline through the
// three points (a nearly straight line whose points lie a little off turns
// into a circle of hundreds of kilometres).
bool IsknArcVertices(const TIsknXY& p0, const TIsknXY& p1, const TIsknXY& p2,
                     std::vector<TIsknXY>& vertices, std::string* why = nullptr);

} // namespace kuv
