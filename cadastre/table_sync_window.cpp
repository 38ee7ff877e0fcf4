// The window of the cadastral-table form: its controls show the form's state and hand the
// user's choices back to it.
#include "cadastre/table_sync_window.h"
#include "cadastre/table_sync.h"

#include "platform/graphic_objects.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"

#include <cctype>
#include <exception>
#include <map>

namespace kuv {

namespace {

// Puts the synchronisation forms on screen and carries values between the controls and the form
// objects, which hold the real state. The parcel form gets a window class with a fixed layout; the
// forest and owner forms share one function that builds its rows from their column and option
// lists. A user action generally runs in three steps: take copies the controls into the state, the
// form does the work with errors shown as messages, and show repaints the controls from the state.
// During a run the form calls OnRunChanged to move the gauge and the counts, and that callback
// must be removed before the controls go.
struct TLabelled {
  const char* label;
  const char* combo;
};

// The address choices, then the property choices, as the window lists them.
const TLabelled kAddress[] = {
    {"l_KU", "ed_Katastr"},    {"Label3", "ed_PARCIS"},          {"Label4", "ed_PARPOD"},
    {"Label5", "ed_Parskukn"}, {"Label19", "ed_KATUZE_KOD_PUV"}, {"l_aID", "ed_aID"},
    {"Label15", "ed_PKCIS"},   {"Label16", "ed_PKPOD"},          {"Label18", "ed_PK_Dil"}};
// The first text is both the combo's name and the key of the column choice in the form; the label
// gets the same name with "l_" in front, by which show finds it again.
const char* const kPropertyLabels[][2] = {
    {"ed_Vymera", "Položka výměra:"},
    {"ed_KatparKod", "Položka potenc.vlastnictví (KATPAR_KOD)"},
    {"ed_LV", "Položka List vlastnictví              (LV)"},
    {"ed_LVC", "Položka List vlastnictví části      (LVC)"},
    {"ed_Kultura", "Položka Kultura:"},
    {"ed_PUPFL", "Položka PUPFL:"},
    {"ed_Vlastnik", "Položka VLASTNIK:"}};
// The first text is the switch's name in the form, and the order is the order on screen. The
// constructor looks for cb_OneKU to place the area choice under it.
const char* const kChecks[][2] = {{"cb_TestOnly", "Pouze porovnat - nic nezapisovat !"},
                                  {"cb_OneKU", "Jen pro katastr:"},
                                  {"cb_ByID", "Podle aID:"},
                                  {"cb_Kat", "Katastry"},
                                  {"cb_SKP", "Skupiny Parcel-Vlastnik"},
                                  {"cb_PK0", "Plnit i části s PKCIS=0"},
                                  {"cb_FillSumVym", "U řešených parcel sčítat výměry částí"},
                                  {"cb_boolAsText", "Logické položky jako text (ANO, NE)"},
                                  {"cb_pupflc", "PUPFLc"},
                                  {"cb_NoKUV", "Nevypisovat chybějící v KUVu"},
                                  {"cb_Select", "Zasažené parcely do vrstvy výběru"},
                                  {"cb_Protocol", "Protokol"}};

} // namespace

// Pointers to the controls placed on the form. The window's destructor deletes the form alone, and
// the maps are keyed by the names the form object uses for its choices and switches.
struct TSyncWindow::TControls {
  TGuiForm* form = nullptr;
  TGuiControl* tableName = nullptr;
  TGuiControl* lamp = nullptr;
  TGuiControl* err = nullptr;
  TGuiGauge* gauge = nullptr;
  TGuiItemComboBox* katastr = nullptr;
  std::map<std::string, TGuiControl*> labels, checks, edits;
  std::map<std::string, TGuiComboBox*> combos;
};

// Places the controls first, then attaches the handlers, then calls show, so the first painting
// already finds each control it looks up.
TSyncWindow::TSyncWindow(TSynchronize_Table_ParcelModel_Form& state)
    : FState(state), FControls(std::make_unique<TControls>()) {
  TControls& c = *FControls;
  c.form = new TGuiForm;
  c.form->SetCaption(state.Caption());
  c.form->SetBounds(c.form->GetLeft(), c.form->GetTop(), 760, 640);
  PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, "Label1", 8, 12, 60, 16, "Tabulka:");
  c.tableName =
      PlaceNewControl(c.form, nullptr, TGuiControlKind::Edit, "ed_TableName", 70, 8, 560, 22);
  c.tableName->SetCaption(state.GetTableName());
  TGuiControl* choose = PlaceNewControl(c.form, nullptr, TGuiControlKind::Button, "SpeedButton1",
                                        636, 8, 26, 22, "...");
  c.lamp = PlaceNewControl(c.form, nullptr, TGuiControlKind::Panel, "p_Dioda", 668, 8, 22, 22, "°");
  c.lamp->SetFontColor(clWhite);
  // Runs down the left column: a heading takes 20 and a row of label and choice 26, so the first
  // address row stands at 60 and the second at 86.
  int32_t top = 40;
  PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, "l_Address", 8, top, 300, 16,
                  "1] Adresné položky:");
  top += 20;
  for (const TLabelled& a : kAddress) {
    c.labels[a.label] = PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, a.label, 8, top,
                                        330, 16, state.ControlCaption(a.label));
    auto* combo = new TGuiComboBox;
    PlaceControl(combo, c.form, nullptr, a.combo, 340, top - 2, 180, 22);
    c.combos[a.combo] = combo;
    top += 26;
  }
  // A default for a form that has set no caption yet; show replaces a caption only by one that is
  // not empty, so this text stays until then.
  if (state.ControlCaption("l_aID").empty()) c.labels["l_aID"]->SetCaption("Položka aID:  ......");
  PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, "l_Props", 8, top, 300, 16,
                  "2) Interní vlastnosti:");
  top += 20;
  for (const auto& p : kPropertyLabels) {
    PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, std::string("l_") + p[0], 8, top, 330,
                    16, p[1]);
    auto* combo = new TGuiComboBox;
    PlaceControl(combo, c.form, nullptr, p[0], 340, top - 2, 180, 22);
    c.combos[p[0]] = combo;
    top += 26;
  }
  PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, "l_Other", 8, top, 300, 16,
                  "3) Ostatní vlastnosti:");
  top += 20;
  for (const char* pair : {"1", "2", "3"}) {
    c.edits[std::string("Edit") + pair] = PlaceNewControl(
        c.form, nullptr, TGuiControlKind::Edit, std::string("Edit") + pair, 8, top, 160, 22);
    auto* combo = new TGuiComboBox;
    PlaceControl(combo, c.form, nullptr, std::string("ed_") + pair, 340, top, 180, 22);
    c.combos[std::string("ed_") + pair] = combo;
    top += 26;
  }
  // Runs down the right column in steps of 24, with 26 more for the area choice: cb_TestOnly
  // stands at 48, cb_OneKU at 72, combo_KU at 96 and cb_ByID at 122.
  int32_t right = 48;
  for (const auto& check : kChecks) {
    c.checks[check[0]] = PlaceNewControl(c.form, nullptr, TGuiControlKind::CheckBox, check[0], 530,
                                         right, 220, 20, check[1]);
    right += 24;
    if (std::string(check[0]) == "cb_OneKU") {
      c.katastr = new TGuiItemComboBox;
      PlaceControl(c.katastr, c.form, nullptr, "combo_KU", 548, right, 200, 22);
      right += 26;
    }
  }
  c.checks["cb_TestOnly"]->SetFontColor(clRed);
  c.err =
      PlaceNewControl(c.form, nullptr, TGuiControlKind::Label, "l_Err", 530, right + 8, 220, 16);
  c.err->SetFontColor(clRed);
  SetLabelCentred(*c.err);
  c.gauge = new TGuiGauge;
  PlaceControl(c.gauge, c.form, nullptr, "Gauge", 8, 570, 740, 16);
  TGuiControl* start = PlaceNewControl(c.form, nullptr, TGuiControlKind::Button, "BitBtn1", 530,
                                       600, 100, 28, "Hobluj!");
  TGuiControl* close = PlaceNewControl(c.form, nullptr, TGuiControlKind::Button, "BitBtn2", 640,
                                       600, 100, 28, "Zavřít");
  // The button needs no handler, as its modal result of 1 ends the modal display.
  SetButtonModalResult(*close, 1);

  // Every action first takes what the user typed, as the window shows the state after it.
  SetOnTextChange(*c.tableName, [this] {
    take();
    guarded([&] { FState.SetTableName(FControls->tableName->GetCaption()); });
    show();
  });
  SetOnClick(*choose, [this] {
    take();
    guarded([&] { FState.ChooseTable(); });
    // Show does not touch the table name, so the file picked in the dialog has to be copied into
    // the edit here.
    FControls->tableName->SetCaption(FState.GetTableName());
    show();
  });
  for (const auto& [name, box] : c.checks) {
    // The handler outlives this loop and needs its own copy of the name; a structured binding also
    // cannot be captured by a lambda before C++20.
    const std::string control = name;
    SetOnClick(*box, [this, control] {
      take();
      // Goes through the form's virtual SetChecked, because a switch may change the captions,
      // visibility and enabling of other controls, which show then paints.
      FState.SetChecked(control, GetChecked(*FControls->checks[control]));
      show();
    });
  }
  SetOnClick(*start, [this] {
    take();
    guarded([&] { FState.Hobluj(); });
    show();
  });
  // Updates only the counts and the gauge, since it is called repeatedly within a run; the other
  // controls follow in show when the run returns.
  FState.OnRunChanged = [this] {
    FControls->err->SetCaption(FState.ErrText());
    FControls->gauge->SetMaxValue(FState.GaugeMax());
    FControls->gauge->SetProgress(FState.GaugePosition());
  };
  show();
}

