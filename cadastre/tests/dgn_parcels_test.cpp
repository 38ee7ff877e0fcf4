// The parcel model from a design file written by GDAL's ogr2ogr: boundary lines by level,
// areas from the lines, parcels from the number texts, and the checks before reading.
#include "cadastre/dgn_parcels.h"

#include "cadastre/tests/parcel_import_support.h"
#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "mapsheets/sheets/cadastre_sheets.h"

#include <cmath>
#include <cstdlib>

namespace kuv {
namespace {

// Lets ogr2ogr write small design files from CSV text and runs the parcel builder on them.
// WriteDrawing makes the drawing that two tests share, and Builder returns a tool wired to the
// fixture's model and layers with the levels of that drawing. The tests follow the tool's steps:
// checks before reading, lines and texts, fitting to a map sheet, then areas and parcels. With
// FTest set the run ends before areas and parcels are made, which exposes the state in between.
// Tests that need ogr2ogr are skipped where it is absent.
class DgnParcelsTest : public parceltest::ParcelImportTest {
protected:
  // Two squares of 100 m side sharing an edge (parcel lines on level 1, the
  // outer boundary of the right one on level 2 as a cadastral-area line),
  // a parcel number in each (the right one on the building level 11), a
  // number outside every area, and the area code on level 12. Written by
  // ogr2ogr; empty when it is not installed.
  std::string WriteDrawing() {
    const std::string csv =
        Write("drawing.csv", "WKT,Level,OGR_STYLE\n"
                             "\"LINESTRING (-100 -10,0 -10,0 -110,-100 -110)\",1,\n"
                             "\"LINESTRING (-100 -10,-100 -110)\",1,\n"
                             "\"LINESTRING (-100 -10,-200 -10,-200 -110,-100 -110)\",2,\n"
                             "\"POINT (-55 -65)\",10,\"LABEL(t:\"\"12/3\"\")\"\n"
                             "\"POINT (-155 -65)\",11,\"LABEL(t:\"\"5\"\")\"\n"
                             "\"POINT (-500 -500)\",10,\"LABEL(t:\"\"99\"\")\"\n"
                             "\"POINT (-300 -300)\",12,\"LABEL(t:\"\"600001\"\")\"\n");
    const std::string dgn = (folder / "drawing.dgn").string();
    // The coordinates are negative, so the origin is moved to -1000,-1000 to hold them. The paths
    // are quoted for the shell, and the output is discarded to keep the test log short.
    const std::string command = "ogr2ogr -f DGN -dsco ORIGIN=-1000,-1000,0 -dsco "
                                "UOR_PER_SUB_UNIT=1000 '" +
                                dgn + "' '" + csv + "' >/dev/null 2>&1";
    // A missing program gives a non-zero exit code. The file is looked for as well, so a caller
    // that gets a path can open it.
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(dgn)) return {};
    return dgn;
  }
  TCreateParcelModelFromDGN* Builder(const std::string& path) {
    auto* tool = new TCreateParcelModelFromDGN;
    // The tool is handed to keep, so the tests do not destroy it themselves.
    keep.AddElement(tool);
    tool->SetParcelModel(model);
    tool->SetARE_PAR(arePar);
    tool->SetLIN_PAR(linPar);
    tool->FFileName = path;
    tool->FParcelyLevels = "1";
    tool->FKatastrLevels = "2";
    tool->FTextParcelyLevel = "10";
    tool->FTextStavebniLevel = "11";
    tool->FTextKatastrLevel = "12";
    tool->FAre_ParcelaColor = 14;
    tool->FLin_ParcelaGroup = 1;
    tool->FLin_ParcelaColor = 1;
    tool->FLin_ParcelaSymbol = 1;
    // Group and colour have the same number for each kind of line, 1 for parcels and 2 for
    // cadastral areas, which lets a test check both against one expected value.
    tool->FLin_KatastrGroup = 2;
    tool->FLin_KatastrColor = 2;
    tool->FLin_KatastrSymbol = 1;
    return tool;
  }
};

TEST_F(DgnParcelsTest, ParcelsFromTheTextsInTheAreasOfTheLines) {
  const std::string dgn = WriteDrawing();
  if (dgn.empty()) GTEST_SKIP() << "ogr2ogr is not installed";
  TCreateParcelModelFromDGN* tool = Builder(dgn);
  tool->DoIt();
  // The shown message is added to a failure report; the guard is for an error that comes without
  // one.
  ASSERT_EQ(tool->GetError(), 0) << (ui.Shown.empty() ? "" : ui.Shown[0].text);
  EXPECT_EQ(tool->FKU_KOD, 600001);
  EXPECT_FALSE(tool->FTrafoRequired);
  // The number 99 at (-500, -500) lies in no area and is counted. The area code at (-300, -300)
  // lies outside as well but does not count.
  EXPECT_EQ(tool->FTXErr, 1);
  // The text 5 comes from the building level 11, so its parcel gets a negative number.
  EXPECT_EQ(ParcelNames(600001), (std::vector<std::string>{"12/3", "-5"}));
  Tgis_SkupinaParcel* group = model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->GetParcely(), nullptr);
  EXPECT_EQ(group->GetParcely()->Count(), 2);

