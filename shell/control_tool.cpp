// Control tools, frame tools and the framework's base frame.
#include "shell/control_tool.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/gui/gui_application.h"
#include "platform/ui_service.h"

#include <exception>

namespace kuv {

namespace {

// A null parent fails both casts just as an unsuitable one does, so passing null does not detach
// the control: it keeps the form or host it had. A control counts as a host only when IsWindowed()
// is true.
void setParentOf(TGuiControl* control, TGuiComponent* parent) {
  if (!control) return;
  if (auto* form = dynamic_cast<TGuiForm*>(parent))
    control->SetParentForm(form);
  else if (auto* host = dynamic_cast<TGuiControl*>(parent); host && host->IsWindowed())
    control->SetParentControl(host);
}

// Reads back what setParentOf stored. The form is asked first, and the parent control is returned
// only when there is no parent form; null means neither is set, or there is no control at all.
TGuiComponent* parentOf(const TGuiControl* control) {
  if (!control) return nullptr;
  if (TGuiForm* form = control->GetParentForm()) return form;
  return control->GetParentControl();
}

} // namespace

// The owner is set before the parent, and the two are independent: a parent that setParentOf turns
// down still leaves the tool's control with the new owner. SetParent is virtual in TControlTool,
// so a descendant can redirect where it is placed.
void PlaceToolIn(TTool* tool, TGuiComponent* owner, TGuiComponent* parent) {
  if (auto* control = As<TControlTool>(tool)) {
    control->SetOwner(owner);
    control->SetParent(parent);
  } else if (auto* frame = As<TNelpaFrame>(tool)) {
    frame->SetOwner(owner);
    frame->SetParent(parent);
  }
}

// --- TControlTool ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TControlTool, TTechnology, "ControlTool") {
  using T = TControlTool;
  // Apart from DestroyControl, which is a field of the tool, these properties keep no copy here:
  // the accessors read and write the wrapped control or its font. Caption, AutoSize and Color have
  // only empty defaults in this class. The member pointers to virtual accessors still dispatch
  // virtually, so a descendant's override is used without registering the property again.
  b.Boolean<&T::GetVisible, &T::SetVisible>("Visible").Stored(false);
  b.Enumeration<&T::GetAlign, &T::SetAlign>("Align", &GuiAlignNames()).Stored(false);
  b.Integer<&T::GetLeft, &T::SetLeft>("Left").Stored(false);
  b.Integer<&T::GetTop, &T::SetTop>("Top").Stored(false);
  b.Integer<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Integer<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.String<&T::GetCaption, &T::SetCaption>("Caption").Stored(false);
  b.Boolean<&T::GetAutoSize, &T::SetAutoSize>("AutoSize").Stored(false);
  b.Integer<&T::GetColor, &T::SetColor>("Color").Stored(false);
  b.Boolean<&T::GetEnabled, &T::SetEnabled>("Enabled").Stored(false);
  b.String<&T::GetFont_Name, &T::SetFont_Name>("Font_Name").Stored(false);
  b.Integer<&T::GetFont_Size, &T::SetFont_Size>("Font_Size").Stored(false);
  b.Integer<&T::GetFont_Height, &T::SetFont_Height>("Font_Height").Stored(false);
  // The set size of 4 goes with the 0x0F mask in SetFont_Style; widening one without the other
  // would drop the added members.
  b.Set<&T::GetFont_Style, &T::SetFont_Style>("Font_Style", 4).Stored(false);
  b.Integer<&T::GetFont_Color, &T::SetFont_Color>("Font_Color").Stored(false);
  b.Integer<&T::GetFont_Charset, &T::SetFont_Charset>("Font_Charset").Stored(false);
  b.Boolean<&T::GetAnchorLeft, &T::SetAnchorLeft>("AnchorLeft").Stored(false);
  b.Boolean<&T::GetAnchorTop, &T::SetAnchorTop>("AnchorTop").Stored(false);
  b.Boolean<&T::GetAnchorRight, &T::SetAnchorRight>("AnchorRight").Stored(false);
  b.Boolean<&T::GetAnchorBottom, &T::SetAnchorBottom>("AnchorBottom").Stored(false);
  b.Boolean<&T::GetDestroyControl, &T::SetDestroyControl>("DestroyControl").Stored(false);
}

