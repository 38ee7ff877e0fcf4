/*
 * Runs shapefile imports end to end and compares the resulting features with hand-written values
 * and, where ogrinfo is installed, with GDAL's reading. A test copies a fixture or writes a file
 * into a temporary folder of its own, runs TShapeFileImport over it and deletes the layer it gets.
 * Import reports travel as messages to a main tool that stores their texts in a process-wide list,
 * so ProcessMessages has to run before the list is read. The code page, the Dired switch, the wait
 * cursor hook and that list outlive a test, so they are restored or cleared around it.
 */
#include "exchange/shape_import.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_table.h"
#include "exchange/tests/shape_oracle.h"
#include "exchange/tests/square_shapefile.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "platform/dbase_file.h"
#include "platform/file_io.h"
#include "platform/process_switches.h"
#include "platform/screen_cursors.h"
#include "script/register_classes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Lives as long as the process and is shared by the keeper below and the tests, so SetUp clears
// it; otherwise lines from an earlier test would satisfy a later search.
std::vector<std::string>& shapeProtocol() {
  static std::vector<std::string> lines;
  return lines;
}

// Installed as the world's main tool to catch protocol texts. It only listens: the message goes on
// to TTechnology whether or not its text was stored.
class TShapeProtocolKeeper : public TTechnology {
  KUV_CLASS(TShapeProtocolKeeper)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) shapeProtocol().push_back(text->GetText());
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TShapeProtocolKeeper, TTechnology, "tests") {}

const fs::path shapeFixtures = fs::path(KUV_TEST_DATA) / "shape";

class ShapeImportTest : public test::WorldGeometryTest {
protected:
  // The base set-up comes first because world is used here, and the keeper's class is registered
  // before an instance is installed.
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterScriptClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TShapeProtocolKeeper::StaticClass());
    shapeProtocol().clear();
    world->SetMainTool(new TShapeProtocolKeeper);
    // Process id plus test name keeps tests that run side by side in separate processes out of
    // each other's files.
    folder = fs::temp_directory_path() /
             ("kuv_shape_import_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an interrupted run may already stand here.
    fs::remove_all(folder);
    fs::create_directories(folder);
    savedCodePage = DefaultCodePageIndex();
  }
  // Runs after a failed ASSERT too, so the process-wide settings are reset here and not at the end
  // of the tests that change them. Queued messages are processed before the base class takes its
  // world down.
  void TearDown() override {
    SetSHPAsDiredSwitch(false);
    SetDefaultCodePageIndex(savedCodePage);
    ProcessMessages();
    WorldGeometryTest::TearDown();
    fs::remove_all(folder);
  }
  // The fixture's files copied into the test's folder; the .shp path.
  std::string copyFixture(const std::string& name) {
    // A shapefile is several files sharing one stem (.shp, .dbf, .cpg and so on), so they are
    // copied together. The stem must match exactly: "areas" does not bring "areasz" along.
    for (const auto& entry : fs::directory_iterator(shapeFixtures))
      if (entry.path().stem() == name)
        fs::copy_file(entry.path(), folder / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    return (folder / (name + ".shp")).string();
  }
  std::string readBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
  }
  // Drains the message queue first, since a text reaches the list only when its message is
  // handled. The search covers every line stored since the last clear.
  bool protocolHas(const std::string& part) {
    ProcessMessages();
    for (const auto& line : shapeProtocol())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // The tool dies on return while the layer lives on, and the caller deletes it. The result is
  // null when the output is not a geometry collection.
  TGeometryElementCollection* importAll(const std::string& shp) {
    TShapeFileImport tool;
    tool.SetFileName(shp);
    tool.DoIt();
    auto* layer = As<TGeometryElementCollection>(tool.GetOutput());
    ProcessMessages();
    return layer;
  }

  fs::path folder;
  uint8_t savedCodePage = 0;
};

