// Renderers of features and bare geometries.
#include "symbology/geometry_interprets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "symbology/area_parts.h"
#include "symbology/area_symbols.h"
#include "symbology/color_palette.h"
#include "symbology/symbol_files.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

namespace kuv {

namespace {

// The rectangles overlap; touching edges count.
bool touches(TRectEntity* e, const TDoubleRect& r) {
  // All four comparisons are inclusive, so a rectangle ending at X 10 still meets a clip starting
  // at X 10. An element without width or height, such as a level line, passes as well.
  return e->GetMinX() <= r.MaxX && e->GetMaxX() >= r.MinX && e->GetMinY() <= r.MaxY &&
         e->GetMaxY() >= r.MinY;
}

// The larger side of the element's rectangle.
double largerSide(TRectEntity* e) {
  // Taking the larger side keeps long thin shapes in the size tests: an area 100 by 0.1 counts as
  // 100 and is not dropped as too small.
  return std::max(e->GetMaxX() - e->GetMinX(), e->GetMaxY() - e->GetMinY());
}

// The model length of n pixels on the device (0 without a projection).
double modelLength(TDevice* device, int32_t n) {
  // The 0 without a device or projection switches the callers' size tests off, because no side is
  // smaller than 0.
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetModelLength(n) : 0;
}

// Replaces the whole brush; whatever is not set here keeps the defaults of TBrush, not the values
// of the device's present brush.
void setBrush(TDevice* device, TColor color, TBrushStyle style) {
  TBrush brush;
  brush.Color = color;
  brush.Style = style;
  device->SetBrush(brush);
}

// Unlike setBrush this starts from the device's present pen, so settings other than colour, style
// and width carry over from earlier drawing.
void setPen(TDevice* device, TColor color, TPenStyle style) {
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = color;
  pen.Style = style;
  pen.Width = 1;
  device->SetPen(pen);
}

// The registered class of that name, looked up until found.
const TClass* registeredClass(const char* name, const TClass*& cache) {
  // A failed lookup leaves the cache null and is tried again at the next call, so a class
  // registered later is still found. Once found, the class is kept for good.
  if (!cache) cache = GetRegisteredClass(name);
  return cache;
}

// An integer published property of the element; the fallback when it has
// none.
int32_t integerProperty(TElement* element, std::string_view name, int32_t fallback) {
  const TClass* cls = element->ClassType();
  const int index = cls->PropIndex(name);
  // PropIndex gives a negative index for an unknown name. A property without an ordinal getter, a
  // text for instance, also ends in the fallback.
  if (index < 0 || !cls->Prop(index).GetOrd) return fallback;
  return static_cast<int32_t>(cls->Prop(index).GetOrd(element));
}

} // namespace

// --- area features ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryAreaElementInterpret, TRectInterpret, "GeometryInterprets") {
  using T = TGeometryAreaElementInterpret;
  b.Boolean<&T::GetUseColor, &T::SetUseColor>("UseColor");
  b.Boolean<&T::GetUseSymbol, &T::SetUseSymbol>("UseSymbol");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Integer<&T::GetSymbol, &T::SetSymbol>("Symbol");
  // Without a setter the library can only be read through this property. It is not stored either,
  // since Reset builds it anew for each pass.
  b.Object<TPlosneZnacky, &T::GetPlosneZnacky, nullptr>("PlosneZnacky").Stored(false);
}

TGeometryAreaElementInterpret::~TGeometryAreaElementInterpret() { freeLibrary(); }

void TGeometryAreaElementInterpret::freeLibrary() {
  // The member is cleared before the delete, so it never points to a library being destroyed.
  // Without a library the delete does nothing, so Reset, Close and the destructor may call this in
  // any order.
  TPlosneZnacky* library = PlosneZnacky;
  PlosneZnacky = nullptr;
  delete library;
}

const TClass* TGeometryAreaElementInterpret::GetElementClass() {
  return &TGeometryElement::StaticClass();
}

// These fixed codes make the base class fill its features solid: symbol 1 falls in the range
// 1..999 and colour code 10 gives the fill.
int32_t TGeometryAreaElementInterpret::Get_Color(TElement*) { return 10; }
int32_t TGeometryAreaElementInterpret::Get_Symbol(TElement*) { return 1; }

bool TGeometryAreaElementInterpret::IsItsClass(TElement* element) {
  if (!element) return false;
  const TClass* cls = element->ClassType();
  // Layers are accepted beside the features because QProcessBefore has to see them to take over
  // their colour and symbol settings.
  return cls == &TAreaCollection::StaticClass() || cls == GetElementClass();
}

bool TGeometryAreaElementInterpret::QGoInside(TElement* element) {
  // Every entity is entered except the drawn feature class itself, whose parts Process reaches on
  // its own through forEachArea.
  return As<TEntity>(element) && element->ClassType() != GetElementClass();
}

