// Reading a published property by name, case ignored, against the same names folded to lower
// case and looked up in a hash map, then read by a direct getter. Both sides are checked to read
// the same values before either is timed.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "model/property_access.h"

#include <benchmark/benchmark.h>

#include <cctype>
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

TThirty& element() {
  static TThirty* made = [] {
    auto* e = new TThirty;
    for (int i = 0; i < 30; ++i) e->F[i] = "value " + std::to_string(i);
    return e;
  }();
  return *made;
}

// The peer: the property names folded to lower case, each with its field.
struct FoldedIndex {
  std::unordered_map<std::string, int> index;
  std::string key; // the folded name asked for, kept for its room
  FoldedIndex() {
    for (int i = 0; i < 30; ++i) index["property" + std::to_string(i)] = i;
  }
  const std::string& Get(const TThirty& e, const char* name) {
    key.assign(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e.F[index.find(key)->second];
  }
};

void checkSame() {
  static bool checked = false;
  if (checked) return;
  FoldedIndex peer;
  for (const char* name : kNames)
    kuv::bench::RequireSame(kuv::GetPropStringByName(&element(), name) == peer.Get(element(), name),
                            std::string("the values read for ") + name);
  checked = true;
}

void BM_GetPropStringByName(benchmark::State& state) {
  checkSame();
  size_t n = 0;
  for (auto _ : state) {
    std::string value = kuv::GetPropStringByName(&element(), kNames[n++ & 3]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_GetPropStringByName);

void BM_FoldedMapAndDirectGetter(benchmark::State& state) {
  checkSame();
  FoldedIndex peer;
  size_t n = 0;
  for (auto _ : state) {
    std::string value = peer.Get(element(), kNames[n++ & 3]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FoldedMapAndDirectGetter);

} // namespace
