// Temporary texts and their renderer.
#include "exchange/tmp_texts.h"

#include "drawing/canvas_device.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/graphic_objects.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace kuv {

// Publishes the fields of temporary texts under their property names and draws such texts on a
// device. Process first draws the anchor cross and the stored extent, then fills in a missing font
// size, and turns it into a size for the current scale. A text too small to read becomes a short
// line; a larger one is measured with and without rotation and written line by line. Drawing can
// change the element, since the derived font size is kept in it.
KUV_IMPLEMENT_CLASS(TtmpText, TRectEntity, "e_tmpText") {
  using T = TtmpText;
  b.FieldString<&T::FText>("Text");
  b.FieldInteger<&T::FFontCode>("FontCode");
  b.FieldString<&T::FFontName>("FontName");
  // The ordinal type is given because this field is a single unsigned byte, unlike the 32-bit
  // integers beside it.
  b.FieldInteger<&T::FFontStyle>("FontStyle", TOrdType::otUByte);
  b.FieldInteger<&T::FTextColor>("TextColor");
  b.FieldFloat<&T::FTextHeight>("TextHeight");
  b.FieldFloat<&T::FTextSize>("TextSize");
  b.FieldFloat<&T::FTextAngle>("TextAngle");
}

KUV_IMPLEMENT_CLASS(TTMPTextInterpret, TInterpret, "e_tmpText") {}

// Compares the class objects themselves, so a descendant of TtmpText does not match; null gives
// false.
bool TTMPTextInterpret::IsItsClass(TElement* element) {
  return element && element->ClassType() == &TtmpText::StaticClass();
}

bool TTMPTextInterpret::QProcessBefore(TElement* element) {
  return element && element->Is<TtmpText>();
}

namespace {

constexpr double kTmpTextTwoPi = 2 * std::numbers::pi;

double tmpTextAngle(double a) {
  // fmod of an infinity is not a number, so such angles are taken as 0 beforehand.
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, kTmpTextTwoPi);
  // fmod keeps the sign of its argument: -π/2 stays -π/2 and becomes 3π/2 here.
  return a < 0 ? a + kTmpTextTwoPi : a;
}

// The model height of the font's cell and of its descent on the device.
void tmpTextFontMetrics(TDevice* device, double& height, double& descent) {
  // The sample has an accented capital and a letter with a tail, so it spans the height of the
  // font both ways.
  height = device->TextModelHeight("Áy");
  descent = 0;
  auto* canvasDevice = As<TCanvasDevice>(device);
  TCanvas* canvas = canvasDevice ? canvasDevice->GetCanvas() : nullptr;
  if (!canvas) return;
  const int32_t cell = canvas->FontCellHeight();
  // The height divided by the cell gives model units per canvas unit: height 10, cell 20 and
  // descent 4 give 2. Without a canvas the descent stays 0.
  if (cell > 0) descent = height / cell * canvas->FontDescent();
}

} // namespace

void TTMPTextInterpret::Process(TElement* element) {
  auto* text = As<TtmpText>(element);
  TDevice* device = GetDevice();
  if (!text || !device || !device->GetProjection()) return;
  TPageProjection* projection = device->GetProjection();
  const double x = text->GetAbsRefX(), y = text->GetAbsRefY();

  TPen pen;
  pen.Color = clRed;
  device->SetPen(pen);
  device->MoveTo(x - 0.5, y);
  device->LineTo(x + 0.5, y);
  device->MoveTo(x, y - 0.5);
  device->LineTo(x, y + 0.5);
  pen.Color = clLime;
  device->SetPen(pen);
  double minX, minY, maxX, maxY;
  text->GetExtent(minX, minY, maxX, maxY);
  device->MoveTo(minX, minY);
  device->LineTo(maxX, minY);
  device->LineTo(maxX, maxY);
  device->LineTo(minX, maxY);
  device->LineTo(minX, minY);

  // A height of 20 gives 20 * 3779.53 / 10000 = 7.56. Once stored, the size wins over later
  // changes of FTextHeight.
  if (text->FTextSize == 0) {
    const double pixelsPerMetre = kTmpTextScreenPixelsPerInch * 1000 / 25.4;
    text->FTextSize = text->FTextHeight * pixelsPerMetre / 10000;
  }
  const double scale = projection->GetScale();
  const double exact = scale != 0 ? text->FTextSize * 10000 / scale : 0;
  // A size of 7.56 at scale 5000 gives 15.12, rounded to 15. The clamp comes before the cast
  // below, because converting a double outside the int32_t range is undefined.
  const double size = std::isfinite(exact) ? std::nearbyint(std::clamp(exact, -1e6, 1e6)) : 0;
  if (std::fabs(size) <= 1) {
    pen.Color = text->FTextColor;
    device->SetPen(pen);
    device->MoveTo(x, y);
    device->LineTo(x + projection->GetModelLength(5), y);
    return;
  }
  TFont font;
  font.Name = text->FFontName;
  font.Size = static_cast<int32_t>(size);
  font.Color = text->FTextColor;
  font.Style = text->FFontStyle & 0x0F;
  font.Charset = 238;
  device->SetFont(font);

  const double deg = text->FTextAngle * 180 / std::numbers::pi;
  const double a = tmpTextAngle(text->FTextAngle);
  const std::string_view all = text->FText;
  int breaks = 0;
  for (size_t p = all.find("\r\n"); p != std::string_view::npos; p = all.find("\r\n", p + 2))
    ++breaks;

  double h0, d0, h1, d1;
  device->SetTextOrientation(0);
  tmpTextFontMetrics(device, h0, d0);
  device->SetTextOrientation(deg);
  tmpTextFontMetrics(device, h1, d1);
  // How much the ascent measured with rotation differs from the one without; it corrects the
  // starting point below.
  const double delta = (h1 - d1) - (h0 - d0);

  const double down = a - std::numbers::pi / 2, up = a + std::numbers::pi / 2;
  double px = x + d0 * std::cos(down), py = y + d0 * std::sin(down);
  // With angle 0, height 10, descent 2, delta 0 and one break, the start is y - 2 + 20 = y + 18.
  // The second line starts at y + 8, and its ascent of 8 puts its base line on the anchor.
  const double rise = h0 * (breaks + 1) + delta;
  px += rise * std::cos(up);
  py += rise * std::sin(up);

  std::string_view rest = all;
  for (;;) {
    const size_t br = rest.find("\r\n");
    const std::string_view line = rest.substr(0, br);
    device->SetTextOrientation(deg);
    device->TextOut(px, py, std::string(line));
    if (br == std::string_view::npos) break;
    rest = rest.substr(br + 2);
    if (rest.size() > 255) rest = rest.substr(0, 255);
    device->SetFont(font);
    px += h0 * std::cos(down);
    py += h0 * std::sin(down);
  }
}

void RegisterTmpTextClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TtmpText::StaticClass());
  RegisterElementClass(&TTMPTextInterpret::StaticClass());
}

} // namespace kuv
