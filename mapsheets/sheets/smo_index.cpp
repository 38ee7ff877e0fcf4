// The SMO sheet index: the sheet list, sheets and names by point and by name,
// and the detail of an area.
#include "mapsheets/sheets/smo_index.h"

#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace kuv {

// Fills the root of the sheet tree from a text list and answers questions about points and names.
// Create_SMO_50_ByScript cuts each line into fields, and Add_SMO_50_ByName turns the grid numbers
// into a rectangle and adds the sheet. Names by point are computed from the point's position in
// its 1:50 000 sheet, so they need no detail sheets, while sheets by point are looked up in the
// tree. createDetailByEntity makes the detail of the sheets an area touches and then frees the
// pieces outside it.
KUV_IMPLEMENT_CLASS(TSMO, TSMO_50, "SMO") {
  using T = TSMO;
  // These four properties are commands: they have a setter but no getter, assigning one runs its
  // action, and none is stored.
  b.String<nullptr, &T::SetSMO50ByScript>("SMO50ByScript").Stored(false);
  b.Boolean<nullptr, &T::SetAutoCreate50>("AutoCreate50").Stored(false);
  b.Object<TEntity, nullptr, &T::SetCreate10DetailByEntity>("Create10DetailByEntity").Stored(false);
  b.Object<TEntity, nullptr, &T::SetCreate5DetailByEntity>("Create5DetailByEntity").Stored(false);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A position at or past the end of the line comes back unchanged, so callers may add a field width
// without checking the length.
size_t skipBlanks(const std::string& line, size_t pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  return pos;
}

int32_t gridNumber(const std::string& line, size_t pos, size_t width) {
  // The length is tested first because substr throws for a position past the end; a field that is
  // missing becomes empty text for the conversion to judge.
  const std::string text = pos < line.size() ? line.substr(pos, width) : std::string();
  int32_t value = 0;
  if (!TryStrToInt32Text(text, value))
    throw EConvertError("'" + CodePageToUtf8(text, TCodePage::cpWindows) +
                        "' is not a valid integer value");
  return value;
}

// The whole sheets of `size` that lie between the edge and the point, kept
// within 0..last.
int wholeSheets(double distance, double size, int last) {
  // With a size of 2500 and last 9, a distance of 5200 gives 2. The far edge, 25000, would give 10
  // and is held at 9, and a slightly negative distance gives 0.
  return std::clamp(static_cast<int>(std::floor(distance / size)), 0, last);
}

// Column 0 is the eastern half and row 0 the northern one, so 1 is north-west, 2 north-east, 3
// south-west and 4 south-east.
int number2(int col2, int row2) { return col2 == 0 ? (row2 == 0 ? 2 : 4) : (row2 == 0 ? 1 : 3); }

std::string colRow(int col, int row) { return std::to_string(col) + "-" + std::to_string(row); }

} // namespace

TSMO::TSMO() {
  // In a world of another class FWCS stays null, and Add_SMO_50_ByName negates the coordinates
  // instead.
  if (auto* world = As<TWCSWorld>(World())) FWCS = world->GetIDWCS(1);
}

TSMO_50* TSMO::Add_SMO_50_ByName(int aCol, int aRow, const std::string& aAbbrev,
                                 const std::string& aName) {
  TSMO_50* sheet = NewSMO_50();
  // Two opposite corners are enough: column 30 spans 750000 to 775000 and row 52 spans 1040000 to
  // 1060000.
  const double crd1[2] = {25000.0 * aCol, 25000.0 * aCol + 25000};
  const double crd2[2] = {20000.0 * aRow, 20000.0 * aRow + 20000};
  double x[2], y[2];
  for (int i = 0; i < 2; ++i) {
    if (FWCS) {
      double z = 0;
      FWCS->GiveICS(crd1[i], crd2[i], 0, x[i], y[i], z);
    } else { // the list is in S-JTSK, whose model coordinates are negated
      x[i] = -crd1[i];
      y[i] = -crd2[i];
    }
  }
  // The conversion can reverse the order of the corners, so they are sorted here. Without FWCS,
  // column 30 gives -750000 and -775000, and the smaller, -775000, becomes the minimum.
  sheet->SetByDoubleRect(
      {std::min(x[0], x[1]), std::min(y[0], y[1]), std::max(x[0], x[1]), std::max(y[0], y[1])});
  sheet->SetName(aName);
  sheet->SetZkratka(aAbbrev);
  // Added last, so that an override of Add_SMO_50 receives a sheet with its rectangle and names
  // already set.
  Add_SMO_50(sheet);
  return sheet;
}

