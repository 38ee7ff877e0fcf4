// The main tool's message 33: a standard view window of an element.
#include "drawing/interpret_script.h"
#include "drawing/view_window.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/tools.h"
#include "shell/main_tool.h"

namespace kuv {

// The standard renderer table comes from the symbology library above this
// one, through its creator's class name; without it the view draws with the
// window's own renderer.
static void setStandardRenderers(TFormToolManager* view) {
  TElement* made = CreateElementByClassName("TUniversalDiredScriptCreator");
  auto* creator = As<TTool>(made);
  if (!creator) {
    delete made;
    return;
  }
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
}

void TMainTool::On_tm_AddView(TNelpaMessage*& message, bool&) {
  auto* view = new TFormToolManager;
  try {
    setStandardRenderers(view);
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
