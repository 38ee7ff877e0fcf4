// Tests of the code-page tables, BOM detection and line splitting.
#include "platform/code_pages.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace kuv {
namespace {

// cpISO8859_2 belongs here although CodePageNames does not list it, so that the round trip below
// covers that page too.
constexpr TCodePage kAllPages[] = {TCodePage::cpIBM, TCodePage::cpLatin2, TCodePage::cpKamenickych,
                                   TCodePage::cpWindows, TCodePage::cpISO8859_2};

struct TByteCase {
  TCodePage page;
  unsigned char byte;
  char32_t character;
};

// A name's place in the list is the number of its page: cpWindows comes fourth and has the value
// 3. Reordering either the names or the enumerators fails here.
TEST(CodePagesTest, StoredTextsNameTheFirstFourPages) {
  EXPECT_EQ(CodePageNames(),
            (std::vector<std::string>{"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"}));
  EXPECT_EQ(static_cast<int>(TCodePage::cpWindows), 3);
}

// Where the expected character is a plain number, as for 0x81 and 0x98 of cpWindows, the byte has
// no printable character and stands for the code point of the same number. That keeps the
// conversion reversible for such bytes.
TEST(CodePagesTest, KnownBytesStandForTheirCharacters) {
  const TByteCase cases[] = {
      {TCodePage::cpWindows, 0x8A, U'Š'},     {TCodePage::cpWindows, 0x9A, U'š'},
      {TCodePage::cpWindows, 0xE8, U'č'},     {TCodePage::cpWindows, 0x80, U'€'},
      {TCodePage::cpWindows, 0xF9, U'ů'},     {TCodePage::cpWindows, 0x81, 0x81},
      {TCodePage::cpWindows, 0x98, 0x98},     {TCodePage::cpLatin2, 0x9F, U'č'},
      {TCodePage::cpLatin2, 0xE6, U'Š'},      {TCodePage::cpLatin2, 0x85, U'ů'},
      {TCodePage::cpLatin2, 0xFD, U'ř'},      {TCodePage::cpLatin2, 0xC4, U'─'},
      {TCodePage::cpISO8859_2, 0xA9, U'Š'},   {TCodePage::cpISO8859_2, 0xB9, U'š'},
      {TCodePage::cpISO8859_2, 0xE8, U'č'},   {TCodePage::cpISO8859_2, 0x8A, 0x8A},
      {TCodePage::cpIBM, 0x82, U'é'},         {TCodePage::cpIBM, 0xE1, U'ß'},
      {TCodePage::cpIBM, 0xC9, U'╔'},         {TCodePage::cpIBM, 0x41, U'A'},
      {TCodePage::cpKamenickych, 0x80, U'Č'}, {TCodePage::cpKamenickych, 0x87, U'č'},
      {TCodePage::cpKamenickych, 0xA8, U'š'}, {TCodePage::cpKamenickych, 0x99, U'Ö'},
      {TCodePage::cpKamenickych, 0xA7, U'Ô'}, {TCodePage::cpKamenickych, 0xC9, U'╔'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(CodePageCharacter(c.byte, c.page), c.character);
    std::string byte(1, static_cast<char>(c.byte));
    std::string utf8 = CodePageToUtf8(byte, c.page);
    size_t pos = 0;
    EXPECT_EQ(Utf8Next(utf8, pos), c.character);
    // Utf8Next moves pos past what it read, so reaching the end proves that one byte became
    // exactly one character, whatever its length in UTF-8.
    EXPECT_EQ(pos, utf8.size());
    EXPECT_EQ(Utf8ToCodePage(utf8, c.page), byte);
  }
}

TEST(CodePagesTest, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end. The zero byte comes first, so the conversions must go by the string's length.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (TCodePage page : kAllPages) {
    SCOPED_TRACE(static_cast<int>(page));
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all, page), page, '#'), all);
  }
}

TEST(CodePagesTest, CzechAndSlovakLettersRoundTripThroughTheCentralEuropeanPages) {
  const std::string letters = "áčďéěíňóřšťúůýž ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ ĺľŕô ĹĽŔÔ äÄ";
  for (TCodePage page : {TCodePage::cpWindows, TCodePage::cpLatin2, TCodePage::cpKamenickych,
                         TCodePage::cpISO8859_2}) {
    SCOPED_TRACE(static_cast<int>(page));
    std::string bytes = Utf8ToCodePage(letters, page);
    // The letters hold no question mark of their own, so one found in the bytes can only be the
    // replacement for a letter the page lacks.
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    EXPECT_EQ(CodePageToUtf8(bytes, page), letters);
  }
}

TEST(CodePagesTest, CharacterMissingFromThePageBecomesTheReplacement) {
  EXPECT_EQ(Utf8ToCodePage("čaj é", TCodePage::cpIBM), "?aj \x82");
  EXPECT_EQ(Utf8ToCodePage("漢x", TCodePage::cpWindows, '_'), "_x");
  EXPECT_EQ(Utf8ToCodePage("à", TCodePage::cpWindows), "?"); // 0xE0 is ŕ there
  // 0xFF cannot occur in UTF-8; it is replaced like a missing character and the b after it is
  // kept. The literal is split because b is a hexadecimal digit and would otherwise join the
  // escape.
  EXPECT_EQ(Utf8ToCodePage("a\xFF"
                           "b",
                           TCodePage::cpWindows),
            "a?b");
}

