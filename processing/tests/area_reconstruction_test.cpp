// Area layers rebuilt from lines: features given the new areas at their reference points,
// two layers integrated into one partition, and features made for areas holding a label point.
#include "processing/areas/area_reconstruction.h"

#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/typed_values.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "processing/tests/grid_partitions.h"
#include "symbology/label_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// Lines and old areas go in, and the tools build new areas from the line network. A feature or
// point is tied to a new area by position: the reference point of its old geometry, or the label
// point itself. Most tests therefore compare areas per feature, and use pointers only to tell kept
// geometry from replaced geometry.
class AreaReconstruction : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterLabelPointClasses();
    RegisterExchangeClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    // Rebuilt features may hold areas made of the polylines in the line layer, so the areas are
    // freed first.
    areas.FreeAll();
    lines.FreeAll();
    SetUserInterface(nullptr);
  }
  static TPolyLineElement* polyline(const Vertices& v) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : v) l->AddXY(x, y);
    return l;
  }
  // A layer with an extent gets the feature through AddAndUpdateRect, any other through
  // AddElement. The line is read back from the feature that now carries it.
  TPolyLineElement* line(TEntity& layer, const Vertices& v) {
    auto* f = new TGeometryElement;
    f->SetGeometry(polyline(v));
    if (auto* rect = As<TRectEntity>(&layer))
      rect->AddAndUpdateRect(f);
    else
      layer.AddElement(f);
    return As<TPolyLineElement>(f->GetGeometry());
  }
  // The 20 x 10 rectangle parted at x = 10.
  void network() {
    // Bottom and top are each split at x = 10, so the parting line meets the others at line ends.
    // The seven lines bound two faces of 10 x 10.
    line(lines, {{0, 0}, {10, 0}});
    line(lines, {{10, 0}, {20, 0}});
    line(lines, {{20, 0}, {20, 10}});
    line(lines, {{20, 10}, {10, 10}});
    line(lines, {{10, 10}, {0, 10}});
    line(lines, {{0, 10}, {0, 0}});
    line(lines, {{10, 0}, {10, 10}});
  }
  // The reference point is given apart from the rectangle because the rebuilding goes by that
  // point, not by the old shape.
  static TAreaElement* plain(double x, double y, double w, double h, double rx, double ry) {
    auto* a = new TAreaElement;
    for (auto [px, py] : Vertices{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}) a->AddXY(px, py);
    a->SetAbsRef(rx, ry);
    return a;
  }
  // A null g makes a feature without geometry.
  TGeometryElement* feature(TEntity& layer, TGeometry* g, const std::string& name) {
    auto* f = new TGeometryElement;
    f->SetName(name);
    if (g) f->SetGeometry(g);
    if (auto* rect = As<TRectEntity>(&layer))
      rect->AddAndUpdateRect(f);
    else
      layer.AddElement(f);
    return f;
  }
  // Gives -1 for anything that is not an area, a value no real area has, so a wrong geometry fails
  // the comparison.
  static double area(TGeometryElement* f) {
    auto* a = As<TAreaElement>(f->GetGeometry());
    return a ? a->GetArea() : -1;
  }

  THeadlessUserInterface ui;
  TPolyLineCollection lines;
  TAreaCollection areas;
};

TEST_F(AreaReconstruction, FeaturesTakeTheNewAreasAtTheirPoints) {
  network();
  TGeometryElement* a = feature(areas, plain(0, 0, 10, 10, 5, 5), "A");
  // Only 9 x 9, so its size of 81 has to become 100. This shows that the face of the network was
  // taken and not the old outline.
  TGeometryElement* b = feature(areas, plain(10, 0, 9, 9, 15, 5), "B");
  // Its point falls into the area A took: it keeps its old geometry.
  TAreaElement* oldC = plain(1, 1, 3, 3, 2, 2);
  // C comes after A in the layer, and its point (2, 2) lies in the same face as A's (5, 5). One
  // new area goes to one feature, here the first.
  TGeometryElement* c = feature(areas, oldC, "C");
  TAreaLayerReconstruction tool;
  tool.SetLines(&lines);
  tool.SetAreas(&areas);
  tool.DoIt();
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_NE(As<TPolyLineAreaElement>(a->GetGeometry()), nullptr);
  EXPECT_NE(As<TPolyLineAreaElement>(b->GetGeometry()), nullptr);
  EXPECT_EQ(area(a), 100);
  EXPECT_EQ(area(b), 100);
  EXPECT_EQ(a->GetGeometry()->GetX(), 5) << "the new area takes the old reference point";
  EXPECT_EQ(c->GetGeometry(), oldC);
}

