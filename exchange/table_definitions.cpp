// Field definitions of dBase tables: the definition element, the .CRT text definitions and the
// creation of tables from definitions.
#include "exchange/table_definitions.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/code_pages.h"
#include "platform/dbase_file.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace kuv {

namespace {

// The index of a name is the value of TDbfFieldType, because GetDB_DBType answers that value for
// the DB_DBType enumeration: dftFloat is 6 and so is the index of "ftFloat". A new enum value
// needs its name at the same place. The vector is a function static, so the address handed to the
// class description stays valid for the whole run.
const std::vector<std::string>& fieldTypeNames() {
  static const std::vector<std::string> names = {
      "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord",
      "ftBoolean", "ftFloat",  "ftCurrency", "ftBCD",     "ftDate"};
  return names;
}

} // namespace

KUV_IMPLEMENT_CLASS(TFieldDefElement, TOwnerElement, "E_DBFDef") {
  using T = TFieldDefElement;
  b.FieldChar<&T::FdbType>("dbType");
  b.FieldInteger<&T::FdbSize>("dbSize", TOrdType::otUWord);
  b.FieldInteger<&T::FdbDecimal>("dbDecimal", TOrdType::otUWord);
  b.FieldBoolean<&T::FSel>("Sel");
  // DB_DBType and SQLType are worked out from the type letter, size and decimals, so they have no
  // setter and are not stored. Only the fields above carry the state.
  b.Enumeration<&T::GetDB_DBType, nullptr>("DB_DBType", &fieldTypeNames()).Stored(false);
  b.String<&T::GetSQLType, nullptr>("SQLType").Stored(false);
}

void TFieldDefElement::SetField(const std::string& aName, char aType, uint16_t aSize,
                                uint16_t aDecimal) {
  SetName(aName);
  FdbType = aType;
  FdbSize = aSize;
  FdbDecimal = aDecimal;
}

// Letters are compared in upper case only: an 'n' set through SetField answers dftUnknown, while
// the text reader raises its letters before it makes a field. N 10 4 gives dftFloat, N 6 0 gives
// dftInteger.
TDbfFieldType TFieldDefElement::GetDB_DBType() const {
  switch (FdbType) {
  case 'C':
    return dftString;
  case 'D':
    return dftDate;
  case 'L':
    return dftBoolean;
  case 'N':
    return FdbDecimal > 0 ? dftFloat : dftInteger;
  default:
    return dftUnknown;
  }
}

// A whole number keeps its zero decimals in the text: N 6 0 gives "decimal(6,0)".
std::string TFieldDefElement::GetSQLType() const {
  switch (FdbType) {
  case 'C':
    return "char(" + std::to_string(FdbSize) + ")";
  case 'D':
    return "date";
  case 'L':
    return "boolean";
  case 'N':
    return "decimal(" + std::to_string(FdbSize) + "," + std::to_string(FdbDecimal) + ")";
  default:
    return {};
  }
}

