// The stroke fonts of the text library as the source of the glyph outlines of line symbols.
#pragma once

namespace kuv {

class TGlyphOutlineFont;

// A glyph source over a stroke font of its own (no device, no styles).
TGlyphOutlineFont* MakeStrokeGlyphFont();

} // namespace kuv