bool TGeometryAreaElementInterpret::CanUniGoInside(TElement* element) {
  // The exact class test comes first; the cast below relies on it.
  if (!element || element->ClassType() != &TAreaCollection::StaticClass()) return false;
  return touches(static_cast<TAreaCollection*>(element), FRect);
}

bool TGeometryAreaElementInterpret::QProcessBefore(TElement* element) {
  try {
    if (!element) return false;
    const TClass* cls = element->ClassType();
    if (cls == &TAreaCollection::StaticClass()) {
      // A layer is not drawn: its four settings are copied over those of the renderer and false is
      // returned. Nothing puts the old values back, so they hold for all features met until the
      // next layer, and the result depends on the order of the walk.
      auto* layer = static_cast<TAreaCollection*>(element);
      FUseColor = layer->FUseColor;
      FColor = layer->FColor;
      FUseSymbol = layer->FUseSymbol;
      FSymbol = layer->FSymbol;
      return false;
    }
    if (cls != GetElementClass()) return false;
    auto* feature = As<TGeometryElement>(element);
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (!geometry) return false;
    // Drops geometries smaller than three pixels. If three pixels are 6 model units, a larger side
    // of 5 is left out and one of exactly 6 stays.
    if (modelLength(GetDevice(), 3) > largerSide(geometry)) return false;
    return touches(feature, FRect);
  } catch (const std::exception&) {
    // An element whose class, geometry or rectangle cannot be read counts as not drawable, so the
    // walk over the others goes on.
    return false;
  }
}

void TGeometryAreaElementInterpret::Process(TElement* element) {
  auto* feature = As<TGeometryElement>(element);
  if (!feature) return;
  // The codes are read once from the feature, so all its parts are drawn with the same colour and
  // symbol.
  const int32_t k = Get_Color(element), s = Get_Symbol(element);
  forEachArea(feature->GetGeometry(), [&](TAreaElement* area) { drawArea(area, k, s); });
}

void TGeometryAreaElementInterpret::drawArea(TAreaElement* area, int32_t k, int32_t s) {
  TDevice* device = GetDevice();
  if (!device) return;
  try {
    // The feature's rectangle was tested as a whole; a single part of it may still lie outside the
    // clip.
    if (!touches(area, FRect)) return;
    // The drawing below works on the area that plain hands out, so plain has to stay in scope
    // until the last use of a.
    const TPlainArea plain(area);
    TAreaElement* a = plain.Get();
    // The layer's symbol is put in before the choice below, so it goes through the same ranges:
    // 1200 hatches, 5 fills solid, 0 draws nothing. FUseColor is asked first and wins over any
    // symbol, even 0.
    if (FUseSymbol) s = FSymbol;
    if (FUseColor) {
      setBrush(device, static_cast<TColor>(FColor), bsSolid);
      setPen(device, clBlack, psClear);
      device->PolyPolygon(a);
    } else if (s >= 1000) {
      // The hole test asks the area itself, not its plain form. Without a library, before Reset or
      // after Close, hatched areas are skipped while solid fills still work.
      if (area->GetIsHole() || !PlosneZnacky) return;
      TPlosnaZnacka* symbol = PlosneZnacky->VratZnackuDleKodu(s);
      if (!symbol) return;
      // The colour is set before each fill, because the symbol belongs to the library and may have
      // served a feature of another colour. It comes from the feature's code even when the layer
      // replaced the symbol.
      symbol->SetExternalColor(static_cast<int32_t>(ColorCodeToColor(static_cast<int16_t>(k))));
      TBodL* coords = nullptr;
      int32_t* lengths = nullptr;
      int32_t size = 0, rings = 0;
      device->PrepareForPolyPolygon(a, coords, lengths, size, rings);
      // The two arrays now belong to this method and are released with free, not delete. Holding
      // them at once covers the early return below as well as an exception from the fill.
      const std::unique_ptr<TBodL, decltype(&std::free)> coordsHeld(coords, &std::free);
      const std::unique_ptr<int32_t, decltype(&std::free)> lengthsHeld(lengths, &std::free);
      if (!coords || !lengths || rings <= 0) return;
      symbol->VyplnPlochu(device, &coords->X, lengths, rings, a->GetMinX(), a->GetMaxY());
    } else if (s > 0) {
      // Within 1..999 the symbol's value makes no difference to the look; only the colour code
      // does. An area that came from a chain gets no outline.
      setBrush(device, ColorCodeToColor(static_cast<int16_t>(k)), bsSolid);
      setPen(device, clBlack, plain.FromChain() ? psClear : psSolid);
      device->PolyPolygon(a);
    }
  } catch (const std::exception&) {
  }
}

