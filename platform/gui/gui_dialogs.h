// The user-interface service over the toolkit's message boxes and file dialogs.
#pragma once

#include "platform/ui_service.h"

#include <string>

namespace kuv {

// Message boxes, questions and file dialogs as windows of the toolkit,
// modal, on the main thread. Questions carry the captions "&Ano", "&Ne" and
// "&Storno" on their buttons. Installed by the program when it shows its
// window; tests keep the headless service.
class TGuiUserInterface : public TUserInterface {
public:
  // While the service lives, the wait cursor (platform/screen_cursors.h)
  // shows over the toolkit's windows.
  TGuiUserInterface();
  ~TGuiUserInterface() override;
  TGuiUserInterface(const TGuiUserInterface&) = delete;
  TGuiUserInterface& operator=(const TGuiUserInterface&) = delete;

  void ShowMessage(const std::string& text) override;
  void ShowMessageAt(const std::string& text, int32_t screenX, int32_t screenY) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  TYesNoCancel AskYesNoCancel(const std::string& text) override;
  int AskConfirm(const std::string& caption, const std::string& text) override;
  bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) override;
  bool AskSaveFile(const TSaveFileRequest& request, std::string& file) override;
  void Beep() override;
  int32_t ShowModal(TGuiForm* form) override;
  bool AskColor(int32_t& color) override;
  bool AskFont(TFontChoice& font) override;
  bool AskFindText(std::string& text) override;
  bool AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) override;
  bool AskFolder(const TFolderRequest& request, std::string& folder) override;
};

// A filter as the program writes it ("Projekty NELPA (*.NPR)|*.npr") in the
// toolkit's form ("Projekty NELPA (*.NPR) (*.npr)", entries joined by ";;").
std::string ToolkitFileFilter(const std::string& filter);

} // namespace kuv
