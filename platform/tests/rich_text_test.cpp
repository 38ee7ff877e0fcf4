// RTF of coloured text: what the writer writes, what the reader reads back, and files of other
// editors.
#include "platform/rich_text.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Covers the whole header the writer emits: a font table with charset 238, a colour table in order
// of first use, then the runs that point into both.
TEST(RichText, WriterUsesTablesColourSwitchesAndWindows1250Escapes) {
  TRichText text;
  text.FontName = "Arial";
  text.FontSize = 10;
  // Colours keep red in the low byte, so 0x0000FF has to come out as red 255 and 0x00FF00 as green
  // 255.
  text.Append("Les ", 0x0000FF);
  text.Append("č{}\\\n", 0x00FF00);
  const std::string rtf = WriteRtf(text);
  EXPECT_TRUE(LooksLikeRtf(rtf));
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}}"), std::string::npos) << rtf;
  // The lone semicolon leaves entry 0 without a colour, which is why the first colour used is \cf1
  // and not \cf0.
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"),
            std::string::npos)
      << rtf;
  // RTF counts font sizes in half points: 10 points give \fs20.
  EXPECT_NE(rtf.find("\\fs20 "), std::string::npos);
  EXPECT_NE(rtf.find("\\cf1 Les \\cf2 \\'e8\\{\\}\\\\\\par"), std::string::npos) << rtf;
}

TEST(RichText, RoundTripKeepsTextColoursAndFont) {
  const std::vector<TRichRun> cases[] = {
      {},
      {{"abc\n", 0}},
      {{"Přerušeno ", 0x0000FF}, {"žluťoučký kůň\n", 0x123456}, {"x\ty", 0}},
      {{"€ ß ě", 0xFF0000}, {"→ ✓", 0x00FF00}}, // outside Windows-1250: \uN
  };
  for (const auto& runs : cases) {
    TRichText text;
    text.FontName = "Courier New";
    text.FontSize = 12;
    for (const auto& r : runs) text.Append(r.Text, r.Color);
    TRichText back = ReadRtf(WriteRtf(text));
    EXPECT_EQ(back.Runs, text.Runs) << WriteRtf(text);
    EXPECT_EQ(back.FontName, "Courier New");
    EXPECT_EQ(back.FontSize, 12);
  }
}

TEST(RichText, ReaderSkipsForeignDestinationsAndUnicodeFallbacks) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1250\\deff0\\nouicompat{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*"
      "\\panose 020b0604020202020204}Arial;}{\\f1\\fnil Symbol;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Other 1.0;}{\\info{\\title T}}"
      "\\viewkind4\\uc1\\pard\\f0\\fs24 a\\cf1 b\\u269\\'e8 c\\line d\\uc2\\u8364 xyz\\~}";
  TRichText text = ReadRtf(rtf);
  EXPECT_EQ(text.FontName, "Arial");
  EXPECT_EQ(text.FontSize, 12);
  EXPECT_EQ(text.Runs, (std::vector<TRichRun>{{"a", 0}, {"bč c\nd€z\u00A0", 0x0000FF}}));
}

TEST(RichText, MalformedInputGivesWhatCouldBeRead) {
  const std::string cases[] = {"",
                               "{",
                               "}}}}",
                               "{\\rtf1 ab\\'",
                               "{\\rtf1 \\'zz\\u",
                               "\\cf99 x",
                               std::string(10000, '{') + "deep" + std::string(10000, '}'),
                               "{\\rtf1 \\u-4000000000000 \\uc99999999999 \\fs-5 x}"};
  // Passes when each call returns at all; only the three checks below look at results.
  for (const std::string& rtf : cases) (void)ReadRtf(rtf);
  EXPECT_EQ(ReadRtf("{\\rtf1 ab\\'").PlainText(), "ab");
  // A colour number without a table entry falls back to 0, and the missing \rtf header does not
  // stop the reading.
  EXPECT_EQ(ReadRtf("\\cf99 x").Runs, (std::vector<TRichRun>{{"x", 0}}));
  EXPECT_EQ(ReadRtf(std::string(10000, '{') + "deep").PlainText(), "");
}

} // namespace
} // namespace kuv
