// The graphic editor window: construction, input envelope, the redraw cycle with its pending
// redraw and close, the view operations, and its form.
#include "editing/graphic_form.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "drawing/window_views.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"
#include "platform/locale_text.h"
#include "symbology/selection_interprets.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// Shows a model in a window with a bitmap picture and keeps input, drawing and closing from
// disturbing each other. The form turns mouse, key and size events into messages posted to its
// device tool; the view operations change the page projection and post requests to redraw, which
// redraw() carries out. A redraw or close asked for during a pass is deferred and acted on when
// the pass ends, and a renderer in use is retired rather than freed. While the tool is idle, view
// changes post nothing. The free functions take a device or tool as argument, so that other views
// can share them.
constexpr uint16_t vkEscape = 27;
constexpr uint16_t vkF5 = 116;
constexpr uint16_t vkF6 = 117;
constexpr uint16_t vkF7 = 118;
constexpr int32_t kPanelWidth = 300;

} // namespace

// --- the form -------------------------------------------------------------------------------

TGraphic_Form::TGraphic_Form() {
  SetCaption("Graphic_Form");
  TGuiForm* window = Window();
  // Without a window no controls are built, which is why the methods below test Image before they
  // use it.
  if (!window) return;
  window->SetWidth(727);
  for (TGuiCoolBar* bar : {LeftBar, RightBar, BottomBar, TopBar}) bar->SetDockSite(false);
  StatusBar->SetPanels(3, kPanelWidth);
  StatusBar->SetSimplePanel(false);
  MenuBar1 = new TMenuBar;
  MenuBar1->SetName("MenuBar1");
  MenuBar1->SetOwner(window);
  MenuBar1->SetBounds(0, 0, 270, 22);
  // Layout is held off until both bars are in; the order of insertion decides their places.
  TopBar->DisableAlign();
  MenuBar1->SetParentControl(nullptr);
  TopBar->InsertBar(MenuBar1);
  TopBar->InsertBar(MenuBar); // to the right of MenuBar1
  TopBar->EnableAlign();
  Panel1 = new TGuiControl(TGuiControlKind::Panel);
  Panel1->SetName("Panel1");
  Panel1->SetOwner(window);
  Panel1->SetAlign(TGuiAlign::alClient);
  Panel1->SetParentForm(window);
  Image = new TGuiImage;
  Image->SetName("Image");
  Image->SetOwner(window);
  Image->SetAlign(TGuiAlign::alClient);
  Image->SetParentControl(Panel1);
  Image->SetDragTable(true);
  Image->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    ImageMouse(msg, button, shift, x, y);
  };
  Image->OnResize = [this] { PanelResized(); };
  SetGuiSubmenuVisible(*MainMenu, ViewMenu, false);
  window->Realign();
}

TGraphic_Form::~TGraphic_Form() {
  // Both callbacks capture this form, so they are cleared in case the image outlives it.
  if (Image) {
    Image->OnMouse = nullptr;
    Image->OnResize = nullptr;
  }
}

// A tool of another kind becomes null here, so the form never holds a tool it cannot post device
// events to.
void TGraphic_Form::SetTool(TTool* value) { TNELPAForm::SetTool(As<TDeviceTool>(value)); }

TDeviceTool* TGraphic_Form::deviceTool() const { return As<TDeviceTool>(GetTool()); }

int32_t TGraphic_Form::ImageClientWidth() const { return Image ? Image->GetWidth() : 0; }
int32_t TGraphic_Form::ImageClientHeight() const { return Image ? Image->GetHeight() : 0; }

void TGraphic_Form::CursorImagePoint(int32_t& x, int32_t& y) const {
  x = y = 0;
  if (Image) Image->CursorPoint(x, y);
}

void TGraphic_Form::SetPicture(TBitmap* bitmap) {
  if (Image) Image->SetBitmap(bitmap);
}

