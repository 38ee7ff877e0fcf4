// Workbooks filled and read by scripts.
#include "exchange/nelpa_excel.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/workbook.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// No script fills more cells with one assignment than this.
constexpr int64_t kExcelMaxRangeCells = int64_t(1) << 20;

// Both messages go to the user from AfterCreate or SetFileName, which then set the error code to 1
// and drop the components.
const char* const kNoConnection = "Nepodařilo se navázat spojení s EXCELem !";
const char* const kNoWorkbook = "Nepodařilo se navázat spojení s EXCELem !(1)";

// Used for picking a free name and for refusing a taken one, so both agree on which names count as
// equal.
bool sameSheetName(const std::string& a, const std::string& b) { return LocaleSameText(a, b); }

// A name "ListN" that no sheet of the book has.
std::string freeSheetName(const TWorkbookData& book) {
  // Starts one past the sheet count: a book holding List1 and List3 tries List3, finds it taken
  // and returns List4. The loop ends because a book has finitely many sheets.
  for (size_t n = book.Sheets.size() + 1;; ++n) {
    const std::string name = "List" + std::to_string(n);
    if (std::none_of(book.Sheets.begin(), book.Sheets.end(),
                     [&](const TWorksheetData& s) { return sameSheetName(s.Name, name); }))
      return name;
  }
}

// The text a cell shows in general format.
std::string shownText(const TWorkbookCell& cell) {
  switch (cell.Kind) {
  case TWorkbookValueKind::Number:
  // A formula shows the number stored with it, not its own text.
  case TWorkbookValueKind::Formula:
    return FloatToStrGeneral(cell.Number);
  case TWorkbookValueKind::Text:
    return cell.Text;
  case TWorkbookValueKind::Empty:
    break;
  }
  return {};
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "Kč", three bytes long,
// counts as 2.
size_t characterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

} // namespace

// --- The application, the workbook and the worksheet ----------------------------------------

TExcelApplication::TExcelApplication() = default;
// Defined here and not in the header, where TWorkbookData is only declared: destroying the
// unique_ptrs in FBooks needs the complete type.
TExcelApplication::~TExcelApplication() = default;

bool TExcelApplication::Connect() { return true; }

TWorkbookData* TExcelApplication::WorkbooksAdd() {
  auto book = std::make_unique<TWorkbookData>();
  book->Sheets.emplace_back();
  book->Sheets.back().Name = "List1";
  FBooks.push_back(std::move(book));
  // Taken from FBooks because `book` is null after the move. The vector holds pointers, so this
  // address stays valid when more workbooks are added.
  FActive = FBooks.back().get();
  return FActive;
}

TWorkbookData* TExcelApplication::OpenWorkbook(const std::string& path, std::string& error) {
  // The book joins FBooks only after both checks below, so a failed read leaves the list and the
  // active workbook as they were.
  auto book = std::make_unique<TWorkbookData>();
  if (!ReadWorkbookFile(path, *book, error)) return nullptr;
  // Callers connect a worksheet to position 1 straight away, so a book without sheets is refused
  // like an unreadable file.
  if (book->Sheets.empty()) {
    error = path + ": sešit nemá žádný list";
    return nullptr;
  }
  FBooks.push_back(std::move(book));
  FActive = FBooks.back().get();
  return FActive;
}

TWorkbookData* TExcelApplication::WorkbooksItem(int32_t index) const {
  // The test for less than 1 is needed by itself: index 0 would pass the size comparison and then
  // address element -1.
  if (index < 1 || static_cast<size_t>(index) > FBooks.size()) return nullptr;
  return FBooks[static_cast<size_t>(index - 1)].get();
}

TWorkbookData* TExcelApplication::ActiveWorkbook() const { return FActive; }

void TExcelWorkbook::SheetsAdd() {
  if (!FBook) return;
  TWorksheetData sheet;
  // The name is chosen before the insertion, so the new sheet is not compared with itself.
  sheet.Name = freeSheetName(*FBook);
  // The new sheet takes position 1 and the others move up by one, so a TExcelWorksheet connected
  // by position now refers to a different sheet.
  FBook->Sheets.insert(FBook->Sheets.begin(), std::move(sheet));
}

TWorksheetData* TExcelWorkbook::SheetsItem(int32_t index) const {
  if (!FBook || index < 1 || static_cast<size_t>(index) > FBook->Sheets.size()) return nullptr;
  return &FBook->Sheets[static_cast<size_t>(index - 1)];
}

