// The sheet guide: guide pages from the sheets' factories, pruning to the selected sheets, the
// parts in their drawing order, and the guide stored and read back.
#include "mapsheets/sheets/sheet_guide.h"

#include "mapsheets/sheets/national_sheets.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/property_access.h"
#include "model/string_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Builds a guide from a two-line sheet list on disk and checks the pages and parts it makes. SetUp
// points the root folder at the test folder and writes the list before CreateByStandardScript
// runs, so each test starts with the 1:50 000 pages ABCD and EFGH and no finer detail. The tests
// then open the detail scale by scale, add or exchange parts, or save the guide and read it back.
// TearDown destroys the guide first, while the world made by the base fixture still exists.
class SheetGuide : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    SetRootFolder(dir.string());
    writeFile("MAPLSMO.txt",
              "SLOUPEC RADEK ZKRATKA NAZEV\r\n30 55 ABCD Alfa\r\n31 55 EFGH Beta\r\n");
    guide = new TGuide;
    guide->CreateByStandardScript();
  }
  void TearDown() override {
    DestroyElement(guide);
    SetRootFolder("");
    SheetTest::TearDown();
  }

  // The sheets of a page's matrix, column by column.
  static std::vector<TSpaceTree*> sheetsOf(TSpaceTree* page) {
    // Index 0 is the first sheet of the first column, which the tests use to step down one scale
    // at a time. The pointers are borrowed from the page and must not be used once the page has
    // dropped the sheet.
    std::vector<TSpaceTree*> sheets;
    for (int c = 0; c < page->GetColumnCount(); ++c)
      for (int s = 0; s < page->GetColumn(c)->Count(); ++s)
        sheets.push_back(page->GetColumn(c)->GetSpace(s));
    return sheets;
  }

  TGuide* guide = nullptr;
};

TEST_F(SheetGuide, PagesOfEveryScaleComeFromTheGuideClasses) {
  EXPECT_EQ(guide->GetName(), "Průvodce ");
  // Setting a name has no effect: the guide goes on reporting its fixed one, trailing blank
  // included.
  guide->SetName("Jiný");
  EXPECT_EQ(guide->GetName(), "Průvodce ");
  TSMO_50* page50 = guide->Get_SMO_50_ByAbbrev("ABCD");
  ASSERT_NE(page50, nullptr);
  EXPECT_EQ(page50->ClassName(), "TGuidePage_50");
  page50->MakeDetail();
  std::vector<std::string> classes;
  for (TSpaceTree* sheet : sheetsOf(page50)) classes.push_back(sheet->ClassName());
  EXPECT_NE(std::find(classes.begin(), classes.end(), "TGuidePage_10"), classes.end());
  EXPECT_EQ(guide->Get_SMO_50_ByAbbrev("EFGH")->Add_SMO_25_ByNo(1)->ClassName(), "TGuidePage_25");
  // Going down a scale needs MakeDetail on the page above first; without it there would be no
  // sheet at index 0.
  auto* page10 = As<TGuidePage_10>(sheetsOf(page50)[0]);
  ASSERT_NE(page10, nullptr);
  page10->MakeDetail();
  auto* page5 = As<TGuidePage_5>(sheetsOf(page10)[0]);
  ASSERT_NE(page5, nullptr);
  page5->MakeDetail();
  EXPECT_EQ(sheetsOf(page5)[0]->ClassName(), "TGuidePage_2");
  for (const char* flag : {"CIT", "RAS", "RAK", "TRAS", "TRAK"})
    EXPECT_EQ(GetPropStringByName(page5, flag), "False") << flag;
}

TEST_F(SheetGuide, PruningKeepsTheSelectedSheetsAndDropsEmptyColumns) {
  TSMO_50* page50 = guide->Get_SMO_50_ByAbbrev("ABCD");
  page50->Make10Detail();
  auto* page10 = As<TGuidePage_10>(sheetsOf(page50)[0]);
  page10->MakeDetail();
  // A 1:10 000 page splits into two columns of two sheets, which the selection below relies on.
  ASSERT_EQ(page10->GetColumnCount(), 2);
  ASSERT_EQ(sheetsOf(page10).size(), 4u);
  // Both sheets of the first column selected: the second column goes.
  TSpaceTree* kept1 = page10->GetColumn(0)->GetSpace(0);
  TSpaceTree* kept2 = page10->GetColumn(0)->GetSpace(1);
  static_cast<TMapSpace*>(kept1)->SetSelected(true);
  static_cast<TMapSpace*>(kept2)->SetSelected(true);
  page10->FreeEmptySpaces();
  EXPECT_EQ(page10->GetColumnCount(), 1);
  // Compared by address: pruning leaves the same sheet objects in the same order and does not
  // rebuild them.
  EXPECT_EQ(sheetsOf(page10), (std::vector<TSpaceTree*>{kept1, kept2}));

  // Without all, only 1:50 000 pages without any detail go: EFGH.
  const size_t before = sheetsOf(page50).size();
  guide->FreeEmptySpaces(false);
  EXPECT_EQ(guide->Get_SMO_50_ByAbbrev("EFGH"), nullptr);
  ASSERT_EQ(guide->Get_SMO_50_ByAbbrev("ABCD"), page50);
  EXPECT_EQ(sheetsOf(page50).size(), before) << "the detail is not pruned";
  // With all, every page prunes itself: only the 1:10 000 page with its
  // selected sheets stays.
  guide->FreeEmptySpaces(true);
  // The other 1:10 000 pages hold no selected sheet and go, while page10 survives through kept1
  // and kept2, whose selection is still set from above.
  EXPECT_EQ(sheetsOf(page50), (std::vector<TSpaceTree*>{page10}));
  EXPECT_EQ(sheetsOf(page10), (std::vector<TSpaceTree*>{kept1, kept2}));
}

