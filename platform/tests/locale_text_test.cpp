// Tests of locale-aware and ASCII text comparison and upper-casing.
#include "platform/locale_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/regional_settings.h"

namespace kuv {
namespace {

// Checks comparison and upper-casing that follow the process-wide locale, along with the ASCII
// versions that leave other bytes alone. The state the tests share is the regional settings, so
// the fixture puts default-constructed settings in place before and after each test, and a locale
// switched by useLocale does not reach the next one. The Czech tests call no useLocale first, so
// they rely on the default settings giving Czech collation.
class LocaleTextTest : public ::testing::Test {
protected:
  void SetUp() override { SetRegionalSettings(TRegionalSettings{}); }
  void TearDown() override { SetRegionalSettings(TRegionalSettings{}); }

  static void useLocale(const char* locale) {
    TRegionalSettings s;
    s.Locale = locale;
    SetRegionalSettings(s);
  }
};

// Reduces a result to -1, 0 or 1, because the tests rely on its sign and not its size: sign(-7) is
// 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

struct TOrderCase {
  const char* a;
  const char* b;
  int expected;
};

TEST_F(LocaleTextTest, CzechCollationOrdersWithoutRegardToCase) {
  // In Czech "ch" is one letter between h and i, so even "hz" comes before "ch"; likewise "č"
  // follows every word in c, here "cz".
  const TOrderCase cases[] = {
      {"c", "č", -1},  {"č", "d", -1},          {"cz", "č", -1},     {"h", "ch", -1},
      {"ch", "i", -1}, {"hz", "ch", -1},        {"r", "ř", -1},      {"rybník", "řeka", -1},
      {"a", "á", -1},  {"vrstva", "Vrstva", 0}, {"ČÁRA", "čára", 0}, {"Chata", "CHATA", 0},
      {"", "a", -1},   {"abc", "abc", 0},       {"z", "ž", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(LocaleCompareText(c.a, c.b)), c.expected) << c.a << " : " << c.b;
    // The swapped pair must give the opposite sign, a property std::sort depends on.
    EXPECT_EQ(sign(LocaleCompareText(c.b, c.a)), -c.expected) << c.b << " : " << c.a;
  }
}

TEST_F(LocaleTextTest, SortsCzechWordsInDictionaryOrder) {
  std::vector<std::string> words = {"ich",  "Chata", "hrad", "dům",    "čáp", "cesta",
                                    "Žďár", "zámek", "řeka", "rybník", "šíp", "sova"};
  // No two of these words compare equal, so the sorted order is unique although std::sort is not
  // stable.
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return LocaleCompareText(a, b) < 0; });
  EXPECT_EQ(words, (std::vector<std::string>{"cesta", "čáp", "dům", "hrad", "Chata", "ich",
                                             "rybník", "řeka", "sova", "šíp", "zámek", "Žďár"}));
}

TEST_F(LocaleTextTest, SwitchingToEnglishChangesTheOrder) {
  EXPECT_GT(LocaleCompareText("ch", "h"), 0);
  EXPECT_GT(LocaleCompareText("ča", "cb"), 0); // č is a letter of its own in Czech
  useLocale("en_US");
  EXPECT_LT(LocaleCompareText("ch", "h"), 0);
  EXPECT_LT(LocaleCompareText("ča", "cb"), 0); // and c with an accent in English
  // Going back within one test shows that a comparison follows the current settings and not those
  // of an earlier call.
  useLocale("cs_CZ");
  EXPECT_GT(LocaleCompareText("ch", "h"), 0);
}

TEST_F(LocaleTextTest, CollatorsOfSeveralThreadsAgree) {
  // Threads only count mismatches here; the one expectation runs after all are joined, which also
  // keeps the captured reference valid.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 500; ++i) {
        if (LocaleCompareText("h", "ch") >= 0) ++wrong;
        if (LocaleCompareText("Čáp", "čÁP") != 0) ++wrong;
        if (LocaleCompareText("č", "c") <= 0) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LocaleTextTest, UpperCasesByTheLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"část", "ČÁST"},   {"žluťoučký kůň úpěl ďábelské ódy", "ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY"},
      {"ĺľŕôä", "ĹĽŔÔÄ"}, {"vrstva_1", "VRSTVA_1"},
      {"", ""},           {"straße", "STRASSE"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LocaleUpperCase(in), out) << in;
}

TEST_F(LocaleTextTest, TurkishLocaleUpperCasesDottedI) {
  useLocale("tr_TR");
  // The ı and ş make this text non-ASCII, so the Turkish rule also reaches its plain i, which
  // becomes İ.
  EXPECT_EQ(LocaleUpperCase("iı ş"), "İI Ş");
  EXPECT_EQ(LocaleUpperCase("i"), "I"); // ASCII input takes the plain ASCII path
}

TEST_F(LocaleTextTest, SameTextComparesUpperCasedTexts) {
  // Here expected is a flag, 1 for same and 0 for different. "ß" equals "ss" because both
  // upper-case to "SS", while accents still count.
  const TOrderCase cases[] = {
      {"vrstva", "Vrstva", 1}, {"Čára", "čárA", 1}, {"ŽĎÁR", "žďár", 1}, {"abc", "ABC", 1},
      {"čára", "cara", 0},     {"a", "á", 0},       {"ab", "abc", 0},    {"ß", "ss", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleSameText(c.a, c.b), c.expected == 1) << c.a;
}

TEST_F(LocaleTextTest, AsciiFoldingLeavesOtherBytesAlone) {
  EXPECT_EQ(AsciiUpperCase("čast_a1z"), "čAST_A1Z");
  EXPECT_TRUE(AsciiSameText("Vrstva", "vRSTVA"));
  // The x and X would match, but Č and č differ in their UTF-8 bytes, which ASCII folding does not
  // touch.
  EXPECT_FALSE(AsciiSameText("Čx", "čX"));
  EXPECT_FALSE(AsciiSameText("a", "ab"));
  EXPECT_TRUE(AsciiSameText("", ""));
}

TEST_F(LocaleTextTest, AsciiCompareFoldsToUpperCaseAndComparesUnsignedBytes) {
  const TOrderCase cases[] = {
      {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"ab", "abc", -1},
      {"", "", 0},       {"a", "_", -1}, // "A" (0x41) is below "_" (0x5F)
      {"\xC3", "z", 1},                  // a high byte sorts after ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(AsciiCompareText(c.a, c.b)), c.expected) << c.a << " : " << c.b;
    EXPECT_EQ(sign(AsciiCompareText(c.b, c.a)), -c.expected) << c.b << " : " << c.a;
  }
}

} // namespace
} // namespace kuv
