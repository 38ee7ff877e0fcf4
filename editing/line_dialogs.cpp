// The line dialogs of the polyline editors.
#include "editing/line_dialogs.h"

#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"

namespace kuv {

// --- TSimpleLineDialog ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleLineDialog, TNelpaDialog, "t_LineDialog") {
  using T = TSimpleLineDialog;
  // The setters of the three switches below are virtual, so setting one by name on a TLineDialog
  // reaches its override and updates the buttons too.
  b.Object<TPointLineSnapTool, &T::GetSnapTool, &T::SetSnapTool>("SnapTool");
  b.Boolean<&T::GetFreeToDelete, &T::SetFreeToDelete>("FreeToDelete");
  b.Boolean<&T::GetFreeToChangeGeometry, &T::SetFreeToChangeGeometry>("FreeToChangeGeometry");
  b.Boolean<&T::GetAllowSwapDirection, &T::SetAllowSwapDirection>("AllowSwapDirection");
}

// These setters only store the value; TLineDialog's overrides call them first and then adjust the
// form.
void TSimpleLineDialog::SetSnapTool(TPointLineSnapTool* value) { FSnapTool = value; }
void TSimpleLineDialog::SetFreeToDelete(bool value) { FFreeToDelete = value; }
void TSimpleLineDialog::SetFreeToChangeGeometry(bool value) { FFreeToChangeGeometry = value; }
void TSimpleLineDialog::SetAllowSwapDirection(bool value) { FAllowSwapDirection = value; }

// --- TLineDialog_Form ----------------------------------------------------------------------------

namespace {

TGuiControl* place(TGuiForm* window, TGuiControl* parent, TGuiControlKind kind,
                   const std::string& name, const std::string& caption, int32_t left, int32_t top,
                   int32_t width, int32_t height) {
  // The control gets its caption after being placed. For an edit the caption is its text, so the
  // "2" given to ed_SnapDistance is the starting content of the field.
  TGuiControl* control =
      PlaceControl(new TGuiControl(kind), window, parent, name, left, top, width, height);
  control->SetCaption(caption);
  return control;
}

TGuiControl* button(TGuiForm* window, TGuiControl* panel, const std::string& name,
                    const std::string& caption, int32_t result, int32_t left, int32_t top,
                    int32_t width, int32_t height) {
  TGuiControl* b =
      place(window, panel, TGuiControlKind::Button, name, caption, left, top, width, height);
  // The modal result is the number the dialog answers with, so each caller must pass a code that
  // no other button uses.
  SetButtonModalResult(*b, result);
  return b;
}

} // namespace

