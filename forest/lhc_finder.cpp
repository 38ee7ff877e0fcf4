// The finder of forest units and parcels: read-outs under the mouse, cascading lists, finding
// and highlighting in the map window.
#include "forest/lhc_finder.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/parcel_side.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"

namespace kuv {

namespace {

// The number of a list's text; -1 for a text that is not a number.
int32_t numberOr(const TGuiItemComboBox* box, int32_t fallback) {
  // A failed parse gives back whatever fallback the caller chose, not a fixed value: the forest
  // lists and the parcel group pass -1, the cadastral area passes 0. So "12" gives 12, and a text
  // such as "abc" in ed_LS gives -1.
  int32_t value = fallback;
  return TryStrToInt32Text(box->GetText(), value) ? value : fallback;
}

// An entry appended; the edit text stays as it was (the list does not pick one itself).
void addItem(TGuiItemComboBox* box, const std::string& item) {
  const std::string text = box->GetText();
  box->AddItem(item);
  box->SetText(text);
}

// Appends only, so callers clear the list first when they want it replaced. A null list adds
// nothing, which lets callers pass the result of itemsOf or objectProperty without testing it.
void addNames(TGuiItemComboBox* box, TEntity* list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) addItem(box, list->At(i)->GetName());
}

// Empties the list; the edit text stays as it was.
void clearList(TGuiItemComboBox* box) {
  const std::string text = box->GetText();
  box->Clear();
  box->SetText(text);
}

// Clears the list and empties its text.
void clearAndEmpty(TGuiItemComboBox* box) {
  box->Clear();
  box->SetText("");
}

// A unit of a class that holds no items gives null, which the callers take as an empty list.
TEntity* itemsOf(Tgis_ForestUnit* unit) {
  auto* items = As<Tgis_ItemsForestUnit>(unit);
  return items ? items->GetItems() : nullptr;
}

// Cadastre objects are reached by property name, so this file needs none of their class headers. A
// property holding something other than a TEntity comes back as null.
TEntity* objectProperty(const TElement* element, const char* name) {
  return As<TEntity>(GetPropObjectByName(element, name));
}

} // namespace

// --- the frame ---

TLHCFinder_Frame::TLHCFinder_Frame() {
  SetBounds(0, 0, 104, 22);
  But = new TGuiSpeedButton;
  But->SetOwner(this);
  But->SetParentControl(this);
  But->SetBounds(0, 0, 30, 22);
  But->SetCaption("LHC");
  But->SetHint("Hledání porostů a parcel");
  But->SetShowHint(true);
  But->SetFlat(true);
  But->SetGroupIndex(1);
  But->SetAllowAllUp(true);
  // By the time of the click the button already has its new state, so that state is passed
  // straight to SetActive: down opens the form, up closes it.
  But->OnClick = [this] {
    if (auto* tool = As<TLHCFinderFrame>(GetTool())) tool->SetActive(But->GetDown());
  };
}

// --- the tool ---

KUV_IMPLEMENT_CLASS(TLHCFinderFrame, TNelpaFrame, "LHCFinder") {
  using T = TLHCFinderFrame;
  // Setting Active to true while a tool model is being read has no effect, because SetActive
  // returns early then. The other properties are plain values and are taken over at any time.
  b.Boolean<&T::GetActive, &T::SetActive>("Active");
  b.Integer<&T::GetFormLeft, &T::SetFormLeft>("FormLeft");
  b.Integer<&T::GetFormTop, &T::SetFormTop>("FormTop");
  b.Boolean<&T::GetFindByZAK, &T::SetFindByZAK>("FindByZAK");
  b.Boolean<&T::GetPAR, &T::SetPAR>("PAR");
}

TLHCFinderFrame::TLHCFinderFrame() : TNelpaFrame(TNoFrame{}) { TLHCFinderFrame::CreateFrame(); }

// Only the form is deleted here. The selectors were handed over with AddElement and are merely
// referenced by this class.
TLHCFinderFrame::~TLHCFinderFrame() {
  delete FForm;
  FForm = nullptr;
}

