// Hatch fills of 10,000 to 1,000,000 areas through the area symbol's fill on the bitmap device,
// beside a plain QPainter filling the same pixel rings with a brush textured by the same stripes,
// anchored at the same corner of each area, on an image of the same size (4096 x 4096 pixels; the
// peer on its fastest image format): horizontal stripes of 3 pixels with gaps of 7, and dashed
// stripes at 45 degrees. Qt spreads large fills over its thread pool; on a loaded machine pinning
// the program to one processor (taskset -c N) keeps both sides on one.
//
// Before measuring, both sides fill a few rectangles and octagons on a small bitmap and the
// program stops unless they paint the same stripes (see checkSameImage).
#include "bench/bench_support.h"
#include "bench/bitmap_device_support.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/painter_peer.h"
#include "symbology/area_symbols.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

constexpr int kSide = 4096;
constexpr int32_t kWidth = 3, kGap = 7;              // the stripe and the gap after it
constexpr int32_t kDash1 = 2, kDash = 5, kDash2 = 3; // the dashes of the diagonal stripes

struct TAreas {
  // Our side: the rings of each area as pixel coordinates and counts, and
  // the model point of the anchor (the area's top-left corner).
  std::vector<std::vector<int32_t>> coords, lengths;
  std::vector<std::pair<double, double>> modelAnchors;
  // The peer: the same rings as points, and the anchor pixel.
  std::vector<std::vector<std::vector<TPoint>>> rings;
  std::vector<TPoint> anchors;

  void add(TPageProjection* projection, const std::vector<std::vector<TPoint>>& area) {
    coords.emplace_back();
    lengths.emplace_back();
    int32_t minX = INT32_MAX, minY = INT32_MAX;
    for (const auto& ring : area) {
      for (const TPoint& p : ring) {
        coords.back().push_back(p.X);
        coords.back().push_back(p.Y);
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
      }
      lengths.back().push_back(static_cast<int32_t>(ring.size()));
    }
    rings.push_back(area);
    const double mx = projection->GetModelX(minX), my = projection->GetModelY(minY);
    modelAnchors.emplace_back(mx, my);
    anchors.push_back({projection->GetPageX(mx), projection->GetPageY(my)});
  }
};

std::vector<TPoint> octagon(double cx, double cy, double r) {
  std::vector<TPoint> ring;
  for (int k = 0; k < 8; ++k) {
    const double a = 2 * M_PI * k / 8;
    ring.push_back({static_cast<int32_t>(std::nearbyint(cx + r * std::cos(a))),
                    static_cast<int32_t>(std::nearbyint(cy + r * std::sin(a)))});
  }
  return ring;
}

std::vector<TPoint> rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// `count` octagons of radius 4 to 60 pixels, one in a hundred with a hole.
TAreas& scene(int count) {
  static std::map<int, TAreas*> made; // each lives for the whole run
  TAreas*& s = made[count];
  if (!s) {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    RegisterSymbologyClasses();
    bench::DeviceOnBitmap d(kSide);
    auto* areas = new TAreas;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, kSide), size(4, 60);
    for (int i = 0; i < count; ++i) {
      const double cx = pos(rng), cy = pos(rng), r = size(rng);
      std::vector<std::vector<TPoint>> area{octagon(cx, cy, r)};
      if (i % 100 == 0) area.push_back(octagon(cx, cy, r / 2));
      areas->add(d.device.GetProjection(), area);
    }
    s = areas;
  }
  return *s;
}

