// The geometric checks on small layers: the failing vertices of a thin triangle, segment lengths
// against an allowed or a forbidden range, the label point of an area, points near points, DireD
// points on the lines of their map, lines running onto lines, and the check's own trees, which go
// with the check and never hand out a geometry whose feature is gone.
#include "processing/checks/geometric_checks.h"

#include "drawing/interpret.h"
#include "exchange/dired_elements.h"
#include "geometry/features.h"
#include "geometry/line_segments.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "platform/number_text.h"
#include "processing/checks/geometric_checks_near.h"
#include "processing/register_classes.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// The angle check, with the error number at each failure it records.
class GeomChecksRecordingAngles : public TCheckPolyAngle {
public:
  TErrorGeometryElement* CreateErrorElement() override {
    numbers.push_back(GetError());
    return TCheckPolyAngle::CreateErrorElement();
  }
  std::vector<int32_t> numbers;
};

class GeomChecks : public test::GeometryTest {
protected:
  void SetUp() override {
    test::GeometryTest::SetUp();
    RegisterProcessingClasses();
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) DestroyElement(*it);
    test::GeometryTest::TearDown();
  }
  template <class T> T* keep(T* e) {
    made.push_back(e);
    return e;
  }
  // A feature of class F over the geometry, in the layer when one is given.
  template <class F = TGeometryElement> F* feature(TGeometry* geometry, TEntity* layer) {
    auto* f = new F;
    f->SetGeometry(geometry);
    if (layer)
      layer->AddElement(f);
    else
      keep(f);
    return f;
  }
  TPointElement* point(double x, double y) {
    auto* p = new TPointElement;
    p->SetMinX(x);
    p->SetMinY(y);
    return p;
  }
  // Runs the check over the layer's children in order; the Error after each.
  static std::vector<int32_t> runOver(TCheckTool* check, TEntity* layer) {
    std::vector<int32_t> errors;
    for (int i = 0; i < layer->Count(); ++i) {
      check->SetInput(layer->At(i));
      check->DoIt();
      errors.push_back(check->GetError());
    }
    return errors;
  }
  // The positions of the check's error elements, in their order.
  static std::vector<std::pair<double, double>> positions(TCheckTool* check) {
    std::vector<std::pair<double, double>> out;
    if (!check->GetHasErrors()) return out;
    TEntity* errors = check->GetErrors();
    for (int i = 0; i < errors->Count(); ++i) {
      auto* e = As<TErrorGeometryElement>(errors->At(i));
      out.push_back({e->GetErrX(), e->GetErrY()});
    }
    return out;
  }
  std::vector<TElement*> made;
};

TEST_F(GeomChecks, ThinTriangleFailsAtItsVertices) {
  auto* layer = keep(new TAreaCollection);
  auto* triangle = makePoly<TAreaElement>({{0, 0}, {100, 0}, {50, 1}});
  feature(triangle, layer);
  struct Case {
    const char* name;
    bool fullCheck;
    std::vector<std::pair<double, double>> at;
    std::vector<int32_t> numbers;
  };
  const Case cases[] = {
      {"full check", true, {{100, 0}, {50, 1}, {0, 0}}, {5001, 5002, 5001}},
      {"first failure of the ring", false, {{100, 0}}, {5001}},
  };
  for (const Case& c : cases) {
    GeomChecksRecordingAngles check;
    check.SetName("ANGLES");
    check.SetMinValue(0.5);
    check.SetMaxValue(3.0);
    check.SetFullCheck(c.fullCheck);
    check.SetCreateErrorElements(true);
    runOver(&check, layer);
    EXPECT_EQ(positions(&check), c.at) << c.name;
    EXPECT_EQ(check.numbers, c.numbers) << c.name;
    EXPECT_EQ(check.GetError(), 5001) << c.name;
    // Each element bears the measured angle as its name.
    const double base = std::atan2(1, 50);
    std::string name = check.GetErrors()->At(0)->GetName();
    std::replace(name.begin(), name.end(), ',', '.');
    EXPECT_NEAR(std::stod(name), base, 1e-13) << c.name;

    // A second run finds its elements among the geometry's owners.
    runOver(&check, layer);
    EXPECT_EQ(positions(&check), c.at) << c.name << ", second run";
  }

  // A vertex moved by the user is a new failure; the others are known.
  GeomChecksRecordingAngles check;
  check.SetMinValue(0.5);
  check.SetMaxValue(3.0);
  check.SetFullCheck(true);
  check.SetCreateErrorElements(true);
  runOver(&check, layer);
  triangle->SetY(2, 1.5);
  runOver(&check, layer);
  EXPECT_EQ(positions(&check),
            (std::vector<std::pair<double, double>>{{100, 0}, {50, 1}, {0, 0}, {50, 1.5}}));
}

