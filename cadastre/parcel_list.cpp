// The parcel list: the tool, its output, and the list by parcel.
#include "cadastre/parcel_list.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/sorted_entities.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/desktop_opener.h"
#include "platform/in_out_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/workbook.h"
#include "shell/czech_code_pages.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kuv {

// Writes the parcel list as a worksheet or an HTML table, either by cadastral area or by forest
// compartment. DoIt checks the inputs, prepares the search data, opens one output, lets produce
// walk the areas or compartments and then closes the output. The shared cursor is FLastRow, the
// next free worksheet row counted from 1, which the header and row writers for areas advance as
// they go. Cell writers work only between openOutput and closeOutput. Until closeOutput the result
// exists only in memory or in a temporary file.
KUV_IMPLEMENT_CLASS(TSoupisParcel, TTool, "t_SoupisParcel") {
  using T = TSoupisParcel;
  // Chooses the walk over cadastral areas; when it is off, the list goes by compartments. FKultury
  // overrides both choices in produce.
  b.FieldBoolean<&T::FByPAR>("ByPAR");
  b.FieldBoolean<&T::FBySKP>("BySKP");
  b.FieldBoolean<&T::FByPSK>("ByPSK");
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<TEntity, &T::GetDETLines, &T::SetDETLines>("DETLines");
  b.Object<TEntity, &T::GetDETAreas, &T::SetDETAreas>("DETAreas");
  b.Object<TEntity, &T::GetPARLines, &T::SetPARLines>("PARLines");
  // Assignment goes through SetValidSKP, so the tool takes the entity as its child and frees the
  // one it held before.
  b.Object<TEntity, &T::GetValidSKP, &T::SetValidSKP>("ValidSKP");
  b.FieldString<&T::FVlastnikPropertyName>("VlastnikPropertyName");
  b.FieldString<&T::FVlastnikCisloPropertyName>("VlastnikCisloPropertyName");
  b.FieldString<&T::FLHCName>("LHCName");
  // Switches columns E to G from quality, category and group to owner data, and adds the stand to
  // each entry of column I.
  b.FieldBoolean<&T::FLHO>("LHO");
  b.FieldString<&T::FDynamicProps>("DynamicProps");
  b.FieldString<&T::FPARDynamicProps>("PARDynamicProps");
  // Both compartment limits are inclusive, and a maximum of 0 means no upper limit: 5 and 0 list
  // compartment 5 and up, 5 and 9 list 5 to 9.
  b.FieldInteger<&T::FMinODD>("MinODD");
  b.FieldInteger<&T::FMaxOdd>("MaxOdd");
  b.FieldFloat<&T::FTolerance>("Tolerance");
  b.FieldBoolean<&T::FHTML>("HTML");
  b.FieldString<&T::FFileName>("FileName");
  b.FieldBoolean<&T::FFilterSKP>("FilterSKP");
  b.FieldBoolean<&T::FPRLBySKP>("PRLBySKP");
  b.FieldBoolean<&T::FAutoValidSKP>("AutoValidSKP");
  b.Object<TElement, &T::GetFilterElementForPARZARne, &T::SetFilterElementForPARZARne>(
      "FilterElementForPARZARne");
  b.FieldBoolean<&T::FTest>("Test");
  b.FieldInteger<&T::FMaxPRLRowChars>("MaxPRLRowChars");
  b.FieldBoolean<&T::FPUPFLne>("PUPFLne");
  b.FieldBoolean<&T::FKultury>("Kultury");
  b.FieldBoolean<&T::FObce>("Obce");
  b.FieldBoolean<&T::FPRLPorost>("PRLPorost");
  b.FieldBoolean<&T::FSKPComment>("SKPComment");
  b.FieldString<&T::FPoznamkaPropertyName>("PoznamkaPropertyName");
  b.FieldString<&T::FDruh_BzlPropertyName>("Druh_BzlPropertyName");
}

