// Attribute tables of imported and exported features.
#include "exchange/dired_dbf_table.h"

#include "exchange/dired_elements.h"
#include "exchange/field_transfer.h"
#include "exchange/table_definitions.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kuv {

namespace {

// An empty name is refused before the path is resolved, and a directory at the path does not count
// as a file.
bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  TFileStatus status;
  return GetFileStatus(ResolvePath(path), status) && status.IsRegular;
}

// Gives -1 for a missing file or a directory, so that the caller can tell these from an empty
// file, whose size is 0.
int64_t fileSize(const std::string& path) {
  TFileStatus status;
  return GetFileStatus(ResolvePath(path), status) && status.IsRegular ? status.Size : -1;
}

// The integer a text holds (blanks around it allowed); nothing otherwise.
std::optional<int64_t> integerOf(const std::string& text) {
  const std::string t = TrimSpaces(text);
  if (t.empty()) return std::nullopt;
  int64_t value = 0;
  // std::from_chars takes a leading minus but refuses a plus, so the plus is stepped over by hand.
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  // The number must use up the whole text: "12a", "1.5" and a value too large for 64 bits all give
  // nothing.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// value written by a format with one integer argument: text, "%%", and one
// specifier % [-] [width] [. precision] followed by d, u or x (either case).
std::string formatInteger(const std::string& format, int64_t value) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    auto number = [&](int& n) {
      // -1 means that no digits were given. Reading stops once n reaches 1000, which keeps n from
      // overflowing however many digits follow; the check below then refuses the format.
      n = -1;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && n < 1000)
        n = (n < 0 ? 0 : n * 10) + (format[j++] - '0');
    };
    int width = -1, precision = -1;
    number(width);
    if (j < format.size() && format[j] == '.') {
      ++j;
      number(precision);
      // A dot without digits counts as precision 0, as in "%.d".
      if (precision < 0) precision = 0;
    }
    // One argument serves one specifier, so a second one is refused, as is a "%" with no
    // conversion letter after it.
    if (used || j >= format.size() || width >= 1000 || precision >= 1000)
      throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "D" and "d" take the same
    // branch; format[j] still tells "X" from "x" further down.
    const char kind = static_cast<char>(format[j] | 0x20);
    std::string digits;
    const bool negative = value < 0 && kind == 'd';
    // The sign is taken off in unsigned arithmetic because negating the smallest int64_t as a
    // signed value would overflow. Under u and x a negative value keeps its 64-bit two's
    // complement pattern, so -1 with "%x" gives sixteen f's.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buffer[32];
    if (kind == 'd' || kind == 'u') {
      digits.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr);
    } else if (kind == 'x') {
      digits.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude, 16).ptr);
      if (format[j] == 'X')
        for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
    }
    // Zeros go in before the sign and blanks after it, so the sign counts towards the width but
    // not the precision: -7 with "%6.3d" becomes "007", then "-007", then two blanks and "-007".
    if (precision > 0 && digits.size() < static_cast<size_t>(precision))
      digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    if (negative) digits.insert(digits.begin(), '-');
    if (width > 0 && digits.size() < static_cast<size_t>(width)) {
      const std::string pad(static_cast<size_t>(width) - digits.size(), ' ');
      digits = left ? digits + pad : pad + digits;
    }
    out += digits;
    used = true;
    i = j;
  }
  return out;
}

