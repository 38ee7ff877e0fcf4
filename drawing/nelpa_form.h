// The base form's behaviour that needs no window: the tool it posts to, files dropped on it and
// the move/resize notifications. The platform's window forwards its events here.
#pragma once

#include "model/element_ref.h"

#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TTool;

// Binds a window to the tool that drives it. The window posts its input to
// Tool; it never acts on input itself.
class TNELPAForm {
public:
  using TNotifyEvent = std::function<void(TNELPAForm* Sender)>;

  TNELPAForm() = default;
  virtual ~TNELPAForm() = default;
  TNELPAForm(const TNELPAForm&) = delete;
  TNELPAForm& operator=(const TNELPAForm&) = delete;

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

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  // The form sees key events before its controls.
  bool GetKeyPreview() const { return true; }

  TNotifyEvent OnStartSizeMove;
  TNotifyEvent OnEndSizeMove;

private:
  TElementRef<TTool> FTool;
  std::string FCaption = "NELPAForm";
  bool FIsPossibleToClose = false;
  bool FAcceptDropFiles = false;
  bool FSizeMove = false;
};

} // namespace kuv
