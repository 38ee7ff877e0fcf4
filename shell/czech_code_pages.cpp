// Detection and letter-by-letter conversion of the 8-bit Czech and Slovak code pages.
#include "shell/czech_code_pages.h"

#include "platform/code_pages.h"

#include <array>

namespace kuv {

namespace {

enum Column { Win1250, Iso88592, Kamenicky, CP852, Ascii, Columns };

// The 38 accented letters, one row each, in five encodings. Row 22 (Ö) holds
// 0x99, the byte of Ö in both DOS code pages.
constexpr unsigned char letters[38][Columns] = {
    {0xC1, 0xC1, 0x8F, 0xB5, 'A'}, {0xC9, 0xC9, 0x90, 0x90, 'E'}, {0xCD, 0xCD, 0x8B, 0xD6, 'I'},
    {0xC5, 0xC5, 0x8A, 0x91, 'L'}, {0xD3, 0xD3, 0x95, 0xE0, 'O'}, {0xC0, 0xC0, 0xAB, 0xE8, 'R'},
    {0xDA, 0xDA, 0x97, 0xE9, 'U'}, {0xDD, 0xDD, 0x9D, 0xED, 'Y'}, {0xE1, 0xE1, 0xA0, 0xA0, 'a'},
    {0xE9, 0xE9, 0x82, 0x82, 'e'}, {0xED, 0xED, 0xA1, 0xA1, 'i'}, {0xE5, 0xE5, 0x8D, 0x92, 'l'},
    {0xF3, 0xF3, 0xA2, 0xA2, 'o'}, {0xE0, 0xE0, 0xAA, 0xEA, 'r'}, {0xFA, 0xFA, 0xA3, 0xA3, 'u'},
    {0xFD, 0xFD, 0x98, 0xEC, 'y'}, {0xC8, 0xC8, 0x80, 0xAC, 'C'}, {0xCF, 0xCF, 0x85, 0xD2, 'D'},
    {0xCC, 0xCC, 0x89, 0xB7, 'E'}, {0xBC, 0xA5, 0x9C, 0x95, 'L'}, {0xD2, 0xD2, 0xA5, 0xD5, 'N'},
    {0xD6, 0xD6, 0x99, 0x99, 'O'}, {0xD8, 0xD8, 0x9E, 0xFC, 'R'}, {0x8A, 0xA9, 0x9B, 0xE6, 'S'},
    {0x8D, 0xAB, 0x86, 0x9B, 'T'}, {0xD9, 0xD9, 0xA6, 0xDE, 'U'}, {0x8E, 0xAE, 0x92, 0xA6, 'Z'},
    {0xE8, 0xE8, 0x87, 0x9F, 'c'}, {0xEF, 0xEF, 0x83, 0xD4, 'd'}, {0xEC, 0xEC, 0x88, 0xD8, 'e'},
    {0xF2, 0xF2, 0xA4, 0xE5, 'n'}, {0xF6, 0xF6, 0x94, 0x94, 'o'}, {0xF8, 0xF8, 0xA9, 0xFD, 'r'},
    {0x9A, 0xB9, 0xA8, 0xE7, 's'}, {0x9D, 0xBB, 0x9F, 0x9C, 't'}, {0xF9, 0xF9, 0x96, 0x85, 'u'},
    {0x9E, 0xBE, 0x91, 0xA7, 'z'}, {0xBE, 0xB5, 0x8C, 0x96, 'l'},
};

// Per column: which bytes occur in it.
struct Membership {
  std::array<std::array<bool, 256>, Columns> in{};
  constexpr Membership() {
    for (const auto& row : letters)
      for (int c = 0; c < Columns; ++c) in[c][row[c]] = true;
  }
};
constexpr Membership membership;

bool isSpecial(unsigned char b) { return b > 128; }

bool allSpecialIn(std::string_view bytes, Column column) {
  for (unsigned char b : bytes)
    if (isSpecial(b) && !membership.in[column][b]) return false;
  return true;
}

// The byte of the first row whose source column holds b, in the target column.
std::string convert(std::string_view bytes, Column from, Column to) {
  std::array<unsigned char, 256> map{};
  std::array<bool, 256> mapped{};
  for (const auto& row : letters)
    if (!mapped[row[from]]) {
      mapped[row[from]] = true;
      map[row[from]] = row[to];
    }
  std::string out(bytes);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    if (mapped[b]) c = static_cast<char>(map[b]);
  }
  return out;
}

} // namespace

bool IsAsciiText(std::string_view bytes) {
  for (unsigned char b : bytes)
    if (isSpecial(b)) return false;
  return true;
}

bool IsWin1250Text(std::string_view bytes) { return allSpecialIn(bytes, Win1250); }
bool IsCP852Text(std::string_view bytes) { return allSpecialIn(bytes, CP852); }
bool IsKamenickyText(std::string_view bytes) { return allSpecialIn(bytes, Kamenicky); }

int DetectCzechCodePage(std::string_view bytes) {
  bool win = true, dos = true, kam = true;
  int answer = cpPlainAscii;
  for (unsigned char b : bytes) {
    if (!isSpecial(b)) continue;
    win = win && membership.in[Win1250][b];
    dos = dos && membership.in[CP852][b];
    kam = kam && membership.in[Kamenicky][b];
    answer = cpUndecided;
    if (win && !dos && !kam) return cpWindows1250;
    if (kam && !win && !dos) return cpKamenicky;
    if (dos && !win && !kam) return cpCP852;
  }
  return answer;
}

std::string Win1250ToIso88592(std::string_view b) { return convert(b, Win1250, Iso88592); }
std::string Iso88592ToWin1250(std::string_view b) { return convert(b, Iso88592, Win1250); }
std::string Win1250ToCP852(std::string_view b) { return convert(b, Win1250, CP852); }
std::string CP852ToWin1250(std::string_view b) { return convert(b, CP852, Win1250); }
std::string Win1250ToPlainAscii(std::string_view b) { return convert(b, Win1250, Ascii); }

std::string Utf8EncodeAsAnsi(std::string_view utf8) {
  return CodePageToUtf8(utf8, TCodePage::Windows1250);
}

} // namespace kuv