namespace {

// Used only for HTML output when FFileName is empty; the workbook has its own default, built from
// kWorkbookName.
constexpr const char* kHtmlPath = "c:\\Dokumenty\\XML\\Soupis.htm";
constexpr const char* kWorkbookName = "Soupis parcel";
// The number format of a building parcel's number: the negative number shown
// without its sign after "st.", as the cadastre writes it.
constexpr const char* kBuildingParcelFormat = "0;\"st. \"0";

// Names separated by commas or blanks; a name in double quotes may hold
// blanks (a doubled quote inside stands for one).
std::vector<std::string> commaTextNames(const std::string& text) {
  std::vector<std::string> names;
  size_t i = 0;
  const size_t n = text.size();
  // The cast keeps bytes above 127, as in accented letters, from reaching isspace as negative
  // values, for which its behaviour is undefined.
  auto separator = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
  while (i < n) {
    while (i < n && separator(text[i])) ++i;
    // Trailing separators end here without adding a name. Runs of separators are skipped as one,
    // so "a,,b" gives two names; only an explicit pair of quotes yields an empty one.
    if (i >= n) break;
    std::string name;
    // Quotes count only at the start of a name; inside an unquoted name they are ordinary
    // characters. For example, "Druh bzl",LHC gives Druh bzl and LHC. A missing closing quote lets
    // the name run to the end of the text.
    if (text[i] == '"') {
      for (++i; i < n; ++i) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            name += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        name += text[i];
      }
    } else {
      while (i < n && !separator(text[i])) name += text[i++];
    }
    names.push_back(name);
  }
  return names;
}

// Works byte by byte, which is enough for comparing property names such as KVAL_P without regard
// to case.
std::string upperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Goes through the source once and writes to a separate string, so the ampersand of an inserted
// entity is not escaped again: A<B becomes A&lt;B.
std::string htmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// A text whose special bytes in the ANSI code page are all letters of CP852
// was written in CP852: it is read again as such.
std::string fromCP852Letters(const std::string& text) {
  // Encoding back to ANSI recovers the single bytes the text was read from, which is what the
  // CP852 test and conversion work on. Text that fails the test is returned unchanged.
  const std::string bytes = EncodeAnsiText(text);
  if (!IsCP852Text(bytes)) return text;
  return CodePageToUtf8(CP852ToWin1250(bytes), TCodePage::cpWindows);
}

// Skips children of other classes. A null result means the parcel has no part, and both row
// writers then write nothing for it.
Tgis_ParcelaCast* firstPart(Tgis_Parcela* parcel) {
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) return part;
  return nullptr;
}

} // namespace

TSoupisParcel::TSoupisParcel() = default;

// The stream is still open here only if closeOutput did not finish, for example when openOutput
// threw while writing the page head, before the try block in DoIt. The temporary file is then
// removed without throwing; the target file is not touched.
TSoupisParcel::~TSoupisParcel() {
  if (FHtml.is_open()) {
    FHtml.close();
    std::error_code ignored;
    std::filesystem::remove(FHtmlTemporary, ignored);
  }
}

// Drops the tool's references to a child that is leaving it, so none is left dangling. Each
// reference is compared on its own, so a child held in two roles is cleared from both. A new
// member that refers to a child needs its line here.
void TSoupisParcel::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (!child) return;
  if (child == FValidSKP.Get()) FValidSKP = nullptr;
  if (child == FLevelQT.Get()) FLevelQT = nullptr;
  if (child == FMergedLines.Get()) FMergedLines = nullptr;
  if (child == FOdds.Get()) FOdds = nullptr;
  if (child == FOpenLineSets.Get()) FOpenLineSets = nullptr;
  if (child == FForestSelector.Get()) FForestSelector = nullptr;
  if (child == FParcelSelector.Get()) FParcelSelector = nullptr;
}

