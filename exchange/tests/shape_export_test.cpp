/*
 * Runs the shape export over small layers and checks the files it leaves on disk. Layers come from
 * imported fixture files or are built in memory, and each test writes into a temporary folder of
 * its own. The results are read back through ogrinfo, through the table class and as raw bytes, so
 * the export is not judged by the importer alone. Messages are checked on two paths: protocol
 * lines arrive through the world's main tool, while dialogs are collected by the test's user
 * interface.
 */
#include "exchange/shape_export.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_format.h"
#include "exchange/shape_import.h"
#include "exchange/table_definitions.h"
#include "exchange/tests/shape_oracle.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "script/register_classes.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The list lives outside the tool that fills it, so a test can read it without holding the tool.
// It lasts for the whole process, which is why SetUp clears it.
std::vector<std::string>& exportProtocol() {
  static std::vector<std::string> lines;
  return lines;
}

// Installed as the main tool, it copies the text of each protocol message and still lets the base
// class handle the message as usual.
class TShapeExportProtocolKeeper : public TTechnology {
  KUV_CLASS(TShapeExportProtocolKeeper)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) exportProtocol().push_back(text->GetText());
    // The base call comes last: it gets the message pointer by reference and may change it, so the
    // text has to be copied before.
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TShapeExportProtocolKeeper, TTechnology, "tests") {}

class ShapeExportTest : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterScriptClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TShapeExportProtocolKeeper::StaticClass());
    exportProtocol().clear();
    world->SetMainTool(new TShapeExportProtocolKeeper);
    // Process number and test name keep tests that run side by side apart. A folder left by an
    // earlier process with the same number is removed first.
    folder = fs::temp_directory_path() /
             ("kuv_shape_export_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Queued messages are handled while the layer and the world still exist; only then is the
    // layer deleted, and the world after it.
    ProcessMessages();
    delete layer;
    WorldGeometryTest::TearDown();
    fs::remove_all(folder);
  }
  // Copies every file with that stem, so the parts belonging to the .shp come along and the tools
  // work on copies, not on the stored test data.
  std::string fixture(const std::string& name) {
    const fs::path from = fs::path(KUV_TEST_DATA) / "shape";
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().stem() == name)
        fs::copy_file(entry.path(), folder / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    return (folder / (name + ".shp")).string();
  }
  // The collection outlives the local tool. The caller takes it over and must delete it or hand it
  // to layer.
  TGeometryElementCollection* read(const std::string& shp) {
    TShapeFileImport tool;
    tool.SetFileName(shp);
    tool.DoIt();
    return As<TGeometryElementCollection>(tool.GetOutput());
  }
  // An area of the ring with one hole, both given in the direction opposite
  // to the file's rule and left open.
  static TDiredAreaElement* backwardArea() {
    // The outer ring runs counter-clockwise and the hole clockwise, while the file wants the
    // reverse. Neither ring repeats its first point, so the export has to turn and close both. The
    // feature also has no attribute row.
    auto* area = test::makePoly<TAreaElement>({{50, 0}, {60, 0}, {60, 10}, {50, 10}});
    area->AddHole(test::makePoly<TAreaElement>({{52, 2}, {52, 4}, {54, 4}, {54, 2}}));
    auto* feature = new TDiredAreaElement;
    feature->SetGeometry(area);
    return feature;
  }
  bool protocolHas(const std::string& part) {
    // Protocol lines travel as messages, so the queue is emptied first; otherwise a line just sent
    // could be missed.
    ProcessMessages();
    for (const auto& line : exportProtocol())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  fs::path folder;
  // Deleted by TearDown, so a test that puts another collection here must delete the previous one
  // first.
  TGeometryElementCollection* layer = nullptr;
};

// Twice the signed area of a ring of "x y" pairs; positive clockwise.
double clockwise(const std::vector<std::pair<double, double>>& ring) {
  // The ring must be closed, since no edge is added from the last point to the first. For (0,0),
  // (0,1), (1,1), (1,0), (0,0) only the top edge counts: 1 * (1 + 1) = 2, twice the area and
  // positive.
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    sum += (ring[i + 1].first - ring[i].first) * (ring[i + 1].second + ring[i].second);
  return sum;
}

