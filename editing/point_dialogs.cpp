// The simple point dialog of the point editor.
#include "editing/point_dialogs.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"

namespace kuv {

// --- TSimplePointDialog_Form ---------------------------------------------------------------------

TSimplePointDialog_Form::TSimplePointDialog_Form() {
  SetCaption("SimplePointDialog_Form");
  TGuiForm* window = Window();
  // Without a window the control references stay empty, which is why the dialog's setters check
  // them before use.
  if (!window) return;
  // Keeps the window's position and sets only its size.
  window->SetBounds(window->GetLeft(), window->GetTop(), 118, 175);
  FLabel1 = PlaceNewControl(window, nullptr, TGuiControlKind::Label, "Label1", 4, 4, 110, 14,
                            "Naléhavost:");
  SetLabelCentred(*FLabel1.Get());
  auto* spin = new TGuiSpinEdit;
  PlaceControl(spin, window, nullptr, "ed_Value", 30, 20, 58, 22);
  spin->SetMinValue(0);
  spin->SetMaxValue(4);
  spin->SetValue(0);
  Fed_Value = spin;

  // The four buttons, a row each, on the bottom panel.
  TGuiControl* panel = Panel1();
  // The panel starts at 47 and is 128 high, so it ends at 175, the height of the window. The
  // button tops 4, 35, 66 and 97 are 31 apart: 25 for the button and 6 for the gap.
  panel->SetBounds(0, 47, 118, 128);
  b_OK()->SetBounds(4, 4, 110, 25);
  auto button = [&](const std::string& name, const std::string& caption, int32_t result,
                    int32_t top) {
    TGuiControl* b =
        PlaceNewControl(window, panel, TGuiControlKind::Button, name, 4, top, 110, 25, caption);
    // The modal result is how the caller learns which button ended the dialog; the point editor's
    // StorePoint branches on 3 and 4.
    SetButtonModalResult(*b, result);
    return b;
  };
  Fb_Delete = button("b_Delete", "Zrušit bod", 3, 35);
  Fb_Angle = button("b_Angle", "Úhel", 4, 66);
  // SetAllowAngleChange turns the button on.
  Fb_Angle->SetEnabled(false);
  b_Storno()->SetBounds(4, 97, 110, 25);
}

TGuiSpinEdit* TSimplePointDialog_Form::ed_Value() const { return Fed_Value.Get(); }

// --- TSimplePointDialog --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimplePointDialog, TNelpaDialog, "t_PointDialog") {
  using T = TSimplePointDialog;
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh");
  b.Integer<&T::GetSymbol, &T::SetSymbol>("Symbol");
  // Has no setter because the colour is worked out from Value_ and the colour list.
  b.Integer<&T::GetColor, nullptr>("Color");
  b.Integer<&T::GetValue_, &T::SetValue_>("Value_");
  b.Integer<&T::GetMinValue, &T::SetMinValue>("MinValue");
  b.Integer<&T::GetMaxValue, &T::SetMaxValue>("MaxValue");
  b.String<&T::GetValueName, &T::SetValueName>("ValueName");
  b.String<&T::GetValueCaption, &T::SetValueCaption>("ValueCaption");
  b.String<&T::GetColorList, &T::SetColorList>("ColorList");
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.Boolean<&T::GetAllowAngleChange, &T::SetAllowAngleChange>("AllowAngleChange");
  b.Boolean<&T::GetAngleCHange, &T::SetAngleCHange>("AngleCHange");
}

// TNoForm keeps the base from making its own form, so that CreateForm can supply the one with the
// spin box.
TSimplePointDialog::TSimplePointDialog() : TNelpaDialog(TNoForm{}) {
  TSimplePointDialog::CreateForm();
}

TSimplePointDialog_Form* TSimplePointDialog::GetForm() const {
  return dynamic_cast<TSimplePointDialog_Form*>(FForm);
}