void TSoupisParcel::SetForestModel(Tgis_ForestModel* value) { FForestModel = value; }
void TSoupisParcel::SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }

void TSoupisParcel::SetValidSKP(TEntity* value) {
  TEntity* old = FValidSKP.Get();
  // Without this return, setting the same entity again would free it and then add the freed
  // object.
  if (old == value) return;
  // The reference is cleared before the old entity is freed, so nothing reached during the freeing
  // finds it through FValidSKP. The old entity is freed only while it is still a child of the
  // tool.
  FValidSKP = nullptr;
  if (old && IndexOf(old) >= 0) FreeElement(old);
  if (value) AddElement(value);
  FValidSKP = value;
}

// Returns the message for the first input that fails, or an empty string when the run may start.
// Which model is needed depends on the mode: the parcel model for FByPAR and FKultury, otherwise
// the forest model. The two line layers are needed in every mode.
std::string TSoupisParcel::inputProblem() {
  auto empty = [](TEntity* e) { return !e || e->Count() == 0; };
  if (FByPAR) {
    if (empty(FParcelModel.Get())) return "Model parcel neni definován nebo neobsahuje katastry!";
  } else if (FKultury && !FParcelModel) {
    // FKultury without FByPAR asks only that the parcel model is set; an empty one passes.
    return "Model parcel neni definován nebo neobsahuje katastry!";
  } else if (empty(FForestModel.Get())) {
    return "Model LHC neni definován nebo je poněkud prázdný!";
  }
  if (empty(FDETLines.Get())) return "Vrstva Linií DETailu není definována nebo je prázdná!";
  if (empty(FPARLines.Get())) return "Vrstva Linií PARcel není definována nebo je prázdná!";
  if (FByPAR && FAutoValidSKP) {
    if (empty(FDETAreas.Get()))
      return "Vrstva ARE_DET pro filtrování SKP není definována nebo je prázdná!";
    // Not a plain test: the search for valid groups runs here, after its area layer is known to
    // hold something, and finding none refuses the run.
    if (!FIndValidSKP()) return "Nelze nalézt žádné validní SKP ... zkuste propojení PAR a DET!";
  }
  return {};
}

// A refused run returns before any progress or output is started. Everything up to openOutput
// happens before a file or workbook exists, so an exception there leaves no output to close.
void TSoupisParcel::DoIt() {
  if (std::string problem = inputProblem(); !problem.empty()) {
    UI().ShowMessage(problem);
    return;
  }
  TToolProgressRun progressRun(this);
  if (FByPAR) {
    StartProgress("Soupis Parcel do Excelu podle Parcel", 0, FParcelModel->Count() - 1);
  } else {
    // Must come before StartProgress, whose range is taken from the count of FOdds.
    PrepareODDs();
    StartProgress("Soupis Parcel do Excelu podle Oddeleni", 0, FOdds ? FOdds->Count() - 1 : -1);
  }
  ProcessMessages();
  // Line sets left from an earlier run are dropped before the new one starts; the reference is
  // cleared first so it never points to a freed entity.
  if (TEntity* old = FOpenLineSets.Get()) {
    FOpenLineSets = nullptr;
    FreeElement(old);
  }
  PrepareQTree();
  openOutput();
  try {
    if (Tgis_ParcelModel* model = FParcelModel.Get(); model && FByPAR) model->SetSort(true);
    ProcessMessages();
    FLastRow = 1;
    produce();
  } catch (...) {
    try {
      // Closes the output with the rows written so far. An exception from closing is swallowed so
      // that the one that stopped the run is rethrown and reported.
      closeOutput(true);
    } catch (...) {
    }
    throw;
  }
  closeOutput(false);
}

