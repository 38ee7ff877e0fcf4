// The map view frame: its frame with the image's input, construction, the redraw cycle with its
// pending redraw and quit, and the view operations.
#include "editing/graphic_frame.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "editing/graphic_form.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"

#include <algorithm>

namespace kuv {

namespace {

constexpr uint16_t frameKeyEscape = 27;
constexpr uint16_t frameKeyF5 = 116;
constexpr uint16_t frameKeyF6 = 117;

} // namespace

// --- the frame --------------------------------------------------------------------------------

TNelpaGraphic_Frame::TNelpaGraphic_Frame() {
  // The starting bounds only matter until alClient and Realign fit the image to the frame. The
  // handlers are set after the bounds and the alignment, so those two calls can't reach
  // ImageResized; a resize from Realign can, but no tool is attached yet and ImageResized stops
  // there.
  Image = new TGuiImage;
  Image->SetName("Image");
  Image->SetOwner(this);
  Image->SetBounds(0, 0, 320, 240);
  Image->SetAlign(TGuiAlign::alClient);
  Image->SetParentControl(this);
  Image->SetDragTable(true);
  Image->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    ImageMouse(msg, button, shift, x, y);
  };
  Image->OnResize = [this] { ImageResized(); };
  Realign();
}

// Both handlers capture this. They are cleared first so that an image event arriving while the
// base classes are being destroyed can't call into a frame whose own part is already gone.
TNelpaGraphic_Frame::~TNelpaGraphic_Frame() {
  if (Image) {
    Image->OnMouse = nullptr;
    Image->OnResize = nullptr;
  }
}

// A value that is not a device tool, null included, is ignored and the present tool stays. To
// detach the tool, call TNelpa_Frame::SetTool(nullptr) directly, as the tool's destructor does.
void TNelpaGraphic_Frame::SetTool(TTool* value) {
  if (auto* tool = As<TDeviceTool>(value)) TNelpa_Frame::SetTool(tool);
}

TDeviceTool* TNelpaGraphic_Frame::deviceTool() const { return As<TDeviceTool>(GetTool()); }

void TNelpaGraphic_Frame::SetPicture(TBitmap* bitmap) {
  if (Image) Image->SetBitmap(bitmap);
}

void TNelpaGraphic_Frame::ImageMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x,
                                     int32_t y) {
  // The braces build a TImageMouseState of references, so PostImageMouse reads and writes this
  // frame's own flags and the drag state carries over from one event to the next.
  PostImageMouse(deviceTool(), Image, {IsActive, LockMouseUp, RealyDraged, DragShift, FDragging},
                 msg, button, shift, x, y);
}

void TNelpaGraphic_Frame::ImageResized() {
  // An exception from the bitmap or from a handler run by ProcessMessages stops here and doesn't
  // reach the image's resize event. The remembered size is then still the old one, so the next
  // resize event is compared with that.
  try {
    if (!GetVisible() || !Image) return;
    const int32_t w = Image->GetWidth(), h = Image->GetHeight();
    if (w == FImageWidth && h == FImageHeight) return;
    // The picture follows the image even when the tool is not told. An image collapsed to 0 by 0
    // still gets a 1 by 1 bitmap.
    if (TBitmap* bitmap = Image->GetBitmap()) bitmap->SetSize(std::max(w, 1), std::max(h, 1));
    TDeviceTool* tool = deviceTool();
    // These returns leave FImageWidth and FImageHeight untouched. If the remembered width is 320
    // and a drag of the window border brings it to 500, a later call at 500 still sees a
    // difference and can post tm_Resize.
    if (FSizeMove || !tool || tool->GetIdle()) return;
    tool->PostMsg(tm_Resize, tool, nullptr, false);
    ProcessMessages();
    FImageWidth = w;
    FImageHeight = h;
  } catch (...) {
  }
}

