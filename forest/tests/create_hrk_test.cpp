// The border lines of a forest map: the ranks of a small map's lines, their attributes and
// orientation, the joins, a second run; and the stand map fixture, whose border lengths by rank
// are worked out with GEOS from the groups' outlines.
#include "forest/create_hrk.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/register_classes.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geos_areas.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "network/register_classes.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using HrkPoints = std::vector<std::pair<double, double>>;

HrkPoints hrkPointsOf(TElement* feature) {
  HrkPoints p;
  auto* line = As<TPolyElement>(As<TGeometryElement>(feature)->GetGeometry());
  for (int i = 0; line && i < line->GetCoordsCount(); ++i)
    p.emplace_back(line->GetX(i), line->GetY(i));
  return p;
}

double hrkLength(const HrkPoints& p) {
  double s = 0;
  for (size_t i = 1; i < p.size(); ++i)
    s += std::hypot(p[i].first - p[i - 1].first, p[i].second - p[i - 1].second);
  return s;
}

// A stand group to be: its path in the model and a point inside its area.
struct HrkGroup {
  int odd;
  std::string dil, por, psk;
  double x, y;
};

class CreateHrkTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterNetworkClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    model = new Tgis_ForestModel;
    model->SetAutoCreate(true);
    source = new TPolyLineCollection;
    hrk = new TPolyLineCollection;
  }
  void TearDown() override {
    DestroyElement(model);
    DestroyElement(hrk);
    DestroyElement(source);
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
  }

  // A source line: a DireD line feature with its label point at half its length.
  TDiredLineElement* addSource(const HrkPoints& points) {
    auto* feature = static_cast<TDiredLineElement*>(CreateElementByClassName("TDiredLineElement"));
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    line->CalculateLabelProps();
    feature->SetGeometry(line);
    feature->FDruh = 1;
    feature->FPresnost = 3;
    source->AddAndUpdateRect(feature);
    return feature;
  }

  // The areas of the source lines' faces go to the groups: each the area that
  // holds its point.
  void giveAreasAt(const std::vector<std::pair<double, double>>& points,
                   const std::vector<Tgis_PorostniSkupina*>& groups) {
    auto* lines = new TPolyLineString;
    for (TElement* feature : source->Elements())
      lines->AddAndUpdateRect(As<TGeometryElement>(feature)->GetGeometry());
    auto* tool = new TAreasFromClearLines;
    tool->SetInput(lines);
    tool->DoIt();
    auto* areas = As<TEntity>(tool->GetOutput());
    DestroyElement(tool);
    ASSERT_NE(areas, nullptr);
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [x, y] = points[i];
      TAreaElement* found = nullptr;
      for (TElement* e : areas->Elements()) {
        auto* area = As<TAreaElement>(e);
        if (area && !area->GetIsHole() && area->XYIsInside(x, y)) {
          EXPECT_EQ(found, nullptr) << x << " " << y << ": faces overlap";
          found = area;
        }
      }
      ASSERT_NE(found, nullptr) << x << " " << y;
      groups[i]->AddGeometry(found);
    }
    for (int i = lines->Count() - 1; i >= 0; --i) lines->RemoveElementIndex(i);
    DestroyElement(lines);
    DestroyElement(areas); // the areas given to groups live on in them
  }
  void giveAreas(const std::vector<HrkGroup>& groups) {
    std::vector<std::pair<double, double>> points;
    std::vector<Tgis_PorostniSkupina*> units;
    for (const HrkGroup& g : groups) {
      points.emplace_back(g.x, g.y);
      units.push_back(model->CreateSkupina(1, 1, g.odd, g.dil, g.por, g.psk));
    }
    giveAreasAt(points, units);
  }

  TCreateHRK* newTool(double tolerance) {
    auto* tool = new TCreateHRK;
    tool->SetLines_HRK(hrk);
    tool->SetLines_Source(source);
    tool->SetReferenceClassName("Tgis_PorostniSkupina");
    tool->SetTolerance(tolerance);
    tool->SetComment("Hranice");
    return tool;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* source = nullptr;
  TPolyLineCollection* hrk = nullptr;
};

