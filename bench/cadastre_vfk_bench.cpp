// A cadastre exchange file of about 10,000, 100,000 or 1,000,000 parcels (the test village of
// seven parcels replicated by cadastre/tests/make_vfk_samples.py) read whole by the ISKN builder
// into a parcel model, beside GDAL's VFK driver in this process reading every parcel polygon,
// boundary-point line and person: once as a user opens the file (the driver copies it into a
// database of its own at the open, inside the timing), and once with that copy made beforehand.
// Before a size is timed, the parcels, boundary lines and persons both sides read are required to
// number the same. The driver's copy at every open takes about half a second a thousand parcels,
// so that peer runs up to 10,000 parcels only; the one with its copy made beforehand runs at every
// size (at a million parcels the copy, made once untimed, takes minutes).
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

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_vfk_bench_" + std::to_string(::getpid()));
  return path;
}

// The file of the bench running: as many copies of the village as make its argument's parcels.
int copies = 0;

std::string vfkFile() {
  return (folder() / ("villages" + std::to_string(copies) + ".vfk")).string();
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

// GDAL's database copy of the file: made anew at each open, or kept from an earlier open.
void gdalCopiesAtOpen(bool copies) { ::setenv("OGR_VFK_DB_OVERWRITE", copies ? "YES" : "NO", 1); }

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

// The world, and the file of the bench's size written and read by both sides once (GDAL's copy
// of it then stays for the peer that reads with the copy made beforehand).
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  copies = static_cast<int>((state.range(0) + kParcelsPerCopy - 1) / kParcelsPerCopy);
  ::setenv("OGR_VFK_DB_NAME", (folder() / ("villages" + std::to_string(copies) + ".db")).c_str(),
           1);
  if (written.try_emplace(state.range(0), true).second) {
    std::filesystem::create_directories(folder());
    const std::string command = std::string("python3 '") + KUV_SOURCE_DIR +
                                "/cadastre/tests/make_vfk_samples.py' --copies " +
                                std::to_string(copies) + " '" + vfkFile() + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    GDALAllRegister();
    // The results first: both readers see the same parcels, lines and persons.
    const TCounts ours = readWithBuilder();
    gdalCopiesAtOpen(true);
    const TCounts gdal = readWithGdal();
    std::fprintf(stderr, "parcel areas %d / GDAL %d, lines %d / GDAL SBP %d, persons %d / %d\n",
                 ours.parcels, gdal.parcels, ours.lines, gdal.lines, ours.persons, gdal.persons);
    kuv::bench::RequireSame(ours == gdal, "the parcels, boundary lines or persons read");
    gdalCopiesAtOpen(false);
    kuv::bench::RequireSame(readWithGdal() == gdal,
                            "GDAL reads its kept copy otherwise than the file");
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

// GDAL reading through the database copy made beforehand (at the check).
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
