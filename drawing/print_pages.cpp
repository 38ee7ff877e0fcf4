/*
 * Lays a grid of page rectangles over a desktop, row by row from its minimum corner, so that the
 * printed sheets cover it. The setters for desktop, scale, overlap and centring end in
 * LayoutPages, which drops the old pages and computes the grid anew from the stored values. The
 * device and the multi-page flag are merely stored, so they must be set before the call that
 * triggers the layout. Sheet counts stay doubles until checked, so that a NaN, infinite or
 * oversized count is turned down before it becomes an integer.
 */
#include "drawing/print_pages.h"

#include "drawing/desktop.h"
#include "drawing/device.h"
#include "geometry/coordinates.h"
#include "geometry/page_layout.h"
#include "platform/clamped_int.h"
#include "platform/graphic_objects.h"

#include <cmath>

namespace kuv {

KUV_IMPLEMENT_CLASS(TPrintPages, TRectEntity, "PrintPages") {}

void TPrintPages::SetDesktop(TDesktop* value) {
  FDesktop = value;
  LayoutPages();
}

double TPrintPages::GetScale() {
  // Repairs the stored value on reading, which is why LayoutPages goes through this getter and not
  // the field.
  if (FScale <= 0) FScale = 1;
  return FScale;
}

void TPrintPages::SetScale(double value) {
  FScale = value;
  LayoutPages();
}

TRectEntity* TPrintPages::GetPages() {
  if (!FPages.Get()) {
    auto* pages = new TRectEntity;
    FPages = pages;
    AddElement(pages);
  }
  return FPages.Get();
}

void TPrintPages::SetPages(TRectEntity* value) {
  // Setting the current holder again must not free it.
  if (TRectEntity* previous = FPages.Get(); previous && previous != value) FreeElement(previous);
  FPages = value;
  if (value && IndexOf(value) < 0) AddElement(value);
}

void TPrintPages::SetOverlap(double value) {
  FOverlap = value;
  LayoutPages();
}

void TPrintPages::SetCentering(bool value) {
  if (value == FCentering) return;
  FCentering = value;
  LayoutPages();
}

int32_t TPrintPages::GetPagesCount() { return GetPages()->GetCount(); }

TDrawRectangle* TPrintPages::GetPrintPage(int32_t aIndex) {
  TRectEntity* pages = GetPages();
  if (aIndex < 0 || aIndex >= pages->GetCount()) return nullptr;
  return As<TDrawRectangle>(pages->At(aIndex));
}

void TPrintPages::AddPage(TDrawRectangle* aElement) {
  GetPages()->AddAndUpdateRect(aElement);
  UpdateRect(aElement);
}

void TPrintPages::FreePages() { GetPages()->FreeAll(); }

void TPrintPages::CenterPages() {
  TDesktop* desktop = FDesktop.Get();
  if (!desktop) return;
  const double dx = desktop->GetCenterX() - GetCenterX();
  const double dy = desktop->GetCenterY() - GetCenterY();
  TRectEntity* pages = GetPages();
  for (int i = 0; i < pages->GetCount(); ++i)
    if (auto* page = As<TRectEntity>(pages->At(i))) page->Move(dx, dy);
  // Inner extent before the outer one: the pages have moved, and this element's rectangle spans
  // them through the holder.
  pages->ResetAndUpdate();
  ResetAndUpdate();
}

double SheetsToCover(double length, double step, double tolerance) {
  const double ratio = length / step;
  if (ratio != ratio) return ratio;
  if (!(ratio > 0)) return 0;
  // With a tolerance of 0.001, a ratio of 2.5 gives 3 and 2.0005 gives 2. An infinite ratio comes
  // back infinite, because infinity minus infinity is NaN and the comparison below fails.
  double count = std::trunc(ratio);
  if (ratio - count > tolerance) ++count;
  return count;
}

std::string SheetCountRefusal(double columns, double rows, const std::string& what) {
  if (!std::isfinite(columns) || !std::isfinite(rows)) return "Počet " + what + " nelze určit";
  // The product alone would let 20000 columns by 0 rows pass, since it is 0.
  if (columns > kMaxSheets || rows > kMaxSheets || columns * rows > kMaxSheets)
    return "Počet " + what + " by byl větší než " + std::to_string(kMaxSheets);
  return {};
}

void TPrintPages::LayoutPages() {
  if (TRectEntity* pages = FPages.Get()) {
    FPages = nullptr;
    FreeElement(pages);
  }
  // AddPage grows the extent and cannot shrink it, so the old one has to go first.
  GetRect()->Reset();
  FRowNo = FColNo = 0;
  FLayoutError.clear();
  TDesktop* desktop = FDesktop.Get();
  TDevice* device = FPrintDevice.Get();
  const double scale = GetScale();
  if (!desktop || scale == 0 || !device) return;
  const double stepX = (device->GetRealWidth() - FOverlap) * scale;
  const double stepY = (device->GetRealHeight() - FOverlap) * scale;
  // A page no larger than the overlap (or a device without a page) covers
  // nothing new: there is no tiling.
  if (!(stepX > 0) || !(stepY > 0)) return;
  if (FMultiPage) {
    FRowNo = FColNo = 1;
  } else {
    const double cols = SheetsToCover(desktop->GetWidth(), stepX, 0.001);
    const double rows = SheetsToCover(desktop->GetHeight(), stepY, 0.001);
    FLayoutError = SheetCountRefusal(cols, rows, "stránek");
    if (!FLayoutError.empty()) return;
    FColNo = TruncClamped<int32_t>(cols);
    FRowNo = TruncClamped<int32_t>(rows);
  }
  double y = desktop->GetMinY();
  for (int32_t r = 0; r < FRowNo; ++r) {
    double x = desktop->GetMinX();
    for (int32_t c = 0; c < FColNo; ++c) {
      auto* page = new TDrawRectangle;
      page->FPenColor = clBlack;
      page->FPenStyle = psSolid;
      page->FBrushStyle = bsSolid;
      page->FBrushColor = clWhite;
      // Neighbours share a strip as wide as FOverlap: at scale 1, with a device 200 wide, an
      // overlap of 10 and x = 0, the first two pages span -10 to 190 and 180 to 380.
      page->SetByDoubleRect({x - FOverlap, y - FOverlap, x + stepX, y + stepY});
      AddPage(page);
      x += stepX;
    }
    y += stepY;
  }
  if (FCentering) CenterPages();
}

} // namespace kuv
