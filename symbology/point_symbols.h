// Point symbols: glyphs of stroke fonts named by a symbol code, and the symbol list file
// that gives each font its size, pen and unit.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"
#include "platform/graphic_objects.h"
#include "symbology/stroke_font.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDevice;
class TGeometry;

// One entry of the symbol list; its name is the font file's name, relative
// to the symbols folder.
class TBGIFontFile : public TOwnerElement {
  KUV_CLASS(TBGIFontFile)
public:
  int32_t FNumber = 0;  // the thousands of the symbol codes it serves
  double FHeigth = 0;   // capital height of the glyphs, in the unit
  uint8_t FMode = 0;    // size mode: 0 points, 1 metres, 2 millimetres at the symbol scale
  double FPenWidth = 0; // pen width in millimetres on paper at the symbol scale
};

// Reads one line of the symbol list into an entry; nil for an empty line or
// an entry that is dropped (code below 1, height below 0.0001).
TBGIFontFile* CtiRadekSeznamuFontu(const std::string& Radek);

// The symbol font: a stroke font whose files carry the stroke-font signature.
class TBGISymbol : public TBGIFont {
  KUV_CLASS(TBGISymbol)
public:
  // Makes the font of an entry current; true on success. Asked for the
  // loaded entry or the loaded file again, it does nothing.
  bool NewFontByNumber(int32_t aNumber, const std::string& aFile);
  int32_t GetNumber() const { return FNumber; }

protected:
  bool pripravFont(bool kresleni) override;

private:
  // The entry number of the loaded font: 0 before the first load, -1 after
  // the loaded data were released.
  int32_t FNumber = 0;
};

// The point-symbol library: the entries of the symbol list, the symbol font
// and the text settings every glyph is drawn with (all children).
class TDireDSymbols : public TOwnerEntity {
  KUV_CLASS(TDireDSymbols)
public:
  // Reads the list; an empty name or a file that cannot be read gives an
  // empty library (no font, no entries).
  static TDireDSymbols* CreateAll(const std::string& aFile);

  TDevice* GetDevice() const { return FDevice.Get(); }
  void SetDevice(TDevice* Value);
  TBGIFontFile* GetFileCode(int32_t aCode);
  TBGISymbol* GetBGIS() const { return BGIS; }
  TBGIText* GetTopText() const { return TopText; }

  // Paints symbol Znacka at (X, Y) turned by Uhel radians in the pen colour Barva.
  void PaintSymbol(double X, double Y, double Uhel, TColor Barva, int32_t Znacka);
  // Paints symbol Znacka at a point geometry, turned by its angle, in the
  // device's pen colour. Failures are swallowed.
  void InterpretSymbol(TGeometry* Point2, int32_t Znacka);
  // The parallelogram around the glyph as InterpretSymbol places it, and its
  // axis-parallel box (an empty rectangle for a symbol that cannot be drawn).
  void OpsanyKosodelnik(TGeometry* Point2, int32_t Znacka, TDoubleCoord& a, TDoubleCoord& b,
                        TDoubleCoord& c, TDoubleCoord& d);
  void OpsanyObdelnik(TGeometry* Point2, int32_t Znacka, TDoubleRect& R);

private:
  // Loads the symbol's font and fills TopText for a glyph at (X, Y) turned by
  // Uhel; the glyph's string, empty when nothing can be drawn.
  std::string priprav(double X, double Y, double Uhel, int32_t Znacka, TBGIFontFile*& entry);
  void nastavPero(TBGIFontFile* entry, const TColor* Barva);

  TBGISymbol* BGIS = nullptr;
  TBGIText* TopText = nullptr;
  TElementRef<TDevice> FDevice;
};

} // namespace kuv
