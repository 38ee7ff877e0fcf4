// The attribute table of a shapefile and the shapefile registers.
#include "exchange/shape_table.h"

#include "geometry/features.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/code_pages.h"
#include "platform/dbase_file.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/process_switches.h"

#include <charconv>

namespace kuv {

namespace {

// An empty path, a failed status query and anything that is not a regular file, such as a
// directory, all count as no file.
bool isFile(const std::string& resolved) {
  TFileStatus status;
  return !resolved.empty() && GetFileStatus(resolved, status) && status.IsRegular;
}

// Joins the digits and drops everything between them, so different spellings of one page compare
// equal: "CP1250" and "WINDOWS-1250" both give "1250", and "ISO-8859-2" gives "88592".
std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

} // namespace

// An empty result means the text names no supported encoding; OpenTableWithTextEncoding then goes
// by the table's language driver.
std::optional<TShapeTextEncoding> ShapeEncodingFromCpg(const std::string& text) {
  std::string name = AsciiUpperCase(TrimSpaces(text));
  // Only the first line counts.
  if (const size_t end = name.find_first_of("\r\n"); end != std::string::npos)
    name = TrimSpaces(name.substr(0, end));
  if (name.empty()) return std::nullopt;
  TShapeTextEncoding e;
  if (name == "UTF-8" || name == "UTF8" || name == "65001") {
    e.Utf8 = true;
    return e;
  }
  // ISO names are settled before the plain page numbers, because their digits run the standard and
  // part numbers together. Only part 2 is supported: "ISO-8859-1" gives "88591" and yields no
  // encoding.
  const bool iso = name.find("8859") != std::string::npos;
  const std::string digits = digitsOf(name);
  if (iso) {
    if (digits == "88592") {
      e.Page = TCodePage::cpISO8859_2;
      return e;
    }
    return std::nullopt;
  }
  if (digits == "1250")
    e.Page = TCodePage::cpWindows;
  else if (digits == "852")
    e.Page = TCodePage::cpLatin2;
  else if (digits == "437")
    e.Page = TCodePage::cpIBM;
  else if (digits == "895")
    e.Page = TCodePage::cpKamenickych;
  else
    return std::nullopt;
  return e;
}

std::string FindCpgFile(const std::string& path) {
  if (path.empty()) return {};
  for (const char* ext : {".cpg", ".CPG"}) {
    const std::string resolved = ResolvePath(ChangeFileExt(path, ext));
    if (isFile(resolved)) return resolved;
  }
  return {};
}

// --- TShapeDBFTable ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TShapeDBFTable, TDatasetElement, "C_SHP") {}

// The side file's encoding comes first, then the table's own language driver, then the program's
// default code page. Exceptions from opening the table pass to the caller; only a failed read of
// the side file is swallowed.
void OpenTableWithTextEncoding(TDbfTable& table, const std::string& path) {
  // The same table object is reopened for other files, so the previous file's text settings are
  // cleared first.
  table.SetUtf8Texts(false);
  table.SetCodePage(std::nullopt);
  std::optional<TShapeTextEncoding> encoding;
  const std::string cpg = FindCpgFile(path);
  if (!cpg.empty()) {
    std::string text;
    try {
      if (ReadWholeFile(cpg, text)) encoding = ShapeEncodingFromCpg(text);
    } catch (const ENelpa&) {
      // an unreadable side file names no encoding
    }
  }
  // The language driver consulted below is the opened table's, so the fallback is chosen after
  // this call.
  table.Open();
  if (encoding) {
    if (encoding->Utf8)
      table.SetUtf8Texts(true);
    else
      table.SetCodePage(encoding->Page);
  } else if (!DbfLanguageDriverCodePage(table.LanguageDriver())) {
    // The option is a plain number, so it is checked against the last accepted page before the
    // cast; a larger one becomes cpWindows.
    const uint8_t option = DefaultCodePageIndex();
    table.SetCodePage(option <= static_cast<uint8_t>(TCodePage::cpWindows)
                          ? static_cast<TCodePage>(option)
                          : TCodePage::cpWindows);
  }
}

void TShapeDBFTable::OpenShapeTable() {
  if (FTable->Active()) return;
  // Deleted rows still count: the n-th row belongs to the n-th record.
  FTable->SetShowDeleted(true);
  OpenTableWithTextEncoding(*FTable, FTableName);
}

bool TShapeDBFTable::FieldExists(const std::string& name) {
  if (!FTable->Active()) return false;
  return FTable->FindField(name) >= 0;
}

// A closed table, a missing field and a failed read all give the same empty string.
std::string TShapeDBFTable::GetFieldAsString(const std::string& name) {
  if (!FieldExists(name)) return {};
  try {
    return FTable->FieldAsString(FTable->FindField(name));
  } catch (const std::exception&) {
    return {};
  }
}

void TShapeDBFTable::SetFieldAsString(const std::string& name, const std::string& value) {
  if (!FieldExists(name)) return;
  try {
    FTable->SetFieldAsString(FTable->FindField(name), value);
  } catch (const std::exception&) {
    // a value the field does not take leaves it as it was
  }
}

// Unlike GetFieldAsString, this does not catch what the table throws. The text is returned as
// read, blanks included; only the number is parsed from the trimmed copy.
void TShapeDBFTable::FieldAsStringAndInteger(const std::string& name, std::string& text,
                                             int32_t& value, bool& ok) {
  text = FTable->FieldAsString(FTable->FieldByName(name));
  const std::string t = TrimSpaces(text);
  int64_t number = 0;
  // std::from_chars does not accept a leading plus sign, so it is stepped over: "+12" gives 12.
  const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), number);
  // The whole text must be consumed and fit 32 bits. "12a" stops before the end, and "3000000000"
  // parses as 64 bits but is out of range; both give ok false and value 0.
  ok = !t.empty() && ec == std::errc() && end == t.data() + t.size() && number >= INT32_MIN &&
       number <= INT32_MAX;
  value = ok ? static_cast<int32_t>(number) : 0;
}

