// Tests of TCtiRadekClass, the text-line reader.
#include "model/text_line_reader.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace kuv {
namespace {

TEST(TCtiRadekClass, DejCharStopsAtPosition254) {
  std::string line;
  // 300 letters are well past position 254, so the stop comes from the position limit and not from
  // the end of the text. Positions count from 1, hence line[i - 1] below.
  for (int i = 0; i < 300; ++i) line += static_cast<char>('A' + i % 26);
  TCtiRadekClass r(line);
  for (int i = 1; i <= 253; ++i) {
    ASSERT_EQ(r.DejChar(), static_cast<char32_t>(line[i - 1])) << i;
    ASSERT_FALSE(r.DosloKChybe()) << i;
  }
  // The 254th read still returns its character, but the pointer cannot move on, so the same call
  // sets the flag. From then on reads give 0 and the pointer stays.
  EXPECT_EQ(r.DejChar(), static_cast<char32_t>(line[253]));
  EXPECT_TRUE(r.DosloKChybe());
  EXPECT_EQ(r.Ukazovatko, 254);
  EXPECT_EQ(r.DejChar(), 0u);
  EXPECT_EQ(r.Ukazovatko, 254);
}

TEST(TCtiRadekClass, DejCharPastTheEndSetsTheFlag) {
  TCtiRadekClass r("ab");
  EXPECT_EQ(r.DejChar(), U'a');
  EXPECT_EQ(r.DejChar(), U'b');
  EXPECT_FALSE(r.DosloKChybe());
  // Standing one past the last character is the end of the line but not yet an error. The flag
  // comes with the next read, which leaves the pointer at 3.
  EXPECT_TRUE(r.KonecRadku());
  EXPECT_EQ(r.DejChar(), 0u);
  EXPECT_TRUE(r.DosloKChybe());
  EXPECT_EQ(r.Ukazovatko, 3);
}

TEST(TCtiRadekClass, StepsStopAtTheirLimits) {
  // Stepping works between 0 and 254. Arriving at a limit is fine, but a step from the limit sets
  // the flag and does not move. A pointer already outside, such as 300 or -3, is flagged and left
  // there, not pulled back.
  struct {
    int32_t from;
    bool right;
    int32_t to;
    bool flag;
  } const cases[] = {
      {253, true, 254, false}, {254, true, 254, true}, {300, true, 300, true},
      {1, false, 0, false},    {0, false, 0, true},    {-3, false, -3, true},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r("x");
    r.Ukazovatko = c.from;
    c.right ? r.StepVp() : r.StepVl();
    EXPECT_EQ(r.Ukazovatko, c.to) << c.from;
    EXPECT_EQ(r.DosloKChybe(), c.flag) << c.from;
  }
}

TEST(TCtiRadekClass, PositionOperations) {
  TCtiRadekClass r("abc");
  // JdiNa takes any position without a check, even one the steps cannot reach. Outside the text
  // AktualniZnak answers 0.
  r.JdiNa(255);
  EXPECT_EQ(r.Ukazovatko, 255);
  EXPECT_TRUE(r.KonecRadku());
  EXPECT_EQ(r.AktualniZnak(), 0u);
  r.JdiNa(0);
  EXPECT_EQ(r.AktualniZnak(), 0u);
  r.JdiNa(2);
  EXPECT_EQ(r.AktualniZnak(), U'b');
  // Looking at the current character does not move the pointer, unlike DejChar.
  EXPECT_EQ(r.Ukazovatko, 2);

  r.Ukazovatko = 0;
  r.StepVl(); // sets the flag
  // Going back to the start of the line moves the pointer but keeps the error flag. NovyString
  // resets both, so it is the call that makes the reader usable again.
  r.ZnovuOdZacatkuRadku();
  EXPECT_EQ(r.Ukazovatko, 1);
  EXPECT_TRUE(r.DosloKChybe());
  r.NovyString("xyz");
  EXPECT_EQ(r.Ukazovatko, 1);
  EXPECT_FALSE(r.DosloKChybe());
  EXPECT_EQ(r.DejChar(), U'x');
}

// A step on a reader and the text it gave.
using TStep = std::function<std::string(TCtiRadekClass&)>;

// One row of the table: the step runs on a fresh reader placed at start, and then the returned
// text and the pointer are compared.
struct TStringCase {
  const char* name;
  std::string line;
  int32_t start;
  TStep step;
  std::string text;
  int32_t position;
};

TEST(TCtiRadekClass, SkipsAndReadsTexts) {
  const TCharSet digits = TCharSet::Range('0', '9');
  // Turns a step that returns nothing into one that returns an empty text, so skips and reads fit
  // the same table.
  auto none = [](auto f) {
    return [f](TCtiRadekClass& r) {
      f(r);
      return std::string();
    };
  };
  // Positions count characters, not bytes, so five Czech letters held in seven bytes end at 6.
  // DejStringPoZnak stops on the character it looks for ("ab;cd" gives 3), while JdiZaZnak goes
  // past it ("ab;c" gives 4). DejString moves by the requested count even when the text is
  // shorter: 4 from position 5 gives "ef" and position 9. A doubled apostrophe reads as one, and
  // the closing one is left unread by DejStringPoApostrof but passed by DejStringMeziApostrofy.
  const TStringCase cases[] = {
      {"PreskocMezery", "   \tx", 1, none([](auto& r) { r.PreskocMezery(); }), "", 4},
      {"PreskocMnozinu", "123ab", 1, none([&](auto& r) { r.PreskocMnozinu(digits); }), "", 4},
      {"PreskocMnozinu to end", "123", 1, none([&](auto& r) { r.PreskocMnozinu(digits); }), "", 4},
      {"JdiNaMnozinu", "ab7c", 1, none([&](auto& r) { r.JdiNaMnozinu(digits); }), "", 3},
      {"JdiNaMnozinu none", "abc", 1, none([&](auto& r) { r.JdiNaMnozinu(digits); }), "", 4},
      {"JdiZaZnak", "ab;c", 1, none([](auto& r) { r.JdiZaZnak(U';'); }), "", 4},
      {"JdiZaZnak none", "abc", 1, none([](auto& r) { r.JdiZaZnak(U';'); }), "", 4},
      {"JdiZaZnak beyond", "abc", 9, none([](auto& r) { r.JdiZaZnak(U';'); }), "", 9},
      {"DejString", "abcdef", 2, [](auto& r) { return r.DejString(3); }, "bcd", 5},
      {"DejString past end", "abcdef", 5, [](auto& r) { return r.DejString(4); }, "ef", 9},
      {"DejString characters", "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", 1,
       [](auto& r) { return r.DejString(5); }, "\xC5\xBElu\xC5\xA5o", 6},
      {"DejStringPoZnak", "ab;cd", 1, [](auto& r) { return r.DejStringPoZnak(U';'); }, "ab", 3},
      {"DejStringPoZnak none", "abc", 2, [](auto& r) { return r.DejStringPoZnak(U';'); }, "bc", 4},
      {"DejStringPoMnozinu", "ab7c", 1, [&](auto& r) { return r.DejStringPoMnozinu(digits); }, "ab",
       3},
      {"DejStringPoApostrof", "it''s' rest", 1, [](auto& r) { return r.DejStringPoApostrof(); },
       "it's", 6},
      {"DejStringPoApostrof unclosed", "abc", 1, [](auto& r) { return r.DejStringPoApostrof(); },
       "abc", 4},
      {"DejStringPoApostrof trailing pair", "a''", 1,
       [](auto& r) { return r.DejStringPoApostrof(); }, "a'", 4},
      {"DejStringMeziApostrofy", "name 'a b' x", 1,
       [](auto& r) { return r.DejStringMeziApostrofy(); }, "a b", 11},
      {"DejParametrStr quoted", "'x y' z", 1,
       [](auto& r) {
         // Starts with the opposite of the expected value, so the test fails if the reader does
         // not write it. The plain case below does the same with true.
         bool quoted = false;
         std::string s = r.DejParametrStr(quoted);
         return s + (quoted ? "|quoted" : "|plain");
       },
       "x y|quoted", 6},
      {"DejParametrStr plain", "abc def", 1,
       [](auto& r) {
         bool quoted = true;
         std::string s = r.DejParametrStr(quoted);
         return s + (quoted ? "|quoted" : "|plain");
       },
       "abc|plain", 4},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r(c.line);
    r.Ukazovatko = c.start;
    EXPECT_EQ(c.step(r), c.text) << c.name;
    EXPECT_EQ(r.Ukazovatko, c.position) << c.name;
    // Not finding the character or the closing apostrophe is no error for these steps; they just
    // stop at the end of the line.
    EXPECT_FALSE(r.DosloKChybe()) << c.name;
  }
}

TEST(TCtiRadekClass, CharactersAboveTheSetRangeNeverMatch) {
  TCtiRadekClass r("\xC4\x9B\xC3\xA9;"); // ě (U+011B) and é (U+00E9)
  // The set names 0x11B, yet the first letter does not match it, nor is it cut down to 0x1B. The
  // second letter, 0xE9, is within range and ends the read at position 2.
  EXPECT_EQ(r.DejStringPoMnozinu(TCharSet{0x1B, 0x11B, 0xE9}), "\xC4\x9B");
  EXPECT_EQ(r.Ukazovatko, 2);
}

TEST(TCtiRadekClass, InvalidBytesComeBackUnchanged) {
  // The two stray bytes do not form a valid UTF-8 character. Each takes one position, matches
  // nothing in the set even though its value is listed, and is returned as it was, so five
  // positions end at 6.
  TCtiRadekClass r("a\xFF\xC3(b");
  EXPECT_EQ(r.DejStringPoMnozinu(TCharSet{0xFF, 0xC3}), "a\xFF\xC3(b");
  EXPECT_EQ(r.Ukazovatko, 6);
}

// The values are read in turn from one reader, and the flag is checked after the last of them. "1
// 2 3" appears twice to show that the fourth read is the one that fails.
struct TNumberRun {
  const char* line;
  std::vector<int32_t> values; // one per read
  bool flagAfter;
};

TEST(TCtiRadekClass, DejIntegerReadsRunsOfSignsAndDigits) {
  // Other characters in front of a number are skipped, so "a12b" gives 12. A sign after digits
  // spoils the number: "5-3" gives 0 and the flag, not 5. 2147483648 is one above the largest
  // int32_t and fails, while -2147483648 still fits. A failed read returns 0, so only the flag
  // tells it from a real zero.
  const TNumberRun cases[] = {
      {"a12b", {12}, false},
      {"-7", {-7}, false},
      {"5-3", {0}, true},
      {"+-5", {0}, true},
      {"1 2 3", {1, 2, 3}, false},
      {"1 2 3", {1, 2, 3, 0}, true},
      {"x=-0012;", {-12}, false},
      {"2147483648", {0}, true},
      {"-2147483648", {INT32_MIN}, false},
      {"$FF", {0}, true},
      {"", {0}, true},
      {"7 x", {7, 0}, true},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r(c.line);
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(r.DejInteger(), c.values[i]) << c.line << " read " << i + 1;
    EXPECT_EQ(r.DosloKChybe(), c.flagAfter) << c.line;
  }
  TCtiRadekClass r("+-5");
  r.DejLongInt();
  EXPECT_EQ(r.Ukazovatko, 2); // the run was "+"
}

TEST(RoundToReal48, KeepsFortySignificantBits) {
  // The largest value has 40 one bits, from 2^126 down to 2^87.
  const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
  // For 0.1 the scaled value 2^43 / 10 = 879609302220.8 rounds to 879609302221, which needs 40
  // bits. Next to 1.0 the last kept bit is 2^-39, so 2^-41 is a quarter of it and is dropped,
  // while 2^-40 is exactly half and rounds up. Below 2^-128 the result is zero, not an error.
  const std::pair<double, double> cases[] = {
      {1.0, 1.0},
      {-1.5, -1.5},
      {0.1, std::ldexp(879609302221.0, -43)},
      {1 + std::ldexp(1.0, -41), 1.0},
      {1 + std::ldexp(1.0, -40), 1 + std::ldexp(1.0, -39)}, // a tie goes away from zero
      {std::ldexp(1.0, -128), std::ldexp(1.0, -128)},
      {std::ldexp(1.0, -129), 0.0},
      {-std::ldexp(1.0, -129), 0.0},
      {largest, largest},
      {1677721.5, 1677721.5},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundToReal48(value), rounded) << value;
  // 2^127 - 2^86 lies halfway between the largest value and 2^127. The tie goes up to 2^127, which
  // no longer fits, so it throws as well. Infinity and NaN are refused in the same way.
  for (double tooLarge : {std::ldexp(1.0, 127), std::ldexp(1.0, 127) - std::ldexp(1.0, 86), -1e300,
                          HUGE_VAL, std::nan("")})
    EXPECT_THROW(RoundToReal48(tooLarge), EOverflow) << tooLarge;
}

TEST(TCtiRadekClass, DejRealReadsPointDecimals) {
  // The point is the decimal mark whatever the regional settings, so a comma splits "1,5" into 1
  // and 5. Digits may be missing on one side of the point, but a second point or an inner sign
  // makes the whole run invalid. A value too small for the format becomes 0 without the flag,
  // unlike one that is too large.
  struct {
    const char* line;
    std::vector<double> values;
    bool flagAfter;
  } const cases[] = {
      {"x=12.5;", {12.5}, false},
      {"1,5", {1, 5}, false},
      {"-.5 +3.", {-0.5, 3}, false},
      {"2.5E3", {2.5, 3}, false}, // "E" ends the run
      {"abc", {0}, true},
      {"1.2.3", {0}, true},
      {"1-2", {0}, true},
      {"0.1", {std::ldexp(879609302221.0, -43)}, false},
      {"0.00000000000000000000000000000000000000001", {0}, false},
      {"100000000000000000000000000000000000000", {RoundToReal48(1e38)}, false},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r(c.line);
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(r.DejReal(), c.values[i]) << c.line << " read " << i + 1;
    EXPECT_EQ(r.DosloKChybe(), c.flagAfter) << c.line;
  }
}

TEST(TCtiRadekClass, DejRealOverflowThrows) {
  // 2e38 is above the limit of 2^127, about 1.7e38, so DejReal throws. DejExtended does not round
  // to that format and reads it; it throws only when a double cannot hold the value, as with 1
  // followed by 400 zeros.
  TCtiRadekClass r("v 200000000000000000000000000000000000000");
  EXPECT_THROW(r.DejReal(), EOverflow);
  TCtiRadekClass e("200000000000000000000000000000000000000");
  EXPECT_EQ(e.DejExtended(), 2e38);
  TCtiRadekClass huge("1" + std::string(400, '0'));
  EXPECT_THROW(huge.DejExtended(), EOverflow);
}

TEST(TCtiRadekClass, DejExtendedKeepsTheDouble) {
  TCtiRadekClass r("0.1;-7.25");
  // Equal to the literal itself, because no rounding to 40 bits takes place here as it does in
  // DejReal.
  EXPECT_EQ(r.DejExtended(), 0.1);
  EXPECT_EQ(r.DejExtended(), -7.25);
  EXPECT_FALSE(r.DosloKChybe());
}

TEST(TCtiRadekClass, DejDekodovanyRealReadsFourBase64Digits) {
  struct {
    const char* line;
    int32_t start;
    double value;
    bool flag;
    int32_t position;
  } const cases[] = {
      {"???I", 1, 1.0, false, 5},       {"???", 1, 0, true, 1},
      {"~~~~", 1, 1677721.5, false, 5}, {"x???@y", 2, std::ldexp(879609302221.0, -43), false, 6},
      {"??? I", 1, 0, true, 1},         {"???\x7F", 1, 0, true, 1},
      {"???I", 0, 0, true, 0},          {"@???", 1, 26214.4, false, 5},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r(c.line);
    r.Ukazovatko = c.start;
    // The expected value is rounded too, because a tenth such as 26214.4 has no exact form in 40
    // bits.
    EXPECT_EQ(r.DejDekodovanyReal(), RoundToReal48(c.value)) << c.line;
    EXPECT_EQ(r.DosloKChybe(), c.flag) << c.line;
    EXPECT_EQ(r.Ukazovatko, c.position) << c.line;
  }
}

TEST(TCtiRadekClass, DejBooleanReadsUpToAKnownLetter) {
  // One letter decides and the pointer stops right behind it: "  ano" ends at 4 with the rest of
  // the word unread, and in "  n t" the n wins over the later t. With no known letter the whole
  // line is skipped, the answer is false and the flag is set.
  struct {
    const char* line;
    bool value;
    bool flag;
    int32_t position;
  } const cases[] = {
      {"t", true, false, 2},   {"0", false, false, 2}, {"  ano", true, false, 4},
      {"F", false, false, 2},  {"N", false, false, 2}, {"1", true, false, 2},
      {"xyz", false, true, 4}, {"", false, true, 1},   {"  n t", false, false, 4},
  };
  for (const auto& c : cases) {
    TCtiRadekClass r(c.line);
    EXPECT_EQ(r.DejBoolean(), c.value) << c.line;
    EXPECT_EQ(r.DosloKChybe(), c.flag) << c.line;
    EXPECT_EQ(r.Ukazovatko, c.position) << c.line;
  }
}

TEST(TCtiRadekClass, SetFlagStopsTheSimpleReaders) {
  // The line holds something for the readers to find, so an empty answer comes from the flag and
  // not from missing text.
  TCtiRadekClass r("x 12 'q' 3.5 ???I t");
  r.JdiNa(3);
  r.ChybaCteni = true;
  const std::vector<std::pair<const char*, std::function<bool(TCtiRadekClass&)>>> readers = {
      {"DejChar", [](auto& r) { return r.DejChar() == 0; }},
      {"DejString", [](auto& r) { return r.DejString(3).empty(); }},
      {"DejStringPoZnak", [](auto& r) { return r.DejStringPoZnak(U' ').empty(); }},
      {"DejStringPoMnozinu", [](auto& r) { return r.DejStringPoMnozinu(TCharSet{U' '}).empty(); }},
      {"DejStringPoApostrof", [](auto& r) { return r.DejStringPoApostrof().empty(); }},
      {"DejInteger", [](auto& r) { return r.DejInteger() == 0; }},
      {"DejLongInt", [](auto& r) { return r.DejLongInt() == 0; }},
      {"DejReal", [](auto& r) { return r.DejReal() == 0; }},
      {"DejExtended", [](auto& r) { return r.DejExtended() == 0; }},
      {"DejDekodovanyReal", [](auto& r) { return r.DejDekodovanyReal() == 0; }},
      {"DejBoolean", [](auto& r) { return !r.DejBoolean(); }},
  };
  // One reader object serves the whole list, so a call that cleared the flag or moved the pointer
  // would also upset the checks after it.
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(read(r)) << name;
    EXPECT_EQ(r.Ukazovatko, 3) << name;
    EXPECT_TRUE(r.DosloKChybe()) << name;
  }
}

