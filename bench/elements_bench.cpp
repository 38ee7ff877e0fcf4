// Building and freeing a large entity, against plain objects in a vector.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// An object of the size of a named element, with a virtual destructor.
struct PlainObject {
  virtual ~PlainObject() = default;
  char payload[sizeof(kuv::TNameElement) - sizeof(void*)] = {};
};

void BM_EntityWithNamedChildren(benchmark::State& state) {
  const int children = static_cast<int>(state.range(0));
  kuv::RegisterModelClasses();
  for (auto _ : state) {
    auto* entity = new kuv::TNameEntity;
    for (int i = 0; i < children; ++i) entity->AddElement(new kuv::TNameElement);
    if (entity->Count() != children) state.SkipWithError("children lost");
    delete entity;
  }
}
BENCHMARK(BM_EntityWithNamedChildren)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

void BM_VectorOfPlainObjects(benchmark::State& state) {
  const int children = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<PlainObject*> objects;
    for (int i = 0; i < children; ++i) objects.push_back(new PlainObject);
    if (objects.size() != size_t(children)) state.SkipWithError("objects lost");
    for (auto* o : objects) delete o;
    benchmark::DoNotOptimize(objects.data());
  }
}
BENCHMARK(BM_VectorOfPlainObjects)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
