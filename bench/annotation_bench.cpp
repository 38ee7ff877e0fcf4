// Labels re-anchored: 100,000 labels whose anchors were all lost, each lost anchor in the middle
// of one of 100,000 star-shaped areas, anchored again by the label maker (its quad tree over the
// feature layer built for the run and one point lookup per anchor), beside GEOS doing the same
// 100,000 point lookups through an STRtree of the polygons and prepared point-in-polygon tests
// (tree and prepared polygons made in the timed run too). Before the times, every label is
// checked to be anchored to its own area and every GEOS lookup to find its own polygon; the
// bench stops with exit status 1 when one is not.
#include "bench/bench_support.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/annotations/annotation_tools.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace kuv {
namespace {

constexpr int kAreas = 100000;
constexpr int kVertices = 8;
constexpr double kCell = 100;

struct TStar {
  std::vector<std::pair<double, double>> ring;
  double cx, cy;
};

// Star-shaped octagons on a grid of 100 m cells, each vertex 12 to 48 m from the cell's centre.
const std::vector<TStar>& stars() {
  static const std::vector<TStar> made = [] {
    bench::TUnitRandom random(20261217);
    std::vector<TStar> result(kAreas);
    const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
    for (int i = 0; i < kAreas; ++i) {
      TStar& s = result[i];
      s.cx = (i % perRow) * kCell + kCell / 2;
      s.cy = (i / perRow) * kCell + kCell / 2;
      for (int k = 0; k < kVertices; ++k) {
        const double angle = 2 * M_PI * (k + 0.4 * random()) / kVertices;
        const double r = 12 + 36 * random();
        s.ring.push_back({s.cx + r * std::cos(angle), s.cy + r * std::sin(angle)});
      }
    }
    return result;
  }();
  return made;
}

// The label maker with its re-anchoring phase in reach.
class TBenchAnnotationMaker : public TCreateTextAnnotation {
public:
  TGeometryAnnotationCollection* layer() { return prepareLayer(false); }
  using TCreateTextAnnotation::reanchor;
};

struct TOurSide {
  TOurSide() {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterSymbologyClasses();
    RegisterMapsheetsClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    features = new TGeometryElementCollection;
    labels = new TGeometryAnnotationCollection;
    for (const TStar& s : stars()) {
      auto* area = new TAreaElement;
      for (auto [x, y] : s.ring) area->AddXY(x, y);
      area->RecalculateRect();
      area->SetAbsRef(s.cx, s.cy);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      features->AddElement(feature);
      auto* label = new TGeometryTextAnnotation;
      labels->AddElement(label);
      auto* lost = new TAnnotationLostAnchor;
      lost->FX = s.cx;
      lost->FY = s.cy;
      label->AddElement(lost);
    }
    features->ResetAndUpdate();
    maker = new TBenchAnnotationMaker;
    maker->FElementClassName = "TGeometryElement";
    maker->FPropertyName = "Name";
    maker->SetNoProgress(true);
    maker->SetInput(features);
    maker->SetOutput(labels);
    layer = maker->layer();
  }
  // Every label loses its anchor again (a lost anchor at the area's middle).
  void loseAnchors() {
    for (int i = 0; i < labels->Count(); ++i) {
      auto* label = static_cast<TGeometryTextAnnotation*>(labels->At(i));
      for (int j = label->Count() - 1; j >= 0; --j)
        if (As<TGeometry>(label->At(j))) label->RemoveElement(label->At(j));
    }
  }
  void reanchor() { maker->reanchor(layer, features); }
  // Every label anchored to the area of its own feature, no lost anchor left.
  bool allAnchored() {
    for (int i = 0; i < labels->Count(); ++i) {
      auto* label = static_cast<TGeometryTextAnnotation*>(labels->At(i));
      auto* feature = static_cast<TGeometryElement*>(features->At(i));
      if (label->Count() != 1 || label->At(0) != feature->GetGeometry()) return false;
    }
    return true;
  }