// Stores the value with its lowest byte first whatever the machine's byte order: 258 becomes 02 01
// 00 00. The four bytes from at must already exist in the string.
void put32(std::string& bytes, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string FormatIntegerArgument(const std::string& format, int64_t value) {
  return formatInteger(format, value);
}

// --- TDatasetElement ---------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDatasetElement, TOwnerEntity, "ExportDiredDBF") {}

// The element owns its table object from construction to destruction, so the methods here use
// FTable without testing it for null; opening and closing act on the file behind it.
TDatasetElement::TDatasetElement() : FTable(new TDbfTable) {}

TDatasetElement::~TDatasetElement() { delete FTable; }

void TDatasetElement::SetTableName(const std::string& value) {
  // The engine gets the resolved path while FTableName keeps the name as given. Later comparisons
  // and the index name work with the given form, so a new name must be compared in that form too.
  FTable->SetTableName(ResolvePath(value));
  FTableName = value;
}

bool TDatasetElement::GetReadOnly() const { return FTable->ReadOnly(); }

void TDatasetElement::SetReadOnly(bool value) {
  if (value == FTable->ReadOnly()) return;
  // The mode is changed with the table closed, and the table is opened again only if it was open
  // before.
  const bool wasOpen = FTable->Active();
  FTable->Close();
  FTable->SetReadOnly(value);
  if (wasOpen) FTable->Open();
}

int32_t TDatasetElement::GetRecNo() {
  FError = 0;
  return FTable->RecNo();
}

void TDatasetElement::SetRecNo(int32_t value) { FTable->SetRecNo(value); }

int32_t TDatasetElement::GetRecordCount() {
  FError = 0;
  return FTable->Active() ? FTable->RecordCount() : 0;
}

void TDatasetElement::OpenTable() {
  // Callers may ask for the table at any time; one that is already open is left as it is.
  if (!FTable->Active()) FTable->Open();
}

void TDatasetElement::CloseTable() { FTable->Close(); }

bool TDatasetElement::TableFileExists() const { return fileExists(FTableName); }

// --- side index --------------------------------------------------------------

std::string DiredTableName(const std::string& blockFolder, const std::string& typeLetter,
                           int32_t kind) {
  char digits[16];
  // The kind is padded to four digits: letter "L" and kind 12 give "L0012.DBF" in the block
  // folder, or "\L0012.DBF" when the folder is empty.
  std::snprintf(digits, sizeof digits, "%4.4d", static_cast<int>(kind));
  return (blockFolder.empty() ? "\\" : IncludePathDelimiter(blockFolder)) + typeLetter + digits +
         ".DBF";
}

// Builds an array of 4-byte slots in which the slot at byte 4 * CISLO holds the record number.
// With CISLO 3 in record 7 as the highest number, the index is 16 bytes long and ends in 07 00 00
// 00. When two records share a number, the later one wins. The table must be open, and the walk
// leaves it at its end.
std::string BuildSideIndex(TDbfTable& table, int32_t* outside, int64_t* firstOutside) {
  const int cisloField = table.FieldByName("CISLO");
  std::string index;
  int32_t skipped = 0;
  int64_t first = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    // A blank or unreadable CISLO counts as 0 and goes through the same range check as the others.
    const int64_t cislo = integerOf(table.FieldAsString(cisloField)).value_or(0);
    if (cislo < kFirstObjectNumber || cislo > kLastObjectNumber) {
      // The old count is tested before it grows, so first keeps the number of the first record
      // skipped.
      if (skipped++ == 0) first = cislo;
      continue;
    }
    const size_t at = static_cast<size_t>(cislo) * 4;
    // The index grows only as far as the highest number met. New bytes are 0xFF, so a slot that no
    // record fills reads back as -1, which is no record number.
    if (index.size() < at + 4) index.resize(at + 4, '\xFF');
    put32(index, at, table.RecNo());
  }
  if (outside) *outside = skipped;
  if (firstOutside) *firstOutside = first;
  return index;
}

