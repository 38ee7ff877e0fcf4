// The condition filter: a table of property values (a row of cells that must all hold, rows of
// which any may hold) turned into a layer condition, and the layer built from it.
#include "shell/condition_filter.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"

#include <filesystem>
#include <memory>
#include <sstream>

namespace kuv {

namespace {

constexpr const char* kSizeList = "@_SIZE";
constexpr uint16_t vkReturn = 13;
constexpr uint16_t vkDown = 40;

// The condition language has no escape and counts parentheses inside
// quotes: a value holding one of these cannot be written.
bool writableValue(const std::string& value) {
  return value.find_first_of("'()") == std::string::npos;
}

std::string conditionValue(const std::string& value) {
  int32_t number = 0;
  // Text that reads as a 32-bit integer stays bare, anything else is quoted: 12 stays 12, abc
  // becomes 'abc'.
  return TryStrToInt32Text(value, number) ? value : "'" + value + "'";
}

} // namespace

// --- TConditionFilterForm ---------------------------------------------------------------

TConditionFilterForm::TConditionFilterForm() {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("ConditionFilterForm");
  // The window of the bar button "Filtr" (its form's own name is no title).
  FWindow->SetCaption("Filtr");
  FWindow->SetBounds(0, 0, 440, 300);

  FToolBar = PlaceNewControl(FWindow, nullptr, TGuiControlKind::Panel, "ToolBar1", 0, 0, 440, 29);
  FToolBar->SetAlign(TGuiAlign::alTop);
  FToolBar->SetVisible(false);
  int32_t left = 2;
  int n = 1;
  for (const char* hint :
       {"Vytvoření nové kontroly", "Načtení existující kontroly ze souboru",
        "Uložení aktuální kontroly do aktuálního souboru", "Uložení kontroly pod novým názvem"}) {
    TGuiControl* button = PlaceNewControl(FWindow, FToolBar, TGuiControlKind::Button,
                                          "ToolButton" + std::to_string(n++), left, 2, 23, 22);
    button->SetHint(hint);
    left += 23;
  }

  TGuiControl* bottom =
      PlaceNewControl(FWindow, nullptr, TGuiControlKind::Panel, "Panel1", 0, 259, 440, 41);
  bottom->SetAlign(TGuiAlign::alBottom);
  FOK = PlaceNewControl(FWindow, bottom, TGuiControlKind::Button, "b_OK", 262, 8, 75, 25, "OK");
  FStorno = PlaceNewControl(FWindow, bottom, TGuiControlKind::Button, "b_Storno", 350, 8, 75, 25,
                            "Storno");
  TGuiForm* window = FWindow;
  // The two buttons only set the modal result; DoIt compares it with mrOk to decide whether the
  // table is taken over.
  SetOnClick(*FOK, [window] { window->SetModalResult(mrOk); });
  SetOnClick(*FStorno, [window] { window->SetModalResult(mrCancel); });

  TGuiControl* andBar =
      PlaceNewControl(FWindow, nullptr, TGuiControlKind::Panel, "p_AND", 0, 0, 440, 20, "AND");
  andBar->SetAlign(TGuiAlign::alTop);
  TGuiControl* orBar =
      PlaceNewControl(FWindow, nullptr, TGuiControlKind::Panel, "p_OR", 0, 20, 24, 239, "OR");
  orBar->SetAlign(TGuiAlign::alLeft);

  FGrid = new TGuiStringGrid;
  PlaceControl(FGrid, FWindow, nullptr, "SG", 24, 20, 416, 239);
  FGrid->SetAlign(TGuiAlign::alClient);
  FGrid->SetColCount(1);
  FGrid->SetRowCount(2);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(1);
  FGrid->SetEditing(true);
  FGrid->SetColSizing(true);
  FGrid->OnSetEditText = [this](int32_t, int32_t, const std::string&) { FModified = true; };

  FPopup = new TGuiMenu;
  FPopup->SetOwner(FWindow);
  FPopup->SetName("PopupMenu1");
  int popup = FPopup->AddSubmenu("");
  FPopup->AddItem(popup, "Vyhodit řádek", [] {});
  FGrid->SetPopupMenu(FPopup, popup);

  FWindow->OnKeyDown = [this](uint16_t key, uint32_t) { KeyDown(key); };
  FWindow->Realign();
}

TConditionFilterForm::~TConditionFilterForm() { delete FWindow; }

void TConditionFilterForm::KeyDown(uint16_t key) {
  if (key != vkReturn && key != vkDown) return;
  // Rows count from 0 with the header as row 0: in a fresh grid of two rows the cursor on row 1 is
  // on the last one, and the count becomes 3.
  if (FGrid->GetRow() == FGrid->GetRowCount() - 1) FGrid->SetRowCount(FGrid->GetRowCount() + 1);
}

// --- TConditionFilterDialog -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TConditionFilterDialog, TTool, "ConditionFilter") {
  using T = TConditionFilterDialog;
  b.String<&T::GetFilterProperties, &T::SetFilterProperties>("FilterProperties");
  b.String<&T::GetLayerDescription, &T::SetLayerDescription>("LayerDescription");
  b.String<&T::GetDataDirectory, &T::SetDataDirectory>("DataDirectory");
  b.String<&T::GetCondition, &T::SetCondition>("Condition");
  b.Object<TElement, &T::GetData, &T::SetData>("Data");
  b.Integer<&T::GetDataIndex, &T::SetDataIndex>("DataIndex");
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
}

