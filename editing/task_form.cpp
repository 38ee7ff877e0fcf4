// The task window, the task models and the message group.
#include "editing/task_form.h"

#include "editing/editor_window.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

namespace kuv {

// --- the task window's form ---------------------------------------------------------------

struct TTask_Form::TControls {
  // These references do not own their targets: the window owns the controls and actions, and a
  // reference reads as null once its target is freed. The accessors below can therefore return
  // null even after a complete construction.
  TGuiRef<TGuiToolBar> ToolBar;
  TGuiRef<TGuiImageList> ImageList;
  std::vector<TGuiRef<TNelpaAction>> Actions;
};

// Without a window the constructor stops early and both control references stay empty, so
// ToolBar() and ImageList() return null and their callers must test for it.
TTask_Form::TTask_Form() : FControls(std::make_unique<TControls>()) {
  SetCaption("Task_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(0, 0, 65, 236);
  window->SetAutoSize(true);
  auto* images = new TGuiImageList;
  images->SetName("ImageList");
  images->SetOwner(window);
  FControls->ImageList = images;
  auto* bar = new TGuiToolBar;
  bar->SetName("ToolBar");
  bar->SetOwner(window);
  bar->SetAutoSize(true);
  bar->SetShowHint(true);
  bar->SetImages(images);
  bar->SetParentForm(window);
  FControls->ToolBar = bar;
}

TTask_Form::~TTask_Form() = default;

TGuiToolBar* TTask_Form::ToolBar() const { return FControls->ToolBar.Get(); }

TGuiImageList* TTask_Form::ImageList() const { return FControls->ImageList.Get(); }

std::vector<TNelpaAction*> TTask_Form::ActionList() const {
  std::vector<TNelpaAction*> list;
  for (const TGuiRef<TNelpaAction>& action : FControls->Actions)
    if (TNelpaAction* a = action.Get()) list.push_back(a);
  return list;
}

// The list keeps a reference in the order of the calls. That order decides which of two actions
// with the same name SetFindActionName finds.
void TTask_Form::AddAction(TNelpaAction* action) {
  if (TGuiForm* window = Window()) action->SetOwner(window);
  FControls->Actions.emplace_back(action);
}

// --- the task window ----------------------------------------------------------------------

struct TTaskForm::TActual {
  TGuiRef<TNelpaAction> Action;
};

KUV_IMPLEMENT_CLASS(TTaskForm, TFormTool, "ExtendedFormTool") {
  using T = TTaskForm;
  b.Boolean<&T::GetFlat, &T::SetFlat>("Flat");
  b.Integer<&T::GetButtonHeight, &T::SetButtonHeight>("ButtonHeight");
  b.Integer<&T::GetButtonWidth, &T::SetButtonWidth>("ButtonWidth");
  b.Boolean<&T::GetShowCaptions, &T::SetShowCaptions>("ShowCaptions");
  b.Integer<&T::GetImageHeight, &T::SetImageHeight>("ImageHeight");
  b.Integer<&T::GetImageWidth, &T::SetImageWidth>("ImageWidth");
  // Apart from NewImage, the properties from here on work on the current action held in
  // FActualAction. Writing NewToolAction or NewScriptAction makes an action and makes it current,
  // and later writes to ActualCaption, ActualHint and the like change that action, so the order of
  // the assignments matters.
  b.String<nullptr, &T::SetNewImage>("NewImage").Stored(false);
  b.String<nullptr, &T::SetNewScriptAction>("NewScriptAction").Stored(false);
  b.String<nullptr, &T::SetNewToolAction>("NewToolAction").Stored(false);
  b.String<nullptr, &T::SetFindActionName>("FindActionName").Stored(false);
  b.Boolean<&T::GetActualVisible, &T::SetActualVisible>("ActualVisible").Stored(false);
  b.Integer<&T::GetActualImageIndex, &T::SetActualImageIndex>("ActualImageIndex").Stored(false);
  b.String<&T::GetActualHint, &T::SetActualHint>("ActualHint").Stored(false);
  b.String<&T::GetActualCaption, &T::SetActualCaption>("ActualCaption").Stored(false);
  b.String<&T::GetActualScript, &T::SetActualScript>("ActualScript").Stored(false);
  b.Object<TTool, &T::GetActualTool, &T::SetActualTool>("ActualTool").Stored(false);
}

// The base is built with TNoForm and the form is made in this body, because a virtual call from
// the base constructor could not reach this class's CreateForm.
TTaskForm::TTaskForm() : TFormTool(TNoForm{}), FActualAction(std::make_unique<TActual>()) {
  FActiveToolIndex = -1; // no task set is active before the user chooses one
  TTaskForm::CreateForm();
}

TTaskForm::~TTaskForm() = default;

TTask_Form* TTaskForm::GetForm() const { return static_cast<TTask_Form*>(FForm); }

// The form is the tool's own but none of its events reach the tool.
void TTaskForm::CreateForm() { SetaForm(new TTask_Form); }

// The base part runs first, then the pictures named by the model are loaded unless it asks for
// none. A picture that throws ends the loading, but the steps after the catch still run.
void TTaskForm::CreateSelfByModel() {
  TToolModel* model = GetSelfModel();
  if (!model) return;
  TFormTool::CreateSelfByModel();
  if (!model->GetNoImages()) {
    try {
      TStringListElement* images = model->GetImages();
      for (int i = 0; i < images->Count(); ++i) SetNewImage(images->GetString(i));
    } catch (...) {
      // the images added so far stay
    }
  }
  // An action may have received its image index before the pictures were in the list, so the
  // actions are shown again with the indexes they already have.
  if (TTask_Form* form = GetForm(); form && form->ImageList())
    for (TNelpaAction* action : form->ActionList())
      form->ImageList()->ShowOn(*action, action->GetImageIndex());
  // Building leaves the last made action current. If it stayed so, the first click on that button
  // would take the "already chosen" branch of ActionExecute and its tool would not be activated.
  FActualAction->Action = nullptr;
}

// SetNewToolAction must come first: it makes the new action current, and the setters after it
// write into the current action. The tool is returned whether or not a button could be made for
// it.
TTool* TTaskForm::CreateToolByModel(TToolModel* model) {
  TTool* tool = TFormTool::CreateToolByModel(model);
  if (!tool || !model) return tool;
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->GetAlias());
  SetActualHint(model->GetComment());
  SetActualImageIndex(model->GetImageIndex());
  return tool;
}

// Switches from the active task set to the one of the sender: the old tool is taken down
// completely, then the new one is set up, and the owners are told last, when the new state is in
// place.
void TTaskForm::ActionExecute(TToolAction* sender) {
  if (!sender) return;
  TNelpaAction* actual = FActualAction->Action.Get();
  // Choosing the current action again does not restart its tool and posts nothing; the action just
  // ends up checked.
  if (sender == actual) {
    sender->SetChecked(false);
    sender->SetChecked(true);
    return;
  }
  if (actual) actual->SetChecked(false);
  if (TTool* active = GetActiveTool()) {
    if (active->GetDynamicTool()) active->DestroyDynamicPart();
    if (auto* interactive = As<TInterfaceTool>(active)) interactive->On_DeActivate();
    SetActiveTool(nullptr);
  }
  // The reference, unlike a plain pointer, notices when the tool is freed during the calls below.
  // The message then carries null, as it does for an action without a tool.
  TElementRef<TTool> tool = sender->GetTool();
  if (tool) {
    // The dynamic part is created before On_Activate, so the tool is complete when it is
    // activated.
    if (tool->GetDynamicTool()) tool->CreateDynamicPart();
    SetActiveTool(tool.Get());
    if (auto* interactive = As<TInterfaceTool>(tool.Get())) interactive->On_Activate();
  }
  FActualAction->Action = sender;
  sender->SetChecked(true);
  PostMsgToOwners(tm_ExternalTaskSelected, tool.Get(), false);
}

TNelpaAction* TTaskForm::GetActualAction() const { return FActualAction->Action.Get(); }

// Declares the local variable bar and leaves the calling method when there is no form or no bar.
// It expands to two statements, so it belongs at the top of a method body, not under an if. Void
// setters pass an empty argument, which turns the exit into a plain return.
#define KUV_TASK_BAR(fallback)                                                                     \
  TGuiToolBar* bar = GetForm() ? GetForm()->ToolBar() : nullptr;                                   \
  if (!bar) return fallback

bool TTaskForm::GetFlat() const {
  KUV_TASK_BAR(false);
  return bar->GetFlat();
}
void TTaskForm::SetFlat(bool value) {
  KUV_TASK_BAR();
  bar->SetFlat(value);
}
int32_t TTaskForm::GetButtonHeight() const {
  KUV_TASK_BAR(0);
  return bar->GetButtonHeight();
}
void TTaskForm::SetButtonHeight(int32_t value) {
  KUV_TASK_BAR();
  bar->SetButtonHeight(value);
}
int32_t TTaskForm::GetButtonWidth() const {
  KUV_TASK_BAR(0);
  return bar->GetButtonWidth();
}
void TTaskForm::SetButtonWidth(int32_t value) {
  KUV_TASK_BAR();
  bar->SetButtonWidth(value);
}
bool TTaskForm::GetShowCaptions() const {
  KUV_TASK_BAR(false);
  return bar->GetShowCaptions();
}
void TTaskForm::SetShowCaptions(bool value) {
  KUV_TASK_BAR();
  bar->SetShowCaptions(value);
}

#undef KUV_TASK_BAR

int32_t TTaskForm::GetImageHeight() const {
  TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr;
  return images ? images->GetHeight() : 0;
}
void TTaskForm::SetImageHeight(int32_t value) {
  if (TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr)
    images->SetHeight(value);
}
int32_t TTaskForm::GetImageWidth() const {
  TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr;
  return images ? images->GetWidth() : 0;
}
void TTaskForm::SetImageWidth(int32_t value) {
  if (TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr) images->SetWidth(value);
}

void TTaskForm::SetNewImage(const std::string& path) {
  if (TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr)
    images->AddFromFile(ResolvePath(ExpandProgramPath(path)));
}

// The value is ignored; the assignment itself makes the action. Without a running GUI nothing is
// made and the current action stays as it was.
void TTaskForm::SetNewScriptAction(const std::string&) {
  TTask_Form* form = GetForm();
  if (!form || !GuiRunning()) return;
  auto* action = new TScriptAction(this);
  form->AddAction(action);
  FActualAction->Action = action;
  if (TGuiToolBar* bar = form->ToolBar()) bar->AddActionButton(action, false, 0, nullptr);
}

void TTaskForm::SetNewToolAction(const std::string&) {
  TTask_Form* form = GetForm();
  if (!form || !GuiRunning()) return;
  auto* action = new TToolAction;
  // The callback outlives this call and is stored in the action itself, so it captures references
  // that turn null instead of plain pointers. A click after the task window is freed then does
  // nothing. The cast is valid because the reference was set from a TToolAction.
  TElementRef<TTaskForm> self = this;
  TGuiRef<TNelpaAction> ref = action;
  action->OnExecute = [self, ref] {
    if (self && ref) self->ActionExecute(static_cast<TToolAction*>(ref.Get()));
  };
  form->AddAction(action);
  FActualAction->Action = action;
  // The context popup of a task set's button does nothing.
  if (TGuiToolBar* bar = form->ToolBar())
    bar->AddActionButton(action, true, 0, [](int32_t, int32_t) {});
}

// The current action is cleared before the search, so after a name that is not found the Actual
// setters do nothing instead of changing the previous action. Tool actions are found by the name
// SetActualTool gives them, not by their caption.
void TTaskForm::SetFindActionName(const std::string& value) {
  TTask_Form* form = GetForm();
  FActualAction->Action = nullptr;
  if (!form) return;
  for (TNelpaAction* action : form->ActionList())
    if (LocaleSameText(action->GetName(), value)) {
      FActualAction->Action = action;
      return;
    }
}

bool TTaskForm::GetActualVisible() const {
  TNelpaAction* action = GetActualAction();
  return action && action->GetVisible();
}
void TTaskForm::SetActualVisible(bool value) {
  if (TNelpaAction* action = GetActualAction()) action->SetVisible(value);
}
// Without a current action the result is -1, which keeps that case apart from the valid index 0.
int32_t TTaskForm::GetActualImageIndex() const {
  TNelpaAction* action = GetActualAction();
  return action ? action->GetImageIndex() : -1;
}
void TTaskForm::SetActualImageIndex(int32_t value) {
  TNelpaAction* action = GetActualAction();
  if (!action) return;
  action->SetImageIndex(value);
  if (TGuiImageList* images = GetForm() ? GetForm()->ImageList() : nullptr)
    images->ShowOn(*action, value);
}
std::string TTaskForm::GetActualHint() const {
  TNelpaAction* action = GetActualAction();
  return action ? action->GetHint() : std::string();
}
void TTaskForm::SetActualHint(const std::string& value) {
  if (TNelpaAction* action = GetActualAction()) action->SetHint(value);
}
std::string TTaskForm::GetActualCaption() const {
  TNelpaAction* action = GetActualAction();
  return action ? action->GetName() : std::string();
}
void TTaskForm::SetActualCaption(const std::string& value) {
  if (TNelpaAction* action = GetActualAction()) action->SetCaption(value);
}
std::string TTaskForm::GetActualScript() const {
  // The cast makes this empty for a tool action as well as for no action; SetActualScript ignores
  // both cases in the same way.
  auto* script = dynamic_cast<TScriptAction*>(GetActualAction());
  return script ? script->GetScript() : std::string();
}
void TTaskForm::SetActualScript(const std::string& value) {
  if (auto* script = dynamic_cast<TScriptAction*>(GetActualAction())) script->SetScript(value);
}
TTool* TTaskForm::GetActualTool() const {
  auto* action = dynamic_cast<TToolAction*>(GetActualAction());
  return action ? action->GetTool() : nullptr;
}
// A tool named "Roads" names its action "Action_Roads". Passing null detaches the tool but leaves
// the action's name alone. A current action that is not a tool action is left untouched.
void TTaskForm::SetActualTool(TTool* value) {
  auto* action = dynamic_cast<TToolAction*>(GetActualAction());
  if (!action) return;
  action->SetTool(value);
  if (value) action->SetName("Action_" + value->GetName());
}

// --- task models --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTaskModel, TInheritanceModel, "Models") {
  b.Object<TStringListElement, &TTaskModel::GetTasks, nullptr>("Tasks").Stored(false);
}

