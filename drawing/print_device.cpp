// The print device: a canvas device on the framework printer's canvas.
#include "drawing/print_device.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kuv {

// Draws on the framework printer's canvas. A device that runs its own job opens it in start()
// before it takes the canvas and ends it in the destructor; one made for an external job does
// neither. Lines arrive through DrawSegment, or through LineToDevice, which starts from the
// position kept in FCurX and FCurY, and with RasterizeLinesByNelpa both can end in ThickLine.
// Pictures are turned into bitmaps before they are stretched onto the page.
KUV_IMPLEMENT_CLASS(TPrintDevice, TCanvasDevice, "D_Print") {
  using T = TPrintDevice;
  b.Boolean<&T::GetRasterizeLinesByNelpa, &T::SetRasterizeLinesByNelpa>("RasterizeLinesByNelpa")
      .Stored(false);
  b.Boolean<&T::GetExternalPrint, nullptr>("ExternalPrint").Stored(false);
}

TPrintDevice::TPrintDevice() { start(std::string()); }

TPrintDevice::TPrintDevice(const std::string& aTitle) { start(aTitle); }

TPrintDevice::TPrintDevice(TExternalPrint) {
  SetName("extPRINTER");
  FExternalPrint = true;
  FPage->SetColor(clWhite);
  SetCanvas(FrameworkPrinter().GetHandle());
}

void TPrintDevice::start(const std::string& title) {
  SetName("PRINTER");
  TPrinter& printer = FrameworkPrinter();
  printer.SetTitle(title);
  printer.BeginDoc();
  FPage->SetColor(clWhite);
  // The handle is taken after BeginDoc, so the canvas belongs to the job just begun.
  SetCanvas(printer.GetHandle());
}

TPrintDevice::~TPrintDevice() {
  if (FExternalPrint) return;
  TPrinter& printer = FrameworkPrinter();
  if (!printer.GetPrinting()) return;
  // Destructors are noexcept by default, so an exception from EndDoc that got out of here would
  // terminate the program.
  try {
    printer.EndDoc();
  } catch (...) {
    // A device going away cannot report; the job is over either way.
  }
}

TPrinterOrientation TPrintDevice::GetOrientation() const {
  return FrameworkPrinter().GetOrientation();
}

void TPrintDevice::SetCaption(const std::string& value) { FrameworkPrinter().SetTitle(value); }

bool TPrintDevice::bands() const {
  return FRasterizeLinesByNelpa && FPen.Color != clBlack && FPen.Color != clWhite;
}

void TPrintDevice::DrawSegment(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                               bool moveFirst) {
  if (FRasterizeLinesByNelpa)
    ThickLine(fromX, fromY, toX, toY);
  else
    TCanvasDevice::DrawSegment(fromX, fromY, toX, toY, moveFirst);
}

void TPrintDevice::MoveToDevice(int32_t X, int32_t Y) {
  if (FCanvas) FCanvas->MoveTo(X, Y);
  // The device keeps its own copy of the position because ThickLine needs an explicit start point,
  // while the canvas's LineTo starts from the canvas's own.
  FCurX = X;
  FCurY = Y;
}

void TPrintDevice::LineToDevice(int32_t X, int32_t Y) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  // With nothing visible the line is skipped, yet the position moves on, so the next line starts
  // where this one would have ended.
  if (clip.Empty()) {
    MoveToDevice(X, Y);
    return;
  }
  applyPen();
  if (bands())
    ThickLine(FCurX, FCurY, X, Y);
  else
    FCanvas->LineTo(X, Y);
  FCurX = X;
  FCurY = Y;
}

