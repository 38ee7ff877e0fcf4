// The drawing device base, the forwarding device and the device tool.
#include "drawing/device.h"

#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/exceptions.h"

#include <cmath>

namespace kuv {

// --- TDevice -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDevice, TOwnerEntity, "Device") {}

// Both objects are held twice: the child list keeps them alive as part of the device, and the
// references give direct access without a search of the children. A TDevice_Device runs this
// constructor too, which gives it a page and projection of its own to fall back on.
TDevice::TDevice() {
  FPage = new T_Page;
  AddElement(FPage);
  FProjection = new TPageProjection;
  AddElement(FProjection);
}

// The other methods of this class reach the page and projection through these two virtual getters,
// not through the fields. That is how a forwarding device makes the inherited code work with the
// page and projection it has adopted.
T_Page* TDevice::GetPage() const { return FPage; }
TPageProjection* TDevice::GetProjection() const { return FProjection; }

double TDevice::GetRealWidth() const {
  T_Page* page = GetPage();
  // A page whose resolution is still 0 answers 0 here, which avoids a division by zero. Callers
  // therefore cannot tell a missing page from one without a resolution.
  if (!page || page->GetHRes() == 0) return 0;
  return page->GetWidth() / page->GetHRes();
}

// Uses the vertical resolution on its own, so pages with different horizontal and vertical
// resolutions are measured correctly on both axes.
double TDevice::GetRealHeight() const {
  T_Page* page = GetPage();
  if (!page || page->GetVRes() == 0) return 0;
  return page->GetHeight() / page->GetVRes();
}

// The four operations are virtual, so on a forwarding device the action ends up at the inner
// device. The text must match as a whole: "Clear" works, while "clear " with a trailing blank does
// nothing.
void TDevice::SetAction(const std::string& value) {
  std::string word = value;
  // Changes only the letters a to z, independent of the locale, and works on the copy. For example
  // 'c' becomes 'c' - 'a' + 'A' = 'C'; digits, blanks and other bytes stay as they are.
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (word == "ADJUST")
    Adjust();
  else if (word == "CLEAR")
    Clear();
  else if (word == "CLOSE")
    Close();
  else if (word == "RESET")
    Reset();
}

TBrush* TDevice::GetBrush() { return nullptr; }
TFont* TDevice::GetFont() { return nullptr; }
TPen* TDevice::GetPen() { return nullptr; }
TColor TDevice::GetPixel(double, double) { return 0; }
TCanvas* TDevice::GetHandle() { return nullptr; }
void TDevice::SetBrush(const TBrush&) {}
void TDevice::SetFont(const TFont&) {}
void TDevice::SetPen(const TPen&) {}

// Nothing here is specific to one device: pen, projection and SetPen are all reached through
// virtual calls. A forwarding device can inherit this method unchanged and still alter the pen of
// its inner device.
void TDevice::SetPenWidth(double value) {
  TPen* pen = GetPen();
  if (!pen) return;
  TPageProjection* projection = GetProjection();
  // Without a projection the width counts as 0 pixels and is raised to 1 below, so the pen is
  // still set. A projected width of 0 also becomes 1, while 7 stays 7.
  int32_t width = projection ? projection->GetPageLengthHoriz1(value) : 0;
  // The change is made on a copy and handed to SetPen, so that the device gets to see the new pen.
  // Writing to the pen behind the pointer would bypass SetPen and its overrides.
  TPen changed = *pen;
  changed.Width = width < 1 ? 1 : width;
  SetPen(changed);
}

void TDevice::SetPixel(double, double, TColor) {}
void TDevice::SetVisible(bool) {}
void TDevice::SetCaption(const std::string&) {}
int32_t TDevice::GetTextColor() { return 0; }
void TDevice::SetTextColor(int32_t) {}
void TDevice::Clear() {}
void TDevice::TransparencyBegin(int32_t) {}
void TDevice::TransparencyEnd() {}
void TDevice::FillRect(const TDoubleRect&) {}
void TDevice::FrameRect(const TDoubleRect&) {}
void TDevice::WriteText(const std::string&) {}
void TDevice::WriteLnText(const std::string&) {}
void TDevice::SetTextOrientation(double) {}
void TDevice::LineTo(double, double) {}
void TDevice::MoveTo(double, double) {}
void TDevice::LineToDevice(int32_t, int32_t) {}
void TDevice::MoveToDevice(int32_t, int32_t) {}

// The outputs are cleared even though nothing is prepared, so a caller can loop over LNumber rings
// and pass both pointers to std::free without a special case; freeing nil does nothing.
void TDevice::PrepareForPolyPolygon(TEntity*, TBodL*& PCoords, int32_t*& PLengths, int32_t& CrdSize,
                                    int32_t& LNumber) {
  PCoords = nullptr;
  PLengths = nullptr;
  CrdSize = 0;
  LNumber = 0;
}

void TDevice::Polyline(TEntity*) {}
void TDevice::Polygon(TEntity*) {}
void TDevice::PolyPolygon(TEntity*) {}
void TDevice::Rectangle(double, double, double, double) {}
void TDevice::TextOut(double, double, const std::string&) {}
void TDevice::TextOutDevice(int32_t, int32_t, const std::string&) {}
int32_t TDevice::TextHeight(const std::string&) { return 0; }
int32_t TDevice::TextWidth(const std::string&) { return 0; }
double TDevice::TextModelHeight(const std::string&) { return 0; }
double TDevice::TextModelWidth(const std::string&) { return 0; }
void TDevice::Draw(double, double, TGraphic*) {}
void TDevice::StretchDraw(double, double, double, double, int32_t, int32_t, int32_t, int32_t,
                          TGraphic*) {}
void TDevice::DrawDevice(int32_t, int32_t, TGraphic*) {}
void TDevice::StretchDrawDevice(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, TGraphic*) {}
void TDevice::Reset() {}
void TDevice::Close() {}
void TDevice::Adjust() {}
void TDevice::SetupPage(TObject*) {}

namespace {

// Turns (X, Y) about the projection's rotation centre by sign x Angle.
void rotate(const TPageProjection* p, double& X, double& Y, double sign) {
  if (!p) return;
  double angle = p->GetAngle();
  // Leaves the coordinates exactly as they were; going through the square root, sine and cosine
  // could alter their last digits.
  if (angle == 0) return;
  double cx = p->GetRotateCenter_X(), cy = p->GetRotateCenter_Y();
  double dx = X - cx, dy = Y - cy;
  double r = std::sqrt(dx * dx + dy * dy);
  // The direction is counted clockwise from the Y axis, in radians, which is why X takes the sine
  // and Y the cosine below. With centre (0, 0), point (0, 1) and an angle of pi/2, r is 1 and b is
  // pi/2, so the point moves to (1, 0). A point on the centre has r = 0 and stays there.
  double b = DirectionAngle(dy, dx) + sign * angle;
  X = cx + r * std::sin(b);
  Y = cy + r * std::cos(b);
}

} // namespace

// TransformOut undoes TransformIn, up to rounding, as long as the angle and the rotation centre
// have not changed between the two calls.
void TDevice::TransformIn(double& X, double& Y) const { rotate(GetProjection(), X, Y, 1); }
void TDevice::TransformOut(double& X, double& Y) const { rotate(GetProjection(), X, Y, -1); }

// --- TDevice_Device ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDevice_Device, TDevice, "Device") {
  b.Object<TDevice, &TDevice_Device::GetDevice, &TDevice_Device::SetDevice>("Device");
}

