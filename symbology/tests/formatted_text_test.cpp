// The formatted text model: styles owned by runs, paragraphs built by name, the actual paragraph
// of a block, and plain blocks of lines read from files.
#include "app/all_classes.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "symbology/formatted_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {
namespace {

// The tests build runs, paragraphs and blocks in memory, set them through their own methods or
// through properties by name, and read back the child elements, the style and the current
// paragraph. Classes are registered before each test because the lookups by class name read that
// registry. A second fixture adds a temporary folder for blocks that load their lines from a file.
class FormattedTextTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterAllClasses(); }
};

// The style is a local object, so a run that took it as an owned child would later free memory
// that is not on the heap. The count of 0 shows that neither call added a child.
TEST_F(FormattedTextTest, PlainRunHasNoStyleAndIgnoresNewOnes) {
  TPlainText run;
  TTextStyle style;
  run.SetTextStyle(&style);
  run.SetNewStyle(true);
  EXPECT_EQ(run.GetTextStyle(), nullptr);
  EXPECT_EQ(run.Count(), 0);
}

TEST_F(FormattedTextTest, NewStyleTwiceLeavesOneStyleChild) {
  TFormatedText run;
  run.SetNewStyle(true);
  TTextStyle* first = run.GetTextStyle();
  ASSERT_NE(first, nullptr);
  first->FTextSize = 12;
  run.SetNewStyle(true);
  ASSERT_NE(run.GetTextStyle(), nullptr);
  // The first style was marked with 12, so a 0 here means a fresh style. Comparing addresses would
  // prove less, as a new object may land where the freed one was. Do not use the first pointer
  // after the second call.
  EXPECT_EQ(run.GetTextStyle()->FTextSize, 0);
  EXPECT_EQ(run.Count(), 1);
  EXPECT_EQ(run.At(0), run.GetTextStyle());
  // Passing false removes nothing: the one style child stays.
  run.SetNewStyle(false);
  EXPECT_EQ(run.Count(), 1);
}

TEST_F(FormattedTextTest, ParagraphMakesParagraphStylesAndRunsByName) {
  TParagraph paragraph;
  paragraph.SetNewStyle(true);
  ASSERT_NE(paragraph.GetParagraphStyle(), nullptr);
  paragraph.SetNextTextName("Cislo");
  auto* run = As<TFormatedText>(paragraph.FindElementName("Cislo"));
  ASSERT_NE(run, nullptr);
  // Compares the class itself, so a run of a derived class would fail here.
  EXPECT_EQ(run->ClassType(), &TFormatedText::StaticClass());
  // A plain text style given to a paragraph is no paragraph style.
  paragraph.SetTextStyle(new TTextStyle);
  // The same style is read through both getters: the general one returns it, the narrower one
  // returns null because its class does not fit.
  EXPECT_NE(paragraph.GetTextStyle(), nullptr);
  EXPECT_EQ(paragraph.GetParagraphStyle(), nullptr);
}

TEST_F(FormattedTextTest, ActualParagraphFollowsNamesAndUnknownNameLeavesNone) {
  TFormatedTextBlock block;
  block.SetNextParagraphName("first");
  TParagraph* first = block.GetActualParagraph();
  ASSERT_NE(first, nullptr);
  block.SetNextParagraphName("second");
  // Adding a paragraph also makes it the current one.
  EXPECT_NE(block.GetActualParagraph(), first);
  block.SetFindParagraphName("first");
  EXPECT_EQ(block.GetActualParagraph(), first);
  // A failed search clears the current paragraph instead of leaving "first" selected, so callers
  // must check for null after a search.
  block.SetFindParagraphName("third");
  EXPECT_EQ(block.GetActualParagraph(), nullptr);
  // Selects "second" again so that the paragraph freed next is the current one; the block must
  // then drop its pointer to it.
  block.SetFindParagraphName("second");
  block.FreeElement(block.GetActualParagraph());
  EXPECT_EQ(block.GetActualParagraph(), nullptr);
}