namespace {

// The new element belongs to the list once added, so callers must not free the answered pointer.
TFieldDefElement* addField(TEntity* list, const std::string& name, char type, uint16_t size,
                           uint16_t decimals) {
  auto* field = new TFieldDefElement;
  field->SetField(name, type, size, decimals);
  list->AddElement(field);
  return field;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next run of signs and digits after position `pos` as an integer (0
// when there is none); a run that is no integer raises EConvertError.
int32_t readNumber(const std::string& line, size_t& pos) {
  auto signOrDigit = [](char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); };
  while (pos < line.size() && !signOrDigit(line[pos])) ++pos;
  // pos is left just behind the run, so a second call reads the next number. In "N 10 4" the first
  // call answers 10 and the second 4. Whatever stands between runs is skipped, so "10,4" reads the
  // same way, but "10-4" is one run and raises.
  size_t start = pos;
  while (pos < line.size() && signOrDigit(line[pos])) ++pos;
  // This is how left out decimals become 0: "NAZEV C 20" gives width 20 and decimals 0.
  if (start == pos) return 0;
  const std::string run = line.substr(start, pos - start);
  int32_t value = 0;
  if (!TryStrToInt32Text(run, value)) throw EConvertError("'" + run + "' is not a valid integer");
  return value;
}

// Reads a text definition into list; false when the file cannot be read.
// `accepted` tells whether a field line was accepted. CISLO of `cisloWidth`
// is appended when a field was accepted and none is named so. A malformed
// number raises (after the fields read before it).
bool readTextDefinition(const std::string& path, TEntity* list, uint16_t cisloWidth,
                        bool& accepted) {
  accepted = false;
  std::string bytes;
  try {
    // A false answer and an ENelpa both end as false, which callers can tell from the
    // EConvertError of a malformed number, as that one passes through.
    if (!ReadWholeFile(ResolvePath(path), bytes)) return false;
  } catch (const ENelpa&) {
    return false;
  }
  const std::string fileName = ExtractFileName(path);
  auto report = [&](const char* text, int line) {
    UI().ShowError(fileName + text + std::to_string(line));
  };
  bool hasCislo = false;
  int number = 0;
  for (const std::string& line : SplitTextLines(DecodeTextFileBytes(bytes))) {
    // Counted before any line is skipped, so that a reported number is the line's place in the
    // file, starting at 1.
    ++number;
    // Comment marks count only in the first column; behind a blank they are read as the start of a
    // field name.
    if (line.empty() || line[0] == '(' || line[0] == ';' || line[0] == '{') continue;
    size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    const std::string name = line.substr(start, pos - start);
    // Only a line made of nothing but blanks gets here, since a name is any run without spaces and
    // tabs.
    if (name.empty()) {
      report(": Spatne jmeno polozky, radek c.", number);
      continue;
    }
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    // A line that ends after the name gives '\0', which is reported below as a wrong type.
    char type = pos < line.size() ? line[pos] : '\0';
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    if (type != 'C' && type != 'D' && type != 'L' && type != 'N') {
      report(": Spatny typ polozky, radek c.", number);
      continue;
    }
    // Only one letter is taken as the type. The rest of a longer word is skipped by readNumber, so
    // "CHAR 20" reads as C with width 20.
    ++pos;
    // Set only after the type was accepted: a CISLO line with a wrong type does not count, and the
    // standard CISLO is still appended.
    if (AsciiUpperCase(name) == "CISLO") hasCislo = true;
    const auto width = static_cast<uint16_t>(readNumber(line, pos));
    const auto decimals = static_cast<uint16_t>(readNumber(line, pos));
    addField(list, name, type, width, decimals);
    accepted = true;
  }
  // Runs after the last line, so an added CISLO is the last field. A file without an accepted line
  // leaves the list empty.
  if (accepted && !hasCislo) addField(list, "CISLO", 'N', cisloWidth, 0);
  return true;
}

// The fields of an existing table as a definition list; false when the
// table cannot be opened.
bool readTableDefinition(const std::string& path, TEntity* list) {
  std::vector<TDbfField> fields;
  if (!ReadDbfFields(ResolvePath(path), fields)) return false;
  for (const TDbfField& field : fields)
    addField(list, field.Name, field.Type, field.Width, field.Decimals);
  return true;
}

// A definition list that frees itself.
struct TOwnedList {
  // The creators below leave by early returns and by exceptions; holding the list here frees it on
  // each of these ways.
  TOwnerEntity* list = new TOwnerEntity;
  ~TOwnedList() { delete list; }
};

} // namespace

void CreateDBFFromFieldDefs(const std::string& tableName, TEntity* fieldDefs) {
  std::vector<TDbfField> fields;
  // A null list, or one without definitions, still reaches the writer, with no fields. Children of
  // other classes are passed over and the order of the rest is kept.
  if (fieldDefs)
    for (int i = 0; i < fieldDefs->Count(); ++i)
      if (auto* def = As<TFieldDefElement>(fieldDefs->At(i)))
        fields.push_back({def->GetName(), def->FdbType, def->FdbSize, def->FdbDecimal});
  // A numeric field with decimals is stored as such; without, as an integer.
  WriteEmptyDbfTable(ResolvePath(tableName), fields);
}

TEntity* LoadFieldDefsFromFile(const std::string& fileName) {
  const std::string extension = AsciiUpperCase(ExtractFileExt(fileName));
  // Checked before the list is made, so an unsupported extension answers null. From here on the
  // answer is a list, possibly an empty one.
  if (extension != ".DBF" && extension != ".CRT") return nullptr;
  auto* list = new TOwnerEntity;
  if (extension == ".DBF") {
    // The result is not needed: a table that cannot be opened leaves the list empty.
    readTableDefinition(fileName, list);
    return list;
  }
  try {
    bool accepted = false;
    readTextDefinition(fileName, list, 8, accepted);
  } catch (const std::exception&) {
    UI().ShowError("Error reading fields def. by: " + fileName);
  }
  return list;
}

void CreateDBFFromDefinitionFile(const std::string& definitionFile, const std::string& tableName,
                                 bool& ok) {
  ok = false;
  const std::string extension = ExtractFileExt(definitionFile);
  if (extension == ".DBF")
    CreateDBFFromDBFStructure(definitionFile, tableName, ok);
  else if (extension == ".CRT")
    CreateDBFFromCRT(definitionFile, tableName, ok);
}

void CreateDBFFromCRT(const std::string& crtFile, const std::string& tableName, bool& ok) {
  ok = false;
  TOwnedList owned;
  try {
    // ok is handed on as the accepted flag, so it speaks of field lines and not of the table. A
    // lone "HA N 10 4" gets CISLO, makes two fields and a table; a lone CISLO line makes one
    // field, so ok is true and no table is written.
    if (!readTextDefinition(crtFile, owned.list, 6, ok)) return;
    if (owned.list->Count() >= 2) CreateDBFFromFieldDefs(tableName, owned.list);
  } catch (const std::exception&) {
    UI().ShowError("Problém s vytvořením DBF dle " + crtFile);
  }
}

void CreateDBFFromDBFStructure(const std::string& sourceTable, const std::string& tableName,
                               bool& ok) {
  ok = false;
  TOwnedList owned;
  if (!readTableDefinition(sourceTable, owned.list)) return;
  // Set before the table is written: a source with one field gives ok true without a new table.
  // There is no handler here, so an error of the writer goes on to the caller.
  ok = owned.list->Count() > 0;
  if (owned.list->Count() >= 2) CreateDBFFromFieldDefs(tableName, owned.list);
}

void RegisterTableDefinitionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFieldDefElement::StaticClass());
}

} // namespace kuv
