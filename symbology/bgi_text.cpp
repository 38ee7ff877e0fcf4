// The elements a stroke font measures and draws: the DireD attributes of an object, its
// enclosing rectangle, and the settings of one text.
#include "symbology/bgi_text.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TBGIBaseElement, T2DCoordinate, "BGIFont") {
  using T = TBGIBaseElement;
  b.FieldInteger<&T::Cislo>("Cislo");
  b.FieldInteger<&T::Druh>("Druh", TOrdType::otSWord);
  b.FieldInteger<&T::Barva>("Barva", TOrdType::otSWord);
  b.FieldInteger<&T::Znacka>("Znacka", TOrdType::otSWord);
  b.FieldInteger<&T::Presnost>("Presnost", TOrdType::otUByte);
}

KUV_IMPLEMENT_CLASS(TRectBGIElement, TBGIBaseElement, "BGIFont") {}

TRectBGIElement::~TRectBGIElement() { delete FRect; }

TDoubleRect TRectBGIElement::GetRegion() { return GetRect()->AsDoubleRect(); }

TRectangle* TRectBGIElement::GetRect() {
  // Created on demand, so the region methods can use the result without a null check.
  if (!FRect) FRect = new TRectangle;
  return FRect;
}

void TRectBGIElement::SetRect(TRectangle* value) {
  // Setting the rectangle already held must not free it. A null value drops the present one, and
  // the next GetRect creates an empty one.
  if (value == FRect) return;
  delete FRect;
  FRect = value;
}

bool TRectBGIElement::IsInRegion(double MinX, double MinY, double MaxX, double MaxY) {
  double minX, minY, maxX, maxY;
  GetRect()->GetExtent(minX, minY, maxX, maxY);
  return minX >= MinX && maxX <= MaxX && minY >= MinY && maxY <= MaxY;
}

bool TRectBGIElement::IsOverRegion(double MinX, double MinY, double MaxX, double MaxY) {
  double minX, minY, maxX, maxY;
  GetRect()->GetExtent(minX, minY, maxX, maxY);
  // Overlap needs both axes to meet: extents 0 to 10 and 10 to 20 share an edge and count, 0 to 10
  // and 11 to 20 do not.
  return minX <= MaxX && maxX >= MinX && minY <= MaxY && maxY >= MinY;
}

KUV_IMPLEMENT_CLASS(TBGIText, TRectBGIElement, "BGIFont") {
  using T = TBGIText;
  b.FieldEnumeration<&T::FCodePage>("CodePage", &CodePageNames());
  b.FieldString<&T::FVeta>("Veta", tkLString);
}

// Frees only the start point; the rectangle is freed by the base class.
TBGIText::~TBGIText() { delete FVychoziBod; }

TCoordinate* TBGIText::GetVychoziBod() {
  if (!FVychoziBod) FVychoziBod = new T2DCoordinate;
  return FVychoziBod;
}

void TBGIText::SetVychoziBod(TCoordinate* value) {
  // Same ownership rule as SetRect: the point already held is kept, otherwise the old one is freed
  // first.
  if (value == FVychoziBod) return;
  delete FVychoziBod;
  FVychoziBod = value;
}

} // namespace kuv
