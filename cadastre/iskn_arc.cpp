// The vertices of a boundary arc through three points of the cadastre exchange file.
#include "cadastre/iskn_arc.h"

#include <cmath>
#include <numbers>

namespace kuv {

namespace {

constexpr double isknTwoPi = 2 * std::numbers::pi;
// The greatest distance of a chord from its circle.
constexpr double isknArcSagitta = 0.1;
// An arc this many times longer than the polyline through its points is a
// fault of the data.
constexpr double isknArcLengthLimit = 10;
constexpr double isknCollinear = 1e-6;

double isknAngle(const TIsknXY& centre, const TIsknXY& p) {
  double a = std::atan2(p.Y - centre.Y, p.X - centre.X);
  if (a < 0) a += isknTwoPi;
  if (a >= isknTwoPi) a -= isknTwoPi;
  return a;
}

} // namespace

bool IsknArcVertices(const TIsknXY& p0, const TIsknXY& p1, const TIsknXY& p2,
                     std::vector<TIsknXY>& vertices, std::string* why) {
  vertices.clear();
  // The centre: where the perpendicular bisectors of p0p1 and p1p2 meet.
  const double ax = p1.X - p0.X, ay = p1.Y - p0.Y;
  const double bx = p2.X - p1.X, by = p2.Y - p1.Y;
  const double lengthA = std::hypot(ax, ay), lengthB = std::hypot(bx, by);
  const double cross = ax * by - ay * bx;
  // The middle point's distance from the line through the ends: below a
  // micrometre (rounding of the coordinates) the points are taken as
  // collinear.
  const double ends = std::hypot(p2.X - p0.X, p2.Y - p0.Y);
  if (!(std::fabs(cross) > isknCollinear * ends) || !std::isfinite(cross)) {
    if (why) *why = "tři body leží na jedné přímce";
    return false;
  }
  // Solved about p1, so that large coordinates keep their precision.
  const double ma = (ax * (p0.X - p1.X) + ay * (p0.Y - p1.Y)) / 2;
  const double mb = (bx * (p2.X - p1.X) + by * (p2.Y - p1.Y)) / 2;
  const TIsknXY centre{p1.X + (ma * by - mb * ay) / cross, p1.Y + (ax * mb - bx * ma) / cross};
  const double r = std::hypot(p2.X - centre.X, p2.Y - centre.Y);
  if (!std::isfinite(centre.X) || !std::isfinite(centre.Y) || !(r > 0) || !std::isfinite(r)) {
    if (why) *why = "tři body leží na jedné přímce";
    return false;
  }
  const double a0 = isknAngle(centre, p0), a1 = isknAngle(centre, p1), a2 = isknAngle(centre, p2);
  double start = a0, end = a2;
  const bool exchange = a0 <= a1 ? (a0 < a2 && a2 < a1) : (a2 < a1 || a0 < a2);
  if (exchange) std::swap(start, end);
  if (start > end) end += isknTwoPi;
  const double sweep = end - start;
  const double polyline = lengthA + lengthB;
  if (r * sweep > isknArcLengthLimit * polyline) {
    if (why)
      *why = "oblouk (poloměr " + std::to_string(std::lround(r)) + ", délka " +
             std::to_string(std::lround(r * sweep)) +
             ") by byl více než desetkrát delší než lomená čára přes tři body";
    return false;
  }
  // The angle whose chord departs from the circle by the sagitta:
  // 2 acos((r - s) / r), written so that it stays above 0 for any radius.
  double step = isknTwoPi;
  if (r > isknArcSagitta / 2) step = 4 * std::asin(std::sqrt(isknArcSagitta / (2 * r)));
  if (!(step > 0)) step = isknTwoPi;
  vertices.push_back({centre.X + r * std::cos(start), centre.Y + r * std::sin(start)});
  const auto inner = static_cast<long>(std::ceil(sweep / step)) - 1;
  for (long i = 1; i <= inner; ++i) {
    const double t = start + static_cast<double>(i) * step;
    if (!(t < end)) break;
    vertices.push_back({centre.X + r * std::cos(t), centre.Y + r * std::sin(t)});
  }
  vertices.push_back({centre.X + r * std::cos(end), centre.Y + r * std::sin(end)});
  return true;
}

} // namespace kuv
