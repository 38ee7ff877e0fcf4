// The typology, district and water dialogs.
#include "forest/area_dialogs.h"

#include "exchange/dired_elements.h"
#include "forest/forest_areas.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_pattern.h"
#include "script/command_line.h"

#include <cmath>
#include <vector>

namespace kuv {

namespace {

// A labelled edit of the forms, one to a row.
TGuiControl* labelled(TGuiForm* window, const char* name, const char* label, int32_t row) {
  // Rows lie 24 pixels apart and an edit is 21 high, which leaves a gap of 3: row 2 puts the label
  // at y 54 and the edit at 52 to 73. Only the edit is returned, as the label needs no later
  // access.
  TGuiControl* l = PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr,
                                std::string("Label_") + name, 4, 6 + row * 24, 80, 14);
  l->SetCaption(label);
  return PlaceControl(new TGuiControl(TGuiControlKind::Edit), window, nullptr, name, 88,
                      4 + row * 24, 120, 21);
}

// Carries modal result 3. The DoIt methods of the dialogs write data only when FResult is 1, so
// this button by itself changes nothing in them.
TGuiControl* deleteButton(TNelpaDialog_Form* form) {
  TGuiControl* b = PlaceControl(new TGuiControl(TGuiControlKind::Button), form->Window(),
                                form->Panel1(), "b_Delete", 190, 5, 90, 28);
  b->SetCaption("Zrušit plochu");
  SetButtonModalResult(*b, 3);
  return b;
}

// The absolute value is taken so that a negative area still shows as a positive size. The divisor
// sets the unit: 25000 with divisor 10000 gives 2.5. An input that is not an area element shows as
// 0.
std::string areaText(TElement* input, double divisor) {
  auto* area = As<TAreaElement>(input);
  return FormatFloatPattern("0.####", area ? std::fabs(area->GetArea()) / divisor : 0);
}

} // namespace

// The caption texts, declared by each dialog after its own properties.
#define KUV_AREA_DIALOG_TEXTS(T)                                                                   \
  b.String<&T::GetComment, &T::SetComment>("Comment");                                             \
  b.String<&T::GetNewObjectText, &T::SetNewObjectText>("NewObjectText");                           \
  b.String<&T::GetOldObjectText, &T::SetOldObjectText>("OldObjectText")

// Each CreateForm passes its new form through here, so the links between form and dialog are made
// in one place. The OnShow handler captures the dialog by plain pointer, so the dialog has to
// outlive any showing of the window.
void TAreaAttributeDialog::bindForm(TNelpaDialog_Form* form) {
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

// --- typology ------------------------------------------------------------------------------------

TTypPDialog_Form::TTypPDialog_Form() {
  SetCaption("TypPDialog_Form");
  TGuiForm* window = Window();
  // Without a window no control is made and the pointers stay null; DoIt tests ed_LT to recognise
  // this state.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 290, 420);
  ed_LT = labelled(window, "ed_LT", "LT :", 0);
  ed_SLT = labelled(window, "ed_SLT", "SLT :", 1);
  // Disabled because its text is derived from ed_LT, yet DoIt still reads it and stores it as SLT.
  ed_SLT->SetEnabled(false);
  ed_LO = labelled(window, "ed_LO", "PLO :", 2);
  ed_LOcast = labelled(window, "ed_LOcast", "PLO část :", 3);
  ed_Vymera = labelled(window, "ed_Vymera", "Výměra :", 4);
  ed_TVL = labelled(window, "ed_TVL", "TVL:", 5);
  ed_TVL->SetFontStyle(1);
  ed_Udrzba = labelled(window, "ed_Udrzba", "Údržba:", 6);
  l_Zmena = PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "l_Zmena", 4,
                         6 + 7 * 24, 80, 14);
  l_Zmena->SetCaption("Změna:");
  // The memo is made apart from the labelled rows, since it needs its own class for line access,
  // and it takes the place of row 7.
  ed_Zmena = new TGuiMemo;
  PlaceControl(ed_Zmena, window, nullptr, "ed_Zmena", 88, 4 + 7 * 24, 190, 21);
  ed_PLT = labelled(window, "ed_PLT", "PLT:", 8);
  ed_PLT->SetFontStyle(1);
  ed_PLT_Nazev = labelled(window, "ed_PLT_Nazev", "PLT Název :", 9);
  ed_CHS = labelled(window, "ed_CHS", "CHS:", 10);
  ed_CHS->SetFontStyle(1);
  ed_PCHS = labelled(window, "ed_PCHS", "PCHS:", 11);
  ed_PCHS->SetFontStyle(1);
  PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "Label_Plocha", 4,
               6 + 12 * 24, 40, 14)
      ->SetCaption("Plocha:");
  l_Area = PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "l_Area", 88,
                        6 + 12 * 24, 100, 14);
  b_Delete = deleteButton(this);
  // The handlers are attached last, when every control they touch exists.
  SetOnTextChange(*ed_LT, [this] { ed_LTChange(); });
  ed_Zmena->OnChange = [this] { ed_ZmenaChange(); };
}

