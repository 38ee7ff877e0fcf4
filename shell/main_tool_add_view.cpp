// The main tool's message 33: a standard view window of an element.
#include "drawing/interpret_script.h"
#include "drawing/view_window.h"
#include "model/messages.h"
#include "shell/main_tool.h"
#include "symbology/renderer_table.h"

namespace kuv {

void TMainTool::On_tm_AddView(TNelpaMessage*& message, bool&) {
  auto* view = new TFormToolManager;
  try {
    auto* creator = new TUniversalDiredScriptCreator;
    try {
      creator->DoIt();
      TElement* output = creator->GetOutput();
      if (auto* script = As<TInterpretScript>(output))
        view->SetInterpretScript(script);
      else
        delete output;
    } catch (...) {
      delete creator;
      throw;
    }
    delete creator;
    TElement* data = message ? message->GetData() : nullptr;
    view->SetPageColor(data ? 0xC0C0C0 : 0xFFFFFF);
    view->SetInput(data);
  } catch (...) {
    delete view;
    throw;
  }
  AddTool(view);
  view->DoIt();
}

} // namespace kuv
