// Fuzz target of the reader of the old stream format ("TPF0").
#include "fuzz/fuzz_support.h"
#include "model/old_stream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  TElement* loaded = nullptr;
  try {
    loaded = LoadOldStream(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.nel");
  } catch (const ENelpa&) {
  }
  fuzz::FreeLoaded(loaded);
  fuzz::Forget();
  return 0;
}