// While this constructor runs, virtual calls stop at this class, so the empty CreateControl is the
// one called and FControl is still null when a descendant's constructor body begins.
TControlTool::TControlTool() { CreateControl(); }

TControlTool::~TControlTool() {
  TGuiControl* control = FControl.Get();
  // DestroyControl outranks ownership: with it set, the control is deleted even if a form or
  // container owns it. Without it, a control that has an owner is left for that owner, which
  // prevents a second delete.
  if (control && (FDestroyControl || !control->GetOwner())) delete control;
}

TGuiComponent* TControlTool::GetOwner() const {
  TGuiControl* control = FControl.Get();
  return control ? control->GetOwner() : nullptr;
}

void TControlTool::SetOwner(TGuiComponent* owner) {
  if (TGuiControl* control = FControl.Get()) control->SetOwner(owner);
}

TGuiComponent* TControlTool::GetParent() const { return parentOf(FControl.Get()); }
void TControlTool::SetParent(TGuiComponent* parent) { setParentOf(FControl.Get(), parent); }

TTool* TControlTool::AddTool(TTool* tool) {
  if (!tool) return nullptr;
  TTechnology::AddTool(tool);
  TGuiControl* control = FControl.Get();
  // The control serves as both owner and parent of the added tool. When it has no window of its
  // own it still becomes the owner, but setParentOf leaves the added control where it was.
  if (control) PlaceToolIn(tool, control, control);
  return tool;
}

// With "@Caption" the control is asked for "Caption"; without the "@" the name goes to the base
// class. An unknown property, a missing control and a property that is really empty all give an
// empty string, so the caller cannot tell them apart.
std::string TControlTool::GetPropertyStringByName(std::string_view name) {
  if (!name.empty() && name[0] == '@') {
    std::string value;
    TGuiControl* control = FControl.Get();
    if (control && control->GetProperty(name.substr(1), value)) return value;
    return {};
  }
  return TTechnology::GetPropertyStringByName(name);
}

// Follows the same "@" rule as the getter, but a refused value is reported to the user instead of
// being passed over. Without a control the call returns silently, before any attempt.
void TControlTool::SetPropertyStringByName(std::string_view name, const std::string& value) {
  if (name.empty() || name[0] != '@') {
    TTechnology::SetPropertyStringByName(name, value);
    return;
  }
  TGuiControl* control = FControl.Get();
  if (!control) return;
  bool known = false;
  // A value the control cannot convert may arrive as an exception and an unknown name as false.
  // Both end in the same message, so a bad text does not break off the caller's work.
  try {
    known = control->SetProperty(name.substr(1), value);
  } catch (const std::exception&) {
    known = false;
  }
  if (!known)
    UI().ShowMessage("Error filling property " + std::string(name.substr(1)) + " by string " +
                     value);
}

// Declares the local "control" and leaves the method when there is none, so the accessors below
// work on a tool without a control: getters give the fallback, setters do nothing. Setters pass an
// empty argument, which turns the last line into a plain "return". It expands to two statements,
// so it must not stand as the body of an unbraced if.
#define KUV_CONTROL(fallback)                                                                      \
  TGuiControl* control = FControl.Get();                                                           \
  if (!control) return fallback

