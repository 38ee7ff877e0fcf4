// The forest model's navigator making 100,000 stand groups by their path and finding each again,
// beside SQLite inserting the same paths into an in-memory table with a unique index on the six
// path columns and selecting each again; and the area (Plocha) of the whole model of 100,000
// groups of 20-vertex polygons beside GEOS adding up the areas of the same polygons, the two
// totals checked equal before timing; the groups made by path are each found again before timing.
#include "bench/bench_support.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Both area benchmarks take their rings from ringOf, so this one count sets the load of the two
// sides equally. The angle step between vertices follows from it: 360 / 20 = 18 degrees.
constexpr int kVertices = 20;

// 10 districts x 50 compartments x 5 sub-compartments x 5 stands x 8 groups in unit 1.
struct Path {
  int lhc, ls, odd;
  std::string dil, por, sk;
};

// Built on the first call and left unchanged afterwards. That matters because shuffledPaths keeps
// pointers into this vector and SqlitePaths binds the strings' own buffers. The group number runs
// fastest: index 0 is 1/1/1/a/1/1, index 8 starts stand 2, index 40 sub-compartment b, index 200
// compartment 2 and index 10000 district 2.
const std::vector<Path>& paths() {
  static const std::vector<Path> all = [] {
    std::vector<Path> result;
    for (int ls = 1; ls <= 10; ++ls)
      for (int odd = 1; odd <= 50; ++odd)
        for (const char* dil : {"a", "b", "c", "d", "e"})
          for (int por = 1; por <= 5; ++por)
            for (int sk = 1; sk <= 8; ++sk)
              result.push_back({1, ls, odd, dil, std::to_string(por), std::to_string(sk)});
    return result;
  }();
  return all;
}

// The same paths in a fixed shuffled order: finding them one after another
// never lands on the current units by chance.
const std::vector<const Path*>& shuffledPaths() {
  // Holds pointers instead of copies, which stay valid because the static vector behind paths() is
  // never resized after it is built.
  static const std::vector<const Path*> all = [] {
    std::vector<const Path*> result;
    for (const Path& p : paths()) result.push_back(&p);
    // The constant seed repeats the order from run to run. How std::shuffle draws from the
    // generator is up to the standard library, so another library may give a different, equally
    // fixed order.
    std::mt19937 random(20261216);
    std::shuffle(result.begin(), result.end(), random);
    return result;
  }();
  return all;
}

void registerAll() {
  // Initialising the static runs the lambda once per process, although each forest benchmark calls
  // this function again on every repetition.
  static const bool done = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    return true;
  }();
  (void)done;
}

std::unique_ptr<Tgis_ForestModel> makeModel() {
  auto model = std::make_unique<Tgis_ForestModel>();
  for (const Path& p : paths()) model->CreateSkupina(p.lhc, p.ls, p.odd, p.dil, p.por, p.sk);
  return model;
}

// Goes from the outermost level inward, and the first null among the five upper levels stops the
// chain and gives nullptr. The last call gets just the group's name, which repeats in every stand,
// so it depends on the units the calls before it made current. Changing the order would look the
// name up in the wrong place.
Tgis_PorostniSkupina* findByPath(Tgis_ForestModel& model, const Path& p) {
  if (!model.GetLHCCislo(p.lhc) || !model.GetLSCislo(p.ls) || !model.GetOddeleniCislo(p.odd) ||
      !model.GetDilecName(p.dil) || !model.GetPorostName(p.por))
    return nullptr;
  return model.GetSkupinaName(p.sk);
}

void BM_ForestCreateByPath(benchmark::State& state) {
  registerAll();
  for (auto _ : state) {
    auto model = makeModel();
    benchmark::DoNotOptimize(model.get());
    // The model is freed by hand while the clock is stopped. Left to the end of the loop body, the
    // destruction of 100,000 groups would be counted as creation time.
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths().size()));
}
BENCHMARK(BM_ForestCreateByPath)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ForestFindByPath(benchmark::State& state) {
  registerAll();
  // One model serves all the iterations, so the timed loop holds lookups alone.
  auto model = makeModel();
  for (const Path* p : shuffledPaths())
    bench::RequireSame(findByPath(*model, *p) != nullptr,
                       "a group made by path was not found by it");
  for (auto _ : state) {
    size_t found = 0;
    // The comparison adds 0 or 1, and the sum is handed to DoNotOptimize so that the compiler
    // cannot drop the searches as unused.
    for (const Path* p : shuffledPaths()) found += findByPath(*model, *p) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths().size()));
}
BENCHMARK(BM_ForestFindByPath)->Unit(benchmark::kMillisecond)->Repetitions(5);

