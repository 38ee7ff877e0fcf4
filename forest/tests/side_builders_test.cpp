// The hatched-area and typology builders: which source features they take, what reaches the
// target layers, the plain and DYNAMIC transfers, the messages and Error after a build.
#include "forest/side_builders.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_areas.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The lower edge lies on y 0 and the area is size squared, so sideSquare(40, 10) spans x 40 to 50
// and measures 100.
TAreaElement* sideSquare(double x0, double size) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + size, 0.0}, {x0 + size, size}, {x0, size}})
    area->AddXY(x, y);
  return area;
}

// A feature read from a stand map: its kind (group), geometry and attribute set.
template <class Feature>
Feature* sideFeature(TEntity* collection, int druh, TGeometry* geometry,
                     const std::vector<std::pair<const char*, const char*>>& attributes = {}) {
  auto* feature = new Feature;
  feature->FDruh = static_cast<int16_t>(druh);
  feature->SetGeometry(geometry);
  // Every feature gets its own attribute set, even when no attributes are given. Attributes such
  // as KOD live there, apart from fields such as FDruh and FBarva, and the transfers read from
  // both.
  feature->SetProperties(new TDynamicProperties);
  for (auto [name, value] : attributes)
    feature->GetProperties()->SetPropertyStringByName(name, value);
  collection->AddElement(feature);
  return feature;
}

// The three target layers belong to the fixture and the builder under test is kept in the tool
// field, so that teardown can destroy it even when an ASSERT leaves the test early.
class SideBuildersTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetUserInterface(&ui);
    SetMainThread();
    for (TRectEntity** target : {&lines, &areas, &points}) *target = new TRectEntity;
  }
  void TearDown() override {
    // The tool goes before the layers it points to. Null entries are skipped, so a test that
    // destroys its tool must also set the field to null, or it would be destroyed twice.
    for (TElement* e : std::vector<TElement*>{tool, lines, areas, points})
      if (e) DestroyElement(e);
    // The ui object is a member of the fixture and dies with it, so the global pointer to it must
    // be withdrawn first.
    SetUserInterface(nullptr);
  }
  // A layer of the scratch data as reading names it, holding one collection.
  template <class Collection> TEntity* layer(TEntity* data, const char* name) {
    // Two levels are built: the data holds a named entity, and that entity holds the collection.
    // Features must go into the returned collection, while the layer is found by the name of its
    // parent.
    auto* entity = new TOwnerEntity;
    entity->SetName(name);
    auto* collection = new Collection;
    entity->AddElement(collection);
    data->AddElement(entity);
    return collection;
  }
  // Data with the layers asked for: areas of kinds 144, 10, 144 at x 0, 20, 40; points of kinds
  // 1, 144, 7; two lines of kind 3.
  TEntity* data(bool withAreas, bool withPoints, bool withLines) {
    auto* d = new TRectEntity;
    if (withLines) {
      TEntity* c = layer<TPolyLineCollection>(d, "LIN");
      // Both lines run from x 0 to 50, one at y 0 and one at y 10, which gives the line layer its
      // upper edge of 10.
      for (double y : {0.0, 10.0}) {
        auto* line = new TPolyLineElement;
        line->AddXY(0, y);
        line->AddXY(50, y);
        sideFeature<TDiredLineElement>(c, 3, line);
      }
    }
    if (withAreas) {
      TEntity* c = layer<TAreaCollection>(d, "ARE");
      int n = 0;
      for (int druh : {144, 10, 144}) {
        // The counter is raised before use, so the codes are 1, 2 and 3 and the squares start at x
        // 0, 20 and 40. The two areas of kind 144 therefore carry codes 1 and 3.
        const std::string code = std::to_string(++n);
        auto* a = sideFeature<TDiredAreaElement>(c, druh, sideSquare(20.0 * (n - 1), 10),
                                                 {{"KOD", code.c_str()}, {"LT_SRC", "3B"}});
        // The colour is the kind plus one, 145 or 11, so a copied value shows whether it came from
        // Barva or from Druh.
        a->FBarva = static_cast<int16_t>(druh + 1);
      }
    }
    if (withPoints) {
      TEntity* c = layer<TPointCollection>(d, "PNT");
      int n = 0;
      for (int druh : {1, 144, 7}) {
        auto* p = new TPointElement;
        // The counter is still the old value here and is raised only for the age below, so the
        // points lie at x 5, 25 and 45 with ages 10, 20 and 30.
        p->SetMinX(5 + 20.0 * n);
        p->SetMinY(5);
        const std::string age = std::to_string(10 * ++n);
        sideFeature<TDiredPointElement>(c, druh, p, {{"VEK", age.c_str()}});
      }
    }
    return d;
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const TShownText& shown : ui.Shown) texts.push_back(shown.text);
    return texts;
  }

  THeadlessUserInterface ui;
  TCreateModelFromLayer* tool = nullptr;
  TRectEntity *lines = nullptr, *areas = nullptr, *points = nullptr;
};

