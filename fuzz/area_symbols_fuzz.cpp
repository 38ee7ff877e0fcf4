// Fuzz target of the area-symbol file reader: the bytes read as the symbol file, every symbol
// read by code and all at once, and each symbol filling a small area with a hole.
#include "drawing/device.h"
#include "drawing/page.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "symbology/area_symbols.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("kuv_area_symbols_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path / "Srafy.txt";
  }();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  auto* device = new fuzz::TFuzzDevice(1000);
  auto* library = TPlosneZnacky::CreateAll(file.string());
  library->Device = device;
  std::vector<std::string> codes;
  library->VratListKodu(codes);
  const std::vector<int32_t> coords{0, 0, 40, 0, 40, 30, 0, 30, 10, 10, 20, 10, 20, 20};
  const std::vector<int32_t> lengths{4, 3};
  codes.push_back("1");
  for (const std::string& code : codes) {
    TPlosnaZnacka* Z = library->VratZnackuDleKodu(static_cast<int32_t>(std::stol(code)));
    if (Z) Z->VyplnPlochu(device, coords.data(), lengths.data(), 2, 0, 0);
  }
  library->NastavNabidku();
  library->PridejVsechnyZnacky();
  delete library;
  delete device;
  fuzz::Forget();
  return 0;
}
