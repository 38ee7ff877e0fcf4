// Tests of the UTF-8 helpers.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace kuv {
namespace {

// Relies on Utf8Next moving pos forward on every call, on malformed bytes too; otherwise the loop
// would not end.
std::vector<char32_t> decodeAll(std::string_view s) {
  std::vector<char32_t> cps;
  size_t pos = 0;
  while (pos < s.size()) cps.push_back(Utf8Next(s, pos));
  return cps;
}

struct TDecodeCase {
  const char* name;
  std::string bytes;
  std::vector<char32_t> expected;
};

constexpr char32_t R = kReplacementCharacter;

TEST(Utf8Test, DecodesWellFormedAndReplacesEachMalformedByte) {
  // A malformed byte costs one replacement and decoding resumes at the next byte: E2 82 41 gives
  // R, R, 'A', so the letter after a cut sequence survives. Some literals are split because in
  // "\x80b" the b would be read as a hex digit.
  const TDecodeCase cases[] = {
      {"ascii", "Az", {U'A', U'z'}},
      {"two bytes", "\xC4\x8D", {U'č'}},
      {"three bytes", "\xE2\x82\xAC", {U'€'}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"limits",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
      {"stray continuation",
       "a\x80"
       "b",
       {U'a', R, U'b'}},
      {"overlong two", "\xC0\xAF", {R, R}},
      {"overlong three", "\xE0\x9F\xBF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"invalid lead", "\xF5\xFF", {R, R}},
      {"cut at end", "\xC4", {R}},
      {"cut before ascii",
       "\xE2\x82"
       "A",
       {R, R, U'A'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.bytes), c.expected);
    // The length is counted separately and must agree with the decoder on malformed bytes too.
    EXPECT_EQ(Utf8Length(c.bytes), c.expected.size());
  }
}

TEST(Utf8Test, DecodeAtGivesLengthWithoutMoving) {
  // Characters start at bytes 0 (x), 1 (ž, two bytes), 3 (€, three bytes) and 6 (a stray
  // continuation byte, length 1).
  std::string s = "x\xC5\xBE\xE2\x82\xAC\x80";
  size_t length = 0;
  EXPECT_EQ(Utf8DecodeAt(s, 1, &length), U'ž');
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(Utf8DecodeAt(s, 3, &length), U'€');
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(Utf8DecodeAt(s, 6, &length), R);
  EXPECT_EQ(length, 1u);
}

TEST(Utf8Test, EncodeRoundTripsEveryLengthClass) {
  // Takes both sides of each length change: 7F/80, 7FF/800 and FFFF/10000, up to the last code
  // point, 10FFFF.
  for (char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0x10Du, 0x7FFu, 0x800u, 0x20ACu, 0xFFFDu, 0xFFFFu,
                      0x10000u, 0x1F600u, 0x10FFFFu}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    std::string s;
    Utf8Append(s, cp);
    size_t expectedLength = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    EXPECT_EQ(s.size(), expectedLength);
    size_t pos = 0;
    EXPECT_EQ(Utf8Next(s, pos), cp);
    EXPECT_EQ(pos, s.size());
  }
}

TEST(Utf8Test, EncodeWritesReplacementForSurrogatesAndBeyondUnicode) {
  for (char32_t cp : {0xD800u, 0xDFFFu, 0x110000u}) {
    std::string s;
    Utf8Append(s, cp);
    // EF BF BD is U+FFFD: what UTF-8 cannot hold is written as the replacement character, not left
    // out.
    EXPECT_EQ(s, "\xEF\xBF\xBD");
  }
}

TEST(Utf8Test, ByteOffsetMatchesStepwiseDecoding) {
  // Long enough for the word-at-a-time paths, with non-ASCII and malformed
  // bytes at several alignments.
  std::string s = "abcdefghijk\xC5\xBElmnopqrstuvwxyz0123\x80"
                  "456789ABCDEFGH\xF0\x9F\x98\x80IJKLMNOP";
  // The start of each character, found by the slow decoder, serves as the reference for the fast
  // offset search.
  std::vector<size_t> starts;
  size_t pos = 0;
  while (pos < s.size()) {
    starts.push_back(pos);
    Utf8Next(s, pos);
  }
  ASSERT_EQ(Utf8Length(s), starts.size());
  for (size_t n = 0; n < starts.size(); ++n) EXPECT_EQ(Utf8ByteOffset(s, n), starts[n]) << n;
  EXPECT_EQ(Utf8ByteOffset(s, starts.size()), s.size());
  // A character number past the end is clamped to the size in bytes.
  EXPECT_EQ(Utf8ByteOffset(s, starts.size() + 100), s.size());
}

TEST(Utf8Test, Utf16ConversionRoundTripsSupplementaryCharacters) {
  std::string s = "a\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80z";
  std::u16string u = Utf8ToUtf16(s);
  // 1F600 less 10000 is F600; its upper ten bits, 3D, give D83D and its lower ten, 200, give DE00.
  EXPECT_EQ(u, (std::u16string{u'a', 0x010D, 0x20AC, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(Utf16ToUtf8(u), s);
}

TEST(Utf8Test, Utf16ConversionReplacesMalformedInput) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), (std::u16string{u'a', 0xFFFD}));
  // A high half followed by a letter and a low half on its own each become one replacement, and
  // the x between them stays.
  std::u16string unpaired{0xD83D, u'x', 0xDE00};
  EXPECT_EQ(Utf16ToUtf8(unpaired), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

TEST(Utf8Test, IsAsciiFindsAHighByteAtAnyPosition) {
  // 19 is no multiple of eight, so the high byte is tried within whole eight-byte words and in the
  // three bytes after them.
  std::string plain(19, 'x');
  EXPECT_TRUE(IsAscii(plain));
  EXPECT_TRUE(IsAscii(""));
  for (size_t i = 0; i < plain.size(); ++i) {
    std::string s = plain;
    s[i] = '\x80';
    EXPECT_FALSE(IsAscii(s)) << i;
  }
}

} // namespace
} // namespace kuv
