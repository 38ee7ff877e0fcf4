// A line symbol of one 5/5-pixel dash chain drawn along 10,000 and 100,000 polylines of 30
// vertices through the bitmap device, beside a plain QPainter loop drawing the same lines with a
// pen of the same dash pattern on a bitmap of the same size (4096 x 4096 pixels; a million lines of
// elements would not fit beside the other benches). Both sides start from the same model
// coordinates and project them to pixels inside the timing. Before either side is timed the two
// pictures are compared: the bench fails when a pixel differs.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/painter_peer.h"
#include "symbology/line_symbols.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

constexpr int kSide = 4096;

struct Scene {
  std::vector<TPolyLineElement*> lines;
  std::vector<std::vector<std::pair<double, double>>> model; // the same lines' model coordinates
};

// Model = pixel with Y upwards: the device's projection puts model (x, y) on pixel (x, 4096 - y).
// The lines step across and up in turn by whole pixels and stay on the bitmap, so that both line
// steppers take the same pixels and measure a dash in the same pixels; the dash phase runs on
// across the vertices on both sides. The device's line leaves the last point of each piece out,
// the peer's square-capped line takes both ends: so the peer's last segment ends a pixel short.
// A peer line that then ends on its first point would be stroked as a closed ring, its dashes
// starting elsewhere: such a line is walked again.
Scene& scene(int count) {
  static std::map<int, Scene> scenes;
  static const bool registered = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    return true;
  }();
  (void)registered;
  Scene* sc = &scenes[count];
  if (!sc->lines.empty()) return *sc;
  {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pos(1, kSide - 1), step(4, 32), sign(0, 1);
    std::vector<TPoint> walk;
    while (sc->lines.size() < static_cast<size_t>(count)) {
      walk.clear();
      int x = pos(rng), y = pos(rng);
      for (int k = 0; k < 30; ++k) {
        if (k > 0) {
          int& along = k % 2 ? x : y;
          const int d = sign(rng) ? step(rng) : -step(rng);
          along += along + d < 1 || along + d >= kSide ? -d : d;
        }
        walk.push_back({x, y});
      }
      std::vector<TPoint> pixels;
      for (const TPoint& p : walk) pixels.push_back({p.X, kSide - p.Y});
      TPoint& last = pixels.back();
      const TPoint& before = pixels[pixels.size() - 2];
      last.X -= (last.X > before.X) - (last.X < before.X);
      last.Y -= (last.Y > before.Y) - (last.Y < before.Y);
      if (last.X == pixels.front().X && last.Y == pixels.front().Y) continue;
      auto* line = new TPolyLineElement;
      for (const TPoint& p : walk) line->AddElement(new T2DCoordinate(p.X, p.Y));
      line->ResetAndUpdate();
      sc->lines.push_back(line);
      std::vector<std::pair<double, double>> model;
      for (const TPoint& p : walk) model.emplace_back(p.X, p.Y);
      sc->model.push_back(std::move(model));
    }
  }
  return *sc;
}

// The peer's projection of the lines: model (x, y) on pixel (x, 4096 - y), the last segment of
// each line a pixel short (see above).
void projectLines(const Scene& sc, std::vector<std::vector<TPoint>>& pixels) {
  pixels.resize(sc.model.size());
  for (size_t i = 0; i < sc.model.size(); ++i) {
    std::vector<TPoint>& out = pixels[i];
    out.clear();
    for (const auto& [x, y] : sc.model[i])
      out.push_back(
          {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(kSide - y))});
    TPoint& last = out.back();
    const TPoint& before = out[out.size() - 2];
    last.X -= (last.X > before.X) - (last.X < before.X);
    last.Y -= (last.Y > before.Y) - (last.Y < before.Y);
  }
}

// One chain of a 5-pixel dash and a 5-pixel gap, drawn with a 1-pixel pen
// (0.2 mm at the symbol scale 1:5000 is one model unit, one pixel).
TLiniovaZnacka* dashSymbol() {
  auto* dash = new TLinZnacka;
  dash->NastavVelikostVm(5);
  dash->NastavVzdalenost(5);
  dash->VyrobDefinici();
  auto* chain = new TRetezovaZnacka;
  chain->NastavSilu(0.2);
  chain->PridejZnacku(dash);
  auto* symbol = new TLiniovaZnacka;
  symbol->PridejZnacku(chain);
  return symbol;
}

// Draws every line with the dash symbol on the bitmap.
void drawDashes(TBitmap& bitmap, const Scene& sc) {
  auto* device = new TBitmapDevice;
  device->SetBitmap(&bitmap);
  device->GetProjection()->ChangeProjection({kSide / 2.0, kSide / 2.0},
                                            device->GetPage()->GetHRes(), device->GetPage());
  device->GetProjection()->SetVirtualScale(5000);
  TLiniovaZnacka* symbol = dashSymbol();
  const TDoubleRect window{0, 0, kSide, kSide};
  for (TPolyLineElement* l : sc.lines) symbol->ZobrazLinii(device, clBlack, l, true, window);
  delete symbol;
  device->SetBitmap(nullptr);
  delete device;
}

void drawPeer(TBitmap& bitmap, const Scene& sc, std::vector<std::vector<TPoint>>& pixels) {
  projectLines(sc, pixels);
  PeerDashedPolylines(bitmap, pixels, {5, 5}, clBlack);
}

// Once for each count of lines, before either side is timed: the two pictures are the same.
void checkSamePictures(int count) {
  static std::map<int, bool> checked;
  if (checked[count]) return;
  checked[count] = true;
  const Scene& sc = scene(count);
  TBitmap ours(kSide, kSide), peer(kSide, kSide);
  std::vector<std::vector<TPoint>> pixels;
  drawDashes(ours, sc);
  drawPeer(peer, sc, pixels);
  int64_t differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) differing += ours.Pixel(x, y) != peer.Pixel(x, y);
  kuv::bench::RequireSame(differing == 0,
                          std::to_string(differing) + " pixels differ between the two pictures");
}

void BM_LineSymbolDashes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  checkSamePictures(count);
  const Scene& sc = scene(count);
  TBitmap bitmap(kSide, kSide);
  for (auto _ : state) drawDashes(bitmap, sc);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_QPainterDashedPen(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  checkSamePictures(count);
  const Scene& sc = scene(count);
  TBitmap bitmap(kSide, kSide);
  std::vector<std::vector<TPoint>> pixels;
  for (auto _ : state) drawPeer(bitmap, sc, pixels);
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_LineSymbolDashes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_QPainterDashedPen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);

} // namespace
} // namespace kuv
