// The DireD point dialog.
#include "editing/dired_point_dialog.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

namespace kuv {

// --- TDiredPointDialog_Form ----------------------------------------------------------------------

namespace {
// Both the kind controls and Relayout use this width, so the panels, the button row and the window
// stay equally wide.
constexpr int32_t pointFormWidth = 119;
} // namespace

// Without a window the form stays without kind controls, and the dialog's methods have to cope
// with that. The kind controls go in at the top first, because Relayout places the inherited
// label, value field and buttons below their bottom edge.
TDiredPointDialog_Form::TDiredPointDialog_Form() {
  SetCaption("DiredPointDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  FKinds.Create(window, 0, pointFormWidth);
  if (TGuiItemComboBox* combo = FKinds.ComboDruh()) combo->OnChange = [this] { ComboDruhChange(); };
  Relayout();
}

// Null until CreateForm has called SetTool, so callers check the answer.
TDiredPointDialog* TDiredPointDialog_Form::dialog() const {
  return As<TDiredPointDialog>(GetTool());
}

void TDiredPointDialog_Form::SetDynamicProps(const std::vector<std::string>& names) {
  FKinds.SetDynamicProps(names);
  Relayout();
}

// Runs when the user picks an entry and when the dialog selects one itself. Colour and symbol must
// be shown before SetNewDruh is called, because that method reads both back from the controls.
void TDiredPointDialog_Form::ComboDruhChange() {
  const int32_t index = FKinds.Selected();
  if (FKinds.Count() == 0 || index < 0) return;
  // An entry with no kind attached has the bare code as its text, so "17" gives 17. With a kind
  // attached, its KOD replaces this number, and without one the shown colour and symbol stay as
  // they are.
  int32_t code = LeadingInt32Value(FKinds.EntryText(index));
  if (TElement* kind = FKinds.KindOf(index)) {
    FKinds.ShowColor(kind->GetPropertyLongIntByName("Barva"));
    FKinds.SetZnacka(kind->GetPropertyLongIntByName("Znacka"));
    code = kind->GetPropertyLongIntByName("KOD");
  }
  if (TDiredPointDialog* tool = dialog()) tool->SetNewDruh(code);
}

// Stacks label, value field and buttons under the visible kind controls, so it has to run again
// whenever the attribute panel changes. With a bottom of 200, top is 201: the label goes to 205,
// the field to 221 and the buttons to 248; buttons 30 high give a window height of 278.
void TDiredPointDialog_Form::Relayout() {
  TGuiForm* window = Window();
  TGuiControl* buttons = Panel1();
  if (!window || !buttons || !Label1() || !ed_Value()) return;
  int32_t top = FKinds.Bottom() + 1;
  Label1()->SetBounds(Label1()->GetLeft(), top + 4, Label1()->GetWidth(), Label1()->GetHeight());
  TGuiControl* value = ed_Value();
  value->SetBounds(value->GetLeft(), top + 20, value->GetWidth(), value->GetHeight());
  top += 47;
  buttons->SetBounds(0, top, pointFormWidth, buttons->GetHeight());
  top += buttons->GetHeight();
  window->SetBounds(window->GetLeft(), window->GetTop(), pointFormWidth, top);
}

// --- TDiredPointDialog ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredPointDialog, TSimplePointDialog, "t_PointDialog") {
  using T = TDiredPointDialog;
  b.String<&T::GetDruhyList, &T::SetDruhyList>("DruhyList");
  b.String<&T::GetDruhyListAngle, &T::SetDruhyListAngle>("DruhyListAngle");
  b.Integer<&T::GetActiveDruhIndex, &T::SetActiveDruhIndex>("ActiveDruhIndex");
  // Write-only: setting it changes the current Output at once instead of storing a value.
  b.Integer<nullptr, &T::SetNewDruh>("NewDruh");
  b.String<&T::GetDynamicProps, &T::SetDynamicProps>("DynamicProps");
}

TDiredPointDialog::TDiredPointDialog() : TSimplePointDialog(TNoForm{}) {
  TDiredPointDialog::CreateForm();
}

TDiredPointDialog_Form* TDiredPointDialog::GetTPForm() const {
  return dynamic_cast<TDiredPointDialog_Form*>(FForm);
}

void TDiredPointDialog::CreateForm() {
  auto* form = new TDiredPointDialog_Form;
  SetaForm(form);
  // The tool is set before anything can select a kind, since ComboDruhChange reaches the dialog
  // through it.
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
  SetAllowAngleChange(FAllowAngleChange);
}

namespace {

TIntegerListElement* childList(TEntity* owner, TElementRef<TIntegerListElement>& field) {
  if (!field) {
    auto* list = new TIntegerListElement;
    owner->AddElement(list);
    field = list;
  }
  return field;
}

} // namespace

TIntegerListElement* TDiredPointDialog::GetDruhy() { return childList(this, FDruhy); }
TIntegerListElement* TDiredPointDialog::GetDruhyAngle() { return childList(this, FDruhyAngle); }

std::string TDiredPointDialog::GetDruhyList() { return JoinDiredCodes(GetDruhy()); }

// Codes are added to those already held, not put in their place. Without a form an empty set of
// controls stands in, so the codes are still collected. After a fill the stored index is selected
// again, which lets ActiveDruhIndex be set before the list.
void TDiredPointDialog::SetDruhyList(const std::string& value) {
  TDiredPointDialog_Form* form = GetTPForm();
  TDiredKindControls none;
  TEntity* kinds = DiredCatalogueKinds(FindDiredCatalogue(), "B");
  if (!FillDiredKinds(form ? form->Kinds() : none, kinds, GetDruhy(), value) || !form) return;
  form->Kinds().Select(FActiveDruhIndex);
  form->ComboDruhChange();
}

std::string TDiredPointDialog::GetDruhyListAngle() { return JoinDiredCodes(GetDruhyAngle()); }

void TDiredPointDialog::SetDruhyListAngle(const std::string& value) {
  AddDiredCodes(GetDruhyAngle(), value);
}

// Answers the live choice in the list, which can differ from the stored index once the user has
// picked another entry.
int32_t TDiredPointDialog::GetActiveDruhIndex() const {
  TDiredPointDialog_Form* form = GetTPForm();
  return form && form->ComboDruh() ? form->Kinds().Selected() : -1;
}

void TDiredPointDialog::SetActiveDruhIndex(int32_t value) {
  // Stored even when there is no list to select in, as SetDruhyList uses it after the next fill.
  FActiveDruhIndex = value;
  TDiredPointDialog_Form* form = GetTPForm();
  if (!form || !form->ComboDruh()) return;
  form->Kinds().Select(value);
  form->ComboDruhChange();
}

namespace {

struct TDiredPointLook {
  int32_t Druh = 0, Barva = 0, Znacka = 0;
  bool operator==(const TDiredPointLook&) const = default;
};

TDiredPointLook readLook(TElement* point) {
  return {point->GetPropertyLongIntByName("Druh"), point->GetPropertyLongIntByName("Barva"),
          point->GetPropertyLongIntByName("Znacka")};
}

// Changes the point as the editor sees it: message 50 to the dialog's
// owners before and after, each delivered at once, so that the editor's XOR
// drawing takes the old look away and draws the new one.
void applyLook(TElement* dialog, TElementRef<TElement>& point, const TDiredPointLook& look) {
  dialog->PostMsgToOwners(tm_Resize, nullptr, false);
  ProcessMessages();
  // Delivering messages can run code that frees the point, so the reference is asked again before
  // writing.
  TElement* target = point.Get();
  if (!target) return;
  target->SetPropertyLongIntByName("Druh", look.Druh);
  target->SetPropertyLongIntByName("Barva", look.Barva);
  target->SetPropertyLongIntByName("Znacka", look.Znacka);
  dialog->PostMsgToOwners(tm_Resize, nullptr, false);
  ProcessMessages();
}

} // namespace

// Only the code comes from the caller; colour and symbol are taken from the form's controls.
// Without an Output or a form nothing happens.
void TDiredPointDialog::SetNewDruh(int32_t value) {
  TElementRef<TElement> point(GetOutput());
  TDiredPointDialog_Form* form = GetTPForm();
  if (!point || !form) return;
  applyLook(this, point, {value, form->Kinds().ColorCode(), form->Kinds().Znacka()});
}

void TDiredPointDialog::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  TEntity* kinds = DiredCatalogueKinds(FindDiredCatalogue(), "B");
  const std::vector<std::string> names = SplitDiredNames(FDynamicProps);
  TDiredPointDialog_Form* form = GetTPForm();
  if (!form) return;
  TDiredKindControls& list = form->Kinds();
  // The grid rows must exist before the values are filled in below, because a name without a row
  // is ignored.
  form->SetDynamicProps(names);