TConditionFilterDialog::~TConditionFilterDialog() { delete FForm; }

std::string TConditionFilterDialog::DefaultFileName() {
  const std::string& exe = Application().ExeName;
  const size_t slash = exe.find_last_of("/\\");
  // The slash is kept in the folder; a program name without one gives the bare file name.
  const std::string folder = slash == std::string::npos ? "" : exe.substr(0, slash + 1);
  return folder + "ConditionFilter.nel";
}

std::vector<std::string> TConditionFilterDialog::PropertyNames() const {
  std::vector<std::string> names;
  if (TrimSpaces(FFilterProperties).empty()) return names;
  std::stringstream in(FFilterProperties);
  std::string name;
  while (std::getline(in, name, ',')) names.push_back(TrimSpaces(name));
  // getline yields nothing after a final comma, so the empty last name is added by hand: "A,B,"
  // gives "A", "B" and "", three columns instead of two.
  if (FFilterProperties.back() == ',') names.emplace_back();
  return names;
}

void TConditionFilterDialog::SetData(TElement* value) {
  // Setting the same data again must stop here, or it would be freed below and then added back as
  // a dangling pointer.
  if (value == FData.Get()) return;
  if (TElement* old = FData.Get()) {
    FData = nullptr;
    FreeElement(old);
  }
  FData = value;
  if (value) AddElement(value);
}

void TConditionFilterDialog::setModel(TOwnerEntity* model) {
  // Unlike SetData there is no check for the same pointer, so the caller must pass a model other
  // than the current one, which is freed here.
  if (TOwnerEntity* old = FModel.Get()) {
    FModel = nullptr;
    FreeElement(old);
  }
  FModel = model;
  if (model) AddElement(model);
}

// Builds the layout the other methods rely on: one string list per property in column order, then
// the size list as the last child. The model's name is the property list itself, which
// PrepareModel compares on the next run. The caller takes over the result.
TOwnerEntity* TConditionFilterDialog::freshModel() const {
  auto* model = new TOwnerEntity;
  model->SetName(FFilterProperties);
  for (const std::string& name : PropertyNames()) {
    auto* list = new TStringListElement;
    list->SetName(name);
    model->AddElement(list);
  }
  auto* size = new TStringListElement;
  size->SetName(kSizeList);
  model->AddElement(size);
  return model;
}

TStringListElement* TConditionFilterDialog::sizeList() const {
  TOwnerEntity* model = FModel.Get();
  if (!model || model->Count() == 0) return nullptr;
  return As<TStringListElement>(model->At(model->Count() - 1));
}

void TConditionFilterDialog::PrepareModel() {
  TOwnerEntity* usable = nullptr;
  const std::string file = DefaultFileName();
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as a missing file instead of
  // raising an exception.
  if (std::filesystem::is_regular_file(ResolvePath(file), ec)) {
    TElement* loaded = LoadElementFile(file);
    auto* model = As<TOwnerEntity>(loaded);
    // A table saved for another property list has other columns, so it is not reused. Whatever was
    // loaded but does not fit is destroyed here, as nothing owns it yet.
    if (model && LocaleSameText(model->GetName(), FFilterProperties))
      usable = model;
    else if (loaded)
      DestroyElement(loaded);
  }
  setModel(usable ? usable : freshModel());
}