void TSimplePointDialog::CreateForm() {
  auto* form = new TSimplePointDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The handler captures this, so the window must not be shown after the dialog tool is gone.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

// Even a plain read of Color or ColorList can add the "COLORS" child, since a missing list is made
// here.
TIntegerListElement* TSimplePointDialog::GetColors() {
  for (TElement* child : Elements())
    if (auto* list = As<TIntegerListElement>(child); list && list->GetName() == "COLORS")
      return list;
  auto* list = new TIntegerListElement;
  list->SetName("COLORS");
  AddElement(list);
  return list;
}

// Value_ is a zero-based index: with the colours 10, 20, 30 a Value_ of 1 gives 20, while 3 or -1
// gives 0.
int32_t TSimplePointDialog::GetColor() {
  TIntegerListElement* colors = GetColors();
  if (FValue_ < 0 || FValue_ >= colors->Count()) return 0;
  return colors->GetInteger(FValue_);
}

std::string TSimplePointDialog::GetColorList() {
  TIntegerListElement* colors = GetColors();
  std::string text;
  for (int i = 0; i < colors->Count(); ++i) {
    // The comma goes before each entry but the first, so 10, 20, 30 becomes "10,20,30" and an
    // empty list an empty string.
    if (i > 0) text += ",";
    text += std::to_string(colors->GetInteger(i));
  }
  return text;
}

void TSimplePointDialog::SetColorList(const std::string& value) {
  TIntegerListElement* colors = GetColors();
  // The old colours go first, so that they do not mix with those of the new text.
  colors->FreeAll();
  colors->SetValuesString(value);
}

// The field keeps the limit even when there is no form; the spin box follows when it exists.
void TSimplePointDialog::SetMinValue(int32_t value) {
  FMinValue = value;
  if (TSimplePointDialog_Form* form = GetForm(); form && form->ed_Value())
    form->ed_Value()->SetMinValue(value);
}

void TSimplePointDialog::SetMaxValue(int32_t value) {
  FMaxValue = value;
  if (TSimplePointDialog_Form* form = GetForm(); form && form->ed_Value())
    form->ed_Value()->SetMaxValue(value);
}

void TSimplePointDialog::SetValueCaption(const std::string& value) {
  FValueCaption = value;
  if (TSimplePointDialog_Form* form = GetForm(); form && form->Label1())
    form->Label1()->SetCaption(value);
}

void TSimplePointDialog::SetAllowAngleChange(bool value) {
  FAllowAngleChange = value;
  if (TSimplePointDialog_Form* form = GetForm(); form && form->b_Angle())
    form->b_Angle()->SetEnabled(value);
}

std::string TSimplePointDialog::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

void TSimplePointDialog::SetElementClassName(const std::string& value) {
  // An unknown name clears the class as well as reporting it, and DoIt then makes no feature for a
  // bare point.
  FElementClass = GetRegisteredClass(value);
  if (!FElementClass)
    PostTextMsg(tm_AddToProtocol, GetName() + ": ElementClass " + value + " not found", nullptr);
}

// The qualified call reaches the base run directly; a plain DoIt() would come back to this class's
// override, which itself calls DialogDoIt.
void TSimplePointDialog::DialogDoIt() { TNelpaDialog::DoIt(); }

// Settles the feature first, then the value, and writes the properties last. A bare point gets a
// new feature of the configured class, while an input feature is used as it is and supplies the
// starting value. Other input ends the run with nothing changed.
void TSimplePointDialog::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  TGeometryElement* feature = nullptr;
  if (auto* point = As<TPointElement>(input)) {
    // Without a class there is nothing to wrap the point in.
    if (!FElementClass) return;
    TObject* made = FElementClass->CreateInstance();
    feature = As<TGeometryElement>(made);
    if (!feature) {
      // A class that holds no geometry cannot carry the point.
      delete made;
      return;
    }
    feature->SetGeometry(point);
  } else if ((feature = As<TGeometryElement>(input))) {
    // Without a value name the feature holds no value (and gets no attribute of an empty name).
    if (!FValueName.empty()) FValue_ = feature->GetPropertyLongIntByName(FValueName);
  } else {
    return;
  }
  // Set before the modal run, so that Output already names the feature while the dialog is open;
  // it is read again afterwards.
  SetOutput(feature);
  if (FDontShowForm) {
    // A silent run counts as accepted, so a caller that reads the result sees the same as after
    // OK. FValue_ is used as it stands, without the spin box.
    FResult = mrOk;
  } else {
    TSimplePointDialog_Form* form = GetForm();
    TGuiSpinEdit* spin = form ? form->ed_Value() : nullptr;
    if (spin) spin->SetValue(FValue_);
    DialogDoIt();
    // The modal run may have freed the form's controls with the form.
    form = GetForm();
    spin = form ? form->ed_Value() : nullptr;
    // An answer other than OK leaves FValue_ at what it was before the dialog opened.
    if (FResult == mrOk && spin) FValue_ = spin->GetValue();
  }
  // A refused dialog writes no properties, but Output still holds the feature.
  if (!FDontShowForm && FResult != mrOk) return;
  // The after-script may have let the feature go.
  auto* target = As<TGeometryElement>(GetOutput());
  if (!target) return;
  target->SetPropertyLongIntByName("DRUH", FDruh);
  target->SetPropertyLongIntByName("Znacka", FSymbol);
  // Depends on FValue_ being final by now: with the colours 10, 20, 30 and 2 chosen in the spin
  // box, Barva becomes 30.
  target->SetPropertyLongIntByName("Barva", GetColor());
  if (!FValueName.empty()) target->SetPropertyLongIntByName(FValueName, FValue_);
}

void RegisterPointDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSimplePointDialog::StaticClass());
}

} // namespace kuv
