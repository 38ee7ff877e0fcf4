// The forest model built from a stand map: from areas carrying the path of their unit (the
// designation rules, the unit translation, transfer items, extents, the report of areas
// without a unit number) and from border lines with label points (the faces taken by the
// points, the stray points, the working elements of a run).
#include "forest/create_forest_model.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kuv {
namespace {

// An open polyline through the points in the order given; it closes only if the first point is
// repeated. The caller hands it to a feature.
TPolyLineElement* line(std::initializer_list<std::pair<double, double>> points) {
  auto* result = new TPolyLineElement;
  for (auto [x, y] : points) result->AddXY(x, y);
  return result;
}

// Each test gets a fresh tool, forest model and pair of output layers. Input goes into the tool's
// data through addArea, addPoint and addLine, then CreateModel builds, and the result is read from
// the model, the layers and the error groups.
class CreateForestModelTest : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
    ASSERT_NE(tool, nullptr);
    model = new Tgis_ForestModel;
    lines = new TRectEntity;
    areas = new TRectEntity;
    tool->SetComment("Mapa");
    tool->SetForestModel(model);
    tool->SetLinesLayer(lines);
    tool->SetAreasLayer(areas);
    // The group number of an input feature decides what it builds: 110 a stand group, 100 a stand.
    // The tests use other numbers, such as 7 and 55, for features that build neither.
    tool->SetSkupinaGroup(110);
    tool->SetPorostGroup(100);
    nameStandMapAttributes(tool);
    tool->SetData(new TRectEntity);
  }
  // Destroys whatever the four pointers still hold, the tool first. A test that destroys one of
  // them itself must set the pointer to nil, or it would be destroyed twice here.
  void TearDown() override {
    for (TElement* e : std::vector<TElement*>{tool, model, lines, areas}) DestroyElement(e);
  }
  // The collection of layer aKind in the data, made on first use.
  TEntity* layer(const char* aKind, const char* aCollection) {
    return dataCollection(tool, aKind, aCollection);
  }
  // Returns the feature so that a test can later check that the very same object was reported.
  TGeometryElement* addArea(int32_t group, const TAttributes& attributes, TAreaElement* area) {
    TGeometryElement* feature = newAttributedFeature("TDiredAreaElement", group, attributes, area);
    layer("ARE", "TAreaCollection")->AddElement(feature);
    return feature;
  }
  // A label point has its position in MinX and MinY, and that position decides which face it
  // takes.
  TGeometryElement* addPoint(int32_t group, const TAttributes& attributes, double x, double y) {
    auto* point = new TPointElement;
    point->SetMinX(x);
    point->SetMinY(y);
    TGeometryElement* feature =
        newAttributedFeature("TDiredPointElement", group, attributes, point);
    layer("PNT", "TPointCollection")->AddElement(feature);
    return feature;
  }
  // Puts the line into the data, not into the lines layer. Building from areas stops when the data
  // has no line layer, so most area tests add one short line just to let the build go on.
  void addLine(TPolyLineElement* geometry) {
    auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
    feature->SetGeometry(geometry);
    layer("LIN", "TPolyLineCollection")->AddElement(feature);
  }
  std::vector<std::string> errors(const char* aGroup) { return errorNames(tool, aGroup); }
  // Finds the stand group at the end of the given path, or nil, which the tests check before they
  // use it.
  Tgis_PorostniSkupina* group(int32_t lhc, int32_t ls, int32_t odd, const std::string& dil,
                              const std::string& por, const std::string& psk) {
    return forestGroupAt(model, lhc, ls, odd, dil, por, psk);
  }
  // The paths of the stand groups in the model, each written as LHC/LS/ODD/DIL/POR/PSK. Comparing
  // the whole list also catches groups that should not be there.
  std::vector<std::string> paths() { return forestGroupPaths(model); }

  TCreateForestModel* tool = nullptr;
  Tgis_ForestModel* model = nullptr;
  TRectEntity* lines = nullptr;
  TRectEntity* areas = nullptr;
};

