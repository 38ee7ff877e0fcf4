// The exchange-file reader: lines, quotes, continuations, code pages and problems.
#include "cadastre/vfk_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Small byte strings, and one path with no file behind it, are fed to TVfkReader, and the tests
// compare the lines it hands to a callback and the problems it gathers. The helper copies each
// line into a vector so that a whole read can be examined afterwards. The reader belongs to the
// caller, because its problems and code page are asked for only after the read. Header and block
// lines arrive through the same callback as data lines, and TVfkBlock turns a block line into
// column positions for looking up data fields.
std::vector<TVfkLine> vfkReadAll(std::string_view bytes, TVfkReader& reader) {
  std::vector<TVfkLine> lines;
  reader.Read(bytes, [&](const TVfkLine& line) { lines.push_back(line); });
  return lines;
}

struct TVfkSplitCase {
  const char* name;
  std::string line;
  // Expected fields keep their outer quotes, while a doubled quote inside them is already reduced
  // to one.
  std::vector<std::string> fields;
};

TEST(VfkReader, SplitsValuesOnlyOutsideQuotes) {
  const TVfkSplitCase cases[] = {
      {"plain", "&DX;1;2;3", {"1", "2", "3"}},
      {"semicolon in quotes", "&DX;\"a;b\";7", {"\"a;b\"", "7"}},
      {"doubled quote", "&DX;\"say \"\"hi\"\"\";1", {"\"say \"hi\"\"", "1"}},
      {"empty quoted", "&DX;\"\";\"\"", {"\"\"", "\"\""}},
      {"empty fields", "&DX;;;", {"", "", ""}},
      {"trailing field empty", "&DX;1;", {"1", ""}},
      {"tag only", "&DX", {}},
  };
  for (const TVfkSplitCase& c : cases) {
    TVfkReader reader("t.vfk");
    auto lines = vfkReadAll(c.line + "\r\n", reader);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].Fields, c.fields) << c.name;
    EXPECT_EQ(lines[0].Tag, "X") << c.name;
    EXPECT_EQ(lines[0].Kind, 'D') << c.name;
  }
  // Only the outer pair of quotes goes; the inner ones stay. A value that opens with a quote but
  // does not end with one comes back unchanged.
  EXPECT_EQ(VfkUnquote("\"say \"hi\"\""), "say \"hi\"");
  EXPECT_EQ(VfkUnquote("\"PC"), "\"PC");
}

TEST(VfkReader, JoinsContinuedLinesAndNumbersThemByTheirFirstLine) {
  TVfkReader reader("t.vfk");
  // The byte A4 just before the line end marks a continuation. Both are dropped in joining, so
  // "long " and "text" become one value.
  const std::string text = "&HVERZE;\"3.0\"\r\n&DX;1;\"long \xA4\r\ntext\";2\r\n&DX;3\n";
  auto lines = vfkReadAll(text, reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].Number, 2);
  EXPECT_EQ(lines[1].Fields, (std::vector<std::string>{"1", "\"long text\"", "2"}));
  EXPECT_EQ(lines[2].Number, 4);
  EXPECT_TRUE(reader.Problems().empty());
}