void TLHCFinderFrame::CreateFrame() {
  // Without a GUI no frame is made, which is why SetActive tests the frame before touching its
  // button.
  if (!StartGui()) return;
  auto* frame = new TLHCFinder_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

// The cast is unchecked: it relies on CreateFrame putting nothing but a TLHCFinder_Frame into
// FFrame.
TLHCFinder_Frame* TLHCFinderFrame::GetLFFrame() const {
  return static_cast<TLHCFinder_Frame*>(FFrame.Get());
}

// The selector is made at the first call and takes its frame class from FFindByZAK as it stands
// then. Later changes reach it through SetFindByZAK, so the two places must name the same pair of
// classes.
TForestModelSelector* TLHCFinderFrame::GetFMSelector() {
  if (!FFMSelector) {
    auto* selector = new TForestModelSelector;
    selector->SetFrameClassName(FFindByZAK ? "Tgis_Porost" : "Tgis_PorostniSkupina");
    AddElement(selector);
    FFMSelector = selector;
  }
  return FFMSelector.Get();
}

TFrameSelector* TLHCFinderFrame::GetPMSelector() {
  // A failed attempt is not remembered: while there is no parcel side, or it gives no fitting
  // selector, each call returns null and the next one tries again. Callers must therefore test the
  // result.
  if (!FPMSelector)
    if (TParcelSide* side = ParcelSide())
      if (auto* selector = As<TFrameSelector>(side->NewParcelModelSelector())) {
        selector->SetPropertyBooleanByName("SelectByParcely", true);
        AddElement(selector);
        FPMSelector = selector;
      }
  return FPMSelector.Get();
}

// The flag is kept even when no selector exists yet, since GetFMSelector reads it on creation.
void TLHCFinderFrame::SetFindByZAK(bool value) {
  FFindByZAK = value;
  if (TForestModelSelector* selector = FFMSelector.Get())
    selector->SetFrameClassName(value ? "Tgis_Porost" : "Tgis_PorostniSkupina");
}

void TLHCFinderFrame::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_Hide) on_tm_Hide(message, handled);
}

void TLHCFinderFrame::on_tm_Hide(TNelpaMessage*& message, bool& handled) {
  // A tm_Hide sent by another element is left unhandled, so that only the finder's own form can
  // close the finder.
  if (message->GetSender() != this) return;
  handled = true;
  SetActive(false);
}

// Showing and hiding both go through here. Hiding saves the window position, deletes the form and
// lets the button up; it does no harm when the form is already gone. Showing reuses an existing
// form, and in either case looks up both models again and refills the top lists.
void TLHCFinderFrame::SetActive(bool value) {
  TLHCFinder_Frame* frame = GetLFFrame();
  if (!value) {
    if (FForm) {
      // The position has to be read before the delete, as the window goes with the form. The next
      // showing puts it back.
      if (TGuiForm* window = FForm->Window()) {
        FFormLeft = window->GetLeft();
        FFormTop = window->GetTop();
      }
      delete FForm;
      FForm = nullptr;
    }
    if (frame) frame->But->SetDown(false);
    return;
  }
  // A tool model being read does not open the window.
  if (IsLoadUnderWay() || !StartGui()) return;
  if (!FForm) FForm = new TLHCFinder_Form;
  FPAR = false;
  TGuiForm* window = FForm->Window();
  // Only the position is restored; width and height stay as the form set them.
  if (window) window->SetBounds(FFormLeft, FFormTop, window->GetWidth(), window->GetHeight());
  // The form's handlers reach the finder through this link, and without it they do nothing.
  FForm->SetTool(this);
  if (window) window->SetVisible(true);
  if (frame) frame->But->SetDown(true);

  TForestModelSelector* forest = GetFMSelector();
  forest->FindInput();
  Tgis_ForestModel* model = forest->GetForestModel();
  // The units are brought up to date before SetForestModel copies their names into the list, as
  // the list does not follow later changes by itself.
  if (model) model->UpdateAllUnits();
  FForm->SetForestModel(model);
  TEntity* parcels = nullptr;
  if (TFrameSelector* selector = GetPMSelector()) {
    selector->SetPropertyBooleanByName("SelectByParcely", true);
    selector->FindInput();
    parcels = objectProperty(selector, "ParcelModel");
    if (parcels) parcels->SetPropertyBooleanByName("UpdateAll", true);
  }
  FForm->SetParcelModel(parcels);
  if (model && model->Count() > 0) {
    // The first unit is preselected and its handler is called directly with user = false, so the
    // district and compartment lists are filled at once.
    FForm->ed_LHC->SetText(model->At(0)->GetName());
    FForm->ed_LHCClick(false);
  }
}

