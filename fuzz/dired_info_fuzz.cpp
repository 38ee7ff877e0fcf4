// Fuzz target of the DireD block keys: the input is INFO.TXT, parsed alone and then read with
// the block.
#include "exchange/dired_format.h"
#include "fuzz/dired_block_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::ParseDiredBlockInfo(std::string_view(reinterpret_cast<const char*>(data), size));
  kuv::fuzz::ReadDiredBlockWith("INFO.TXT", data, size);
  double xmin, ymin, xmax, ymax;
  kuv::ReadBlockRectangle(kuv::fuzz::DiredBlockFolder().string(), xmin, ymin, xmax, ymax);
  return 0;
}