  TElement* point = nullptr;
  // A bare point is wrapped in a new feature, while an existing feature is edited in place; other
  // input ends the method with Output unchanged.
  if (auto* geometry = As<TPointElement>(input)) {
    auto* made = As<TGeometryElement>(CreateElementByClassName("TDiredPointElement"));
    if (!made) return;
    made->SetGeometry(geometry);
    point = made;
  } else if (InheritsFromRegistered(input, "TDiredPointElement")) {
    point = input;
    const int32_t druh = point->GetPropertyLongIntByName("Druh");
    if (kinds) SelectDiredKindEntry(list, kinds, druh);
    // Shown after the kind is selected, so the feature's own colour and symbol appear even where
    // they differ from the kind's.
    list.ShowColor(point->GetPropertyLongIntByName("Barva"));
    list.SetZnacka(point->GetPropertyLongIntByName("Znacka"));
    for (const std::string& name : names)
      list.SetDynamicProp(name, point->GetPropertyStringByName(name));
  } else {
    return;
  }
  // Taken before Output is set, because from then on choosing a kind changes the point
  // immediately.
  const TDiredPointLook before = readLook(point);
  TElementRef<TElement> held(point);
  SetOutput(point);
  // With nothing chosen, the first entry becomes the choice and its look is applied to the Output
  // just set.
  if (list.Selected() < 0 && list.Count() > 0) {
    list.Select(0);
    form->ComboDruhChange();
  }