// Building either areas or points is enough for Error 0, and a layer absent from the data raises
// no message. When the layer is present but its target is not set, the build reports it and ends
// with Error 1, yet still fills the other target: without an area target the 3 labels are made all
// the same.
TEST_F(SideBuildersTest, HatchedBuildErrorAndMessagesByWhatWasFound) {
  struct Case {
    const char* what;
    bool withAreas, withPoints, withLines, areaTarget, pointTarget;
    int error, hatched, labels;
    std::vector<std::string> boxes;
  } cases[] = {
      {"areas and points built", true, true, false, true, true, 0, 2, 3, {}},
      {"points alone", false, true, true, false, true, 0, 0, 3, {}},
      {"areas alone", true, false, false, true, false, 0, 2, 0, {}},
      {"no area target",
       true,
       true,
       false,
       false,
       true,
       1,
       0,
       3,
       {"Šrafy: Není nastavena entita pro Plochy"}},
      {"no point target",
       true,
       true,
       false,
       true,
       false,
       1,
       2,
       0,
       {"Šrafy: Není nastavena entita pro body"}},
      {"only lines", false, false, true, true, true, 1, 0, 0, {}},
      {"no layers", false, false, false, true, true, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Shown.clear();
    // The target layers are shared by all cases, so they are emptied first; otherwise the counts
    // would add up from one case to the next.
    areas->FreeAll();
    points->FreeAll();
    auto* srf = new TCreateSRFModel;
    tool = srf;
    // The comment becomes the prefix of the messages, as in "Šrafy: Není nastavena entita pro
    // body".
    srf->SetComment("Šrafy");
    srf->SetAreasGroup(144);
    srf->SetAreasLayer(c.areaTarget ? areas : nullptr);
    srf->SetPointsLayer(c.pointTarget ? points : nullptr);
    srf->SetData(data(c.withAreas, c.withPoints, c.withLines));
    srf->CreateModel();
    EXPECT_EQ(srf->GetError(), c.error);
    EXPECT_EQ(areas->Count(), c.hatched);
    EXPECT_EQ(points->Count(), c.labels);
    EXPECT_EQ(boxes(), c.boxes);
    // Clearing the field after destroying the builder keeps TearDown from destroying it a second
    // time.
    DestroyElement(tool);
    tool = nullptr;
  }
}

TEST_F(SideBuildersTest, HatchedBuildTakesItsGroupOfAreasAndEveryPoint) {
  auto* srf = new TCreateSRFModel;
  tool = srf;
  srf->SetAreasGroup(144);
  srf->SetAreasLayer(areas);
  srf->SetPointsLayer(points);
  // Each pair names the source property first and the target property second. The third pair
  // points at a property the target does not have, and the build must pass over it and still end
  // with Error 0.
  srf->GetTransferModel()->AddNameString("Barva", "Znacka");
  srf->GetTransferModel()->AddNameString("VEK", "VEK_ST");
  srf->GetTransferModel()->AddNameString("KOD", "NoSuchProperty");
  srf->SetData(data(true, true, false));
  auto* sourceAreas = As<TEntity>(srf->GetData()->FindElementName("ARE"));
  auto* sourcePoints = As<TEntity>(srf->GetData()->FindElementName("PNT"));
  ASSERT_NE(sourceAreas, nullptr);
  ASSERT_NE(sourcePoints, nullptr);
  // At(0) steps from the named layer to the collection inside it, which holds the features
  // themselves.
  TEntity* sourceAreaList = As<TEntity>(sourceAreas->At(0));
  TEntity* sourcePointList = As<TEntity>(sourcePoints->At(0));
  srf->CreateModel();
  ASSERT_EQ(srf->GetError(), 0);

  // The first and third areas (group 144) in order, each sharing its source's geometry.
  ASSERT_EQ(areas->Count(), 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    auto* hatched = As<TSRFPlocha>(areas->At(k));
    ASSERT_NE(hatched, nullptr);
    // Target index k matches source index 2k: 0 goes to 0 and 1 goes to 2, because the area of
    // kind 10 in between is left out.
    auto* source = As<TGeometryElement>(sourceAreaList->At(2 * k));
    EXPECT_EQ(hatched->GetGeometry(), source->GetGeometry());
    EXPECT_EQ(hatched->FZnacka, 145) << "Barva of the source went to Znacka";
    EXPECT_EQ(hatched->GetGroup(), 144);
  }
  EXPECT_DOUBLE_EQ(areas->GetMinX(), 0);
  EXPECT_DOUBLE_EQ(areas->GetMaxX(), 50);
  // Every point, whatever its group.
  ASSERT_EQ(points->Count(), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    auto* label = As<TSRFBod>(points->At(k));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetGeometry(), As<TGeometryElement>(sourcePointList->At(k))->GetGeometry());
    EXPECT_EQ(label->FVEK_ST, 10 * (k + 1));
  }
  // The last point lies at 5 + 2 * 20 = 45, so the layer's extent has grown to take in all the
  // labels.
  EXPECT_DOUBLE_EQ(points->GetMaxX(), 45);

  // The geometries live on in the new elements when the scratch data goes.
  srf->SetData(nullptr);
  // This is read only after the data is dropped, so it works only if the new element keeps the
  // shared geometry alive. Area 100 and left edge 40 identify it as the third source square.
  auto* kept = As<TAreaElement>(As<TSRFPlocha>(areas->At(1))->GetGeometry());
  ASSERT_NE(kept, nullptr);
  EXPECT_DOUBLE_EQ(kept->GetArea(), 100);
  EXPECT_DOUBLE_EQ(kept->GetMinX(), 40);
}