// Reading can change the model: if no child is both a string list and named exactly "TASKS", an
// empty list is added as a child. Later calls find that list, so repeated reads do not add more.
TStringListElement* TTaskModel::GetTasks() {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* list = As<TStringListElement>(Get(i)); list && list->GetName() == "TASKS")
      return list;
  auto* list = new TStringListElement;
  list->SetName("TASKS");
  AddElement(list);
  return list;
}

KUV_IMPLEMENT_CLASS(TTaskModelEntity, TInheritanceModelEntity, "Models") {
  b.Object<TTaskModel, &TTaskModelEntity::GetActualTaskModel, nullptr>("ActualTaskModel")
      .Stored(false);
}

const TClass* TTaskModelEntity::GetItemClass() { return &TTaskModel::StaticClass(); }

TTaskModel* TTaskModelEntity::GetActualTaskModel() const { return As<TTaskModel>(GetActualItem()); }

KUV_IMPLEMENT_CLASS(TGroup, TOwnerEntity, "Models") {}

// The message is passed by reference and a child may set it to null, so the pointer is tested
// again after each child, before the loop reads the sender from it. A child added during the loop
// does not get this message.
void TGroup::HandleMessage(TNelpaMessage*& message, bool& handled) {
  if (!message) return;
  // The children at the start: a child freed meanwhile is skipped.
  std::vector<TElementRef<TElement>> children;
  for (int32_t i = 0; i < Count(); ++i) children.emplace_back(Get(i));
  for (const TElementRef<TElement>& ref : children) {
    TElement* child = ref.Get();
    if (!child || child == message->GetSender()) continue;
    child->HandleMessage(message, handled);
    if (handled || !message) return;
  }
}

// The flag makes repeated calls harmless, so a caller need not know whether the classes are
// registered already.
void RegisterTaskClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTaskModel::StaticClass());
  RegisterElementClass(&TTaskModelEntity::StaticClass());
  RegisterElementClass(&TGroup::StaticClass());
  RegisterElementClass(&TTaskForm::StaticClass());
}

} // namespace kuv
