// The SMO sheet index: the sheet list, names and sheets by point (checked
// against the S-JTSK grid computed independently), lookups by name and the
// detail made for an area.
#include "mapsheets/sheets/smo_index.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/property_access.h"
#include "platform/in_out_error.h"
#include "platform/tests/growth.h"

#include <cmath>
#include <memory>
#include <random>

namespace kuv {
namespace {

// Feeds small sheet lists to the index and checks the sheets, names and detail it derives from
// them. A list line gives a column and a row in a grid of 25 km by 20 km, and the sheet's
// rectangle follows from these. Finer sheets exist once they have been made, while their names can
// be worked out for a point without them; one test compares both ways with a grid computed
// separately here. A list has to be read before the lookups, and TearDown drops the index before
// the base fixture deletes the world.
class SmoIndex : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    smo = std::make_unique<TSMO>();
  }
  void TearDown() override {
    smo.reset();
    SheetTest::TearDown();
  }
  void readList(const std::string& bytes) {
    // The bytes are written unchanged, so a test decides on the encoding and line ends itself; a
    // further call replaces the file.
    writeFile("MAPLSMO.TXT", bytes);
    smo->Create_SMO_50_ByScript(path("MAPLSMO.TXT"));
  }
  std::unique_ptr<TSMO> smo;
};

TEST_F(SmoIndex, ListLineMakesTheSheet) {
  // Windows-1250 name; fields placed after blanks and tabs; a blank line
  // at the end.
  readList("SLOUPEC RADEK ZKRATKA NAZEV\r\n \t30 55\tABCD  Bene\x9aov u Prahy \r\n"
           " \t31 55\tEFGH  Druh\xfd\r\n   \r\n\r\n");
  TSMO_50* sheet = smo->Get_SMO_50_ByAbbrev("ABCD");
  ASSERT_NE(sheet, nullptr);
  // Column 30 reaches from 30 x 25 000 to 31 x 25 000 and row 55 from 55 x 20 000 to 56 x 20 000.
  // Negated, this gives X from -775000 to -750000 and Y from -1120000 to -1100000.
  EXPECT_EQ(sheet->GetMinX(), -775000);
  EXPECT_EQ(sheet->GetMaxX(), -750000);
  EXPECT_EQ(sheet->GetMinY(), -1120000);
  EXPECT_EQ(sheet->GetMaxY(), -1100000);
  // Blanks before the name are skipped, but the one after it stays part of the name.
  EXPECT_EQ(sheet->GetName(), "Benešov u Prahy ");
  EXPECT_EQ(sheet->GetCol(), 0);
  EXPECT_EQ(smo->Get_SMO_50_ByName("druhý")->GetZkratka(), "EFGH"); // ý is no A..Z letter
  EXPECT_EQ(smo->Get_SMO_50_ByName("DRUHÝ"), nullptr);
  EXPECT_EQ(smo->Get_SMO_50_ByName("benešov u prahy "), sheet);
  // Abbreviations, unlike names, are compared with their case.
  EXPECT_EQ(smo->Get_SMO_50_ByAbbrev("abcd"), nullptr);
  // While there is no 1:25 000 detail, this lookup answers with the 1:50 000 sheet itself.
  EXPECT_EQ(smo->Get_SMO_25_ByAbbrev("ABCD"), sheet);
  EXPECT_EQ(smo->GetMaxX(), -750000);
  // The west edge comes from EFGH in column 31, as 32 x 25 000 is 800 000.
  EXPECT_EQ(smo->GetMinX(), -800000);
}

