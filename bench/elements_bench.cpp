// Building and freeing a large entity, against plain objects in a vector. Each plain object, as
// each child, is told the container that holds it; both sides require every child held before it
// is freed.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// An object of the size of a named element, with a virtual destructor and the container that
// holds it.
struct PlainObject {
  virtual ~PlainObject() = default;
  const void* owner = nullptr;
  char payload[sizeof(kuv::TNameElement) - 2 * sizeof(void*)] = {};
};

void BM_EntityWithNamedChildren(benchmark::State& state) {
  const int children = static_cast<int>(state.range(0));
  kuv::RegisterModelClasses();
  for (auto _ : state) {
    auto* entity = new kuv::TNameEntity;
    for (int i = 0; i < children; ++i) entity->AddElement(new kuv::TNameElement);
    if (entity->Count() != children) kuv::bench::RequireSame(false, "children lost");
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
    for (int i = 0; i < children; ++i) {
      objects.push_back(new PlainObject);
      objects.back()->owner = &objects;
    }
    if (objects.size() != size_t(children)) kuv::bench::RequireSame(false, "objects lost");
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
