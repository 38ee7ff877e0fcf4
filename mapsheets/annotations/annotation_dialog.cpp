// The small dialog of the label editor.
#include "mapsheets/annotations/annotation_dialog.h"

#include "model/class_registry.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"

namespace kuv {

// --- TTextAnnotationDialog_Form ------------------------------------------------------------------

TTextAnnotationDialog_Form::TTextAnnotationDialog_Form() {
  // The controls are placed in code. The number given to each button is what the editor's
  // runDialog switches on, so a number changed here must change there too.
  SetCaption("TextAnnotationDialog_Form");
  TGuiForm* window = Window();
  // With no window the references stay empty, which is why the accessors can give null and the
  // dialog's setters test for it.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 104, 311);
  Fcb_Visible = PlaceNewControl(window, nullptr, TGuiControlKind::CheckBox, "cb_Visible", 8, 8, 90,
                                17, "Viditelný");
  Fcb_Fous =
      PlaceNewControl(window, nullptr, TGuiControlKind::CheckBox, "cb_Fous", 8, 25, 90, 17, "Fous");
  TGuiControl* panel = Panel1();
  panel->SetBounds(0, 48, 104, 263);
  // Puts a button of fixed width on the panel and gives it the modal result that the dialog later
  // reports through GetResult.
  auto button = [&](const std::string& name, const std::string& caption, int32_t result,
                    int32_t top, int32_t height) {
    TGuiControl* b =
        PlaceNewControl(window, panel, TGuiControlKind::Button, name, 6, top, 75, height, caption);
    SetButtonModalResult(*b, result);
    return b;
  };
  Fb_Anchor = button("b_Anchor", "Posun fousu", 3, 35, 25);
  Fb_JoinNext = button("b_JoinNext", "Připojit (geom)", 4, 62, 25);
  Fb_Remove = button("b_Remove", "Odpojit (geom)", 6, 89, 25);
  Fb_Copy = button("b_Copy", "Vytvořit kopii", 5, 116, 25);
  Fb_Delete = button("b_Delete", "Z&rušit text", 7, 143, 28);
  Fb_Link = button("b_Link", "Připojit (text)", 8, 174, 25);
  Fb_Angle = button("b_Angle", "Úhel", 9, 202, 25);
  Fcb_Angle =
      PlaceNewControl(window, panel, TGuiControlKind::CheckBox, "cb_Angle", 72, 206, 28, 17, "0");
  b_Storno()->SetBounds(6, 230, 75, 25);
}

// --- TTextAnnotationDialog -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextAnnotationDialog, TNelpaDialog, "t_AnnotationDialog") {
  using T = TTextAnnotationDialog;
  // The editor sets and reads these switches by these names, as the texts True and False, so a
  // renamed property would lose its link to runDialog.
  b.Boolean<&T::GetIsVisible, &T::SetIsVisible>("IsVisible");
  b.Boolean<&T::GetFous, &T::SetFous>("Fous");
  b.Boolean<&T::GetZeroAngle, &T::SetZeroAngle>("ZeroAngle");
  b.Boolean<&T::GetNoGeometry, &T::SetNoGeometry>("NoGeometry");
  b.Boolean<&T::GetCanBeDeleted, &T::SetCanBeDeleted>("CanBeDeleted");
  b.Boolean<&T::GetCanBeLinked, &T::SetCanBeLinked>("CanBeLinked");
  b.Boolean<&T::GetLink, &T::SetLink>("Link");
}

// The tag picks the base constructor that leaves the form to this class. A virtual call from here
// would not reach an override in a subclass, so a subclass with its own form starts from the
// protected TNoForm constructor instead.
TTextAnnotationDialog::TTextAnnotationDialog() : TNelpaDialog(TNoForm{}) {
  TTextAnnotationDialog::CreateForm();
}

void TTextAnnotationDialog::CreateForm() {
  auto* form = new TTextAnnotationDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

// Gives null both when no form is set and when the form is of another type.
TTextAnnotationDialog_Form* TTextAnnotationDialog::GetForm() const {
  return dynamic_cast<TTextAnnotationDialog_Form*>(FForm);
}

// Reads the live check box picked by the accessor passed in; without a form or control the answer
// is false.
bool TTextAnnotationDialog::checked(TGuiControl* (TTextAnnotationDialog_Form::*box)() const) const {
  TTextAnnotationDialog_Form* form = GetForm();
  TGuiControl* control = form ? (form->*box)() : nullptr;
  return control && GetChecked(*control);
}

// Without a control the value is dropped, so these three switches, unlike NoGeometry or Link, have
// no memory of their own.
void TTextAnnotationDialog::check(TGuiControl* (TTextAnnotationDialog_Form::*box)() const,
                                  bool value) {
  TTextAnnotationDialog_Form* form = GetForm();
  if (TGuiControl* control = form ? (form->*box)() : nullptr) SetChecked(*control, value);
}

bool TTextAnnotationDialog::GetIsVisible() const {
  return checked(&TTextAnnotationDialog_Form::cb_Visible);
}
void TTextAnnotationDialog::SetIsVisible(bool value) {
  check(&TTextAnnotationDialog_Form::cb_Visible, value);
}
bool TTextAnnotationDialog::GetFous() const {
  return checked(&TTextAnnotationDialog_Form::cb_Fous);
}
void TTextAnnotationDialog::SetFous(bool value) {
  check(&TTextAnnotationDialog_Form::cb_Fous, value);
}
bool TTextAnnotationDialog::GetZeroAngle() const {
  return checked(&TTextAnnotationDialog_Form::cb_Angle);
}
void TTextAnnotationDialog::SetZeroAngle(bool value) {
  check(&TTextAnnotationDialog_Form::cb_Angle, value);
}

// The form's constructor places all the buttons together, so testing b_Anchor covers the other
// two. SetCanBeLinked writes the same state of b_Link, so the later of the two calls decides it.
void TTextAnnotationDialog::SetNoGeometry(bool value) {
  FNoGeometry = value;
  if (TTextAnnotationDialog_Form* form = GetForm(); form && form->b_Anchor()) {
    form->b_Anchor()->SetEnabled(!value);
    form->b_JoinNext()->SetEnabled(!value);
    form->b_Link()->SetEnabled(!value);
  }
}

void TTextAnnotationDialog::SetCanBeDeleted(bool value) {
  FCanBeDeleted = value;
  if (TTextAnnotationDialog_Form* form = GetForm(); form && form->b_Delete())
    form->b_Delete()->SetEnabled(value);
}

void TTextAnnotationDialog::SetCanBeLinked(bool value) {
  FCanBeLinked = value;
  if (TTextAnnotationDialog_Form* form = GetForm(); form && form->b_Link())
    form->b_Link()->SetEnabled(value);
}

// The caption names the action on offer, not the present state: the editor passes true for a label
// that is not linked yet.
void TTextAnnotationDialog::SetLink(bool value) {
  FLink = value;
  if (TTextAnnotationDialog_Form* form = GetForm(); form && form->b_Link())
    form->b_Link()->SetCaption(value ? "Připojit (text)" : "Odpojit (text)");
}

void RegisterAnnotationDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTextAnnotationDialog::StaticClass());
}

} // namespace kuv