TEST_F(SmoIndex, ListErrorsKeepTheSheetsBefore) {
  EXPECT_THROW(smo->Create_SMO_50_ByScript(path("chybi.txt")), EInOutError);
  // The second sheet line has 3x for its column. Lines are taken one after another, so ABCD is
  // already in the index when the conversion throws, and IJKL is not reached.
  writeFile("bad.txt", "HEAD\n30 55 ABCD Alfa\n3x 55 EFGH Beta\n31 55 IJKL Gama\n");
  EXPECT_THROW(smo->Create_SMO_50_ByScript(path("bad.txt")), EConvertError);
  EXPECT_NE(smo->Get_SMO_50_ByAbbrev("ABCD"), nullptr);
  EXPECT_EQ(smo->Get_SMO_50_ByAbbrev("IJKL"), nullptr);
  // A second reading adds the sheets again.
  writeFile("one.txt", "HEAD\n30 55 ABCD Alfa\n");
  smo->Create_SMO_50_ByScript(path("one.txt"));
  EXPECT_EQ(smo->GetColumn(0)->Count(), 2);
  // The value False reads nothing and the count stays at 2. The property after it reads its file
  // at the moment the path is set, which adds a third copy.
  SetPropStringByName(smo.get(), "AutoCreate50", "False");
  EXPECT_EQ(smo->GetColumn(0)->Count(), 2);
  SetPropStringByName(smo.get(), "SMO50ByScript", path("one.txt"));
  EXPECT_EQ(smo->GetColumn(0)->Count(), 3);
}

// A list pasted into itself: every copy of a line becomes a sheet, in one
// column, and the reading grows with the number of lines, not with its
// square.
TEST_F(SmoIndex, CopiesOfALineAreReadInTimeAlongTheirNumber) {
  // Compares the time for some number of lines with that for four times as many. Time along the
  // number gives a ratio near 4, along its square near 16; the limit of 9 lies between them and
  // leaves room for noise.
  const double growth = test::FourfoldGrowth(
      [this](int n) {
        std::string list = "SLOUPEC RADEK ZKRATKA NAZEV\r\n";
        for (int i = 0; i < n; ++i) list += "30 55 ABCD Alfa\r\n";
        list += "30 56 EFGH Beta\r\n";
        // A fresh index for each run, since reading adds to the sheets already there and would
        // spoil both the count and the time.
        smo = std::make_unique<TSMO>();
        writeFile("MAPLSMO.TXT", list);
        const double seconds =
            test::ProcessorSeconds([&] { smo->Create_SMO_50_ByScript(path("MAPLSMO.TXT")); });
        EXPECT_EQ(smo->GetColumnCount(), 1);
        EXPECT_EQ(smo->GetColumn(0)->Count(), n + 1);
        // Beta lies south of the copies: it comes before them all.
        EXPECT_EQ(smo->GetSpace(0, 0), smo->Get_SMO_50_ByAbbrev("EFGH"));
        return seconds;
      },
      2000);
  EXPECT_LT(growth, 9);
}