void TSoupisParcel::produce() {
  // FKultury is tested first, so it wins even when FByPAR is also set.
  if (FKultury) {
    ProcessKultury();
    return;
  }
  if (FByPAR) {
    for (int i = 0; FParcelModel && i < FParcelModel->Count(); ++i) {
      SetProgress(i);
      if (auto* area = As<Tgis_Katastr>(FParcelModel->At(i))) processKatastr(area);
    }
    return;
  }
  ProcessOddsHeader();
  for (int i = 0; FOdds && i < FOdds->Count(); ++i) {
    SetProgress(i);
    auto* compartment = As<Tgis_Oddeleni>(FOdds->At(i));
    if (!compartment) continue;
    const int32_t number = compartment->GetCislo();
    // With FMinODD 3 and FMaxOdd 7, compartments 3 to 7 are listed; with FMaxOdd 0, those from 3
    // up.
    if (number >= FMinODD && (FMaxOdd == 0 || number <= FMaxOdd)) ProcessOddeleni(compartment);
  }
}

// --- Output ------------------------------------------------------------------------------------

void TSoupisParcel::openOutput() {
  FLastRow = 1;
  if (htmlOutput()) {
    FHtmlPath = ResolvePath(FFileName.empty() ? std::string(kHtmlPath) : FFileName);
    // The page is written beside its target and renamed in closeOutput, so an existing file stays
    // as it was until the new one is complete. Keeping both in one folder lets the rename stay on
    // one volume.
    FHtmlTemporary = FHtmlPath + ".part~";
    // Binary mode leaves the CR LF that htmlLine adds as it is; text mode on Windows would add a
    // second CR.
    FHtml.open(FHtmlTemporary, std::ios::binary | std::ios::trunc);
    if (!FHtml)
      throw EInOutError(errno, "Soubor " + FHtmlPath + " nelze vytvořit: " + std::strerror(errno));
    // The charset declared in this head has to agree with the bytes htmlLine writes, so a change
    // of encoding must be made in both places.
    for (const char* line :
         {"<html>", " ", "<head>", "<meta http-equiv=\"Content-Language\" content=\"en-us\">",
          "<meta name=\"GENERATOR\" content=\"NELPA KUV 4.0\">",
          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">",
          "<title>Soupis parcel</title>", "</head>", "<body>", " ",
          "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
          "collapse\" bordercolor=\"#111111\" >",
          "  <tbody>"})
      htmlLine(line);
    return;
  }
  SetProgressText("Inicializace Excelu ...");
  ProcessMessages();
  // The workbook is only built in memory; no file is made before closeOutput. FBookOpen is what
  // lets sheet return it to the cell writers.
  FBook = std::make_unique<TWorkbookData>();
  FBook->Sheets.resize(1);
  FBook->Sheets[0].Name = FKultury ? "Kultury" : "Soupis parcel";
  FBookOpen = true;
}

// Closes whichever output is open, so a call with nothing open does nothing. The failed flag only
// suppresses the exception for an HTML file that could not be written; the files are completed
// either way. A workbook that cannot be saved is reported by a message, not by an exception.
void TSoupisParcel::closeOutput(bool failed) {
  if (FHtml.is_open()) {
    // The closing tags are skipped on a stream already in error, where htmlLine would throw before
    // the file could be closed and removed.
    if (FHtml.good())
      for (const char* line : {"  </tbody>", "</table>", "</body>", "</html>"}) htmlLine(line);
    FHtml.flush();
    // The state is read after the flush, when buffered data has reached the file, and tested again
    // after close, which can fail too. Only when both succeed does the temporary file take the
    // target's name.
    const bool written = FHtml.good();
    FHtml.close();
    std::error_code ec;
    if (written && !FHtml.fail()) std::filesystem::rename(FHtmlTemporary, FHtmlPath, ec);
    if (!written || ec) {
      std::error_code ignored;
      std::filesystem::remove(FHtmlTemporary, ignored);
      if (!failed)
        throw EInOutError(ec ? ec.value() : EIO, "Soubor " + FHtmlPath + " nelze zapsat" +
                                                     (ec ? ": " + ec.message() : std::string()));
    }
  }
  if (FBookOpen) {
    // Cleared before saving, so a second call cannot write the same workbook again.
    FBookOpen = false;
    // Without a file name, a new workbook in the user's documents folder.
    const std::string path =
        FFileName.empty() ? NewDocumentPath(kWorkbookName) : ResolvePath(FFileName);
    std::string error;
    if (WriteWorkbookFile(*FBook, path, error)) {
      // The user learns where the workbook went, in the protocol and the status line.
      const std::string written = "Soupis parcel je uložen v souboru " + path;
      PostTextMsg(tm_AddToProtocol, written, nullptr);
      PostTextMsg(tm_ShowText, written, nullptr);
      OpenWithDesktop(path);
    } else {
      UI().ShowMessage("Soupis parcel nelze uložit: " + error);
    }
  }
}