// Without the JPRL flag, an LS that is empty or "0" becomes 1, "5a" is read as 5, and an empty POR
// becomes "a". A DIL that is empty or no letter is taken from the stand in upper case, so DIL "7"
// with POR "c" gives "C/c". With the flag, a DIL of "_" or blanks becomes "-", a digit stays,
// blanks around a value are dropped and an empty PSK becomes "0".
TEST_F(CreateForestModelTest, AreasFindTheirPathByTheDesignationRules) {
  struct Case {
    const char* name;
    bool jprl;
    TAttributes attributes;
    std::string path;
  } cases[] = {
      {"empty district and sub-compartment",
       false,
       {{"LHC", "12"}, {"LS", ""}, {"ODD", "5"}, {"DIL", ""}, {"POR", "b"}, {"PSK", "1"}},
       "12/1/5/B/b/1"},
      {"sub-compartment not a letter",
       false,
       {{"LHC", "12"}, {"LS", "0"}, {"ODD", "5a"}, {"DIL", "7"}, {"POR", "c"}, {"PSK", "2"}},
       "12/1/5/C/c/2"},
      {"no stand designation",
       false,
       {{"LHC", "12"}, {"LS", "3"}, {"ODD", "5"}, {"DIL", "d"}, {"POR", ""}, {"PSK", "1"}},
       "12/3/5/d/a/1"},
      {"JPRL underscore",
       true,
       {{"LHC", "12"}, {"LS", "1"}, {"ODD", "5"}, {"DIL", "_"}, {"POR", "1"}, {"PSK", ""}},
       "12/1/5/-/1/0"},
      {"JPRL blanks",
       true,
       {{"LHC", "12"}, {"LS", "1"}, {"ODD", "5"}, {"DIL", " "}, {"POR", "1"}, {"PSK", " 3 "}},
       "12/1/5/-/1/3"},
      {"JPRL digit kept",
       true,
       {{"LHC", "12"}, {"LS", "1"}, {"ODD", "5"}, {"DIL", " 2 "}, {"POR", "1"}, {"PSK", "1"}},
       "12/1/5/2/1/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Model and data are both emptied, since otherwise the areas of earlier cases would be built
    // again and the list would hold more than one path.
    model->FreeAll();
    tool->GetData()->FreeAll();
    tool->FJPRL_Translate_SK = c.jprl;
    addLine(line({{0, 0}, {10, 0}}));
    addArea(110, c.attributes, squareArea(0, 0, 10));
    tool->CreateModel();
    EXPECT_EQ(tool->GetError(), 0);
    EXPECT_EQ(paths(), std::vector<std::string>{c.path});
  }
  EXPECT_TRUE(env.UI.Shown.empty());
}

TEST_F(CreateForestModelTest, UnitNumbersGoThroughTheTranslationList) {
  tool->FLHCTranslate = true;
  // Pairs of old and new number, parted by commas. "1602" becomes 13, "77" is not listed and stays
  // 77, while "x" and the empty text give 0.
  tool->FLHCTranslateString = "1601=12,1602=13";
  struct Case {
    const char* lhc;
    int32_t unit;
    bool reported;
  } cases[] = {
      {"1602", 13, false}, {"1601", 12, false}, {"77", 77, false}, {"x", 0, true}, {"", 0, true}};
  addLine(line({{0, 0}, {10, 0}}));
  // Numbers the areas from 1, so that each case has a stand group of its own even where two cases
  // share a unit, and sets the areas side by side.
  int psk = 0;
  for (const Case& c : cases)
    addArea(
        110,
        {{"LHC", c.lhc}, {"ODD", "1"}, {"DIL", "a"}, {"POR", "1"}, {"PSK", std::to_string(++psk)}},
        squareArea(psk * 10, 0, 10));
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  // Counted afresh, so that the second loop meets each case with the PSK it was given in the
  // first.
  psk = 0;
  std::vector<std::string> reported;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lhc);
    Tgis_PorostniSkupina* found = group(c.unit, 1, 1, "a", "1", std::to_string(++psk));
    ASSERT_NE(found, nullptr);
    // A square of side 10 is 100 m², which is 0.01 ha.
    EXPECT_NEAR(found->GetPlocha(), 0.01, 1e-12);
    if (c.reported) reported.push_back(std::to_string(psk));
  }
  // The areas that built unit 0 are reported in "LHC0", the build went on with them.
  const std::vector<std::string> lhc0 = errors("LHC0");
  // Two areas are expected, those of "x" and "". They are compared by their PSK, 4 and 5, in the
  // order in which they were added.
  ASSERT_EQ(lhc0.size(), reported.size());
  auto* errs = As<TEntity>(tool->GetErrs()->FindElementName("LHC0"));
  for (size_t i = 0; i < reported.size(); ++i)
    EXPECT_EQ(errs->At(static_cast<int>(i))->GetPropertyStringByName("PSK"), reported[i]);
  EXPECT_EQ(model->Count(), 4); // 13, 12, 77 and 0
}

