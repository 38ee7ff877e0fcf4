// Fuzz target of the readers of table definitions: the same bytes read as a .CRT text definition
// and as the header of a .DBF table.
#include "exchange/register_classes.h"
#include "exchange/table_definitions.h"
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static const std::filesystem::path folder = [] {
    RegisterExchangeClasses();
    auto path =
        std::filesystem::temp_directory_path() / ("kuv_table_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  for (const char* name : {"input.CRT", "input.DBF"}) {
    const std::filesystem::path file = folder / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    delete LoadFieldDefsFromFile(file.string());
  }
  DefaultHeadlessUI().Clear();
  return 0;
}