void TTypPDialog_Form::ed_LTChange() {
  // A caption shorter than two characters is copied whole, and an empty one clears ed_SLT: "3K5"
  // gives "3K", "3" gives "3".
  if (ed_LT) ed_SLT->SetCaption(ed_LT->GetCaption().substr(0, 2));
}

void TTypPDialog_Form::ed_ZmenaChange() {
  // SetText below may raise the change event again; the flag makes that nested call return at once
  // instead of recursing.
  if (FChanging || !ed_Zmena) return;
  FChanging = true;
  if (ed_Zmena->LineCount() > 1) {
    std::string joined;
    // Lines are joined without a separator, so "ab" and "cd" become "abcd". The length is taken
    // after this step and therefore counts no line breaks.
    for (const std::string& line : ed_Zmena->Lines()) joined += line;
    ed_Zmena->SetText(joined);
  }
  l_Zmena->SetCaption("Změna [" + std::to_string(ed_Zmena->GetText().size()) + "]");
  FChanging = false;
}

// The parent named in the class record is TNelpaDialog, so nothing declared in
// TAreaAttributeDialog arrives by inheritance of records. The frames and texts must therefore be
// listed again for each dialog that publishes them.
KUV_IMPLEMENT_CLASS(TTypPDialog, TNelpaDialog, "T_TypPDialog") {
  using T = TTypPDialog;
  b.Object<TElement, &T::GetBigFrame, &T::SetBigFrame>("BigFrame").Stored(false);
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  KUV_AREA_DIALOG_TEXTS(T);
}

// The base is constructed with TNoForm, so the form has to be made here. The qualified call fixes
// which CreateForm runs, whatever a derived class overrides.
TTypPDialog::TTypPDialog() { TTypPDialog::CreateForm(); }
void TTypPDialog::CreateForm() { bindForm(new TTypPDialog_Form); }
// Gives null when FForm is missing or of another form class; DoIt then falls back to the plain
// base dialog.
TTypPDialog_Form* TTypPDialog::GetForm() const { return dynamic_cast<TTypPDialog_Form*>(FForm); }

// Fills the form from the output feature, runs the base dialog and writes back only after
// confirmation. Without an area as Input it returns before anything is shown.
void TTypPDialog::DoIt() {
  auto* area = As<TAreaElement>(GetInput());
  TTypPDialog_Form* form = GetForm();
  if (!area) return;
  // With no usable controls the base dialog still runs, but no field is read or written.
  if (!form || !form->ed_LT) {
    TNelpaDialog::DoIt();
    return;
  }
  auto* feature = As<TGeometryElement>(GetOutput());
  setCaptionFor(!feature);
  form->l_Area->SetCaption(areaText(area, 1));
  // One table serves both directions, so a field added here is both loaded and stored. The null
  // control marks Zmena, whose text lives in the memo and needs GetText and SetText instead of a
  // caption.
  const std::vector<std::pair<const char*, TGuiControl*>> fields = {
      {"Vymera", form->ed_Vymera}, {"SLT", form->ed_SLT},
      {"LT", form->ed_LT},         {"TVL", form->ed_TVL},
      {"LES_OBL", form->ed_LO},    {"LO_CAST", form->ed_LOcast},
      {"Udrzba", form->ed_Udrzba}, {"Zmena", nullptr},
      {"PLT", form->ed_PLT},       {"PLT_Nazev", form->ed_PLT_Nazev},
      {"CHS", form->ed_CHS},       {"PCHS", form->ed_PCHS}};
  form->b_Delete->SetEnabled(feature != nullptr);
  if (feature) {
    for (auto [name, control] : fields)
      if (control)
        control->SetCaption(feature->GetPropertyStringByName(name));
      else
        form->ed_Zmena->SetText(feature->GetPropertyStringByName(name));
  } else {
    // For a new area only TVL gets a preset; the other edits keep the text they already hold.
    form->ed_TVL->SetCaption("  -");
  }
  TNelpaDialog::DoIt();
  // Everything that changes data stands below this test, so any result other than 1 leaves the
  // output and its properties as they were.
  if (FResult != 1) return;
  if (!feature) {
    // The feature is made only after confirmation, so a cancelled dialog leaves no half-made
    // object behind.
    feature = new Tgis_LT;
    feature->SetGeometry(area);
  }
  SetOutput(feature);
  for (auto [name, control] : fields)
    feature->SetPropertyStringByName(name,
                                     control ? control->GetCaption() : form->ed_Zmena->GetText());
  // Set on every confirmed run, for edited features as well, so other values of these two
  // properties do not survive an edit.
  feature->SetPropertyStringByName("Barva", "9");
  feature->SetPropertyStringByName("ZNACKA", "1");
}