// Our reading of each fixture against GDAL's: the same features in the same
// order, the same attribute values read by their (lower-case) names, the same
// coordinates exactly.
TEST_F(ShapeImportTest, FeaturesValuesAndCoordinatesAreGdals) {
  if (!shapetest::haveOgrinfo()) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  struct Case {
    const char* name;
    const char* ogrOptions;
    // Set as the process default before the import; TearDown restores the saved one.
    uint8_t codePageOption; // for a table that names none
  };
  // With neither a .cpg nor a language driver, the files of "points" do not tell their encoding,
  // so both readers are told from outside: ogrinfo by its option, the import by the default index.
  const Case cases[] = {
      {"areas", "", 3},  // holes and a multi-area by ring direction; Windows-1250 .cpg
      {"areasz", "", 3}, // PolygonZ read as X and Y
      {"lines", "", 3},  // UTF-8 .cpg; a further part of two points
      {"points", "--config SHAPE_ENCODING CP852", 1}, // no .cpg, no language driver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultCodePageIndex(c.codePageOption);
    const std::string shp = copyFixture(c.name);
    const std::vector<shapetest::TOgrFeature> expected = shapetest::ogrinfo(shp, c.ogrOptions);
    // An empty answer means ogrinfo gave nothing to compare with; without this check an import
    // that read nothing would match it.
    ASSERT_FALSE(expected.empty());
    TGeometryElementCollection* layer = importAll(shp);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < layer->Count(); ++i) {
      SCOPED_TRACE(i);
      auto* feature = As<TSHPFileElement>(layer->At(i));
      ASSERT_NE(feature, nullptr);
      // Record numbers count from 1 and layer positions from 0, so the feature at 0 must carry
      // record 1.
      EXPECT_EQ(feature->FRecNo, i + 1);
      EXPECT_EQ(shapetest::wktOf(feature->GetGeometry()), expected[size_t(i)].Wkt);
      for (const auto& [name, value] : expected[size_t(i)].Fields) {
        EXPECT_TRUE(shapetest::sameValue(feature->GetPropertyStringByName(name), value))
            << name << ": " << feature->GetPropertyStringByName(name) << " / " << value;
        // The same field is asked for in upper case as well, so "kod" and "KOD" must give one
        // value. The cast to unsigned char is needed because toupper is undefined for negative
        // values other than EOF.
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(feature->GetPropertyStringByName(upper), feature->GetPropertyStringByName(name));
      }
    }
    delete layer;
  }
}

TEST_F(ShapeImportTest, RingsBecomeHolesAndPartsByTheirDirection) {
  TGeometryElementCollection* layer = importAll(copyFixture("areas"));
  ASSERT_EQ(layer->Count(), 3);
  auto* first = As<TAreaElement>(As<TGeometryElement>(layer->At(0))->GetGeometry());
  // A plain area is expected here, so a multi-area is ruled out explicitly and not left to the
  // cast.
  ASSERT_TRUE(first && !first->Is<TMultiAreaElement>());
  ASSERT_NE(first->GetHoles(), nullptr);
  EXPECT_EQ(first->GetHoles()->Count(), 1);
  auto* second = As<TMultiAreaElement>(As<TGeometryElement>(layer->At(1))->GetGeometry());
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->Count(), 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(As<TAreaElement>(second->At(k))->GetHoles()->Count(), 1);
  delete layer;
}

// Each polygon of a geometry as its ring count and its area (the outer ring's less its holes'),
// in order of the two.
using TPolygonShape = std::vector<std::pair<int, double>>;

