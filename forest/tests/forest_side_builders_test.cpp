// The builders of felling areas and points, district areas and the coarse forest model: where
// a felling area lands (under its point, by its attributes, nowhere), districts merged by
// their value, and the unit areas of the coarse model.
#include "forest/forest_side_builders.h"

#include "forest/forest_areas.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/typed_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs the tools that turn the features of a layer into forest units and checks where the results
// land. A test makes a tool with its own data, sets the group numbers and attribute names that
// pick the features, adds features and calls CreateModel. It then reads the forest model, the
// target layers, the error code and the messages caught by the headless user interface. Tools,
// layers and models go into one owned list, which is emptied while the test world is still in
// place.
class ForestSideBuildersTest : public ::testing::Test {
protected:
  void TearDown() override {
    // TearDown runs before the members are destroyed, so these elements go while the world and the
    // user interface are still set.
    for (TElement* e : owned) DestroyElement(e);
  }
  // The class name must belong to T or a class derived from it, as the result of the cast is used
  // without a check.
  template <class T> T* make(const char* cls) {
    auto* tool = As<T>(CreateElementByClassName(cls));
    // This text opens the messages the tool shows, as in "Vrstva: Není nastavena entita pro body".
    tool->SetComment("Vrstva");
    tool->SetData(new TRectEntity);
    nameStandMapAttributes(tool);
    owned.push_back(tool);
    return tool;
  }
  TRectEntity* newLayer() {
    auto* layer = new TRectEntity;
    owned.push_back(layer);
    return layer;
  }
  // Kind and class go together: the tests pair ARE with TAreaCollection, LIN with
  // TPolyLineCollection and PNT with TPointCollection.
  static TEntity* collection(TCreateModelFromLayer* tool, const char* kind, const char* cls) {
    return dataCollection(tool, kind, cls);
  }
  static TGeometryElement* feature(const char* cls, int32_t group, const TAttributes& attributes,
                                   TGeometry* geometry) {
    return newAttributedFeature(cls, group, attributes, geometry);
  }
  static TAreaElement* square(double x, double y, double side) { return squareArea(x, y, side); }
  // The group number decides whether a tool reads the feature: it is compared with the group
  // fields set on the tool, such as FAreasGroup.
  static void addArea(TCreateModelFromLayer* tool, int32_t group, const TAttributes& attributes,
                      TAreaElement* area) {
    collection(tool, "ARE", "TAreaCollection")
        ->AddElement(feature("TDiredAreaElement", group, attributes, area));
  }
  // The shape of the line does not matter to the test that uses it, just that the data holds one.
  static void addLine(TCreateModelFromLayer* tool) {
    auto* line = new TPolyLineElement;
    line->AddXY(0, 0);
    line->AddXY(1, 0);
    collection(tool, "LIN", "TPolyLineCollection")
        ->AddElement(feature("TDiredLineElement", 1, {}, line));
  }
  // A forest model with the stand group 1/1/1/A/a/1 over the square 0..100.
  Tgis_ForestModel* modelWithGroup() {
    auto* model = new Tgis_ForestModel;
    owned.push_back(model);
    Tgis_PorostniSkupina* group = model->CreateSkupina(1, 1, 1, "A", "a", "1");
    group->AddGeometry(square(0, 0, 100));
    model->UpdateAllUnits();
    return model;
  }
  // A null list gives an empty result, so a missing collection shows up as a failed comparison.
  static std::vector<std::string> names(TEntity* list) {
    std::vector<std::string> result;
    for (int i = 0; list && i < list->Count(); ++i) result.push_back(list->At(i)->GetName());
    return result;
  }

  // Declared before the owned list, so it is built first and destroyed last.
  TForestTestWorld env;
  std::vector<TElement*> owned;
};

