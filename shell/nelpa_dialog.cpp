// The dialog base, the yes/no question and the colour dialog for scripts.
#include "shell/nelpa_dialog.h"

#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"
#include "shell/ask_confirm.h"

namespace kuv {

// --- dialog form ---

TNelpaDialog_Form::TNelpaDialog_Form() {
  SetCaption("NelpaDialog_Form");
  TGuiForm* window = Window();
  // Without the windowing layer only the caption is set, and the panel and button references stay
  // empty; users of them must check.
  if (!window) return;
  // Keeps the position and fixes the size. The panel below starts at 161 and is 43 high, which
  // ends exactly at the height of 204.
  window->SetBounds(window->GetLeft(), window->GetTop(), 187, 204);
  TGuiControl* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), window, nullptr,
                                    "Panel1", 0, 161, 187, 43);
  panel->SetAlign(TGuiAlign::alBottom);
  TGuiControl* ok =
      PlaceControl(new TGuiControl(TGuiControlKind::Button), window, panel, "b_OK", 6, 5, 75, 28);
  ok->SetCaption("&OK");
  ok->SetTabOrder(0);
  // The modal result is what ShowModal answers for this button, and so what TNelpaDialog keeps as
  // Result.
  SetButtonModalResult(*ok, mrOk);
  TGuiControl* storno = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, panel,
                                     "b_Storno", 104, 5, 75, 28);
  storno->SetCaption("&Storno");
  storno->SetTabOrder(1);
  SetButtonModalResult(*storno, mrCancel);
  FPanel1 = panel;
  Fb_OK = ok;
  Fb_Storno = storno;
}

// --- dialog tool ---

KUV_IMPLEMENT_CLASS(TNelpaDialog, TFormTool, "NelpaDialog") {
  using T = TNelpaDialog;
  b.Integer<&T::GetResult, &T::SetResult>("Result");
  b.Boolean<&T::GetDontShowForm, &T::SetDontShowForm>("DontShowForm");
  b.Boolean<&T::GetNewObject, &T::SetNewObject>("NewObject");
  b.Boolean<&T::GetModified, &T::SetModified>("Modified");
  b.String<&T::GetOKText, &T::SetOKText>("OKText");
  b.String<&T::GetStornoText, &T::SetStornoText>("StornoText");
  b.String<&T::GetStatusScript, &T::SetStatusScript>("StatusScript");
  b.Boolean<&T::GetHideStandardButtons, &T::SetHideStandardButtons>("HideStandardButtons");
  b.String<&T::GetAfterDoItScript, &T::SetAfterDoItScript>("AfterDoItScript");
}

// The base is told to make no form, and the qualified call then makes this class's own. A
// descendant with another form uses the protected constructor instead, so that no base form is
// made first.
TNelpaDialog::TNelpaDialog() : TFormTool(TNoForm{}) { TNelpaDialog::CreateForm(); }

TNelpaDialog_Form* TNelpaDialog::GetDialogForm() const {
  // Answers nil for a missing form and also for one of another type, so the button accessors below
  // need only this one check.
  return dynamic_cast<TNelpaDialog_Form*>(FForm);
}

