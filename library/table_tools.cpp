// Script library: dBase tables from field definitions, field lists of tables, and palette colour
// numbers.
#include "library/table_tools.h"

#include "exchange/table_definitions.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "symbology/color_palette.h"

#include <vector>

namespace kuv {

// --- TPaletteColorToRGB ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPaletteColorToRGB, TResultTool, "t_PexPro1") {
  using T = TPaletteColorToRGB;
  b.FieldInteger<&T::FaColor>("aColor");
  b.FieldBoolean<&T::FWinDired>("WinDired");
}

std::string TPaletteColorToRGB::NumberToPropertyName(int32_t number) {
  if (number == 0) return "aColor";
  return number == 1 ? "WinDired" : std::string();
}

void TPaletteColorToRGB::DoIt() {
  // Keeps the low 16 bits of aColor and reads them as a signed number: 65535 becomes -1 and 40000
  // becomes -25536.
  const auto code = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(FaColor)));
  FResult = FWinDired ? std::to_string(ColorCodeToDirectCode(code))
                      : std::to_string(static_cast<int64_t>(ColorCodeToColor(code)));
}

// --- TDBTableDefinitionFromFile ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDBTableDefinitionFromFile, TTool, "t_PexPro1") {
  b.FieldString<&TDBTableDefinitionFromFile::FFileName>("FileName");
}

std::string TDBTableDefinitionFromFile::NumberToPropertyName(int32_t) { return "FileName"; }

void TDBTableDefinitionFromFile::DoIt() { SetOutput(LoadFieldDefsFromFile(FFileName)); }

// --- TCreateTable ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateTable, TResultTool, "t_PexPro1") {
  using T = TCreateTable;
  b.FieldString<&T::FTableName>("TableName");
  b.FieldString<&T::FCRTFileName>("CRTFileName");
  // Write-only: each assignment is parsed at once and adds a field, names a definition file or
  // records an error.
  b.String<nullptr, &T::SetNextFieldDef>("NextFieldDef");
}

std::string TCreateTable::NumberToPropertyName(int32_t number) {
  if (number == 0) return "TableName";
  return number > 0 ? "NextFieldDef" : std::string();
}

// The list is added as a child, and FDefinitions is a shortcut to it that ForgetChild resets. A
// later call then makes a new list.
TStringListElement* TCreateTable::Definitions() {
  if (!FDefinitions) {
    FDefinitions = new TStringListElement;
    FDefinitions->SetName("DBF_Def");
    AddElement(FDefinitions);
  }
  return FDefinitions;
}

void TCreateTable::ForgetChild(TElement* child) {
  TResultTool::ForgetChild(child);
  if (child && child == FDefinitions) FDefinitions = nullptr;
}

namespace {

// The items of a comma-separated list: blanks also separate outside double
// quotes; a quoted item loses its quotes ("" stands for one quote).
std::vector<std::string> commaItems(const std::string& text) {
  std::vector<std::string> items;
  size_t pos = 0;
  const size_t n = text.size();
  // The test c > 0 keeps bytes of multi-byte characters, negative where char is signed, from
  // counting as blanks.
  auto blank = [](char c) { return c > 0 && c <= ' '; };
  while (pos < n && blank(text[pos])) ++pos;
  while (pos < n) {
    std::string item;
    if (text[pos] == '"') {
      ++pos;
      while (pos < n) {
        // A doubled quote adds one quote and goes on, while a single one ends the item: "a ""b"""
        // gives a "b". An unclosed item runs to the end of the text.
        if (text[pos] == '"') {
          if (pos + 1 < n && text[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item += text[pos++];
      }
    } else {
      while (pos < n && text[pos] != ',' && !blank(text[pos])) item += text[pos++];
    }
    items.push_back(item);
    while (pos < n && blank(text[pos])) ++pos;
    // A comma at the very end still announces an item, so "A,B," gives three items, the last one
    // empty.
    if (pos < n && text[pos] == ',') {
      ++pos;
      while (pos < n && blank(text[pos])) ++pos;
      if (pos == n) items.emplace_back();
    }
  }
  return items;
}

int32_t integerOr(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt32Text(text, value) ? value : fallback;
}

} // namespace

void TCreateTable::SetNextFieldDef(const std::string& value) {
  const std::string upper = LocaleUpperCase(value);
  // The extension may stand anywhere in the text, so this test precedes the splitting into items.
  // The name is kept in upper case.
  if (upper.find(".CRT") != std::string::npos || upper.find(".DBF") != std::string::npos) {
    FCRTFileName = upper;
    return;
  }
  const std::vector<std::string> items = commaItems(value);
  // Name, type and width are required. The error stays set, so good fields that follow do not
  // clear it and DoIt creates nothing.
  if (items.size() < 3 || items[1].empty()) {
    FError = 3;
    return;
  }
  // "NAME,C,20" gives type C, width 20 and 0 decimals. Only the first character of the type
  // counts; a width that is no number becomes 3, and such decimals become 0.
  auto* field = new TFieldDefElement;
  field->SetField(items[0], items[1][0], static_cast<uint16_t>(integerOr(items[2], 3)),
                  static_cast<uint16_t>(items.size() > 3 ? integerOr(items[3], 0) : 0));
  Definitions()->AddElement(field);
}

void TCreateTable::DoIt() {
  // An error left by a field text or by an earlier run is reported again before anything is
  // created.
  if (FError > 0) {
    FResult = std::to_string(FError);
    return;
  }
  if (FTableName.empty()) {
    FError = 1;
    FResult = "1";
    return;
  }
  // A definition file wins over field texts, which are then not used.
  if (!FCRTFileName.empty()) {
    bool ok = false;
    CreateDBFFromDefinitionFile(ExpandProgramPath(FCRTFileName), FTableName, ok);
    if (!ok) FError = 2;
  } else {
    // Tests the field instead of calling Definitions(), which would create an empty list as a side
    // effect.
    if (!FDefinitions || FDefinitions->Count() == 0) {
      FError = 1;
      FResult = "1";
      return;
    }
    CreateDBFFromFieldDefs(FTableName, FDefinitions);
  }
  FResult = std::to_string(FError);
}

} // namespace kuv
