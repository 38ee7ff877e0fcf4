// The area export round trip: an area layer with two neighbours and an enclave written with its
// boundary lines and attribute rows, read back as a block and by an outside dBase reader.
#include "exchange/area_export.h"

#include "exchange/dired_block_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/lhc_export.h"
#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/dbase_file.h"
#include "platform/regional_settings.h"
#include "platform/tests/test_folder.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using TVertices = std::vector<std::pair<double, double>>;

// Read in binary mode, because the tests compare the length with whole records and a changed byte
// would shift them. A file that cannot be opened gives an empty string, which then fails the size
// checks.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Model coordinates of the fixture: offsets from a corner in S-JTSK.
constexpr double kX0 = -1000, kY0 = -2000;

// The rectangle is recalculated once all vertices are in. The caller takes the new polyline over,
// here by setting it as the geometry of a line feature.
TPolyLineElement* polyline(const TVertices& offsets) {
  auto* poly = new TPolyLineElement;
  for (auto [x, y] : offsets) poly->AddXY(kX0 + x, kY0 + y);
  poly->RecalculateRect();
  return poly;
}

// The layers of the fixture: A (0..10 x 0..10) with the enclave C (2..4 x
// 2..4), and B (10..20 x 0..10) beside A. Rings run counter-clockwise, so a
// ring that takes a line forwards has its area on the line's left.
struct TFixture {
  // The user's model holds both layers.
  TOwnerEntity* model = new TOwnerEntity;
  // Both layers are handed to the model in the constructor and go with it; a, b and c only point
  // at elements of the areas layer.
  TPolyLineCollection* lines = new TPolyLineCollection;
  TAreaCollection* areas = new TAreaCollection;
  TDiredAreaElement* a = nullptr;
  TDiredAreaElement* b = nullptr;
  TDiredAreaElement* c = nullptr;