// --- A small map ---------------------------------------------------------------------------------

// Four columns 10 wide and 20 high. The first three form compartment 1: the first two are
// groups of sub-compartment A, the third sub-compartment B. The fourth is compartment 2, split
// at y = 10 into sub-compartments A and B. Some lines run from right to left, the vertical ones
// either way.
class CreateHrkSmallMap : public CreateHrkTest {
protected:
  void SetUp() override {
    CreateHrkTest::SetUp();
    for (const HrkPoints& p : std::vector<HrkPoints>{
             {{0, 0}, {0, 20}},
             {{10, 20}, {10, 0}},
             {{20, 20}, {20, 0}},
             {{30, 10}, {30, 0}},
             {{30, 20}, {30, 10}},
             {{40, 0}, {40, 10}},
             {{40, 10}, {40, 20}},
             {{40, 10}, {35, 10}, {30, 10}},
             {{0, 0}, {10, 0}},
             {{10, 0}, {20, 0}},
             {{30, 0}, {20, 0}},
             {{30, 0}, {40, 0}},
             {{10, 20}, {0, 20}},
             {{20, 20}, {10, 20}},
             {{30, 20}, {25, 20}, {20, 20}},
             {{40, 20}, {30, 20}},
         })
      addSource(p);
    giveAreas({{1, "A", "1", "1", 5, 10},
               {1, "A", "1", "2", 15, 10},
               {1, "B", "1", "1", 25, 10},
               {2, "A", "1", "1", 35, 5},
               {2, "B", "1", "1", 35, 15}});
  }
};

// A line as a set of undirected segments.
using HrkSegments = std::set<std::pair<std::pair<double, double>, std::pair<double, double>>>;

HrkSegments hrkSegments(const HrkPoints& p) {
  HrkSegments s;
  for (size_t i = 1; i < p.size(); ++i) s.insert(std::minmax(p[i - 1], p[i]));
  return s;
}