TEST_F(FormattedTextTest, ScriptsCreateTheRegisteredClassesOnly) {
  for (const char* name :
       {"TPlainTextBlock", "TFormatedText", "TVariableText", "TParagraph", "TFormatedTextBlock"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // Objects of these classes are made in C++ code or by NewStyle, and a lookup by name must not
  // find them.
  EXPECT_EQ(GetRegisteredClass("TParagraphStyle"), nullptr);
  EXPECT_EQ(GetRegisteredClass("TPlainText"), nullptr);
  EXPECT_EQ(GetRegisteredClass("TTextStyle"), nullptr);
}

TEST_F(FormattedTextTest, BlockIsBuiltThroughPropertiesByName) {
  TFormatedTextBlock block;
  block.SetPropertyBooleanByName("NewStyle", true);
  block.SetPropertyStringByName("NextParagraphName", "P1");
  auto* paragraph = As<TParagraph>(block.GetActualParagraph());
  ASSERT_NE(paragraph, nullptr);
  paragraph->SetPropertyStringByName("Text", "Porost ");
  paragraph->SetPropertyStringByName("NextTextName", "Cislo");
  // The style made by NewStyle on a block is a paragraph style, which is why it has a line size as
  // well as a font style.
  auto* style = As<TParagraphStyle>(block.GetTextStyle());
  ASSERT_NE(style, nullptr);
  style->SetPropertyStringByName("FontStyle", "fsItalic");
  // Values arrive as text: the name of an enumerator for the font style, and "14" converted to the
  // integer 14 for the line size.
  style->SetPropertyStringByName("LineSize", "14");
  EXPECT_EQ(style->FFontStyle, fsItalic);
  EXPECT_EQ(style->FLineSize, 14);
  EXPECT_EQ(paragraph->GetText(), "Porost ");
  EXPECT_NE(paragraph->FindElementName("Cislo"), nullptr);
}

// The lines of a block: its list's item names.
std::vector<std::string> lines(TPlainTextBlock& block) {
  std::vector<std::string> names;
  // Only the name part of an item is collected, so an item given as "b=2" is listed as "b".
  for (int i = 0; i < block.GetLines()->Count(); ++i)
    names.push_back(block.GetLines()->GetNameAtIndex(i));
  return names;
}

class PlainTextBlockTest : public FormattedTextTest {
protected:
  void SetUp() override {
    FormattedTextTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder =
        std::filesystem::temp_directory_path() / ("kuv_plain_block_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(PlainTextBlockTest, FileNameLoadsLinesAndAMissingFileKeepsThem) {
  const std::string file = (folder / "lines.txt").string();
  // The temporary stream is destroyed at the end of this statement, so the file is closed before
  // the block reads it.
  std::ofstream(file) << "first\r\nsecond\r\n";
  TPlainTextBlock block;
  // This earlier line must be gone after the load, which shows that loading replaces the list and
  // does not append to it.
  block.GetLines()->AddStringList({"old"});
  block.SetFileName(file);
  EXPECT_EQ(block.GetError(), 0);
  EXPECT_EQ(lines(block), (std::vector<std::string>{"first", "second"}));
  block.SetFileName((folder / "missing.txt").string());
  // A missing file gives error 12 and leaves the lines loaded before; an empty name below gives
  // 11.
  EXPECT_EQ(block.GetError(), 12);
  EXPECT_EQ(lines(block), (std::vector<std::string>{"first", "second"}));
  block.SetFileName("");
  EXPECT_EQ(block.GetError(), 11);
}

TEST_F(PlainTextBlockTest, SettingLinesCopiesTheGivenList) {
  TPlainTextBlock block;
  TStringListElement given;
  given.AddStringList({"a", "b=2"});
  block.SetLines(&given);
  // Changes the source after the assignment; "c" must not show up in the block, which holds a list
  // of its own.
  given.AddStringList({"c"});
  EXPECT_NE(block.GetLines(), &given);
  EXPECT_EQ(lines(block), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(block.GetLines()->GetString(1), "2");
}

} // namespace
} // namespace kuv
