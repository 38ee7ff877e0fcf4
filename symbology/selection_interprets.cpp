// Renderers that mark selected things.
#include "symbology/selection_interprets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "symbology/area_parts.h"

namespace kuv {

namespace {

// Draws the marks of a selection: one renderer highlights a geometry with an inverting pen, the
// other puts grab handles round the rectangle of a page-layout marker. In both, the class tests
// decide what is drawn and what is walked into, and Process then draws on the current device. The
// highlight takes its marker sizes from Reset, so Reset must run on the device before Process and
// again after a change of scale. The handles are worked out in pixels at each drawing and need no
// such preparation.
const char* const unitName = "SelectionInterprets";

// A feature's geometry; any other element itself.
TElement* drawnGeometry(TElement* element) {
  // A feature that has no geometry yields null here, and QGoInside tests for that case separately.
  if (auto* feature = As<TGeometryElement>(element)) return feature->GetGeometry();
  return element;
}

bool isLineOrArea(TElement* element) {
  return As<TPolyLineElement>(element) || As<TAreaElement>(element);
}

} // namespace

// --- TSelectedGeometryInterpret ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectedGeometryInterpret, TRectInterpret, unitName) {
  using T = TSelectedGeometryInterpret;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
}

bool TSelectedGeometryInterpret::IsItsClass(TElement* element) {
  return As<TGeometry>(element) != nullptr;
}

bool TSelectedGeometryInterpret::QProcessBefore(TElement* element) {
  TElement* geometry = drawnGeometry(element);
  return isLineOrArea(geometry) || As<TPointElement>(geometry) || As<TTextElement>(geometry);
}

bool TSelectedGeometryInterpret::QGoInside(TElement* element) {
  // Process draws the geometry straight from its feature. Walking into the feature as well would
  // draw it a second time, and the inverting pen would wipe the highlight out.
  if (auto* feature = As<TGeometryElement>(element))
    if (feature->GetGeometry()) return false;
  // Lines and areas are entities too, but they are drawn whole, so their parts must not be
  // visited.
  return As<TEntity>(element) && !isLineOrArea(element);
}

bool TSelectedGeometryInterpret::CanUniGoInside(TElement*) { return false; }

void TSelectedGeometryInterpret::Reset(TDevice* aDevice) {
  TRectInterpret::Reset(aDevice);
  TPageProjection* projection = aDevice ? aDevice->GetProjection() : nullptr;
  // Without a projection both sizes are 0 and the marker squares shrink to a point.
  FSmallR = projection ? projection->GetModelLength(4) : 0;
  FBigR = projection ? projection->GetModelLength(4 + 2) : 0;
}

void TSelectedGeometryInterpret::setPen(TPenStyle style, int32_t width) {
  TPen pen;
  pen.Color = FColor;
  pen.Style = style;
  pen.Width = width;
  // The pen colour is combined with the picture by exclusive or, so a second identical pass
  // restores the pixels.
  pen.Mode = pmXor;
  GetDevice()->SetPen(pen);
}

void TSelectedGeometryInterpret::setBrush(TColor color, TBrushStyle style) {
  TBrush brush;
  brush.Color = color;
  brush.Style = style;
  GetDevice()->SetBrush(brush);
}

void TSelectedGeometryInterpret::markerSquare(double x, double y, double r) {
  TDevice* device = GetDevice();
  // The pen is changed here and not put back; a caller that goes on with another line style has to
  // set its own pen again.
  setPen(psSolid, 1);
  device->MoveTo(x + r, y + r);
  device->LineTo(x - r, y + r);
  device->LineTo(x - r, y - r);
  device->LineTo(x + r, y - r);
  device->LineTo(x + r, y + r);
  // The pen position returns to the centre, which is where drawPolyline starts its next segment.
  device->MoveTo(x, y);
}

void TSelectedGeometryInterpret::drawPolyline(TPolyElement* line) {
  setPen(psSolid, 1);
  setBrush(clWhite, bsSolid);
  const int32_t count = line->GetCoordsCount();
  // A line of fewer than two vertices gets no mark at all, not even a square.
  if (count < 2) return;
  markerSquare(line->GetX(0), line->GetY(0), FBigR);
  for (int i = 1; i < count; ++i) {
    // Set anew for each segment, because markerSquare has just left a thin solid pen. A line of
    // three vertices gives a large square, then twice a dotted segment with a small square at its
    // end.
    setPen(psDot, 3);
    GetDevice()->LineTo(line->GetX(i), line->GetY(i));
    markerSquare(line->GetX(i), line->GetY(i), FSmallR);
  }
}