TEST_F(AreaReconstruction, MultiAreaGetsEveryNewPart) {
  network();
  auto* multi = new TMultiAreaElement;
  // Each part has a reference point of its own, in a different face, so each finds its own
  // replacement. The feature must stay a multi-area of two parts.
  multi->AddElement(plain(0, 0, 10, 10, 5, 5));
  multi->AddElement(plain(10, 0, 10, 10, 15, 5));
  multi->ResetAndUpdate();
  TGeometryElement* m = feature(areas, multi, "M");
  TAreaLayerReconstruction tool;
  tool.SetLines(&lines);
  tool.SetAreas(&areas);
  tool.DoIt();
  auto* result = As<TMultiAreaElement>(m->GetGeometry());
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_NE(As<TPolyLineAreaElement>(result->At(i)), nullptr);
  EXPECT_EQ(result->GetArea(), 200);
}

TEST_F(AreaReconstruction, BadLayerLeftWholeAndRefusals) {
  network();
  TAreaElement* old = plain(0, 0, 10, 10, 5, 5);
  TGeometryElement* a = feature(areas, old, "A");
  // Placed after a valid area on purpose: a tool that replaced geometries while walking the layer
  // would already have changed A.
  feature(areas, polyline({{0, 0}, {1, 1}}), "line");
  TAreaLayerReconstruction tool;
  tool.SetLines(&lines);
  tool.SetAreas(&areas);
  tool.DoIt();
  EXPECT_EQ(a->GetGeometry(), old) << "nothing changes before every feature was looked at";
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Vrstva ploch neobsahuje plochy jako geometrii, končíme...");
  TPolyLineCollection none;
  // The same tool is run again with an empty layer. Earlier messages stay in ui.Shown, so the
  // newest one is read from the back.
  tool.SetLines(&none);
  tool.DoIt();
  EXPECT_EQ(ui.Shown.back().text, "Rekonstrukce ploch vyžaduje funkčni vrstvu linií");
}

TEST_F(AreaReconstruction, IntegrationGivesPriorityToTheSecondLayer) {
  // Areas1: one rectangle 20 x 10; Areas2: a square over its left half; each of its own lines.
  auto bounded = [&](TEntity& layer, const Vertices& ring, const std::string& name) {
    auto* a = new TPolyLineAreaElement;
    // Repeating the first vertex lets one line form the whole boundary. That line is in no line
    // layer.
    Vertices closed = ring;
    closed.push_back(ring.front());
    a->AddPolyLine(polyline(closed), true);
    a->ResetAndUpdate();
    return feature(layer, a, name);
  };
  // Local to this test and unknown to TearDown, so both are freed at its end.
  TAreaCollection first, second;
  bounded(first, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, "big");
  bounded(second, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "small");
  TIntegrateAreaLayers tool;
  tool.SetAreas1(&first);
  tool.SetAreas2(&second);
  tool.DoIt();
  // Neither Lines1 nor Lines2 was set, and after the run the tool states that it worked without
  // lines.
  EXPECT_TRUE(tool.GetNoLines());
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  std::map<std::string, double> found;
  for (int i = 0; i < output->Count(); ++i) {
    auto* f = As<TGeometryElement>(output->At(i));
    // Sizes are summed by name, since a feature cut by the other layer may come out in several
    // pieces.
    found[f->GetName()] += area(f);
  }
  // The big rectangle of 200 loses the 100 that small covers. Together they still fill the 20 x
  // 10, with no overlap.
  EXPECT_EQ(found, (std::map<std::string, double>{{"big", 100}, {"small", 100}}));

  TIntegrateAreaLayers halfLines;
  halfLines.SetAreas1(&first);
  halfLines.SetAreas2(&second);
  // This layer is empty here and Lines2 is not given. The tool refuses such half-given lines and
  // makes no area layer.
  halfLines.SetLines1(&lines);
  halfLines.DoIt();
  EXPECT_EQ(ui.Shown.back().text, "Area layers integration Lines chybí nebo je prázdná!");
  EXPECT_EQ(halfLines.GetAreas(), nullptr);
  first.FreeAll();
  second.FreeAll();
}