// Takes UTF-8 text that is already valid markup; values from the model must go through htmlEscape
// first. Since the stream is buffered, a write error may show only at a later line or at the flush
// in closeOutput.
void TSoupisParcel::htmlLine(const std::string& line) {
  FHtml << EncodeAnsiText(line) << "\r\n";
  if (!FHtml) throw EInOutError(EIO, "Soubor " + FHtmlPath + " nelze zapsat");
}

void TSoupisParcel::htmlSpanCell(int32_t columns, const std::string& text) {
  htmlLine("      <td colspan=\"" + std::to_string(columns) + "\">" + text + "</td>");
}

// Returns null during HTML output and after closing, which turns the cell writers into calls
// without effect.
TWorksheetData* TSoupisParcel::sheet() {
  return FBookOpen && !FBook->Sheets.empty() ? &FBook->Sheets[0] : nullptr;
}

namespace {

// Joins the column letters and the row counted from 1 into a cell name, "C" and 7 into "C7", and
// lets ParseCellName find the indexes. Null means no open sheet or a name that does not parse.
TWorkbookCell* cellAt(TWorksheetData* sheet, const std::string& column, int32_t row) {
  int32_t r = 0, c = 0;
  if (!sheet || !ParseCellName(column + std::to_string(row), r, c)) return nullptr;
  return &sheet->At(r, c);
}

} // namespace

// Sets only the kind and the text, so a format, bold or centring given to the cell earlier stays.
void TSoupisParcel::cellText(const std::string& column, int32_t row, const std::string& text) {
  if (TWorkbookCell* cell = cellAt(sheet(), column, row)) {
    cell->Kind = TWorkbookValueKind::Text;
    cell->Text = text;
  }
}

void TSoupisParcel::cellNumber(const std::string& column, int32_t row, double value) {
  if (TWorkbookCell* cell = cellAt(sheet(), column, row)) {
    cell->Kind = TWorkbookValueKind::Number;
    cell->Number = value;
  }
}

void TSoupisParcel::cellFormat(const std::string& column, int32_t row, const std::string& format) {
  if (TWorkbookCell* cell = cellAt(sheet(), column, row)) cell->NumberFormat = format;
}

// Null when no sheet is open, so callers have to test the result.
TWorkbookCell* TSoupisParcel::cell(const std::string& column, int32_t row) {
  return cellAt(sheet(), column, row);
}

std::string TSoupisParcel::fromCP852(const std::string& text) { return fromCP852Letters(text); }

void TSoupisParcel::cellBold(const std::string& column, int32_t row) {
  if (TWorkbookCell* cell = cellAt(sheet(), column, row)) cell->Bold = true;
}

// Covers both end columns: "A" to "J" marks ten cells. Both names carry the same row, so r is the
// same after either parse.
void TSoupisParcel::cellCentered(const std::string& first, const std::string& last, int32_t row) {
  int32_t r = 0, c1 = 0, c2 = 0;
  TWorksheetData* s = sheet();
  if (!s || !ParseCellName(first + std::to_string(row), r, c1) ||
      !ParseCellName(last + std::to_string(row), r, c2))
    return;
  for (int32_t c = c1; c <= c2; ++c) s->At(r, c).Centered = true;
}