TEST_F(GeomChecks, ErrorAndMessageTellTheLastFailureNotTheLastVertex) {
  // A straight vertex (pi, above 3.0) followed by a right angle that passes.
  auto* layer = keep(new TPolyLineCollection);
  feature(makePoly({{0, 0}, {1, 0}, {2, 0}, {2, 1}}), layer);
  TCheckPolyAngle angles;
  angles.SetMinValue(0.5);
  angles.SetMaxValue(3.0);
  angles.SetFullCheck(true);
  runOver(&angles, layer);
  EXPECT_EQ(angles.GetError(), 5002);
  EXPECT_EQ(angles.GetErrorMsg(), "Hodnota:" + FloatToStrGeneral(M_PI) + " sour:[1,0]");
  EXPECT_FALSE(angles.GetHasErrors()); // CreateErrorElements is clear

  TCheckPolyDistance lengths;
  lengths.SetMinValue(0.5);
  lengths.SetMaxValue(1.5);
  lengths.SetFullCheck(true);
  layer->FreeAll();
  // Too short at (0, 0), too long at (1, 0.25), then a segment that passes.
  feature(makePoly({{0, 0}, {0, 0.25}, {1, 0.25}, {3, 0.25}, {3, 1.25}}), layer);
  runOver(&lengths, layer);
  EXPECT_EQ(lengths.GetError(), 5012);
  EXPECT_EQ(lengths.GetErrorMsg(), "Hodnota: 2 sour:[1,0,25]");
}

TEST_F(GeomChecks, AnglesAtTheBoundsOfAForbiddenRange) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> vertices;
    double min, max;
    int32_t error;
  };
  const std::vector<Case> cases{
      {"right angle at the minimum", {{1, 0}, {0, 0}, {0, 1}}, M_PI / 2, 2, 5003},
      {"straight vertex at the maximum", {{0, 0}, {1, 0}, {2, 0}}, 3, M_PI, 5003},
      {"folded vertex at a minimum of 0", {{0, 0}, {1, 0}, {0, 0}}, 0, 0.1, 5003},
      {"right angle outside the range", {{1, 0}, {0, 0}, {0, 1}}, 2, 3, 0},
  };
  for (const Case& c : cases) {
    auto* layer = keep(new TPolyLineCollection);
    feature(makePoly(std::initializer_list<std::pair<double, double>>{c.vertices[0], c.vertices[1],
                                                                      c.vertices[2]}),
            layer);
    TCheckPolyAngle check;
    check.SetOutSide(true);
    check.SetMinValue(c.min);
    check.SetMaxValue(c.max);
    EXPECT_EQ(runOver(&check, layer), (std::vector<int32_t>{c.error})) << c.name;
  }
}

TEST_F(GeomChecks, SegmentLengthsAgainstAllowedAndForbiddenRanges) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> vertices;
    bool area, outSide;
    int32_t error;
  };
  const std::vector<Case> cases{
      {"all within", {{0, 0}, {2, 0}, {2, 5}}, false, false, 0},
      {"bounds are allowed", {{0, 0}, {5, 0}, {5, 2}}, false, false, 0},
      {"too short", {{0, 0}, {1, 0}, {1, 3}}, false, false, 5011},
      {"too long", {{0, 0}, {3, 0}, {3, 9}}, false, false, 5012},
      {"short closing segment of an area",
       {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 1}},
       true,
       false,
       0},
      {"forbidden range, at its minimum", {{0, 0}, {1, 0}, {1, 2}}, false, true, 5013},
      {"forbidden range, at its maximum", {{0, 0}, {6, 0}, {6, 5}}, false, true, 5013},
      {"forbidden range, outside it", {{0, 0}, {1, 0}, {1, 6}}, false, true, 0},
  };
  for (const Case& c : cases) {
    auto* layer = keep(new TGeometryElementCollection);
    auto* poly = c.area ? static_cast<TPolyElement*>(new TAreaElement) : new TPolyLineElement;
    for (auto [x, y] : c.vertices) poly->AddXY(x, y);
    feature(poly, layer);
    TCheckPolyDistance check;
    if (c.outSide) {
      check.SetOutSide(true);
      check.SetMinValue(2);
      check.SetMaxValue(5);
    } else {
      check.SetMinValue(2);
      check.SetMaxValue(5);
    }
    runOver(&check, layer);
    EXPECT_EQ(check.GetError(), c.error) << c.name;
    EXPECT_EQ(check.GetErrorMsg().empty(), c.error == 0) << c.name;
  }
}

