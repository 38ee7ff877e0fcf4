// A cadastre exchange file of about 10,000, 100,000 or 1,000,000 parcels (the test village of
// seven parcels replicated by cadastre/tests/make_vfk_samples.py) read whole by the ISKN builder
// into a parcel model, beside GDAL's VFK driver in this process reading every parcel polygon,
// boundary-point line and person: once as a user opens the file (the driver copies it into a
// database of its own at the open, inside the timing), and once through that copy made
// beforehand. Before a size is timed, the parcels, boundary lines and persons both sides read are
// required to number the same. The driver's copy at every open takes about half a second a
// thousand parcels, so that peer runs up to 10,000 parcels only; the one with its copy made
// beforehand runs at every size.
//
// The files and the driver's copies are kept between runs in the bench data folder
// (kuv_vfk_bench_data under the temporary folder): the driver's copy of a million parcels takes
// well over fifty minutes (100,000 parcels: under two minutes), so it is made once, outside any
// timing, and used again while the file it was made of keeps its size and time (its name holds
// both). The driver's options were tried for a faster copy at 10,000 parcels: without geometries
// in the database (OGR_VFK_DB_SPATIAL=NO) the first read was not done in ten minutes against
// 7 s, reading the blocks asked for only (OGR_VFK_DB_READ_ALL_BLOCKS=NO) took 10 s, and a larger
// SQLite cache without journal or synchronous writes (OGR_SQLITE_CACHE, OGR_SQLITE_JOURNAL,
// OGR_SQLITE_SYNCHRONOUS) 9 s against 8 s: the copy's time goes to the driver's own statements
// (SQLite parsing and running them), and the defaults stay.
//
// Our time includes freeing what was read. The copies of the village share its four persons, so
// the joint property's person goes under each partner once for every ownership record of it (as
// the builder's rule says: one record a copy), and freeing those long lists grows faster than the
// file: real files hold few records a person. A million parcels take our side some 10 GB: run
// each size in a process of its own (--benchmark_filter=/1000000 and so on).
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "cadastre/cadastre_elements.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "geometry/composite_geometries.h"
#include "geometry/rect_entity.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kParcelsPerCopy = 7;
// The largest file GDAL copies into its database at every open.
constexpr int64_t kGdalCopyingMost = 10'000;

// This run's own folder (the world's data, the database GDAL makes at every open).
const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_vfk_bench_" + std::to_string(::getpid()));
  return path;
}

// The folder kept between runs: the files and GDAL's copies made of them beforehand.
const std::filesystem::path& dataFolder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "kuv_vfk_bench_data";
  return path;
}

// The file of the bench running: as many copies of the village as make its argument's parcels.
int copies = 0;

std::string vfkFile() {
  return (dataFolder() / ("villages" + std::to_string(copies) + ".vfk")).string();
}

// The file written unless a run before wrote it (under another name first, so that a run cut
// short leaves no half a file).
void writeFileOnce() {
  std::filesystem::create_directories(dataFolder());
  const std::string file = vfkFile();
  if (std::filesystem::exists(file)) return;
  const std::string command = std::string("python3 '") + KUV_SOURCE_DIR +
                              "/cadastre/tests/make_vfk_samples.py' --copies " +
                              std::to_string(copies) + " '" + file + ".part'";
  if (std::system(command.c_str()) != 0) std::abort();
  std::filesystem::rename(file + ".part", file);
}

// GDAL's copy of the file made beforehand: named by the file's size and time, so that a file
// written anew gets a copy of its own.
std::string keptCopy() {
  struct stat about {};
  if (::stat(vfkFile().c_str(), &about) != 0) std::abort();
  return vfkFile() + "." + std::to_string(about.st_size) + "-" + std::to_string(about.st_mtime) +
         ".db";
}

struct TCounts {
  int parcels = 0; // parcel parts with an area / parcel polygons
  int lines = 0;   // boundary lines / SBP lines
  int persons = 0;
};

TCounts readWithBuilder() {
  using namespace kuv;
  auto* data = new TOwnerEntity;
  auto* model = new Tgis_ParcelModel;
  auto* majitele = new Tgis_Majitele;
  auto* lide = new Tgis_People;
  auto* arePar = new TAreaCollection;
  auto* linPar = new TPolyLineCollection;
  auto* linParSlu = new TPolyLineCollection;
  for (TElement* e :
       std::initializer_list<TElement*>{model, majitele, lide, arePar, linPar, linParSlu})
    data->AddElement(e);
  TCounts counts;
  {
    TCreateParcelModelFromISKN tool;
    tool.SetParcelModel(model);
    tool.SetMajitele(majitele);
    tool.SetLide(lide);
    tool.SetARE_PAR(arePar);
    tool.SetLIN_PAR(linPar);
    tool.SetLIN_PARSLU(linParSlu);
    tool.FFileName = vfkFile();
    tool.FWithOutDialog = true;
    tool.DoIt();
    ProcessMessages();
    if (tool.GetError() != 0) std::abort();
  }
  counts.parcels = arePar->Count();
  counts.lines = linPar->Count() + linParSlu->Count();
  counts.persons = lide->Count();
  delete data;
  ClearMessageQueue();
  return counts;
}