// Turns the mouse position into model coordinates, lets one selector find what lies there and
// writes the result into the labels. FPAR, set by the page change, decides whether the parcel or
// the forest selector is asked.
void TLHCFinderFrame::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::On_tm_MouseMove(message, handled);
  TDevice* device = GetDevice();
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!FForm || !device || !device->GetProjection() || !mouse) return;
  TPageProjection* projection = device->GetProjection();
  const double x = projection->GetModelX(mouse->GetX());
  const double y = projection->GetModelY(mouse->GetY());
  TLHCFinder_Form* form = FForm;
  if (FPAR) {
    TFrameSelector* selector = GetPMSelector();
    // While the selector is still at work the move is dropped and the labels keep their last
    // values. The forest branch does the same.
    if (selector && selector->GetBusy()) return;
    TElement *part = nullptr, *area = nullptr;
    if (selector) {
      selector->SetX(x);
      selector->SetY(y);
      selector->DoIt();
      part = As<TElement>(GetPropObjectByName(selector, "ActualParCast"));
      area = As<TElement>(GetPropObjectByName(selector, "ActualKatastr"));
    }
    // A parcel part wins over the cadastral area. With an area alone the parcel label is emptied,
    // and with neither, or without a parcel selector, all three labels show "?".
    if (part) {
      form->l_KU->SetCaption(part->GetPropertyStringByName("KU_KOD"));
      form->l_SKP->SetCaption(part->GetPropertyStringByName("Skupar_Cis"));
      form->l_PAR->SetCaption(part->GetName());
    } else if (area) {
      form->l_KU->SetCaption(area->GetName());
      form->l_SKP->SetCaption(area->GetPropertyStringByName("Nazev"));
      form->l_PAR->SetCaption("");
    } else {
      for (TGuiControl* label : {form->l_KU, form->l_SKP, form->l_PAR}) label->SetCaption("?");
    }
    return;
  }
  TForestModelSelector* selector = GetFMSelector();
  if (selector->GetBusy()) return;
  selector->SetX(x);
  selector->SetY(y);
  selector->DoIt();
  TElement* unit = selector->GetActualFrame();
  const struct {
    TGuiControl* label;
    const char* property;
  } readOuts[] = {{form->l_LHC, "LHC"},           {form->l_LS, "LS"},
                  {form->l_Oddeleni, "Oddeleni"}, {form->l_Dilec, "Dilec"},
                  {form->l_Porost, "Porost"},     {form->l_Skupina, "Skupina"}};
  for (const auto& r : readOuts) {
    // Units below the compartment name their district LS_Kod.
    const char* property =
        unit && r.label == form->l_LS && GetPropIndexByName(unit, "LS") < 0 ? "LS_Kod" : r.property;
    // With no unit under the mouse every label falls back to "?", so no value of the last unit is
    // left standing.
    r.label->SetCaption(unit ? unit->GetPropertyStringByName(property) : "?");
  }
}

// --- the form ---

