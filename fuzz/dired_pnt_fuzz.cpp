// Fuzz target of the DireD block reader: the input is the block's TN.PNT.
#include "fuzz/dired_block_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::fuzz::ReadDiredBlockWith("TN.PNT", data, size);
  return 0;
}
