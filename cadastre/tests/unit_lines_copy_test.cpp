// The stand geometry of the stand map fixture with the line layer of the units: the borders
// between stands, and only they, are copied into it by the line copy tool, as copies sharing
// the detail lines' geometries, made anew at every run; on a small forest, the old geometry and
// lines kept or replaced after the questions.
#include "cadastre/register_classes.h"
#include "exchange/dired_elements.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/small_forest.h"
#include "forest/tests/stand_map_support.h"
#include "forest/unit_geometry.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "symbology/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kuv {
namespace {

class UnitLinesCopy : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterCadastreClasses();
    RegisterSymbologyClasses();
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) +
                                            "/../../../forest/tests/data/stand_map.csv");
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
    auto* data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    env.World->GetObjectModel()->AddElement(data);
    lines = new TRectEntity;
    groups = new TRectEntity;
    buildStandMapModel(files->Folder.string(), model, lines, groups);
    env.UI.Shown.clear();
    detLines = new TPolyLineCollection;
    for (TElement* e : lines->Elements())
      if (auto* f = As<TGeometryElement>(e)) {
        auto* line = new TDiredLineElement;
        line->SetGeometry(f->GetGeometry());
        detLines->AddElement(line);
      }
    stands = new TAreaCollection;
    unitLines = new TPolyLineCollection;
  }
  void TearDown() override {
    for (TElement* e : std::vector<TElement*>{unitLines, stands, detLines, lines, groups})
      if (e) DestroyElement(e);
    files.reset();
    map.reset();
  }
  void run() {
    auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
    tool->SetLIN_DET(detLines);
    tool->SetARE_Unit(stands);
    tool->SetLIN_Unit(unitLines);
    tool->SetForestModel(model);
    tool->SetUnitClassName("Tgis_Porost");
    tool->SetComment("Porosty");
    tool->SetWithoutFinishPrompt(true);
    tool->DoIt();
    EXPECT_EQ(tool->GetError(), 0);
    DestroyElement(tool);
  }
  // GEOS: the geometries of the detail lines whose middle lies on the outline of a stand (the
  // union of its groups) and in no stand's inside.
  std::set<const TGeometry*> standBorders() {
    std::map<std::string, std::vector<GEOSGeometry*>> byStand;
    for (size_t i = 0; i < map->Rows.size(); ++i)
      byStand[standMapPaths(map->Rows[i])[4]].push_back(
          GEOSGeom_clone_r(map->Geos, map->Shapes[i]));
    std::vector<GEOSGeometry*> outlines;
    for (auto& [path, parts] : byStand) {
      GEOSGeometry* all = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                      parts.data(), unsigned(parts.size()));
      GEOSGeometry* shape = GEOSUnaryUnion_r(map->Geos, all);
      outlines.push_back(GEOSBoundary_r(map->Geos, shape));
      GEOSGeom_destroy_r(map->Geos, shape);
      GEOSGeom_destroy_r(map->Geos, all);
    }
    GEOSGeometry* borders = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                        outlines.data(), unsigned(outlines.size()));
    std::set<const TGeometry*> result;
    for (TElement* e : detLines->Elements()) {
      auto* line = As<TPolyElement>(As<TGeometryElement>(e)->GetGeometry());
      T2DCoordinate* a = line->GetCoordElement(0);
      T2DCoordinate* b = line->GetCoordElement(1);
      GEOSGeometry* mid = GEOSGeom_createPointFromXY_r(map->Geos, (a->GetX() + b->GetX()) / 2,
                                                       (a->GetY() + b->GetY()) / 2);
      double distance = 1;
      GEOSDistance_r(map->Geos, borders, mid, &distance);
      GEOSGeom_destroy_r(map->Geos, mid);
      if (distance < 0.01) result.insert(line);
    }
    GEOSGeom_destroy_r(map->Geos, borders);
    return result;
  }

  TForestTestWorld env;
  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
  Tgis_ForestModel* model = nullptr;
  TRectEntity *lines = nullptr, *groups = nullptr;
  TPolyLineCollection *detLines = nullptr, *unitLines = nullptr;
  TAreaCollection* stands = nullptr;
};

