// Detection and letter-by-letter conversion of the 8-bit Czech and Slovak code pages.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// Answers of DetectCzechCodePage.
enum : int {
  cpKamenicky = 1,
  cpPlainAscii = 2, // no byte above 128
  cpUndecided = 3,  // several candidates remain, or none
  cpCP852 = 852,
  cpWindows1250 = 1250,
};

// These work on 8-bit texts (one byte a character). A special byte is one
// above 128 (a byte of 128 counts as plain).
bool IsAsciiText(std::string_view bytes);
bool IsWin1250Text(std::string_view bytes);
bool IsCP852Text(std::string_view bytes);
bool IsKamenickyText(std::string_view bytes);
int DetectCzechCodePage(std::string_view bytes);

// Each byte found in the source column of the letter table becomes the byte
// of the same letter in the target column; every other byte is kept.
std::string Win1250ToIso88592(std::string_view bytes);
std::string Iso88592ToWin1250(std::string_view bytes);
std::string Win1250ToCP852(std::string_view bytes);
std::string CP852ToWin1250(std::string_view bytes);
std::string Win1250ToPlainAscii(std::string_view bytes);

// The UTF-8 bytes of a text, each read as one character of the ANSI code
// page: written through 8-bit ANSI output, the text comes out as UTF-8.
std::string Utf8EncodeAsAnsi(std::string_view utf8);

} // namespace kuv
