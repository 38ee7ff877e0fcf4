// Tests of ini files with the Windows profile semantics.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <unistd.h>

#include "platform/regional_settings.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using TLines = std::vector<std::string>;

// Checks reading and rewriting of ini files on real files, each test in a folder of its own. SetUp
// empties the folder and resets the regional settings, which are shared by the process; TearDown
// resets them again because a test may change them. SetUp does not create the file at path, so a
// test that skips writeFile starts without one. Usually a test writes raw bytes, acts through a
// TIniFile and compares either its answers or the bytes from readFile, which shows that writes
// reach the disk at once.
class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetRegionalSettings(TRegionalSettings{});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    folder =
        fs::temp_directory_path() / ("kuv_ini_" + std::to_string(getpid()) + "_" + info->name());
    // Clears what an interrupted run with the same id and name may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "Set.ini").string();
  }
  void TearDown() override {
    fs::remove_all(folder);
    SetRegionalSettings(TRegionalSettings{});
  }

  // Binary mode and a std::string keep line ends and zero bytes as given, which the UTF-16 texts
  // need.
  void writeFile(const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::string readFile() {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path folder;
  std::string path;
};

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  // The bytes are Windows-1250 for "Čísla" and "Žluť", so the lookups below also fold the case of
  // letters outside ASCII. Blanks around key and value do not count.
  writeFile("[Main]\r\n  Language =  cz  \r\n[\xC8\xEDsla]\r\n\x8Elu\x9D=1\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("MAIN", "language", "en"), "cz");
  EXPECT_EQ(ini.ReadString("main", "LANGUAGE", "en"), "cz");
  EXPECT_EQ(ini.ReadString("čísla", "ŽLUŤ", ""), "1");
}

TEST_F(IniFileTest, ValueIsEverythingAfterTheFirstEqualsTrimmed) {
  writeFile("[S]\r\n"
            "a=b=c\r\n"
            "empty=\r\n"
            "quoted=\"x y\"\r\n"
            "tabs=\t 1 2 \t\r\n"
            "; commented=1\r\n"
            "noequals\r\n");
  TIniFile ini(path);
  // The default "?" tells a key that is absent from one that is empty: "empty" reads as an empty
  // text, while the comment and the line without an equals sign are no keys at all. Quotes stay
  // part of the value.
  const std::pair<const char*, const char*> cases[] = {
      {"a", "b=c"},         {"empty", ""},     {"quoted", "\"x y\""}, {"tabs", "1 2"},
      {"; commented", "?"}, {"noequals", "?"}, {"missing", "?"},
  };
  for (const auto& [key, value] : cases) EXPECT_EQ(ini.ReadString("S", key, "?"), value) << key;
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndTheFirstWriteCreatesIt) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Main", "Language", "en"), "en");
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_FALSE(ini.SectionExists("Main"));
  // Removing something from a file that does not exist must not create it; only the write further
  // down does.
  ini.DeleteKey("Main", "Language");
  ini.EraseSection("Main");
  EXPECT_FALSE(fs::exists(path));
  ini.WriteString("Main", "Language", "cz");
  EXPECT_EQ(readFile(), "[Main]\r\nLanguage=cz\r\n");
  EXPECT_EQ(ini.ReadString("main", "language", "en"), "cz");
}

TEST_F(IniFileTest, RewriteKeepsCommentsKeySpellingAndOtherLines) {
  // The input has bare LF line ends and a spaced, indented key. The rewrite turns every line end
  // into CR LF and closes up the changed line, but keeps the spelling LANGUAGE although the call
  // says "language".
  writeFile("; settings\n[Main]\n; the language\n  LANGUAGE = cz\nnoise line\n\n[Other]\nx=1\n");
  TIniFile ini(path);
  ini.WriteString("main", "language", "en");
  EXPECT_EQ(readFile(), "; settings\r\n[Main]\r\n; the language\r\nLANGUAGE=en\r\nnoise line\r\n"
                        "\r\n[Other]\r\nx=1\r\n");
}

