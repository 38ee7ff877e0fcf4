// Reading a published property by name, against a hash map lookup and a direct getter.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "model/property_access.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace {

// An element with 30 published text properties of its own.
class TThirty : public kuv::TElement {
  KUV_CLASS(TThirty)
public:
  std::string F[30];
  template <int I> std::string Get() const { return F[I]; }
  template <int I> void Set(const std::string& v) { F[I] = v; }
};

template <int... I>
void declareAll(kuv::TClassBuilder<TThirty>& b, std::integer_sequence<int, I...>) {
  static const std::string names[] = {("Property" + std::to_string(I))...};
  (b.String<&TThirty::Get<I>, &TThirty::Set<I>>(names[I].c_str()), ...);
}

KUV_IMPLEMENT_CLASS(TThirty, kuv::TElement, "bench") {
  declareAll(b, std::make_integer_sequence<int, 30>{});
}

const char* const kNames[] = {"Property3", "property17", "PROPERTY29", "Property11"};

void BM_GetPropStringByName(benchmark::State& state) {
  TThirty element;
  for (int i = 0; i < 30; ++i) element.F[i] = "value " + std::to_string(i);
  size_t n = 0;
  for (auto _ : state) {
    std::string value = kuv::GetPropStringByName(&element, kNames[n++ & 3]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_GetPropStringByName);

void BM_UnorderedMapAndDirectGetter(benchmark::State& state) {
  TThirty element;
  for (int i = 0; i < 30; ++i) element.F[i] = "value " + std::to_string(i);
  std::unordered_map<std::string, int> index;
  for (int i = 0; i < 30; ++i) index["Property" + std::to_string(i)] = i;
  const char* const exact[] = {"Property3", "Property17", "Property29", "Property11"};
  size_t n = 0;
  for (auto _ : state) {
    auto it = index.find(exact[n++ & 3]);
    std::string value = element.F[it->second];
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_UnorderedMapAndDirectGetter);

} // namespace
