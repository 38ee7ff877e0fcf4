// The selection of features by areas and by a rectangle: the rules' edge cases, and the areas
// filter against GEOS over random layers in general position.
#include "processing/areas/spatial_selection.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "network/tests/random_star.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

TGeometryElement* lineFeature(const Points& p) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : p) line->AddXY(x, y);
  // Works out the label point that the strict rule looks at; the comparison with GEOS reads it
  // back through GetX and GetY of the line.
  line->CalculateLabelProps();
  auto* feature = new TGeometryElement;
  feature->SetGeometry(line);
  return feature;
}

// The corners are given without repeating the first one at the end. The reference point is the
// caller's choice and is not derived from the corners; the strict rule goes by it.
TGeometryElement* areaFeature(const Points& p, double rx, double ry) {
  auto* area = new TAreaElement;
  for (auto [x, y] : p) area->AddXY(x, y);
  area->SetAbsRefX(rx);
  area->SetAbsRefY(ry);
  auto* feature = new TGeometryElement;
  feature->SetGeometry(area);
  return feature;
}

TGeometryElement* pointFeature(double x, double y) {
  auto* point = new TPointElement;
  point->SetMinX(x);
  point->SetMinY(y);
  auto* feature = new TGeometryElement;
  feature->SetGeometry(point);
  return feature;
}

class SpatialSelection : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    // The names are not decoration: the filter builds its comment from them, as "Filtrování In
    // podle Plochy" shows.
    input->SetName("In");
    areas->SetName("Plochy");
  }
  void TearDown() override {
    // The result lists features that belong to the input, so it goes before the input does.
    result.reset();
    input.reset();
    areas.reset();
    SetUserInterface(nullptr);
  }
  TGeometryElement* add(TGeometryElement* feature) {
    input->AddElement(feature);
    return feature;
  }
  // Runs the areas filter into `result`; the selected features.
  std::vector<TElement*> byAreas(bool strictly) {
    TSelectGeometryElementsByAreas filter;
    filter.SetInput(input.get());
    filter.SetAreas(areas.get());
    filter.SetOutput(result.get());
    filter.SetStrictlyInside(strictly);
    filter.DoIt();
    std::vector<TElement*> selected;
    for (int i = 0; i < result->Count(); ++i) selected.push_back(result->At(i));
    return selected;
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TGeometryElementCollection> input =
      std::make_unique<TGeometryElementCollection>();
  std::unique_ptr<TGeometryElementCollection> areas =
      std::make_unique<TGeometryElementCollection>();
  std::unique_ptr<TGeometryElementCollection> result =
      std::make_unique<TGeometryElementCollection>();
};

