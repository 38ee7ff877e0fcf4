// The standard viewer's band zoom, centring and key zoom, and the pan by a copy of the picture.
#include "editing/view_tools.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

namespace kuv {

namespace {

// Turns mouse and key messages into changes of the device's projection and then tells the tool's
// owners about them. The viewer keeps its band in page pixels, draws it with an XOR pen and
// converts it to model coordinates when the drag ends. The pan copies the picture at the start of
// a drag, redraws that copy at each move and shifts the projection only at the drop. After a
// mouse-driven view change, a tool flashed in over another hands back to it once the view messages
// have gone out.
constexpr uint16_t vkEscape = 27;
constexpr uint16_t vkF5 = 116;
constexpr uint16_t vkF6 = 117;

// Passes a missing device on as nullptr, so callers need one test for both a missing device and a
// missing canvas.
TCanvas* canvasOf(TDevice* device) { return device ? device->GetHandle() : nullptr; }

TPageProjection* projectionOf(TDevice* device) {
  return device ? device->GetProjection() : nullptr;
}

// Messages 36 and 56 (with the projection) to the tool's owners.
void postViewChange(TInterfaceTool* tool, TElement* reviewData) {
  tool->PostMsgToOwners(tm_BreakAndReview, reviewData, false);
  tool->PostMsgToOwners(tm_ProjectionChanged, projectionOf(tool->GetDevice()), false);
}

// Message 4 with the partner when the tool was flashed in over it.
void returnToPartner(TInterfaceTool* tool) {
  TInterfaceTool* partner = tool->GetFlashTool();
  // Both conditions are needed: a tool that may flash but has no partner was selected in the
  // ordinary way and stays active.
  if (!tool->GetCanBeFlash() || !partner) return;
  ProcessMessages();
  tool->PostMsgToOwners(tm_ToolSelected, partner, false);
}

} // namespace

// --- standard viewer ---

KUV_IMPLEMENT_CLASS(TStandardViewer, TInterfaceTool, "Device") {}

void TStandardViewer::RegisterCursors() { NewCursorname("WAIT"); }

void TStandardViewer::postViewChanged() { postViewChange(this, nullptr); }
void TStandardViewer::flashBack() { returnToPartner(this); }

void TStandardViewer::setBandPen() {
  TCanvas* canvas = canvasOf(GetDevice());
  if (!canvas) return;
  // With XOR, drawing the same rectangle twice restores the pixels beneath, so the band can be
  // erased without repainting the map.
  canvas->SetPen(TPen{clGreen, psSolid, 3, pmXor});
  // A clear brush keeps Rectangle() to the outline; a solid one would fill the inside as well.
  canvas->SetBrushStyle(bsClear);
}

void TStandardViewer::resetPen() {
  if (TCanvas* canvas = canvasOf(GetDevice())) canvas->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
}

void TStandardViewer::drawBand() {
  if (TCanvas* canvas = canvasOf(GetDevice()))
    canvas->Rectangle(ShiftRect.Left, ShiftRect.Top, ShiftRect.Right, ShiftRect.Bottom);
}

void TStandardViewer::On_tm_Keydown(TNelpaMessage*& message, bool& handled) {
  // Stays false for other keys and for messages that are no key event.
  handled = false;
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key) return;
  TPageProjection* projection = projectionOf(GetDevice());
  switch (key->GetKey()) {
  case vkEscape:
    PostMsgToOwners(tm_BreakInterpret, nullptr, false);
    break;
  case vkF5:
  case vkF6:
    // From 4000, F5 gives 2000 and F6 gives 8000; the centre is not touched. No flashBack()
    // follows, unlike after a band or a click.
    if (projection)
      projection->SetScale(key->GetKey() == vkF5 ? projection->GetScale() / 2
                                                 : projection->GetScale() * 2);
    postViewChanged();
    break;
  default:
    return;
  }
  handled = true;
}

void TStandardViewer::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  ProcessMessages();
  // Goes out for any button, before the button is tested; only the left one goes on to start a
  // band.
  PostMsgToOwners(tm_BreakInterpret, nullptr, false);
  if (mouse->GetButton() != mbLeft) return;
  // Both corners start at the pressed point; the drag-overs then move only Right and Bottom.
  ShiftRect = {mouse->GetX(), mouse->GetY(), mouse->GetX(), mouse->GetY()};
  handled = true;
}

void TStandardViewer::On_tm_StartDrag(TNelpaMessage*&, bool& handled) {
  ProcessMessages();
  handled = true;
}

void TStandardViewer::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  setBandPen();
  // Erases the band of the previous move, so it must run before ShiftRect takes the new corner.
  drawBand();
  ShiftRect.Right = mouse->GetX();
  ShiftRect.Bottom = mouse->GetY();
  drawBand();
  handled = true;
}

void TStandardViewer::On_tm_DragEnd(TNelpaMessage*&, bool& handled) {
  handled = true;
  setBandPen();
  // Erases the last band while ShiftRect still holds the corners it was drawn with, before they
  // are sorted and the view changes.
  drawBand();
  ProcessMessages();
  resetPen();
  // The same rectangle whichever corner the drag started from.
  const int32_t left = std::min(ShiftRect.Left, ShiftRect.Right);
  const int32_t right = std::max(ShiftRect.Left, ShiftRect.Right);
  const int32_t top = std::min(ShiftRect.Top, ShiftRect.Bottom);
  const int32_t bottom = std::max(ShiftRect.Top, ShiftRect.Bottom);
  ShiftRect = {left, top, right, bottom};
  if (TPageProjection* projection = projectionOf(GetDevice()))
    projection->SetModelView(projection->GetModelRect(left, top, right, bottom));
  // The owners hear of the new view first; only then does flashBack() give control to the partner.
  postViewChanged();
  flashBack();
}

