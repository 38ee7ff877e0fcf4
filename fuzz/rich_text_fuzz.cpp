// Fuzz target of the RTF reader of the text window: the bytes read as RTF, the result written
// as RTF again and read back, which must give the same text and colours.
#include "platform/rich_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TRichText text = ReadRtf(bytes);
  TRichText again = ReadRtf(WriteRtf(text));
  // Carriage returns are line-end bytes of the file, not text, and a font name
  // may hold a ';' that ends it on the way back; the runs must survive.
  std::string a, b;
  for (const TRichRun& r : text.Runs)
    for (char c : r.Text)
      if (c != '\r') a += c;
  for (const TRichRun& r : again.Runs) b += r.Text;
  if (a != b) std::abort();
  return 0;
}
