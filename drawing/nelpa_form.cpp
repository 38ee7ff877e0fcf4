// The base form: dropped files as messages 77 and the move/resize notifications.
#include "drawing/nelpa_form.h"

#include "model/messages.h"
#include "model/tools.h"

namespace kuv {

void TNELPAForm::SetTool(TTool* value) { FTool = value; }
void TNELPAForm::SetIsPossibleToClose(bool value) { FIsPossibleToClose = value; }
void TNELPAForm::SetAcceptDropFiles(bool value) { FAcceptDropFiles = value; }

void TNELPAForm::StartSizeMove() {
  FSizeMove = true;
  if (OnStartSizeMove) OnStartSizeMove(this);
}

void TNELPAForm::EndSizeMove() {
  FSizeMove = false;
  if (OnEndSizeMove) OnEndSizeMove(this);
}

void TNELPAForm::FilesDropped(const std::vector<std::string>& paths) {
  TTool* tool = FTool.Get();
  if (!FAcceptDropFiles || !tool) return;
  for (const std::string& path : paths) tool->PostTextMsg(tm_DropFile, path, tool);
  tool->PostTextMsg(tm_DropFile, "", tool);
}

} // namespace kuv
