// Reading shapefiles of 10,000 and 100,000 polygons with holes, as many lines and as many points
// into layers whose features reach their attribute rows (filed in the register of imported
// objects), against GDAL reading the same files into memory. The files are written by
// bench/make_shape_bench_files.sh. Before anything is timed, both reads of each file are compared
// (the features in order, the vertices of each: rings and holes of the polygons, the lines, the
// points, and every attribute of each as text): the program stops with status 1 when they differ.
// Both sides read every attribute of every feature inside the timing: ours through each
// feature's attribute row, GDAL's each field of each feature as text.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_import.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_shape_bench_" + std::to_string(::getpid()));
  return path;
}

// The folder of the files of the bench's size (its argument: the features in each file).
std::filesystem::path dataFolder(benchmark::State& state) {
  return folder() / std::to_string(state.range(0));
}

// 10k and 100k features: the register of imported objects files object
// numbers 1 to 500,000 only, so the rows of a million-record file are not all
// reachable and the read would not be the same work as GDAL's.
void shapeSizes(benchmark::internal::Benchmark* bench) { bench->Arg(10'000)->Arg(100'000); }

// The vertices of a feature as both sides read them, ring by ring: a polygon's outer ring
// then its holes, a line's parts, a point's position; then its attributes as text, by field.
using TShapeRead = std::vector<std::vector<double>>;
struct TFeatureRead {
  TShapeRead shape;
  std::vector<std::string> attributes;
  bool operator==(const TFeatureRead&) const = default;
};

// The attribute fields of the files (make_shape_bench_files.sh).
const char* const kShapeFields[] = {"nazev", "kod"};

std::vector<std::string> shapeOurAttributes(kuv::TElement* element) {
  std::vector<std::string> attributes;
  for (const char* field : kShapeFields)
    attributes.push_back(element->GetPropertyStringByName(field));
  return attributes;
}

std::vector<std::string> shapeGdalAttributes(OGRFeatureH f) {
  std::vector<std::string> attributes;
  for (int i = 0; i < OGR_F_GetFieldCount(f); ++i)
    attributes.push_back(OGR_F_GetFieldAsString(f, i));
  return attributes;
}

void shapeRingOf(kuv::TPolyElement* poly, TShapeRead& read) {
  std::vector<double> xy;
  for (int k = 0; k < poly->GetCoordsCount(); ++k) {
    xy.push_back(poly->GetX(k));
    xy.push_back(poly->GetY(k));
  }
  read.push_back(std::move(xy));
}

TShapeRead shapeOurFeature(kuv::TElement* element) {
  TShapeRead read;
  auto* feature = As<kuv::TGeometryElement>(element);
  kuv::TElement* geometry = feature ? feature->GetGeometry() : nullptr;
  if (auto* area = As<kuv::TAreaElement>(geometry)) {
    shapeRingOf(area, read);
    if (kuv::TRectEntity* holes = area->GetHoles())
      for (int h = 0; h < holes->Count(); ++h)
        if (auto* hole = As<kuv::TPolyElement>(holes->At(h))) shapeRingOf(hole, read);
  } else if (auto* line = As<kuv::TPolyElement>(geometry)) {
    shapeRingOf(line, read);
  } else if (auto* point = As<kuv::TGeometry>(geometry)) {
    read.push_back({point->GetX(), point->GetY()});
  }
  return read;
}

void shapeGdalRing(OGRGeometryH g, TShapeRead& read) {
  std::vector<double> xy;
  for (int k = 0; k < OGR_G_GetPointCount(g); ++k) {
    xy.push_back(OGR_G_GetX(g, k));
    xy.push_back(OGR_G_GetY(g, k));
  }
  read.push_back(std::move(xy));
}

TShapeRead shapeGdalFeature(OGRGeometryH g) {
  TShapeRead read;
  if (!g) return read;
  if (OGR_G_GetGeometryCount(g) > 0)
    for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r)
      shapeGdalRing(OGR_G_GetGeometryRef(g, r), read);
  else
    shapeGdalRing(g, read);
  return read;
}

template <class Read> std::vector<TFeatureRead> shapeOurRead(const std::string& path, Read read) {
  auto* reg = new kuv::TRegister;
  kuv::World()->GetObjectModel()->AddElement(reg);
  kuv::TShapeFileImport tool;
  tool.SetFileName(path);
  kuv::TGeometryElementCollection* layer = read(tool);
  std::vector<TFeatureRead> features;
  for (int i = 0; layer && i < layer->Count(); ++i)
    features.push_back({shapeOurFeature(layer->At(i)), shapeOurAttributes(layer->At(i))});
  delete layer;
  kuv::World()->GetObjectModel()->FreeElement(reg);
  return features;
}

std::vector<TFeatureRead> shapeGdalRead(const std::string& path) {
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) std::abort();
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  std::vector<TFeatureRead> features;
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    features.push_back({shapeGdalFeature(OGR_F_GetGeometryRef(f)), shapeGdalAttributes(f)});
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return features;
}