// Looks the sheet up on every call instead of keeping a pointer, because inserting a sheet changes
// which one stands at a position.
TWorksheetData* TExcelWorksheet::Sheet() const {
  if (!FBook || FIndex < 1 || static_cast<size_t>(FIndex) > FBook->Sheets.size()) return nullptr;
  return &FBook->Sheets[static_cast<size_t>(FIndex - 1)];
}

std::string TExcelWorksheet::GetName() const {
  TWorksheetData* sheet = Sheet();
  return sheet ? sheet->Name : std::string();
}

void TExcelWorksheet::SetName(const std::string& value) {
  TWorksheetData* sheet = Sheet();
  if (!sheet) return;
  // CheckSheetName returns the reason for refusal, or an empty string for an acceptable name. Both
  // checks throw before the assignment, so a refused name leaves the old one in place.
  if (std::string why = CheckSheetName(value); !why.empty()) throw ENelpa(why);
  // The sheet itself is skipped by address, so it can be given its own name again or another
  // spelling of it.
  for (const TWorksheetData& other : FBook->Sheets)
    if (&other != sheet && sameSheetName(other.Name, value))
      throw ENelpa("list " + value + " už v sešitu je");
  sheet->Name = value;
}

// --- TNelpa_ExcelWriter ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpa_ExcelWriter, TTool, "T_Nelpa_Excel") {
  using T = TNelpa_ExcelWriter;
  b.String<&T::GetColA, &T::SetColA>("ColA");
  b.Integer<&T::GetRowA, &T::SetRowA>("RowA");
  b.String<&T::GetColB, &T::SetColB>("ColB");
  b.Integer<&T::GetRowB, &T::SetRowB>("RowB");
  b.String<&T::GetWorkSheetName, &T::SetWorkSheetName>("WorkSheetName");
  // Write-only: each assignment adds a sheet, so there is no value to read back.
  b.String<nullptr, &T::SetNewWorkSheetName>("NewWorkSheetName");
  b.String<&T::GetRangeValue, &T::SetRangeValue>("RangeValue");
  b.Float<&T::GetRangeFloat, &T::SetRangeFloat>("RangeFloat");
  b.String<&T::GetRangeNumberFormat, &T::SetRangeNumberFormat>("RangeNumberFormat");
  b.Boolean<&T::GetRangeFontBold, &T::SetRangeFontBold>("RangeFontBold");
  b.Boolean<&T::GetRangeFontUnderline, &T::SetRangeFontUnderline>("RangeFontUnderline");
  b.Integer<&T::GetRangeFontSize, &T::SetRangeFontSize>("RangeFontSize");
  b.String<&T::GetRangeHorizontalAlignment, &T::SetRangeHorizontalAlignment>(
      "RangeHorizontalAlignment");
  b.Boolean<nullptr, &T::SetRangeColumnsAutofit>("RangeColumnsAutofit");
  b.String<nullptr, &T::SetRangeOrientation>("RangeOrientation");
  b.Boolean<&T::GetConnectToActualDocument, &T::SetConnectToActualDocument>(
      "ConnectToActualDocument");
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
}

// A virtual call made in a constructor stays in this class, so a descendant's AfterCreate would
// not run from here; descendants use the deferring constructor below.
TNelpa_ExcelWriter::TNelpa_ExcelWriter() { AfterCreate(); }

// Leaves the three components null until the descendant calls AfterCreate.
TNelpa_ExcelWriter::TNelpa_ExcelWriter(TDeferCreate) {}

TNelpa_ExcelWriter::~TNelpa_ExcelWriter() {
  // Saving comes first because the application owns the workbook data that freeComponents
  // releases.
  if (!IsError()) saveWorkbook();
  freeComponents();
}

void TNelpa_ExcelWriter::AfterCreate() {
  // Code 0 means usable. Any code above 0 makes rangeSheet return nullptr, which turns the range
  // properties into no-ops.
  SetError(0);
  SetProgressText("Inicializace Excelu ...");
  FApplication = std::make_unique<TExcelApplication>();
  FWorksheet = std::make_unique<TExcelWorksheet>();
  FWorkbook = std::make_unique<TExcelWorkbook>();
  if (!FApplication->Connect()) {
    UI().ShowMessage(kNoConnection);
    SetError(1);
    freeComponents();
    return;
  }
  FApplication->Visible = true;
  // The reader's workbook comes when its file is named.
  if (FConnectToActualDocument) return;
  FApplication->WorkbooksAdd();
  FWorkbook->ConnectTo(FApplication->WorkbooksItem(1));
  FWorksheet->ConnectTo(FWorkbook->Book(), 1);
  if (!FWorkbook->Book() || !FWorksheet->Sheet()) {
    UI().ShowMessage(kNoWorkbook);
    SetError(1);
    freeComponents();
  }
}

