// The cadastral map exchange file: both layouts read into the parcel model, the records and
// pairs, the lines' attributes, the repaired cases, and damaged files.
#include "cadastre/dkm_import.h"

#include "cadastre/tests/parcel_import_support.h"
#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "mapsheets/sheets/cadastre_sheets.h"
#include "model/property_access.h"

#include <cmath>

namespace kuv {
namespace {

using parceltest::TParcelXY;

// Feeds short exchange files to the importer and checks the model, the two layers and the reader's
// own state. Run writes the text to a file and goes through DoIt, where the file name can choose
// the layout; other tests call ReadText or ProcessLine directly to look at single records. In the
// object layout a parcel comes from its record and the boundary after it, in the level layout from
// a number text inside an area formed by lines. File coordinates are negated on the way into the
// model, so expected values are mostly negative.
class DkmImportTest : public parceltest::ParcelImportTest {
protected:
  // The tool is handed to keep and lives on after the call, so a test can read its fields after
  // the run. An empty path suits tests that pass the text in directly.
  TCreateParcelModelFromDKM* Builder(const std::string& path) {
    auto* tool = new TCreateParcelModelFromDKM;
    keep.AddElement(tool);
    tool->SetParcelModel(model);
    tool->SetARE_PAR(arePar);
    tool->SetLIN_PAR(linPar);
    tool->FFileName = path;
    tool->FAre_ParcelaColor = 14;
    tool->FLin_ParcelaGroup = 1;
    tool->FLin_ParcelaColor = 1;
    tool->FLin_ParcelaSymbol = 1;
    // As for the parcel lines, group and colour share one number, so a line of the cadastral
    // boundary shows 2 in both fields.
    tool->FLin_KatastrGroup = 2;
    tool->FLin_KatastrColor = 2;
    tool->FLin_KatastrSymbol = 1;
    return tool;
  }
  TCreateParcelModelFromDKM* Run(const std::string& name, const std::string& text) {
    TCreateParcelModelFromDKM* tool = Builder(Write(name, text));
    tool->DoIt();
    return tool;
  }
  // Returns null when the element is no feature, has no geometry or has an empty holder; callers
  // test for that before they use the area.
  static TPolyLineAreaElement* PartArea(TElement* part) {
    auto* feature = As<TGeometryElement>(part);
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (auto* area = As<TPolyLineAreaElement>(g)) return area;
    // A multi-part holder: its first part.
    auto* holder = As<TEntity>(g);
    return holder && holder->Count() > 0 ? As<TPolyLineAreaElement>(holder->At(0)) : nullptr;
  }
  // An area's ring: the closing vertex is implied.
  static std::vector<TParcelXY> Square(double x0, double y0, double x1, double y1) {
    // Corners go in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1). The comparison with Vertices
    // is exact, so start point and direction must match those of the file.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  }
};

// Two parcels in relative coordinates: the first with a hole that the
// file never closes by a second NL, a text with blanks, a building number
// text, and a line after a text that belongs to no boundary.
const char* const kObjectLayout = "&V KU600001 1000.00 2000.00 2\n"
                                  "&R 0 0 0 0 x R\n"
                                  "&O KLADPAR\n"
                                  "&A PARCIS=12.3\n"
                                  "&L P 0 0 T=2 K=2190\n"
                                  "L 100 0\n"
                                  "L 100 100 T=5\n"
                                  "L 0 100\n"
                                  "L 0 0\n"
                                  "NL 20 20\n"
                                  "L 40 20\n"
                                  "L 40 40\n"
                                  "L 20 40\n"
                                  "L 20 20\n"
                                  "&T 50 50 \"12 / 3\" K=27\n"
                                  "&L P 7 7\n"
                                  "L 8 8\n"
                                  "&O KLADPAR\n"
                                  "&A PARCIS=15\n"
                                  "&L P 100 0\n"
                                  "L 200 0\n"
                                  "L 200 100\n"
                                  "L 100 100\n"
                                  "L 100 0\n"
                                  "&T 150 50 \"15\" K=28\n";

TEST_F(DkmImportTest, ObjectLayoutBuildsParcelsWithTheirBoundariesAndHoles) {
  TCreateParcelModelFromDKM* tool = Run("map.vgi", kObjectLayout);
  ASSERT_EQ(tool->GetError(), 0) << (ui.Shown.empty() ? "" : ui.Shown[0].text);
  // The .vgi ending selected the object layout; Builder leaves the flag alone.
  EXPECT_TRUE(tool->FVGI);
  // The &R record has six tokens, so the points that follow are offsets from the &V origin.
  EXPECT_TRUE(tool->FRCoord);
  // The last number of the &V record, 2, is short and is taken as the point quality.
  EXPECT_EQ(tool->FKVAL_B, 2);
  EXPECT_EQ(ParcelNames(600001), (std::vector<std::string>{"12/3", "15"}));
  Tgis_SkupinaParcel* group = model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->GetParcely(), nullptr);
  EXPECT_EQ(group->GetParcely()->Count(), 2);
  ASSERT_EQ(arePar->Count(), 2);
  auto* first = As<Tgis_ParcelaCast>(arePar->At(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FBarva, 14);
  EXPECT_EQ(first->FZnacka, 1);
  EXPECT_EQ(first->GetParcela()->FBarva, 14);

  TPolyLineAreaElement* area = PartArea(arePar->At(0));
  ASSERT_NE(area, nullptr);
  // Origin (1000, 2000) plus offset (100, 100) is (1100, 2100), negated to (-1100, -2100). The
  // fifth point of the file repeats the first and is not kept in the ring.
  EXPECT_EQ(Vertices(area), Square(-1000, -2000, -1100, -2100));
  ASSERT_NE(area->GetHoles(), nullptr);
  // NL starts a new ring inside the same parcel. The next &O ends it, though no second NL comes.
  ASSERT_EQ(area->GetHoles()->Count(), 1);
  EXPECT_EQ(Vertices(As<TPolyElement>(area->GetHoles()->At(0))),
            Square(-1020, -2020, -1040, -2040));

  // The second parcel's outline is its own, not a second ring of the hole.
  TPolyLineAreaElement* second = PartArea(arePar->At(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Vertices(second), Square(-1100, -2000, -1200, -2100));
  EXPECT_TRUE(second->GetHoles() == nullptr || second->GetHoles()->Count() == 0);

  // Three boundary lines; the line after the text is no boundary.
  ASSERT_EQ(linPar->Count(), 3);
  auto* outline = As<TDiredLineElement>(linPar->At(0));
  EXPECT_EQ(outline->FDruh, 1);
  EXPECT_EQ(outline->FBarva, 1);
  // T=2 on the first point and T=5 on a later one give 5. In RecordsAndPairs T=4 followed by T=2
  // gives 4, so the higher value is kept in either order.
  EXPECT_EQ(outline->FPresnost, 5);

  // Texts make no parcels here; their blanks and the building minus stay.
  ASSERT_EQ(tool->GetTexts()->Count(), 2);
  EXPECT_EQ(As<TtmpText>(tool->GetTexts()->At(0))->FText, "12 / 3");
  // K=28 marks a building number and puts the minus on the text, while the parcel above is still
  // named 15, as its number comes from PARCIS.
  EXPECT_EQ(As<TtmpText>(tool->GetTexts()->At(1))->FText, "-15");
  EXPECT_TRUE(ui.Shown.empty());
}

// Lines on level 1 from node to node around two squares, numbers on level
// 2, and one text outside every area.
const char* const kLevelLayout = "&V 600001 0 0\n"
                                 "&U 1\n"
                                 "&L P 100 0\n"
                                 "L 0 0\n"
                                 "L 0 100\n"
                                 "L 100 100\n"
                                 "&L P 100 0 K=2190 T=3\n"
                                 "L 100 100\n"
                                 "&L P 100 0 K=111\n"
                                 "L 200 0\n"
                                 "L 200 100\n"
                                 "L 100 100\n"
                                 "&U 2\n"
                                 "&T 50 50 \"12/3\" K=27\n"
                                 "&T 150 50 \"5\" K=28\n"
                                 "&T 500 500 \"99\"\n"
                                 "&U 3\n"
                                 "&L P 0 0\n"
                                 "L 300 300\n";

TEST_F(DkmImportTest, LevelLayoutMakesParcelsFromTextsInAreas) {
  TCreateParcelModelFromDKM* tool = Run("map.vkm", kLevelLayout);
  ASSERT_EQ(tool->GetError(), 0) << (ui.Shown.empty() ? "" : ui.Shown[0].text);
  EXPECT_FALSE(tool->FVGI);
  // The text 99 at (500, 500) is in no area, so it is counted and makes no parcel.
  EXPECT_EQ(tool->FTXErr, 1);
  // Here the texts do make the parcels, so the minus from K=28 reaches the parcel's name.
  EXPECT_EQ(ParcelNames(600001), (std::vector<std::string>{"12/3", "-5"}));
  // The line on level 3 is left out, otherwise there would be four.
  ASSERT_EQ(linPar->Count(), 3);
  auto* shared = As<TDiredLineElement>(linPar->At(1));
  EXPECT_EQ(shared->FDruh, 1); // K=2190 reads as 219
  EXPECT_EQ(shared->FPresnost, 3);
  auto* other = As<TDiredLineElement>(linPar->At(2));
  // K=111 puts the line into the group for cadastral boundaries, whose number and colour are both
  // 2.
  EXPECT_EQ(other->FDruh, 2);
  EXPECT_EQ(other->FBarva, 2);
  ASSERT_EQ(arePar->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* part = As<Tgis_ParcelaCast>(arePar->At(i));
    auto* area = As<TAreaElement>(part->GetGeometry());
    // The part may hold its area directly or as the first element of a holder.
    if (!area) area = As<TAreaElement>(As<TEntity>(part->GetGeometry())->At(0));
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(std::abs(area->GetArea()), 10000, 1e-6);
    double cx = i == 0 ? -50 : -150;
    // The reference point is where the number text lands: x = 50 becomes -50 and x = 150 becomes
    // -150.
    EXPECT_NEAR(area->GetAbsRefX(), cx, 1e-9);
    EXPECT_TRUE(area->IsHitByXY(cx, -50, 0));
  }
}

TEST_F(DkmImportTest, RecordsAndPairs) {
  using T = TCreateParcelModelFromDKM;
  struct Case {
    const char* what;
    const char* lines;
    // A lambda without captures converts to a function pointer. Each one packs what it checks into
    // one double, for example coordinate system 2 and a set flag into 2 * 10 + 1 = 21, or 5,5 with
    // a decimal comma and 6 into 5.5 * 10 + 6 = 61.
    double (*read)(T*);
    double expect;
  };
  const Case cases[] = {
      {"&R with six tokens switches relative coordinates on", "&R 0 0 0 0 x R",
       [](T* t) { return double(t->FRCoord); }, 1},
      {"&R with four numbers leaves them", "&R 0 0 0 0", [](T* t) { return double(t->FRCoord); },
       0},
      {"&V short extra token is the point quality", "&V 1 0 0 2",
       [](T* t) { return double(t->FKVAL_B); }, 2},
      {"&V without extra tokens has quality 3", "&V 1 0 0", [](T* t) { return double(t->FKVAL_B); },
       3},
      {"&V long extra token is the area code", "&V 1 0 0 123456",
       [](T* t) { return double(t->FKU_KOD); }, 123456},
      {"&V code is its first digits", "&V KU6789x12 5 6", [](T* t) { return double(t->FKU_KOD); },
       6789},
      {"&V origin", "&V KU6789x12 5,5 6", [](T* t) { return t->FX0 * 10 + t->FY0; }, 61},
      {"&D S=2 is the coordinate system and asks for fitting", "&D A=1 S=2",
       [](T* t) { return t->FCoordinateSystem * 10.0 + t->FTrafoRequired; }, 21},
      {"&D without S changes nothing", "&D A=2 S",
       [](T* t) { return t->FCoordinateSystem * 10.0 + t->FTrafoRequired; }, 0},
      {"&U with no number is level 0", "&U 1\n&U x", [](T* t) { return double(t->FLastLevel); }, 0},
      {"K=2190 on a point is line code 219", "&U 1\n&L P 0 0 K=111\nL 1 1 K=2190 T=4 T=2",
       [](T* t) { return double(t->FL_K * 10 + t->FL_T); }, 2194},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCreateParcelModelFromDKM* tool = Builder("");
    // Line state is read before the file's end finishes the polyline.
    std::string text = c.lines;
    // All lines but the last go through ReadText, which closes an open polyline at its end. The
    // last goes through ProcessLine alone, so its line code and quality are still there to read.
    size_t cut = text.rfind('\n');
    if (cut != std::string::npos) {
      tool->ReadText(text.substr(0, cut));
      text = text.substr(cut + 1);
    }
    tool->ProcessLine(text);
    // The expected values are whole numbers that a double holds exactly, so no tolerance is
    // needed.
    EXPECT_EQ(c.read(tool), c.expect);
  }
}

TEST_F(DkmImportTest, RepairedCases) {
  // The polyline open at the end of a file is a line too.
  {
    TCreateParcelModelFromDKM* tool = Builder("");
    // The text ends without a line break, so the last point also shows that an unfinished last
    // line is read.
    tool->ReadText("&U 1\n&L P 0 0\nL 10 0\nL 10 10");
    ASSERT_EQ(linPar->Count(), 1);
    EXPECT_EQ(Vertices(linPar->At(0)).size(), 3u);
    // No line may remain open, or a later text would go on adding points to it.
    EXPECT_EQ(tool->GetLastLineElement(), nullptr);
  }
  // A parcel record before any &V goes to cadastral area 1.
  {
    TCreateParcelModelFromDKM* tool = Builder("");
    // ReadText does not pass through DoIt and there is no file name, so the layout is set by hand.
    tool->FVGI = true;
    tool->ReadText("&O KLADPAR\n&A PARCIS=8\n&L P 0 0\nL 1 0\nL 1 1\nL 0 0\n");
    EXPECT_EQ(ParcelNames(1), (std::vector<std::string>{"8"}));
    EXPECT_EQ(arePar->Count(), 1);
  }
  // A point line P after P ends the first polyline with one point: dropped.
  {
    // The parcel boundary of the block before may have left a line in the layer; it is emptied so
    // that the count is this block's own.
    linPar->FreeAll();
    TCreateParcelModelFromDKM* tool = Builder("");
    tool->ReadText("&U 1\nP 0 0\nP 5 5\nL 6 6\n");
    ASSERT_EQ(linPar->Count(), 1);
    // Only (5, 5) and (6, 6) remain, negated. The single point (0, 0) makes no line.
    EXPECT_EQ(Vertices(linPar->At(0)), (std::vector<TParcelXY>{{-5, -5}, {-6, -6}}));
  }
}

TEST_F(DkmImportTest, TheFileNameSelectsTheLayoutUnlessTheScriptDid) {
  const char* text = "&V 5 0 0\n&O KLADPAR\n&A PARCIS=1\n&L P 0 0\nL 1 0\nL 1 1\nL 0 0\n";
  // The mixed case of the ending shows that letter case does not matter.
  TCreateParcelModelFromDKM* vgi = Run("a.VgI", text);
  EXPECT_TRUE(vgi->FVGI);
  EXPECT_EQ(arePar->Count(), 1);
  // The same text under a neutral name leaves the flag false, so the choice depends on the name
  // and not on the content.
  TCreateParcelModelFromDKM* other = Builder(Write("a.txt", text));
  other->DoIt();
  EXPECT_FALSE(other->FVGI);
  TCreateParcelModelFromDKM* forced = Builder(Write("b.txt", text));
  // A flag set before DoIt is kept even though the .txt ending would not select this layout.
  forced->FVGI = true;
  forced->DoIt();
  EXPECT_TRUE(forced->FVGI);
}

TEST_F(DkmImportTest, MissingFilesAreReported) {
  TCreateParcelModelFromDKM* tool = Builder((folder / "none.vgi").string());
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 1);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text,
            "Soubor " + (folder / "none.vgi").string() + " neexistuje, operace končí");
  ui.Shown.clear();
  TCreateParcelModelFromDKM* second = Builder(Write("a.vgi", "&V 1 0 0\n"));
  // The first file exists, so the error comes from the second one, and its message has a different
  // ending from that for the first.
  second->FFileName1 = "/nonexistent/b.vgi";
  second->DoIt();
  EXPECT_EQ(second->GetError(), 1);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Soubor /nonexistent/b.vgi neexistuje .. KONEC!");
}

// One stable-cadastre sheet (Gusterberg, quadrant 1, column 1, row 32: the
// local square 0..7585.936 both ways) whose corners are given in the model.
TMaps_SK* FittingSheets() {
  // The caller has to take ownership of the result. Sheet code 2 matches coordinate system 2,
  // which the test's file names with S=2.
  auto* sheets = new TMaps_SK;
  sheets->FKlad_Code = 2;
  auto* sheet = new TMap_SK;
  sheet->FQuadrant = 1;
  sheet->FColumn = 1;
  sheet->FRow = 32;
  // Corners go clockwise from the upper left and enclose 100 by 100 model units, so the local side
  // of 7585.936 shrinks to 100.
  sheet->FX1 = -1000, sheet->FY1 = -2000;
  sheet->FX2 = -900, sheet->FY2 = -2000;
  sheet->FX3 = -900, sheet->FY3 = -2100;
  sheet->FX4 = -1000, sheet->FY4 = -2100;
  sheets->SetNextMap(sheet);
  return sheets;
}

TEST_F(DkmImportTest, FittingToTheSheetMovesAllOrNothing) {
  TMaps_SK* sheets = FittingSheets();
  keep.AddElement(sheets);
  const double side = kSheetSide_SK;
  // The file's coordinates are negated into the model, so the sheet's
  // local square lies at -7585.936..0 there.
  auto file = [&](double lastX) {
    // The file holds one line of three points on level 1 and one text on level 2. The values are
    // negative so that they turn positive when negated; only the x of the last vertex varies.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "&D S=2\n&U 1\n&L P 0 0\nL %.6f 0\nL %.6f %.6f\n&U 2\n&T %.6f %.6f \"1\"\n",
                  -side / 2, lastX, -side, -side / 2, -side / 2);
    return std::string(buffer);
  };
  // A vertex outside every sheet: nothing moves, the point is named.
  TCreateParcelModelFromDKM* failing = Builder(Write("bad.vkm", file(-side * 3)));
  failing->FCoordinateSystem = 2;
  failing->SetGusterberg(sheets);
  failing->DoIt();
  EXPECT_EQ(failing->GetError(), 1);
  EXPECT_FALSE(failing->FTrafoFinished);
  ASSERT_EQ(ui.Shown.size(), 1u);
  // The last vertex has x = -3 * 7585.936 in the file, which is 22757.808 once negated and lies
  // beyond the sheet.
  EXPECT_NE(ui.Shown[0].text.find("22757.808"), std::string::npos) << ui.Shown[0].text;
  ASSERT_EQ(linPar->Count(), 1);
  // The first two vertices are inside the sheet and still keep their unfitted places, so no point
  // moves before all have been tested.
  EXPECT_EQ(Vertices(linPar->At(0))[0], (TParcelXY{0, 0}));
  EXPECT_EQ(Vertices(linPar->At(0))[1], (TParcelXY{side / 2, 0}));
  EXPECT_EQ(model->Count(), 0); // the model steps never ran