// Sums cross products along the ring, wrapping from the last point to the first; a repeated
// closing point adds zero. The absolute value makes the direction irrelevant: (0,0), (0,10),
// (10,10), (10,0) sums to -200 and gives 100.
double shoelace(const std::vector<std::pair<double, double>>& ring) {
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto& a = ring[i];
    const auto& b = ring[(i + 1) % ring.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return std::fabs(sum) / 2;
}

// A first ring opens a new entry and the rings after it are subtracted from that entry. A square
// of side 10 with holes of sides 2 and 3 becomes {3, 87}: three rings, 100 - 4 - 9. The text must
// begin with an outer ring, because back() needs an entry to work on.
TPolygonShape shapeOfWkt(const std::string& wkt) {
  TPolygonShape shape;
  for (const auto& [outer, ring] : shapetest::ringsOfWkt(wkt)) {
    if (outer) shape.emplace_back(0, 0.0);
    shape.back().first++;
    shape.back().second += (outer ? 1 : -1) * shoelace(ring);
  }
  // Sorting takes the order of polygons out of the comparison: ring count decides first, then
  // area, so {1, 4} stands before {2, 64}.
  std::sort(shape.begin(), shape.end());
  return shape;
}

// Brings our geometry to the same form as shapeOfWkt. GetArea goes in unchanged, so it has to be
// net of the holes already for the two to agree. A geometry that is no area gives an empty shape.
TPolygonShape shapeOf(TGeometry* geometry) {
  TPolygonShape shape;
  auto add = [&](TAreaElement* area) {
    const int holes = area->GetHoles() ? area->GetHoles()->Count() : 0;
    shape.emplace_back(1 + holes, area->GetArea());
  };
  // The multi-area is asked for first so that its parts are listed one by one instead of being
  // taken as a single area.
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i) add(As<TAreaElement>(multi->At(i)));
  } else if (auto* area = As<TAreaElement>(geometry)) {
    add(area);
  }
  std::sort(shape.begin(), shape.end());
  return shape;
}

// Outer rings run clockwise, holes counter-clockwise, in any order, as GDAL
// reads the same files: the only outer ring takes every hole; with several,
// each hole goes to the smallest that holds it, and one that lies in none is
// an area of its own, as is every ring of a record without an outer ring.
TEST_F(ShapeImportTest, RingsAreToldByDirectionAndHolesGoToTheOuterRingHoldingThem) {
  using testing::ShapeSquare;
  const bool cw = true, ccw = false;
  struct Case {
    const char* name;
    testing::TShapePolygonRecord rings;
    TPolygonShape expected; // ring count and area of each polygon, sorted
  };
  // The areas follow from the squares' sides. "Island in a hole" leaves 100 - 36 = 64 for the
  // outer polygon and 4 for the island. In "hole in an island in a hole" the hole of side 4 lies
  // in both outer rings and goes to the smaller one, 36 - 16 = 20, while the hole of side 8 fits
  // only the larger, 100 - 64 = 36. "Hole beside the only outer" still loses its 4, giving 96.
  const Case cases[] = {
      {"outer then its holes",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(1, 1, 2, ccw), ShapeSquare(5, 5, 3, ccw)},
       {{3, 87}}},
      {"hole first", {ShapeSquare(2, 2, 2, ccw), ShapeSquare(0, 0, 10, cw)}, {{2, 96}}},
      {"two outers then both holes",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(20, 0, 10, cw), ShapeSquare(2, 2, 2, ccw),
        ShapeSquare(22, 2, 2, ccw)},
       {{2, 96}, {2, 96}}},
      {"island in a hole",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(2, 2, 6, ccw), ShapeSquare(4, 4, 2, cw)},
       {{1, 4}, {2, 64}}},
      {"island first",
       {ShapeSquare(4, 4, 2, cw), ShapeSquare(2, 2, 6, ccw), ShapeSquare(0, 0, 10, cw)},
       {{1, 4}, {2, 64}}},
      {"hole in an island in a hole",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(3, 3, 4, ccw), ShapeSquare(1, 1, 8, ccw),
        ShapeSquare(2, 2, 6, cw)},
       {{2, 20}, {2, 36}}},
      {"single ring counter-clockwise", {ShapeSquare(0, 0, 10, ccw)}, {{1, 100}}},
      {"no outer ring",
       {ShapeSquare(0, 0, 10, ccw), ShapeSquare(2, 2, 2, ccw)},
       {{1, 4}, {1, 100}}},
      {"hole outside both outers",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(20, 0, 10, cw), ShapeSquare(40, 40, 2, ccw)},
       {{1, 4}, {1, 100}, {1, 100}}},
      {"hole beside the only outer",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(20, 20, 2, ccw)},
       {{2, 96}}},
      {"hole touching its outer ring",
       {ShapeSquare(0, 0, 10, cw), ShapeSquare(20, 0, 10, cw), ShapeSquare(0, 0, 2, ccw)},
       {{1, 100}, {2, 96}}},
  };
  std::vector<testing::TShapePolygonRecord> records;
  // One record per case, in order, so that record i, feature i and cases[i] belong together below.
  for (const Case& c : cases) records.push_back(c.rings);
  const fs::path shp = folder / "rings.shp";
  testing::WritePolygonShapefile(shp, records);
  // GDAL is a second opinion here; without ogrinfo the test still runs against the hand-written
  // shapes.
  const bool gdal = shapetest::haveOgrinfo();
  const std::vector<shapetest::TOgrFeature> read =
      gdal ? shapetest::ogrinfo(shp.string()) : std::vector<shapetest::TOgrFeature>();
  // Must hold before read[i] is indexed in the loop.
  if (gdal) {
    ASSERT_EQ(read.size(), records.size());
  }
  TGeometryElementCollection* layer = importAll(shp.string());
  ASSERT_EQ(layer->Count(), static_cast<int>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const TPolygonShape ours = shapeOf(As<TGeometryElement>(layer->At(int(i)))->GetGeometry());
    EXPECT_EQ(ours, c.expected);
    if (gdal) {
      EXPECT_EQ(ours, shapeOfWkt(read[i].Wkt)) << read[i].Wkt;
    }
  }
  delete layer;
}

