// Label points of 100,000 areas of 8 vertices (a tenth of them with a hole of its own size and
// place) placed by the label point placer, beside GEOS finding a point on the surface of the same
// polygons. Before the times, every point of both sides is judged by GEOS against the same
// polygon, holes included: ours inside it, the peer's on it, as many on each side as there are
// areas; the bench stops with exit status 1 when a point is not.
#include "bench/bench_support.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "symbology/label_points.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace kuv {
namespace {

// The areas of the bench running: its argument, set as it starts.
int kAreas = 100000;
constexpr int kVertices = 8;
constexpr double kCell = 100;

using Ring = std::vector<std::pair<double, double>>;

struct Shape {
  Ring outer;
  Ring hole; // empty for most
};

// Star-shaped octagons on a grid of 100 m cells: each vertex at its own
// distance from the cell's centre, so that many are concave; every 10th has
// a square hole near the centre, of its own size and offset (always within
// the octagon, whose vertices lie 12 m or more from the centre).
const std::vector<Shape>& shapes() {
  static std::map<int, std::vector<Shape>> made;
  auto [at, added] = made.try_emplace(kAreas);
  if (added)
    at->second = [] {
      bench::TUnitRandom random(20261215);
      std::vector<Shape> result(kAreas);
      const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
      for (int i = 0; i < kAreas; ++i) {
        const double cx = (i % perRow) * kCell + kCell / 2, cy = (i / perRow) * kCell + kCell / 2;
        for (int k = 0; k < kVertices; ++k) {
          const double angle = 2 * M_PI * (k + 0.4 * random()) / kVertices;
          const double r = 12 + 36 * random();
          result[i].outer.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
        }
        if (i % 10 == 0) {
          const double hx = cx + 4 * random() - 2, hy = cy + 4 * random() - 2;
          const double h = 1 + 2 * random();
          result[i].hole = {{hx - h, hy - h}, {hx - h, hy + h}, {hx + h, hy + h}, {hx + h, hy - h}};
        }
      }
      return result;
    }();
  return at->second;
}

TAreaElement* areaOf(const Ring& ring) {
  auto* area = new TAreaElement;
  for (auto [x, y] : ring) area->AddXY(x, y);
  return area;
}

struct Ours {
  Ours() {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterSymbologyClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
  }
  TWorld* world;
  std::vector<TAreaElement*> areas;
  // Whether the areas made last were placed and checked, and the answer.
  bool checked = false;
  bool inside = false;
};

// The areas of the bench's size (made anew, to be checked anew, when the size changes).
Ours& ours() {
  static Ours o;
  if (o.areas.size() != static_cast<size_t>(kAreas)) {
    for (TAreaElement* area : o.areas) delete area;
    o.areas.clear();
    o.checked = false;
    for (const Shape& s : shapes()) {
      TAreaElement* area = areaOf(s.outer);
      if (!s.hole.empty()) area->AddHole(areaOf(s.hole));
      o.areas.push_back(area);
    }
  }
  return o;
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    auto ring = [&](const Ring& points) {
      GEOSCoordSequence* sequence =
          GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size() + 1), 2);
      for (size_t i = 0; i <= points.size(); ++i) {
        const auto [x, y] = points[i % points.size()];
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), x, y);
      }
      return GEOSGeom_createLinearRing_r(context, sequence);
    };
    for (const Shape& s : shapes()) {
      GEOSGeometry* holes[1] = {nullptr};
      unsigned holeCount = 0;
      if (!s.hole.empty()) holes[holeCount++] = ring(s.hole);
      polygons.push_back(GEOSGeom_createPolygon_r(context, ring(s.outer), holes, holeCount));
    }
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> polygons;
};

// The polygons of the bench's size.
Peer& peer() {
  static std::map<int, Peer> made;
  return made[kAreas];
}

void placeAll(TAreaPointPlacer* placer) {
  for (TAreaElement* area : ours().areas) {
    placer->SetInput(area);
    placer->DoIt();
  }
}

// Every point of ours lies inside its area, as GEOS judges it against the
// same polygon (holes included): checked on every set of areas made, so that
// the areas of the size are made, and placed once, before the timing (as the
// peer's polygons are), never within a timed iteration when the sizes take
// turns.
bool allInside() {
  Ours& o = ours();
  if (!o.checked) {
    auto* placer = new TAreaPointPlacer;
    placeAll(placer);
    delete placer;
    ProcessMessages();
    Peer& p = peer();
    int outside = 0;
    for (size_t i = 0; i < o.areas.size(); ++i) {
      GEOSGeometry* point = GEOSGeom_createPointFromXY_r(p.context, o.areas[i]->GetAbsRefX(),
                                                         o.areas[i]->GetAbsRefY());
      if (GEOSContains_r(p.context, p.polygons[i], point) != 1) ++outside;
      GEOSGeom_destroy_r(p.context, point);
    }
    std::printf("label points outside their areas: %d of %d\n", outside, kAreas);
    o.checked = true;
    o.inside = outside == 0;
  }
  return o.inside;
}

void BM_LabelPoints(benchmark::State& state) {
  kAreas = static_cast<int>(state.range(0));
  // No time is reported for points that differ from what is asked.
  if (!allInside()) {
    std::fprintf(stderr, "a label point lies outside its area\n");
    std::exit(1);
  }
  auto* placer = new TAreaPointPlacer;
  for (auto _ : state) placeAll(placer);
  delete placer;
  ProcessMessages();
}
BENCHMARK(BM_LabelPoints)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Apply(kuv::bench::TenThousandToMillion);

// Every point of the peer lies on its polygon (and the peer is warm before it is timed).
bool peerOnSurface() {
  static std::map<int, bool> checkedSizes;
  auto [at, added] = checkedSizes.try_emplace(kAreas);
  if (added)
    at->second = [] {
      Peer& p = peer();
      int off = 0;
      for (GEOSGeometry* polygon : p.polygons) {
        GEOSGeometry* point = GEOSPointOnSurface_r(p.context, polygon);
        if (!point || GEOSIntersects_r(p.context, polygon, point) != 1) ++off;
        GEOSGeom_destroy_r(p.context, point);
      }
      std::printf("peer points off their polygons: %d of %d\n", off, kAreas);
      return off == 0;
    }();
  return at->second;
}

void BM_GeosPointOnSurface(benchmark::State& state) {
  kAreas = static_cast<int>(state.range(0));
  if (!peerOnSurface()) {
    std::fprintf(stderr, "a peer point lies off its polygon\n");
    std::exit(1);
  }
  Peer& p = peer();
  for (auto _ : state)
    for (GEOSGeometry* polygon : p.polygons) {
      GEOSGeometry* point = GEOSPointOnSurface_r(p.context, polygon);
      benchmark::DoNotOptimize(point);
      GEOSGeom_destroy_r(p.context, point);
    }
}
BENCHMARK(BM_GeosPointOnSurface)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Apply(kuv::bench::TenThousandToMillion);

} // namespace
} // namespace kuv
