// The stand map fixture built into a forest model by the stand-map builder, read as
// shapefiles made from it at test time: as group areas (the hierarchy, each group's area
// against GEOS, the official areas and fixed-area indexes passed on), and as border lines
// with label points (each group's area against the face GEOS polygonize gives for its
// points, the stray points collected).
#include "exchange/register_classes.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs the builder tool on shapefiles written afresh for each test and compares the resulting
// model with GEOS. SetUp reads the rows, writes the files and creates an empty model and two
// layers. Each test then takes a tool from newBuilder, runs it and looks up the groups by path.
// The fixture owns the model and layers, the test destroys the tool, and TearDown clears up the
// rest.
class StandMapBuildTest : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    // A CSV that cannot be opened gives no rows, and lines without nine fields are dropped, so a
    // broken fixture stops here instead of passing on empty loops.
    ASSERT_GE(rows().size(), 150u);
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
    model = new Tgis_ForestModel;
    lines = new TRectEntity;
    areas = new TRectEntity;
  }
  void TearDown() override {
    for (TElement* e : std::vector<TElement*>{model, lines, areas}) DestroyElement(e);
    // The files go before the map: their destructor frees the lines and faces in the GEOS context
    // that the map's destructor finishes.
    files.reset();
    map.reset();
  }
  double geosArea(const GEOSGeometry* g) { return map->Area(g); }
  const std::vector<TStandMapRow>& rows() const { return map->Rows; }
  // A stand-map builder over the made files; the shapefile features have no group (-1).
  TCreateForestModel*
  newBuilder(std::initializer_list<std::pair<const char*, const char*>> layers) {
    auto* tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
    auto* dataModel = new TStringListElement;
    for (auto [kind, file] : layers) dataModel->AddNameString(kind, file);
    // The list is added as a child as well as set as the data model; the tests destroy only the
    // tool.
    tool->AddElement(dataModel);
    tool->SetDataModel(dataModel);
    tool->SetComment("Mapa");
    tool->SetDirectory(files->Folder.string());
    tool->SetForestModel(model);
    tool->SetLinesLayer(lines);
    tool->SetAreasLayer(areas);
    tool->SetSkupinaGroup(-1);
    tool->SetPorostGroup(-2);
    nameStandMapAttributes(tool);
    return tool;
  }
  // Both path lists are sorted because row order and model order may differ. Duplicates stay in,
  // so a group built twice shows up as well as a missing one.
  std::vector<std::string> expectedPaths() {
    std::vector<std::string> paths;
    for (const TStandMapRow& r : rows()) paths.push_back(standMapPaths(r).back());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  std::vector<std::string> builtPaths() {
    std::vector<std::string> paths = forestGroupPaths(model);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
  Tgis_ForestModel* model = nullptr;
  TRectEntity* lines = nullptr;
  TRectEntity* areas = nullptr;
};

TEST_F(StandMapBuildTest, AreasBuildTheHierarchyWithTheirAreasAndValues) {
  TCreateForestModel* tool = newBuilder({{"LIN", "lines.shp"}, {"ARE", "areas.shp"}});
  // The PLOCHA column holds the official area, r.vymera, so it is read back through GetVymera;
  // GetPlocha is compared with the area of the polygons.
  tool->GetTransferModel()->AddNameString("PLOCHA", "FIXEDAREA");
  tool->GetTransferModel()->AddNameString("KVAL", "FIXEDAREAINDEX");
  tool->DoIt();
  ProcessMessages();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());
  EXPECT_EQ(builtPaths(), expectedPaths());
  EXPECT_EQ(lines->Count(), GEOSGetNumGeometries_r(map->Geos, files->Lines));
  // A group in several pieces is one multipolygon feature, hence one area per row.
  EXPECT_EQ(areas->Count(), static_cast<int>(rows().size()));
  for (size_t i = 0; i < rows().size(); ++i) {
    const TStandMapRow& r = rows()[i];
    SCOPED_TRACE(standMapPaths(r).back());
    Tgis_PorostniSkupina* group = forestGroupAt(model, r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr);
    // Square metres become hectares. The files keep two decimals of each coordinate, so this
    // tolerance needs fixture coordinates with no more than two.
    EXPECT_NEAR(group->GetPlocha(), geosArea(map->Shapes[i]) / 10000, 1e-9);
    EXPECT_NEAR(group->GetVymera(), r.vymera, 1e-9);
    // The index must be the row's position, as when the file was written: row 6 gives 1 + 6 % 4 =
    // 3.
    EXPECT_EQ(group->GetKVAL_P(), standMapParcel(r, i).kval);
    auto* multi = As<TMultiAreaElement>(group->GetGeometry());
    EXPECT_EQ(multi ? multi->Count() : 1, GEOSGetNumGeometries_r(map->Geos, map->Shapes[i]));
  }
  // Every unit holds the extent of its groups.
  double minX = 0, maxY = 0;
  // The borders include every outer ring, so their extent is also that of the groups.
  GEOSGeom_getXMin_r(map->Geos, files->Lines, &minX);
  GEOSGeom_getYMax_r(map->Geos, files->Lines, &maxY);
  EXPECT_NEAR(model->GetMinX(), minX, 1e-6);
  EXPECT_NEAR(model->GetMaxY(), maxY, 1e-6);
  DestroyElement(tool);
}

TEST_F(StandMapBuildTest, LinesAndLabelPointsBuildTheFacesOfTheirPoints) {
  // The borders go into the lines layer first, as the import scripts read them.
  readStandMapLines(files->Folder.string(), lines);
  ASSERT_EQ(lines->Count(), GEOSGetNumGeometries_r(map->Geos, files->Lines));

  TCreateForestModel* tool = newBuilder({{"PNT", "points.shp"}});
  tool->FCreateByLinesAndPoints = true;
  tool->DoIt();
  ProcessMessages();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());
  // The stray points carry paths of their own, such as 1/1/91/x/9/1, so equal lists also show that
  // none of them became a group.
  EXPECT_EQ(builtPaths(), expectedPaths());
  std::vector<double> expected(rows().size(), 0);
  for (const TStandMapFiles::TLabel& label : files->Labels) {
    const GEOSGeometry* face = files->FaceAt(label.x, label.y);
    ASSERT_NE(face, nullptr);
    // A group has one label per piece, so its faces add up: pieces of 1200 and 800 give 2000.
    expected[label.row] += geosArea(face);
  }
  for (size_t i = 0; i < rows().size(); ++i) {
    const TStandMapRow& r = rows()[i];
    SCOPED_TRACE(standMapPaths(r).back());
    Tgis_PorostniSkupina* group = forestGroupAt(model, r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->GetPlocha() * 10000, expected[i], 1e-4);
  }
  EXPECT_EQ(errorNames(tool, "A0"), files->Outside);
  EXPECT_EQ(errorNames(tool, "Ax"), files->Beside);
  // Fewer than three are made when shifted points fall into another face; this keeps the check
  // above from passing on a short list.
  EXPECT_EQ(files->Beside.size(), 3u);
  // Nothing of the run's working elements stays with the tool.
  EXPECT_EQ(tool->FindElementName("SolvedA"), nullptr);
  // The groups are measured again once the tool is gone, since their geometry must not depend on
  // anything it owns.
  DestroyElement(tool);
  for (size_t i = 0; i < rows().size(); ++i) {
    const TStandMapRow& r = rows()[i];
    Tgis_PorostniSkupina* group = forestGroupAt(model, r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->GetPlocha() * 10000, expected[i], 1e-4);
  }
}

} // namespace
} // namespace kuv
