// Detection and letter-by-letter conversion of the 8-bit Czech and Slovak code pages.
#include "shell/czech_code_pages.h"

#include "platform/code_pages.h"

namespace kuv {

namespace {

using Column = TCzechLetterColumn;

bool isSpecial(unsigned char b) { return b > 128; }

// Plain bytes are skipped, so an empty or purely plain text passes for every column. The three
// tests built on this do not exclude one another; a true answer means "could be", not "is".
bool allSpecialIn(std::string_view bytes, Column column) {
  for (unsigned char b : bytes)
    if (isSpecial(b) && !IsCzechLetterByte(b, column)) return false;
  return true;
}

} // namespace

bool IsAsciiText(std::string_view bytes) {
  // Reading each byte as unsigned matters: as a signed char, a byte above 127 would be negative
  // and never count as special.
  for (unsigned char b : bytes)
    if (isSpecial(b)) return false;
  return true;
}

bool IsWin1250Text(std::string_view bytes) { return allSpecialIn(bytes, Column::Win1250); }
bool IsCP852Text(std::string_view bytes) { return allSpecialIn(bytes, Column::CP852); }
bool IsKamenickyText(std::string_view bytes) { return allSpecialIn(bytes, Column::Kamenicky); }

// The three flags can only go from true to false. The scan returns at the first special byte that
// leaves exactly one candidate and does not look at later bytes. If one byte fits Win1250 and
// CP852 and the next only Win1250, the answer is 1250; a byte found in no column clears all three
// and leaves cpUndecided.
int DetectCzechCodePage(std::string_view bytes) {
  bool win = true, dos = true, kam = true;
  int answer = cpPlainAscii;
  for (unsigned char b : bytes) {
    if (!isSpecial(b)) continue;
    win = win && IsCzechLetterByte(b, Column::Win1250);
    dos = dos && IsCzechLetterByte(b, Column::CP852);
    kam = kam && IsCzechLetterByte(b, Column::Kamenicky);
    answer = cpUndecided;
    if (win && !dos && !kam) return cpWindows1250;
    if (kam && !win && !dos) return cpKamenicky;
    if (dos && !win && !kam) return cpCP852;
  }
  return answer;
}

std::string Win1250ToIso88592(std::string_view b) {
  return ConvertCzechLetters(b, Column::Win1250, Column::Iso88592);
}
std::string Iso88592ToWin1250(std::string_view b) {
  return ConvertCzechLetters(b, Column::Iso88592, Column::Win1250);
}
std::string Win1250ToCP852(std::string_view b) {
  return ConvertCzechLetters(b, Column::Win1250, Column::CP852);
}
std::string CP852ToWin1250(std::string_view b) {
  return ConvertCzechLetters(b, Column::CP852, Column::Win1250);
}
std::string Win1250ToPlainAscii(std::string_view b) {
  return ConvertCzechLetters(b, Column::Win1250, Column::Ascii);
}

// "á" is the two bytes C3 A1, so it comes back as two characters, not one.
std::string Utf8EncodeAsAnsi(std::string_view utf8) {
  return CodePageToUtf8(utf8, TCodePage::cpWindows);
}

} // namespace kuv