TEST_F(CreateForestModelTest, WithoutTranslationAnAreaWithoutUnitNumberIsReported) {
  addLine(line({{0, 0}, {10, 0}}));
  TGeometryElement* stray =
      addArea(110, {{"LHC", "abc"}, {"ODD", "1"}, {"POR", "1"}, {"PSK", "1"}}, squareArea(0, 0, 5));
  addArea(110, {{"LHC", "4"}, {"ODD", "1"}, {"POR", "1"}, {"PSK", "1"}}, squareArea(5, 0, 5));
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  // "abc" is read as 0 and still built. The missing LS becomes 1, and the missing DIL is taken
  // from the stand "1".
  EXPECT_EQ(paths(), (std::vector<std::string>{"0/1/1/1/1/1", "4/1/1/1/1/1"}));
  auto* errs = As<TEntity>(tool->GetErrs()->FindElementName("LHC0"));
  ASSERT_NE(errs, nullptr);
  ASSERT_EQ(errs->Count(), 1);
  EXPECT_EQ(errs->At(0), stray);
  // The reported feature outlives the data it came with.
  tool->GetData()->FreeAll();
  EXPECT_EQ(errs->At(0), stray);
}

TEST_F(CreateForestModelTest, TwoAreasOfOnePathGiveATwoPartGroup) {
  addLine(line({{0, 0}, {10, 0}}));
  const TAttributes path{{"LHC", "1"}, {"ODD", "2"}, {"DIL", "a"}, {"POR", "1"}, {"PSK", "1"}};
  addArea(110, path, squareArea(0, 0, 100));
  addArea(110, path, squareArea(300, 0, 100));
  addArea(100, {{"LHC", "1"}, {"ODD", "2"}, {"DIL", "a"}, {"POR", "2"}}, squareArea(0, 200, 100));
  addArea(7, path, squareArea(600, 0, 100)); // another group: skipped
  // None of these areas has a PLOCHA value. The item matters because units reach the areas layer
  // only when the transfer list is not empty, and the count at the end relies on that.
  tool->GetTransferModel()->AddNameString("PLOCHA", "FIXEDAREA");
  tool->CreateModel();
  Tgis_PorostniSkupina* found = group(1, 1, 2, "a", "1", "1");
  ASSERT_NE(found, nullptr);
  auto* multi = As<TMultiAreaElement>(found->GetGeometry());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->Count(), 2);
  // Two squares of 100 × 100 make 20,000 m², or 2 ha.
  EXPECT_NEAR(found->GetPlocha(), 2.0, 1e-12);
  // The stand area went to the stand itself; the extents hold every unit.
  Tgis_Porost* stand = model->GetPorostName("2");
  ASSERT_NE(stand, nullptr);
  EXPECT_NEAR(stand->GetPlocha(), 1.0, 1e-12);
  // An area of the stand's own group makes no stand group under it, so the list of items was never
  // made.
  EXPECT_EQ(stand->GetItems(), nullptr);
  // 300 + 100 from the second part. The skipped area of group 7 would have pushed this to 700. The
  // 300 in y is 200 + 100 from the stand.
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 400);
  EXPECT_DOUBLE_EQ(model->GetMaxY(), 300);
  // The sub-compartment's extent joins the group and the stand: x comes from the one, y from the
  // other.
  Tgis_Dilec* dilec = stand->Get_Dilec();
  EXPECT_DOUBLE_EQ(dilec->GetMaxX(), 400);
  EXPECT_DOUBLE_EQ(dilec->GetMaxY(), 300);
  // The group and the stand are in the areas layer once each.
  EXPECT_EQ(areas->Count(), 2);
}

