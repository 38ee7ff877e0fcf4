// The Windows-1250 bytes of definition files and texts, to and from UTF-8.
#include "symbology/ansi_text.h"

#include "platform/code_pages.h"

namespace kuv {

std::vector<std::string> AnsiFileLines(std::string_view bytes) {
  return SplitTextLines(CodePageToUtf8(bytes, TCodePage::cpWindows));
}

std::string Utf8ToAnsiBytes(std::string_view utf8) {
  return Utf8ToCodePage(utf8, TCodePage::cpWindows);
}

std::string AnsiToCP852Letters(std::string_view ansi) {
  return ConvertCzechLetters(ansi, TCzechLetterColumn::Win1250, TCzechLetterColumn::CP852);
}

} // namespace kuv
