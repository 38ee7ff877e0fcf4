// Tabbed pages for script-built windows and frames: the page form, the page frame and the page
// that a script adds to either.
#pragma once

#include "drawing/nelpa_form.h"
#include "shell/control_tool.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiPageControl;
class TGuiTabSheet;

// The window of a page form: one page control over the whole client area.
class TNELPAPage_Form : public TNELPAForm {
public:
  TNELPAPage_Form();
  TGuiPageControl* PageControl = nullptr; // owned by the window
};

// The frame of a page frame: one page control filling it.
class TNelpaPage_Frame : public TNelpa_Frame {
public:
  TNelpaPage_Frame();
  TGuiPageControl* PageControl = nullptr; // owned by the frame
};

// One tab page: a control tool whose control is a tab sheet, so that the
// controls a script adds to the page appear on that tab. The sheet belongs
// to the tool until a page form or frame takes the page; from then on to
// that one's page control. The page's name is its tab's caption.
class TNelpaFormPage : public TControlTool {
  KUV_CLASS(TNelpaFormPage)
public:
  TNelpaFormPage();
  void CreateControl() override;
  void SetName(const std::string& name) override;
  TGuiTabSheet* GetTabSheet() const;
};

// A form tool whose window holds a page control; pages come by NewPageName
// or by adding TNelpaFormPage tools.
class TNelpaPageForm : public TFormTool {
  KUV_CLASS(TNelpaPageForm)
public:
  TNelpaPageForm();
  void CreateForm() override;
  TTool* AddTool(TTool* tool) override;

  TNELPAPage_Form* GetPageForm() const;
  void SetNewPageName(const std::string& name);
  int32_t GetActivePageIndex() const;
  void SetActivePageIndex(int32_t value);
};

// The same as a frame tool that another window can hold.
class TNelpaPageFrame : public TNelpaFrame {
  KUV_CLASS(TNelpaPageFrame)
public:
  TNelpaPageFrame();
  void CreateFrame() override;
  TTool* AddTool(TTool* tool) override;

  TNelpaPage_Frame* GetPageFrame() const;
  void SetNewPageName(const std::string& name);
};

void RegisterPageFormClasses();

} // namespace kuv
