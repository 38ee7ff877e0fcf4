// Interpret tables: table files, result forms, the first matching line and the key-value table.
#include "script/interpret_tables.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/typed_values.h"
#include "script/operator_tree.h"
#include "script/syntax.h"
#include "script/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kuv {
namespace {

// A parcel with the two properties the tables read.
class TTableParcel : public TOwnerEntity {
  KUV_CLASS(TTableParcel)
public:
  int32_t FKod = 0;
  std::string FNazev;
};

KUV_IMPLEMENT_CLASS(TTableParcel, TOwnerEntity, "tests") {
  // KOD and NAZEV are the names that the conditions and results in the table lines use.
  b.FieldInteger<&TTableParcel::FKod>("KOD");
  b.FieldString<&TTableParcel::FNazev>("NAZEV");
}

// This class and TTableLine add nothing to the parcel. They exist so that a CLASS condition can
// tell elements apart when their properties are the same.
class TTableArea : public TTableParcel {
  KUV_CLASS(TTableArea)
};
KUV_IMPLEMENT_CLASS(TTableArea, TTableParcel, "tests") {}

class TTableLine : public TTableParcel {
  KUV_CLASS(TTableLine)
};
KUV_IMPLEMENT_CLASS(TTableLine, TTableParcel, "tests") {}

enum class TKind { Parcel, Area, Line };

std::unique_ptr<TTableParcel> makeElement(TKind kind, int32_t kod, const std::string& nazev = {}) {
  std::unique_ptr<TTableParcel> element;
  switch (kind) {
  case TKind::Parcel:
    element = std::make_unique<TTableParcel>();
    break;
  case TKind::Area:
    element = std::make_unique<TTableArea>();
    break;
  case TKind::Line:
    element = std::make_unique<TTableLine>();
    break;
  }
  element->FKod = kod;
  element->FNazev = nazev;
  return element;
}

class InterpretTable : public test::WorldFixture {
protected:
  // Runs the table on a temporary element. The input is set back to nil before the element dies at
  // the end of the method, since the table lives on and is often asked again. The result is a text
  // and stays readable without the input.
  std::string answer(TResultTool& table, TKind kind, int32_t kod, const std::string& nazev = {}) {
    auto element = makeElement(kind, kod, nazev);
    table.SetInput(element.get());
    table.DoIt();
    table.SetInput(nullptr);
    return table.GetResult();
  }
};

struct TTableCase {
  TKind kind;
  int32_t kod;
  const char* nazev;
  const char* expected;
};

// The rows that the fixture files give (both hold the same lines).
const TTableCase fileCases[] = {
    {TKind::Area, 5, "", "AREA"},       // the class line comes before KOD = 5
    {TKind::Line, 8, "", "LINE"},       //
    {TKind::Parcel, 5, "", "12"},       // a literal result
    {TKind::Parcel, 8, "", "16"},       // KOD * 2
    {TKind::Parcel, 0, "les", "Lesní"}, // a quoted result with an accented letter
    {TKind::Parcel, 7, "", "?"},        // the expression reads nothing: ElseValue
    {TKind::Parcel, 1, "pole", "?"},    // no line holds
};

TEST_F(InterpretTable, TableFilesInEitherEncodingMapElementsByTheFirstMatchingLine) {
  for (const char* file : {"interpret_table_ansi.txt", "interpret_table_bom.txt"}) {
    SCOPED_TRACE(file);
    TInterpretTable table;
    // A text that no line gives, so a row expecting "?" shows that the table fell back to
    // ElseValue.
    table.FElseValue = "?";
    table.SetFileName(std::string(KUV_TEST_DATA) + "/" + file);
    ASSERT_EQ(table.Count(), 6);
    // An item carries its whole line as its name, in the order of the file. The class line is
    // first, which is why an area with KOD 5 gives AREA and not 12.
    EXPECT_EQ(table.At(0)->GetName(), "CLASS(TTableArea),'AREA'");
    for (const auto& c : fileCases) {
      SCOPED_TRACE(c.expected);
      EXPECT_EQ(answer(table, c.kind, c.kod, c.nazev), c.expected);
    }
  }
}

TEST_F(InterpretTable, LoadingTheFileTwiceAppendsItsLinesAgainAndTheFirstStillWins) {
  const std::string file = write("t.txt", "KOD = 1,'first'\nKOD = 1,'second'\n");
  TInterpretTable table;
  table.SetFileName(file);
  // The same name again is not skipped: two lines read twice make four items. The copies come
  // after the originals, so "first" is still met first.
  table.SetFileName(file);
  EXPECT_EQ(table.Count(), 4);
  EXPECT_EQ(answer(table, TKind::Parcel, 1), "first");
}

TEST_F(InterpretTable, MissingFileAddsNothingAndReportsNothing) {
  TInterpretTable table;
  // An item from before shows that a missing file does not empty the table either.
  table.SetNextItem("KOD = 1,'a'");
  table.SetFileName((folder / "none.txt").string());
  EXPECT_EQ(table.Count(), 1);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(InterpretTable, ResultTextIsALiteralAfterADigitElseAnExpression) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"KOD = 5,12", "12"},          {"KOD = 5,KOD * 2", "10"}, {"KOD = 5, 'x'", "x"},
      {"KOD = 5,  7 + 1 ", "7 + 1"}, // a digit first: the trimmed text as it stands
      {"KOD = 5,NAZEV", "Buk"},      {"KOD = 5,", ""}, // an empty result is the empty literal
  };
  // Each line is asked twice. KOD 5 meets its condition and KOD 6 does not. For "KOD = 5," the
  // first answer is "" and the second "else", so an empty result is not taken for a missing one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TInterpretTable table;
    table.FElseValue = "else";
    table.SetNextItem(c.line);
    EXPECT_EQ(answer(table, TKind::Parcel, 5, "Buk"), c.expected);
    EXPECT_EQ(answer(table, TKind::Parcel, 6, "Buk"), "else");
  }
}

