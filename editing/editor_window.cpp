// The editor window tool: its form, tool groups and actions, routing, tool, task and task-set
// selection, and shortcut scripts.
#include "editing/editor_window.h"

#include "drawing/input_events.h"
#include "editing/frame_tools.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "script/command_line.h"

#include <algorithm>
#include <exception>

namespace kuv {

namespace {

// Cursor number that addAction passes for the buttons of tool actions; buttons of script actions
// get 0 instead.
constexpr int32_t kHandPointCursor = -21;

// Names the control and makes the window its owner, then returns it with its own type, so that a
// caller can create, register and store it in one expression.
template <class T> T* place(T* control, TGuiForm* window, const char* name) {
  control->SetName(name);
  control->SetOwner(window);
  return control;
}

// Only the first argument is converted, so the second must already be in capitals: a group named
// "Tasks" matches "TASKS", but nothing could match "Tasks" passed as the second argument.
bool sameUpper(const std::string& a, const char* b) { return LocaleUpperCase(a) == b; }

// Accepts null because both FindActionByTool and GetActualAction may return it, and the selection
// code passes their results straight on.
void setChecked(TNelpaAction* action, bool value) {
  if (action) action->SetChecked(value);
}

// The first owner of the tool (through its tool lists) that is a tool group.
TExtendedToolGroup* groupOf(TTool* tool) {
  if (!tool) return nullptr;
  // A tool may have several owners, for example the list of its own technology and the list of a
  // group. Owners that lead to no group are passed over, and the first group in owner order wins.
  for (int i = 0; i < tool->GetOwnersCount(); ++i) {
    TEntity* owner = tool->GetOwnerEntity(i);
    if (auto* group = As<TExtendedToolGroup>(owner)) return group;
    if (auto* list = As<TTools>(owner))
      if (auto* group = As<TExtendedToolGroup>(list->Owner())) return group;
  }
  return nullptr;
}

} // namespace

// --- the form -----------------------------------------------------------------------------

TExtendedNELPA_Form::TExtendedNELPA_Form() {
  SetCaption("ExtendedNELPA_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(0, 0, 575, 385);
  TopBar = place(new TGuiCoolBar, window, "TopBar");
  TopBar->SetAlign(TGuiAlign::alTop);
  TopBar->SetAutoSize(true);
  TopBar->SetHeight(26);
  TopBar->SetParentForm(window);
  MenuBar = place(new TMenuBar, window, "MenuBar");
  MenuBar->SetFontName("Arial");
  MenuBar->SetFontHeight(-11);
  MenuBar->SetFontCharset(238);
  MenuBar->SetVisible(false);
  TopBar->InsertBar(MenuBar);
  LeftBar = place(new TGuiCoolBar, window, "LeftBar");
  // The side bars are dock sites from the start and begin as strips 4 wide. The top and bottom
  // bars become dock sites only through TExtendedFormTool::SetAutoDock.
  LeftBar->SetAlign(TGuiAlign::alLeft);
  LeftBar->SetVertical(true);
  LeftBar->SetAutoSize(true);
  LeftBar->SetDockSite(true);
  LeftBar->SetWidth(4);
  LeftBar->SetParentForm(window);
  RightBar = place(new TGuiCoolBar, window, "RightBar");
  RightBar->SetAlign(TGuiAlign::alRight);
  RightBar->SetVertical(true);
  RightBar->SetAutoSize(true);
  RightBar->SetDockSite(true);
  RightBar->SetWidth(4);
  RightBar->SetParentForm(window);
  BottomBar = place(new TGuiCoolBar, window, "BottomBar");
  BottomBar->SetAlign(TGuiAlign::alBottom);
  BottomBar->SetAutoSize(true);
  BottomBar->SetHeight(4);
  BottomBar->SetParentForm(window);
  StatusBar = place(new TGuiStatusBar, window, "StatusBar");
  StatusBar->SetAlign(TGuiAlign::alBottom);
  StatusBar->SetSimplePanel(true);
  StatusBar->SetSimpleText("Ahoj");
  StatusBar->SetParentForm(window);

  MainMenu = place(new TGuiMenu, window, "MainMenu");
  StatusbarVisible = place(new TGuiAction, window, "StatusbarVisible");
  StatusbarVisible->SetCaption("Status bar");
  StatusbarVisible->SetHint("Zobrazení status baru");
  StatusbarVisible->SetChecked(true);
  MenuVisible = place(new TGuiAction, window, "MenuVisible");
  MenuVisible->SetCaption("Menu");
  MenuVisible->SetChecked(true);
  // AddSubmenu returns the number by which the submenu is addressed later; fillMenu, RemoveTasks
  // and RemoveTaskTools work with the stored numbers.
  ViewMenu = MainMenu->AddSubmenu("Zobrazení");
  MainMenu->AddAction(ViewMenu, StatusbarVisible);
  MainMenu->AddAction(ViewMenu, MenuVisible);
  // Hidden while there are no tasks: fillMenu shows the submenu once it is filled, and RemoveTasks
  // hides it again.
  TasksMenu = MainMenu->AddSubmenu("Úlohy");
  SetGuiSubmenuVisible(*MainMenu, TasksMenu, false);
  // The dash is only a placeholder. AddTaskTools replaces it with the caption of the chosen task's
  // action, and RemoveTaskTools puts it back.
  TaskToolsMenu = MainMenu->AddSubmenu("-");
  SetGuiSubmenuVisible(*MainMenu, TaskToolsMenu, false);
  MenuBar->SetMenu(MainMenu);
  window->Realign();
}

TExtendedNELPA_Form::~TExtendedNELPA_Form() = default;

// --- actions ------------------------------------------------------------------------------

bool TScriptAction::Execute() {
  // The base action runs first and its result is what the caller gets; whether the script runs
  // afterwards does not change it.
  const bool result = TNelpaAction::Execute();
  if (MayRunStoredScript(FTeller.Get(), FScript)) {
    TCommandLineUse interpreter(new TCommandLine, true);
    // FScript holds the path of a script file and not the script's text, so program path
    // placeholders are expanded before the interpreter gets it.
    interpreter->SetFileName(ExpandProgramPath(FScript.Get()));
    interpreter->DoIt();
  }
  return result;
}

// The action takes the tool's name only while its own name still reads "TToolAction". With a tool
// named "Line" it becomes "Action_Line", and a later change of tool leaves that name alone.
void TToolAction::SetTool(TTool* value) {
  FTool = value;
  if (value && GetName() == "TToolAction") SetName("Action_" + value->GetName());
}

// The flag is kept on the action and also passed to the tool, so that both agree. Without a tool
// only the action changes.
void TToolAction::SetCLient(bool value) {
  TNelpaAction::SetCLient(value);
  if (TTool* tool = FTool.Get()) tool->SetClient(value);
}

// With FDirectExecute set the tool runs at once, after the base action and without the selection
// in on_tm_ToolSelected. The result is the base action's in either case.
bool TToolAction::Execute() {
  const bool result = TNelpaAction::Execute();
  if (FDirectExecute)
    if (TTool* tool = FTool.Get()) tool->DoIt();
  return result;
}

// --- tool group ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExtendedToolGroup, TControlTool, "ExtendedFormTool") {
  using T = TExtendedToolGroup;
  b.Boolean<&T::GetFlat, &T::SetFlat>("Flat");
  b.Integer<&T::GetButtonHeight, &T::SetButtonHeight>("ButtonHeight");
  b.Integer<&T::GetButtonWidth, &T::SetButtonWidth>("ButtonWidth");
  b.Boolean<&T::GetWrapable, &T::SetWrapable>("Wrapable");
  b.Boolean<&T::GetShowCaptions, &T::SetShowCaptions>("ShowCaptions");
  b.Integer<&T::GetImageHeight, &T::SetImageHeight>("ImageHeight");
  b.Integer<&T::GetImageWidth, &T::SetImageWidth>("ImageWidth");
  b.Boolean<&T::GetAutoDock, &T::SetAutoDock>("AutoDock");
  // The properties without a getter act as commands: writing NewImage, NewScriptAction,
  // NewToolAction or NewSeparator adds an item, and writing FindActionName picks an action. They
  // are not stored, since they hold no state of their own.
  b.String<nullptr, &T::SetNewImage>("NewImage").Stored(false);
  b.String<nullptr, &T::SetNewScriptAction>("NewScriptAction").Stored(false);
  b.String<nullptr, &T::SetNewToolAction>("NewToolAction").Stored(false);
  b.String<nullptr, &T::SetNewSeparator>("NewSeparator").Stored(false);
  b.String<nullptr, &T::SetFindActionName>("FindActionName").Stored(false);
  // The Actual properties read and write the action in FActualAction. A script therefore first
  // creates an action or finds one with FindActionName and then sets its details; without an
  // actual action the writes do nothing.
  b.Boolean<&T::GetActualVisible, &T::SetActualVisible>("ActualVisible").Stored(false);
  b.Integer<&T::GetActualImageIndex, &T::SetActualImageIndex>("ActualImageIndex").Stored(false);
  b.String<&T::GetActualHint, &T::SetActualHint>("ActualHint").Stored(false);
  b.String<&T::GetActualShortCut, &T::SetActualShortCut>("ActualShortCut").Stored(false);
  b.String<&T::GetActualCaption, &T::SetActualCaption>("ActualCaption").Stored(false);
  b.String<&T::GetActualScript, &T::SetActualScript>("ActualScript").Stored(false);
  b.Object<TTool, &T::GetActualTool, &T::SetActualTool>("ActualTool").Stored(false);
}

TExtendedToolGroup::TExtendedToolGroup() { FActiveToolIndex = -1; }

// The actions are deleted here although addAction also gives them the window as owner;
// clearActions copes with references that have become empty.
TExtendedToolGroup::~TExtendedToolGroup() { clearActions(); }

TGuiImageList* TExtendedToolGroup::GetImageList() const { return FImageList.Get(); }

// Returns null when there is no control or the control is not a tool bar, so every use in this
// class tests the result.
TGuiToolBar* TExtendedToolGroup::GetToolBar() const {
  return dynamic_cast<TGuiToolBar*>(GetControl());
}

// The list's name is built from the group's name, so the group must be named before it gets a
// form: "Tasks" gives "img_Tasks" here and "tb_Tasks" for the bar in SetexForm.
TGuiImageList* TExtendedToolGroup::attachImageList(TGuiForm* window) {
  auto* images = new TGuiImageList;
  images->SetName("img_" + GetName());
  images->SetOwner(window);
  FImageList = images;
  return images;
}

// Creates the group's image list and tool bar in the form's window and puts the bar into the top
// bar, from where SetAlign can move it. Without a window only the form pointer is kept, and the
// group has no bar.
void TExtendedToolGroup::SetexForm(TExtendedNELPA_Form* form) {
  FexForm = form;
  TGuiForm* window = form ? form->Window() : nullptr;
  if (!window) return;
  TGuiImageList* images = attachImageList(window);
  auto* bar = new TGuiToolBar;
  bar->SetName("tb_" + GetName());
  bar->SetOwner(window);
  bar->SetIndent(2);
  bar->SetAutoSize(true);
  bar->SetShowHint(true);
  bar->SetAutoDock(false);
  bar->SetImages(images);
  SetControl(bar);
  if (form->TopBar) form->TopBar->InsertBar(bar);
}

// Moves the bar into the form's cool bar on the chosen side. An alignment other than the four
// sides leaves the bar where it is but is still set on it; without a bar the value is only
// remembered.
void TExtendedToolGroup::SetAlign(int32_t value) {
  if (value == FAlign) return;
  TGuiControl* bar = GetControl();
  if (bar && FexForm) {
    TGuiCoolBar* target = nullptr;
    switch (static_cast<TGuiAlign>(value)) {
    case TGuiAlign::alTop:
      target = FexForm->TopBar;
      break;
    case TGuiAlign::alBottom:
      target = FexForm->BottomBar;
      break;
    case TGuiAlign::alLeft:
      target = FexForm->LeftBar;
      break;
    case TGuiAlign::alRight:
      target = FexForm->RightBar;
      break;
    default:
      break;
    }
    if (target) target->InsertBar(bar);
  }
  if (bar) bar->SetAlign(static_cast<TGuiAlign>(value));
  FAlign = value;
}

// The group does not act on messages itself but hands them on to its owners.
void TExtendedToolGroup::HandleMessage(TNelpaMessage*& message, bool& handled) {
  OwnersHandleMessage(message, handled);
}

void TExtendedToolGroup::addModelImages(TToolModel* model) {
  if (!model || model->GetNoImages()) return;
  // An exception while adding an image ends the loop but not the building of the group, so tools
  // and buttons remain usable with fewer images.
  try {
    TStringListElement* images = model->GetImages();
    for (int i = 0; i < images->Count(); ++i) SetNewImage(images->GetString(i));
  } catch (...) {
    // the images added so far stay
  }
  // Buttons made before their images show them now.
  if (TGuiImageList* list = FImageList.Get())
    for (TNelpaAction* action : GetActionList()) list->ShowOn(*action, action->GetImageIndex());
}

void TExtendedToolGroup::CreateSelfByModel() {
  TToolModel* model = GetSelfModel();
  if (!model) return;
  // The base class builds first and the images come after it, so buttons may exist before their
  // images. That is why addModelImages ends by showing the images on the existing actions again.
  TControlTool::CreateSelfByModel();
  addModelImages(model);
}

TTool* TExtendedToolGroup::CreateToolByModel(TToolModel* model) {
  // A model named "." or "|" stands for a separator, not a tool. Null is returned because no tool
  // results from it, and SetNewSeparator distinguishes the two names.
  if (model && (model->GetName() == "." || model->GetName() == "|")) {
    SetNewSeparator(model->GetName());
    return nullptr;
  }
  TTool* tool = TControlTool::CreateToolByModel(model);
  // Nested control tools get no button in this group; they are returned just as the base class
  // made them.
  if (!tool || As<TControlTool>(tool)) return tool;
  // A frame gets no button either. It takes its device from the editor window found among the
  // group's owners, and keeps the one it has if no such window is found.
  if (auto* frame = As<TNelpaFrame>(tool)) {
    if (auto* window = As<TDeviceTool>(FindClassInOwners(&TExtendedFormTool::StaticClass())))
      frame->SetDevice(window->GetDevice());
    return tool;
  }
  // SetNewToolAction must come first: it makes the new action the actual one, and the SetActual
  // calls below fill in that action from the model.
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->GetAlias());
  SetActualHint(model->GetComment());
  SetActualImageIndex(model->GetImageIndex());
  SetActualShortCut(model->GetShortCut());
  return tool;
}

