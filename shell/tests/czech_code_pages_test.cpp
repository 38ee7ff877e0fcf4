// Detection and conversion of the Czech and Slovak code pages.
#include "shell/czech_code_pages.h"

#include "platform/code_pages.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

TEST(CzechCodePages, Detection) {
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {"plain text", cpPlainAscii},
      {bytes({'a', 0x80, 'b'}), cpPlainAscii},   // 128 is plain, never decides
      {bytes({'x', 0xC8, 0xA0}), cpWindows1250}, // Č in Windows-1250 only
      {bytes({0xAC}), cpCP852},                  // Č in CP852
      {bytes({0x87}), cpKamenicky},              // č in Kamenický
      {bytes({0xA0}), cpUndecided},              // á in CP852 and Kamenický
      {bytes({0x8A}), cpUndecided},              // Š in Windows-1250, Ĺ in Kamenický
      {bytes({0x8A, 0xE8}), cpWindows1250},      // then č decides
      {bytes({0xFF}), cpUndecided},              // in no column: none remains
  };
  for (const auto& c : cases) EXPECT_EQ(DetectCzechCodePage(c.text), c.expected);
}

TEST(CzechCodePages, MembershipTests) {
  EXPECT_TRUE(IsAsciiText("abc"));
  EXPECT_FALSE(IsAsciiText(bytes({0x81})));
  EXPECT_TRUE(IsWin1250Text("abc"));
  EXPECT_TRUE(IsWin1250Text(bytes({0xE8, 0xF8})));
  EXPECT_FALSE(IsWin1250Text(bytes({0xAC})));
  EXPECT_TRUE(IsCP852Text(bytes({0xAC, 0x9F})));
  EXPECT_TRUE(IsKamenickyText(bytes({0x87})));
  EXPECT_FALSE(IsKamenickyText(bytes({0xE8})));
}

TEST(CzechCodePages, Conversions) {
  EXPECT_EQ(Win1250ToIso88592(bytes({0xBE})), bytes({0xB5}));
  EXPECT_EQ(Iso88592ToWin1250(bytes({0xB5})), bytes({0xBE}));
  EXPECT_EQ(Iso88592ToWin1250(bytes({0xBE})), bytes({0x9E}));
  EXPECT_EQ(Win1250ToCP852(bytes({0xE8})), bytes({0x9F}));
  EXPECT_EQ(CP852ToWin1250(bytes({0x9F})), bytes({0xE8}));
  EXPECT_EQ(Win1250ToCP852("A"), "A");
  EXPECT_EQ(CP852ToWin1250("A"), "A");
  EXPECT_EQ(Win1250ToPlainAscii(bytes({0xF8, 0x80, 'x'})), bytes({'r', 0x80, 'x'}));
}

TEST(CzechCodePages, EveryLetterAgreesWithTheFullCodePageTables) {
  // The letter table's columns name the same letters as the full tables.
  std::string czech = "ÁÉÍĹÓŔÚÝáéíĺóŕúýČĎĚĽŇÖŘŠŤŮŽčďěňöřšťůžľ";
  std::string win = Utf8ToCodePage(czech, TCodePage::cpWindows);
  EXPECT_EQ(CodePageToUtf8(Win1250ToIso88592(win), TCodePage::cpISO8859_2), czech);
  EXPECT_EQ(CodePageToUtf8(Win1250ToCP852(win), TCodePage::cpLatin2), czech);
  EXPECT_EQ(Win1250ToPlainAscii(win), "AEILORUYaeiloruyCDELNORSTUZcdenorstuzl");
}

TEST(CzechCodePages, Utf8EncodeAsAnsiGivesTheUtf8BytesAsAnsiCharacters) {
  std::string text = "č";
  std::string ansi = Utf8EncodeAsAnsi(text);
  EXPECT_EQ(Utf8ToCodePage(ansi, TCodePage::cpWindows), text);
}

} // namespace
} // namespace kuv