TEST_F(GeomChecks, LabelPointOutsideItsArea) {
  auto* layer = keep(new TAreaCollection);
  auto* square = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  square->AddHole(makePoly<TAreaElement>({{3, 3}, {3, 7}, {7, 7}, {7, 3}}));
  square->SetAbsRefX(1);
  square->SetAbsRefY(1);
  auto* inHole = makePoly<TAreaElement>({{20, 0}, {20, 10}, {30, 10}, {30, 0}});
  inHole->AddHole(makePoly<TAreaElement>({{23, 3}, {23, 7}, {27, 7}, {27, 3}}));
  inHole->SetAbsRefX(25);
  inHole->SetAbsRefY(5);
  feature(square, layer);
  feature(inHole, layer);
  feature(point(5, 5), layer); // no area: passes
  TCheckAreaPointInside check;
  check.SetCreateErrorElements(true);
  std::vector<int32_t> errors;
  for (int i = 0; i < layer->Count(); ++i) {
    check.SetInput(layer->At(i));
    check.DoIt();
    errors.push_back(check.GetError());
    if (i == 1) {
      EXPECT_EQ(check.GetErrorMsg(), " X: 25 Y: 5");
    }
  }
  EXPECT_EQ(errors, (std::vector<int32_t>{0, 6001, 0}));
  EXPECT_EQ(positions(&check), (std::vector<std::pair<double, double>>{{25, 5}}));
  EXPECT_EQ(check.GetErrors()->At(0)->GetName(), " X: 25 Y: 5");
}

TEST_F(GeomChecks, PositionedElementsAreKnownByCodeAndPosition) {
  auto* layer = keep(new TAreaCollection);
  feature(makePoly<TAreaElement>({{0, 0}, {100, 0}, {50, 1}}), layer);
  auto* known = keep(new TErrorElementCollection);
  {
    TCheckPolyAngle first;
    first.SetName("ANGLES");
    first.SetMinValue(0.5);
    first.SetMaxValue(3.0);
    first.SetFullCheck(true);
    first.SetCreateErrorElements(true);
    runOver(&first, layer);
    // The vertex at (50, 1) is accepted as known.
    TElement* accepted = first.GetErrors()->At(1);
    known->AddElement(accepted);
  }
  TCheckPolyAngle second;
  second.SetName("ANGLES");
  second.SetMinValue(0.5);
  second.SetMaxValue(3.0);
  second.SetFullCheck(true);
  second.SetCreateErrorElements(true);
  second.SetKnownErrors(known);
  runOver(&second, layer);
  EXPECT_EQ(positions(&second), (std::vector<std::pair<double, double>>{{100, 0}, {0, 0}}));
  ASSERT_TRUE(second.GetHasSkippedErrors());
  EXPECT_EQ(second.GetSkippedErrors()->GetName(), "SKIP-ANGLES");
  EXPECT_EQ(second.GetSkippedErrors()->Count(), 1);

  // Another code is another error, at the same positions.
  TCheckPolyAngle other;
  other.SetErrorCode(7);
  other.SetMinValue(0.5);
  other.SetMaxValue(3.0);
  other.SetFullCheck(true);
  other.SetCreateErrorElements(true);
  other.SetKnownErrors(known);
  runOver(&other, layer);
  EXPECT_EQ(positions(&other).size(), 3u);
}

