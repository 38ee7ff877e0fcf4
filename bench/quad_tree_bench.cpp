// Building a quad tree of rectangle entities and asking it for rectangles, against GEOS's STRtree;
// both are checked first to find the same elements for every query.
#include "bench/bench_support.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/quad_tree_query.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntities = 100'000;
constexpr int kQueries = 100'000;

struct Box {
  double x1, y1, x2, y2;
};

// Boxes scattered over a 200 x 150 km block of S-JTSK, up to `size` metres across.
std::vector<Box> boxes(int count, double size, uint64_t seed) {
  kuv::bench::TUnitRandom next(seed);
  std::vector<Box> result(static_cast<size_t>(count));
  for (Box& b : result) {
    b.x1 = -700000 - next() * 200000;
    b.y1 = -1100000 - next() * 150000;
    b.x2 = b.x1 + next() * size;
    b.y2 = b.y1 + next() * size;
  }
  return result;
}

const std::vector<Box>& entityBoxes(int count = kEntities) {
  static std::map<int, std::vector<Box>> made;
  auto [at, added] = made.try_emplace(count);
  if (added) at->second = boxes(count, 200, 12345);
  return at->second;
}

const std::vector<Box>& queryBoxes() {
  static const std::vector<Box> b = boxes(kQueries, 500, 67890);
  return b;
}

// The indexed elements: rectangle entities held by a layer, as features are.
kuv::TEntity* layer(int count = kEntities) {
  static std::map<int, kuv::TEntity*> made;
  kuv::TEntity*& entities = made[count];
  if (!entities) {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    entities = new kuv::TNameEntity;
    for (const Box& b : entityBoxes(count)) {
      auto* e = new kuv::TRectEntity;
      e->SetByDoubleRect({b.x1, b.y1, b.x2, b.y2});
      entities->AddElement(e);
    }
  }
  return entities;
}

// The layer's entities put in all at once, as the fill tool does.
kuv::TRectEntityQTree* buildTree(int count = kEntities) {
  kuv::TEntity* l = layer(count);
  auto* tree = new kuv::TRectEntityQTree;
  tree->ExtendAll(l->Elements().begin(), static_cast<size_t>(l->Count()));
  return tree;
}

// The entities added one by one.
kuv::TRectEntityQTree* buildTreeOneByOne(int count) {
  kuv::TEntity* l = layer(count);
  auto* tree = new kuv::TRectEntityQTree;
  for (int i = 0; i < l->Count(); ++i)
    tree->SetNextRectEntity(static_cast<kuv::TRectEntity*>(l->At(i)));
  return tree;
}

// Distinct elements over every query rectangle, each counted once per query
// (an element that several leaves hold comes back once).
// The places in the layer of the elements each query finds, in ascending order.
std::vector<std::vector<size_t>> foundByQuery(kuv::TQTree* tree, kuv::TEntity* entities) {
  std::unordered_map<const kuv::TElement*, size_t> places;
  for (int i = 0; i < entities->Count(); ++i) places.emplace(entities->At(i), size_t(i));
  std::vector<std::vector<size_t>> found(queryBoxes().size());
  kuv::TQTreeQuery query;
  for (size_t i = 0; i < queryBoxes().size(); ++i) {
    const Box& q = queryBoxes()[i];
    for (kuv::TElement* e = query.First(tree, q.x1, q.y1, q.x2, q.y2, 0); e; e = query.Next()) {
      const auto at = places.find(e);
      found[i].push_back(at == places.end() ? SIZE_MAX : at->second);
    }
    std::sort(found[i].begin(), found[i].end());
  }
  return found;
}

int64_t runQueries(kuv::TQTree* tree) {
  int64_t hits = 0;
  kuv::TQTreeQuery query;
  for (const Box& q : queryBoxes())
    for (kuv::TElement* e = query.First(tree, q.x1, q.y1, q.x2, q.y2, 0); e; e = query.Next())
      ++hits;
  return hits;
}

struct GeosIndex {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> envelopes;
  std::vector<GEOSGeometry*> queries;
  GEOSSTRtree* tree = nullptr;

  explicit GeosIndex(int count) {
    for (const Box& b : entityBoxes(count))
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
    // Each item is 1 + the entity's place, so that what a query finds can be compared.
    for (size_t i = 0; i < envelopes.size(); ++i)
      GEOSSTRtree_insert_r(ctx, tree, envelopes[i], reinterpret_cast<void*>(i + 1));
    // The tree is built on the first query.
    GEOSSTRtree_query_r(
        ctx, tree, queries[0], [](void*, void*) {}, nullptr);
  }
  void freeTree() {
    if (tree) GEOSSTRtree_destroy_r(ctx, tree);
    tree = nullptr;
  }
  // The places of the entities each query finds, in ascending order.
  std::vector<std::vector<size_t>> foundByQuery() {
    std::vector<std::vector<size_t>> found(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      GEOSSTRtree_query_r(
          ctx, tree, queries[i],
          [](void* item, void* data) {
            static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
          },
          &found[i]);
      std::sort(found[i].begin(), found[i].end());
    }
    return found;
  }
  int64_t runQueries() {
    int64_t hits = 0;
    for (GEOSGeometry* q : queries)
      GEOSSTRtree_query_r(
          ctx, tree, q, [](void*, void* data) { ++*static_cast<int64_t*>(data); }, &hits);
    return hits;
  }
};

