// A line symbol of one 5/5-pixel dash chain drawn along 100,000 polylines of 30 vertices through
// the bitmap device, beside a plain QPainter loop drawing the same pixel polylines with a pen of
// the same dash pattern on a bitmap of the same size (4096 x 4096 pixels).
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
#include <random>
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
Scene& scene() {
  static Scene* s = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, kSide), step(4, 60);
    for (int i = 0; i < kLines; ++i) {
      auto* line = new TPolyLineElement;
      sc->pixels.emplace_back();
      double x = pos(rng), y = pos(rng);
      for (int k = 0; k < 30; ++k) {
        x += step(rng) - 32;
        y += step(rng) - 32;
        line->AddElement(new T2DCoordinate(x, y));
        sc->pixels.back().push_back({static_cast<int32_t>(std::nearbyint(x)),
                                     static_cast<int32_t>(std::nearbyint(kSide - y))});
      }
      line->ResetAndUpdate();
      sc->lines.push_back(line);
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
  // How far from the same image: the pixels where the symbol's drawing differs from the peer's.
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