  // All inside: the sheet's corners land on the given model corners.
  linPar->FreeAll();
  ui.Shown.clear();
  TCreateParcelModelFromDKM* fitting = Builder(Write("good.vkm", file(-side)));
  // The coordinate system is not set here; the record &D S=2 in the file supplies it.
  fitting->SetGusterberg(sheets);
  // Ends the run after the fitting, since a single open line encloses no area.
  fitting->FTest = true;
  fitting->DoIt();
  ASSERT_EQ(fitting->GetError(), 0) << (ui.Shown.empty() ? "" : ui.Shown[0].text);
  EXPECT_TRUE(fitting->FTrafoFinished);
  ASSERT_EQ(linPar->Count(), 1);
  std::vector<TParcelXY> moved = Vertices(linPar->At(0));
  ASSERT_EQ(moved.size(), 3u);
  auto near = [](TParcelXY a, TParcelXY b) {
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6;
  };
  EXPECT_TRUE(near(moved[0], {-1000, -2100})) << moved[0]; // local (0, 0): corner 4
  // The point at half the side and y = 0 falls midway between corner 4 and corner 3.
  EXPECT_TRUE(near(moved[1], {-950, -2100})) << moved[1];
  EXPECT_TRUE(near(moved[2], {-900, -2000})) << moved[2]; // corner 2
  auto* text = As<TtmpText>(fitting->GetTexts()->At(0));
  // The text sits in the middle of the local square and must land in the middle of the model
  // square.
  EXPECT_NEAR(text->GetX(), -950, 1e-6);
  EXPECT_NEAR(text->GetY(), -2050, 1e-6);
  // The layer's extent has to follow the moved vertices; before the fitting its largest x was
  // 7585.936.
  EXPECT_NEAR(linPar->GetMaxX(), -900, 1e-6);
}

TEST_F(DkmImportTest, DamagedFilesEndWithoutHarm) {
  std::string wide = "&U 1\n&L P 0 0";
  // 20,000 pairs on a single record test that the number of columns has no small limit.
  for (int i = 0; i < 20000; ++i) wide += " K=" + std::to_string(i % 1000);
  wide += "\nL 1 1\n";
  std::string garbage;
  // 7919 is odd, so all 256 byte values occur, line breaks and zero bytes among them.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
  struct Case {
    const char* what;
    std::string text;
    int lines;
  };
  // The last number is the count of lines expected in the layer, and -1 means that it is not
  // checked. In the row cut inside a record, L 10 has no y, yet the two complete points before it
  // still make one line.
  const Case cases[] = {
      {"empty", "", 0},
      {"cut inside a record", "&V 600001 0 0\n&U 1\n&L P 0 0\nL 10 0\nL 10", 1},
      {"cut inside a text", "&U 2\n&T 1 1 \"12", 0},
      {"garbage", garbage, -1},
      {"20,000 columns", wide, 1},
      {"three collinear points", "&U 1\n&L P 0 0\nL 1 1\nL 2 2\n&U 2\n&T 1 1 \"4\"\n", 1},
      {"object layout without objects", "&A PARCIS=\n&A\n&T\n&L\n&L P\nNL\nL 1\n", 0},
      {"numbers too large", "&U 1\n&L P 1e999 1e308\nL 99999999999999999999 0\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    linPar->FreeAll();
    arePar->FreeAll();
    // The .vkm ending leaves the object layout off, so every row is read by levels.
    TCreateParcelModelFromDKM* tool = Builder(Write("damaged.vkm", c.text));
    tool->DoIt();
    // Damaged content is no error for the tool; unreadable records are passed over and the run
    // ends normally.
    EXPECT_EQ(tool->GetError(), 0);
    if (c.lines >= 0) {
      EXPECT_EQ(linPar->Count(), c.lines);
    }
    for (int i = 0; i < linPar->Count(); ++i) {
      for (const TParcelXY& p : Vertices(linPar->At(i))) {
        // Checked for the garbage row too. Numbers such as 1e999 exceed the range of a double and
        // must not reach the layer as infinity.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      }
    }
  }
}

} // namespace
} // namespace kuv
