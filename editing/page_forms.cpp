// The page form, the page frame and their pages.
#include "editing/page_forms.h"

#include "model/class_registry.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_page_controls.h"

namespace kuv {

namespace {

// Builds windows and frames whose whole area is one page control, and the pages that become its
// tabs. A page form or page frame makes its window or frame in its constructor. Adding a tool runs
// the ordinary child handling first and then takePage, which moves a page tool's sheet into the
// page control. Setting NewPageName makes a page, names it and sends it down the same path. Where
// the sheet or the page control is missing, the tab step is passed over and the tool is still
// added.
TGuiPageControl* newPageControl(TGuiComponent* owner) {
  auto* pages = new TGuiPageControl;
  pages->SetName("PageControl");
  pages->SetOwner(owner);
  pages->SetAlign(TGuiAlign::alClient);
  return pages;
}

// Puts a page into the page control as its last tab, its sheet named "Tab"
// with the number of pages before it.
void takePage(TGuiPageControl* pages, TTool* tool) {
  auto* page = As<TNelpaFormPage>(tool);
  TGuiTabSheet* sheet = page ? page->GetTabSheet() : nullptr;
  // A tool that is no page, or a page made without the GUI, has no sheet and gets no tab.
  if (!pages || !sheet) return;
  // Named before it joins, while PageCount() still leaves this sheet out: with two pages present
  // the new one is "Tab2".
  sheet->SetName("Tab" + std::to_string(pages->PageCount()));
  sheet->SetPageControl(pages);
}

} // namespace

// --- the window and the frame ------------------------------------------------------------------

TNELPAPage_Form::TNELPAPage_Form() {
  SetCaption("NELPAPage_Form");
  TGuiForm* window = Window();
  // Without a window PageControl stays null, which takePage and the page index methods check for.
  if (!window) return;
  PageControl = newPageControl(window);
  PageControl->SetParentForm(window);
  window->Realign();
}

TNelpaPage_Frame::TNelpaPage_Frame() {
  PageControl = newPageControl(this);
  PageControl->SetParentControl(this);
  Realign();
}

// --- TNelpaFormPage -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaFormPage, TControlTool, "NelpaPageForm") {}

// A constructor does not dispatch to a descendant's override, so the qualified call spells out
// which CreateControl runs.
TNelpaFormPage::TNelpaFormPage() { TNelpaFormPage::CreateControl(); }

// A tab sheet that belongs to nobody until a page control takes it.
void TNelpaFormPage::CreateControl() {
  // A repeated call keeps the present sheet. Without the GUI the page has no control, and
  // GetTabSheet() gives null.
  if (GetControl() || !StartGui()) return;
  SetControl(new TGuiTabSheet);
}

TGuiTabSheet* TNelpaFormPage::GetTabSheet() const {
  return dynamic_cast<TGuiTabSheet*>(GetControl());
}

void TNelpaFormPage::SetName(const std::string& name) {
  TControlTool::SetName(name);
  if (TGuiTabSheet* sheet = GetTabSheet()) sheet->SetSheetCaption(name);
}

// --- TNelpaPageForm -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaPageForm, TFormTool, "NelpaPageForm") {
  using T = TNelpaPageForm;
  // Write-only and not stored: an assignment is an order to add a page, not a state that could be
  // read back.
  b.String<nullptr, &T::SetNewPageName>("NewPageName").Stored(false);
  b.Integer<&T::GetActivePageIndex, &T::SetActivePageIndex>("ActivePageIndex");
}

TNelpaPageForm::TNelpaPageForm() : TFormTool(TNoForm{}) { TNelpaPageForm::CreateForm(); }

void TNelpaPageForm::CreateForm() {
  auto* form = new TNELPAPage_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  bindFormEvents();
}

TNELPAPage_Form* TNelpaPageForm::GetPageForm() const {
  return dynamic_cast<TNELPAPage_Form*>(GetaForm());
}

TTool* TNelpaPageForm::AddTool(TTool* tool) {
  TFormTool::AddTool(tool);
  if (TNELPAPage_Form* form = GetPageForm()) takePage(form->PageControl, tool);
  return tool;
}

// This does not rename anything: setting "A" twice gives two tabs captioned "A". The name is set
// before AddTool, so the sheet has its caption when it joins the page control.
void TNelpaPageForm::SetNewPageName(const std::string& name) {
  auto* page = new TNelpaFormPage;
  page->SetName(name);
  AddTool(page);
}

int32_t TNelpaPageForm::GetActivePageIndex() const {
  TNELPAPage_Form* form = GetPageForm();
  // The index is -1 when there is no page control to ask.
  return form && form->PageControl ? form->PageControl->GetActivePageIndex() : -1;
}

void TNelpaPageForm::SetActivePageIndex(int32_t value) {
  if (TNELPAPage_Form* form = GetPageForm(); form && form->PageControl)
    form->PageControl->SetActivePageIndex(value);
}

// --- TNelpaPageFrame ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaPageFrame, TNelpaFrame, "NelpaPageForm") {
  b.String<nullptr, &TNelpaPageFrame::SetNewPageName>("NewPageName").Stored(false);
}

TNelpaPageFrame::TNelpaPageFrame() : TNelpaFrame(TNoFrame{}) { TNelpaPageFrame::CreateFrame(); }

// Without a windowing system (batch runs) the tool has no frame.
void TNelpaPageFrame::CreateFrame() {
  if (!StartGui()) return;
  auto* frame = new TNelpaPage_Frame;
  FFrame = frame;
  frame->SetTool(this);
}

TNelpaPage_Frame* TNelpaPageFrame::GetPageFrame() const {
  return dynamic_cast<TNelpaPage_Frame*>(FFrame.Get());
}

// Calls the TTechnology version by name, not through TNelpaFrame, and then gives a page its tab.
TTool* TNelpaPageFrame::AddTool(TTool* tool) {
  TTechnology::AddTool(tool);
  if (TNelpaPage_Frame* frame = GetPageFrame()) takePage(frame->PageControl, tool);
  return tool;
}

void TNelpaPageFrame::SetNewPageName(const std::string& name) {
  auto* page = new TNelpaFormPage;
  page->SetName(name);
  AddTool(page);
}

void RegisterPageFormClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpaFormPage::StaticClass());
  RegisterElementClass(&TNelpaPageForm::StaticClass());
  RegisterElementClass(&TNelpaPageFrame::StaticClass());
}

} // namespace kuv