// --- SQLite ---------------------------------------------------------------------------------

struct SqlitePaths {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  SqlitePaths() {
    // An in-memory database belongs to its own connection, so each SqlitePaths starts empty and
    // its content disappears on closing.
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE groups(id INTEGER PRIMARY KEY, lhc INTEGER, ls INTEGER, "
                 "odd INTEGER, dil TEXT, por TEXT, sk TEXT);"
                 "CREATE UNIQUE INDEX groups_path ON groups(lhc, ls, odd, dil, por, sk);",
                 nullptr, nullptr, nullptr);
    // Both statements are compiled after the table exists, since SQLite resolves table and column
    // names while preparing. The length -1 tells it to read the text up to its terminating zero.
    sqlite3_prepare_v2(db, "INSERT INTO groups(lhc, ls, odd, dil, por, sk) VALUES(?,?,?,?,?,?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT id FROM groups WHERE lhc=? AND ls=? AND odd=? AND dil=? AND "
                       "por=? AND sk=?",
                       -1, &select, nullptr);
  }
  ~SqlitePaths() {
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while a prepared
    // statement is still open.
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
  }
  // A copy would finalize the same statements and close the same connection a second time.
  SqlitePaths(const SqlitePaths&) = delete;
  SqlitePaths& operator=(const SqlitePaths&) = delete;

  // Serves both the insert and the select, because their placeholders list the six columns in the
  // same order. SQLite counts parameters from 1.
  static void bind(sqlite3_stmt* s, const Path& p) {
    sqlite3_bind_int(s, 1, p.lhc);
    sqlite3_bind_int(s, 2, p.ls);
    sqlite3_bind_int(s, 3, p.odd);
    // SQLITE_STATIC makes SQLite keep the pointer without copying the text, so the string must
    // outlive its use by the statement. The paths passed in here live in the static vector of
    // paths().
    sqlite3_bind_text(s, 4, p.dil.c_str(), int(p.dil.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 5, p.por.c_str(), int(p.por.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, p.sk.c_str(), int(p.sk.size()), SQLITE_STATIC);
  }
  bool insertAll() {
    // One transaction spans all the rows; without it SQLite would commit after every insert.
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Path& p : paths()) {
      bind(insert, p);
      // The step stands before "&& ok" so that it still runs after an earlier failure; the other
      // way round, the short circuit would skip the remaining inserts. A duplicate path breaks the
      // unique index, gives something other than SQLITE_DONE and turns the result false.
      ok = sqlite3_step(insert) == SQLITE_DONE && ok;
      // A stepped statement has to be reset before new values can be bound to it.
      sqlite3_reset(insert);
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }
  bool find(const Path& p) {
    bind(select, p);
    // One step is enough, as the unique index allows at most one row per path. The answer is
    // stored first because the reset then ends the query and frees the statement for the next
    // bind.
    const bool found = sqlite3_step(select) == SQLITE_ROW;
    sqlite3_reset(select);
    return found;
  }
};

void BM_SqliteInsertByPath(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs an empty database, since inserting the same paths twice would break the
    // unique index. Creating the table and preparing the statements stay outside the timing.
    auto db = std::make_unique<SqlitePaths>();
    state.ResumeTiming();
    if (!db->insertAll()) bench::RequireSame(false, "SQLite insert failed");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths().size()));
}
BENCHMARK(BM_SqliteInsertByPath)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_SqliteSelectByPath(benchmark::State& state) {
  SqlitePaths db;
  bench::RequireSame(db.insertAll(), "SQLite insert failed");
  // This untimed pass proves that every path is found and also warms the database before the loop.
  size_t found = 0;
  for (const Path* p : shuffledPaths()) found += db.find(*p);
  bench::RequireSame(found == paths().size(), "SQLite does not find every path it was given");
  for (auto _ : state) {
    size_t found = 0;
    for (const Path* p : shuffledPaths()) found += db.find(*p);
    if (found != paths().size()) bench::RequireSame(false, "SQLite lost a path");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths().size()));
}
BENCHMARK(BM_SqliteSelectByPath)->Unit(benchmark::kMillisecond)->Repetitions(5);

// --- areas ----------------------------------------------------------------------------------

