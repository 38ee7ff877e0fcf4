// Fuzz target of the DireD block reader: the input is the block's TN.CRD.
#include "fuzz/dired_block_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::fuzz::ReadDiredBlockWith("TN.CRD", data, size);
  return 0;
}