// Turns raw image events into tool messages. A click posts tm_MouseDown and tm_MouseUp. In a drag,
// a move with the left button held sets LockMouseUp, tm_StartDrag sets Dragging, tm_DragOver sets
// RealyDraged, and tm_DragEnd clears all three. Without a tool nothing is posted and no state
// changes.
void PostImageMouse(TDeviceTool* tool, TGuiImage* image, TImageMouseState state, int32_t msg,
                    int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (!tool) return;
  auto post = [&](int32_t number, int32_t b, uint32_t s, int32_t px, int32_t py) {
    tool->PostMouseEvent(number, tool, b, s, px, py, state.IsActive);
  };
  switch (msg) {
  case tm_MouseDown:
    post(tm_MouseDown, button, shift, x, y);
    // Kept because the drag events below carry this shift state, from the press or the last move
    // with the left button held, and not the one passed in with them.
    state.DragShift = shift;
    break;
  case tm_MouseMove:
    post(tm_MouseMove, mbLeft, shift, x, y);
    if (shift & kGuiLeft) {
      state.LockMouseUp = true;
      state.DragShift = shift;
    }
    break;
  // Both flags are needed to swallow the release: after a move with the button held but no drag
  // started, it still counts as a click.
  case tm_MouseUp:
    // A press and release that never became a drag is a click.
    if (state.LockMouseUp && state.Dragging) break;
    state.LockMouseUp = false;
    post(tm_MouseUp, button, shift, x, y);
    // Set after the post, so the event itself still carries the value from before the release.
    state.IsActive = true;
    break;
  case tm_StartDrag:
    state.Dragging = true;
    post(tm_StartDrag, mbLeft, state.DragShift, 0, 0);
    break;
  case tm_DragOver:
    state.RealyDraged = true;
    post(tm_DragOver, mbLeft, state.DragShift, x, y);
    break;
  case tm_DragDrop:
    post(tm_DragDrop, mbLeft, state.DragShift, x, y);
    break;
  case tm_DragEnd:
    if (image) image->SetDragCursor(0);
    post(tm_DragEnd, mbLeft, state.DragShift, x, y);
    // A drag that never passed over anything is treated as a click: the release that may have been
    // swallowed above is posted now, after tm_DragEnd.
    if (!state.RealyDraged) {
      post(tm_MouseUp, mbLeft, shift, x, y);
      state.IsActive = true;
    }
    state.RealyDraged = false;
    state.LockMouseUp = false;
    state.Dragging = false;
    break;
  default:
    break;
  }
}

void TGraphic_Form::ImageMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
  PostImageMouse(deviceTool(), Image, {IsActive, LockMouseUp, RealyDraged, DragShift, FDragging},
                 msg, button, shift, x, y);
}

void TGraphic_Form::FormWheel(bool up, uint32_t shift, int32_t x, int32_t y) {
  TDeviceTool* tool = deviceTool();
  if (!tool) return;
  // The wheel position arrives in form coordinates and is converted to those of the image; without
  // an image or a window it is passed on as it came.
  int32_t ix = x, iy = y;
  if (Image && Window()) Image->FormToClient(*Window(), x, y, ix, iy);
  tool->PostMouseEvent(up ? tm_MouseWheelUp : tm_MouseWheelDown, tool, mbMiddle, shift, ix, iy,
                       IsActive);
}

void TGraphic_Form::FormKeyDown(uint16_t key, uint32_t shift) {
  if (TDeviceTool* tool = deviceTool()) tool->PostKeyEvent(tm_Keydown, tool, key, shift);
}

void TGraphic_Form::FormMouse(int32_t msg, int32_t, uint32_t shift, int32_t x, int32_t y) {
  if (msg == tm_MouseWheelUp || msg == tm_MouseWheelDown)
    FormWheel(msg == tm_MouseWheelUp, shift, x, y);
}

void TGraphic_Form::PanelResized() {
  try {
    if (!Window() || !Window()->GetVisible() || !Image) return;
    const int32_t w = Image->GetWidth(), h = Image->GetHeight();
    if (w == FImageWidth && h == FImageHeight) return;
    // The bitmap follows at once, even while the border is being dragged. The minimum of 1 keeps a
    // collapsed image from asking for a bitmap of size 0.
    if (TBitmap* bitmap = Image->GetBitmap()) bitmap->SetSize(std::max(w, 1), std::max(h, 1));
    TDeviceTool* tool = deviceTool();
    // With 800 by 600 recorded and the border dragged to 900 by 600, this return leaves the old
    // size in place, so the call from EndSizeMove still finds a difference and posts the message.
    if (GetSizeMove() || !tool || tool->GetIdle()) return;
    // Posted, not processed here: the resize comes from inside the window
    // system's layout of this window, which a message processed now could
    // free (closing the editor does) while the layout still runs over it.
    tool->PostMsg(tm_Resize, tool, nullptr, false);
    // Recorded only after the post: an earlier return or an exception keeps the old size, and the
    // next call tries again.
    FImageWidth = w;
    FImageHeight = h;
  } catch (...) {
  }
}

