// Saving and opening a project's data (10,000 or 100,000 polylines of 30 vertices in 10 layers)
// through the main tool, against SQLite writing the same lines (a row each, vertices as a blob, one
// transaction, synchronous=FULL, renamed over the old file) and reading them back into GEOS. Both
// sides save durably (synced and renamed over the old file). Before either open is timed, the
// lines each side reads back are checked against the ones saved: the bench fails when a vertex
// differs.
#include "bench/bench_support.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/element_store_values.h"
#include "model/register_classes.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "shell/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kuv;

// At 10,000 and 100,000 lines: a million would make a data file of 1.4 GB to be synced in every
// round and some 5 GB of elements and geometries beside it, more than the benches share.

constexpr int kLayers = 10;
constexpr int kVertices = 30;

constexpr int kMostLinesPerLayer = 10'000;

// The lines in each layer of the bench running: its argument (all lines) over the layers.
int linesPerLayer = 0;

void useSize(benchmark::State& state) {
  linesPerLayer = std::min(static_cast<int>(state.range(0)) / kLayers, kMostLinesPerLayer);
}

// The vertices of the most lines any bench asks for; a smaller size takes the first of them.
const std::vector<double>& coordinates() {
  static const std::vector<double> xy = [] {
    std::vector<double> v(size_t(kLayers) * kMostLinesPerLayer * kVertices * 2);
    kuv::bench::TUnitRandom next(4711);
    for (size_t f = 0; f < size_t(kLayers) * kMostLinesPerLayer; ++f) {
      double x = -700000 - next() * 200000, y = -1100000 - next() * 150000;
      for (int i = 0; i < kVertices; ++i) {
        x += next() * 20 - 10;
        y += next() * 20 - 10;
        v[(f * kVertices + i) * 2] = x;
        v[(f * kVertices + i) * 2 + 1] = y;
      }
    }
    return v;
  }();
  return xy;
}

std::string folder() {
  static const kuv::bench::TTemporaryFolder made("kuv_project_bench");
  return made.Path();
}

// The world with its main tool, an open project and its DATA: Layers with
// ten polyline collections of the bench's lines, made anew when the size changes.
TMainTool* projectWorld(benchmark::State& state) {
  useSize(state);
  static int built = 0;
  static TMainTool* tool = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterStoreToolsClasses();
    TMainTool* made = TMainTool::CreateWorld();
    SetRootFolder(folder());
    auto* project = new TNELPALHCProject;
    project->SetName("Bench");
    project->SetDataDirectory(folder());
    made->SetProject(project);
    made->Options()->FProjectFile = folder() + "Bench.NPR";
    return made;
  }();
  if (built != linesPerLayer) {
    TEntity* model = World()->GetObjectModel();
    if (TElement* old = model->FindElementName("DATA")) model->FreeElement(old);
    built = linesPerLayer;
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    auto* layers = new TOwnerEntity;
    layers->SetName("Layers");
    data->AddElement(layers);
    const double* xy = coordinates().data();
    for (int l = 0; l < kLayers; ++l) {
      auto* layer = new TPolyLineCollection;
      layer->SetName("Vrstva " + std::to_string(l));
      for (int f = 0; f < linesPerLayer; ++f) {
        auto* line = new TPolyLineElement;
        for (int i = 0; i < kVertices; ++i, xy += 2) line->AddXY(xy[0], xy[1]);
        auto* feature = new TGeometryElement;
        feature->SetGeometry(line);
        layer->AddElement(feature);
      }
      layers->AddElement(layer);
    }
    model->AddElement(data);
  }
  return tool;
}

