// An import's parcel look-ups in one cadastral area of 20,000 parcels: every parcel found or
// created through the model (number, subdivision, former area) and given a part, against the
// same work done with a walk of the parcel list in order for every look-up.
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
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

void ParcelModelImportLookups(benchmark::State& state) {
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  kuv::RegisterCadastreClasses();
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

// The peer: the same parcels made in the same list, each look-up a walk of
// the list in order.
void WalkInListOrderLookups(benchmark::State& state) {
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  kuv::RegisterCadastreClasses();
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
        found = new kuv::Tgis_Parcela;
        found->SetCislo(k[0]);
        found->SetPARPOD(k[1]);
        found->SetKATUZE_KOD_PUV(k[2]);
        area.SetNextParcela(found);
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
