// Drawing through the bitmap device against a plain QPainter loop drawing the same shapes with the
// same pen and brush on an image of the same size: 10,000 or 100,000 polygons of 8 vertices (1 %
// with a hole) and as many polylines of 30 vertices on 4096 x 4096 pixels (the peer on its fastest
// image format). Both sides start from the same model coordinates and project them to pixels
// inside the timing. Before either side is timed the two pictures are compared: the bench fails
// when a pixel differs.
#include "bench/bench_support.h"
#include "bench/bitmap_device_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

constexpr int kSide = 4096;

struct Scene {
  std::vector<TAreaElement*> areas;
  std::vector<TPolyLineElement*> lines;
  // The same shapes' model coordinates for the peer: rings per area, one ring per line.
  std::vector<std::vector<std::vector<QPointF>>> areaRings;
  std::vector<std::vector<QPointF>> linePoints;
};

// Model = pixel with Y upwards: the device's projection puts model (x, y) on pixel (x, 4096 - y).
Scene& scene(int shapes) {
  static std::map<int, Scene*> scenes;
  static const bool registered = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    return true;
  }();
  (void)registered;
  Scene*& made = scenes[shapes];
  if (made) return *made;
  made = [shapes] {
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    // Whole model units (pixels), and edges that run across, up or at 45 degrees: any two line
    // steppers take the same pixels for them. The polygons lie wholly on the page: Qt draws a
    // shape that reaches past its image's edge with other pixels along its 45-degree edges and
    // its outline near the cut (not by the rule matched below), and that is not the work
    // measured here.
    std::uniform_int_distribution<int> pos(1, kSide - 1), size(4, 60), inside(62, kSide - 62),
        step(4, 32), sign(0, 1), turn(0, 2);
    // An octagon of whole units round (cx, cy): corners r across, d = r / 2 along.
    auto ring = [&](TEntity* e, int cx, int cy, int r, std::vector<QPointF>& model) {
      const int d = r / 2;
      const int corners[8][2] = {{r, -d}, {r, d},   {d, r},   {-d, r},
                                 {-r, d}, {-r, -d}, {-d, -r}, {d, -r}};
      for (const auto& c : corners) {
        e->AddElement(new T2DCoordinate(cx + c[0], cy + c[1]));
        model.push_back(QPointF(cx + c[0], cy + c[1]));
      }
      static_cast<TRectEntity*>(e)->ResetAndUpdate();
    };
    for (int i = 0; i < shapes; ++i) {
      const int cx = inside(rng), cy = inside(rng), r = size(rng);
      auto* area = new TAreaElement;
      sc->areaRings.emplace_back(1);
      ring(area, cx, cy, r, sc->areaRings.back()[0]);
      if (i % 100 == 0) {
        auto* hole = new TAreaElement;
        sc->areaRings.back().emplace_back();
        ring(hole, cx, cy, r / 2, sc->areaRings.back()[1]);
        area->AddHole(hole);
      }
      sc->areas.push_back(area);
      auto* line = new TPolyLineElement;
      sc->linePoints.emplace_back();
      int x = pos(rng), y = pos(rng);
      for (int k = 0; k < 30; ++k) {
        if (k > 0) {
          // Across, up or diagonally, turned back where it would leave the page.
          const int how = turn(rng);
          int dx = how != 1 ? step(rng) : 0;
          int dy = how == 0 ? 0 : (how == 1 ? step(rng) : dx);
          if (sign(rng)) dx = -dx;
          if (sign(rng)) dy = -dy;
          if (x + dx < 1 || x + dx >= kSide) dx = -dx;
          if (y + dy < 1 || y + dy >= kSide) dy = -dy;
          x += dx;
          y += dy;
        }
        line->AddElement(new T2DCoordinate(x, y));
        sc->linePoints.back().push_back(QPointF(x, y));
      }
      line->ResetAndUpdate();
      sc->lines.push_back(line);
    }
    return sc;
  }();
  return *made;
}

// The peer's projection: model (x, y) on the nearest pixel of (x, 4096 - y).
void project(const std::vector<QPointF>& model, std::vector<QPoint>& pixels) {
  pixels.clear();
  for (const QPointF& p : model)
    pixels.push_back(QPoint(static_cast<int>(std::nearbyint(p.x())),
                            static_cast<int>(std::nearbyint(kSide - p.y()))));
}

// Both sides fill the pixels whose centre lies inside a ring; they part on a pixel whose centre
// lies on an edge, which every 45-degree edge between whole pixels has in each row: the device
// takes it on a ring's left edge and leaves it on the right one (the span from the left crossing
// up to the right one), Qt's fill the other way round. The peer's rings, moved left by a fraction
// of a pixel that moves no line and no other centre across an edge, are filled by the device's
// rule.
constexpr double kEdgeCentreShift = 1.0 / 64;