TEST_F(ShapeExportTest, MixedLayerWritesEveryAreaRecordWithItsRow) {
  if (!shapetest::haveOgrinfo()) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  TGeometryElementCollection* areas = read(fixture("areas"));
  TGeometryElementCollection* lines = read(fixture("lines"));
  layer = new TGeometryElementCollection;
  // Adding a feature to the layer leaves it at its index in the source collection, so the indexes
  // below do not shift. The layer keeps the features when the source collections are deleted.
  layer->AddElement(areas->At(0));   // area with a hole
  layer->AddElement(lines->At(0));   // a line: reported, no record
  layer->AddElement(areas->At(1));   // multi-area of two: two records
  layer->AddElement(backwardArea()); // rings against the rule, open
  layer->AddElement(areas->At(2));   // square
  delete areas;
  delete lines;

  TExportSHPFile tool;
  tool.SetLayer(layer);
  // The folder "out" does not exist yet and the extension is a wrong one: the export has to create
  // the folder and put its own extensions in place of ".txt".
  tool.SetFileName((folder / "out" / "vystup.txt").string());
  tool.SetExportDBF(true);
  tool.SetNextFieldDef("ID,N,6");
  tool.SetNextFieldDef("NAZEV,C,40");
  tool.SetNextFieldDef("KOD,N,4");
  // RecNo yields the running number of the record, not of the layer element. The target "kod"
  // reaches the field KOD, so case does not matter there.
  tool.GetTransferModel()->AddNameString("RecNo", "ID");
  tool.GetTransferModel()->AddNameString("nazev", "NAZEV");
  tool.GetTransferModel()->AddNameString("Kod", "kod");
  tool.DoIt();
  // The protocol counts layer elements from one, so the line at index 1 is reported as element 2.
  EXPECT_TRUE(protocolHas("prvek 2 (TSHPLineElement) není druhu souboru"));

  const std::string shp = (folder / "out" / "vystup.shp").string();
  const std::vector<shapetest::TOgrFeature> got = shapetest::ogrinfo(shp);
  // Five elements give five records: the line drops out and the multi-area counts twice, with its
  // row repeated. The fourth record has no source row, so only its ID is filled.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Žluťoučký kůň", "1"}, {"Dvě části", "2"}, {"Dvě části", "2"}, {"", ""}, {"Čtverec", "3"}};
  ASSERT_EQ(got.size(), rows.size());
  size_t rings = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Fields.at("ID"), std::to_string(i + 1));
    EXPECT_EQ(got[i].Fields.at("NAZEV"), rows[i].first.empty() ? "(null)" : rows[i].first);
    EXPECT_EQ(got[i].Fields.at("KOD"), rows[i].second.empty() ? "(null)" : rows[i].second);
    for (const auto& [outer, ring] : shapetest::ringsOfWkt(got[i].Wkt)) {
      ++rings;
      ASSERT_GE(ring.size(), 4u);
      EXPECT_EQ(ring.front(), ring.back());
      EXPECT_EQ(clockwise(ring) > 0, outer) << got[i].Wkt;
    }
  }
  // Two for the first area, four for the two parts of the multi-area, two for the backward one and
  // one for the square.
  EXPECT_EQ(rings, 9u); // every area has its hole but the square
  // Record numbers in the file run 1, 2, 3 ...; the index points at them.
  std::string bytes, index;
  ASSERT_TRUE(ReadWholeFile(shp, bytes));
  ASSERT_TRUE(ReadWholeFile((folder / "out" / "vystup.shx").string(), index));
  // Records start after the 100-byte header. Each has an 8-byte head, its number and its content
  // length, and lengths and offsets count 16-bit words, hence the doubling. The first index entry
  // must therefore hold 50.
  size_t at = 100;
  for (int n = 1; at < bytes.size(); ++n) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    EXPECT_EQ(ShpGetBE32(p), n);
    const auto* entry = reinterpret_cast<const unsigned char*>(index.data() + 100 + 8 * (n - 1));
    EXPECT_EQ(ShpGetBE32(entry) * 2, static_cast<int32_t>(at));
    at += 8 + size_t(ShpGetBE32(p + 4)) * 2;
  }
  EXPECT_EQ(ShpGetBE32(reinterpret_cast<const unsigned char*>(bytes.data()) + 24) * 2,
            static_cast<int32_t>(bytes.size()));
  std::string cpg;
  ASSERT_TRUE(ReadWholeFile((folder / "out" / "vystup.cpg").string(), cpg));
  EXPECT_EQ(cpg, "1250");
}

