// The multi-parallel line dialog and editor.
#include "editing/multi_parallel.h"

#include "drawing/input_events.h"
#include "editing/node_editor.h"
#include "editing/snapping.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/object.h"
#include "model/property_access.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/script_controls.h"
#include "symbology/offset_line.h"

#include <cmath>
#include <utility>

namespace kuv {

namespace {

// --- the kind catalogue, by class and property name ----------------------------------------------

// The first kind catalogue among the object model's elements; nil without one.
TElement* mplKindCatalogue() {
  TWorld* world = World();
  // The class is looked up by its registered name, so there is no compile-time tie to the
  // catalogue. If it is not registered, callers get null and work without kinds.
  const TClass* cls = GetRegisteredClass("TDiredDruhy");
  if (!world || !cls) return nullptr;
  return world->GetObjectModel()->FindElementClass(cls);
}

// The catalogue's line kinds (its collection "L").
TEntity* mplLineKinds(TElement* catalogue) {
  return catalogue ? As<TEntity>(GetPropObjectByName(catalogue, "L")) : nullptr;
}

// The first line kind of that code; nil for none.
TElement* mplFindLineKind(TElement* catalogue, int32_t code) {
  // Empty entries and elements of other classes are passed over before the code is read. When two
  // kinds share a code, the earlier one wins.
  TEntity* kinds = mplLineKinds(catalogue);
  if (!kinds) return nullptr;
  for (TElement* kind : kinds->Elements())
    if (kind && InheritsFromRegistered(kind, "TDiredDruh") &&
        kind->GetPropertyLongIntByName("KOD") == code)
      return kind;
  return nullptr;
}

// The entry of a kind: its name and its code in brackets; a code that the
// catalogue lacks shows the code alone.
std::string mplKindEntryText(TElement* kind, int32_t code) {
  // A kind named Fence with code 101 gives "Fence[101]", and an unknown code 101 gives "[101]".
  return (kind ? kind->GetName() : std::string()) + "[" + std::to_string(code) + "]";
}

// Appends the entry of a code with its kind attached (none for an unknown code).
void mplAppendKind(TGuiItemComboBox* combo, std::vector<int32_t>& shown, TElement* catalogue,
                   int32_t code) {
  // The combo and the list of codes grow together, so entry i of the combo always belongs to
  // shown[i]. mplChosenKind depends on this to find the code of an entry that has no kind, whose
  // item data is 0.
  TElement* kind = mplFindLineKind(catalogue, code);
  combo->AddItem(mplKindEntryText(kind, code), kind ? ItemDataOfElement(kind) : 0);
  shown.push_back(code);
}

// The kind code, colour and symbol of the chosen entry; false without a choice.
bool mplChosenKind(TGuiItemComboBox* combo, const std::vector<int32_t>& shown, int32_t& group,
                   int32_t& color, int32_t& symbol) {
  const int32_t index = combo->GetItemIndex();
  // The index is checked against the code list as well as the combo, so a shorter list cannot be
  // read past its end. The test for a negative index comes first, which makes the cast valid.
  if (index < 0 || index >= combo->Count() || static_cast<size_t>(index) >= shown.size())
    return false;
  // A known kind supplies all three values. For an unknown code only the group is set, and the
  // caller's colour and symbol keep what they held.
  if (TElement* kind = ElementOfItemData(combo->ItemData(index))) {
    group = kind->GetPropertyLongIntByName("KOD");
    color = kind->GetPropertyLongIntByName("Barva");
    symbol = kind->GetPropertyLongIntByName("Znacka");
  } else {
    group = shown[static_cast<size_t>(index)];
  }
  return true;
}

// Codes 1, 5 and 12 give "1,5,12", and an empty list gives an empty text.
std::string mplJoinIntegers(TIntegerListElement* list) {
  std::string text;
  for (int i = 0; i < list->Count(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(list->GetInteger(i));
  }
  return text;
}

// Returns the control with its own type, so combos and spin edits can be stored without a cast. An
// empty caption is not set, which leaves the control's own in place.
template <class T>
T* mplPlaceControl(T* control, TGuiForm* window, TGuiControl* parent, const std::string& name,
                   const std::string& caption, int32_t left, int32_t top, int32_t width,
                   int32_t height) {
  PlaceControl(control, window, parent, name, left, top, width, height);
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

TGuiControl* mplPlaceKind(TGuiForm* window, TGuiControl* parent, TGuiControlKind kind,
                          const std::string& name, const std::string& caption, int32_t left,
                          int32_t top, int32_t width, int32_t height) {
  return mplPlaceControl(new TGuiControl(kind), window, parent, name, caption, left, top, width,
                         height);
}

// Chooses the entry of `to` with the index chosen in `from`, when `to` has it.
void mplAlignCombo(TGuiItemComboBox* from, TGuiItemComboBox* to) {
  if (!from || !to) return;
  const int32_t index = from->GetItemIndex();
  // The comparison of the two indexes ends the exchange. Each combo's change handler aligns the
  // other one, so without it they could go on answering each other if setting an index raises the
  // change event.
  if (index >= 0 && index < to->Count() && to->GetItemIndex() != index) to->SetItemIndex(index);
}

} // namespace

// --- TMultiParalelLineDialog_Form ----------------------------------------------------------------

TMultiParalelLineDialog_Form::TMultiParalelLineDialog_Form() {
  SetCaption("MultiParalelLineDialog_Form");
  TGuiForm* window = Window();
  // With no window none of the controls is created. DoIt tests for this through ComboDruh before
  // it touches any of them.
  if (!window) return;
  // The position is kept and only the size is set. The panels are stacked by fixed numbers: the
  // kind panel covers 38 to 78, the group 78 to 140, the distance 140 to 192, snapping 192 to 282,
  // and the buttons 285 to 479. A change in one height means moving all that follows.
  window->SetBounds(window->GetLeft(), window->GetTop(), 118, 479);
  using K = TGuiControlKind;
  // The kind of the central line.
  TGuiControl* panel2 = mplPlaceKind(window, nullptr, K::Panel, "Panel2", "", 0, 38, 118, 40);
  FPanel2 = panel2;
  Fl_1 = mplPlaceKind(window, panel2, K::Label, "l_1", "Osová linie:", 4, 2, 110, 14);
  FComboDruh =
      mplPlaceControl(new TGuiItemComboBox, window, panel2, "ComboDruh", "", 4, 17, 110, 21);
  FComboDruh->SetHint("Druh linie");
  // The kind of the satellite lines and the accuracy.
  TGuiControl* group = mplPlaceKind(window, nullptr, K::Panel, "GroupPanel", "", 0, 78, 118, 62);
  FGroupPanel = group;
  Fl_2 = mplPlaceKind(window, group, K::Label, "l_2", "Satelitní linie:", 4, 2, 110, 14);
  FComboDruh1 =
      mplPlaceControl(new TGuiItemComboBox, window, group, "ComboDruh1", "", 4, 17, 110, 21);
  FComboDruh1->SetHint("Druh linie");
  FLabel4 = mplPlaceKind(window, group, K::Label, "Label4", "Atr.původu:", 4, 42, 60, 14);
  Fed_AtrPuv = mplPlaceControl(new TGuiSpinEdit, window, group, "ed_AtrPuv", "", 66, 39, 48, 21);
  Fed_AtrPuv->SetHint("Atribut původu (přesnost) linie");
  // The spin edit accepts an accuracy from 0 to 10.
  Fed_AtrPuv->SetMinValue(0);
  Fed_AtrPuv->SetMaxValue(10);
  // The distance and the arc step.
  TGuiControl* panel3 = mplPlaceKind(window, nullptr, K::Panel, "Panel3", "", 0, 140, 118, 52);
  FPanel3 = panel3;
  FLabel5 = mplPlaceKind(window, panel3, K::Label, "Label5", "Vzdálenost", 4, 1, 68, 13);
  FLabel6 = mplPlaceKind(window, panel3, K::Label, "Label6", "paralelky(m)", 4, 13, 68, 13);
  Fed_Distance = mplPlaceKind(window, panel3, K::Edit, "ed_Distance", "", 74, 3, 40, 21);
  Fcb_ArcStep = mplPlaceKind(window, panel3, K::CheckBox, "cb_ArcStep", "", 4, 30, 14, 17);
  Fl_ArcStep1 =
      mplPlaceKind(window, panel3, K::Label, "l_ArcStep1", "Krok oblouku", 20, 27, 54, 13);
  Fl_ArcStep2 =
      mplPlaceKind(window, panel3, K::Label, "l_ArcStep2", "v % vzd. linií", 20, 39, 54, 13);
  Fed_ArcStep = mplPlaceKind(window, panel3, K::Edit, "ed_ArcStep", "5", 74, 28, 40, 21);
  SetChecked(*Fcb_ArcStep.Get(), true);
  // The line dialog's snapping section and buttons below.
  SnapPanel()->SetBounds(0, 192, 118, 90);
  Panel1()->SetBounds(0, 285, 118, 194);

  FComboDruh->OnChange = [this] { ComboDruhChange(); };
  FComboDruh1->OnChange = [this] { ComboDruh1Change(); };
  SetOnClick(*Fcb_ArcStep.Get(), [this] { cb_ArcStepClick(); });
}

// The two lists are read as pairs by position: choosing the third central kind also chooses the
// third satellite kind, and the other way round. Lists of unequal length leave the shorter one
// unchanged when it has no such entry.
void TMultiParalelLineDialog_Form::ComboDruhChange() { mplAlignCombo(ComboDruh(), ComboDruh1()); }

void TMultiParalelLineDialog_Form::ComboDruh1Change() { mplAlignCombo(ComboDruh1(), ComboDruh()); }

void TMultiParalelLineDialog_Form::cb_ArcStepClick() {
  if (!cb_ArcStep()) return;
  // Switching the step off just disables its field and captions. The number stays in the field and
  // DoIt still reads it back.
  const bool on = GetChecked(*cb_ArcStep());
  for (TGuiControl* c : {ed_ArcStep(), l_ArcStep1(), l_ArcStep2()}) c->SetEnabled(on);
}

// --- TMultiParalelLineDialog ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiParalelLineDialog, TLineDialog, "t_LineDialog") {
  using T = TMultiParalelLineDialog;
  // The editor's ExecuteDialog fills and reads most of these by name, so the names must match
  // those that TMultiParalelLineEditor publishes. The two kind lists belong to the dialog alone
  // and travel as comma-separated codes.
  b.String<&T::GetDruhyList, &T::SetDruhyList>("DruhyList");
  b.String<&T::GetDruhy1List, &T::SetDruhy1List>("Druhy1List");
  b.Float<&T::GetDistance, &T::SetDistance>("Distance");
  b.Integer<&T::GetCentralLineGroup, &T::SetCentralLineGroup>("CentralLineGroup");
  b.Integer<&T::GetCentralLineColor, &T::SetCentralLineColor>("CentralLineColor");
  b.Integer<&T::GetCentralLineSymbol, &T::SetCentralLineSymbol>("CentralLineSymbol");
  b.Integer<&T::GetSatelitLineGroup, &T::SetSatelitLineGroup>("SatelitLineGroup");
  b.Integer<&T::GetSatelitLineColor, &T::SetSatelitLineColor>("SatelitLineColor");
  b.Integer<&T::GetSatelitLineSymbol, &T::SetSatelitLineSymbol>("SatelitLineSymbol");
  b.Integer<&T::GetAtrPuv, &T::SetAtrPuv>("AtrPuv");
  b.Float<&T::GetArcStep, &T::SetArcStep>("ArcStep");
  b.Boolean<&T::GetUseArcStep, &T::SetUseArcStep>("UseArcStep");
}

TMultiParalelLineDialog::TMultiParalelLineDialog() : TLineDialog(TNoForm{}) {
  TMultiParalelLineDialog::CreateForm();
}

void TMultiParalelLineDialog::CreateForm() {
  auto* form = new TMultiParalelLineDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The form may exist without a window, and then there is no show event to hook.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

TMultiParalelLineDialog_Form* TMultiParalelLineDialog::GetMPLForm() const {
  // The checked cast gives null both when the form is gone and when it is of another class, so a
  // single test covers both cases.
  return dynamic_cast<TMultiParalelLineDialog_Form*>(FForm);
}

// The references are cleared when a list leaves the dialog. Without this GetDruhy or GetDruhy1
// would go on using the removed list and not create a new one.
void TMultiParalelLineDialog::ForgetChild(TElement* child) {
  TLineDialog::ForgetChild(child);
  if (!child) return;
  if (child == FDruhy.Get()) FDruhy = nullptr;
  if (child == FDruhy1.Get()) FDruhy1 = nullptr;
}

// The list is created on first use and added as a child of the dialog, while FDruhy merely refers
// to it. The result is therefore never null.
TIntegerListElement* TMultiParalelLineDialog::GetDruhy() {
  if (TIntegerListElement* list = FDruhy) return list;
  auto* list = new TIntegerListElement;
  AddElement(list);
  FDruhy = list;
  return list;
}

TIntegerListElement* TMultiParalelLineDialog::GetDruhy1() {
  if (TIntegerListElement* list = FDruhy1) return list;
  auto* list = new TIntegerListElement;
  AddElement(list);
  FDruhy1 = list;
  return list;
}

std::string TMultiParalelLineDialog::GetDruhyList() { return mplJoinIntegers(GetDruhy()); }

std::string TMultiParalelLineDialog::GetDruhy1List() { return mplJoinIntegers(GetDruhy1()); }

void TMultiParalelLineDialog::fillCombo(TGuiItemComboBox* combo, TIntegerListElement* codes,
                                        std::vector<int32_t>& shown) {
  TElement* catalogue = mplKindCatalogue();
  // Without a catalogue or a combo nothing is cleared, so the entries and the shown codes still
  // match each other. The codes themselves are already kept in the list element.
  if (!catalogue || !combo) return;
  combo->Clear();
  shown.clear();
  for (int i = 0; i < codes->Count(); ++i)
    mplAppendKind(combo, shown, catalogue, codes->GetInteger(i));
}

void TMultiParalelLineDialog::SetDruhyList(const std::string& value) {
  GetDruhy()->SetValuesString(value);
  TMultiParalelLineDialog_Form* form = GetMPLForm();
  fillCombo(form ? form->ComboDruh() : nullptr, GetDruhy(), FShownCodes);
}

void TMultiParalelLineDialog::SetDruhy1List(const std::string& value) {
  GetDruhy1()->SetValuesString(value);
  TMultiParalelLineDialog_Form* form = GetMPLForm();
  fillCombo(form ? form->ComboDruh1() : nullptr, GetDruhy1(), FShownCodes1);
}

// Works in three steps: the settings are put into the controls, the base class runs the form, and
// the controls are read back if the answer was one that accepts them. The fields are thus
// unchanged when the user backs out.
void TMultiParalelLineDialog::DoIt() {
  SetOutput(GetInput());
  TMultiParalelLineDialog_Form* form = GetMPLForm();
  // One combo stands for all controls here, since the form's constructor creates either all of
  // them or none.
  const bool controls = form && form->ComboDruh();
  TElement* catalogue = mplKindCatalogue();
  if (controls) {
    TGuiItemComboBox* combo = form->ComboDruh();
    if (catalogue) {
      if (TElement* central = mplFindLineKind(catalogue, FCentralLineGroup)) {
        // Entries are compared by the attached kind and not by their text, so two kinds with the
        // same name are told apart.
        const uint64_t data = ItemDataOfElement(central);
        int32_t index = -1;
        for (int32_t i = 0; i < combo->Count() && index < 0; ++i)
          if (combo->ItemData(i) == data) index = i;
        if (index < 0) {
          // A central kind not offered yet: one entry more in each list.
          mplAppendKind(combo, FShownCodes, catalogue, FCentralLineGroup);
          // Both lists must grow by one, or the pairing by position would be lost. With five
          // entries in each, the new pair gets index 5 in both, and that index is then chosen.
          mplAppendKind(form->ComboDruh1(), FShownCodes1, catalogue, FSatelitLineGroup);
          index = combo->Count() - 1;
        }
        combo->SetItemIndex(index);
      }
    }
    form->ed_AtrPuv()->SetValue(FAtrPuv);
    // Number and text are converted through the property in both directions, here and after the
    // modal loop, so the field shows the same notation that is read back.
    form->ed_Distance()->SetCaption(GetPropertyStringByName("Distance"));
    form->ed_ArcStep()->SetCaption(GetPropertyStringByName("ArcStep"));
    SetChecked(*form->cb_ArcStep(), FUseArcStep);
    // Called directly so that the step's field and captions match the box even if setting its
    // state raises no click.
    form->cb_ArcStepClick();
    // If no central kind was found the first entry is taken, and the next call brings the
    // satellite list to the same position.
    if (combo->GetItemIndex() < 0) combo->SetItemIndex(0);
    form->ComboDruhChange();
    form->b_Continue()->SetVisible(true);
  }
  TLineDialog::DoIt();
  // Results 1 and 3 to 6 accept the settings; any other, such as 0 or 2, leaves them as they were.
  // The editor applies the same test to GetResult, so keep the two in step.
  if (FResult != 1 && (FResult < 3 || FResult > 6)) return;
  // The form may have gone with the modal loop.
  form = GetMPLForm();
  if (!form || !form->ComboDruh()) return;
  // Without a catalogue the combos were not filled, so the kind fields keep the values they were
  // given.
  if (mplKindCatalogue()) {
    mplChosenKind(form->ComboDruh(), FShownCodes, FCentralLineGroup, FCentralLineColor,
                  FCentralLineSymbol);
    mplChosenKind(form->ComboDruh1(), FShownCodes1, FSatelitLineGroup, FSatelitLineColor,
                  FSatelitLineSymbol);
  }
  FAtrPuv = form->ed_AtrPuv()->GetValue();
  SetPropertyStringByName("Distance", form->ed_Distance()->GetCaption());
  SetPropertyStringByName("ArcStep", form->ed_ArcStep()->GetCaption());
  FUseArcStep = GetChecked(*form->cb_ArcStep());
}

// --- TMultiParalelLineEditor ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiParalelLineEditor, TPolyLineEditorNoFrame, "t_GraphicEditors") {
  using T = TMultiParalelLineEditor;
  b.String<&T::GetLevel1Name, &T::SetLevel1Name>("Level1Name");
  b.Float<&T::GetDistance, &T::SetDistance>("Distance");
  b.Integer<&T::GetCentralLineGroup, &T::SetCentralLineGroup>("CentralLineGroup");
  b.Integer<&T::GetCentralLineColor, &T::SetCentralLineColor>("CentralLineColor");
  b.Integer<&T::GetCentralLineSymbol, &T::SetCentralLineSymbol>("CentralLineSymbol");
  b.Integer<&T::GetSatelitLineGroup, &T::SetSatelitLineGroup>("SatelitLineGroup");
  b.Integer<&T::GetSatelitLineColor, &T::SetSatelitLineColor>("SatelitLineColor");
  b.Integer<&T::GetSatelitLineSymbol, &T::SetSatelitLineSymbol>("SatelitLineSymbol");
  b.Integer<&T::GetAtrPuv, &T::SetAtrPuv>("AtrPuv");
  b.Boolean<&T::GetSimpleParalel, &T::SetSimpleParalel>("SimpleParalel");
  b.Boolean<&T::GetUseArcStep, &T::SetUseArcStep>("UseArcStep");
  b.Float<&T::GetArcStep, &T::SetArcStep>("ArcStep");
}

TMultiParalelLineEditor::TMultiParalelLineEditor() = default;

TMultiParalelLineEditor::~TMultiParalelLineEditor() = default;

void TMultiParalelLineEditor::RegisterCursors() { TPolyLineEditorNoFrame::RegisterCursors(); }

void TMultiParalelLineEditor::On_Activate() { TPolyLineEditorNoFrame::On_Activate(); }

// Clears the reference when the second tree leaves the editor, so that no later store adds lines
// to a removed tree.
void TMultiParalelLineEditor::ForgetChild(TElement* child) {
  TPolyLineEditorNoFrame::ForgetChild(child);
  if (child && child == FLevelQT1.Get()) FLevelQT1 = nullptr;
}

void TMultiParalelLineEditor::SetLevel1Name(const std::string& value) {
  FLevel1Name = value;
  // The level is resolved here, at the time of naming. An empty name means no second level, and
  // the reset flag below lets a missing level be reported once for each name that is set.
  FLevel1 = FLevel1Name.empty() ? nullptr : FindLevel(FLevel1Name);
  FNoLevel1Reported = false;
}

void TMultiParalelLineEditor::SetLevelQT1(TRectEntityQTree* value) {
  // The exchange works on a local pointer and the field is set last. If the old tree is forgotten
  // on the way, ForgetChild clears the field, and the assignment afterwards makes the new value
  // stand.
  TElement* present = FLevelQT1.Get();
  ExchangeFieldElement(present, value);
  FLevelQT1 = value;
}

// The step is a percentage of the line distance. A value of 0 or less, such as -3, becomes 5 and
// switches the step off; 150 becomes 99 and leaves the switch alone; 0.5 is kept.
void TMultiParalelLineEditor::ClampArcStep() {
  if (FArcStep <= 0) {
    FArcStep = 5;
    FUseArcStep = false;
  } else if (FArcStep > 99) {
    FArcStep = 99;
  }
}

void TMultiParalelLineEditor::PrepareQTree() {
  SetLevelName(GetLevelName());
  TEntity* level = GetLevel();
  if (!level) return;
  StartProgress("Příprava vrstev...", 0, 100);
  try {
    auto* tree = new TRectEntityQTree;
    tree->SetName("LEVEL QT");
    setLevelQT(tree);
    FillTreeFrom(tree, level);
    // Snapping searches the same tree as the editor, so lines that StoreObject adds to it later
    // can be snapped to as well.
    if (TPointLineSnapTool* snap = FSnapTool) snap->SetFrameQT(tree);
    if (TEntity* level1 = FLevel1) {
      auto* tree1 = new TRectEntityQTree;
      tree1->SetName("LEVEL1 QT");
      // The tree is handed to the editor before it is filled, so an exception during filling does
      // not leave it without a holder.
      SetLevelQT1(tree1);
      FillTreeFrom(tree1, level1);
    } else {
      // Drops a tree from an earlier second level, which StoreObject would otherwise still add to.
      SetLevelQT1(nullptr);
    }
  } catch (...) {
    // The progress display is closed on failure too, and then the exception goes on to the caller.
    EndProgress();
    throw;
  }
  EndProgress();
}

// --- offsets and preview -------------------------------------------------------------------------

std::vector<TDoubleCoord> TMultiParalelLineEditor::OffsetOf(double distance, bool right) {
  TPolyElement* line = GetPolyElement();
  // A side needs at least one segment. The empty result draws nothing in the preview.
  if (!line || line->GetCoordsCount() < 2) return {};
  // A step of 0 is what stands for "no arc step" here. Preview and storing both take their
  // vertices from this method, so the stored line matches the one that was shown.
  return TParalel::ParalelniBody(VrcholyEntity(line), distance, right, FUseArcStep ? FArcStep : 0);
}

// The picture depends on the line, the distance, the side and the arc step. Code that changes one
// of them must call this once before the change, to erase, and once after it, to draw.
void TMultiParalelLineEditor::XORDraw() {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  TPolyLineEditor::XORDraw();
  TDevice* device = GetDevice();
  if (device && line->GetCoordsCount() >= 2) {
    auto draw = [device](const std::vector<TDoubleCoord>& points) {
      for (size_t i = 0; i < points.size(); ++i)
        i == 0 ? device->MoveTo(points[i].X, points[i].Y)
               : device->LineTo(points[i].X, points[i].Y);
    };
    // A new line shows a parallel on both sides. For a picked line there is just the chosen side,
    // with a second parallel at twice the distance unless SimpleParalel is set: a distance of 3
    // gives lines at 3 and 6.
    if (GetNewObject()) {
      draw(OffsetOf(FDistance, true));
      draw(OffsetOf(FDistance, false));
    } else {
      draw(OffsetOf(FDistance, FRSide));
      if (!FSimpleParalel) draw(OffsetOf(2 * FDistance, FRSide));
    }
  }
  PostMsgToOwners(tm_RePaint, nullptr, false);
}

// --- mouse ---------------------------------------------------------------------------------------

void TMultiParalelLineEditor::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  TPolyElement* line = GetPolyElement();
  // The choice of side belongs to the setup state, after a line has been picked. In every other
  // state the base editor handles the movement.
  if (FEditorStatus != gesSetup || !line)
    return TPolyLineEditorNoFrame::On_tm_MouseMove(message, handled);
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  setActFromPixel(mouse->GetX(), mouse->GetY());
  const double px = FActX, py = FActY;
  const double tolerance = 0.0001;
  double best = 1e30;
  bool found = false, right = false;
  // Looks for the segment nearest to the mouse and takes the side from it. For a segment from
  // (0,0) to (10,0) and a mouse at (4,-3), t is 0.4, the foot is (4,0) and the distance 3. The
  // cross product is 10 * -3 = -30, which is below 0, so the mouse is on the right.
  for (int i = 0; i + 1 < line->GetCoordsCount(); ++i) {
    const double ax = line->GetX(i), ay = line->GetY(i);
    const double bx = line->GetX(i + 1), by = line->GetY(i + 1);
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // Two equal neighbouring vertices give no direction and would lead to a division by zero.
    if (length2 <= 0) continue;
    // The foot of the perpendicular from the mouse, on the segment's box.
    const double t = ((px - ax) * dx + (py - ay) * dy) / length2;
    const double fx = ax + t * dx, fy = ay + t * dy;
    // A foot beyond the ends of the segment does not count. The tolerance is needed for horizontal
    // and vertical segments, whose box has no width in one direction, so that a tiny rounding
    // error would reject every foot.
    if (fx < std::min(ax, bx) - tolerance || fx > std::max(ax, bx) + tolerance ||
        fy < std::min(ay, by) - tolerance || fy > std::max(ay, by) + tolerance)
      continue;
    const double distance = std::hypot(px - fx, py - fy);
    // With equal distances the earlier segment keeps its place.
    if (distance < best) {
      best = distance;
      found = true;
      right = dx * (py - ay) - dy * (px - ax) < 0;
    }
  }
  // Where no segment has a foot, for example outside a corner, the last side stays. An unchanged
  // side needs no redrawing, which also avoids flicker.
  if (!found || right == FRSide) return;
  // Erase with the old side, change it, then draw the new one.
  XORDraw();
  FRSide = right;
  XORDraw();
}

void TMultiParalelLineEditor::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus != gesSetup) return TPolyLineEditorNoFrame::On_tm_MouseDown(message, handled);
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // Remembered because ExecuteDialog opens the dialog at this position.
  FMouseX = mouse->GetX();
  FMouseY = mouse->GetY();
  if (mouse->GetButton() == mbRight) ExecuteDialog();
}