TEST_F(UnitLinesCopy, TheStandBordersAreCopiedIntoTheUnitLineLayer) {
  run();
  const std::set<const TGeometry*> expected = standBorders();
  ASSERT_GT(expected.size(), 100u);
  ASSERT_LT(expected.size(), static_cast<size_t>(detLines->Count())) << "lines inside stands";
  std::set<const TGeometry*> copied;
  for (TElement* e : unitLines->Elements()) {
    auto* feature = As<TGeometryElement>(e);
    ASSERT_NE(feature, nullptr);
    EXPECT_FALSE(feature->IsMyOwner(detLines)) << "a copy, not the detail line itself";
    EXPECT_TRUE(copied.insert(feature->GetGeometry()).second) << "one copy of each border";
  }
  EXPECT_EQ(copied, expected);

  // A second run, confirmed over the areas the units have now, frees the copies of the first
  // and makes them anew; the shared geometries stay.
  env.UI.ConfirmAnswers.push_back(crAno);
  run();
  std::set<const TGeometry*> again;
  for (TElement* e : unitLines->Elements()) again.insert(As<TGeometryElement>(e)->GetGeometry());
  EXPECT_EQ(static_cast<size_t>(unitLines->Count()), expected.size());
  EXPECT_EQ(again, expected);
}

class SmallForestLines : public SmallForest {
protected:
  void SetUp() override {
    RegisterCadastreClasses(); // the line copy
    SmallForest::SetUp();
  }
  TCreateLHCGeometry* newTool() {
    auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
    tool->SetLIN_DET(lines);
    tool->SetARE_Unit(stands);
    tool->SetLIN_Unit(standLines);
    tool->SetForestModel(model);
    tool->SetUnitClassName("Tgis_Porost");
    tool->SetComment("Porosty");
    return tool;
  }
};

// Stand 1 already has an area of 300 m2 over its groups and a place in ARE_Unit, and LIN_Unit a
// line.
// Old geometry kept: no question; the new areas join the old one, stand 1 is listed once and the
// nine stand borders join the old line. Otherwise the question comes first, and No changes
// nothing; an unknown unit class asks whether stands will do, and No changes nothing either.
TEST_F(SmallForestLines, OldGeometryStaysOrGoesAfterTheQuestions) {
  const std::string replace =
      "Jednotky PRL už jakousi geometrii mají, ta bude zrušena a nahrazena novou. Pokračovat?";
  const std::string wrongClass = "Chybí (nebo je špatně)třída Jednotky PRL[Tgis_Nic] a bude "
                                 "tudíž nahrazena Porostem (Tgis_Porost). Pokračovat?";
  const std::string done = "Operace se podařila (patrně)...";
  struct Case {
    const char* what;
    bool keepOld;
    const char* unitClass;
    std::vector<int> answers;
    std::vector<std::string> texts;
    double area1, area2; // 0: the unit has no geometry
    int units;           // in ARE_Unit
    bool oldLine;        // still in LIN_Unit
    int lineCount;       // in LIN_Unit
  } const cases[] = {
      {"kept", true, "Tgis_Porost", {}, {done}, 550, 100, 2, true, 10},
      {"replaced", false, "Tgis_Porost", {crAno}, {replace, done}, 250, 100, 2, false, 9},
      {"not replaced", false, "Tgis_Porost", {crNe}, {replace}, 300, 0, 1, true, 1},
      {"unknown class, stands",
       true,
       "Tgis_Nic",
       {crAno},
       {wrongClass, done},
       550,
       100,
       2,
       true,
       10},
      {"unknown class, stop", true, "Tgis_Nic", {crNe}, {wrongClass}, 300, 0, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand1->SetGeometry(rectangle(-5, 0, 25, 10));
    stand2->SetGeometry(nullptr);
    stands->FreeAll();
    standLines->FreeAll();
    stands->AddElement(stand1);
    auto* old = new TDiredLineElement;
    auto* oldLine = new TPolyLineElement;
    oldLine->AddXY(100, 90);
    oldLine->AddXY(110, 90);
    old->SetGeometry(oldLine);
    standLines->AddElement(old);
    env.UI.Clear();
    env.UI.ConfirmAnswers = {c.answers.begin(), c.answers.end()};
    TCreateLHCGeometry* tool = newTool();
    tool->SetDontRemoveOldGeometry(c.keepOld);
    tool->SetUnitClassName(c.unitClass);
    tool->DoIt();
    DestroyElement(tool);
    EXPECT_EQ(env.UI.Texts(), c.texts);
    EXPECT_NEAR(areaOf(stand1), c.area1, 1e-6);
    EXPECT_NEAR(areaOf(stand2), c.area2, 1e-6);
    EXPECT_EQ(stands->Count(), c.units);
    EXPECT_EQ(stands->IndexOf(stand1), 0);
    EXPECT_EQ(standLines->IndexOf(old) >= 0, c.oldLine);
    EXPECT_EQ(standLines->Count(), c.lineCount);
  }
}

} // namespace
} // namespace kuv
