// TParalel: the parallel (offset) polyline of a polyline at a distance on one side.
#include "symbology/offset_line.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/rect_entity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kuv {

namespace {

// Computes the parallel of a polyline vertex by vertex. ParalelniBody sets the two end points
// square to the first and last segments and lets corner add one or more points for each vertex
// between them. DoIt feeds it the vertices that VrcholyEntity reads from the input and wraps the
// result in a new entity. ParalelniBody keeps no state, so it can be used without a tool object.
constexpr double kPi = std::numbers::pi;

TDoubleCoord polar(TDoubleCoord from, double angle, double distance) {
  TDoubleCoord p;
  PolarPoint(from, angle, distance, p);
  return p;
}

TDoubleCoord minus(TDoubleCoord a, TDoubleCoord b) { return {a.X - b.X, a.Y - b.Y}; }

// The points of the corner at B between A->B and B->C.
void corner(TDoubleCoord A, TDoubleCoord B, TDoubleCoord C, double R, bool vpravo, double p,
            std::vector<TDoubleCoord>& out) {
  const TDoubleCoord ab = minus(A, B);
  const double delta = DirectionAngle(ab.X, ab.Y);
  const double phi = VertexAngle(A, B, C);
  const double sigma = vpravo ? 1 : -1;
  // The corner is inner when the line bends towards the side of the parallel, and outer when it
  // bends away.
  const bool outer = vpravo != IsRightOfLine(A, B, C);
  if (!outer) {
    // A line folding back on itself has an angle near 0, where the division by the sine below
    // would run to infinity, so the point is set square to the segment instead.
    if (phi < 0.000001)
      out.push_back(polar(B, delta + sigma * kPi / 2, R));
    else
      out.push_back(polar(B, delta + sigma * phi / 2, R / std::sin(phi / 2)));
    return;
  }
  const double beta = kPi - phi;
  if (p == 0) {
    if (phi != 0)
      out.push_back(polar(B, delta + sigma * (2 * kPi - phi) / 2,
                          R / std::cos((2 * kPi - phi) / 2 - kPi / 2)));
    else
      out.push_back(polar(B, delta + sigma * kPi / 2, R));
    return;
  }
  // The right side is the chord between the ends of the arc. When the allowed deviation exceeds
  // it, one point is enough: with R = 100 and p = 1 that holds for turns below about 0.01 radian.
  if (R * p / 100 > 2 * R * std::sin(beta / 2)) {
    out.push_back(polar(B, delta + sigma * phi / 2, R));
    return;
  }
  // A chord spanning this angle departs from the circle by exactly p percent of R. For p = 1 it is
  // about 0.283 radian.
  const double step = 2 * Real48ToDouble(ArcCosReal48(DoubleToReal48(1 - p / 100)));
  // An accuracy finer than the number type resolves (a step of 0) or than a
  // drawing needs gives the finest arc, not an endless one.
  constexpr double kMostArcSteps = 1024;
  const double steps = step > 0 ? std::min(std::trunc(beta / step), kMostArcSteps) : kMostArcSteps;
  // The two extra points close the arc at both ends and keep each span within step unless the cap
  // applies. A right-angle turn with p = 1 gives trunc(5.55) + 2 = 7 points, 15 degrees apart.
  const int n = static_cast<int>(steps) + 2;
  for (int i = 1; i <= n; ++i)
    out.push_back(polar(B, delta + sigma * kPi / 2 + (i - 1) * sigma * beta / (n - 1), R));
}

} // namespace

KUV_IMPLEMENT_CLASS(TParalel, TTool, "Paralel") {}

void TParalel::Setup(double ARozestup, bool AVpravo, double AProcRozs) {
  FRozestup = ARozestup;
  FVpravo = AVpravo;
  FProcRozs = AProcRozs;
}

std::vector<TDoubleCoord> TParalel::ParalelniBody(const std::vector<TDoubleCoord>& Body,
                                                  double Rozestup, bool Vpravo, double ProcRozs) {
  std::vector<TDoubleCoord> out;
  if (Body.size() < 2) return out;
  // NaN is caught first because clamp would pass it through. Negative values become 0 and so
  // choose the mitre; 150 becomes 99.
  const double p = std::isnan(ProcRozs) ? 0 : std::clamp(ProcRozs, 0.0, 99.0);
  const double R = Rozestup;
  TDoubleCoord A = Body[0], B = Body[1];
  out.reserve(Body.size() + 2);
  const TDoubleCoord ab = minus(A, B);
  out.push_back(polar(A, DirectionAngle(ab.X, ab.Y) + (Vpravo ? kPi / 2 : -kPi / 2), R));
  for (size_t i = 2; i < Body.size(); ++i) {
    const TDoubleCoord C = Body[i];
    corner(A, B, C, R, Vpravo, p, out);
    A = B;
    B = C;
  }
  // A and B are now the last segment; with two vertices the loop never ran and they are still the
  // first. This vector points along the line while ab pointed against it, hence the opposite signs
  // below.
  const TDoubleCoord ba = minus(B, A);
  out.push_back(polar(B, DirectionAngle(ba.X, ba.Y) + (Vpravo ? -kPi / 2 : kPi / 2), R));
  return out;
}

void TParalel::DoIt() {
  TTool::DoIt();
  // The output is made even when the input is absent or no entity, so it is then an empty entity
  // rather than null.
  auto* output = new TRectEntity;
  if (auto* input = As<TEntity>(GetInput())) {
    for (const TDoubleCoord& c : ParalelniBody(VrcholyEntity(input), FRozestup, FVpravo, FProcRozs))
      output->AddElement(new T2DCoordinate(c.X, c.Y));
  }
  SetOutput(output);
}

std::vector<TDoubleCoord> VrcholyEntity(TEntity* Linie) {
  std::vector<TDoubleCoord> body;
  if (!Linie) return body;
  if (auto* poly = As<TPolyElement>(Linie)) {
    const int n = poly->GetCoordsCount();
    // A negative count cast to size_t would ask for an enormous reserve.
    body.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      if (T2DCoordinate* c = poly->GetCoordElement(i)) body.push_back({c->GetX(), c->GetY()});
    return body;
  }
  for (int i = 0; i < Linie->Count(); ++i)
    if (auto* c = As<TCoordinate>(Linie->Get(i))) body.push_back({c->GetX(), c->GetY()});
  return body;
}

} // namespace kuv
