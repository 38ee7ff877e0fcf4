// The ini file class of the options: tolerant floats and whole-section writes.
#include "shell/real_ini_file.h"

#include "shell/tests/main_tool_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

using RealIniFile = test::MainToolTest;

TEST_F(RealIniFile, ReadDoubleTakesAPointOrOneCommaElseTheDefault) {
  writeFile("a.ini", "[N]\r\na=3,75\r\nb=1,5,2\r\nc=\r\nd=abc\r\ne=2.5\r\nf= -7 \r\ng=,5\r\n"
                     "h=1e3\r\ni=nan\r\n");
  TRealIniFile ini((folder / "a.ini").string());
  const struct {
    const char* key;
    double value;
  } cases[] = {{"a", 3.75}, {"b", -1},  {"c", -1},   {"d", -1}, {"e", 2.5},
               {"f", -7},   {"g", 0.5}, {"h", 1000}, {"i", -1}, {"missing", -1}};
  // A single comma counts as the decimal point: "3,75" gives 3.75 and ",5" gives 0.5. Two commas,
  // an empty value, "abc" and "nan" all give the default -1.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadDouble("N", c.key, -1), c.value) << c.key;
  ini.WriteDouble("N", "w", 2.5);
  EXPECT_EQ(ini.ReadString("N", "w", ""), "2,5");
  EXPECT_EQ(ini.ReadDouble("N", "w", 0), 2.5);
}

TEST_F(RealIniFile, WriteSectionReplacesTheSectionLineByLine) {
  writeFile("b.ini", "[S]\r\nold=1\r\n[T]\r\nkeep=1\r\n");
  TRealIniFile ini((folder / "b.ini").string());
  // Names and values are trimmed and split at the first "=", so b keeps "x=y". An item without "="
  // gets an empty value, one without a name is dropped, and the former key goes.
  ini.WriteSection("S", {" a = 1 ", "b=x=y", "c", " = bez jména"});
  EXPECT_EQ(ini.ReadSectionValues("S"), (std::vector<std::string>{"a=1", "b=x=y", "c="}));
  EXPECT_EQ(ini.ReadSectionValues("T"), std::vector<std::string>{"keep=1"});
}

} // namespace
} // namespace kuv