void TMultiParalelLineEditor::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  if (GetZeroActivity()) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (FEditorStatus == gesSelect) {
    // The finder may return a feature that holds a line as its geometry, or a line itself.
    // Anything else ends here, and the editor stays in the select state.
    TElement* found = GetQTFinder()->GetOutput();
    TPolyElement* line = nullptr;
    if (auto* feature = As<TGeometryElement>(found))
      line = As<TPolyElement>(feature->GetGeometry());
    else
      line = As<TPolyElement>(found);
    if (!line) return;
    if (mouse) {
      FMouseX = mouse->GetX();
      FMouseY = mouse->GetY();
    }
    SetHighActivity(true);
    SetInput(found);
    if (auto* feature = As<TGeometryElement>(found))
      SetGElement(feature);
    else
      SetPolyElement(line);
    // The copy is made before editing starts, so it holds the line as it was picked.
    SetPolyElementBackUp(As<TPolyElement>(CreateObjectCopy()));
    StartEditing();
    ProcessMessages();
    // Set after StartEditing and the pending messages, so that setup is the state that remains.
    // From here on the mouse chooses the side, and the preview is drawn for the first time.
    FEditorStatus = gesSetup;
    XORDraw();
  } else if (FEditorStatus == gesSetup) {
    // The release of the right button is left out because its press has already opened the dialog.
    // The release of another button accepts the side and stores.
    if (!mouse || mouse->GetButton() != mbRight) StoreObject();
  }
}