TEST_F(SheetGuide, PartsAreMadeOnDemandInTheirDrawingOrder) {
  // The parts are added in the reverse of the order expected below, so the index checks fail if
  // the guide simply appends them as they arrive.
  auto* vectors = new TVectors;
  vectors->SetName("V");
  guide->AddElement(vectors);
  auto* zm = new TMapsZM;
  zm->SetName("ZM");
  guide->AddElement(zm);
  auto* zmSpace = new TZMSpace;
  guide->AddElement(zmSpace);
  guide->SetVectors(vectors);
  EXPECT_EQ(guide->GetVectors(), vectors);
  EXPECT_EQ(guide->GetZM(), zm);
  EXPECT_EQ(guide->GetZMSpace(), zmSpace);
  const int space = guide->IndexOf(zmSpace), sheets = guide->IndexOf(zm),
            drawing = guide->IndexOf(vectors);
  EXPECT_LT(space, sheets);
  EXPECT_LT(sheets, drawing);
  // No such part was added before, so the getter makes one, names it and puts it among the guide's
  // children.
  TUserMapSpaces* spaces = guide->GetUserMapSpaces();
  ASSERT_NE(spaces, nullptr);
  EXPECT_EQ(spaces->GetName(), "Uživatelské mapové prostory");
  EXPECT_GE(guide->IndexOf(spaces), 0);
}

TEST_F(SheetGuide, APartSetFromOutsideBecomesAChild) {
  TVectors* first = guide->GetVectors();
  EXPECT_EQ(first->GetName(), "Vektorová kresba průvodce");
  auto* other = new TVectors;
  guide->SetVectors(other);
  EXPECT_EQ(guide->GetVectors(), other);
  EXPECT_GE(guide->IndexOf(other), 0) << "the guide owns what it keeps";
  // The replaced drawing leaves the children, so the guide does not end up with two vector parts.
  EXPECT_EQ(guide->IndexOf(first), -1);
  auto* spaces = new TUserMapSpaces;
  guide->SetUserMapSpaces(spaces);
  EXPECT_TRUE(spaces->IsMyOwner(guide));
}

TEST_F(SheetGuide, UserMapSpaceOfAPointLastFirst) {
  auto place = [](double minX, double minY, double maxX, double maxY, const char* name) {
    auto* space = new TUserMapSpace;
    space->SetByDoubleRect({minX, minY, maxX, maxY});
    space->SetName(name);
    return space;
  };
  guide->AddUserMapSpace(place(0, 0, 100, 100, "a"));
  guide->AddUserMapSpace(place(50, 50, 150, 150, "b"));
  // (60, 60) lies in both rectangles, as a reaches to 100 and b starts at 50; the one added later
  // wins.
  EXPECT_EQ(guide->GetUserMapSpace(60, 60)->GetName(), "b");
  // (0, 100) is a corner of a, on its minimum X and its maximum Y at once, and lies outside b,
  // whose X starts at 50.
  EXPECT_EQ(guide->GetUserMapSpace(0, 100)->GetName(), "a") << "edges belong to it";
  EXPECT_EQ(guide->GetUserMapSpace(200, 0), nullptr);
  // The collection's own rectangle covers its members; the 150 comes from b.
  EXPECT_EQ(guide->GetUserMapSpaces()->GetMaxX(), 150);
}

// The stream form: the parts as references after the index's record; an
// older guide's drawing of another class becomes a TVectors.
TEST_F(SheetGuide, OlderVectorDrawingIsTakenOver) {
  TVectors* vectors = guide->GetVectors();
  vectors->SetName("Kresba");
  auto* line = new TRectEntity;
  line->SetName("line");
  vectors->AddElement(line);
  auto* point = new TRectEntity;
  point->SetName("point");
  vectors->AddElement(point);
  std::string bytes = saveOld(guide);
  // The same drawing written under the name of a plain owner entity (a
  // short string: its length byte before it).
  const std::string from = std::string("\x08") + "TVectors",
                    to = std::string("\x0c") + "TOwnerEntity";
  size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  // The length byte changes together with the name, 8 letters against 12, so that the reader still
  // finds the end of the string.
  bytes.replace(at, from.size(), to);
  TElement* read = LoadOldStream(bytes, "old.nel");
  auto* loaded = As<TGuide>(read);
  // If the loading fails, the last message shown to the user becomes the failure text.
  ASSERT_NE(loaded, nullptr) << (ui.Shown.empty() ? "" : ui.Shown.back().text);
  TVectors* taken = loaded->GetVectors();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetName(), "Kresba");
  ASSERT_EQ(taken->Count(), 2);
  EXPECT_EQ(taken->At(0)->GetName(), "line");
  EXPECT_EQ(taken->At(1)->GetName(), "point");
  int drawings = 0;
  for (int i = 0; i < loaded->Count(); ++i) drawings += loaded->At(i)->GetName() == "Kresba";
  EXPECT_EQ(drawings, 1) << "the older element left the guide";
  EXPECT_NE(loaded->GetUserMapSpaces(), nullptr);
  DestroyElement(read);

  // The bytes edited above were a copy, so the guide in memory is unchanged and can be saved
  // again, here through the old stream and the binary store.
  for (int format : {0, 1}) {
    TElement* again = roundTrip(guide, format);
    auto* copy = As<TGuide>(again);
    ASSERT_NE(copy, nullptr) << format;
    EXPECT_EQ(copy->GetVectors()->GetName(), "Kresba") << format;
    EXPECT_EQ(copy->GetVectors()->Count(), 2) << format;
    EXPECT_NE(copy->Get_SMO_50_ByAbbrev("ABCD"), nullptr) << format;
    DestroyElement(again);
  }
}

} // namespace
} // namespace kuv