std::optional<std::array<TPoint, 4>> TPrintDevice::ThickLineBand(int32_t x1, int32_t y1, int32_t x2,
                                                                 int32_t y2, int32_t penWidth) {
  const double h = std::max(1, penWidth / 2);
  // Converted to double before subtracting, so that end points far apart cannot overflow 32 bits.
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d < 1) return std::nullopt;
  // Half to even, as the pixel grid's rounding does everywhere else.
  const int32_t ox = static_cast<int32_t>(std::nearbyint(dx * h / d));
  const int32_t oy = static_cast<int32_t>(std::nearbyint(dy * h / d));
  // The offset (ox, oy) is turned by a right angle to reach both sides, and the corners run round
  // the outline. From (0, 0) to (30, 40) with pen width 10, h = 5 and d = 50 give ox = 3 and oy =
  // 4, so the corners are (4, -3), (-4, 3), (26, 43) and (34, 37).
  return std::array<TPoint, 4>{TPoint{x1 + oy, y1 - ox}, TPoint{x1 - oy, y1 + ox},
                               TPoint{x2 - oy, y2 + ox}, TPoint{x2 + oy, y2 - ox}};
}

void TPrintDevice::ThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!FCanvas) return;
  applyPen();
  // DrawSegment comes here without looking at the colour, so black and white have to be sorted out
  // here as well as in bands().
  if (FPen.Color == clBlack || FPen.Color == clWhite) {
    FCanvas->MoveTo(x1, y1);
    FCanvas->LineTo(x2, y2);
    return;
  }
  std::optional<std::array<TPoint, 4>> band = ThickLineBand(x1, y1, x2, y2, FPen.Width);
  if (!band) return;
  int32_t points[8];
  for (size_t i = 0; i < 4; ++i) {
    points[2 * i] = (*band)[i].X;
    points[2 * i + 1] = (*band)[i].Y;
  }
  FCanvas->SetBrush(TBrush{FPen.Color, bsSolid});
  // A clear pen keeps an outline from widening the band beyond its computed corners.
  FCanvas->SetPenStyle(psClear);
  FCanvas->Polygon(points, 4);
  FCanvas->SetPenStyle(psSolid);
  // The canvas's brush and pen are not the device's any more.
  resendValues();
}

void TPrintDevice::StretchDraw(double X, double Y, double Width, double Height, int32_t srcX,
                               int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                               TGraphic* Graphic) {
  if (!ready()) return;
  StretchDrawDevice(
      FProjection->GetPageX(X), FProjection->GetPageY(Y), FProjection->GetPageLengthHoriz1(Width),
      FProjection->GetPageLengthVert1(Height), srcX, srcY, srcWidth, srcHeight, Graphic);
}

void TPrintDevice::StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                     int32_t srcX, int32_t srcY, int32_t srcWidth,
                                     int32_t srcHeight, TGraphic* Graphic) {
  if (!ready() || !Graphic || Graphic->Empty()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  // The far edges are summed in 64 bits and clamped: X = 2147483000 with Width = 1000 ends at
  // 2147483647 instead of wrapping to a negative edge.
  TRect target{
      X, Y, static_cast<int32_t>(std::clamp<int64_t>(int64_t{X} + Width, INT32_MIN, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{Y} + Height, INT32_MIN, INT32_MAX))};
  // Every picture goes to the printer as plain bitmap pixels.
  TBitmap whole;
  whole.Assign(*Graphic);
  // Four zeros stand for the whole picture; any other source without a positive width and height
  // draws nothing.
  if (srcX == 0 && srcY == 0 && srcWidth == 0 && srcHeight == 0) {
    FCanvas->StretchDraw(target, whole);
    return;
  }
  if (srcWidth <= 0 || srcHeight <= 0) return;
  std::unique_ptr<TBitmap> part(TBitmap::TryCreate(srcWidth, srcHeight));
  if (!part) return;
  part->Canvas().CopyRect(TRect{0, 0, srcWidth, srcHeight}, whole.Canvas(),
                          TRect{srcX, srcY, srcX + srcWidth, srcY + srcHeight});
  FCanvas->StretchDraw(target, *part);
}

} // namespace kuv
