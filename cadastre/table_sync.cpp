// The synchronisation tools and the frame of their forms.
#include "cadastre/table_sync.h"

#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/file_system.h"
#include "platform/ui_service.h"

#include <cctype>
#include <filesystem>

namespace kuv {

// --- The frame ---------------------------------------------------------------------------------

TSynchronizeTableForm::TSynchronizeTableForm(TTool* tool, const std::string& caption)
    : FTool(tool), FCaption(caption) {
  // The table only supplies rows to the synchronisation. The mode is set here, before SetTableName
  // can open any file.
  FTable.SetReadOnly(true);
}

TSynchronizeTableForm::~TSynchronizeTableForm() { FTable.Close(); }

// Stores the text and turns the lamp off first, so each early return below leaves it red. The lamp
// turns lime only once the table reports itself active, and only then are the column lists filled.
void TSynchronizeTableForm::SetTableName(const std::string& text) {
  FTableNameText = text;
  FLampLime = false;
  // With the error code overload an unreachable path simply counts as no regular file instead of
  // throwing out of the setter.
  std::error_code ec;
  if (text.empty() || !std::filesystem::is_regular_file(text, ec)) return;
  // A table opened by an earlier choice has to be closed before the component gets another file
  // name.
  FTable.Close();
  FTable.SetTableName(text);
  FTable.Open(); // an unreadable file raises the table's error; the lamp stays red
  if (!FTable.Active()) return;
  FLampLime = true;
  FillFieldList();
}

void TSynchronizeTableForm::ChooseTable() {
  TOpenFileRequest request;
  request.Filter = "DB tabulky|*.DBF;*.DB";
  std::vector<std::string> files;
  // Cancelling the dialog, or an empty result, leaves the present table and its name as they are.
  // Of several files only the first is used.
  if (UI().AskOpenFile(request, files) && !files.empty()) SetTableName(files.front());
}

// Offers the same field names to every column control that the concrete form lists in
// columnNames(). With a table of fields ODD and DIL, ed_ODD and ed_POR both get the items ODD,
// DIL.
void TSynchronizeTableForm::FillFieldList() {
  if (!FTable.Active()) return;
  FFieldList.clear();
  FTable.First();
  for (const TDbfField& field : FTable.Fields()) FFieldList.push_back(field.Name);
  for (const std::string& name : columnNames()) FItems[name] = FFieldList;
}

// An empty result means that no field was chosen for this control.
std::string TSynchronizeTableForm::Column(const std::string& name) const {
  auto it = FColumns.find(name);
  return it == FColumns.end() ? std::string() : it->second;
}

void TSynchronizeTableForm::SetColumn(const std::string& name, const std::string& text) {
  FColumns[name] = text;
}

// Returns a reference, so an unknown name needs the static empty list to refer to. For a known
// name the reference points into FItems, and a later FillFieldList changes what the caller sees
// through it.
const std::vector<std::string>& TSynchronizeTableForm::ColumnItems(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = FItems.find(name);
  return it == FItems.end() ? none : it->second;
}

// A box that was never set counts as unticked; presets therefore have to be written into FChecks,
// as the owners' form does.
bool TSynchronizeTableForm::Checked(const std::string& name) const {
  auto it = FChecks.find(name);
  return it != FChecks.end() && it->second;
}

void TSynchronizeTableForm::SetChecked(const std::string& name, bool value) {
  FChecks[name] = value;
  // The protocol switch is mirrored in a member of its own, so it has to be changed through this
  // setter and not in FChecks directly.
  if (name == "cb_Protocol") FProtocol = value;
}

std::string TSynchronizeTableForm::EditText(const std::string& name) const {
  auto it = FEdits.find(name);
  return it == FEdits.end() ? std::string() : it->second;
}

void TSynchronizeTableForm::SetEditText(const std::string& name, const std::string& text) {
  FEdits[name] = text;
}

std::string TSynchronizeTableForm::ControlCaption(const std::string& name) const {
  auto it = FCaptions.find(name);
  return it == FCaptions.end() ? std::string() : it->second;
}

// Unlike the check boxes, a control without an entry counts as visible; only exceptions need to be
// stored. ControlEnabled follows the same rule.
bool TSynchronizeTableForm::ControlVisible(const std::string& name) const {
  auto it = FVisible.find(name);
  return it == FVisible.end() || it->second;
}

bool TSynchronizeTableForm::ControlEnabled(const std::string& name) const {
  auto it = FEnabled.find(name);
  return it == FEnabled.end() || it->second;
}

// The work runs only after Check() has accepted the input; a refused check has already told the
// user why.
void TSynchronizeTableForm::Hobluj() {
  if (Check()) DoIt();
}

// The condition common to all the forms. The concrete forms call it first and test their required
// columns only when a table is open.
bool TSynchronizeTableForm::Check() {
  if (!FTable.Active()) {
    refuse("DB Tabulka není nastavena nebo nejde otevřít ... Další pokus !", "ed_TableName");
    return false;
  }
  return true;
}

int32_t TSynchronizeTableForm::ShowModal() {
  // The form lives as long as its tool and can be shown repeatedly, so the result of the previous
  // run must be cleared.
  FModalResult = 0;
  const int32_t result = UI().ShowModal(nullptr);
  // A result set by the form itself wins over the one from the UI service: 0 in the member and 2
  // from the service give 2, while 1 in the member gives 1.
  return FModalResult ? FModalResult : result;
}

// The name serves only the message; the control is what gets tested and focused. Callers chain the
// calls with &&, so the user sees one message at a time, for the first missing column.
bool TSynchronizeTableForm::requireColumn(const std::string& control, const std::string& name) {
  if (given(control)) return true;
  refuse(name + " je povinná(jako všechno co je červeně)... znova!", control);
  return false;
}

void TSynchronizeTableForm::refuse(const std::string& message, const std::string& focus) {
  UI().ShowMessage(message);
  FFocused = focus;
}

void TSynchronizeTableForm::protocol(const std::string& line) {
  // A form without a tool drops the line silently.
  if (FTool) FTool->PostTextMsg(8, line, nullptr);
}

// Takes the name of a control, not of a field: with ed_ODD set to the field ODD,
// columnInteger("ed_ODD") reads ODD. The other column readers translate the name in the same way.
int64_t TSynchronizeTableForm::columnInteger(const std::string& control) {
  return FTable.FieldAsInteger(Column(control));
}

std::string TSynchronizeTableForm::columnText(const std::string& control) {
  return FTable.FieldAsString(Column(control));
}

double TSynchronizeTableForm::columnFloat(const std::string& control) {
  return FTable.FieldAsFloat(FTable.FieldByName(Column(control)));
}

// Only the first character decides, in either case: "ano", "Yes", "true" and "10" give true; "N",
// "0" and an empty text give false.
bool TSynchronizeTableForm::columnBoolean(const std::string& control) {
  const std::string text = columnText(control);
  if (text.empty()) return false;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of accented letters can have.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c == 'T' || c == 'Y' || c == 'A' || c == '1';
}

// --- The tools ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSynchronize_Table_Model, TTool, "t_Synchronize_TABLE_Model") {
  using T = TSynchronize_Table_Model;
  b.String<&T::GetTableName, &T::SetTableName>("TableName");
  b.Boolean<&T::GetErrorsToProtocol, &T::SetErrorsToProtocol>("ErrorsToProtocol");
}