// --- district ------------------------------------------------------------------------------------

TRevPDialog_Form::TRevPDialog_Form() {
  SetCaption("RevPDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 290, 130);
  PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "Label_Cislo", 4, 6, 60,
               14)
      ->SetCaption("číslo:");
  ed_Cislo = new TGuiSpinEdit;
  PlaceControl(ed_Cislo, window, nullptr, "ed_Cislo", 70, 4, 60, 21);
  // These limits bound the number that DoIt later uses to look for districts.
  ed_Cislo->SetMinValue(0);
  ed_Cislo->SetMaxValue(1000);
  ed_Nazev = labelled(window, "ed_Nazev", "název:", 1);
  b_Delete = deleteButton(this);
}

KUV_IMPLEMENT_CLASS(TRevPDialog, TNelpaDialog, "t_RevPDialog") {
  using T = TRevPDialog;
  KUV_AREA_DIALOG_TEXTS(T);
  // Color is applied only to a district made by the dialog; an existing one keeps its own.
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.String<&T::GetLayerName, &T::SetLayerName>("LayerName");
}

TRevPDialog::TRevPDialog() { TRevPDialog::CreateForm(); }
void TRevPDialog::CreateForm() { bindForm(new TRevPDialog_Form); }
TRevPDialog_Form* TRevPDialog::GetForm() const { return dynamic_cast<TRevPDialog_Form*>(FForm); }

// Besides editing, this keeps district numbers unique within the layer: when the chosen number is
// already used there, the area or the edited district is merged into the district that has it.
void TRevPDialog::DoIt() {
  TRevPDialog_Form* form = GetForm();
  // An output of any class other than Tgis_LS also counts as no district and leads to the path for
  // a new one.
  auto* old = As<Tgis_LS>(GetOutput());
  FNewObject = old == nullptr;
  setCaptionFor(FNewObject);
  if (!form || !form->ed_Cislo) {
    TNelpaDialog::DoIt();
    return;
  }
  form->b_Delete->SetEnabled(old != nullptr);
  if (old) {
    form->ed_Nazev->SetCaption(old->FNazev);
    form->ed_Cislo->SetValue(old->GetCislo());
  }
  TNelpaDialog::DoIt();
  if (FResult != 1) return;
  // Cleared first, so that an empty or failing LayerName cannot leave the layer of an earlier run
  // in use.
  FLayer = nullptr;
  if (!FLayerName.empty()) {
    TCommandLineUse interpreter(new TCommandLine, true);
    // LayerName is run as a script line, not looked up as a name, and its result line is turned
    // into an object. A result that is no TEntity leaves FLayer null.
    interpreter->SetLine(FLayerName);
    interpreter->DoIt();
    FLayer = As<TEntity>(TextToObject(interpreter->GetResultLine()));
  }
  const int32_t number = form->ed_Cislo->GetValue();
  const std::string name = form->ed_Nazev->GetCaption();
  // Finds the first district in the layer with the entered number, passing over the given one.
  // Without a layer it finds nothing, so no merging takes place.
  auto inLayer = [this, number](Tgis_LS* except) -> Tgis_LS* {
    if (TEntity* layer = FLayer)
      for (TElement* e : layer->Elements())
        if (auto* ls = As<Tgis_LS>(e); ls && ls != except && ls->GetCislo() == number) return ls;
    return nullptr;
  };
  Tgis_LS* district = old;
  if (!old) {
    // Entering number 7 when district 7 exists adds the area to that district instead of making a
    // second one.
    district = inLayer(nullptr);
    if (!district) {
      district = new Tgis_LS;
      district->SetCislo(number);
      district->FNazev = name;
      district->FBarva = FColor;
      district->FZnacka = 1;
    }
    if (auto* area = As<TGeometry>(GetInput())) district->AddGeometry(area);
  } else if (old->GetCislo() != number) {
    // Renumbering 5 to 7 while 7 exists moves the geometry of 5 to 7 and frees 5; when 7 is
    // unused, 5 simply takes the new number.
    if (Tgis_LS* other = inLayer(old)) {
      if (TGeometry* geometry = old->GetGeometry()) {
        other->AddGeometry(geometry);
        old->FreeElement(geometry);
      }
      // FLayer cannot be null here, because inLayer returns districts from it alone. After this
      // call old must not be touched, hence the switch of district to the other one.
      FLayer->FreeElement(old);
      district = other;
    } else {
      old->SetCislo(number);
    }
  }
  // Applies to all paths, so a district that absorbed another also takes the entered name.
  district->FNazev = name;
  SetOutput(district);
}

