// Sorting 10,000 to 1,000,000 elements by a text property through the sort tool, against
// std::stable_sort of the same elements with the tool's own comparator. Both orders are compared
// before either side is timed: the bench fails when the values come in another order.
#include "bench/bench_support.h"
#include "model/register_classes.h"
#include "model/sorted_entities.h"
#include "platform/regional_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// String entities with Czech-like words as their Value, in a fixed random order, and the sort
// tool set to sort them by Value.
struct SortFixture {
  explicit SortFixture(int elements) : count(elements) {
    kuv::RegisterModelClasses();
    kuv::SetRegionalSettings(kuv::TRegionalSettings{',', "cs_CZ"});
    static const char* const syllables[] = {"ča", "ch", "ře", "do", "lí", "ma", "Ho", "ko",
                                            "ši", "vý", "bu", "CH", "ne", "ť",  "pa", "zá"};
    std::mt19937 random(42);
    for (int i = 0; i < count; ++i) {
      std::string word;
      for (int s = 2 + static_cast<int>(random() % 4); s > 0; --s) word += syllables[random() % 16];
      auto* item = new kuv::TStringEntity;
      item->SetValue(word);
      input.AddElement(item);
      shuffled.push_back(item);
    }
    tool.SetPropertyName("Value");
    tool.SetInput(&input);
  }
  void restoreOrder() {
    for (int i = 0; i < count; ++i) input.Put(i, shuffled[static_cast<size_t>(i)]);
  }

  // The order the tool leaves the entities in.
  std::vector<kuv::TElement*> sortedByTool() {
    restoreOrder();
    tool.DoIt();
    std::vector<kuv::TElement*> order;
    for (int i = 0; i < count; ++i) order.push_back(input.At(i));
    return order;
  }
  // The same entities by std::stable_sort with the tool's comparator.
  void stableSort(std::vector<kuv::TElement*>& elements) {
    std::stable_sort(elements.begin(), elements.end(), [&](kuv::TElement* a, kuv::TElement* b) {
      return tool.CompareElements(a, b) < 0;
    });
  }

  int count;
  kuv::TNameEntity input;
  std::vector<kuv::TElement*> shuffled;
  kuv::TSortElementsByString tool;
};

// The fixture of the given size, made once; both sides' orders are compared when it is made.
SortFixture& fixture(int elements) {
  static std::map<int, SortFixture*> fixtures;
  SortFixture*& f = fixtures[elements];
  if (!f) {
    f = new SortFixture(elements);
    std::vector<kuv::TElement*> peer = f->shuffled;
    f->stableSort(peer);
    // The same sequence of values (elements of equal value may come in either order).
    const std::vector<kuv::TElement*> ours = f->sortedByTool();
    bool same = ours.size() == peer.size();
    for (size_t i = 0; same && i < ours.size(); ++i)
      same = f->tool.CompareElements(ours[i], peer[i]) == 0;
    kuv::bench::RequireSame(same, "the sort tool's order differs from std::stable_sort's");
  }
  return *f;
}

void BM_SortToolByString(benchmark::State& state) {
  SortFixture& f = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.restoreOrder();
    state.ResumeTiming();
    f.tool.DoIt();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortToolByString)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

void BM_StableSortSameComparator(benchmark::State& state) {
  SortFixture& f = fixture(static_cast<int>(state.range(0)));
  std::vector<kuv::TElement*> elements;
  for (auto _ : state) {
    state.PauseTiming();
    elements = f.shuffled;
    state.ResumeTiming();
    f.stableSort(elements);
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StableSortSameComparator)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

} // namespace
