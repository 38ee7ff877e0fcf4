// The editor window tool: a script-built window whose tool groups are tool bars, with a menu
// group, the task and task-tool groups, monitors and frame selectors; the routing of its
// messages, the selection of tools, tasks and task sets; tool groups, their actions, and
// keyboard shortcut scripts.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/stored_scripts.h"
#include "platform/gui/gui_menus.h"
#include "shell/control_tool.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TExtendedFormTool;
class TExtendedToolGroup;
class TFrameSelector;
class TGuiCoolBar;
class TGuiImageList;
class TGuiStatusBar;
class TGuiToolBar;
class TMenuBar;
class TMenuGroup;
class TTools;

// The editor window's form: tool bars docked in the top, left, right and
// bottom bars, the menu bar showing MainMenu, and the status bar. Without
// the windowing layer it has no controls and every accessor gives nil.
class TExtendedNELPA_Form : public TNELPAForm {
public:
  TExtendedNELPA_Form();
  ~TExtendedNELPA_Form() override;

  TGuiCoolBar* TopBar = nullptr;
  TGuiCoolBar* LeftBar = nullptr;
  TGuiCoolBar* RightBar = nullptr;
  TGuiCoolBar* BottomBar = nullptr;
  TMenuBar* MenuBar = nullptr;
  TGuiStatusBar* StatusBar = nullptr;
  TGuiMenu* MainMenu = nullptr;
  TGuiAction* StatusbarVisible = nullptr;
  TGuiAction* MenuVisible = nullptr;
  // The top-level items of MainMenu: "Zobrazení", "Úlohy", the task tools.
  int ViewMenu = -1;
  int TasksMenu = -1;
  int TaskToolsMenu = -1;
};

// An action of a tool group's button.
class TNelpaAction : public TGuiAction {
public:
  bool GetCLient() const { return FCLient; }
  virtual void SetCLient(bool value) { FCLient = value; }
  const std::string& GetUID() const { return FUID; }
  void SetUID(const std::string& value) { FUID = value; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t value) { FImageIndex = value; }

private:
  bool FCLient = false;
  std::string FUID;
  int32_t FImageIndex = -1;
};

// Runs the PEX script file Script (resolved against the program's root
// folder) after its OnExecute. A script that a load gave runs only from the
// folders the program trusts (model/stored_scripts.h); the teller (the
// group or window that made the action) tells the protocol of a refusal.
class TScriptAction : public TNelpaAction {
public:
  explicit TScriptAction(TElement* teller = nullptr) : FTeller(teller) {}
  const std::string& GetScript() const { return FScript.Get(); }
  void SetScript(const std::string& value) { FScript.Set(value); }
  bool Execute() override;

private:
  TStoredScript FScript;
  TElementRef<TElement> FTeller;
};

// A button bound to a tool: OnExecute asks the window to select the tool;
// with DirectExecute the tool's DoIt runs after it.
class TToolAction : public TNelpaAction {
public:
  TTool* GetTool() const { return FTool.Get(); }
  void SetTool(TTool* value);
  bool GetDirectExecute() const { return FDirectExecute; }
  void SetDirectExecute(bool value) { FDirectExecute = value; }
  bool GetNelpaMonitor() const { return FNelpaMonitor; }
  void SetNelpaMonitor(bool value) { FNelpaMonitor = value; }
  void SetCLient(bool value) override;
  bool Execute() override;

private:
  TElementRef<TTool> FTool;
  bool FDirectExecute = false;
  bool FNelpaMonitor = false;
};

// A group of tools shown as a tool bar of check buttons, one per tool, in
// the order of the tool model. Messages that reach the group go on to its
// owners, so what a tool posts to its owners reaches the window.
class TExtendedToolGroup : public TControlTool {
  KUV_CLASS(TExtendedToolGroup)
public:
  TExtendedToolGroup();
  ~TExtendedToolGroup() override;

  TExtendedNELPA_Form* GetexForm() const { return FexForm; }
  virtual void SetexForm(TExtendedNELPA_Form* form);
  virtual void AddToolsByModel(TTechnology* technology);
  virtual void AddToolByModel(TTool* tool);

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void CreateSelfByModel() override;
  TTool* CreateToolByModel(TToolModel* model) override;
  void SetAlign(int32_t value) override;

