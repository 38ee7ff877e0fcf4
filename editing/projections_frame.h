// The view history buttons, F8 and Shift+F8, and the window of named views.
#pragma once

#include "shell/control_tool.h"

#include <string>

namespace kuv {

class TGuiControl;
class TGuiForm;
class TGuiListBox;
class TGuiSpeedButton;
class TNamedProjections_Form;
class TProjectionInfo;
class TProjectionInfoModel;

// The frame with Previous, Next and the named-views switch.
class TProjections_Frame : public TNelpa_Frame {
public:
  TProjections_Frame();
  TGuiSpeedButton* b_Previous = nullptr;
  TGuiSpeedButton* b_Next = nullptr;
  TGuiSpeedButton* b_UserProjections = nullptr;
};

// Records every view change the map window reports, steps back and forth
// through the history and keeps views under names.
class TProjectionsFrame : public TNelpaFrame {
  KUV_CLASS(TProjectionsFrame)
public:
  TProjectionsFrame();
  ~TProjectionsFrame() override;
  void CreateFrame() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  virtual void on_tm_Hide(TNelpaMessage*& message, bool& handled);

  TProjections_Frame* GetPFrame() const;
  TNamedProjections_Form* GetForm() const { return FForm; }

  TProjectionInfoModel* GetProjections() const;
  void SetProjections(TProjectionInfoModel* value);
  void SetNext(bool value);
  void SetPrevious(bool value);
  void SetSetUserProjections(bool value);
  void SetNewNamedProjection(const std::string& value);
  void SetDeleteNamedProjection(const std::string& value);
  void SetShowNamedProjection(const std::string& value);

private:
  void record(TElement* data);
  void apply(TProjectionInfo* info);
  void updateButtons();
  TProjectionInfo* findNamed(const std::string& name);

  TElementRef<TProjectionInfoModel> FProjections;
  TNamedProjections_Form* FForm = nullptr;
};

// The list of named views with adding and removing.
class TNamedProjections_Form {
public:
  explicit TNamedProjections_Form(TProjectionsFrame* tool);
  ~TNamedProjections_Form();
  void Button1Click();
  void Button2Click();
  void ListBoxClick();
  // The close box: always allowed; tells the tool.
  bool CloseQuery();

  TGuiForm* Form = nullptr;
  TGuiControl* Edit = nullptr;
  TGuiSpeedButton* Button1 = nullptr;
  TGuiSpeedButton* Button2 = nullptr;
  TGuiListBox* ListBox = nullptr;

private:
  TElementRef<TProjectionsFrame> FTool;
};

void RegisterProjectionsFrameClasses();

} // namespace kuv
