// Labels of stroke characters drawn by the stroke font through the bitmap device, against a
// plain QPainter drawing the same segments with drawLines: 10,000 to 1,000,000 labels of 8
// characters. Both sides lay out and project every label inside the timing: the peer places each
// glyph's strokes (model units, taken from the font once) at its pen position, projects them to
// pixels and draws them. Before either side is timed the peer's segments are checked against the
// ones the font hands to a device, and the two pictures against each other: the bench fails
// when they differ.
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

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

constexpr int kSide = 4096;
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

// A glyph as the peer keeps it: its polylines in model units from the pen position, and the
// pen's advance to the next glyph.
struct PeerGlyph {
  std::vector<std::vector<std::pair<double, double>>> polylines;
  double advance = 0;
};

struct Scene {
  std::vector<std::pair<double, double>> starts;
};

// Records the polylines a font draws, in model units.
class TModelStrokeDevice : public TDevice {
public:
  explicit TModelStrokeDevice(TPageProjection* projection) : FPageProjection(projection) {}
  TPageProjection* GetProjection() const override { return FPageProjection; }
  void MoveTo(double X, double Y) override {
    if (Polylines.empty() || Polylines.back().size() > 1) Polylines.emplace_back();
    Polylines.back().assign(1, {X, Y});
  }
  void LineTo(double X, double Y) override { Polylines.back().emplace_back(X, Y); }
  std::vector<std::vector<std::pair<double, double>>> Polylines;

private:
  TPageProjection* FPageProjection;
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
TBGIFont* makeFont(TDevice* device, const std::string& label = kLabel) {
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
  text->SetVeta(label);
  return font;
}

// Labels start on whole pixels; the font file, the class registry and the peer's glyphs are made
// once, the starts once for each count of labels.
Scene& scene(int labels) {
  static std::map<int, Scene> scenes;
  static const bench::TTemporaryFolder folder("kuv_stroke_font_bench");
  static const bool once = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    test::WriteFile(folder.Path() + "Simp.CHR", test::StrokeFontBytes(labelFont()));
    SetRootFolder(folder.Path());
    return true;
  }();
  (void)once;
  Scene& sc = scenes[labels];
  if (!sc.starts.empty()) return sc;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> pos(0, kSide - 100);
  for (int i = 0; i < labels; ++i) sc.starts.emplace_back(pos(rng), pos(rng));
  return sc;
}

// The polylines the font draws for a text at the model origin.
std::vector<std::vector<std::pair<double, double>>> modelStrokes(const std::string& text) {
  bench::DeviceOnBitmap d(kSide);
  TModelStrokeDevice recorder(d.device.GetProjection());
  TBGIFont* font = makeFont(&recorder, text);
  font->NovyFont(8, TCodePage::cpIBM);
  font->NastavVychoziBod(0, 0);
  font->PisTextFinal(text);
  delete font;
  if (!recorder.Polylines.empty() && recorder.Polylines.back().size() < 2)
    recorder.Polylines.pop_back();
  return recorder.Polylines;
}

// The peer's font: each letter's strokes from the pen position, and the pen's advance (where the
// next letter's strokes begin, measured on the letter followed by an A).
const std::vector<PeerGlyph>& peerGlyphs() {
  static const std::vector<PeerGlyph> glyphs = [] {
    std::vector<PeerGlyph> all;
    const auto a = modelStrokes("A");
    for (char c : kLabel) {
      PeerGlyph g;
      g.polylines = modelStrokes(std::string(1, c));
      const auto pair = modelStrokes(std::string(1, c) + "A");
      kuv::bench::RequireSame(pair.size() == g.polylines.size() + a.size() && !a.empty(),
                              std::string("the strokes of the letter ") + c);
      g.advance = pair[g.polylines.size()][0].first - a[0][0].first;
      all.push_back(std::move(g));
    }
    return all;
  }();
  return glyphs;
}

