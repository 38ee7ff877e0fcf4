// The progress window and the panels of the running operations in it.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

class TGuiControl;
class TGuiForm;
class TGuiGauge;

// One operation's panel: a picture, the operation's name, its latest text
// and a gauge. It lives in the progress window, aligned to the bottom, and
// the user cannot close it while its operation runs.
class TProcessMonitorForm {
public:
  // Client size of a panel.
  static constexpr int32_t kWidth = 386;
  static constexpr int32_t kHeight = 105;

  TProcessMonitorForm();
  ~TProcessMonitorForm();
  TProcessMonitorForm(const TProcessMonitorForm&) = delete;
  TProcessMonitorForm& operator=(const TProcessMonitorForm&) = delete;

  // Puts the panel into the progress window, aligned to the bottom, and shows it.
  void DockInto(TGuiForm* host);
  TGuiControl* Panel() const { return FPanel; }
  TGuiControl* l_ProcessName() const { return Fl_ProcessName; }
  TGuiControl* l_Text() const { return Fl_Text; }
  TGuiGauge* Gauge() const { return FGauge; }

  bool IsPossibleToClose = false;

private:
  TGuiControl* FPanel = nullptr; // owned; owns the other controls
  TGuiControl* Fl_ProcessName = nullptr;
  TGuiControl* Fl_Text = nullptr;
  TGuiGauge* FGauge = nullptr;
};

// The shared window titled "Progress", at the screen centre at first.
class TProgressMonitorForm {
public:
  TProgressMonitorForm();
  ~TProgressMonitorForm();
  TProgressMonitorForm(const TProgressMonitorForm&) = delete;
  TProgressMonitorForm& operator=(const TProgressMonitorForm&) = delete;

  TGuiForm* Window() const { return FWindow; }
  int32_t GetClientHeight() const;
  void SetClientHeight(int32_t value);

private:
  TGuiForm* FWindow = nullptr; // owned
};

} // namespace kuv