TEST_F(ForestSideBuildersTest, FellingAreasLandInTheGroupUnderThemOrByTheirAttributes) {
  // The project's model in "Data" has a group at the same place as the model being built.
  auto* data = new TOwnerEntity;
  data->SetName("Data");
  env.World->GetObjectModel()->AddElement(data);
  auto* projectModel = new Tgis_ForestModel;
  data->AddElement(projectModel);
  projectModel->CreateSkupina(9, 1, 9, "Z", "z", "9")->AddGeometry(square(0, 0, 100));
  projectModel->UpdateAllUnits();

  Tgis_ForestModel* model = modelWithGroup();
  auto* tool = make<TCreateTEZModel>("TCreateTEZModel");
  tool->FAreasGroup = 135;
  tool->SetForestModel(model);
  TRectEntity* areas = newLayer();
  tool->SetAreasLayer(areas);
  // Copies the attribute ZPUSOB into the field FZpusob_. The list must hold some pair for the
  // areas to reach the layer: the next test leaves it empty and finds the layer empty too.
  tool->GetTransferModel()->AddNameString("ZPUSOB", "FZpusob_");
  // A left edge x of 10 puts the area over the group's square 0 to 100, and 500 puts it clear of
  // it. The useAttributes member is the value the tool's flag should have after the run. In the
  // row placed by attributes, the expected path has district 1 though no LS is given, and
  // sub-compartment b though DIL is "1".
  struct Case {
    const char* name;
    TAttributes attributes;
    double x;
    bool useAttributes;
    std::string group; // path of the group that takes it; empty for none
  } cases[] = {
      {"under the group, attributes not read", {{"LHC", "0"}}, 10, false, "1/1/1/A/a/1"},
      {"outside, unit 0", {{"LHC", "0"}, {"ODD", "1"}, {"POR", "a"}, {"PSK", "1"}}, 500, false, ""},
      {"outside, by attributes",
       {{"LHC", "2"}, {"ODD", "3"}, {"DIL", "1"}, {"POR", "b"}, {"PSK", "2"}},
       500,
       true,
       "2/1/3/b/b/2"},
      {"outside, no group designation",
       {{"LHC", "2"}, {"ODD", "3"}, {"POR", "b"}, {"PSK", ""}},
       500,
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the features of the row before, so that a run sees just its own two.
    tool->GetData()->FreeAll();
    // Starts from the opposite of the expected value, so the check after the run can pass only if
    // CreateModel set the flag itself.
    tool->FUseAttributes = !c.useAttributes;
    addArea(tool, 135, c.attributes, square(c.x, 10, 20));
    addArea(tool, 7, c.attributes, square(c.x, 10, 20)); // another group: skipped
    // The layer keeps the areas of earlier rows, so the new one sits at the old count. One is
    // added even when no group takes it.
    const int before = areas->Count();
    tool->CreateModel();
    EXPECT_EQ(tool->GetError(), 0);
    ASSERT_EQ(areas->Count(), before + 1);
    auto* felling = As<TTEZPlocha>(areas->At(before));
    ASSERT_NE(felling, nullptr);
    Tgis_PorostniSkupina* group = felling->Get_Skupina();
    EXPECT_EQ(group ? group->Get_LHC()->GetName() + "/" + group->Get_LS()->GetName() + "/" +
                          group->Get_Oddeleni()->GetName() + "/" + group->Get_Dilec()->GetName() +
                          "/" + group->Get_Porost()->GetName() + "/" + group->GetName()
                    : std::string(),
              c.group);
    if (c.x > 100) {
      EXPECT_EQ(tool->FUseAttributes, c.useAttributes);
    }
  }
  // The group built from attributes holds the felling area in its extent, up to the model.
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 520);
  // Nothing went to the project's model.
  EXPECT_EQ(forestGroupPaths(projectModel), std::vector<std::string>{"9/1/9/Z/z/9"});
  Tgis_PorostniSkupina* projectGroup = forestGroupAt(projectModel, 9, 1, 9, "Z", "z", "9");
  ASSERT_NE(projectGroup, nullptr);
  EXPECT_EQ(projectGroup->FindElementName("TEZ"), nullptr);
}

TEST_F(ForestSideBuildersTest, FellingAreasWithoutPlaceOrLayerAreNotKept) {
  auto* tool = make<TCreateTEZModel>("TCreateTEZModel");
  tool->FAreasGroup = 135;
  tool->SetForestModel(modelWithGroup());
  TRectEntity* areas = newLayer();
  tool->SetAreasLayer(areas);
  addArea(tool, 135, {{"LHC", "0"}}, square(10, 10, 5)); // under the group
  addArea(tool, 135, {{"LHC", "0"}}, square(500, 0, 5)); // nowhere
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  // Neither area reaches the layer, not even the one that found its group.
  EXPECT_EQ(areas->Count(), 0); // empty transfer list
  Tgis_ForestModel* model = tool->GetForestModel();
  Tgis_PorostniSkupina* group = forestGroupAt(model, 1, 1, 1, "A", "a", "1");
  ASSERT_NE(group, nullptr);
  // The group holds the area that lies over it; the one at x = 500 was given to no group.
  EXPECT_EQ(names(As<TEntity>(group->FindElementName("TEZ"))).size(), 1u);
}

TEST_F(ForestSideBuildersTest, FellingPointsNeedTheirLayer) {
  auto* tool = make<TCreateTEZModel>("TCreateTEZModel");
  auto* point = new TPointElement;
  point->SetMinX(5);
  point->SetMinY(5);
  collection(tool, "PNT", "TPointCollection")
      ->AddElement(feature("TDiredPointElement", 3, {{"N", "2"}}, point));
  tool->CreateModel();
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  EXPECT_EQ(env.UI.Shown[0].text, "Vrstva: Není nastavena entita pro body");
  EXPECT_EQ(tool->GetError(), 1); // no area layer in the data
  // The second run uses the same data. With a layer and a name pair in place, the point now
  // arrives as a TTEZBod at its own position.
  TRectEntity* points = newLayer();
  tool->SetPointsLayer(points);
  tool->GetTransferModel()->AddNameString("N", "FNalehavost_");
  tool->CreateModel();
  ASSERT_EQ(points->Count(), 1);
  EXPECT_NE(As<TTEZBod>(points->At(0)), nullptr);
  EXPECT_DOUBLE_EQ(points->GetMinX(), 5);
}

