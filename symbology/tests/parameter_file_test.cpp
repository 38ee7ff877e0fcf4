// The keyword definition file reader: classifying lines and converting values.
#include "symbology/parameter_file.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Writes small definition files and runs TCteniParametru over them, to check how lines are
// classified, decoded, cut and converted. DejRadek delivers one line a call and the reader keeps
// the value of the last parameter line; the conversions work on that kept value, so the lines must
// be read before anything is converted. Files are written in binary, so that line ends and
// code-page bytes reach the reader exactly as given. The unnamed stream is closed at the end of
// its statement, so the file is complete when the path is returned.
std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct TLine {
  bool parametr, info, last;
  std::string name, value;
};

// The call that reports the last line also delivers it, so the line is stored before the loop
// ends. The limit of 100 stops a reader that never reports a last line.
std::vector<TLine> readAll(TCteniParametru& reader) {
  std::vector<TLine> lines;
  bool last = false;
  while (!last && lines.size() < 100) {
    TLine l;
    reader.DejRadek(l.parametr, l.info, l.last, l.name, l.value);
    last = l.last;
    lines.push_back(l);
  }
  return lines;
}

TEST(ParameterFileTest, LinesAreClassified) {
  // Names are set in upper case and lose the spaces around them, but not a tab; a parameter's
  // value keeps its case and anything after a semicolon. A header loses its first and its last
  // bracket, so "[Vrstva[a]b]" gives "VRSTVA[A]B", and it may lack the closing one. Text without
  // "=" is a name with an empty value, and "=7" is a parameter with an empty name.
  const struct {
    const char* line;
    bool parametr, info;
    const char* name;
    const char* value;
  } cases[] = {
      {"  sirka = 0.25 ", true, false, "SIRKA", "0.25"},
      {"Nazev=Louka Mokra", true, false, "NAZEV", "Louka Mokra"},
      {"KOD = 12 ; hranice", true, false, "KOD", "12 ; hranice"},
      {"[end]", false, true, "", "END"},
      {"[ srafa ", false, true, "", "SRAFA"},
      {"[Vrstva[a]b]", false, true, "", "VRSTVA[A]B"},
      {"X", true, false, "X", ""},
      {"\tKOD=1", true, false, "\tKOD", "1"},
      {"; komentář", false, false, "", ""},
      {"   ", false, false, "", ""},
      {"=7", true, false, "", "7"},
  };
  for (const auto& c : cases) {
    bool ok = false;
    TCteniParametru reader(writeFile("line.txt", std::string(c.line) + "\r\n"), ok);
    ASSERT_TRUE(ok) << c.line;
    const auto lines = readAll(reader);
    // The line end after the text does not start another line: one line comes back, and it is
    // already the last.
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_TRUE(lines[0].last);
    EXPECT_EQ(lines[0].parametr, c.parametr) << c.line;
    EXPECT_EQ(lines[0].info, c.info) << c.line;
    EXPECT_EQ(lines[0].name, c.name) << c.line;
    EXPECT_EQ(lines[0].value, c.value) << c.line;
  }
}