TEST_F(InterpretTable, CommaInsideQuotedConditionTextDoesNotSplitTheLine) {
  TInterpretTable table;
  table.FElseValue = "else";
  // The line splits at the first comma outside quotes. Here that is the one after 'a,b', so the
  // condition compares with the whole text a,b. In the next line it is the one after 'c', and the
  // comma inside the result is kept.
  table.SetNextItem("NAZEV = 'a,b','X'");
  table.SetNextItem("NAZEV = 'c', 'a,b'");
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(answer(table, TKind::Parcel, 0, "a,b"), "X");
  EXPECT_EQ(answer(table, TKind::Parcel, 0, "c"), "a,b");
  EXPECT_EQ(answer(table, TKind::Parcel, 0, "a"), "else");
}

TEST_F(InterpretTable, BadLineStopsLoadingAndKeepsTheLinesBeforeIt) {
  const std::string file = write("bad.txt", "KOD = 1,'a'\nKOD = = 2,'b'\nKOD = 3,'c'\n");
  TInterpretTable table;
  // The second line has two equals signs and does not compile. The exception leaves the loading at
  // that point: the first item stays, the bad line leaves no item and the third line is not read.
  EXPECT_THROW(table.SetFileName(file), SyntaxExcept);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(answer(table, TKind::Parcel, 1), "a");
}

TEST_F(InterpretTable, LinesWithoutACommaGiveItemsThatNeverMatch) {
  TInterpretTable table;
  table.FElseValue = "else";
  table.SetNextItem("");
  table.SetNextItem("KOD = 5");
  table.SetNextItem("KOD = 5,'x'");
  // Lines without a comma still take a place in this table. In TSimpleInterpretTable such a line
  // adds no item.
  EXPECT_EQ(table.Count(), 3);
  // The item of "KOD = 5" stands before this one. If it matched, it would win and the answer would
  // not be "x".
  EXPECT_EQ(answer(table, TKind::Parcel, 5), "x");
  EXPECT_EQ(answer(table, TKind::Parcel, 4), "else");
}

TEST_F(InterpretTable, NewLineReplacesTheItemsTreesAndALineWithoutCommaChangesNothing) {
  TITItem* item = new TITItem;
  TInterpretTable table;
  table.FElseValue = "else";
  table.AddElement(item);
  item->SetText("KOD = 5,'a'");
  item->SetText("KOD = 6,'b'");
  // With no comma there is nothing to split, so the item keeps both its text and its trees from
  // "KOD = 6,'b'".
  item->SetText("KOD = 7");
  EXPECT_EQ(item->GetText(), "KOD = 6,'b'");
  // The table finds the item by its new condition. The old one, KOD = 5, is gone, so 5 gives
  // ElseValue.
  EXPECT_EQ(answer(table, TKind::Parcel, 6), "b");
  EXPECT_EQ(answer(table, TKind::Parcel, 5), "else");
}

