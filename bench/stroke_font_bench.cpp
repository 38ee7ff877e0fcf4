// Labels of stroke characters drawn by the stroke font through the bitmap device, against a
// plain QPainter drawing the same segments with drawLines: 100,000 labels of 8 characters. Both
// draw the same pixels; the peer's run counts the pixels where they differ (pixels_differing).
#include "bench/bench_support.h"
#include "bench/bitmap_device_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/string_utils.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "platform/graphics/line_peer.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/stroke_font_writer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 4096;
constexpr int kLabels = 100000;
const std::string kLabel = "ABCDEFGH";

// Letters A to H, 10 units high, of lines that run across, up or at 45 degrees, so that any two
// line steppers take the same pixels for them.
test::TFontDef labelFont() {
  test::TFontDef font;
  font.First = 'A';
  font.Count = 8;
  font.Cap = 10;
  using S = test::TStrokeDef;
  font.Glyphs['A'] = {8,
                      {S{0, 0, false},
                       {0, 7, true},
                       {3, 10, true},
                       {6, 7, true},
                       {6, 0, true},
                       {0, 4, false},
                       {6, 4, true},
                       {8, 0, false}}};
  font.Glyphs['B'] = {8,
                      {S{0, 0, false},
                       {0, 10, true},
                       {4, 10, true},
                       {6, 8, true},
                       {6, 7, true},
                       {4, 5, true},
                       {6, 3, true},
                       {6, 2, true},
                       {4, 0, true},
                       {0, 0, true},
                       {0, 5, false},
                       {4, 5, true},
                       {8, 0, false}}};
  font.Glyphs['C'] = {8,
                      {S{6, 10, false},
                       {2, 10, true},
                       {0, 8, true},
                       {0, 2, true},
                       {2, 0, true},
                       {6, 0, true},
                       {8, 0, false}}};
  font.Glyphs['D'] = {8,
                      {S{0, 0, false},
                       {0, 10, true},
                       {3, 10, true},
                       {6, 7, true},
                       {6, 3, true},
                       {3, 0, true},
                       {0, 0, true},
                       {8, 0, false}}};
  font.Glyphs['E'] = {8,
                      {S{6, 10, false},
                       {0, 10, true},
                       {0, 0, true},
                       {6, 0, true},
                       {0, 5, false},
                       {4, 5, true},
                       {8, 0, false}}};
  font.Glyphs['F'] = {
      8,
      {S{6, 10, false}, {0, 10, true}, {0, 0, true}, {0, 5, false}, {4, 5, true}, {8, 0, false}}};
  font.Glyphs['G'] = {8,
                      {S{6, 8, false},
                       {4, 10, true},
                       {2, 10, true},
                       {0, 8, true},
                       {0, 2, true},
                       {2, 0, true},
                       {6, 0, true},
                       {6, 4, true},
                       {3, 4, true},
                       {8, 0, false}}};
  font.Glyphs['H'] = {8,
                      {S{0, 0, false},
                       {0, 10, true},
                       {0, 5, false},
                       {6, 5, true},
                       {6, 10, false},
                       {6, 0, true},
                       {8, 0, false}}};
  return font;
}

struct Scene {
  std::vector<std::pair<double, double>> starts;
  // The segments each label draws, in page pixels (x1, y1, x2, y2), and where each label's begin.
  // Labels start on whole pixels.
  std::vector<int32_t> segments;
  std::vector<size_t> firstSegment;
};