TLineDialog_Form::TLineDialog_Form() {
  SetCaption("LineDialog_Form");
  TGuiForm* window = Window();
  // With no window every control reference stays null, which is why the users of this form test a
  // control before touching it.
  if (!window) return;
  // Position is kept, only the size is fixed. The height of 327 is the button panel's top of 133
  // plus its height of 194, so a new row means changing both places.
  window->SetBounds(window->GetLeft(), window->GetTop(), 118, 327);
  using K = TGuiControlKind;
  place(window, nullptr, K::Label, "Label1", "Délka:", 4, 4, 40, 14);
  Fl_length = place(window, nullptr, K::Label, "l_length", "", 46, 4, 68, 14);
  place(window, nullptr, K::Label, "Label2", "Počet bodů:", 4, 20, 60, 14);
  Fl_Count = place(window, nullptr, K::Label, "l_Count", "", 66, 20, 48, 14);
  TGuiControl* snap = place(window, nullptr, K::Panel, "SnapPanel", "", 0, 38, 118, 90);
  FSnapPanel = snap;
  Fcb_SnapToLine = place(window, snap, K::CheckBox, "cb_SnapToLine", "Chytání", 4, 2, 110, 17);
  Fcb_SnapToLinePoint =
      place(window, snap, K::CheckBox, "cb_SnapToLinePoint", "Bodu linie", 14, 20, 100, 17);
  Fcb_SnapToLineBody =
      place(window, snap, K::CheckBox, "cb_SnapToLineBody", "Těla linie", 14, 38, 100, 17);
  place(window, snap, K::Label, "Label3", "vzdálenost(m):", 4, 60, 72, 14);
  Fed_SnapDistance = place(window, snap, K::Edit, "ed_SnapDistance", "2", 78, 57, 36, 21);
  // The handler captures this form, so it must not outlive it.
  SetOnClick(*Fcb_SnapToLine.Get(), [this] { EnableSnapControls(); });

  // The buttons, a row each, b_Close and b_Swap sharing one; b_CreateCopy
  // lies over the rows of b_DeletePoint, b_Close and b_Swap.
  TGuiControl* panel = Panel1();
  panel->SetBounds(0, 133, 118, 194);
  b_OK()->SetCaption("&Ukončit linii");
  b_OK()->SetBounds(4, 4, 110, 23);
  // The codes 3 to 9 do not follow the order on screen: b_Swap answers 9 but sits above b_Continue
  // with 6 and BitBtn1 with 8.
  Fb_DeleteLine = button(window, panel, "b_DeleteLine", "Zrušit linii", 3, 4, 30, 110, 23);
  Fb_DeletePoint = button(window, panel, "b_DeletePoint", "Zrušit &bod", 4, 4, 56, 110, 23);
  Fb_Close = button(window, panel, "b_Close", "U&zavřít", 5, 4, 82, 54, 23);
  Fb_Swap = button(window, panel, "b_Swap", "O&točit", 9, 60, 82, 54, 23);
  Fb_Continue = button(window, panel, "b_Continue", "&Pokračovat", 6, 4, 108, 110, 23);
  // It spans 56 to 105, exactly the row at 56 and the row at 82 with its height of 23. It may
  // therefore be visible only while those buttons are hidden, and it starts out hidden.
  Fb_CreateCopy = button(window, panel, "b_CreateCopy", "vytvořit kopii linie", 7, 4, 56, 110, 49);
  Fb_CreateCopy->SetVisible(false);
  FBitBtn1 = button(window, panel, "BitBtn1", "&Další", 8, 4, 134, 110, 23);
  b_Storno()->SetBounds(4, 160, 110, 23);
}

// Runs on a click of the master box and again from DoIt. Testing that one box is enough, since the
// constructor creates all the controls or none.
void TLineDialog_Form::EnableSnapControls() {
  if (!cb_SnapToLine()) return;
  const bool on = GetChecked(*cb_SnapToLine());
  cb_SnapToLinePoint()->SetEnabled(on);
  cb_SnapToLineBody()->SetEnabled(on);
  ed_SnapDistance()->SetEnabled(on);
}

// --- TLineDialog ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLineDialog, TSimpleLineDialog, "t_LineDialog") {}

// TNoForm selects the base constructor meant for classes that supply their own form, and
// CreateForm then builds the full one here.
TLineDialog::TLineDialog() : TSimpleLineDialog(TNoForm{}) { TLineDialog::CreateForm(); }

// Null when there is no form or it is of another class, so callers check the result.
TLineDialog_Form* TLineDialog::GetForm() const { return dynamic_cast<TLineDialog_Form*>(FForm); }

