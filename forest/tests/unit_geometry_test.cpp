// The unit geometry tools on the stand map fixture built from its lines and label points: the
// stands' areas from the stand-group lines against the GEOS union of their groups, the connection
// check with nothing missing, the required parameters, and the selection by number.
#include "forest/unit_geometry.h"

#include "exchange/dired_elements.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/stand_dialog.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "symbology/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

class UnitGeometry : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    RegisterSymbologyClasses(); // the label points of the built areas
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
    data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    env.World->GetObjectModel()->AddElement(data);
    lines = new TRectEntity;
    groups = new TRectEntity;
    stands = new TAreaCollection;
    // The borders and the label points, as the import scripts read them.
    readStandMapLines(files->Folder.string(), lines);
    auto* builder = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
    auto* dataModel = new TStringListElement;
    dataModel->AddNameString("PNT", "points.shp");
    builder->AddElement(dataModel);
    builder->SetDataModel(dataModel);
    builder->SetComment("Mapa");
    builder->SetDirectory(files->Folder.string());
    builder->SetForestModel(model);
    builder->SetLinesLayer(lines);
    builder->SetAreasLayer(groups);
    builder->SetSkupinaGroup(-1);
    builder->SetPorostGroup(-2);
    nameStandMapAttributes(builder);
    builder->FCreateByLinesAndPoints = true;
    builder->DoIt();
    DestroyElement(builder);
    ProcessMessages();
    env.UI.Shown.clear();
    // The detail lines as DireD lines over the same geometries, as blocks give them.
    detLines = new TPolyLineCollection;
    for (TElement* e : lines->Elements())
      if (auto* f = As<TGeometryElement>(e)) {
        auto* line = new TDiredLineElement;
        line->SetGeometry(f->GetGeometry());
        detLines->AddElement(line);
      }
  }
  void TearDown() override {
    for (TElement* e : std::vector<TElement*>{stands, detLines, lines, groups}) DestroyElement(e);
    files.reset();
    map.reset();
  }
  TCreateLHCGeometry* newTool() {
    auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
    tool->SetLIN_DET(detLines);
    tool->SetARE_Unit(stands);
    tool->SetForestModel(model);
    tool->SetUnitClassName("Tgis_Porost");
    tool->SetComment("Porosty");
    tool->SetUnitColor(6);
    return tool;
  }

  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  TRectEntity* lines = nullptr;
  TPolyLineCollection* detLines = nullptr;
  TRectEntity* groups = nullptr;
  TAreaCollection* stands = nullptr;
};

TEST_F(UnitGeometry, StandAreasAreTheUnionsOfTheirGroups) {
  TCreateLHCGeometry* tool = newTool();
  tool->SetWithoutFinishPrompt(true);
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());
  // GEOS: the union of the groups of each stand.
  std::map<std::string, std::vector<GEOSGeometry*>> byStand;
  for (size_t i = 0; i < map->Rows.size(); ++i) {
    const TStandMapRow& r = map->Rows[i];
    byStand[standMapPaths(r)[4]].push_back(GEOSGeom_clone_r(map->Geos, map->Shapes[i]));
  }
  int checked = 0;
  for (TElement* e : stands->Elements()) {
    auto* stand = As<Tgis_Porost>(e);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->FBarva, 6);
    const std::string key = std::to_string(stand->GetLHC()) + "/" +
                            std::to_string(stand->GetLS_Kod()) + "/" +
                            std::to_string(stand->GetOddeleni()) + "/" +
                            std::string(1, stand->GetDilec()) + "/" + stand->GetName();
    std::vector<GEOSGeometry*> parts;
    for (auto& [path, shapes] : byStand)
      if (path == key) parts = shapes;
    if (parts.empty()) continue;
    GEOSGeometry* all = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                    parts.data(), unsigned(parts.size()));
    GEOSGeometry* uni = GEOSUnaryUnion_r(map->Geos, all);
    auto* own = As<TAreaElement>(stand->GetGeometry());
    ASSERT_NE(own, nullptr) << key;
    EXPECT_NEAR(std::fabs(own->GetArea()), map->Area(uni), 1e-4) << key;
    GEOSGeom_destroy_r(map->Geos, uni);
    GEOSGeom_destroy_r(map->Geos, all);
    byStand.erase(key);
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_TRUE(byStand.empty()) << byStand.size() << " stands not matched, first "
                               << (byStand.empty() ? "" : byStand.begin()->first);
  for (auto& [path, shapes] : byStand)
    for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(map->Geos, g);
  DestroyElement(tool);
}

TEST_F(UnitGeometry, TheConnectionCheckFindsEveryGroupUnderItsStand) {
  TCreateLHCGeometry* geometry = newTool();
  geometry->SetWithoutFinishPrompt(true);
  geometry->DoIt();
  DestroyElement(geometry);
  auto* check = As<TCheckForestConnection>(CreateElementByClassName("TCheckForestConnection"));
  check->SetDetLayer(groups);
  check->DoIt();
  auto* result = As<TEntity>(check->GetOutput());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetName(), "Chyby propojení DETailu na ZAK");
  EXPECT_EQ(As<TEntity>(result->At(0))->Count(), 0) << "no group without a stand";
  EXPECT_EQ(As<TEntity>(result->At(1))->Count(), 0) << "no group in several stands";
  ASSERT_FALSE(env.UI.Shown.empty());
  EXPECT_EQ(env.UI.Shown.back().text, "Hotovo, " + std::to_string(groups->Count()) +
                                          " ploch aktualizováno, 0 porostů nenalezeno, 0por.sk "
                                          "ve více porostech");
  DestroyElement(check);
}

TEST_F(UnitGeometry, MissingParametersAreNamedAndChangeNothing) {
  auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
  tool->SetComment("Porosty");
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 4);
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  EXPECT_EQ(env.UI.Shown[0].text, "Porosty\r\nPovinný parametr Model LHC chybí");
  DestroyElement(tool);
}

TEST_F(UnitGeometry, GroupsAreSelectedByTheirLeadingNumber) {
  auto* select =
      As<TSelectPorostniSkupinaNumber>(CreateElementByClassName("TSelectPorostniSkupinaNumber"));
  select->SetPropertyStringByName("Min", "1");
  select->SetMax(1);
  select->SetInput(groups);
  select->DoIt();
  auto* out = As<TEntity>(select->GetOutput());
  ASSERT_NE(out, nullptr);
  int expected = 0;
  for (TElement* e : groups->Elements())
    if (auto* g = As<Tgis_PorostniSkupina>(e); g && StandGroupNumber(g->GetSkupina()) == 1)
      ++expected;
  EXPECT_EQ(out->Count(), expected);
  EXPECT_GT(expected, 0);
  DestroyElement(out);
  DestroyElement(select);
}

} // namespace
} // namespace kuv