// Makes up for the tm_Resize that PanelResized held back while the window was being sized.
void TGraphic_Form::EndSizeMove() {
  TExtendedNELPA_Form::EndSizeMove();
  PanelResized();
}

// --- the window -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGraphicForm, TExtendedFormTool, "GraphicForm") {
  using T = TGraphicForm;
  // Properties without a getter work as commands: assigning "UP" to ShiftView moves the view, and
  // there is nothing to read back. MinScale is the one property here not marked Stored(false).
  b.Object<TTool, nullptr, &T::SetNextTool>("NextTool").Stored(false);
  b.String<&T::GetActiveToolName, &T::SetActiveToolName>("ActiveToolName").Stored(false);
  b.String<&T::GetActiveToolClassName, &T::SetActiveToolClassName>("ActiveToolClassName")
      .Stored(false);
  b.Integer<&T::GetPageColor, &T::SetPageColor>("PageColor").Stored(false);
  b.Object<TProjection, &T::GetProjection, nullptr>("Projection").Stored(false);
  b.Object<TInterpretScript, &T::GetInterpretScript, &T::SetInterpretScript>("InterpretScript")
      .Stored(false);
  b.Boolean<nullptr, &T::SetBreakReView>("BreakReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForReView>("ElementForReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForKillReView>("ElementForKillReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForProjection>("ElementForProjection").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForPattern>("ElementForPattern").Stored(false);
  b.Object<TElement, nullptr, &T::SetReViewByElement>("ReViewByElement").Stored(false);
  b.String<nullptr, &T::SetShiftView>("ShiftView").Stored(false);
  b.String<nullptr, &T::SetZoom>("Zoom").Stored(false);
  b.Boolean<nullptr, &T::SetViewAll>("ViewAll").Stored(false);
  b.Boolean<nullptr, &T::SetFreeForm>("FreeForm").Stored(false);
  b.Float<&T::GetMinScale, &T::SetMinScale>("MinScale");
  b.String<&T::GetText2, &T::SetText2>("Text2").Stored(false);
}

TGraphicForm::TGraphicForm() : TExtendedFormTool(TNoForm{}) {
  // The order matters: the picture needs both form and device, and binding needs both renderer and
  // device. Inside a constructor C++ calls this class's own versions, so an override of
  // AfterCreate in a derived class is not reached from here.
  TGraphicForm::CreateForm();
  CreateDevice();
  AttachImageBitmap();
  CreateInterpret();
  BindInterpret();
  AfterCreate();
}

TGraphicForm::~TGraphicForm() {
  ReleaseInputEnvelope(this);
  // The form goes before the picture is detached, because freeForm first takes the bitmap out of
  // the image that shows it.
  freeForm();
  FRetired.FreeAll();
  FPicture.Detach(GetDevice());
}

void TGraphicForm::CreateForm() {
  auto* form = new TGraphic_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

// Null once freeForm has run, or when the form is of another type; callers have to test it.
TGraphic_Form* TGraphicForm::GetForm() const { return dynamic_cast<TGraphic_Form*>(FForm); }

void TGraphicForm::CreateDevice() { SetDevice(new TImageCanvasDevice); }

void TGraphicForm::AttachImageBitmap() {
  TGraphic_Form* form = GetForm();
  if (!form || !form->Image) return;
  if (TBitmap* picture =
          FPicture.Attach(GetDevice(), form->ImageClientWidth(), form->ImageClientHeight()))
    form->SetPicture(picture);
}

void TGraphicForm::CreateInterpret() { SetInterpret(new TUniversalInterpret); }

void TGraphicForm::BindInterpret() {
  if (TInterpret* renderer = GetInterpret()) renderer->SetDevice(GetDevice());
}

void TGraphicForm::AfterCreate() {}
void TGraphicForm::SetNextTool(TTool*) {}

// Can be called again without effect. The image lets go of the bitmap first, since FPicture still
// uses it after the form is gone. The form's tool and FForm are cleared before the delete, so code
// that runs during the form's destruction finds neither linked to the other.
void TGraphicForm::freeForm() {
  TNELPAForm* form = FForm;
  if (!form) return;
  if (auto* graphic = dynamic_cast<TGraphic_Form*>(form)) graphic->SetPicture(nullptr);
  forgetForm();
  form->SetTool(nullptr);
  FForm = nullptr;
  delete form;
}

void TGraphicForm::SetFreeForm(bool value) {
  if (value) freeForm();
}

// The base handler gets a null message, because a deferred close runs when the message that asked
// for it is no longer at hand.
void TGraphicForm::dieNow() {
  freeForm();
  TNelpaMessage* none = nullptr;
  bool handled = false;
  TExtendedFormTool::on_tm_QuitTask(none, handled);
}

void TGraphicForm::SetVisible(bool value) {
  TFormTool::SetVisible(value);
  // Tool bars built while the window was hidden had not laid out their
  // buttons: shown, the top bar arranges them at their real sizes.
  if (TGraphic_Form* form = GetForm(); value && form && form->TopBar) form->TopBar->Arrange();
  SetupPageQuietly(GetDevice());
}

void TGraphicForm::Show() { SetVisible(true); }

// Text, Text1 and Text2 live only in panels 0, 1 and 2 of the status bar: without a form they read
// as empty, and writing them does nothing.
std::string TGraphicForm::statusText(int panel) {
  TGraphic_Form* form = GetForm();
  return form && form->StatusBar ? form->StatusBar->PanelText(panel) : std::string();
}

void TGraphicForm::statusText(int panel, const std::string& value) {
  if (TGraphic_Form* form = GetForm(); form && form->StatusBar)
    form->StatusBar->SetPanelText(panel, value);
}

std::string TGraphicForm::GetText() { return statusText(0); }
void TGraphicForm::SetText(const std::string& value) { statusText(0, value); }
std::string TGraphicForm::GetText1() { return statusText(1); }
void TGraphicForm::SetText1(const std::string& value) { statusText(1, value); }
std::string TGraphicForm::GetText2() { return statusText(2); }
void TGraphicForm::SetText2(const std::string& value) { statusText(2, value); }

int32_t TGraphicForm::GetCursor() {
  TGraphic_Form* form = GetForm();
  return form && form->Image ? form->Image->GetCursorNumber() : 0;
}

void TGraphicForm::SetCursor(int32_t value) {
  TGraphic_Form* form = GetForm();
  if (!form || !form->Image) return;
  // During a drag the image shows its drag cursor, which PostImageMouse sets back to 0 at
  // tm_DragEnd; the normal cursor number stays untouched.
  if (form->Image->GetDragging())
    form->Image->SetDragCursor(value);
  else
    form->Image->SetCursorNumber(value);
}

void TGraphicForm::On_tm_Cursor(TNelpaMessage*& message, bool&) {
  if (auto* cursor = As<TNelpaCursorEvent>(message)) SetCursor(cursor->GetCursor());
}

// While idle, redraw and the view setters post or draw nothing, so several changes can be made
// together. The image size is remembered for EndUpdate to compare.
void TGraphicForm::BeginUpdate() {
  SetIdle(true);
  TGraphic_Form* form = GetForm();
  FImageW = form ? form->ImageClientWidth() : 0;
  FImageH = form ? form->ImageClientHeight() : 0;
}

void TGraphicForm::EndUpdate() {
  SetIdle(false);
  TGraphic_Form* form = GetForm();
  const int32_t w = form ? form->ImageClientWidth() : 0, h = form ? form->ImageClientHeight() : 0;
  // PanelResized posts nothing while the tool is idle, so a size changed in between is announced
  // here. With an unchanged size no redraw follows by itself.
  if (w != FImageW || h != FImageH) PostMsg(tm_Resize, this, nullptr, false);
}

void TGraphicForm::SetActiveToolIndex(int32_t index) {
  // Choosing the tool that is already active must not activate it a second time.
  if (index == GetActiveToolIndex()) return;
  TExtendedFormTool::SetActiveToolIndex(index);
}

// --- input and view ---------------------------------------------------------------------------

void TGraphicForm::fitView(TElement* element) { FitViewToElement(GetDevice(), element); }

void TGraphicForm::SetInput(TElement* element) {
  // The base setter is handed over as a callback, so the helper can set the input without coming
  // back into this override.
  ReplaceInputEnvelope(this, GetInterpret(), FRetired, element,
                       [this](TElement* input) { TExtendedFormTool::SetInput(input); });
}

void TGraphicForm::ShowAll() { fitView(GetInput()); }

void TGraphicForm::DoIt() {
  Show();
  if (!GetIdle()) PostMsg(tm_Review, this, nullptr, false);
}

// 36 and then 56 with the projection.
void TGraphicForm::viewChanged() {
  PostMsg(tm_BreakAndReview, this, nullptr, false);
  PostMsg(tm_ProjectionChanged, this, GetProjection(), false);
}

int32_t TGraphicForm::GetPageColor() const { return PageColorOf(GetDevice()); }

void TGraphicForm::SetPageColor(int32_t value) { SetPageColorOf(GetDevice(), value); }

TProjection* TGraphicForm::GetProjection() const {
  TDevice* device = GetDevice();
  return device ? device->GetProjection() : nullptr;
}

TUniversalInterpret* TGraphicForm::Universal() const {
  return As<TUniversalInterpret>(GetInterpret());
}

TInterpretScript* TGraphicForm::GetInterpretScript() const {
  return InterpretScriptOf(GetInterpret());
}

void TGraphicForm::SetInterpretScript(TInterpretScript* value) {
  SetInterpretScriptOf(GetInterpret(), value);
}

// The value is ignored: assigning false breaks the pass just as true does.
void TGraphicForm::SetBreakReView(bool) { BreakPass(GetInterpret()); }

void TGraphicForm::SetElementForReView(TElement* element) {
  if (!GetIdle()) PostMsg(tm_Review, this, element, false);
}

void TGraphicForm::SetElementForKillReView(TElement* element) {
  // Differs from SetElementForReView only in the last argument of the message.
  if (!GetIdle()) PostMsg(tm_Review, this, element, true);
}

void TGraphicForm::SetElementForProjection(TElement* element) {
  if (!GetInput()) return;
  // The view is fitted even while idle; only the messages are held back. SetShiftView and SetZoom,
  // in contrast, leave an idle view unmoved.
  FitViewWithMinScale(this, element, FMinScale);
  if (!GetIdle()) viewChanged();
}

void TGraphicForm::SetElementForPattern(TElement* element) {
  // The image is refreshed through the callback, because the highlight is drawn on the device and
  // HighlightOnDevice knows nothing of the form.
  HighlightOnDevice(GetDevice(), element, [this] {
    if (TGraphic_Form* form = GetForm(); form && form->Image) form->Image->Refresh();
  });
}

void TGraphicForm::SetReViewByElement(TElement* element) {
  if (!FitViewAroundRect(GetDevice(), element)) return;
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TGraphicForm::SetShiftView(const std::string& value) {
  if (!GetIdle() && ShiftViewOf(GetDevice(), value)) viewChanged();
}

void TGraphicForm::SetZoom(const std::string& value) {
  if (!GetIdle() && ZoomViewOf(this, value)) viewChanged();
}

void TGraphicForm::SetViewAll(bool value) {
  if (!value || GetIdle()) return;
  ShowAll();
  viewChanged();
}

std::string TGraphicForm::GetActiveToolName() { return ActiveToolName(this); }

void TGraphicForm::SetActiveToolName(const std::string& value) { SelectToolByName(this, value); }

std::string TGraphicForm::GetActiveToolClassName() { return ActiveToolClassName(this); }

void TGraphicForm::SetActiveToolClassName(const std::string& value) {
  SelectToolByClassName(this, value);
}

// --- the view operations both map views share -------------------------------------------------

bool ShiftViewOf(TDevice* device, const std::string& value) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return false;
  // For a view 400 wide and 200 high, "UP" adds 150 to the centre's y and "LEFT" takes 300 from
  // its x, so a quarter of the old view stays visible.
  const std::string word = AsciiUpperCase(value);
  const TDoubleRect view = projection->GetModelView();
  const double w = view.MaxX - view.MinX, h = view.MaxY - view.MinY;
  double dx = 0, dy = 0;
  if (word == "UP")
    dy = 0.75 * h;
  else if (word == "DOWN")
    dy = -0.75 * h;
  else if (word == "LEFT")
    dx = -0.75 * w;
  else if (word == "RIGHT")
    dx = 0.75 * w;
  else
    return false;
  // True means that the word was known, not that the view moved: an exception from the projection
  // is dropped and the caller still redraws.
  try {
    if (dx != 0) projection->SetCenter_X(projection->GetCenter_X() + dx);
    if (dy != 0) projection->SetCenter_Y(projection->GetCenter_Y() + dy);
  } catch (...) {
  }
  return true;
}

bool ZoomViewOf(TDeviceTool* tool, const std::string& value) {
  // A smaller scale number is a closer view: from 3000, "IN" gives 2000 and "OUT" gives 4500. Any
  // other word changes nothing and returns false.
  const std::string word = AsciiUpperCase(value);
  if (word == "IN")
    tool->SetScale(tool->GetScale() / 1.5);
  else if (word == "OUT")
    tool->SetScale(tool->GetScale() * 1.5);
  else
    return false;
  return true;
}

void FitViewWithMinScale(TDeviceTool* tool, TElement* element, double minScale) {
  FitViewToElement(tool->GetDevice(), element);
  // Keeps a small element from being shown too close: if the fit gives 200 and minScale is 500,
  // the scale becomes 500. Zero or less turns the limit off.
  if (minScale > 0 && tool->GetScale() < minScale) tool->SetScale(minScale);
}

bool FitViewAroundRect(TDevice* device, TElement* element) {
  auto* rect = As<TRectEntity>(element);
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!rect || !rect->GetIsValid() || !projection) return false;
  try {
    TDoubleRect r = rect->GetRect()->AsDoubleRect();
    // The margin of 10 model units gives even a single point an extent: (100, 50) becomes 90 to
    // 110 by 40 to 60.
    r.MinX -= 10;
    r.MinY -= 10;
    r.MaxX += 10;
    r.MaxY += 10;
    projection->ChangeProjectionByRect(r, device->GetPage());
  } catch (...) {
  }
  return true;
}

void HighlightOnDevice(TDevice* device, TElement* element, const std::function<void()>& refresh) {
  if (!element) return;
  auto* renderer = new TSelectedGeometryInterpret;
  // The messages processed below can free the renderer or give it an owner. The reference shows
  // whether it still exists, and it is destroyed here only while nobody owns it, on the exception
  // path too.
  TElementRef<TSelectedGeometryInterpret> ref = renderer;
  try {
    renderer->SetInput(element);
    renderer->Reset(device);
    renderer->DoIt();
    refresh();
    ProcessMessages();
  } catch (...) {
    if (TSelectedGeometryInterpret* r = ref.Get(); r && r->NoOwners()) DestroyElement(r);
    throw;
  }
  if (TSelectedGeometryInterpret* r = ref.Get(); r && r->NoOwners()) DestroyElement(r);
}

// The first match in list order wins. The tool is not activated here; tm_ToolSelected is posted to
// its owners, which act on it. An unknown name does nothing.
void SelectToolByName(TTechnology* tool, const std::string& name) {
  for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
    if (TElement* element = tool->GetTools()->At(i);
        element && LocaleSameText(element->GetName(), name)) {
      element->PostMsgToOwners(tm_ToolSelected, element, false);
      return;
    }
}

void SelectToolByClassName(TTechnology* tool, const std::string& className) {
  const TClass* cls = GetRegisteredClass(className);
  if (!cls) return;
  for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
    if (TElement* element = tool->GetTools()->At(i);
        element && element->ClassType()->InheritsFrom(cls)) {
      element->PostMsgToOwners(tm_ToolSelected, element, false);
      return;
    }
}

void KeepViewOnNewModel(TDeviceTool* tool, TElement* input,
                        const std::function<void(TElement*)>& setInput) {
  TPageProjection* projection = tool->GetDevice() ? tool->GetDevice()->GetProjection() : nullptr;
  const double x = projection ? projection->GetCenter_X() : 0;
  const double y = projection ? projection->GetCenter_Y() : 0;
  const double scale = tool->GetScale();
  setInput(input);
  // Asked for again, because setting the input may have changed the projection.
  projection = tool->GetDevice() ? tool->GetDevice()->GetProjection() : nullptr;
  if (!projection) return;
  // A centre with either coordinate at 0 counts as no earlier view: the one that setInput left
  // stays and is announced. Otherwise the old centre and scale are put back without a message.
  if (x != 0 && y != 0) {
    try {
      projection->SetCenter_X(x);
      projection->SetCenter_Y(y);
      projection->SetScale(scale);
    } catch (...) {
    }
  } else {
    tool->PostMsg(tm_ProjectionChanged, tool, projection, false);
  }
}

// --- messages ------------------------------------------------------------------------------

void TGraphicForm::handleOwn(TNelpaMessage*& message, bool& handled) {
  // The base goes first, then the shared view messages, and tm_ChangeThematic last; each step runs
  // only if the message is still there and unclaimed.
  TExtendedFormTool::handleOwn(message, handled);
  if (handled || !message) return;
  if (DispatchViewMessage(message, handled)) return;
  if (message->GetMessage() == tm_ChangeThematic) On_tm_ChangeThematic(message, handled);
}

void TGraphicForm::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  redraw(message, handled, false);
}

