// Sorting 100,000 elements by a text property through the sort tool, against std::stable_sort of
// the same elements with the tool's own comparator.
#include "model/register_classes.h"
#include "model/sorted_entities.h"
#include "platform/regional_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 100'000;

// 100,000 string entities with Czech-like words as their Value, in a fixed
// random order, and the sort tool set to sort them by Value.
struct SortFixture {
  SortFixture() {
    kuv::RegisterModelClasses();
    kuv::SetRegionalSettings(kuv::TRegionalSettings{',', "cs_CZ"});
    static const char* const syllables[] = {"ča", "ch", "ře", "do", "lí", "ma", "Ho", "ko",
                                            "ši", "vý", "bu", "CH", "ne", "ť",  "pa", "zá"};
    std::mt19937 random(42);
    for (int i = 0; i < kElements; ++i) {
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
    for (int i = 0; i < kElements; ++i) input.Put(i, shuffled[static_cast<size_t>(i)]);
  }

  kuv::TNameEntity input;
  std::vector<kuv::TElement*> shuffled;
  kuv::TSortElementsByString tool;
};

SortFixture& fixture() {
  static SortFixture* f = new SortFixture;
  return *f;
}

void BM_SortToolByString(benchmark::State& state) {
  SortFixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.restoreOrder();
    state.ResumeTiming();
    f.tool.DoIt();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SortToolByString)->Unit(benchmark::kMillisecond);

void BM_StableSortSameComparator(benchmark::State& state) {
  SortFixture& f = fixture();
  std::vector<kuv::TElement*> elements;
  for (auto _ : state) {
    state.PauseTiming();
    elements = f.shuffled;
    state.ResumeTiming();
    std::stable_sort(elements.begin(), elements.end(), [&](kuv::TElement* a, kuv::TElement* b) {
      return f.tool.CompareElements(a, b) < 0;
    });
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_StableSortSameComparator)->Unit(benchmark::kMillisecond);

} // namespace
