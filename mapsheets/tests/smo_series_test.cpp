// Map spaces and the SMO series: properties, detail sheets and their
// names, column-and-row texts, copies with detail and the stored records.
#include "mapsheets/sheets/smo_index.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/property_access.h"

#include <memory>

namespace kuv {
namespace {

using SmoSeries = test::SheetTest;

// A 1:50 000 sheet whose east and north edges are 0.
TSMO_50* originSheet() {
  // The rectangle reads min X, min Y, max X, max Y, so the sheet is 25000 wide and 20000 high.
  // With the east and north edges at 0, a detail sheet's edges are plain multiples of its size,
  // counted westwards and southwards. The caller owns the result.
  auto* sheet = new TSMO_50;
  sheet->SetByDoubleRect({-25000, -20000, 0, 0});
  sheet->SetName("Benešov");
  sheet->SetZkratka("BN");
  return sheet;
}

// The order here is both X limits, then both Y limits, unlike SetByDoubleRect: {1, 2, 3, 4} is
// checked as 1, 3, 2, 4. ASSERT_NE leaves this helper but not the calling test, so a caller that
// goes on to use the pointer needs its own check.
void expectExtent(TRectEntity* e, double minX, double maxX, double minY, double maxY) {
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetMinX(), minX);
  EXPECT_EQ(e->GetMaxX(), maxX);
  EXPECT_EQ(e->GetMinY(), minY);
  EXPECT_EQ(e->GetMaxY(), maxY);
}

TEST_F(SmoSeries, PlainMapSpaceIsNeutral) {
  TMapSpace space;
  space.SetByDoubleRect({0, 0, 100, 100});
  SetPropStringByName(&space, "Scale", "5000");
  EXPECT_EQ(space.GetScale(), 0);
  for (const char* name :
       {"TopMSName", "BottomMSName", "LeftMSName", "RightMSName", "TopMSFullName",
        "BottomMSFullName", "LeftMSFullName", "RightMSFullName", "FullName", "ColRowText"})
    EXPECT_EQ(GetPropStringByName(&space, name), "") << name;
  EXPECT_EQ(space.GetTopMapSpace(), nullptr);
  EXPECT_EQ(space.GetSMO(), nullptr);
  space.MakeDetail();
  EXPECT_TRUE(space.GetNoSpaces());
  SetPropStringByName(&space, "Zkratka", "ABCDE");
  EXPECT_EQ(space.GetZkratka(), "ABCD");
  // The limit of four counts letters, not bytes: these four accented letters take eight bytes in
  // UTF-8 and must all survive, while the fifth is dropped.
  SetPropStringByName(&space, "Zkratka", "ŽĎŤŇX");
  EXPECT_EQ(space.GetZkratka(), "ŽĎŤŇ");
  SetPropStringByName(&space, "Jmeno", "List");
  EXPECT_EQ(space.GetName(), "List");
  SetPropStringByName(&space, "Selected", "True");
  EXPECT_TRUE(space.GetSelected());
}

TEST_F(SmoSeries, UserMapSpacePageSize) {
  TUserMapSpace space;
  space.SetByDoubleRect({0, 0, 1000, 800});
  space.SetScale(5000);
  // The page size is the extent divided by the scale: 1000 / 5000 = 0.2 and 800 / 5000 = 0.16.
  EXPECT_DOUBLE_EQ(space.GetPageWidth(), 0.2);
  EXPECT_DOUBLE_EQ(space.GetPageHeight(), 0.16);
  EXPECT_EQ(GetPropStringByName(&space, "Scale"), "5000");
}

TEST_F(SmoSeries, SelfCopyOfTheBaseKeepsTheOriginal) {
  TUserMapSpace space;
  space.SetByDoubleRect({1, 2, 3, 4});
  space.SetName("Můj list");
  space.SetZkratka("ML");
  space.SetCislo(7);
  std::unique_ptr<TMapSpace> copy(space.GetSelfCopyWithDetail());
  EXPECT_EQ(copy->ClassType(), space.ClassType());
  EXPECT_EQ(copy->GetName(), "Můj list");
  EXPECT_EQ(copy->GetZkratka(), "ML");
  EXPECT_EQ(copy->GetCislo(), 7);
  expectExtent(copy.get(), 1, 3, 2, 4);
  // The copy must hold a rectangle object of its own; with a shared one, moving the copy would
  // move the original too.
  EXPECT_NE(copy->GetRect(), space.GetRect());
  EXPECT_EQ(space.GetName(), "Můj list");
  EXPECT_EQ(space.GetFullName(), "");
}

TEST_F(SmoSeries, DetailSheetsByColumnAndRow) {
  std::unique_ptr<TSMO_50> sheet(originSheet());
  // Columns and rows count 1:5 000 sheets from the north-east corner, and a 1:10 000 sheet spans
  // two each way. So 3, 5 is rounded down to the even pair 2, 4, which gives max X = -2 * 2500 =
  // -5000 and max Y = -4 * 2000 = -8000.
  TSMO_10* s10 = sheet->Add_SMO_10_ByCR(3, 5);
  ASSERT_NE(s10, nullptr);
  EXPECT_EQ(s10->GetCol(), 2);
  EXPECT_EQ(s10->GetRow(), 4);
  expectExtent(s10, -10000, -5000, -12000, -8000);
  EXPECT_EQ(s10->GetName(), "BN 2-4");
  EXPECT_EQ(s10->GetZkratka(), "BN");
  // Both 2, 4 and 3, 5 fall in the same 1:10 000 sheet, so a second Add returns the one present
  // instead of a duplicate.
  EXPECT_EQ(sheet->Add_SMO_10_ByCR(2, 4), s10);
  EXPECT_EQ(sheet->Get_SMO_10_ByCR(3, 5), s10);

  TSMO_5* s5 = sheet->Add_SMO_5_ByCR(3, 5);
  expectExtent(s5, -10000, -7500, -12000, -10000);
  EXPECT_EQ(s5->GetName(), "BN 3-5");
  EXPECT_EQ(sheet->Get_SMO_5_ByCR(3, 5), s5);
  // Get does not create: 2, 5 lies in the 1:10 000 sheet made above, but its 1:5 000 sheet was not
  // added. For 7, 7 even the 1:10 000 sheet is absent.
  EXPECT_EQ(sheet->Get_SMO_5_ByCR(2, 5), nullptr);
  EXPECT_EQ(sheet->Get_SMO_5_ByCR(7, 7), nullptr);
  EXPECT_EQ(s5->GetColRowText(), "3-5");
  // In the expected full names the gap is as wide as the abbreviation: two spaces for BN here,
  // four for EFGH in the neighbours test.
  EXPECT_EQ(s5->GetFullName(), "Benešov  3-5");
  EXPECT_EQ(s10->GetFullName(), "Benešov  2-4");
  EXPECT_EQ(sheet->GetFullName(), "Benešov  ");

  // The four 1:2 000 sheets, 1 in the north-west.
  s5->MakeDetail();
  struct Case {
    int col, row, number;
    double minX, maxY;
  };
  // Column 0 is the eastern one, so the number is 2 - col + 2 * row: column 1, row 0 gives 1 and
  // column 0, row 1 gives 4. Each sheet is 1250 by 1000, a quarter of its 1:5 000 sheet.
  const Case cases[] = {{0, 0, 2, -8750, -10000},
                        {1, 0, 1, -10000, -10000},
                        {0, 1, 4, -8750, -11000},
                        {1, 1, 3, -10000, -11000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TSMO_2* s2 = s5->Get_SMO_2_ByCR(c.col, c.row);
    expectExtent(s2, c.minX, c.minX + 1250, c.maxY - 1000, c.maxY);
    EXPECT_EQ(s2->GetCislo(), c.number);
    EXPECT_EQ(s2->GetName(), "BN 3-5 / " + std::to_string(c.number));
    EXPECT_EQ(s2->GetZkratka(), "BN");
    EXPECT_EQ(s2->GetColRowText(), "3-5 / " + std::to_string(c.number));
    EXPECT_EQ(s2->GetFullName(), "Benešov  3-5 / " + std::to_string(c.number));
  }
  // Repeating MakeDetail must add no second set: the two columns still hold four sheets together.
  s5->MakeDetail();
  EXPECT_EQ(s5->GetMatrix()->GetColumn(0)->Count() + s5->GetMatrix()->GetColumn(1)->Count(), 4);
}

TEST_F(SmoSeries, TenThousandsMakeDetailInOrder) {
  std::unique_ptr<TSMO_50> sheet(originSheet());
  TSMO_10* s10 = sheet->Add_SMO_10_ByCR(8, 0);
  s10->MakeDetail();
  expectExtent(s10->Get_SMO_5_ByCR(8, 0), -22500, -20000, -2000, 0);
  expectExtent(s10->Get_SMO_5_ByCR(9, 1), -25000, -22500, -4000, -2000);
  EXPECT_EQ(s10->GetColumnCount(), 2);
}

TEST_F(SmoSeries, TwentyFiveThousands) {
  struct Case {
    int col, row, number;
  };
  // Columns from 5 up are the western half and rows from 5 up the southern one; 1 and 2 are
  // north-west and north-east, 3 and 4 south-west and south-east. The last two cases sit right at
  // the dividing lines.
  const Case cases[] = {{7, 2, 1}, {2, 2, 2}, {7, 7, 3}, {2, 7, 4}, {5, 4, 1}, {4, 5, 4}};
  for (const Case& c : cases) EXPECT_EQ(TSMO_50::Number25ByCR(c.col, c.row), c.number);

  std::unique_ptr<TSMO_50> sheet(originSheet());
  sheet->Make25Detail();
  // Unlike MakeDetail of a 1:5 000 sheet, a second call adds four more sheets, hence 8 below.
  sheet->Make25Detail();
  EXPECT_EQ(sheet->GetClassCount(&TSMO_25::StaticClass()), 8);
  std::unique_ptr<TSMO_50> fresh(originSheet());
  fresh->Make10Detail(); // the matrix first
  TSMO_25* s25 = fresh->Add_SMO_25_ByCR(7, 2);
  EXPECT_EQ(fresh->At(0), s25); // put before the matrix
  expectExtent(s25, -25000, -12500, -10000, 0);
  EXPECT_EQ(s25->GetName(), "BN25-1");
  // The place of a 1:25 000 sheet is that of its north-eastern 1:5 000 sheet: column 5 puts the
  // east edge at -5 * 2500 = -12500.
  EXPECT_EQ(s25->GetCol(), 5);
  EXPECT_EQ(s25->GetRow(), 0);
  EXPECT_EQ(s25->GetColRowText(), "25-1");
  EXPECT_EQ(s25->GetFullName(), "Benešov  25-1");
  EXPECT_EQ(fresh->Add_SMO_25_ByCR(9, 4), s25);
  expectExtent(fresh->Add_SMO_25_ByNo(4), -12500, 0, -20000, -10000);
  // The 1:25 000 sheets are direct children beside the matrix, so they add no columns to the five
  // of 1:10 000 sheets.
  EXPECT_EQ(fresh->GetColumnCount(), 5);

  // Without an index a 1:25 000 sheet finds no 1:5 000 sheets.
  s25->Make5Detail();
  EXPECT_EQ(s25->GetClassCount(&TSMO_5::StaticClass()), 0);
}

TEST_F(SmoSeries, FiveThousandsSharedWithTheTwentyFiveThousand) {
  auto smo = std::make_unique<TSMO>();
  TSMO_50* sheet = smo->Add_SMO_50_ByName(0, 0, "BN", "Benešov"); // X -25000..0
  TSMO_25* bare = sheet->Add_SMO_25_ByNo(2);
  bare->Make5Detail(); // no 1:10 000 detail yet
  EXPECT_EQ(bare->Count(), 0);
  for (int col = 0; col < 10; ++col)
    for (int row = 0; row < 10; ++row) sheet->Add_SMO_5_ByCR(col, row);
  bare->Make5Detail();
  // Of the 100 sheets made, number 2 takes those with column and row 0 to 4, that is 5 * 5 = 25.
  ASSERT_EQ(bare->Count(), 25);
  TSMO_5* shared = sheet->Get_SMO_5_ByCR(4, 4);
  EXPECT_GE(bare->IndexOf(shared), 0);
  // The sheet is shared, not copied: the 1:25 000 sheet becomes its second owner.
  EXPECT_EQ(shared->GetOwnersCount(), 2);
  EXPECT_EQ(bare->GetSMO(), smo.get());
}

TEST_F(SmoSeries, CopiesWithDetail) {
  std::unique_ptr<TSMO_50> sheet(originSheet());
  std::unique_ptr<TMapSpace> copy10(sheet->GetSelfCopyWithDetail10());
  // The copy's own name is blanked to one space, but its detail is still named from the
  // abbreviation, as "BN 0-0" shows below.
  EXPECT_EQ(copy10->GetName(), " ");
  EXPECT_EQ(copy10->GetColumnCount(), 5);
  int tens = 0;
  for (int c = 0; c < copy10->GetColumnCount(); ++c) tens += copy10->GetColumn(c)->Count();
  EXPECT_EQ(tens, 25);
  EXPECT_EQ(static_cast<TSMO_50*>(copy10.get())->Get_SMO_10_ByCR(0, 0)->GetName(), "BN 0-0");
  EXPECT_EQ(sheet->GetName(), "Benešov");
  // The detail must be made in the copy alone; the original stays without sub-spaces.
  EXPECT_TRUE(sheet->GetNoSpaces());
  EXPECT_EQ(sheet->Count(), 0);

  std::unique_ptr<TMapSpace> copy25(sheet->GetSelfCopyWithDetail25());
  EXPECT_EQ(copy25->GetClassCount(&TSMO_25::StaticClass()), 4);
  std::unique_ptr<TMapSpace> both(sheet->GetSelfCopyWithDetail());
  EXPECT_EQ(both->GetClassCount(&TSMO_25::StaticClass()), 4);
  EXPECT_EQ(both->GetColumnCount(), 5);

  TSMO_5* s5 = sheet->Add_SMO_5_ByCR(3, 5);
  std::unique_ptr<TMapSpace> copy5(s5->GetSelfCopyWithDetail());
  auto* five = static_cast<TSMO_5*>(copy5.get());
  EXPECT_EQ(five->GetName(), " ");
  EXPECT_EQ(five->GetCol(), 3);
  EXPECT_EQ(five->GetRow(), 5);
  ASSERT_NE(five->Get_SMO_2_ByCR(1, 1), nullptr);
  // The name is built from the abbreviation, column and row, so it proves that all three reached
  // the copy before its detail was made.
  EXPECT_EQ(five->Get_SMO_2_ByCR(1, 1)->GetName(), "BN 3-5 / 3");
  EXPECT_TRUE(s5->GetNoSpaces());
}

TEST_F(SmoSeries, NeighboursThroughTheIndex) {
  auto smo = std::make_unique<TSMO>();
  smo->Add_SMO_50_ByName(30, 55, "ABCD", "Alfa");
  smo->Add_SMO_50_ByName(30, 54, "EFGH", "Beta"); // to the north
  TSMO_50* alfa = smo->Get_SMO_50_ByAbbrev("ABCD");
  TSMO_5* s5 = alfa->Add_SMO_5_ByCR(0, 0); // the north-east corner of Alfa
  // Going north from row 0 leads to row 9 of the sheet above, in the same column. The name is
  // worked out even though that 1:5 000 sheet does not exist, while GetTopMapSpace gives null.
  EXPECT_EQ(s5->GetTopMSName(), "EFGH 0-9");
  EXPECT_EQ(s5->GetTopMSFullName(), "Beta    0-9");
  EXPECT_EQ(s5->GetTopMapSpace(), nullptr); // not made
  TSMO_5* west = alfa->Add_SMO_5_ByCR(1, 0);
  EXPECT_EQ(s5->GetLeftMapSpace(), west);
  EXPECT_EQ(west->GetRightMapSpace(), s5);
  EXPECT_EQ(s5->GetRightMSName(), ""); // no sheet to the east
  EXPECT_EQ(alfa->GetTopMSName(), "Beta");
  EXPECT_EQ(alfa->GetTopMapSpace(), smo->Get_SMO_50_ByName("BETA"));
  EXPECT_EQ(alfa->GetBottomMSFullName(), "Není");
  west->MakeDetail();
  TSMO_2* s2 = west->Get_SMO_2_ByCR(0, 0);
  // The eastern neighbour of number 2 is number 1 of the next 1:5 000 sheet, so the name crosses
  // from column 1 to column 0.
  EXPECT_EQ(s2->GetRightMSName(), "ABCD 0-0 / 1");
  EXPECT_EQ(s2->GetLeftMapSpace(), west->Get_SMO_2_ByCR(1, 0));
}

TEST_F(SmoSeries, OldStreamRecordsHoldColAndRowTwice) {
  auto* sheet = new TSMO_5;
  sheet->SetByDoubleRect({0, 0, 2500, 2000});
  sheet->SetName("BN 3-4");
  sheet->SetZkratka("BN");
  sheet->SetCol(3);
  sheet->SetRow(-4);
  sheet->SetSelected(true);
  const std::string bytes = saveOld(sheet);
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // pair is 3 and -4 as little-endian 32-bit integers. The tail literal is split before BN since B
  // is a hex digit and would be read as part of the escape.
  const std::string colRow("\x03\x00\x00\x00\xfc\xff\xff\xff", 8);
  // Cislo 0, "BN", True, scale 5000 (extended), then the pair twice.
  const std::string tail = std::string("\x02\x00\x06\x02"
                                       "BN\x09",
                                       7);
  const size_t at = bytes.find(tail);
  ASSERT_NE(at, std::string::npos);
  // The 11 bytes skipped are the scale, a type byte and a ten-byte extended number; the next 16
  // are two pairs of 8.
  EXPECT_EQ(bytes.substr(at + tail.size() + 11, 16), colRow + colRow);
  auto* back = As<TSMO_5>(LoadOldStream(bytes, "old.nel"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCol(), 3);
  EXPECT_EQ(back->GetRow(), -4);
  EXPECT_EQ(back->GetZkratka(), "BN");
  EXPECT_TRUE(back->GetSelected());
  EXPECT_EQ(back->GetName(), "BN 3-4");
  expectExtent(back, 0, 2500, 0, 2000);
  delete back;
  delete sheet;
}

TEST_F(SmoSeries, HierarchyStoredInEveryForm) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    auto* smo = new TSMO;
    TSMO_50* sheet = smo->Add_SMO_50_ByName(30, 55, "ABCD", "Alfa");
    // No 1:10 000 sheet is added first, so the stored tree depends on Add_SMO_5_ByCR making the
    // levels on its way.
    sheet->Add_SMO_5_ByCR(3, 5)->MakeDetail();
    sheet->Add_SMO_25_ByNo(3);
    auto* user = new TUserMapSpace;
    user->SetByDoubleRect({0, 0, 1000, 800});
    user->SetScale(5000);
    smo->AddElement(user);
    auto* back = As<TSMO>(roundTrip(smo, format));
    ASSERT_NE(back, nullptr);
    TSMO_50* sheetBack = back->Get_SMO_50_ByAbbrev("ABCD");
    ASSERT_NE(sheetBack, nullptr);
    EXPECT_EQ(sheetBack->GetName(), "Alfa");
    TSMO_5* s5 = sheetBack->Get_SMO_5_ByCR(3, 5);
    ASSERT_NE(s5, nullptr);
    EXPECT_EQ(s5->GetName(), "ABCD 3-5");
    ASSERT_NE(s5->Get_SMO_2_ByCR(1, 0), nullptr);
    EXPECT_EQ(s5->Get_SMO_2_ByCR(1, 0)->GetCislo(), 1);
    // Column 7, row 7 lies in the south-western quarter, which is the number 3 added above.
    EXPECT_NE(sheetBack->Get_SMO_25_ByCR(7, 7), nullptr);
    EXPECT_EQ(back->GetSMO_5(s5->GetCenterX(), s5->GetCenterY()), s5);
    // The point is the centre of the 1000 by 800 user space.
    TUserMapSpace* userBack = back->GeTUserMapSpace(500, 400);
    ASSERT_NE(userBack, nullptr);
    EXPECT_EQ(userBack->GetScale(), 5000);
    // The loaded tree is separate from the saved one, and the test owns both.
    delete back;
    delete smo;
  }
}

} // namespace
} // namespace kuv