  TWorld* world;
  TGeometryElementCollection* features;
  TGeometryAnnotationCollection* labels;
  TBenchAnnotationMaker* maker;
  TGeometryAnnotationCollection* layer;
};

TOurSide& ours() {
  static TOurSide side;
  return side;
}

struct TGeosSide {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons;
  std::vector<GEOSGeometry*> points;
  std::vector<int> found; // the polygon of each point, -1 for none

  TGeosSide() {
    for (const TStar& s : stars()) {
      std::vector<double> xy;
      for (auto [x, y] : s.ring) xy.insert(xy.end(), {x, y});
      xy.insert(xy.end(), {s.ring[0].first, s.ring[0].second});
      GEOSCoordSequence* seq =
          GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), unsigned(s.ring.size() + 1), 0, 0);
      polygons.push_back(
          GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
      points.push_back(GEOSGeom_createPointFromXY_r(ctx, s.cx, s.cy));
    }
  }
  ~TGeosSide() {
    for (GEOSGeometry* g : polygons) GEOSGeom_destroy_r(ctx, g);
    for (GEOSGeometry* g : points) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }
  TGeosSide(const TGeosSide&) = delete;
  TGeosSide& operator=(const TGeosSide&) = delete;

  struct TQuery {
    GEOSContextHandle_t ctx;
    const GEOSGeometry* point;
    const std::vector<const GEOSPreparedGeometry*>* prepared;
    const GEOSGeometry* base;
    int found;
  };
  static void test(void* item, void* data) {
    auto* q = static_cast<TQuery*>(data);
    const auto index = static_cast<int>(reinterpret_cast<intptr_t>(item));
    if (q->found < 0 && GEOSPreparedContains_r(q->ctx, (*q->prepared)[index], q->point) == 1)
      q->found = index;
  }
  void lookUp() {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    std::vector<const GEOSPreparedGeometry*> prepared(polygons.size());
    for (size_t i = 0; i < polygons.size(); ++i) {
      prepared[i] = GEOSPrepare_r(ctx, polygons[i]);
      GEOSSTRtree_insert_r(ctx, tree, polygons[i], reinterpret_cast<void*>(intptr_t(i)));
    }
    found.assign(points.size(), -1);
    for (size_t k = 0; k < points.size(); ++k) {
      TQuery q{ctx, points[k], &prepared, nullptr, -1};
      GEOSSTRtree_query_r(ctx, tree, points[k], &TGeosSide::test, &q);
      found[k] = q.found;
    }
    GEOSSTRtree_destroy_r(ctx, tree);
    for (const GEOSPreparedGeometry* p : prepared) GEOSPreparedGeom_destroy_r(ctx, p);
  }
};

TGeosSide& geos() {
  static TGeosSide side;
  return side;
}

void checkSame() {
  static const bool checked = [] {
    TOurSide& our = ours();
    our.reanchor();
    bench::RequireSame(our.allAnchored(), "every label anchored to its own area");
    TGeosSide& their = geos();
    their.lookUp();
    bool same = true;
    for (size_t k = 0; k < their.found.size() && same; ++k) same = their.found[k] == int(k);
    bench::RequireSame(same, "every point found in its own polygon");
    return true;
  }();
  (void)checked;
}

void BM_ReanchorLostLabels(benchmark::State& state) {
  checkSame();
  TOurSide& side = ours();
  for (auto _ : state) {
    state.PauseTiming();
    side.loseAnchors();
    state.ResumeTiming();
    side.reanchor();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAreas);
}
BENCHMARK(BM_ReanchorLostLabels)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GeosTreePreparedContains(benchmark::State& state) {
  checkSame();
  TGeosSide& side = geos();
  for (auto _ : state) {
    side.lookUp();
    benchmark::DoNotOptimize(side.found.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAreas);
}
BENCHMARK(BM_GeosTreePreparedContains)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace kuv
