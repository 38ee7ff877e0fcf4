// A generated map of stand groups: a jittered lattice of 250 x 200 cells of 100 m, each a stand
// group, whose neighbours share every vertex of their common side. Compartments are 10 x 10
// cells (500), ten districts 50 x 100 cells, sub-compartments the quarters of a compartment,
// stands the rows of a quarter and stand groups its cells.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kuv::bench {

inline constexpr int kGridColumns = 250, kGridRows = 200;
inline constexpr double kGridCell = 100;
inline constexpr int kGridEdgePoints = 3; // inner vertices on each side of a cell

using TRing = std::vector<std::pair<double, double>>;

// A number in [-1, 1) fixed by the key: the same jitter wherever a shared vertex is made.
inline double gridJitter(uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ull;
  key ^= key >> 33;
  return double(key >> 11) / 4503599627370496.0 - 1;
}

// The lattice corner (i, j), moved by up to 20 m each way.
inline std::pair<double, double> gridCorner(int i, int j) {
  const uint64_t key = uint64_t(i) * 1000003u + uint64_t(j);
  return {i * kGridCell + 20 * gridJitter(key * 2), j * kGridCell + 20 * gridJitter(key * 2 + 1)};
}

// The inner vertices of the lattice edge from corner (i, j) to (i + 1, j) (horizontal) or to
// (i, j + 1), in that direction, moved across the edge by up to 10 m.
inline TRing gridEdgePoints(int i, int j, bool horizontal) {
  const auto [x0, y0] = gridCorner(i, j);
  const auto [x1, y1] = horizontal ? gridCorner(i + 1, j) : gridCorner(i, j + 1);
  TRing points;
  for (int k = 1; k <= kGridEdgePoints; ++k) {
    const double t = double(k) / (kGridEdgePoints + 1);
    const uint64_t key = (uint64_t(i) * 1000003u + uint64_t(j)) * 8 + (horizontal ? 0 : 4) +
                         uint64_t(k) + 7'000'000'000ull;
    const double offset = 10 * gridJitter(key);
    points.push_back({x0 + t * (x1 - x0) + (horizontal ? 0 : offset),
                      y0 + t * (y1 - y0) + (horizontal ? offset : 0)});
  }
  return points;
}

// The whole lattice edge from corner (i, j), both corners included: a border line from node
// to node.
inline TRing gridEdge(int i, int j, bool horizontal) {
  TRing line{gridCorner(i, j)};
  for (auto p : gridEdgePoints(i, j, horizontal)) line.push_back(p);
  line.push_back(horizontal ? gridCorner(i + 1, j) : gridCorner(i, j + 1));
  return line;
}

// The cell's ring, counter-clockwise, without the closing vertex.
inline TRing gridCellRing(int i, int j) {
  TRing ring{gridCorner(i, j)};
  for (auto p : gridEdgePoints(i, j, true)) ring.push_back(p);
  ring.push_back(gridCorner(i + 1, j));
  for (auto p : gridEdgePoints(i + 1, j, false)) ring.push_back(p);
  ring.push_back(gridCorner(i + 1, j + 1));
  TRing top = gridEdgePoints(i, j + 1, true);
  ring.insert(ring.end(), top.rbegin(), top.rend());
  ring.push_back(gridCorner(i, j + 1));
  TRing left = gridEdgePoints(i, j, false);
  ring.insert(ring.end(), left.rbegin(), left.rend());
  return ring;
}

// The path of the stand group of cell (i, j) in unit 1.
struct TGridPath {
  int ls, odd;
  std::string dil, por, sk;
};
inline TGridPath gridPath(int i, int j) {
  const char dil[2] = {char('a' + (i % 10) / 5 + 2 * ((j % 10) / 5)), 0};
  return {1 + (i / 50) + 5 * (j / 100), 1 + (j / 10) * (kGridColumns / 10) + i / 10, dil,
          std::to_string(j % 5 + 1), std::to_string(i % 5 + 1)};
}

} // namespace kuv::bench