TEST_F(ShapeImportTest, FeaturesAreFiledUnderFileAndRecordNumber) {
  const std::string shp = copyFixture("lines");
  TGeometryElementCollection* layer = importAll(shp);
  TRegister* reg = FindRegister();
  ASSERT_NE(reg, nullptr);
  // Features are found by file path, then by a letter for their kind, then by record number.
  // Record 2 is therefore the feature at position 1 of the layer.
  TBlockRegister* block = reg->GetBlockRegister(shp);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetObject("L", 2), layer->At(1));
  auto* feature = As<TSHPFileElement>(layer->At(1));
  EXPECT_EQ(feature->GetOrigNo(), 2);
  EXPECT_EQ(feature->GetDBFName(), (folder / "lines.DBF").string());
  EXPECT_EQ(block->GetObjectRegister("L")->At(2)->GetName(), "2");
  // A published name never comes from the table; an unknown name is empty
  // and writing it changes nothing.
  EXPECT_EQ(feature->GetPropertyStringByName("Barva"), "13");
  EXPECT_EQ(feature->GetPropertyStringByName("NOSUCHFIELD"), "");
  feature->SetPropertyStringByName("nazev", "x");
  EXPECT_EQ(feature->GetPropertyStringByName("nazev"), "Potok – dvě části");
  delete layer;
}

