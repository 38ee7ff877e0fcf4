// The checksum of a data folder (the map-sheet filler compares it with its index MIND.mix)
// over 20,000 files in 200 sub-folders, side by side with a plain
// std::filesystem::recursive_directory_iterator walk that stats the same entries.
#include "model/file_system_elements.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The data folder, made once: 200 sub-folders of 100 small files each.
const fs::path& dataFolder() {
  static const struct TFolder {
    fs::path path =
        fs::temp_directory_path() / ("kuv_checksum_bench_" + std::to_string(::getpid()));
    TFolder() {
      for (int d = 0; d < 200; ++d) {
        const fs::path sub = path / ("Slozka" + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 100; ++f)
          std::ofstream(sub / ("LIST" + std::to_string(f) + ".LIN")) << d << ' ' << f;
      }
    }
    ~TFolder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

void BM_FolderCheckSum(benchmark::State& state) {
  const std::string folder = dataFolder().string();
  for (auto _ : state) benchmark::DoNotOptimize(kuv::GetFolderCheckSum(folder));
}
BENCHMARK(BM_FolderCheckSum)->Unit(benchmark::kMillisecond);

// The peer: the same entries walked and stat'ed, their sizes and times summed.
void BM_PlainRecursiveWalk(benchmark::State& state) {
  const fs::path& folder = dataFolder();
  for (auto _ : state) {
    double sum = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      struct stat info {};
      if (::stat(entry.path().c_str(), &info) != 0) continue;
      sum += static_cast<double>(info.st_size) + static_cast<double>(info.st_mtime) +
             static_cast<double>(entry.path().filename().string().size());
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond);

} // namespace