bool TControlTool::GetVisible() const {
  KUV_CONTROL(false);
  return control->GetVisible();
}
void TControlTool::SetVisible(bool value) {
  KUV_CONTROL();
  control->SetVisible(value);
}
int32_t TControlTool::GetAlign() const {
  KUV_CONTROL(0);
  return static_cast<int32_t>(control->GetAlign());
}
void TControlTool::SetAlign(int32_t value) {
  KUV_CONTROL();
  // The check comes before the cast, so a number outside 0 to alCustom never becomes a TGuiAlign;
  // it is ignored and the old alignment stays.
  if (value >= 0 && value <= static_cast<int32_t>(TGuiAlign::alCustom))
    control->SetAlign(static_cast<TGuiAlign>(value));
}
int32_t TControlTool::GetLeft() const {
  KUV_CONTROL(0);
  return control->GetLeft();
}
void TControlTool::SetLeft(int32_t value) {
  KUV_CONTROL();
  control->SetLeft(value);
}
int32_t TControlTool::GetTop() const {
  KUV_CONTROL(0);
  return control->GetTop();
}
void TControlTool::SetTop(int32_t value) {
  KUV_CONTROL();
  control->SetTop(value);
}
int32_t TControlTool::GetWidth() const {
  KUV_CONTROL(0);
  return control->GetWidth();
}
void TControlTool::SetWidth(int32_t value) {
  KUV_CONTROL();
  control->SetWidth(value);
}
int32_t TControlTool::GetHeight() const {
  KUV_CONTROL(0);
  return control->GetHeight();
}
void TControlTool::SetHeight(int32_t value) {
  KUV_CONTROL();
  control->SetHeight(value);
}
bool TControlTool::GetEnabled() const {
  KUV_CONTROL(false);
  return control->GetEnabled();
}
void TControlTool::SetEnabled(bool value) {
  KUV_CONTROL();
  control->SetEnabled(value);
}
bool TControlTool::anchor(uint8_t bit) const {
  KUV_CONTROL(false);
  return (control->GetAnchors() & bit) != 0;
}
void TControlTool::setAnchor(uint8_t bit, bool value) {
  KUV_CONTROL();
  uint8_t anchors = control->GetAnchors();
  // Only the given bit changes. With anchors 0011, setting bit 0100 gives 0111, and clearing bit
  // 0001 gives 0010. The arithmetic is done in int, hence the cast back to eight bits.
  control->SetAnchors(static_cast<uint8_t>(value ? anchors | bit : anchors & ~bit));
}

#undef KUV_CONTROL
// Works like KUV_CONTROL but starts from the virtual GetFont(), which returns null in this class.
// Until a descendant overrides it, the font getters give an empty text or 0 and the setters have
// no effect.
#define KUV_FONT(fallback)                                                                         \
  TGuiControl* font = GetFont();                                                                   \
  if (!font) return fallback

std::string TControlTool::GetFont_Name() const {
  KUV_FONT({});
  return font->GetFontName();
}
void TControlTool::SetFont_Name(const std::string& value) {
  KUV_FONT();
  font->SetFontName(value);
}
int32_t TControlTool::GetFont_Size() const {
  KUV_FONT(0);
  return font->GetFontSize();
}
void TControlTool::SetFont_Size(int32_t value) {
  KUV_FONT();
  font->SetFontSize(value);
}
int32_t TControlTool::GetFont_Height() const {
  KUV_FONT(0);
  return font->GetFontHeight();
}
void TControlTool::SetFont_Height(int32_t value) {
  KUV_FONT();
  font->SetFontHeight(value);
}
int32_t TControlTool::GetFont_Style() const {
  KUV_FONT(0);
  return font->GetFontStyle();
}
void TControlTool::SetFont_Style(int32_t value) {
  KUV_FONT();
  // Keeps the four low bits and drops the rest: 0x13 is stored as 0x03.
  font->SetFontStyle(static_cast<uint8_t>(value & 0x0F));
}
int32_t TControlTool::GetFont_Color() const {
  KUV_FONT(0);
  return font->GetFontColor();
}
void TControlTool::SetFont_Color(int32_t value) {
  KUV_FONT();
  font->SetFontColor(value);
}
int32_t TControlTool::GetFont_Charset() const {
  KUV_FONT(0);
  return font->GetFontCharset();
}
void TControlTool::SetFont_Charset(int32_t value) {
  KUV_FONT();
  // Values outside 0 to 255 are ignored rather than cut down, so 256 leaves the old charset and
  // does not turn into 0.
  if (value >= 0 && value <= 255) font->SetFontCharset(value);
}

#undef KUV_FONT

// --- TNelpaFrame ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaFrame, TInterfaceTool, "FormTool") {
  using T = TNelpaFrame;
  b.Enumeration<&T::GetAlign, &T::SetAlign>("Align", &GuiAlignNames()).Stored(false);
  b.Integer<&T::GetLeft, &T::SetLeft>("Left").Stored(false);
  b.Integer<&T::GetTop, &T::SetTop>("Top").Stored(false);
  b.Integer<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Integer<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.Boolean<&T::GetVisible, &T::SetVisible>("Visible").Stored(false);
}

// The CreateFrame called here is this class's own, even when a descendant is being built. A
// descendant that makes its own frame uses the TNoFrame constructor instead, which leaves FFrame
// empty and creates no plain frame first.
TNelpaFrame::TNelpaFrame() { CreateFrame(); }