TSyncWindow::~TSyncWindow() {
  // The form object outlives the window, and its callback captures this window, so it is removed
  // before the controls are deleted.
  FState.OnRunChanged = nullptr;
  delete FControls->form;
}

TGuiForm* TSyncWindow::Form() const { return FControls->form; }

// Turns a standard exception into an error message and returns normally, so the handler still
// reaches show and the window reflects whatever the action changed before it failed.
void TSyncWindow::guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
  }
}

// The check boxes are left out because each click has already passed its value on, and the table
// name because its own handler does so.
void TSyncWindow::take() {
  TControls& c = *FControls;
  for (const auto& [name, combo] : c.combos) FState.SetColumn(name, combo->GetText());
  for (const auto& [name, edit] : c.edits) FState.SetEditText(name, edit->GetCaption());
  FState.SetKatastrIndex(c.katastr->GetItemIndex());
}

// The reverse of take: whatever a control holds that was not taken before is replaced by the
// state.
void TSyncWindow::show() {
  TControls& c = *FControls;
  c.lamp->SetColor(FState.LampLime() ? clLime : clRed);
  // The property panel (Panel3) and the panel of the earlier-register keys (pkpanel) hide
  // their choices with them.
  const bool properties = FState.ControlVisible("Panel3");
  const bool pk = FState.ControlVisible("pkpanel");
  // Says whether the panel a choice belongs to is visible; choices outside both panels count as
  // visible. A combo is shown only if its panel and the choice itself are visible, so ed_PKCIS
  // disappears with pkpanel even when its own flag is on.
  auto panelOf = [&](const std::string& name) {
    for (const auto& p : kPropertyLabels)
      if (name == p[0]) return properties;
    if (name == "ed_1" || name == "ed_2" || name == "ed_3") return properties;
    if (name == "ed_PKCIS" || name == "ed_PKPOD" || name == "ed_PK_Dil") return pk;
    return true;
  };
  for (const auto& [name, combo] : c.combos) {
    // The items go in before the text, so that the text left in the combo is the form's choice and
    // not an effect of the refill.
    combo->SetItems(FState.ColumnItems(name));
    combo->SetText(FState.Column(name));
    combo->SetVisible(panelOf(name) && FState.ControlVisible(name));
  }
  for (const auto& [name, edit] : c.edits) edit->SetVisible(properties);
  // These labels are not kept in the labels map and are found by component name; one that is not
  // found is passed over.
  for (const auto& p : kPropertyLabels)
    if (auto* label = dynamic_cast<TGuiControl*>(c.form->FindComponent(std::string("l_") + p[0])))
      label->SetVisible(properties);
  for (const auto& [name, label] : c.labels) {
    if (!FState.ControlCaption(name).empty()) label->SetCaption(FState.ControlCaption(name));
    // These three label the choices of the earlier-register keys and hide together with them.
    const bool onPk = name == "Label15" || name == "Label16" || name == "Label18";
    label->SetVisible((!onPk || pk) && FState.ControlVisible(name));
    label->SetFontColor(name == "Label5" ? clBlack : clRed);
  }
  for (const auto& [name, box] : c.checks) {
    SetChecked(*box, FState.Checked(name));
    box->SetVisible(FState.ControlVisible(name));
    box->SetEnabled(FState.ControlEnabled(name));
  }
  // The area list may have changed with the model, so it is filled anew, and the choice is set
  // again after the items exist; -1 leaves none chosen.
  const int32_t chosen = FState.GetKatastrIndex();
  c.katastr->Clear();
  for (const std::string& text : FState.KatastrItems()) c.katastr->AddItem(text);
  c.katastr->SetItemIndex(chosen);
  c.err->SetCaption(FState.ErrText());
}