void TGeometryAreaElementInterpret::Reset(TDevice* aDevice) {
  // The base class goes first, so that GetDevice below is asked after the change of device. The
  // old library is freed before the new one is made; if making it throws, the pointer stays null
  // and drawArea skips the hatching.
  TRectInterpret::Reset(aDevice);
  freeLibrary();
  PlosneZnacky = TPlosneZnacky::CreateAll(SymbolFilePath("Srafy.txt"));
  PlosneZnacky->Device = GetDevice();
}

void TGeometryAreaElementInterpret::Close() {
  // The library was given the device in Reset, so it goes before the base class closes.
  freeLibrary();
  TRectInterpret::Close();
}

void TGeometryAreaElementInterpret::ReadAllSymbols() {
  if (PlosneZnacky) PlosneZnacky->PridejVsechnyZnacky();
}

// The bodies reach the class name through the virtual elementClassName, so a descendant such as
// Tgis_LSInterpret changes only the name and keeps the rest. Each renderer caches the class found.
// A feature without the property Znacka gets symbol 0 and is not drawn, unless its layer sets a
// colour or symbol.
#define KUV_UNIT_INTERPRET_IMPLEMENTATION(Self)                                                    \
  KUV_IMPLEMENT_CLASS(Self, TGeometryAreaElementInterpret, "GeometryInterprets") {}                \
  const TClass* Self::GetElementClass() {                                                          \
    return registeredClass(elementClassName(), FElementClass);                                     \
  }                                                                                                \
  int32_t Self::Get_Color(TElement* Element) { return integerProperty(Element, "Barva", 0); }      \
  int32_t Self::Get_Symbol(TElement* Element) { return integerProperty(Element, "Znacka", 0); }

KUV_UNIT_INTERPRET_IMPLEMENTATION(Tgis_ForestUnitInterpret)
KUV_UNIT_INTERPRET_IMPLEMENTATION(Tgis_KatastralElementInterpret)
KUV_UNIT_INTERPRET_IMPLEMENTATION(TSHPAreaElementInterpret)

#undef KUV_UNIT_INTERPRET_IMPLEMENTATION

