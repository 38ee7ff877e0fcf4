// Labels of stroke characters drawn by the stroke font through the bitmap device, against a
// plain QPainter drawing the same segments with drawLines: 100,000 labels of 8 characters.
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
#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 4096;
constexpr int kLabels = 100000;
const std::string kLabel = "ABCDEFGH";

// Letters A to H of three or four lines each, 10 units high.
test::TFontDef labelFont() {
  test::TFontDef font;
  font.First = 'A';
  font.Count = 8;
  font.Cap = 10;
  using S = test::TStrokeDef;
  font.Glyphs['A'] = {
      8, {S{0, 0, false}, {3, 10, true}, {6, 0, true}, {1, 4, false}, {5, 4, true}, {8, 0, false}}};
  font.Glyphs['B'] = {8,
                      {S{0, 0, false},
                       {0, 10, true},
                       {5, 8, true},
                       {0, 5, true},
                       {6, 2, true},
                       {0, 0, true},
                       {8, 0, false}}};
  font.Glyphs['C'] = {8,
                      {S{6, 10, false}, {0, 8, true}, {0, 2, true}, {6, 0, true}, {8, 0, false}}};
  font.Glyphs['D'] = {8,
                      {S{0, 0, false}, {0, 10, true}, {6, 5, true}, {0, 0, true}, {8, 0, false}}};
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
  font.Glyphs['G'] = {
      8, {S{6, 10, false}, {0, 5, true}, {6, 0, true}, {6, 4, true}, {3, 4, true}, {8, 0, false}}};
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
  std::vector<int32_t> segments;
  std::vector<size_t> firstSegment;
};

// Collects the strokes a font draws as page segments through another device's projection.
class TSegmentDevice : public TDevice {
public:
  TSegmentDevice(TPageProjection* projection, std::vector<int32_t>& out)
      : FPageProjection(projection), FOut(out) {}
  TPageProjection* GetProjection() const override { return FPageProjection; }
  void MoveTo(double X, double Y) override { FAt = FPageProjection->GetPagePoint(X, Y); }
  void LineTo(double X, double Y) override {
    const TPoint to = FPageProjection->GetPagePoint(X, Y);
    FOut.insert(FOut.end(), {FAt.X, FAt.Y, to.X, to.Y});
    FAt = to;
  }

private:
  TPageProjection* FPageProjection;
  std::vector<int32_t>& FOut;
  TPoint FAt{};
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
  text->Vyska = 12;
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
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kuv_stroke_font_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    test::WriteFile((folder / "Simp.CHR").string(), test::StrokeFontBytes(labelFont()));
    SetRootFolder(folder.string() + "/");
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, kSide - 100);
    bench::DeviceOnBitmap d(kSide);
    TSegmentDevice collector(d.device.GetProjection(), sc->segments);
    TBGIFont* font = makeFont(&collector);
    font->NovyFont(8, TCodePage::cpIBM);
    for (int i = 0; i < kLabels; ++i) {
      sc->starts.emplace_back(pos(rng), pos(rng));
      sc->firstSegment.push_back(sc->segments.size() / 4);
      font->NastavVychoziBod(sc->starts.back().first, sc->starts.back().second);
      font->PisTextFinal(kLabel);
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
  // The same image: the pixels where the font's drawing differs from the peer's.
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