  TGuiToolBar* GetToolBar() const;
  TGuiImageList* GetImageList() const;
  // The group's actions in the order they were made.
  std::vector<TNelpaAction*> GetActionList() const;
  // The form is going: the group keeps no reference to it.
  void ForgetForm() { FexForm = nullptr; }
  TNelpaAction* GetActualAction() const;
  void SetActualAction(TNelpaAction* action);
  TToolAction* FindActionByTool(TTool* tool) const;
  // The OnExecute of the tool actions: message 4 with the action's tool to
  // every owner.
  void ActionExecute(TToolAction* sender);
  // The context popup of a tool button: a message box with the hint.
  void ActionPopup(TNelpaAction* sender, int32_t screenX, int32_t screenY);

  bool GetEmpty();
  void SetEmpty(bool value);
  bool GetFlat() const;
  void SetFlat(bool value);
  int32_t GetButtonHeight() const;
  void SetButtonHeight(int32_t value);
  int32_t GetButtonWidth() const;
  void SetButtonWidth(int32_t value);
  bool GetWrapable() const;
  void SetWrapable(bool value);
  bool GetShowCaptions() const;
  void SetShowCaptions(bool value);
  int32_t GetImageHeight() const;
  void SetImageHeight(int32_t value);
  int32_t GetImageWidth() const;
  void SetImageWidth(int32_t value);
  bool GetAutoDock() const;
  void SetAutoDock(bool value);
  void SetNewImage(const std::string& path);
  void SetNewScriptAction(const std::string& value);
  void SetNewToolAction(const std::string& value);
  void SetNewSeparator(const std::string& value);
  void SetFindActionName(const std::string& value);
  bool GetActualVisible() const;
  void SetActualVisible(bool value);
  int32_t GetActualImageIndex() const;
  void SetActualImageIndex(int32_t value);
  std::string GetActualHint() const;
  void SetActualHint(const std::string& value);
  std::string GetActualShortCut() const;
  void SetActualShortCut(const std::string& value);
  std::string GetActualCaption() const;
  void SetActualCaption(const std::string& value);
  std::string GetActualScript() const;
  void SetActualScript(const std::string& value);
  TTool* GetActualTool() const;
  void SetActualTool(TTool* value);

protected:
  // Appends an action (and its button) and makes it the actual one.
  void addAction(TNelpaAction* action, bool toolAction);
  // Adds every image of the model's list, stopping at the first failure.
  void addModelImages(TToolModel* model);
  // Frees the actions, buttons and image list entries.
  void clearActions();
  // The group's image list, named after it and owned by the window.
  TGuiImageList* attachImageList(TGuiForm* window);

  TExtendedNELPA_Form* FexForm = nullptr; // the window's form, not owned
  TGuiRef<TGuiImageList> FImageList;
  // Owned by the form's window, which may go first.
  std::vector<TGuiRef<TNelpaAction>> FActions;
  TGuiRef<TNelpaAction> FActualAction;
  int32_t FAlign = 0;
};

// The menu group: its buttons go on the form's menu bar.
class TMenuGroup : public TExtendedToolGroup {
  KUV_CLASS(TMenuGroup)
public:
  void SetexForm(TExtendedNELPA_Form* form) override;
  TMenuBar* GetMenuBar() const;
};

// The editor window tool.
class TExtendedFormTool : public TFormTool {
  KUV_CLASS(TExtendedFormTool)
public:
  TExtendedFormTool();
  ~TExtendedFormTool() override;

