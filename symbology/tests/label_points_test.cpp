// The label point placer: the widest run of the middle row, holes, areas of polylines, the
// parts of multi-part areas, the ray fallback and its report, and areas built from lines.
#include "symbology/label_points.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/messages.h"
#include "model/tests/tool_test_support.h"
#include "script/tests/pex_script_driver.h"
#include "symbology/edge_table.h"
#include "symbology/register_classes.h"

#include <functional>
#include <string>
#include <vector>

namespace kuv::test {
namespace {

using Points = std::initializer_list<std::pair<double, double>>;

class LabelPointsTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterSymbologyClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  }
  // Places the label point of the area with a fresh placer; only the
  // reference point changes, the area stays where it is.
  static void Place(TAreaElement* area) {
    TDoubleRect before, after;
    area->GetExtent(before.MinX, before.MinY, before.MaxX, before.MaxY);
    const double firstX = area->GetX(0), firstY = area->GetY(0);
    auto* placer = new TAreaPointPlacer;
    placer->SetArea(area);
    placer->DoIt();
    EXPECT_EQ(placer->GetOutput(), area);
    EXPECT_EQ(placer->GetPolygonList()->Count(), 0); // the rings are freed after every run
    delete placer;
    area->GetExtent(after.MinX, after.MinY, after.MaxX, after.MaxY);
    EXPECT_EQ(after.MinX, before.MinX);
    EXPECT_EQ(after.MinY, before.MinY);
    EXPECT_EQ(after.MaxX, before.MaxX);
    EXPECT_EQ(after.MaxY, before.MaxY);
    EXPECT_EQ(area->GetX(0), firstX);
    EXPECT_EQ(area->GetY(0), firstY);
  }
};

TAreaElement* withHole(TAreaElement* area, Points hole) {
  area->AddHole(makePoly<TAreaElement>(hole));
  return area;
}

// The plain area of polylines: the U of the next cases, its outline in two pieces.
TAreaElement* polylineU() {
  auto* area = new TPolyLineAreaElement;
  area->AddPolyLine(makePoly({{0, 0}, {100, 0}, {100, 100}, {70, 100}}), true);
  area->AddPolyLine(makePoly({{0, 100}, {40, 100}, {40, 30}, {70, 30}, {70, 100}}), false);
  return area;
}

// Where the label goes: on the middle row of the raster (within a pixel of
// the rectangle's half height unless said otherwise), in the middle of the
// widest run there.
TEST_F(LabelPointsTest, LabelGoesToTheMiddleOfTheWidestRunOfTheMiddleRow) {
  const struct Case {
    const char* name;
    std::function<TAreaElement*()> make;
    double x, y;
  } cases[] = {
      {"convex triangle: half of the width at half height",
       [] {
         return makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 0}});
       },
       25, 50},
      {"U, the left arm wider",
       [] {
         return makePoly<TAreaElement>(
             {{0, 0}, {0, 100}, {40, 100}, {40, 30}, {70, 30}, {70, 100}, {100, 100}, {100, 0}});
       },
       20, 50},
      {"U, the right arm wider",
       [] {
         return makePoly<TAreaElement>(
             {{0, 0}, {0, 100}, {30, 100}, {30, 30}, {60, 30}, {60, 100}, {100, 100}, {100, 0}});
       },
       80, 50},
      {"U, equal arms: the left one",
       [] {
         return makePoly<TAreaElement>(
             {{0, 0}, {0, 100}, {35, 100}, {35, 30}, {65, 30}, {65, 100}, {100, 100}, {100, 0}});
       },
       17.5, 50},
      {"hole on the middle row: the wider part beside it",
       [] {
         return withHole(makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
                         {{20, 40}, {20, 60}, {40, 60}, {40, 40}});
       },
       70, 50},
      {"ring: never the hole",
       [] {
         return withHole(makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
                         {{30, 30}, {30, 70}, {70, 70}, {70, 30}});
       },
       15, 50},
      {"area of polylines", polylineU, 20, 50},
      {"hole of polylines",
       [] {
         auto* area = makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
         auto* hole = new TPolyLineAreaElement;
         hole->AddPolyLine(makePoly({{20, 40}, {20, 60}, {40, 60}}), true);
         hole->AddPolyLine(makePoly({{20, 40}, {40, 40}, {40, 60}}), false);
         area->AddHole(hole);
         return area;
       },
       70, 50},
      {"hole smaller than a pixel where the run's middle falls: a finer raster leaves it",
       [] {
         return withHole(makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
                         {{49.95, 49.95}, {49.95, 50.05}, {50.05, 50.05}, {50.05, 49.95}});
       },
       25, 50},
      {"thinner than a pixel of the finest raster: the rays find it",
       [] {
         return makePoly<TAreaElement>({{0, 0}, {100, 100}, {100, 100.000001}});
       },
       50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delivered().clear();
    TAreaElement* area = c.make();
    Place(area);
    EXPECT_NEAR(area->GetAbsRefX(), c.x, 0.4);
    EXPECT_NEAR(area->GetAbsRefY(), c.y, 0.4);
    EXPECT_TRUE(area->XYIsInside(area->GetAbsRefX(), area->GetAbsRefY()));
    ProcessMessages();
    EXPECT_TRUE(DeliveredTexts(tm_AddToProtocol).empty());
    delete area;
  }
}

