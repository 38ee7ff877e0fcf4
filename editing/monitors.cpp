// The coordinate and scale monitors and the test control tool.
#include "editing/monitors.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/wgs84_jtsk.h"
#include "model/class_registry.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/number_pattern.h"

namespace kuv {

namespace {

// Creates a label owned by and placed in the same control, with a fixed height of 13. The monitors
// and the test control build their captions with it.
TGuiControl* addLabel(TGuiControl* parent, int32_t left, int32_t top, int32_t width,
                      const std::string& caption) {
  auto* label = new TGuiControl(TGuiControlKind::Label);
  label->SetOwner(parent);
  label->SetParentControl(parent);
  label->SetBounds(left, top, width, 13);
  label->SetCaption(caption);
  return label;
}

// Both scale boxes offer this list. The items are suggestions, since apply passes on whatever text
// the box holds.
const std::vector<std::string> kScaleItems = {"100",   "1000",  "2000",  "2500",   "5000",
                                              "10000", "25000", "50000", "100000", "1000000"};

} // namespace

std::string FormatMonitorNumber(double value) { return FormatFloatPattern("0.##", value); }

// --- coordinate monitor ---

TCoordMonitor_Frame::TCoordMonitor_Frame() {
  SetBounds(0, 0, 181, 18);
  Label1 = addLabel(this, 5, 3, 10, "X:");
  Label2 = addLabel(this, 94, 3, 10, "Y:");
  // The value labels start at "0" and keep that until Process handles a first mouse event.
  l_X = addLabel(this, 21, 3, 72, "0");
  l_Y = addLabel(this, 107, 3, 72, "0");
}

void TCoordMonitor_Frame::SetLabels() {
  // WGS84 wins over the second mode: with it on the captions are N and E whatever FMod2 says.
  // Otherwise FMod2 swaps X and Y.
  const char* first = FWGS84 ? "N:" : FMod2 ? "Y:" : "X:";
  const char* second = FWGS84 ? "E:" : FMod2 ? "X:" : "Y:";
  Label1->SetCaption(first);
  Label2->SetCaption(second);
}

// A click changes the flag and the captions at once. The numbers follow with the next mouse event,
// when Process reads the flags.
void TCoordMonitor_Frame::LabelClick() {
  FWGS84 = !FWGS84;
  SetLabels();
}

// In WGS84 mode the captions stay as they are, and the flag just selects another way of writing
// the degrees.
void TCoordMonitor_Frame::ValueClick() {
  FMod2 = !FMod2;
  SetLabels();
}

KUV_IMPLEMENT_CLASS(TCoordMonitorFrame, TNelpaFrame, "Monitors") {
  using T = TCoordMonitorFrame;
  b.Integer<&T::GetiX, &T::SetiX>("iX");
  b.Integer<&T::GetiY, &T::SetiY>("iY");
  b.Float<&T::GetrX, &T::SetrX>("rX");
  b.Float<&T::GetrY, &T::SetrY>("rY");
}

TCoordMonitorFrame::TCoordMonitorFrame() : TNelpaFrame(TNoFrame{}) {
  TCoordMonitorFrame::CreateFrame();
}

void TCoordMonitorFrame::CreateFrame() {
  if (StartGui()) FFrame = new TCoordMonitor_Frame;
}

TCoordMonitor_Frame* TCoordMonitorFrame::GetCoordFrame() const {
  return static_cast<TCoordMonitor_Frame*>(FFrame.Get());
}

void TCoordMonitorFrame::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  Process(As<TNelpaMouseEvent>(message));
}

// Dragging takes the same path as plain movement, so the display keeps following the pointer
// during a drag. A message that is no mouse event arrives in Process as null and is dropped there.
void TCoordMonitorFrame::On_tm_DragOver(TNelpaMessage*& message, bool&) {
  Process(As<TNelpaMouseEvent>(message));
}

void TCoordMonitorFrame::Process(TNelpaMouseEvent* event) {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!event || !projection) return;
  // The position is stored before the frame is looked for, so iX, iY, rX and rY are kept up to
  // date even without a GUI.
  FiX = event->GetX();
  FiY = event->GetY();
  FrX = projection->GetModelX(FiX);
  FrY = projection->GetModelY(FiY);
  TCoordMonitor_Frame* frame = GetCoordFrame();
  if (!frame) return;
  if (frame->GetWGS84()) {
    double latitude = 0, longitude = 0;
    // The conversion takes positive S-JTSK values while the model holds them negated, so a model
    // point of -600000, -1100000 is passed as 600000, 1100000. The fields FrX and FrY keep their
    // model signs in this branch.
    JtskToWgs84({-FrX, -FrY}, latitude, longitude);
    const uint8_t style = frame->GetMod2() ? 1 : 0;
    frame->l_X->SetCaption(FormatDegrees(latitude, style));
    frame->l_Y->SetCaption(FormatDegrees(longitude, style));
    return;
  }
  // The second mode flips the signs in the fields too, so rX and rY then publish what is shown:
  // -742000.5 becomes 742000.5. The values do not change places; l_X still shows FrX, now under
  // the caption "Y:".
  if (frame->GetMod2()) {
    FrX = -FrX;
    FrY = -FrY;
  }
  frame->l_X->SetCaption(FormatMonitorNumber(FrX));
  frame->l_Y->SetCaption(FormatMonitorNumber(FrY));
}

