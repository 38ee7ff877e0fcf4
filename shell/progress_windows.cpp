// The progress window and the operation panels.
#include "shell/progress_windows.h"

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"

namespace kuv {

namespace {

// Builds the shared progress window and the panel of a single operation out of basic controls. A
// panel is made on its own, with its label, text and gauge owned by it, and DockInto then attaches
// it to the window. The window does not count its panels, so its height has to be set from outside
// when their number changes.
constexpr int32_t clSkyBlue = 0xF0CAA6;

// Sets both owner and parent to the same control: the first ties the child's life to it, the
// second places the child inside it. Returns the control so that a call can be stored directly.
TGuiControl* child(TGuiControl* control, TGuiControl* parent, const std::string& name, int32_t left,
                   int32_t top, int32_t width, int32_t height) {
  control->SetOwner(parent);
  control->SetName(name);
  control->SetParentControl(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

} // namespace

TProcessMonitorForm::TProcessMonitorForm() {
  FPanel = new TGuiControl(TGuiControlKind::Panel);
  FPanel->SetName("ProcessMonitorForm");
  FPanel->SetBounds(0, 0, kWidth, kHeight);
  child(new TGuiControl(TGuiControlKind::Frame), FPanel, "Image", 4, 4, 50, 50);
  Fl_ProcessName =
      child(new TGuiControl(TGuiControlKind::Label), FPanel, "l_ProcessName", 64, 4, 313, 26);
  Fl_ProcessName->SetFontStyle(1);
  Fl_ProcessName->SetCaption("Process");
  Fl_Text = child(new TGuiControl(TGuiControlKind::Label), FPanel, "l_Text", 64, 32, 309, 41);
  Fl_Text->SetCaption("...");
  FGauge = new TGuiGauge;
  // The gauge starts at 105 - 14 = 91, which puts it along the panel's lower edge.
  child(FGauge, FPanel, "Gauge", 0, kHeight - 14, kWidth, 14);
  FGauge->SetAlign(TGuiAlign::alBottom);
  FGauge->SetForeColor(clSkyBlue);
}

TProcessMonitorForm::~TProcessMonitorForm() { delete FPanel; }

void TProcessMonitorForm::DockInto(TGuiForm* host) {
  // Without a host the panel stays unattached.
  if (!host) return;
  FPanel->SetParentForm(host);
  FPanel->SetAlign(TGuiAlign::alBottom);
  FPanel->SetVisible(true);
}

TProgressMonitorForm::TProgressMonitorForm() {
  FWindow = new TGuiForm;
  // The window of long operations, in the words of the system.
  FWindow->SetCaption("Průběh");
  // Starts with the size of exactly one panel, 386 by 105.
  FWindow->SetBounds(0, 0, TProcessMonitorForm::kWidth, TProcessMonitorForm::kHeight);
}

TProgressMonitorForm::~TProgressMonitorForm() { delete FWindow; }

int32_t TProgressMonitorForm::GetClientHeight() const { return FWindow->GetHeight(); }

// Changes the height only; the position and width are passed back as they were, so a window that
// was moved stays in place.
void TProgressMonitorForm::SetClientHeight(int32_t value) {
  FWindow->SetBounds(FWindow->GetLeft(), FWindow->GetTop(), FWindow->GetWidth(), value);
}

} // namespace kuv
