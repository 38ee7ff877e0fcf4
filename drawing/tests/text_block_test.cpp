// Text blocks and legend tables built from a layer of DireD areas.
#include "drawing/text_block.h"

#include "app/all_classes.h"
#include "drawing/desktop.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/features.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/typed_values.h"

#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// Fixture for the text block tests. Lines go in through the published Lines property, as a script
// writes them, and come back as a vector, so a comparison checks order as well as content.
class TextBlockTest : public test::DrawingTest {
protected:
  // The list comes back without an owner, so the caller has to free it or hand it to one.
  static TStringListElement* list(std::initializer_list<const char*> lines) {
    auto* l = new TStringListElement;
    for (const char* line : lines) l->AddString(line);
    return l;
  }
  // Writes the lines as a script does: the list is freed unless adopted.
  static void setLines(TTextBlock& block, std::initializer_list<const char*> lines) {
    TStringListElement* given = list(lines);
    SetPropObjectByName(&block, "Lines", given);
    if (given->NoOwners()) delete given;
  }
  static std::vector<std::string> lines(TTextBlock& block) {
    return block.GetLines()->CreateStringList();
  }
};

// The count is asked before the first GetLines, because that read must already return a list,
// though an empty one.
TEST_F(TextBlockTest, NewBlockHasNoListUntilRead) {
  TTextBlock block;
  EXPECT_EQ(block.GetLinesCount(), 0);
  EXPECT_EQ(block.FLineHeight, 0.015);
  EXPECT_EQ(block.FTextHeight, 0.01);
  ASSERT_NE(block.GetLines(), nullptr);
  EXPECT_EQ(block.GetLines()->Count(), 0);
}

// Joining goes line by line: "a", the delimiter "; " and "1" give "a; 1". One line too few or too
// many in the second list leaves the block's own lines as they were.
TEST_F(TextBlockTest, LinesPlusJoinsOnlyListsOfEqualLength) {
  struct Case {
    std::initializer_list<const char*> plus;
    std::vector<std::string> expected;
  } cases[] = {
      {{"1", "2"}, {"a; 1", "b; 2"}},
      {{"1"}, {"a", "b"}},
      {{"1", "2", "3"}, {"a", "b"}},
  };
  // A new block for each case keeps joined lines from running into the next one.
  for (const Case& c : cases) {
    TTextBlock block;
    block.FDelimiter = "; ";
    setLines(block, {"a", "b"});
    TStringListElement* plus = list(c.plus);
    block.SetLinesPlus(plus);
    EXPECT_EQ(lines(block), c.expected) << c.plus.size();
    // SetLinesPlus leaves the list with the test, which frees it here.
    delete plus;
  }
}

TEST_F(TextBlockTest, FileNameLoadsExistingFileAndKeepsLinesOtherwise) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("kuv_block_" + std::to_string(::getpid()));
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the block loads them. The file starts with a UTF-8 byte order mark and ends its lines
  // with CR LF; neither may show up in the lines, nor may the last line end add an empty third
  // one.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFP\xC5\x99\xC3\xADjem\r\nsecond\r\n";
  TTextBlock block;
  setLines(block, {"kept"});
  // A missing file is no error: the name is stored and the lines stay.
  block.SetFileName((file.string() + ".missing"));
  EXPECT_EQ(block.GetFileName(), file.string() + ".missing");
  EXPECT_EQ(lines(block), std::vector<std::string>{"kept"});
  SetPropStringByName(&block, "FileName", file.string());
  EXPECT_EQ(lines(block), (std::vector<std::string>{"Příjem", "second"}));
  fs::remove(file);
}

// Sorting follows the Czech alphabet: "čtvrtý" belongs between "b" and "d", while plain UTF-8 byte
// order would put it last. The flag stays in force, so a list written later is sorted too.
TEST_F(TextBlockTest, SortedSortsPresentAndLaterLines) {
  TTextBlock block;
  EXPECT_FALSE(block.GetSorted());
  setLines(block, {"čtvrtý", "b", "a", "d"});
  SetPropStringByName(&block, "Sorted", "True");
  EXPECT_EQ(lines(block), (std::vector<std::string>{"a", "b", "čtvrtý", "d"}));
  setLines(block, {"z", "y"});
  EXPECT_EQ(lines(block), (std::vector<std::string>{"y", "z"}));
}

// Covers both kinds of writer: setLines frees its unowned list right after the write, and the
// holder keeps its list until FreeAll. The block's lines must outlive both.
TEST_F(TextBlockTest, WrittenListIsCopiedSoItsWriterMayFreeIt) {
  TTextBlock block;
  setLines(block, {"x", "y"});
  EXPECT_EQ(lines(block), (std::vector<std::string>{"x", "y"}));
  TOwnerEntity holder;
  TStringListElement* held = list({"z"});
  holder.AddElement(held);
  block.SetLines(held);
  EXPECT_NE(block.GetLines(), held);
  EXPECT_EQ(holder.At(0), held);
  holder.FreeAll();
  EXPECT_EQ(lines(block), std::vector<std::string>{"z"});
}