// The order matters for nil: the method returns before FAdopted is touched, so drawing stops but
// the page and projection of the last device remain in use for conversions and sizes.
void TDevice_Device::SetDevice(TDevice* value) {
  FDevice = value;
  if (!value) return;
  FAdopted = value;
  // These two are copies taken at this moment. A later SetANWCS on either device does not reach
  // the other.
  FANWCS = value->GetANWCS();
  FVisible = value->GetVisible();
}

// Asks the adopted device, not FDevice, and does so on each call, so a page exchanged there is
// seen at once. If the adopted device is itself a forwarding one, the question travels down the
// chain.
T_Page* TDevice_Device::GetPage() const {
  TDevice* adopted = FAdopted.Get();
  return adopted ? adopted->GetPage() : FPage;
}

TPageProjection* TDevice_Device::GetProjection() const {
  TDevice* adopted = FAdopted.Get();
  return adopted ? adopted->GetProjection() : FProjection;
}

// The inner device, or nothing to do.
#define KUV_INNER(fallback)                                                                        \
  TDevice* inner = FDevice.Get();                                                                  \
  if (!inner) return fallback

// KUV_INNER declares the local variable inner and leaves the method with the given fallback when
// there is none. It must therefore come first in a method, and only once per scope.
TBrush* TDevice_Device::GetBrush() {
  KUV_INNER(nullptr);
  return inner->GetBrush();
}
TFont* TDevice_Device::GetFont() {
  KUV_INNER(nullptr);
  return inner->GetFont();
}
TPen* TDevice_Device::GetPen() {
  KUV_INNER(nullptr);
  return inner->GetPen();
}
TColor TDevice_Device::GetPixel(double X, double Y) {
  KUV_INNER(0);
  return inner->GetPixel(X, Y);
}
TCanvas* TDevice_Device::GetHandle() {
  KUV_INNER(nullptr);
  return inner->GetHandle();
}
void TDevice_Device::SetBrush(const TBrush& value) {
  // The empty argument makes the macro expand to a plain return, as a void method needs.
  KUV_INNER();
  inner->SetBrush(value);
}
void TDevice_Device::SetFont(const TFont& value) {
  KUV_INNER();
  inner->SetFont(value);
}
void TDevice_Device::SetPen(const TPen& value) {
  KUV_INNER();
  inner->SetPen(value);
}
void TDevice_Device::SetPixel(double X, double Y, TColor Value) {
  KUV_INNER();
  inner->SetPixel(X, Y, Value);
}
void TDevice_Device::SetVisible(bool value) {
  KUV_INNER();
  inner->SetVisible(value);
  // Records the requested value, not one read back from the inner device. Without an inner device
  // the method has already returned, so the flag keeps its old value.
  FVisible = value;
}
void TDevice_Device::SetCaption(const std::string& value) {
  KUV_INNER();
  inner->SetCaption(value);
}
int32_t TDevice_Device::GetTextColor() {
  KUV_INNER(0);
  return inner->GetTextColor();
}
void TDevice_Device::SetTextColor(int32_t value) {
  KUV_INNER();
  inner->SetTextColor(value);
}
void TDevice_Device::Clear() {
  KUV_INNER();
  inner->Clear();
}
void TDevice_Device::FillRect(const TDoubleRect& Rect) {
  KUV_INNER();
  inner->FillRect(Rect);
}
void TDevice_Device::FrameRect(const TDoubleRect& Rect) {
  KUV_INNER();
  inner->FrameRect(Rect);
}
void TDevice_Device::WriteText(const std::string& aText) {
  KUV_INNER();
  inner->WriteText(aText);
}
void TDevice_Device::WriteLnText(const std::string& aText) {
  KUV_INNER();
  inner->WriteLnText(aText);
}
void TDevice_Device::SetTextOrientation(double aOrientation) {
  KUV_INNER();
  inner->SetTextOrientation(aOrientation);
}
// Model coordinates are passed on unconverted. The inner device applies its projection, so
// converting here as well would apply it twice.
void TDevice_Device::LineTo(double X, double Y) {
  KUV_INNER();
  inner->LineTo(X, Y);
}
void TDevice_Device::MoveTo(double X, double Y) {
  KUV_INNER();
  inner->MoveTo(X, Y);
}
void TDevice_Device::LineToDevice(int32_t X, int32_t Y) {
  KUV_INNER();
  inner->LineToDevice(X, Y);
}
void TDevice_Device::MoveToDevice(int32_t X, int32_t Y) {
  KUV_INNER();
  inner->MoveToDevice(X, Y);
}
void TDevice_Device::PrepareForPolyPolygon(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths,
                                           int32_t& CrdSize, int32_t& LNumber) {
  TDevice* inner = FDevice.Get();
  // A plain return, as KUV_INNER would give, would leave the four outputs unset. The base version
  // is called to clear them.
  if (!inner) return TDevice::PrepareForPolyPolygon(Entita, PCoords, PLengths, CrdSize, LNumber);
  inner->PrepareForPolyPolygon(Entita, PCoords, PLengths, CrdSize, LNumber);
}
void TDevice_Device::Polyline(TEntity* Entita) {
  KUV_INNER();
  inner->Polyline(Entita);
}
void TDevice_Device::Polygon(TEntity* Entita) {
  KUV_INNER();
  inner->Polygon(Entita);
}
void TDevice_Device::PolyPolygon(TEntity* Entita) {
  KUV_INNER();
  inner->PolyPolygon(Entita);
}
void TDevice_Device::Rectangle(double X1, double Y1, double X2, double Y2) {
  KUV_INNER();
  inner->Rectangle(X1, Y1, X2, Y2);
}
void TDevice_Device::TextOut(double X, double Y, const std::string& Text) {
  KUV_INNER();
  inner->TextOut(X, Y, Text);
}
void TDevice_Device::TextOutDevice(int32_t X, int32_t Y, const std::string& Text) {
  KUV_INNER();
  inner->TextOutDevice(X, Y, Text);
}
int32_t TDevice_Device::TextHeight(const std::string& Text) {
  KUV_INNER(0);
  return inner->TextHeight(Text);
}
int32_t TDevice_Device::TextWidth(const std::string& Text) {
  KUV_INNER(0);
  return inner->TextWidth(Text);
}
double TDevice_Device::TextModelHeight(const std::string& Text) {
  KUV_INNER(0);
  return inner->TextModelHeight(Text);
}
double TDevice_Device::TextModelWidth(const std::string& Text) {
  KUV_INNER(0);
  return inner->TextModelWidth(Text);
}
void TDevice_Device::Draw(double X, double Y, TGraphic* Graphic) {
  KUV_INNER();
  inner->Draw(X, Y, Graphic);
}
void TDevice_Device::StretchDraw(double X, double Y, double Width, double Height, int32_t srcX,
                                 int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                                 TGraphic* Graphic) {
  KUV_INNER();
  inner->StretchDraw(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight, Graphic);
}
void TDevice_Device::DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) {
  KUV_INNER();
  inner->DrawDevice(X, Y, Graphic);
}
void TDevice_Device::StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                       int32_t srcX, int32_t srcY, int32_t srcWidth,
                                       int32_t srcHeight, TGraphic* Graphic) {
  KUV_INNER();
  inner->StretchDrawDevice(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight, Graphic);
}
void TDevice_Device::Reset() {
  KUV_INNER();
  inner->Reset();
}
void TDevice_Device::Close() {
  KUV_INNER();
  inner->Close();
}
void TDevice_Device::Adjust() {
  KUV_INNER();
  inner->Adjust();
}
void TDevice_Device::SetupPage(TObject* Sender) {
  KUV_INNER();
  inner->SetupPage(Sender);
}

