// What every benchmark program shares: the heap settings it runs under (the same for both sides
// of each comparison) and the numbers its data is made of.
//
// The block pools of the element model ask for transparent huge pages; the C
// heap that the peers (and our own vectors) use is asked for them too, by
// starting the program again with the C library's huge-page setting when it
// was started without it. And the heap keeps what it was given for the whole
// run: otherwise a side whose memory went back to the system pays the page
// faults again on its next iteration, and on a virtual machine those swamp
// the times measured.
#pragma once

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv::bench {

inline constexpr const char* kHeapSettingsVariable = "KUV_BENCH_HEAP_SET";

// Starts this program again with the heap's huge pages asked for (once).
inline bool restartWithHeapHugePages() {
  if (std::getenv(kHeapSettingsVariable)) return false;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    words.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // By its own path, so that the program keeps its name among the processes.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  std::string tunables = "glibc.malloc.hugetlb=1";
  if (const char* old = std::getenv("GLIBC_TUNABLES"); old && *old)
    tunables = std::string(old) + ":" + tunables;
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  setenv(kHeapSettingsVariable, "1", 1);
  std::fflush(nullptr);
  execv(self, argv.data());
  std::fprintf(stderr, "the heap's huge pages could not be asked for: %s\n", std::strerror(errno));
  return false;
}

inline const bool heapSettings = [] {
  restartWithHeapHugePages();
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // No block of its own from the system for a large request either (the
  // threshold cannot be set above 32 MiB): such blocks would be handed back
  // on free and faulted in anew on the next iteration.
  mallopt(M_MMAP_MAX, 0);
  return true;
}();

// Ends the program with a non-zero exit when the result of one side differs from its peer's (or
// from the value both must reach): a time is never reported for work that is not the same.
inline void RequireSame(bool same, const std::string& what) {
  if (same) return;
  std::fprintf(stderr, "the two sides differ: %s\n", what.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

// Keeps every thread of the program on the one core it runs on now: a peer that hands work to
// worker threads of its toolkit then pays for them in the wall time, which benches that call it
// measure (UseRealTime) on both sides.
inline bool PinToOneCore() {
  const int core = sched_getcpu();
  if (core < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

// A folder of the program's own under the temporary folder (stem_pid), removed with what it
// holds when the program ends.
class TTemporaryFolder {
public:
  explicit TTemporaryFolder(const std::string& stem)
      : FPath(std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FPath);
  }
  ~TTemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
  // The folder's path with a separator at the end.
  std::string Path() const { return FPath.string() + "/"; }

private:
  std::filesystem::path FPath;
};

// Numbers in [0, 1) from a 64-bit linear congruential sequence: the same data on every run.
class TUnitRandom {
public:
  explicit TUnitRandom(uint64_t seed) : FSeed(seed) {}
  double operator()() {
    FSeed = FSeed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(FSeed >> 11) / 9007199254740992.0;
  }

private:
  uint64_t FSeed;
};

// The sizes a bench runs at where the work allows: 10k, 100k and 1M, as its
// argument (->Apply(kuv::bench::TenThousandToMillion)).
inline void TenThousandToMillion(benchmark::internal::Benchmark* bench) {
  bench->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
}

} // namespace kuv::bench
