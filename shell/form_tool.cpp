// The form tool: a script-built window whose events post the scripts it names.
#include "shell/form_tool.h"

#include "drawing/nelpa_form.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "shell/control_group.h"
#include "shell/control_tool.h"

namespace kuv {

// Wraps one window so that scripts can build and drive it through named properties. The
// constructor makes the form and binds its events; an event then posts the script path stored for
// it, and the posted message runs it later. Messages to show or hide the window arrive through
// HandleMessage and end in SetVisible. Tools added to this one are also placed on the window. The
// window properties are passed straight through and hold no copy here, so without a window they
// read as 0, false or empty and setting them does nothing.
KUV_IMPLEMENT_CLASS(TFormTool, TInterfaceTool, "FormTool") {
  using T = TFormTool;
  b.Boolean<&T::GetManualSetting, &T::SetManualSetting>("ManualSetting");
  b.String<&T::GetCaption, &T::SetCaption>("Caption");
  b.Integer<&T::GetLeft, &T::SetLeft>("Left");
  b.Integer<&T::GetTop, &T::SetTop>("Top");
  b.Integer<&T::GetWidth, &T::SetWidth>("Width");
  b.Integer<&T::GetHeight, &T::SetHeight>("Height");
  b.Boolean<&T::GetAutosize, &T::SetAutosize>("Autosize");
  b.Boolean<&T::GetVisible, &T::SetVisible>("Visible");
  b.Boolean<&T::GetAcceptDropFiles, &T::SetAcceptDropFiles>("AcceptDropFiles");
  b.Boolean<&T::GetStayOnTop, &T::SetStayOnTop>("StayOnTop");
  b.String<&T::GetOnCreateScript, &T::SetOnCreateScript>("OnCreateScript");
  b.String<&T::GetOnCloseScript, &T::SetOnCloseScript>("OnCloseScript");
  b.String<&T::GetOnShowScript, &T::SetOnShowScript>("OnShowScript");
  b.String<&T::GetOnResizeScript, &T::SetOnResizeScript>("OnResizeScript");
  b.String<&T::GetOnConstrainedResizeScript, &T::SetOnConstrainedResizeScript>(
      "OnConstrainedResizeScript");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<&T::GetAlphaBlend, &T::SetAlphaBlend>("AlphaBlend");
  b.Integer<&T::GetAlphaBlendValue, &T::SetAlphaBlendValue>("AlphaBlendValue");
  b.Boolean<&T::GetTransparentColor, &T::SetTransparentColor>("TransparentColor");
  b.Integer<&T::GetTransparentColorValue, &T::SetTransparentColorValue>("TransparentColorValue");
  // Write-only and not stored: it is a command to the running window, not part of the saved model.
  b.Integer<nullptr, &T::SetModalResult>("ModalResult").Stored(false);
}

// A virtual call in a constructor reaches this class's own CreateForm, not an override. A
// descendant with another form therefore uses the TNoForm constructor and makes its form itself.
TFormTool::TFormTool() { CreateForm(); }

// The pointer is cleared before the delete, so a call back into the tool while the form is being
// torn down finds no form instead of a half-destroyed one.
TFormTool::~TFormTool() {
  TNELPAForm* form = FForm;
  FForm = nullptr;
  delete form;
}

// Passing the present form must return early, or the delete below would free the form just kept.
// The new form is in place before the old one dies. Events are not bound here; the caller does
// that afterwards.
void TFormTool::SetaForm(TNELPAForm* form) {
  if (form == FForm) return;
  TNELPAForm* old = FForm;
  FForm = form;
  delete old;
}

// The form is stored first because bindFormEvents reads it from FForm.
void TFormTool::CreateForm() {
  auto* form = new TNELPAForm;
  SetaForm(form);
  bindFormEvents();
}

// The handlers capture the bare tool pointer. That holds because the tool owns the form and
// deletes it in its own destructor.
void TFormTool::bindFormEvents() {
  TGuiForm* window = FForm ? FForm->Window() : nullptr;
  if (!window) return;
  window->OnCloseQuery = [this] { return OnFormCloseQuery(); };
  window->OnCanResize = [this](int32_t& w, int32_t& h) { return OnFormCanResize(w, h); };
  window->OnConstrainedResize = [this] { OnFormConstrainedResize(); };
  window->OnResize = [this] { OnFormResize(); };
  window->OnShow = [this] { OnFormShow(); };
}

// Messages are pumped only when something was posted. The pump may deliver other waiting messages
// as well, so the tool's state can change before this returns.
void TFormTool::postScript(TStoredScript& script, bool process) {
  if (PostStoredScript(this, script) && process) ProcessMessages();
}

bool TFormTool::OnFormCloseQuery() {
  // Only queued, without pumping, so that the script does not run inside the close query.
  postScript(FOnCloseScript, false);
  return true;
}

void TFormTool::OnFormResize() { postScript(FOnResizeScript, true); }
void TFormTool::OnFormConstrainedResize() { postScript(FOnConstrainedResizeScript, true); }
// Accepts the proposed size unchanged; a descendant may alter the two references or refuse.
bool TFormTool::OnFormCanResize(int32_t&, int32_t&) { return true; }
void TFormTool::OnFormShow() { postScript(FOnShowScript, true); }

// Setting the path it already has is ignored, so the script does not run twice. The value is
// stored before posting because postScript works on the stored script.
void TFormTool::SetOnCreateScript(const std::string& value) {
  if (value == FOnCreateScript.Get()) return;
  FOnCreateScript.Set(value);
  postScript(FOnCreateScript, true);
}

// Leaves handled false, so the message still counts as unhandled.
void TFormTool::on_tm_DropFile(TNelpaMessage*&, bool&) {}

void TFormTool::on_tm_Show(TNelpaMessage*&, bool& handled) {
  // Goes through the virtual SetVisible, so a descendant's way of showing applies to the message
  // too.
  SetVisible(true);
  handled = true;
}

void TFormTool::on_tm_Hide(TNelpaMessage*&, bool& handled) {
  SetVisible(false);
  handled = true;
}

void TFormTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  // The base class goes first. It receives the pointer by reference and may clear it, hence the
  // null test before the switch.
  TInterfaceTool::HandleMessage(message, handled);
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_Show:
    on_tm_Show(message, handled);
    break;
  case tm_Hide:
    on_tm_Hide(message, handled);
    break;
  case tm_DropFile:
    on_tm_DropFile(message, handled);
    break;
  default:
    break;
  }
}