TNelpaFrame::~TNelpaFrame() {
  TGuiControl* frame = FFrame.Get();
  if (frame && !frame->GetOwner()) delete frame;
}

// Without a windowing system (batch runs) the tool has no frame.
void TNelpaFrame::CreateFrame() {
  if (StartGui()) FFrame = new TNelpa_Frame;
}

// The cast is unchecked. SetaFrame takes nothing but a TNelpa_Frame, but FFrame has the wider
// control type, so a descendant that assigns it directly must keep to frames of that class.
TNelpa_Frame* TNelpaFrame::GetaFrame() const { return static_cast<TNelpa_Frame*>(FFrame.Get()); }
void TNelpaFrame::SetaFrame(TNelpa_Frame* frame) { FFrame = frame; }
TGuiComponent* TNelpaFrame::GetOwner() const {
  TGuiControl* frame = FFrame.Get();
  return frame ? frame->GetOwner() : nullptr;
}
void TNelpaFrame::SetOwner(TGuiComponent* owner) {
  if (TGuiControl* frame = FFrame.Get()) frame->SetOwner(owner);
}
TGuiComponent* TNelpaFrame::GetParent() const { return parentOf(FFrame.Get()); }
void TNelpaFrame::SetParent(TGuiComponent* parent) { setParentOf(FFrame.Get(), parent); }

// Counterpart of KUV_CONTROL for the frame; it is what lets a batch run read and set these
// properties without a frame.
#define KUV_FRAME(fallback)                                                                        \
  TGuiControl* frame = FFrame.Get();                                                               \
  if (!frame) return fallback

int32_t TNelpaFrame::GetAlign() const {
  KUV_FRAME(0);
  return static_cast<int32_t>(frame->GetAlign());
}
void TNelpaFrame::SetAlign(int32_t value) {
  KUV_FRAME();
  if (value >= 0 && value <= static_cast<int32_t>(TGuiAlign::alCustom))
    frame->SetAlign(static_cast<TGuiAlign>(value));
}
int32_t TNelpaFrame::GetLeft() const {
  KUV_FRAME(0);
  return frame->GetLeft();
}
void TNelpaFrame::SetLeft(int32_t value) {
  KUV_FRAME();
  frame->SetLeft(value);
}
int32_t TNelpaFrame::GetTop() const {
  KUV_FRAME(0);
  return frame->GetTop();
}
void TNelpaFrame::SetTop(int32_t value) {
  KUV_FRAME();
  frame->SetTop(value);
}
int32_t TNelpaFrame::GetWidth() const {
  KUV_FRAME(0);
  return frame->GetWidth();
}
void TNelpaFrame::SetWidth(int32_t value) {
  KUV_FRAME();
  frame->SetWidth(value);
}
int32_t TNelpaFrame::GetHeight() const {
  KUV_FRAME(0);
  return frame->GetHeight();
}
void TNelpaFrame::SetHeight(int32_t value) {
  KUV_FRAME();
  frame->SetHeight(value);
}
bool TNelpaFrame::GetVisible() const {
  KUV_FRAME(false);
  return frame->GetVisible();
}
void TNelpaFrame::SetVisible(bool value) {
  KUV_FRAME();
  frame->SetVisible(value);
}

#undef KUV_FRAME

// --- TNelpa_Frame ---------------------------------------------------------------------------

TNelpa_Frame::TNelpa_Frame() : TGuiControl(TGuiControlKind::Frame) {
  SetBounds(0, 0, 320, 240);
  SetFontName("Tahoma");
  SetFontHeight(-11);
  // The handler captures this, which is sound because it is stored in the frame itself and is not
  // kept longer than the frame.
  OnFilesDropped = [this](const std::vector<std::string>& paths) { FilesDropped(paths); };
}

void TNelpa_Frame::SetAcceptDropFiles(bool value) {
  // The flag serves only GetAcceptDropFiles; SetAcceptDrops is what passes the setting to the
  // control, so both must be set together.
  FAcceptDropFiles = value;
  SetAcceptDrops(value);
}

void TNelpa_Frame::FilesDropped(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // The tool is looked up again for each path, so a tool set between two files receives the
    // later ones. Without a tool nothing is posted, but the path is still shown.
    if (TTool* tool = FTool.Get()) tool->PostTextMsg(tm_DropFile, path, tool);
    UI().ShowMessage(path);
  }
}

} // namespace kuv