KUV_IMPLEMENT_CLASS(TSynchronize_Table_ParcelModel, TSynchronize_Table_Model,
                    "t_Synchronize_TABLE_Model") {
  using T = TSynchronize_Table_ParcelModel;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  // The column names are bound straight to their fields, whereas the model and the layer go
  // through their accessors.
  b.FieldString<&T::Fdb_KatastrPropertyName>("db_KatastrPropertyName");
  b.FieldString<&T::Fdb_ParcisPropertyName>("db_ParcisPropertyName");
  b.FieldString<&T::Fdb_ParpodPropertyName>("db_ParpodPropertyName");
  b.FieldString<&T::Fdb_DruhParcelyPropertyName>("db_DruhParcelyPropertyName");
  b.Object<TEntity, &T::GetLayerForSelect, &T::SetLayerForSelect>("LayerForSelect");
}

KUV_IMPLEMENT_CLASS(TSynchronize_Table_ForestModel, TSynchronize_Table_Model,
                    "t_Synchronize_TABLE_Model") {
  using T = TSynchronize_Table_ForestModel;
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
}

KUV_IMPLEMENT_CLASS(TSynchronize_Table_Majitele, TSynchronize_Table_Model,
                    "t_Synchronize_TABLE_Model") {
  using T = TSynchronize_Table_Majitele;
  b.Object<Tgis_Majitele, &T::GetMajitele, &T::SetMajitele>("Majitele");
}