TEST_F(AreaReconstruction, FeaturesFromLinesAndPoints) {
  network();
  TPointCollection points;
  // The position of a point element is set through its minimum coordinates.
  auto point = [&](double x, double y, const std::string& name) {
    auto* p = new TPointElement;
    p->SetMinX(x);
    p->SetMinY(y);
    p->SetName(name);
    points.AddElement(p);
  };
  point(5, 5, "left");
  // Lies in the same face as the point before it. The face gives one feature, named by the first
  // point, and the point at (50, 50) gives none.
  point(6, 6, "again left");
  point(15, 5, "right");
  point(50, 50, "outside");
  TCreateAreasFromLinesAndPoints tool;
  tool.SetAreaClassName("TDiredAreaElement");
  tool.SetPointsEntity(&points);
  // Copies the name of the point to the feature made from it; the names compared below depend on
  // this.
  tool.GetTransferModel()->AddNameString("Name", "Name");
  // The new features then get plain areas instead of areas tied to the lines, as the null cast
  // below verifies.
  tool.SetNoLines(true);
  tool.SetInput(&lines);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(output->Count(), 2);
  std::vector<std::string> names;
  for (int i = 0; i < output->Count(); ++i) {
    auto* f = As<TGeometryElement>(output->At(i));
    names.push_back(f->GetName());
    EXPECT_EQ(area(f), 100);
    EXPECT_EQ(As<TPolyLineAreaElement>(f->GetGeometry()), nullptr) << "a plain copy";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"left", "right"}));

  TCreateAreasFromLinesAndPoints wrongClass;
  // A point class cannot serve as the area class, which gives error 3.
  wrongClass.SetAreaClassName("TPointElement");
  wrongClass.SetPointsEntity(&points);
  wrongClass.SetInput(&lines);
  wrongClass.DoIt();
  EXPECT_EQ(wrongClass.GetError(), 3);
  TPointCollection noPoints;
  // The wrong class name is still set, yet the error is now 2, so the points are tested before the
  // class.
  wrongClass.SetPointsEntity(&noPoints);
  wrongClass.DoIt();
  EXPECT_EQ(wrongClass.GetError(), 2);
  points.FreeAll();
}

