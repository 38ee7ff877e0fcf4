// Fuzz target of the binary element-store reader.
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Loads the bytes as an element store, swallowing only ENelpa, so other exceptions end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  fuzz::TQuietReport report;
  TElement* loaded = nullptr;
  {
    TElementStoreReader reader(&report);
    try {
      loaded = reader.Load(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.nel");
    } catch (const ENelpa&) {
    }
  }
  // The reader is already destroyed here; loaded is still nil if Load threw.
  fuzz::FreeLoaded(loaded);
  fuzz::Forget();
  return 0;
}