void BM_KuvSaveProjectData(benchmark::State& state) {
  TMainTool* tool = projectWorld(state);
  tool->SetProjectChanged(true);
  kuv::bench::RequireSame(tool->SaveProjectData(), "our save failed"); // warm, as the peer is
  for (auto _ : state) {
    tool->SetProjectChanged(true);
    if (!tool->SaveProjectData()) kuv::bench::RequireSame(false, "our save failed");
  }
  state.counters["MiB"] = double(std::filesystem::file_size(folder() + "Bench.nel")) / 1048576;
}
BENCHMARK(BM_KuvSaveProjectData)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10'000)
    ->Arg(100'000);

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes every line into a new database beside the old one and renames it over.
bool sqliteSave(const std::string& file) {
  std::string fresh = file + ".new";
  std::remove(fresh.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(fresh.c_str(), &db) != SQLITE_OK) return false;
  bool ok = exec(db, "PRAGMA synchronous=FULL") &&
            exec(db, "CREATE TABLE lines(id INTEGER PRIMARY KEY, layer INTEGER, xy BLOB)") &&
            exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO lines(layer, xy) VALUES(?, ?)", -1, &insert,
                                nullptr) == SQLITE_OK;
  const double* xy = coordinates().data();
  for (int l = 0; ok && l < kLayers; ++l)
    for (int f = 0; ok && f < linesPerLayer; ++f, xy += 2 * kVertices) {
      sqlite3_bind_int(insert, 1, l);
      sqlite3_bind_blob(insert, 2, xy, int(sizeof(double) * 2 * kVertices), SQLITE_STATIC);
      ok = sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
    }
  sqlite3_finalize(insert);
  ok = ok && exec(db, "COMMIT");
  ok = sqlite3_close(db) == SQLITE_OK && ok;
  return ok && std::rename(fresh.c_str(), file.c_str()) == 0;
}

