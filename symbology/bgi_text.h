// The elements a stroke font measures and draws: the DireD attributes of an object, its
// enclosing rectangle, and the settings of one text.
#pragma once

#include "geometry/coordinates.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <string>

namespace kuv {

// Text attributes, a set stored in one byte. The font reads only T30 (sizes
// follow the size mode) and txtZmena (changed by hand: the style of its kind
// is not applied); the other two are carried unchanged.
using TTextAtrib = uint8_t;
enum : uint8_t { ZrusenT = 1, OkT = 2, txtZmena = 4, T30 = 8 };

// A point with the DireD attributes of the object it stands for.
class TBGIBaseElement : public T2DCoordinate {
  KUV_CLASS(TBGIBaseElement)
public:
  int32_t Cislo = 0;    // number of the object
  int16_t Druh = 0;     // kind code, selects the text style
  int16_t Barva = 0;    // colour code
  int16_t Znacka = 0;   // symbol code; for a text the line type of its style
  uint8_t Presnost = 0; // accuracy class
};

// A BGI element with the rectangle that encloses it, which it owns.
class TRectBGIElement : public TBGIBaseElement {
  KUV_CLASS(TRectBGIElement)
public:
  ~TRectBGIElement() override;

  // The rectangle widened by 10 model units on every side.
  TDoubleRect GetRegion() override;
  // The rectangle, created empty on first use.
  virtual TRectangle* GetRect();
  // Frees the present rectangle and takes the given one over.
  void SetRect(TRectangle* value);
  // Whether the rectangle lies wholly inside the region, edges included.
  bool IsInRegion(double MinX, double MinY, double MaxX, double MaxY);
  // Whether the rectangle and the region overlap; touching edges count.
  bool IsOverRegion(double MinX, double MinY, double MaxX, double MaxY);

protected:
  TRectangle* FRect = nullptr;
};

// The settings of one text: what to draw, where, how large, turned and
// slanted how. The rectangle holds the box around the text once a font has
// computed it.
class TBGIText : public TRectBGIElement {
  KUV_CLASS(TBGIText)
public:
  ~TBGIText() override;

  TCodePage GetCodePage() const { return FCodePage; }
  void SetCodePage(TCodePage value) { FCodePage = value; }
  // The start point (left end of the base line), created at (0, 0) on first
  // read; writing frees the present point and takes the given one over.
  TCoordinate* GetVychoziBod();
  void SetVychoziBod(TCoordinate* value);
  // The sentence as 8-bit bytes of the code page.
  const std::string& GetVeta() const { return FVeta; }
  void SetVeta(const std::string& value) { FVeta = value; }

  TCodePage FCodePage = TCodePage::cpIBM;
  TCoordinate* FVychoziBod = nullptr;
  std::string FVeta;
  uint8_t Font = 0;     // stroke-font type; 0 and unknown numbers: the simplex font
  double Vyska = 0;     // height, in the unit of the size mode
  double KoefSirky = 0; // horizontal scale of the letters against their height scale
  double Smer = 0;      // direction of the base line, radians counter-clockwise
  double Sklon = 0;     // slant of the letters, radians
  double Rozestupy = 0; // spacing added after every letter, in the unit of the height
  TTextAtrib Atributy = 0;
  // 0 typographic points on paper at the drawing scale, 1 metres in the
  // model, 2 millimetres on paper at the symbol scale.
  uint8_t RezimTextu = 0;
};

} // namespace kuv