TEST_F(ShapeImportTest, ConditionIsCompiledOnceAndABadOneFailsTheRun) {
  const std::string shp = copyFixture("areas");
  {
    TShapeFileImport tool;
    tool.SetFileName(shp);
    // Of the three records, 2 and 3 pass. The first feature kept still carries its number in the
    // file, 2, and not its position in the result.
    tool.SetCondition("RecNo > 1");
    TAreaCollection* areas = tool.ReadAreas();
    ASSERT_EQ(areas->Count(), 2);
    EXPECT_EQ(As<TSHPFileElement>(areas->At(0))->FRecNo, 2);
    // The rejected feature is out of the register too.
    EXPECT_EQ(FindRegister()->GetBlockRegister(shp)->GetObject("P", 1), nullptr);
    delete areas;
  }
  {
    // A condition that does not compile still yields a collection, though an empty one, which the
    // caller deletes. The error is shown once, not once for each of the three records.
    TShapeFileImport tool;
    tool.SetFileName(shp);
    tool.SetCondition("RecNo >>> (");
    TAreaCollection* areas = tool.ReadAreas();
    EXPECT_EQ(areas->Count(), 0);
    EXPECT_EQ(tool.GetError(), 1);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text, "Condition processing Error\r\nRecNo >>> (");
    delete areas;
  }
}

TEST_F(ShapeImportTest, OtherKindsReadNothingAndDiredFormReadsTheRow) {
  const std::string shp = copyFixture("areas");
  TShapeFileImport tool;
  tool.SetFileName(shp);
  EXPECT_EQ(tool.GetSType(), "A");
  EXPECT_EQ(tool.GetiType(), 5);
  // Asking an area file for points is no error: the result is an empty collection that still bears
  // the file's name and belongs to the caller.
  TPointCollection* points = tool.ReadPoints();
  EXPECT_EQ(points->Count(), 0);
  EXPECT_EQ(points->GetName(), shp);
  delete points;

  // The switch holds for the whole process and is set before the tool is made; TearDown turns it
  // off again.
  SetSHPAsDiredSwitch(true);
  TShapeFileImport lines;
  lines.SetFileName(copyFixture("lines"));
  TPolyLineCollection* layer = lines.ReadLines();
  ASSERT_EQ(layer->Count(), 2);
  auto* dired = As<TDiredLineElement>(layer->At(0));
  ASSERT_NE(dired, nullptr);
  EXPECT_EQ(dired->FBarva, 13);
  EXPECT_NE(dired->GetGeometry(), nullptr);
  EXPECT_EQ(dired->GetPropertyStringByName("nazev"), "Cesta přes les");
  delete layer;
}

TEST_F(ShapeImportTest, AttributeTableMovesRelativeToTheRowItStandsOn) {
  const std::string shp = copyFixture("areas");
  TShapeDBFTable table;
  ASSERT_TRUE(table.SetForNameRecNo((folder / "areas.dbf").string(), 3));
  EXPECT_EQ(table.ActualRecNo, 3);
  EXPECT_EQ(table.GetFieldAsString("KOD"), "3");
  // The table stands on row 3, so reaching row 2 means stepping back by one. Rows count from 1,
  // and with three rows both 0 and 4 are refused.
  ASSERT_TRUE(table.LocateRecNo(2));
  EXPECT_EQ(table.GetFieldAsString("kod"), "2");
  EXPECT_FALSE(table.LocateRecNo(0));
  EXPECT_FALSE(table.LocateRecNo(4));
  // A missing table answers false again and again, and so does one that is no table.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_FALSE(table.SetForName((folder / "missing.dbf").string()));
    EXPECT_FALSE(table.SetForNameRecNo((folder / "missing.dbf").string(), 1));
    EXPECT_FALSE(table.FieldExists("kod"));
  }
  // Eight bytes of text, shorter than the 32 bytes that open a dBase header.
  WriteWholeFile((folder / "broken.dbf").string(), "no table");
  EXPECT_FALSE(table.SetForNameRecNo((folder / "broken.dbf").string(), 1));
  EXPECT_FALSE(table.SetForName((folder / "broken.dbf").string()));
}