// Adds the tools of a technology, such as a task or a task set, to this group in their order. The
// technology's images are loaded first, so that the image numbers set on the new buttons have
// images to refer to.
void TExtendedToolGroup::AddToolsByModel(TTechnology* technology) {
  if (!technology || technology->NoTools() || !technology->GetSelfModel()) return;
  addModelImages(technology->GetSelfModel());
  TTools* tools = technology->GetTools();
  for (int i = 0; i < tools->Count(); ++i) AddToolByModel(As<TTool>(tools->At(i)));
}

void TExtendedToolGroup::AddToolByModel(TTool* tool) {
  if (!tool) return;
  // The tool joins the group's list even without a model, though it then gets no button.
  // Membership in this list is what lets groupOf lead from the tool back to this group.
  GetTools()->AddElement(tool);
  TToolModel* model = tool->GetSelfModel();
  if (!model) return;
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->GetAlias());
  SetActualHint(model->GetComment());
  SetActualImageIndex(model->GetImageIndex());
  SetActualShortCut(model->GetShortCut());
}

// Takes over a new action: the window becomes its owner, FActions keeps a reference for later
// deletion, and it becomes the actual action. The toolAction flag must match the action's real
// type, because it decides an unchecked cast.
void TExtendedToolGroup::addAction(TNelpaAction* action, bool toolAction) {
  TGuiForm* window = FexForm ? FexForm->Window() : nullptr;
  if (window) action->SetOwner(window);
  action->SetName(std::string());
  FActions.emplace_back(action);
  FActualAction = action;
  TGuiToolBar* bar = GetToolBar();
  // Without a tool bar the action still belongs to the group and can be found and changed; it only
  // has no button.
  if (!bar) return;
  if (toolAction) {
    auto* toolAct = static_cast<TToolAction*>(action);
    // The button's callback keeps references instead of plain pointers and tests both, because the
    // group or the action may be gone by the time the popup is requested.
    TGuiRef<TGuiAction> ref = action;
    TElementRef<TExtendedToolGroup> self = this;
    bar->AddActionButton(action, true, kHandPointCursor, [ref, self](int32_t x, int32_t y) {
      if (self && ref) self->ActionPopup(static_cast<TNelpaAction*>(ref.Get()), x, y);
    });
    (void)toolAct;
  } else {
    bar->AddActionButton(action, true, 0, nullptr);
  }
}