void TConditionFilterDialog::FillGrid() {
  TOwnerEntity* model = FModel.Get();
  if (!FForm || !model || model->Count() == 0) return;
  TGuiForm* window = FForm->Window();
  TGuiStringGrid* grid = FForm->SG();
  if (TStringListElement* size = sizeList()) {
    auto positive = [size](const char* name, int32_t current) {
      const int64_t value = size->GetIntegerByName(name);
      // A stored value of zero or less keeps the window's present one, so a saved LEFT of -8 does
      // not move the window.
      return value > 0 ? static_cast<int32_t>(value) : current;
    };
    window->SetBounds(positive("LEFT", window->GetLeft()), positive("TOP", window->GetTop()),
                      positive("WIDTH", window->GetWidth()),
                      positive("HEIGHT", window->GetHeight()));
  }
  // The last child is the size list and no column: for "A,B" the model has three children and the
  // grid two columns.
  const int columns = model->Count() - 1;
  grid->SetColCount(columns);
  auto* first = columns > 0 ? As<TStringListElement>(model->At(0)) : nullptr;
  // The first column's length serves for all, because AcceptTable adds whole rows only. When it is
  // empty the row count is left alone: two in a new form, which gives an empty row to type in, and
  // one after AcceptTable has cut the grid down.
  if (first && first->Count() > 0) grid->SetRowCount(first->Count() + 1);
  // The header row stays fixed (a grid of the header alone has none).
  grid->SetFixedRows(1);
  TStringListElement* size = sizeList();
  for (int c = 0; c < columns; ++c) {
    auto* list = As<TStringListElement>(model->At(c));
    if (!list) continue;
    grid->SetCell(c, 0, list->GetName());
    for (int r = 0; r < list->Count(); ++r) grid->SetCell(c, r + 1, list->GetString(r));
    const int64_t width = size ? size->GetIntegerByName(list->GetName() + "_Width") : 0;
    if (width > 0) grid->SetColWidth(c, static_cast<int32_t>(width));
  }
}

void TConditionFilterDialog::AcceptTable() {
  if (!FForm) return;
  // The old model can go at once, since the rows, the window's position and the column widths are
  // all read from the form.
  setModel(freshModel());
  TOwnerEntity* model = FModel.Get();
  TGuiStringGrid* grid = FForm->SG();
  const int columns = model->Count() - 1;
  for (int r = 1; r < grid->GetRowCount(); ++r) {
    bool take = true;
    // The first unusable cell ends the check, so a row is reported at most once. A row with an
    // empty cell is dropped without a message if no earlier cell was unwritable.
    for (int c = 0; c < columns && take; ++c) {
      const std::string value = grid->GetCell(c, r);
      if (value.empty()) {
        take = false;
      } else if (!writableValue(value)) {
        take = false;
        PostTextMsg(tm_AddToProtocol,
                    "Podmínkový filtr: řádek " + std::to_string(r) + " vynechán, hodnota \"" +
                        value + "\" obsahuje apostrof nebo závorku",
                    nullptr);
      }
    }
    // Cells are added only after the whole row has passed; adding them during the check would
    // leave the columns with lists of different lengths.
    if (!take) continue;
    for (int c = 0; c < columns; ++c)
      if (auto* list = As<TStringListElement>(model->At(c))) list->AddString(grid->GetCell(c, r));
  }
  TGuiForm* window = FForm->Window();
  TStringListElement* size = sizeList();
  size->SetIntegerByName("LEFT", window->GetLeft());
  size->SetIntegerByName("TOP", window->GetTop());
  size->SetIntegerByName("WIDTH", window->GetWidth());
  size->SetIntegerByName("HEIGHT", window->GetHeight());
  for (int c = 0; c < grid->GetColCount(); ++c)
    size->SetIntegerByName(grid->GetCell(c, 0) + "_Width", grid->GetColWidth(c));
  // Cutting the grid to its header removes the rejected rows; FillGrid then raises the count to
  // the rows taken. ConditionFromGrid checks no cells itself, so it has to run after this.
  grid->SetRowCount(1);
  FillGrid();
  FCondition = ConditionFromGrid();
}

