// The graphic editor hosted in the main window.
#include "shell/editor_hosting.h"

#include "drawing/nelpa_form.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/control_tool.h"
#include "shell/form_tool.h"
#include "shell/main_form.h"
#include "shell/main_tool.h"
#include "shell/options.h"

#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// Toggles the graphic editor inside the main window. On_tm_Editor looks for the sub-tool "EDITOR":
// when it is there the editor is closed, otherwise it is built from the tool model "EDITOR" in the
// system register, which a file or a script can supply first. The register, the main tool's
// options and the menu action "a_GraphicEditor" carry the state between the two directions.
// Opening depends on its order: model, tool, window docking, then the data and start scripts.
TSystemRegister* systemRegister() { return World() ? World()->GetSystemRegister() : nullptr; }

void setEditorOn(TMainTool* tool, bool value) { tool->Options()->FEditorOn = value; }

void closeEditor(TMainTool* tool, TTool* editor) {
  // The model takes over the editor's current state first, while the tool still exists; the quit
  // message comes after that.
  editor->UpdateModel();
  tool->PostMsg(tm_QuitTask, editor, nullptr, false);
  if (TMainForm* main = MainForm()) {
    // Undoes the RouteEventsTo of openEditor, so the main window stops passing its events to the
    // editor's form.
    main->RestoreOwnEvents();
    if (TGuiAction* action = main->Action("a_GraphicEditor")) action->SetChecked(false);
  }
  setEditorOn(tool, false);
}

void openEditor(TMainTool* tool) {
  // A run without the main window (a script run headless) has nowhere to
  // dock the editor: it builds none and keeps the option for the next start.
  if (!MainForm()) return;
  TOptions* options = tool->Options();
  // FNewEditor skips the file for one start and is then cleared. A model already in the register
  // wins over both sources, and the script runs when there is still none.
  if (!options->FNewEditor && !EditorModel()) LoadEditorModelFile();
  options->FNewEditor = false;
  if (!EditorModel()) tool->SetExecuteScript(options->FEditorScript);
  // Looked up again because the file or the script may just have added it. The early return below
  // leaves FEditorOn and the menu action as they were.
  TToolModel* model = EditorModel();
  if (!model) {
    UI().ShowMessage("Chyba skriptu pro vytvoření Editoru!");
    return;
  }
  tool->CreateToolByModel(model);
  // Lets queued work run before the new tool is looked up by name.
  ProcessMessages();
  TTool* editor = FindEditor(tool);
  auto* technology = As<TTechnology>(editor);
  auto* graphic = technology ? As<TFormTool>(technology->GetToolByName("GW")) : nullptr;
  TNELPAForm* form = graphic ? graphic->GetaForm() : nullptr;
  TMainForm* main = MainForm();
  // Without a form and its window the docking is skipped, but the scripts and the editor state
  // below still apply.
  if (form && form->Window() && main) {
    TGuiForm* window = form->Window();
    for (const char* bar : {"LeftBar", "RightBar"})
      if (auto* control = dynamic_cast<TGuiControl*>(window->FindComponent(bar)))
        control->SetVisible(false);
    // The task bars float beside the main window, each with its top-left
    // corner at its place (screen coordinates) and its own size.
    const struct {
      const char* group;
      int32_t left, top;
    } places[] = {{"Tasks", 100, 200}, {"TaskTools", 200, 200}};
    for (const auto& place : places)
      if (auto* bars = As<TControlTool>(GetPropObjectByName(graphic, place.group)))
        if (TGuiControl* bar = bars->GetControl()) bar->FloatAt(place.left, place.top);
    if (auto* menuBar = dynamic_cast<TMenuBar*>(window->FindComponent("MenuBar1")))
      menuBar->SetMenu(main->MainMenu1);
    main->RouteEventsTo(form);
    window->DockInto(main->Window());
    ProcessMessages();
  }
  if (auto* formTool = As<TFormTool>(editor)) formTool->SetVisible(true);
  ProcessMessages();
  // Without a project, a "Projection" element left in the register is freed before the script
  // runs, so the old one is not found under that name.
  if (!GetPropObjectByName(tool, "Project")) {
    if (TSystemRegister* reg = systemRegister())
      if (TElement* projection = reg->FindElementName("Projection")) reg->FreeElement(projection);
    tool->SetExecuteScript("KUV\\ProjectionInfoModel.PEX");
  } else {
    tool->SetExecuteScript(options->FEditorDataScript);
  }
  if (main)
    if (TGuiAction* action = main->Action("a_GraphicEditor")) action->SetChecked(true);
  setEditorOn(tool, true);
  tool->SetExecuteScript("KUV\\EditorStart.PEX");
}

} // namespace

TToolModel* EditorModel() {
  TSystemRegister* reg = systemRegister();
  return reg ? As<TToolModel>(reg->FindElementName("EDITOR")) : nullptr;
}

std::string EditorModelFileName() { return ExpandProgramPath("KUV64EDITOR.NEL"); }

void LoadEditorModelFile() {
  std::error_code ec;
  std::string file = EditorModelFileName();
  // The error_code overload keeps a file system error from throwing; a missing file simply leaves
  // the register without a new model.
  if (!std::filesystem::is_regular_file(ResolvePath(file), ec)) return;
  TElement* loaded = LoadElementFile(file);
  TSystemRegister* reg = systemRegister();
  // The loaded element passes to the register; without a register it is deleted here, and deleting
  // nil does nothing.
  if (loaded && reg)
    reg->AddElement(loaded);
  else
    delete loaded;
}

void SaveEditorModelFile() {
  TToolModel* model = EditorModel();
  if (!model) return;
  auto* saver = TSave::CreateAll(EditorModelFileName());
  saver->SetInput(model);
  try {
    saver->DoIt();
  } catch (...) {
    // The saver is freed on both paths, and a failed write still reaches the caller as the
    // exception.
    delete saver;
    throw;
  }
  delete saver;
}

TTool* FindEditor(TMainTool* tool) { return tool ? tool->GetToolByName("EDITOR") : nullptr; }

void SetEditorData(TMainTool* tool) {
  if (FindEditor(tool)) tool->SetExecuteScript(tool->Options()->FEditorDataScript);
}

void On_tm_Editor(TMainTool* tool, TNelpaMessage*&, bool& handled) {
  // Marked as handled before the work starts, so this holds also when opening gives up early.
  handled = true;
  if (TTool* editor = FindEditor(tool))
    closeEditor(tool, editor);
  else
    openEditor(tool);
}

} // namespace kuv