// A 20-vertex ring round the centre of the group's 100 m cell, each vertex at its own distance.
std::vector<std::pair<double, double>> ringOf(size_t i) {
  std::vector<std::pair<double, double>> ring;
  // Cells lie 400 to a row, 100 m apart. For i = 403 the column is 3 and the row 1, which puts the
  // centre at (350, 150).
  const double cx = double(i % 400) * 100 + 50, cy = double(i / 400) * 100 + 50;
  for (int k = 0; k < kVertices; ++k) {
    const double angle = 2 * M_PI * k / kVertices;
    // The remainder is 0 to 28, so the radius is 20 to 48 m and the ring stays inside its cell, 50
    // m from centre to side. For i = 1 and k = 2 it is (7 + 26) % 29 = 4, a radius of 24 m.
    const double r = 20 + double((i * 7 + size_t(k) * 13) % 29);
    ring.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return ring;
}

// Elements that are not forest units are skipped, and a model without elements gives 0. The sum is
// in hectares, which is why requireSameTotals divides the GEOS total by 10,000.
double modelPlocha(Tgis_ForestModel& model) {
  double total = 0;
  for (int i = 0; i < model.Count(); ++i)
    if (auto* unit = As<Tgis_ForestUnit>(model.At(i))) total += unit->GetPlocha();
  return total;
}

// The first groups of the paths (the argument tells how many).
size_t groupCount(const benchmark::State& state) {
  // The cap keeps paths()[i] in range for a larger argument. Arg(10000) takes exactly the groups
  // of district 1: 50 x 5 x 5 x 8.
  return std::min(paths().size(), size_t(state.range(0)));
}

// The same rings as GEOS polygons (closed), and their total area.
struct GeosPolygons {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons;
  explicit GeosPolygons(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      auto ring = ringOf(i);
      // GEOS wants a linear ring to end on its first point, so 20 vertices become 21 coordinates.
      ring.push_back(ring.front());
      std::vector<double> xy;
      for (auto [x, y] : ring) xy.insert(xy.end(), {x, y});
      GEOSCoordSequence* seq =
          GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), unsigned(ring.size()), 0, 0);
      // The ring takes over the coordinate sequence and the polygon takes over the ring, so the
      // destructor destroys the polygons alone.
      polygons.push_back(
          GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
    }
  }
  ~GeosPolygons() {
    for (GEOSGeometry* g : polygons) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }
  GeosPolygons(const GeosPolygons&) = delete;
  GeosPolygons& operator=(const GeosPolygons&) = delete;
  double total() const {
    double sum = 0;
    for (GEOSGeometry* g : polygons) {
      double area = 0;
      GEOSArea_r(ctx, g, &area);
      sum += area;
    }
    return sum;
  }
};

// Whether the model's total area (hectares) is GEOS's total of the same polygons (square metres),
// to rounding.
void requireSameTotals(double model, size_t count) {
  const double geos = GeosPolygons(count).total() / 10000;
  // The tolerance is relative because the two sides round differently while summing: at 10,000 ha
  // it allows 0.00001 ha, or 0.1 square metres.
  bench::RequireSame(std::fabs(model - geos) <= 1e-9 * std::fabs(geos),
                     "the model's Plocha total " + std::to_string(model) + " is not GEOS's " +
                         std::to_string(geos));
}

void BM_ForestModelPlocha(benchmark::State& state) {
  registerAll();
  auto model = std::make_unique<Tgis_ForestModel>();
  const size_t count = groupCount(state);
  for (size_t i = 0; i < count; ++i) {
    const Path& p = paths()[i];
    auto* area = new TAreaElement;
    for (auto [x, y] : ringOf(i)) area->AddXY(x, y);
    model->CreateSkupina(p.lhc, p.ls, p.odd, p.dil, p.por, p.sk)->SetGeometry(area);
  }
  // Besides comparing the totals, this makes one full area pass before the timing starts.
  requireSameTotals(modelPlocha(*model), count);
  double total = 0;
  for (auto _ : state) {
    total = modelPlocha(*model);
    benchmark::DoNotOptimize(total);
  }
  state.counters["hectares"] = total;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_ForestModelPlocha)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

void BM_GeosArea(benchmark::State& state) {
  const GeosPolygons geos(groupCount(state));
  double total = 0;
  for (auto _ : state) {
    total = geos.total();
    benchmark::DoNotOptimize(total);
  }
  // Converts square metres to hectares, so the counter can be read directly against the one of
  // BM_ForestModelPlocha.
  state.counters["hectares"] = total / 10000;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(geos.polygons.size()));
}
BENCHMARK(BM_GeosArea)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace kuv