  if (!FDontShowForm) DialogDoIt();
  // The point may have been freed while the dialog was open, so it is fetched again through the
  // reference.
  point = held.Get();
  if (!point) return;
  if (!list.ComboDruh()) {
    // Without the windowing layer there is nothing chosen to write.
  } else if (FDontShowForm || FResult == mrOk) {
    // Without a catalogue the feature keeps its code, but colour, symbol and attributes are still
    // written.
    if (const int32_t index = list.Selected(); kinds && index >= 0) {
      TElement* kind = list.KindOf(index);
      point->SetPropertyLongIntByName("DRUH", kind ? DiredKindCode(kind)
                                                   : LeadingInt32Value(list.EntryText(index)));
    }
    point->SetPropertyLongIntByName("Znacka", list.Znacka());
    point->SetPropertyLongIntByName("Barva", list.ColorCode());
    // Uses the code the feature now holds: with angle codes "3,5", a Druh of 5 gives true and 4
    // gives false.
    FAngleCHange = GetDruhyAngle()->ValueExists(point->GetPropertyLongIntByName("Druh"));
    WriteDiredAttributes(point, names, list);
  } else if (FResult != 3 && FResult != 4 && !(readLook(point) == before)) {
    // Storno takes back what the list applied while the window was open.
    applyLook(this, held, before);
  }
}

void RegisterDiredPointDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDiredPointDialog::StaticClass());
}

} // namespace kuv
