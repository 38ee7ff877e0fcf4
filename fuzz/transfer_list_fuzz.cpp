// Fuzz target of the field transfer list reader (.TDS): the bytes read as a list, every item asked
// for by position.
#include "exchange/field_transfer.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  TMovedItemContainer list;
  list.ReadItems(fuzz::InputFile("input.TDS", data, size));
  for (int i = 0; i <= list.GetCount(); ++i) {
    if (list.GetSourceItem(i).empty() != (i == list.GetCount())) __builtin_trap();
    if (list.GetTargetItem(i).empty() != (i == list.GetCount())) __builtin_trap();
  }
  return 0;
}