  ASSERT_EQ(linPar->Count(), 3);
  // In drawing order: the outer boundary on level 1, the shared edge on level 1, then the boundary
  // on level 2.
  const int expectedKinds[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    auto* line = As<TDiredLineElement>(linPar->At(i));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FDruh, expectedKinds[i]);
    EXPECT_EQ(line->FBarva, expectedKinds[i]);
  }
  ASSERT_EQ(arePar->Count(), 2);
  // The squares span x from -100 to 0 and from -200 to -100, both with y from -110 to -10. Index 0
  // is the area of 12/3.
  const double centres[2][2] = {{-50, -60}, {-150, -60}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* part = As<Tgis_ParcelaCast>(arePar->At(i));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->FBarva, 14);
    EXPECT_EQ(part->FZnacka, 1);
    auto* area = As<TAreaElement>(part->GetGeometry());
    // The geometry is either the area itself or a holder with the area as its first part.
    if (!area) area = As<TAreaElement>(As<TEntity>(part->GetGeometry())->At(0));
    ASSERT_NE(area, nullptr);
    // The sign is dropped so that the direction of the ring does not matter. Design files keep
    // coordinates in whole units of resolution, hence the tolerance of 1e-3.
    EXPECT_NEAR(std::abs(area->GetArea()), 10000, 1e-3);
    EXPECT_TRUE(area->IsHitByXY(centres[i][0], centres[i][1], 0));
    EXPECT_NEAR(area->GetMinX(), centres[i][0] - 50, 1e-3);
    EXPECT_NEAR(area->GetMaxY(), -10, 1e-3);
  }
}

TEST_F(DgnParcelsTest, TestStopsAfterTheLines) {
  const std::string dgn = WriteDrawing();
  if (dgn.empty()) GTEST_SKIP() << "ogr2ogr is not installed";
  TCreateParcelModelFromDGN* tool = Builder(dgn);
  tool->FTest = true;
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_EQ(linPar->Count(), 3);
  EXPECT_EQ(tool->GetTexts()->Count(), 3);
  // The building number is second in the drawing but stands at index 2, so the list does not
  // follow drawing order. Its minus is already set at this stage.
  EXPECT_EQ(As<TtmpText>(tool->GetTexts()->At(2))->FText, "-5");
  EXPECT_EQ(arePar->Count(), 0);
  EXPECT_EQ(model->Count(), 0);
}

