// Fuzz target of the text file reader the string lists, text blocks and
// tables share: the bytes decoded by their byte-order mark (or as
// Windows-1250) into lines.
#include "fuzz/fuzz_support.h"
#include "model/typed_values.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  auto* lines = new TStringListElement;
  lines->LoadFromFile(fuzz::InputFile("input.txt", data, size));
  (void)lines->GetNameIsValueString();
  delete lines;
  return 0;
}