TLHCFinder_Form::TLHCFinder_Form() {
  SetCaption("LHCFinder_Form");
  TGuiForm* window = Window();
  // Without a window the constructor stops here and all control pointers stay null. The controls
  // are made together, so the handlers need test only one of them before using the rest.
  if (!window) return;
  window->SetStayOnTop(true);
  window->SetBounds(window->GetLeft(), window->GetTop(), 250, 300);
  PageControl1 = new TGuiPageControl;
  PageControl1->SetOwner(window);
  PageControl1->SetParentForm(window);
  PageControl1->SetAlign(TGuiAlign::alClient);
  TabSheet1 = PageControl1->AddPage("LHC");
  TabSheet2 = PageControl1->AddPage("Parcely");
  auto place = [window](TGuiControl* control, TGuiControl* parent, const std::string& name,
                        const std::string& caption, int32_t left, int32_t top, int32_t width,
                        int32_t height) {
    PlaceControl(control, window, parent, name, left, top, width, height);
    // An empty caption means the control's own text is left alone.
    if (!caption.empty()) control->SetCaption(caption);
    return control;
  };
  auto combo = [&](TGuiControl* parent, const std::string& name, int32_t left, int32_t top,
                   int32_t width) {
    auto* box = new TGuiItemComboBox;
    place(box, parent, name, "", left, top, width, 21);
    return box;
  };
  auto readOut = [&](TGuiControl* parent, const std::string& name, int32_t left, int32_t top) {
    return place(new TGuiControl(TGuiControlKind::Label), parent, name, "?", left, top, 36, 16);
  };

  // The forest page: the read-outs in a row, the lists under their captions.
  TGuiControl** readOuts[] = {&l_LHC, &l_LS, &l_Oddeleni, &l_Dilec, &l_Porost, &l_Skupina};
  const char* readOutNames[] = {"l_LHC", "l_LS", "l_Oddeleni", "l_Dilec", "l_Porost", "l_Skupina"};
  // Labels are 36 wide and 38 apart: the first starts at 4, the sixth at 4 + 5 * 38 = 194 and ends
  // at 230, within the form's width of 250.
  for (int i = 0; i < 6; ++i) *readOuts[i] = readOut(TabSheet1, readOutNames[i], 4 + i * 38, 4);
  TGuiControl* panel =
      place(new TGuiControl(TGuiControlKind::Panel), TabSheet1, "Panel1", "", 4, 24, 232, 160);
  const char* captions[] = {"LHC", "LS", "Oddělení", "Dílec", "Porost", "Skupina"};
  const char* comboNames[] = {"ed_LHC",   "ed_LS",     "ed_Oddeleni",
                              "ed_Dilec", "ed_Porost", "ed_Skupina"};
  TGuiItemComboBox** combos[] = {&ed_LHC, &ed_LS, &ed_Oddeleni, &ed_Dilec, &ed_Porost, &ed_Skupina};
  // The three arrays are read by one index and must keep the same order. Rows are 25 apart: the
  // last box has its top at 2 + 5 * 25 = 127 and ends at 148, inside the panel's height of 160.
  for (int i = 0; i < 6; ++i) {
    place(new TGuiControl(TGuiControlKind::Label), panel, "", captions[i], 4, 4 + i * 25, 60, 16);
    *combos[i] = combo(panel, comboNames[i], 70, 2 + i * 25, 150);
  }
  BitBtn1 = place(new TGuiControl(TGuiControlKind::Button), TabSheet1, "BitBtn1", "Najdi", 4, 190,
                  75, 25);
  BitBtn3 = place(new TGuiControl(TGuiControlKind::Button), TabSheet1, "BitBtn3", "Zvýrazni", 84,
                  190, 75, 25);
  cb_ZAK = place(new TGuiControl(TGuiControlKind::CheckBox), TabSheet1, "cb_ZAK", "podle ZAKu", 164,
                 194, 80, 17);

  // The parcel page.
  const char* parcelCaptions[] = {
      "Katastr:", "Skupina parcel:", "Parcela:", "Parcela v rámci skupiny:"};
  for (int i = 0; i < 4; ++i)
    place(new TGuiControl(TGuiControlKind::Label), TabSheet2, "", parcelCaptions[i], 4, 28 + i * 25,
          120, 16);
  l_KU = readOut(TabSheet2, "l_KU", 4, 4);
  l_SKP = readOut(TabSheet2, "l_SKP", 80, 4);
  l_PAR = readOut(TabSheet2, "l_PAR", 156, 4);
  ed_KU = combo(TabSheet2, "ed_KU", 126, 26, 50);
  ed_KUNazev = combo(TabSheet2, "ed_KUNazev", 178, 26, 60);
  ed_SkParc = combo(TabSheet2, "ed_SkParc", 126, 51, 112);
  ed_Parcela = combo(TabSheet2, "ed_Parcela", 126, 76, 112);
  ed_ParcelaSK = combo(TabSheet2, "ed_ParcelaSK", 126, 101, 112);
  BitBtn2 = place(new TGuiControl(TGuiControlKind::Button), TabSheet2, "BitBtn2", "Najdi", 4, 130,
                  75, 25);
  BitBtn4 = place(new TGuiControl(TGuiControlKind::Button), TabSheet2, "BitBtn4", "Zvýrazni", 84,
                  130, 75, 25);

  // Handlers are attached last, so nothing done while building the pages and lists can call them.
  // ed_Skupina and ed_Parcela get none: no list hangs below them, and their texts are read when a
  // button is pressed.
  window->OnCloseQuery = [this] { return FormCloseQuery(); };
  PageControl1->OnChange = [this] { PageControl1Change(); };
  ed_LHC->OnChange = [this] { ed_LHCClick(true); };
  ed_LS->OnChange = [this] { ed_LSClick(true); };
  ed_Oddeleni->OnChange = [this] { ed_OddeleniClick(true); };
  ed_Dilec->OnChange = [this] { ed_DilecClick(true); };
  ed_Porost->OnChange = [this] { ed_PorostClick(); };
  ed_KU->OnChange = [this] { ed_KUClick(true); };
  ed_KUNazev->OnChange = [this] { ed_KUNazevClick(); };
  ed_SkParc->OnChange = [this] { ed_SkParcClick(true); };
  ed_ParcelaSK->OnChange = [this] { ed_ParcelaSKClick(); };
  SetOnClick(*BitBtn1, [this] { BitBtn1Click(); });
  SetOnClick(*BitBtn2, [this] { BitBtn2Click(); });
  SetOnClick(*BitBtn3, [this] { BitBtn3Click(); });
  SetOnClick(*BitBtn4, [this] { BitBtn4Click(); });
  SetOnClick(*cb_ZAK, [this] { cb_ZAKClick(); });
}