int32_t TSyncWindow::ShowModal() { return UI().ShowModal(FControls->form); }

int32_t TSynchronize_Table_ParcelModel_Form::ShowModal() {
  if (!GuiRunning()) return TSynchronizeTableForm::ShowModal();
  // The window lives just for the modal call, and its destructor detaches it from this form on
  // return.
  TSyncWindow window(*this);
  return window.ShowModal();
}

namespace {

// The window of a form that has the frame and its column choices only: the
// table row, a labelled choice per column (a free pair's name edit before
// its choice), the protocol switch, the counts, the gauge and the buttons.
int32_t showFrameWindow(TSynchronizeTableForm& state) {
  // The form and the maps are locals that the handlers below capture by reference; this holds
  // because the modal call returns before they go out of scope.
  TGuiForm form;
  form.SetCaption(state.Caption());
  const std::vector<std::string> columns = state.columnNames();
  // The rows start at 40 and the buttons end 78 below the last one, which the fixed 140 covers.
  // Two columns and one option give 140 + 52 + 24 = 216, with the buttons ending at 194.
  const int32_t height = 140 + 26 * static_cast<int32_t>(columns.size()) +
                         24 * static_cast<int32_t>(state.optionChecks().size());
  form.SetBounds(form.GetLeft(), form.GetTop(), 560, height);
  PlaceNewControl(&form, nullptr, TGuiControlKind::Label, "Label1", 8, 12, 60, 16, "Tabulka:");
  TGuiControl* tableName =
      PlaceNewControl(&form, nullptr, TGuiControlKind::Edit, "ed_TableName", 70, 8, 400, 22);
  tableName->SetCaption(state.GetTableName());
  TGuiControl* choose = PlaceNewControl(&form, nullptr, TGuiControlKind::Button, "SpeedButton1",
                                        476, 8, 26, 22, "...");
  TGuiControl* lamp =
      PlaceNewControl(&form, nullptr, TGuiControlKind::Panel, "p_Dioda", 508, 8, 22, 22, "°");
  lamp->SetFontColor(clWhite);
  std::map<std::string, TGuiComboBox*> combos;
  std::map<std::string, TGuiControl*> edits;
  int32_t top = 40;
  for (const std::string& name : columns) {
    // Recognises a free pair by a four-character name ending in a digit: "ed_3" gets the name edit
    // "Edit3" in place of a label, while "ed_LHC" is longer and gets a label.
    const bool pair = name.size() == 4 && std::isdigit(static_cast<unsigned char>(name[3]));
    if (pair) {
      const std::string edit = "Edit" + name.substr(3);
      edits[edit] = PlaceNewControl(&form, nullptr, TGuiControlKind::Edit, edit, 8, top, 200, 22);
      edits[edit]->SetCaption(state.EditText(edit));
    } else {
      PlaceNewControl(&form, nullptr, TGuiControlKind::Label, "l_" + name, 8, top, 300, 16,
                      state.ControlCaption("l_" + name));
    }
    auto* combo = new TGuiComboBox;
    PlaceControl(combo, &form, nullptr, name, 320, top - 2, 220, 22);
    combos[name] = combo;
    top += 26;
  }
  std::map<std::string, TGuiControl*> options;
  TGuiSpinEdit* limit = nullptr;
  for (const auto& [name, caption] : state.optionChecks()) {
    options[name] = PlaceNewControl(&form, nullptr, TGuiControlKind::CheckBox, name, 8, top,
                                    name == "cb_BZL" ? 300 : 532, 20, caption);
    // The limit shares the row of its check box, which is why that box is 300 wide and not 532:
    // the spin edit begins at 320.
    if (name == "cb_BZL") {
      limit = new TGuiSpinEdit;
      PlaceControl(limit, &form, nullptr, "ed_BZL", 320, top - 2, 80, 22);
      // The same range and the same fallback of 100 as in GetBZLLimit, so the window shows the
      // limit the run will use.
      limit->SetMinValue(99);
      limit->SetMaxValue(10000);
      int32_t value = 100;
      if (!TryStrToInt32Text(state.EditText("ed_BZL"), value)) value = 100;
      limit->SetValue(value);
    }
    top += 24;
  }
  TGuiControl* protocol = PlaceNewControl(&form, nullptr, TGuiControlKind::CheckBox, "cb_Protocol",
                                          8, top, 200, 20, "Protokol");
  TGuiControl* err =
      PlaceNewControl(&form, nullptr, TGuiControlKind::Label, "l_Err", 220, top, 320, 16);
  err->SetFontColor(clRed);
  SetLabelCentred(*err);
  auto* gauge = new TGuiGauge;
  PlaceControl(gauge, &form, nullptr, "Gauge", 8, top + 26, 532, 16);
  TGuiControl* start = PlaceNewControl(&form, nullptr, TGuiControlKind::Button, "BitBtn1", 330,
                                       top + 50, 100, 28, "Hobluj!");
  TGuiControl* close = PlaceNewControl(&form, nullptr, TGuiControlKind::Button, "BitBtn2", 440,
                                       top + 50, 100, 28, "Zavřít");
  SetButtonModalResult(*close, 1);

  // Unlike in the parcel window, the option boxes have no click handler, so their values are
  // collected here; only the protocol box passes its own on. The limit goes back as text, the
  // shape in which the form reads it.
  auto take = [&] {
    for (const auto& [name, combo] : combos) state.SetColumn(name, combo->GetText());
    for (const auto& [name, edit] : edits) state.SetEditText(name, edit->GetCaption());
    for (const auto& [name, box] : options) state.SetChecked(name, GetChecked(*box));
    if (limit) state.SetEditText("ed_BZL", std::to_string(limit->GetValue()));
  };
  // Leaves the pair names and the limit alone, as take has just read them from their controls.
  auto show = [&] {
    lamp->SetColor(state.LampLime() ? clLime : clRed);
    for (const auto& [name, combo] : combos) {
      combo->SetItems(state.ColumnItems(name));
      combo->SetText(state.Column(name));
    }
    SetChecked(*protocol, state.GetProtocol());
    for (const auto& [name, box] : options) SetChecked(*box, state.Checked(name));
    err->SetCaption(state.ErrText());
  };
  auto guarded = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      UI().ShowError(e.what());
    }
  };
  SetOnTextChange(*tableName, [&] {
    take();
    guarded([&] { state.SetTableName(tableName->GetCaption()); });
    show();
  });
  SetOnClick(*choose, [&] {
    take();
    guarded([&] { state.ChooseTable(); });
    tableName->SetCaption(state.GetTableName());
    show();
  });
  SetOnClick(*protocol, [&] { state.SetChecked("cb_Protocol", GetChecked(*protocol)); });
  // Takes the choices first, so that Check and the run see what is on screen, including options
  // changed since the last action.
  SetOnClick(*start, [&] {
    take();
    guarded([&] { state.Hobluj(); });
    show();
  });
  // Captures local controls by reference, so it may stay attached only as long as this function
  // runs.
  state.OnRunChanged = [&] {
    err->SetCaption(state.ErrText());
    gauge->SetMaxValue(state.GaugeMax());
    gauge->SetProgress(state.GaugePosition());
  };
  show();
  const int32_t result = UI().ShowModal(&form);
  // The form object goes on living after the window; the result is held in a variable so that the
  // callback can be removed before returning.
  state.OnRunChanged = nullptr;
  return result;
}

} // namespace

// Without a running windowing layer the base class shows the form through the user interface
// service, and no controls are built.
int32_t TSynchronize_TABLE_ForestModel_Form::ShowModal() {
  return GuiRunning() ? showFrameWindow(*this) : TSynchronizeTableForm::ShowModal();
}

int32_t TSynchronize_TABLE_Majitele_Form::ShowModal() {
  return GuiRunning() ? showFrameWindow(*this) : TSynchronizeTableForm::ShowModal();
}

} // namespace kuv