KUV_IMPLEMENT_CLASS(Tgis_LSInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_OddeleniInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupinaInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {
}
KUV_IMPLEMENT_CLASS(TSRFPlochaInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(TTezPlochaInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_LTInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_UserAreaElementInterpret, Tgis_ForestUnitInterpret, "GeometryInterprets") {
}
KUV_IMPLEMENT_CLASS(Tgis_KatastrInterpret, Tgis_KatastralElementInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_SkupinaParcelInterpret, Tgis_KatastralElementInterpret,
                    "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_ParcelaInterpret, Tgis_KatastralElementInterpret, "GeometryInterprets") {}
KUV_IMPLEMENT_CLASS(Tgis_ParcelaCastInterpret, Tgis_KatastralElementInterpret,
                    "GeometryInterprets") {}

// --- polylines ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineElementInterpret, TRectInterpret, "GeometryInterprets") {
  using T = TPolyLineElementInterpret;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<&T::GetLinePoints, &T::SetLinePoints>("LinePoints");
}

bool TPolyLineElementInterpret::IsItsClass(TElement* element) {
  // Descendants are accepted here, unlike the exact class test of the area feature renderer.
  return As<TPolyLineElement>(element) != nullptr;
}

bool TPolyLineElementInterpret::QGoInside(TElement*) { return false; }

bool TPolyLineElementInterpret::PassesOver(TElement* element) { return !QProcessBefore(element); }

bool TPolyLineElementInterpret::QProcessBefore(TElement* element) {
  try {
    auto* line = As<TPolyLineElement>(element);
    // Only the clip decides; there is no size test, so even a very short line goes on to Process.
    return line && touches(line, FRect);
  } catch (const std::exception&) {
    return false;
  }
}

void TPolyLineElementInterpret::Process(TElement* element) {
  auto* line = As<TPolyLineElement>(element);
  TDevice* device = GetDevice();
  if (!line || !device) return;
  const int32_t n = line->GetCoordsCount();
  setPen(device, static_cast<TColor>(FColor), psSolid);
  // The first vertex only moves the pen and each later one draws: three vertices give two
  // segments, a single one gives no line.
  for (int32_t i = 0; i < n; ++i) {
    T2DCoordinate* vertex = line->GetCoordElement(i);
    if (!vertex) continue;
    if (i == 0)
      device->MoveTo(vertex->GetX(), vertex->GetY());
    else
      device->LineTo(vertex->GetX(), vertex->GetY());
  }
  // The vertex squares are drawn in a second pass so that they lie over the finished line; the
  // clear brush leaves the line visible inside them.
  if (!FShowPoints) return;
  setPen(device, clRed, psSolid);
  setBrush(device, clWhite, bsClear);
  // Converting from pixels keeps the squares the same size on the device at every scale.
  const double h = modelLength(device, 3);
  for (int32_t i = 0; i < n; ++i) {
    T2DCoordinate* vertex = line->GetCoordElement(i);
    if (!vertex) continue;
    // The first vertex gets a larger square, which shows where the line starts: with h = 2 its
    // side is 6, that of the others 4.
    const double half = i == 0 ? 1.5 * h : h;
    device->Rectangle(vertex->GetX() - half, vertex->GetY() - half, vertex->GetX() + half,
                      vertex->GetY() + half);
  }
}

// --- area geometries ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAreaElementInterpret, TRectInterpret, "GeometryInterprets") {
  using T = TAreaElementInterpret;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Integer<&T::GetMultiColor, &T::SetMultiColor>("MultiColor");
}

bool TAreaElementInterpret::IsItsClass(TElement* element) {
  return As<TAreaElement>(element) != nullptr;
}

bool TAreaElementInterpret::QGoInside(TElement*) { return false; }

bool TAreaElementInterpret::PassesOver(TElement* element) { return !QProcessBefore(element); }

bool TAreaElementInterpret::QProcessBefore(TElement* element) {
  try {
    auto* area = As<TAreaElement>(element);
    // The limit is the same as for features: a larger side of exactly three pixels is still drawn.
    return area && largerSide(area) >= modelLength(GetDevice(), 3) && touches(area, FRect);
  } catch (const std::exception&) {
    return false;
  }
}

void TAreaElementInterpret::Process(TElement* element) {
  TDevice* device = GetDevice();
  if (!device || !As<TAreaElement>(element)) return;
  // The class is asked of the whole element before the walk, because the parts arrive one by one
  // as plain areas. The test is exact, so a descendant of TMultiAreaElement is drawn in FColor.
  const bool multi = element->ClassType() == &TMultiAreaElement::StaticClass();
  const TColor color = static_cast<TColor>(multi ? FMultiColor : FColor);
  forEachArea(element, [&](TAreaElement* area) {
    // The try stands inside the walk, so a part that fails does not stop the parts after it.
    try {
      TCoordinate* reference = area->GetRefCoords();
      const double x = reference ? reference->GetX() : 0, y = reference ? reference->GetY() : 0;
      const TPlainArea plain(area);
      setBrush(device, color, bsSolid);
      setPen(device, clBlack, psSolid);
      device->PolyPolygon(plain.Get());
      // The cross follows the fill, which would otherwise cover it. Its arms are 5 model units
      // long, not pixels, so it grows and shrinks with the view: a reference point at (100, 200)
      // gives lines from X 95 to 105 and from Y 195 to 205.
      setPen(device, clRed, psSolid);
      device->MoveTo(x - 5, y);
      device->LineTo(x + 5, y);
      device->MoveTo(x, y - 5);
      device->LineTo(x, y + 5);
    } catch (const std::exception&) {
    }
  });
}

KUV_IMPLEMENT_CLASS(TAreaAsLineInterpret, TAreaElementInterpret, "GeometryInterprets") {}

// The size and clip tests are inherited; only the drawing differs. FMultiColor is not used, so
// multi-part areas are outlined in FColor too.
void TAreaAsLineInterpret::Process(TElement* element) {
  TDevice* device = GetDevice();
  if (!device || !As<TAreaElement>(element)) return;
  forEachArea(element, [&](TAreaElement* area) {
    try {
      const TPlainArea plain(area);
      // The clear brush leaves whatever was drawn beneath the area visible.
      setBrush(device, clWhite, bsClear);
      setPen(device, static_cast<TColor>(FColor), psSolid);
      device->PolyPolygon(plain.Get());
    } catch (const std::exception&) {
    }
  });
}

void RegisterGeometryInterpretClasses() {
  static bool done = false;
  // Later calls return here, so each class is handed to RegisterElementClass once.
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGeometryAreaElementInterpret::StaticClass(), &Tgis_LSInterpret::StaticClass(),
        &Tgis_OddeleniInterpret::StaticClass(), &Tgis_PorostInterpret::StaticClass(),
        &Tgis_PorostniSkupinaInterpret::StaticClass(), &TSRFPlochaInterpret::StaticClass(),
        &TTezPlochaInterpret::StaticClass(), &Tgis_LTInterpret::StaticClass(),
        &Tgis_UserAreaElementInterpret::StaticClass(), &Tgis_KatastrInterpret::StaticClass(),
        &Tgis_SkupinaParcelInterpret::StaticClass(), &Tgis_ParcelaInterpret::StaticClass(),
        &Tgis_ParcelaCastInterpret::StaticClass(), &TPolyLineElementInterpret::StaticClass(),
        &TAreaElementInterpret::StaticClass(), &TAreaAsLineInterpret::StaticClass(),
        &TSHPAreaElementInterpret::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