void TSMO::Create_SMO_50_ByScript(const std::string& aScript) {
  std::string bytes;
  if (!ReadWholeFile(aScript, bytes))
    throw EInOutError(ENOENT, "Cannot open file " + aScript + ": " + std::strerror(ENOENT));
  size_t start = 0;
  bool heading = true, placed = false;
  size_t colPos = 0, rowPos = 0, abbrevPos = 0, namePos = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line break is still read; start then passes the end and the loop
    // stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested before the blank lines are skipped, so the first line counts as the heading even when
    // it is blank.
    if (heading) {
      heading = false;
      continue;
    }
    if (std::all_of(line.begin(), line.end(), isBlank)) continue;
    // The first data line fixes the field positions for the whole file. "12 34 ABCD Name" puts
    // them at 0, 3, 6 and 11, as each search starts after the width of the field before: 2, 2 and
    // 4. Later lines must keep to these columns.
    if (!placed) {
      colPos = skipBlanks(line, 0);
      rowPos = skipBlanks(line, colPos + 2);
      abbrevPos = skipBlanks(line, rowPos + 2);
      namePos = skipBlanks(line, abbrevPos + 4);
      placed = true;
    }
    const int32_t col = gridNumber(line, colPos, 2);
    const int32_t row = gridNumber(line, rowPos, 2);
    const std::string abbrev = abbrevPos < line.size() ? line.substr(abbrevPos, 4) : "";
    const std::string name = namePos < line.size() ? line.substr(namePos, 30) : "";
    // Converted only after cutting: the positions count bytes, and a letter with a diacritic is
    // one byte in Windows-1250 but two in UTF-8.
    Add_SMO_50_ByName(col, row, CodePageToUtf8(abbrev, TCodePage::cpWindows),
                      CodePageToUtf8(name, TCodePage::cpWindows));
  }
}

void TSMO::Add_SMO_5_ByAbbrev(int aCol, int aRow, const std::string& aAbbrev) {
  // An abbreviation that no sheet has adds nothing.
  if (TSMO_50* sheet = Get_SMO_50_ByAbbrev(aAbbrev)) sheet->Add_SMO_5_ByCR(aCol, aRow);
}

void TSMO::SetAutoCreate50(bool value) {
  if (value) Create_SMO_50_ByScript(ExpandProgramPath("MAPLSMO.TXT"));
}

// --- sheets by point -------------------------------------------------------------------

TSMOPosition TSMO::PositionInSheet(TSMO_50* sheet, double x, double y) {
  TSMOPosition p;
  const double east = sheet->GetMaxX() - x;
  const double north = sheet->GetMaxY() - y;
  p.Col5 = wholeSheets(east, 2500, 9);
  p.Row5 = wholeSheets(north, 2000, 9);
  p.Col10 = p.Col5 - p.Col5 % 2;
  p.Row10 = p.Row5 - p.Row5 % 2;
  p.Number2 = number2(wholeSheets(east - 2500.0 * p.Col5, 1250, 1),
                      wholeSheets(north - 2000.0 * p.Row5, 1000, 1));
  p.Number25 = Number25ByCR(p.Col5, p.Row5);
  return p;
}

TSMO_50* TSMO::sheetAndPosition(double x, double y, TSMOPosition& position) {
  TSMO_50* sheet = GetSMO_50(x, y);
  // Outside the sheets position is left as it was, so callers test the returned sheet before using
  // it.
  if (sheet) position = PositionInSheet(sheet, x, y);
  return sheet;
}

TSMO_50* TSMO::GetSMO_50(double x, double y) { return As<TSMO_50>(FindSpaceByCoord(x, y)); }

TSMO_25* TSMO::GetSMO_25(double x, double y) {
  TSMOPosition p;
  TSMO_50* sheet = sheetAndPosition(x, y, p);
  // The 1:25 000 sheet is asked for by the 1:5 000 column and row of the point.
  return sheet ? sheet->Get_SMO_25_ByCR(p.Col5, p.Row5) : nullptr;
}

