// Field transfer lists.
#include "exchange/field_transfer.h"

#include "model/class_registry.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/utf8.h"

#include <cstdio>

namespace kuv {

KUV_IMPLEMENT_CLASS(TSourTarNames, TElement, "ExpDBF") {}

KUV_IMPLEMENT_CLASS(TMovedItemContainer, TEntity, "ExpDBF") {
  using T = TMovedItemContainer;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
}

void TSourTarNames::SetNames(const std::string& aSour, const std::string& aTar) {
  FSourName = aSour;
  FTarName = aTar;
}

namespace {

std::string_view trimBlanksAndZeros(std::string_view text) {
  auto isTrimmed = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string upperAsciiLetters(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The first count characters (code points) of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, size_t count) {
  return text.substr(0, Utf8ByteOffset(text, count));
}

} // namespace

bool ParseTransferLine(std::string_view line, std::string& source, std::string& target) {
  size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  size_t blank = line.find(' ', start);
  if (blank == std::string_view::npos) blank = line.size();
  source = upperAsciiLetters(trimBlanksAndZeros(line.substr(start, blank - start)));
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
  std::string name = controlDir;
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  char number[16];
  std::snprintf(number, sizeof number, "%4.4d", kind);
  name += objectType;
  name += number;
  name += extension;
  return name;
}

} // namespace kuv
