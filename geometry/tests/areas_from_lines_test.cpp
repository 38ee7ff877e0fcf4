// Tests of areas from lines: cleaning, faces, islands as holes, label placing, and the hole
// assignment through the area tree.
#include "geometry/areas_from_lines.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/line_joining.h"
#include "geometry/quad_tree.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_tools.h"
#include "model/worlds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kuv::test {
namespace {

using Points = std::vector<std::pair<double, double>>;

class AreasFromLinesTest : public WorldGeometryTest {
public:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    layer = new TPolyLineString;
  }
  void TearDown() override {
    delete areas;
    delete layer;
    WorldGeometryTest::TearDown();
  }

  void Line(Points points) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    layer->AddAndUpdateRect(line);
  }
  void Square(double x, double y, double s) {
    Line({{x, y}, {x, y + s}});
    Line({{x, y + s}, {x + s, y + s}});
    Line({{x + s, y + s}, {x + s, y}});
    Line({{x + s, y}, {x, y}});
  }

  // Runs the whole tool; the areas of the output list, ascending.
  std::vector<double> Build() {
    auto* tool = new TCreateAreasFromLinesTool;
    tool->SetInput(layer);
    tool->DoIt();
    areas = As<TEntity>(tool->GetOutput());
    delete tool;
    std::vector<double> result;
    if (!areas) return result;
    for (TElement* e : areas->Elements())
      result.push_back(static_cast<TAreaElement*>(e)->GetArea());
    std::sort(result.begin(), result.end());
    return result;
  }
  // The areas that TAreasFromClearLines builds from the clean lines, ascending.
  static std::vector<double> BuildFromClean(TEntity* lines) {
    auto* build = new TAreasFromClearLines;
    build->SetInput(lines);
    build->DoIt();
    auto* built = As<TEntity>(build->GetOutput());
    delete build;
    std::vector<double> result;
    if (built)
      for (TElement* e : built->Elements())
        result.push_back(static_cast<TAreaElement*>(e)->GetArea());
    delete built;
    std::sort(result.begin(), result.end());
    return result;
  }
  int HoleCount() const {
    int holes = 0;
    for (TElement* e : areas->Elements())
      if (TRectEntity* h = static_cast<TAreaElement*>(e)->GetHoles()) holes += h->Count();
    return holes;
  }

  TPolyLineString* layer = nullptr;
  TEntity* areas = nullptr;
};