TEST_F(CreateHrkSmallMap, RanksAttributesAndJoins) {
  TCreateHRK* tool = newTool(0.01);
  tool->DoIt();
  struct Rank {
    const char* name;
    int druh, barva, znacka;
    std::vector<HrkPoints> lines; // as joined, either direction
  };
  const std::vector<Rank> ranks{
      {"compartment border: two source lines joined through a node where only a "
       "sub-compartment border branches off",
       10592,
       13,
       10592,
       {{{30, 0}, {30, 10}, {30, 20}}}},
      {"sub-compartment borders; the line between two groups of sub-compartment A is none",
       10602,
       13,
       10602,
       {{{20, 0}, {20, 20}}, {{30, 10}, {35, 10}, {40, 10}}}},
      {"forest border: joined through every node of two ends",
       0,
       9,
       1,
       {{{20, 0}, {10, 0}, {0, 0}, {0, 20}, {10, 20}, {20, 20}},
        {{20, 0}, {30, 0}},
        {{20, 20}, {25, 20}, {30, 20}},
        {{30, 0}, {40, 0}, {40, 10}},
        {{40, 10}, {40, 20}, {30, 20}}}},
  };
  size_t expected = 0;
  for (const Rank& rank : ranks) {
    SCOPED_TRACE(rank.name);
    expected += rank.lines.size();
    std::vector<HrkSegments> want, got;
    for (const HrkPoints& p : rank.lines) want.push_back(hrkSegments(p));
    for (TElement* e : hrk->Elements()) {
      auto* f = As<TDiredLineElement>(e);
      ASSERT_NE(f, nullptr);
      if (f->FDruh != rank.druh) continue;
      EXPECT_EQ(f->FBarva, rank.barva);
      EXPECT_EQ(f->FZnacka, rank.znacka);
      EXPECT_EQ(f->FPresnost, 1);
      const HrkPoints p = hrkPointsOf(f);
      // A line is joined, not a chain of lines that repeats its node.
      EXPECT_EQ(hrkSegments(p).size() + 1, p.size());
      got.push_back(hrkSegments(p));
      // The label point lies at half the line's length.
      double x, y, angle;
      As<TPolyElement>(f->GetGeometry())->GivePointPropsForLength(hrkLength(p) / 2, x, y, angle);
      EXPECT_NEAR(f->GetX(), x, 1e-9);
      EXPECT_NEAR(f->GetY(), y, 1e-9);
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(static_cast<size_t>(hrk->Count()), expected);
  EXPECT_TRUE(ui.Shown.empty());
  // The source layer is as it was.
  EXPECT_EQ(source->Count(), 16);
  for (TElement* e : source->Elements()) EXPECT_EQ(As<TDiredLineElement>(e)->FDruh, 1);
  // The layer's extent covers its new lines.
  EXPECT_EQ(hrk->GetMinX(), 0);
  EXPECT_EQ(hrk->GetMaxX(), 40);
  EXPECT_EQ(hrk->GetMaxY(), 20);

  // A second run over the unchanged layers adds nothing; the first run's
  // working collections are replaced, not kept beside the new ones.
  const int children = tool->Count();
  tool->DoIt();
  EXPECT_EQ(static_cast<size_t>(hrk->Count()), expected);
  EXPECT_EQ(tool->Count(), children);
  // Nor does a new tool.
  TCreateHRK* again = newTool(0.01);
  again->DoIt();
  EXPECT_EQ(static_cast<size_t>(hrk->Count()), expected);
  DestroyElement(again);
  DestroyElement(tool);
  // The added lines outlive the tools.
  for (TElement* e : hrk->Elements()) EXPECT_FALSE(hrkPointsOf(e).empty());
}

TEST_F(CreateHrkSmallMap, CopiesRunFromSmallerToLargerX) {
  TCreateHRK* tool = newTool(0.01);
  auto* dilec = new TPolyLineCollection;
  auto* oddeleni = new TPolyLineCollection;
  auto* forest = new TPolyLineCollection;
  tool->AddElement(dilec);
  tool->AddElement(oddeleni);
  tool->AddElement(forest);
  tool->SetLin_Dilec(dilec);
  tool->SetLin_Oddeleni(oddeleni);
  tool->SetLin_Forest(forest);
  tool->SelectDilec();
  tool->SelectOddeleni();
  tool->SelectForest();
  // The source features themselves, each in one rank; the line between two
  // groups of one sub-compartment in none.
  EXPECT_EQ(tool->GetLin_Dilec()->Count(), 2);
  EXPECT_EQ(tool->GetLin_Oddeleni()->Count(), 2);
  EXPECT_EQ(tool->GetLin_Forest()->Count(), 11);
  for (TEntity* rank : {tool->GetLin_Dilec(), tool->GetLin_Oddeleni(), tool->GetLin_Forest()})
    for (TElement* e : rank->Elements()) {
      EXPECT_TRUE(e->IsMyOwner(source));
      EXPECT_NE(hrkPointsOf(e), (HrkPoints{{10, 20}, {10, 0}}));
    }
  std::map<HrkPoints, int> sources; // by the vertices in order
  for (TElement* e : source->Elements()) ++sources[hrkPointsOf(e)];
  tool->CreateLinesCopy();
  int copies = 0;
  for (TEntity* rank : {tool->GetLin_Dilec(), tool->GetLin_Oddeleni(), tool->GetLin_Forest()})
    for (TElement* e : rank->Elements()) {
      ++copies;
      EXPECT_FALSE(e->IsMyOwner(source)) << "a copy";
      const HrkPoints p = hrkPointsOf(e);
      ASSERT_GE(p.size(), 2u);
      const HrkPoints reversed(p.rbegin(), p.rend());
      if (p.front().first == p.back().first) {
        // Ends of equal X: the copy is the source turned round.
        EXPECT_EQ(sources.count(reversed), 1u);
      } else {
        EXPECT_LT(p.front().first, p.back().first);
        EXPECT_EQ(sources.count(p) + sources.count(reversed), 1u);
      }
      // The copy keeps the source's label point and attributes.
      EXPECT_EQ(As<TDiredLineElement>(e)->FDruh, 1);
      double x, y, angle;
      As<TPolyElement>(As<TGeometryElement>(e)->GetGeometry())
          ->GivePointPropsForLength(hrkLength(p) / 2, x, y, angle);
      EXPECT_NEAR(As<TRectEntity>(e)->GetX(), x, 1e-9);
      EXPECT_NEAR(As<TRectEntity>(e)->GetY(), y, 1e-9);
    }
  EXPECT_EQ(copies, 15);
  EXPECT_EQ(source->Count(), 16);
  DestroyElement(tool);
}

TEST_F(CreateHrkSmallMap, NothingHappensWithoutItsInputs) {
  struct Case {
    const char* name;
    const char* referenceClassName;
    bool withHrk, withSource;
  };
  const std::vector<Case> cases{
      {"reference class not registered", "Tgis_NoSuchUnit", true, true},
      {"no border-line layer", "Tgis_PorostniSkupina", false, true},
      {"no source layer", "Tgis_PorostniSkupina", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* tool = new TCreateHRK;
    tool->SetReferenceClassName(c.referenceClassName);
    tool->SetLines_HRK(c.withHrk ? hrk : nullptr);
    tool->SetLines_Source(c.withSource ? source : nullptr);
    tool->DoIt();
    EXPECT_EQ(tool->GetReferenceClass() != nullptr,
              std::string(c.referenceClassName) == "Tgis_PorostniSkupina");
    EXPECT_TRUE(tool->NoElements());
    EXPECT_EQ(tool->GetLin_HRKNew(), nullptr);
    EXPECT_TRUE(hrk->NoElements());
    EXPECT_TRUE(ui.Shown.empty());
    DestroyElement(tool);
  }
}

TEST_F(CreateHrkTest, TestLineCountsTheSidesWithForest) {
  // A square group with a line across it that is no border of it, and a
  // line outside every area.
  addSource({{0, 0}, {0, 10}});
  addSource({{0, 10}, {10, 10}});
  addSource({{10, 10}, {10, 0}});
  addSource({{10, 0}, {0, 0}});
  giveAreas({{1, "A", "1", "1", 5, 5}});
  TCreateHRK* tool = newTool(0);
  auto* side = As<TPolyLineElement>(As<TGeometryElement>(source->At(0))->GetGeometry());
  auto* loose = new TPolyLineElement;
  loose->AddXY(20, 0);
  loose->AddXY(30, 0);
  EXPECT_FALSE(tool->TestLine(side)) << "forest on one side only";
  EXPECT_TRUE(tool->TestLine(loose)) << "no forest on either side";
  EXPECT_TRUE(tool->TestLine(nullptr));
  DestroyElement(loose);
  DestroyElement(tool);
}

// --- Joining ----------------------------------------------------------------------------------

TEST_F(CreateHrkTest, JoinLinesThroughNodesOfTwoEnds) {
  struct Attr {
    int druh = 10602, presnost = 1, symbol = 0;
  };
  struct Case {
    const char* name;
    Attr a, b;
    bool third;   // a third line ends at the node
    int lines;    // left afterwards
    int survivor; // when joined: 0 the first, 1 the second, -1 either
  };
  const std::vector<Case> cases{
      {"equal kind and accuracy", {}, {}, false, 1, -1},
      {"a third line at the node", {}, {}, true, 3, 0},
      {"different Druh", {10602, 1, 0}, {10592, 1, 0}, false, 2, 0},
      {"different Presnost", {10602, 1, 0}, {10602, 2, 0}, false, 2, 0},
      {"the second has a symbol: it takes the first in", {10602, 1, 0}, {10602, 1, 4}, false, 1, 1},
      {"the first has a symbol", {10602, 1, 4}, {10602, 1, 0}, false, 1, 0},
      {"both have a symbol", {10602, 1, 4}, {10602, 1, 5}, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source->FreeAll();
    TDiredLineElement* f1 = addSource({{0, 0}, {5, 2}, {10, 0}});
    TDiredLineElement* f2 = addSource({{20, 0}, {15, 2}, {10, 0}});
    if (c.third) addSource({{10, 0}, {10, -10}});
    for (auto [f, a] : {std::pair{f1, c.a}, std::pair{f2, c.b}}) {
      f->FDruh = static_cast<int16_t>(a.druh);
      f->FPresnost = static_cast<uint8_t>(a.presnost);
      f->FSymbol = static_cast<int16_t>(a.symbol);
    }
    TElementRef<TElement> first(f1), second(f2);
    TCreateHRK* tool = newTool(0);
    tool->JoinLines(source);
    DestroyElement(tool);
    ASSERT_EQ(source->Count(), c.lines);
    if (c.lines != 1) {
      EXPECT_EQ(first.Get(), f1);
      EXPECT_EQ(second.Get(), f2);
      continue;
    }
    // The survivor keeps its own direction and runs on through the other's far end.
    TElement* survivor = source->At(0);
    if (c.survivor >= 0) {
      EXPECT_EQ(survivor, c.survivor == 0 ? first.Get() : second.Get());
    }
    EXPECT_TRUE(first.Get() == nullptr || second.Get() == nullptr) << "the other is freed";
    const HrkPoints want = survivor == first.Get()
                               ? HrkPoints{{0, 0}, {5, 2}, {10, 0}, {15, 2}, {20, 0}}
                               : HrkPoints{{20, 0}, {15, 2}, {10, 0}, {5, 2}, {0, 0}};
    EXPECT_EQ(hrkPointsOf(survivor), want);
    double x, y, angle;
    As<TPolyElement>(As<TGeometryElement>(survivor)->GetGeometry())
        ->GivePointPropsForLength(hrkLength(want) / 2, x, y, angle);
    EXPECT_NEAR(As<TRectEntity>(survivor)->GetX(), x, 1e-9);
    EXPECT_NEAR(As<TRectEntity>(survivor)->GetY(), y, 1e-9);
    // No node is left holding the line.
    EXPECT_EQ(As<TGeometryElement>(survivor)->GetGeometry()->GetOwnersCount(), 1);
  }
}

// --- The stand map ------------------------------------------------------------------------------

// Reads the stand map's areas into a forest model: each area becomes a stand group by the path
// in its attributes.
class THrkStandMapBuilder : public TCreateModelFromLayer {
  KUV_CLASS(THrkStandMapBuilder)
public:
  void CreateModel() override {
    TCreateModelFromLayer::CreateModel();
    TEntity* layer = GetAreasLayer();
    for (int i = 0; layer && i < layer->Count(); ++i) {
      auto* feature = As<TGeometryElement>(layer->At(i));
      auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
      if (!area) continue;
      auto text = [&](const char* name) { return feature->GetPropertyStringByName(name); };
      auto number = [&](const char* name) { return std::atoi(text(name).c_str()); };
      feature->RemoveElement(area);
      Model
          ->CreateSkupina(number("LHC"), number("LS"), number("ODD"), text("DIL"), text("POR"),
                          text("PSK"))
          ->AddGeometry(area);
    }
  }
  Tgis_ForestModel* Model = nullptr;
};
KUV_IMPLEMENT_CLASS(THrkStandMapBuilder, TCreateModelFromLayer, "tests") {}

class CreateHrkStandMap : public CreateHrkTest {
protected:
  void SetUp() override {
    CreateHrkTest::SetUp();
    geos = GEOS_init_r();
  }
  void TearDown() override {
    for (auto& [group, shape] : shapes) GEOSGeom_destroy_r(geos, shape);
    GEOS_finish_r(geos);
    CreateHrkTest::TearDown();
  }

  double length(const GEOSGeometry* g) {
    double l = 0;
    GEOSLength_r(geos, g, &l);
    return l;
  }
  // The length of the outline of the union of the shapes.
  double outlineLength(const std::vector<GEOSGeometry*>& parts) {
    std::vector<GEOSGeometry*> clones;
    for (GEOSGeometry* g : parts) clones.push_back(GEOSGeom_clone_r(geos, g));
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                    static_cast<unsigned>(clones.size()));
    GEOSGeometry* merged = GEOSUnaryUnion_r(geos, all);
    GEOSGeometry* outline = GEOSBoundary_r(geos, merged);
    const double l = length(outline);
    GEOSGeom_destroy_r(geos, outline);
    GEOSGeom_destroy_r(geos, merged);
    GEOSGeom_destroy_r(geos, all);
    return l;
  }

  // Reads the map into the model, keeps each group's polygons for GEOS, makes the source
  // lines of the shared borders (noded and merged by GEOS) and gives each group the areas
  // built from them that hold its polygons' inner points.
  void build() {
    auto* builder = new THrkStandMapBuilder;
    builder->Model = model;
    auto* dataModel = new TStringListElement;
    auto* areas = new TRectEntity;
    builder->SetComment("Mapa");
    builder->SetDirectory(KUV_TEST_DATA);
    builder->SetDataModel(dataModel);
    builder->SetAreasLayer(areas);
    dataModel->AddNameString("ARE", "stand_map.shp");
    builder->DoIt();
    ProcessMessages();
    ASSERT_EQ(builder->GetError(), 0);
    DestroyElement(builder);
    DestroyElement(dataModel);
    DestroyElement(areas);

    std::vector<std::pair<double, double>> points;
    std::vector<Tgis_PorostniSkupina*> pointOwners;
    std::vector<GEOSGeometry*> boundaries;
    for (Tgis_PorostniSkupina* group : groupsOf()) {
      std::vector<TAreaElement*> parts;
      TGeometry* geometry = group->GetGeometry();
      if (auto* multi = As<TMultiAreaElement>(geometry))
        for (TElement* e : multi->Elements()) parts.push_back(As<TAreaElement>(e));
      else
        parts.push_back(As<TAreaElement>(geometry));
      std::vector<GEOSGeometry*> polygons;
      for (TAreaElement* part : parts) {
        ASSERT_NE(part, nullptr);
        GEOSGeometry* polygon = test::GeosArea(geos, part);
        GEOSGeometry* inside = GEOSPointOnSurface_r(geos, polygon);
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos, inside, &x);
        GEOSGeomGetY_r(geos, inside, &y);
        GEOSGeom_destroy_r(geos, inside);
        points.emplace_back(x, y);
        pointOwners.push_back(group);
        boundaries.push_back(GEOSBoundary_r(geos, polygon));
        polygons.push_back(polygon);
      }
      shapes[group] = GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, polygons.data(),
                                                  static_cast<unsigned>(polygons.size()));
      group->RemoveElement(geometry);
      DestroyElement(geometry);
    }
    ASSERT_GE(shapes.size(), 150u);
    GEOSGeometry* all = GEOSGeom_createCollection_r(
        geos, GEOS_GEOMETRYCOLLECTION, boundaries.data(), static_cast<unsigned>(boundaries.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(geos, all);
    GEOSGeometry* merged = GEOSLineMerge_r(geos, noded);
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, merged); ++i) {
      const GEOSCoordSequence* s =
          GEOSGeom_getCoordSeq_r(geos, GEOSGetGeometryN_r(geos, merged, i));
      unsigned n = 0;
      GEOSCoordSeq_getSize_r(geos, s, &n);
      HrkPoints p;
      for (unsigned k = 0; k < n; ++k) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(geos, s, k, &x, &y);
        p.emplace_back(x, y);
      }
      addSource(p);
    }
    GEOSGeom_destroy_r(geos, merged);
    GEOSGeom_destroy_r(geos, noded);
    GEOSGeom_destroy_r(geos, all);
    // The groups are there already: the areas go to them through their points.
    giveAreasAt(points, pointOwners);
  }

  std::vector<Tgis_PorostniSkupina*> groupsOf() {
    std::vector<Tgis_PorostniSkupina*> groups;
    std::vector<TElement*> todo;
    for (TElement* e : model->Elements()) todo.push_back(e);
    while (!todo.empty()) {
      TElement* e = todo.back();
      todo.pop_back();
      if (auto* group = As<Tgis_PorostniSkupina>(e)) {
        groups.push_back(group);
      } else if (auto* unit = As<Tgis_ItemsForestUnit>(e); unit && !unit->GetNoItems()) {
        for (TElement* item : unit->GetItems()->Elements()) todo.push_back(item);
      }
    }
    return groups;
  }

  GEOSContextHandle_t geos = nullptr;
  std::map<Tgis_PorostniSkupina*, GEOSGeometry*> shapes;
};