void TSoupisParcel::columnWidth(const std::string& column, double width) {
  int32_t r = 0, c = 0;
  // The "1" only completes a cell name for ParseCellName; the width applies to the whole column.
  if (TWorksheetData* s = sheet(); s && ParseCellName(column + "1", r, c))
    s->ColumnWidths[c] = width;
}

std::string TSoupisParcel::extraColumn(int32_t n) { return ColumnLetters(10 + n); }

std::vector<std::string> TSoupisParcel::dynamicNames() const {
  return commaTextNames(FDynamicProps);
}

std::vector<std::string> TSoupisParcel::parDynamicNames() const {
  return commaTextNames(FPARDynamicProps);
}

// --- The list by parcel ------------------------------------------------------------------------

void TSoupisParcel::processKatastr(Tgis_Katastr* K) {
  if (!K || K->GetNoSkupinaParcel()) return;
  if (FBySKP) {
    processKatastrBySKP(K);
    return;
  }
  const std::string title = "Katastr: " + K->GetName() + "  ";
  SetProgressText(title);
  ProcessMessages();
  // A temporary list is sorted and walked instead of the area's own parcel collection. The guard
  // below destroys it on every way out, including an exception.
  auto* list = new TQuickEntity;
  struct Free {
    TQuickEntity* list;
    ~Free() { DestroyElement(list); }
  } freeList{list};
  if (Tgis_KParcely* parcels = K->GetParcely())
    for (int i = 0; i < parcels->Count(); ++i) list->AddElement(parcels->At(i));
  SetProgressText(title + "sorting...");
  {
    // Orders by Parcis and, where that is equal, by Parpod.
    TSortElementsBy2Integers sort;
    sort.SetPropertyName("Parcis");
    sort.SetPropertyName1("Parpod");
    sort.SetInput(list);
    sort.DoIt();
  }
  if (htmlOutput()) {
    htmlRowStart();
    htmlCell(" ");
    htmlRowEnd();
    ProcessKatastrHeader_HTML(K);
  } else {
    ProcessKatastrHeader(K);
  }
  // The header has moved FLastRow to the first data row. For the first area the title is in row 1,
  // the headings in row 2, row 3 stays empty and this is 4.
  const int32_t first = FLastRow;
  double sumC = 0, sumD = 0;
  for (int i = 0; i < list->Count(); ++i) {
    auto* parcel = As<Tgis_Parcela>(list->At(i));
    if (!parcel) continue;
    SetProgressText(title + "Parcela:" + parcel->GetName());
    ProcessMessages();
    if (htmlOutput()) {
      processParcela_HTML(parcel);
    } else {
      const int32_t row = FLastRow;
      processParcela(parcel);
      // A parcel without a part writes no row and leaves FLastRow alone, so its areas must not
      // enter the sums either.
      if (FLastRow > row) {
        sumC += parcel->GetVymera();
        sumD += parcel->GetPlocha_ha();
      }
    }
  }
  if (htmlOutput()) return;
  // With data in rows 4 to 6, FLastRow is 7 and last is 6: the total goes to row 7 as =SUM(C4:C6),
  // and the next area starts at row 9.
  const int32_t last = FLastRow - 1;
  const int32_t row = FLastRow;
  cellText("B", row, "SUMA: ");
  const std::string range = std::to_string(first) + ":";
  for (auto [column, sum] : {std::pair{"C", sumC}, std::pair{"D", sumD}}) {
    if (TWorkbookCell* cell = cellAt(sheet(), column, row)) {
      // An area without a written row sums nothing: a formula from the first
      // data row to the row before it would take in its own cell.
      if (last >= first) {
        cell->Kind = TWorkbookValueKind::Formula;
        cell->Text = std::string("=SUM(") + column + range + column + std::to_string(last) + ")";
      } else {
        cell->Kind = TWorkbookValueKind::Number;
      }
      // The sum computed here is stored beside the formula; without data rows it is the plain
      // value 0.
      cell->Number = sum;
      cell->Bold = true;
    }
  }
  FLastRow += 2;
}