// Collects the strokes a font draws as page segments through another device's projection. The
// device's line leaves the last point of a polyline out, the peer's square-capped line takes both
// ends: so the last segment of each polyline ends a pixel short for the peer (the strokes run
// across, up or at 45 degrees, so the pixel before the end is the end less one step).
class TSegmentDevice : public TDevice {
public:
  TSegmentDevice(TPageProjection* projection, std::vector<int32_t>& out)
      : FPageProjection(projection), FOut(out) {}
  TPageProjection* GetProjection() const override { return FPageProjection; }
  void MoveTo(double X, double Y) override {
    EndPolyline();
    FAt = FPageProjection->GetPagePoint(X, Y);
  }
  void LineTo(double X, double Y) override {
    const TPoint to = FPageProjection->GetPagePoint(X, Y);
    FOut.insert(FOut.end(), {FAt.X, FAt.Y, to.X, to.Y});
    FAt = to;
    FDrawn = true;
  }
  void EndPolyline() {
    if (!FDrawn) return;
    int32_t* last = FOut.data() + FOut.size() - 4;
    last[2] -= (last[2] > last[0]) - (last[2] < last[0]);
    last[3] -= (last[3] > last[1]) - (last[3] < last[1]);
    FDrawn = false;
  }

private:
  TPageProjection* FPageProjection;
  std::vector<int32_t>& FOut;
  TPoint FAt{};
  bool FDrawn = false;
};

// A font that draws labels 12 model units (pixels) high.
TBGIFont* makeFont(TDevice* device) {
  auto* font = new TBGIFont;
  font->SetDevice(device);
  auto* text = new TBGIText;
  font->SetTextInfo(text);
  font->SetFreeTextInfo(true);
  text->Font = 8;
  text->Atributy = T30;
  text->RezimTextu = 1;
  text->Vyska = 10;
  text->KoefSirky = 1;
  text->Rozestupy = 1;
  text->SetVeta(kLabel);
  return font;
}

Scene& scene() {
  static Scene* s = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    static const bench::TTemporaryFolder folder("kuv_stroke_font_bench");
    test::WriteFile(folder.Path() + "Simp.CHR", test::StrokeFontBytes(labelFont()));
    SetRootFolder(folder.Path());
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pos(0, kSide - 100);
    bench::DeviceOnBitmap d(kSide);
    TSegmentDevice collector(d.device.GetProjection(), sc->segments);
    TBGIFont* font = makeFont(&collector);
    font->NovyFont(8, TCodePage::cpIBM);
    for (int i = 0; i < kLabels; ++i) {
      sc->starts.emplace_back(pos(rng), pos(rng));
      sc->firstSegment.push_back(sc->segments.size() / 4);
      font->NastavVychoziBod(sc->starts.back().first, sc->starts.back().second);
      font->PisTextFinal(kLabel);
      collector.EndPolyline();
    }
    sc->firstSegment.push_back(sc->segments.size() / 4);
    delete font;
    return sc;
  }();
  return *s;
}

void BM_StrokeFontLabels(benchmark::State& state) {
  Scene& sc = scene();
  bench::DeviceOnBitmap d(kSide);
  TBGIFont* font = makeFont(&d.device);
  for (auto _ : state)
    for (const auto& [x, y] : sc.starts) {
      font->NastavVychoziBod(x, y);
      font->ZobrazText();
    }
  delete font;
  state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_QPainterLabelSegments(benchmark::State& state) {
  Scene& sc = scene();
  StartGraphics();
  TBitmap bitmap(kSide, kSide);
  for (auto _ : state) {
    // Width 0: Qt's one-pixel cosmetic pen, as the device's pen of 1 pixel.
    TLineSegmentsPeer peer(bitmap, clBlack, 0);
    for (size_t i = 0; i + 1 < sc.firstSegment.size(); ++i)
      peer.DrawLines(sc.segments.data() + 4 * sc.firstSegment[i],
                     sc.firstSegment[i + 1] - sc.firstSegment[i]);
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
  // The same image: the pixels where the font's drawing differs from the peer's (none).
  bench::DeviceOnBitmap d(kSide);
  TBGIFont* font = makeFont(&d.device);
  for (const auto& [x, y] : sc.starts) {
    font->NastavVychoziBod(x, y);
    font->ZobrazText();
  }
  delete font;
  int64_t differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) differing += d.bitmap.Pixel(x, y) != bitmap.Pixel(x, y);
  state.counters["pixels_differing"] = static_cast<double>(differing);
}

BENCHMARK(BM_StrokeFontLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterLabelSegments)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kuv