TEST_F(AreaReconstruction, AreaWithAHoleKeepsIt) {
  // Two closed lines that do not touch. The inner ring is a hole of the outer face and a face of
  // its own, so the sizes are 900 - 100 = 800 and 100.
  line(lines, {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}});
  line(lines, {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
  // The point (5, 5) lies outside the hole, which spans 10 to 20, and so picks the outer face.
  TAreaElement* outerOld = plain(0, 0, 30, 30, 5, 5);
  outerOld->AddHole(plain(10, 10, 10, 10, 15, 15));
  TGeometryElement* outer = feature(areas, outerOld, "outer");
  TGeometryElement* inner = feature(areas, plain(10, 10, 10, 10, 15, 15), "inner");
  TAreaLayerReconstruction tool;
  tool.SetLines(&lines);
  tool.SetAreas(&areas);
  tool.DoIt();
  // Must hold before the rest means anything, because the old geometry has a hole and a size of
  // 800 as well.
  ASSERT_NE(outer->GetGeometry(), outerOld);
  auto* rebuilt = As<TAreaElement>(outer->GetGeometry());
  ASSERT_NE(rebuilt, nullptr);
  ASSERT_NE(rebuilt->GetHoles(), nullptr);
  EXPECT_EQ(rebuilt->GetHoles()->Count(), 1);
  EXPECT_EQ(area(outer), 800);
  EXPECT_EQ(area(inner), 100);
}

// Two generated partitions integrated: every feature of the second keeps its area, every
// feature of the first gets what GEOS leaves of it outside the second.
TEST_F(AreaReconstruction, IntegrationAsGeosMeasuresIt) {
  // Both partitions draw from this one generator, so swapping the two grid calls would change the
  // data.
  std::mt19937 random(157);
  test::Partition first, second;
  first.grid("a", random, 5, 100, 3);
  second.grid("b", random, 4, 80, 5);
  TIntegrateAreaLayers tool;
  tool.SetAreas1(&first.areas);
  tool.SetAreas2(&second.areas);
  tool.DoIt();
  ASSERT_TRUE(ui.Shown.empty());
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  std::map<std::string, double> ours;
  for (int i = 0; i < output->Count(); ++i)
    ours[output->At(i)->GetName()] += area(As<TGeometryElement>(output->At(i)));
  test::GeosShapes g;
  std::map<std::string, double> theirs;
  GEOSGeometry* union2 = g.unionOf(second.boxes);
  // The second layer has priority, so its features are expected whole.
  for (const auto& [name, boxes] : second.boxes) theirs[name] = g.area(g.shape(boxes));
  // Remainders up to 1e-9 count as nothing: a feature covered completely by the second layer is
  // not expected in the output.
  for (const auto& [name, boxes] : first.boxes)
    if (double a = g.difference(g.shape(boxes), union2); a > 1e-9) theirs[name] = a;
  ASSERT_EQ(ours.size(), theirs.size());
  // A name missing from ours would be inserted with 0 and fail here. An extra name is caught by
  // the size comparison above.
  for (const auto& [name, a] : theirs) EXPECT_NEAR(ours[name], a, 1e-6 * a) << name;
}

// The features of a generated partition rebuilt from its lines keep every area; features made
// from lines and points get the areas at their points.
TEST_F(AreaReconstruction, RebuiltPartitionKeepsEveryArea) {
  std::mt19937 random(11);
  test::Partition layer;
  layer.grid("r", random, 5, 100, -1);
  // Taken before any tool runs, since the reconstruction replaces the geometries in this very
  // layer.
  std::map<std::string, double> before;
  for (int i = 0; i < layer.areas.Count(); ++i)
    before[layer.areas.At(i)->GetName()] = area(As<TGeometryElement>(layer.areas.At(i)));
  TPointCollection points;
  // One point goes into the middle of every box, so a feature of several boxes has several points
  // with the same name.
  for (const auto& [name, boxes] : layer.boxes)
    for (const auto& b : boxes) {
      auto* p = new TPointElement;
      p->SetMinX((b[0] + b[2]) / 2);
      p->SetMinY((b[1] + b[3]) / 2);
      p->SetName(name);
      points.AddElement(p);
    }
  TCreateAreasFromLinesAndPoints fromPoints;
  fromPoints.SetAreaClassName("TDiredAreaElement");
  fromPoints.SetPointsEntity(&points);
  fromPoints.GetTransferModel()->AddNameString("Name", "Name");
  fromPoints.SetInput(&layer.lines);
  fromPoints.DoIt();
  ASSERT_EQ(fromPoints.GetError(), 0);
  std::map<std::string, double> made;
  auto* output = As<TEntity>(fromPoints.GetOutput());
  for (int i = 0; i < output->Count(); ++i)
    made[output->At(i)->GetName()] += area(As<TGeometryElement>(output->At(i)));

  // Runs after the features were made from points; both tools read the same lines, but only this
  // one changes layer.areas.
  TAreaLayerReconstruction tool;
  tool.SetLines(&layer.lines);
  tool.SetAreas(&layer.areas);
  tool.DoIt();
  std::map<std::string, double> after;
  for (int i = 0; i < layer.areas.Count(); ++i)
    after[layer.areas.At(i)->GetName()] = area(As<TGeometryElement>(layer.areas.At(i)));
  // The sizes are compared first, because the lookups by name below would silently insert missing
  // entries.
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(made.size(), before.size());
  for (const auto& [name, a] : before) {
    EXPECT_NEAR(after[name], a, 1e-9 * a) << name;
    EXPECT_NEAR(made[name], a, 1e-9 * a) << name;
  }
  points.FreeAll();
}

} // namespace
} // namespace kuv
