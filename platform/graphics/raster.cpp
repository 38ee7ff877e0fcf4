// The pixel engine: exact integer stepping and scanline fills, independent of the clip box.
#include "platform/graphics/raster.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace kuv::raster {

namespace {

using i128 = __int128;

// Division rounding towards minus infinity.
template <class I> I floorDiv(I a, I b) {
  I q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
i128 ceilDiv(i128 a, i128 b) { return -floorDiv<i128>(-a, b); }

// Whether a value is small enough that products of two such values and sums
// of a few of the products stay within 64 bits.
inline bool fits31(int64_t v) { return v > -(int64_t(1) << 30) && v < (int64_t(1) << 30); }

int64_t clamp64(i128 v) {
  constexpr i128 lo = std::numeric_limits<int64_t>::min() / 4;
  constexpr i128 hi = std::numeric_limits<int64_t>::max() / 4;
  return static_cast<int64_t>(std::clamp(v, lo, hi));
}

int32_t clampRow(i128 v) {
  constexpr i128 lo = std::numeric_limits<int32_t>::min();
  constexpr i128 hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

uint8_t rop(TPenMode mode, uint8_t p, uint8_t d) {
  switch (mode) {
  case pmBlack:
    return 0;
  case pmWhite:
    return 0xFF;
  case pmNop:
    return d;
  case pmNot:
    return static_cast<uint8_t>(~d);
  case pmCopy:
    return p;
  case pmNotCopy:
    return static_cast<uint8_t>(~p);
  case pmMergePenNot:
    return static_cast<uint8_t>(p | ~d);
  case pmMaskPenNot:
    return static_cast<uint8_t>(p & ~d);
  case pmMergeNotPen:
    return static_cast<uint8_t>(~p | d);
  case pmMaskNotPen:
    return static_cast<uint8_t>(~p & d);
  case pmMerge:
    return static_cast<uint8_t>(p | d);
  case pmNotMerge:
    return static_cast<uint8_t>(~(p | d));
  case pmMask:
    return static_cast<uint8_t>(p & d);
  case pmNotMask:
    return static_cast<uint8_t>(~(p & d));
  case pmXor:
    return static_cast<uint8_t>(p ^ d);
  case pmNotXor:
    return static_cast<uint8_t>(~(p ^ d));
  }
  return p;
}

inline void paintPixel(uint8_t* px, const Ink& ink) {
  if (ink.Mode == pmCopy) {
    px[0] = ink.B;
    px[1] = ink.G;
    px[2] = ink.R;
  } else {
    px[0] = rop(ink.Mode, ink.B, px[0]);
    px[1] = rop(ink.Mode, ink.G, px[1]);
    px[2] = rop(ink.Mode, ink.R, px[2]);
  }
}

// Rows of the hatch patterns; bit x (from the low bit) of row y.
constexpr uint8_t kHorizontal[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kVertical[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
constexpr uint8_t kFDiagonal[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr uint8_t kBDiagonal[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t kCross[8] = {0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
constexpr uint8_t kDiagCross[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

constexpr uint8_t kDash[] = {18, 6};
constexpr uint8_t kDot[] = {3, 3};
constexpr uint8_t kDashDot[] = {9, 6, 3, 6};
constexpr uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr uint8_t kAlternate[] = {1, 1};

template <size_t N> DashPattern dashes(const uint8_t (&runs)[N]) {
  int32_t period = 0;
  for (uint8_t run : runs) period += run;
  return DashPattern{runs, static_cast<int32_t>(N), period};
}

} // namespace

Ink MakeInk(TColor color, TPenMode mode) {
  const TColor rgb = ColorToRGB(color);
  Ink ink;
  ink.R = GetRValue(rgb);
  ink.G = GetGValue(rgb);
  ink.B = GetBValue(rgb);
  ink.Mode = mode;
  return ink;
}

const uint8_t* HatchPattern(TBrushStyle style) {
  switch (style) {
  case bsHorizontal:
    return kHorizontal;
  case bsVertical:
    return kVertical;
  case bsFDiagonal:
    return kFDiagonal;
  case bsBDiagonal:
    return kBDiagonal;
  case bsCross:
    return kCross;
  case bsDiagCross:
    return kDiagCross;
  default:
    return nullptr;
  }
}

DashPattern PenDashes(TPenStyle style) {
  switch (style) {
  case psDash:
    return dashes(kDash);
  case psDot:
    return dashes(kDot);
  case psDashDot:
    return dashes(kDashDot);
  case psDashDotDot:
    return dashes(kDashDotDot);
  case psAlternate:
    return dashes(kAlternate);
  default:
    return DashPattern{};
  }
}

void PaintSpan(const Target& target, const Ink& ink, int32_t y, int32_t x0, int32_t x1) {
  if (x1 <= x0) return;
  uint8_t* row = target.Bits + static_cast<int64_t>(y) * target.Stride;
  uint8_t* px = row + static_cast<int64_t>(x0) * 3;
  if (ink.Hatch) {
    const uint8_t bits = ink.Hatch[static_cast<uint32_t>(y + ink.OriginY) & 7u];
    if (bits == 0) return;
    for (int32_t x = x0; x < x1; ++x, px += 3)
      if (bits & (1u << (static_cast<uint32_t>(x + ink.OriginX) & 7u))) paintPixel(px, ink);
    return;
  }
  if (ink.Mode == pmCopy) {
    // Eight pixels (24 bytes) at a time as three words made in registers,
    // then four, then the rest one by one.
    static_assert(std::endian::native == std::endian::little);
    int32_t n = x1 - x0;
    const uint64_t p = uint64_t(ink.B) | uint64_t(ink.G) << 8 | uint64_t(ink.R) << 16;
    const uint64_t w0 = p | p << 24 | p << 48;
    const uint64_t w1 = p >> 16 | p << 8 | p << 32 | p << 56;
    const uint64_t w2 = p >> 8 | p << 16 | p << 40;
    for (; n >= 8; n -= 8, px += 24) {
      std::memcpy(px, &w0, 8);
      std::memcpy(px + 8, &w1, 8);
      std::memcpy(px + 16, &w2, 8);
    }
    if (n >= 4) {
      const auto w1low = static_cast<uint32_t>(w1);
      std::memcpy(px, &w0, 8);
      std::memcpy(px + 8, &w1low, 4);
      n -= 4;
      px += 12;
    }
    for (; n > 0; --n, px += 3) {
      px[0] = ink.B;
      px[1] = ink.G;
      px[2] = ink.R;
    }
    return;
  }
  for (int32_t x = x0; x < x1; ++x, px += 3) paintPixel(px, ink);
}

void PaintClippedSpan(const Target& target, const Ink& ink, int32_t y, int32_t x0, int32_t x1) {
  if (y < target.ClipTop || y >= target.ClipBottom) return;
  PaintSpan(target, ink, y, std::max(x0, target.ClipLeft), std::min(x1, target.ClipRight));
}

void StepLine(const Target& target, const Ink& ink, const DashPattern& dashes, int64_t& phase,
              int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const int64_t dx = static_cast<int64_t>(bx) - ax;
  const int64_t dy = static_cast<int64_t>(by) - ay;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
  const int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
  const int64_t n = major; // pixels 0 .. n - 1; pixel n is B
  if (n == 0) return;
  const int64_t startPhase = phase;
  if (dashes.Period > 0) phase = (phase + n) % dashes.Period;
  if (target.Empty()) return;

  const int64_t a = xMajor ? ax : ay;
  const int64_t am = xMajor ? ay : ax;
  const int64_t s = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int64_t sm = (xMajor ? dy : dx) >= 0 ? 1 : -1;
  const int64_t lo = xMajor ? target.ClipLeft : target.ClipTop;
  const int64_t hi = xMajor ? target.ClipRight : target.ClipBottom;
  const int64_t loM = xMajor ? target.ClipTop : target.ClipLeft;
  const int64_t hiM = xMajor ? target.ClipBottom : target.ClipRight;

  // Steps whose major coordinate a + s i lies in [lo, hi).
  int64_t i0 = 0, i1 = n - 1;
  if (s > 0) {
    i0 = std::max(i0, lo - a);
    i1 = std::min(i1, hi - 1 - a);
  } else {
    i0 = std::max(i0, a - (hi - 1));
    i1 = std::min(i1, a - lo);
  }
  if (i0 > i1) return;
  // The minor offset of step i is off(i) = floor((2 i m + M) / 2M); the
  // offsets that keep the minor coordinate am + sm off in [loM, hiM).
  const int64_t k0 = sm > 0 ? loM - am : am - (hiM - 1);
  const int64_t k1 = sm > 0 ? hiM - 1 - am : am - loM;
  if (k1 < 0 || k0 > k1) return;
  const i128 M = major, m = minor;
  if (m == 0) {
    if (k0 > 0) return;
  } else {
    if (k0 > 0) i0 = std::max<int64_t>(i0, clamp64(ceilDiv(2 * i128(k0) * M - M, 2 * m)));
    i1 = std::min<int64_t>(i1, clamp64(ceilDiv(2 * i128(k1) * M + M, 2 * m) - 1));
  }
  if (i0 > i1) return;

  const int64_t twoM = 2 * major;
  const i128 start = 2 * i128(i0) * m + M;
  const int64_t off = static_cast<int64_t>(start / (2 * M));
  int64_t rem = static_cast<int64_t>(start % (2 * M));
  int64_t pos = dashes.Period > 0 ? static_cast<int64_t>((startPhase + i0) % dashes.Period) : 0;
  // Which run of the dash pattern pos lies in, and how far into it.
  int32_t run = 0;
  int64_t left = 0;
  if (dashes.Period > 0) {
    int64_t p = pos;
    while (p >= dashes.Runs[run]) p -= dashes.Runs[run++];
    left = dashes.Runs[run] - p;
  }
  const int64_t stepMajor = xMajor ? 3 * s : target.Stride * s;
  const int64_t stepMinor = xMajor ? target.Stride * sm : 3 * sm;
  const int64_t x = xMajor ? a + s * i0 : am + sm * off;
  const int64_t y = xMajor ? am + sm * off : a + s * i0;
  uint8_t* px = target.Bits + y * target.Stride + x * 3;
  for (int64_t i = i0; i <= i1; ++i) {
    if (dashes.Period == 0 || run % 2 == 0) paintPixel(px, ink);
    px += stepMajor;
    rem += 2 * minor;
    if (rem >= twoM) {
      rem -= twoM;
      px += stepMinor;
    }
    if (dashes.Period > 0 && --left == 0) {
      run = run + 1 == dashes.RunCount ? 0 : run + 1;
      left = dashes.Runs[run];
    }
  }
}

void Filler::Reset(int32_t scale) {
  scale_ = scale;
  edges_.clear();
}

void Filler::AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (y0 == y1) return;
  Edge e;
  e.Dir = y1 > y0 ? 1 : -1;
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t half = scale_ / 2;
  // Rows whose centre S row + S/2 lies in [y0, y1).
  e.Row = clampRow(ceilDiv(i128(y0) - half, scale_));
  e.EndRow = clampRow(ceilDiv(i128(y1) - half, scale_));
  if (e.Row >= e.EndRow) return;
  e.X0 = x0;
  e.Y0 = y0;
  e.DX = x1 - x0;
  e.DY = y1 - y0;
  e.Den = static_cast<int64_t>(scale_) * e.DY;
  const i128 step = i128(scale_) * e.DX;
  e.StepQ = clamp64(floorDiv<i128>(step, e.Den));
  e.StepR = static_cast<int64_t>(step - i128(e.StepQ) * e.Den);
  edges_.push_back(e);
}

void Filler::AddRing(const int32_t* points, int32_t count) {
  if (count < 2) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = i + 1 == count ? 0 : i + 1;
    AddEdge(int64_t(points[2 * i]) * scale_, int64_t(points[2 * i + 1]) * scale_,
            int64_t(points[2 * j]) * scale_, int64_t(points[2 * j + 1]) * scale_);
  }
}

// Sets the edge's crossing to the one of row: the first pixel whose centre
// lies at or right of the edge is ceil(Num / Den) with
// Num = X0 DY + (Yc - Y0) DX - (S/2) DY at the row's centre Yc.
void Filler::startEdge(Edge& e, int32_t row) const {
  if (fits31(e.X0) && fits31(e.Y0) && fits31(e.DX) && fits31(e.DY) && fits31(e.Den)) {
    // The same in 64 bits: |num| < 2^63 and the row's centre lies within
    // the edge's rows, so F needs no clamping.
    const int64_t half = scale_ / 2;
    const int64_t yc = int64_t(scale_) * row + half;
    if (fits31(yc)) {
      const int64_t num = e.X0 * e.DY + (yc - e.Y0) * e.DX - half * e.DY;
      const int64_t f = floorDiv<int64_t>(num - 1, e.Den);
      e.F = f;
      e.Rem = (num - 1) - f * e.Den;
      e.Row = row;
      return;
    }
  }
  const i128 half = scale_ / 2;
  const i128 yc = i128(scale_) * row + half;
  const i128 num = i128(e.X0) * e.DY + (yc - e.Y0) * e.DX - half * e.DY;
  // ceil(num / den) = floor((num - 1) / den) + 1; F = floor, Rem the rest.
  const i128 f = floorDiv<i128>(num - 1, e.Den);
  e.F = clamp64(f);
  e.Rem = static_cast<int64_t>((num - 1) - f * e.Den);
  if (e.Rem < 0 || e.Rem >= e.Den) e.Rem = 0; // only when F was clamped
  e.Row = row;
}

void Filler::Fill(const Target& target, const Ink& ink, bool evenOdd) {
  if (edges_.empty() || target.Empty()) return;
  std::sort(edges_.begin(), edges_.end(),
            [](const Edge& a, const Edge& b) { return a.Row < b.Row; });
  int32_t lastRow = target.ClipTop;
  for (const Edge& e : edges_) lastRow = std::max(lastRow, e.EndRow);
  lastRow = std::min(lastRow, target.ClipBottom);
  size_t next = 0;
  active_.clear();
  int32_t row = std::max(edges_.front().Row, target.ClipTop);
  // Edges that end above the clip box never become active.
  while (row < lastRow) {
    while (next < edges_.size() && edges_[next].Row <= row) {
      Edge& e = edges_[next];
      if (e.EndRow > row) {
        startEdge(e, row);
        active_.push_back(static_cast<int32_t>(next));
      }
      ++next;
    }
    if (active_.empty()) {
      if (next >= edges_.size()) break;
      row = std::max(row + 1, std::min(edges_[next].Row, lastRow));
      continue;
    }
    if (active_.size() == 2) {
      // The usual row of a convex piece: one span between the two crossings,
      // inside by either rule.
      const int64_t a = edges_[active_[0]].F + 1;
      const int64_t b = edges_[active_[1]].F + 1;
      const int64_t x0 = std::max<int64_t>(std::min(a, b), target.ClipLeft);
      const int64_t x1 = std::min<int64_t>(std::max(a, b), target.ClipRight);
      if (x0 < x1) PaintSpan(target, ink, row, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    } else {
      paintRow(target, ink, evenOdd, row);
    }
    // Next row: advance the active edges, drop the finished ones.
    ++row;
    size_t kept = 0;
    for (int32_t index : active_) {
      Edge& e = edges_[index];
      if (e.EndRow <= row) continue;
      e.F += e.StepQ;
      e.Rem += e.StepR;
      if (e.Rem >= e.Den) {
        e.Rem -= e.Den;
        ++e.F;
      }
      active_[kept++] = index;
    }
    active_.resize(kept);
  }
}

void Filler::paintRow(const Target& target, const Ink& ink, bool evenOdd, int32_t row) {
  crossings_.clear();
  for (int32_t index : active_) crossings_.push_back({edges_[index].F + 1, edges_[index].Dir});
  // Few crossings per row: insertion sort.
  for (size_t i = 1; i < crossings_.size(); ++i) {
    const Crossing c = crossings_[i];
    size_t j = i;
    while (j > 0 && crossings_[j - 1].X > c.X) {
      crossings_[j] = crossings_[j - 1];
      --j;
    }
    crossings_[j] = c;
  }
  int32_t winding = 0;
  for (size_t i = 0; i + 1 < crossings_.size(); ++i) {
    winding += evenOdd ? 1 : crossings_[i].Dir;
    const bool inside = evenOdd ? (winding % 2) != 0 : winding != 0;
    if (!inside) continue;
    const int64_t x0 = std::max<int64_t>(crossings_[i].X, target.ClipLeft);
    const int64_t x1 = std::min<int64_t>(crossings_[i + 1].X, target.ClipRight);
    if (x0 < x1) PaintSpan(target, ink, row, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
  }
}

} // namespace kuv::raster