void TGraphicForm::On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled) {
  redraw(message, handled, true);
}

// A request while the renderer draws only breaks the pass and waits for its
// end. Otherwise the pass runs; after a whole picture the active tool draws
// its marks again; the main tool hears that the window has drawn.
void TGraphicForm::redraw(TNelpaMessage*& message, bool& handled, bool byElement) {
  if (GetIdle()) return;
  // The request counts as handled although nothing is drawn yet; actOnPending carries it out once
  // the running pass has ended.
  if (DeferWhileDrawing(this, GetInterpret(), st_BREAK_AND_DOIT)) {
    handled = true;
    return;
  }
  // Keeps the pass from inheriting a pen mode left on the device by earlier drawing.
  ResetPenMode(GetDevice());
  if (byElement)
    TExtendedFormTool::On_tm_ReviewByElement(message, handled);
  else
    TExtendedFormTool::On_tm_Review(message, handled);
  // Renderers that FreeElement retired during the pass can go now that nothing walks them.
  FRetired.FreeWhenIdle(GetInterpret());
  // A pass that a plain break ended posts no Done: a close or redraw asked
  // meanwhile is carried out now.
  if (actOnPending()) return;
  if (!byElement)
    if (TTool* active = GetActiveTool()) PostMsg(tm_Review, active, nullptr, false);
  // Processing messages can close the window and free this object. The reference then reads null,
  // and no member may be touched, not even to post tm_Done.
  const TElementRef<TGraphicForm> self = this;
  ProcessMessages();
  if (!self.Get()) return;
  PostMsg(tm_Done, nullptr, this, false);
}