TEST_F(SmoIndex, NamesByPoint) {
  readList("HEAD\n30 55 ABCD Alfa\n");
  // The point is 2600 m west of Alfa's east edge and 2100 m south of its north edge. Sheets of
  // 5000 by 4000 m give 0-0 at 1:10 000, and sheets of 2500 by 2000 m give 1-1 at 1:5 000. The
  // remaining 100 m each way fall in the north-east quarter, number 2. No finer sheets have been
  // made, so the names come from the coordinates.
  const double x = -752600, y = -1102100;
  EXPECT_EQ(smo->GetSMO_50Name(x, y), "Alfa");
  EXPECT_EQ(smo->GetSMO_25Name(x, y), "ABCD25-2");
  EXPECT_EQ(smo->GetSMO_10Name(x, y), "ABCD 0-0");
  EXPECT_EQ(smo->GetSMO_5Name(x, y), "ABCD 1-1");
  EXPECT_EQ(smo->GetSMO_2Name(x, y), "ABCD 1-1 / 2");
  // Full names carry the sheet's name in place of its abbreviation, and the separating blanks stay
  // even when nothing follows them.
  EXPECT_EQ(smo->GetSMO_50FullName(x, y), "Alfa  ");
  EXPECT_EQ(smo->GetSMO_25FullName(x, y), "Alfa  25-2");
  EXPECT_EQ(smo->GetSMO_10FullName(x, y), "Alfa    0-0");
  EXPECT_EQ(smo->GetSMO_5FullName(x, y), "Alfa    1-1");
  EXPECT_EQ(smo->GetSMO_2FullName(x, y), "Alfa    1-1 / 2");
  std::string n50, n25, n10, n5, n2;
  smo->GetSMONamesByCoord(x, y, n50, n25, n10, n5, n2);
  EXPECT_EQ(n50, "Alfa");
  // Here the 1:25 000 and 1:2 000 results are bare endings without the abbreviation, unlike those
  // of the single-name methods above.
  EXPECT_EQ(n25, "2");
  EXPECT_EQ(n10, "ABCD 0-0");
  EXPECT_EQ(n5, "ABCD 1-1");
  EXPECT_EQ(n2, " / 2");

  // The first point is far away, the second lies exactly on Alfa's east edge, which belongs to no
  // sheet. The methods report this differently: a single blank, an empty string, Není or null.
  for (auto [px, py] : {std::pair{0.0, 0.0}, {-750000.0, -1102100.0}}) {
    smo->GetSMONamesByCoord(px, py, n50, n25, n10, n5, n2);
    for (const std::string* name : {&n50, &n25, &n10, &n5, &n2}) EXPECT_EQ(*name, " ");
    EXPECT_EQ(smo->GetSMO_50Name(px, py), "");
    EXPECT_EQ(smo->GetSMO_5Name(px, py), "");
    EXPECT_EQ(smo->GetSMO_50FullName(px, py), "Není");
    EXPECT_EQ(smo->GetSMO_2FullName(px, py), "");
    EXPECT_EQ(smo->GetSMO_50(px, py), nullptr);
    EXPECT_EQ(smo->GetSMO_25(px, py), nullptr);
  }

  // Near the sheet lines the name is that of the sheet the point lies in.
  struct Case {
    double x, y;
    const char* name5;
    const char* name2;
  };
  // The points lie 0.3 m from a sheet line, where rounding to whole metres would put them on it.
  // In the last case 1250.3 m west and 1000.3 m south are still in sheet 0-0, but past its half
  // lines at 1250 and 1000, which makes it the south-west quarter, number 3.
  const Case cases[] = {
      {-752499.7, -1102100, "ABCD 0-1", "ABCD 0-1 / 1"},
      {-752500.3, -1102100, "ABCD 1-1", "ABCD 1-1 / 2"},
      {-774999.7, -1100000.3, "ABCD 9-0", "ABCD 9-0 / 1"},
      {-752600, -1119999.7, "ABCD 1-9", "ABCD 1-9 / 4"},
      {-751250.3, -1101000.3, "ABCD 0-0", "ABCD 0-0 / 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name2);
    EXPECT_EQ(smo->GetSMO_5Name(c.x, c.y), c.name5);
    EXPECT_EQ(smo->GetSMO_2Name(c.x, c.y), c.name2);
  }
}

// The S-JTSK grid alone: a 1:50 000 sheet is 25 km x 20 km in 10 columns
// and 10 rows of 1:5 000 sheets, counted from its east and north edges in
// model coordinates (S-JTSK negated); 1:2 000 sheets halve those.
struct TGridNames {
  // False for a point on the east or north line of its 1:50 000 cell, as a sheet's edges do not
  // belong to it.
  bool inside = false;
  // The halves are 0 or 1: half2x is 1 in the western half of the 1:5 000 sheet, half2y is 1 in
  // the southern half.
  int col50 = 0, row50 = 0, col5 = 0, row5 = 0, half2x = 0, half2y = 0;
};

// Divides down scale by scale and carries on with the rest. For (-800123, -1041700) the cell is
// column 32, row 52 with 123 m and 1700 m left; that is 1:5 000 sheet 0-0, and since 123 is below
// 1250 and 1700 is not below 1000, the halves are 0 and 1.
TGridNames gridNames(double x, double y) {
  TGridNames g;
  const double sjtskY = -x, sjtskX = -y; // metres from the grid origin
  g.col50 = static_cast<int>(std::floor(sjtskY / 25000));
  g.row50 = static_cast<int>(std::floor(sjtskX / 20000));
  const double inY = sjtskY - 25000.0 * g.col50, inX = sjtskX - 20000.0 * g.row50;
  g.inside = inY > 0 && inX > 0;
  g.col5 = static_cast<int>(std::floor(inY / 2500));
  g.row5 = static_cast<int>(std::floor(inX / 2000));
  g.half2x = inY - 2500.0 * g.col5 >= 1250;
  g.half2y = inX - 2000.0 * g.row5 >= 1000;
  return g;
}

TEST_F(SmoIndex, NamesAgreeWithTheSheetsFoundByPoint) {
  const char* abbrevs[3][3] = {
      {"AAAA", "AAAB", "AAAC"}, {"ABAA", "ABAB", "ABAC"}, {"ACAA", "ACAB", "ACAC"}};
  std::string list = "SLOUPEC RADEK ZKRATKA NAZEV\n";
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      list += std::to_string(30 + c) + " " + std::to_string(50 + r) + " " + abbrevs[c][r] +
              " List " + std::to_string(c) + std::to_string(r) + "\n";
  readList(list);
  auto* area = new TRectEntity;
  // The area covers the nine listed sheets exactly: columns 30 to 32 and rows 50 to 52.
  area->SetByDoubleRect({-825000, -1060000, -750000, -1000000});
  smo->SetCreate5DetailByEntity(area);
  // Lookups by point find a sheet that has been made, so the 1:2 000 sheets are added to all 900
  // sheets of 1:5 000. The result of Get_SMO_5_ByCR is used unchecked, which relies on the area
  // above covering them all.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 10; ++col)
        for (int row = 0; row < 10; ++row)
          smo->Get_SMO_50_ByAbbrev(abbrevs[c][r])->Get_SMO_5_ByCR(col, row)->MakeDetail();
  delete area;

  // The fixed seed gives the same points again on a repeated run, so a failure can be reproduced.
  std::mt19937 random(61);
  std::uniform_real_distribution<double> anywhere(0, 1);
  std::uniform_int_distribution<int> line(0, 60);
  for (int i = 0; i < 10000; ++i) {
    double x = -825000 + 75000 * anywhere(random);
    double y = -1060000 + 60000 * anywhere(random);
    if (i % 2) { // 0.3 m from a 1:2 000 sheet line on either side
      x = -825000 + 1250.0 * line(random) + (i % 4 == 1 ? 0.3 : -0.3);
      y = -1060000 + 1000.0 * line(random) + (i % 8 < 4 ? 0.3 : -0.3);
    }
    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
    const TGridNames g = gridNames(x, y);
    const bool inGrid = g.col50 >= 30 && g.col50 < 33 && g.row50 >= 50 && g.row50 < 53;
    TSMO_50* s50 = smo->GetSMO_50(x, y);
    ASSERT_EQ(s50 != nullptr, inGrid && g.inside);
    if (!s50) continue;
    const std::string abbrev = abbrevs[g.col50 - 30][g.row50 - 50];
    const std::string name5 = abbrev + " " + std::to_string(g.col5) + "-" + std::to_string(g.row5);
    // The quarters are numbered 1 north-west, 2 north-east, 3 south-west and 4 south-east.
    const int number2 = g.half2x ? (g.half2y ? 3 : 1) : (g.half2y ? 4 : 2);
    // These calls search the sheets that were made, while the name methods compared below work
    // from the coordinates; both have to agree with the separate grid.
    TSMO_5* s5 = smo->GetSMO_5(x, y);
    TSMO_10* s10 = smo->GetSMO_10(x, y);
    TSMO_2* s2 = smo->GetSMO_2(x, y);
    ASSERT_NE(s5, nullptr);
    ASSERT_NE(s10, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s5->GetName(), name5);
    EXPECT_EQ(smo->GetSMO_5Name(x, y), s5->GetName());
    EXPECT_EQ(smo->GetSMO_10Name(x, y), s10->GetName());
    EXPECT_EQ(smo->GetSMO_2Name(x, y), name5 + " / " + std::to_string(number2));
    EXPECT_EQ(s2->GetName(), smo->GetSMO_2Name(x, y));
    EXPECT_EQ(smo->GetSMO_50Name(x, y), s50->GetName());
    EXPECT_EQ(smo->GetSMO_5FullName(x, y), s50->GetName() + "    " + s5->GetColRowText());
    EXPECT_EQ(smo->GetSMO_2FullName(x, y), s50->GetName() + "    " + s2->GetColRowText());
  }
}

TEST_F(SmoIndex, DetailForAnAreaKeepsTheTouchedSheets) {
  readList("HEAD\n30 55 ABCD Alfa\n31 55 EFGH Beta\n");
  TSMO_50* alfa = smo->Get_SMO_50_ByAbbrev("ABCD");
  // 3 km x 3 km in the middle of Alfa: X -764000..-761000, Y -1111500..-1108500.
  auto* area = new TRectEntity;
  area->SetByDoubleRect({-764000, -1111500, -761000, -1108500});
  smo->SetCreate10DetailByEntity(nullptr); // nothing without an entity
  EXPECT_TRUE(alfa->GetNoSpaces());
  smo->SetCreate5DetailByEntity(area);
  // 11 to 14 km west of the east edge and 8.5 to 11.5 km south of the
  // north edge: the 1:10 000 sheet 4-4 and its four 1:5 000 sheets.
  int tens = 0, fives = 0;
  for (int c = 0; c < alfa->GetColumnCount(); ++c)
    for (int r = 0; r < alfa->GetColumn(c)->Count(); ++r) {
      auto* s10 = static_cast<TSMO_10*>(alfa->GetSpace(c, r));
      // A place in the matrix may be empty, so it is skipped before anything is counted.
      if (!s10) continue;
      ++tens;
      EXPECT_TRUE(s10->IsOverRegion(-764000, -1111500, -761000, -1108500));
      for (int c5 = 0; c5 < s10->GetColumnCount(); ++c5)
        for (int r5 = 0; r5 < s10->GetColumn(c5)->Count(); ++r5) {
          ++fives;
          EXPECT_TRUE(s10->GetSpace(c5, r5)->IsOverRegion(-764000, -1111500, -761000, -1108500));
        }
    }
  EXPECT_EQ(tens, 1);
  EXPECT_EQ(fives, 4);
  // From 11 000 to 14 000 m by 2500 are columns 4 and 5, from 8500 to 11 500 m by 2000 are rows 4
  // and 5.
  for (auto [c, r] : {std::pair{4, 4}, {5, 4}, {4, 5}, {5, 5}})
    EXPECT_NE(alfa->Get_SMO_5_ByCR(c, r), nullptr) << c << "-" << r;
  EXPECT_EQ(alfa->Get_SMO_5_ByCR(3, 4), nullptr);
  EXPECT_TRUE(smo->Get_SMO_50_ByAbbrev("EFGH")->GetNoSpaces());
  // 12 500 m is 5 x 2500 and 10 000 m is 5 x 2000, so the four sheets made above meet at this
  // point, and still none of them claims it. The next point, 100 m further each way, is inside
  // 5-5.
  EXPECT_EQ(smo->GetSMO_5(-762500, -1110000), nullptr); // on the line between 4 and 5
  EXPECT_EQ(smo->GetSMO_5(-762600, -1110100)->GetName(), "ABCD 5-5");
  delete area;
}

TEST_F(SmoIndex, TwentyFiveThousandAndUserSheetsByPoint) {
  readList("HEAD\n30 55 ABCD Alfa\n");
  TSMO_50* alfa = smo->Get_SMO_50_ByAbbrev("ABCD");
  // The name of the 1:25 000 sheet can be had for this point without any detail, but the sheet
  // itself is found once Make25Detail has run.
  EXPECT_EQ(smo->GetSMO_25(-752600, -1102100), nullptr);
  alfa->Make25Detail();
  TSMO_25* s25 = smo->GetSMO_25(-752600, -1102100);
  ASSERT_NE(s25, nullptr);
  EXPECT_EQ(s25->GetCislo(), 2);
  EXPECT_EQ(smo->GetSMO_2(-752600, -1102100), nullptr);
  smo->Add_SMO_5_ByAbbrev(1, 1, "ABCD");
  // An abbreviation that is not in the list is passed over without an exception.
  smo->Add_SMO_5_ByAbbrev(1, 1, "XXXX");
  EXPECT_NE(smo->GetSMO_5(-752600, -1102100), nullptr);
  EXPECT_EQ(smo->GetSMO_2(-752600, -1102100), nullptr); // not made
  auto* user = new TUserMapSpace;
  user->SetByDoubleRect({-760000, -1110000, -759000, -1109000});
  // The user's space is added directly to the index, beside the sheet columns, and has a point
  // lookup of its own.
  smo->AddElement(user);
  EXPECT_EQ(smo->GeTUserMapSpace(-759500, -1109500), user);
  EXPECT_EQ(smo->GeTUserMapSpace(-752600, -1102100), nullptr);
  EXPECT_EQ(smo->CreateEnvelope(), smo.get());
}

} // namespace
} // namespace kuv
