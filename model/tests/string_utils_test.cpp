// Tests of the shared text routines.
#include "model/string_utils.h"

#include "platform/tests/regional_settings_guard.h"

#include <gtest/gtest.h>

#include <climits>

namespace kuv {
namespace {

using test::RegionalSettingsGuard;

// ---- Number texts ----

TEST(StrToInt64Val, GivesTheLeadingValue) {
  // Reading stops at the first character that does not belong to the number, and a text without a
  // leading number gives 0. 140737488355328 is 2 to the 47th, so a 32-bit result would fail.
  const std::pair<const char*, int64_t> cases[] = {
      {"12ab", 12}, {"ab", 0}, {"", 0}, {"140737488355328", 140737488355328LL}, {"-3", -3}};
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt64Val(text), value) << text;
}

TEST(ExtractIntFromStr, ReadsTheFirstRunOfDigits) {
  // Text before the digits is skipped, and a minus sign with it, so "-5" gives 5, whereas
  // StrToInt64Val keeps the sign. One more than INT32_MAX gives 0, not a wrapped value.
  const std::pair<const char*, int32_t> cases[] = {
      {"parc. 123/4", 123},      {"abc", 0},         {"-5", 5},   {"", 0}, {"007x", 7},
      {"2147483647", INT32_MAX}, {"x2147483648", 0}, {"a1b2", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ExtractIntFromStr(text), value) << text;
}

// ---- Small conversions ----

TEST(SumCharCodes, SumsUtf16CodeUnits) {
  EXPECT_EQ(SumCharCodes(""), 0);
  EXPECT_EQ(SumCharCodes("AB"), 65 + 66);
  EXPECT_EQ(SumCharCodes("\xC5\xA1"), 0x161);                   // š
  EXPECT_EQ(SumCharCodes("\xF0\x9F\x98\x80"), 0xD83D + 0xDE00); // U+1F600, a surrogate pair
  // An invalid byte counts as the replacement character U+FFFD.
  EXPECT_EQ(SumCharCodes("a\xFF"), 97 + 0xFFFD);
  std::string many(70000, '\xEF'); // 0xEF bytes alone are invalid
  // The sum is 70000 * 65533 = 4587310000, which is over 2 to the 32nd and leaves 292342704. The
  // unsigned factors make that wrap well defined in the test itself.
  EXPECT_EQ(SumCharCodes(many), static_cast<int32_t>(70000u * 0xFFFDu)); // wraps
}

TEST(TrueFalseTexts, WriteAndRecognise) {
  EXPECT_EQ(BoolToTrueFalse(true), "TRUE");
  EXPECT_EQ(BoolToTrueFalse(false), "FALSE");
  // The accepted texts begin with T in either case, and the blank in " T" is not skipped.
  const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"t", true},      {"tak", true},
                                                {"", false},    {"FALSE", false}, {" T", false}};
  for (const auto& [text, value] : cases) EXPECT_EQ(IsTrueText(text), value) << text;
}