TEST_F(CreateForestModelTest, TransferItemsReachUnitGeometryAndAttributes) {
  addLine(line({{0, 0}, {10, 0}}));
  addArea(110,
          {{"LHC", "1"},
           {"ODD", "2"},
           {"DIL", "a"},
           {"POR", "1"},
           {"PSK", "1"},
           {"PLOCHA", "0,75"},
           {"KVAL", "3"},
           {"VEK", "6"},
           {"POZN", "na"},
           {"SKP", "9"}},
          squareArea(0, 0, 100));
  // Each item names the attribute first and its target second. FIXEDAREA and FIXEDAREAINDEX are
  // read back through GetVymera and GetKVAL_P, and VEK goes to the unit's VEK_ST. With DYNAMIC in
  // first place the second name is the attribute, kept under its own name in the unit's property
  // set.
  TStringListElement* transfer = tool->GetTransferModel();
  transfer->AddNameString("PLOCHA", "FIXEDAREA");
  transfer->AddNameString("KVAL", "FIXEDAREAINDEX");
  transfer->AddNameString("SKP", "KATPAR_KOD");
  transfer->AddNameString("VEK", "VEK_ST");
  transfer->AddNameString("DYNAMIC", "POZN");
  transfer->AddNameString("dynamic", "X"); // names are compared exactly: a plain item
  tool->CreateModel();
  Tgis_PorostniSkupina* found = group(1, 1, 2, "a", "1", "1");
  ASSERT_NE(found, nullptr);
  // The decimal comma of "0,75" is understood. The value differs from the 1 ha of the square, so a
  // geometric area taken by mistake would show.
  EXPECT_DOUBLE_EQ(found->GetVymera(), 0.75);
  EXPECT_EQ(found->GetKVAL_P(), 3);
  EXPECT_EQ(found->FVEK_ST, 6);
  ASSERT_NE(found->GetProperties(), nullptr);
  EXPECT_EQ(found->GetProperties()->GetPropertyStringByName("POZN"), "na");
  // Without a parcel model no link is made, KATPAR_KOD goes nowhere else.
  EXPECT_EQ(found->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(found->GetPropertyStringByName("SKP"), "");
}

TEST_F(CreateForestModelTest, EmptyTransferListBuildsUnitsOutsideTheAreasLayer) {
  addLine(line({{0, 0}, {10, 0}}));
  addArea(110, {{"LHC", "1"}, {"ODD", "2"}, {"POR", "1"}, {"PSK", "1"}}, squareArea(0, 0, 100));
  tool->CreateModel();
  Tgis_PorostniSkupina* found = group(1, 1, 2, "1", "1", "1");
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(found->GetPlocha(), 1.0, 1e-12);
  // The unit is in the model but not in the areas layer, because no transfer item is set. Lines
  // differ: theirs reaches the lines layer although the line transfer list is empty too.
  EXPECT_EQ(areas->Count(), 0);
  EXPECT_EQ(lines->Count(), 1);
}

TEST_F(CreateForestModelTest, LinesLayerDecidesWhetherAreasAreBuilt) {
  // No line layer in the data: nothing is built.
  addArea(110, {{"LHC", "1"}, {"ODD", "2"}, {"POR", "1"}, {"PSK", "1"}}, squareArea(0, 0, 100));
  tool->CreateModel();
  // The area is in the data, but without a line layer the run ends with error 1 before any unit is
  // made, and no message box appears.
  EXPECT_EQ(tool->GetError(), 1);
  EXPECT_EQ(model->Count(), 0);
  // A line transfer with two items adds every line once, with the values written.
  addLine(line({{0, 0}, {10, 0}}));
  addLine(line({{0, 5}, {10, 5}}));
  TEntity* source = layer("LIN", "TPolyLineCollection");
  for (int i = 0; i < source->Count(); ++i)
    As<TGeometryElement>(source->At(i))->SetPropertyStringByName("Barva", std::to_string(i + 3));
  // Both items read the same attribute into different properties. Adding a line once per item
  // would leave four lines in the layer instead of two.
  tool->GetLineTransferModel()->AddNameString("Barva", "Znacka");
  tool->GetLineTransferModel()->AddNameString("Barva", "Presnost");
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  ASSERT_EQ(lines->Count(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(lines->At(i)->GetPropertyStringByName("Znacka"), std::to_string(i + 3));
  // The extent of the layer grows with the added lines; the upper one lies at y = 5.
  EXPECT_DOUBLE_EQ(lines->GetMaxY(), 5);
  EXPECT_EQ(model->Count(), 1);
  // Without a lines layer the box is shown and the areas are built all the same.
  tool->SetLinesLayer(nullptr);
  // The model is emptied so that the count of 1 below can only come from this run.
  model->FreeAll();
  tool->CreateModel();
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  // The text begins with the tool's comment, set to "Mapa" in SetUp. It is the first box of the
  // whole test, so the run that ended with error 1 showed none.
  EXPECT_EQ(env.UI.Shown[0].text, "Mapa: Není nastavena entita pro linie");
  EXPECT_EQ(model->Count(), 1);
}

// ---- lines and label points ------------------------------------------------------------

class CreateFromLinesAndPointsTest : public CreateForestModelTest {
protected:
  // Runs the common set-up first, since the tool and the lines layer must exist. The border lines
  // go straight into the lines layer, not into the data. They meet at their end points, and the
  // line from (100, 0) to (100, 100) is the border that both squares share; without it there would
  // be one face of 200 × 100.
  void SetUp() override {
    CreateForestModelTest::SetUp();
    tool->FCreateByLinesAndPoints = true;
    // Two squares side by side, 0..100 and 100..200.
    for (auto* geometry :
         {line({{0, 0}, {100, 0}}), line({{100, 0}, {200, 0}, {200, 100}, {100, 100}}),
          line({{100, 100}, {0, 100}, {0, 0}}), line({{100, 0}, {100, 100}})}) {
      auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
      feature->SetGeometry(geometry);
      // Adds the line and widens the extent of the layer by it.
      lines->AddAndUpdateRect(feature);
    }
  }
  // LHC is fixed at "3" and LS is empty, which is read as 1, so the paths in these tests begin
  // with "3/1/".
  static TAttributes label(const char* odd, const char* dil, const char* por, const char* psk) {
    return {{"LHC", "3"}, {"LS", ""}, {"ODD", odd}, {"DIL", dil}, {"POR", por}, {"PSK", psk}};
  }
};

TEST_F(CreateFromLinesAndPointsTest, PointsTakeTheirFacesAndStrayPointsAreCollected) {
  addPoint(110, label("12", "B", "1", "1"), 50, 50);
  // The first point already has this face, so the order in which the points are added decides
  // which of the two is built.
  addPoint(110, label("12", "B", "1", "2"), 60, 40);  // same face: "Ax"
  // The stand "B" gives the sub-compartment "B" and is itself written in lower case, hence the
  // path "3/1/12/B/b/1".
  addPoint(110, label("12", "", "B", "1"), 150, 50);  // sub-compartment from the stand
  addPoint(110, label("7", "C", "3", "1"), 250, 50);  // outside: "A0"
  addPoint(110, label("8", "D", "4", "1"), 150, 150); // outside: "A0"
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());
  EXPECT_EQ(paths(), (std::vector<std::string>{"3/1/12/B/1/1", "3/1/12/B/b/1"}));
  EXPECT_NEAR(group(3, 1, 12, "B", "1", "1")->GetPlocha(), 1.0, 1e-9);
  EXPECT_NEAR(group(3, 1, 12, "B", "b", "1")->GetPlocha(), 1.0, 1e-9);
  // A reported point is named by its ODD, DIL and POR joined: "12", "B" and "1". The PSK is not
  // part of it, so both points of the left face would read the same.
  EXPECT_EQ(errors("Ax"), std::vector<std::string>{"12B1"});
  EXPECT_EQ(errors("A0"), (std::vector<std::string>{"7C3", "8D4"}));
  EXPECT_EQ(areas->Count(), 2); // added even with an empty transfer list
}

TEST_F(CreateFromLinesAndPointsTest, APointOfAnotherGroupTakesItsFace) {
  // Group 55 builds no unit, but the point still uses up the left face, so the stand group point
  // after it finds the face taken.
  addPoint(55, label("1", "A", "1", "1"), 50, 50);
  addPoint(110, label("1", "A", "1", "2"), 50, 60);
  addPoint(100, label("2", "", "1", ""), 150, 50);
  tool->CreateModel();
  EXPECT_EQ(errors("Ax"), std::vector<std::string>{"1A1"});
  // The stand point gives the face to the stand.
  Tgis_Porost* stand = model->GetPorostName("1");
  ASSERT_NE(stand, nullptr);
  // Both labelled stands are called "1", so the compartment tells them apart: 2 shows that the
  // left face made no stand.
  EXPECT_EQ(stand->Get_Oddeleni()->GetCislo(), 2);
  EXPECT_NEAR(stand->GetPlocha(), 1.0, 1e-9);
}

TEST_F(CreateFromLinesAndPointsTest, WorkingElementsAreFreedAndTheFacesLiveInTheUnits) {
  addPoint(110, label("1", "A", "1", "1"), 50, 50);
  addPoint(110, label("1", "A", "1", "1"), 150, 50); // a second face of the same group
  // Taken before the first run, so that any working element left among the tool's children shows
  // as a higher count.
  const int children = tool->Count();
  for (int run = 0; run < 2; ++run) {
    tool->CreateModel();
    EXPECT_EQ(tool->Count(), children) << "run " << run;
    EXPECT_EQ(tool->FindElementName("SolvedA"), nullptr);
    // The group is in the areas layer once, though both runs gave it faces.
    EXPECT_EQ(areas->Count(), 1) << "run " << run;
  }
  // The second run gave the group the faces again: four parts.
  Tgis_PorostniSkupina* found = group(3, 1, 1, "A", "1", "1");
  ASSERT_NE(found, nullptr);
  auto* multi = As<TMultiAreaElement>(found->GetGeometry());
  ASSERT_NE(multi, nullptr);
  // Two faces in each of two runs. A repeated run adds to the geometry already there and does not
  // replace it.
  EXPECT_EQ(multi->Count(), 4);
  // The tool goes before the area is measured: had the faces still belonged to it, the group would
  // have lost them. Four parts of 1 ha each remain.
  DestroyElement(tool);
  // TearDown destroys this pointer too, so it must not keep the old address.
  tool = nullptr;
  EXPECT_NEAR(found->GetPlocha(), 4.0, 1e-9);
}

TEST_F(CreateFromLinesAndPointsTest, MissingLinesAndPoints) {
  lines->FreeAll();
  addPoint(110, label("1", "A", "1", "1"), 50, 50);
  tool->CreateModel();
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  EXPECT_EQ(env.UI.Shown[0].text, "Mapa: Vrstva linií chybí nebo je prázdná!");
  // With no lines there are no faces, so the point counts as lying outside. The message is shown,
  // yet the run ends without an error.
  EXPECT_EQ(errors("A0"), std::vector<std::string>{"1A1"});
  EXPECT_EQ(tool->GetError(), 0);
  // Without a point layer the build stops.
  tool->GetData()->FreeAll();
  // The line goes into the data, which now has a line layer but no points. That is enough when
  // building from areas, but not in this mode.
  addLine(line({{0, 0}, {1, 1}}));
  tool->CreateModel();
  EXPECT_EQ(tool->GetError(), 1);
}

} // namespace
} // namespace kuv
