// Running a dialog of the forest tests as its editor does, with the modal call answered: the form
// shows (its OnShow runs), the test sets its controls, and the answer closes it.
#pragma once

#include "platform/gui/gui_controls.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <functional>

namespace kuv::test {

inline int32_t RunAnswered(THeadlessUserInterface& ui, TNelpaDialog* dialog, TElement* input,
                           TElement* output, int32_t answer,
                           const std::function<void()>& set = {}) {
  dialog->SetInput(input);
  dialog->SetOutput(output);
  ui.OnShowModal = [&](TGuiForm* shown) {
    if (shown->OnShow) shown->OnShow();
    if (set) set();
  };
  ui.ModalAnswers.push_back(answer);
  dialog->DoIt();
  ui.OnShowModal = nullptr;
  return dialog->GetResult();
}

} // namespace kuv::test