TEST_F(AreasFromLinesTest, LayersGiveTheirFacesWithIslandsAsHoles) {
  struct Case {
    const char* name;
    void (*build)(AreasFromLinesTest&);
    std::vector<double> areas;
    int holes;
  } cases[] = {
      {"island",
       [](AreasFromLinesTest& t) {
         t.Square(0, 0, 100);
         t.Square(40, 40, 10);
       },
       {100, 9900},
       1},
      {"two squares",
       [](AreasFromLinesTest& t) {
         t.Square(0, 0, 10);
         t.Square(20, 0, 10);
       },
       {100, 100},
       0},
      {"all dangling",
       [](AreasFromLinesTest& t) {
         t.Line({{0, 0}, {10, 0}});
         t.Line({{10, 0}, {10, 10}});
         t.Line({{20, 0}, {30, 5}});
       },
       {},
       0},
      {"2 x 2 block",
       [](AreasFromLinesTest& t) {
         t.Line({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
         t.Line({{10, -1}, {10, 21}});
         t.Line({{-1, 10}, {21, 10}});
       },
       {100, 100, 100, 100},
       0},
      {"spur forked inside a square",
       [](AreasFromLinesTest& t) {
         t.Square(0, 0, 10);
         t.Line({{0, 5}, {4, 5}});
         t.Line({{4, 5}, {6, 7}});
         t.Line({{4, 5}, {6, 3}});
       },
       {100},
       0},
  };
  for (const Case& c : cases) {
    layer->FreeAll();
    delete areas;
    areas = nullptr;
    c.build(*this);
    std::vector<double> built = Build();
    ASSERT_NE(areas, nullptr) << c.name;
    ASSERT_EQ(built.size(), c.areas.size()) << c.name;
    for (size_t i = 0; i < built.size(); ++i) EXPECT_NEAR(built[i], c.areas[i], 1e-6) << c.name;
    EXPECT_EQ(HoleCount(), c.holes) << c.name;
    for (TElement* e : areas->Elements())
      EXPECT_EQ(static_cast<TAreaElement*>(e)->GetFixedArea(), 0) << c.name;
  }
}

// Squares apart, each with an island: the list keeps its faces ascending by their whole area, the
// islands' rings taken out of it and held by the faces around them only.
TEST_F(AreasFromLinesTest, HolesLeaveTheListWhichKeepsItsOrder) {
  Square(0, 0, 30);
  Square(10, 10, 3);
  Square(100, 0, 20);
  Square(105, 5, 2);
  Square(200, 0, 40);
  Square(210, 10, 4);
  Build();
  ASSERT_NE(areas, nullptr);
  std::vector<double> listed;
  std::vector<TAreaElement*> holes;
  for (TElement* e : areas->Elements()) {
    auto* area = As<TAreaElement>(e);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->GetIsHole());
    EXPECT_TRUE(area->IsMyOwner(areas));
    listed.push_back(area->GetArea());
    if (TRectEntity* own = area->GetHoles())
      for (TElement* h : own->Elements()) holes.push_back(static_cast<TAreaElement*>(h));
  }
  const std::vector<double> expected = {4, 9, 16, 396, 891, 1584};
  ASSERT_EQ(listed.size(), expected.size());
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_NEAR(listed[i], expected[i], 1e-6) << i;
  ASSERT_EQ(holes.size(), 3u);
  for (TAreaElement* hole : holes) EXPECT_FALSE(hole->IsMyOwner(areas));
}

// A line that ends on the body of another, away from its vertices: the other is cut there.
// The lines are held bare or as the geometries of features, in a layer or in a plain list
// (which takes in no pieces), and are cleaned and built by the whole tool or by its two steps.
TEST_F(AreasFromLinesTest, LinesEndingOnTheBodyOfOthersGiveTheirFacesHoweverHeld) {
  struct Case {
    const char* name;
    std::vector<Points> lines;
  } cases[] = {
      {"ring halved by a line ending on two of its sides",
       {{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}, {{10, 0}, {10, 10}}}},
      {"the same, the halving line first",
       {{{10, 0}, {10, 10}}, {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}}},
      {"T closed by a bow",
       {{{0, 0}, {20, 0}}, {{10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {20, 10}, {20, 0}}}},
      {"T closed by a bow, the stem first",
       {{{10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {20, 10}, {20, 0}}, {{0, 0}, {20, 0}}}},
  };
  // A plain list takes in no pieces, so no faces are asked of it: the pieces of the lines it
  // alone holds are not kept, those of features that a layer holds as well go to the layer.
  struct Holder {
    const char* name;
    TRectEntity* (*list)();
    TGeometryElement* (*feature)(); // nil: the line is held bare
    bool alsoInLayer;
    bool faces;
  } holders[] = {
      {"geometries in a layer", []() -> TRectEntity* { return new TPolyLineString; },
       []() -> TGeometryElement* { return nullptr; }, false, true},
      {"features in a layer", []() -> TRectEntity* { return new TPolyLineCollection; },
       [] { return new TGeometryElement; }, false, true},
      {"attributed features in a layer", []() -> TRectEntity* { return new TPolyLineCollection; },
       []() -> TGeometryElement* { return new TPropertyGeometryElement; }, false, true},
      {"features in a plain list and a layer", [] { return new TRectEntity; },
       [] { return new TGeometryElement; }, true, false},
      {"features in a plain list alone", [] { return new TRectEntity; },
       [] { return new TGeometryElement; }, false, false},
      {"geometries in a plain list alone", [] { return new TRectEntity; },
       []() -> TGeometryElement* { return nullptr; }, false, false},
  };
  for (bool inSteps : {false, true})
    for (const Holder& holder : holders)
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(holder.name) + (inSteps ? ", in steps: " : ": ") + c.name);
        TRectEntity* lines = holder.list();
        TPolyLineCollection layer;
        for (const Points& points : c.lines) {
          auto* line = new TPolyLineElement;
          for (auto [x, y] : points) line->AddXY(x, y);
          line->RecalculateRect();
          if (TGeometryElement* feature = holder.feature()) {
            feature->SetGeometry(line);
            lines->AddAndUpdateRect(feature);
            if (holder.alsoInLayer) layer.AddAndUpdateRect(feature);
          } else {
            lines->AddAndUpdateRect(line);
          }
        }
        std::vector<double> faces;
        if (inSteps) {
          auto* clear = new TClearLines;
          clear->SetInput(lines);
          clear->DoIt();
          delete clear;
          faces = BuildFromClean(lines);
        } else {
          auto* tool = new TCreateAreasFromLinesTool;
          tool->SetInput(lines);
          tool->DoIt();
          auto* built = As<TEntity>(tool->GetOutput());
          delete tool;
          if (built)
            for (TElement* e : built->Elements())
              faces.push_back(static_cast<TAreaElement*>(e)->GetArea());
          delete built;
          std::sort(faces.begin(), faces.end());
        }
        if (holder.faces) {
          EXPECT_EQ(faces, std::vector<double>({100, 100}));
        }
        if (holder.alsoInLayer) {
          // The plain list took in no pieces, the layer took a feature for every piece: the
          // cleaned layer gives the faces without another cleaning.
          for (TElement* e : layer.Elements())
            EXPECT_NE(static_cast<TGeometryElement*>(e)->GetGeometry(), nullptr);
          EXPECT_EQ(BuildFromClean(&layer), std::vector<double>({100, 100}));
        }
        delete lines;
      }
}

TEST_F(AreasFromLinesTest, CleaningSnapsWithinOneCentimetreWhenGivenZero) {
  auto* clear = new TClearLines;
  clear->SetSnapDistance(0);
  EXPECT_EQ(clear->GetSnapDistance(), 0.01);
  EXPECT_TRUE(clear->GetSelfTest());
  // A square whose corners miss by 5 mm.
  Line({{0, 0}, {0, 10}});
  Line({{0.005, 10}, {10, 10}});
  Line({{10, 10.005}, {10, 0}});
  Line({{10, 0.005}, {0.005, 0}});
  clear->SetInput(layer);
  clear->DoIt();
  EXPECT_EQ(clear->GetOutput(), layer);
  delete clear;
  auto* build = new TAreasFromClearLines;
  build->SetInput(layer);
  build->DoIt();
  areas = As<TEntity>(build->GetOutput());
  delete build;
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->Count(), 1);
  EXPECT_NEAR(static_cast<TAreaElement*>(areas->At(0))->GetArea(), 100, 0.2);
}