// Damaged files: each gives a clear message naming the file and the record,
// keeps what could be read and never reads outside the data.
TEST_F(ShapeImportTest, DamagedFilesAreReportedNotTrusted) {
  // Kept undamaged; the cases below work on copies of it.
  const std::string good = readBytes(copyFixture("areas"));
  // A shapefile mixes byte orders: the file length and the record headers are big-endian, the
  // shape data little-endian. Here 1000000 (0x000F4240) is written as 00 0F 42 40.
  auto put32be = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * (3 - i)));
  };
  // For the fields inside a record: 999 (0x3E7) is written as E7 03 00 00.
  auto put32le = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    // How many features must still be read in spite of the damage.
    int features;
    const char* message;
  };
  // Record 1 starts at byte 100: header 8 bytes, shape type, box (32),
  // parts and points counts at 144 and 148, part starts from 152.
  const Case cases[] = {
      {"length past the data", [&](std::string& b) { put32be(b, 24, 1000000); }, 3,
       "hlavička udává délku souboru 2000000 bajtů"},
      {"record length 0", [&](std::string& b) { put32be(b, 104, 0); }, 0,
       "záznam 1 (bajt 100): délka obsahu 0 slov"},
      {"record past the end", [&](std::string& b) { put32be(b, 104, 100000); }, 0,
       "záznam 1 (bajt 100): jeho 200000 bajtů obsahu přesahuje konec"},
      {"part past the points", [&](std::string& b) { put32le(b, 156, 999); }, 3,
       "záznam 1 (bajt 100): část 2 vede od bodu 999"},
      {"points past the record", [&](std::string& b) { put32le(b, 148, 0x7FFFFFF0); }, 2,
       "záznam 1 (bajt 100): 2 částí a 2147483632 bodů se nevejde"},
      {"cut inside a record", [&](std::string& b) { b.resize(b.size() - 30); }, 2, "záznam 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a message from the case before could pass for this one's.
    shapeProtocol().clear();
    std::string bytes = good;
    c.damage(bytes);
    // No table is written beside this file, so the expected features have to come from the .shp
    // alone.
    const std::string path = (folder / "damaged.shp").string();
    WriteWholeFile(path, bytes);
    TGeometryElementCollection* layer = importAll(path);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Count(), c.features);
    EXPECT_TRUE(protocolHas(path)) << (shapeProtocol().empty() ? "" : shapeProtocol()[0]);
    EXPECT_TRUE(protocolHas(c.message)) << (shapeProtocol().empty() ? "" : shapeProtocol()[0]);
    delete layer;
    // The cases reuse one path, and features are filed under path and record number, so the
    // register is emptied before the next case.
    TRegister* reg = FindRegister();
    if (reg) reg->FreeAll();
  }
  // A header cut short cannot be loaded.
  const std::string path = (folder / "short.shp").string();
  // The header of a .shp takes 100 bytes. With 60 there is nothing to start from, so SetFileName
  // throws instead of reporting to the protocol.
  WriteWholeFile(path, good.substr(0, 60));
  TShapeFileImport tool;
  try {
    tool.SetFileName(path);
    ADD_FAILURE() << "no error";
  } catch (const ENelpa& e) {
    EXPECT_NE(std::string(e.what()).find(path + ": hlavička je zkrácená: 60 bajtů ze 100"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(ShapeImportTest, RecordsAreReadOneByOneByHand) {
  const std::string shp = copyFixture("areas");
  // The ordinary import of the same file serves as the reference for the records read by hand.
  TGeometryElementCollection* all = importAll(shp);
  ASSERT_GE(all->Count(), 2);
  TShapeFileImport tool;
  tool.SetFileName(shp);
  // Nothing stands there before the first step.
  EXPECT_EQ(tool.ReadArea(1, 5), nullptr);
  std::vector<TElement*> read;
  // SkipNextRec moves to the next record and answers false past the last. Header and ReadArea both
  // refer to the record it stopped on, so the step has to come first.
  while (tool.SkipNextRec()) {
    const TShpFileRecHeader& header = tool.RecHeader();
    EXPECT_EQ(header.GetRecNo(), static_cast<int32_t>(read.size()) + 1);
    read.push_back(tool.ReadArea(header.GetRecNo(), header.GetShapeType()));
  }
  EXPECT_EQ(tool.ReadArea(1, 5), nullptr) << "past the last record";
  EXPECT_FALSE(tool.SkipNextRec());
  ASSERT_EQ(static_cast<int>(read.size()), all->Count());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    auto* mine = As<TSHPAreaElement>(read[i]);
    auto* loop = As<TSHPAreaElement>(all->At(static_cast<int>(i)));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->FRecNo, loop->FRecNo);
    auto* a = As<TAreaElement>(mine->GetGeometry());
    auto* b = As<TAreaElement>(loop->GetGeometry());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetCoordsCount(), b->GetCoordsCount());
    // Exact equality is meant: both values come from the same bytes by the same calculation.
    EXPECT_EQ(a->GetArea(), b->GetArea());
  }
  for (TElement* e : read) delete e;
  delete all;

  // The number and type are the caller's; the condition applies, and one that does not
  // compile reads nothing and is said once.
  TShapeFileImport again;
  again.SetFileName(shp);
  // One step only, so the calls below read the same first record again under different numbers.
  ASSERT_TRUE(again.SkipNextRec());
  again.SetCondition("RecNo > 1");
  EXPECT_EQ(again.ReadArea(1, 5), nullptr);
  // The condition sees the number handed in and not the record's own: 1 fails "RecNo > 1" above,
  // 40 passes. Number and type are then stamped on the feature as given.
  TElement* renumbered = again.ReadArea(40, 15);
  ASSERT_NE(renumbered, nullptr);
  EXPECT_EQ(As<TSHPFileElement>(renumbered)->FRecNo, 40);
  EXPECT_EQ(As<TSHPFileElement>(renumbered)->FShapeType, 15);
  delete renumbered;
  again.SetCondition("RecNo >>> (");
  EXPECT_EQ(again.ReadArea(2, 5), nullptr);
  EXPECT_EQ(again.ReadArea(2, 5), nullptr);
  ProcessMessages();
  // Counts lines over the whole test, so the two failing calls together may add just one.
  int said = 0;
  for (const auto& line : shapeProtocol()) said += line.find("RecNo >>> (") != std::string::npos;
  EXPECT_EQ(said, 1);
}

