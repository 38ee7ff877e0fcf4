// The pieces renderers draw an area by: the parts of a multi-part area, and a plain copy of an
// area made of polylines.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"

namespace kuv {

// A polyline area is drawn through a plain copy, freed with the holder.
class TPlainArea {
public:
  explicit TPlainArea(TAreaElement* area) : FArea(area) {
    if (auto* chain = As<TPolyLineAreaElement>(area)) FArea = FCopy = chain->CreateAreaElement();
  }
  ~TPlainArea() { delete FCopy; }
  TPlainArea(const TPlainArea&) = delete;
  TPlainArea& operator=(const TPlainArea&) = delete;
  TAreaElement* Get() const { return FArea; }
  bool FromChain() const { return FCopy != nullptr; }

private:
  TAreaElement* FArea;
  TAreaElement* FCopy = nullptr;
};

// Calls draw for each part of a multi-part area (exactly that class), else
// for the area itself.
template <class Draw> void forEachArea(TElement* geometry, Draw draw) {
  if (geometry && geometry->ClassType() == &TMultiAreaElement::StaticClass()) {
    auto* multi = static_cast<TMultiAreaElement*>(geometry);
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TAreaElement>(multi->Get(i))) draw(part);
  } else if (auto* area = As<TAreaElement>(geometry)) {
    draw(area);
  }
}

} // namespace kuv
