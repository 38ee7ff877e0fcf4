// Field transfer lists.
#include "exchange/field_transfer.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>

namespace kuv {

// Loads lists of source and target names from text files and uses them to fill the fields of a
// table row. ReadItems turns each usable line into one child item, and the transfer functions walk
// those items by index. The first character of a source name decides which transfer takes the
// item, so one list can serve both a table copy and a property copy on the same row. All transfers
// write through putField, which skips a value the table refuses, so one bad item does not stop the
// rest.
KUV_IMPLEMENT_CLASS(TSourTarNames, TElement, "ExpDBF") {}

KUV_IMPLEMENT_CLASS(TMovedItemContainer, TEntity, "ExpDBF") {
  using T = TMovedItemContainer;
  // Setting FileName loads the list at once; when the file cannot be read, both the old name and
  // the old items stay.
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
}

void TSourTarNames::SetNames(const std::string& aSour, const std::string& aTar) {
  FSourName = aSour;
  FTarName = aTar;
}

namespace {

// The result is a view into the given text, so it lives only as long as that text. Tabs are not
// trimmed.
std::string_view trimBlanksAndZeros(std::string_view text) {
  auto isTrimmed = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Bytes outside a to z stay as they are, so accented letters in UTF-8 are neither changed nor
// broken.
std::string upperAsciiLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The first count characters (code points) of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, size_t count) {
  // The cut falls between characters, never inside a multi-byte one.
  return text.substr(0, Utf8ByteOffset(text, count));
}

} // namespace

bool ParseTransferLine(std::string_view line, std::string& source, std::string& target) {
  size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  size_t blank = line.find(' ', start);
  // A line with no blank after its first word leaves the target empty, so the line is refused.
  if (blank == std::string_view::npos) blank = line.size();
  source = upperAsciiLetters(trimBlanksAndZeros(line.substr(start, blank - start)));
  // The rest still begins with the separating blank, which counts towards the 255 because trimming
  // comes after the cut. For "  parc cislo dom", start is 2 and blank is 6, giving PARC and "CISLO
  // DOM": blanks inside the target stay.
  target = upperAsciiLetters(trimBlanksAndZeros(firstCharacters(line.substr(blank), 255)));
  return !source.empty() && !target.empty();
}

void TMovedItemContainer::ReadItems(const std::string& fileName) {
  std::string bytes;
  try {
    if (!ReadWholeFile(ResolvePath(fileName), bytes)) return;
  } catch (const ENelpa&) {
    return; // an unreadable list leaves the items as they are
  }
  // The old items go only after the file has been read, so a failed read loses nothing; a readable
  // but empty file does empty the list.
  FreeAll();
  FFileName = fileName;
  std::string source;
  std::string target;
  for (const std::string& line : SplitTextLines(DecodeTextFileBytes(bytes))) {
    if (!ParseTransferLine(line, source, target)) continue;
    auto* item = new TSourTarNames;
    item->SetNames(source, target);
    AddElement(item);
  }
}

std::string TMovedItemContainer::GetSourceItem(int index) {
  auto* item = index >= 0 && index < Count() ? As<TSourTarNames>(At(index)) : nullptr;
  return item ? item->GetSource() : std::string();
}

std::string TMovedItemContainer::GetTargetItem(int index) {
  auto* item = index >= 0 && index < Count() ? As<TSourTarNames>(At(index)) : nullptr;
  return item ? item->GetTarget() : std::string();
}

std::string ControlFileName(const std::string& controlDir, char objectType, int kind,
                            const char* extension) {
  std::string name = IncludePathDelimiter(controlDir);
  char number[16];
  // The kind is padded with zeros to four digits and longer numbers are not cut: 7 gives 0007 and
  // 12345 stays 12345.
  std::snprintf(number, sizeof number, "%4.4d", kind);
  name += objectType;
  name += number;
  name += extension;
  return name;
}

namespace {

// Writes one value into a field of the row; a field the table does not have
// or a value it does not take skips the item.
void putField(TDbfTable& target, const std::string& name, const std::string& value,
              bool switchTransliteration) {
  const int field = target.FindField(name);
  if (field < 0) return;
  const char type = target.Fields()[static_cast<size_t>(field)].Type;
  try {
    // Only character fields get the switch, and it stays set on the field after the write.
    if (switchTransliteration && type == 'C')
      target.SetTransliterate(field, BDETransLiterateSwitch());
    // Numbers come as the regional settings write them: a decimal comma
    // becomes the table's point.
    if ((type == 'N' || type == 'F') && value.find(',') != std::string::npos &&
        value.find('.') == std::string::npos) {
      // "12,5" is written as "12.5"; a value that already holds a point, such as "1.234,5", is
      // passed on unchanged.
      std::string number = value;
      std::replace(number.begin(), number.end(), ',', '.');
      target.SetFieldAsString(field, number);
      return;
    }
    target.SetFieldAsString(field, value);
  } catch (const EDbfError&) {
  }
}

} // namespace

void TransferFieldsFromDBF(TDbfTable& target, TMovedItemContainer* list, const TDbfTable& source) {
  if (list) {
    for (int i = 0; i < list->Count(); ++i) {
      const std::string from = list->GetSourceItem(i);
      // Items starting with "*" are left for TransferFieldsFromProperties.
      if (from.empty() || from[0] == '*' || from[0] == ';') continue;
      const int field = source.FindField(from);
      if (field < 0) continue;
      putField(target, list->GetTargetItem(i), source.FieldAsString(field), false);
    }
    // A list, even an empty one, rules out the copying by equal names below.
    return;
  }
  for (const TDbfField& field : target.Fields()) {
    if (field.Name == "CISLO") continue;
    const int from = source.FindField(field.Name);
    if (from >= 0) putField(target, field.Name, source.FieldAsString(from), false);
  }
}

void TransferFieldsFromProperties(TDbfTable& target, TMovedItemContainer* list, TElement* element) {
  if (!list || !element) return;
  for (int i = 0; i < list->Count(); ++i) {
    const std::string from = list->GetSourceItem(i);
    // A lone "*" names no property and is skipped.
    if (from.size() < 2 || from[0] != '*') continue;
    const std::string property = from.substr(1, 255);
    putField(target, list->GetTargetItem(i), element->GetPropertyStringByName(property), true);
  }
}

void TransferFieldsFromDynamicProperties(TDbfTable& target, TEntity* values) {
  if (!values) return;
  for (int i = 0; i < values->Count(); ++i) {
    auto* value = As<TTypeElement>(values->At(i));
    if (!value) continue;
    // Children whose names differ only in the case of a to z write to the same field, and the last
    // value the table accepts stays.
    std::string name = upperAsciiLetters(value->GetName());
    if (name.empty()) continue;
    putField(target, name, value->GetAsString(), true);
  }
}

} // namespace kuv