void TExtendedToolGroup::clearActions() {
  std::vector<TGuiRef<TNelpaAction>> actions;
  // The list is emptied and the actual action dropped before the first deletion, so code that runs
  // while an action is being deleted finds an empty group and not a half-deleted one. Deleting the
  // null of an empty reference does nothing.
  actions.swap(FActions);
  FActualAction = nullptr;
  for (const TGuiRef<TNelpaAction>& action : actions) delete action.Get();
}

// Skips references whose action no longer exists, so the result may be shorter than FActions and
// contains no null.
std::vector<TNelpaAction*> TExtendedToolGroup::GetActionList() const {
  std::vector<TNelpaAction*> list;
  for (const TGuiRef<TNelpaAction>& action : FActions)
    if (TNelpaAction* a = action.Get()) list.push_back(a);
  return list;
}

TNelpaAction* TExtendedToolGroup::GetActualAction() const { return FActualAction.Get(); }

void TExtendedToolGroup::SetActualAction(TNelpaAction* action) { FActualAction = action; }

// Finds the first tool action bound to the tool, or null. A null tool would match an action that
// has no tool yet, so callers should pass a real one, as on_tm_ToolSelected does.
TToolAction* TExtendedToolGroup::FindActionByTool(TTool* tool) const {
  for (const TGuiRef<TNelpaAction>& action : FActions)
    if (auto* toolAction = dynamic_cast<TToolAction*>(action.Get());
        toolAction && toolAction->GetTool() == tool)
      return toolAction;
  return nullptr;
}

// A button does not switch tools itself: it posts tm_ToolSelected with its tool as data, and the
// window decides in on_tm_ToolSelected. An action without a tool posts null, which there means
// dropping the active tool.
void TExtendedToolGroup::ActionExecute(TToolAction* sender) {
  if (!sender) return;
  PostMsgToOwners(tm_ToolSelected, sender->GetTool(), false);
}

void TExtendedToolGroup::ActionPopup(TNelpaAction* sender, int32_t screenX, int32_t screenY) {
  if (!sender) return;
  UI().ShowMessageAt("Hint: " + sender->GetHint(), screenX, screenY);
}

// Empty refers to tools only: a group holding nothing but separators and script actions still
// counts as empty.
bool TExtendedToolGroup::GetEmpty() { return NoTools(); }

// The argument is ignored, so writing false clears the group as well. Buttons, actions, images and
// tools go in that order, and no tool remains active.
void TExtendedToolGroup::SetEmpty(bool) {
  // The bar's buttons go before the actions they show.
  if (TGuiToolBar* bar = GetToolBar()) bar->Clear();
  clearActions();
  if (TGuiImageList* images = FImageList.Get()) images->Clear();
  if (!NoTools()) GetTools()->FreeAll();
  FActualAction = nullptr;
  SetActiveToolIndex(-1);
}

// Declares the local variable bar and leaves the method when there is none. Getters name a
// fallback value; setters leave the argument empty, so the macro expands to a plain return.
#define KUV_BAR(fallback)                                                                          \
  TGuiToolBar* bar = GetToolBar();                                                                 \
  if (!bar) return fallback

bool TExtendedToolGroup::GetFlat() const {
  KUV_BAR(false);
  return bar->GetFlat();
}
void TExtendedToolGroup::SetFlat(bool value) {
  KUV_BAR();
  bar->SetFlat(value);
}
int32_t TExtendedToolGroup::GetButtonHeight() const {
  KUV_BAR(0);
  return bar->GetButtonHeight();
}
void TExtendedToolGroup::SetButtonHeight(int32_t value) {
  KUV_BAR();
  bar->SetButtonHeight(value);
}
int32_t TExtendedToolGroup::GetButtonWidth() const {
  KUV_BAR(0);
  return bar->GetButtonWidth();
}
void TExtendedToolGroup::SetButtonWidth(int32_t value) {
  KUV_BAR();
  bar->SetButtonWidth(value);
}
bool TExtendedToolGroup::GetWrapable() const {
  KUV_BAR(false);
  return bar->GetWrapable();
}
void TExtendedToolGroup::SetWrapable(bool value) {
  KUV_BAR();
  bar->SetWrapable(value);
}
bool TExtendedToolGroup::GetShowCaptions() const {
  KUV_BAR(false);
  return bar->GetShowCaptions();
}
void TExtendedToolGroup::SetShowCaptions(bool value) {
  KUV_BAR();
  bar->SetShowCaptions(value);
}
bool TExtendedToolGroup::GetAutoDock() const {
  KUV_BAR(false);
  return bar->GetAutoDock();
}
void TExtendedToolGroup::SetAutoDock(bool value) {
  KUV_BAR();
  bar->SetAutoDock(value);
}