TEST_F(CreateHrkStandMap, BorderLengthsByRankMatchGeos) {
  build();
  // GEOS: the forest border is the outline of all groups; each compartment's outline runs
  // along compartment and forest borders, each sub-compartment's also along
  // sub-compartment borders, and every inner border is the outline of two units.
  std::map<TElement*, std::vector<GEOSGeometry*>> byOddeleni, byDilec;
  std::vector<GEOSGeometry*> everything;
  for (auto& [group, shape] : shapes) {
    byOddeleni[group->Get_Oddeleni()].push_back(shape);
    byDilec[group->Get_Dilec()].push_back(shape);
    everything.push_back(shape);
  }
  ASSERT_GE(byOddeleni.size(), 3u);
  ASSERT_GT(byDilec.size(), byOddeleni.size());
  const double forest = outlineLength(everything);
  double oddeleniOutlines = 0, dilecOutlines = 0;
  for (auto& [unit, parts] : byOddeleni) oddeleniOutlines += outlineLength(parts);
  for (auto& [unit, parts] : byDilec) dilecOutlines += outlineLength(parts);
  const double oddeleni = (oddeleniOutlines - forest) / 2;
  const double dilec = (dilecOutlines - forest) / 2 - oddeleni;
  ASSERT_GT(dilec, 1000);
  ASSERT_GT(oddeleni, 1000);

  // The copies before joining, on a tool run step by step.
  TCreateHRK* steps = newTool(0.01);
  for (const char* name : {"D", "O", "F"}) {
    auto* collection = new TPolyLineCollection;
    collection->SetName(name);
    steps->AddElement(collection);
  }
  steps->SetLin_Dilec(As<TEntity>(steps->FindElementName("D")));
  steps->SetLin_Oddeleni(As<TEntity>(steps->FindElementName("O")));
  steps->SetLin_Forest(As<TEntity>(steps->FindElementName("F")));
  steps->SelectDilec();
  steps->SelectOddeleni();
  steps->SelectForest();
  steps->CreateLinesCopy();
  int copies = 0;
  for (TEntity* rank : {steps->GetLin_Dilec(), steps->GetLin_Oddeleni(), steps->GetLin_Forest()})
    for (TElement* e : rank->Elements()) {
      ++copies;
      const HrkPoints p = hrkPointsOf(e);
      ASSERT_GE(p.size(), 2u);
      EXPECT_LE(p.front().first, p.back().first);
    }
  EXPECT_GT(copies, 100);
  DestroyElement(steps);

  TCreateHRK* tool = newTool(0.01);
  tool->DoIt();
  std::map<int, double> lengths;
  for (TElement* e : hrk->Elements()) {
    auto* f = As<TDiredLineElement>(e);
    ASSERT_NE(f, nullptr);
    lengths[f->FDruh] += hrkLength(hrkPointsOf(f));
    EXPECT_EQ(f->FPresnost, 1);
    EXPECT_EQ(f->FBarva, f->FDruh == 0 ? 9 : 13);
    EXPECT_EQ(f->FZnacka, f->FDruh == 0 ? 1 : f->FDruh);
  }
  EXPECT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[10602], dilec, 0.05);
  EXPECT_NEAR(lengths[10592], oddeleni, 0.05);
  EXPECT_NEAR(lengths[0], forest, 0.05);
  EXPECT_NEAR(forest, 2 * (1800.0 + 1200.0), 1e-6);
  // Joined: fewer lines than copies.
  EXPECT_LT(hrk->Count(), copies);

  // A second run adds nothing.
  const int count = hrk->Count();
  tool->DoIt();
  EXPECT_EQ(hrk->Count(), count);
  DestroyElement(tool);
}

} // namespace
} // namespace kuv