TEST(TCtiRadekClass, FailedIntegerStopsLaterReads) {
  TCtiRadekClass r("+-5 abc 7");
  EXPECT_EQ(r.DejInteger(), 0);
  ASSERT_TRUE(r.DosloKChybe());
  // The place where the failed read stopped is remembered, since the point is that later reads do
  // not move from it, even with readable text ahead.
  int32_t position = r.Ukazovatko;
  EXPECT_EQ(r.DejChar(), 0u);
  EXPECT_EQ(r.DejString(2), "");
  EXPECT_EQ(r.DejInteger(), 0);
  EXPECT_EQ(r.DejReal(), 0);
  EXPECT_EQ(r.Ukazovatko, position);
}

TEST(TCtiRadekClass, CompositeReadersStillSkipWithTheFlagSet) {
  TCtiRadekClass r("ab 'q' z");
  r.ChybaCteni = true;
  EXPECT_EQ(r.DejStringMeziApostrofy(), "");
  // Without the flag the text "q" would be read and the pointer would end at 7. Skips and steps
  // ignore the flag, so a pointer that moved does not prove that a read succeeded.
  EXPECT_EQ(r.Ukazovatko, 6); // JdiNaMnozinu to 4 and two StepVp; the reader gave nothing
}

} // namespace
} // namespace kuv
