// The import of one file of any kind into the data and the export of the data's layers: the
// kind by the name, a file read twice, the data left as they were after a failure, and the
// export's answers when it has nothing to write or is cancelled.
#include "exchange/data_import.h"

#include "exchange/tests/cad_test_support.h"
#include "exchange/tests/square_shapefile.h"
#include "geometry/features.h"
#include "geometry/rect_entity.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kuv {
namespace {

class DataImportTest : public cadtest::CadImportTest {
protected:
  void TearDown() override {
    delete data;
    cadtest::CadImportTest::TearDown();
  }
  // Imports the file into `data`; answers the tool's error text.
  std::string Import(const std::string& path) {
    TImportDataFile tool;
    tool.SetData(data);
    tool.FFileName = path;
    tool.DoIt();
    ProcessMessages();
    return tool.FErrorText;
  }

  TOwnerEntity* data = new TOwnerEntity;
};

TEST_F(DataImportTest, TheKindComesFromTheNameWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {
      {"/a/b/mapa.SHP", "SHP"},
      {"x.dxf", "DXF"},
      {"x.Dgn", "DGN"},
      {"k.vfk", "VFK"},
      {"k.VGI", "VGI"},
      {"plan.xml", "ISLH"},
      {"/blok/TN.LIN", "BLK"},
      {"/blok/tn.crd", "BLK"},
      {"/blok/INFO.TXT", "BLK"},
      {"obrazek.tif", ""},
      {"bez_pripony", ""},
      {"", ""},
      {"C:\\blok\\tn.lin", "BLK"},
      {"D:\\data\\mapa.SHP", "SHP"},
  };
  for (const auto& c : cases) EXPECT_EQ(TImportDataFile::KindOf(c.name), c.kind) << c.name;
  // A folder is a block.
  EXPECT_EQ(TImportDataFile::KindOf(folder.string()), "BLK");
}

TEST_F(DataImportTest, TheSameShapefileReadTwiceGivesTwoWholeGroups) {
  using namespace kuv::testing;
  const std::string path = (folder / "ctverce.shp").string();
  WritePolygonShapefile(path, {{ShapeSquare(0, 0, 10)}, {ShapeSquare(20, 0, 10)}});
  for (int run = 0; run < 2; ++run) EXPECT_EQ(Import(path), "") << run;
  ASSERT_EQ(data->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* group = As<TRectEntity>(data->Get(i));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName(), "ctverce_shp");
    auto* layer = As<TEntity>(group->Get(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Count(), 2) << i;
    EXPECT_DOUBLE_EQ(group->GetMinX(), 0);
    EXPECT_DOUBLE_EQ(group->GetMaxX(), 30);
  }
  EXPECT_TRUE(ProtocolHas({"Import SHP: ", path, "(2 prvků)"}));
  EXPECT_TRUE(ProtocolHas({"vrstva ctverce: 2 prvků"}));
}

TEST_F(DataImportTest, AFailureLeavesTheDataAndSaysWhy) {
  const struct {
    const char* name;
    const char* bytes;
    const char* says;
  } cases[] = {
      {"kratky.shp", "0123", "nelze načíst"},
      {"prazdny.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "neobsahuje žádné prvky"},
      {"cizi.txt", "text", "neznámý druh souboru"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    const std::string error = Import(path);
    EXPECT_EQ(data->Count(), 0);
    EXPECT_NE(error.find("Soubor " + path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(ProtocolHas({error}));
  }
  EXPECT_NE(Import((folder / "chybi.dgn").string()).find("neexistuje"), std::string::npos);
  // A folder without the files of a block.
  std::filesystem::create_directories(folder / "prazdna");
  EXPECT_NE(Import((folder / "prazdna").string()).find("neobsahuje blok DireD"), std::string::npos);
  EXPECT_EQ(data->Count(), 0);
}

TEST_F(DataImportTest, ExportWithoutLayersOrWithStornoWritesNothing) {
  TExportDataLayers tool;
  tool.SetInput(data);
  // Storno in the file dialog: no error, nothing written.
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  EXPECT_FALSE(tool.FResult);
  ASSERT_EQ(ui.SaveFileRequests.size(), 1u);
  EXPECT_EQ(ui.SaveFileRequests[0].Title, "Export dat");
  // A folder, but no layer in the data.
  tool.FKind = "SHP";
  tool.FFolder = (folder / "ven").string();
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 1);
  EXPECT_EQ(tool.FCount, 0);
  EXPECT_EQ(tool.FErrorText, "Export nezapsal žádnou vrstvu do " + tool.FFolder + ".");
}

} // namespace
} // namespace kuv
