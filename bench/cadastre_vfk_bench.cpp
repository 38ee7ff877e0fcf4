// A cadastre exchange file of about 10,000, 100,000 or 1,000,000 parcels (the test village of
// seven parcels replicated by cadastre/tests/make_vfk_samples.py) read whole by the ISKN builder
// into a parcel model, beside GDAL's VFK driver in this process reading every parcel polygon,
// boundary-point line and person. GDAL reads the files up to 100,000 parcels only: it copies a file
// into a database before it reads a parcel, which at a million parcels (a file of 750 MB) takes
// longer than a bench should; at that size the builder's counts are printed unchecked.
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
// The largest file GDAL is given.
constexpr int64_t kGdalMost = 100'000;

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

// The world, and the file of the bench's size written and read by both sides once.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  copies = static_cast<int>((state.range(0) + kParcelsPerCopy - 1) / kParcelsPerCopy);
  // GDAL's copy of the file, made anew on each open.
  ::setenv("OGR_VFK_DB_OVERWRITE", "YES", 1);
  ::setenv("OGR_VFK_DB_NAME", (folder() / ("villages" + std::to_string(copies) + ".db")).c_str(),
           1);
  if (written.try_emplace(state.range(0), true).second) {
    std::filesystem::create_directories(folder());
    const std::string command = std::string("python3 '") + KUV_SOURCE_DIR +
                                "/cadastre/tests/make_vfk_samples.py' --copies " +
                                std::to_string(copies) + " '" + vfkFile() + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    GDALAllRegister();
    // The results first: both readers see the same parcels and persons.
    const TCounts ours = readWithBuilder();
    if (state.range(0) > kGdalMost) {
      std::fprintf(stderr, "parcel areas %d, lines %d, persons %d (GDAL not asked)\n", ours.parcels,
                   ours.lines, ours.persons);
      return;
    }
    const TCounts gdal = readWithGdal();
    std::fprintf(stderr, "parcel areas %d / GDAL %d, lines %d / GDAL SBP %d, persons %d / %d\n",
                 ours.parcels, gdal.parcels, ours.lines, gdal.lines, ours.persons, gdal.persons);
    kuv::bench::RequireSame(ours.parcels == gdal.parcels && ours.persons == gdal.persons,
                            "the parcels or persons read");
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

void BM_GdalVfkDriver(benchmark::State& state) {
  setUp(state);
  for (auto _ : state) benchmark::DoNotOptimize(readWithGdal().parcels);
}
BENCHMARK(BM_GdalVfkDriver)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10'000)
    ->Arg(100'000);

} // namespace