// The peer's layout of one label: its glyphs placed along the pen, projected to pixels (model
// (x, y) on pixel (x, side - y)) as segments (x1, y1, x2, y2). The device's line leaves the last
// point of a polyline out, the peer's square-capped line takes both ends: so the last segment of
// each polyline ends a pixel short (the strokes run across, up or at 45 degrees, so the pixel
// before the end is the end less one step).
void layOutLabel(const std::vector<PeerGlyph>& glyphs, double x, double y,
                 std::vector<int32_t>& out) {
  out.clear();
  double pen = x;
  for (const PeerGlyph& g : glyphs) {
    for (const auto& polyline : g.polylines) {
      int32_t px = static_cast<int32_t>(std::lround(pen + polyline[0].first));
      int32_t py = static_cast<int32_t>(std::lround(kSide - (y + polyline[0].second)));
      for (size_t k = 1; k < polyline.size(); ++k) {
        const auto tx = static_cast<int32_t>(std::lround(pen + polyline[k].first));
        const auto ty = static_cast<int32_t>(std::lround(kSide - (y + polyline[k].second)));
        out.insert(out.end(), {px, py, tx, ty});
        px = tx;
        py = ty;
      }
      int32_t* last = out.data() + out.size() - 4;
      last[2] -= (last[2] > last[0]) - (last[2] < last[0]);
      last[3] -= (last[3] > last[1]) - (last[3] < last[1]);
    }
    pen += g.advance;
  }
}

void drawOurs(TBGIFont* font, const Scene& sc) {
  for (const auto& [x, y] : sc.starts) {
    font->NastavVychoziBod(x, y);
    font->ZobrazText();
  }
}

void drawPeer(TBitmap& bitmap, const Scene& sc, std::vector<int32_t>& segments) {
  const std::vector<PeerGlyph>& glyphs = peerGlyphs();
  // Width 0: Qt's one-pixel cosmetic pen, as the device's pen of 1 pixel.
  TLineSegmentsPeer peer(bitmap, clBlack, 0);
  for (const auto& [x, y] : sc.starts) {
    layOutLabel(glyphs, x, y, segments);
    peer.DrawLines(segments.data(), segments.size() / 4);
  }
}

// Once for each count of labels, before either side is timed: the peer's segments are the ones
// the font hands to a device, label by label, and the two pictures are the same.
void checkSameWork(int labels) {
  static std::map<int, bool> checked;
  if (checked[labels]) return;
  checked[labels] = true;
  StartGraphics();
  const Scene& sc = scene(labels);
  bench::DeviceOnBitmap d(kSide);
  std::vector<int32_t> expected, laidOut;
  TSegmentDevice collector(d.device.GetProjection(), expected);
  TBGIFont* collecting = makeFont(&collector);
  collecting->NovyFont(8, TCodePage::cpIBM);
  for (const auto& [x, y] : sc.starts) {
    expected.clear();
    collecting->NastavVychoziBod(x, y);
    collecting->PisTextFinal(kLabel);
    collector.EndPolyline();
    layOutLabel(peerGlyphs(), x, y, laidOut);
    kuv::bench::RequireSame(laidOut == expected, "the peer lays out a label at (" +
                                                     std::to_string(x) + ", " + std::to_string(y) +
                                                     ") otherwise than the font");
  }
  delete collecting;
  TBGIFont* font = makeFont(&d.device);
  drawOurs(font, sc);
  delete font;
  TBitmap bitmap(kSide, kSide);
  drawPeer(bitmap, sc, laidOut);
  int64_t differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) differing += d.bitmap.Pixel(x, y) != bitmap.Pixel(x, y);
  kuv::bench::RequireSame(differing == 0,
                          std::to_string(differing) + " pixels differ between the two pictures");
}

void BM_StrokeFontLabels(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  checkSameWork(labels);
  const Scene& sc = scene(labels);
  bench::DeviceOnBitmap d(kSide);
  TBGIFont* font = makeFont(&d.device);
  for (auto _ : state) drawOurs(font, sc);
  delete font;
  state.SetItemsProcessed(state.iterations() * labels);
}

void BM_QPainterLabelSegments(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  checkSameWork(labels);
  const Scene& sc = scene(labels);
  TBitmap bitmap(kSide, kSide);
  std::vector<int32_t> segments;
  for (auto _ : state) drawPeer(bitmap, sc, segments);
  state.SetItemsProcessed(state.iterations() * labels);
}

BENCHMARK(BM_StrokeFontLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);
BENCHMARK(BM_QPainterLabelSegments)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

} // namespace
} // namespace kuv