// Running the tool does nothing, since the setters act as soon as a property is assigned.
void TNelpa_ExcelWriter::DoIt() {}

void TNelpa_ExcelWriter::freeComponents() {
  // The worksheet and workbook hold bare pointers into the application's books, so they go before
  // their owner.
  FWorksheet.reset();
  FWorkbook.reset();
  FApplication.reset();
}

void TNelpa_ExcelWriter::SetFileName(const std::string& value) {
  FFileName = value;
  // For the writer the name is only stored, and saveWorkbook reads it at the end, so a script may
  // set it at any time. The reader opens the file here, except during a load or after an error has
  // dropped the application.
  if (!FConnectToActualDocument || IsLoadUnderWay() || !FApplication || value.empty()) return;
  std::string error;
  TWorkbookData* book = FApplication->OpenWorkbook(ResolvePath(value), error);
  if (!book) {
    PostTextMsg(tm_AddToProtocol, error, nullptr);
    UI().ShowMessage(kNoWorkbook);
    SetError(1);
    freeComponents();
    return;
  }
  FWorkbook->ConnectTo(book);
  FWorksheet->ConnectTo(book, 1);
  FChanged = false;
}

void TNelpa_ExcelWriter::saveWorkbook() {
  // Nothing is written for the reader, for an unchanged workbook or without a file name.
  if (FConnectToActualDocument || !FChanged || FFileName.empty() || !FWorkbook ||
      !FWorkbook->Book() || IsLoadUnderWay())
    return;
  std::string error;
  if (WriteWorkbookFile(*FWorkbook->Book(), ResolvePath(FFileName), error)) return;
  // This runs from the destructor, so a failed write is logged and shown instead of thrown.
  PostTextMsg(tm_AddToProtocol, error, nullptr);
  UI().ShowError(error);
}

TWorksheetData* TNelpa_ExcelWriter::rangeSheet() const {
  // The common gate of the range properties: after an error or during a load, getters give a
  // default and setters leave the cells alone.
  if (IsError() || !FWorksheet || IsLoadUnderWay()) return nullptr;
  return FWorksheet->Sheet();
}

// Setting the first corner also moves the second, so ColA "B" and RowA 2 address the single cell
// B2. ColB "D" and RowB 5 set afterwards widen it to B2:D5; set earlier, they would be
// overwritten.
void TNelpa_ExcelWriter::SetColA(const std::string& value) {
  FColA = value;
  FColB = value;
}

void TNelpa_ExcelWriter::SetRowA(int32_t value) {
  FRowA = value;
  FRowB = value;
}

void TNelpa_ExcelWriter::SetColB(const std::string& value) { FColB = value; }
void TNelpa_ExcelWriter::SetRowB(int32_t value) { FRowB = value; }

namespace {

// All four bounds are inclusive.
struct TCellRange {
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
};

TCellRange parseRange(const std::string& colA, int32_t rowA, const std::string& colB,
                      int32_t rowB) {
  TCellRange r;
  const std::string a = colA + std::to_string(rowA);
  const std::string b = colB + std::to_string(rowB);
  if (!ParseCellName(a, r.Top, r.Left) || !ParseCellName(b, r.Bottom, r.Right))
    throw ENelpa("Neplatná oblast buněk: " + a + ":" + b);
  // Rows and columns are put in order separately, so the corners may be any opposite pair: A5:C2
  // becomes A2:C5.
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  return r;
}

} // namespace

const TWorkbookCell* TNelpa_ExcelWriter::firstCell() const {
  TWorksheetData* sheet = rangeSheet();
  if (!sheet) return nullptr;
  const TCellRange r = parseRange(FColA, FRowA, FColB, FRowB);
  // Find lets a read come back with nothing, while changeRange uses At to get a cell it can write
  // to.
  return sheet->Find(r.Top, r.Left);
}

