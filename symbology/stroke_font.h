// Stroke fonts: loading a font file, measuring and drawing texts as pen strokes, the size
// units, and the text styles of the styles file.
#pragma once

#include "geometry/geometry_types.h"
#include "model/element_ref.h"
#include "model/elements.h"
#include "symbology/bgi_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TDevice;

// The data of a stroke font file from offset 128 on. Every offset, count
// and character code is checked against the data: a character whose table
// entry or strokes lie outside the data has no glyph, and a glyph's strokes
// end at the end mark or at the end of the data, whichever comes first.
class TStrokeFontData {
public:
  // Takes the bytes after the file's first 128.
  void Assign(std::string data) { FData = std::move(data); }
  void Clear() { FData.clear(); }
  const std::string& Bytes() const { return FData; }

  int32_t Count() const { return byteAt(1); } // only the low byte of the count
  uint8_t First() const { return byteAt(4); }
  uint32_t StrokesOffset() const { return byteAt(5) | (byteAt(6) << 8); }
  uint8_t Cap() const { return byteAt(8); }

  // The position of the first stroke of character `code`, or -1 when the
  // font has no glyph for it.
  int64_t GlyphStart(uint8_t code) const;
  // The advance width of the character in font units (0 without a glyph).
  int32_t AdvanceWidth(uint8_t code) const;

  // One stroke: X and Y in font units (Y up), and whether it draws.
  struct TStroke {
    int32_t X, Y;
    bool Draw;
  };
  // Reads the stroke at `pos` and moves past it; false at the end mark or
  // at the end of the data.
  bool NextStroke(int64_t& pos, TStroke& stroke) const;

private:
  uint32_t byteAt(size_t i) const { return i < FData.size() ? static_cast<uint8_t>(FData[i]) : 0; }
  // The index of a character in the tables, -1 when it has none.
  int32_t glyphIndex(uint8_t code) const;

  std::string FData;
};

// One text style of the styles file, for stroke-font texts of its kind
// (TTextStyle is the style of formatted text runs); its name is the style's
// name. Made and owned by the style list.
class TStrokeTextStyle : public TOwnerElement {
  KUV_CLASS(TStrokeTextStyle)
public:
  int32_t Druh = 0;       // the kind code the style applies to
  uint8_t RezimTextu = 0; // size mode
  uint8_t Font = 0;       // font type
  double Vyska = 0;
  double KoefSirky = 0;
  double Sklon = 0; // degrees
  double Rozestupy = 0;
  int32_t Barva = 0;    // colour code
  int32_t DruhCary = 0; // line type
  double SilaPera = 0;  // pen width in millimetres at the symbol scale
};

// The text styles, owned as children. Setting FileName loads them from a
// styles file; a missing file leaves the list empty. A line whose value
// cannot be read as the key's integer is skipped with a text for the log
// (message 8); loading never raises.
class TTextStyles : public TOwnerEntity {
  KUV_CLASS(TTextStyles)
public:
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value);
  // The first style of that kind code, or nil.
  TStrokeTextStyle* GetStyleOfCode(int32_t aValue);

private:
  void load(const std::string& bytes);

  std::string FFileName;
};

// The font type of a font's base name (case-sensitive); 8 for a name not in
// the table, 99 for one beginning with "FONT".
uint8_t FontSouborNaTyp(const std::string& Name);
// The file name of a font type in a code page (without a folder).
std::string FontFileName(uint8_t Typ, TCodePage KodJazyka);

// A stroke font: loads one font file at a time and measures and draws the
// text of TextInfo through the device. Sizes convert between typographic
// points on paper at the drawing scale, millimetres on paper at the symbol
// scale and metres in the model.
class TBGIFont : public TOwnerElement {
  KUV_CLASS(TBGIFont)
public:
  // Creates the style list and loads it from the styles file of the
  // symbols folder.
  TBGIFont();
  ~TBGIFont() override;

  TDevice* GetDevice() const { return Device.Get(); }
  void SetDevice(TDevice* aDevice);
  TBGIText* GetTextInfo() const { return FTextInfo.Get(); }
  void SetTextInfo(TBGIText* value) { FTextInfo = value; }
  void NastavInfo(TBGIText* Info) { SetTextInfo(Info); }
  bool GetFreeTextInfo() const { return FFreeTextInfo; }
  void SetFreeTextInfo(bool value) { FFreeTextInfo = value; }
  bool GetChybaFontu() const { return FChybaFontu; }
  TTextStyles* GetTextStyles() const { return FTextStyles; }
  bool GetOuKej() const { return OuKej; }
  uint8_t GetCap() const { return FFont.Cap(); }