// The page control reports its pages going as they are freed.
TLHCFinder_Form::~TLHCFinder_Form() {
  // Without this the page control would call PageControl1Change on a form that is already being
  // destroyed. The pointer is null when no window was made.
  if (PageControl1) PageControl1->OnChange = nullptr;
}

TLHCFinderFrame* TLHCFinder_Form::finder() const { return As<TLHCFinderFrame>(GetTool()); }

// The form does not delete itself. It sends tm_Hide in the tool's own name, the only sender
// on_tm_Hide accepts, and SetActive(false) then saves the position, deletes the form and lets the
// button up.
bool TLHCFinder_Form::FormCloseQuery() {
  if (TLHCFinderFrame* tool = finder()) tool->PostMsg(tm_Hide, tool, nullptr, false);
  return true;
}

void TLHCFinder_Form::PageControl1Change() {
  // Page index 1 is the parcel page, so the read-outs follow the page in view.
  if (TLHCFinderFrame* tool = finder()) tool->SetPAR(PageControl1->GetActivePageIndex() == 1);
}

void TLHCFinder_Form::cb_ZAKClick() {
  if (TLHCFinderFrame* tool = finder()) tool->SetFindByZAK(GetChecked(*cb_ZAK));
}

// --- forest lists ---

void TLHCFinder_Form::SetForestModel(Tgis_ForestModel* value) {
  // The model is kept even when the form has no controls. A null model leaves ed_LHC with no
  // entries.
  FForestModel = value;
  if (!ed_LHC) return;
  clearList(ed_LHC);
  addNames(ed_LHC, value);
}

// Sets the unit in the model, then lists its districts and, as no district is chosen yet, the
// compartments of all of them. With district 1 holding 101 and 102 and district 2 holding 201,
// ed_LS gets 1, 2 and ed_Oddeleni gets 101, 102, 201. ed_Oddeleni loses its text on every call;
// the other lower lists are emptied only for a user's choice.
void TLHCFinder_Form::ed_LHCClick(bool user) {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_LHC) return;
  clearList(ed_LS);
  model->SetLHC_Cislo(numberOr(ed_LHC, -1));
  clearAndEmpty(ed_Oddeleni);
  if (TEntity* districts = itemsOf(model->GetActualLHC()))
    for (int i = 0; i < districts->Count(); ++i) {
      auto* district = As<Tgis_LS>(districts->At(i));
      if (!district) continue;
      addItem(ed_LS, district->GetName());
      // The loop leaves the model's actual district on the last one visited. ed_OddeleniClick and
      // BitBtn1Click therefore set it again from ed_LS before they look for a compartment.
      model->SetActualLS(district);
      addNames(ed_Oddeleni, itemsOf(district));
    }
  if (!user) return;
  ed_LS->SetText("");
  for (TGuiItemComboBox* box : {ed_Dilec, ed_Porost, ed_Skupina}) clearAndEmpty(box);
}

// Narrows the compartments, which ed_LHCClick listed for all districts, to those of the chosen
// one.
void TLHCFinder_Form::ed_LSClick(bool user) {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_LS) return;
  clearList(ed_Oddeleni);
  model->SetLS_Cislo(numberOr(ed_LS, -1));
  addNames(ed_Oddeleni, itemsOf(model->GetActualLS()));
  if (!user) return;
  ed_Oddeleni->SetText("");
  for (TGuiItemComboBox* box : {ed_Dilec, ed_Porost, ed_Skupina}) clearAndEmpty(box);
}