TSMO_10* TSMO::GetSMO_10(double x, double y) { return As<TSMO_10>(FindLevelSpace(x, y, 2)); }
TSMO_5* TSMO::GetSMO_5(double x, double y) { return As<TSMO_5>(FindLevelSpace(x, y, 3)); }

TSMO_2* TSMO::GetSMO_2(double x, double y) {
  TSMO_5* sheet5 = GetSMO_5(x, y);
  // The result is null when either the 1:5 000 sheet or the sheet below it is missing.
  return sheet5 ? As<TSMO_2>(sheet5->FindSpaceByCoord(x, y)) : nullptr;
}

TUserMapSpace* TSMO::GeTUserMapSpace(double x, double y) {
  return As<TUserMapSpace>(FindClassSpaceByCoord(x, y, &TUserMapSpace::StaticClass()));
}

TMapSpace* TSMO::GetSheetOfScale(double scale, double x, double y) {
  if (scale == 2000) return GetSMO_2(x, y);
  if (scale == 5000) return GetSMO_5(x, y);
  if (scale == 10000) return GetSMO_10(x, y);
  if (scale == 25000) return GetSMO_25(x, y);
  // A scale not listed above falls through to the 1:50 000 sheet, matching GetNameOfScale.
  return GetSMO_50(x, y);
}

// --- names by point --------------------------------------------------------------------

std::string TSMO::GetNameOfScale(double scale, double x, double y, bool full) {
  TSMOPosition p;
  TSMO_50* sheet = sheetAndPosition(x, y, p);
  const bool fifty = scale != 2000 && scale != 5000 && scale != 10000 && scale != 25000;
  // Only the full 1:50 000 name has a text for a point outside; the other names are empty there.
  if (!sheet) return full && fifty ? "Není" : "";
  if (fifty) return full ? sheet->GetFullName() : sheet->GetName();
  // The by-point full names put two blanks after the sheet's full name,
  // which ends in two blanks itself.
  const std::string head = full ? sheet->GetFullName() : sheet->GetZkratka();
  const std::string gap = full ? "  " : " ";
  // No gap is added before "25-". For a short name with Zkratka "ABCD" and the position 3, 2 with
  // Number2 4, the other scales give "ABCD 2-2", "ABCD 3-2" and "ABCD 3-2 / 4".
  if (scale == 25000) return head + "25-" + std::to_string(p.Number25);
  if (scale == 10000) return head + gap + colRow(p.Col10, p.Row10);
  const std::string name5 = head + gap + colRow(p.Col5, p.Row5);
  return scale == 5000 ? name5 : name5 + " / " + std::to_string(p.Number2);
}

std::string TSMO::GetSMO_50Name(double x, double y) { return GetNameOfScale(50000, x, y, false); }
std::string TSMO::GetSMO_25Name(double x, double y) { return GetNameOfScale(25000, x, y, false); }
std::string TSMO::GetSMO_10Name(double x, double y) { return GetNameOfScale(10000, x, y, false); }
std::string TSMO::GetSMO_5Name(double x, double y) { return GetNameOfScale(5000, x, y, false); }
std::string TSMO::GetSMO_2Name(double x, double y) { return GetNameOfScale(2000, x, y, false); }
std::string TSMO::GetSMO_50FullName(double x, double y) {
  return GetNameOfScale(50000, x, y, true);
}
std::string TSMO::GetSMO_25FullName(double x, double y) {
  return GetNameOfScale(25000, x, y, true);
}
std::string TSMO::GetSMO_10FullName(double x, double y) {
  return GetNameOfScale(10000, x, y, true);
}
std::string TSMO::GetSMO_5FullName(double x, double y) { return GetNameOfScale(5000, x, y, true); }
std::string TSMO::GetSMO_2FullName(double x, double y) { return GetNameOfScale(2000, x, y, true); }

void TSMO::GetSMONamesByCoord(double aX, double aY, std::string& aName50, std::string& aName25,
                              std::string& aName10, std::string& aName5, std::string& aName2) {
  aName50 = aName25 = aName10 = aName5 = aName2 = " ";
  TSMOPosition p;
  // One lookup serves all five names, where separate calls of the name methods would search for
  // the sheet each time.
  TSMO_50* sheet = sheetAndPosition(aX, aY, p);
  if (!sheet) return;
  aName50 = sheet->GetName();
  aName25 = std::to_string(p.Number25);
  aName5 = sheet->GetZkratka() + " " + colRow(p.Col5, p.Row5);
  aName10 = sheet->GetZkratka() + " " + colRow(p.Col10, p.Row10);
  aName2 = " / " + std::to_string(p.Number2);
}