// A symbol of one layer of black stripes 3 pixels wide with gaps of 7:
// horizontal, or at 45 degrees with dashes.
TPlosnaZnacka* hatchSymbol(bool diagonal) {
  auto* S = new TSrafa;
  S->Sirka = kWidth;
  S->Vzdalenost = kGap;
  S->FByTrueColor = true;
  S->FTrueColor = clBlack;
  S->Dalsi = S;
  if (diagonal) {
    S->Vzor = true;
    S->vzVzd1 = kDash1;
    S->VzDelka = kDash;
    S->vzVzd2 = kDash2;
    S->DelkaVzoru = kDash1 + kDash + kDash2;
  }
  auto* V = new TVrstvaSraf;
  V->Uhel = diagonal ? 1 : 0;
  V->Srafy = S;
  V->PocetSraf = 1;
  auto* Z = new TPlosnaZnacka;
  Z->Kod = 1;
  Z->Podklad = -1;
  Z->PridejZnacku(V);
  return Z;
}

// The same stripes as a texture whose top-left cell lies on the anchor. Horizontal: the rows
// 0, 8 and 9 of every 10 below the anchor (the band scan takes its phase from the distance of
// the area's bottom row to the anchor). Diagonal: along a row, the pixels whose distance to the
// anchor's diagonal is 0 to 3 modulo 10, on the rows whose place in the dash period is visible.
TPeerPattern stripes(bool diagonal) {
  TPeerPattern pattern;
  pattern.Width = 10;
  pattern.Height = 10;
  pattern.Color = clBlack;
  for (int32_t y = 0; y < pattern.Height; ++y)
    for (int32_t x = 0; x < pattern.Width; ++x) {
      bool set;
      if (!diagonal) {
        set = y % 10 == 0 || y % 10 >= 10 - (kWidth - 1);
      } else {
        const int32_t phase = ((x - y) % 10 + 10) % 10;
        const int32_t t = 10 - y % 10;
        set = phase <= kWidth && kDash1 <= t && t < kDash1 + kDash;
      }
      pattern.Cells.push_back(set);
    }
  return pattern;
}

void fillOurs(TBitmapDevice& device, TPlosnaZnacka* symbol, const TAreas& areas) {
  for (size_t a = 0; a < areas.coords.size(); ++a)
    symbol->VyplnPlochu(&device, areas.coords[a].data(), areas.lengths[a].data(),
                        static_cast<int32_t>(areas.lengths[a].size()), areas.modelAnchors[a].first,
                        areas.modelAnchors[a].second);
}

// A layer that paints every pixel of an area, for the pixels each side takes as inside.
TPlosnaZnacka* solidSymbol() {
  TPlosnaZnacka* Z = hatchSymbol(false);
  Z->Znacky->Srafy->Sirka = 10;
  Z->Znacky->Srafy->Vzdalenost = 0;
  return Z;
}

TPeerPattern solidPattern() {
  TPeerPattern pattern{1, 1, {true}, clBlack};
  return pattern;
}

struct TDrawn {
  int64_t Differing = 0;   // pixels inside on both sides in different colours
  int64_t Common = 0;      // pixels inside on both sides
  int64_t OneSideOnly = 0; // pixels inside on one side only (the edge rule)
};

// Fills the areas on both sides, striped and solid, on small bitmaps.
TDrawn compare(const TAreas& ours, const TAreas& peers, bool diagonal) {
  constexpr int kSmall = 400;
  bench::DeviceOnBitmap oursStriped(kSmall), oursSolid(kSmall);
  TBitmap peerStriped(kSmall, kSmall), peerSolid(kSmall, kSmall);
  TPlosnaZnacka* symbol = hatchSymbol(diagonal);
  TPlosnaZnacka* solid = solidSymbol();
  fillOurs(oursStriped.device, symbol, ours);
  fillOurs(oursSolid.device, solid, ours);
  TTexturedAreasPeer striped(kSmall, kSmall, stripes(diagonal)),
      full(kSmall, kSmall, solidPattern());
  striped.Fill(peers.rings, peers.anchors);
  full.Fill(peers.rings, peers.anchors);
  striped.CopyTo(peerStriped);
  full.CopyTo(peerSolid);
  delete symbol;
  delete solid;
  TDrawn drawn;
  for (int y = 0; y < kSmall; ++y)
    for (int x = 0; x < kSmall; ++x) {
      const bool inOurs = oursSolid.bitmap.Pixel(x, y) == clBlack;
      const bool inPeer = peerSolid.Pixel(x, y) == clBlack;
      if (inOurs != inPeer) ++drawn.OneSideOnly;
      if (!inOurs || !inPeer) continue;
      ++drawn.Common;
      drawn.Differing += oursStriped.bitmap.Pixel(x, y) != peerStriped.Pixel(x, y);
    }
  return drawn;
}