// Both sides read the same features with the same vertices from each file.
void shapeCompareReads(const std::filesystem::path& data, int64_t expected) {
  struct TShapeFile {
    const char* Name;
    kuv::TGeometryElementCollection* (*Read)(kuv::TShapeFileImport&);
  };
  const TShapeFile files[] = {
      {"areas.shp",
       [](kuv::TShapeFileImport& t) -> kuv::TGeometryElementCollection* { return t.ReadAreas(); }},
      {"lines.shp",
       [](kuv::TShapeFileImport& t) -> kuv::TGeometryElementCollection* { return t.ReadLines(); }},
      {"points.shp", [](kuv::TShapeFileImport& t) -> kuv::TGeometryElementCollection* {
         return t.ReadPoints();
       }}};
  for (const TShapeFile& file : files) {
    const std::string path = (data / file.Name).string();
    const std::vector<TFeatureRead> ours = shapeOurRead(path, file.Read),
                                    theirs = shapeGdalRead(path);
    if (ours != theirs || static_cast<int64_t>(ours.size()) != expected) {
      size_t first = 0;
      while (first < ours.size() && first < theirs.size() && ours[first] == theirs[first]) ++first;
      std::fprintf(stderr, "the reads of %s differ: %zu features against %zu, first at %zu\n",
                   file.Name, ours.size(), theirs.size(), first);
      std::exit(1);
    }
  }
}

// The world, and the files of the bench's size written and read by both sides once.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  if (!written.try_emplace(state.range(0), true).second) return;
  const std::string command = std::string("'") + KUV_BENCH_SOURCE +
                              "/make_shape_bench_files.sh' '" + dataFolder(state).string() + "' " +
                              std::to_string(state.range(0));
  if (std::system(command.c_str()) != 0) std::abort();
  GDALAllRegister();
  shapeCompareReads(dataFolder(state), state.range(0));
}

// Our import: the layer of one kind, each feature filed under the file and
// its record number (so its row is reachable), in a register made anew for
// each run; the layer and the register freed at the end.
template <class Read> void ourRead(benchmark::State& state, const char* file, Read read) {
  setUp(state);
  int count = 0;
  size_t text = 0;
  for (auto _ : state) {
    auto* reg = new kuv::TRegister;
    kuv::World()->GetObjectModel()->AddElement(reg);
    kuv::TShapeFileImport tool;
    tool.SetFileName((dataFolder(state) / file).string());
    kuv::TGeometryElementCollection* layer = read(tool);
    count = layer->Count();
    text = 0;
    for (int i = 0; i < count; ++i)
      for (const char* field : kShapeFields)
        text += layer->At(i)->GetPropertyStringByName(field).size();
    delete layer;
    kuv::World()->GetObjectModel()->FreeElement(reg);
  }
  state.counters["features"] = count;
  state.counters["attribute_bytes"] = static_cast<double>(text);
}

void BM_ShapeAreasRead(benchmark::State& state) {
  ourRead(state, "areas.shp", [](kuv::TShapeFileImport& t) { return t.ReadAreas(); });
}
BENCHMARK(BM_ShapeAreasRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_ShapeLinesRead(benchmark::State& state) {
  ourRead(state, "lines.shp", [](kuv::TShapeFileImport& t) { return t.ReadLines(); });
}
BENCHMARK(BM_ShapeLinesRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_ShapePointsRead(benchmark::State& state) {
  ourRead(state, "points.shp", [](kuv::TShapeFileImport& t) { return t.ReadPoints(); });
}
BENCHMARK(BM_ShapePointsRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

// GDAL reading the same file into memory: every feature with its geometry, and each of its
// fields as text.
void gdalRead(benchmark::State& state, const char* file) {
  setUp(state);
  int count = 0;
  size_t text = 0;
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpenEx((dataFolder(state) / file).string().c_str(), GDAL_OF_VECTOR,
                                 nullptr, nullptr, nullptr);
    if (!ds) std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    std::vector<OGRFeatureH> features;
    text = 0;
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      for (int i = 0; i < OGR_F_GetFieldCount(f); ++i)
        text += std::strlen(OGR_F_GetFieldAsString(f, i));
      features.push_back(f);
    }
    count = static_cast<int>(features.size());
    for (OGRFeatureH f : features) OGR_F_Destroy(f);
    GDALClose(ds);
  }
  state.counters["features"] = count;
  state.counters["attribute_bytes"] = static_cast<double>(text);
}

void BM_GdalAreasRead(benchmark::State& state) { gdalRead(state, "areas.shp"); }
BENCHMARK(BM_GdalAreasRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_GdalLinesRead(benchmark::State& state) { gdalRead(state, "lines.shp"); }
BENCHMARK(BM_GdalLinesRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_GdalPointsRead(benchmark::State& state) { gdalRead(state, "points.shp"); }
BENCHMARK(BM_GdalPointsRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

} // namespace
