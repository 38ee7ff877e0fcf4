// The binary element store on a tree of 10,000 to a million elements: loading against
// building the same tree in code, saving against walking it, reading each
// stored property by name and writing as many bytes with fwrite. The store's format is the
// program's own, so no outside reader or writer of it exists: the peers are the least work the
// same tree and the same bytes take (bench/project_save_bench.cpp sets a project's save and open
// beside SQLite). The loaded tree is checked to equal the built one before anything is timed.
#include "bench/bench_support.h"
#include "model/element_store.h"
#include "model/elements.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kuv;

constexpr int kNamed = 500;   // named elements per group
constexpr int kStrings = 499; // string entities per group: a group and its 999 children

// The tree built in code: constructors, AddElement and property setters. Its root and the groups
// of a thousand elements each, as many as `elements` holds.
TOwnerEntity* buildTree(int elements) {
  auto* root = new TOwnerEntity;
  root->SetName("Lesní hospodářský celek");
  const int groups = elements / (1 + kNamed + kStrings);
  for (int g = 0; g < groups; ++g) {
    auto* group = new TOwnerEntity;
    group->SetName("Oddělení " + std::to_string(g));
    for (int i = 0; i < kNamed; ++i) {
      auto* named = new TNameElement;
      named->SetName("dílec " + std::to_string(i));
      group->AddElement(named);
    }
    for (int i = 0; i < kStrings; ++i) {
      auto* text = new TStringEntity;
      text->SetName("porost " + std::to_string(i));
      text->SetValue("Smrk ztepilý " + std::to_string(g * kStrings + i));
      group->AddElement(text);
    }
    root->AddElement(group);
  }
  return root;
}

std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("kuv_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// A report that keeps nothing (the benches measure the store, not the queue).
class TQuiet : public TStoreReport {
public:
  void Text(const std::string&) override {}
  void PumpMessages() override {}
};

// Same classes, names, values and children, all the way down.
bool sameTree(TElement* a, TElement* b) {
  if (a->ClassType() != b->ClassType() || a->GetName() != b->GetName()) return false;
  if (a->Is<TStringEntity>() && GetPropStringByName(a, "Value") != GetPropStringByName(b, "Value"))
    return false;
  auto* ea = As<TEntity>(a);
  auto* eb = As<TEntity>(b);
  if (!ea || !eb) return !ea && !eb;
  if (ea->Count() != eb->Count()) return false;
  for (int i = 0; i < ea->Count(); ++i)
    if (!sameTree(ea->At(i), eb->At(i))) return false;
  return true;
}

struct Shared {
  explicit Shared(int elements) {
    RegisterModelClasses();
    tree = buildTree(elements);
    file = tempPath(("tree" + std::to_string(elements) + ".nel").c_str());
    TQuiet quiet;
    TElementStoreWriter writer(&quiet);
    writer.WriteFile(tree, file);
    size = std::filesystem::file_size(file);
    // What is loaded is what was built, before anything is timed.
    TElementStoreReader reader(&quiet);
    TElement* loaded = reader.LoadFile(file);
    same = loaded && sameTree(tree, loaded);
    delete loaded;
  }
  ~Shared() {
    std::filesystem::remove(file);
    delete tree;
  }
  TOwnerEntity* tree;
  std::string file;
  uintmax_t size;
  bool same = false;
};

// The tree of the bench's size and its file, the file loaded and compared with the tree before
// anything is timed: the program ends when they differ.
Shared& shared(benchmark::State& state) {
  static std::map<int64_t, std::unique_ptr<Shared>> made;
  std::unique_ptr<Shared>& s = made[state.range(0)];
  if (!s) s = std::make_unique<Shared>(static_cast<int>(state.range(0)));
  bench::RequireSame(s->same, "the loaded tree differs from the built one");
  return *s;
}

void BM_BuildTreeInCode(benchmark::State& state) {
  shared(state);
  for (auto _ : state) {
    TOwnerEntity* tree = buildTree(static_cast<int>(state.range(0)));
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTreeInCode)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

void BM_LoadTreeFromFile(benchmark::State& state) {
  Shared& s = shared(state);
  TQuiet quiet;
  for (auto _ : state) {
    TElementStoreReader reader(&quiet);
    TElement* tree = reader.LoadFile(s.file);
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(s.size);
}
BENCHMARK(BM_LoadTreeFromFile)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

// Walks the tree, reads each stored property by name and writes the file's
// size in bytes with fwrite: what a save has to do at the least.
void walkAndWrite(TElement* e, std::string& buffer, FILE* out, uintmax_t& written) {
  buffer += GetPropStringByName(e, "Name");
  if (e->Is<TStringEntity>()) buffer += GetPropStringByName(e, "Value");
  if (buffer.size() >= 65536) {
    written += std::fwrite(buffer.data(), 1, buffer.size(), out);
    buffer.clear();
  }
  if (auto* entity = As<TEntity>(e))
    for (int i = 0; i < entity->Count(); ++i) walkAndWrite(entity->At(i), buffer, out, written);
}

void BM_WalkReadByNameAndFwrite(benchmark::State& state) {
  Shared& s = shared(state);
  std::string path = tempPath("walk.bin");
  for (auto _ : state) {
    FILE* out = std::fopen(path.c_str(), "wb");
    std::string buffer;
    uintmax_t written = 0;
    walkAndWrite(s.tree, buffer, out, written);
    written += std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::string pad(65536, 'x');
    while (written < s.size)
      written += std::fwrite(pad.data(), 1, std::min<uintmax_t>(pad.size(), s.size - written), out);
    std::fclose(out);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WalkReadByNameAndFwrite)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

void BM_SaveTreeToFile(benchmark::State& state) {
  Shared& s = shared(state);
  std::string path = tempPath("save.nel");
  TQuiet quiet;
  for (auto _ : state) {
    TElementStoreWriter writer(&quiet);
    writer.WriteFile(s.tree, path);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveTreeToFile)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

} // namespace
