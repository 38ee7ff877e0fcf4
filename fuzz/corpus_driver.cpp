// Feeds every file of the corpus folders named on the command line to one of
// the fuzz targets linked into this program, in name order: the regression
// run of a fuzz target's corpus. Usage: fuzz_corpora TARGET FOLDER-OR-FILE...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TTarget = int (*)(const uint8_t* data, size_t size);

struct TTargetEntry {
  const char* name;
  TTarget run;
};

} // namespace

// The targets' entry points under names of their own (fuzz_corpora_targets.inc,
// written by the build from the list of targets).
#define KUV_FUZZ_TARGET(name) extern "C" int name##_fuzz_one(const uint8_t* data, size_t size);
#include "fuzz_corpora_targets.inc"
#undef KUV_FUZZ_TARGET

namespace {

const TTargetEntry targets[] = {
#define KUV_FUZZ_TARGET(name) {#name, &name##_fuzz_one},
#include "fuzz_corpora_targets.inc"
#undef KUV_FUZZ_TARGET
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TARGET FOLDER-OR-FILE...\n", argv[0]);
    return 2;
  }
  TTarget run = nullptr;
  for (const TTargetEntry& target : targets)
    if (std::strcmp(target.name, argv[1]) == 0) run = target.run;
  if (!run) {
    std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path given(argv[i]);
    if (std::filesystem::is_directory(given)) {
      for (const auto& entry : std::filesystem::directory_iterator(given))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(given);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no corpus files\n");
    return 1;
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu passed, 0 failed\n", files.size());
  return 0;
}
