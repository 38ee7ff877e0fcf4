// The layer import dialog: model-script lines composed from picked files.
#include "exchange/layer_import_dialog.h"

#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/exceptions.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

namespace kuv {

namespace {

// Cuts blanks and control characters at both ends. The cast to unsigned matters: where char is
// signed, bytes of accented letters would be negative and be cut off as well.
std::string trimmed(const std::string& s) {
  size_t first = 0;
  size_t last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
  return s.substr(first, last - first);
}

// Only the first "=" divides, so "@CONDITION=A=1" gives the name "@CONDITION" and the value "A=1".
// A line without "=" is all name, with an empty value.
void splitLine(const std::string& line, std::string& name, std::string& value) {
  const size_t equals = line.find('=');
  name = trimmed(line.substr(0, equals));
  value = equals == std::string::npos ? std::string() : trimmed(line.substr(equals + 1));
}

// Accepts both kinds of slash, since paths of either style can stand in a line.
size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

std::string fileNamePart(const std::string& path) {
  const size_t sep = lastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The extension of the file name with its dot; empty when it has none.
std::string extensionOf(const std::string& path) {
  // The dot is sought in the file name alone, so "C:\a.b\c" has no extension.
  const std::string name = fileNamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A leading "+" is a mark on the value, not part of the path, and has to come off before the path
// is taken apart.
std::string withoutPlus(const std::string& value) {
  return !value.empty() && value[0] == '+' ? value.substr(1) : value;
}

// A file name against one mask of "*" and "?" wildcards, without regard to
// ASCII case.
bool maskMatches(const std::string& mask, const std::string& name) {
  // Matches from left to right and remembers only the last star. On a mismatch that star takes one
  // more character and the rest of the mask is tried again, so no recursion is needed.
  const std::string m = AsciiUpperCase(mask), n = AsciiUpperCase(name);
  size_t mi = 0, ni = 0, star = std::string::npos, afterStar = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == '*') {
      // The star first stands for nothing. With "*.ras" and "a.b.ras" it grows over "a", fails at
      // "b" after the first dot, then grows to "a.b" and matches.
      star = mi++;
      afterStar = ni;
    } else if (star != std::string::npos) {
      mi = star + 1;
      ni = ++afterStar;
    } else {
      // A mismatch with no star before it cannot be mended by trying another length.
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

bool anyMaskMatches(const std::string& masks, const std::string& name) {
  size_t start = 0;
  while (start <= masks.size()) {
    size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    const std::string mask = trimmed(masks.substr(start, end - start));
    // "*.*" is answered here because maskMatches would demand a dot, and a name without an
    // extension should pass too. Empty masks, as after a trailing semicolon, match nothing.
    if (!mask.empty() && (mask == "*.*" || maskMatches(mask, name))) return true;
    // For the last mask this goes one past the length, which ends the loop.
    start = end + 1;
  }
  return false;
}

// The folder and the name joined with the folder's own separator.
std::string joinPath(const std::string& folder, const std::string& name) {
  // A backslash anywhere or a drive colon marks a Windows folder: "C:" and "a.shp" give
  // "C:\a.shp", while "/data" gives "/data/a.shp".
  const bool windows =
      folder.find('\\') != std::string::npos || (folder.size() >= 2 && folder[1] == ':');
  const char sep = windows ? '\\' : '/';
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + sep + name;
}

struct TFilterEntry {
  const char* Caption;
  const char* Masks;
};

// The combo box is filled from this table in the same order, and its index picks the masks, so
// entries can be added here without touching the form.
const TFilterEntry kFilters[] = {
    {"Dired objekty", "tn.are;tn.pnt;tn.lin;tn.ttx"},
    {"Rastry", "*.ras;*.rak;*.tif;*.bmp;*.cit"},
    {"Nelpa objekty", "*.NEL"},
    {"ArcView Shape Files", "*.SHP"},
    {"Microstation DGN", "*.DGN"},
    {"Tabulka *.DBF", "*.DBF"},
    {"Tabulka *.DB", "*.DB"},
    {"ARC ASC", "*.ASC"},
    {"Všechny soubory", "*.*"},
};

} // namespace

// --- The lines ---------------------------------------------------------------------------------

std::string TLayerImportLines::row() const {
  // A cursor outside the rows reads as an empty line, and setRow ignores it, so the editing
  // methods need no range checks of their own.
  if (Cursor < 0 || static_cast<size_t>(Cursor) >= Rows.size()) return {};
  return Rows[static_cast<size_t>(Cursor)];
}

void TLayerImportLines::setRow(const std::string& name, const std::string& value) {
  if (Cursor < 0 || static_cast<size_t>(Cursor) >= Rows.size()) return;
  // The line is composed anew, so blanks around the name and the value that splitLine cut off are
  // gone after an edit.
  Rows[static_cast<size_t>(Cursor)] = name + "=" + value;
}

// Turns "ARE=C:\data" into "ARE=+C:\data" and, when called again, back.
void TLayerImportLines::TogglePlus() {
  std::string name, value;
  splitLine(row(), name, value);
  setRow(name, !value.empty() && value[0] == '+' ? value.substr(1) : "+" + value);
}

// Keeps only the extension: "RAS=+C:\d\a.tif" becomes "RAS=*.tif", without folder and plus. A
// value without an extension becomes a plain "*".
void TLayerImportLines::Wildcard() {
  std::string name, value;
  splitLine(row(), name, value);
  setRow(name, "*" + extensionOf(withoutPlus(value)));
}

void TLayerImportLines::Positive() { swapSign('!'); }

void TLayerImportLines::Negative() { swapSign('-'); }

// Flips a leading "!" to "-" and the reverse, whichever button was used; the two differ only on a
// row without a name, where the given sign becomes the name. A name that starts otherwise leaves
// the row as it is.
void TLayerImportLines::swapSign(char forEmptyName) {
  std::string name, value;
  splitLine(row(), name, value);
  if (name.empty())
    name = std::string(1, forEmptyName);
  else if (name[0] == '!')
    name[0] = '-';
  else if (name[0] == '-')
    name[0] = '!';
  else
    return;
  setRow(name, value);
}

// Replaces the whole row, whatever name it had before.
void TLayerImportLines::Color(int32_t color) { setRow("@COLOR", std::to_string(color)); }

// Looks only at the value, not at the name, so a row without a whole number gives 0.
int32_t TLayerImportLines::ColorOfRow() const {
  std::string name, value;
  splitLine(row(), name, value);
  int32_t color = 0;
  return TryStrToInt32Text(value, color) ? color : 0;
}

void TLayerImportLines::ToggleUse(const std::string& name) {
  std::string oldName, value;
  splitLine(row(), oldName, value);
  // Only TRUE, in any case, turns to FALSE; every other value, an empty one included, becomes
  // TRUE. So "ARE=C:\d" with "@USECOLOR" ends as "@USECOLOR=TRUE".
  setRow(name, AsciiUpperCase(value) == "TRUE" ? "FALSE" : "TRUE");
}

// A null value keeps the old one and changes only the name; a given text replaces both.
void TLayerImportLines::Rename(const std::string& name, const char* value) {
  std::string oldName, oldValue;
  splitLine(row(), oldName, oldValue);
  setRow(name, value ? std::string(value) : oldValue);
}

void TLayerImportLines::ShortenPath() {
  std::string name, value;
  splitLine(row(), name, value);
  const bool plus = !value.empty() && value[0] == '+';
  // The plus is taken off so the path can be cut and is then put back: "+C:\d\a.shp" becomes
  // "+a.shp".
  setRow(name, (plus ? "+" : "") + fileNamePart(withoutPlus(value)));
}

// The empty row goes in above the current one and the cursor stays, so it now stands on the new
// row. A cursor just past the end is allowed and appends.
void TLayerImportLines::InsertRow() {
  if (Cursor < 0 || static_cast<size_t>(Cursor) > Rows.size()) return;
  Rows.insert(Rows.begin() + Cursor, std::string());
}

void TLayerImportLines::DeleteRow() {
  if (Cursor < 0 || static_cast<size_t>(Cursor) >= Rows.size()) return;
  // The last remaining row is emptied rather than removed, so there is always a row for the cursor
  // to stand on.
  if (Rows.size() == 1) {
    Rows[0].clear();
    return;
  }
  Rows.erase(Rows.begin() + Cursor);
  // After the bottom row is deleted the cursor moves to the new bottom; otherwise it stays and
  // points to the row that moved up.
  Cursor = std::min<int32_t>(Cursor, static_cast<int32_t>(Rows.size()) - 1);
}

void TLayerImportLines::MoveUp() {
  if (Cursor <= 0 || static_cast<size_t>(Cursor) >= Rows.size()) return;
  std::swap(Rows[static_cast<size_t>(Cursor)], Rows[static_cast<size_t>(Cursor - 1)]);
  // The cursor follows the moved line, so pressing the button again carries the same line further.
  --Cursor;
}

void TLayerImportLines::MoveDown() {
  if (Cursor < 0 || static_cast<size_t>(Cursor) + 1 >= Rows.size()) return;
  std::swap(Rows[static_cast<size_t>(Cursor)], Rows[static_cast<size_t>(Cursor + 1)]);
  ++Cursor;
}

// Takes the first empty row from the cursor down, so filled rows are never overwritten, and
// appends when there is none. A row holding only blanks counts as filled. The cursor does not
// move, so several files can be placed one after another.
void TLayerImportLines::PlaceLine(const std::string& line) {
  for (size_t i = static_cast<size_t>(std::max(Cursor, 0)); i < Rows.size(); ++i) {
    if (Rows[i].empty()) {
      Rows[i] = line;
      return;
    }
  }
  Rows.push_back(line);
}

// Some kinds name the folder and others the file: "C:\data\tn.are" gives "ARE=C:\data", while
// "C:\data\a.shp" gives "ARE=C:\data\a.shp". An unknown extension falls through to a FILE line.
std::string LayerLineForFile(const std::string& path) {
  const std::string ext = AsciiUpperCase(extensionOf(path));
  const size_t sep = lastSeparator(path);
  const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep);
  if (ext == ".ARE") return "ARE=" + folder;
  if (ext == ".LIN" || ext == ".CRD") return "LIN=" + folder;
  if (ext == ".PNT") return "PNT=" + folder;
  if (ext == ".TBX" || ext == ".TTX") return "TXT=" + folder;
  if (ext == ".RAS" || ext == ".RAK" || ext == ".TIF" || ext == ".CIT" || ext == ".BMP")
    return "RAS=" + path;
  if (ext == ".SHP") return "ARE=" + path;
  if (ext == ".DBF" || ext == ".DB") return "TAB=" + path;
  return "FILE=" + path;
}

// --- The form ----------------------------------------------------------------------------------

namespace {

// Returns the control in its own type, so the result can go straight into a typed field. An empty
// hint leaves the hint settings untouched.
template <class C>
C* placeIn(C* control, TGuiForm* form, TGuiControl* parent, const std::string& name, int32_t left,
           int32_t top, int32_t width, int32_t height, const std::string& hint) {
  PlaceControl(control, form, parent, name, left, top, width, height);
  if (!hint.empty()) {
    control->SetHint(hint);
    control->SetShowHint(true);
  }
  return control;
}

} // namespace

TF_layimpForm::TF_layimpForm() {
  SetName("F_layimpForm");
  SetCaption("F_layimpForm");
  SetBounds(0, 0, 504, 429);

  auto* group = placeIn(new TGuiControl(TGuiControlKind::Panel), this, nullptr, "GroupBox1", 0, 0,
                        161, 429, "");
  group->SetCaption("Zdroj");
  FDrives = placeIn(new TGuiDriveComboBox, this, group, "DriveComboBox1", 4, 16, 153, 22,
                    "Výběr zařízení");
  FFolders = placeIn(new TGuiDirectoryListBox, this, group, "DirectoryListBox1", 4, 42, 153, 150,
                     "Výběr adresáře");
  FFiles = placeIn(new TGuiListBox, this, group, "FileListBox1", 4, 196, 153, 170,
                   "Dvojitým kliknutím myši  přidáte vrstvu do předpisu vpravo");
  FFiles->SetMultiSelect(true);
  FSize =
      placeIn(new TGuiControl(TGuiControlKind::Label), this, group, "Label1", 4, 370, 153, 16, "");
  FSize->SetCaption("");
  FFilter = placeIn(new TGuiItemComboBox, this, group, "FilterComboBox1", 4, 392, 153, 22,
                    "Výběr typu vrstvy");
  for (const TFilterEntry& entry : kFilters) FFilter->AddItem(entry.Caption);
  // Done before OnChange is connected below, so selecting the first filter does not run the
  // handler.
  FFilter->SetItemIndex(0);

  // The source side works as a chain: the drive drives the folder list, and a changed folder or
  // filter lists the files again through fillFiles.
  FDrives->SetDirList(FFolders);
  FFolders->OnChange = [this] { fillFiles(); };
  FFilter->OnChange = [this] {
    const int32_t index = FFilter->GetItemIndex();
    if (index >= 0 && static_cast<size_t>(index) < std::size(kFilters))
      FMask = kFilters[index].Masks;
    fillFiles();
  };
  FFiles->OnClick = [this] { fileClicked(); };
  FFiles->OnDblClick = [this] { fileDoubleClicked(); };

  FGrid = placeIn(new TGuiStringGrid, this, nullptr, "StringGrid1", 504 - 268, 0, 268, 429, "");
  FGrid->SetColCount(1);
  FGrid->SetRowCount(50);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(0);
  FGrid->SetColWidth(0, 300);
  FGrid->SetDefaultRowHeight(20);
  FGrid->SetEditing(true);
  FGrid->SetCurrent(0, 0);

  // The buttons between the source and the lines.
  const int32_t left = 165, width = 67, height = 25, step = 29;
  int32_t top = 4;
  // Places each button below the last by advancing top, which speed shares, so the order of the
  // calls is the order on screen. Only buttons made here enter FButtons, so the two arrows cannot
  // be found by Button.
  auto button = [&](const std::string& name, const std::string& caption, const std::string& hint,
                    std::function<void()> onClick) {
    auto* b = placeIn(new TGuiControl(TGuiControlKind::Button), this, nullptr, name, left, top,
                      width, height, hint);
    b->SetCaption(caption);
    if (onClick) SetOnClick(*b, std::move(onClick));
    FButtons.push_back(b);
    top += step;
    return b;
  };
  auto speed = [&](const std::string& name, const std::string& hint,
                   std::function<void()> onClick) {
    auto* b = placeIn(new TGuiSpeedButton, this, nullptr, name, left, top, width, height, hint);
    b->OnClick = std::move(onClick);
    top += step;
    return b;
  };
  button("B_Expert", "Expert",
         "Velmi interaktivní průvodce vkládáním vrstev pro středně pokročilé začátečníky", nullptr);
  FUp = speed("SB_Up", "Přesun vrstvy (řádku) nahoru",
              [this] { edit([](TLayerImportLines& l) { l.MoveUp(); }); });
  FDown = speed("SB_Down", "Přesun vrstvy (řádku) dolů",
                [this] { edit([](TLayerImportLines& l) { l.MoveDown(); }); });
  // The same actions serve the buttons and the popup menu, so the two cannot drift apart. They
  // capture only this, because they are called after the constructor and its locals are gone.
  const auto plus = [this] { edit([](TLayerImportLines& l) { l.TogglePlus(); }); };
  const auto star = [this] { edit([](TLayerImportLines& l) { l.Wildcard(); }); };
  const auto positive = [this] { edit([](TLayerImportLines& l) { l.Positive(); }); };
  const auto negative = [this] { edit([](TLayerImportLines& l) { l.Negative(); }); };
  const auto color = [this] { chooseColor(); };
  const auto useColor = [this] { edit([](TLayerImportLines& l) { l.ToggleUse("@USECOLOR"); }); };
  const auto symbol = [this] { edit([](TLayerImportLines& l) { l.Rename("@SYMBOL", "0"); }); };
  const auto useSymbol = [this] { edit([](TLayerImportLines& l) { l.ToggleUse("@USESYMBOL"); }); };
  const auto condition = [this] { edit([](TLayerImportLines& l) { l.Rename("@CONDITION"); }); };
  button("B_Plus", "+", "Pokyn k prohledávání podadresářů", plus);
  button("B_Star", "*", "Zkrácení cesty a nahrazení jména souboru divokou značkou", star);
  button("B_Positive", "!", "Výčtová vlastnost ... seznam hodnot pro kladný výběr", positive);
  button("B_Negative", "-", "Výčtová vlastnost ... seznam hodnot pro záporný výběr", negative);
  button("B_Color", "@COLOR", "Nastavení barvy pro vrstvu", color);
  button("B_UseColor", "@USECOLOR", "Zapnutí/vypnutí použití barvy pro vrstvu", useColor);
  button("B_Symbol", "@SYMBOL", "Nastavení symbolu (značky) pro vrstvu", symbol);
  button("B_UseSymbol", "@USESYMBOL", "Zapnutí/vypnutí použití symbolu (značky) pro vrstvu",
         useSymbol);
  button("B_Condition", "@CONDITION", "Vložení podmínkového výrazu", condition);
  // Starts again from the bottom edge: OK lands at 371 and Storno at 400. The twelve buttons above
  // end at 348, so another one in the column would run into OK.
  top = 429 - 2 * step;
  SetButtonModalResult(*button("B_OK", "OK", "", nullptr), mrOk);
  SetButtonModalResult(*button("B_Storno", "Storno", "", nullptr), mrCancel);

  FMenu = new TGuiMenu;
  FMenu->SetOwner(this);
  FMenu->SetName("PopupMenu1");
  const int sub = FMenu->AddSubmenu("");
  FMenu->AddItem(sub, "+ (přidat/ubrat)", plus);
  FMenu->AddItem(sub, "*", star);
  FMenu->AddItem(sub, "!", positive);
  FMenu->AddItem(sub, "- (přidat/ubrat)", negative);
  FMenu->AddItem(sub, "@COLOR=", color);
  FMenu->AddItem(sub, "@USECOLOR", useColor);
  FMenu->AddItem(sub, "@SYMBOL=", symbol);
  FMenu->AddItem(sub, "@USESYMBOL", useSymbol);
  FMenu->AddItem(sub, "@CONDITION=", condition);
  FMenu->AddItem(sub, "@", [this] { edit([](TLayerImportLines& l) { l.Rename("@"); }); });
  // The row is named "!DRUH", not "@DRUH" as in the caption, so the "!" and "-" actions can flip
  // its sign afterwards.
  FMenu->AddItem(sub, "@DRUH=", [this] { edit([](TLayerImportLines& l) { l.Rename("!DRUH"); }); });
  FMenu->AddItem(sub, "Zkrátit cestu",
                 [this] { edit([](TLayerImportLines& l) { l.ShortenPath(); }); });
  FMenu->AddItem(sub, "Vložit řádek",
                 [this] { edit([](TLayerImportLines& l) { l.InsertRow(); }); });
  FMenu->AddItem(sub, "Smazat řádek",
                 [this] { edit([](TLayerImportLines& l) { l.DeleteRow(); }); });
  FGrid->SetPopupMenu(FMenu, sub);
}

TGuiControl* TF_layimpForm::Button(const std::string& caption) const {
  for (TGuiControl* b : FButtons)
    if (b->GetCaption() == caption) return b;
  return nullptr;
}

std::vector<std::string> TF_layimpForm::FileNames() const { return FFileNames; }

std::string TF_layimpForm::GetActualLayer() const {
  // The row is held at 0 or above, so a grid that reports a negative current row still yields the
  // first line.
  return FGrid->GetCell(0, std::max(FGrid->GetRow(), 0));
}

void TF_layimpForm::SetActualLayer(const std::string& value) {
  FGrid->SetCell(0, std::max(FGrid->GetRow(), 0), value);
}

std::vector<std::string> TF_layimpForm::Rows() const {
  std::vector<std::string> rows;
  for (int32_t row = 0; row < FGrid->GetRowCount(); ++row) rows.push_back(FGrid->GetCell(0, row));
  return rows;
}

void TF_layimpForm::SetRows(const std::vector<std::string>& rows) {
  // At least one row is kept even for an empty list. Otherwise the grid takes exactly the length
  // of the list, so it grows and shrinks with the edits.
  const int32_t count = std::max<int32_t>(static_cast<int32_t>(rows.size()), 1);
  if (FGrid->GetRowCount() != count) FGrid->SetRowCount(count);
  for (int32_t row = 0; row < count; ++row)
    FGrid->SetCell(0, row, static_cast<size_t>(row) < rows.size() ? rows[row] : std::string());
}

// The drive is set before the folder because it is linked to the folder list, so the folder given
// here has the last word. The files are then listed whether or not the folder list reports a
// change.
void TF_layimpForm::ShowFolder(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':') FDrives->SetDrive(folder[0]);
  FFolders->SetDirectory(folder);
  fillFiles();
}

// Lists the files of the current folder that pass the mask, leaving out folders. A folder that
// cannot be read raises nothing: the walk stops and the names found so far stay.
void TF_layimpForm::fillFiles() {
  FFiles->Clear();
  FFileNames.clear();
  FSize->SetCaption("");
  std::error_code ec;
  const std::string folder = FFolders->GetDirectory();
  if (folder.empty()) return;
  for (std::filesystem::directory_iterator it(ResolvePath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from the error of the walk, so one entry whose type cannot be read does not end
    // the listing.
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (anyMaskMatches(FMask, name)) FFileNames.push_back(name);
  }
  // Sorted before the list box is filled, so FFileNames and the box keep the same order.
  std::sort(FFileNames.begin(), FFileNames.end(),
            [](const std::string& a, const std::string& b) { return LocaleCompareText(a, b) < 0; });
  for (const std::string& name : FFileNames) FFiles->AddItem(name);
}

std::string TF_layimpForm::selectedFile() const {
  const int32_t index = FFiles->GetItemIndex();
  // The box allows multiple selection, so the current item may be one that was just deselected;
  // such an item does not count.
  if (index < 0 || index >= FFiles->Count() || !FFiles->GetSelected(index)) return {};
  return joinPath(FFolders->GetDirectory(), FFiles->ItemText(index));
}

void TF_layimpForm::fileClicked() {
  const std::string file = selectedFile();
  std::error_code ec;
  const uintmax_t size = file.empty() ? 0 : std::filesystem::file_size(ResolvePath(file), ec);
  // No selection and an unreadable file both show an empty label, so a shown 0 means a file that
  // is really empty.
  FSize->SetCaption(file.empty() || ec ? std::string() : std::to_string(size));
}

void TF_layimpForm::fileDoubleClicked() {
  const std::string file = selectedFile();
  if (file.empty()) return;
  const std::string line = LayerLineForFile(file);
  edit([&](TLayerImportLines& lines) { lines.PlaceLine(line); });
}

// Copies the grid into plain lines, lets the change work on them and writes them back, so the line
// rules need no controls.
template <class F> void TF_layimpForm::edit(F change) {
  TLayerImportLines lines;
  lines.Rows = Rows();
  lines.Cursor = std::max(FGrid->GetRow(), 0);
  change(lines);
  // The rows go back before the cursor, since the change may have added the row on which the
  // cursor now stands.
  SetRows(lines.Rows);
  FGrid->SetCurrent(0, lines.Cursor);
}

void TF_layimpForm::chooseColor() {
  TLayerImportLines lines;
  lines.Rows = Rows();
  lines.Cursor = std::max(FGrid->GetRow(), 0);
  // The dialog opens with the number in the current row, or 0 when there is none.
  int32_t color = lines.ColorOfRow();
  if (!UI().AskColor(color)) color = 0;
  edit([&](TLayerImportLines& l) { l.Color(color); });
}

// --- The tool ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLayerImportDialog, TTool, "T_lmcre") {
  using T = TLayerImportDialog;
  b.String<&T::GetInitialDir, &T::SetInitialDir>("InitialDir");
}

void TLayerImportDialog::DoIt() {
  auto* input = As<TStringListElement>(GetInput());
  std::unique_ptr<TF_layimpForm> form(new TF_layimpForm);
  // FForm points to the form only while the dialog is running; it is cleared again before the form
  // is destroyed.
  FForm = form.get();
  std::error_code ec;
  // A missing or unreadable initial folder is passed over without an error, and the form keeps its
  // own.
  if (!FInitialDir.empty() && std::filesystem::is_directory(ResolvePath(FInitialDir), ec))
    form->ShowFolder(FInitialDir);
  if (input) {
    // Named items come back as the lines they were made from.
    std::vector<std::string> rows;
    for (int i = 0; i < input->Count(); ++i) {
      const std::string value = input->GetString(i);
      TElement* item = input->GetStringElement(i);
      rows.push_back(item && item->StoreName() ? item->GetName() + "=" + value : value);
    }
    // Padded to the 50 rows of an empty grid, so there is room to place files; a longer input is
    // not cut.
    rows.resize(std::max<size_t>(rows.size(), 50));
    form->SetRows(rows);
  }
  const int32_t result = UI().ShowModal(form.get());
  // The rows must be copied out before the form that holds them is destroyed.
  const std::vector<std::string> rows = form->Rows();
  FForm = nullptr;
  form.reset();
  const bool anyRow =
      std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return !r.empty(); });
  // OK with nothing but empty rows is treated like Storno, so the Input survives it.
  if (result == mrOk && anyRow) {
    // The lines replace the Input; an Input that something else holds stays with it.
    if (input && input->NoOwners()) {
      // The tool lets go of the list before it is destroyed, so it does not keep a reference to a
      // dead element.
      SetInput(nullptr);
      DestroyElement(input);
    }
    SetOutput(TStringListElement::CreateFromStringList(rows));
    return;
  }
  if (input) {
    // On the way without new lines the Input itself becomes the Output, after its items are turned
    // to names. A failure of that step is swallowed, so the list is still passed on.
    try {
      input->ParamToNames();
    } catch (const ENelpa&) {
    }
  }
  SetOutput(input);
}

void RegisterLayerImportDialogClasses() {
  static bool done = false;
  // Makes repeated calls harmless, so several callers may register without agreeing on who goes
  // first.
  if (done) return;
  done = true;
  RegisterElementClass(&TLayerImportDialog::StaticClass());
}

} // namespace kuv