// --- the frame tool ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaGraphicFrame, TNelpaFrame, "NelpaGraphicFrame") {
  using T = TNelpaGraphicFrame;
  b.String<&T::GetActiveToolName, &T::SetActiveToolName>("ActiveToolName").Stored(false);
  b.String<&T::GetActiveToolClassName, &T::SetActiveToolClassName>("ActiveToolClassName")
      .Stored(false);
  b.Object<TElement, nullptr, &T::SetNewThematic>("NewThematic").Stored(false);
  b.Integer<&T::GetPageColor, &T::SetPageColor>("PageColor").Stored(false);
  b.Object<TProjection, &T::GetProjection, nullptr>("Projection").Stored(false);
  b.Object<TInterpretScript, &T::GetInterpretScript, &T::SetInterpretScript>("InterpretScript")
      .Stored(false);
  // Properties with nullptr as getter work as commands: assigning one runs its setter, and there
  // is no value to read back.
  b.Boolean<nullptr, &T::SetBreakReView>("BreakReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForReView>("ElementForReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForKillReView>("ElementForKillReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForProjection>("ElementForProjection").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForPattern>("ElementForPattern").Stored(false);
  b.Object<TElement, nullptr, &T::SetReViewByElement>("ReViewByElement").Stored(false);
  b.String<nullptr, &T::SetShiftView>("ShiftView").Stored(false);
  b.String<nullptr, &T::SetZoom>("Zoom").Stored(false);
  b.Boolean<nullptr, &T::SetViewAll>("ViewAll").Stored(false);
  // The one property here without Stored(false): it is a setting of the tool itself, while the
  // others are commands or reach into the device, the renderer or the active tool.
  b.Float<&T::GetMinScale, &T::SetMinScale>("MinScale");
}

// The order matters: AttachImageBitmap needs the device and takes its size from the frame's image,
// and BindInterpret needs both device and renderer. Calls made in a constructor run this class's
// versions, so a descendant's overrides of these steps don't take part.
TNelpaGraphicFrame::TNelpaGraphicFrame() : TNelpaFrame(TNoFrame{}) {
  TNelpaGraphicFrame::CreateFrame();
  CreateDevice();
  CreateInterpret();
  BindInterpret();
  AttachImageBitmap();
  AfterCreate();
}

TNelpaGraphicFrame::~TNelpaGraphicFrame() {
  ReleaseInputEnvelope(this);
  // The image lets go of the picture before FPicture is detached from the device below. The base
  // SetTool is named because the frame's own override ignores null.
  if (TNelpaGraphic_Frame* frame = GetGFrame()) {
    frame->SetPicture(nullptr);
    frame->TNelpa_Frame::SetTool(nullptr);
  }
  FRetired.FreeAll();
  FPicture.Detach(GetDevice());
}

// Without a windowing system (batch runs) the tool has no frame.
void TNelpaGraphicFrame::CreateFrame() {
  if (!StartGui()) return;
  auto* frame = new TNelpaGraphic_Frame;
  FFrame = frame;
  frame->SetTool(this);
}

// Null when no frame was made or FFrame holds another type, so callers check the result before
// use.
TNelpaGraphic_Frame* TNelpaGraphicFrame::GetGFrame() const {
  return dynamic_cast<TNelpaGraphic_Frame*>(FFrame.Get());
}

void TNelpaGraphicFrame::CreateDevice() { SetDevice(new TImageCanvasDevice); }

void TNelpaGraphicFrame::AttachImageBitmap() {
  TNelpaGraphic_Frame* frame = GetGFrame();
  // Without a frame the device still gets a picture, at the same 320 by 240 that a new image
  // starts with.
  const int32_t w = frame && frame->Image ? frame->Image->GetWidth() : 320;
  const int32_t h = frame && frame->Image ? frame->Image->GetHeight() : 240;
  TBitmap* picture = FPicture.Attach(GetDevice(), w, h);
  if (frame && picture) frame->SetPicture(picture);
}

void TNelpaGraphicFrame::CreateInterpret() { SetInterpret(new TUniversalInterpret); }

void TNelpaGraphicFrame::BindInterpret() {
  if (TInterpret* renderer = GetInterpret()) renderer->SetDevice(GetDevice());
}

void TNelpaGraphicFrame::AfterCreate() {}

void TNelpaGraphicFrame::refreshImage() {
  if (TNelpaGraphic_Frame* frame = GetGFrame(); frame && frame->Image) frame->Image->Refresh();
}

// --- input and view ---------------------------------------------------------------------------

void TNelpaGraphicFrame::SetInput(TElement* element) {
  // The base SetInput is handed over as a callback, so the helper decides when the input is really
  // replaced. The qualified name keeps that call from coming back into this override.
  ReplaceInputEnvelope(this, GetInterpret(), FRetired, element,
                       [this](TElement* input) { TNelpaFrame::SetInput(input); });
}

// Only fits the view. Callers post the redraw themselves.
void TNelpaGraphicFrame::ShowAll() { FitViewToElement(GetDevice(), GetInput()); }

// The frame has no window of its own to show.
void TNelpaGraphicFrame::DoIt() {
  if (!GetIdle()) PostMsg(tm_Review, this, nullptr, false);
}

// The callers here test GetIdle first. The redraw request is posted ahead of the projection
// notice.
void TNelpaGraphicFrame::viewChanged() {
  PostMsg(tm_BreakAndReview, this, nullptr, false);
  PostMsg(tm_ProjectionChanged, this, GetProjection(), false);
}

std::string TNelpaGraphicFrame::GetActiveToolName() { return ActiveToolName(this); }

void TNelpaGraphicFrame::SetActiveToolName(const std::string& value) {
  SelectToolByName(this, value);
}

std::string TNelpaGraphicFrame::GetActiveToolClassName() { return ActiveToolClassName(this); }

void TNelpaGraphicFrame::SetActiveToolClassName(const std::string& value) {
  SelectToolByClassName(this, value);
}

void TNelpaGraphicFrame::SetNewThematic(TElement* element) {
  PostMsg(tm_ChangeThematic, this, element, false);
  // Pumping right after the post lets the queued model change run before the setter returns.
  ProcessMessages();
}

int32_t TNelpaGraphicFrame::GetPageColor() const { return PageColorOf(GetDevice()); }
void TNelpaGraphicFrame::SetPageColor(int32_t value) { SetPageColorOf(GetDevice(), value); }

TProjection* TNelpaGraphicFrame::GetProjection() const {
  return GetDevice() ? GetDevice()->GetProjection() : nullptr;
}

TInterpretScript* TNelpaGraphicFrame::GetInterpretScript() const {
  return InterpretScriptOf(GetInterpret());
}

void TNelpaGraphicFrame::SetInterpretScript(TInterpretScript* value) {
  SetInterpretScriptOf(GetInterpret(), value);
}

// The value plays no part: assigning false breaks the pass just as true does.
void TNelpaGraphicFrame::SetBreakReView(bool) { BreakPass(GetInterpret()); }

void TNelpaGraphicFrame::SetElementForReView(TElement* element) {
  if (!GetIdle()) PostMsg(tm_Review, this, element, false);
}

void TNelpaGraphicFrame::SetElementForKillReView(TElement* element) {
  if (!GetIdle()) PostMsg(tm_Review, this, element, true);
}

void TNelpaGraphicFrame::SetElementForProjection(TElement* element) {
  if (!GetInput()) return;
  // The view is fitted even for an idle tool; only the messages are held back.
  FitViewWithMinScale(this, element, FMinScale);
  if (!GetIdle()) viewChanged();
}

void TNelpaGraphicFrame::SetElementForPattern(TElement* element) {
  HighlightOnDevice(GetDevice(), element, [this] { refreshImage(); });
}

void TNelpaGraphicFrame::SetReViewByElement(TElement* element) {
  // A rectangle of 100 by 50 model units is shown with an extent of 120 by 70. Any other element
  // leaves view and picture alone.
  if (!FitViewAroundRect(GetDevice(), element)) return;
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TNelpaGraphicFrame::SetShiftView(const std::string& value) {
  // GetIdle is tested first, so an idle tool's view is not shifted at all. With a view 400 units
  // wide, "RIGHT" shifts it by 300.
  if (!GetIdle() && ShiftViewOf(GetDevice(), value)) viewChanged();
}

void TNelpaGraphicFrame::SetZoom(const std::string& value) {
  // From a scale of 3000, "IN" gives 2000 and "OUT" gives 4500.
  if (!GetIdle() && ZoomViewOf(this, value)) viewChanged();
}

void TNelpaGraphicFrame::SetViewAll(bool value) {
  if (!value || GetIdle()) return;
  ShowAll();
  viewChanged();
}

int32_t TNelpaGraphicFrame::GetCursor() {
  TNelpaGraphic_Frame* frame = GetGFrame();
  return frame && frame->Image ? frame->Image->GetCursorNumber() : 0;
}

void TNelpaGraphicFrame::SetCursor(int32_t value) {
  TNelpaGraphic_Frame* frame = GetGFrame();
  if (!frame || !frame->Image) return;
  // During a drag the image takes the number as its drag cursor, and its normal cursor stays as it
  // was.
  if (frame->Image->GetDragging())
    frame->Image->SetDragCursor(value);
  else
    frame->Image->SetCursorNumber(value);
}

void TNelpaGraphicFrame::On_tm_Cursor(TNelpaMessage*& message, bool&) {
  if (auto* cursor = As<TNelpaCursorEvent>(message)) SetCursor(cursor->GetCursor());
}

// --- messages --------------------------------------------------------------------------------

void TNelpaGraphicFrame::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::HandleMessage(message, handled);
  // The base goes first and gets the message by reference, so it may have handled it or set it to
  // null. The cases below see only what it left over.
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_ShowAll:
    return on_tm_ShowAll(message, handled);
  case tm_RePaint:
    return On_tm_RePaint(message, handled);
  case tm_ProjectionChanged:
    return; // nothing here
  case tm_ChangeThematic:
    return On_tm_ChangeThematic(message, handled);
  default:
    return;
  }
}