  TFixture() {
    model->AddElement(lines);
    model->AddElement(areas);
    // l1 is the border shared by A and B and runs upwards. A takes l1 and then l2, which leads
    // back to (10,0). B takes l3 from (10,0) round to (10,10) and closes by l1 backwards. So A
    // lies on the left of l1 and B on its right.
    TPolyLineElement* l1 = addLine({{10, 0}, {10, 10}});
    TPolyLineElement* l2 = addLine({{10, 10}, {0, 10}, {0, 0}, {10, 0}});
    TPolyLineElement* l3 = addLine({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    // The first vertex is repeated at the end, so this one line closes a ring by itself.
    TPolyLineElement* l4 = addLine({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
    a = addArea({{l1, true}, {l2, true}});
    b = addArea({{l3, true}, {l1, false}});
    auto* hole = new TPolyLineAreaElement;
    // The hole takes l4 backwards while C takes it forwards, so C is on the left of l4 and A on
    // its right.
    hole->AddPolyLine(l4, false);
    hole->RecalculateRect();
    As<TAreaElement>(a->GetGeometry())->AddHole(hole);
    c = addArea({{l4, true}});
  }
  ~TFixture() { delete model; }
  // Answers the polyline and not the line feature, since the rings of the areas are built from the
  // lines' geometries. Kind 5 is the one that the table L0005 stands for in the line row test.
  TPolyLineElement* addLine(const TVertices& offsets) {
    auto* line = new TDiredLineElement;
    TPolyLineElement* poly = polyline(offsets);
    line->SetGeometry(poly);
    line->FDruh = 5;
    lines->AddAndUpdateRect(line);
    return poly;
  }
  // Kind 1 leads to the P0001 definitions written by SetUp. The values 12 and 34 are expected back
  // in the columns DISP_BARVA and DISP_ZNAC.
  TDiredAreaElement* addArea(const std::vector<std::pair<TPolyLineElement*, bool>>& ring) {
    auto* area = new TDiredAreaElement;
    auto* geometry = new TPolyLineAreaElement;
    for (auto [poly, forwards] : ring) geometry->AddPolyLine(poly, forwards);
    geometry->RecalculateRect();
    area->SetGeometry(geometry);
    area->FDruh = 1;
    area->FBarva = 12;
    area->FZnacka = 34;
    areas->AddAndUpdateRect(area);
    return area;
  }
};

// The vertices of a ring in order, starting at its smallest vertex, so that
// rings read back compare whatever vertex they start at.
TVertices ringOf(TGeometry* geometry) {
  // A null geometry, or one that is no TPolyElement, gives an empty ring.
  auto* ring = As<TPolyElement>(geometry);
  TVertices v;
  for (int i = 0; ring && i < ring->GetCoordsCount(); ++i)
    v.emplace_back(ring->GetX(i), ring->GetY(i));
  // The repeated closing vertex has to go before the rotation, which would otherwise move it into
  // the middle of the ring. The size check keeps a single vertex, which equals itself.
  if (v.size() > 1 && v.front() == v.back()) v.pop_back();
  // Pairs compare by x and then by y, so ring A starts at offset (0,0), which is (-1000,-2000).
  // Direction is left alone: the same ring run the other way round compares as different.
  if (!v.empty()) std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
  return v;
}

// Each test gets a new world, a new folder and the control files of area kind 1. The layers come
// from a TFixture inside the test, so they are gone before TearDown deletes the world.
class AreaExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    dir = test::MakeTestFolder("kuv_area_export_");
    // The block is only named here. The control folder is created at once, because the definitions
    // are written into it below.
    block = (dir / "BLK").string();
    control = dir / "CTL";
    std::filesystem::create_directories(control);
    // CISLO is not named in this definition, yet the tests read it from the exported table: it is
    // the field added to a text definition that lacks it.
    std::ofstream(control / "P0001.CRT", std::ios::binary)
        << "NAZEV C 20\r\nHA N 10 4\r\nPLOCHA N 12 4\r\nDELKA N 10 2\r\nX N 12 2\r\nY N 12 2\r\n"
           "DRUH N 4\r\nDISP_BARVA N 4\r\nDISP_ZNAC N 4\r\n";
    // The star marks a property name: the area's Hektars goes to the column HA, which the row test
    // compares with PLOCHA / 10000.
    std::ofstream(control / "P0001.TDS", std::ios::binary) << "*Hektars HA\r\n";
  }
  void TearDown() override {
    ClearMessageQueue();
    // The world is taken out of the global place before it is deleted, and the user interface is
    // reset because it is a member that ends with the fixture.
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
  }
  // Only the areas are given as input; the lines are reached through the rings of their
  // geometries. All properties have to be set before DoIt, which does the export.
  void exportAreas(TFixture& f) {
    auto* tool = new TExportAreasToDired;
    tool->SetInput(f.areas);
    tool->SetBlockName(block);
    tool->SetControlDir(control.string());
    tool->SetExportDBF(true);
    tool->SetRegisterObject(true);
    tool->DoIt();
    delete tool;
  }
  // The pipeline on the layers as they are: the lines get their topology
  // and links, the areas are written unchanged.
  void exportOriginal(TFixture& f) {
    auto* tool = new TExportLHCLinesAndAreas;
    tool->SetBlockName(block);
    tool->SetControlDIR(control.string());
    tool->SetAreasEntity(f.areas);
    tool->SetLinesEntity(f.lines);
    tool->SetAllInOriginal(true);
    // The read-back must not find the exported features in the register.
    tool->SetFreeRegisterIfPossible(true);
    tool->DoIt();
    delete tool;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path dir;
  std::filesystem::path control;
  std::string block;
};

TEST_F(AreaExportTest, NumbersEnclavesAndBothSidesOfEveryLine) {
  TFixture f;
  exportAreas(f);
  // Numbers follow the order in the layer, which is the order of the addArea calls: A, B, C.
  EXPECT_EQ(f.a->FCislo, 1);
  EXPECT_EQ(f.b->FCislo, 2);
  EXPECT_EQ(f.c->FCislo, 3);
  EXPECT_TRUE(f.a->FHasChildren);
  // C lies in the hole of A, so its father is number 1. B lies in no other area and has -1.
  EXPECT_EQ(f.c->FPaterNo, 1);
  EXPECT_EQ(f.b->FPaterNo, -1);

  // Lines in the order the areas meet them: A's l1 and l2, B's l3, C's l4.
  const std::string lin = readFile(dir / "BLK" / "TN.LIN");
  // Four lines make five records, because the lines are read as records 1 to 4 and the place
  // before them counts in the size. The area file below has four records for three areas in the
  // same way.
  ASSERT_EQ(lin.size(), 5 * TLin::Size);
  // Left and right area of each line, -1 for none: l1 has A and B, l2 only A, l3 only B, and l4
  // has C on the left and A, around the hole, on the right.
  const std::pair<int, int> sides[] = {{1, 2}, {1, -1}, {2, -1}, {3, 1}};
  TRecordFile<TLin> lines(lin);
  for (int n = 1; n <= 4; ++n) {
    TLin r;
    lines.Get(n, r);
    EXPECT_EQ(r.Cislo, n);
    EXPECT_EQ(r.LevaPlocha, sides[n - 1].first) << "line " << n;
    EXPECT_EQ(r.PravaPlocha, sides[n - 1].second) << "line " << n;
  }
  const std::string are = readFile(dir / "BLK" / "TN.ARE");
  ASSERT_EQ(are.size(), 4 * TPlocha::Size);
  // The first line is the one that opens the ring: l1 for A, l3 for B, l4 for C. The hole is not
  // taken off here, so A has 10 x 10 = 100, while the attribute row of A holds 96.
  const struct {
    int first, father;
    bool enclaves;
    double vymera;
  } expected[] = {{1, -1, true, 100}, {3, -1, false, 100}, {4, 1, false, 4}};
  TRecordFile<TPlocha> records(are);
  for (int n = 1; n <= 3; ++n) {
    TPlocha p;
    records.Get(n, p);
    EXPECT_EQ(p.PrvniLinie, expected[n - 1].first) << "area " << n;
    EXPECT_EQ(p.CisloOtce, expected[n - 1].father) << "area " << n;
    EXPECT_EQ(p.MaEnklavu, expected[n - 1].enclaves) << "area " << n;
    EXPECT_NEAR(p.Vymera, expected[n - 1].vymera, 1e-6) << "area " << n;
  }
  // The user's lines stay in their layer.
  EXPECT_EQ(f.lines->GetCount(), 4);
}

TEST_F(AreaExportTest, ReadBackGivesTheSameRingsFathersAndRows) {
  TFixture f;
  // Taken before the export, so that the rings read back are compared with the geometry as it was
  // built.
  const TVertices ringA = ringOf(f.a->GetGeometry());
  const TVertices ringB = ringOf(f.b->GetGeometry());
  const TVertices ringC = ringOf(f.c->GetGeometry());
  exportOriginal(f);
  TPlocha father;
  TRecordFile<TPlocha>(readFile(dir / "BLK" / "TN.ARE")).Get(1, father);
  EXPECT_TRUE(father.MaEnklavu);

  auto* reader = new TDireDBlokReader;
  reader->CreateBlock(block);
  TGeometryElementCollection* areas = reader->ReadAreas();
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->Count(), 3);
  // Looked up by number, so the test does not depend on the order in the layer. The size check
  // also shows that no two areas share a number.
  std::map<int, TDiredAreaElement*> byNumber;
  for (int i = 0; i < areas->Count(); ++i)
    if (auto* area = As<TDiredAreaElement>(areas->At(i))) byNumber[area->FCislo] = area;
  ASSERT_EQ(byNumber.size(), 3u);
  EXPECT_EQ(ringOf(byNumber[1]->GetGeometry()), ringA);
  EXPECT_EQ(ringOf(byNumber[2]->GetGeometry()), ringB);
  EXPECT_EQ(ringOf(byNumber[3]->GetGeometry()), ringC);
  EXPECT_EQ(byNumber[3]->FPaterNo, 1);
  auto* outer = As<TAreaElement>(byNumber[1]->GetGeometry());
  ASSERT_NE(outer->GetHoles(), nullptr);
  EXPECT_EQ(outer->GetHoles()->Count(), 1);
  // The hole counts here: (100 - 4) / 10000 = 0.0096.
  EXPECT_NEAR(byNumber[1]->GetHektars(), 0.0096, 1e-9);
  // The layer that was read is the test's to free, apart from its reader.
  delete areas;
  delete reader;

  // One row per area in P0001.DBF with the standard fields and the
  // transferred property.
  TDbfTable table;
  table.SetTableName((dir / "BLK" / "P0001.DBF").string());
  table.Open();
  ASSERT_EQ(table.RecordCount(), 3);
  // PLOCHA of A is 100 - 4 = 96, but DELKA is the outer ring alone, 4 x 10 = 40, without the 8 of
  // the hole. C has 2 x 2 = 4 and 4 x 2 = 8.
  const struct {
    int cislo;
    double plocha, delka, x, y;
  } rows[] = {{1, 96, 40, 2000 - 5, 1000 - 5},
              {2, 100, 40, 2000 - 5, 1000 - 15},
              {3, 4, 8, 2000 - 3, 1000 - 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cislo);
    // Stops the test when rows run out, before a field is read behind the last one. The rows have
    // to stand in the order of the area numbers.
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldAsInteger("CISLO"), row.cislo);
    EXPECT_EQ(table.FieldAsInteger("DRUH"), 1);
    EXPECT_EQ(table.FieldAsInteger("DISP_BARVA"), 12);
    EXPECT_EQ(table.FieldAsInteger("DISP_ZNAC"), 34);
    EXPECT_DOUBLE_EQ(table.FieldAsFloat(table.FieldByName("PLOCHA")), row.plocha);
    EXPECT_DOUBLE_EQ(table.FieldAsFloat(table.FieldByName("HA")), row.plocha / 10000);
    EXPECT_DOUBLE_EQ(table.FieldAsFloat(table.FieldByName("DELKA")), row.delka);
    table.Next();
  }
  table.Close();
}

TEST_F(AreaExportTest, AnOutsideReaderSeesTheSameRows) {
  // The shell answers non-zero when it does not find the program, and the test is then skipped and
  // not failed.
  if (std::system("command -v ogrinfo > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  TFixture f;
  exportOriginal(f);
  const std::string table = (dir / "BLK" / "P0001.DBF").string();
  // Opens read-only and lists all features without the summary. Error output is joined to the
  // text, so a failed expectation prints the reason too.
  const std::string command = "ogrinfo -ro -al -q '" + table + "' 2>&1";
  std::string out;
  // When the pipe cannot be opened, out stays empty and the searches below fail.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  // Each feature's attributes as "NAME (Type) = value" lines.
  for (const char* expected :
       {"CISLO (Integer) = 1", "CISLO (Integer) = 2", "CISLO (Integer) = 3", "PLOCHA (Real) = 96",
        "PLOCHA (Real) = 100", "PLOCHA (Real) = 4", "DISP_ZNAC (Integer) = 34"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  // OGR numbers the rows of a dBase table from 0, so three rows are 0, 1 and 2: feature 2 has to
  // be there and feature 3 must not.
  EXPECT_EQ(out.find("OGRFeature(P0001):3"), std::string::npos) << out;
  EXPECT_NE(out.find("OGRFeature(P0001):2"), std::string::npos) << out;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(AreaExportTest, LineRowsGoToTheTablesOfTheLinesOwnKinds) {
  // The definition is named by the kind of the lines, 5, as P0001 is by the kind of the areas. It
  // is written before the export, which needs it to make the table.
  std::ofstream(control / "L0005.CRT", std::ios::binary) << "DRUH N 4\r\nDELKA N 10 2\r\n";
  TFixture f;
  auto* tool = new TExportAreasToDired;
  tool->SetInput(f.areas);
  tool->SetBlockName(block);
  tool->SetControlDir(control.string());
  tool->SetExportDBF(true);
  tool->SetDBFLinii(true);
  tool->DoIt();
  delete tool;
  TDbfTable table;
  table.SetTableName((dir / "BLK" / "L0005.DBF").string());
  table.Open();
  // l1 belongs to the rings of both A and B and still gets one row, so there are four rows and not
  // five.
  ASSERT_EQ(table.RecordCount(), 4);
  std::vector<int64_t> numbers;
  for (; !table.Eof(); table.Next()) numbers.push_back(table.FieldAsInteger("CISLO"));
  EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4}));
  table.Close();
}

TEST_F(AreaExportTest, AHoleThatNoAreaFillsStillMarksEnclaves) {
  TFixture f;
  // C leaves the layer: A's hole is empty.
  f.areas->RemoveElement(f.c);
  // Once removed, C is no longer freed with its layer, so the test deletes it.
  delete f.c;
  exportAreas(f);
  // The mark follows from the hole in A's geometry, which still holds l4, and not from an area
  // lying in it.
  EXPECT_TRUE(f.a->FHasChildren);
  EXPECT_EQ(f.b->FPaterNo, -1);
  TPlocha p;
  TRecordFile<TPlocha>(readFile(dir / "BLK" / "TN.ARE")).Get(1, p);
  EXPECT_TRUE(p.MaEnklavu);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(AreaExportTest, SuppliedValuesComeFromTheAreaUnderTheFeature) {
  // The feature below has kind 7, hence P0007. The first item brings the area's Znacka to BARVA;
  // the starred one names a property and adds no supplied value.
  std::ofstream(control / "P0007.TDS", std::ios::binary) << "Znacka BARVA\r\n*Druh DRUH\r\n";
  auto* sources = new TAreaCollection;
  auto* source = new TDiredAreaElement;
  auto* polygon = new TAreaElement;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
    polygon->AddXY(x, y);
  polygon->RecalculateRect();
  source->SetGeometry(polygon);
  source->FZnacka = 321;
  sources->AddAndUpdateRect(source);
  auto* tree = new TRectEntityQTree;
  tree->SetNextRectEntity(source);

  // The point (5,5) lies in the square 0..10 and takes 321 from the area. The point (50,50) lies
  // outside and keeps its own 8.
  const struct {
    double x, y;
    int barva;
  } cases[] = {{5, 5, 321}, {50, 50, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    auto* feature = new TDiredPointElement;
    auto* at = new TPointElement;
    at->SetX(c.x);
    at->SetY(c.y);
    feature->SetGeometry(at);
    feature->FDruh = 7;
    feature->FBarva = 8;
    // Made anew for each point, so that the count of supplied values belongs to this feature
    // alone.
    TExportAreasToDiredPropsFromAreaQTree tool;
    tool.SetControlDir(control.string());
    tool.SetAreaQTree(tree);
    tool.ExportObject(feature);
    EXPECT_EQ(feature->FBarva, c.barva);
    // Items naming properties ("*") are not the area's values.
    EXPECT_EQ(tool.GetDynamicProps()->Count(), c.barva == 321 ? 1 : 0);
    delete feature;
  }
  // The tree refers to the area, so it goes before the layer that holds it.
  delete tree;
  delete sources;
}

} // namespace
} // namespace kuv
