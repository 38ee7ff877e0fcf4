// Drawing through the bitmap device against a plain QPainter loop drawing the same pixel
// coordinates with the same pen and brush on an image of the same size: 100,000 polygons of 8
// vertices (1 % with a hole) and 100,000 polylines of 30 vertices on 4096 x 4096 pixels (the
// peer on its fastest image format).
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
#include <memory>
#include <random>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 4096;
constexpr int kShapes = 100000;

struct Scene {
  std::vector<TAreaElement*> areas;
  std::vector<TPolyLineElement*> lines;
  // The same shapes as page pixels for the peer: rings per area, one ring per line.
  std::vector<std::vector<std::vector<QPoint>>> areaRings;
  std::vector<std::vector<QPoint>> linePoints;
};

// Model = pixel with Y upwards: the device's projection puts model (x, y) on pixel (x, 4096 - y).
Scene& scene() {
  static Scene* s = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    auto* sc = new Scene;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, kSide), size(4, 60);
    auto ring = [&](TEntity* e, double cx, double cy, double r, int n,
                    std::vector<QPoint>& pixels) {
      for (int k = 0; k < n; ++k) {
        double a = 2 * M_PI * k / n;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        e->AddElement(new T2DCoordinate(x, y));
        pixels.push_back(QPoint(static_cast<int>(std::nearbyint(x)),
                                static_cast<int>(std::nearbyint(kSide - y))));
      }
      static_cast<TRectEntity*>(e)->ResetAndUpdate();
    };
    for (int i = 0; i < kShapes; ++i) {
      double cx = pos(rng), cy = pos(rng), r = size(rng);
      auto* area = new TAreaElement;
      sc->areaRings.emplace_back(1);
      ring(area, cx, cy, r, 8, sc->areaRings.back()[0]);
      if (i % 100 == 0) {
        auto* hole = new TAreaElement;
        sc->areaRings.back().emplace_back();
        ring(hole, cx, cy, r / 2, 8, sc->areaRings.back()[1]);
        area->AddHole(hole);
      }
      sc->areas.push_back(area);
      auto* line = new TPolyLineElement;
      sc->linePoints.emplace_back();
      double x = pos(rng), y = pos(rng);
      for (int k = 0; k < 30; ++k) {
        x += size(rng) - 32;
        y += size(rng) - 32;
        line->AddElement(new T2DCoordinate(x, y));
        sc->linePoints.back().push_back(QPoint(static_cast<int>(std::nearbyint(x)),
                                               static_cast<int>(std::nearbyint(kSide - y))));
      }
      line->ResetAndUpdate();
      sc->lines.push_back(line);
    }
    return sc;
  }();
  return *s;
}

void BM_DevicePolygons(benchmark::State& state) {
  Scene& sc = scene();
  bench::DeviceOnBitmap d(kSide);
  for (auto _ : state)
    for (TAreaElement* a : sc.areas) d.device.PolyPolygon(a);
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_QPainterPolygons(benchmark::State& state) {
  Scene& sc = scene();
  StartGraphics();
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(QBrush(Qt::green));
    for (const auto& rings : sc.areaRings) {
      if (rings.size() == 1) {
        painter.drawPolygon(rings[0].data(), static_cast<int>(rings[0].size()), Qt::OddEvenFill);
      } else {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto& r : rings)
          path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(r.begin(), r.end()))));
        painter.drawPath(path);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_DevicePolylines(benchmark::State& state) {
  Scene& sc = scene();
  bench::DeviceOnBitmap d(kSide);
  for (auto _ : state)
    for (TPolyLineElement* l : sc.lines) d.device.Polyline(l);
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_QPainterPolylines(benchmark::State& state) {
  Scene& sc = scene();
  StartGraphics();
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    for (const auto& line : sc.linePoints)
      painter.drawPolyline(line.data(), static_cast<int>(line.size()));
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

BENCHMARK(BM_DevicePolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterPolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterPolylines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kuv
