// Workbooks in memory and their .xlsx writer; the reader is in workbook_reader.cpp.
#include "platform/workbook.h"

#include <xlsxwriter.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

namespace kuv {

// Stores sheet cells by zero-based row and column, translates cell names, checks sheet names and
// writes a workbook as .xlsx through libxlsxwriter. WriteWorkbookFile runs a TXlsxWriter on a
// temporary file, which walks the sheets and passes their cells to writeCell; formatOf supplies a
// format shared by cells that look alike. The first failure stops the writing, and its text
// travels back in `error`. The temporary file takes the target's place only after the book has
// been closed without error.
const TWorkbookCell* TWorksheetData::Find(int32_t row, int32_t column) const {
  auto it = Cells.find({row, column});
  return it == Cells.end() ? nullptr : &it->second;
}

// Adds a default cell when the place is vacant, so use Find to look without changing the sheet.
TWorkbookCell& TWorksheetData::At(int32_t row, int32_t column) { return Cells[{row, column}]; }

// Letters are read as base 26 with digits 1 to 26, in either case: "AB12" gives 1 * 26 + 2 = 28,
// so column 27, and row 11. Both outputs are written only on success.
bool ParseCellName(const std::string& name, int32_t& row, int32_t& column) {
  size_t i = 0;
  int64_t col = 0;
  while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
    // Testing the limit after each letter, as the row loop does after each digit, keeps overlong
    // names from overflowing.
    if (col > kWorkbookMaxColumns) return false;
    ++i;
  }
  // Refuses a name without letters and one that ends before its row number.
  if (i == 0 || i == name.size()) return false;
  int64_t r = 0;
  for (; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    r = r * 10 + (name[i] - '0');
    if (r > kWorkbookMaxRows) return false;
  }
  if (r < 1) return false;
  row = static_cast<int32_t>(r - 1);
  column = static_cast<int32_t>(col - 1);
  return true;
}

