// The edge table of area outlines in device pixels, walked scan line by scan line: the hatch
// fill paints from it and the label point placer looks for the widest run of a row in it.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kuv {

// One edge of the outline between two scan lines.
struct THrana {
  int32_t Horni = 0;  // the upper scan line
  int32_t X1000 = 0;  // the cross coordinate at the current scan line, × 1000
  int32_t Zbyva = 0;  // scan lines still to cross
  int32_t DX1000 = 0; // change of the cross coordinate per scan line, × 1000
};

// The edge table of the rings given as (X, Y) pixel pairs, `lengths` points
// per ring. With `sloupce` the scan lines are pixel columns (the coordinates
// exchanged). Horizontal edges are left out; a vertex where the outline runs
// on in the same direction is crossed once, one where it turns back twice.
// Entries are sorted by upper scan line, largest first; entries of the same
// line keep the order they were added in. With `jednoducha` the slopes and
// cross values are computed in single precision.
class THranice {
public:
  THranice() = default;
  THranice(const int32_t* coords, const int32_t* lengths, int32_t rings, bool sloupce,
           bool jednoducha = false) {
    Sestav(coords, lengths, rings, sloupce, jednoducha);
  }

  // Builds the table afresh from the rings (the memory held is kept).
  void Sestav(const int32_t* coords, const int32_t* lengths, int32_t rings, bool sloupce,
              bool jednoducha = false) {
    FHrany.clear();
    FStart = FEnd = 0;
    FKonec = INT32_MAX;
    auto scan = [&](int32_t i) { return sloupce ? coords[2 * i] : coords[2 * i + 1]; };
    auto cross = [&](int32_t i) { return sloupce ? coords[2 * i + 1] : coords[2 * i]; };
    int32_t vertices = 0;
    for (int32_t ring = 0; ring < rings; ++ring) vertices += std::max(lengths[ring], 0);
    FHrany.reserve(static_cast<size_t>(vertices));
    int32_t first = 0;
    for (int32_t ring = 0; ring < rings; ++ring) {
      const int32_t n = lengths[ring];
      if (n <= 0) continue;
      FKonec =
          std::min(FKonec, HranyKruhu(
                               n, [&](int32_t k) { return scan(first + k); },
                               [&](int32_t k) { return cross(first + k); },
                               [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t y2) {
                                 vlozit(Hrana(x0, y0, x1, y1, y2, jednoducha));
                               }));
      first += n;
    }
  }