// Records what the label placer is asked.
class RecordingPlacer : public TAreaLabelPlacer {
public:
  void PlaceLabelPoint(TAreaElement* area) override { faces.push_back(area); }
  void PlaceLabelPoints(TEntity* list) override { lists.push_back(list); }
  std::vector<TAreaElement*> faces;
  std::vector<TEntity*> lists;
};

TEST_F(AreasFromLinesTest, PlacerIsAskedForEveryFaceAndOnceForTheList) {
  RecordingPlacer placer;
  SetAreaLabelPlacer(&placer);
  Square(0, 0, 100);
  Square(40, 40, 10);
  Line({{0, 50}, {40, 50}});
  std::vector<double> built = Build();
  SetAreaLabelPlacer(nullptr);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(placer.faces.size(), 2u);
  ASSERT_EQ(placer.lists.size(), 1u);
  EXPECT_EQ(placer.lists[0], areas);
}

TEST_F(AreasFromLinesTest, TreeAssignsEachHoleToTheSmallestAreaAround) {
  auto* tree = new TRectEntityQTree;
  tree->SetForRectangle(0, 0, 100, 100);
  auto ring = [&](Points points, double fixed, bool hole) {
    auto* area = new TAreaElement;
    for (auto [x, y] : points) area->AddXY(x, y);
    area->SetFixedArea(fixed);
    area->SetIsHole(hole);
    tree->Add(area);
    return area;
  };
  TAreaElement* big = ring({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 10000, false);
  TAreaElement* middle = ring({{10, 10}, {10, 60}, {60, 60}, {60, 10}}, 2500, false);
  TAreaElement* hole = ring({{20, 20}, {20, 30}, {30, 30}, {30, 20}}, 100, true);
  auto* maker = new TSubAreaMakerInQTree;
  maker->SetInput(tree);
  maker->DoIt();
  delete maker;
  EXPECT_EQ(hole->GetHoleOwnerArea(), middle);
  EXPECT_EQ(big->GetHoles(), nullptr);
  delete tree;
}

} // namespace
} // namespace kuv::test