// The inverse of the letter part of ParseCellName. Taking 1 off before each division makes up for
// the missing zero digit: column 27 starts as n = 28, gives "B", then n = 1 gives "A", so "AB". An
// index out of range gives an empty text.
std::string ColumnLetters(int32_t column) {
  if (column < 0 || column >= kWorkbookMaxColumns) return {};
  std::string letters;
  for (int32_t n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// An empty result means the name is acceptable; otherwise it is the message that write reports.
std::string CheckSheetName(const std::string& name) {
  if (name.empty()) return "a sheet's name is empty";
  size_t characters = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, so 31 accented letters of two bytes
  // each still pass.
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters > 31) return "a sheet's name has more than 31 characters: " + name;
  if (name.find_first_of("[]:*?/\\") != std::string::npos)
    return "a sheet's name holds one of []:*?/\\: " + name;
  if (name.front() == '\'' || name.back() == '\'')
    return "a sheet's name begins or ends with an apostrophe: " + name;
  return {};
}

// --- Writing ---------------------------------------------------------------------------------

namespace {

// One look of a cell; equal looks share one format of the file.
using TCellLook = std::tuple<bool, bool, double, int32_t, bool, int32_t, std::string>;

// This is the key of FFormats. A property that formatOf applies must be in it, or cells that
// differ only there would share the wrong format.
TCellLook lookOf(const TWorkbookCell& cell) {
  return {cell.Bold,     cell.Underline, cell.FontSize,    cell.FontColor,
          cell.Centered, cell.Rotation,  cell.NumberFormat};
}

// Must test the same properties as lookOf, since a cell judged plain gets no format at all. A
// negative colour means none is set.
bool isPlainLook(const TWorkbookCell& cell) {
  return !cell.Bold && !cell.Underline && cell.FontSize == kWorkbookDefaultFontSize &&
         cell.FontColor < 0 && !cell.Centered && cell.Rotation == 0 &&
         (cell.NumberFormat == "General");
}

// The byte length of the first `characters` UTF-8 characters of the text.
size_t leadingBytes(const std::string& text, int32_t characters) {
  size_t at = 0;
  // Stops at the lead byte of the character after the wanted ones: for "éab" and 2 it returns 3. A
  // text with fewer characters gives its whole length.
  for (int32_t n = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && n++ == characters) break;
  return at;
}

class TXlsxWriter {
public:
  explicit TXlsxWriter(const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    FBook = workbook_new_opt(path.c_str(), &options);
  }
  ~TXlsxWriter() {
    if (FBook) workbook_close(FBook); // only after a failure: nothing is kept of it
  }
  // A copy would close the same book a second time.
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  // Good for one call: once the book has been handed to workbook_close, FBook is null and the
  // formats in FFormats are gone with it.
  bool write(const TWorkbookData& data, std::string& error) {
    if (!FBook) {
      error = "the workbook cannot be created";
      return false;
    }
    for (const TWorksheetData& sheet : data.Sheets) {
      if (std::string why = CheckSheetName(sheet.Name); !why.empty()) {
        error = why;
        return false;
      }
      lxw_worksheet* ws = workbook_add_worksheet(FBook, sheet.Name.c_str());
      if (!ws) {
        error = "the sheet cannot be added: " + sheet.Name;
        return false;
      }
      for (const auto& [column, width] : sheet.ColumnWidths) {
        const auto c = static_cast<lxw_col_t>(column);
        if (worksheet_set_column(ws, c, c, width, nullptr) != LXW_NO_ERROR) {
          error = "the width of column " + ColumnLetters(column) + " cannot be set";
          return false;
        }
      }
      for (const auto& [place, cell] : sheet.Cells)
        if (!writeCell(ws, sheet.Name, place.first, place.second, cell, error)) return false;
    }
    // An .xlsx file needs at least one sheet; the null name leaves the naming to the library.
    if (data.Sheets.empty()) workbook_add_worksheet(FBook, nullptr);
    lxw_workbook* book = FBook;
    // Cleared before closing because workbook_close frees the book even when it fails, and the
    // destructor must not close it again.
    FBook = nullptr;
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
      error = lxw_strerror(result);
      return false;
    }
    return true;
  }

private:
  lxw_format* formatOf(const TWorkbookCell& cell) {
    if (isPlainLook(cell)) return nullptr;
    // The look is entered with a null format first, so a single lookup serves both the search and
    // the insertion; the pointer is filled in at the end.
    auto [it, added] = FFormats.try_emplace(lookOf(cell), nullptr);
    if (!added) return it->second;
    lxw_format* format = workbook_add_format(FBook);
    if (cell.Bold) format_set_bold(format);
    if (cell.Underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (cell.FontSize != kWorkbookDefaultFontSize) format_set_font_size(format, cell.FontSize);
    if (cell.FontColor >= 0)
      format_set_font_color(format, static_cast<lxw_color_t>(cell.FontColor));
    if (cell.Centered) format_set_align(format, LXW_ALIGN_CENTER);
    // For the library 270 is no angle but the mark for letters stacked from top to bottom; other
    // rotations pass through as degrees.
    if (cell.Rotation == kWorkbookStackedText)
      format_set_rotation(format, 270);
    else if (cell.Rotation != 0)
      format_set_rotation(format, static_cast<int16_t>(cell.Rotation));
    if (cell.NumberFormat != "General") format_set_num_format(format, cell.NumberFormat.c_str());
    it->second = format;
    return format;
  }

  bool writeCell(lxw_worksheet* ws, const std::string& sheet, int32_t row, int32_t column,
                 const TWorkbookCell& cell, std::string& error) {
    lxw_format* format = formatOf(cell);
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    lxw_error result = LXW_NO_ERROR;
    switch (cell.Kind) {
    case TWorkbookValueKind::Empty:
      // An empty cell is written only to carry its look.
      if (format) result = worksheet_write_blank(ws, r, c, format);
      break;
    case TWorkbookValueKind::Number:
      // The file format has no number for infinity or NaN, so 0 is stored instead; formula results
      // below are treated alike.
      result =
          worksheet_write_number(ws, r, c, std::isfinite(cell.Number) ? cell.Number : 0, format);
      break;
    case TWorkbookValueKind::Text:
      // Two runs are written only when both have text. With BoldChars 6, "Total: 5" splits into
      // "Total:" and " 5"; a wholly bold cell, or a count covering the whole text, takes the
      // ordinary string path.
      if (cell.Text.empty())
        result = worksheet_write_blank(ws, r, c, format);
      else if (const size_t bold = cell.Bold ? 0 : leadingBytes(cell.Text, cell.BoldChars);
               bold > 0 && bold < cell.Text.size())
        result = writeBoldStart(ws, r, c, cell, bold, format);
      else
        result = worksheet_write_string(ws, r, c, cell.Text.c_str(), format);
      break;
    case TWorkbookValueKind::Formula:
      // The number is stored as the formula's result, for programs that show it without
      // recalculating.
      result = worksheet_write_formula_num(ws, r, c, cell.Text.c_str(), format,
                                           std::isfinite(cell.Number) ? cell.Number : 0);
      break;
    }
    if (result == LXW_NO_ERROR) return true;
    error = "cell " + ColumnLetters(column) + std::to_string(row + 1) + " of sheet " + sheet +
            ": " + lxw_strerror(result);
    return false;
  }

  // A text of two runs: its first `bold` bytes in the bold of the cell's font,
  // the rest in the font itself.
  lxw_error writeBoldStart(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const TWorkbookCell& cell,
                           size_t bold, lxw_format* format) {
    // Runs use only the font. Clearing the cell-wide properties from the plain look lets a default
    // font come out as plain and need no format; alignment, rotation and number format reach the
    // cell through `format`.
    TWorkbookCell boldLook = cell;
    boldLook.Bold = true;
    TWorkbookCell plainLook = cell;
    plainLook.Centered = false;
    plainLook.Rotation = 0;
    plainLook.NumberFormat = "General";
    // The runs point into these two strings, so they must live until the library call returns.
    const std::string first = cell.Text.substr(0, bold), rest = cell.Text.substr(bold);
    lxw_rich_string_tuple runs[] = {{formatOf(boldLook), const_cast<char*>(first.c_str())},
                                    {formatOf(plainLook), const_cast<char*>(rest.c_str())}};
    // The library finds the end of the list by the null pointer.
    lxw_rich_string_tuple* list[] = {&runs[0], &runs[1], nullptr};
    return worksheet_write_rich_string(ws, r, c, list, format);
  }

  // Null when creation failed or after write has begun closing the book.
  lxw_workbook* FBook = nullptr;
  // The formats belong to the book, which frees them; the map only points to them.
  std::map<TCellLook, lxw_format*> FFormats;
};

} // namespace

bool WriteWorkbookFile(const TWorkbookData& workbook, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path temporary = target;
  // "report.xlsx" is written as "report.xlsx.part~" in the same folder, so the rename need not
  // cross file systems.
  temporary += ".part~";
  std::error_code ec;
  // Clears away a leftover of an earlier run; the outcome is ignored, as usually there is none.
  fs::remove(temporary, ec);
  bool written = false;
  {
    // The inner block destroys the writer first, so the book is closed before the file is renamed
    // or removed.
    TXlsxWriter writer(temporary.string());
    written = writer.write(workbook, error);
  }
  if (written) {
    // Replaces an existing target; until this point the old file is untouched.
    fs::rename(temporary, target, ec);
    if (!ec) return true;
    error = "the file cannot be replaced: " + ec.message();
  }
  error = path + ": " + error;
  // Reuses ec, which is why the rename's message was taken before.
  fs::remove(temporary, ec);
  return false;
}

} // namespace kuv