TTool* TFormTool::AddTool(TTool* tool) {
  if (!tool) return nullptr;
  // The tool becomes a child even when there is no window; only the placing is skipped then.
  TInterfaceTool::AddTool(tool);
  TGuiForm* window = FForm ? FForm->Window() : nullptr;
  if (window) PlaceToolIn(tool, window, window);
  return tool;
}

// --- the form's properties: nothing without a window ----------------------------------------

#define KUV_WINDOW(fallback)                                                                       \
  TGuiForm* window = FForm ? FForm->Window() : nullptr;                                            \
  if (!window) return fallback

// The caption, like AcceptDropFiles, goes through the form rather than its window, so it needs
// only the form.
std::string TFormTool::GetCaption() const { return FForm ? FForm->GetCaption() : std::string(); }
void TFormTool::SetCaption(const std::string& value) {
  if (FForm) FForm->SetCaption(value);
}
int32_t TFormTool::GetLeft() const {
  KUV_WINDOW(0);
  return window->GetLeft();
}
void TFormTool::SetLeft(int32_t value) {
  // The empty macro argument expands to a plain return, as a void setter needs; getters pass the
  // value to give without a window. The macro also declares the local window used below.
  KUV_WINDOW();
  window->SetLeft(value);
}
int32_t TFormTool::GetTop() const {
  KUV_WINDOW(0);
  return window->GetTop();
}
void TFormTool::SetTop(int32_t value) {
  KUV_WINDOW();
  window->SetTop(value);
}
int32_t TFormTool::GetWidth() const {
  KUV_WINDOW(0);
  return window->GetWidth();
}
void TFormTool::SetWidth(int32_t value) {
  KUV_WINDOW();
  window->SetWidth(value);
}
int32_t TFormTool::GetHeight() const {
  KUV_WINDOW(0);
  return window->GetHeight();
}
void TFormTool::SetHeight(int32_t value) {
  KUV_WINDOW();
  window->SetHeight(value);
}
bool TFormTool::GetAutosize() const {
  KUV_WINDOW(false);
  return window->GetAutoSize();
}
void TFormTool::SetAutosize(bool value) {
  KUV_WINDOW();
  window->SetAutoSize(value);
}
bool TFormTool::GetVisible() const {
  KUV_WINDOW(false);
  return window->GetVisible();
}
void TFormTool::SetVisible(bool value) {
  KUV_WINDOW();
  window->SetVisible(value);
}
bool TFormTool::GetAcceptDropFiles() const { return FForm && FForm->GetAcceptDropFiles(); }
void TFormTool::SetAcceptDropFiles(bool value) {
  if (FForm) FForm->SetAcceptDropFiles(value);
}
bool TFormTool::GetStayOnTop() const {
  KUV_WINDOW(false);
  return window->GetStayOnTop();
}
void TFormTool::SetStayOnTop(bool value) {
  KUV_WINDOW();
  window->SetStayOnTop(value);
}
int32_t TFormTool::GetColor() const {
  KUV_WINDOW(0);
  return window->GetColor();
}
void TFormTool::SetColor(int32_t value) {
  KUV_WINDOW();
  window->SetColor(value);
}
bool TFormTool::GetAlphaBlend() const {
  KUV_WINDOW(false);
  return window->GetAlphaBlend();
}
void TFormTool::SetAlphaBlend(bool value) {
  KUV_WINDOW();
  window->SetAlphaBlend(value);
}
int32_t TFormTool::GetAlphaBlendValue() const {
  KUV_WINDOW(0);
  return window->GetAlphaBlendValue();
}
void TFormTool::SetAlphaBlendValue(int32_t value) {
  KUV_WINDOW();
  window->SetAlphaBlendValue(value);
}
bool TFormTool::GetTransparentColor() const {
  KUV_WINDOW(false);
  return window->GetTransparentColor();
}
void TFormTool::SetTransparentColor(bool value) {
  KUV_WINDOW();
  window->SetTransparentColor(value);
}
int32_t TFormTool::GetTransparentColorValue() const {
  KUV_WINDOW(0);
  return window->GetTransparentColorValue();
}
void TFormTool::SetTransparentColorValue(int32_t value) {
  KUV_WINDOW();
  window->SetTransparentColorValue(value);
}
void TFormTool::SetModalResult(int32_t value) {
  KUV_WINDOW();
  window->SetModalResult(value);
}

#undef KUV_WINDOW

// The flag makes repeated calls harmless to the registry. The frame and control group classes are
// registered here too, so that they are known along with the form tool.
void RegisterFormToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFormTool::StaticClass());
  RegisterElementClass(&TNelpaFrame::StaticClass());
  RegisterElementClass(&TControlGroup::StaticClass());
}

} // namespace kuv