// Gives the capture-free lambda in the next test a place to record the cursor changes it is told
// of.
std::vector<bool>& shapeWaitCursorShown() {
  static std::vector<bool> shown;
  return shown;
}

TEST_F(ShapeImportTest, WaitCursorShowsFromTheReadUntilTheToolIsFreed) {
  shapeWaitCursorShown().clear();
  // The hook in place before is kept and put back at the end, since it belongs to the whole
  // process.
  const TWaitCursorShow before =
      SetWaitCursorShow([](bool on) { shapeWaitCursorShown().push_back(on); });
  const std::string shp = copyFixture("areas");
  {
    TShapeFileImport tool;
    tool.SetFileName(shp);
    EXPECT_FALSE(WaitCursorOn()) << "loading the file is quick";
    TAreaCollection* areas = tool.ReadAreas();
    EXPECT_TRUE(WaitCursorOn());
    delete areas;
  }
  EXPECT_FALSE(WaitCursorOn());
  // Exactly one change to on and one to off: reading several records must not switch the cursor
  // again.
  EXPECT_EQ(shapeWaitCursorShown(), (std::vector<bool>{true, false}));
  {
    // A tool that read nothing leaves the cursor alone.
    TShapeFileImport idle;
    idle.SetFileName(shp);
    // The cursor is turned on here by someone other than the tool, so the idle tool's destruction
    // must not turn it off.
    SetWaitCursor(true);
  }
  EXPECT_TRUE(WaitCursorOn());
  SetWaitCursor(false);
  SetWaitCursorShow(before);
}

} // namespace
} // namespace kuv
