// A random polygon star-shaped around its centre, for the tests that compare areas with GEOS.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace kuv::test {

// The ranges a random star is drawn from: its centre's coordinates, its
// vertices' distances from the centre and its number of vertices.
struct StarRanges {
  double CentreMin, CentreMax, RadiusMin, RadiusMax;
  int VerticesMin, VerticesMax;
};

// The vertices of a polygon around (cx, cy), which is drawn too: angles
// without a gap of 0.9 of half a turn, so that the centre lies inside.
inline std::vector<std::pair<double, double>>
RandomStar(std::mt19937& random, const StarRanges& ranges, double& cx, double& cy) {
  std::uniform_real_distribution<double> c(ranges.CentreMin, ranges.CentreMax),
      r(ranges.RadiusMin, ranges.RadiusMax), a(0, 2 * M_PI);
  std::uniform_int_distribution<int> n(ranges.VerticesMin, ranges.VerticesMax);
  cx = c(random);
  cy = c(random);
  std::vector<double> angles;
  for (bool centred = false; !centred;) {
    angles.clear();
    for (int i = n(random); i > 0; --i) angles.push_back(a(random));
    std::sort(angles.begin(), angles.end());
    centred = angles.front() + 2 * M_PI - angles.back() < 0.9 * M_PI;
    for (size_t i = 1; i < angles.size(); ++i)
      centred = centred && angles[i] - angles[i - 1] < 0.9 * M_PI;
  }
  std::vector<std::pair<double, double>> p;
  for (double t : angles) {
    const double radius = r(random);
    p.emplace_back(cx + radius * std::cos(t), cy + radius * std::sin(t));
  }
  return p;
}

} // namespace kuv::test