// The inverse of put32 on an index held in memory. A number outside the range, one past the end of
// the index and a slot left unfilled all give -1, so the caller has one case to handle.
int32_t SideIndexSlot(const std::string& index, int64_t number) {
  if (number < 0 || number > kLastObjectNumber) return -1;
  const size_t at = static_cast<size_t>(number) * 4;
  if (at + 4 > index.size()) return -1;
  uint32_t v = 0;
  // Bytes are taken from the highest down. The cast to unsigned char keeps a byte of 0x80 or more
  // from being sign-extended over the bits already gathered.
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(index[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// Looks through a table object of its own, opened for reading, so the table that a caller has open
// is not moved or closed.
bool DbfTableHoldsRows(const std::string& path) {
  if (!fileExists(path)) return false;
  TDbfTable existing;
  existing.SetTableName(ResolvePath(path));
  existing.SetReadOnly(true);
  try {
    existing.Open();
    return existing.RecordCount() > 0;
  } catch (const EDbfError&) {
    return false; // not a table
  }
}

// --- TDiredDBFTable ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredDBFTable, TDatasetElement, "ExportDiredDBF") {
  using T = TDiredDBFTable;
  // A nullptr stands for the direction a property lacks: ShortTableName can be read but not set,
  // Cislo and TransferScript set but not read.
  b.String<&T::GetCreateFileName, &T::SetCreateFileName>("CreateFileName");
  b.String<&T::GetShortTableName, nullptr>("ShortTableName");
  b.Integer<nullptr, &T::SetCislo>("Cislo");
  b.String<nullptr, &T::SetTransferScript>("TransferScript");
}

TDiredDBFTable::~TDiredDBFTable() {
  dropIndex();
  delete FTransferScript;
}

void TDiredDBFTable::SetTransferScript(const std::string& value) {
  // Setting the name of the script already loaded does not read the file again.
  if (FTransferScript && FTransferScript->GetFileName() == value) return;
  // The old script goes before the new name is checked, so an empty name or a missing file leaves
  // no script at all rather than the previous one.
  delete FTransferScript;
  FTransferScript = nullptr;
  std::error_code ec;
  if (value.empty() || !std::filesystem::is_regular_file(ResolvePath(value), ec)) return;
  FTransferScript = new TMovedItemContainer;
  FTransferScript->ReadItems(value);
}

void TDiredDBFTable::TransferFieldsFromDBF(TDatasetElement* aTable) {
  if (!GetTable() || !aTable || !aTable->GetTable()) return;
  // The namespace must be written out, since the method's own name hides the free function.
  // FTransferScript may be null here.
  kuv::TransferFieldsFromDBF(*GetTable(), FTransferScript, *aTable->GetTable());
}

void TDiredDBFTable::TransferFieldsFromProperties(TElement* anElement) {
  if (GetTable()) kuv::TransferFieldsFromProperties(*GetTable(), FTransferScript, anElement);
}

void TDiredDBFTable::TransferFieldsFromDynamicProperties(TElement*, TEntity* aDynProps) {
  if (GetTable()) kuv::TransferFieldsFromDynamicProperties(*GetTable(), aDynProps);
}

// Lets go of the index in use, by descriptor or in memory, and must run whenever the table
// changes. The entries of FHeldIndexes stay, so OKIndexFile can pick one up again when its table
// comes back.
void TDiredDBFTable::dropIndex() {
  if (FIndexFd >= 0) ::close(FIndexFd);
  FIndexFd = -1;
  FIndexSize = 0;
  FHeldIndex = nullptr;
}

// Keeps an index in memory when its file cannot be written. FHeldIndex points into the map entry,
// so dropIndex has to clear it before that entry is erased.
void TDiredDBFTable::holdIndex(const std::string& index, const std::string& failure) {
  auto [held, first] = FHeldIndexes.insert_or_assign(FTableName, index);
  FHeldIndex = &held->second;
  // A rebuild of an index already held replaces its bytes without a second message in the
  // protocol.
  if (!first) return;
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)
      ->PostTextMsg(tm_AddToProtocol,
                    "Index " + IndexFileName() + " nelze zapsat (" + failure +
                        "); záznamy tabulky se hledají bez něj",
                    main);
}

std::string TDiredDBFTable::GetShortTableName() const {
  const std::string name = ExtractFileName(FTableName);
  // Cuts at the first dot, so "L0012.DBF" gives "L0012"; a name without a dot is returned whole.
  return name.substr(0, name.find('.'));
}

std::string TDiredDBFTable::IndexFileName() const { return ChangeFileExt(FTableName, ".IND"); }

int32_t TDiredDBFTable::CurrentCislo() {
  const int field = FTable->FieldByName("CISLO");
  const std::optional<int64_t> value = integerOf(FTable->FieldAsString(field));
  // A blank, unreadable or too large CISLO is reported as 0 instead of being cut down to 32 bits,
  // where it could match some other object.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return 0;
  return static_cast<int32_t>(*value);
}

// Accepts "FIELD" or "TABLE.FIELD" and strips the table part from name in place, so the caller
// goes on with the bare field name. On table L0012.DBF, "L0012.KOD" becomes "KOD" and is looked
// up; with another table's name in front the answer is false.
bool TDiredDBFTable::FieldExists(std::string& name) {
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    const std::string table = name.substr(0, dot);
    name = name.substr(dot + 1, 255);
    if (!AsciiSameText(table, GetShortTableName())) return false;
  }
  return FTable->FindField(name) >= 0;
}