// True tells redraw that a deferred close or redraw has been acted on and that it must stop, since
// after a close the window is gone.
bool TGraphicForm::actOnPending() {
  return ActOnPending(this, GetInterpret(), [this] { dieNow(); });
}

void TGraphicForm::on_tm_Done(TNelpaMessage*& message, bool& handled) {
  handled = true;
  // Only the renderer's own end of pass counts; other tm_Done messages are claimed without effect.
  if (IsRendererDone(message)) actOnPending();
}

void TGraphicForm::on_tm_QuitTask(TNelpaMessage*&, bool& handled) {
  handled = true;
  // Closing in the middle of a pass would take the form and device away from a renderer still
  // using them, so the close waits as st_DIE.
  if (!DeferWhileDrawing(this, GetInterpret(), st_DIE)) dieNow();
}

void TGraphicForm::On_tm_Resize(TNelpaMessage*&, bool& handled) {
  handled = true;
  // The page is set up even while idle; only the redraw is left out then.
  SetupPageQuietly(GetDevice());
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TGraphicForm::On_tm_RePaint(TNelpaMessage*&, bool& handled) {
  handled = true;
  // Shows the existing bitmap again; no drawing pass is started.
  if (TGraphic_Form* form = GetForm(); form && form->Image) form->Image->Refresh();
}

void TGraphicForm::on_tm_ShowAll(TNelpaMessage*&, bool& handled) {
  ShowAll();
  handled = true;
  if (!GetIdle()) PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TGraphicForm::On_tm_EndOfPrint(TNelpaMessage*&, bool& handled) { handled = true; }
// The empty handlers leave the handled flag as it came, unlike On_tm_EndOfPrint, which claims its
// message.
void TGraphicForm::on_tm_Open(TNelpaMessage*&, bool&) {}
void TGraphicForm::on_tm_SaveAs(TNelpaMessage*&, bool&) {}
void TGraphicForm::on_tm_Print(TNelpaMessage*&, bool&) {}
void TGraphicForm::On_tm_NewScale(TNelpaMessage*&, bool&) {}

void TGraphicForm::On_tm_ChangeThematic(TNelpaMessage*& message, bool& handled) {
  // The message must not be null; handleOwn has tested it. Its data is the new model, set through
  // SetInput so that the envelope is replaced too.
  handled = true;
  KeepViewOnNewModel(this, message->GetData(), [this](TElement* input) { SetInput(input); });
}

void TGraphicForm::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key || GetIdle()) return;
  const bool ctrl = (static_cast<uint32_t>(key->GetShift()) & kGuiCtrl) != 0;
  switch (key->GetKey()) {
  case vkEscape:
    PostMsg(tm_BreakInterpret, this, nullptr, false);
    break;
  case vkF5:
    if (ctrl) {
      // SetViewAll posts its own messages, so the case ends here without viewChanged.
      SetViewAll(true);
      break;
    }
    // F5 halves the scale number, 2000 to 1000, which brings the view closer; F6 doubles it.
    SetScale(GetScale() / 2);
    viewChanged();
    break;
  case vkF6:
    SetScale(GetScale() * 2);
    viewChanged();
    break;
  case vkF7: {
    TGraphic_Form* form = GetForm();
    TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr;
    if (!form || !projection) break;
    int32_t x = 0, y = 0;
    form->CursorImagePoint(x, y);
    // The model point is worked out before either setter runs, since moving the centre changes
    // what the pixel stands for.
    const TDoubleCoord p = projection->GetModelPoint(x, y);
    try {
      projection->SetCenter_X(p.X);
      projection->SetCenter_Y(p.Y);
    } catch (...) {
    }
    viewChanged();
    break;
  }
  default:
    break;
  }
}

