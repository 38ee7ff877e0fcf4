// Glyph outlines of line symbols read from the stroke fonts of the text library.
#include "symbology/glyph_font_source.h"
#include "symbology/glyph_outlines.h"
#include "symbology/tests/font_test_support.h"

#include <memory>

namespace kuv::test {
namespace {

using GlyphFontSource = FontTest;

// Each stroke is an end point with a flag for drawing: the first one only moves to (1, 10), the
// third draws to x 5. The advance of 6 comes back separately through the width argument.
TEST_F(GlyphFontSource, GlyphsComeWithTheirStrokesAndAdvance) {
  symbolFile("LIN.CHR", StrokeFontBytes(SampleFont()));
  std::unique_ptr<TGlyphOutlineFont> font(MakeStrokeGlyphFont());
  ASSERT_TRUE(font->NovyFontJmenem(SymbolFilePath("LIN.CHR")));
  std::vector<TGlyphStroke> strokes;
  int32_t width = 0;
  ASSERT_TRUE(font->VratTahyZnaku('L', strokes, width));
  EXPECT_EQ(width, 6);
  ASSERT_EQ(strokes.size(), 4u);
  EXPECT_EQ(strokes[0].X, 1);
  EXPECT_EQ(strokes[0].Y, 10);
  EXPECT_FALSE(strokes[0].Kresli);
  EXPECT_EQ(strokes[2].X, 5);
  EXPECT_TRUE(strokes[2].Kresli);
  // Codes outside the font have no glyph.
  EXPECT_FALSE(font->VratTahyZnaku('Z', strokes, width));
  // The vector still held the four strokes of L before this call, so a failed lookup must empty it
  // and not leave the previous glyph behind.
  EXPECT_TRUE(strokes.empty());
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(GlyphFontSource, MissingFileIsReportedOnceAndAFileWithoutSignatureRefusedSilently) {
  TFontDef unsigned_ = SampleFont();
  // Only the signature differs from the sample font that loads elsewhere, so the refusal can have
  // no other cause.
  unsigned_.Signature = false;
  symbolFile("BEZ.CHR", StrokeFontBytes(unsigned_));
  std::unique_ptr<TGlyphOutlineFont> font(MakeStrokeGlyphFont());
  std::vector<TGlyphStroke> strokes;
  int32_t width = 0;
  EXPECT_FALSE(font->NovyFontJmenem(SymbolFilePath("BEZ.CHR")));
  EXPECT_FALSE(font->VratTahyZnaku('I', strokes, width));
  EXPECT_TRUE(ui.Texts().empty());
  // The list of messages is empty up to here, and asking twice for the same missing file must add
  // just one.
  EXPECT_FALSE(font->NovyFontJmenem(SymbolFilePath("NIC.CHR")));
  EXPECT_FALSE(font->NovyFontJmenem(SymbolFilePath("NIC.CHR")));
  EXPECT_EQ(ui.Texts().size(), 1u);
  // A usable font after the failures serves again.
  symbolFile("LIN.CHR", StrokeFontBytes(SampleFont()));
  EXPECT_TRUE(font->NovyFontJmenem(SymbolFilePath("LIN.CHR")));
  EXPECT_TRUE(font->VratTahyZnaku('I', strokes, width));
  EXPECT_EQ(width, 4);
}

} // namespace
} // namespace kuv::test
