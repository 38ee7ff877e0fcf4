// The base form: the tool it posts to, keys, mouse input and files dropped on it, and the
// move/resize notifications. When the windowing layer runs, the form has a window whose events
// arrive here; without it the form works windowless (batch runs, tests).
#pragma once

#include "model/element_ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TGuiForm;
class TTool;

// Binds a window to the tool that drives it. The window posts its input to
// Tool; it never acts on input itself. The window is made with the form
// when the windowing layer runs and freed with it, together with every
// control the window owns.
class TNELPAForm {
public:
  using TNotifyEvent = std::function<void(TNELPAForm* Sender)>;
  using TKeyEvent = std::function<void(uint16_t Key, uint32_t Shift)>;

  TNELPAForm();
  virtual ~TNELPAForm();
  TNELPAForm(const TNELPAForm&) = delete;
  TNELPAForm& operator=(const TNELPAForm&) = delete;

  // The window; nil in windowless runs.
  TGuiForm* Window() const { return FWindow; }

  TTool* GetTool() const { return FTool.Get(); }
  virtual void SetTool(TTool* value);
  bool GetIsPossibleToClose() const { return FIsPossibleToClose; }
  virtual void SetIsPossibleToClose(bool value);
  bool GetAcceptDropFiles() const { return FAcceptDropFiles; }
  // Stores the value; the window registers or unregisters for dropped files.
  virtual void SetAcceptDropFiles(bool value);
  // True while the user moves or resizes the window.
  bool GetSizeMove() const { return FSizeMove; }
  virtual void StartSizeMove();
  virtual void EndSizeMove();

  // Files dropped on the window, in the order the desktop reports them: one
  // text message 77 with the full path each, from Tool to Tool, and one with
  // empty text after the last. Nothing while AcceptDropFiles is off or
  // without a tool.
  void FilesDropped(const std::vector<std::string>& paths);
  // The form's own key handling: message 66 to Tool (a device tool), from
  // Tool. OnKeyDown starts out as this.
  virtual void FormKeyDown(uint16_t key, uint32_t shift);
  // Mouse input of the window: messages 67 to 71 to Tool (a device tool).
  virtual void FormMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);

  std::string GetCaption() const;
  void SetCaption(const std::string& value);
  // The form sees key events before its controls.
  bool GetKeyPreview() const { return true; }

  // What a key pressed in the window does; nothing when empty.
  TKeyEvent OnKeyDown;
  TNotifyEvent OnStartSizeMove;
  TNotifyEvent OnEndSizeMove;

private:
  TGuiForm* FWindow = nullptr; // owned
  TElementRef<TTool> FTool;
  std::string FCaption = "NELPAForm";
  bool FIsPossibleToClose = false;
  bool FAcceptDropFiles = false;
  bool FSizeMove = false;
};

} // namespace kuv