// --- water ---------------------------------------------------------------------------------------

TVODPDialog_Form::TVODPDialog_Form() {
  SetCaption("VODPDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 290, 130);
  ed_Name = labelled(window, "ed_Name", "REKA_NADRZ:", 0);
  // The y of 30 equals the label position of row 1 in labelled, which keeps this line in step with
  // the edit above.
  PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "Label_Plocha", 4, 30, 60,
               14)
      ->SetCaption("Plocha:");
  l_Area = PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, "l_Area", 88, 30,
                        100, 14);
  b_Delete = deleteButton(this);
}

KUV_IMPLEMENT_CLASS(TVodPDialog, TNelpaDialog, "t_VodPDialog") {
  using T = TVodPDialog;
  b.Object<TElement, &T::GetBigFrame, &T::SetBigFrame>("BigFrame").Stored(false);
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  b.Integer<&T::GetGroup, &T::SetGroup>("Group");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Integer<&T::GetSymbol, &T::SetSymbol>("Symbol");
  // Names the property that the form's edit reads and writes, so the same dialog can serve
  // different attributes.
  b.String<&T::GetDynamicProp, &T::SetDynamicProp>("DynamicProp");
  KUV_AREA_DIALOG_TEXTS(T);
}

TVodPDialog::TVodPDialog() { TVodPDialog::CreateForm(); }
void TVodPDialog::CreateForm() { bindForm(new TVODPDialog_Form); }
TVODPDialog_Form* TVodPDialog::GetForm() const { return dynamic_cast<TVODPDialog_Form*>(FForm); }

// Works like the typology dialog, but the edited text goes to the feature's property set under the
// name in FDynamicProp, not to the feature itself.
void TVodPDialog::DoIt() {
  auto* area = As<TAreaElement>(GetInput());
  TVODPDialog_Form* form = GetForm();
  if (!area) return;
  TGeometryElement* existing = As<TGeometryElement>(GetOutput());
  auto* feature = As<TDiredAreaElement>(existing);
  if (existing && !feature) return; // only DireD areas are edited
  setCaptionFor(!feature);
  if (!form || !form->ed_Name) {
    TNelpaDialog::DoIt();
    return;
  }
  // Shown in hectares, unlike the typology dialog, which shows square metres.
  form->l_Area->SetCaption(areaText(area, 10000));
  form->b_Delete->SetEnabled(feature != nullptr);
  if (feature) {
    TElement* props = feature->GetProperties();
    form->ed_Name->SetCaption(props ? props->GetPropertyStringByName(FDynamicProp) : std::string());
  }
  TNelpaDialog::DoIt();
  if (FResult != 1) return;
  if (!feature) {
    feature = new TDiredAreaElement;
    feature->SetGeometry(area);
    // The three settings are narrowed to 16 bits, so they must lie between -32768 and 32767. They
    // are applied to new features only.
    feature->FDruh = static_cast<int16_t>(FGroup);
    feature->FBarva = static_cast<int16_t>(FColor);
    feature->FZnacka = static_cast<int16_t>(FSymbol);
  }
  // An existing feature may also lack a property set. Without this step the null test below would
  // skip the write and the entered name would be lost.
  if (feature->GetNoProperties())
    feature->SetProperties(CreateElementByClassName("TDynamicProperties"));
  SetOutput(feature);
  if (TElement* props = feature->GetProperties())
    props->SetPropertyStringByName(FDynamicProp, form->ed_Name->GetCaption());
}

void RegisterAreaDialogClasses() {
  // The flag lets several callers ask for registration while the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTypPDialog::StaticClass());
  RegisterElementClass(&TRevPDialog::StaticClass());
  RegisterElementClass(&TVodPDialog::StaticClass());
}

} // namespace kuv