// --- dialog --------------------------------------------------------------------------------------

void TMultiParalelLineEditor::ExecuteDialog() {
  TNelpaDialog* dialog = FDialog;
  if (!dialog) return;
  // Read once at the start, since the dialog and the steps after it may change the editor's state
  // before the switch below needs the answer.
  const bool newLine = GetNewObject();
  dialog->SetInput(GetPolyElement());
  dialog->SetCaption("Para");
  dialog->SetLeft(FMouseX);
  dialog->SetTop(FMouseY);
  dialog->SetPropertyStringByName("SnapTool", ObjectToText(FSnapTool.Get()));
  // Deleting and changing the geometry are allowed for a line being digitised, but not for a
  // picked line, which serves just as the base for the parallels.
  dialog->SetPropertyStringByName("FreeToDelete", newLine ? "True" : "False");
  dialog->SetPropertyStringByName("FreeToChangeGeometry", newLine ? "True" : "False");
  static const char* const kAttributes[] = {"CentralLineGroup",  "CentralLineColor",
                                            "CentralLineSymbol", "SatelitLineGroup",
                                            "SatelitLineColor",  "SatelitLineSymbol"};
  for (const char* name : kAttributes)
    dialog->SetPropertyLongIntByName(name, GetPropertyLongIntByName(name));
  dialog->SetPropertyStringByName("Distance", GetPropertyStringByName("Distance"));
  dialog->SetPropertyBooleanByName("UseArcStep", FUseArcStep);
  // Done before the step is passed on, so the dialog starts with a value above 0 and not over 99.
  ClampArcStep();
  dialog->SetPropertyStringByName("ArcStep", GetPropertyStringByName("ArcStep"));
  dialog->SetPropertyLongIntByName("AtrPuv", FAtrPuv);
  // The dialog's answer is read from a reference: scripts run by the dialog may free it.
  TElementRef<TNelpaDialog> held(dialog);
  dialog->DoIt();
  dialog = held.Get();
  // A dialog that was freed while it ran counts as result 0 and ends in the default branch.
  const int32_t result = dialog ? dialog->GetResult() : 0;
  if (dialog && (result == 1 || (result >= 3 && result <= 6))) {
    // Only what the dialog publishes is read back: another dialog leaves the settings alone.
    for (const char* name : kAttributes)
      if (dialog->HasPropertyByName(name))
        SetPropertyLongIntByName(name, dialog->GetPropertyLongIntByName(name));
    // The preview is erased here, while distance and arc step still have their old values. It is
    // drawn again after the new step has been limited, so the picture on screen always fits the
    // fields.
    XORDraw();
    for (const char* name : {"Distance", "ArcStep"})
      if (dialog->HasPropertyByName(name))
        SetPropertyStringByName(name, dialog->GetPropertyStringByName(name));
    if (dialog->HasPropertyByName("UseArcStep"))
      FUseArcStep = dialog->GetPropertyBooleanByName("UseArcStep");
    ClampArcStep();
    XORDraw();
    if (dialog->HasPropertyByName("AtrPuv")) FAtrPuv = dialog->GetPropertyLongIntByName("AtrPuv");
  }
  switch (result) {
  case 1:
    StoreObject();
    break;
  case 3:
    TPolyElementEditor::DeleteObject();
    break;
  case 4:
    DeletePoint();
    break;
  case 5:
    CloseObject();
    break;
  // Result 6 needs nothing more: editing goes on with the settings just read.
  case 6:
    break;
  default:
    if (newLine) {
      ConfirmAndStore();
    } else {
      // The preview is erased before the reset, because the reset takes away the line it is
      // computed from.
      XORDraw();
      resetAndActivate();
    }
    break;
  }
}