#undef KUV_BAR

// Image sizes belong to the image list and not to the bar, so they also work for a menu group,
// which gets its list from attachImageList. Without a list the size reads as 0.
int32_t TExtendedToolGroup::GetImageHeight() const {
  return FImageList ? FImageList->GetHeight() : 0;
}
void TExtendedToolGroup::SetImageHeight(int32_t value) {
  if (FImageList) FImageList->SetHeight(value);
}
int32_t TExtendedToolGroup::GetImageWidth() const {
  return FImageList ? FImageList->GetWidth() : 0;
}
void TExtendedToolGroup::SetImageWidth(int32_t value) {
  if (FImageList) FImageList->SetWidth(value);
}

// The path's program placeholders are expanded before the path is resolved. Images are appended,
// so their order decides the image numbers; without an image list the path is ignored.
void TExtendedToolGroup::SetNewImage(const std::string& path) {
  if (TGuiImageList* images = FImageList.Get())
    images->AddFromFile(ResolvePath(ExpandProgramPath(path)));
}

// The written text is not used; the act of writing creates the action. Without a running GUI
// nothing is created.
void TExtendedToolGroup::SetNewScriptAction(const std::string&) {
  if (!GuiRunning()) return;
  addAction(new TScriptAction(this), false);
}

void TExtendedToolGroup::SetNewToolAction(const std::string&) {
  if (!GuiRunning()) return;
  auto* action = new TToolAction;
  TElementRef<TExtendedToolGroup> self = this;
  // The handler holds the group by reference, since the group may disappear first. The plain
  // action pointer is enough because the handler is stored in that same action.
  action->OnExecute = [self, action] {
    if (self) self->ActionExecute(action);
  };
  addAction(action, true);
}

// The bar is told only whether the value is "|"; "." and every other text give the other kind of
// separator.
void TExtendedToolGroup::SetNewSeparator(const std::string& value) {
  if (TGuiToolBar* bar = GetToolBar()) bar->AddSeparator(value == "|");
}

// Compares names without regard to case and takes the first match. If none matches, the previous
// actual action stays, and later Actual writes go to that one.
void TExtendedToolGroup::SetFindActionName(const std::string& value) {
  for (const TGuiRef<TNelpaAction>& action : FActions)
    if (action && LocaleSameText(action->GetName(), value)) {
      FActualAction = action.Get();
      return;
    }
}

bool TExtendedToolGroup::GetActualVisible() const {
  return FActualAction && FActualAction->GetVisible();
}
void TExtendedToolGroup::SetActualVisible(bool value) {
  if (FActualAction) FActualAction->SetVisible(value);
}
int32_t TExtendedToolGroup::GetActualImageIndex() const {
  return FActualAction ? FActualAction->GetImageIndex() : -1;
}
// Setting the number alone is not enough: the image list must also show the image on the action.
// When the image is loaded only later, addModelImages repeats this step.
void TExtendedToolGroup::SetActualImageIndex(int32_t value) {
  TNelpaAction* action = FActualAction.Get();
  if (!action) return;
  action->SetImageIndex(value);
  if (TGuiImageList* images = FImageList.Get()) images->ShowOn(*action, value);
}
std::string TExtendedToolGroup::GetActualHint() const {
  return FActualAction ? FActualAction->GetHint() : std::string();
}
void TExtendedToolGroup::SetActualHint(const std::string& value) {
  if (FActualAction) FActualAction->SetHint(value);
}
std::string TExtendedToolGroup::GetActualShortCut() const {
  return FActualAction ? FActualAction->GetShortcut() : std::string();
}
void TExtendedToolGroup::SetActualShortCut(const std::string& value) {
  if (FActualAction) FActualAction->SetShortcut(value);
}
std::string TExtendedToolGroup::GetActualCaption() const {
  return FActualAction ? FActualAction->GetName() : std::string();
}
void TExtendedToolGroup::SetActualCaption(const std::string& value) {
  if (FActualAction) FActualAction->SetCaption(value);
}
// Only script actions have a script: for any other actual action this reads as empty and
// SetActualScript does nothing. ActualTool behaves the same way for tool actions.
std::string TExtendedToolGroup::GetActualScript() const {
  auto* script = dynamic_cast<TScriptAction*>(FActualAction.Get());
  return script ? script->GetScript() : std::string();
}
void TExtendedToolGroup::SetActualScript(const std::string& value) {
  if (auto* script = dynamic_cast<TScriptAction*>(FActualAction.Get())) script->SetScript(value);
}
TTool* TExtendedToolGroup::GetActualTool() const {
  auto* action = dynamic_cast<TToolAction*>(FActualAction.Get());
  return action ? action->GetTool() : nullptr;
}
void TExtendedToolGroup::SetActualTool(TTool* value) {
  if (auto* action = dynamic_cast<TToolAction*>(FActualAction.Get())) action->SetTool(value);
}

// --- menu group ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMenuGroup, TExtendedToolGroup, "ExtendedFormTool") {}

// Unlike an ordinary group, a menu group creates no bar. It takes over the menu bar that the form
// has already made and placed in the top bar, and adds only its own image list.
void TMenuGroup::SetexForm(TExtendedNELPA_Form* form) {
  FexForm = form;
  TGuiForm* window = form ? form->Window() : nullptr;
  if (!window) return;
  attachImageList(window);
  SetControl(form->MenuBar);
}

TMenuBar* TMenuGroup::GetMenuBar() const { return FexForm ? FexForm->MenuBar : nullptr; }

// --- the window ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExtendedFormTool, TFormTool, "ExtendedFormTool") {
  using T = TExtendedFormTool;
  b.Object<TTool, nullptr, &T::SetToolToSelect>("ToolToSelect").Stored(false);
  b.String<&T::GetText, &T::SetText>("Text");
  b.String<&T::GetText1, &T::SetText1>("Text1");
  b.Object<TTools, &T::GetGroups, &T::SetGroups>("Groups").Stored(false);
  b.String<nullptr, &T::SetNewGroupName>("NewGroupName").Stored(false);
  b.Object<TMenuGroup, &T::GetMenu, nullptr>("Menu").Stored(false);
  b.Object<TExtendedToolGroup, &T::GetTasks, nullptr>("Tasks").Stored(false);
  b.Object<TExtendedToolGroup, &T::GetTaskTools, nullptr>("TaskTools").Stored(false);
  b.Object<TTechnology, &T::GetMonitors, nullptr>("Monitors").Stored(false);
  b.Object<TTechnology, &T::GetFrameSelectors, nullptr>("FrameSelectors").Stored(false);
  b.Boolean<&T::GetAutoDock, &T::SetAutoDock>("AutoDock");
}

// The base class is built through its TNoForm constructor and this class then creates its own
// form. The qualified call states which CreateForm runs, since overrides in derived classes are
// not reached from a constructor.
TExtendedFormTool::TExtendedFormTool() : TFormTool(TNoForm{}) {
  FActiveToolIndex = -1;
  TExtendedFormTool::CreateForm();
}