TEST(ParameterFileTest, FileIsReadAsWindows1250) {
  bool ok = false;
  // The letter a is written as \x61 because a hex escape takes every hex digit that follows, so
  // "\xe8a" would be read as one number.
  TCteniParametru reader(writeFile("cp.txt", "NAZEV=\xe8\x61s\x9d\r\n"), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(readAll(reader)[0].value, "časť");
}

TEST(ParameterFileTest, ValueIsCutTo250CharactersBeforeTrimming) {
  std::string value(249, 'a');
  // 249 letters and the space make up the 250 characters kept, and trimming then drops the space.
  // Trimming first would change nothing, and the cut would leave the space at the end.
  value += " " + std::string(50, 'b');
  bool ok = false;
  TCteniParametru reader(writeFile("long.txt", "NAZEV=" + value), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(readAll(reader)[0].value, std::string(249, 'a'));
}

TEST(ParameterFileTest, LastLineIsReportedOnItsOwnCall) {
  bool ok = false;
  TCteniParametru reader(writeFile("three.txt", "[PLOSNAZNACKA]\nKOD=5\n[END]"), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(reader.GetCisloRadku(), 1);
  const auto lines = readAll(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].last);
  EXPECT_FALSE(lines[1].last);
  EXPECT_TRUE(lines[2].last);
  // The counter stands at 1 before anything is read and goes up with each line, so three lines
  // leave it at 4.
  EXPECT_EQ(reader.GetCisloRadku(), 4);
  // A comment keeps the value of the line before it.
  bool ok2 = false;
  TCteniParametru commented(writeFile("comment.txt", "KOD=5\n;x\n"), ok2);
  readAll(commented);
  EXPECT_EQ(commented.GetHodnota(), "5");
}

TEST(ParameterFileTest, MissingOrEmptyFileIsNotOk) {
  for (const std::string& name :
       {std::string(), ::testing::TempDir() + "no-such-file.txt", writeFile("empty.txt", "")}) {
    // Starts as true, so the test fails if the constructor leaves the flag alone for any of the
    // three names.
    bool ok = true;
    TCteniParametru reader(name, ok);
    EXPECT_FALSE(ok) << name;
    EXPECT_FALSE(reader.GetSouborOK()) << name;
  }
  bool ok = true;
  TCteniParametru unopened("", ok);
  // Without a file the reader reports a parameter error before any conversion was tried, and
  // reading a line throws instead of giving an empty one.
  EXPECT_TRUE(unopened.BylaChybaParametru());
  bool p, i, l;
  std::string n, v;
  EXPECT_THROW(unopened.DejRadek(p, i, l, n, v), ENelpa);
}

TEST(ParameterFileTest, ValuesConvert) {
  // A number is looked for inside the text and ends at the first character that cannot continue
  // it: "x = -7" gives -7, "2,5" gives 2 and "1e5" gives 1. Text without digits gives 0 and sets
  // the error. The boolean has its own rule: "ano" and "Y" are true although they are no numbers,
  // while "2,5" is false.
  const struct {
    const char* value;
    bool boolean;
    int32_t integer;
    double real;
    bool error;
  } cases[] = {
      {"12 ; komentář", true, 12, 12, false},
      {"ano", true, 0, 0, true},
      {"ne", false, 0, 0, true},
      {"", false, 0, 0, true},
      {"Y", true, 0, 0, true},
      {"-0.25", false, 0, -0.25, false},
      {"2,5", false, 2, 2, false},
      {"x = -7", false, -7, -7, false},
      {"1e5", true, 1, 1, false},
  };
  for (const auto& c : cases) {
    bool ok = false;
    TCteniParametru reader(writeFile("value.txt", std::string("P=") + c.value), ok);
    ASSERT_TRUE(ok);
    readAll(reader);
    EXPECT_EQ(reader.DejBooleanParametr(), c.boolean) << c.value;
    EXPECT_DOUBLE_EQ(reader.DejExtendedParametr(), c.real) << c.value;
    // The flag is read right after each conversion; the real and the integer one have to agree on
    // whether the text held a number.
    EXPECT_EQ(reader.BylaChybaParametru(), c.error) << c.value;
    EXPECT_DOUBLE_EQ(reader.DejRealParametr(), c.real) << c.value;
    if (c.value != std::string("-0.25")) {
      EXPECT_EQ(reader.DejLongIntParametr(), c.integer) << c.value;
      EXPECT_EQ(reader.BylaChybaParametru(), c.error) << c.value;
    }
  }
}

TEST(ParameterFileTest, NumberBeyondTheRealIsUnreadable) {
  bool ok = false;
  // A 1 with 400 zeros is 1e400, beyond the largest double of about 1.8e308. The reader has to
  // answer 0 with the error set, not infinity.
  TCteniParametru reader(writeFile("huge.txt", "P=1" + std::string(400, '0')), ok);
  readAll(reader);
  EXPECT_EQ(reader.DejRealParametr(), 0);
  EXPECT_TRUE(reader.BylaChybaParametru());
}

} // namespace
} // namespace kuv