void TSelectedGeometryInterpret::Process(TElement* element) {
  TDevice* device = GetDevice();
  if (!device) return;
  // Exclusive or with 0 changes no pixel, so an unset colour would give an invisible highlight.
  if (FColor == 0) FColor = clSilver;
  TElement* geometry = drawnGeometry(element);
  if (auto* line = As<TPolyLineElement>(geometry)) {
    drawPolyline(line);
  } else if (As<TAreaElement>(geometry)) {
    // Each part is drawn by its own call, with a hatched brush that lets the picture show between
    // the strokes.
    forEachArea(geometry, [&](TAreaElement* part) {
      const TPlainArea plain(part);
      setBrush(FColor, bsFDiagonal);
      setPen(psSolid, 3);
      device->PolyPolygon(plain.Get());
    });
  } else if (auto* point = As<TPointElement>(geometry)) {
    setPen(psSolid, 3);
    setBrush(clWhite, bsSolid);
    const double x = point->GetAbsRefX(), y = point->GetAbsRefY();
    // The arms reach 2 * FBigR, that is 12 pixels, from the point and so end on the sides of the
    // outer square; the inner square has half that size.
    device->MoveTo(x - 2 * FBigR, y);
    device->LineTo(x + 2 * FBigR, y);
    device->MoveTo(x, y - 2 * FBigR);
    device->LineTo(x, y + 2 * FBigR);
    markerSquare(x, y, FBigR);
    markerSquare(x, y, 2 * FBigR);
  } else if (auto* text = As<TTextElement>(geometry)) {
    setPen(psSolid, 3);
    setBrush(clWhite, bsSolid);
    // The frame follows the extent of the text and its sides are parallel to the axes, also when
    // the text itself is rotated.
    const double minX = text->GetMinX(), minY = text->GetMinY();
    const double maxX = text->GetMaxX(), maxY = text->GetMaxY();
    device->MoveTo(minX, minY);
    device->LineTo(maxX, minY);
    device->LineTo(maxX, maxY);
    device->LineTo(minX, maxY);
    device->LineTo(minX, minY);
    // The corner squares come after the frame, since markerSquare replaces the wide pen with a
    // thin one.
    markerSquare(minX, minY, FSmallR);
    markerSquare(maxX, minY, FSmallR);
    markerSquare(maxX, maxY, FSmallR);
    markerSquare(minX, maxY, FSmallR);
  }
}

// --- TSelectedElementInterpret ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectedElementInterpret, TRectInterpret, unitName) {}

bool TSelectedElementInterpret::IsItsClass(TElement* element) {
  return As<TSelectedElement>(element) != nullptr;
}

bool TSelectedElementInterpret::QProcessBefore(TElement* element) {
  return As<TSelectedElement>(element) != nullptr;
}

bool TSelectedElementInterpret::QGoInside(TElement*) { return false; }

void TSelectedElementInterpret::Process(TElement* element) {
  auto* selected = As<TSelectedElement>(element);
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // The handles are computed through the projection, so without one nothing is drawn.
  if (!selected || !projection) return;
  TPen pen;
  pen.Color = clGray;
  pen.Style = psSolid;
  pen.Width = 1;
  pen.Mode = pmCopy;
  device->SetPen(pen);
  TBrush brush;
  brush.Color = clBlack;
  brush.Style = bsSolid;
  device->SetBrush(brush);
  const TRect r = projection->GetPageRect(selected->GetMinX(), selected->GetMinY(),
                                          selected->GetMaxX(), selected->GetMaxY());
  // Whole-number halving rounds towards the left edge: from 10 to 21 the middle is 10 + 11 / 2 =
  // 15.
  const int32_t midX = r.Left + (r.Right - r.Left) / 2;
  const int32_t midY = r.Top + (r.Bottom - r.Top) / 2;
  const TPoint handles[] = {{r.Left, r.Top},     {r.Right, r.Top}, {r.Left, r.Bottom},
                            {r.Right, r.Bottom}, {midX, r.Top},    {midX, r.Bottom},
                            {r.Left, midY},      {r.Right, midY}};
  // The squares are given in pixels: their model corners fall back on those
  // pixels on the device.
  for (const TPoint& p : handles)
    device->Rectangle(projection->GetModelX(p.X - 5), projection->GetModelY(p.Y - 5),
                      projection->GetModelX(p.X + 5), projection->GetModelY(p.Y + 5));
}

void RegisterSelectionInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSelectedGeometryInterpret::StaticClass());
}

} // namespace kuv