// Leaves out the CreateForm call, so the object starts without the form that the default
// constructor makes.
TExtendedFormTool::TExtendedFormTool(TNoForm) : TFormTool(TNoForm{}) { FActiveToolIndex = -1; }

TExtendedFormTool::~TExtendedFormTool() { forgetForm(); }

// Called from the destructor so that groups which outlive the window do not keep pointing at its
// form.
void TExtendedFormTool::forgetForm() {
  for (int i = 0; !NoTools() && i < GetTools()->Count(); ++i)
    if (auto* group = As<TExtendedToolGroup>(GetTools()->At(i))) group->ForgetForm();
}

void TExtendedFormTool::CreateForm() {
  auto* form = new TExtendedNELPA_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

// Returns null when there is no form or it is of another type, so callers test the result before
// touching bars or menus.
TExtendedNELPA_Form* TExtendedFormTool::GetExtForm() const {
  return dynamic_cast<TExtendedNELPA_Form*>(FForm);
}

TGuiMenu* TExtendedFormTool::GetMainMenu() {
  TExtendedNELPA_Form* form = GetExtForm();
  return form ? form->MainMenu : nullptr;
}

std::string TExtendedFormTool::GetText() { return {}; }
void TExtendedFormTool::SetText(const std::string&) {}
std::string TExtendedFormTool::GetText1() { return {}; }
void TExtendedFormTool::SetText1(const std::string&) {}
// Both do nothing in this class, but the task handlers keep the calls paired, even when an
// exception passes through.
void TExtendedFormTool::BeginUpdate() {}
void TExtendedFormTool::EndUpdate() {}

// The top bar speaks for the setting, which SetAutoDock applies to the top and bottom bars
// together. The side bars are not affected.
bool TExtendedFormTool::GetAutoDock() const {
  TExtendedNELPA_Form* form = GetExtForm();
  return form && form->TopBar && form->TopBar->GetDockSite();
}

void TExtendedFormTool::SetAutoDock(bool value) {
  TExtendedNELPA_Form* form = GetExtForm();
  if (!form || !form->TopBar) return;
  form->TopBar->SetDockSite(value);
  form->BottomBar->SetDockSite(value);
}

// Selects through the same message as a click on a button, so the same checks apply.
// ProcessMessages then runs so that the message does not stay waiting in the queue.
void TExtendedFormTool::SetToolToSelect(TTool* tool) {
  PostMsg(tm_ToolSelected, this, tool, false);
  ProcessMessages();
}

TTools* TExtendedFormTool::GetGroups() { return GetTools(); }
void TExtendedFormTool::SetGroups(TTools* tools) { SetTools(tools); }

void TExtendedFormTool::SetNewGroupName(const std::string& name) {
  if (GetToolByName(name)) {
    PostTextMsg(tm_AddToProtocol, "Group named " + name + " already exists !", nullptr);
    return;
  }
  auto* group = new TExtendedToolGroup;
  // The name must be set before AddTool, which derives the control names from it and recognises
  // the special groups by it.
  group->SetName(name);
  AddTool(group);
}

// Gives a group the form, which creates its bar, and remembers the tools with a special role. The
// menu group is known by its type, tasks, task tools, monitors and frame selectors by name in any
// case. The name counts only at this moment: renaming a tool later does not change its role, and a
// second tool with the same role replaces the first.
TTool* TExtendedFormTool::AddTool(TTool* tool) {
  if (!tool) return nullptr;
  TFormTool::AddTool(tool);
  if (auto* group = As<TExtendedToolGroup>(tool)) {
    group->SetexForm(GetExtForm());
    if (auto* menu = As<TMenuGroup>(group))
      FMenu = menu;
    else if (sameUpper(group->GetName(), "TASKS"))
      FTasks = group;
    else if (sameUpper(group->GetName(), "TASKTOOLS"))
      FTaskTools = group;
  } else if (auto* technology = As<TTechnology>(tool)) {
    if (sameUpper(technology->GetName(), "FRAMESELECTORS"))
      FFrameSelectors = technology;
    else if (sameUpper(technology->GetName(), "MONITORS"))
      FMonitors = technology;
  }
  return tool;
}

void TExtendedFormTool::CreateDynamicPart() {
  TExtendedNELPA_Form* form = GetExtForm();
  TGuiCoolBar* top = form ? form->TopBar : nullptr;
  // Alignment is held back while the groups are built and insert their bars. It must be enabled
  // again on both ways out, or the top bar would stay frozen after an exception.
  if (top) top->DisableAlign();
  try {
    TFormTool::CreateDynamicPart();
  } catch (...) {
    if (top) top->EnableAlign();
    throw;
  }
  if (top) top->EnableAlign();
}

TExtendedToolGroup* TExtendedFormTool::GetActiveGroup() {
  // Selection has two levels: the window's own active tool is a group, and the group's active tool
  // is the one the user works with. The TTechnology call is qualified because GetActiveTool of
  // this class returns the second level.
  return As<TExtendedToolGroup>(TTechnology::GetActiveTool());
}

void TExtendedFormTool::SetActiveGroup(TExtendedToolGroup* group) {
  TTechnology::SetActiveTool(group);
}

TTool* TExtendedFormTool::GetActiveTool() {
  TExtendedToolGroup* group = GetActiveGroup();
  return group ? group->GetActiveTool() : nullptr;
}

void TExtendedFormTool::SetActiveTool(TTool* tool) {
  if (!tool) {
    // Only the window forgets its active group; the group keeps its own active tool, which
    // GetActiveTool no longer reaches.
    TTechnology::SetActiveToolIndex(-1);
    return;
  }
  TExtendedToolGroup* group = groupOf(tool);
  if (!group) {
    PostTextMsg(tm_AddToProtocol, "Tool " + tool->GetName() + " is not component of " + GetName(),
                nullptr);
    return;
  }
  TTechnology::SetActiveTool(group);
  group->SetActiveTool(tool);
}

// The active task is kept in the task group and not in the window's own selection, so a task stays
// active while the user works with a tool from another group.
TTool* TExtendedFormTool::GetActiveTask() {
  TExtendedToolGroup* tasks = FTasks.Get();
  return tasks ? tasks->GetActiveTool() : nullptr;
}

void TExtendedFormTool::SetActiveTask(TTool* task) {
  if (TExtendedToolGroup* tasks = FTasks.Get()) tasks->SetActiveTool(task);
}

TFrameSelector* TExtendedFormTool::GetActiveFrameSelector() {
  TTechnology* selectors = FFrameSelectors.Get();
  return selectors ? As<TFrameSelector>(selectors->GetActiveTool()) : nullptr;
}

void TExtendedFormTool::SetActiveFrameSelector(TFrameSelector* selector) {
  if (TTechnology* selectors = FFrameSelectors.Get()) selectors->SetActiveTool(selector);
}

// --- routing ------------------------------------------------------------------------------

void TExtendedFormTool::reportFailure(const char* where, TTool* tool, const char* what) {
  std::string text = std::string(where) + " " + (tool ? tool->GetName() : std::string()) +
                     " failed on a message of " + GetName();
  if (what && *what) text += ": " + std::string(what);
  PostTextMsg(tm_AddToProtocol, text, nullptr);
}

void TExtendedFormTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  // Order of routing: all monitors, then the active tool, then the window itself. A monitor that
  // sets handled does not keep the message from the active tool; the flag only stops the window's
  // own handling at the end.
  handled = false;
  if (!message) return;
  const int32_t number = message->GetMessage();
  // An exception from one tool is written to the protocol and routing goes on. The message is
  // passed by reference and a tool may set it to null, hence the tests after the calls.
  auto guarded = [&](const char* where, TTool* tool) {
    try {
      tool->HandleMessage(message, handled);
    } catch (const std::exception& e) {
      reportFailure(where, tool, e.what());
    } catch (...) {
      reportFailure(where, tool, "");
    }
  };
  if (TTechnology* monitors = FMonitors.Get(); monitors && !monitors->NoTools()) {
    // A monitor may change the list: the monitors of the moment, each while it lives.
    std::vector<TElementRef<TTool>> list;
    TTools* tools = monitors->GetTools();
    for (int i = 0; i < tools->Count(); ++i) list.emplace_back(As<TTool>(tools->At(i)));
    for (const TElementRef<TTool>& monitor : list) {
      if (!message) return;
      if (TTool* tool = monitor.Get()) guarded("Monitor", tool);
    }
  }
  if (!message) return;
  // These two messages skip the active tool here and go from the monitors straight to the window's
  // own handling.
  if (number != tm_Review && number != tm_Cursor)
    if (TTool* active = GetActiveTool()) {
      guarded("Tool", active);
      if (!message) return;
    }
  if (handled) return;
  handleOwn(message, handled);
}