void TNelpaGraphicFrame::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  redraw(message, handled, false);
}

void TNelpaGraphicFrame::On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled) {
  redraw(message, handled, true);
}

// As the map window: a request while the renderer draws breaks the pass
// and waits for its end; a pass that a plain break ended leaves its
// pending redraw or quit to be carried out at once.
void TNelpaGraphicFrame::redraw(TNelpaMessage*& message, bool& handled, bool byElement) {
  if (GetIdle()) return;
  // A pass can meet a new request when messages are processed while it draws. Starting a second
  // pass inside the first is avoided: the request is noted as st_BREAK_AND_DOIT, and the outer
  // redraw picks it up through actOnPending.
  if (DeferWhileDrawing(this, GetInterpret(), st_BREAK_AND_DOIT)) {
    handled = true;
    return;
  }
  ResetPenMode(GetDevice());
  if (byElement)
    TNelpaFrame::On_tm_ReviewByElement(message, handled);
  else
    TNelpaFrame::On_tm_Review(message, handled);
  // The base call has returned, so renderers that were replaced during the pass can now be freed
  // if the current one is not drawing.
  FRetired.FreeWhenIdle(GetInterpret());
  // A pending redraw or quit takes the place of the rest: the active tool is not asked to draw
  // over a broken picture, and tm_Done is not posted for it.
  if (actOnPending()) return;
  if (!byElement)
    if (TTool* active = GetActiveTool()) PostMsg(tm_Review, active, nullptr, false);
  // Lets the active tool's queued review run before tm_Done is posted.
  ProcessMessages();
  PostMsg(tm_Done, nullptr, this, false);
}