// --- storing -------------------------------------------------------------------------------------

TGeometryElement* TMultiParalelLineEditor::newLineOn(TPolyElement* line, bool central) {
  // The feature class is created by its registered name. On failure the line has not been touched
  // and stays with the caller; on success it is the geometry of the new feature.
  auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
  if (!feature) return nullptr;
  // Extent and label data are brought up to date before the feature takes the line over.
  line->RecalculateRect();
  line->CalculateLabelProps();
  feature->SetGeometry(line);
  feature->SetPropertyLongIntByName("Druh", central ? FCentralLineGroup : FSatelitLineGroup);
  feature->SetPropertyLongIntByName("Barva", central ? FCentralLineColor : FSatelitLineColor);
  feature->SetPropertyLongIntByName("Znacka", central ? FCentralLineSymbol : FSatelitLineSymbol);
  // The accuracy is shared by the central line and its satellites, unlike kind, colour and symbol.
  feature->SetPropertyLongIntByName("Presnost", FAtrPuv);
  // Stamped as the layer line editor stamps the lines it stores.
  feature->CreateUUID();
  feature->SetTimeStamp(Now());
  feature->SetUID(World() ? World()->GetUID() : std::string());
  return feature;
}

TGeometryElement* TMultiParalelLineEditor::newLine(const std::vector<TDoubleCoord>& vertices,
                                                   bool central) {
  auto* line = new TPolyLineElement;
  for (const TDoubleCoord& v : vertices) line->AddXY(v.X, v.Y);
  TGeometryElement* feature = newLineOn(line, central);
  // Without a feature nothing else holds the new polyline, so it is freed here.
  if (!feature) FreeElement(line);
  return feature;
}

