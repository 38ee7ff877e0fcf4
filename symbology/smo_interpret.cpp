// The renderer of the SMO map-sheet hierarchy.
#include "symbology/smo_interpret.h"

#include "drawing/canvas_device.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/graphics/canvas.h"

namespace kuv {

namespace {

// Draws map sheets as outlines in the colour of their series and writes their names once the view
// is close enough. The table ties a class name to a colour and a scale limit; Process takes the
// first row that fits the sheet and skips sheets outside the visible rectangle. The class tests
// and the table work with registered names, so this code does not need the sheet types themselves.
struct TSeriesStyle {
  const char* className;
  TColor color;
  double labelBelow; // the name is drawn when the device scale is below this
};

// Tested in this order: the first class the sheet belongs to decides.
constexpr TSeriesStyle kSeries[] = {
    {"TSMO_50", clBlack, 5000000}, {"TSMO_25", clBlue, 2500000}, {"TSMO_10", clRed, 1000000},
    {"TSMO_5", clGreen, 500000},   {"TSMO_2", clMaroon, 200000},
};

} // namespace

KUV_IMPLEMENT_CLASS(TSMO_Interpret, TRectInterpret, "SmoInterpret") {}

bool TSMO_Interpret::IsItsClass(TElement* element) {
  return InheritsFromRegistered(element, "TSMO_2");
}
bool TSMO_Interpret::QProcessBefore(TElement* element) {
  return InheritsFromRegistered(element, "TSMO_2");
}
// Also holds for a sheet that Process skips, so the sheets below it are still offered for drawing.
bool TSMO_Interpret::QGoInside(TElement*) { return true; }
bool TSMO_Interpret::CanUniGoInside(TElement*) { return false; }

void TSMO_Interpret::Process(TElement* element) {
  auto* sheet = As<TRectEntity>(element);
  TDevice* device = GetDevice();
  if (!sheet || !device || !device->GetProjection()) return;
  if (!sheet->IsOverRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY)) return;
  const TSeriesStyle* style = nullptr;
  // TSMO_2 is the base that IsItsClass asks for, so its row fits every sheet accepted there. It
  // has to stay last, or it would hide the others.
  for (const TSeriesStyle& series : kSeries)
    if (InheritsFromRegistered(sheet, series.className)) {
      style = &series;
      break;
    }
  if (!style) return;
  TPen pen;
  pen.Color = style->color;
  pen.Width = 1;
  pen.Style = psSolid;
  pen.Mode = pmCopy;
  device->SetPen(pen);
  TBrush brush = device->GetBrush() ? *device->GetBrush() : TBrush{};
  // Only the outline is wanted; a filled rectangle would cover the sheets and the map drawn before
  // it. The brush colour is kept.
  brush.Style = bsClear;
  device->SetBrush(brush);
  double minX, minY, maxX, maxY;
  sheet->GetExtent(minX, minY, maxX, maxY);
  device->Rectangle(minX, minY, maxX, maxY);
  TPageProjection* projection = device->GetProjection();
  // The limit itself is excluded: a TSMO_5 sheet is named at scale 499999 but not at 500000.
  if (projection->GetScale() >= style->labelBelow) return;
  TCanvasFont canvasFont;
  canvasFont.Name = "Arial";
  // The letters grow with the sheet, a seventh of its height on the device: 700 pixels give a font
  // height of 100.
  canvasFont.Height = projection->GetPageLengthVert1(sheet->GetHeight()) / 7;
  canvasFont.Color = device->GetFont() ? device->GetFont()->Color : clBlack;
  TCanvas* canvas = device->GetHandle();
  // Without a canvas the conversion assumes 96 pixels per inch.
  device->SetFont(FontValueOf(canvasFont, canvas ? canvas->PixelsPerInchY() : 96));
  device->TextOut(minX, maxY, sheet->GetName());
}

void RegisterSmoInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSMO_Interpret::StaticClass());
}

} // namespace kuv