TEST_F(GeomChecks, SecondOfTwoEqualPointsFails) {
  // A second run compares each point with all the others, never with itself.
  struct Case {
    double tolerance;
    std::vector<int32_t> errors[2];
  };
  const Case cases[] = {
      {1, {{0, 6021, 0, 0}, {6021, 6021, 0, 0}}},
      {0, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {3, {{0, 6021, 6021, 0}, {6021, 6021, 6021, 0}}},
  };
  for (const Case& c : cases) {
    auto* layer = keep(new TPointCollection);
    feature(point(10, 10), layer);
    feature(point(10, 10), layer);
    auto* text = new TTextElement;
    text->SetMinX(12);
    text->SetMinY(10);
    text->SetMaxX(14);
    text->SetMaxY(11);
    text->SetAbsRefX(12);
    text->SetAbsRefY(10);
    feature(text, layer);
    feature(point(100, 100), layer);
    TCheckPointPointDistance check;
    check.SetTolerance(c.tolerance);
    check.SetCreateErrorElements(true);
    for (int run = 0; run < 2; ++run) {
      std::vector<int32_t> errors;
      for (int i = 0; i < layer->Count(); ++i) {
        check.SetInput(layer->At(i));
        check.DoIt();
        errors.push_back(check.GetError());
        if (i == 1 && errors.back()) {
          EXPECT_EQ(check.GetErrorMsg(), " sour:[10,10]");
        }
      }
      EXPECT_EQ(errors, c.errors[run]) << "tolerance " << c.tolerance << ", run " << run;
    }
    int failures = 0;
    for (int32_t e : c.errors[1]) failures += e != 0;
    EXPECT_EQ(positions(&check).size(), static_cast<size_t>(failures));
  }
}

// A model of a point layer and a line layer of DireD features, as a block import leaves it.
struct GeomChecksDiredModel {
  TRectEntity* model;
  TPointCollection* points;
  TPolyLineCollection* lines;
};

TEST_F(GeomChecks, DiredPointsOnTheLinesOfTheirMap) {
  auto build = [&] {
    GeomChecksDiredModel m;
    m.model = keep(new TRectEntity);
    auto* pointLayer = new TInterpretLayer;
    pointLayer->SetLayerType("PNT");
    auto* lineLayer = new TInterpretLayer;
    lineLayer->SetLayerType("LIN");
    m.model->AddElement(pointLayer);
    m.model->AddElement(lineLayer);
    m.points = new TPointCollection;
    pointLayer->AddElement(m.points);
    m.lines = new TPolyLineCollection;
    lineLayer->AddElement(m.lines);
    feature<TDiredLineElement>(makePoly({{0, 0}, {10, 0}, {10, 10}}), m.lines);
    feature(makePoly({{0, 5}, {5, 5}}), m.lines); // not a DireD line: not among the lines
    const double at[][2] = {{5, 0.05}, {10.2, 5}, {5, 5}, {3, 3}};
    for (int i = 0; i < 4; ++i) {
      auto* p = feature<TDiredPointElement>(point(at[i][0], at[i][1]), m.points);
      p->FDruh = static_cast<int16_t>(i % 2 ? 7 : 8);
    }
    return m;
  };
  struct Case {
    const char* name;
    bool inTolerance;
    const char* values;
    bool exclude;
    std::vector<int32_t> errors;
  };
  const Case cases[] = {
      {"every point on a line", true, "", false, {0, 0, 6021, 6021}},
      {"no point on a line", false, "", false, {6021, 6021, 0, 0}},
      {"only kind 7 examined", true, "7", false, {0, 0, 0, 6021}},
      {"kinds other than 7 examined", true, "7", true, {0, 0, 6021, 0}},
  };
  for (const Case& c : cases) {
    GeomChecksDiredModel m = build();
    TCheckPointLineDistance check;
    check.SetTolerance(0.3);
    check.SetInTolerance(c.inTolerance);
    if (*c.values) {
      check.SetPropertyName("Druh");
      check.SetValuesString(c.values);
      check.SetExclude(c.exclude);
    }
    EXPECT_EQ(runOver(&check, m.points), c.errors) << c.name;
  }

  // Lines handed over directly, and a point in no model, which then needs them.
  auto* lines = keep(new TEntity);
  feature<TDiredLineElement>(makePoly({{0, 0}, {10, 0}}), lines);
  auto* lonely = feature<TDiredPointElement>(point(5, 0.1), nullptr);
  TCheckPointLineDistance unmapped;
  unmapped.SetTolerance(0.3);
  unmapped.SetInTolerance(true);
  unmapped.SetInput(lonely);
  unmapped.DoIt();
  EXPECT_EQ(unmapped.GetQTree(), nullptr); // nothing to compare with: passes
  EXPECT_EQ(unmapped.GetError(), 0);
  TCheckPointLineDistance given;
  given.SetTolerance(0.05);
  given.SetInTolerance(true);
  given.SetLines(lines);
  given.SetInput(lonely);
  given.DoIt();
  EXPECT_EQ(given.GetError(), 6021);
}

TEST_F(GeomChecks, LinesRunningOntoLinesCheckedBefore) {
  auto* layer = keep(new TPolyLineCollection);
  feature(makePoly({{0, 0}, {10, 0}}), layer);
  feature(makePoly({{0, 20}, {10, 20}}), layer);       // apart
  feature(makePoly({{0, 0.005}, {10, 0.005}}), layer); // the first one, 5 mm off
  feature(makePoly({{5, -5}, {5, 5}}), layer);         // crossing the first
  TCheckPolyLineOverlay check;
  check.SetTolerance(0.01);
  check.SetCreateErrorElements(true);
  const std::vector<int32_t> errors = runOver(&check, layer);
  // Joined with the stored lines, the last two are changed.
  EXPECT_EQ(errors, (std::vector<int32_t>{0, 0, 5021, 5021}));
  // The joining worked on copies: the lines keep their vertices.
  const std::vector<std::vector<std::pair<double, double>>> kept{
      {{0, 0}, {10, 0}}, {{0, 20}, {10, 20}}, {{0, 0.005}, {10, 0.005}}, {{5, -5}, {5, 5}}};
  for (int i = 0; i < layer->Count(); ++i) {
    auto* line = As<TPolyElement>(As<TGeometryElement>(layer->At(i))->GetGeometry());
    std::vector<std::pair<double, double>> now;
    for (int k = 0; k < line->GetCoordsCount(); ++k) now.push_back({line->GetX(k), line->GetY(k)});
    EXPECT_EQ(now, kept[static_cast<size_t>(i)]) << i;
  }
  // A second run compares each line with the others as they are now.
  EXPECT_EQ(runOver(&check, layer), (std::vector<int32_t>{5021, 0, 5021, 5021}));
  EXPECT_EQ(check.GetErrorMsg(), " sour:" + check.GetPositionText());
  EXPECT_FALSE(check.GetHasErrors()); // reported through Error only
  ASSERT_NE(check.GetQTree(), nullptr);
}

// The checks' trees go with the checks, and a feature freed between two runs
// of a check is never reached through its tree.
TEST_F(GeomChecks, TreesGoWithTheCheckAndForgetFreedFeatures) {
  auto* points = keep(new TPointCollection);
  TGeometryElement* first = feature(point(10, 10), points);
  feature(point(10, 10), points);
  auto* lines = keep(new TPolyLineCollection);
  TGeometryElement* firstLine = feature(makePoly({{0, 0}, {10, 0}}), lines);
  feature(makePoly({{0, 0}, {10, 0}}), lines);
  auto* diredLines = keep(new TEntity);
  TDiredLineElement* road = feature<TDiredLineElement>(makePoly({{0, 10}, {20, 10}}), diredLines);
  auto* diredPoints = keep(new TPointCollection);
  feature<TDiredPointElement>(point(10, 10), diredPoints);

  auto* near = new TCheckPointPointDistance;
  near->SetTolerance(1);
  near->SetCreateErrorElements(true);
  auto* overlay = new TCheckPolyLineOverlay;
  overlay->SetTolerance(0.01);
  auto* onLine = new TCheckPointLineDistance;
  onLine->SetTolerance(0.1);
  onLine->SetInTolerance(true);
  onLine->SetLines(diredLines);
  EXPECT_EQ(runOver(near, points), (std::vector<int32_t>{0, 6021}));
  const std::vector<int32_t> overlays = runOver(overlay, lines);
  EXPECT_EQ(overlays[0], 0);
  EXPECT_GT(overlays[1], 5020);
  EXPECT_EQ(runOver(onLine, diredPoints), (std::vector<int32_t>{0}));

  TElementRef<TElement> trees[3] = {TElementRef<TElement>(near->GetQTree()),
                                    TElementRef<TElement>(overlay->GetQTree()),
                                    TElementRef<TElement>(onLine->GetQTree())};
  for (auto& tree : trees) ASSERT_NE(tree.Get(), nullptr);

  // The first point, the first line and the road go: the feature with its
  // geometry, the road's line through its own layer.
  points->FreeElement(first);
  lines->FreeElement(firstLine);
  diredLines->FreeElement(road);
  EXPECT_EQ(runOver(near, points), (std::vector<int32_t>{0}));
  EXPECT_EQ(runOver(overlay, lines), (std::vector<int32_t>{0}));
  EXPECT_EQ(runOver(onLine, diredPoints), (std::vector<int32_t>{6021}));

  // A geometry destroyed outright leaves the tree as well.
  TGeometry* second = As<TGeometryElement>(points->At(0))->GetGeometry();
  DestroyElement(second);
  feature(point(10.5, 10), points);
  EXPECT_EQ(runOver(near, points), (std::vector<int32_t>{0, 0}));

  DestroyElement(near);
  DestroyElement(overlay);
  DestroyElement(onLine);
  for (auto& tree : trees) EXPECT_EQ(tree.Get(), nullptr);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

using test::makePoly;

class GeomChecksLayer : public test::GeometryTest {
protected:
  void SetUp() override {
    test::GeometryTest::SetUp();
    RegisterProcessingClasses();
  }
};

// The check technology runs the three shape checks over a layer: each
// check's error collection goes into the output, and a second technology
// given the first one's errors as known records nothing new.
TEST_F(GeomChecksLayer, TechnologyGathersTheShapeChecks) {
  auto* layer = new TAreaCollection;
  auto add = [&](TAreaElement* area, double refX, double refY) {
    area->SetAbsRefX(refX);
    area->SetAbsRefY(refY);
    auto* f = new TGeometryElement;
    f->SetGeometry(area);
    layer->AddElement(f);
  };
  add(makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 5, 5);     // passes
  add(makePoly<TAreaElement>({{20, 0}, {20, 10}, {30, 10}, {30, 0}}), 40, 5);  // label out
  add(makePoly<TAreaElement>({{0, 20}, {0, 30}, {0.1, 30}, {10, 20}}), 2, 22); // short side
  add(makePoly<TAreaElement>({{40, 0}, {40, 10}, {50, 10}, {45, 10}, {50, 0}}), 42, 2); // spike
  auto run = [&](TEntity* known) {
    auto* technology = new TCheckAndCreateErrorElements;
    technology->SetComment("KONTROLA");
    technology->SetKnownErrors(known);
    auto* angles = new TCheckPolyAngle;
    angles->SetName("UHLY");
    angles->SetMinValue(0.2);
    angles->SetMaxValue(4);
    auto* lengths = new TCheckPolyDistance;
    lengths->SetName("DELKY");
    lengths->SetMinValue(0.5);
    lengths->SetMaxValue(100);
    auto* inside = new TCheckAreaPointInside;
    inside->SetName("BODY");
    technology->AddTool(angles);
    technology->AddTool(lengths);
    technology->AddTool(inside);
    technology->SetInput(layer);
    technology->DoIt();
    return technology;
  };
  TCheckAndCreateErrorElements* first = run(nullptr);
  auto* output = As<TEntity>(first->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetName(), "KONTROLA");
  std::vector<std::pair<std::string, int>> found;
  for (int i = 0; i < output->Count(); ++i)
    found.push_back({output->At(i)->GetName(), As<TEntity>(output->At(i))->Count()});
  // The spike's tip (angle 0), the 0.1 m side, the label point.
  EXPECT_EQ(found,
            (std::vector<std::pair<std::string, int>>{{"UHLY", 1}, {"DELKY", 1}, {"BODY", 1}}));

  // Every error of the first run accepted as known.
  auto* known = new TEntity;
  for (int i = 0; i < output->Count(); ++i) {
    auto* errors = As<TEntity>(output->At(i));
    for (int k = 0; k < errors->Count(); ++k) known->AddElement(errors->At(k));
  }
  TCheckAndCreateErrorElements* second = run(known);
  auto* again = As<TEntity>(second->GetOutput());
  EXPECT_EQ(again->Count(), 0);
  int skipped = 0;
  for (int i = 0; i < second->GetTools()->Count(); ++i)
    if (auto* check = As<TCheckTool>(second->GetTool(i)); check && check->GetHasSkippedErrors())
      skipped += check->GetSkippedErrors()->Count();
  EXPECT_EQ(skipped, 3);
  DestroyElement(second);
  DestroyElement(first);
  DestroyElement(known);
  DestroyElement(layer);
}

// Broken geometry from outside: coordinates that are not numbers or lie
// beyond any tree, repeated vertices, empty and one-vertex lines. Every check
// runs over it twice without failing itself, and the shape checks record
// nothing new on the second run.
TEST_F(GeomChecksLayer, BrokenGeometryIsCheckedWithoutHarm) {
  const double nan = std::nan(""), huge = 1e300;
  auto* layer = new TGeometryElementCollection;
  auto add = [&](TGeometry* g, bool dired) {
    TGeometryElement* f =
        dired ? static_cast<TGeometryElement*>(new TDiredPointElement) : new TGeometryElement;
    f->SetGeometry(g);
    layer->AddElement(f);
  };
  const std::vector<std::vector<std::pair<double, double>>> rings{
      {},
      {{1, 1}},
      {{1, 1}, {1, 1}, {1, 1}},
      {{0, 0}, {nan, 5}, {10, 0}},
      {{0, 0}, {huge, 5}, {-huge, 0}, {0, huge}},
      {{0, 0}, {1e-12, 0}, {2e-12, 0}, {0, 1e-12}},
  };
  for (const auto& ring : rings) {
    auto* line = new TPolyLineElement;
    auto* area = new TAreaElement;
    for (auto [x, y] : ring) {
      line->AddXY(x, y);
      area->AddXY(x, y);
    }
    add(line, false);
    add(area, false);
  }
  for (auto [x, y] : std::vector<std::pair<double, double>>{
           {nan, 0}, {0, nan}, {huge, huge}, {1, 1}, {1, 1}, {-huge, 0}}) {
    auto* p = new TPointElement;
    p->SetMinX(x);
    p->SetMinY(y);
    add(p, true);
  }
  add(nullptr, false);
  std::vector<TCheckTool*> checks{new TCheckPolyAngle,          new TCheckPolyDistance,
                                  new TCheckAreaPointInside,    new TCheckPolyLineOverlay,
                                  new TCheckPointPointDistance, new TCheckPointLineDistance};
  auto* lines = new TEntity;
  for (int i = 0; i < layer->Count(); ++i)
    if (auto* g = As<TGeometryElement>(layer->At(i))->GetGeometry(); As<TPolyLineElement>(g)) {
      auto* dired = new TDiredLineElement;
      dired->SetGeometry(g);
      lines->AddElement(dired);
    }
  static_cast<TCheckPointLineDistance*>(checks[5])->SetLines(lines);
  static_cast<TCheckPointLineDistance*>(checks[5])->SetTolerance(1);
  static_cast<TCheckPointPointDistance*>(checks[4])->SetTolerance(1);
  static_cast<TCheckPolyLineOverlay*>(checks[3])->SetTolerance(0.1);
  for (TCheckTool* check : checks) {
    check->SetFullCheck(true);
    check->SetCreateErrorElements(true);
    if (auto* single = As<TCheckSpaceEntitySingleValue>(check)) {
      single->SetMinValue(0.5);
      single->SetMaxValue(3);
    }
  }
  std::vector<int> counts;
  for (int run = 0; run < 2; ++run) {
    for (TCheckTool* check : checks)
      for (int i = 0; i < layer->Count(); ++i) {
        check->SetInput(layer->At(i));
        EXPECT_NO_THROW(check->DoIt()) << check->ClassType()->Name() << " " << i;
      }
    std::vector<int> now;
    for (TCheckTool* check : checks)
      now.push_back(check->GetHasErrors() ? check->GetErrors()->Count() : 0);
    // Points near points compare each point with all the others on the
    // second run, the earlier of two close points too: left out here.
    if (run == 1) {
      now[4] = counts[4] = 0;
      EXPECT_EQ(now, counts);
    }
    counts = now;
  }
  EXPECT_GT(counts[0] + counts[1] + counts[2], 0);
  for (TCheckTool* check : checks) DestroyElement(check);
  DestroyElement(lines);
  DestroyElement(layer);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// What scripts see: the checks by class name (the two bases are not among
// them) and their properties by name, set from text as script arguments are.
TEST_F(GeomChecksLayer, ScriptsReachTheChecksByName) {
  for (const char* name :
       {"TCheckPolyAngle", "TCheckPolyDistance", "TCheckPolyLineOverlay", "TCheckAreaPointInside",
        "TCheckPointPointDistance", "TCheckPointLineDistance"}) {
    TElement* check = CreateElementByClassName(name);
    ASSERT_NE(check, nullptr) << name;
    EXPECT_NE(As<TCheckSpaceEntity>(check), nullptr) << name;
    DestroyElement(check);
  }
  for (const char* name : {"TCheckSpaceEntity", "TCheckSpaceEntitySingleValue"})
    EXPECT_EQ(CreateElementByClassName(name), nullptr) << name;

  auto* check = As<TCheckPointLineDistance>(CreateElementByClassName("TCheckPointLineDistance"));
  const std::pair<const char*, const char*> settings[] = {{"MinValue", "0,5"},
                                                          {"MaxValue", "3"},
                                                          {"OutSide", "True"},
                                                          {"Tolerance", "0,25"},
                                                          {"InTolerance", "True"},
                                                          {"PropertyName", "Druh"},
                                                          {"ValuesString", "1, 2,x,3"},
                                                          {"Exclude", "True"},
                                                          {"X", "7"},
                                                          {"Y", "-2,5"},
                                                          {"State", "2"}};
  for (auto [property, value] : settings) check->SetPropertyStringByName(property, value);
  EXPECT_EQ(check->GetMinValue(), 0.5);
  EXPECT_EQ(check->GetMaxValue(), 3);
  EXPECT_TRUE(check->GetOutSide());
  EXPECT_EQ(check->GetTolerance(), 0.25);
  EXPECT_TRUE(check->GetInTolerance());
  EXPECT_EQ(check->GetFilter()->GetPropertyName(), "Druh");
  EXPECT_EQ(check->GetPropertyStringByName("ValuesString"), "1,2,3");
  EXPECT_TRUE(check->GetFilter()->GetExclude());
  EXPECT_EQ(check->GetPositionText(), "[7,-2,5]");
  EXPECT_EQ(check->GetState(), 2);
  EXPECT_EQ(check->GetFilter()->GetOwnersCount(), 1); // a child of the check
  EXPECT_TRUE(check->GetFilter()->IsMyOwner(check));
  // The tree is the check's own: scripts read it, never set it.
  check->SetPropertyStringByName("QTree", "0");
  EXPECT_EQ(check->GetPropertyStringByName("QTree"), "0");
  check->Reset();
  EXPECT_EQ(check->GetPositionText(), "[0,0]");
  EXPECT_EQ(check->GetState(), 0);
  DestroyElement(check);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// Random points against random lines, with GEOS measuring the distances: a
// DireD point lies on a line exactly when GEOS finds one closer than the
// tolerance; and a point fails the point-to-point check exactly when an
// earlier one lies closer than the tolerance.
TEST_F(GeomChecksLayer, DistancesAgreeWithGeos) {
  GEOSContextHandle_t geos = GEOS_init_r();
  std::mt19937 random(40104);
  std::uniform_real_distribution<double> at(0, 500), step(-30, 30);
  constexpr double kTolerance = 2.5;
  auto* lines = new TEntity;
  std::vector<GEOSGeometry*> theirs;
  for (int i = 0; i < 150; ++i) {
    auto* line = new TPolyLineElement;
    double x = at(random), y = at(random);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 4, 2);
    for (unsigned k = 0; k < 4; ++k) {
      line->AddXY(x, y);
      GEOSCoordSeq_setXY_r(geos, seq, k, x, y);
      x += step(random);
      y += step(random);
    }
    auto* dired = new TDiredLineElement;
    dired->SetGeometry(line);
    lines->AddElement(dired);
    theirs.push_back(GEOSGeom_createLineString_r(geos, seq));
  }
  auto* points = new TPointCollection;
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 1500; ++i) {
    auto* p = new TPointElement;
    xy.push_back({at(random), at(random)});
    p->SetMinX(xy.back().first);
    p->SetMinY(xy.back().second);
    auto* feature = new TDiredPointElement;
    feature->SetGeometry(p);
    points->AddElement(feature);
  }
  TCheckPointLineDistance onLine;
  onLine.SetTolerance(kTolerance);
  onLine.SetInTolerance(true);
  onLine.SetLines(lines);
  TCheckPointPointDistance near;
  near.SetTolerance(kTolerance);
  int hits = 0, closePairs = 0;
  for (int i = 0; i < points->Count(); ++i) {
    const auto [x, y] = xy[static_cast<size_t>(i)];
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, x, y);
    bool hit = false;
    for (GEOSGeometry* line : theirs) {
      double d = 0;
      GEOSDistance_r(geos, point, line, &d);
      hit = hit || d < kTolerance;
    }
    GEOSGeom_destroy_r(geos, point);
    bool close = false;
    for (int k = 0; k < i; ++k)
      close = close || std::hypot(xy[static_cast<size_t>(k)].first - x,
                                  xy[static_cast<size_t>(k)].second - y) < kTolerance;
    onLine.SetInput(points->At(i));
    onLine.DoIt();
    EXPECT_EQ(onLine.GetError(), hit ? 0 : 6021) << x << "," << y;
    near.SetInput(points->At(i));
    near.DoIt();
    EXPECT_EQ(near.GetError(), close ? 6021 : 0) << x << "," << y;
    hits += hit;
    closePairs += close;
  }
  EXPECT_GT(hits, 50); // both answers are met often
  EXPECT_LT(hits, 1400);
  EXPECT_GT(closePairs, 20);
  for (GEOSGeometry* g : theirs) GEOSGeom_destroy_r(geos, g);
  GEOS_finish_r(geos);
  DestroyElement(points);
  DestroyElement(lines);
}

} // namespace
} // namespace kuv