void TMultiParalelLineEditor::putInto(TEntity* layer, TGeometryElement* feature) {
  if (!layer || !feature) return;
  // A layer that keeps an extent must be told to enlarge it, while any other layer simply takes
  // the element.
  if (auto* rect = As<TRectEntity>(layer))
    rect->AddAndUpdateRect(feature);
  else
    layer->AddElement(feature);
}

void TMultiParalelLineEditor::reportNoLevel1() {
  // StoreObject asks for this report on every store, so the flag keeps the protocol to one entry
  // until Level1Name is set again.
  if (FNoLevel1Reported) return;
  FNoLevel1Reported = true;
  PostTextMsg(tm_AddToProtocol,
              GetName() + ": chybí hladina Level1 (" + FLevel1Name +
                  "), linie do ní patřící se nevytvářejí",
              nullptr);
}

// Drops the line, its feature and the backup, then activates the editor afresh for the next line.
// Storing and backing out of the dialog both end here, so the preview must be erased before the
// call.
void TMultiParalelLineEditor::resetAndActivate() {
  SetPolyElement(nullptr);
  SetGElement(nullptr);
  SetPolyElementBackUp(nullptr);
  FModified = false;
  On_Activate();
  pumpTwice();
}

// Stores by one of two ways. A new line becomes the central line on the level, with a satellite on
// each side going to Level1. A picked line gets its parallels on the chosen side. With fewer than
// two vertices nothing is stored, and the editor is just reset.
void TMultiParalelLineEditor::StoreObject() {
  TPolyElement* line = GetPolyElement();
  if (line && line->GetCoordsCount() > 1) {
    TEntity* level = GetLevel();
    TEntity* level1 = FLevel1;
    if (!level1) reportNoLevel1();
    if (GetNewObject()) {
      // Both offsets are taken, and the preview erased, while the editor still has its line,
      // because OffsetOf and XORDraw read it from there.
      const std::vector<TDoubleCoord> right = OffsetOf(FDistance, true);
      const std::vector<TDoubleCoord> left = OffsetOf(FDistance, false);
      XORDraw();
      // The digitised line itself becomes the central line's geometry.
      TGeometryElement* central = level ? newLineOn(line, true) : nullptr;
      // The line now belongs to the feature, so the editor lets go of it before doing anything
      // else. If no feature was made, the editor keeps it until the reset.
      if (central) SetPolyElement(nullptr);
      TGeometryElement* s1 = level1 ? newLine(right, false) : nullptr;
      TGeometryElement* s2 = level1 ? newLine(left, false) : nullptr;
      if (central) {
        putInto(level, central);
        // The tree is updated along with the layer, so that the next search or snap finds the new
        // line without preparing the trees again.
        if (TRectEntityQTree* tree = GetLevelQT()) tree->SetNextRectEntity(central);
      }
      if (central && FModified) PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      for (TGeometryElement* s : {s1, s2}) {
        if (!s) continue;
        putInto(level1, s);
        if (TRectEntityQTree* tree1 = FLevelQT1) tree1->SetNextRectEntity(s);
      }
      if (FModified) PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      if (FModified && (s1 || s2 || central)) {
        auto* region = new TGeometryElementCollection;
        // The name is a switch and not a label: ClearTopology compares it with "1" to choose the
        // Level1 tree and layer. The other branch uses "2".
        region->SetName("1");
        for (TGeometryElement* s : {s1, s2})
          if (s) region->UpdateRect(s);
        // The satellites lie on either side of the central line, so its own extent is added just
        // when the first satellite is missing.
        if (!s1 && central) region->UpdateRect(central);
        SetPolyElement(nullptr);
        SetGElement(nullptr);
        if (GetTopology()) ClearTopology(level1, s1, region);
        PostMsgToOwners(tm_ReviewByElement, region, true);
      } else if (central) {
        PostMsgToOwners(tm_Review, central, false);
      }
    } else {
      // Here the picked line serves as one border. With a distance of 3 the central line is made
      // at 3 and goes to Level1, and the opposite border at 6 gets the satellite kind and goes to
      // the level. SimpleParalel leaves out the border.
      TGeometryElement* central = level1 ? newLine(OffsetOf(FDistance, FRSide), true) : nullptr;
      TGeometryElement* border =
          FSimpleParalel || !level ? nullptr : newLine(OffsetOf(2 * FDistance, FRSide), false);
      FModified = true;
      if (border) {
        putInto(level, border);
        if (TRectEntityQTree* tree = GetLevelQT()) tree->SetNextRectEntity(border);
        PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      }
      if (central) {
        putInto(level1, central);
        if (TRectEntityQTree* tree1 = FLevelQT1) tree1->SetNextRectEntity(central);
        PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      }
      // Must come before the editor gives up the line, which the preview is computed from.
      XORDraw();
      auto* region = new TGeometryElementCollection;
      region->SetName("2");
      // The picked line counts towards the region, so the region reaches from it to the farthest
      // new line. The border is the outer one, and the central line is needed for the extent only
      // when there is no border.
      line->RecalculateRect();
      region->UpdateRect(line);
      if (border)
        region->UpdateRect(border);
      else if (central)
        region->UpdateRect(central);
      SetPolyElement(nullptr);
      SetGElement(nullptr);
      if (GetTopology()) ClearTopology(level1, central, region);
      PostMsgToOwners(tm_ReviewByElement, region, true);
    }
  }
  // Reached also when nothing could be stored, so the editor is always ready for another line.
  resetAndActivate();
}