void TStandardViewer::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  handled = true;
  auto* mouse = As<TNelpaMouseEvent>(message);
  // Other buttons are reported as not handled and leave the view alone.
  if (!mouse || mouse->GetButton() != mbLeft) {
    handled = false;
    return;
  }
  drawBand();
  resetPen();
  if (TPageProjection* projection = projectionOf(GetDevice()))
    projection->SetCenterPoint(projection->GetModelPoint(mouse->GetX(), mouse->GetY()));
  postViewChanged();
  flashBack();
}

// --- pan ---

KUV_IMPLEMENT_CLASS(TShiftImage, TInterfaceTool, "Device") {}

// Defined here because the header only forward-declares TBitmap, and the unique_ptr needs the
// complete type to delete it.
TShiftImage::TShiftImage() = default;
TShiftImage::~TShiftImage() = default;

void TShiftImage::RegisterCursors() {
  // The drag handlers pick a cursor by number, 1 while dragging and 0 afterwards, so the order of
  // these two calls matters.
  NewCursorname("HANDFLAT");
  NewCursorname("HANDGRAB");
}

void TShiftImage::On_tm_StartDrag(TNelpaMessage*&, bool&) {
  // Dropped before the early return below, so that a drag without a bitmap cannot show the picture
  // of an earlier one.
  FBitMap.reset();
  // The origin is taken by the first drag-over on any device, so that the
  // drop moves the view also where no picture follows the mouse.
  FStartDrag = true;
  FHasOrigin = false;
  auto* device = As<TImageCanvasDevice>(GetDevice());
  if (!device || !device->GetBitmap()) return;
  const TBitmap* picture = device->GetBitmap();
  FBitMap.reset(TBitmap::TryCreate(picture->Width(), picture->Height()));
  // If no copy could be created, the drag goes on without a moving picture and the drop still
  // shifts the view.
  if (FBitMap) FBitMap->Canvas().Draw(0, 0, *picture);
  SetCursorIndex(1);
}

void TShiftImage::On_tm_DragOver(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  const int32_t x = mouse->GetX(), y = mouse->GetY();
  if (FStartDrag) {
    FStartDrag = false;
    FHasOrigin = true;
    FDX = x;
    FDY = y;
  } else if (auto* device = As<TImageCanvasDevice>(GetDevice()); device && FBitMap) {
    if (TCanvas* canvas = device->GetHandle()) {
      // Measured from the origin and not from the previous move: each step redraws the untouched
      // copy, so no errors add up.
      const int32_t dx = x - FDX, dy = y - FDY;
      const int32_t w = FBitMap->Width(), h = FBitMap->Height();
      const T_Page* page = device->GetPage();
      canvas->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
      canvas->SetBrushStyle(bsSolid);
      canvas->SetBrushColor(page ? page->GetColor() : clWhite);
      // The strips the moved picture leaves uncovered: a band beside it and
      // one above or below it.
      if (dx > 0) canvas->FillRect(TRect{0, 0, dx, h});
      // With w = 400 and dx = -40 the strip covers columns 360 to 399.
      if (dx < 0) canvas->FillRect(TRect{w + dx, 0, w, h});
      if (dy > 0) canvas->FillRect(TRect{0, 0, w, dy});
      // With h = 300 and dy = -30 the strip covers rows 270 to 299.
      if (dy < 0) canvas->FillRect(TRect{0, h + dy, w, h});
      canvas->Draw(dx, dy, *FBitMap);
    }
  }
  FPrevX = x;
  FPrevY = y;
}

void TShiftImage::On_tm_DragDrop(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  TPageProjection* projection = projectionOf(GetDevice());
  // Without a drag-over there is no origin to measure from; the centre then stays, but the
  // messages below still go out.
  if (projection && FHasOrigin) {
    const double dx = projection->GetModelLength(mouse->GetX() - FDX);
    const double dy = projection->GetModelLength(mouse->GetY() - FDY);
    // The picture follows the mouse, so the centre moves the other way in X. Page Y grows
    // downwards and model Y upwards, hence the plus: a drag by (40, -30) pixels lowers both
    // coordinates, by the model lengths of 40 and 30 pixels.
    projection->SetCenterPoint({projection->GetCenter_X() - dx, projection->GetCenter_Y() + dy});
  }
  // The partner is called with the projection already moved but before the owners get the view
  // messages.
  if (GetCanBeFlash() && GetFlashTool()) GetFlashTool()->BeforeFlashReview();
  postViewChange(this, GetInput());
}

void TShiftImage::On_tm_DragEnd(TNelpaMessage*&, bool&) {
  FBitMap.reset();
  FStartDrag = false;
  FHasOrigin = false;
  SetCursorIndex(0);
  // Done here and not in the drop, so the partner also gets control back when a drag ends without
  // one.
  returnToPartner(this);
}

void RegisterViewToolClasses() {
  static bool done = false;
  // Repeated calls do nothing, so each class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TStandardViewer::StaticClass());
  RegisterElementClass(&TShiftImage::StaticClass());
}

} // namespace kuv