int TDiredDBFTable::fieldForText(const std::string& name) {
  const int field = FTable->FieldByName(name);
  // Transliteration is set at each access, before the text is read or written, so a change of the
  // process switch takes effect on the next one. Fields of other types are left alone.
  if (FTable->Fields()[static_cast<size_t>(field)].Type == 'C')
    FTable->SetTransliterate(field, BDETransLiterateSwitch());
  return field;
}

std::string TDiredDBFTable::GetFieldAsString(const std::string& name) {
  // Works on a copy because FieldExists shortens the name. A missing field and a failed read both
  // give an empty text, which the caller cannot tell from an empty field.
  std::string field = name;
  if (!FieldExists(field)) return {};
  try {
    return FTable->FieldAsString(fieldForText(field));
  } catch (const std::exception&) {
    return {};
  }
}

void TDiredDBFTable::SetFieldAsString(const std::string& name, const std::string& value) {
  std::string field = name;
  if (!FieldExists(field)) return;
  try {
    FTable->SetFieldAsString(fieldForText(field), value);
  } catch (const std::exception&) {
    // a value the field does not take leaves it as it was
  }
}

void TDiredDBFTable::FieldAsStringAndInteger(const std::string& name, std::string& text,
                                             int32_t& value, bool& ok) {
  // Unlike GetFieldAsString, this takes a bare field name and lets exceptions through. The text is
  // handed back even when it is no 32-bit integer; ok is then false and value 0.
  text = FTable->FieldAsString(fieldForText(name));
  const std::optional<int64_t> number = integerOf(text);
  ok = number && *number >= INT32_MIN && *number <= INT32_MAX;
  value = ok ? static_cast<int32_t>(*number) : 0;
}

std::string TDiredDBFTable::IntegerFieldAsFormatedString(const std::string& name,
                                                         const std::string& format) {
  // With "%4.4d" a field holding 12 gives "0012"; a format that does not suit one integer raises
  // EConvertError.
  return formatInteger(format, FTable->FieldAsInteger(FTable->FieldByName(name)));
}

void TDiredDBFTable::SetObjectNo(int32_t number) {
  FTable->SetFieldAsInteger(FTable->FieldByName("CISLO"), number);
}

// Builds the index from the whole table and writes it beside the table. If the file cannot be
// written the index is held in memory and the result is still true. The table is closed on return,
// so a caller that goes on reading must open it again.
bool TDiredDBFTable::OKCreateIndexFile() {
  dropIndex();
  const std::string indexName = IndexFileName();
  OpenTable();
  int32_t outside = 0;
  int64_t firstOutside = 0;
  const std::string index = BuildSideIndex(*FTable, &outside, &firstOutside);
  FTable->Close();
  try {
    WriteWholeFile(ResolvePath(indexName), index);
    // The file now holds the current index; an older copy left in memory would be preferred by
    // OKIndexFile and hide it.
    FHeldIndexes.erase(FTableName);
  } catch (const ENelpa& e) {
    holdIndex(index, e.what());
  }
  // Numbers out of range are reported once per table name, however often its index is rebuilt.
  if (outside > 0 &&
      std::find(FRangeReported.begin(), FRangeReported.end(), FTableName) == FRangeReported.end()) {
    FRangeReported.push_back(FTableName);
    UI().ShowMessage("V " + FTableName + " má " + std::to_string(outside) +
                     " záznamů CISLO mimo rozsah 1 až 500000 (první: " +
                     std::to_string(firstOutside) + "); do indexu nebyly zapsány");
  }
  return true;
}

