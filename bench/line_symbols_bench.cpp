// A line symbol of one 5/5-pixel dash chain drawn along 100,000 polylines of 30 vertices through
// the bitmap device, beside a plain QPainter loop drawing the same pixel polylines with a pen of
// the same dash pattern on a bitmap of the same size (4096 x 4096 pixels). Both draw the same
// pixels; the peer's run counts the pixels where they differ (pixels_differing).
#include "drawing/bitmap_devices.h"
#include "drawing/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/painter_peer.h"
#include "symbology/line_symbols.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 4096;
constexpr int kLines = 100000;

struct Scene {
  std::vector<TPolyLineElement*> lines;
  std::vector<std::vector<TPoint>> pixels; // the same lines as page pixels, for the peer
};

// Model = pixel with Y upwards: the device's projection puts model (x, y) on pixel (x, 4096 - y).
// The lines step across and up in turn by whole pixels and stay on the bitmap, so that both line
// steppers take the same pixels and measure a dash in the same pixels; the dash phase runs on
// across the vertices on both sides. The device's line leaves the last point of each piece out,
// the peer's square-capped line takes both ends: so the peer's last segment ends a pixel short.
// A peer line that then ends on its first point would be stroked as a closed ring, its dashes
// starting elsewhere: such a line is walked again.
Scene& scene() {
  static Scene* s = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pos(1, kSide - 1), step(4, 32), sign(0, 1);
    std::vector<TPoint> walk;
    while (sc->lines.size() < kLines) {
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
      sc->pixels.push_back(std::move(pixels));
    }
    return sc;
  }();
  return *s;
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
void drawDashes(TBitmap& bitmap) {
  Scene& sc = scene();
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

void BM_LineSymbolDashes(benchmark::State& state) {
  scene();
  TBitmap bitmap(kSide, kSide);
  for (auto _ : state) drawDashes(bitmap);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_QPainterDashedPen(benchmark::State& state) {
  Scene& sc = scene();
  TBitmap bitmap(kSide, kSide);
  for (auto _ : state) PeerDashedPolylines(bitmap, sc.pixels, {5, 5}, clBlack);
  state.SetItemsProcessed(state.iterations() * kLines);
  // The same image: the pixels where the symbol's drawing differs from the peer's (none).
  TBitmap ours(kSide, kSide);
  drawDashes(ours);
  int64_t differing = 0, drawn = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      differing += ours.Pixel(x, y) != bitmap.Pixel(x, y);
      drawn += ours.Pixel(x, y) != clWhite;
    }
  state.counters["pixels_differing"] = static_cast<double>(differing);
  state.counters["pixels_drawn"] = static_cast<double>(drawn);
}

BENCHMARK(BM_LineSymbolDashes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterDashedPen)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kuv