void TSynchronize_Table_Model::DoIt() { TTool::DoIt(); }

// The flag reports whether the world has an element named DATA, not whether a model was found. A
// null result with found true is therefore possible, and callers must read the two separately.
TElement* TSynchronize_Table_Model::dataChild(const TClass& cls, bool& found) {
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  found = objects && objects->FindElementName("DATA");
  return found ? FindDataModel(cls) : nullptr;
}

// The tool owns its form from construction on, so the chosen table and columns survive from one
// run to the next.
TSynchronize_Table_ParcelModel::TSynchronize_Table_ParcelModel()
    : FForm(std::make_unique<TSynchronize_Table_ParcelModel_Form>(this)) {}

TSynchronize_Table_ParcelModel::~TSynchronize_Table_ParcelModel() = default;

void TSynchronize_Table_ParcelModel::SetParcelModel(Tgis_ParcelModel* value) {
  FParcelModel = value;
}

void TSynchronize_Table_ParcelModel::DoIt() {
  bool hasData = false;
  TElement* model = dataChild(Tgis_ParcelModel::StaticClass(), hasData);
  // Where DATA exists, its model replaces the one set by property, even when the search gives
  // null; the run then ends without showing the form. Without DATA the property value is used.
  if (hasData) FParcelModel = As<Tgis_ParcelModel>(model);
  if (!FParcelModel) return;
  FForm->SetParcelModel(FParcelModel.Get());
  // Each run starts the box from the tool's property, whatever an earlier run left in the form.
  FForm->SetChecked("cb_Protocol", FErrorsToProtocol);
  FForm->SetLayerForSelect(FLayerForSelect.Get());
  FForm->ShowModal();
}

TSynchronize_Table_ForestModel::TSynchronize_Table_ForestModel()
    : FForm(std::make_unique<TSynchronize_TABLE_ForestModel_Form>(this)) {}

TSynchronize_Table_ForestModel::~TSynchronize_Table_ForestModel() = default;

void TSynchronize_Table_ForestModel::SetForestModel(Tgis_ForestModel* value) {
  FForestModel = value;
}

void TSynchronize_Table_ForestModel::DoIt() {
  bool hasData = false;
  TElement* model = dataChild(Tgis_ForestModel::StaticClass(), hasData);
  if (hasData) FForestModel = As<Tgis_ForestModel>(model);
  if (!FForestModel) return;
  FForm->SetForestModel(FForestModel.Get());
  FForm->SetChecked("cb_Protocol", FErrorsToProtocol);
  FForm->ShowModal();
}

TSynchronize_Table_Majitele::TSynchronize_Table_Majitele()
    : FForm(std::make_unique<TSynchronize_TABLE_Majitele_Form>(this)) {}

TSynchronize_Table_Majitele::~TSynchronize_Table_Majitele() = default;

void TSynchronize_Table_Majitele::SetMajitele(Tgis_Majitele* value) { FMajitele = value; }

void TSynchronize_Table_Majitele::DoIt() {
  // The reverse of the other two tools: owners already set are kept, and DATA is searched only
  // when there are none.
  if (!FMajitele) {
    bool hasData = false;
    TElement* owners = dataChild(Tgis_Majitele::StaticClass(), hasData);
    if (hasData) FMajitele = As<Tgis_Majitele>(owners);
  }
  if (!FMajitele) return;
  FForm->SetMajitele(FMajitele.Get());
  FForm->SetChecked("cb_Protocol", FErrorsToProtocol);
  FForm->ShowModal();
}

// --- The forest and owner forms ----------------------------------------------------------------