void TLineDialog::CreateForm() {
  auto* form = new TLineDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The handler captures the dialog and is set only if the form has a window.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

void TLineDialog::SetFreeToDelete(bool value) {
  TSimpleLineDialog::SetFreeToDelete(value);
  TLineDialog_Form* form = GetForm();
  if (form && form->b_DeleteLine()) form->b_DeleteLine()->SetVisible(value);
}

void TLineDialog::SetFreeToChangeGeometry(bool value) {
  TSimpleLineDialog::SetFreeToChangeGeometry(value);
  TLineDialog_Form* form = GetForm();
  // One button stands for all of them here, as they are created together.
  if (!form || !form->b_DeletePoint()) return;
  for (TGuiControl* c :
       {form->b_DeletePoint(), form->b_Close(), form->b_Swap(), form->b_Continue()})
    c->SetVisible(value);
  // The copy button takes the place of the hidden geometry buttons if deleting is allowed.
  // FFreeToDelete is read only at this moment, so set FreeToDelete before FreeToChangeGeometry:
  // true and then false shows the button, while the reverse order leaves it hidden.
  form->b_CreateCopy()->SetVisible(!value && FFreeToDelete);
}

void TLineDialog::SetAllowSwapDirection(bool value) {
  TSimpleLineDialog::SetAllowSwapDirection(value);
}

// Only a length of exactly 0 gives the text; a tiny one such as 0.0004 is still formatted as a
// number.
std::string LineDialogLengthText(double length) {
  return length == 0 ? std::string("Neni co měřit") : FloatToStrFixed(length, 3);
}

void TLineDialog::DoIt() {
  TElement* input = GetInput();
  // The input itself is tried as a polyline first, and only then the geometry of a feature. If
  // neither fits, DoIt returns before FResult is touched, so an earlier answer remains there.
  TPolyLineElement* line = As<TPolyLineElement>(input);
  if (!line)
    if (auto* feature = As<TGeometryElement>(input))
      line = As<TPolyLineElement>(feature->GetGeometry());
  if (!line) return;
  const double length = line->GetLength();
  const int32_t count = line->GetCoordsCount();
  TLineDialog_Form* form = GetForm();
  // Decided once for the whole run; l_length stands for the rest of the controls.
  const bool controls = form && form->l_length();
  if (controls) {
    form->l_length()->SetCaption(LineDialogLengthText(length));
    form->l_Count()->SetCaption(std::to_string(count));
  }
  TPointLineSnapTool* snap = FSnapTool;
  // With a hook set the switches travel through its arguments instead, so the form's boxes are not
  // filled.
  if (!FOnUserLineDialog && snap && controls) {
    SetChecked(*form->cb_SnapToLine(), snap->GetSnapToLine());
    SetChecked(*form->cb_SnapToLinePoint(), snap->GetSnapToLinePoint());
    SetChecked(*form->cb_SnapToLineBody(), snap->GetSnapToLineBody());
    // The distance passes as text through the named property, in the same form in which it is read
    // back after the dialog.
    form->ed_SnapDistance()->SetCaption(snap->GetPropertyStringByName("SnapDistance"));
    // Brings the enabled state in line with the check just set, without waiting for a click.
    form->EnableSnapControls();
  }
  if (FOnUserLineDialog) {
    // The hook takes these by reference, so it needs locals to write to. Without a snap tool they
    // are false and 0. As result starts at 0, a hook that leaves it alone makes FResult 0.
    bool hasSnap = snap != nullptr;
    bool toLine = snap && snap->GetSnapToLine();
    bool toPoint = snap && snap->GetSnapToLinePoint();
    bool toBody = snap && snap->GetSnapToLineBody();
    double distance = snap ? snap->GetSnapDistance() : 0;
    int32_t druh = 0, barva = 0, znacka = 0, presnost = 0, result = 0;
    FOnUserLineDialog(true, length, count, hasSnap, toLine, toPoint, toBody, distance, "", druh,
                      barva, znacka, presnost, result);
    FResult = result;
    // The handler may have freed the snap tool.
    if (TPointLineSnapTool* after = FSnapTool) {
      after->SetSnapToLine(toLine);
      after->SetSnapToLinePoint(toPoint);
      after->SetSnapToLineBody(toBody);
    }
    // The hook replaces the window entirely, so the base DoIt must not run after it.
    return;
  }
  TNelpaDialog::DoIt();
  // The after-script or the modal loop may have freed the snap tool.
  snap = FSnapTool;
  // Without controls there is nothing to read, and the tool keeps its switches.
  if (snap && controls) {
    snap->SetSnapToLine(GetChecked(*form->cb_SnapToLine()));
    snap->SetSnapToLinePoint(GetChecked(*form->cb_SnapToLinePoint()));
    snap->SetSnapToLineBody(GetChecked(*form->cb_SnapToLineBody()));
    snap->SetPropertyStringByName("SnapDistance", form->ed_SnapDistance()->GetCaption());
  }
}

void RegisterLineDialogClasses() {
  static bool done = false;
  // The flag is set before registering, so a repeated call does nothing.
  if (done) return;
  done = true;
  RegisterElementClass(&TSimpleLineDialog::StaticClass());
  RegisterElementClass(&TLineDialog::StaticClass());
}

} // namespace kuv