TEST_F(ShapeExportTest, PointRecordsRowsWithoutTransferListAndMissingDefinitions) {
  TGeometryElementCollection* points = read(fixture("points"));
  layer = points;
  struct Case {
    bool withDefinitions;
    bool tableExpected;
  };
  // Without field definitions the shape and its index are still written; only the table is left
  // out and one message is shown.
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.withDefinitions);
    TExportSHPFile tool;
    tool.SetLayer(layer);
    const std::string name = c.withDefinitions ? "body" : "bezdbf";
    tool.SetFileName((folder / name).string());
    tool.SetExportDBF(true);
    if (c.withDefinitions) tool.SetNextFieldDef("NAZEV,C,20");
    ui.Shown.clear();
    tool.DoIt();
    std::string shx;
    ASSERT_TRUE(ReadWholeFile((folder / (name + ".shx")).string(), shx));
    for (int k = 1; k <= 2; ++k) {
      const auto* entry = reinterpret_cast<const unsigned char*>(shx.data() + 100 + 8 * (k - 1));
      // A point record takes 8 bytes of head and 20 of content, 28 bytes or 14 words, so the two
      // offsets are 50 and 64 and the content length is 10.
      EXPECT_EQ(ShpGetBE32(entry), 50 + 14 * (k - 1));
      EXPECT_EQ(ShpGetBE32(entry + 4), 10);
    }
    EXPECT_EQ(fs::exists(folder / (name + ".dbf")), c.tableExpected);
    if (c.tableExpected) {
      // An empty transfer list still gives each record its row.
      TDbfTable table;
      table.SetTableName((folder / (name + ".dbf")).string());
      table.Open();
      EXPECT_EQ(table.RecordCount(), 2);
    } else {
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_EQ(ui.Shown[0].text, "Pro tvorbu DBF Nutno zadat CRT nebo man.definici!");
    }
  }
  // Leftover temporary files: none.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// An export over an older set of files replaces all of them or none: 40
