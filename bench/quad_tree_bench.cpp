// Building a quad tree of rectangle entities and asking it for rectangles, against GEOS's STRtree.
#include "geometry/coordinates.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdint>
#include <malloc.h>
#include <vector>

namespace {

// The heap keeps what it was given for the whole run, for both sides alike.
const bool heapKept = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return true;
}();

constexpr int kEntities = 100'000;
constexpr int kQueries = 100'000;

struct Box {
  double x1, y1, x2, y2;
};

// Boxes scattered over a 200 x 150 km block of S-JTSK, up to `size` metres across.
std::vector<Box> boxes(int count, double size, uint64_t seed) {
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  std::vector<Box> result(static_cast<size_t>(count));
  for (Box& b : result) {
    b.x1 = -700000 - next() * 200000;
    b.y1 = -1100000 - next() * 150000;
    b.x2 = b.x1 + next() * size;
    b.y2 = b.y1 + next() * size;
  }
  return result;
}

const std::vector<Box>& entityBoxes() {
  static const std::vector<Box> b = boxes(kEntities, 200, 12345);
  return b;
}

const std::vector<Box>& queryBoxes() {
  static const std::vector<Box> b = boxes(kQueries, 500, 67890);
  return b;
}

// The indexed elements: rectangle entities held by a layer, as features are.
kuv::TEntity* layer() {
  static kuv::TEntity* entities = [] {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    auto* l = new kuv::TNameEntity;
    for (const Box& b : entityBoxes()) {
      auto* e = new kuv::TRectEntity;
      e->SetByDoubleRect({b.x1, b.y1, b.x2, b.y2});
      e->SetID(1); // never a visit marker (a new element's -1 can be one)
      l->AddElement(e);
    }
    return l;
  }();
  return entities;
}

kuv::TRectEntityQTree* buildTree() {
  kuv::TEntity* l = layer();
  auto* tree = new kuv::TRectEntityQTree;
  for (int i = 0; i < l->Count(); ++i)
    tree->SetNextRectEntity(static_cast<kuv::TRectEntity*>(l->At(i)));
  return tree;
}

// Distinct elements over every query rectangle, each counted once per query:
// marked with the visit marker as callers of the walker do, and unmarked
// after the query (markers come round again every 32,000 queries).
int64_t runQueries(kuv::TQTree* tree) {
  int64_t hits = 0;
  kuv::TQTreeWalker walker;
  std::vector<kuv::TElement*> found;
  for (const Box& q : queryBoxes()) {
    const int32_t marker = kuv::NewVisitMarker();
    found.clear();
    for (kuv::TElement* e = walker.GetFirstElementForRectangle(tree, q.x1, q.y1, q.x2, q.y2, 0); e;
         e = walker.GetNextElement()) {
      if (e->GetID() == marker) continue;
      e->SetID(marker);
      found.push_back(e);
    }
    hits += static_cast<int64_t>(found.size());
    for (kuv::TElement* e : found) e->SetID(1); // never a marker
  }
  return hits;
}

struct GeosIndex {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> envelopes;
  std::vector<GEOSGeometry*> queries;
  GEOSSTRtree* tree = nullptr;

  GeosIndex() {
    for (const Box& b : entityBoxes())
      envelopes.push_back(GEOSGeom_createRectangle_r(ctx, b.x1, b.y1, b.x2, b.y2));
    for (const Box& q : queryBoxes())
      queries.push_back(GEOSGeom_createRectangle_r(ctx, q.x1, q.y1, q.x2, q.y2));
  }
  ~GeosIndex() {
    freeTree();
    for (GEOSGeometry* g : envelopes) GEOSGeom_destroy_r(ctx, g);
    for (GEOSGeometry* g : queries) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }
  void build() {
    tree = GEOSSTRtree_create_r(ctx, 10);
    for (GEOSGeometry* g : envelopes) GEOSSTRtree_insert_r(ctx, tree, g, g);
    // The tree is built on the first query.
    GEOSSTRtree_query_r(
        ctx, tree, queries[0], [](void*, void*) {}, nullptr);
  }
  void freeTree() {
    if (tree) GEOSSTRtree_destroy_r(ctx, tree);
    tree = nullptr;
  }
  int64_t runQueries() {
    int64_t hits = 0;
    for (GEOSGeometry* q : queries)
      GEOSSTRtree_query_r(
          ctx, tree, q, [](void*, void* data) { ++*static_cast<int64_t*>(data); }, &hits);
    return hits;
  }
};

GeosIndex& geos() {
  static GeosIndex* index = new GeosIndex; // lives for the whole run
  return *index;
}

void BM_KuvQuadTreeBuild(benchmark::State& state) {
  layer();
  int64_t leaves = 0;
  for (auto _ : state) {
    kuv::TRectEntityQTree* tree = buildTree();
    state.PauseTiming();
    leaves = tree->GetLeavesCount();
    delete tree; // the layer keeps the entities
    state.ResumeTiming();
  }
  state.counters["leaves"] = static_cast<double>(leaves);
}
BENCHMARK(BM_KuvQuadTreeBuild)->Unit(benchmark::kMillisecond);

void BM_GeosSTRtreeBuild(benchmark::State& state) {
  GeosIndex& index = geos();
  for (auto _ : state) {
    index.build();
    state.PauseTiming();
    index.freeTree();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeosSTRtreeBuild)->Unit(benchmark::kMillisecond);

void BM_KuvQuadTreeQueries(benchmark::State& state) {
  kuv::TRectEntityQTree* tree = buildTree();
  int64_t hits = 0;
  for (auto _ : state) hits = runQueries(tree);
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["queries_per_s"] =
      benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate);
  delete tree;
}
BENCHMARK(BM_KuvQuadTreeQueries)->Unit(benchmark::kMillisecond);

void BM_GeosSTRtreeQueries(benchmark::State& state) {
  GeosIndex& index = geos();
  index.build();
  int64_t hits = 0;
  for (auto _ : state) hits = index.runQueries();
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["queries_per_s"] =
      benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate);
  index.freeTree();
}
BENCHMARK(BM_GeosSTRtreeQueries)->Unit(benchmark::kMillisecond);

} // namespace