void TExtendedFormTool::handleOwn(TNelpaMessage*& message, bool& handled) {
  // The base class gets the message first; the cases below apply only if it left the message
  // unhandled and still present. This part is outside the guard in HandleMessage, so its
  // exceptions reach the caller.
  TFormTool::HandleMessage(message, handled);
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_ToolSelected:
    return on_tm_ToolSelected(message, handled);
  case tm_TaskSelected:
    return on_tm_TaskSelected(message, handled);
  case tm_ExternalTaskSelected:
    return on_tm_ExternalTaskSelected(message, handled);
  case tm_ShowText:
    return on_tm_ShowText(message, handled);
  default:
    return;
  }
}

void TExtendedFormTool::on_tm_ShowText(TNelpaMessage*& message, bool&) {
  if (auto* text = As<TNelpaTextMessage>(message)) SetText(text->GetText());
}

// --- tool selection -----------------------------------------------------------------------

void TExtendedFormTool::on_tm_ToolSelected(TNelpaMessage*& message, bool& handled) {
  auto* T = As<TTool>(message->GetData());
  TTool* A = GetActiveTool();
  TExtendedToolGroup* activeGroup = GetActiveGroup();
  // A null tool means dropping the active one: its action is unchecked, no group is active and the
  // cursor returns to 0.
  if (!T) {
    if (A) {
      if (activeGroup) setChecked(activeGroup->GetActualAction(), false);
      TTechnology::SetActiveToolIndex(-1);
      SetCursor(0);
    }
    return;
  }
  TExtendedToolGroup* G = groupOf(T);
  if (!G) {
    PostTextMsg(tm_AddToProtocol, "Tool: " + T->GetName() + " is not component of " + GetName(),
                nullptr);
    return;
  }
  TNelpaAction* act = G->FindActionByTool(T);
  auto* interfaceA = As<TInterfaceTool>(A);

  // Choosing a task does not replace the active tool. It is only checked here and passed on as
  // tm_TaskSelected; choosing the current task again just restores its check mark.
  if (G == FTasks.Get()) {
    setChecked(G->GetActualAction(), false);
    if (T == GetActiveTask()) {
      setChecked(G->GetActualAction(), true);
      return;
    }
    // The active tool may refuse to be left. The clicked action then ends unchecked and the
    // current task's action is checked again.
    if (interfaceA && !interfaceA->IsPossibleToDeactivate()) {
      setChecked(act, true);
      setChecked(act, false);
      setChecked(G->GetActualAction(), true);
      return;
    }
    // Must be set before the message is handled: on_tm_TaskSelected checks this action, and
    // AddTaskTools takes the menu caption from it.
    if (act) G->SetActualAction(act);
    PostMsg(tm_TaskSelected, this, T, false);
    return;
  }

  const bool keep = A && activeGroup && activeGroup->GetActualAction();
  auto restoreActive = [&] {
    if (keep) setChecked(activeGroup->GetActualAction(), true);
  };
  auto* interfaceT = As<TInterfaceTool>(T);
  // A tool that is not an interface tool is a one-time command. It is shown checked while DoIt
  // runs, and the active tool stays active with its check mark restored.
  if (!interfaceT) {
    setChecked(act, true);
    T->DoIt();
    setChecked(act, false);
    restoreActive();
    return;
  }

  // How the chosen tool T relates to the active tool A and A's partner F. FlashIn: T runs
  // temporarily over A. FlashBack: A is the temporary tool and T is the F it interrupted.
  // FlashSwitch: A is temporary but T is a different main tool, so A and F both end. FlashReplace:
  // another temporary tool takes A's place over F. None: a plain change of tool.
  enum class Pairing {
    None,
    FlashIn,
    FlashBack,
    FlashSwitch,
    FlashReplace
  } pairing = Pairing::None;
  TInterfaceTool* F = nullptr;
  if (A) {
    if (keep) setChecked(activeGroup->GetActualAction(), false);
    // Choosing the active tool again only restores its check mark; the tool is not restarted.
    if (T == A) {
      restoreActive();
      return;
    }
    if (interfaceA) {
      F = interfaceA->GetFlashTool();
      if (interfaceA->GetAllowFlash() && interfaceT->GetCanBeFlash())
        pairing = Pairing::FlashIn;
      else if (interfaceA->GetCanBeFlash() && F && interfaceT->GetAllowFlash())
        pairing = F == interfaceT ? Pairing::FlashBack : Pairing::FlashSwitch;
      else if (interfaceA->GetCanBeFlash() && F && interfaceT->GetCanBeFlash())
        pairing = Pairing::FlashReplace;
    }
    bool allowed = true;
    // With FlashIn the active tool is only interrupted and is not asked. With FlashSwitch the
    // interrupted tool F is asked first, because it ends too; if it refuses, A is no longer asked.
    if (interfaceA && pairing != Pairing::FlashIn) {
      if (pairing == Pairing::FlashSwitch) allowed = F->IsPossibleToDeactivate();
      if (allowed) allowed = interfaceA->IsPossibleToDeactivate();
    }
    if (!allowed) {
      setChecked(act, true);
      setChecked(act, false);
      restoreActive();
      return;
    }
  }

  // Activation.
  switch (pairing) {
  case Pairing::FlashIn:
    // The two tools point at each other while one interrupts the other. The next selection finds
    // the interrupted tool through GetFlashTool of the temporary one.
    interfaceA->SetFlashTool(interfaceT);
    interfaceT->SetFlashTool(interfaceA);
    interfaceA->StartFlashTool();
    break;
  case Pairing::FlashReplace:
    // The new temporary tool is linked with the interrupted F, so that a later return to F is
    // recognised as FlashBack.
    interfaceT->SetFlashTool(F);
    F->SetFlashTool(interfaceT);
    break;
  case Pairing::FlashBack:
    interfaceA->SetFlashTool(nullptr);
    interfaceT->SetFlashTool(nullptr);
    break;
  default:
    break;
  }
  if (act) {
    setChecked(act, true);
    const bool flashed = pairing == Pairing::FlashIn || pairing == Pairing::FlashReplace;
    // The text marks a temporary tool: a hint "Line" becomes "Line > F".
    SetText(act->GetHint() + (flashed ? " > F" : ""));
    SetText1("");
  }
  G->SetActualAction(act);
  // On a FlashSwitch the interrupted tool is deactivated first and then the temporary one. On
  // FlashIn neither is, because A is to continue later.
  if (pairing == Pairing::FlashSwitch && F) F->On_DeActivate();
  if (pairing != Pairing::FlashIn && interfaceA) interfaceA->On_DeActivate();
  SetCursor(0);
  // Comes between the two notifications: during On_DeActivate the old tool still counts as active,
  // and during On_Activate the new one already does.
  SetActiveTool(T);
  // The interrupted tool was never deactivated, so it resumes with EndFlashTool and gets no new
  // device, input or On_Activate.
  if (pairing == Pairing::FlashBack) {
    interfaceT->EndFlashTool();
  } else {
    // Device, input and frame selector are set before On_Activate, so that the tool has them when
    // it starts.
    interfaceT->SetDevice(GetDevice());
    interfaceT->SetInput(GetInput());
    if (auto* frameTool = As<TFrameTool>(interfaceT)) {
      TTechnology* selectors = FFrameSelectors.Get();
      // A frame tool may name the selector it needs. A name found in any case makes that selector
      // active, and an unknown name leaves none active. With an empty name the selector in use
      // stays.
      if (!frameTool->GetFrameName().empty() && selectors) {
        TFrameSelector* named = nullptr;
        for (int i = 0; !selectors->NoTools() && i < selectors->GetTools()->Count(); ++i)
          if (auto* s = As<TFrameSelector>(selectors->GetTools()->At(i));
              s && LocaleSameText(s->GetName(), frameTool->GetFrameName())) {
            named = s;
            break;
          }
        if (named)
          selectors->SetActiveTool(named);
        else
          selectors->SetActiveToolIndex(-1);
      }
      frameTool->SetFrameSelector(GetActiveFrameSelector());
    }
    interfaceT->On_Activate();
  }
  // Set only when a tool was activated or resumed; the earlier returns leave the flag as it came.
  handled = true;
}