template <class F> void TNelpa_ExcelWriter::changeRange(F change) {
  TWorksheetData* sheet = rangeSheet();
  if (!sheet) return;
  const TCellRange r = parseRange(FColA, FRowA, FColB, FRowB);
  // Each factor is widened before multiplying, so the product cannot overflow. A1:J100000 has
  // 1,000,000 cells and passes the limit of 1,048,576; A1:K100000 has 1,100,000 and is refused
  // before any cell changes.
  const int64_t cells = int64_t(r.Bottom - r.Top + 1) * int64_t(r.Right - r.Left + 1);
  if (cells > kExcelMaxRangeCells)
    throw ENelpa("Oblast buněk je příliš velká: " + FColA + std::to_string(FRowA) + ":" + FColB +
                 std::to_string(FRowB));
  for (int32_t row = r.Top; row <= r.Bottom; ++row)
    for (int32_t column = r.Left; column <= r.Right; ++column) change(sheet->At(row, column));
  FChanged = true;
}

std::string TNelpa_ExcelWriter::GetWorkSheetName() const {
  return rangeSheet() ? FWorksheet->GetName() : std::string();
}

void TNelpa_ExcelWriter::SetWorkSheetName(const std::string& value) {
  if (!rangeSheet()) return;
  FWorksheet->SetName(value);
  FChanged = true;
}

void TNelpa_ExcelWriter::SetNewWorkSheetName(const std::string& value) {
  if (!rangeSheet()) return;
  FWorkbook->SheetsAdd();
  // SheetsAdd put the new sheet at position 1, so the range properties work on it from now on.
  FWorksheet->ConnectTo(FWorkbook->Book(), 1);
  // Set before the renaming, which may throw: the added sheet then stays under its ListN name and
  // still counts as a change.
  FChanged = true;
  FWorksheet->SetName(value);
}

std::string TNelpa_ExcelWriter::GetRangeValue() const {
  const TWorkbookCell* cell = firstCell();
  // The text is in general format; the cell's NumberFormat is not applied.
  return cell ? shownText(*cell) : std::string();
}

void TNelpa_ExcelWriter::SetRangeValue(const std::string& value) {
  // A text that reads as a number is stored as the number, as if typed.
  const bool number = IsFloatStrAnySep(value);
  const double n = number ? StrToFloatAnySep(value) : 0;
  changeRange([&](TWorkbookCell& cell) {
    // Only the content is replaced here; number format, font and alignment stay.
    if (value.empty()) {
      cell.Kind = TWorkbookValueKind::Empty;
      cell.Text.clear();
    } else if (number) {
      cell.Kind = TWorkbookValueKind::Number;
      cell.Number = n;
      cell.Text.clear();
    } else {
      cell.Kind = TWorkbookValueKind::Text;
      cell.Text = value;
    }
  });
}

double TNelpa_ExcelWriter::GetRangeFloat() const {
  // An invalid range reads as 0 here, whereas GetRangeValue lets the ENelpa through.
  try {
    const TWorkbookCell* cell = firstCell();
    if (!cell) return 0;
    if (cell->Kind == TWorkbookValueKind::Number) return cell->Number;
    if (cell->Kind == TWorkbookValueKind::Text && IsFloatStrAnySep(cell->Text))
      return StrToFloatAnySep(cell->Text);
  } catch (const ENelpa&) {
  }
  return 0;
}

void TNelpa_ExcelWriter::SetRangeFloat(double value) {
  if (!std::isfinite(value)) throw ENelpa("Hodnota buňky není konečné číslo");
  changeRange([&](TWorkbookCell& cell) {
    cell.Kind = TWorkbookValueKind::Number;
    cell.Number = value;
    cell.Text.clear();
  });
}

std::string TNelpa_ExcelWriter::GetRangeNumberFormat() const {
  if (!rangeSheet()) return {};
  const TWorkbookCell* cell = firstCell();
  // A place with no stored cell reports the default format; the empty string above means there is
  // no sheet to work on.
  return cell ? cell->NumberFormat : std::string("General");
}

void TNelpa_ExcelWriter::SetRangeNumberFormat(const std::string& value) {
  if (!rangeSheet()) return;
  FNumberFormat = value.empty() ? std::string("General") : value;
  changeRange([&](TWorkbookCell& cell) { cell.NumberFormat = FNumberFormat; });
}

bool TNelpa_ExcelWriter::GetRangeFontBold() const {
  const TWorkbookCell* cell = firstCell();
  return cell && cell->Bold;
}

void TNelpa_ExcelWriter::SetRangeFontBold(bool value) {
  changeRange([&](TWorkbookCell& cell) { cell.Bold = value; });
}

