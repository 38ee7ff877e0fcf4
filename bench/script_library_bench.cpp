// The script library's heavy tools against plain C++ doing the same work: TCopyFile against
// std::filesystem::copy_file of a 64 MiB file, and TGroupper putting 100,000 elements into 1,000
// groups against a std::unordered_map grouping that reads the same property by name.
#include "app/all_classes.h"
#include "model/sorted_entities.h"
#include "model/typed_values.h"
#include "platform/regional_settings.h"
#include "script/library/file_tools.h"
#include "script/library/script_tools.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 64u << 20;
constexpr int kElements = 100'000;
constexpr int kGroups = 1'000;

struct CopyFixture {
  CopyFixture() {
    folder = fs::temp_directory_path() / ("kuv_copy_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    source = folder / "source.bin";
    std::vector<char> block(1 << 20);
    std::mt19937 random(7);
    for (char& c : block) c = static_cast<char>(random());
    std::ofstream out(source, std::ios::binary);
    for (size_t written = 0; written < kFileSize; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ~CopyFixture() { fs::remove_all(folder); }
  fs::path folder, source;
};

CopyFixture& copyFixture() {
  static CopyFixture fixture;
  return fixture;
}

void BM_CopyFileTool(benchmark::State& state) {
  kuv::RegisterAllClasses();
  CopyFixture& f = copyFixture();
  const std::string target = (f.folder / "tool.bin").string();
  for (auto _ : state) {
    kuv::TCopyFile tool;
    tool.FFileName = f.source.string();
    tool.FFileName1 = target;
    tool.DoIt();
    if (tool.GetError() != 0) state.SkipWithError("the copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyFileTool)->Unit(benchmark::kMillisecond);

void BM_FilesystemCopyFile(benchmark::State& state) {
  CopyFixture& f = copyFixture();
  const fs::path target = f.folder / "peer.bin";
  for (auto _ : state) fs::copy_file(f.source, target, fs::copy_options::overwrite_existing);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FilesystemCopyFile)->Unit(benchmark::kMillisecond);

// 100,000 string entities whose Value names one of 1,000 groups, in a
// fixed random order.
struct GroupFixture {
  GroupFixture() {
    kuv::RegisterAllClasses();
    kuv::SetRegionalSettings(kuv::TRegionalSettings{',', "cs_CZ"});
    std::mt19937 random(42);
    for (int i = 0; i < kElements; ++i) {
      auto* item = new kuv::TStringEntity;
      item->SetValue("Skupina " + std::to_string(random() % kGroups));
      items.AddElement(item);
    }
  }
  kuv::TOwnerEntity items;
};

GroupFixture& groupFixture() {
  static GroupFixture* fixture = new GroupFixture;
  return *fixture;
}

void BM_GroupperTool(benchmark::State& state) {
  GroupFixture& f = groupFixture();
  for (auto _ : state) {
    auto* groupper = new kuv::TGroupper;
    auto* criterion = new kuv::TPropertyList;
    criterion->AddNameString("Value", "");
    groupper->SetCriterion(criterion);
    for (int i = 0; i < f.items.Count(); ++i) {
      groupper->SetInput(f.items.At(i));
      groupper->DoIt();
    }
    state.PauseTiming();
    if (static_cast<kuv::TEntity*>(groupper->GetOutput())->Count() != kGroups)
      state.SkipWithError("wrong number of groups");
    delete groupper->GetOutput();
    delete groupper;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_GroupperTool)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapGrouping(benchmark::State& state) {
  GroupFixture& f = groupFixture();
  for (auto _ : state) {
    auto* root = new kuv::TOwnerEntity;
    std::unordered_map<std::string, kuv::TEntity*> groups;
    for (int i = 0; i < f.items.Count(); ++i) {
      kuv::TElement* element = f.items.At(i);
      const std::string key = element->GetPropertyStringByName("Value");
      kuv::TEntity*& group = groups[key];
      if (!group) {
        group = new kuv::TNameEntity;
        group->SetName(key);
        root->AddElement(group);
      }
      group->AddElement(element);
    }
    state.PauseTiming();
    if (root->Count() != kGroups) state.SkipWithError("wrong number of groups");
    delete root;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UnorderedMapGrouping)->Unit(benchmark::kMillisecond);

} // namespace
