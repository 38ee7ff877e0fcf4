// Building and freeing a large entity, against plain objects in a vector.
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
    delete entity;
  }
}
BENCHMARK(BM_EntityWithMillionNamedChildren)->Unit(benchmark::kMillisecond);

void BM_VectorOfMillionPlainObjects(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PlainObject*> objects;
    for (int i = 0; i < kChildren; ++i) objects.push_back(new PlainObject);
    for (auto* o : objects) delete o;
    benchmark::DoNotOptimize(objects.data());
  }
}
BENCHMARK(BM_VectorOfMillionPlainObjects)->Unit(benchmark::kMillisecond);

} // namespace