bool operator==(const TCounts& a, const TCounts& b) {
  return a.parcels == b.parcels && a.lines == b.lines && a.persons == b.persons;
}

// GDAL's database copy of the file: made anew at each open (in this run's folder), or the one
// made beforehand.
void gdalCopiesAtOpen(bool anew) {
  ::setenv("OGR_VFK_DB_OVERWRITE", anew ? "YES" : "NO", 1);
  ::setenv("OGR_VFK_DB_NAME",
           anew ? (folder() / ("villages" + std::to_string(copies) + ".db")).c_str()
                : keptCopy().c_str(),
           1);
}

TCounts readWithGdal() {
  TCounts counts;
  GDALDatasetH ds = GDALOpenEx(vfkFile().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) std::abort();
  for (const char* name : {"PAR", "SBP", "OPSUB"}) {
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, name);
    if (!layer) std::abort();
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      if (name[0] == 'P' && g)
        ++counts.parcels;
      else if (name[0] == 'S' && g)
        ++counts.lines;
      else if (name[0] == 'O')
        ++counts.persons;
      OGR_F_Destroy(f);
    }
  }
  GDALClose(ds);
  return counts;
}

// GDAL's copy made once, outside any timing, unless a run before made it; copies of earlier
// files of the same name go.
void makeKeptCopyOnce() {
  const std::string kept = keptCopy();
  if (std::filesystem::exists(kept)) return;
  const std::string stem = std::filesystem::path(vfkFile()).filename().string() + ".";
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0 && entry.path().string() != vfkFile())
      std::filesystem::remove(entry.path());
  }
  std::fprintf(stderr, "GDAL copies %s into its database once (minutes at a million parcels)\n",
               vfkFile().c_str());
  ::setenv("OGR_VFK_DB_OVERWRITE", "YES", 1);
  ::setenv("OGR_VFK_DB_NAME", (kept + ".part").c_str(), 1);
  GDALDatasetH ds = GDALOpenEx(vfkFile().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) std::abort();
  // The copy is made at the first reading of a layer.
  if (OGR_L_GetFeatureCount(GDALDatasetGetLayerByName(ds, "PAR"), TRUE) < 0) std::abort();
  GDALClose(ds);
  std::filesystem::rename(kept + ".part", kept);
}

// The world, the file of the bench's size and GDAL's copy of it made once, and the results of
// both sides compared once for each size.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> checked;
  copies = static_cast<int>((state.range(0) + kParcelsPerCopy - 1) / kParcelsPerCopy);
  if (!checked.try_emplace(state.range(0), true).second) return;
  std::filesystem::create_directories(folder());
  writeFileOnce();
  GDALAllRegister();
  makeKeptCopyOnce();
  // The results first: both readers see the same parcels, lines and persons.
  const TCounts ours = readWithBuilder();
  gdalCopiesAtOpen(false);
  const TCounts gdal = readWithGdal();
  std::fprintf(stderr, "parcel areas %d / GDAL %d, lines %d / GDAL SBP %d, persons %d / %d\n",
               ours.parcels, gdal.parcels, ours.lines, gdal.lines, ours.persons, gdal.persons);
  kuv::bench::RequireSame(ours == gdal, "the parcels, boundary lines or persons read");
  if (state.range(0) <= kGdalCopyingMost) {
    gdalCopiesAtOpen(true);
    kuv::bench::RequireSame(readWithGdal() == gdal,
                            "GDAL reads the file otherwise than its copy made beforehand");
  }
}

void BM_IsknBuilder(benchmark::State& state) {
  setUp(state);
  for (auto _ : state) benchmark::DoNotOptimize(readWithBuilder().parcels);
}
BENCHMARK(BM_IsknBuilder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000);

// GDAL as a user opens the file: its database copy made at the open.
void BM_GdalVfkDriver(benchmark::State& state) {
  setUp(state);
  gdalCopiesAtOpen(true);
  for (auto _ : state) benchmark::DoNotOptimize(readWithGdal().parcels);
}
BENCHMARK(BM_GdalVfkDriver)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(kGdalCopyingMost);

// GDAL reading through its database copy made beforehand.
void BM_GdalVfkDriverCopyMade(benchmark::State& state) {
  setUp(state);
  gdalCopiesAtOpen(false);
  for (auto _ : state) benchmark::DoNotOptimize(readWithGdal().parcels);
}
BENCHMARK(BM_GdalVfkDriverCopyMade)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000);

} // namespace