TEST_F(InterpretTable, ResultThatFailsToCompileLeavesTheItemWithoutCondition) {
  TITItem* item = new TITItem;
  TInterpretTable table;
  table.FElseValue = "else";
  table.AddElement(item);
  item->SetText("KOD = 5,'a'");
  // The condition KOD = 6 is fine, but the result lacks its closing bracket. The failure comes
  // after the old condition has been dropped, so the item matches neither 6 nor the earlier 5
  // until it gets a good line.
  EXPECT_THROW(item->SetText("KOD = 6,(KOD"), SyntaxExcept);
  EXPECT_EQ(item->GetCondition(), nullptr);
  EXPECT_EQ(answer(table, TKind::Parcel, 6), "else");
  EXPECT_EQ(answer(table, TKind::Parcel, 5), "else");
}

TEST_F(InterpretTable, ScriptsConfigureItThroughItsPublishedProperties) {
  const std::string file = write("t.txt", "KOD = 2,'dva'\n");
  std::unique_ptr<TElement> created(CreateElementByClassName("TInterpretTable"));
  auto* table = As<TInterpretTable>(created.get());
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(SetPropStringByName(table, "FileName", file));
  EXPECT_TRUE(SetPropStringByName(table, "NextItem", "KOD = 3,'tri'"));
  EXPECT_TRUE(SetPropStringByName(table, "ElseValue", "nic"));
  // Setting FileName loads the file, but the name does not read back through the property.
  EXPECT_EQ(GetPropStringByName(table, "FileName"), "");
  EXPECT_EQ(answer(*table, TKind::Parcel, 2), "dva");
  EXPECT_EQ(answer(*table, TKind::Parcel, 3), "tri");
  EXPECT_EQ(answer(*table, TKind::Parcel, 4), "nic");
  // The published Result holds the answer of the last run, here the one for KOD 4.
  EXPECT_EQ(GetPropStringByName(table, "Result"), "nic");
}

TEST_F(InterpretTable, WithoutInputItGivesTheElseValue) {
  TInterpretTable table;
  table.FElseValue = "else";
  // The condition holds for KOD 0, so this line would win if a nil input were read as an element
  // with zero in its properties.
  table.SetNextItem("KOD = 0,'zero'");
  table.DoIt();
  EXPECT_EQ(table.GetResult(), "else");
}

TEST_F(InterpretTable, SimpleTableMapsOnePropertyByKeyWithoutRegardToCase) {
  TSimpleInterpretTable table;
  table.SetNextItem("1,Red");
  // Blanks around the key and the value are cut off, so KOD 2 finds "Blue" without them.
  table.SetNextItem(" 2 , Blue ");
  table.SetNextItem("les,Forest");
  table.SetNextItem("no comma");
  // Four lines give three items, because the one without a comma is dropped.
  EXPECT_EQ(table.Count(), 3);
  table.FElseValue = "none";

  // The property is chosen apart from the lines. The number in KOD is compared as text, so 2 meets
  // the key "2", and the same items serve NAZEV further down.
  table.FPropertyName = "KOD";
  EXPECT_EQ(answer(table, TKind::Parcel, 2), "Blue");
  EXPECT_EQ(answer(table, TKind::Parcel, 1), "Red");
  EXPECT_EQ(answer(table, TKind::Parcel, 3), "none");
  table.FPropertyName = "NAZEV";
  EXPECT_EQ(answer(table, TKind::Parcel, 0, "LES"), "Forest");
}

TEST_F(InterpretTable, SimpleTableWithoutPropertyNameLeavesResultAlone) {
  TSimpleInterpretTable table;
  table.SetNextItem("1,Red");
  // Set so that the test can tell the two outcomes apart: without a property name the run does not
  // even fall back to ElseValue.
  table.FElseValue = "none";
  table.SetResult("before");
  EXPECT_EQ(answer(table, TKind::Parcel, 1), "before");
}

TEST_F(InterpretTable, SimpleTableIsCreatedAndFilledByName) {
  std::unique_ptr<TElement> created(CreateElementByClassName("TSimpleInterpretTable"));
  auto* table = As<TSimpleInterpretTable>(created.get());
  ASSERT_NE(table, nullptr);
  // The line goes in before the property name is known, so the order of these two settings does
  // not matter.
  SetPropStringByName(table, "NextItem", "5,pet");
  SetPropStringByName(table, "PropertyName", "KOD");
  EXPECT_EQ(answer(*table, TKind::Parcel, 5), "pet");
}

} // namespace
} // namespace kuv
