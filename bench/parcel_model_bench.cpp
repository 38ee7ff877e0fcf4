// An import's parcel look-ups in one cadastral area of 20,000 parcels: every parcel found or
// created through the model (number, subdivision, former area) and given a part, against the
// same parcels made in the same list found through a hash map of their keys (the fastest public
// way), and against a walk of the parcel list in order for every look-up. Before the times, the
// model and the hash map are checked to make the same parcels, in the same order, with as many
// parts each.
#include "bench/bench_support.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kParcels = 20'000;

// Numbers in import order: land and building parcels, subdivisions, a
// quarter of them named twice (a second part of the same parcel).
std::vector<std::array<int32_t, 3>> importKeys() {
  std::mt19937 random(3);
  std::vector<std::array<int32_t, 3>> keys;
  for (int i = 0; i < kParcels; ++i) {
    const int32_t number = int32_t(i / 4 + 1) * (i % 7 == 0 ? -1 : 1);
    keys.push_back({number, int32_t(i % 4), int32_t(random() % 2) * 690});
    if (i % 4 == 0) keys.push_back(keys[random() % keys.size()]);
  }
  return keys;
}

// The parcels of an area in list order: their keys and part counts.
using TParcels = std::vector<std::array<int32_t, 4>>;

TParcels parcelsOf(kuv::Tgis_KParcely* list) {
  TParcels parcels;
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto* p = kuv::As<kuv::Tgis_Parcela>(list->At(i)))
      parcels.push_back({p->GetCislo(), p->GetPARPOD(), p->GetKATUZE_KOD_PUV(), p->PartCount()});
  return parcels;
}

void registerAll() {
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  kuv::RegisterCadastreClasses();
}

// The peer: the parcels found through a hash map of their keys, made in the area's list.
struct KeyHash {
  size_t operator()(const std::array<int32_t, 3>& k) const {
    uint64_t h = uint32_t(k[0]);
    h = h * 0x9e3779b97f4a7c15ull ^ uint32_t(k[1]);
    h = h * 0x9e3779b97f4a7c15ull ^ uint32_t(k[2]);
    return size_t(h * 0xff51afd7ed558ccdull);
  }
};

// A new parcel of the key in the cadastral area.
kuv::Tgis_Parcela* newParcel(kuv::Tgis_Katastr& area, const std::array<int32_t, 3>& k) {
  auto* parcel = new kuv::Tgis_Parcela;
  parcel->SetCislo(k[0]);
  parcel->SetPARPOD(k[1]);
  parcel->SetKATUZE_KOD_PUV(k[2]);
  area.SetNextParcela(parcel);
  return parcel;
}

void hashLookups(kuv::Tgis_Katastr& area, const std::vector<std::array<int32_t, 3>>& keys) {
  std::unordered_map<std::array<int32_t, 3>, kuv::Tgis_Parcela*, KeyHash> index;
  for (const auto& k : keys) {
    kuv::Tgis_Parcela*& found = index[k];
    if (!found) {
      found = newParcel(area, k);
    }
    found->CreateParCast();
  }
}

void checkSameParcels() {
  static bool checked = false;
  if (checked) return;
  registerAll();
  const auto keys = importKeys();
  kuv::Tgis_ParcelModel model;
  model.CreateKatastrCislo(700);
  for (const auto& k : keys) {
    model.CreateParcelaCislo(k[0], k[1], k[2]);
    model.CreateParCast();
  }
  kuv::Tgis_Katastr area;
  hashLookups(area, keys);
  const TParcels ours = parcelsOf(model.GetActualKatastr()->GetParcely()),
                 theirs = parcelsOf(area.GetParcely());
  kuv::bench::RequireSame(!ours.empty() && ours == theirs,
                          "the model makes " + std::to_string(ours.size()) + " parcels, the map " +
                              std::to_string(theirs.size()) + ", or their parts differ");
  checked = true;
}

void ParcelModelImportLookups(benchmark::State& state) {
  checkSameParcels();
  const auto keys = importKeys();
  for (auto _ : state) {
    kuv::Tgis_ParcelModel model;
    model.CreateKatastrCislo(700);
    for (const auto& k : keys) {
      model.CreateParcelaCislo(k[0], k[1], k[2]);
      model.CreateParCast();
    }
    benchmark::DoNotOptimize(model.GetActualParcela());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(ParcelModelImportLookups)->Unit(benchmark::kMillisecond);

void HashMapLookups(benchmark::State& state) {
  checkSameParcels();
  const auto keys = importKeys();
  for (auto _ : state) {
    kuv::Tgis_Katastr area;
    hashLookups(area, keys);
    benchmark::DoNotOptimize(area.GetParcely());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(HashMapLookups)->Unit(benchmark::kMillisecond);

// The peer: the same parcels made in the same list, each look-up a walk of
// the list in order.
void WalkInListOrderLookups(benchmark::State& state) {
  checkSameParcels();
  const auto keys = importKeys();
  for (auto _ : state) {
    kuv::Tgis_Katastr area;
    kuv::Tgis_KParcely* list = nullptr;
    for (const auto& k : keys) {
      kuv::Tgis_Parcela* found = nullptr;
      for (int i = 0; list && i < list->Count() && !found; ++i)
        if (auto* p = kuv::As<kuv::Tgis_Parcela>(list->At(i));
            p->GetCislo() == k[0] && p->GetPARPOD() == k[1] && p->GetKATUZE_KOD_PUV() == k[2])
          found = p;
      if (!found) {
        found = newParcel(area, k);
        list = area.GetParcely();
      }
      found->CreateParCast();
    }
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(WalkInListOrderLookups)->Unit(benchmark::kMillisecond);

} // namespace