// A chain of lines, and an area with chains as holes, get the very point their plain copy
// gets: the placer reads the chains' vertices for the raster and for the inside test of every
// attempt, the finer ones included when a hole catches the first point.
TEST_F(LabelPointsTest, ChainsOfLinesArePlacedAsTheirPlainCopies) {
  auto chainSquare = [](double x0, double y0, double x1, double y1) {
    auto* chain = new TPolyLineAreaElement;
    chain->AddPolyLine(makePoly({{x0, y0}, {x0, y1}, {x1, y1}}), true);
    chain->AddPolyLine(makePoly({{x0, y0}, {x1, y0}, {x1, y1}}), false);
    return chain;
  };
  auto plainRing = [](TAreaElement* ring) -> TAreaElement* {
    if (auto* chain = As<TPolyLineAreaElement>(ring)) return chain->CreateAreaElementNoHole();
    auto* copy = new TAreaElement;
    for (int i = 0; i < ring->GetCoordsCount(); ++i) copy->AddXY(ring->GetX(i), ring->GetY(i));
    return copy;
  };
  const struct Case {
    const char* name;
    std::function<TAreaElement*()> make;
  } cases[] = {
      {"U of two chains", polylineU},
      {"chain with a chain hole where the first run's middle falls",
       [&] {
         TAreaElement* area = chainSquare(0, 0, 100, 100);
         area->AddHole(chainSquare(49.95, 49.95, 50.05, 50.05));
         return area;
       }},
      {"plain area with a chain hole on the middle row",
       [&] {
         auto* area = makePoly<TAreaElement>({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
         area->AddHole(chainSquare(20, 40, 40, 60));
         return area;
       }},
      {"chain with a plain hole",
       [&] {
         return withHole(chainSquare(0, 0, 100, 100), {{30, 30}, {30, 70}, {70, 70}, {70, 30}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAreaElement* area = c.make();
    TAreaElement* plain = plainRing(area);
    if (TRectEntity* holes = area->GetHoles())
      for (int i = 0; i < holes->Count(); ++i)
        plain->AddHole(plainRing(As<TAreaElement>(holes->At(i))));
    Place(area);
    Place(plain);
    EXPECT_EQ(area->GetAbsRefX(), plain->GetAbsRefX());
    EXPECT_EQ(area->GetAbsRefY(), plain->GetAbsRefY());
    EXPECT_TRUE(area->XYIsInside(area->GetAbsRefX(), area->GetAbsRefY()));
    delete plain;
    delete area;
  }
}

// One scan line computed alone gives the spans that the walk from the top
// row down to it gives, on every row, in single and in double precision.
TEST(EdgeTable, ScanLineAloneGivesTheSpansOfTheWalk) {
  using Spans = std::vector<std::pair<int32_t, int32_t>>;
  const std::vector<std::vector<int32_t>> rings = {
      // a U with a vertex where the outline runs on and two where it turns back
      {0, 0, 0, 100, 40, 100, 40, 30, 70, 30, 70, 100, 100, 100, 100, 50, 100, 0},
      // a star of steep and shallow edges
      {50, 0, 61, 38, 100, 41, 69, 63, 79, 100, 50, 78, 21, 100, 31, 63, 0, 41, 39, 38},
      // a square ring round a hole
      {0, 0, 0, 90, 90, 90, 90, 0},
      {30, 30, 60, 30, 60, 60, 30, 60},
  };
  const struct Case {
    const char* name;
    std::vector<int> rings;
  } cases[] = {{"U", {0}}, {"star", {1}}, {"ring", {2, 3}}};
  for (const Case& c : cases)
    for (bool single : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (single ? " single" : " double"));
      std::vector<int32_t> coords, lengths;
      for (int r : c.rings) {
        coords.insert(coords.end(), rings[r].begin(), rings[r].end());
        lengths.push_back(static_cast<int32_t>(rings[r].size() / 2));
      }
      const int32_t count = static_cast<int32_t>(lengths.size());
      THranice walked(coords.data(), lengths.data(), count, false, single);
      THranice alone;
      for (int32_t y = walked.Prvni(); y >= walked.Konec(); --y) {
        SCOPED_TRACE(y);
        Spans byWalk, byLine;
        walked.Okno(y);
        walked.Useky([&](int32_t s, int32_t e) { byWalk.push_back({s, e}); });
        walked.Posun();
        alone.Sestav(coords.data(), lengths.data(), count, false, single);
        alone.UsekyRadku(y, [&](int32_t s, int32_t e) { byLine.push_back({s, e}); });
        EXPECT_EQ(byLine, byWalk);
        EXPECT_FALSE(byWalk.empty());
      }
    }
}

// The point of a raster is the middle of the widest span of the middle row
// that the table walked from its top row down to that row gives, on rings
// with horizontal edges, vertices where the outline runs on or turns back,
// repeated points and holes.
TEST(AnalArea, FindCentroidGivesTheWidestSpanOfTheWalkedMiddleRow) {
  uint64_t seed = 20261215;
  auto next = [&](int32_t limit) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((seed >> 33) % static_cast<uint64_t>(limit));
  };
  const struct Case {
    const char* name;
    int rings, vertices, side;
  } cases[] = {
      {"star", 1, 8, 500},
      {"many vertices", 1, 40, 500},
      {"coarse rows", 1, 12, 12},
      {"with holes", 3, 6, 500},
      {"beyond row 10000", 1, 8, 20000},
      // Rings of a few points on a few rows: some lie on one row and have no edges.
      {"flat rings", 3, 3, 3},
  };
  for (const Case& c : cases)
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(round));
      std::vector<int32_t> coords, lengths;
      auto* list = new TPolygonList;
      for (int r = 0; r < c.rings; ++r) {
        const int32_t count = c.vertices;
        auto* points = static_cast<TBodL*>(std::malloc(sizeof(TBodL) * count));
        for (int32_t k = 0; k < count; ++k) {
          // Every fourth point keeps the row of the one before: horizontal edges and runs.
          const int32_t y = k > 0 && next(4) == 0 ? points[k - 1].Y : next(c.side);
          points[k] = {next(c.side), y};
          coords.push_back(points[k].X);
          coords.push_back(points[k].Y);
        }
        lengths.push_back(count);
        auto* ring = new TIntegerPolygon;
        ring->SetBuffer(points, static_cast<int32_t>(sizeof(TBodL)) * count, count);
        list->AddElement(ring);
      }
      THranice walked(coords.data(), lengths.data(), static_cast<int32_t>(lengths.size()), false,
                      true);
      TPoint expected{0, 0};
      if (!walked.Empty()) {
        const int32_t lowest = std::min(10000, walked.Konec());
        const int32_t middle = lowest + (walked.Prvni() - lowest) / 2;
        bool found = false;
        int32_t left = 0, right = 0;
        for (int32_t y = walked.Prvni(); y >= middle; --y) {
          walked.Okno(y);
          if (y > middle) {
            walked.Posun();
            continue;
          }
          walked.Useky([&](int32_t s, int32_t e) {
            if (!found || e - s > right - left) {
              found = true;
              left = s;
              right = e;
            }
          });
        }
        expected = {found ? left + (right - left) / 2 : 0, middle};
      }
      auto* anal = new TAnalArea;
      EXPECT_EQ(anal->FindCentroid(list), expected);
      delete anal;
      delete list;
    }
}

// An outline that runs round twice holds no point (every point is crossed an
// even number of times): no raster finds one, the ray's two nearest
// crossings lie on the left side, and the point found there is reported.
TEST_F(LabelPointsTest, RayFallbackReportsAPointOutsideAndKeepsIt) {
  auto* area = makePoly<TAreaElement>(
      {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}});
  Place(area);
  EXPECT_EQ(area->GetAbsRefX(), 0);
  EXPECT_EQ(area->GetAbsRefY(), 5);
  ProcessMessages();
  EXPECT_EQ(DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{"Chyba umístění pop.bodu u plochy \r\n0 ; 5"});
  delete area;
}

// A multi-part area handed to the placer itself has no vertices of its own,
// so no raster finds a point; the rays go through its parts. A ray at half
// height between the parts meets nothing, and the point moves to 30 % of the
// height, into a part the ray there meets, or stays at the left edge there.
TEST_F(LabelPointsTest, RaysBetweenThePartsTryThirtyPercentOfTheHeight) {
  const struct Case {
    const char* name;
    Points lower;
    double x;
  } cases[] = {
      {"the lower part reaches 30 %", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5},
      {"nothing at 30 %: the left edge", {{0, 0}, {0, 2}, {10, 2}, {10, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delivered().clear();
    auto* multi = new TMultiAreaElement;
    multi->AddAndUpdateRect(makePoly<TAreaElement>(c.lower));
    multi->AddAndUpdateRect(makePoly<TAreaElement>({{20, 20}, {20, 30}, {30, 30}, {30, 20}}));
    Place(multi);
    EXPECT_EQ(multi->GetAbsRefX(), c.x);
    EXPECT_NEAR(multi->GetAbsRefY(), 9, 1e-9);
    ProcessMessages();
    EXPECT_TRUE(DeliveredTexts(tm_AddToProtocol).empty());
    delete multi;
  }
}

// The multi placer places every area of a tree, the parts of a multi-part
// area among them, but not the multi-part area itself.
TEST_F(LabelPointsTest, MultiPlacerPlacesThePartsNotTheMultiPartArea) {
  auto* tree = new TAreaString;
  auto* multi = new TMultiAreaElement;
  auto* first = makePoly<TAreaElement>(
      {{0, 0}, {0, 100}, {40, 100}, {40, 30}, {70, 30}, {70, 100}, {100, 100}, {100, 0}});
  auto* second = withHole(makePoly<TAreaElement>({{200, 0}, {200, 100}, {300, 100}, {300, 0}}),
                          {{220, 40}, {220, 60}, {240, 60}, {240, 40}});
  multi->AddAndUpdateRect(first);
  multi->AddAndUpdateRect(second);
  multi->GetRefCoords()->SetX(0.5);
  multi->GetRefCoords()->SetY(0.5);
  tree->AddAndUpdateRect(multi);
  TAreaElement* lines = polylineU();
  tree->AddAndUpdateRect(lines);

  auto* placer = new TMultiAreaPointPlacer;
  placer->SetInput(tree);
  placer->DoIt();
  EXPECT_EQ(placer->GetProcessAreaCount(), 3);
  EXPECT_EQ(placer->GetPointPlacer(), nullptr);
  delete placer;

  EXPECT_NEAR(first->GetAbsRefX(), 20, 0.4);
  EXPECT_NEAR(second->GetAbsRefX(), 270, 0.4);
  EXPECT_NEAR(lines->GetAbsRefX(), 20, 0.4);
  for (TAreaElement* area : {first, second, lines}) EXPECT_NEAR(area->GetAbsRefY(), 50, 0.4);
  EXPECT_EQ(multi->GetAbsRefX(), 150); // the multi-part area keeps its own point
  EXPECT_EQ(multi->GetAbsRefY(), 50);
  delete tree;
}

TEST_F(LabelPointsTest, MultiPlacerWithoutAnEntityDoesNothing) {
  auto* placer = new TMultiAreaPointPlacer;
  placer->SetProcessAreaCount(7);
  auto* point = new T2DCoordinate(1, 2);
  placer->SetInput(point);
  placer->DoIt();
  EXPECT_EQ(placer->GetProcessAreaCount(), 7);
  delete point;
  delete placer;
}

// The analysis device keeps a square page of at least 500 pixels at 200 dpi.
TEST_F(LabelPointsTest, AnalysisDevicePageIsSquareAndAtLeast500Pixels) {
  for (auto [asked, side] : {std::pair{0, 500}, {499, 500}, {1000, 1000}, {10000, 10000}}) {
    auto* device = new TAnalDevice;
    device->Set_PageSize(asked);
    device->SetupPage(device);
    EXPECT_EQ(device->Get_PageSize(), side);
    EXPECT_EQ(device->GetPage()->GetRect(), (TRect{0, 0, side, side}));
    EXPECT_EQ(device->GetPage()->GetClipRegion(), (TRect{0, 0, side, side}));
    EXPECT_DOUBLE_EQ(device->GetPage()->GetHRes(), 200 / 0.0254);
    EXPECT_DOUBLE_EQ(device->GetPage()->GetVRes(), 200 / 0.0254);
    delete device;
  }
}

// Setting a device, polygon list or analysis area frees the one held.
TEST_F(LabelPointsTest, PlacerPartsAreReplacedAndTheOldOnesFreed) {
  auto* placer = new TAreaPointPlacer;
  TAnalDevice* first = placer->GetDevice();
  EXPECT_EQ(placer->GetDevice(), first);
  TElementRef<TAnalDevice> old = first;
  auto* second = new TAnalDevice;
  placer->SetDevice(second);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(placer->GetDevice(), second);
  TElementRef<TPolygonList> list = placer->GetPolygonList();
  placer->SetPolygonList(new TPolygonList);
  EXPECT_EQ(list.Get(), nullptr);
  TElementRef<TAnalArea> anal = placer->GetAnalArea();
  placer->SetAnalArea(new TAnalArea);
  EXPECT_EQ(anal.Get(), nullptr);
  delete placer;
}

// Areas built from lines by the topology tools get the placer's label point:
// the L below has the middle of its rectangle outside.
TEST_F(LabelPointsTest, AreasBuiltFromLinesGetTheirLabelPointInside) {
  SetWorld(world);
  auto* layer = new TPolyLineString;
  auto line = [&](Points points) { layer->AddAndUpdateRect(makePoly(points)); };
  line({{0, 0}, {100, 0}, {100, 30}});
  line({{100, 30}, {30, 30}, {30, 100}});
  line({{30, 100}, {0, 100}, {0, 0}});
  auto* tool = new TCreateAreasFromLinesTool;
  tool->SetInput(layer);
  tool->DoIt();
  auto* areas = As<TEntity>(tool->GetOutput());
  delete tool;
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->Count(), 1);
  auto* area = As<TAreaElement>(areas->At(0));
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(area->GetAbsRefX(), 15, 0.4);
  EXPECT_NEAR(area->GetAbsRefY(), 50, 0.4);
  EXPECT_TRUE(area->XYIsInside(area->GetAbsRefX(), area->GetAbsRefY()));
  delete areas;
  delete layer;
  SetWorld(nullptr);
}

// A script places the label points of its areas and reads them back.
TEST(LabelPointsScript, MultiPlacerRunByAScriptPlacesItsAreas) {
  CheckPexScript(std::filesystem::path(KUV_TEST_DATA) / "scripts", "label_points");
}

} // namespace
} // namespace kuv::test
