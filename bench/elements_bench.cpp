// Building and freeing a large entity, against plain objects in a vector.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChildren = 1'000'000;

// An object of the size of a named element, with a virtual destructor.
struct PlainObject {
  virtual ~PlainObject() = default;
  char payload[sizeof(kuv::TNameElement) - sizeof(void*)] = {};
};

void BM_EntityWithMillionNamedChildren(benchmark::State& state) {
  kuv::RegisterModelClasses();
  for (auto _ : state) {
    auto* entity = new kuv::TNameEntity;
    for (int i = 0; i < kChildren; ++i) entity->AddElement(new kuv::TNameElement);
    if (entity->Count() != kChildren) state.SkipWithError("children lost");
    delete entity;
  }
}
BENCHMARK(BM_EntityWithMillionNamedChildren)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

void BM_VectorOfMillionPlainObjects(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PlainObject*> objects;
    for (int i = 0; i < kChildren; ++i) objects.push_back(new PlainObject);
    if (objects.size() != size_t(kChildren)) state.SkipWithError("objects lost");
    for (auto* o : objects) delete o;
    benchmark::DoNotOptimize(objects.data());
  }
}
BENCHMARK(BM_VectorOfMillionPlainObjects)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