TEST(CodePagesTest, DetectsByteOrderMarks) {
  struct TCase {
    std::string bytes;
    TTextEncoding encoding;
    size_t length;
  };
  const TCase cases[] = {
      {"\xEF\xBB\xBFx", TTextEncoding::Utf8, 3},
      {"\xFF\xFEx\0", TTextEncoding::Utf16LE, 2},
      {"\xFE\xFF\0x", TTextEncoding::Utf16BE, 2},
      {"\xEF\xBBx", TTextEncoding::Ansi, 0},
      {"\xFF", TTextEncoding::Ansi, 0},
      {"", TTextEncoding::Ansi, 0},
      {"[S]", TTextEncoding::Ansi, 0},
  };
  for (const auto& c : cases) {
    // 99 is a length no row expects, so the 0 of a text without a mark must really have been
    // written.
    size_t length = 99;
    EXPECT_EQ(DetectBom(c.bytes, &length), c.encoding) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
  EXPECT_EQ(DetectBom("\xEF\xBB\xBF"), TTextEncoding::Utf8);
}

TEST(CodePagesTest, DecodesTextFileBytesByBomElseWindows1250) {
  using namespace std::string_literals;
  EXPECT_EQ(DecodeTextFileBytes("\x8A"
                                "koda \xE8"
                                "aj"),
            "Škoda čaj");
  EXPECT_EQ(DecodeTextFileBytes("\xEF\xBB\xBF\xC4\x8D"), "č");
  // The s suffix keeps the zero bytes in the string. After the mark the low byte comes first: 0C
  // 01 is U+010C, the letter Č.
  EXPECT_EQ(DecodeTextFileBytes("\xFF\xFE\x0C\x01"
                                "a\0"s),
            "Ča");
  EXPECT_EQ(DecodeTextFileBytes("\xFE\xFF\x01\x0C\0a"s), "Ča");
  // A character beyond U+FFFF takes two units: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, which is four bytes in UTF-8.
  EXPECT_EQ(DecodeTextFileBytes("\xFF\xFE\x3D\xD8\x00\xDE"s), "\xF0\x9F\x98\x80");
  // Three bytes follow the mark: one whole unit for a, and a single byte left over, which becomes
  // the replacement character U+FFFD.
  EXPECT_EQ(DecodeTextFileBytes("\xFF\xFE"
                                "a\0b"s),
            "a\xEF\xBF\xBD");
}

TEST(CodePagesTest, EncodedTextFileDecodesBackInEveryEncoding) {
  const std::string text = "Žďár\r\nčaj 漢 \xF0\x9F\x98\x80";
  // Ansi is not in this list because Windows-1250 has no 漢 and the text could not come back. The
  // last character makes UTF-16 use a pair of units, and the \r\n must come back unchanged.
  for (TTextEncoding e : {TTextEncoding::Utf8, TTextEncoding::Utf16LE, TTextEncoding::Utf16BE}) {
    std::string bytes = EncodeTextFileBytes(text, e);
    EXPECT_EQ(DetectBom(bytes), e);
    EXPECT_EQ(DecodeTextFileBytes(bytes), text);
  }
  EXPECT_EQ(EncodeTextFileBytes("Žďár", TTextEncoding::Ansi), "\x8E\xEF\xE1r");
  EXPECT_EQ(EncodeAnsiText("Žďár 漢"), "\x8E\xEF\xE1r ?");
}

// A break ends a line instead of separating two: an empty text has no lines, a single \n has one
// empty line, and a final break adds none. \r\n counts as one break, but \n\r as two.
TEST(CodePagesTest, SplitsLinesAtEveryKindOfBreak) {
  using TLines = std::vector<std::string>;
  struct TCase {
    std::string text;
    TLines lines;
  };
  const TCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\n\r", {"", ""}},
      {"x\r\ry", {"x", "", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

TEST(CodePagesTest, CzechLettersConvertToTheSameCharacterInEveryPage) {
  using C = TCzechLetterColumn;
  const struct {
    C column;
    TCodePage page;
  } columns[] = {{C::Iso88592, TCodePage::cpISO8859_2},
                 {C::Kamenicky, TCodePage::cpKamenickych},
                 {C::CP852, TCodePage::cpLatin2}};
  int letters = 0;
  for (int b = 128; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    // Bytes that are no Czech letter are passed over here; the count after the loop shows that
    // enough of them were not.
    if (!IsCzechLetterByte(byte, C::Win1250)) continue;
    ++letters;
    const std::string win(1, static_cast<char>(byte));
    for (const auto& c : columns) {
      const std::string other = ConvertCzechLetters(win, C::Win1250, c.column);
      // The two bytes may differ, so what is compared is the character each stands for in its own
      // page. The cast keeps bytes above 127 from turning negative where char is signed.
      EXPECT_EQ(CodePageCharacter(static_cast<unsigned char>(other[0]), c.page),
                CodePageCharacter(byte, TCodePage::cpWindows))
          << std::hex << b;
      EXPECT_EQ(ConvertCzechLetters(other, c.column, C::Win1250), win) << std::hex << b;
    }
  }
  // Without this count a predicate that refused each byte would let the loop pass with nothing
  // compared.
  EXPECT_EQ(letters, 38);
  // Other bytes are kept; the ASCII column drops the accents.
  EXPECT_EQ(ConvertCzechLetters("a\x80z", C::Win1250, C::CP852), "a\x80z");
  EXPECT_EQ(ConvertCzechLetters("\xC8\xE1p", C::Win1250, C::Ascii), "Cap");
  // A plain a has the same byte in these columns and needs no conversion, so it does not count as
  // a Czech letter.
  EXPECT_FALSE(IsCzechLetterByte('a', C::Win1250));
}

} // namespace
} // namespace kuv
