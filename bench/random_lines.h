// Random-walk lines and random view pixels shared by the editing benchmarks, the same for a given
// seed on every run.
#pragma once

#include "bench/bench_support.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kuv::bench {

struct TRandomLine {
  std::vector<double> xy; // x0, y0, x1, y1, ...
};

// count lines of the given vertices, each starting anywhere in the side x side block and turning
// a little at every step of the given length.
inline std::vector<TRandomLine> MakeRandomWalkLines(int count, int vertices, double side,
                                                    double step, uint64_t seed) {
  TUnitRandom next(seed);
  std::vector<TRandomLine> all(static_cast<size_t>(count));
  for (TRandomLine& l : all) {
    double x = next() * side, y = next() * side, a = next() * 6.283;
    for (int v = 0; v < vertices; ++v) {
      l.xy.push_back(x);
      l.xy.push_back(y);
      a += (next() - 0.5) * 0.8;
      x += step * std::cos(a);
      y += step * std::sin(a);
    }
  }
  return all;
}

// count pixels spread over a width x height view.
inline std::vector<std::pair<int, int>> MakeRandomPixels(int count, int width, int height,
                                                         uint64_t seed) {
  TUnitRandom next(seed);
  std::vector<std::pair<int, int>> all(static_cast<size_t>(count));
  for (auto& p : all) p = {static_cast<int>(next() * width), static_cast<int>(next() * height)};
  return all;
}

} // namespace kuv::bench