TEST_F(IniFileTest, NewKeyGoesAfterTheSectionsLastLineAndNewSectionAtTheEnd) {
  writeFile("[A]\r\nx=1\r\n; end of A\r\n\r\n[B]\r\ny=2\r\n");
  TIniFile ini(path);
  // The new key goes below the comment, the last line of [A] that is not blank, so the blank line
  // still separates it from [B]. A new section is added without a blank line before it.
  ini.WriteString("a", "z", "3");
  ini.WriteString("C", "w", "4");
  ini.WriteString("B", "v", "5");
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\n; end of A\r\nz=3\r\n\r\n[B]\r\ny=2\r\nv=5\r\n"
                        "[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, FileWithoutBomIsReadAndWrittenAsWindows1250) {
  writeFile("[Obec]\r\nN\xE1zev=\x8Akoda\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Obec", "Název", ""), "Škoda");
  // Ž, ď and á have Windows-1250 bytes, 8E, EF and E1, but 漢 has none and is stored as a question
  // mark.
  ini.WriteString("Obec", "Název", "Žďár 漢");
  EXPECT_EQ(readFile(), "[Obec]\r\nN\xE1zev=\x8E\xEF\xE1r ?\r\n");
}

TEST_F(IniFileTest, FileWithBomKeepsItsEncodingOnRewrite) {
  writeFile("\xEF\xBB\xBF[S]\r\nk=\xE6\xBC\xA2\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "漢");
  ini.WriteString("S", "č", "ž");
  EXPECT_EQ(readFile(), "\xEF\xBB\xBF[S]\r\nk=\xE6\xBC\xA2\r\n\xC4\x8D=\xC5\xBE\r\n");

  // UTF-16 with the low byte first: 漢 is U+6F22 and stands as 22 6F. The s suffix is needed
  // because a plain literal would end at its first zero byte. The same TIniFile must notice that
  // the encoding under it has changed.
  writeFile("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x22\x6F\r\0\n\0"s);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "\xE6\xBC\xA2");
  ini.WriteString("S", "k", "a");
  EXPECT_EQ(readFile(), "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0a\0\r\0\n\0"s);
}

TEST_F(IniFileTest, ReadsIntegersAsWindowsDoes) {
  // Hexadecimal may start with $, 0x or x and fills 32 bits, so $FFFFFFFF is -1. A decimal number
  // outside the int range, such as 2147483648, gives the default and does not wrap. A number
  // followed by other characters is rejected as a whole.
  const std::pair<const char*, int> cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+5", 5},
      {"$1F", 31},
      {"0x10", 16},
      {"x1F", 31},
      {"$FFFFFFFF", -1},
      {"-2147483648", -2147483648},
      {"abc", -99},
      {"12abc", -99},
      {"99999999999", -99},
      {"", -99},
      {"1.5", -99},
      {"$", -99},
      {"2147483648", -99},
  };
  std::string text = "[N]\r\n";
  // Numbered keys k0, k1 and so on tie each line of the file to its case.
  for (size_t i = 0; i < std::size(cases); ++i)
    text += "k" + std::to_string(i) + "=" + cases[i].first + "\r\n";
  writeFile(text);
  TIniFile ini(path);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), -99), cases[i].second)
        << cases[i].first;
  EXPECT_EQ(ini.ReadInteger("N", "missing", 42), 42);
  ini.WriteInteger("N", "w", -123);
  EXPECT_EQ(ini.ReadString("N", "w", ""), "-123");
}

TEST_F(IniFileTest, ReadsBooleansAsIntegers) {
  writeFile("[B]\r\nzero=0\r\none=1\r\nfive=5\r\nword=yes\r\n");
  TIniFile ini(path);
  EXPECT_FALSE(ini.ReadBool("B", "zero", true));
  EXPECT_TRUE(ini.ReadBool("B", "one", false));
  EXPECT_TRUE(ini.ReadBool("B", "five", false));
  // "yes" is no integer, so the default decides; asking with both defaults proves that the word
  // itself is not read as true.
  EXPECT_TRUE(ini.ReadBool("B", "word", true));
  EXPECT_FALSE(ini.ReadBool("B", "word", false));
  EXPECT_TRUE(ini.ReadBool("B", "missing", true));
  ini.WriteBool("B", "t", true);
  ini.WriteBool("B", "f", false);
  EXPECT_EQ(ini.ReadString("B", "t", ""), "1");
  EXPECT_EQ(ini.ReadString("B", "f", ""), "0");
}