// Stops the program unless both sides paint the same stripes. Rectangles (one with a hole) must
// come out the same pixel for pixel; the peer gets them with its edges moved to take in the same
// pixels (its fill leaves a ring's last column and row out, ours takes them in but for a hole's
// top and bottom rows). On octagons the pixels that both sides take as inside must be painted
// alike.
void checkSameImage(bool diagonal) {
  bench::DeviceOnBitmap d(400);
  TPageProjection* projection = d.device.GetProjection();
  TAreas rectangles, grown, octagons;
  const int32_t boxes[][4] = {
      {10, 10, 60, 47}, {73, 21, 151, 130}, {200, 30, 330, 170}, {17, 203, 18, 390}};
  for (const auto& b : boxes) {
    std::vector<std::vector<TPoint>> area{rectangle(b[0], b[1], b[2], b[3])};
    std::vector<std::vector<TPoint>> larger{rectangle(b[0], b[1], b[2] + 1, b[3] + 1)};
    if (b[0] == 200) {
      area.push_back(rectangle(240, 71, 290, 113));
      larger.push_back(rectangle(241, 71, 290, 114));
    }
    rectangles.add(projection, area);
    grown.add(projection, larger);
  }
  octagons.add(projection, {octagon(100, 100, 57)});
  octagons.add(projection, {octagon(280, 120, 61), octagon(280, 120, 30)});
  octagons.add(projection, {octagon(150, 300, 44.6)});
  const TDrawn r = compare(rectangles, grown, diagonal);
  const TDrawn o = compare(octagons, octagons, diagonal);
  std::fprintf(stderr,
               "%s stripes, the same image: rectangles %lld of %lld pixels differing, %lld inside "
               "on one side only; octagons %lld of %lld differing, %lld inside on one side only "
               "(the edge rule)\n",
               diagonal ? "diagonal" : "horizontal", static_cast<long long>(r.Differing),
               static_cast<long long>(r.Common), static_cast<long long>(r.OneSideOnly),
               static_cast<long long>(o.Differing), static_cast<long long>(o.Common),
               static_cast<long long>(o.OneSideOnly));
  if (r.Differing != 0 || r.OneSideOnly != 0 || o.Differing != 0 || o.Common == 0) {
    std::fprintf(stderr, "the two sides do not paint the same stripes\n");
    std::exit(1);
  }
}

void BM_HatchFill(benchmark::State& state) {
  const bool diagonal = state.range(0) != 0;
  TAreas& areas = scene(static_cast<int>(state.range(1)));
  static bool checked[2] = {false, false};
  if (!checked[diagonal]) checkSameImage(diagonal);
  checked[diagonal] = true;
  bench::DeviceOnBitmap d(kSide);
  TPlosnaZnacka* symbol = hatchSymbol(diagonal);
  for (auto _ : state) fillOurs(d.device, symbol, areas);
  delete symbol;
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_QPainterTexturedFill(benchmark::State& state) {
  const bool diagonal = state.range(0) != 0;
  TAreas& areas = scene(static_cast<int>(state.range(1)));
  TTexturedAreasPeer peer(kSide, kSide, stripes(diagonal));
  for (auto _ : state) peer.Fill(areas.rings, areas.anchors);
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

BENCHMARK(BM_HatchFill)
    ->ArgNames({"diagonal", "areas"})
    ->ArgsProduct({{0, 1}, {10'000, 100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QPainterTexturedFill)
    ->ArgNames({"diagonal", "areas"})
    ->ArgsProduct({{0, 1}, {10'000, 100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace kuv
