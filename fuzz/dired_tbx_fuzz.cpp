// Fuzz target of the DireD text reader: the input is TN.TBX and TN.TTX, its first two bytes the
// length of the TN.TBX part (little-endian), the rest after that part TN.TTX.
#include "fuzz/dired_block_fuzz.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t tbx = std::min<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
  const char* names[] = {"TN.TBX", "TN.TTX"};
  const std::string parts[] = {
      std::string(reinterpret_cast<const char*>(data) + 2, tbx),
      std::string(reinterpret_cast<const char*>(data) + 2 + tbx, size - 2 - tbx)};
  kuv::fuzz::ReadDiredBlockWith(names, parts, 2);
  return 0;
}
