// The stroke fonts of the text library as the source of the glyph outlines of line symbols.
#include "symbology/glyph_font_source.h"

#include "symbology/glyph_outlines.h"
#include "symbology/stroke_font.h"

namespace kuv {

namespace {

class TStrokeGlyphFont final : public TGlyphOutlineFont {
public:
  ~TStrokeGlyphFont() override { delete FFont; }

  bool NovyFontJmenem(const std::string& NazevFontu) override {
    return FFont->NovyFontJmenem(NazevFontu);
  }

  bool VratTahyZnaku(uint8_t KodZnaku, std::vector<TGlyphStroke>& Tahy, int32_t& Sirka) override {
    Tahy.clear();
    Sirka = 0;
    if (!FFont->GetOuKej()) return false;
    const TStrokeFontData& data = FFont->Data();
    int64_t pos = data.GlyphStart(KodZnaku);
    if (pos < 0) return false;
    TStrokeFontData::TStroke stroke{};
    while (data.NextStroke(pos, stroke)) Tahy.push_back({stroke.X, stroke.Y, stroke.Draw});
    Sirka = data.AdvanceWidth(KodZnaku);
    return true;
  }

private:
  TBGIFont* FFont = new TBGIFont;
};

} // namespace

TGlyphOutlineFont* MakeStrokeGlyphFont() { return new TStrokeGlyphFont; }

} // namespace kuv
