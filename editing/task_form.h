// The task window that offers task sets, the task models offered to scripts and the group
// that shares the messages sent to it.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/meta_models.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TGuiImageList;
class TGuiToolBar;
class TNelpaAction;
class TStringListElement;
class TToolAction;

// The task window's form: a small dockable tool window with one tool bar.
// Without the windowing layer it has no controls.
class TTask_Form : public TNELPAForm {
public:
  TTask_Form();
  ~TTask_Form() override;

  TGuiToolBar* ToolBar() const;
  TGuiImageList* ImageList() const;
  // The actions in the order they were made (freed ones left out).
  std::vector<TNelpaAction*> ActionList() const;
  // Keeps the action (owned by the form's window) in the action list.
  void AddAction(TNelpaAction* action);

private:
  struct TControls;
  std::unique_ptr<TControls> FControls;
};

// A floating window of task sets: each of its tools is a task set shown as
// a check button; choosing one activates it and posts message 6 with it to
// the window's owners, so an editor window among them shows its tasks.
class TTaskForm : public TFormTool {
  KUV_CLASS(TTaskForm)
public:
  TTaskForm();
  ~TTaskForm() override;

  TTask_Form* GetForm() const;
  void CreateForm() override;
  void CreateSelfByModel() override;
  TTool* CreateToolByModel(TToolModel* model) override;
  // The OnExecute of the tool actions.
  void ActionExecute(TToolAction* sender);
  TNelpaAction* GetActualAction() const;

  bool GetFlat() const;
  void SetFlat(bool value);
  int32_t GetButtonHeight() const;
  void SetButtonHeight(int32_t value);
  int32_t GetButtonWidth() const;
  void SetButtonWidth(int32_t value);
  bool GetShowCaptions() const;
  void SetShowCaptions(bool value);
  int32_t GetImageHeight() const;
  void SetImageHeight(int32_t value);
  int32_t GetImageWidth() const;
  void SetImageWidth(int32_t value);
  void SetNewImage(const std::string& path);
  void SetNewScriptAction(const std::string& value);
  void SetNewToolAction(const std::string& value);
  void SetFindActionName(const std::string& value);
  bool GetActualVisible() const;
  void SetActualVisible(bool value);
  int32_t GetActualImageIndex() const;
  void SetActualImageIndex(int32_t value);
  std::string GetActualHint() const;
  void SetActualHint(const std::string& value);
  std::string GetActualCaption() const;
  void SetActualCaption(const std::string& value);
  std::string GetActualScript() const;
  void SetActualScript(const std::string& value);
  TTool* GetActualTool() const;
  void SetActualTool(TTool* value);

private:
  struct TActual;
  std::unique_ptr<TActual> FActualAction;
};

// An entry of the task model tree; its tasks are the child list "TASKS".
class TTaskModel : public TInheritanceModel {
  KUV_CLASS(TTaskModel)
public:
  // The child string list "TASKS", found among the children or made and
  // added on first use.
  TStringListElement* GetTasks();
};

// The root of the task model tree.
class TTaskModelEntity : public TInheritanceModelEntity {
  KUV_CLASS(TTaskModelEntity)
public:
  const TClass* GetItemClass() override;
  TTaskModel* GetActualTaskModel() const;
};

// Hands every message sent to it to its children in order, but never back
// to the sender, until one marks it handled.
class TGroup : public TOwnerEntity {
  KUV_CLASS(TGroup)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
};

void RegisterTaskClasses();

} // namespace kuv