// Writes the title and the headings and leaves FLastRow on the first data row, with one empty row
// in between. The headings of E to G have to follow the same FLHO choice as processParcela.
void TSoupisParcel::ProcessKatastrHeader(Tgis_Katastr* K) {
  int32_t row = FLastRow;
  cellText("A", row, "Katastr: " + K->GetName() + " " + K->FNazev);
  if (TWorkbookCell* cell = cellAt(sheet(), "A", row)) {
    cell->FontSize = 10;
    cell->Bold = true;
  }
  row = ++FLastRow;
  cellText("A", row, "Parcela č.");
  cellText("B", row, "Podlomení");
  cellText("C", row, "Výměra");
  cellText("D", row, "Plocha");
  if (FLHO) {
    cellText("E", row, "Jméno vlastníka");
    columnWidth("E", 16);
    cellText("F", row, "Číslo vlast.");
    columnWidth("F", 10);
    cellText("G", row, "List vlast.");
    cellText("H", row, "Operát");
  } else {
    cellText("E", row, "Kvalita");
    cellText("F", row, "Kategorie parcel");
    columnWidth("F", 16);
    cellText("G", row, "Skupina parcel");
    columnWidth("H", 1);
  }
  cellText("I", row, "Označení");
  columnWidth("I", 15);
  cellText("J", row, "Poznámka");
  for (char c = 'A'; c <= 'J'; ++c) cellBold(std::string(1, c), row);
  cellCentered("A", "J", row);
  FLastRow += 2;
  // The count runs on across both lists, so names from FDynamicProps take the first extra columns
  // and those from FPARDynamicProps follow.
  int32_t n = 0;
  for (const auto& names : {dynamicNames(), parDynamicNames()})
    for (const std::string& name : names) cellText(extraColumn(n++), row, name);
}

// Writes one worksheet row and advances FLastRow only at its end. A parcel without a part returns
// early with FLastRow unchanged, which is how processKatastr knows that no row was written.
void TSoupisParcel::processParcela(Tgis_Parcela* P) {
  Tgis_ParcelaCast* part = firstPart(P);
  if (!part) return;
  const int32_t row = FLastRow;
  Tgis_SkupinaParcel* group = P->GetSkupinaParcel();
  cellNumber("A", row, P->GetCislo());
  // A building parcel keeps its negative number and reads as "st. " and the number.
  if (P->GetCislo() < 0) cellFormat("A", row, kBuildingParcelFormat);
  cellNumber("B", row, P->GetPARPOD());
  cellNumber("C", row, P->GetVymera());
  cellNumber("D", row, P->GetPlocha_ha());
  if (FLHO) {
    if (!FVlastnikPropertyName.empty())
      cellText("E", row, part->GetPropertyStringByName(FVlastnikPropertyName));
    if (!FVlastnikCisloPropertyName.empty()) {
      int32_t number = 0;
      // An owner number that is empty or not a whole number is written as 0.
      if (!TryStrToInt32Text(part->GetPropertyStringByName(FVlastnikCisloPropertyName), number))
        number = 0;
      cellNumber("F", row, number);
    }
    cellNumber("G", row, P->FLV);
  } else {
    if (group) cellNumber("E", row, group->FKVAL_P);
    cellNumber("F", row, part->FKATPAR_KOD);
    cellNumber("G", row, part->GetSKUPAR_CIS());
  }
  cellText("H", row, " ");

  Tgis_PorostniSkupina* PSK = nullptr;
  bool castP = false;
  double difP = 0;
  TOwnerEntity* stands = FindForestUnits(P, PSK, nullptr, castP, difP);
  std::string division;
  {
    TSortElementsByInteger sort;
    sort.SetPropertyName("Oddeleni");
    sort.SetInput(stands);
    sort.DoIt();
  }
  for (int i = 0; i < stands->Count(); ++i) {
    TElement* stand = stands->At(i);
    // Entries are joined by commas without a blank: "12 A,13 B", or "12 A 3,13 B 1" when FLHO adds
    // the stand.
    if (i > 0) division += ",";
    division +=
        stand->GetPropertyStringByName("Oddeleni") + " " + stand->GetPropertyStringByName("Dilec");
    if (FLHO) division += " " + stand->GetPropertyStringByName("Porost");
  }
  DestroyElement(stands);
  cellText("I", row, division);

  int32_t n = 0;
  const std::vector<std::string> names = dynamicNames();
  if (PSK && !names.empty())
    for (const std::string& name : names) {
      // KVAL_P, in any letter case, is read from the parcel group when there is one; without a
      // group it is looked up like the other names.
      const bool quality = group && upperAscii(name) == "KVAL_P";
      const std::string text =
          quality ? group->GetPropertyStringByName(name) : PSK->GetPropertyStringByName(name);
      // Only texts from the forest side are tested for CP852; those of the parcel part below are
      // written as they are.
      cellText(extraColumn(n++), row, fromCP852Letters(text));
    }
  for (const std::string& name : parDynamicNames()) {
    const bool quality = group && upperAscii(name) == "KVAL_P";
    cellText(extraColumn(n++), row,
             quality ? group->GetPropertyStringByName(name) : part->GetPropertyStringByName(name));
  }
  cellCentered("A", "H", row);
  ++FLastRow;
}

