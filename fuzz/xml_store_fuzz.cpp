// Fuzz target of the XML element-store reader: every class of the program
// can be named, and the result is freed as the program frees a loaded tree.
#include "app/all_classes.h"
#include "fuzz/fuzz_support.h"
#include "model/xml_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  static bool ready = [] {
    RegisterAllClasses();
    fuzz::Prepare();
    return true;
  }();
  (void)ready;
  fuzz::TQuietReport report;
  TXmlStoreReader reader(&report);
  TElement* loaded = nullptr;
  try {
    loaded = reader.Load(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
  } catch (const ENelpa&) {
  }
  fuzz::FreeLoaded(loaded);
  fuzz::Forget();
  return 0;
}
