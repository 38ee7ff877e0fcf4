// Workbooks in memory: sheets of cells with their values, fonts, alignment and number formats,
// written to and read from .xlsx files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// The limits of a sheet (rows and columns count from 0 here).
inline constexpr int32_t kWorkbookMaxRows = 1048576;
inline constexpr int32_t kWorkbookMaxColumns = 16384;
// The font size of a cell nobody formatted.
inline constexpr double kWorkbookDefaultFontSize = 11;
// Text rotation of a stacked (vertical) text.
inline constexpr int32_t kWorkbookStackedText = 255;

// A formula cell holds its formula in Text ("=SUM(C4:C9)") and its result as
// last computed in Number; spreadsheet programs compute it anew on opening.
enum class TWorkbookValueKind : uint8_t { Empty, Number, Text, Formula };

struct TWorkbookCell {
  TWorkbookValueKind Kind = TWorkbookValueKind::Empty;
  double Number = 0;
  std::string Text;
  bool Bold = false;
  // A text that is not bold as a whole: its first BoldChars characters are.
  int32_t BoldChars = 0;
  bool Underline = false;
  double FontSize = kWorkbookDefaultFontSize;
  // The font's colour as 0xRRGGBB; -1 the automatic colour.
  int32_t FontColor = -1;
  bool Centered = false;
  // Degrees from -90 to 90 (counter-clockwise positive), or kWorkbookStackedText.
  int32_t Rotation = 0;
  std::string NumberFormat = "General";
};

struct TWorksheetData {
  std::string Name;
  // By (row, column).
  std::map<std::pair<int32_t, int32_t>, TWorkbookCell> Cells;
  // Column widths in characters, by column.
  std::map<int32_t, double> ColumnWidths;

  // The cell, or nullptr when the sheet holds nothing there.
  const TWorkbookCell* Find(int32_t row, int32_t column) const;
  // The cell, made empty when the sheet held nothing there.
  TWorkbookCell& At(int32_t row, int32_t column);
};

struct TWorkbookData {
  std::vector<TWorksheetData> Sheets;
};

// "B3" as (row 2, column 1); false for anything that is not a column of
// letters followed by a row number inside the sheet's limits.
bool ParseCellName(const std::string& name, int32_t& row, int32_t& column);
// Column letters of a column (0: "A"); empty outside the sheet's limits.
std::string ColumnLetters(int32_t column);
// An empty text when the name can be a sheet's name, else why not.
std::string CheckSheetName(const std::string& name);

// Writes the workbook as an .xlsx file: first under a temporary name in the
// same folder, which then replaces the file, so that the file is written
// whole or not at all. False with the reason in `error`.
bool WriteWorkbookFile(const TWorkbookData& workbook, const std::string& path, std::string& error);

// Limits of the reader, so that a small hostile file cannot take the memory.
struct TWorkbookReadLimits {
  uint64_t MaxFileBytes = uint64_t(256) << 20;  // the .xlsx file itself
  uint64_t MaxPartBytes = uint64_t(64) << 20;   // one unpacked part
  uint64_t MaxTotalBytes = uint64_t(256) << 20; // every unpacked part together
  uint32_t MaxSheets = 1024;
  uint64_t MaxCells = 4u << 20;
  uint32_t MaxDepth = 64; // nesting of XML elements
  // The texts and number formats the read copies into cells and styles, all
  // together: a shared text or a number format counts again for every cell
  // or style that names it, since each holds its own copy.
  uint64_t MaxTextBytes = uint64_t(256) << 20;
};

// Reads an .xlsx file (or its bytes): the sheets in the workbook's order
// with their names, cell values (shared and inline texts, numbers, Booleans
// as 0 and 1, the cached results of formulas), fonts (bold, a bold first
// run of a shared text, underline, size, colour), centring, rotation, number formats and column
// widths. Nothing of the file is run or followed outside it: document type declarations are
// refused, so no entity expands. False, with the file, the part and what
// was expected in `error`, and `workbook` untouched.
bool ReadWorkbookFile(const std::string& path, TWorkbookData& workbook, std::string& error,
                      const TWorkbookReadLimits& limits = {});
bool ReadWorkbookBytes(const std::string& bytes, TWorkbookData& workbook, std::string& error,
                       const TWorkbookReadLimits& limits = {});

} // namespace kuv