// --- scale monitor ---

TScaleMonitor_Frame::TScaleMonitor_Frame() {
  SetBounds(0, 0, 230, 21);
  auto makeBox = [this](int32_t left, const std::string& hint) {
    auto* box = new TGuiComboBox;
    box->SetOwner(this);
    box->SetParentControl(this);
    box->SetBounds(left, 0, 88, 21);
    box->SetHint(hint);
    box->SetItems(kScaleItems);
    return box;
  };
  auto makeButton = [this](int32_t left, const std::string& hint) {
    auto* button = new TGuiSpeedButton;
    button->SetOwner(this);
    button->SetParentControl(this);
    button->SetBounds(left, 0, 22, 21);
    button->SetHint(hint);
    // A heavy check mark (U+2714) of a font that the setup installs.
    button->SetCaption("✔");
    button->SetFontName("DejaVu Sans");
    button->SetFontColor(0x0000FF);
    button->SetFontHeight(-19);
    return button;
  };
  ed_Scale = makeBox(0, "Měřítko");
  BitBtn1 = makeButton(90, "Potvrzení změny měřítka");
  ed_VirtualScale = makeBox(117, "Virtuální (vztažné) měřítko");
  ed_VirtualScale->SetFontColor(0x808080);
  BitBtn2 = makeButton(207, "Potvrzení změny virtuálního měřítka");
  // The handlers hold a plain pointer to this frame, so the buttons must not outlive it.
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
  BitBtn2->OnClick = [this] { BitBtn2Click(); };
}

void TScaleMonitor_Frame::BitBtn1Click() { apply(ed_Scale, "Scale"); }
void TScaleMonitor_Frame::BitBtn2Click() { apply(ed_VirtualScale, "VirtualScale"); }

// Reaches the projection through the tool that CreateFrame set, and gives up quietly when any link
// is missing. The text goes to the property unconverted. Once the projection is found, the tool is
// known to exist as well.
void TScaleMonitor_Frame::apply(TGuiComboBox* box, const char* property) {
  auto* tool = As<TDeviceTool>(GetTool());
  TDevice* device = tool ? tool->GetDevice() : nullptr;
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return;
  projection->SetPropertyStringByName(property, box->GetText());
  tool->PostMsgToOwners(tm_BreakAndReview, nullptr, false);
  tool->PostMsgToOwners(tm_ProjectionChanged, projection, false);
}

KUV_IMPLEMENT_CLASS(TScaleMonitorFrame, TNelpaFrame, "Monitors") {}

TScaleMonitorFrame::TScaleMonitorFrame() : TNelpaFrame(TNoFrame{}) {
  TScaleMonitorFrame::CreateFrame();
}

void TScaleMonitorFrame::CreateFrame() {
  if (!StartGui()) return;
  auto* frame = new TScaleMonitor_Frame;
  // Needed by the buttons: apply finds its device through this tool.
  frame->SetTool(this);
  FFrame = frame;
}

TScaleMonitor_Frame* TScaleMonitorFrame::GetScaleFrame() const {
  return static_cast<TScaleMonitor_Frame*>(FFrame.Get());
}

// Puts the projection's present values into both boxes, which replaces text that was typed but not
// confirmed.
void TScaleMonitorFrame::On_tm_Review(TNelpaMessage*&, bool&) {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  TScaleMonitor_Frame* frame = GetScaleFrame();
  if (!projection || !frame) return;
  const double scale = projection->GetScale();
  // Small scales keep up to two decimals, so 12.5 stays "12.5", while 2500.4 is shown as "2500".
  frame->ed_Scale->SetText(FormatFloatPattern(scale < 100 ? "0.##" : "0", scale));
  frame->ed_VirtualScale->SetText(FormatFloatPattern("0", projection->GetVirtualScale()));
}

// --- test control ---

KUV_IMPLEMENT_CLASS(TTestControlTool, TControlTool, "Monitors") {
  using T = TTestControlTool;
  b.String<&T::GetText, &T::SetText>("Text");
}

void TTestControlTool::CreateControl() {
  // Without a GUI nothing is built and FControl is left as it was.
  if (!StartGui()) return;
  auto* window = new TGuiControl(TGuiControlKind::Panel);
  window->SetName("TB");
  window->SetBounds(0, 0, 245, 22);
  auto* ey = new TGuiControl(TGuiControlKind::Edit);
  ey->SetOwner(window);
  ey->SetParentControl(window);
  ey->SetName("Ey");
  ey->SetBounds(140, 0, 100, 8);
  TGuiControl* ly = addLabel(window, 120, 4, 20, " Y: ");
  ly->SetName("Ly");
  auto* ex = new TGuiControl(TGuiControlKind::Edit);
  ex->SetOwner(window);
  ex->SetParentControl(window);
  ex->SetName("Ex");
  ex->SetBounds(20, 0, 100, 15);
  TGuiControl* lx = addLabel(window, 0, 4, 20, " X: ");
  lx->SetName("Lx");
  // The panel is handed over last, when its fields and labels are in place.
  FControl = window;
}

void RegisterMonitorClasses() {
  // A second call returns at once, so each class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCoordMonitorFrame::StaticClass());
  RegisterElementClass(&TScaleMonitorFrame::StaticClass());
  RegisterElementClass(&TTestControlTool::StaticClass());
}

} // namespace kuv
