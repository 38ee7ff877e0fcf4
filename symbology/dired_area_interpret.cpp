// The DireD area renderer.
#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "symbology/area_symbols.h"
#include "symbology/color_palette.h"
#include "symbology/dired_features.h"
#include "symbology/dired_interprets.h"
#include "symbology/symbol_files.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

namespace kuv {

namespace {

// Renders area features in one pass over a drawing. Reset binds the renderer to a device and loads
// a fresh hatch library. A layer collection met on the way is not drawn, but leaves its colour and
// symbol overrides in the inherited fields, so it has to come before its features. QProcessBefore
// then drops features that are tiny or out of view, and Process fills the rest with a flat colour,
// a hatch or an outlined solid. The library lives until the next Reset, Close or destruction.
bool touches(TRectEntity* e, const TDoubleRect& r) {
  return e->GetMinX() <= r.MaxX && e->GetMaxX() >= r.MinX && e->GetMinY() <= r.MaxY &&
         e->GetMaxY() >= r.MinY;
}

bool isAreaLayer(TElement* element) {
  return element && element->InheritsFrom(&TAreaCollection::StaticClass());
}

} // namespace

KUV_IMPLEMENT_CLASS(TInterpretTopPloch, TInterpretTopObject, "DiredInterprets") {
  using T = TInterpretTopPloch;
  // Read-only and not stored, since Reset rebuilds the library from the symbol file.
  b.Object<TPlosneZnacky, &T::GetPlosneZnacky, nullptr>("PlosneZnacky").Stored(false);
}

TInterpretTopPloch::~TInterpretTopPloch() { freeLibrary(); }

void TInterpretTopPloch::freeLibrary() {
  // The member is cleared before the delete, so it never points at a half-destroyed library and a
  // repeated call deletes null.
  TPlosneZnacky* library = PlosneZnacky;
  PlosneZnacky = nullptr;
  delete library;
}

bool TInterpretTopPloch::IsItsClass(TElement* element) {
  return isAreaLayer(element) || isFeature(element, kDiredAreaClass);
}

bool TInterpretTopPloch::QGoInside(TElement*) { return false; }

bool TInterpretTopPloch::CanUniGoInside(TElement* element) {
  // Layers whose box merely touches the rectangle's edge are still entered, as the comparisons are
  // inclusive.
  if (!isAreaLayer(element)) return false;
  return FNoRect || touches(static_cast<TRectEntity*>(element), FRect);
}

bool TInterpretTopPloch::QProcessBefore(TElement* element) {
  if (takeLayer(element, TAreaCollection::StaticClass())) return false;
  if (!isFeature(element, kDiredAreaClass)) return false;
  auto* feature = As<TGeometryElement>(element);
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!geometry) return false;
  try {
    TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr;
    // An area is skipped when its longer side is shorter than three pixels. If three pixels
    // measure 6 model units, a 5 by 4 area is dropped while a 6 by 1 strip is kept. Without a
    // projection the limit is 0.
    const double threePixels = projection ? projection->GetModelLength(3) : 0;
    const double side = std::max(geometry->GetMaxX() - geometry->GetMinX(),
                                 geometry->GetMaxY() - geometry->GetMinY());
    if (threePixels > side) return false;
  } catch (const std::exception&) {
    return false;
  }
  try {
    return touches(feature, FRect) || FNoRect;
  } catch (const std::exception&) {
    // If the bounds cannot be obtained, the feature is drawn only when no rectangle restricts the
    // pass.
    return FNoRect;
  }
}

void TInterpretTopPloch::Process(TElement* element) {
  if (!isFeature(element, kDiredAreaClass)) {
    TInterpretTopObject::Process(element);
    return;
  }
  TDevice* device = GetDevice();
  auto* feature = As<TGeometryElement>(element);
  if (!device || !feature) return;
  // Declared outside the try block so that the delete at the end also runs after an exception; it
  // stays null unless the geometry is converted.
  TAreaElement* copy = nullptr;
  try {
    TGeometry* g = feature->GetGeometry();
    if (!g) return;
    const TDiredFeatureFields f = ReadDiredFeatureFields(element);
    int32_t s = f.Znacka;
    const int16_t k = f.Barva;
    const bool fromChain = As<TPolyLineAreaElement>(g) != nullptr;
    if (fromChain) g = copy = static_cast<TPolyLineAreaElement*>(g)->CreateAreaElement();
    TBrush brush;
    brush.Style = bsSolid;
    if (FUseSymbol) s = FSymbol;
    TPen pen;
    if (const TPen* present = device->GetPen()) pen = *present;
    // The layer colour is tested before the symbol code, so it replaces hatches too and fills even
    // an area whose code is 0.
    if (FUseColor) {
      brush.Color = static_cast<TColor>(FColor);
      device->SetBrush(brush);
      pen.Style = psClear;
      device->SetPen(pen);
      device->PolyPolygon(g);
    } else if (s > 999) {
      auto* area = As<TAreaElement>(g);
      // Holes get no hatch. A code such as 1000 that has no symbol, or no library to look in,
      // draws nothing; it does not fall back to a solid fill.
      TPlosnaZnacka* symbol = PlosneZnacky && !(area && area->GetIsHole())
                                  ? PlosneZnacky->VratZnackuDleKodu(s)
                                  : nullptr;
      if (symbol) {
        symbol->SetExternalColor(static_cast<int32_t>(ColorCodeToColor(k)));
        TBodL* coords = nullptr;
        int32_t* lengths = nullptr;
        int32_t size = 0, rings = 0;
        device->PrepareForPolyPolygon(g, coords, lengths, size, rings);
        // The two buffers belong to this block and are released with free, even when the hatching
        // throws.
        const std::unique_ptr<TBodL, decltype(&std::free)> coordsHeld(coords, &std::free);
        const std::unique_ptr<int32_t, decltype(&std::free)> lengthsHeld(lengths, &std::free);
        if (coords && lengths && rings > 0)
          symbol->VyplnPlochu(device, &coords->X, lengths, rings, g->GetMinX(), g->GetMaxY());
      }
    } else if (s > 0) {
      brush.Color = ColorCodeToColor(k);
      device->SetBrush(brush);
      pen.Color = clBlack;
      pen.Width = 1;
      // An area built from a chain of lines is filled without an outline; other areas get the
      // black one.
      pen.Style = fromChain ? psClear : psSolid;
      device->SetPen(pen);
      device->PolyPolygon(g);
    }
  } catch (const std::exception&) {
  }
  delete copy;
}

void TInterpretTopPloch::Reset(TDevice* aDevice) {
  TRectInterpret::Reset(aDevice);
  // The old library has to go before the pointer is overwritten. Should loading throw, the pointer
  // stays null and Process just skips the hatches.
  freeLibrary();
  PlosneZnacky = TPlosneZnacky::CreateAll(SymbolFilePath("Srafy.txt"));
  PlosneZnacky->Device = GetDevice();
}

void TInterpretTopPloch::Close() {
  freeLibrary();
  TInterpretTopObject::Close();
}

} // namespace kuv