// The title cell spans ten columns, matching the 4 + 3 + 3 fixed headings of the second row; the
// extra property names come after them. Names from the model and the property lists are escaped,
// while the fixed headings go in as markup.
void TSoupisParcel::ProcessKatastrHeader_HTML(Tgis_Katastr* K) {
  htmlRowStart();
  htmlSpanCell(10, "<font size=\"4\"><b> Katastr: " + htmlEscape(K->GetName()) + " " +
                       htmlEscape(K->FNazev) + "</b></font>");
  htmlRowEnd();
  htmlRowStart();
  for (const char* heading : {"Parcela č.", "Podlomení", "Výměra", "Plocha"})
    htmlCell(std::string("<b>") + heading + "</b>");
  if (FLHO)
    for (const char* heading : {"Jméno vlastníka", "Číslo vlast.", "List vlast."})
      htmlCell(std::string("<b>") + heading + "</b>");
  else
    for (const char* heading : {"Kvalita", "Kategorie parcel", "Skupina parcel"})
      htmlCell(std::string("<b>") + heading + "</b>");
  for (const char* heading : {"Operát", "Označení", "Poznámka"})
    htmlCell(std::string("<b>") + heading + "</b>");
  for (const auto& names : {dynamicNames(), parDynamicNames()})
    for (const std::string& name : names) htmlCell("<b>" + htmlEscape(name) + "</b>");
  htmlRowEnd();
}

// Reads the same parcel values as the first four worksheet columns, but writes them as text, with
// the area in hectares rounded before it is formatted. FLastRow is not used here.
void TSoupisParcel::processParcela_HTML(Tgis_Parcela* P) {
  if (!firstPart(P)) return;
  htmlRowStart();
  htmlCell(std::to_string(P->GetCislo()));
  htmlCell(std::to_string(P->GetPARPOD()));
  htmlCell(FloatToStrGeneral(P->GetVymera()));
  htmlCell(FloatToStrGeneral(RoundToDigit(P->GetPlocha_ha(), -4)));
  htmlRowEnd();
}

void RegisterParcelListClasses() {
  // Makes repeated calls harmless: the class is registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSoupisParcel::StaticClass());
}

} // namespace kuv