TEST_F(SpatialSelection, AreasFilterRules) {
  areas->AddElement(areaFeature({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5, 5));
  struct Case {
    const char* name;
    TGeometryElement* feature;
    // Loose is the expectation for a plain run, strict the one with StrictlyInside, which looks at
    // a single point of the feature: the label point of a line or the reference point of an area.
    bool loose, strict;
  };
  // The features enter the input while this table is built, so a single run of the filter sees all
  // of them and each case is then looked up by its pointer.
  const std::vector<Case> cases = {
      {"point inside", add(pointFeature(3, 3)), true, true},
      {"point outside", add(pointFeature(13, 3)), false, false},
      // No vertex and no segment midpoint inside: the relation sees nothing.
      {"crossing line", add(lineFeature({{-20, 5}, {12, 5}})), false, false},
      {"line with a vertex inside", add(lineFeature({{-20, 5}, {5, 5}})), true, false},
      // Two vertices inside, the label point (half the length) outside.
      {"label point outside", add(lineFeature({{5, 5}, {9, 5}, {9, -30}})), true, false},
      {"overlapping area", add(areaFeature({{8, 8}, {8, 20}, {20, 20}, {20, 8}}, 14, 14)), true,
       false},
      {"area around a reference point", add(areaFeature({{4, 4}, {4, 6}, {6, 6}, {6, 4}}, 5, 5)),
       true, true},
      {"area apart", add(areaFeature({{30, 30}, {30, 40}, {40, 40}, {40, 30}}, 35, 35)), false,
       false},
  };
  for (bool strict : {false, true}) {
    // The second pass selects from the same input, so emptying the result must leave the features
    // themselves alive.
    result->FreeAll();
    const std::vector<TElement*> selected = byAreas(strict);
    for (const Case& c : cases)
      EXPECT_EQ(std::count(selected.begin(), selected.end(), c.feature),
                strict ? c.strict : c.loose)
          << c.name << (strict ? " strictly" : "");
  }
  // A second run with the same Output adds the features again.
  const size_t once = result->Count();
  byAreas(true);
  // The last pass of the loop was the strict one, so the repeated strict run doubles it: the point
  // inside and the area around a reference point, 2 features, become 4 entries.
  EXPECT_EQ(static_cast<size_t>(result->Count()), 2 * once);
}

TEST_F(SpatialSelection, AreasFilterMessagesAndTrees) {
  TSelectGeometryElementsByAreas filter;
  filter.SetComment("F:");
  // Four runs give three messages: no input, an input that is not an entity, silence for an empty
  // entity, and missing areas once the input has something to filter.
  filter.DoIt();
  auto plain = std::make_unique<TElement>();
  filter.SetInput(plain.get());
  filter.DoIt();
  filter.SetInput(input.get()); // empty: nothing
  filter.DoIt();
  add(pointFeature(1, 1));
  filter.DoIt();
  ASSERT_EQ(ui.Shown.size(), 3u);
  EXPECT_EQ(ui.Shown[0].text, "F: Chybí Input!");
  EXPECT_EQ(ui.Shown[1].text, "F: Input není entita!");
  EXPECT_EQ(ui.Shown[2].text, "F:Chybí Plochy pro filtrování!");
  // None of the runs that stopped early made an output.
  EXPECT_EQ(filter.GetOutput(), nullptr);

  areas->AddElement(areaFeature({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5, 5));
  TSelectGeometryElementsByAreas named;
  named.SetInput(input.get());
  named.SetAreas(areas.get());
  // No output is set here, so the filter makes its own and keeps using it in the second run.
  named.DoIt();
  named.DoIt();
  EXPECT_EQ(named.GetComment(), "Filtrování In podle Plochy");
  int trees = 0;
  for (int i = 0; i < named.Count(); ++i) trees += named.At(i)->GetName() == "Filter QT";
  // Each run adds its own child of this name to the filter, and a later run does not replace the
  // earlier one.
  EXPECT_EQ(trees, 2);
  // The caller takes over the elements, hence the unique_ptr. The one point at (1, 1) is in there
  // twice, once for each run.
  std::unique_ptr<TElement> made(named.GetResultElements());
  EXPECT_EQ(As<TEntity>(made.get())->Count(), 2);
}

TEST_F(SpatialSelection, RectangleFilter) {
  TGeometryElement* left = add(pointFeature(0, 5));
  TGeometryElement* line = add(lineFeature({{2, 0}, {4, 8}}));
  TGeometryElement* far = add(pointFeature(50, 50));
  // A bare element has no extent to compare, so the filter has to pass over it in every case
  // below.
  input->AddElement(new TElement); // not a rectangle entity
  struct Case {
    double minX, minY, maxX, maxY;
    std::vector<TElement*> expected;
  };
  // The line is judged by its extent, x 2 to 4 and y 0 to 8. The third rectangle touches that
  // extent at x = 2, yet the line itself reaches y = 5 only at x = 3.25, outside the rectangle.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {}},
      {4, 0, 4, 1, {line}}, // zero width, touching the line's extent
      {-1, 5, 2, 5, {left, line}},
      {10, 10, 60, 60, {far}},
  };
  for (const Case& c : cases) {
    result->FreeAll();
    TSelectGeometryElementsByRect filter;
    filter.SetInput(input.get());
    filter.SetOutput(result.get());
    filter.SetMinX(c.minX);
    filter.SetMinY(c.minY);
    filter.SetMaxX(c.maxX);
    filter.SetMaxY(c.maxY);
    filter.DoIt();
    std::vector<TElement*> selected;
    for (int i = 0; i < result->Count(); ++i) selected.push_back(result->At(i));
    // Comparing vectors checks the order as well: the selection keeps the order in which the
    // features were added to the input.
    EXPECT_EQ(selected, c.expected) << c.minX << " " << c.minY << " " << c.maxX << " " << c.maxY;
  }
  // From an element's extent, twice into the same result.
  result->FreeAll();
  TSelectGeometryElementsByRect filter;
  filter.SetInput(input.get());
  filter.SetOutput(result.get());
  filter.SetRectElement(far);
  filter.DoIt();
  filter.DoIt();
  EXPECT_EQ(result->Count(), 2);
  // The extent of the element was written into the filter's own bounds.
  EXPECT_EQ(filter.GetMinX(), 50);
  // With a rectangle element set, the four bounds drop out of the numbered properties and Output
  // moves from number 5 to number 1.
  EXPECT_EQ(filter.NumberToPropertyName(1), "Output");
  TSelectGeometryElementsByRect plain;
  EXPECT_EQ(plain.NumberToPropertyName(1), "MinX");
  EXPECT_EQ(plain.NumberToPropertyName(5), "Output");
}

// Random points, lines and star-shaped areas against random star-shaped
// reference areas; each selection is worked out with GEOS by the filter's rule.
class SpatialSelectionOracle : public SpatialSelection {
protected:
  void SetUp() override {
    SpatialSelection::SetUp();
    ctx = GEOS_init_r();
  }
  void TearDown() override {
    // The geometries were made in this context and have to be destroyed before it is finished.
    for (GEOSGeometry* g : geosAreas) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
    SpatialSelection::TearDown();
  }
  // With close set, one more point is written and the index wraps round to the first: GEOS wants a
  // ring whose last point equals its first, while the area elements take the corners once.
  GEOSCoordSequence* seq(const Points& p, bool close) {
    const unsigned n = static_cast<unsigned>(p.size() + (close ? 1 : 0));
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, n, 2);
    for (unsigned i = 0; i < n; ++i)
      GEOSCoordSeq_setXY_r(ctx, s, i, p[i % p.size()].first, p[i % p.size()].second);
    return s;
  }
  // The ring takes over the sequence and the polygon takes over the ring, so the caller destroys
  // only the polygon.
  GEOSGeometry* polygon(const Points& p) {
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq(p, true)), nullptr,
                                    0);
  }
  bool inAny(double x, double y) {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(ctx, x, y);
    bool inside = false;
    // GEOSContains_r returns 2 on an error, so only 1 counts as inside. A point on the boundary is
    // not contained.
    for (GEOSGeometry* a : geosAreas) inside = inside || GEOSContains_r(ctx, a, point) == 1;
    GEOSGeom_destroy_r(ctx, point);
    return inside;
  }
  Points star(double size, double& cx, double& cy) {
    return test::RandomStar(random, {0, 200, 0.3 * size, size, 3, 8}, cx, cy);
  }

  GEOSContextHandle_t ctx = nullptr;
  // The fixed seed gives the same layers on each run, so a failure can be repeated. Adding or
  // reordering draws changes all the data after them.
  std::mt19937 random{112};
  std::vector<GEOSGeometry*> geosAreas;
};

