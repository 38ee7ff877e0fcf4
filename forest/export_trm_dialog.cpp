// The block export panel for the state forest enterprise: the theme buttons run the scripts of
// "KUV\TRM\" in their order, per district where the whole unit is exported at once.
#include "forest/export_trm_dialog.h"

#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "model/class_registry.h"
#include "model/file_system_elements.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/file_system.h"
#include "platform/graphic_objects.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/program_arguments.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kuv {

namespace {

// The path with a trailing backslash (one already there is kept).
std::string backslashed(std::string path) { return IncludeBackslash(path); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The path without separators at its end.
std::string withoutTrailing(std::string path) {
  while (!path.empty() && isSeparator(path.back())) path.pop_back();
  // A path made only of separators, such as "\", comes back empty.
  return path;
}

// The last name of a folder path ("…\12abc\" gives "12abc").
std::string lastName(const std::string& path) {
  const std::string trimmed = withoutTrailing(path);
  // Either separator counts, so "D:/LHC\12abc" gives "12abc" as well. With no separator left after
  // trimming, the whole text is the name.
  const size_t at = trimmed.find_last_of("\\/");
  return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// The folder part of a folder path: its parent.
std::string parentFolder(const std::string& path) {
  const std::string trimmed = withoutTrailing(path);
  const size_t at = trimmed.find_last_of("\\/");
  // "D:\LHC\12abc\" is trimmed first and gives "D:\LHC". Without the trim the last separator would
  // be found and the folder would come back as its own parent. A single name has no parent and
  // gives an empty string.
  return at == std::string::npos ? std::string() : trimmed.substr(0, at);
}

TGuiControl* make(TGuiControlKind kind, TGuiForm* window, TGuiControl* parent, const char* name,
                  const std::string& caption, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
  TGuiControl* c =
      PlaceControl(new TGuiControl(kind), window, parent, name, left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

} // namespace

// --- the form ---

TExportTRMDialog_Form::TExportTRMDialog_Form() {
  SetCaption("ExportTRMDialog_Form");
  TGuiForm* window = Window();
  // Without a window the control pointers stay null, which is why the methods the tool calls test
  // them before use.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 330, 330);
  using K = TGuiControlKind;
  Label1 = make(K::Label, window, nullptr, "Label1", "Zdroj - Adresář revíru:", 8, 8, 200, 14);
  ed_Revir = make(K::Edit, window, nullptr, "ed_Revir", "", 8, 24, 280, 21);
  SpeedButton1 = new TGuiSpeedButton;
  PlaceControl(SpeedButton1, window, nullptr, "SpeedButton1", 292, 24, 23, 21);
  SpeedButton1->SetCaption("...");
  Label2 = make(K::Label, window, nullptr, "Label2", "Cíl - adresář GIS LHC:", 8, 50, 200, 14);
  ed_TRM = make(K::Edit, window, nullptr, "ed_TRM", "", 8, 66, 280, 21);
  SpeedButton2 = new TGuiSpeedButton;
  PlaceControl(SpeedButton2, window, nullptr, "SpeedButton2", 292, 66, 23, 21);
  SpeedButton2->SetCaption("...");
  Label3 = make(K::Label, window, nullptr, "Label3", "Číslo revíru:", 8, 96, 80, 14);
  ed_Cislo = new TGuiSpinEdit;
  PlaceControl(ed_Cislo, window, nullptr, "ed_Cislo", 92, 92, 50, 21);
  ed_Cislo->SetMaxValue(999);
  l_TRMRevirPath = make(K::Label, window, nullptr, "l_TRMRevirPath", "", 150, 96, 170, 14);
  Label4 = make(K::Label, window, nullptr, "Label4", "Číslo LHC pro TRM:", 8, 122, 110, 14);
  ed_LHC = new TGuiSpinEdit;
  PlaceControl(ed_LHC, window, nullptr, "ed_LHC", 122, 118, 70, 21);
  ed_LHC->SetMaxValue(999999);
  b_CtiRevir = make(K::Button, window, nullptr, "b_CtiRevir", "Načti Revír", 200, 116, 115, 25);
  GroupBox1 = make(K::Panel, window, nullptr, "GroupBox1", "EXPORT Revír", 8, 148, 310, 80);
  // The table holds the addresses of the member pointers, so one loop both creates the buttons and
  // fills the members. The grid is four wide: JP has index 5 and lands in column 1, row 1, at left
  // 66 and top 46. The loop bound of 8 must follow the number of rows in the table.
  struct Theme {
    TGuiControl** button;
    const char* name;
    const char* caption;
  } themes[] = {{&b_REV, "b_REV", "REV"}, {&b_ODD, "b_ODD", "ODD"}, {&b_DIL, "b_DIL", "DIL"},
                {&b_PSK, "b_PSK", "PSK"}, {&b_BZL, "b_BZL", "BZL"}, {&b_JP, "b_JP", "JP"},
                {&b_OP, "b_OP", "OP"},    {&b_HOP, "b_HOP", "HOP"}};
  for (int i = 0; i < 8; ++i)
    *themes[i].button = make(K::Button, window, GroupBox1, themes[i].name, themes[i].caption,
                             6 + (i % 4) * 60, 18 + (i / 4) * 28, 56, 25);
  b_CelejRevir =
      make(K::Button, window, GroupBox1, "b_CelejRevir", "Vše v revíru", 246, 18, 58, 53);
  GroupBox2 = make(K::Panel, window, nullptr, "GroupBox2", "EXPORT LHC", 8, 234, 310, 50);
  b_ZRO = make(K::Button, window, GroupBox2, "b_ZRO", "ZRO", 6, 18, 60, 25);
  b_ZRO->SetHint("Export ZRO, bez bloků revíru");
  Button1 = make(K::Button, window, GroupBox2, "Button1", "Úplně všechno", 70, 18, 90, 25);
  Button1->SetHint("Exportuje vše v LHC - ZRO i jednotlivé bloky revíru");
  b_VODKOM = make(K::Button, window, GroupBox2, "b_VODKOM", "VOD+KOM", 164, 18, 70, 25);
  b_VODKOM->SetHint("Vody a komunikace");
  cb_AllInOne =
      make(K::CheckBox, window, nullptr, "cb_AllInOne", "LHC v jednom bloku", 8, 288, 200, 17);
  StatusBar = new TGuiStatusBar;
  StatusBar->SetOwner(window);
  StatusBar->SetParentForm(window);
  StatusBar->SetAlign(TGuiAlign::alBottom);
  StatusBar->SetSimplePanel(true);
  for (TGuiControl* c : {b_ZRO, Button1, b_VODKOM}) c->SetShowHint(true);

  // The handlers are attached after the controls exist, because CHangeDestinationPath reads ed_TRM
  // and ed_Cislo and writes l_TRMRevirPath.
  SetOnTextChange(*ed_Revir, [this] { ed_RevirChange(); });
  SetOnTextChange(*ed_TRM, [this] { CHangeDestinationPath(); });
  ed_Cislo->OnChange = [this] { CHangeDestinationPath(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SetOnClick(*cb_AllInOne, [this] { cb_AllInOneClick(); });
  SetOnClick(*b_CtiRevir, [this] { b_CtiRevirClick(); });
  SetOnClick(*b_REV, [this] { b_REVClick(); });
  SetOnClick(*b_ODD, [this] { b_ODDClick(); });
  SetOnClick(*b_DIL, [this] { b_DILClick(); });
  SetOnClick(*b_PSK, [this] { b_PSKClick(); });
  SetOnClick(*b_BZL, [this] { b_BZLClick(); });
  SetOnClick(*b_JP, [this] { b_JPClick(); });
  SetOnClick(*b_OP, [this] { b_OPClick(); });
  SetOnClick(*b_HOP, [this] { b_HOPClick(); });
  SetOnClick(*b_CelejRevir, [this] { b_CelejRevirClick(); });
  SetOnClick(*b_ZRO, [this] { b_ZROClick(); });
  SetOnClick(*b_VODKOM, [this] { b_VODKOMClick(); });
  // Fills the path label once at the start, before the user has changed a folder or a number.
  CHangeDestinationPath();
}

// Pads to two digits: 5 gives "05", 12 stays "12" and 123 stays "123". The destination folder and
// the full block name both use this form, so a change here moves the exported files.
std::string TExportTRMDialog_Form::DistrictDigits() const {
  const std::string digits = std::to_string(ed_Cislo ? ed_Cislo->GetValue() : 0);
  return digits.size() == 1 ? "0" + digits : digits;
}

bool TExportTRMDialog_Form::AllInOne() const { return cb_AllInOne && GetChecked(*cb_AllInOne); }

void TExportTRMDialog_Form::CHangeDestinationPath() {
  // The label is the one control tested here; the constructor creates ed_TRM before it, so a label
  // implies that field too.
  if (!l_TRMRevirPath) return;
  // With "D:\TRM" and district 5 the label reads "D:\TRM\05\". GetFullBlockName builds on this
  // caption, so the label is working data and not just display.
  l_TRMRevirPath->SetCaption(backslashed(ed_TRM->GetCaption()) + DistrictDigits() + "\\");
}

// Takes the district number from the digits that open the last folder name: "D:\LHC\12abc" sets
// ed_Cislo to 12. A name that does not begin with a digit leaves the number as it was.
void TExportTRMDialog_Form::ed_RevirChange() {
  const std::string name = lastName(ed_Revir->GetCaption());
  size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  // Nine digits at most still fit an int, while std::stoi throws on a value beyond its range.
  // Longer runs of digits are therefore ignored.
  if (digits > 0 && digits < 10) ed_Cislo->SetValue(std::stoi(name.substr(0, digits)));
}

// The folder now in the field is offered as the starting point only if it exists. When AskFolder
// returns false the field keeps its text.
void TExportTRMDialog_Form::askFolder(TGuiControl* edit) {
  TFolderRequest request;
  const std::string present = edit->GetCaption();
  if (FolderExists(present)) request.Folder = present;
  request.CreateMissing = true;
  std::string folder;
  if (UI().AskFolder(request, folder)) edit->SetCaption(folder);
}

void TExportTRMDialog_Form::SpeedButton1Click() { askFolder(ed_Revir); }
void TExportTRMDialog_Form::SpeedButton2Click() { askFolder(ed_TRM); }

// Only the captions change here; the click handlers read the tick again when they run. The new
// captions match what they then do: the DIL button also runs ZRO2, and the ZRO button runs LHC2.
void TExportTRMDialog_Form::cb_AllInOneClick() {
  const bool all = AllInOne();
  Label1->SetCaption(all ? "Zdroj - adresář LHC" : "Zdroj - adresář Revíru");
  b_CtiRevir->SetCaption(all ? "Načti LHC" : "Načti revír");
  b_DIL->SetCaption(all ? "DIL + ZRO" : "DIL");
  b_ZRO->SetCaption(all ? "LHC" : "ZRO");
}

Tgis_ForestModel* TExportTRMDialog_Form::forestModel() {
  // In the data or in a group of it, where an import puts a forest plan.
  auto* model = As<Tgis_ForestModel>(FindDataModel(Tgis_ForestModel::StaticClass()));
  // A unit already chosen is kept. Otherwise the first Tgis_LHC directly below the model becomes
  // the actual one, so a model with several units starts with the first in its order.
  if (model && !model->GetActualLHC())
    for (int i = 0; i < model->Count(); ++i)
      if (auto* unit = As<Tgis_LHC>(model->At(i))) {
        model->SetActualLHC(unit);
        break;
      }
  return model;
}

// Copies the LHC number from the form into the actual unit before scripts run. Zero counts as not
// filled in and leaves the unit's own number alone.
void TExportTRMDialog_Form::CHeckLHC() {
  Tgis_ForestModel* model = forestModel();
  Tgis_LHC* unit = model ? model->GetActualLHC() : nullptr;
  if (unit && ed_LHC && ed_LHC->GetValue() != 0) unit->FLHC_TRM = ed_LHC->GetValue();
}

bool TExportTRMDialog_Form::CheckReviry() {
  // The lookup is made only while no list is held, so a list set through SetReviry takes
  // precedence over that of the actual unit.
  if (!FReviry)
    if (Tgis_ForestModel* model = forestModel())
      if (Tgis_LHC* unit = model->GetActualLHC()) FReviry = unit->GetItems();
  if (FReviry) return true;
  UI().ShowMessage("Nemohu najít revíry");
  return false;
}

// Guard placed at the start of a button handler. Handlers call one another, as b_CelejRevirClick
// does, and the counter tells the outer press from the nested ones.
struct TExportTRMDialog_Form::TPress {
  explicit TPress(TExportTRMDialog_Form& form) : Form(form) {
    // Only the outermost press clears the flag. If a nested one did so, "everything in the
    // district" would show the missing script message again for the following themes.
    if (Form.FPresses++ == 0) Form.FScriptMissing = false;
  }
  // Runs on every way out of the handler, early returns and exceptions included, so the count goes
  // back to zero and the next press can clear the flag.
  ~TPress() { --Form.FPresses; }
  // A copy would lower the counter a second time without having raised it.
  TPress(const TPress&) = delete;
  TPress& operator=(const TPress&) = delete;
  TExportTRMDialog_Form& Form;
};

bool TExportTRMDialog_Form::scriptPresent(const std::string& name) {
  // After the first missing script the rest of the press is refused silently, even for scripts
  // that do exist. The user sees one message and no half-run sequence continues.
  if (FScriptMissing) return false;
  const std::string script = "KUV\\TRM\\" + name + ".pex";
  if (FileExists(ExpandProgramPath(script))) return true;
  FScriptMissing = true;
  // The file as this system names it.
  UI().ShowMessage("Skript " + ResolvePath(ExpandProgramPath(script)) +
                   " nenalezen: skripty exportu pro TRM nejsou součástí programu, patří do "
                   "složky KUV/TRM kořenové složky.");
  return false;
}

// True means that the script file was found; it says nothing about how the script ended. Callers
// use it to decide whether the next step may follow.
bool TExportTRMDialog_Form::runScript(const std::string& name) {
  if (!scriptPresent(name)) return false;
  if (TTool* tool = GetTool()) tool->PostTextMsg(tm_Run, "KUV\\TRM\\" + name + ".pex", nullptr);
  // The post alone does not wait for the script. Handling the messages here gives it its turn
  // before the caller changes the form's fields for the next one.
  ProcessMessages();
  return true;
}

void TExportTRMDialog_Form::forEachDistrict(const std::string& script) {
  // The script is checked before the districts, so a missing file is reported without a second
  // message about missing districts.
  if (!scriptPresent(script) || !CheckReviry()) return;
  // A district list the scripts change is read by position, as it is now.
  for (int i = 0; FReviry && i < FReviry->Count(); ++i) {
    // Items of the list that are not Tgis_LS are passed over, without touching the number or
    // running the script.
    auto* district = As<Tgis_LS>(FReviry->At(i));
    if (!district) continue;
    // The number has to be set before the script is posted, because the script reads it through
    // CisloReviru and Condition. After the loop the field keeps the number of the last district
    // handled.
    ed_Cislo->SetValue(district->GetCislo());
    if (!runScript(script)) return;
  }
}

// Without the tick the script named by the stem runs once, for example "ODD". With it "ODD1" runs
// once for the unit, then "ODD2" once per district; if "ODD1" is missing the districts are not
// started.
void TExportTRMDialog_Form::runTheme(const std::string& stem) {
  TPress press(*this);
  CHeckLHC();
  if (!AllInOne()) {
    runScript(stem);
    return;
  }
  if (runScript(stem + "1")) forEachDistrict(stem + "2");
}

// Differs from runTheme when the whole unit is exported: DIL1 runs, then ZRO2, and only then DIL2
// for the districts.
void TExportTRMDialog_Form::b_DILClick() {
  TPress press(*this);
  CHeckLHC();
  if (!AllInOne()) {
    runScript("DIL");
    return;
  }
  if (!scriptPresent("DIL1")) return;
  // Posted here and not through runScript, because the district number is set to 1 between the
  // post and the handling of messages.
  if (TTool* tool = GetTool()) tool->PostTextMsg(tm_Run, "KUV\\TRM\\DIL1.pex", nullptr);
  ed_Cislo->SetValue(1);
  ProcessMessages();
  if (runScript("ZRO2")) forEachDistrict("DIL2");
}

// With the tick the theme handlers are called one after another inside this press. They share its
// missing script flag, so once a script is not found the later themes run nothing.
void TExportTRMDialog_Form::b_CelejRevirClick() {
  TPress press(*this);
  CHeckLHC();
  if (!AllInOne()) {
    runScript("CelejRevir");
    return;
  }
  b_REVClick();
  b_ODDClick();
  b_DILClick();
  b_PSKClick();
  b_BZLClick();
  b_JPClick();
  b_OPClick();
  b_HOPClick();
}

// Exports at unit level. With the tick a single script does the work; without it the stem gives
// three steps, for example ZRO_START, ZRO_WORK for each suitable district folder and ZRO_Finish.
void TExportTRMDialog_Form::runUnitExport(const std::string& stem,
                                          const std::string& wholeUnitScript) {
  TPress press(*this);
  CHeckLHC();
  if (AllInOne()) {
    runScript(wholeUnitScript);
    return;
  }
  // The field names a district folder and its parent is taken as the unit: "D:\LHC\12abc" gives
  // "D:\LHC". The loop below writes only subfolders of that unit into the field, so a repeated
  // press finds the same unit.
  const std::string unitFolder = parentFolder(ed_Revir->GetCaption());
  if (!FolderExists(unitFolder)) {
    UI().ShowMessage("Adresář LHC " + unitFolder + " neexistuje");
    return;
  }
  // The folder element of an earlier run stays unless this one can start.
  if (!scriptPresent(stem + "_START")) return;
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  // The previous folder element is released the way it is held: through the object model if that
  // owns it, otherwise directly.
  if (TDirectoryElement* earlier = FUnitFolder.Get()) {
    if (objects && earlier->IsMyOwner(objects))
      objects->FreeElement(earlier);
    else
      DestroyElement(earlier);
  }
  auto* folder = new TDirectoryElement;
  folder->SetFileName(unitFolder);
  FUnitFolder = folder;
  // From here the object model owns the element, which therefore outlives this call and is
  // released by the next run. Without an object model it is destroyed at the end.
  if (objects) objects->AddElement(folder);
  runScript(stem + "_START");
  // The district folders with a detail block, in name order.
  std::vector<TFolderEntry> entries;
  TFolderIdentity identity;
  const std::string resolved = ResolvePath(unitFolder);
  // The folder list is read once, after the start script has been given its turn and before the
  // first work script. Folders that a work script adds are not visited.
  ReadFolder(resolved, entries, identity);
  // The names are compared as text and not as numbers, so "10" comes before "9".
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
  for (const TFolderEntry& entry : entries) {
    if (!entry.Status.IsFolder) continue;
    std::vector<TFolderEntry> inside;
    TFolderIdentity insideIdentity;
    // A subfolder that cannot be read is skipped and the export goes on with the next one.
    if (!ReadFolder(resolved + "/" + entry.Name, inside, insideIdentity)) continue;
    const bool hasBlock = std::any_of(inside.begin(), inside.end(), [](const TFolderEntry& e) {
      return LocaleSameText(e.Name, "DET.BLK");
    });
    if (!hasBlock) continue;
    // Checked before ed_Revir is changed, so a missing script leaves the field as it was. The flag
    // is then set, and the finishing call after the loop also does nothing.
    if (!scriptPresent(stem + "_WORK")) break;
    // The work script finds its folder through SourceDataDirectory, which reads this field.
    // Changing it also runs ed_RevirChange, which takes the district number from the folder name.
    ed_Revir->SetCaption(unitFolder + "\\" + entry.Name);
    ProcessMessages();
    runScript(stem + "_WORK");
  }
  runScript(stem + "_Finish");
  if (!objects) DestroyElement(folder);
}

// Reads in a district, or the whole unit when the box is ticked. The list of districts is asked
// for only after the script has had its turn, since it comes from the forest model.
void TExportTRMDialog_Form::b_CtiRevirClick() {
  TPress press(*this);
  const bool all = AllInOne();
  if (!scriptPresent(all ? "CtiLHC" : "CtiRevir")) return;
  if (TTool* tool = GetTool())
    tool->PostTextMsg(tm_Run, all ? "KUV\\TRM\\CtiLHC.pex" : "KUV\\TRM\\CtiRevir.pex", nullptr);
  ProcessMessages();
  ProcessMessages();
  if (!all || !CheckReviry()) return;
  std::string names;
  // The comma goes before every name but the first, giving for example "A,B,C". An empty list
  // leaves just the heading.
  for (int i = 0; i < FReviry->Count(); ++i) names += (i ? "," : "") + FReviry->At(i)->GetName();
  UI().ShowMessage("Reviry: " + names);
}

// --- the tool ---

KUV_IMPLEMENT_CLASS(TExportTRMDialog, TFormTool, "t_ExportTRMDialog") {
  using T = TExportTRMDialog;
  // This is the interface the scripts read. A nullptr getter or setter makes a property one-way:
  // ActiveButton can only be written, the paths and numbers only read. BlockName alone lacks
  // Stored(false); the others reflect the form or are worked out from it.
  b.String<&T::GetSourceDataDirectory, nullptr>("SourceDataDirectory").Stored(false);
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetFullBlockName, nullptr>("FullBlockName").Stored(false);
  b.String<&T::GetLHCBlockName, nullptr>("LHCBlockName").Stored(false);
  b.Integer<&T::GetCisloReviru, nullptr>("CisloReviru").Stored(false);
  b.Integer<&T::GetCisloLHCTRM, nullptr>("CisloLHCTRM").Stored(false);
  b.String<nullptr, &T::SetActiveButton>("ActiveButton").Stored(false);
  b.String<&T::GetText, &T::SetText>("Text").Stored(false);
  b.Boolean<&T::GetAllInOne, nullptr>("AllInOne").Stored(false);
  b.String<&T::GetCondition, nullptr>("Condition").Stored(false);
}

// The base is told to make no form, since a virtual call from its constructor could not reach this
// class. The form is created here once the base part is complete.
TExportTRMDialog::TExportTRMDialog() : TFormTool(TNoForm{}) { TExportTRMDialog::CreateForm(); }

void TExportTRMDialog::CreateForm() {
  auto* form = new TExportTRMDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  // Comes last, after the form has been handed to the tool.
  bindFormEvents();
}

TExportTRMDialog_Form* TExportTRMDialog::GetTRMForm() const {
  // The cast is unchecked and relies on CreateForm having set this type of form. A null form stays
  // null, and the getters test for that.
  return static_cast<TExportTRMDialog_Form*>(GetaForm());
}

std::string TExportTRMDialog::GetSourceDataDirectory() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  return form && form->ed_Revir ? form->ed_Revir->GetCaption() : std::string();
}

std::string TExportTRMDialog::GetFullBlockName() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  if (!form || !form->l_TRMRevirPath) return {};
  // The district digits appear twice, as folder and as start of the file name: "D:\TRM\05\" with
  // block name "ODD" gives "D:\TRM\05\05ODD".
  return backslashed(form->l_TRMRevirPath->GetCaption()) + form->DistrictDigits() + FBlockName;
}

std::string TExportTRMDialog::GetLHCBlockName() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  if (!form || !form->ed_TRM) return {};
  // Unit blocks go straight into the destination folder with no district part: "D:\TRM" and "ZRO"
  // give "D:\TRM\ZRO".
  return backslashed(form->ed_TRM->GetCaption()) + FBlockName;
}

int32_t TExportTRMDialog::GetCisloReviru() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  return form && form->ed_Cislo ? form->ed_Cislo->GetValue() : 0;
}

int32_t TExportTRMDialog::GetCisloLHCTRM() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  return form && form->ed_LHC ? form->ed_LHC->GetValue() : 0;
}

void TExportTRMDialog::SetActiveButton(const std::string& value) {
  TExportTRMDialog_Form* form = GetTRMForm();
  // One button stands for the whole set, because the form's constructor creates them together or,
  // without a window, not at all.
  if (!form || !form->b_REV) return;
  const struct {
    const char* name;
    TGuiControl* button;
  } buttons[] = {{"ZRO", form->b_ZRO}, {"VODKOM", form->b_VODKOM}, {"CTIREVIR", form->b_CtiRevir},
                 {"REV", form->b_REV}, {"ODD", form->b_ODD},       {"DIL", form->b_DIL},
                 {"PSK", form->b_PSK}, {"BZL", form->b_BZL},       {"JP", form->b_JP},
                 {"OP", form->b_OP},   {"HOP", form->b_HOP}};
  // Everything is set back to black first, so at most one button stays red. The name must match
  // exactly, case included; an empty or unknown one just clears the mark.
  for (const auto& b : buttons) b.button->SetFontColor(clBlack);
  for (const auto& b : buttons)
    if (value == b.name) b.button->SetFontColor(clRed);
}

std::string TExportTRMDialog::GetText() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  return form && form->StatusBar ? form->StatusBar->GetSimpleText() : std::string();
}

void TExportTRMDialog::SetText(const std::string& value) {
  TExportTRMDialog_Form* form = GetTRMForm();
  if (form && form->StatusBar) form->StatusBar->SetSimpleText(value);
}

bool TExportTRMDialog::GetAllInOne() const {
  TExportTRMDialog_Form* form = GetTRMForm();
  return form && form->AllInOne();
}

std::string TExportTRMDialog::GetCondition() const {
  // The number is not padded here: district 5 gives "LS_KOD=5", while the paths use "05".
  return "LS_KOD=" + std::to_string(GetCisloReviru());
}

void RegisterExportTRMDialogClasses() {
  // Makes a repeated call harmless: the class is registered only the first time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportTRMDialog::StaticClass());
}

} // namespace kuv
