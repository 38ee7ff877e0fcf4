// The main tool's explorers (messages 39 and 40), property editors (63) and its editor sub-tool.
#include "model/messages.h"
#include "shell/control_group.h"
#include "shell/explorer.h"
#include "shell/main_tool.h"
#include "shell/property_editor.h"

namespace kuv {

namespace {

// Opens model explorers and property editors on the element that a message carries, or on nil
// without a message. Each new window becomes a sub-tool before it gets its input and runs. The
// editor sub-tool is looked up on demand and kept in FEditor, which the setter replaces or clears.
void runExplorer(TMainTool* main, TNelpaMessage* message, bool owners) {
  auto* explorer = new TExplorer;
  if (owners) {
    explorer->SetShowOwners(true);
    try {
      // Until AddTool only this function holds the explorer, so a raise here must delete it.
      explorer->SetCaption("Model vlastníků");
    } catch (...) {
      delete explorer;
      throw;
    }
  }
  main->AddTool(explorer);
  explorer->SetInput(message ? message->GetData() : nullptr);
  explorer->DoIt();
}

} // namespace

void TMainTool::On_tm_Explore(TNelpaMessage*& message, bool&) { runExplorer(this, message, false); }

void TMainTool::On_tm_ExploreOwners(TNelpaMessage*& message, bool&) {
  runExplorer(this, message, true);
}

void TMainTool::On_tm_EditElement(TNelpaMessage*& message, bool&) {
  auto* editor = new TObjectPropertyEditor;
  AddTool(editor);
  editor->SetInput(message ? message->GetData() : nullptr);
  editor->DoIt();
}

TControlGroup* TMainTool::GetEditor() {
  if (!FEditor) FEditor = As<TControlGroup>(EditorTool());
  return FEditor.Get();
}

void TMainTool::SetEditor(TControlGroup* editor) {
  TTool* field = FEditor.Get();
  if (!editor) {
    if (field) FreeTool(field);
    FEditor = nullptr;
    return;
  }
  // The exchange works on a TTool variable, so FEditor is set again from whatever it leaves in
  // field.
  ExchangeFieldTool(field, editor);
  FEditor = As<TControlGroup>(field);
}

} // namespace kuv