void projectForFill(const std::vector<QPointF>& model, std::vector<QPointF>& pixels) {
  pixels.clear();
  for (const QPointF& p : model)
    pixels.push_back(
        QPointF(std::nearbyint(p.x()) - kEdgeCentreShift, std::nearbyint(kSide - p.y())));
}

void ourPolygons(const Scene& sc, TDevice& device) {
  for (TAreaElement* a : sc.areas) device.PolyPolygon(a);
}

void peerPolygons(const Scene& sc, QImage& image) {
  QPainter painter(&image);
  const QPen pen(Qt::black, 0);
  const QBrush brush(Qt::green);
  std::vector<QPointF> fill;
  std::vector<QPoint> outline;
  for (const auto& rings : sc.areaRings) {
    // The fill by the device's rule, then the outline on the rings' whole pixels (apart: Qt's
    // pen would step the moved rings a pixel aside).
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    if (rings.size() == 1) {
      projectForFill(rings[0], fill);
      painter.drawPolygon(fill.data(), static_cast<int>(fill.size()), Qt::OddEvenFill);
    } else {
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      for (const auto& r : rings) {
        projectForFill(r, fill);
        path.addPolygon(QPolygonF(QList<QPointF>(fill.begin(), fill.end())));
      }
      painter.drawPath(path);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const auto& r : rings) {
      project(r, outline);
      painter.drawPolygon(outline.data(), static_cast<int>(outline.size()));
    }
  }
}

void ourPolylines(const Scene& sc, TDevice& device) {
  for (TPolyLineElement* l : sc.lines) device.Polyline(l);
}

void peerPolylines(const Scene& sc, QImage& image) {
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 0));
  std::vector<QPoint> pixels;
  std::vector<QLine> segments;
  for (const auto& line : sc.linePoints) {
    project(line, pixels);
    // The device draws each segment from its first pixel on and leaves its last one out (the
    // next segment starts there); Qt's polyline leaves out other pixels where a line turns back,
    // and its line takes both ends. So each segment is a line of its own here, ending a pixel
    // short (segments run across, up or at 45 degrees).
    segments.clear();
    for (size_t k = 1; k < pixels.size(); ++k) {
      const QPoint a = pixels[k - 1], b = pixels[k];
      const QPoint step((b.x() > a.x()) - (b.x() < a.x()), (b.y() > a.y()) - (b.y() < a.y()));
      segments.push_back(QLine(a, b - step));
    }
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
  }
}

// Once for each kind and count of shapes, before either side is timed: both pictures the same.
void checkSamePictures(const Scene& sc, bool polygons) {
  static std::map<std::pair<const Scene*, bool>, bool> checked;
  if (checked[{&sc, polygons}]) return;
  checked[{&sc, polygons}] = true;
  StartGraphics();
  bench::DeviceOnBitmap d(kSide);
  d.bitmap.Clear(clWhite);
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (polygons) {
    ourPolygons(sc, d.device);
    peerPolygons(sc, image);
  } else {
    ourPolylines(sc, d.device);
    peerPolylines(sc, image);
  }
  int64_t differing = 0;
  for (int y = 0; y < kSide; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < kSide; ++x) {
      const TColor c = d.bitmap.Pixel(x, y);
      differing += qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) != (row[x] | 0xFF000000u);
    }
  }
  kuv::bench::RequireSame(differing == 0, std::to_string(differing) + " pixels of the " +
                                              (polygons ? "polygons" : "polylines") +
                                              " differ between the two pictures");
}

void BM_DevicePolygons(benchmark::State& state) {
  Scene& sc = scene(static_cast<int>(state.range(0)));
  checkSamePictures(sc, true);
  bench::DeviceOnBitmap d(kSide);
  for (auto _ : state) ourPolygons(sc, d.device);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QPainterPolygons(benchmark::State& state) {
  Scene& sc = scene(static_cast<int>(state.range(0)));
  checkSamePictures(sc, true);
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) peerPolygons(sc, image);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DevicePolylines(benchmark::State& state) {
  Scene& sc = scene(static_cast<int>(state.range(0)));
  checkSamePictures(sc, false);
  bench::DeviceOnBitmap d(kSide);
  for (auto _ : state) ourPolylines(sc, d.device);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QPainterPolylines(benchmark::State& state) {
  Scene& sc = scene(static_cast<int>(state.range(0)));
  checkSamePictures(sc, false);
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) peerPolylines(sc, image);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A million shapes of elements would not fit beside the other benches.
BENCHMARK(BM_DevicePolygons)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(10000)->Arg(100000);
BENCHMARK(BM_QPainterPolygons)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_DevicePolylines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_QPainterPolylines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10000)
    ->Arg(100000);

} // namespace
} // namespace kuv