TEST_F(DgnParcelsTest, StableCadastreDrawingIsFittedToItsSheet) {
  // Positive coordinates: a drawing in the local system of sheet VS-I-45
  // of the St. Stephen system (local 0..7585.936 both ways).
  const std::string csv = Write("local.csv", "WKT,Level,OGR_STYLE\n"
                                             "\"LINESTRING (1000 1000,3000 1000,3000 3000)\",1,\n"
                                             "\"POINT (2000 2000)\",10,\"LABEL(t:\"\"7\"\")\"\n");
  const std::string dgn = (folder / "local.dgn").string();
  const std::string command = "ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco UOR_PER_SUB_UNIT=1000 '" +
                              dgn + "' '" + csv + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(dgn))
    GTEST_SKIP() << "ogr2ogr is not installed";
  // The sheet's corners run clockwise from the upper left and form a 100 m square in the model.
  // Local (0, 0) belongs to corner 4 at (-1000, -2100).
  auto* sheets = new TMaps_SK;
  keep.AddElement(sheets);
  // This code has to agree with the tool's FCoordinateSystem, also 3 below; the later run with 2
  // finds no sheets and moves nothing.
  sheets->FKlad_Code = 3;
  auto* sheet = new TMap_SK;
  sheet->FQuadrant = 1;
  sheet->FColumn = 1;
  sheet->FRow = 45;
  sheet->FX1 = -1000, sheet->FY1 = -2000, sheet->FX2 = -900, sheet->FY2 = -2000;
  sheet->FX3 = -900, sheet->FY3 = -2100, sheet->FX4 = -1000, sheet->FY4 = -2100;
  sheets->SetNextMap(sheet);

  TCreateParcelModelFromDGN* tool = Builder(dgn);
  tool->FCoordinateSystem = 3;
  tool->SetStepan(sheets);
  tool->FTest = true;
  tool->DoIt();
  ASSERT_EQ(tool->GetError(), 0) << (ui.Shown.empty() ? "" : ui.Shown[0].text);
  // A drawing that ends right after its one-word end mark is whole: no message.
  EXPECT_TRUE(ui.Shown.empty()) << ui.Shown[0].text;
  // The tool sets this flag itself: positive coordinates call for fitting, while the negative ones
  // of the first test leave it false.
  EXPECT_TRUE(tool->FTrafoRequired);
  EXPECT_TRUE(tool->FTrafoFinished);
  // 100 / 7585.936 is about 0.0131823, so local (1000, 1000) moves to about (-986.818, -2086.818)
  // and (3000, 3000) to (-960.453, -2060.453).
  const double k = 100 / kSheetSide_SK; // model metres per local metre
  const std::vector<parceltest::TParcelXY> expected = {{-1000 + 1000 * k, -2100 + 1000 * k},
                                                       {-1000 + 3000 * k, -2100 + 1000 * k},
                                                       {-1000 + 3000 * k, -2100 + 3000 * k}};
  ASSERT_EQ(linPar->Count(), 1);
  const std::vector<parceltest::TParcelXY> moved = Vertices(linPar->At(0));
  ASSERT_EQ(moved.size(), expected.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(moved[i].x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(moved[i].y, expected[i].y, 1e-3) << i;
  }
  auto* text = As<TtmpText>(tool->GetTexts()->At(0));
  // The texts must move with the lines, or the numbers would fall outside their areas: (2000,
  // 2000) goes to about (-973.635, -2073.635).
  EXPECT_NEAR(text->GetX(), -1000 + 2000 * k, 1e-3);
  EXPECT_NEAR(text->GetY(), -2100 + 2000 * k, 1e-3);

  // Without a sheet system for the coordinate system nothing moves.
  linPar->FreeAll();
  TCreateParcelModelFromDGN* other = Builder(dgn);
  other->FCoordinateSystem = 2;
  other->SetStepan(sheets);
  other->FTest = true;
  other->DoIt();
  EXPECT_FALSE(other->FTrafoFinished);
  // The second vertex keeps its drawn x of 3000.
  EXPECT_NEAR(Vertices(linPar->At(0))[1].x, 3000, 1e-3);

  // A last vertex beyond the sheet: nothing moves (the line's first vertices and the text stay
  // where the drawing has them), Error 1 and a message naming the point.
  const std::string farCsv = Write("far.csv", "WKT,Level,OGR_STYLE\n"
                                              "\"LINESTRING (1000 1000,3000 1000,9000 3000)\",1,\n"
                                              "\"POINT (2000 2000)\",10,\"LABEL(t:\"\"7\"\")\"\n");
  const std::string farDgn = (folder / "far.dgn").string();
  // The first conversion in this test has already worked, so a failure here is an error and not a
  // reason to skip.
  ASSERT_EQ(std::system(("ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco UOR_PER_SUB_UNIT=1000 '" +
                         farDgn + "' '" + farCsv + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  linPar->FreeAll();
  // Emptied so that the count of one message below belongs to this run alone.
  ui.Shown.clear();
  TCreateParcelModelFromDGN* far = Builder(farDgn);
  far->FCoordinateSystem = 3;
  far->SetStepan(sheets);
  far->FTest = true;
  far->DoIt();
  EXPECT_EQ(far->GetError(), 1);
  EXPECT_FALSE(far->FTrafoFinished);
  ASSERT_EQ(ui.Shown.size(), 1u);
  // 9000 is beyond the sheet side of 7585.936, and the message gives the point with three
  // decimals.
  EXPECT_NE(ui.Shown[0].text.find("9000.000, 3000.000"), std::string::npos) << ui.Shown[0].text;
  ASSERT_EQ(linPar->Count(), 1);
  const std::vector<parceltest::TParcelXY> kept = Vertices(linPar->At(0));
  const std::vector<parceltest::TParcelXY> drawn = {{1000, 1000}, {3000, 1000}, {9000, 3000}};
  // The first two vertices lie inside the sheet and could be moved, so this shows that the points
  // are tested before the first one changes.
  ASSERT_EQ(kept.size(), drawn.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_NEAR(kept[i].x, drawn[i].x, 1e-3) << i;
    EXPECT_NEAR(kept[i].y, drawn[i].y, 1e-3) << i;
  }
  auto* farText = As<TtmpText>(far->GetTexts()->At(0));
  EXPECT_NEAR(farText->GetX(), 2000, 1e-3);
  EXPECT_NEAR(farText->GetY(), 2000, 1e-3);
}

TEST_F(DgnParcelsTest, ChecksBeforeReading) {
  struct Case {
    const char* what;
    bool withModel, withAreas;
    std::string file;
    std::string message;
  };
  const std::string missing = (folder / "none.dgn").string();
  // The first two rows also name a missing file, yet expect only the message about the model or
  // the layer, which fixes the order of the checks. The folder row shows that an existing path is
  // not enough.
  const Case cases[] = {
      {"no model", false, true, missing,
       "Model parcel chybí nebo není modelem parcel, operace končí"},
      {"no area layer", true, false, missing,
       "Povinný parametr ARE_PAR nebo LIN_PAR  chybí, operace končí"},
      {"no file", true, true, missing, "Soubor " + missing + " neexistuje, operace končí"},
      {"no file name", true, true, "", "Soubor  neexistuje, operace končí"},
      {"a folder", true, true, folder.string(),
       "Soubor " + folder.string() + " neexistuje, operace končí"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Shown.clear();
    TCreateParcelModelFromDGN* tool = Builder(c.file);
    if (!c.withModel) tool->SetParcelModel(nullptr);
    if (!c.withAreas) tool->SetARE_PAR(nullptr);
    tool->DoIt();
    EXPECT_EQ(tool->GetError(), 1);
    // The tool stops at the first failed check, so there is one message and not a list.
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text, c.message);
  }
}

TEST_F(DgnParcelsTest, DamagedDrawingsMakeNothing) {
  std::string garbage;
  // 131 is odd, so the bytes run through all 256 values before they repeat.
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 131) % 256);
  // An empty file, noise, and a file that ends after four bytes. Only the layers are checked, not
  // the error number.
  for (const std::string& bytes : {std::string(), garbage, std::string("\x08\x09\xfe\x02", 4)}) {
    linPar->FreeAll();
    TCreateParcelModelFromDGN* tool = Builder(Write("bad.dgn", bytes));
    tool->DoIt();
    EXPECT_EQ(linPar->Count(), 0);
    EXPECT_EQ(arePar->Count(), 0);
  }
}

TEST(DgnParcelText, NumberAndSubdivision) {
  struct Case {
    const char* text;
    int32_t cislo, podlomeni;
  };
  // The two numbers are read independently: 99999999999 does not fit 32 bits and gives 0, while
  // the 1 after the slash is still taken. A part that is no number gives 0, and a leading minus
  // stays with the first number.
  const Case cases[] = {{"12/3", 12, 3}, {"-12/3", -12, 3},      {"125", 125, 0},
                        {"x", 0, 0},     {"12/y", 12, 0},        {"/4", 0, 4},
                        {"", 0, 0},      {"99999999999/1", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 shows whether both outputs are written even when the text is empty, as no row
    // expects -1.
    int32_t cislo = -1, podlomeni = -1;
    SplitParcelText(c.text, cislo, podlomeni);
    EXPECT_EQ(cislo, c.cislo);
    EXPECT_EQ(podlomeni, c.podlomeni);
  }
}

} // namespace
} // namespace kuv