// --- sheets by name --------------------------------------------------------------------

TSMO_50* TSMO::firstSheet50(const std::function<bool(TSMO_50*)>& match) {
  // An index without a matrix counts as zero columns, so the search ends with null.
  for (int c = 0; c < (HeldMatrix() ? HeldMatrix()->Count() : 0); ++c)
    if (TSpaces* column = GetColumn(c))
      for (int r = 0; r < column->Count(); ++r)
        if (auto* sheet = As<TSMO_50>(column->GetSpace(r)); sheet && match(sheet)) return sheet;
  return nullptr;
}

TSMO_50* TSMO::Get_SMO_50_ByName(const std::string& aName) {
  // Letters with diacritics are outside the folding of case and have to match exactly.
  return firstSheet50([&](TSMO_50* sheet) { return AsciiSameText(sheet->GetName(), aName); });
}

TSMO_50* TSMO::Get_SMO_50_ByAbbrev(const std::string& aAbbrev) {
  // Unlike the name, the abbreviation is compared exactly, with case and blanks counting.
  return firstSheet50([&](TSMO_50* sheet) { return sheet->GetZkratka() == aAbbrev; });
}

// --- detail of an area -----------------------------------------------------------------

void TSMO::createDetailByEntity(TEntity* value, bool five) {
  auto* area = As<TRectEntity>(value);
  // Leaves early for a value that is no rectangle entity and for an index without sheets; the
  // matrix is used below without a null test.
  if (!area || GetNoSpaces()) return;
  double minX, minY, maxX, maxY;
  area->GetExtent(minX, minY, maxX, maxY);
  // False for null too, so a column or sheet of another class is passed over.
  auto touches = [&](TRectEntity* e) { return e && e->IsOverRegion(minX, minY, maxX, maxY); };
  TSpaceMatrix* matrix = HeldMatrix();
  for (int c = 0; c < matrix->Count(); ++c) {
    TSpaces* column = matrix->GetColumn(c);
    if (!touches(column)) continue;
    for (int r = 0; r < column->Count(); ++r) {
      auto* sheet = As<TSMO_50>(column->GetSpace(r));
      if (!touches(sheet)) continue;
      // The detail is made for the whole sheet first and then cut back to the area.
      sheet->Make10Detail();
      for (int col = 9; col >= 0; --col)
        for (int row = 9; row >= 0; --row) {
          TSMO_10* sheet10 = sheet->Get_SMO_10_ByCR(col, row);
          // Freed through the TSpaces column that owns it. A position that yields no sheet, such
          // as one already freed, is skipped by the null test.
          if (sheet10 && !touches(sheet10))
            if (TEntity* owner = sheet10->FindOwnerClass(&TSpaces::StaticClass()))
              owner->FreeElement(sheet10);
        }
      if (!five) continue;
      // Steps of two, because a 1:10 000 sheet covers two columns and two rows of 1:5 000 sheets
      // and is numbered by the even pair.
      for (int col = 0; col <= 9; col += 2)
        for (int row = 0; row <= 9; row += 2) {
          TSMO_10* sheet10 = sheet->Get_SMO_10_ByCR(col, row);
          if (!sheet10) continue;
          sheet10->MakeDetail();
          // Tries the four 1:5 000 positions of the sheet, from the higher numbers down: for
          // column 4 and row 6 these are 5-7, 5-6, 4-7 and 4-6.
          for (int c5 = sheet10->GetCol() + 1; c5 >= sheet10->GetCol(); --c5)
            for (int r5 = sheet10->GetRow() + 1; r5 >= sheet10->GetRow(); --r5) {
              TSMO_5* sheet5 = sheet10->Get_SMO_5_ByCR(c5, r5);
              if (sheet5 && !touches(sheet5))
                if (TEntity* owner = sheet5->FindOwnerClass(&TSpaces::StaticClass()))
                  owner->FreeElement(sheet5);
            }
        }
    }
  }
}

void RegisterSmoIndexClasses() {
  // Further calls return at once, so the class is registered here a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSMO::StaticClass());
}

} // namespace kuv