std::string TConditionFilterDialog::ConditionFromGrid() const {
  std::string condition = "@CONDITION=";
  if (!FForm) return condition;
  TGuiStringGrid* grid = FForm->SG();
  for (int r = 1; r < grid->GetRowCount(); ++r) {
    // For columns A and B with the rows 1, x and 2, y the result is
    // @CONDITION=((A=1)AND(B='x'))OR((A=2)AND(B='y')). A grid of the header alone leaves just the
    // prefix.
    condition += r == 1 ? "(" : "OR(";
    for (int c = 0; c < grid->GetColCount(); ++c) {
      condition += c == 0 ? "(" : "AND(";
      condition += grid->GetCell(c, 0) + "=" + conditionValue(grid->GetCell(c, r)) + ")";
    }
    condition += ")";
  }
  return condition;
}

void TConditionFilterDialog::SaveModel() {
  TOwnerEntity* model = FModel.Get();
  if (!model) return;
  const std::unique_ptr<TSave> saver(TSave::CreateAll(DefaultFileName()));
  saver->SetInput(model);
  saver->DoIt();
}

void TConditionFilterDialog::BuildData() {
  // The writer and the builder belong to the data exchange layer, above
  // this one: they are made by class name.
  TTool* tools[2] = {};
  // A name that is not registered leaves its slot null. Unless both tools exist nothing is built,
  // and Data stays as it was.
  const char* const names[] = {"TModelScriptCreator", "TModelByScriptCreator"};
  for (int i = 0; i < 2; ++i)
    if (GetRegisteredClass(names[i])) tools[i] = As<TTool>(CreateElementByClassName(names[i]));
  auto [writer, builder] = tools;
  TElement* script = nullptr;
  try {
    if (writer && builder) {
      writer->SetPropertyStringByName("DataDirectory", FDataDirectory);
      writer->SetPropertyStringByName("NextLayer", FLayerDescription);
      writer->SetPropertyStringByName("NextLayerProperty", FCondition);
      writer->DoIt();
      script = writer->GetOutput();
      builder->SetInput(script);
      builder->SetPropertyBooleanByName("Compatibility30", true);
      builder->DoIt();
      // The result becomes a child of this tool while the builder still exists, before the cleanup
      // below destroys it.
      SetData(builder->GetOutput());
    }
  } catch (...) {
    for (TTool* tool : tools) DestroyElement(tool);
    if (script && script->NoOwners()) DestroyElement(script);
    throw;
  }
  for (TTool* tool : tools) DestroyElement(tool);
  // Asked only after both tools are gone, so that their hold on the script no longer counts; a
  // script that still has an owner is left to it.
  if (script && script->NoOwners()) DestroyElement(script);
}

void TConditionFilterDialog::InsertData() {
  auto* input = As<TEntity>(GetInput());
  TElement* data = FData.Get();
  if (!input || !data) return;
  // With three children the last index is 2: a DataIndex of 2 inserts before the last child, 3 or
  // more appends.
  if (input->GetCount() > 0 && input->GetLastIndex() >= FDataIndex)
    input->InsertElement(FDataIndex, data);
  else
    input->AddElement(data);
}

void TConditionFilterDialog::DoIt() {
  TTool::DoIt();
  PrepareModel();
  // ShowModal runs outside the try block, so a form can remain from a run in which it threw; it is
  // freed here or by the destructor.
  delete FForm;
  FForm = new TConditionFilterForm;
  FForm->SetTool(this);
  // Needs both the model from PrepareModel and the new form; without either it would return and
  // leave the grid blank.
  FillGrid();
  const int32_t result = UI().ShowModal(FForm->Window());
  try {
    if (result == mrOk) {
      // The order matters: AcceptTable sets the model and the condition, BuildData passes the
      // condition on, and InsertData places what was built. Saving before building keeps the typed
      // table even if the build fails. After Storno none of this runs.
      AcceptTable();
      SaveModel();
      BuildData();
      InsertData();
    }
  } catch (...) {
    delete FForm;
    FForm = nullptr;
    throw;
  }
  delete FForm;
  FForm = nullptr;
}

void RegisterConditionFilterClasses() {
  RegisterElementClass(&TConditionFilterDialog::StaticClass());
}

} // namespace kuv
