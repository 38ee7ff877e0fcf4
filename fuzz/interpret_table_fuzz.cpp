// Fuzz target of the interpret table reader: the bytes loaded as a table
// file, line by line into conditions and expressions, and the table asked
// about two elements, then freed as its owner frees it.
#include "fuzz/fuzz_support.h"
#include "model/typed_values.h"
#include "script/interpret_tables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  auto* table = new TInterpretTable;
  try {
    table->SetFileName(fuzz::InputFile("input.txt", data, size));
  } catch (...) {
    // A line that does not parse stops the load; the lines before it stay.
  }
  auto* number = TIntegerElement::CreateValue(5);
  auto* named = new TNameEntity;
  named->SetName("KOD");
  for (TElement* input : {static_cast<TElement*>(number), static_cast<TElement*>(named)}) {
    table->SetInput(input);
    try {
      table->DoIt();
    } catch (...) {
    }
  }
  table->SetInput(nullptr);
  delete table;
  delete number;
  delete named;
  fuzz::Forget();
  return 0;
}
