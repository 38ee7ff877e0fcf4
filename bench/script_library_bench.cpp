// The script library's heavy tools against plain C++ doing the same work: TCopyFile against
// std::filesystem::copy_file of a 64 MiB file (both durable: a new file synced, then renamed over
// the target), and TGroupper putting 100,000 elements into 1,000 (and 10,000)
// groups against a std::unordered_map grouping that reads the same property by name.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "library/file_tools.h"
#include "library/script_tools.h"
#include "model/sorted_entities.h"
#include "model/typed_values.h"
#include "platform/regional_settings.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 64u << 20;
constexpr int kElements = 100'000;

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

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the copy holds the source's bytes (checked before timing).
bool sameAsSource(const fs::path& copy) {
  return fileBytes(copy) == fileBytes(copyFixture().source);
}

void BM_CopyFileTool(benchmark::State& state) {
  kuv::RegisterAllClasses();
  CopyFixture& f = copyFixture();
  const std::string target = (f.folder / "tool.bin").string();
  {
    kuv::TCopyFile tool;
    tool.FFileName = f.source.string();
    tool.FFileName1 = target;
    tool.DoIt();
    kuv::bench::RequireSame(tool.GetError() == 0 && sameAsSource(target),
                            "the tool's copy differs from the source");
  }
  for (auto _ : state) {
    kuv::TCopyFile tool;
    tool.FFileName = f.source.string();
    tool.FFileName1 = target;
    tool.DoIt();
    if (tool.GetError() != 0) kuv::bench::RequireSame(false, "the tool's copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CopyFileTool)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer's durable copy, as the tool's: into a new file beside the target, synced, then renamed
// over the target.
bool peerCopy(const fs::path& source, const fs::path& target) {
  const fs::path fresh = target.string() + ".new";
  std::error_code ec;
  if (!fs::copy_file(source, fresh, fs::copy_options::overwrite_existing, ec)) return false;
  const int fd = ::open(fresh.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced && ::rename(fresh.c_str(), target.c_str()) == 0;
}

void BM_FilesystemCopyFile(benchmark::State& state) {
  CopyFixture& f = copyFixture();
  const fs::path target = f.folder / "peer.bin";
  kuv::bench::RequireSame(peerCopy(f.source, target) && sameAsSource(target),
                          "the peer's copy differs from the source");
  for (auto _ : state)
    if (!peerCopy(f.source, target)) kuv::bench::RequireSame(false, "the peer's copy failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_FilesystemCopyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 string entities whose Value names one of the groups, in a
// fixed random order (a group may be named by none).
struct GroupFixture {
  explicit GroupFixture(int groupCount) : groups(groupCount) {
    kuv::RegisterAllClasses();
    kuv::SetRegionalSettings(kuv::TRegionalSettings{',', "cs_CZ"});
    std::mt19937 random(42);
    for (int i = 0; i < kElements; ++i) {
      auto* item = new kuv::TStringEntity;
      item->SetValue("Skupina " + std::to_string(random() % static_cast<unsigned>(groups)));
      items.AddElement(item);
    }
  }
  int groups;
  kuv::TOwnerEntity items;
};

// The fixture of the bench's argument (the number of groups).
GroupFixture& groupFixture(int groups) {
  static std::map<int, GroupFixture*> fixtures;
  GroupFixture*& fixture = fixtures[groups];
  if (!fixture) fixture = new GroupFixture(groups);
  return *fixture;
}

// Each group's name with the Values of its elements, in order.
using TGrouping = std::map<std::string, std::vector<std::string>>;

TGrouping groupingOf(kuv::TEntity* root) {
  TGrouping grouping;
  for (int i = 0; i < root->Count(); ++i) {
    auto* group = static_cast<kuv::TEntity*>(root->At(i));
    std::vector<std::string>& values = grouping[group->GetName()];
    for (int k = 0; k < group->Count(); ++k)
      values.push_back(group->At(k)->GetPropertyStringByName("Value"));
  }
  return grouping;
}

// The grouping both sides must give, worked out plainly (checked before timing).
const TGrouping& expectedGrouping(GroupFixture& f) {
  static std::map<int, TGrouping> expected;
  TGrouping& grouping = expected[f.groups];
  if (grouping.empty()) {
    for (int i = 0; i < f.items.Count(); ++i) {
      const std::string value = f.items.At(i)->GetPropertyStringByName("Value");
      grouping[value].push_back(value);
    }
  }
  return grouping;
}

// Whether the groups are the ones expected; frees them.
bool rightAndFreed(GroupFixture& f, kuv::TEntity* root) {
  const bool right = groupingOf(root) == expectedGrouping(f);
  delete root;
  return right;
}

// The tool after one DoIt per element; the caller frees its Output, then the tool.
kuv::TGroupper* groupWithTool(GroupFixture& f) {
  auto* groupper = new kuv::TGroupper;
  auto* criterion = new kuv::TPropertyList;
  criterion->AddNameString("Value", "");
  groupper->SetCriterion(criterion);
  for (int i = 0; i < f.items.Count(); ++i) {
    groupper->SetInput(f.items.At(i));
    groupper->DoIt();
  }
  return groupper;
}

void BM_GroupperTool(benchmark::State& state) {
  GroupFixture& f = groupFixture(static_cast<int>(state.range(0)));
  {
    kuv::TGroupper* groupper = groupWithTool(f);
    const bool right = rightAndFreed(f, static_cast<kuv::TEntity*>(groupper->GetOutput()));
    delete groupper;
    if (!right) return state.SkipWithError("wrong grouping");
  }
  for (auto _ : state) {
    kuv::TGroupper* groupper = groupWithTool(f);
    state.PauseTiming();
    auto* root = static_cast<kuv::TEntity*>(groupper->GetOutput());
    if (static_cast<size_t>(root->Count()) != expectedGrouping(f).size())
      kuv::bench::RequireSame(false, "wrong number of groups");
    delete root;
    delete groupper;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_GroupperTool)->Unit(benchmark::kMillisecond)->Arg(1'000)->Arg(10'000);

kuv::TEntity* groupWithMap(GroupFixture& f) {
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
  return root;
}

void BM_UnorderedMapGrouping(benchmark::State& state) {
  GroupFixture& f = groupFixture(static_cast<int>(state.range(0)));
  if (!rightAndFreed(f, groupWithMap(f))) return state.SkipWithError("wrong grouping");
  for (auto _ : state) {
    kuv::TEntity* root = groupWithMap(f);
    state.PauseTiming();
    if (static_cast<size_t>(root->Count()) != expectedGrouping(f).size())
      kuv::bench::RequireSame(false, "wrong number of groups");
    delete root;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UnorderedMapGrouping)->Unit(benchmark::kMillisecond)->Arg(1'000)->Arg(10'000);

} // namespace
