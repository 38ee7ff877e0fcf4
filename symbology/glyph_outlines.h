// The glyph outlines of stroke fonts as line symbols use them: the interface through which the
// glyph loader of a line-symbol read reaches a stroke-font reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// One stroke of a glyph in font units: a line to (X, Y) when Kresli is set,
// otherwise a move there. X runs along the base line, Y up from it.
struct TGlyphStroke {
  int32_t X = 0;
  int32_t Y = 0;
  bool Kresli = false;
};

// A stroke font as the glyph loader of a line-symbol read uses it: one font
// file current at a time. The stroke-font library implements it; one object
// serves one symbol read and is freed by the loader that asked for it.
class TGlyphOutlineFont {
public:
  virtual ~TGlyphOutlineFont() = default;
  // Makes the font file current (a file name as the definition files give it:
  // the symbols folder, a backslash and the name). True when the font is
  // usable; a file that cannot be opened is reported by the font itself, one
  // without the stroke-font signature is refused silently.
  virtual bool NovyFontJmenem(const std::string& NazevFontu) = 0;
  // The strokes of the glyph of that code in the current font and its advance
  // width in font units; false when no font is usable or the font has no such
  // glyph (a code outside its range or a glyph whose data are damaged).
  virtual bool VratTahyZnaku(uint8_t KodZnaku, std::vector<TGlyphStroke>& Tahy, int32_t& Sirka) = 0;
};

// Makes the stroke font of one symbol read; nil when no stroke-font library
// is connected (glyph elements then keep no definition and draw nothing).
using TGlyphFontFactory = TGlyphOutlineFont* (*)();
void SetGlyphFontFactory(TGlyphFontFactory factory);
TGlyphFontFactory GlyphFontFactory();

} // namespace kuv