void TLHCFinder_Form::ed_OddeleniClick(bool user) {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_Oddeleni) return;
  clearList(ed_Dilec);
  // The district goes first, because the compartment is then looked up with that district as the
  // actual one; the text of ed_LS may name another than the model holds.
  model->SetLS_Cislo(numberOr(ed_LS, -1));
  model->SetOddeleni_Cislo(numberOr(ed_Oddeleni, -1));
  addNames(ed_Dilec, itemsOf(model->GetActualOddeleni()));
  if (!user) return;
  ed_Dilec->SetText("");
  for (TGuiItemComboBox* box : {ed_Porost, ed_Skupina}) clearAndEmpty(box);
}

// Parts are found by name, not by number. The compartment is not set here, so the model must still
// hold the one ed_OddeleniClick chose.
void TLHCFinder_Form::ed_DilecClick(bool user) {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_Dilec) return;
  clearList(ed_Porost);
  model->SetDilec_Name(ed_Dilec->GetText());
  addNames(ed_Porost, itemsOf(model->GetActualDilec()));
  if (!user) return;
  ed_Porost->SetText("");
  clearAndEmpty(ed_Skupina);
}

void TLHCFinder_Form::ed_PorostClick() {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_Porost) return;
  clearAndEmpty(ed_Skupina);
  model->SetPorost_Name(ed_Porost->GetText());
  addNames(ed_Skupina, itemsOf(model->GetActualPorost()));
}

// Looks for the map window among the tool's owners, moves the view to the target unless FSraf is
// set, then highlights it. A null target is refused, so the button handlers can pass on a search
// that found nothing.
bool TLHCFinder_Form::showTarget(TElement* target, bool parcelArea) {
  TLHCFinderFrame* tool = finder();
  if (!tool || !target) return false;
  auto* window = As<TGraphicForm>(tool->FindClassInOwners(&TGraphicForm::StaticClass()));
  if (!window) return false;
  if (!FSraf) {
    window->SetElementForProjection(target);
    // Lets the pending messages of the view change run before the highlight is set.
    ProcessMessages();
  }
  // A cadastral area drawn only through its parcels is highlighted by them, whether or not the
  // view moved.
  if (parcelArea) {
    auto* feature = As<TGeometryElement>(target);
    if (feature && feature->GetNoGeometry())
      if (TEntity* parcels = objectProperty(target, "Parcely")) target = parcels;
  }
  window->SetElementForPattern(target);
  return true;
}

// Puts all six texts into the model from the top level down, then shows the deepest level that was
// found. With a unit and a district given and nothing found below, the skip from group up to
// compartment ends at the district.
void TLHCFinder_Form::BitBtn1Click() {
  Tgis_ForestModel* model = FForestModel.Get();
  if (!model || !ed_LHC) return;
  model->SetLHC_Cislo(numberOr(ed_LHC, -1));
  model->SetLS_Cislo(numberOr(ed_LS, -1));
  model->SetOddeleni_Cislo(numberOr(ed_Oddeleni, -1));
  model->SetDilec_Name(ed_Dilec->GetText());
  model->SetPorost_Name(ed_Porost->GetText());
  model->SetSkupina_Name(ed_Skupina->GetText());
  TElement* target = model->GetActualSkupina();
  if (!target) target = model->GetActualPorost();
  if (!target) target = model->GetActualDilec();
  if (!target) target = model->GetActualOddeleni();
  if (!target) target = model->GetActualLS();
  if (!target) target = model->GetActualLHC();
  showTarget(target, false);
}

void TLHCFinder_Form::BitBtn3Click() {
  // FSraf holds only for this one call: the search is the same as for BitBtn1, but showTarget
  // leaves the view where it is.
  FSraf = true;
  BitBtn1Click();
  FSraf = false;
}

// --- parcel lists ---

