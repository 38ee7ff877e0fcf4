// Fuzz target of the palette file reader: the bytes loaded as the palette and
// every code of it turned into a colour and back.
#include "fuzz/fuzz_support.h"
#include "symbology/color_palette.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  LoadColorPalette(fuzz::InputFile("input.pal", data, size));
  for (int code = -2; code < 600; ++code) {
    const auto c = static_cast<int16_t>(code);
    (void)ColorCodeToDirectCode(c);
    (void)ColorToDirectCode(ColorCodeToColor(c));
  }
  return 0;
}
