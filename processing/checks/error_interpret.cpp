// The renderer of error elements.
#include "processing/checks/error_interpret.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/graphic_objects.h"
#include "processing/checks/check_framework.h"
#include "symbology/area_parts.h"

namespace kuv {

namespace {

// Draws an error element in three layers: its shape in the signal colour, a red square at the
// error position, and last a red dotted frame round the extent. Reset must run first, because it
// turns the pixel sizes of the marks into the model lengths that Process and DrawSquare work with.
// The traversal answers let a walk pass through other elements and stop at error elements, which
// are processed whole. The drawing steps share the device's pen, brush and current position, so
// their order matters.
void setPen(TDevice* device, TColor color, TPenStyle style, int32_t width) {
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = color;
  pen.Style = style;
  pen.Width = width;
  device->SetPen(pen);
}

// Starts from a default brush, unlike setPen, which carries over the other attributes of the
// device's present pen.
void setBrush(TDevice* device, TColor color, TBrushStyle style) {
  TBrush brush;
  brush.Color = color;
  brush.Style = style;
  device->SetBrush(brush);
}

} // namespace

KUV_IMPLEMENT_CLASS(TErrorGeometryElementInterpret, TRectInterpret, "ErrorInterpret") {
  using T = TErrorGeometryElementInterpret;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
}

bool TErrorGeometryElementInterpret::QGoInside(TElement* element) {
  return As<TErrorGeometryElement>(element) == nullptr;
}

bool TErrorGeometryElementInterpret::QProcessBefore(TElement* element) {
  return As<TErrorGeometryElement>(element) != nullptr;
}

bool TErrorGeometryElementInterpret::IsItsClass(TElement* element) {
  return As<TErrorGeometryElement>(element) != nullptr;
}

bool TErrorGeometryElementInterpret::CanUniGoInside(TElement*) { return false; }

// The lengths are stored, not worked out while drawing, so a changed projection takes effect only
// after another Reset. Without a device or projection both are 0 and the squares shrink to a
// point.
void TErrorGeometryElementInterpret::Reset(TDevice* aDevice) {
  TRectInterpret::Reset(aDevice);
  TPageProjection* projection = aDevice ? aDevice->GetProjection() : nullptr;
  FSmallR = projection ? projection->GetModelLength(4) : 0;
  FBigR = projection ? projection->GetModelLength(4 + 2) : 0;
}

// Colour and width come from the pen the caller has set; only the style is forced to solid. The
// closing MoveTo lets a caller go on with LineTo from the centre.
void TErrorGeometryElementInterpret::DrawSquare(double x, double y, double r) {
  TDevice* device = GetDevice();
  if (!device) return;
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Style = psSolid;
  device->SetPen(pen);
  device->MoveTo(x + r, y + r);
  device->LineTo(x - r, y + r);
  device->LineTo(x - r, y - r);
  device->LineTo(x + r, y - r);
  device->LineTo(x + r, y + r);
  device->MoveTo(x, y);
}

void TErrorGeometryElementInterpret::Process(TElement* element) {
  // 0 stands for unset, so it cannot be used as a drawing colour. The grey is stored, and GetColor
  // returns it from then on.
  if (FColor == 0) FColor = clGray;
  auto* error = As<TErrorGeometryElement>(element);
  TDevice* device = GetDevice();
  if (!error || !device) return;
  const auto color = static_cast<TColor>(FColor);

  TGeometry* geometry = error->GetGeometry();
  error->KeepExtent();
  if (auto* line = As<TPolyLineElement>(geometry)) {
    setPen(device, color, psSolid, 1);
    setBrush(device, clWhite, bsSolid);
    const int32_t n = line->GetCoordsCount();
    // A line of a single vertex gets no shape or squares here, but the code below still draws its
    // frame.
    if (n > 1) {
      const double x0 = line->GetX(0), y0 = line->GetY(0);
      DrawSquare(x0, y0, FBigR);
      device->MoveTo(x0, y0);
      for (int32_t i = 1; i < n; ++i) {
        // This segment starts at the previous vertex only because DrawSquare put the pen back
        // there after marking it.
        device->LineTo(line->GetX(i), line->GetY(i));
        DrawSquare(line->GetX(i), line->GetY(i), FSmallR);
      }
    }
  } else if (As<TAreaElement>(geometry)) {
    forEachArea(geometry, [&](TAreaElement* part) {
      const TPlainArea plain(part);
      setBrush(device, color, bsFDiagonal);
      setPen(device, color, psSolid, 3);
      device->PolyPolygon(plain.Get());
    });
  } else if (auto* point = As<TPointElement>(geometry)) {
    setPen(device, color, psSolid, 3);
    setBrush(device, clWhite, bsSolid);
    // With FBigR worth 6 pixels the arms are 12 pixels long, so the cross just touches the sides
    // of the outer square, whose half side is also 12.
    const double x = point->GetX(), y = point->GetY(), arm = 2 * FBigR;
    device->MoveTo(x - arm, y);
    device->LineTo(x + arm, y);
    device->MoveTo(x, y - arm);
    device->LineTo(x, y + arm);
    DrawSquare(x, y, FBigR);
    DrawSquare(x, y, 2 * FBigR);
  }

  if (error->GetErrX() != 0 && error->GetErrY() != 0) {
    setPen(device, clRed, psSolid, 3);
    DrawSquare(error->GetErrX(), error->GetErrY(), 2 * FBigR);
  }

  // Without a geometry the element's own extent stands, unless it never had one.
  if (!geometry && !error->GetIsValid()) return;
  setPen(device, clRed, psDot, 1);
  double minX, minY, maxX, maxY;
  error->GetExtent(minX, minY, maxX, maxY);
  device->MoveTo(minX, minY);
  device->LineTo(maxX, minY);
  device->LineTo(maxX, maxY);
  device->LineTo(minX, maxY);
  device->LineTo(minX, minY);
}

void RegisterErrorInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TErrorGeometryElementInterpret::StaticClass());
}

} // namespace kuv