// Calls the base handler by its qualified name, past this class's on_tm_QuitTask, which would test
// for deferral again. The handler takes references, so a null message and a local flag stand in.
void TNelpaGraphicFrame::quitNow() {
  TNelpaMessage* none = nullptr;
  bool handled = false;
  TNelpaFrame::on_tm_QuitTask(none, handled);
}

bool TNelpaGraphicFrame::actOnPending() {
  return ActOnPending(this, GetInterpret(), [this] { quitNow(); });
}

void TNelpaGraphicFrame::on_tm_Done(TNelpaMessage*& message, bool& handled) {
  handled = true;
  // The second place, besides redraw, where a deferred redraw or quit is picked up. Other tm_Done
  // messages are marked handled and have no further effect.
  if (IsRendererDone(message)) actOnPending();
}

void TNelpaGraphicFrame::on_tm_QuitTask(TNelpaMessage*&, bool& handled) {
  handled = true;
  // While the renderer draws, the quit is noted as st_DIE and carried out by actOnPending, so the
  // base quit doesn't run inside the pass.
  if (!DeferWhileDrawing(this, GetInterpret(), st_DIE)) quitNow();
}

void TNelpaGraphicFrame::On_tm_Resize(TNelpaMessage*&, bool& handled) {
  handled = true;
  // Page setup is redone even for an idle tool; only the redraw depends on GetIdle.
  SetupPageQuietly(GetDevice());
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TNelpaGraphicFrame::On_tm_RePaint(TNelpaMessage*&, bool& handled) {
  handled = true;
  refreshImage();
}

void TNelpaGraphicFrame::on_tm_ShowAll(TNelpaMessage*&, bool& handled) {
  ShowAll();
  handled = true;
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

// As the map window; in addition a tool that shares the input takes the new model.
void TNelpaGraphicFrame::On_tm_ChangeThematic(TNelpaMessage*& message, bool& handled) {
  handled = true;
  KeepViewOnNewModel(this, message->GetData(), [this](TElement* input) {
    SetInput(input);
    if (auto* active = As<TInterfaceTool>(GetActiveTool()); active && active->GetShareInput()) {
      // A failure in the active tool is swallowed here, after the frame has taken the model, so
      // the frame keeps its new input.
      try {
        active->SetInput(input);
      } catch (...) {
      }
    }
  });
}

// No Ctrl+F5 and no F7 in a frame.
void TNelpaGraphicFrame::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key || GetIdle()) return;
  switch (key->GetKey()) {
  case frameKeyEscape:
    PostMsg(tm_BreakInterpret, this, nullptr, false);
    break;
  case frameKeyF5:
    // Ctrl+F5 does nothing, while F6 works with or without Ctrl. From a scale of 2000, F5 gives
    // 1000 and F6 gives 4000, a coarser step than the 1.5 of the Zoom property.
    if (static_cast<uint32_t>(key->GetShift()) & kGuiCtrl) break;
    SetScale(GetScale() / 2);
    viewChanged();
    break;
  case frameKeyF6:
    SetScale(GetScale() * 2);
    viewChanged();
    break;
  default:
    break;
  }
}

// Empty on purpose of overriding: the base handling of these two messages is not run, and handled
// keeps its value.
void TNelpaGraphicFrame::On_tm_MouseUp(TNelpaMessage*&, bool&) {}
void TNelpaGraphicFrame::On_tm_MouseMove(TNelpaMessage*&, bool&) {}

void TNelpaGraphicFrame::FreeElement(TElement* element) {
  // A renderer still drawing is moved to FRetired instead of being freed under its own pass.
  // FreeWhenIdle in redraw, or FreeAll in the destructor, frees it later.
  if (!FRetired.RetireBusyRenderer(this, element)) TNelpaFrame::FreeElement(element);
}

void TNelpaGraphicFrame::ForgetChild(TElement* child) { TNelpaFrame::ForgetChild(child); }

void RegisterGraphicFrameClasses() {
  // Repeated calls return at once, so the class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpaGraphicFrame::StaticClass());
}

} // namespace kuv