bool TDiredDBFTable::OKIndexFile() {
  // Sources are tried from cheapest to dearest: the index in use, one held in memory for this
  // table, the file on disk, and last a new build. A file found on disk is taken without checking
  // its age; LocateCislo finds out whether its slots still fit.
  if (FIndexFd >= 0 || FHeldIndex) return true;
  if (auto held = FHeldIndexes.find(FTableName); held != FHeldIndexes.end()) {
    FHeldIndex = &held->second;
    return true;
  }
  const std::string indexName = IndexFileName();
  if (fileExists(indexName) || OKCreateIndexFile()) {
    // The build may have ended in memory because the file could not be written, and then there is
    // nothing to open.
    if (FHeldIndex) return true;
    const int fd = ::open(ResolvePath(indexName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      FIndexFd = fd;
      // The size is taken once at opening and bounds the reads in LocateCislo.
      const int64_t size = fileSize(indexName);
      FIndexSize = size > 0 ? static_cast<uint64_t>(size) : 0;
      return true;
    }
  }
  UI().ShowMessage("Index " + indexName + " je nepřístupný");
  return false;
}

// Moves the table to the record of the object. The slot is treated as a hint: the row must lie
// within the table and its CISLO must equal the number, since records may have changed after the
// index was written.
bool TDiredDBFTable::LocateCislo(int32_t number) {
  if (!OKIndexFile()) return false;
  OpenTable();
  const int32_t count = FTable->RecordCount();
  int32_t row = -1;
  if (FHeldIndex) {
    row = SideIndexSlot(*FHeldIndex, number);
  } else if (number >= 0 && number <= kLastObjectNumber) {
    const uint64_t at = static_cast<uint64_t>(number) * 4;
    unsigned char slot[4];
    // A slot past the end of the file or a short read leaves row at -1, which leads on to the
    // rebuild. The bytes are put together in the order put32 wrote them.
    if (at + 4 <= FIndexSize && ::pread(FIndexFd, slot, 4, static_cast<off_t>(at)) == 4)
      row = static_cast<int32_t>(slot[0] | (static_cast<uint32_t>(slot[1]) << 8) |
                                 (static_cast<uint32_t>(slot[2]) << 16) |
                                 (static_cast<uint32_t>(slot[3]) << 24));
  }
  if (row >= 1 && row <= count) {
    FTable->SetRecNo(row);
    FTable->Resync();
    if (CurrentCislo() == number) return true;
  }
  // A miss may mean a stale index, so it is rebuilt and the search repeated. The flag is set
  // before the call to itself, so a second miss goes on to the question below and the recursion
  // ends.
  if (!FNewIndexFile) {
    if (!OKCreateIndexFile()) return false;
    OpenTable();
    FNewIndexFile = true;
    FWrongDB = false;
    return LocateCislo(number);
  }
  // The answer decides only whether further misses are asked about; this one returns false either
  // way.
  if (!FWrongDB) {
    const bool goOn = UI().AskYesNo("Pro objekt č. " + std::to_string(number) +
                                    " nenalezen odpovídající záznam v\r(" + FTableName +
                                    ")\r\rVypisovat další nesrovnalosti?");
    if (!goOn) FWrongDB = true;
  }
  return false;
}

// Switches to another table and, when asked, to a record in it. With testFile a missing file
// leaves the current table in place; without it the current table is given up first.
bool TDiredDBFTable::setForName(const std::string& path, bool testFile, bool withNumber,
                                int32_t number) {
  // For the table already chosen, the index and the open file are kept, so a run of objects from
  // one table costs one opening.
  if (path == FTableName) {
    if (!FTable->Active() && !fileExists(path)) return false; // nothing to open
    OpenTable();
    if (!withNumber) return true;
    FAktCislo = number;
    return LocateCislo(number);
  }
  if (testFile && !fileExists(path)) return false;
  FTable->Close();
  FTable->SetReadOnly(true);
  SetTableName(path);
  // The index in use belongs to the previous table; kept, it would give row numbers of the wrong
  // file.
  dropIndex();
  if (!fileExists(path)) {
    // Clears the field definitions, so that fields of the previous table are not taken for those
    // of the missing one.
    FTable->ClearFieldDefs();
    if (withNumber && testFile) SetTableName("");
    return false;
  }
  OpenTable();
  if (!withNumber) return true;
  FAktCislo = number;
  return LocateCislo(number);
}

bool TDiredDBFTable::SetForName(const std::string& path) {
  return setForName(path, true, false, 0);
}

bool TDiredDBFTable::SetForNameCislo(const std::string& path, int32_t number) {
  return setForName(path, true, true, number);
}

bool TDiredDBFTable::SetForDiredObject(const std::string& blockFolder,
                                       const std::string& typeLetter, int32_t kind,
                                       int32_t number) {
  const std::string path = DiredTableName(blockFolder, typeLetter, kind);
  if (!fileExists(path)) return false;
  return SetForNameCislo(path, number);
}

bool TDiredDBFTable::SetForDiredEntity(TElement* feature) {
  auto* dired = As<TDireDElement>(feature);
  if (!dired) return false;
  // The file is not tested beforehand, so a feature whose table is missing still moves the reader
  // off the previous feature's table.
  return setForName(GetPropStringByName(dired, "DBFName"), false, true, dired->FCislo);
}

// Appends a row to the table, which is first made from the create file if it does not exist.
// Repeated calls with the same path keep the table open. Any standard exception closes the table
// and gives false.
bool TDiredDBFTable::AddForName(const std::string& path) {
  try {
    if (path != FTableName) {
      FTable->Close();
      dropIndex();
      if (fileExists(path)) {
        SetTableName(path);
      } else if (OKCreateTableFromCreateFile(path)) {
        SetTableName(path);
      } else {
        return false;
      }
    }
    OpenTable();
    FTable->Append();
    return true;
  } catch (const std::exception&) {
    try {
      FTable->Close();
    } catch (const std::exception&) {
      // the row that failed is dropped with the table
    }
    return false;
  }
}

bool TDiredDBFTable::AddForDiredObject(const std::string& blockFolder,
                                       const std::string& typeLetter, int32_t kind,
                                       int32_t /*number*/) {
  // The number is not stored here; the caller writes it into the new row with SetObjectNo.
  return AddForName(DiredTableName(blockFolder, typeLetter, kind));
}

bool TDiredDBFTable::AddForDiredEntity(TElement* feature) {
  auto* dired = As<TDireDElement>(feature);
  if (!dired) return false;
  return AddForName(GetPropStringByName(dired, "DBFName"));
}

// Works on the table name already set and, unlike AddForName, lets a failure to open or append
// reach the caller.
bool TDiredDBFTable::CreateAndAppend() {
  if (!TableFileExists()) {
    FTable->Close();
    if (!OKCreateTableFromCreateFile(FTableName)) return false;
    SetTableName(FTableName); // the engine sees the new file under its resolved name
  }
  OpenTable();
  FTable->Append();
  return true;
}

bool TDiredDBFTable::OKCreateTableFromCreateFile(const std::string& path) {
  // The table must be closed before the file under it may be replaced.
  FTable->Close();
  if (FCreateFileName.empty() || !fileExists(FCreateFileName)) return false;
  // An existing file without rows, or one that is not a table, does not stop here and goes on to
  // be created anew.
  if (DbfTableHoldsRows(path)) return true; // never replaced by an empty one
  bool ok = false;
  try {
    if (ExtractFileExt(FCreateFileName) == ".DBF")
      CreateDBFFromDBFStructure(FCreateFileName, path, ok);
    else
      CreateDBFFromCRT(FCreateFileName, path, ok);
  } catch (const std::exception& e) {
    // A failed creation is shown to the user here, so callers need only act on the false result.
    UI().ShowError(e.what());
    return false;
  }
  return ok;
}

} // namespace kuv