void TGraphicForm::On_tm_MouseUp(TNelpaMessage*&, bool&) {}
void TGraphicForm::On_tm_MouseMove(TNelpaMessage*&, bool&) {}

void TGraphicForm::wheel(TNelpaMessage* message, double factor) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || GetIdle() || !GetDevice()) return;
  ZoomAboutPixel(GetDevice(), mouse->GetX(), mouse->GetY(), factor);
  viewChanged();
}

void TGraphicForm::On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) {
  // An event already claimed is left alone. One taken here is marked handled even if wheel()
  // returns early because the tool is idle.
  if (handled) return;
  handled = true;
  wheel(message, 0.75);
}

void TGraphicForm::On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) {
  if (handled) return;
  handled = true;
  wheel(message, 1.5);
}

// --- children that a pass may walk ----------------------------------------------------------

void TGraphicForm::FreeElement(TElement* element) {
  // A renderer in the middle of a pass is put aside instead of freed. It goes after the pass in
  // redraw, or at the latest in the destructor through FreeAll.
  if (!FRetired.RetireBusyRenderer(this, element)) TExtendedFormTool::FreeElement(element);
}

void TGraphicForm::ForgetChild(TElement* child) { TExtendedFormTool::ForgetChild(child); }

void RegisterGraphicFormClasses() {
  // Repeated calls do nothing. The flag is a plain bool without a lock, so the calls belong on one
  // thread.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGraphicForm::StaticClass());
}

} // namespace kuv