TEST(IntToStrWidth, PadsWithZerosOrBlanks) {
  // Zeros fill the digits up to the width and the sign comes on top, so -42 in 4 gives the five
  // characters "-0042". Blanks count the sign, giving " -42". A longer number is never cut.
  // INT32_MIN is here because its magnitude does not fit in int32_t.
  struct {
    int32_t value;
    int width;
    bool zeroPad;
    const char* text;
  } const cases[] = {
      {42, 5, true, "00042"},    {42, 5, false, "   42"},
      {-42, 4, true, "-0042"},   {-42, 4, false, " -42"},
      {12345, 3, true, "12345"}, {12345, 3, false, "12345"},
      {0, 0, false, "0"},        {INT32_MIN, 12, true, "-002147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToStrWidth(c.value, c.width, c.zeroPad), c.text);
}

TEST(FloatToStrWidth, RightAlignsFixedNotation) {
  RegionalSettingsGuard guard(',');
  EXPECT_EQ(FloatToStrWidth(3.14159, 8, 2), "    3,14");
  // The text takes 7 characters, so a width of 3 adds nothing and cuts nothing.
  EXPECT_EQ(FloatToStrWidth(-1234.5, 3, 1), "-1234,5");
  // This guard lives inside the scope of the first and is destroyed before it, so the two unwind
  // in the right order.
  RegionalSettingsGuard english('.');
  EXPECT_EQ(FloatToStrWidth(0.125, 6, 3), " 0.125");
}

TEST(RomanNumerals, FollowTheTable) {
  // XD for 490 is a pair of its own: 499 is XD + IX and 1490 is M + XD. Thousands simply repeat,
  // so 4000 is MMMM. Each row is checked in both directions.
  const std::pair<int32_t, const char*> cases[] = {
      {1, "I"},    {4, "IV"},     {9, "IX"},         {14, "XIV"},         {40, "XL"},
      {90, "XC"},  {400, "CD"},   {490, "XD"},       {499, "XDIX"},       {500, "D"},
      {900, "CM"}, {1490, "MXD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"},
  };
  for (const auto& [value, numeral] : cases) {
    EXPECT_EQ(IntToRoman(value), numeral) << value;
    EXPECT_EQ(RomanToInt(numeral), value) << numeral;
  }
  EXPECT_EQ(IntToRoman(0), "");
  EXPECT_EQ(IntToRoman(-5), "");
}

TEST(RomanNumerals, ReadsLaxNumeralsFromTheEnd) {
  // Reading from the end, a smaller value before a larger one is subtracted: "IIX" is 10 - 1 - 1 =
  // 8. An unknown character counts as much as its right neighbour, or 0 at the end, so "?X" is 10
  // + 10 and "X?" is 10. The two bytes of "Š" count once, giving 20 and not 30.
  const std::pair<const char*, int32_t> cases[] = {
      {"", 0},    {"IIX", 8}, {"xiv", 14}, {"XD", 490}, {"mcmxciv", 1994}, {"IM", 999},
      {"X?", 10}, {"?X", 20}, {"IX?", 9},  {"??", 0},   {"\xC5\xA0X", 20}, // one "other" character
  };
  for (const auto& [numeral, value] : cases) EXPECT_EQ(RomanToInt(numeral), value) << numeral;
}

// ---- Editing texts ----

TEST(TrimSpaces, RemovesBlanksAndNulOnly) {
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal; as a plain C string it would end at its first
  // NUL. Tabs and line ends stay.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"\ta ", "\ta"}, {"\0 x\0"s, "x"}, {"   ", ""}, {"", ""}, {"a\n", "a\n"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimSpaces(text), expected);
  EXPECT_EQ(RemoveSpaces(" a b "), "ab");
  // Here a NUL is removed as well, while the tab stays.
  EXPECT_EQ(RemoveSpaces("\0a\tb"s), "a\tb");
}

TEST(StripQuotes, RemovesEnclosingApostrophes) {
  // A lone apostrophe is both the first and the last character and leaves an empty text. An
  // apostrophe on one side only, or double quotes, change nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"'x'", "x"}, {"'x", "'x"}, {"'", ""},         {"''", ""},
      {"", ""},     {"x'", "x'"}, {"\"x\"", "\"x\""}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(StripQuotes(text), expected) << text;
}

TEST(ReplaceChar, ReplacesFirstOrEveryOccurrence) {
  // Code 0 as the searched character, and equal characters, both count as nothing replaced. The
  // characters are code points, so the text may change its length in bytes: "aa" grows from 2 to 4
  // and "šxš" shrinks from 5 to 3.
  struct {
    const char* text;
    char32_t from, to;
    bool all;
    const char* expected;
    bool replaced;
  } const cases[] = {
      {"a.b.c", '.', ',', false, "a,b.c", true},
      {"a.b.c", '.', ',', true, "a,b,c", true},
      {"abc", '.', ',', true, "abc", false},
      {"", '.', ',', true, "", false},
      {"a.b", 0, ',', true, "a.b", false},
      {"a.b", '.', '.', true, "a.b", false},
      {"\xC5\xA1x\xC5\xA1", U'\u0161', 's', true, "sxs", true},
      {"aa", 'a', U'\u0161', true, "\xC5\xA1\xC5\xA1", true},
      {"aaa", 'a', 'a' + 1, true, "bbb", true},
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(ReplaceChar(s, c.from, c.to, c.all), c.replaced) << c.text;
    EXPECT_EQ(s, c.expected) << c.text;
  }
}

TEST(EnsureTPrefix, AddsTOnlyWhenMissing) {
  // A "t" in either case counts as the prefix, and an empty name stays empty instead of becoming
  // "T".
  const std::pair<const char*, const char*> cases[] = {
      {"Tool", "Tool"}, {"tool", "tool"}, {"Element", "TElement"}, {"", ""}};
  for (const auto& [name, expected] : cases) {
    std::string s = name;
    EXPECT_EQ(EnsureTPrefix(s), expected);
    // The argument is changed in place as well as returned, and both must agree.
    EXPECT_EQ(s, expected);
  }
}

// ---- Splitting and tokens ----

struct TSplitCase {
  std::string text;
  std::string left, right;
  // When this is false, left holds the whole text and right is empty.
  bool found;
};

TEST(SplitNameValue, SplitsAtTheFirstEqualsSign) {
  // A name of 299 characters shows that long names are not cut.
  std::string longText = std::string(299, 'n') + "=v";
  const TSplitCase cases[] = {
      {"a = b = c", "a", "b = c", true},
      {"abc", "abc", "", false},
      {" x= ", "x", "", true},
      {"=v", "", "v", true},
      {"", "", "", false},
      {longText, longText.substr(0, 299), "v", true},
  };
  for (const auto& c : cases) {
    // The old contents show that both outputs are overwritten, even where no equals sign is found.
    std::string name = "old", value = "old";
    EXPECT_EQ(SplitNameValue(c.text, name, value), c.found) << c.text;
    EXPECT_EQ(name, c.left) << c.text;
    EXPECT_EQ(value, c.right) << c.text;
  }
}

TEST(SplitAtChar, SplitsAtTheFirstSeparator) {
  // Later separators stay in the right part, and both parts are trimmed: " a , b " gives "a" and
  // "b".
  const TSplitCase cases[] = {
      {"a,b,", "a", "b,", true}, {"x", "x", "", false},
      {"a,", "a", "", true},     {" a , b ", "a", "b", true},
      {",", "", "", true},       {std::string(400, 'q') + ",z", std::string(400, 'q'), "z", true},
  };
  for (const auto& c : cases) {
    std::string left, right;
    EXPECT_EQ(SplitAtChar(c.text, ',', left, right), c.found) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
  }
  std::string left, right;
  // The literal is split because "b" is a hex digit and would otherwise become part of the escape
  // before it.
  EXPECT_TRUE(SplitAtChar("a\xC2\xA7"
                          "b",
                          U'\u00A7', left, right)); // §, a two-byte separator
  EXPECT_EQ(left, "a");
  EXPECT_EQ(right, "b");
}

TEST(SplitNameValueQuoted, EqualsInsideQuotesDoesNotSplit) {
  const TCharSet quotes{'"', '\''};
  // A quoted section may begin inside the name, as in "a'=b'=c". A quote that is never closed
  // protects the rest of the text, so "'a=b" is not split.
  const TSplitCase cases[] = {
      {"'a=b'=c", "'a=b'", "c", true},
      {"x = \"p=q\"", "x", "\"p=q\"", true},
      {"\"a=b\"", "\"a=b\"", "", false},
      {"'a=b", "'a=b", "", false},
      {"a'=b'=c", "a'=b'", "c", true},
      {"'a'x'=b'=c", "'a'x'", "b'=c", true}, // only the first quoted section protects
      {"plain", "plain", "", false},
  };
  for (const auto& c : cases) {
    std::string name, value;
    EXPECT_EQ(SplitNameValueQuoted(c.text, name, value, quotes), c.found) << c.text;
    EXPECT_EQ(name, c.left) << c.text;
    EXPECT_EQ(value, c.right) << c.text;
  }
}

// One call and its expected results. Positions count bytes from 1, next is the position after the
// delimiter, and delimiter is 0 when the text ended first.
struct TTokenCase {
  std::string text;
  int start;
  std::string token;
  char32_t delimiter;
  int next;
};

TEST(ReadToken, ReadsUpToTheNextDelimiter) {
  const TCharSet delimiters{';', U'\u00A7'};
  // Without a delimiter the end of the text stands in for one: "ab;cd" from 4 ends at 6, so next
  // is 7. A start further out gives start + 1, as 9 gives 10, and an empty text gives the start
  // back. A start of 0 reads like 1.
  const TTokenCase cases[] = {
      {"ab;cd", 1, "ab", ';', 4},
      {"ab;cd", 4, "cd", 0, 7},
      {"ab;cd", 3, "", ';', 4},
      {"ab;cd", 6, "", 0, 7},
      {"ab;cd", 9, "", 0, 10},
      {"", 5, "", 0, 5},
      {" a ;", 1, " a ", ';', 5},
      {"a\xC2\xA7"
       "b",
       1, "a", U'\u00A7', 4},                // a two-byte delimiter
      {"\xC4\x9B;x", 1, "\xC4\x9B", ';', 4}, // a character above 255 never delimits
      {"ab;cd", 0, "ab", ';', 4},
  };
  for (const auto& c : cases) {
    // No case expects 'z' or -1, so a call that leaves an output unset is noticed.
    char32_t delimiter = 'z';
    int next = -1;
    EXPECT_EQ(ReadToken(c.text, delimiters, c.start, delimiter, next), c.token) << c.text;
    EXPECT_EQ(delimiter, c.delimiter) << c.text << " from " << c.start;
    EXPECT_EQ(next, c.next) << c.text << " from " << c.start;
  }
}

TEST(ReadToken, ContinuationBytesNeverMatch) {
  // "š" is C5 A1; a set holding the codes 0xA1 and 0xC5 must not split it.
  const TCharSet delimiters{0xA1, 0xC5};
  char32_t delimiter = 'z';
  int next = 0;
  EXPECT_EQ(ReadToken("x\xC5\xA1y", delimiters, 1, delimiter, next), "x\xC5\xA1y");
  EXPECT_EQ(delimiter, 0u);
  // Â (U+00C2, C3 82) is a member of {0xC2} by its code point.
  EXPECT_EQ(ReadToken("x\xC3\x82y", TCharSet{0xC2}, 1, delimiter, next), "x");
  EXPECT_EQ(delimiter, 0xC2u);
  // The delimiter takes bytes 2 and 3, so reading goes on at 4.
  EXPECT_EQ(next, 4);
}

TEST(ReadTrimmedToken, TrimsTheToken) {
  char32_t delimiter = 0;
  int next = 0;
  EXPECT_EQ(ReadTrimmedToken("  a b ,c", TCharSet{','}, 1, delimiter, next), "a b");
  EXPECT_EQ(delimiter, U',');
  // Trimming affects the token alone: the comma is byte 7 of the untrimmed text, so next is 8.
  EXPECT_EQ(next, 8);
}

TEST(ReadQuotedToken, KeepsTheFirstQuotedSectionWhole) {
  const TCharSet delimiters{'=', '(', ')', ','};
  const TCharSet quotes{'"', '\''};
  // In "'a=b'=c" the quotes cover bytes 1 to 5, the delimiter is byte 6 and next is 7. Another
  // kind of quote inside a section does not close it, as in "it's" within double quotes. An
  // unclosed quote runs to the end: "'a,b" has 4 bytes, so next is 6.
  const TTokenCase cases[] = {
      {"'a=b'=c", 1, "'a=b'", '=', 7},    {" \"x,y\" , z", 1, "\"x,y\"", ',', 9},
      {"f('a,b',c)", 3, "'a,b'", ',', 9}, {"'a,b", 1, "'a,b", 0, 6},
      {"'a'b'c,d'", 1, "'a'b'c", ',', 8}, {"\"it's\",x", 1, "\"it's\"", ',', 8},
  };
  for (const auto& c : cases) {
    char32_t delimiter = 'z';
    int next = -1;
    EXPECT_EQ(ReadQuotedToken(c.text, delimiters, quotes, c.start, delimiter, next), c.token)
        << c.text;
    EXPECT_EQ(delimiter, c.delimiter) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

// ---- Paths ----

TEST(Backslashes, AreAddedAndRemovedOnce) {
  // Only a backslash counts as already there, so "a/" still gets one.
  const std::pair<const char*, const char*> include[] = {
      {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"a/", "a/\\"}};
  for (const auto& [path, expected] : include) {
    std::string p = path, q = path;
    EXPECT_EQ(IncludeBackslash(p), expected);
    EXPECT_EQ(p, expected);
    EXPECT_EQ(AppendBackslash(q), expected);
  }
  std::string empty;
  EXPECT_EQ(IncludeBackslash(empty), "\\");
  // An empty path is the exception to changing the argument: the result is a backslash, but the
  // variable stays empty.
  EXPECT_EQ(empty, "");

  // One backslash goes per call, so two at the end leave one.
  const std::pair<const char*, const char*> remove[] = {
      {"a\\", "a"}, {"a\\\\", "a\\"}, {"a", "a"}, {"", ""}, {"\\", ""}};
  for (const auto& [path, expected] : remove) {
    std::string p = path;
    EXPECT_EQ(RemoveBackslash(p), expected);
    EXPECT_EQ(p, expected);
  }
}

TEST(FileNameParts, SplitAtEitherSeparatorOrADrive) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
  };
  // The path keeps its last separator or the drive colon, so path and file joined give the name
  // again. The extension starts at the last dot of the file part and includes it: "a.tar.gz" gives
  // ".gz", and the dot in "dir.x" does not count.
  const Case cases[] = {
      {"C:\\Data\\porost.shp", "C:\\Data\\", "porost.shp", ".shp"},
      {"/srv/data/a.tar.gz", "/srv/data/", "a.tar.gz", ".gz"},
      {"C:a.txt", "C:", "a.txt", ".txt"},
      {"name.", "", "name.", "."},
      {"dir.x\\noext", "dir.x\\", "noext", ""},
      {"folder/", "folder/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\x.dat", ".txt"), "C:\\a.b\\x.txt");
  // With no extension to replace the new one is appended, and the dot in the folder "a.b" is left
  // alone.
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\x", ".txt"), "C:\\a.b\\x.txt");
  EXPECT_EQ(ChangeFileExt("x.dat", ""), "x");
}

TEST(IncludePathDelimiter, FollowsTheKindOfPath) {
  // A path rooted at "/" gets a slash and a drive path a backslash. An empty folder stays empty,
  // unlike with IncludeBackslash, so it does not turn into a root.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Data", "C:\\Data\\"},
      {"C:\\Data\\", "C:\\Data\\"},
      {"/srv/data", "/srv/data/"},
      {"/srv/data/", "/srv/data/"},
      {"C:", "C:\\"},
      {"", ""},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(IncludePathDelimiter(folder), expected);
}

TEST(IsPathRelative, KnowsDrivesNetworkAndRootedPaths) {
  // One leading backslash still counts as relative, while two mean a network path and a leading
  // slash a rooted one. A colon in second place is enough for a drive, so "a:b" is not relative.
  const std::pair<const char*, bool> cases[] = {
      {"Etc\\a.txt", true}, {"\\Etc\\a.txt", true}, {"", true},
      {"C:\\x", false},     {"a:b", false},         {"\\\\server\\share", false},
      {"/home/x", false},   {"./x", true},          {"..\\x", true},
  };
  for (const auto& [path, relative] : cases) EXPECT_EQ(IsPathRelative(path), relative) << path;
}

TEST(ProgramDir, IsTheFolderOfTheRunningProgram) {
  std::string dir = GetProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  // The closing slash lets callers append a file name directly, as the fallback to this folder
  // does.
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(GetWindowsDir(), "");
}

class ExpandPathTest : public ::testing::Test {
protected:
  // The root folder is shared by the whole program, so it is reset for the tests that follow.
  void TearDown() override { SetRootFolder(""); }
};

TEST_F(ExpandPathTest, ResolvesRelativePathsAgainstTheRootFolder) {
  const char* root[] = {"C:\\Kuv", "C:\\Kuv\\", "/opt/kuv", "/opt/kuv/"};
  // base[i] is root[i] with its delimiter. RootFolder gives the text back as it was set, and the
  // delimiter is added only when a path is expanded.
  const char* base[] = {"C:\\Kuv\\", "C:\\Kuv\\", "/opt/kuv/", "/opt/kuv/"};
  for (int i = 0; i < 4; ++i) {
    SetRootFolder(root[i]);
    EXPECT_EQ(RootFolder(), root[i]);
    EXPECT_EQ(ExpandProgramPath(""), base[i]);
    EXPECT_EQ(ExpandProgramPath("Etc\\a.txt"), std::string(base[i]) + "Etc\\a.txt");
    // The relative part is appended unchanged, so its leading backslash follows the delimiter of
    // the base, and under "/opt/kuv/" its backslashes are not turned into slashes.
    EXPECT_EQ(ExpandProgramPath("\\Etc\\a.txt"), std::string(base[i]) + "\\Etc\\a.txt");
    EXPECT_EQ(ExpandProgramPath("D:\\data\\a.txt"), "D:\\data\\a.txt");
    EXPECT_EQ(ExpandProgramPath("\\\\server\\share\\a"), "\\\\server\\share\\a");
    EXPECT_EQ(ExpandProgramPath("/srv/a.txt"), "/srv/a.txt");
  }
}

TEST_F(ExpandPathTest, EmptyRootFolderFallsBackToTheProgramDir) {
  SetRootFolder("");
  EXPECT_EQ(ExpandProgramPath("Etc\\a.txt"), GetProgramDir() + "Etc\\a.txt");
  EXPECT_EQ(ExpandProgramPath(""), GetProgramDir());
}

TEST_F(ExpandPathTest, RelativePathUsesTheGivenBase) {
  // This root differs from every base below, so a result shows which of the two was used. The root
  // serves only when the base is empty, and a path with its own drive ignores both.
  SetRootFolder("R:\\root");
  EXPECT_EQ(ExpandRelativePath("C:\\base", "x.txt"), "C:\\base\\x.txt");
  EXPECT_EQ(ExpandRelativePath("C:\\base\\", "x.txt"), "C:\\base\\x.txt");
  EXPECT_EQ(ExpandRelativePath("/base/", "x.txt"), "/base/x.txt");
  EXPECT_EQ(ExpandRelativePath("C:\\base", ""), "C:\\base\\");
  EXPECT_EQ(ExpandRelativePath("C:\\base", "E:\\x.txt"), "E:\\x.txt");
  EXPECT_EQ(ExpandRelativePath("", "x.txt"), "R:\\root\\x.txt");
}

} // namespace
} // namespace kuv