void TNelpaDialog::CreateForm() {
  auto* form = new TNelpaDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The handler holds a plain pointer to the dialog, so the window must not be shown once the
  // dialog is gone.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

void TNelpaDialog::DoIt() {
  // Cleared first, so an earlier outcome does not show while the form is open.
  FResult = 0;
  if (FDontShowForm)
    FResult = mrOk;
  else
    FResult = UI().ShowModal(FForm ? FForm->Window() : nullptr);
  // Runs after every outcome, cancelling included, so the script has to look at Result: 1 after OK
  // or with DontShowForm, 2 after Storno.
  postScript(FAfterDoItScript, true);
}

void TNelpaDialog::SendStatus() { postScript(FStatusScript, false); }

std::string TNelpaDialog::GetOKText() const {
  TNelpaDialog_Form* form = GetDialogForm();
  // The caption comes back with its accelerator mark, at first "&OK"; without a button the answer
  // is empty.
  return form && form->b_OK() ? form->b_OK()->GetCaption() : std::string();
}

void TNelpaDialog::SetOKText(const std::string& value) {
  TNelpaDialog_Form* form = GetDialogForm();
  if (form && form->b_OK()) form->b_OK()->SetCaption(value);
}

std::string TNelpaDialog::GetStornoText() const {
  TNelpaDialog_Form* form = GetDialogForm();
  return form && form->b_Storno() ? form->b_Storno()->GetCaption() : std::string();
}

void TNelpaDialog::SetStornoText(const std::string& value) {
  TNelpaDialog_Form* form = GetDialogForm();
  if (form && form->b_Storno()) form->b_Storno()->SetCaption(value);
}

void TNelpaDialog::SetHideStandardButtons(bool value) {
  FHideStandardButtons = value;
  TNelpaDialog_Form* form = GetDialogForm();
  // Hiding the panel takes both buttons with it, as they are its children. The flag above is kept
  // even when there is no panel.
  if (form && form->Panel1()) form->Panel1()->SetVisible(!value);
}

// --- yes/no question ---

TAnoNeDialog::TAnoNeDialog() {
  // Headless, all pointers stay nil: SetText then does nothing and Form answers nil.
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  // A question's caption says it is one (the form's own caption is its name).
  FForm->SetCaption(kQuestionCaption);
  FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), 310, 175);
  // The frame spans 8 to 305 across and 8 to 119 down; the memo, 16 to 297 and 24 to 105, lies
  // inside it.
  PlaceControl(new TGuiControl(TGuiControlKind::Frame), FForm, nullptr, "Bevel1", 8, 8, 297, 111);
  FMemo = new TGuiRichEdit;
  PlaceControl(FMemo, FForm, nullptr, "Memo", 16, 24, 281, 81);
  FMemo->SetReadOnly(true);
  FMemo->SetFontName("MS Sans Serif");
  FMemo->SetFontHeight(-13);
  FMemo->SetFontStyle(1);
  // An empty first line, so the question's text starts on the second one.
  FMemo->AddLine("");
  FBitBtn1 = PlaceControl(new TGuiControl(TGuiControlKind::Button), FForm, nullptr, "BitBtn1", 75,
                          127, 75, 44);
  FBitBtn1->SetCaption("&Ano");
  SetButtonModalResult(*FBitBtn1, mrYes);
  FBitBtn2 = PlaceControl(new TGuiControl(TGuiControlKind::Button), FForm, nullptr, "BitBtn2", 168,
                          127, 75, 44);
  FBitBtn2->SetCaption("&Ne");
  SetButtonModalResult(*FBitBtn2, mrNo);
}

// Frees the controls too, since the form owns them; deleting nil in a headless run does nothing.
TAnoNeDialog::~TAnoNeDialog() { delete FForm; }

void TAnoNeDialog::SetText(const std::string& value) {
  if (FMemo) FMemo->AddLine(value);
}

bool AnoNe(const std::string& text) {
  TAnoNeDialog dialog;
  dialog.SetText(text);
  // Any result but mrYes counts as no. The window is freed on return, after the answer has been
  // compared.
  return UI().ShowModal(dialog.Form()) == mrYes;
}

// --- colour dialog ---

KUV_IMPLEMENT_CLASS(TNelpa_ColorDialog, TBooleanTool, "NelpaDialog") {
  b.Integer<&TNelpa_ColorDialog::GetColor, &TNelpa_ColorDialog::SetColor>("Color");
}

void TNelpa_ColorDialog::DoIt() {
  // Reset first, so a cancelled run does not keep the true of an earlier one.
  FResult = false;
  // The dialog works on a copy that starts at the current colour; FColor changes only once the
  // user has confirmed.
  int32_t color = FColor;
  if (!UI().AskColor(color)) return;
  FColor = color;
  FResult = true;
}

TGuiControl* PlaceNewControl(TGuiForm* window, TGuiControl* parent, TGuiControlKind kind,
                             const std::string& name, int32_t left, int32_t top, int32_t width,
                             int32_t height, const std::string& caption) {
  TGuiControl* control =
      PlaceControl(new TGuiControl(kind), window, parent, name, left, top, width, height);
  // An empty caption leaves the control with whatever caption it already has.
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

void RegisterNelpaDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpaDialog::StaticClass());
  RegisterElementClass(&TNelpa_ColorDialog::StaticClass());
}

} // namespace kuv