TSynchronize_TABLE_ForestModel_Form::TSynchronize_TABLE_ForestModel_Form(TTool* tool)
    : TSynchronizeTableForm(tool, "Synchronize_TABLE_ForestModel_Form") {
  for (const auto& [control, caption] :
       std::vector<std::pair<const char*, const char*>>{{"ed_LHC", "Položka LHC"},
                                                        {"ed_ODD", "Položka Oddělení"},
                                                        {"ed_DIL", "Položka Dílec"},
                                                        {"ed_POR", "Položka Porost"},
                                                        {"ed_PSK", "Položka Porostní skupina"}})
    setCaption(std::string("l_") + control, caption);
  // Only the limit is preset. Its option cb_BZL has no entry in FChecks and so reads as off until
  // it is ticked.
  FEdits["ed_BZL"] = "100";
}

std::vector<std::pair<std::string, std::string>>
TSynchronize_TABLE_ForestModel_Form::optionChecks() const {
  return {{"cb_CHeck", "Jen kontrolovat "}, {"cb_BZL", "Vynechat PSK nad hodnotu"}};
}

std::vector<std::string> TSynchronize_TABLE_ForestModel_Form::columnNames() const {
  return {"ed_LHC", "ed_ODD", "ed_DIL", "ed_POR", "ed_PSK", "ed_1", "ed_2", "ed_3", "ed_4", "ed_5"};
}

// Stops at the first failure, in the order table, ed_ODD, ed_DIL. The remaining columns may stay
// empty.
bool TSynchronize_TABLE_ForestModel_Form::Check() {
  return TSynchronizeTableForm::Check() && requireColumn("ed_ODD", "Položka pro Oddělení") &&
         requireColumn("ed_DIL", "Položka pro Dílec");
}

TSynchronize_TABLE_Majitele_Form::TSynchronize_TABLE_Majitele_Form(TTool* tool)
    : TSynchronizeTableForm(tool, "Synchronize_TABLE_Majitele_Form") {
  for (const auto& [control, caption] : std::vector<std::pair<const char*, const char*>>{
           {"ed_Vlastnik", "Položka čísla Majitele:  (VLASTNIK)..........."},
           {"ed_MAJ_DRUH", "Položka pro MAJ_DRUH:"},
           {"ed_MAJ_KOD", "Položka pro MAJ_KOD:"},
           {"ed_JMENO", "Položka Jméno:"},
           {"ed_PRIJMENI", "Položka Příjmení:"},
           {"ed_ADRESA", "Položka Adresa:"},
           {"ed_COMMENT", "Položka Komentář:"}})
    setCaption(std::string("l_") + control, caption);
  // Starts ticked, so MAJ_DRUH and MAJ_KOD are taken as fixed unless the user unticks it. The
  // option cb_CreateNew gets no preset and starts off.
  FChecks["cb_FixMAJ"] = true;
}

std::vector<std::pair<std::string, std::string>>
TSynchronize_TABLE_Majitele_Form::optionChecks() const {
  return {{"cb_FixMAJ", "Fixní hodnoty MAJ_DRUH a MAJ_KOD (negenerují se z č.vlastníka)"},
          {"cb_CreateNew", "Vytvářet neexistující majitele v NELPAu podle tabulky"}};
}

std::vector<std::string> TSynchronize_TABLE_Majitele_Form::columnNames() const {
  return {"ed_Vlastnik", "ed_MAJ_DRUH", "ed_MAJ_KOD", "ed_JMENO",
          "ed_PRIJMENI", "ed_ADRESA",   "ed_COMMENT"};
}

// The owner number is the only required column; names, address and comment may be left out.
bool TSynchronize_TABLE_Majitele_Form::Check() {
  return TSynchronizeTableForm::Check() && requireColumn("ed_Vlastnik", "Položka pro č.Vlastníka");
}

// The static flag lets repeated calls pass without registering twice. Only the three concrete
// tools are registered here, not their common base.
void RegisterTableSyncClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSynchronize_Table_ParcelModel::StaticClass());
  RegisterElementClass(&TSynchronize_Table_ForestModel::StaticClass());
  RegisterElementClass(&TSynchronize_Table_Majitele::StaticClass());
}

} // namespace kuv