#undef KUV_INNER

// --- TDeviceTool ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDeviceTool, TTechnology, "Device") {
  b.Float<&TDeviceTool::GetScale, &TDeviceTool::SetScale>("Scale").Stored(false);
}

void TDeviceTool::SetDevice(TDevice* value) {
  // Setting the same device again must not remove it, hence the comparison. A replaced device
  // leaves the children unfreed, so someone else has to take care of it.
  if (TDevice* old = FDevice.Get(); old && old != value) RemoveElement(old);
  FDevice = value;
  // A device that is already a child is only referenced, which prevents a second entry in the
  // child list.
  if (value && IndexOf(value) < 0) AddElement(value);
}

double TDeviceTool::GetScale() const {
  TDevice* device = FDevice.Get();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // Also 0 for a device that has no projection, such as one built through TWithoutPage.
  return projection ? projection->GetScale() : 0;
}

// An ENelpa thrown while the scale is set ends here, and a missing device or projection is passed
// over silently. A caller can only find out whether the value was taken by reading GetScale.
void TDeviceTool::SetScale(double value) {
  try {
    TDevice* device = FDevice.Get();
    if (TPageProjection* projection = device ? device->GetProjection() : nullptr)
      projection->SetScale(value);
  } catch (const ENelpa&) {
  }
}

// Empty bodies instead of pure virtuals keep TDeviceTool a concrete class; tools that react to
// events override them.
void TDeviceTool::PostMouseEvent(int32_t, TElement*, int32_t, uint32_t, int32_t, int32_t, bool) {}
void TDeviceTool::PostKeyEvent(int32_t, TElement*, uint16_t, uint32_t) {}

// Repeated calls are harmless, since the flag lets the registration run once. Only TDeviceTool is
// registered here, not the two device classes.
void RegisterDeviceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDeviceTool::StaticClass());
}

} // namespace kuv