void TMultiParalelLineEditor::ClearTopology(TEntity* /*aLevel*/, TRectEntity* /*Rel*/,
                                            TRectEntity* R) {
  if (!R) return;
  // A region named "1" is cleaned against the Level1 tree and layer, any other against those of
  // the first level. Without a prepared tree nothing is done.
  const bool first = R->GetName() == "1";
  TRectEntityQTree* tree = first ? GetLevelQT1() : GetLevelQT();
  TEntity* layer = first ? GetLevel1() : GetLevel();
  if (!tree) return;
  double xmin, ymin, xmax, ymax;
  R->GetExtent(xmin, ymin, xmax, ymax);
  TQTreeWalker walker;
  // Collects the neighbours in the region's extent widened by 1 on each side, so 0 to 10 is
  // searched as -1 to 11. Elements already in the region are not added twice. The search limits
  // were read beforehand, so they do not grow with the region.
  for (TElement* e =
           walker.GetFirstElementForRectangle(tree, xmin - 1, ymin - 1, xmax + 1, ymax + 1, 0);
       e; e = walker.GetNextElement())
    if (R->IndexOf(e) < 0) R->AddAndUpdateRect(e);
  CleanLinesInTree(R, tree, layer);
}

void RegisterMultiParallelClasses() {
  // Later calls do nothing, so the dialog and the editor are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMultiParalelLineDialog::StaticClass());
  RegisterElementClass(&TMultiParalelLineEditor::StaticClass());
}

} // namespace kuv
