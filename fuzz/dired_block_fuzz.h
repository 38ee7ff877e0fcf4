// Shared body of the DireD block fuzz targets: the sample block written to this process's own
// folder with one of its files replaced by the input, then read whole as the import reads it.
#pragma once

#include "exchange/dired_block_reader.h"
#include "exchange/tests/dired_sample_block.h"
#include "fuzz/fuzz_support.h"
#include "geometry/features.h"
#include "geometry/page_layout.h"
#include "geometry/rect_entity.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kuv::fuzz {

inline const std::filesystem::path& DiredBlockFolder() {
  static const struct TFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kuv_dired_fuzz_" + std::to_string(::getpid()));
    TFolder() { std::filesystem::create_directories(path); }
    ~TFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

// Writes the sample block, replaces the named files by the parts of the
// input and reads the block (areas both ways, line symbols and extents too).
inline void ReadDiredBlockWith(const char* const* names, const std::string* parts, int count) {
  Prepare();
  const std::filesystem::path& folder = DiredBlockFolder();
  kuv::testing::sampleBlock().Write(folder.string());
  for (int i = 0; i < count; ++i)
    std::ofstream(folder / names[i], std::ios::binary | std::ios::trunc)
        .write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
  for (bool boundary : {false, true}) {
    TDireDBlokReader reader;
    reader.CreateBlock(folder.string());
    reader.SetReadAreaAsBoundary(boundary);
    delete reader.ReadBlock();
    if (!boundary) delete reader.ReadLineSymbols();
  }
  TPathRectInfoElement extent;
  extent.FPath = folder.string();
  TDireDBlokReader extents;
  extents.ReadBlockExts(&extent);
  Forget();
}

inline void ReadDiredBlockWith(const char* name, const uint8_t* data, size_t size) {
  const std::string part(reinterpret_cast<const char*>(data), size);
  ReadDiredBlockWith(&name, &part, 1);
}

} // namespace kuv::fuzz