  virtual TGuiMenu* GetMainMenu();
  virtual std::string GetText();
  virtual void SetText(const std::string& value);
  virtual std::string GetText1();
  virtual void SetText1(const std::string& value);
  virtual void RemoveTaskTools();
  virtual void RemoveTasks();
  virtual void AddTasks(TTool* taskSet);
  virtual void AddTaskTools(TTool* task);
  virtual void on_tm_ExternalTaskSelected(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_TaskSelected(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_ToolSelected(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_ShowText(TNelpaMessage*& message, bool& handled);
  virtual void BeginUpdate();
  virtual void EndUpdate();

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void CreateDynamicPart() override;
  TTool* GetActiveTool() override;
  void SetActiveTool(TTool* tool) override;
  TTool* AddTool(TTool* tool) override;
  void CreateForm() override;

  void SetToolToSelect(TTool* tool);
  TTools* GetGroups();
  void SetGroups(TTools* tools);
  void SetNewGroupName(const std::string& name);
  TMenuGroup* GetMenu() const { return FMenu.Get(); }
  TExtendedToolGroup* GetTasks() const { return FTasks.Get(); }
  TExtendedToolGroup* GetTaskTools() const { return FTaskTools.Get(); }
  TTechnology* GetMonitors() const { return FMonitors.Get(); }
  TTechnology* GetFrameSelectors() const { return FFrameSelectors.Get(); }
  bool GetAutoDock() const;
  void SetAutoDock(bool value);

  TExtendedToolGroup* GetActiveGroup();
  void SetActiveGroup(TExtendedToolGroup* group);
  TTool* GetActiveTask();
  void SetActiveTask(TTool* task);
  TFrameSelector* GetActiveFrameSelector();
  void SetActiveFrameSelector(TFrameSelector* selector);
  TExtendedNELPA_Form* GetExtForm() const;

protected:
  // For descendants that make their own form in their constructor.
  explicit TExtendedFormTool(TNoForm);
  // A handler's failure while routing: reported once as message 8.
  void reportFailure(const char* where, TTool* tool, const char* what);
  // The window's own handling of a message after the routing.
  virtual void handleOwn(TNelpaMessage*& message, bool& handled);
  // Fills the menu item from the group's actions, last first.
  void fillMenu(int submenu, TExtendedToolGroup* group);
  // Gives the menu bar the main menu again (its buttons are made anew).
  void reassignMenu();
  // Tells the groups that the form is going.
  void forgetForm();

  TElementRef<TMenuGroup> FMenu;
  TElementRef<TExtendedToolGroup> FTasks;
  TElementRef<TExtendedToolGroup> FTaskTools;
  TElementRef<TTechnology> FMonitors;
  TElementRef<TTechnology> FFrameSelectors;
};

// A keyboard shortcut that runs a PEX script. A script that a load gave
// runs only from the folders the program trusts (model/stored_scripts.h).
class TNelpaShortCutScript : public TTool {
  KUV_CLASS(TNelpaShortCutScript)
public:
  // Message 113 with the script and no receiver.
  void DoIt() override;
  std::string GetName() const override;
  void SetName(const std::string& value) override;

  const std::string& GetShortCut() const { return FShortCut; }
  void SetShortCut(const std::string& value);
  std::string GetRealShortCut() const;
  const std::string& GetScript() const { return FScript.Get(); }
  void SetScript(const std::string& value) { FScript.Set(value); }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  uint16_t GetKey() const { return FKey; }
  uint32_t GetShift() const { return FShift; }
  uint16_t GetShortCut_() const { return FShortCut_; }

private:
  TStoredScript FScript;
  std::string FShortCut;
  std::string FComment;
  uint32_t FShift = 0;
  uint16_t FKey = 0;
  uint16_t FShortCut_ = 0;
};

// The shortcut scripts of a window: a key-down runs the first script of
// that shortcut; the key is never marked handled.
class TNelpaShortCutScripts : public TInterfaceTool {
  KUV_CLASS(TNelpaShortCutScripts)
public:
  TNelpaShortCutScript* FindByShortCut(uint16_t shortCut);
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;

  void SetNewShortCutScriptName(const std::string& name);
  TNelpaShortCutScript* GetActualShortCutScript() const { return FActualShortCutScript.Get(); }
  void SetActualShortCutScript(TNelpaShortCutScript* value) { FActualShortCutScript = value; }
  std::string GetActualShortCut() const;
  void SetActualShortCut(const std::string& value);
  std::string GetActualScript() const;
  void SetActualScript(const std::string& value);
  std::string GetActualComment() const;
  void SetActualComment(const std::string& value);

private:
  TElementRef<TNelpaShortCutScript> FActualShortCutScript;
};

// The 16-bit shortcut code of a key and shift state: the key in the low
// byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
uint16_t ShortCutCode(uint16_t key, uint32_t shift);

void RegisterEditorWindowClasses();

} // namespace kuv