// Fixture with a layer to group and a table set up to draw it. The table builds its groups when
// Entity is written, so a test changes the table's fields before that.
class LegendTest : public test::DrawingTest {
protected:
  void SetUp() override {
    test::DrawingTest::SetUp();
    RegisterAllClasses();
    // Ten areas of three kinds, in no order, and one text that is no feature.
    const int kinds[] = {7, 3, 5, 3, 7, 5, 5, 3, 7, 7};
    // Barva is i + 1, so it tells which area a group took as its sample: kind 7 first occurs at i
    // = 0, kind 3 at 1 and kind 5 at 2.
    for (int i = 0; i < 10; ++i) {
      TElement* area = CreateElementByClassName("TDiredAreaElement");
      area->SetPropertyStringByName("Druh", std::to_string(kinds[i]));
      area->SetPropertyStringByName("Barva", std::to_string(i + 1));
      area->SetPropertyStringByName("Cislo", std::to_string(100 + i));
      layer.AddElement(area);
    }
    layer.AddElement(new TText);
    table.SetByDoubleRect({0.01, 0.05, 0.1, 0.2});
    table.FImageWidth = 0.02;
    table.FImageHeight = 0.01;
    table.FImageScale = 1000;
    table.FImageVirtualScale = 2000;
    table.FTextHeight = 0.004;
    table.FMargins = 0.005;
    table.FColor = 0x0000FF;
    table.FFontName = "Sans";
    table.FSortBy1 = "Druh";
    table.FProperty1 = "Druh";
    table.FDelimiter1 = "kind ";
    table.FProperty2 = "Barva";
    table.FDelimiter2 = "/";
  }
  void TearDown() override {
    layer.FreeAll();
    test::DrawingTest::TearDown();
  }
  TOwnerEntity layer;
  TGeometryElementTable table;
};

// Writing Entity twice must still give three groups, not six, and the layer must keep its eleven
// elements.
TEST_F(LegendTest, GroupsByKeyInAscendingOrderWithViewFrameAndLabel) {
  SetPropObjectByName(&table, "Entity", &layer);
  SetPropObjectByName(&table, "Entity", &layer); // rebuilt from scratch
  TEntity* ges = table.GetGES();
  ASSERT_EQ(ges->Count(), 3);
  EXPECT_EQ(layer.Count(), 11);
  const char* labels[] = {"kind 3/2", "kind 5/3", "kind 7/1"};
  // Rows are stacked downwards from the table's top edge less the margin, 0.195. Each is one image
  // height plus one margin lower than the last, 0.01 + 0.005 = 0.015.
  double top = 0.2 - 0.005;
  for (int i = 0; i < 3; ++i) {
    auto* grouped = As<TStringEntity>(ges->At(i));
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->GetValue(), labels[i]);
    ASSERT_EQ(grouped->Count(), 3);
    auto* view = As<TView>(grouped->At(0));
    auto* frame = As<TDrawRectangle>(grouped->At(1));
    auto* label = As<TText>(grouped->At(2));
    // The last check rules out a second view in the frame's place.
    ASSERT_TRUE(view && frame && label && !As<TView>(frame));
    EXPECT_NEAR(view->GetMaxY(), top, 1e-12);
    EXPECT_NEAR(view->GetMinX(), 0.015, 1e-12);
    EXPECT_NEAR(frame->GetMinY(), view->GetMinY(), 1e-12);
    EXPECT_EQ(frame->FBrushStyle, bsClear);
    EXPECT_EQ(view->FPenStyle, psSolid);
    EXPECT_EQ(view->GetScale(), 1000);
    EXPECT_EQ(view->GetVirtualScale(), 2000);
    EXPECT_EQ(label->FText, labels[i]);
    // Left edge 0.01, margin 0.005, image width 0.02 and another margin 0.005 make 0.04.
    // Vertically the text is centred on the image: (0.01 - 0.004) / 2 = 0.003.
    EXPECT_NEAR(label->GetX(), 0.04, 1e-12);
    EXPECT_NEAR(label->GetY(), view->GetMinY() + 0.003, 1e-12);
    EXPECT_EQ(label->FColor, 0x0000FF);
    EXPECT_EQ(label->FFontName, "Sans");
    // The sample's symbol covers the view with 100 model metres to spare.
    TElement* model = view->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->ClassName(), "TDiredAreaElement");
    // Skipping the seven characters of "kind 3/" leaves the Barva part of the label, which must
    // match the sample shown in the view.
    EXPECT_EQ(model->GetPropertyStringByName("Barva"), labels[i] + 7);
    // The image width 0.02 at scale 1000 is 20 m, plus 100 m on both sides.
    EXPECT_NEAR(As<TRectEntity>(model)->GetMaxX() - As<TRectEntity>(model)->GetMinX(), 220, 1e-6);
    top -= 0.015;
  }
}

// With no first property its delimiter "kind " is dropped as well, and the label opens with "#".
// Cislo differs in all ten areas, so each makes its own group, and the lowest, 100, has Barva 1.
TEST_F(LegendTest, LabelStartsWithDelimiterOfFirstPropertyGiven) {
  table.FProperty1 = "";
  table.FDelimiter2 = "#";
  table.FSortBy1 = "";
  table.FSortBy2 = "Cislo";
  table.SetEntity(&layer);
  ASSERT_EQ(table.GetGES()->Count(), 10);
  EXPECT_EQ(As<TStringEntity>(table.GetGES()->At(0))->GetValue(), "#1");
  // Writing null does not clear the groups already built.
  table.SetEntity(nullptr);
  EXPECT_EQ(table.GetGES()->Count(), 10);
}

} // namespace
} // namespace kuv