bool TNelpa_ExcelWriter::GetRangeFontUnderline() const {
  const TWorkbookCell* cell = firstCell();
  return cell && cell->Underline;
}

void TNelpa_ExcelWriter::SetRangeFontUnderline(bool value) {
  changeRange([&](TWorkbookCell& cell) { cell.Underline = value; });
}

int32_t TNelpa_ExcelWriter::GetRangeFontSize() const {
  if (!rangeSheet()) return 0;
  const TWorkbookCell* cell = firstCell();
  // Rounds to the nearest whole size, halves upward: 10.5 reads as 11.
  return static_cast<int32_t>(std::lround(cell ? cell->FontSize : kWorkbookDefaultFontSize));
}

void TNelpa_ExcelWriter::SetRangeFontSize(int32_t value) {
  if (!rangeSheet()) return;
  // Checked before changeRange, so 0 or 410 raises without touching a cell.
  if (value < 1 || value > 409) throw ENelpa("Neplatná velikost písma: " + std::to_string(value));
  changeRange([&](TWorkbookCell& cell) { cell.FontSize = value; });
}

void TNelpa_ExcelWriter::SetRangeHorizontalAlignment(const std::string& value) {
  // Only "center", in any ASCII case, has an effect; other texts leave the alignment as it was.
  if (AsciiUpperCase(value) != "CENTER") return;
  changeRange([](TWorkbookCell& cell) { cell.Centered = true; });
}

void TNelpa_ExcelWriter::SetRangeColumnsAutofit(bool value) {
  if (!value) return;
  TWorksheetData* sheet = rangeSheet();
  if (!sheet) return;
  const TCellRange r = parseRange(FColA, FRowA, FColB, FRowB);
  std::map<int32_t, double> widths;
  // Walks the stored cells instead of the range, so a huge, mostly empty range costs no more than
  // the sheet's content and needs no size limit.
  for (const auto& [place, cell] : sheet->Cells) {
    const auto [row, column] = place;
    if (row < r.Top || row > r.Bottom || column < r.Left || column > r.Right) continue;
    const size_t characters = characterCount(shownText(cell));
    if (characters == 0) continue;
    // Ten characters at the default font size give 10.71, and at twice that size 20.71. The next
    // line caps the width at 255 and keeps the widest cell of each column.
    const double width = double(characters) * cell.FontSize / kWorkbookDefaultFontSize + 0.71;
    widths[column] = std::max(widths[column], std::min(width, 255.0));
  }
  // Columns without any shown text in the range keep their present width.
  for (const auto& [column, width] : widths) sheet->ColumnWidths[column] = width;
  if (!widths.empty()) FChanged = true;
}

void TNelpa_ExcelWriter::SetRangeOrientation(const std::string& value) {
  if (!rangeSheet()) return;
  int32_t n = 0;
  if (!TryStrToInt32Text(value, n)) throw ENelpa("Neplatná orientace textu: " + value);
  int32_t rotation = 0;
  // The named codes are matched first, since they lie outside the -90 to 90 degrees accepted
  // below: "-4171" gives 90, "45" gives 45 and "91" raises.
  switch (n) {
  case -4128: // horizontal
    rotation = 0;
    break;
  case -4166: // vertical, stacked
    rotation = kWorkbookStackedText;
    break;
  case -4171: // upward
    rotation = 90;
    break;
  case -4170: // downward
    rotation = -90;
    break;
  default:
    if (n < -90 || n > 90) throw ENelpa("Neplatná orientace textu: " + value);
    rotation = n;
  }
  changeRange([&](TWorkbookCell& cell) { cell.Rotation = rotation; });
}

// --- TNelpa_ExcelReader ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpa_ExcelReader, TNelpa_ExcelWriter, "T_Nelpa_Excel") {}

// With the default base constructor, the writer's AfterCreate would run first and add a blank
// workbook.
TNelpa_ExcelReader::TNelpa_ExcelReader() : TNelpa_ExcelWriter(TDeferCreate{}) { AfterCreate(); }

void TNelpa_ExcelReader::AfterCreate() {
  // Must precede the base call, which tests this flag to decide whether to create a new workbook.
  SetConnectToActualDocument(true);
  TNelpa_ExcelWriter::AfterCreate();
}

void RegisterNelpaExcelClasses() {
  // Later calls return at once, so each class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpa_ExcelWriter::StaticClass());
  RegisterElementClass(&TNelpa_ExcelReader::StaticClass());
}

} // namespace kuv