void BM_SqliteSave(benchmark::State& state) {
  useSize(state);
  std::string file = folder() + "Bench.sqlite";
  kuv::bench::RequireSame(sqliteSave(file), "the SQLite save failed"); // warm, as our side is
  for (auto _ : state)
    if (!sqliteSave(file)) kuv::bench::RequireSame(false, "the SQLite save failed");
  state.counters["MiB"] = double(std::filesystem::file_size(file)) / 1048576;
}
BENCHMARK(BM_SqliteSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(10'000)->Arg(100'000);

// Whether the lines of the world's DATA are the ones saved, vertex by vertex.
bool sameLinesLoaded() {
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* layers = data ? As<TEntity>(data->FindElementName("Layers")) : nullptr;
  if (!layers || layers->Count() != kLayers) return false;
  const double* xy = coordinates().data();
  for (int l = 0; l < kLayers; ++l) {
    auto* layer = As<TEntity>(layers->At(l));
    if (!layer || layer->Count() != linesPerLayer) return false;
    for (int f = 0; f < linesPerLayer; ++f) {
      auto* feature = As<TGeometryElement>(layer->At(f));
      auto* line = feature ? As<TEntity>(feature->GetGeometry()) : nullptr;
      if (!line || line->Count() != kVertices) return false;
      for (int i = 0; i < kVertices; ++i, xy += 2) {
        auto* vertex = As<TCoordinate>(line->At(i));
        if (!vertex || vertex->GetX() != xy[0] || vertex->GetY() != xy[1]) return false;
      }
    }
  }
  return true;
}

// Opening: the data file read into a new DATA, the previous one freed.
void BM_KuvOpenProjectData(benchmark::State& state) {
  TMainTool* tool = projectWorld(state);
  tool->SetProjectChanged(true);
  kuv::bench::RequireSame(tool->SaveProjectData(), "our save failed");
  // A first load untimed: the data built above goes, and the heap and the
  // pools hold what a load takes, as the peer's do after its first round.
  tool->LoadProjectData();
  kuv::bench::RequireSame(sameLinesLoaded(), "the opened data differs from the saved lines");
  for (auto _ : state) tool->LoadProjectData();
  kuv::bench::RequireSame(sameLinesLoaded(), "the opened data differs from the saved lines");
}
BENCHMARK(BM_KuvOpenProjectData)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10'000)
    ->Arg(100'000);

// What the file format alone costs to read: the saved file's values walked
// through the reader with nothing built (no element, no class look-up).
void skipRecords(TValueReader& in);

void skipValue(TValueReader& in) {
  switch (in.PeekTag()) {
  case vaExtended:
  case vaDouble:
  case vaInt64:
    benchmark::DoNotOptimize(in.ReadFloat());
    return;
  case vaString:
  case vaLString:
  case vaWString:
  case vaUTF8String:
    benchmark::DoNotOptimize(in.ReadString());
    return;
  default:
    if (in.ReadInteger() == -2) skipRecords(in); // a referenced element's nested list
  }
}

void skipRecords(TValueReader& in) {
  in.ReadListBegin();
  while (!in.NextIsListEnd()) {
    if (in.ReadInteger() == -1) { // a class record
      in.ReadString();
      in.ReadInteger();
      in.ReadListBegin();
      while (!in.NextIsListEnd()) {
        in.ReadString();
        in.ReadInteger();
      }
      in.ReadListEnd();
      continue;
    }
    in.ReadInteger();
    in.ReadListBegin();
    while (!in.NextIsListEnd()) {
      in.ReadInteger();
      skipValue(in);
    }
    in.ReadListEnd();
    if (in.ReadInteger() & 0xFF) {
      in.ReadListBegin();
      while (!in.NextIsListEnd()) in.ReadInteger();
      in.ReadListEnd();
    }
  }
  in.ReadListEnd();
}

void BM_KuvParseOnly(benchmark::State& state) {
  TMainTool* tool = projectWorld(state);
  tool->SetProjectChanged(true);
  if (!tool->SaveProjectData()) state.SkipWithError("the save failed");
  const std::string file = folder() + "Bench.nel";
  for (auto _ : state) {
    TReadingFile data;
    if (!data.Open(file)) state.SkipWithError("no data file");
    TValueReader in(data, file);
    in.ReadRaw(4, "the signature");
    for (int i = 0; i < 3; ++i) in.ReadString();
    skipRecords(in);
  }
}
BENCHMARK(BM_KuvParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(10'000)->Arg(100'000);

// What the file's size alone costs to save: its bytes written in 64 KiB
// pieces into a new file that is synced and renamed over the old one.
void BM_WriteAndSyncOnly(benchmark::State& state) {
  const std::string file = folder() + "Bench.raw";
  const auto size =
      static_cast<size_t>(1411.7 * static_cast<double>(state.range(0))); // about the data file's
  std::string piece(65536, 'x');
  for (auto _ : state) {
    TReplacingFile out(file);
    for (size_t done = 0; done < size; done += piece.size())
      out.Write(piece.data(), std::min(piece.size(), size - done));
    out.Commit();
  }
}
BENCHMARK(BM_WriteAndSyncOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10'000)
    ->Arg(100'000);

// Reading every row back and building a GEOS LineString of each, the previous ones freed.
void BM_SqliteOpenToGeos(benchmark::State& state) {
  useSize(state);
  std::string file = folder() + "Bench.sqlite";
  kuv::bench::RequireSame(sqliteSave(file), "the SQLite save failed");
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> lines;
  // Whether the lines read are the ones saved, vertex by vertex.
  const auto sameLines = [&] {
    if (lines.size() != size_t(kLayers) * linesPerLayer) return false;
    const double* xy = coordinates().data();
    for (GEOSGeometry* g : lines) {
      const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, g);
      unsigned size = 0;
      if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &size) || size != kVertices) return false;
      for (unsigned i = 0; i < size; ++i, xy += 2) {
        double x = 0, y = 0;
        if (!GEOSCoordSeq_getXY_r(ctx, seq, i, &x, &y) || x != xy[0] || y != xy[1]) return false;
      }
    }
    return true;
  };
  const auto read = [&] {
    for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(ctx, g);
    lines.clear();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT layer, xy FROM lines ORDER BY id", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      auto* xy = static_cast<const double*>(sqlite3_column_blob(select, 1));
      unsigned count = unsigned(sqlite3_column_bytes(select, 1) / (2 * sizeof(double)));
      GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, xy, count, 0, 0);
      lines.push_back(GEOSGeom_createLineString_r(ctx, seq));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
  };
  read(); // untimed, as our first load is
  kuv::bench::RequireSame(sameLines(), "the lines SQLite read differ from the saved ones");
  for (auto _ : state) read();
  kuv::bench::RequireSame(sameLines(), "the lines SQLite read differ from the saved ones");
  for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
}
BENCHMARK(BM_SqliteOpenToGeos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(10'000)
    ->Arg(100'000);

} // namespace