void TLHCFinder_Form::SetParcelModel(TEntity* value) {
  FParcelModel = value;
  if (!ed_KU) return;
  clearList(ed_KU);
  clearList(ed_KUNazev);
  if (!value) return;
  // Both lists get one entry per area in the same order, since ed_KUClick and ed_KUNazevClick pass
  // the item index from one to the other. An area without a name is entered as "?" to keep the
  // indexes level: after areas 600 "A" and 601 "", index 1 means 601 in both.
  for (int i = 0; i < value->Count(); ++i) {
    TElement* area = value->At(i);
    addItem(ed_KU, area->GetName());
    const std::string name = area->GetPropertyStringByName("Nazev");
    addItem(ed_KUNazev, name.empty() ? "?" : name);
  }
}

void TLHCFinder_Form::ed_KUClick(bool user, bool fromName) {
  TEntity* model = FParcelModel.Get();
  if (!model || !ed_KU) return;
  // Skipped when the choice came from the name list, which already shows the right entry.
  if (!fromName) ed_KUNazev->SetItemIndex(ed_KU->GetItemIndex());
  clearList(ed_SkParc);
  clearList(ed_Parcela);
  model->SetPropertyLongIntByName("Katastr_Cislo", numberOr(ed_KU, 0));
  if (TEntity* area = objectProperty(model, "ActualKatastr")) {
    addNames(ed_SkParc, objectProperty(area, "SkupinyParcel"));
    addNames(ed_Parcela, objectProperty(area, "Parcely"));
  }
  if (!user) return;
  for (TGuiItemComboBox* box : {ed_SkParc, ed_Parcela, ed_ParcelaSK}) box->SetText("");
}

void TLHCFinder_Form::ed_KUNazevClick() {
  if (!ed_KU) return;
  // The number list must follow first, because ed_KUClick takes the area from the text of ed_KU.
  ed_KU->SetItemIndex(ed_KUNazev->GetItemIndex());
  ed_KUClick(false, true);
}

// Lists the parcels that belong whole to the group, then the parcels behind its parts. A parcel is
// added once per part: whole parcels 12 and 15 with two parts of 20 give 12, 15, 20, 20.
void TLHCFinder_Form::ed_SkParcClick(bool user) {
  TEntity* model = FParcelModel.Get();
  if (!model || !ed_SkParc) return;
  clearList(ed_ParcelaSK);
  model->SetPropertyLongIntByName("SkupinaParcel_Cislo", numberOr(ed_SkParc, -1));
  if (TEntity* group = objectProperty(model, "ActualSkupinaParcel")) {
    addNames(ed_ParcelaSK, objectProperty(group, "Parcely"));
    if (TEntity* parts = objectProperty(group, "ParCasti"))
      for (int i = 0; i < parts->Count(); ++i)
        if (auto* parcel = As<TElement>(GetPropObjectByName(parts->At(i), "Parcela")))
          addItem(ed_ParcelaSK, parcel->GetName());
  }
  if (user) ed_ParcelaSK->SetText("");
}

void TLHCFinder_Form::ed_ParcelaSKClick() {
  // BitBtn2Click reads the parcel from ed_Parcela alone, so a choice within the group has to be
  // copied there.
  if (ed_ParcelaSK) ed_Parcela->SetText(ed_ParcelaSK->GetText());
}

// Sets area, group and parcel in that order and shows the narrowest one found. An empty parcel
// text is not passed to the model at all.
void TLHCFinder_Form::BitBtn2Click() {
  TEntity* model = FParcelModel.Get();
  if (!model || !ed_KU) return;
  model->SetPropertyLongIntByName("Katastr_Cislo", numberOr(ed_KU, 0));
  model->SetPropertyLongIntByName("SkupinaParcel_Cislo", numberOr(ed_SkParc, -1));
  if (!ed_Parcela->GetText().empty())
    model->SetPropertyStringByName("Parcela_CisloPodlomeni", ed_Parcela->GetText());
  TElement* target = objectProperty(model, "ActualParcela");
  if (!target) target = objectProperty(model, "ActualSkupinaParcel");
  // True only when neither a parcel nor a group was found. It must be taken before the area fills
  // target, and it lets showTarget highlight the area's parcels in place of an area without
  // geometry.
  const bool area = !target;
  if (!target) target = objectProperty(model, "ActualKatastr");
  showTarget(target, area);
}

void TLHCFinder_Form::BitBtn4Click() {
  FSraf = true;
  BitBtn2Click();
  FSraf = false;
}

void RegisterLHCFinderClasses() {
  // Further calls do nothing, so the class is registered once however often this is called.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLHCFinderFrame::StaticClass());
}

} // namespace kuv