TEST_F(ForestSideBuildersTest, DistrictsAreMergedByTheirValue) {
  auto* tool = make<TCreateREV>("TCreateREV");
  tool->FAreasGroup = 50;
  tool->FRevPropertyName = "REV";
  TRectEntity* areas = newLayer();
  tool->SetAreasLayer(areas);
  tool->SetLinesLayer(newLayer());
  // Merging compares the text of the value, while the name is the number read from it. The two "5"
  // squares become one district, "05" stays apart though it is also named 5, and the two "x"
  // squares read as 0 and are not merged.
  const char* values[] = {"5", "5", "05", "x", "x"};
  double x = 0;
  for (const char* value : values) {
    addArea(tool, 50, {{"REV", value}, {"NAZ", std::string("n") + value}}, square(x, 0, 10));
    x += 20;
  }
  addArea(tool, 51, {{"REV", "6"}}, square(x, 0, 10)); // another group
  // Without lines nothing happens.
  tool->CreateModel();
  EXPECT_EQ(areas->Count(), 0);
  addLine(tool);
  tool->GetTransferModel()->AddNameString("NAZ", "FNazev_");
  tool->CreateModel();
  EXPECT_EQ(names(areas), (std::vector<std::string>{"5", "5", "0", "0"}));
  auto* five = As<Tgis_LS>(areas->At(0));
  auto* multi = As<TMultiAreaElement>(five->GetGeometry());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->Count(), 2);
  EXPECT_EQ(As<TMultiAreaElement>(As<Tgis_LS>(areas->At(1))->GetGeometry()), nullptr);
  // The squares start at 0, 20, 40, 60 and 80, so the last one taken ends at 90. The square of
  // group 51 starts at 100 and would have moved this edge.
  EXPECT_DOUBLE_EQ(areas->GetMaxX(), 90);
  // Without an area layer the box is shown.
  tool->SetAreasLayer(nullptr);
  tool->CreateModel();
  // A single message also shows that the earlier runs, including the one without lines, were
  // silent.
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  EXPECT_EQ(env.UI.Shown[0].text, "Vrstva: Není nastavena entita pro Plochy");
}

TEST_F(ForestSideBuildersTest, CoarseModelUnitsTakeTheirOwnAreas) {
  auto* tool = make<TCreateSimpleHighLevelForestModel>("TCreateSimpleHighLevelForestModel");
  auto* model = new Tgis_ForestModel;
  owned.push_back(model);
  tool->SetForestModel(model);
  tool->FLHCGroup = 1;
  tool->FOddeleniGroup = 1; // a feature of both groups is a unit area
  tool->FDilecGroup = 3;
  addArea(tool, 1, {{"LHC", "7"}, {"ODD", "4"}}, square(0, 0, 300));
  tool->CreateModel();
  ASSERT_NE(model->GetLHCCislo(7), nullptr);
  // The feature also carries ODD 4, yet the unit is left without compartments, as the unit group
  // is matched first.
  EXPECT_TRUE(model->GetLHCCislo(7)->GetNoItems());
  // Clears the features but not the model, so the second run builds on unit 7 and its area of 300
  // by 300.
  tool->GetData()->FreeAll();
  tool->FOddeleniGroup = 2;
  addArea(tool, 2, {{"LHC", "7"}, {"LS", "0"}, {"ODD", "4"}}, square(0, 0, 100));
  addArea(tool, 3, {{"LHC", "7"}, {"ODD", "4"}, {"DIL", "b"}}, square(0, 0, 50));
  addArea(tool, 3, {{"LHC", "7"}, {"ODD", "4"}, {"DIL", "b"}}, square(60, 0, 10));
  addArea(tool, 9, {{"LHC", "8"}}, square(0, 0, 10)); // skipped
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  // The feature of group 9 names unit 8, so a count of one shows that it was passed over.
  ASSERT_EQ(model->Count(), 1);
  Tgis_LHC* lhc = model->GetLHCCislo(7);
  ASSERT_NE(lhc, nullptr);
  EXPECT_NEAR(As<TAreaElement>(lhc->GetGeometry())->GetArea(), 90000, 1e-6);
  // The district must be selected first, as the compartment is looked up within it. District 1 is
  // expected although the feature has LS "0". The sub-compartment lookup below relies in turn on
  // compartment 4 being current.
  Tgis_Oddeleni* odd = model->GetLSCislo(1) ? model->GetOddeleniCislo(4) : nullptr;
  ASSERT_NE(odd, nullptr);
  EXPECT_NEAR(As<TAreaElement>(odd->GetGeometry())->GetArea(), 10000, 1e-6);
  Tgis_Dilec* dilec = model->GetDilecName("b");
  ASSERT_NE(dilec, nullptr);
  // The two features with the same path share one unit: 50 by 50 and 10 by 10 give 2500 + 100.
  EXPECT_NEAR(As<TAreaElement>(dilec->GetGeometry())->GetArea(), 2600, 1e-6);
}

} // namespace
} // namespace kuv