TEST_F(IniFileTest, ReadsFloatsWithEitherSeparator) {
  writeFile("[F]\r\ndot=1.5\r\ncomma=1,5\r\nexp=-2.25e3\r\nword=abc\r\nboth=1.234,5\r\nempty=\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadFloat("F", "dot", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("F", "comma", 0), 1.5);
  EXPECT_EQ(ini.ReadFloat("F", "exp", 0), -2250.0);
  EXPECT_EQ(ini.ReadFloat("F", "word", 7), 7.0);
  // A value with both separators is not taken as a grouped number; the default comes back, and not
  // the 1.234 in front of the comma.
  EXPECT_EQ(ini.ReadFloat("F", "both", 7), 7.0);
  EXPECT_EQ(ini.ReadFloat("F", "empty", 7), 7.0);
  EXPECT_EQ(ini.ReadFloat("F", "missing", 7), 7.0);
}

TEST_F(IniFileTest, WritesFloatsWithTheRegionalSeparator) {
  // At most 15 significant digits are written, so 1/3 ends after fifteen threes. The plain form
  // reaches up to 999999999999999, and 1E15 already takes an exponent, as does 0.00001 at the
  // small end. The comma comes from the default regional settings.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0,1"},
      {100, "100"},
      {-0.5, "-0,5"},
      {123456.789, "123456,789"},
      {0.00001, "1E-5"},
      {0.0000015, "1,5E-6"},
      {1.5e-7, "1,5E-7"},
      {1e20, "1E20"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {1.0 / 3, "0,333333333333333"},
      {0, "0"},
      {-1e-300, "-1E-300"},
  };
  TIniFile ini(path);
  for (const auto& [value, text] : cases) {
    ini.WriteFloat("F", "v", value);
    EXPECT_EQ(ini.ReadString("F", "v", ""), text);
    // Fifteen digits do not always restore the exact double, so the tolerance is relative: for 1/3
    // the error is about 3.3E-16 against an allowed 3.3E-15. For zero it is zero, so that value
    // must match exactly.
    EXPECT_NEAR(ini.ReadFloat("F", "v", -1), value, std::abs(value) * 1e-14) << text;
  }
  TRegionalSettings english;
  english.DecimalSeparator = '.';
  english.Locale = "en_US";
  // The TIniFile made earlier must use the new separator, so it is looked up at the time of
  // writing.
  SetRegionalSettings(english);
  ini.WriteFloat("F", "v", 2.5);
  EXPECT_EQ(ini.ReadString("F", "v", ""), "2.5");
}

TEST_F(IniFileTest, InfinitiesAndNanReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  TIniFile ini(path);
  for (double value : {inf, -inf}) {
    ini.WriteFloat("F", "v", value);
    EXPECT_EQ(ini.ReadFloat("F", "v", 0), value) << ini.ReadString("F", "v", "");
  }
  ini.WriteFloat("F", "v", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(ini.ReadString("F", "v", ""), "NAN");
  // NaN is unequal even to itself, so an equality check would fail here.
  EXPECT_TRUE(std::isnan(ini.ReadFloat("F", "v", 0)));
}

TEST_F(IniFileTest, SectionExistsOnlyWithKeys) {
  // A key with an empty value is enough for a section to exist; a comment is not.
  writeFile("[Empty]\r\n; just a comment\r\n[Full]\r\nk=\r\n");
  TIniFile ini(path);
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("full"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("FULL", "K"));
  EXPECT_FALSE(ini.ValueExists("Full", "other"));
  EXPECT_FALSE(ini.ValueExists("Empty", "; just a comment"));
}

TEST_F(IniFileTest, ListsKeysSectionsAndValuesInFileOrder) {
  // The line "top=0" stands before the first header and belongs to no section, so even an empty
  // section name does not find it. The list of sections keeps both "A" and "a", and the list of
  // keys keeps both "B" and "b".
  writeFile("top=0\r\n[A]\r\nB=2\r\n;c=3\r\nnoise\r\nA=1\r\nb=9\r\n[Z]\r\n[a]\r\nq=5\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(), (TLines{"A", "Z", "a"}));
  EXPECT_EQ(ini.ReadSection("a"), (TLines{"B", "A", "b"}));
  // A key written twice reads as its first value; the second section named
  // "a" is shadowed by the first.
  EXPECT_EQ(ini.ReadSectionValues("A"), (TLines{"B=2", "A=1", "b=2"}));
  EXPECT_TRUE(ini.ReadSection("Z").empty());
  EXPECT_TRUE(ini.ReadSection("missing").empty());
  EXPECT_EQ(ini.ReadString("", "top", "none"), "none");
}

TEST_F(IniFileTest, EraseSectionRemovesItsHeaderAndLines) {
  // A section runs from its header to the next one. The comment "; about A" therefore belongs to
  // [A] and stays, although it stands directly above the erased [B].
  writeFile("[A]\r\nx=1\r\n; about A\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
  TIniFile ini(path);
  ini.EraseSection("b");
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\n; about A\r\n[C]\r\nz=3\r\n");
  ini.EraseSection("c");
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\n; about A\r\n");
  ini.EraseSection("missing");
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\n; about A\r\n");
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatLine) {
  // The key x is in both sections, so a deletion that ignored the section name would show in [B].
  writeFile("[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n");
  TIniFile ini(path);
  ini.DeleteKey("a", "X");
  EXPECT_EQ(readFile(), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
  ini.DeleteKey("A", "missing");
  EXPECT_EQ(readFile(), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n");
}

TEST_F(IniFileTest, SectionReadOnceAnswersAsTheFileDid) {
  writeFile("\xEF\xBB\xBF; comment\r\n[Other]\r\nLeft=9\r\n[\xC3\x8C\xC3\xADsla]\r\n"
            "  Left =  12  \r\nleft=13\r\nEmpty=\r\nHex=$1F\r\nWord=abc\r\n"
            "\xC5\xBDlu\xC5\xA5=1\r\n[\xC4\x8C\xC3\xADSLA]\r\nTop=5\r\n");
  TIniFile file(path);
  const std::string section = "\xC4\x9B\xC3\xADsla"; // "ěísla" against the file's "Ìísla"
  for (const std::string& name :
       {"\xC3\x8C\xC3\xADsla"s, "\xC3\xAC\xC3\x8DSLA"s, "Other"s, "Missing"s, section}) {
    // TIniSection is compared with TIniFile, which serves as the reference: repeated keys,
    // repeated spellings of a name, missing keys and a missing section must give the same answers
    // both ways.
    const TIniSection ini(file, name);
    for (const char* key :
         {"LEFT", "left", "Empty", "Hex", "Word", "\xC5\xBELU\xC5\xA4", "Top", "None"}) {
      SCOPED_TRACE(name + " " + key);
      EXPECT_EQ(ini.ReadString(key, "dflt"), file.ReadString(name, key, "dflt"));
      EXPECT_EQ(ini.ReadInteger(key, -7), file.ReadInteger(name, key, -7));
    }
  }
  // What the file says afterwards is not seen.
  const TIniSection before(file, "Other");
  file.WriteInteger("Other", "Left", 10);
  EXPECT_EQ(before.ReadInteger("Left", 0), 9);
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  TIniFile first(path), second(path);
  first.WriteString("S", "a", "1");
  // The second object was made before the file existed and is not told of the write, so neither
  // object may answer from an earlier read.
  EXPECT_EQ(second.ReadString("S", "a", ""), "1");
  second.WriteString("S", "a", "2");
  EXPECT_EQ(first.ReadString("S", "a", ""), "2");
}

TEST_F(IniFileTest, WriteKeepsTheFilesPermissions) {
  writeFile("[S]\r\nk=1\r\n");
  // Owner-only access is narrower than the usual mode of a new file, so a write that replaced the
  // file without carrying its mode over would show.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  TIniFile(path).WriteString("S", "k", "2");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, FailedWriteThrowsAndLeavesNothingBehind) {
  // The parent folder does not exist, and a write must fail instead of creating it.
  TIniFile inMissingFolder((folder / "no" / "Set.ini").string());
  EXPECT_THROW(inMissingFolder.WriteString("S", "k", "v"), std::runtime_error);

  // A folder where the file should be: it cannot be read, so it is not
  // replaced by a file holding only the new key.
  fs::create_directory(path);
  TIniFile ini(path);
  try {
    ini.WriteString("S", "k", "v");
    // Reached only if the write did not throw; without it the test would pass in that case.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), "Unable to write to " + path);
  }
  EXPECT_TRUE(fs::is_directory(path));
  // The one entry is the folder at path itself, so the failed write left no temporary file next to
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
} // namespace kuv
