// Clipping of a closed polygon of integer device points against a rectangle, edge by edge.
#include "geometry/polygon_clipper.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kuv {

namespace {

// prev.other + (edge - prev.this) * (cur.other - prev.other) / (cur.this -
// prev.this): the other coordinate where the segment meets the edge. The
// differences are taken at 64 bits, so far-apart points do not wrap; the
// result is rounded half to even and kept within 32 bits.
int32_t crossingAt(int32_t edge, int32_t prevThis, int32_t prevOther, int32_t curThis,
                   int32_t curOther) {
  const auto toEdge = static_cast<double>(int64_t{edge} - prevThis);
  const auto along = static_cast<double>(int64_t{curOther} - prevOther);
  // Never zero here: pass asks for a crossing only when exactly one of the two points lies beyond
  // the edge.
  const auto across = static_cast<double>(int64_t{curThis} - prevThis);
  // With edge 0, from (-10, 0) to (10, 5): 0 + 10 * 5 / 20 = 2.5, which gives 2 in the default
  // rounding mode.
  const double value = std::nearbyint(prevOther + toEdge * along / across);
  // The limits are tested before the cast, as converting a double outside the 32-bit range is
  // undefined.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t clampToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

} // namespace

// The input is taken in as the write buffer, so that the first PrehodPole in Orezavej makes it the
// read buffer.
TOrezavacPloch::TOrezavacPloch(const TRect& IRect, TBodL* IPole2, int32_t IVelikostPole2,
                               int32_t IPocet2)
    : MinX(IRect.Left), MinY(IRect.Top), MaxX(IRect.Right), MaxY(IRect.Bottom), Pole2(IPole2),
      VelikostPole2(IVelikostPole2), Pocet2(IPocet2), BodPtr2(IPole2),
      MaxPocetBodu(IVelikostPole2 / 8) {
  if (!IPole2 || IPocet2 < 0 || IVelikostPole2 < 0 || IPocet2 > MaxPocetBodu) {
    MaloMista = true;
    return;
  }
  // The flags are worked out only once. A crossing lies between the ends of its segment, so a pass
  // never puts a point beyond an edge that is not flagged here.
  for (int32_t i = 0; i < IPocet2; ++i) {
    const TBodL& p = IPole2[i];
    PodMinX = PodMinX || p.X < MinX;
    PodMinY = PodMinY || p.Y < MinY;
    NadMaxX = NadMaxX || p.X > MaxX;
    NadMaxY = NadMaxY || p.Y > MaxY;
  }
}

TOrezavacPloch::~TOrezavacPloch() { ZrusBuffry(); }

// Pointers and counts are cleared with the blocks, so the destructor may call this again; a buffer
// got from DejPoleVelikostAPocet dangles afterwards.
void TOrezavacPloch::ZrusBuffry() {
  std::free(Pole1);
  Pole1 = BodPtr1 = nullptr;
  VelikostPole1 = Pocet1 = 0;
  std::free(Pole2);
  Pole2 = BodPtr2 = nullptr;
  VelikostPole2 = Pocet2 = MaxPocetBodu = 0;
}

void TOrezavacPloch::Orezavej() {
  if (MaloMista) return;
  PrehodPole();
  const struct {
    bool flag;
    void (TOrezavacPloch::*clip)();
  } edges[] = {{PodMinX, &TOrezavacPloch::OrezMinX},
               {PodMinY, &TOrezavacPloch::OrezMinY},
               {NadMaxX, &TOrezavacPloch::OrezMaxX},
               {NadMaxY, &TOrezavacPloch::OrezMaxY}};
  // Without a flagged edge the input stays the result as it came, and an open ring is not closed.
  for (const auto& edge : edges) {
    if (!edge.flag) continue;
    // Pole1 is nil once a pass has left no point.
    if (MaloMista || !Pole1) break;
    (this->*edge.clip)();
    if (MaloMista) break;
    SrovnejPocatekAKonec();
    PrehodPole();
  }
  // The spare write buffer.
  std::free(Pole2);
  Pole2 = BodPtr2 = nullptr;
  VelikostPole2 = Pocet2 = MaxPocetBodu = 0;
}

void TOrezavacPloch::DejKopiiPoleVelikostAPocet(TBodL*& Pole, int32_t& Velikost, int32_t& Pocet) {
  Pole = nullptr;
  Velikost = Pocet = 0;
  if (MaloMista || !Pole1) return;
  const size_t bytes = static_cast<size_t>(VelikostPole1);
  auto* copy = static_cast<TBodL*>(std::malloc(bytes > 0 ? bytes : 1));
  if (!copy) {
    MaloMista = true;
    return;
  }
  // The copy has the full capacity, but only the first Pocet points are set.
  std::memcpy(copy, Pole1, static_cast<size_t>(Pocet1) * sizeof(TBodL));
  Pole = copy;
  Velikost = VelikostPole1;
  Pocet = Pocet1;
}

void TOrezavacPloch::DejPoleVelikostAPocet(TBodL*& Pole, int32_t& Velikost, int32_t& Pocet) {
  if (MaloMista) {
    Pole = nullptr;
    Velikost = Pocet = 0;
    return;
  }
  Pole = Pole1;
  Velikost = VelikostPole1;
  Pocet = Pocet1;
}

void TOrezavacPloch::PridejBodInt(int32_t X, int32_t Y) {
  if (!Pole2 || Pocet2 >= MaxPocetBodu) {
    MaloMista = true;
    return;
  }
  Pole2[Pocet2] = TBodL{X, Y};
  ++Pocet2;
  BodPtr2 = Pole2 + Pocet2;
}

// The closing point goes into the write buffer, so this must run before PrehodPole turns that into
// the read buffer.
void TOrezavacPloch::SrovnejPocatekAKonec() {
  if (Pocet2 <= 2) return;
  const TBodL first = Pole2[0], last = Pole2[Pocet2 - 1];
  if (first.X != last.X || first.Y != last.Y) PridejBodInt(first.X, first.Y);
}

void TOrezavacPloch::PrehodPole() {
  std::free(Pole1);
  Pole1 = BodPtr1 = nullptr;
  VelikostPole1 = Pocet1 = 0;
  if (Pocet2 <= 0) {
    std::free(Pole2);
    Pole2 = BodPtr2 = nullptr;
    VelikostPole2 = Pocet2 = MaxPocetBodu = 0;
    return;
  }
  Pole1 = BodPtr1 = Pole2;
  VelikostPole1 = VelikostPole2;
  Pocet1 = Pocet2;
  Pole2 = BodPtr2 = nullptr;
  // Cleared before the allocation, so that after a failure PridejBodInt finds no buffer and
  // refuses the point.
  VelikostPole2 = Pocet2 = MaxPocetBodu = 0;
  // Twice the input also leaves room for the closing point: a triangle with one corner outside
  // writes 4 points and 1 to close, of 6.
  const int64_t points = 2 * int64_t{Pocet1};
  const int64_t bytes = points * static_cast<int64_t>(sizeof(TBodL));
  if (bytes > std::numeric_limits<int32_t>::max()) {
    MaloMista = true;
    return;
  }
  Pole2 = BodPtr2 = static_cast<TBodL*>(std::malloc(static_cast<size_t>(bytes)));
  if (!Pole2) {
    MaloMista = true;
    return;
  }
  VelikostPole2 = static_cast<int32_t>(bytes);
  MaxPocetBodu = static_cast<int32_t>(points);
}

// Sets the read cursor back to the start. Without points it gives (0, 0), which looks the same as
// a real point there.
TBodL TOrezavacPloch::DejPrvniBod() {
  BodPtr1 = Pole1;
  return Pole1 && Pocet1 > 0 ? *BodPtr1 : TBodL{};
}

TBodL TOrezavacPloch::DejDalsiBod() {
  if (!Pole1 || Pocet1 <= 0) return TBodL{};
  if (BodPtr1 < Pole1 + (Pocet1 - 1)) ++BodPtr1; // never past the last point
  return *BodPtr1;
}

TBodL TOrezavacPloch::DejPosledniBod() { return Pole1 && Pocet1 > 0 ? Pole1[Pocet1 - 1] : TBodL{}; }

// Starting from the last point takes in the closing edge, so the ring may come open or closed.
// With MinX = 0, the ring (-10, 0), (10, 0), (10, 10) gives (0, 5) on leaving, (0, 0) and (10, 0)
// on coming back, then (10, 10).
template <class Outside, class Crossing>
void TOrezavacPloch::pass(Outside outside, Crossing crossing) {
  if (!Pole1 || Pocet1 <= 0) return;
  TBodL prev = DejPosledniBod();
  TBodL cur = DejPrvniBod();
  for (int32_t i = 0; i < Pocet1 && !MaloMista; ++i) {
    if (outside(cur)) {
      if (!outside(prev)) {
        const TBodL at = crossing(prev, cur);
        PridejBodInt(at.X, at.Y);
      }
    } else {
      if (outside(prev)) {
        const TBodL at = crossing(prev, cur);
        PridejBodInt(at.X, at.Y);
      }
      PridejBodInt(cur.X, cur.Y);
    }
    prev = cur;
    if (i + 1 < Pocet1) cur = DejDalsiBod();
  }
}

void TOrezavacPloch::OrezMinX() {
  // The comparison is strict, as in the other passes: a point on the edge is kept.
  pass([this](const TBodL& p) { return p.X < MinX; },
       [this](const TBodL& a, const TBodL& b) {
         return TBodL{MinX, crossingAt(MinX, a.X, a.Y, b.X, b.Y)};
       });
}

void TOrezavacPloch::OrezMinY() {
  pass([this](const TBodL& p) { return p.Y < MinY; },
       [this](const TBodL& a, const TBodL& b) {
         // The axes change places: Y is measured against the edge and X is interpolated.
         return TBodL{crossingAt(MinY, a.Y, a.X, b.Y, b.X), MinY};
       });
}

void TOrezavacPloch::OrezMaxX() {
  pass([this](const TBodL& p) { return p.X > MaxX; },
       [this](const TBodL& a, const TBodL& b) {
         return TBodL{MaxX, crossingAt(MaxX, a.X, a.Y, b.X, b.Y)};
       });
}

// The crossing is put one unit below the edge, at MaxY + 1.
void TOrezavacPloch::OrezMaxY() {
  pass([this](const TBodL& p) { return p.Y > MaxY; },
       [this](const TBodL& a, const TBodL& b) {
         // X is still taken at MaxY itself: with MaxY = 100, the segment from (0, 90) to (20, 110)
         // gives (10, 101).
         return TBodL{crossingAt(MaxY, a.Y, a.X, b.Y, b.X), clampToInt32(int64_t{MaxY} + 1)};
       });
}

} // namespace kuv