// Lines decide whether anything happens: without a line layer the areas are not built either.
// Without an area layer the 2 lines are still copied, but Error is 1. Unlike in the hatched build,
// a missing line target only gives a message, and the 2 areas are built with Error 0.
TEST_F(SideBuildersTest, TypologyErrorAndMessagesByWhatWasFound) {
  struct Case {
    const char* what;
    bool withAreas, withLines, lineTarget;
    int error, typology, lineCount;
    std::vector<std::string> boxes;
  } cases[] = {
      {"lines and areas", true, true, true, 0, 2, 2, {}},
      {"no line layer: nothing", true, false, true, 1, 0, 0, {}},
      {"no area layer", false, true, true, 1, 0, 2, {}},
      {"lines without target",
       true,
       true,
       false,
       0,
       2,
       0,
       {"Typologie: Není nastavena entita pro linie"}},
      {"no layers", false, false, true, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Shown.clear();
    areas->FreeAll();
    lines->FreeAll();
    auto* typ = new TCreateTYPModel;
    tool = typ;
    typ->SetComment("Typologie");
    typ->SetAreasGroup(144);
    typ->SetAreasLayer(areas);
    typ->SetLinesLayer(c.lineTarget ? lines : nullptr);
    // At least one pair is needed here, because an empty transfer makes no typology areas and the
    // expected count of 2 would fail.
    typ->GetTransferModel()->AddNameString("KOD", "LT");
    typ->SetData(data(c.withAreas, false, c.withLines));
    typ->CreateModel();
    EXPECT_EQ(typ->GetError(), c.error);
    EXPECT_EQ(areas->Count(), c.typology);
    EXPECT_EQ(lines->Count(), c.lineCount);
    EXPECT_EQ(boxes(), c.boxes);
    DestroyElement(tool);
    tool = nullptr;
  }
}

TEST_F(SideBuildersTest, TypologyWithAnEmptyTransferLeavesTheAreasLayerUnchanged) {
  // An element already in the layer makes both kinds of change visible: clearing the layer would
  // lose it, and building areas would raise the count above one.
  auto* before = new Tgis_LT;
  areas->AddAndUpdateRect(before);
  auto* typ = new TCreateTYPModel;
  tool = typ;
  typ->SetAreasGroup(144);
  typ->SetAreasLayer(areas);
  typ->SetLinesLayer(lines);
  typ->GetTransferModel(); // made, but empty
  typ->SetData(data(true, false, true));
  typ->CreateModel();
  // Making no areas because the transfer is empty counts as success, and the lines are still
  // copied.
  EXPECT_EQ(typ->GetError(), 0);
  ASSERT_EQ(areas->Count(), 1);
  EXPECT_EQ(areas->At(0), before);
  EXPECT_EQ(lines->Count(), 2);
  // The source areas keep their geometries whole.
  auto* areaLayer = As<TEntity>(typ->GetData()->FindElementName("ARE"));
  ASSERT_NE(areaLayer, nullptr);
  auto* sourceAreas = As<TEntity>(areaLayer->At(0));
  // The loop covers all three source areas, including the two of kind 144 that a filled transfer
  // would have used.
  for (int k = 0; k < sourceAreas->Count(); ++k)
    EXPECT_NE(As<TGeometryElement>(sourceAreas->At(k))->GetGeometry(), nullptr);
}

TEST_F(SideBuildersTest, TypologyTransferWritesPropertiesAndDynamicAttributes) {
  auto* typ = new TCreateTYPModel;
  tool = typ;
  typ->SetAreasGroup(144);
  typ->SetAreasLayer(areas);
  typ->SetLinesLayer(lines);
  // Three kinds of source are mixed: LT_SRC is a text attribute and Barva a numeric field, both
  // written to properties of the target. With DYNAMIC on the left, the right side names an
  // attribute that is copied under its own name into the target's attribute set.
  typ->GetTransferModel()->AddNameString("LT_SRC", "LT");
  typ->GetTransferModel()->AddNameString("DYNAMIC", "KOD");
  typ->GetTransferModel()->AddNameString("Barva", "CHS");
  // Lines have a transfer of their own, so this pair does not touch the areas. It copies kind 3
  // into the symbol.
  typ->GetLineTransferModel()->AddNameString("Druh", "Znacka");
  typ->SetData(data(true, false, true));
  typ->CreateModel();
  ASSERT_EQ(typ->GetError(), 0);
  ASSERT_EQ(areas->Count(), 2);
  // Code 2 is missing because it belongs to the area of kind 10, which the group filter drops.
  const char* codes[] = {"1", "3"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    auto* lt = As<Tgis_LT>(areas->At(k));
    ASSERT_NE(lt, nullptr);
    EXPECT_EQ(lt->FLT, "3B");
    EXPECT_EQ(lt->FCHS, 145);
    // Must hold before the next line reads the attribute, which the DYNAMIC pair should have put
    // there.
    ASSERT_FALSE(lt->GetNoProperties());
    EXPECT_EQ(lt->GetProperties()->GetPropertyStringByName("KOD"), codes[k]);
    // The area follows from the shared 10 by 10 square; no transfer pair sets it.
    EXPECT_DOUBLE_EQ(lt->GetPlocha(), 100);
  }
  EXPECT_DOUBLE_EQ(areas->GetMaxX(), 50);
  // Each line once, its kind copied into its symbol.
  ASSERT_EQ(lines->Count(), 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(As<TDiredLineElement>(lines->At(k))->FZnacka, 3);
  EXPECT_DOUBLE_EQ(lines->GetMaxY(), 10);
}

TEST_F(SideBuildersTest, BuildersAreRegisteredWithTheirGroup) {
  for (const char* name : {"TCreateSRFModel", "TCreateTYPModel"}) {
    SCOPED_TRACE(name);
    const TClass* cls = GetRegisteredClass(name);
    ASSERT_NE(cls, nullptr);
    // The cast to the common base is enough, since the group is set and read by property name, as
    // text. The instance is not stored in the tool field, so the test destroys it itself.
    auto* builder = As<TCreateModelFromLayer>(cls->CreateInstance());
    ASSERT_NE(builder, nullptr);
    builder->SetPropertyStringByName("AreasGroup", "135");
    EXPECT_EQ(builder->GetPropertyStringByName("AreasGroup"), "135");
    DestroyElement(builder);
  }
}

} // namespace
} // namespace kuv