TEST_F(SpatialSelectionOracle, AreasFilterIsTheRuleWorkedOutWithGeos) {
  for (int i = 0; i < 60; ++i) {
    double cx, cy;
    const Points p = star(15, cx, cy);
    areas->AddElement(areaFeature(p, cx, cy));
    // The same corners go to the filter as an area and to GEOS as a polygon; the fixture destroys
    // the polygons in TearDown.
    geosAreas.push_back(polygon(p));
  }
  std::uniform_real_distribution<double> c(0, 200), step(-12, 12);
  struct Expected {
    TElement* feature;
    bool loose, strict;
  };
  std::vector<Expected> expected;
  for (int i = 0; i < 600; ++i) {
    const int kind = i % 3;
    if (kind == 0) {
      const double x = c(random), y = c(random);
      const bool in = inAny(x, y);
      expected.push_back({add(pointFeature(x, y)), in, in});
    } else if (kind == 1) {
      // A walk of 4 vertices, each at most 12 from the last in x and in y, so that lines are short
      // enough to fall inside some areas and outside others.
      Points p{{c(random), c(random)}};
      for (int k = 0; k < 3; ++k)
        p.emplace_back(p.back().first + step(random), p.back().second + step(random));
      TGeometryElement* feature = add(lineFeature(p));
      bool loose = false;
      // The loose rule for lines: each vertex, then the midpoint of the segment after it. A line
      // that merely cuts through an area between these points is expected to be left out.
      for (size_t k = 0; k < p.size() && !loose; ++k) {
        loose = inAny(p[k].first, p[k].second);
        if (!loose && k + 1 < p.size())
          loose = inAny((p[k].first + p[k + 1].first) / 2, (p[k].second + p[k + 1].second) / 2);
      }
      TGeometry* line = feature->GetGeometry();
      expected.push_back({feature, loose, inAny(line->GetX(), line->GetY())});
    } else {
      double cx, cy;
      const Points p = star(6, cx, cy);
      GEOSGeometry* g = polygon(p);
      bool loose = false;
      for (GEOSGeometry* a : geosAreas) {
        // Interiors intersect.
        char* matrix = GEOSRelate_r(ctx, g, a);
        // The first character of the matrix is for interior against interior and is 'F' when they
        // share nothing, so areas that only touch along an edge do not count.
        loose = loose || matrix[0] != 'F';
        GEOSFree_r(ctx, matrix);
      }
      GEOSGeom_destroy_r(ctx, g);
      expected.push_back({add(areaFeature(p, cx, cy)), loose, inAny(cx, cy)});
    }
  }
  for (bool strict : {false, true}) {
    result->FreeAll();
    const std::vector<TElement*> selected = byAreas(strict);
    const std::set<TElement*> chosen(selected.begin(), selected.end());
    // A feature can lie in several overlapping areas and must still be selected once.
    EXPECT_EQ(chosen.size(), selected.size());
    int count = 0;
    for (const Expected& e : expected) {
      const bool want = strict ? e.strict : e.loose;
      count += want;
      EXPECT_EQ(chosen.count(e.feature) == 1, want) << (strict ? "strict " : "") << e.feature;
    }
    EXPECT_EQ(static_cast<int>(selected.size()), count);
    // Out of 600 features, a selection of nearly none or nearly all would make the comparison say
    // little, so both ends are ruled out.
    EXPECT_GT(count, 20);
    EXPECT_LT(count, 580);
  }
}

} // namespace
} // namespace kuv