std::string TShapeDBFTable::IntegerFieldAsFormatedString(const std::string& name,
                                                         const std::string& format) {
  return FormatIntegerArgument(format, FTable->FieldAsInteger(FTable->FieldByName(name)));
}

// Forgets the row position along with the old file, since a row number means nothing in another
// table. When the new file is absent, the field definitions are cleared so that those of the
// previous table do not linger.
bool TShapeDBFTable::switchTo(const std::string& path) {
  FTable->Close();
  ActualRecNo = -1;
  FTable->SetReadOnly(true);
  SetTableName(path);
  if (TableFileExists()) return true;
  FTable->ClearFieldDefs();
  return false;
}

// The name stays set even when the file is missing, so a repeated call with the same path skips
// switchTo and fails in OpenShapeTable instead.
bool TShapeDBFTable::SetForName(const std::string& path) {
  if (path != FTableName && !switchTo(path)) return false;
  try {
    OpenShapeTable();
  } catch (const ENelpa&) {
    return false; // missing, or no table: no fields, no rows
  }
  return true;
}

bool TShapeDBFTable::SetForNameRecNo(const std::string& path, int32_t recNo) {
  if (path != FTableName && !switchTo(path)) return false;
  FRecNo = recNo;
  try {
    OpenShapeTable();
  } catch (const ENelpa&) {
    return false;
  }
  return LocateRecNo(recNo);
}

// Rows count from 1, and ActualRecNo is the row the table stands on, with -1 for unknown. Asking
// again for the current row of an open table returns at once.
bool TShapeDBFTable::LocateRecNo(int32_t recNo) {
  if (recNo == ActualRecNo && FTable->Active()) return true;
  OpenShapeTable();
  const int32_t count = FTable->RecordCount();
  // A number outside the table leaves the position as it was, so the next call still moves from
  // the last row found.
  if (count == 0 || recNo <= 0 || recNo > count) return false;
  if (ActualRecNo < 0) {
    FTable->First();
    ActualRecNo = 1;
  }
  // Every row is visible (deleted ones too), so moving by the distance ends
  // on row recNo: one step for the next row, a direct jump for a far one.
  const int32_t distance = recNo - ActualRecNo;
  // From row 4, row 5 is one step, while row 90 is reached through SetRecNo. A step that ends
  // elsewhere marks the position unknown, and the next call starts again from the first row.
  if (distance == 1 || distance == -1) {
    if (FTable->MoveBy(distance) != distance || FTable->RecNo() != recNo) {
      ActualRecNo = -1;
      return false;
    }
  } else {
    FTable->SetRecNo(recNo);
  }
  ActualRecNo = recNo;
  return true;
}

// --- registers ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TShapeBlockRegister, TBlockRegister, "E_Registers") {}

TObjectRegister* TShapeBlockRegister::CreateObjectRegister() { return new TShapeObjectRegister; }

KUV_IMPLEMENT_CLASS(TShapeObjectRegister, TObjectRegister, "E_Registers") {}

// The table is made on the first call and reused by later ones; read-only is set before anything
// can open it.
TDatasetElement* TShapeObjectRegister::GetDBF() {
  if (!FDBF) {
    FDBF = new TShapeDBFTable;
    FDBF->SetReadOnly(true);
  }
  return FDBF;
}

TObjectOwner* TShapeObjectRegister::CreateObjectOwner() { return new TShapeObjectOwner; }

KUV_IMPLEMENT_CLASS(TShapeObjectOwner, TObjectOwner, "E_Registers") {}

// The owner is named by the record number of its first object; an empty one falls back to the
// inherited name.
std::string TShapeObjectOwner::GetName() const {
  if (Count() == 0) return TObjectOwner::GetName();
  return At(0)->GetPropertyStringByName("RecNo");
}

void RegisterShapeTableClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TShapeBlockRegister::StaticClass());
  RegisterElementClass(&TShapeObjectRegister::StaticClass());
  RegisterElementClass(&TShapeObjectOwner::StaticClass());
}

} // namespace kuv