  // Loads the font of a type and code page from the root folder; true on
  // success. Asked for the loaded one again, it does nothing.
  bool NovyFont(uint8_t TypFontu, TCodePage KodJazyka);
  // Draws TextInfo (the argument is not used).
  void ZobrazText(bool NastavitDruh = false);
  // Draws 8-bit text with the current settings of TextInfo.
  void PisTextFinal(std::string_view TextString);

  // Width of a text in metres, and the sum of its advance widths in font units.
  double SirkaTextu(std::string_view T);
  int32_t ZaklSirkaTextu(std::string_view T);
  // Height of TextInfo in metres.
  double VyskaTextuVMetrech();
  // The corners of the parallelogram around TextInfo: the start point, the
  // end of the base line, the top above the start, the top above the end.
  void OpsanyKosodelnik(TDoubleCoord& a, TDoubleCoord& b, TDoubleCoord& c, TDoubleCoord& d);
  // Stores the axis-parallel box of that parallelogram as TextInfo's rectangle.
  void CalculateOpsanyObdelnik();

  // Applies the style of a kind code to TextInfo; nothing without one.
  virtual void NastavInfoPodleDruhu(int32_t ADruh);
  // The scale number of the device's projection (0 without one).
  virtual double Meritko();
  // Shows a font error: 2 a font file that cannot be opened (once per font
  // object), 3 no memory for the font data, 4 a capital height of 0.
  virtual void Chyba(int32_t Jaka, const std::string& Dodatek);

  double BodyNaMetry(double Body);
  double MetryNaBody(double Metry);
  double MeritkoNaMetry(double Mer);
  double MetryNaMeritko(double Metry);
  double PrevedBodyNaKoef();
  // The height scale (metres per font unit) and the letter spacing of
  // TextInfo by the size-mode rows of T30 texts; 0 (and error 4) for a font
  // of capital height 0.
  double VratKoefVysky();
  double VratRozestupy();

  // Setters of TextInfo's fields for texts that scripts build.
  void NastavVychoziBod(double X, double Y);
  // A text given as UTF-8, stored as Windows-1250 bytes.
  void NastavText(const std::string& Text);
  void NastavSmerTextu(double Stupne);
  void NastavSklonTextu(double Stupne);
  void NastavVyskuTextu(double Vyska);
  void NastavVyskuTextuVMetrech(double Metry);
  void NastavRozestupy(double Rozestupy);
  void NastavBarvu(int16_t Barva);
  void NastavDruhCary(int16_t DruhCary);
  void NastavRezimTextu(uint8_t Rezim);

  // Makes the font file of that name current for reading glyph outlines: a
  // file that cannot be opened is reported (once per font), one without the
  // stroke-font signature is refused silently; the same name again keeps the
  // loaded data. True when the font is usable.
  bool NovyFontJmenem(const std::string& NazevFontu);
  // The loaded font data.
  const TStrokeFontData& Data() const { return FFont; }
  TBGIText* VratNastaveniTextu() const { return GetTextInfo(); }
  // The start of the stroke definitions, nil when they lie outside the data.
  const uint8_t* VratVektory() const;

protected:
  // Reads a font file into the font data: false for a file that cannot be
  // opened (error 2), one under 128 bytes, or (when asked) one without the
  // stroke-font signature.
  bool nactiSoubor(const std::string& path, bool testSignature);
  void uvolniFont();
  // Loads the font that measuring (or drawing) TextInfo needs; false when
  // none is usable.
  virtual bool pripravFont(bool kresleni);
  // The scales of TextInfo: kx and ky in metres per font unit, the spacing
  // in metres. False (after error 4) when the font's capital height is 0.
  bool meritka(double& kx, double& ky, double& s);
  // A height or spacing in metres by a row of the size-mode table (0
  // points, 1 metres, 2 millimetres at the symbol scale).
  double prevod(int radek, double hodnota);
  // The virtual scale of the device's projection; 5000 without one.
  double virtualniMeritko();
  int32_t pixelyHoriz(double metry);

  TElementRef<TBGIText> FTextInfo;
  bool FFreeTextInfo = false;
  bool FChybaFontu = false;
  TTextStyles* FTextStyles = nullptr;
  uint8_t AktualniFont = 0;
  TCodePage AktualniKod = TCodePage::cpIBM;
  TStrokeFontData FFont;
  std::string FJmenoSouboru; // the font file loaded by NovyFontJmenem
  int32_t Sila = 0;
  bool OuKej = false;
  TElementRef<TDevice> Device;
};

// Degrees to radians normalised to 0 up to 2π.
double StupneNaRadiany(double Stupne);

} // namespace kuv
