// The main form as the main tool's window: the hook the program sets when it has a display.
#include "shell/main_form_window.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_menus.h"
#include "shell/autosave_log.h"
#include "shell/main_form.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/project_life_cycle.h"

namespace kuv {

namespace {

// The form's timer as the autosave timer: the form's own tick sets
// TimeToAutoSave, so the main tool only switches and sets it.
class TFormAutoSaveTimer final : public TAutoSaveTimer {
public:
  explicit TFormAutoSaveTimer(TMainForm* form) : FForm(form) {}
  bool GetEnabled() const override { return FForm->Timer->GetEnabled(); }
  void SetEnabled(bool value) override { FForm->Timer->SetEnabled(value); }
  int32_t GetInterval() const override { return static_cast<int32_t>(FForm->Timer->GetInterval()); }
  void SetInterval(int32_t value) override {
    FForm->Timer->SetInterval(value > 0 ? static_cast<uint32_t>(value) : 0);
  }

private:
  TMainForm* FForm;
};

// The form's caption and project actions.
class TFormProjectWindow final : public TProjectWindow {
public:
  explicit TFormProjectWindow(TMainForm* form) : FForm(form) {}
  std::string GetCaption() override { return FForm->GetCaption(); }
  void SetCaption(const std::string& value) override { FForm->SetCaption(value); }
  void EnableProjectActions() override {
    for (const char* name : {"a_SaveProject", "a_SaveProjectAs", "a_ArchiveProjectAs"})
      if (TGuiAction* action = FForm->Action(name)) action->SetEnabled(true);
  }

private:
  TMainForm* FForm;
};

class TMainFormWindow final : public TMainWindowLink {
public:
  explicit TMainFormWindow(TMainTool& tool)
      : FForm(new TMainForm(&tool)), FTimer(FForm), FProjectWindow(FForm) {
    FForm->Window()->SetVisible(true);
  }
  ~TMainFormWindow() override { delete FForm; }
  TNELPAForm& Form() override { return *FForm; }
  std::string GetStatusText() override { return FForm->GetStatusText(); }
  void SetStatusText(const std::string& text) override { FForm->SetStatusText(text); }
  void SetScriptDialogDirectory(const std::string& folder) override {
    FForm->OpenPEX.InitialDir = folder;
  }
  TAutoSaveTimer* AutoSaveTimer() override { return &FTimer; }
  TProjectWindow* ProjectWindow() override { return &FProjectWindow; }

private:
  TMainForm* FForm;
  TFormAutoSaveTimer FTimer;
  TFormProjectWindow FProjectWindow;
};

} // namespace

TMainWindowLink* MakeMainFormWindow(TMainTool& tool) {
  RequireGui();
  return new TMainFormWindow(tool);
}

} // namespace kuv