GeosIndex& geos(int count = kEntities) {
  static std::map<int, GeosIndex*> made; // each lives for the whole run
  GeosIndex*& index = made[count];
  if (!index) index = new GeosIndex(count);
  return *index;
}

// Whether both sides find the same elements for every query at the size: asked once per size,
// before anything of that size is timed. A difference ends the program with a non-zero exit.
bool sameHits(benchmark::State& state) {
  static std::map<int64_t, bool> checked;
  const int count = static_cast<int>(state.range(0));
  auto [at, added] = checked.try_emplace(count, false);
  if (added) {
    kuv::TRectEntityQTree* tree = buildTree(count);
    const std::vector<std::vector<size_t>> ours = foundByQuery(tree, layer(count));
    delete tree;
    GeosIndex& index = geos(count);
    index.build();
    const std::vector<std::vector<size_t>> theirs = index.foundByQuery();
    index.freeTree();
    size_t differing = 0, found = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      differing += ours[i] != theirs[i];
      found += ours[i].size();
    }
    at->second = differing == 0 && found > 0;
    if (!at->second) {
      std::fprintf(stderr,
                   "%d entities: the quad tree and the STRtree find different elements "
                   "for %zu of %zu queries\n",
                   count, differing, ours.size());
      std::exit(1);
    }
  }
  return at->second;
}

// Building the tree over the layer, all at once or one by one.
template <kuv::TRectEntityQTree* (*build)(int)>
void BM_KuvQuadTreeBuildBy(benchmark::State& state) {
  if (!sameHits(state)) return;
  const int count = static_cast<int>(state.range(0));
  layer(count);
  delete build(count); // the heap's pages are the process's before the timing
  int64_t leaves = 0;
  for (auto _ : state) {
    kuv::TRectEntityQTree* tree = build(count);
    state.PauseTiming();
    leaves = tree->GetLeavesCount();
    delete tree; // the layer keeps the entities
    state.ResumeTiming();
  }
  state.counters["leaves"] = static_cast<double>(leaves);
  state.counters["per_entity"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KuvQuadTreeBuild(benchmark::State& state) { BM_KuvQuadTreeBuildBy<buildTree>(state); }
BENCHMARK(BM_KuvQuadTreeBuild)
    ->Arg(kEntities / 10)
    ->Arg(kEntities)
    ->Arg(10 * kEntities)
    ->Unit(benchmark::kMillisecond);

void BM_KuvQuadTreeBuildOneByOne(benchmark::State& state) {
  BM_KuvQuadTreeBuildBy<buildTreeOneByOne>(state);
}
BENCHMARK(BM_KuvQuadTreeBuildOneByOne)->Arg(kEntities)->Unit(benchmark::kMillisecond);

void BM_GeosSTRtreeBuild(benchmark::State& state) {
  if (!sameHits(state)) return;
  const int count = static_cast<int>(state.range(0));
  GeosIndex& index = geos(count);
  index.build(); // the heap's pages are the process's before the timing
  index.freeTree();
  for (auto _ : state) {
    index.build();
    state.PauseTiming();
    index.freeTree();
    state.ResumeTiming();
  }
  state.counters["per_entity"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeosSTRtreeBuild)
    ->Arg(kEntities / 10)
    ->Arg(kEntities)
    ->Arg(10 * kEntities)
    ->Unit(benchmark::kMillisecond);

void BM_KuvQuadTreeQueries(benchmark::State& state) {
  if (!sameHits(state)) return;
  kuv::TRectEntityQTree* tree = buildTree(static_cast<int>(state.range(0)));
  int64_t hits = 0;
  for (auto _ : state) hits = runQueries(tree);
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["queries_per_s"] =
      benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate);
  delete tree;
}
BENCHMARK(BM_KuvQuadTreeQueries)
    ->Arg(kEntities / 10)
    ->Arg(kEntities)
    ->Arg(10 * kEntities)
    ->Unit(benchmark::kMillisecond);

void BM_GeosSTRtreeQueries(benchmark::State& state) {
  if (!sameHits(state)) return;
  GeosIndex& index = geos(static_cast<int>(state.range(0)));
  index.build();
  int64_t hits = 0;
  for (auto _ : state) hits = index.runQueries();
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["queries_per_s"] =
      benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate);
  index.freeTree();
}
BENCHMARK(BM_GeosSTRtreeQueries)
    ->Arg(kEntities / 10)
    ->Arg(kEntities)
    ->Arg(10 * kEntities)
    ->Unit(benchmark::kMillisecond);

} // namespace