// --- tasks --------------------------------------------------------------------------------

void TExtendedFormTool::on_tm_TaskSelected(TNelpaMessage*& message, bool&) {
  TTool* T = As<TTool>(message->GetData());
  BeginUpdate();
  try {
    // The previous task's tools go first in every case, including a null task, which only ends the
    // current one.
    RemoveTaskTools();
    TExtendedToolGroup* tasks = FTasks.Get();
    TTool* active = GetActiveTask();
    if (T) {
      // A task that is not idle is run before it is opened. Its exceptions are swallowed, so a
      // failing run does not prevent the switch.
      if (!T->GetIdle()) {
        try {
          T->DoIt();
        } catch (...) {
        }
      }
      // The old task's dynamic part is destroyed before the new one is created, so when the same
      // task is selected again its part is built anew.
      if (active) {
        if (active->GetDynamicTool()) active->DestroyDynamicPart();
        SetActiveTask(nullptr);
      }
      // Must precede AddTaskTools, which reads the task's list of tools, so that tools created
      // here also get buttons and menu items.
      if (T->GetDynamicTool()) T->CreateDynamicPart();
      AddTaskTools(T);
      SetActiveTask(T);
      // SetActiveTask changes only the task group's active tool; the check mark is set separately
      // on the actual action that the selection left there.
      if (tasks) setChecked(tasks->GetActualAction(), true);
      reassignMenu();
    } else if (active) {
      if (active->GetDynamicTool()) active->DestroyDynamicPart();
      if (tasks) {
        setChecked(tasks->GetActualAction(), true);
        setChecked(tasks->GetActualAction(), false);
      }
      SetActiveTask(nullptr);
    }
  } catch (...) {
    // EndUpdate is called on this way out too, so the pair stays balanced before the exception
    // continues to the caller.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TExtendedFormTool::on_tm_ExternalTaskSelected(TNelpaMessage*& message, bool&) {
  TTool* S = As<TTool>(message->GetData());
  BeginUpdate();
  try {
    auto* active = As<TInterfaceTool>(GetActiveTool());
    // The active tool can refuse, and then the old set of tasks stays complete. With no active
    // tool, or one that is not an interface tool, nobody is asked.
    if (!active || active->IsPossibleToDeactivate()) {
      // Task tools belong to a task of the old set, so they are removed before the tasks
      // themselves. A null set leaves the task group empty.
      RemoveTaskTools();
      RemoveTasks();
      AddTasks(S);
      SetActiveTask(nullptr);
      reassignMenu();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TExtendedFormTool::reassignMenu() {
  TExtendedNELPA_Form* form = GetExtForm();
  if (!form || !form->MenuBar) return;
  // Detaching the menu before attaching it again makes the bar take it over afresh, with the
  // submenus that have just changed.
  form->MenuBar->SetMenu(nullptr);
  form->MenuBar->SetMenu(GetMainMenu());
}

void TExtendedFormTool::fillMenu(int submenu, TExtendedToolGroup* group) {
  TExtendedNELPA_Form* form = GetExtForm();
  if (!form || !form->MainMenu || !group) return;
  const std::vector<TNelpaAction*> actions = group->GetActionList();
  // Counts down safely with an unsigned index: three actions are visited as 2, 1, 0, and an empty
  // list is not entered at all.
  for (size_t i = actions.size(); i-- > 0;) form->MainMenu->AddAction(submenu, actions[i]);
  SetGuiSubmenuVisible(*form->MainMenu, submenu, true);
}

void TExtendedFormTool::AddTasks(TTool* taskSet) {
  TExtendedToolGroup* tasks = FTasks.Get();
  if (!tasks) return;
  // A task set that is not a technology becomes null here and adds no tools.
  tasks->AddToolsByModel(As<TTechnology>(taskSet));
  if (TExtendedNELPA_Form* form = GetExtForm(); form && form->MainMenu)
    fillMenu(form->TasksMenu, tasks);
}

void TExtendedFormTool::AddTaskTools(TTool* task) {
  TExtendedToolGroup* taskTools = FTaskTools.Get();
  if (!taskTools) return;
  taskTools->AddToolsByModel(As<TTechnology>(task));
  TExtendedNELPA_Form* form = GetExtForm();
  if (!form || !form->MainMenu) return;
  TExtendedToolGroup* tasks = FTasks.Get();
  // The caption comes from the action chosen in the task group, which on_tm_ToolSelected set
  // before the message was posted. Without one the submenu has an empty caption.
  TNelpaAction* actual = tasks ? tasks->GetActualAction() : nullptr;
  form->MainMenu->SetCaption(form->TaskToolsMenu, actual ? actual->GetCaption() : std::string());
  fillMenu(form->TaskToolsMenu, taskTools);
}

void TExtendedFormTool::RemoveTasks() {
  if (TExtendedNELPA_Form* form = GetExtForm(); form && form->MainMenu) {
    // The menu items go before SetEmpty deletes the actions they show. RemoveTaskTools keeps the
    // same order.
    form->MainMenu->ClearSubmenu(form->TasksMenu);
    SetGuiSubmenuVisible(*form->MainMenu, form->TasksMenu, false);
  }
  if (TExtendedToolGroup* tasks = FTasks.Get()) tasks->SetEmpty(true);
}

void TExtendedFormTool::RemoveTaskTools() {
  if (TExtendedNELPA_Form* form = GetExtForm(); form && form->MainMenu) {
    form->MainMenu->ClearSubmenu(form->TaskToolsMenu);
    form->MainMenu->SetCaption(form->TaskToolsMenu, "-");
    SetGuiSubmenuVisible(*form->MainMenu, form->TaskToolsMenu, false);
  }
  if (TExtendedToolGroup* taskTools = FTaskTools.Get()) taskTools->SetEmpty(true);
}

// --- shortcut scripts ---------------------------------------------------------------------

uint16_t ShortCutCode(uint16_t key, uint32_t shift) {
  // Packs a key and its modifiers into one number: the low byte is the key, and Shift, Ctrl and
  // Alt are single high bits. Key 0x53 with Ctrl gives 0x4053, and with Ctrl and Shift 0x6053. Key
  // bits above the low byte are dropped.
  uint16_t code = key & 0xFF;
  if (shift & kGuiShift) code |= 0x2000;
  if (shift & kGuiCtrl) code |= 0x4000;
  if (shift & kGuiAlt) code |= 0x8000;
  return code;
}

KUV_IMPLEMENT_CLASS(TNelpaShortCutScript, TTool, "ExtendedFormTool") {
  using T = TNelpaShortCutScript;
  b.String<&T::GetShortCut, &T::SetShortCut>("ShortCut");
  // RealShortCut is read only and not stored, because it is worked out from ShortCut.
  b.String<&T::GetRealShortCut, nullptr>("RealShortCut").Stored(false);
  b.String<&T::GetScript, &T::SetScript>("Script");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

void TNelpaShortCutScript::DoIt() { PostStoredScript(this, FScript); }

std::string TNelpaShortCutScript::GetName() const { return FShortCut + " " + FComment; }

// A name sets both parts, divided at the first bar: "F5 | Redraw" gives the shortcut "F5" and the
// comment "Redraw". Text without a bar changes only the comment. GetName joins the parts with a
// space and no bar.
void TNelpaShortCutScript::SetName(const std::string& value) {
  const size_t bar = value.find('|');
  if (bar == std::string::npos) {
    SetComment(value);
    return;
  }
  SetShortCut(TrimSpaces(value.substr(0, bar)));
  SetComment(TrimSpaces(value.substr(bar + 1)));
}

void TNelpaShortCutScript::SetShortCut(const std::string& value) {
  FShortCut = value;
  uint16_t key = 0;
  uint32_t shift = 0;
  // The written text is kept even if it cannot be parsed. Key and modifiers are then reset, in
  // case parsing had partly filled them, and the code becomes 0, meaning no shortcut.
  if (!ParseShortcut(value, key, shift)) {
    key = 0;
    shift = 0;
  }
  FShortCut_ = key ? ShortCutCode(key, shift) : 0;
  FKey = key;
  FShift = shift;
}

// Built from the parsed key and modifiers and not from the written text, so it shows what was
// understood; it is empty when nothing was.
std::string TNelpaShortCutScript::GetRealShortCut() const {
  return FShortCut_ ? ShortcutText(FKey, FShift) : std::string();
}

KUV_IMPLEMENT_CLASS(TNelpaShortCutScripts, TInterfaceTool, "ExtendedFormTool") {
  using T = TNelpaShortCutScripts;
  b.String<nullptr, &T::SetNewShortCutScriptName>("NewShortCutScriptName").Stored(false);
  b.Object<TNelpaShortCutScript, &T::GetActualShortCutScript, &T::SetActualShortCutScript>(
       "ActualShortCutScript")
      .Stored(false);
  b.String<&T::GetActualShortCut, &T::SetActualShortCut>("ActualShortCut").Stored(false);
  b.String<&T::GetActualScript, &T::SetActualScript>("ActualScript").Stored(false);
  b.String<&T::GetActualComment, &T::SetActualComment>("ActualComment").Stored(false);
}

// Children of other types are skipped. If two scripts share a shortcut, only the first child runs.
TNelpaShortCutScript* TNelpaShortCutScripts::FindByShortCut(uint16_t shortCut) {
  for (TElement* child : Elements())
    if (auto* script = As<TNelpaShortCutScript>(child);
        script && script->GetShortCut_() == shortCut)
      return script;
  return nullptr;
}

void TNelpaShortCutScripts::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  auto* key = As<TNelpaKeyEvent>(message);
  // A zero key is ignored, because code 0 marks scripts without a valid shortcut and would match
  // them.
  if (!key || !key->GetKey()) return;
  // The pressed key is packed by the same ShortCutCode as the stored shortcuts, so the codes
  // compare directly. The handled flag is not touched, even when a script was found.
  if (TNelpaShortCutScript* script =
          FindByShortCut(ShortCutCode(key->GetKey(), static_cast<uint32_t>(key->GetShift()))))
    script->DoIt();
}

// The name is split by SetName, so one text can give both shortcut and comment. The new script
// becomes the actual one, and the writes to ActualScript and the other Actual properties that
// follow go to it.
void TNelpaShortCutScripts::SetNewShortCutScriptName(const std::string& name) {
  auto* script = new TNelpaShortCutScript;
  script->SetName(name);
  AddElement(script);
  FActualShortCutScript = script;
}

std::string TNelpaShortCutScripts::GetActualShortCut() const {
  TNelpaShortCutScript* s = FActualShortCutScript.Get();
  return s ? s->GetShortCut() : std::string();
}
void TNelpaShortCutScripts::SetActualShortCut(const std::string& value) {
  if (TNelpaShortCutScript* s = FActualShortCutScript.Get()) s->SetShortCut(value);
}
std::string TNelpaShortCutScripts::GetActualScript() const {
  TNelpaShortCutScript* s = FActualShortCutScript.Get();
  return s ? s->GetScript() : std::string();
}
void TNelpaShortCutScripts::SetActualScript(const std::string& value) {
  if (TNelpaShortCutScript* s = FActualShortCutScript.Get()) s->SetScript(value);
}
std::string TNelpaShortCutScripts::GetActualComment() const {
  TNelpaShortCutScript* s = FActualShortCutScript.Get();
  return s ? s->GetComment() : std::string();
}
void TNelpaShortCutScripts::SetActualComment(const std::string& value) {
  if (TNelpaShortCutScript* s = FActualShortCutScript.Get()) s->SetComment(value);
}

// The flag makes repeated calls harmless: only the first one registers the classes.
void RegisterEditorWindowClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExtendedFormTool::StaticClass());
  RegisterElementClass(&TExtendedToolGroup::StaticClass());
  RegisterElementClass(&TMenuGroup::StaticClass());
  RegisterElementClass(&TNelpaShortCutScript::StaticClass());
  RegisterElementClass(&TNelpaShortCutScripts::StaticClass());
}

} // namespace kuv