// records over 60 leave 40 in each file; when the table or its code page
// cannot be written, the old set stays as it was and no temporary file stays.
TEST_F(ShapeExportTest, ExportOverAnOldSetReplacesAllItsFilesOrNone) {
  // The new layer is stored before the export runs, so if DoIt throws, the next call or TearDown
  // still frees it exactly once.
  auto exportPoints = [&](int count) {
    delete layer;
    layer = new TGeometryElementCollection;
    for (int i = 0; i < count; ++i) {
      auto* point = new TPointElement;
      point->SetX(1000 + i);
      point->SetY(2000 - i);
      auto* feature = new TDiredPointElement;
      feature->SetGeometry(point);
      layer->AddElement(feature);
    }
    TExportSHPFile tool;
    tool.SetLayer(layer);
    tool.SetFileName((folder / "body.shp").string());
    tool.SetExportDBF(true);
    tool.SetNextFieldDef("ID,N,6");
    tool.GetTransferModel()->AddNameString("RecNo", "ID");
    tool.DoIt();
  };
  // Every entry of the folder: its bytes, or "/" for a folder.
  auto entries = [&] {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string& bytes = found[entry.path().filename().string()];
      if (!ReadWholeFile(entry.path().string(), bytes)) bytes = "/";
    }
    return found;
  };
  auto expectRecords = [&](int count) {
    const std::map<std::string, std::string> files = entries();
    // Exactly the four parts of the set: a temporary file left behind would raise the count.
    ASSERT_EQ(files.size(), 4u);
    const std::string& shp = files.at("body.shp");
    // 28 bytes a point: 60 points make 1780 bytes and 40 make 1220, so a tail of the longer old
    // file would show.
    ASSERT_EQ(shp.size(), size_t(100 + 28 * count));
    EXPECT_EQ(ShpGetBE32(reinterpret_cast<const unsigned char*>(shp.data()) + 24) * 2,
              static_cast<int32_t>(shp.size()));
    EXPECT_EQ(files.at("body.shx").size(), size_t(100 + 8 * count));
    EXPECT_EQ(files.at("body.cpg"), "1250");
    TDbfTable table;
    table.SetTableName((folder / "body.dbf").string());
    table.Open();
    EXPECT_EQ(table.RecordCount(), count);
  };
  exportPoints(60);
  expectRecords(60);
  // What an export killed in the middle left goes with the next one.
  const pid_t ended = ::fork();
  // The child ends at once without running any test code. Once it has been waited for, its number
  // stands for a process that has ended, which marks the files named after it as abandoned.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  for (const char* name : {"body.shx", "body.dbf"})
    WriteWholeFile(
        (folder / (std::string(name) + ".~" + std::to_string(ended) + "-3.tmp")).string(),
        "cut short");
  exportPoints(40);
  expectRecords(40);

  // The serial number the next temporary file of this process gets.
  auto nextSerial = [&] {
    unsigned next = 0;
    // The probe's own temporary file shows the serial in use: "probe.~123-7.tmp" gives 7, so 8
    // comes next. The file must be gone once the probe is destroyed, or the later comparison with
    // the old set would fail.
    TReplacingFile probe((folder / "probe").string());
    for (const auto& [name, bytes] : entries())
      if (name.rfind("probe.~", 0) == 0)
        next = unsigned(std::stoul(name.substr(name.find('-') + 1))) + 1;
    return next;
  };
  const std::map<std::string, std::string> before = entries();
  for (const char* blocked : {"body.dbf", "body.cpg"}) {
    SCOPED_TRACE(blocked);
    // Folders stand where the file's temporaries would go.
    std::vector<fs::path> blocks;
    const unsigned next = nextSerial();
    // The export makes several temporary files, so the serial of the blocked one is not known
    // exactly; 64 in a row cover it. The start is read anew for each case because the serials move
    // on.
    for (unsigned n = next; n < next + 64; ++n)
      blocks.push_back(folder / (std::string(blocked) + ".~" + std::to_string(::getpid()) + "-" +
                                 std::to_string(n) + ".tmp"));
    for (const fs::path& block : blocks) fs::create_directory(block);
    try {
      // A count other than 40 makes a replaced file visible: 30 points would give 940 bytes
      // instead of 1220.
      exportPoints(30);
      ADD_FAILURE() << "no error";
    } catch (const ENelpa& e) {
      EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos) << e.what();
    }
    // The blocking folders must go before the comparison, as entries() lists folders too.
    for (const fs::path& block : blocks) fs::remove(block);
    const std::map<std::string, std::string> after = entries();
    // Compared inside EXPECT_TRUE so that a failure prints names and sizes rather than the raw
    // bytes of the files.
    EXPECT_TRUE(after == before) << [&] {
      std::string sizes;
      for (const auto& [name, bytes] : after)
        sizes += name + " " + std::to_string(bytes.size()) + "; ";
      return sizes;
    }();
  }
}

TEST_F(ShapeExportTest, FieldDefinitionsAndRunMessages) {
  TExportSHPFile tool;
  tool.SetNextFieldDef("NAZEV,C,40");
  tool.SetNextFieldDef("PLOCHA,N,12,2");
  // A definition without a size is refused with a message and adds nothing, so the count stays at
  // two.
  tool.SetNextFieldDef("X,N");
  TEntity* defs = tool.GetFieldDefs();
  ASSERT_EQ(defs->Count(), 2);
  auto* nazev = As<TFieldDefElement>(defs->At(0));
  EXPECT_EQ(nazev->GetName(), "NAZEV");
  EXPECT_EQ(nazev->FdbType, 'C');
  EXPECT_EQ(nazev->FdbSize, 40);
  auto* plocha = As<TFieldDefElement>(defs->At(1));
  EXPECT_EQ(plocha->FdbSize, 12);
  EXPECT_EQ(plocha->FdbDecimal, 2);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Error field definition: X,N");
  // No layer was set, so the run ends with a message and no exception.
  tool.DoIt();
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[1].text, " Vrstva pro export není definována nebo je prázdná!");
}

} // namespace
} // namespace kuv
