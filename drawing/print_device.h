// The print device: a canvas device on the framework printer's canvas.
#pragma once

#include "drawing/canvas_device.h"
#include "drawing/framework_printer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kuv {

// Draws like the canvas device on the framework printer's canvas. Made
// plainly or with a title it begins a job (which it ends when it goes);
// made for an external print it draws into a job its creator begins, pages
// and ends. It never clears its page (Reset and Close do nothing). With
// RasterizeLinesByNelpa a pen in any colour but black and white draws its
// lines as filled bands (ThickLine).
class TPrintDevice : public TCanvasDevice {
  KUV_CLASS(TPrintDevice)
public:
  struct TExternalPrint {};

  // Begins a job with an empty title.
  TPrintDevice();
  // Begins a job with the title.
  explicit TPrintDevice(const std::string& aTitle);
  // Draws into a job begun by someone else.
  explicit TPrintDevice(TExternalPrint);
  ~TPrintDevice() override;

  bool GetRasterizeLinesByNelpa() const { return FRasterizeLinesByNelpa; }
  void SetRasterizeLinesByNelpa(bool value) { FRasterizeLinesByNelpa = value; }
  bool GetExternalPrint() const { return FExternalPrint; }
  TPrinterOrientation GetOrientation() const;

  void SetCaption(const std::string& value) override;
  void LineToDevice(int32_t X, int32_t Y) override;
  void MoveToDevice(int32_t X, int32_t Y) override;
  void StretchDraw(double X, double Y, double Width, double Height, int32_t srcX, int32_t srcY,
                   int32_t srcWidth, int32_t srcHeight, TGraphic* Graphic) override;
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override;
  void Reset() override {}
  void Close() override {}

  // A line of the pen: black and white pens draw an ordinary line, others
  // the band ThickLineBand gives, filled in the pen's colour.
  void ThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The band of a line penWidth wide (half width penWidth div 2, at least
  // 1): the corners (x1 + oy, y1 - ox), (x1 - oy, y1 + ox), (x2 - oy,
  // y2 + ox), (x2 + oy, y2 - ox) with (ox, oy) the half width along the
  // line, rounded half to even; none for a line shorter than a pixel.
  static std::optional<std::array<TPoint, 4>> ThickLineBand(int32_t x1, int32_t y1, int32_t x2,
                                                            int32_t y2, int32_t penWidth);

protected:
  // With RasterizeLinesByNelpa every segment of LineTo is a ThickLine.
  void DrawSegment(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, bool moveFirst) override;

private:
  void start(const std::string& title);
  bool bands() const;

  bool FRasterizeLinesByNelpa = false;
  bool FExternalPrint = false;
};

} // namespace kuv