  // Calls edge(x0, y0, x1, y1, y2) for every edge of a ring of n vertices
  // that the table takes, in the ring's order: from vertex (cross(k - 1),
  // scan(k - 1)) to (cross(k), scan(k)), y2 the scan line of the next vertex
  // whose scan line differs from y1. Returns the smallest scan line of the
  // ring (INT32_MAX for none).
  template <class Scan, class Cross, class Edge>
  static int32_t HranyKruhu(int32_t n, Scan&& scan, Cross&& cross, Edge&& edge) {
    int32_t lowest = INT32_MAX;
    if (n <= 0) return lowest;
    int32_t prevScan = scan(n - 1), prevCross = cross(n - 1);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t y1 = scan(k), x1 = cross(k);
      lowest = std::min(lowest, y1);
      if (y1 != prevScan) {
        // The row of the next vertex whose row differs.
        int32_t y2 = y1;
        for (int32_t j = k + 1; j <= k + n && y2 == y1; ++j) y2 = scan(j < n ? j : j - n);
        edge(prevCross, prevScan, x1, y1, y2);
      }
      prevScan = y1;
      prevCross = x1;
    }
    return lowest;
  }

  // The upper scan line of the entry of an edge from scan line y0 to y1
  // (y2 as HranyKruhu gives it) and the scan lines it crosses.
  static void Rozsah(int32_t y0, int32_t y1, int32_t y2, int32_t& horni, int32_t& zbyva) {
    const int32_t cy1 = zkracenyKonec(y0, y1, y2);
    horni = std::max(y0, cy1);
    zbyva = std::abs(cy1 - y0) + 1;
  }

  // The entry of the edge from (x0, y0) to (x1, y1), y2 as HranyKruhu gives it.
  static THrana Hrana(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t y2, bool jednoducha) {
    return jednoducha ? hranaAs<float>(x0, y0, x1, y1, y2) : hranaAs<double>(x0, y0, x1, y1, y2);
  }

  // The cross value × 1000 of the entry on scan line y, which it crosses
  // (Horni - y scan lines below its upper one).
  static int32_t X1000Na(const THrana& h, int32_t y) {
    const int64_t crossed = int64_t{h.Horni} - y;
    return static_cast<int32_t>(h.X1000 - crossed * h.DX1000);
  }

  bool Empty() const { return FHrany.empty(); }
  size_t Count() const { return FHrany.size(); }
  // The upper scan line of the first entry (0 without entries).
  int32_t Prvni() const { return FHrany.empty() ? 0 : FHrany.front().Horni; }
  // The smallest scan line of all vertices (INT32_MAX without vertices).
  int32_t Konec() const { return FKonec; }

  // Takes scan line y into the active window.
  void Okno(int32_t y) {
    while (FEnd < FHrany.size() && FHrany[FEnd].Horni >= y) ++FEnd;
    while (FStart < FEnd && FHrany[FStart].Zbyva <= 0) ++FStart;
  }

  // Sorts the window by cross value and gives the spans of the current scan
  // line, even-odd, from the first to the last pixel (cross values / 1000).
  template <class F> void Useky(F&& span) {
    for (size_t i = FStart + 1; i < FEnd; ++i) {
      const THrana h = FHrany[i];
      size_t j = i;
      while (j > FStart && FHrany[j - 1].X1000 > h.X1000) {
        FHrany[j] = FHrany[j - 1];
        --j;
      }
      FHrany[j] = h;
    }
    const THrana* open = nullptr;
    for (size_t i = FStart; i < FEnd; ++i) {
      if (FHrany[i].Zbyva <= 0) continue;
      if (!open) {
        open = &FHrany[i];
      } else {
        span(open->X1000 / 1000, FHrany[i].X1000 / 1000);
        open = nullptr;
      }
    }
  }

  // The spans that Useky gives on scan line y after the walk from the first
  // upper scan line down to y (Okno and Posun on every line above it),
  // computed for that line alone; the table is left as it is.
  template <class F> void UsekyRadku(int32_t y, F&& span) {
    FRadek.clear();
    for (const THrana& h : FHrany) {
      if (h.Horni < y) break;
      if (h.Zbyva - (int64_t{h.Horni} - y) <= 0) continue;
      FRadek.push_back(X1000Na(h, y));
    }
    std::sort(FRadek.begin(), FRadek.end());
    for (size_t i = 0; i + 1 < FRadek.size(); i += 2) span(FRadek[i] / 1000, FRadek[i + 1] / 1000);
  }

  // Every entry of the window with rows left moves on to the next scan line.
  void Posun() {
    for (size_t i = FStart; i < FEnd; ++i) {
      THrana& h = FHrany[i];
      if (h.Zbyva <= 0) continue;
      --h.Zbyva;
      h.X1000 -= h.DX1000;
    }
  }

private:
  // value × 1000 rounded half to even, within the 32-bit range.
  static int32_t round1000(double value) { return roundHalfEven(value * 1000); }
  static int32_t round1000(float value) { return roundHalfEven(double(value * 1000.0f)); }
  static int32_t roundHalfEven(double value) {
    if (!(value > -2147483648.0)) return INT32_MIN; // NaN included
    if (value > 2147483647.0) return INT32_MAX;
    // Adding and taking away 1.5 × 2^52 leaves the nearest integer (ties to
    // even) in the default rounding mode, without a library call.
    const double shifted = value + 6755399441055744.0;
    return static_cast<int32_t>(shifted - 6755399441055744.0);
  }

  // The scan line where the entry of the edge ends: one short of y1 when the
  // outline runs on past y1 in the same direction (that vertex is crossed once).
  static int32_t zkracenyKonec(int32_t y0, int32_t y1, int32_t y2) {
    if (y0 < y1 && y1 < y2) return y1 - 1;
    if (y2 < y1 && y1 < y0) return y1 + 1;
    return y1;
  }

  template <class Real>
  static THrana hranaAs(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t y2) {
    const Real slope = Real(x1 - x0) / Real(y1 - y0);
    Real cx1 = Real(x1);
    const int32_t cy1 = zkracenyKonec(y0, y1, y2);
    if (cy1 < y1)
      cx1 -= slope;
    else if (cy1 > y1)
      cx1 += slope;
    THrana h;
    h.Horni = std::max(y0, cy1);
    h.X1000 = cy1 < y0 ? x0 * 1000 : round1000(cx1);
    h.Zbyva = std::abs(cy1 - y0) + 1;
    h.DX1000 = round1000(slope);
    return h;
  }

  // Behind the entries of the same upper scan line.
  void vlozit(const THrana& h) {
    FHrany.push_back(h);
    size_t j = FHrany.size() - 1;
    while (j > 0 && FHrany[j - 1].Horni < h.Horni) {
      FHrany[j] = FHrany[j - 1];
      --j;
    }
    FHrany[j] = h;
  }

  std::vector<THrana> FHrany;
  std::vector<int32_t> FRadek; // the cross values of one scan line
  size_t FStart = 0, FEnd = 0;
  int32_t FKonec = INT32_MAX;
};

} // namespace kuv