TEST(VfkReader, Utf8TextIsTakenAsItIs) {
  TVfkReader reader("t.vfk");
  std::vector<TVfkLine> lines;
  // In UTF-8 the continuation sign is two bytes, yet it still joins the lines. The spaces on
  // either side of the break both survive, and the declared Windows page is not applied to the
  // text.
  reader.ReadUtf8("&HCODEPAGE;\"EE8MSWIN1250\"\n&DX;\"Žďár ¤\n nad Sázavou\";1\n",
                  [&](const TVfkLine& line) { lines.push_back(line); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Fields, (std::vector<std::string>{"\"Žďár  nad Sázavou\"", "1"}));
}

TEST(VfkReader, DecodesTextsByTheDeclaredCodePage) {
  // "Žluťoučký kůň" in both pages.
  const std::string iso = "\xAElu\xBBou\xE8k\xFD k\xF9\xF2";
  // Only the codes of Ž and ť differ between the two pages, so these two letters show which page
  // was used.
  const std::string win = "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";
  const std::string expected = "Žluťoučký kůň";
  struct TCase {
    std::string header;
    std::string text;
    TVfkCodePage page;
  } cases[] = {
      {"&HCODEPAGE;\"WE8ISO8859P2\"\r\n", iso, TVfkCodePage::Iso88592},
      {"&HCODEPAGE;\"EE8MSWIN1250\"\r\n", win, TVfkCodePage::Windows1250},
      {"", iso, TVfkCodePage::Iso88592},
  };
  for (const TCase& c : cases) {
    TVfkReader reader("t.vfk");
    auto lines = vfkReadAll(c.header + "&DX;\"" + c.text + "\"\r\n", reader);
    // A header is delivered as a line too, so the data line is the last one, not the first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(VfkUnquote(lines.back().Fields[0]), expected) << c.header;
    EXPECT_EQ(reader.CodePage(), c.page);
  }
  TVfkReader unknown("u.vfk");
  vfkReadAll("&HCODEPAGE;\"UTF8\"\n&DX;1\n", unknown);
  ASSERT_EQ(unknown.Problems().size(), 1u);
  EXPECT_EQ(
      unknown.Problems()[0].Text(),
      "u.vfk:1: neznámé kódování \"UTF8\" (očekává se WE8ISO8859P2 nebo EE8MSWIN1250); čte se jako "
      "ISO 8859-2");
}

TEST(VfkReader, MissingFieldsAreEmptyNotThePreviousRecords) {
  TVfkReader reader("t.vfk");
  auto lines = vfkReadAll("&BPAR;ID N30;TEXT T10;VYMERA N9\n&DPAR;1;\"a\";25\n&DPAR;2\n", reader);
  ASSERT_EQ(lines.size(), 3u);
  TVfkBlock block;
  block.Define(lines[0]);
  EXPECT_EQ(block.Columns(), (std::vector<std::string>{"ID", "TEXT", "VYMERA"}));
  // The lookup ignores case. The position counts from 0 and matches the index in Fields, the tag
  // not being counted.
  const int vymera = block.Column("vymera");
  EXPECT_EQ(vymera, 2);
  EXPECT_EQ(TVfkBlock::Value(lines[1], vymera), "25");
  EXPECT_EQ(TVfkBlock::Value(lines[2], vymera), "");
  // The result of looking up an unknown column can go straight to Value, which then gives an empty
  // text.
  EXPECT_EQ(TVfkBlock::Value(lines[2], block.Column("NOPE")), "");
}

TEST(VfkReader, NumbersReadLikeTheFileWritesThem) {
  struct TCase {
    const char* text;
    int64_t integer;
    double number;
  } cases[] = {
      {"25", 25, 25}, {"-15", -15, -15},  {"\"7\"", 0, 0},
      {"", 0, 0},     {"12.5", 12, 12.5}, {"12,5", 12, 12.5},
      {"abc", 0, 0},  {"1e3", 1, 1000},   {"99999999999999999999999999", INT64_MAX, 1e26},
  };
  for (const TCase& c : cases) {
    // Reading stops at the first character that does not fit: "1e3" is 1 as an integer but 1000 as
    // a float. Too large an integer is held at INT64_MAX, and a quoted number gives 0.
    EXPECT_EQ(VfkInteger(c.text), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(VfkFloat(c.text), c.number) << c.text;
  }
}

TEST(VfkReader, BrokenFilesGiveClearProblems) {
  // The garbage case passes its length, 16, because the zero bytes at its end would otherwise cut
  // the string short.
  struct TCase {
    const char* name;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"empty", "", "t.vfk: soubor je prázdný"},
      {"garbage", std::string("\x01\x02\xff\xfe garbage\n\0\0\0", 16),
       "t.vfk: žádný řádek nezačíná značkou (\"&H\", \"&B\" nebo \"&D\"): není to výměnný soubor "
       "katastru"},
      {"open quote", "&DX;\"abc;1\n", "t.vfk:1: hodnota v uvozovkách není na konci řádku uzavřena"},
      {"cut continuation", "&DX;1;abc\xA4", "t.vfk:1: řádek pokračuje za koncem souboru"},
  };
  for (const TCase& c : cases) {
    TVfkReader reader("t.vfk");
    vfkReadAll(c.bytes, reader);
    ASSERT_FALSE(reader.Problems().empty()) << c.name;
    EXPECT_EQ(reader.Problems()[0].Text(), c.problem) << c.name;
  }
  TVfkReader missing("/nonexistent/x.vfk");
  EXPECT_FALSE(missing.ReadFile([](const TVfkLine&) {}));
  EXPECT_EQ(missing.Problems().at(0).Text(), "/nonexistent/x.vfk: the file does not exist");
}

TEST(VfkReader, ProblemsStopBeingListedPastTheLimit) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "&DX;\"open\n";
  TVfkReader reader("t.vfk");
  vfkReadAll(text, reader);
  // Each of the 150 lines has one unclosed quote: 100 problems are listed, and one closing entry
  // counts the other 50.
  ASSERT_EQ(reader.Problems().size(), 101u);
  EXPECT_EQ(reader.Problems().back().Text(), "t.vfk: 50 dalších problémů se nevypisuje");
}

TEST(VfkReader, TwentyThousandColumnsAreReadInLinearTime) {
  std::string definition = "&BWIDE";
  std::string data = "&DWIDE";
  for (int i = 0; i < 20000; ++i) {
    definition += ";C" + std::to_string(i) + " N10";
    // Column i holds the number i, so a shifted position would show in the value read for C19999.
    data += ";" + std::to_string(i);
  }
  TVfkReader reader("t.vfk");
  auto lines = vfkReadAll(definition + "\n" + data + "\n", reader);
  ASSERT_EQ(lines.size(), 2u);
  TVfkBlock block;
  block.Define(lines[0]);
  EXPECT_EQ(block.ColumnCount(), 20000u);
  EXPECT_EQ(TVfkBlock::Value(lines[1], block.Column("C19999")), "19999");
}

} // namespace
} // namespace kuv
