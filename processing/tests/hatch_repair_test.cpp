// The repair of a hatched area layer: borders between areas of one hatch removed, slivers and
// small areas listed, and features whose lines collapse kept in the layer and in their list.
#include "processing/areas/hatch_repair.h"

#include "forest/forest_areas.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "symbology/label_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Point = std::pair<double, double>;

// Builds a layer of adjoining features from rings of corners: hatch and felling make the feature,
// place bounds it with lines from edge, and run gives the layer to the tool. Neighbours share a
// line only where both rings name the same two corners in succession, so a ring must carry each
// corner at which a neighbour's border starts or ends.
class HatchRepair : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterForestClasses();
    RegisterLabelPointClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    layer.FreeAll();
    SetUserInterface(nullptr);
  }
  // The edge from a to b, one line for both sides.
  std::pair<TPolyLineElement*, bool> edge(Point a, Point b) {
    // Pairs compare by x, then y, so both directions of an edge give one key and opposite flags:
    // (10, 0) to (10, 10) is forwards, (10, 10) to (10, 0) is the same line backwards.
    const bool forwards = a < b;
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = edges.find(key);
    if (it == edges.end()) {
      auto* l = new TPolyLineElement;
      l->AddXY(key.first.first, key.first.second);
      l->AddXY(key.second.first, key.second.second);
      it = edges.emplace(key, l).first;
    }
    return {it->second, forwards};
  }
  TSRFPlocha* hatch(const std::string& name, int znacka, const std::vector<Point>& ring) {
    auto* f = new TSRFPlocha;
    f->SetName(name);
    f->FZnacka = znacka;
    place(f, ring);
    return f;
  }
  TTEZPlocha* felling(int zpusob, int nalehavost, int znacka, const std::vector<Point>& ring) {
    auto* f = new TTEZPlocha;
    f->FZpusob = zpusob;
    f->FNalehavost = nalehavost;
    f->FZnacka = znacka;
    place(f, ring);
    return f;
  }
  // The feature on an area of the ring's edges, added to the layer.
  void place(TGeometryElement* f, const std::vector<Point>& ring) {
    auto* a = new TPolyLineAreaElement;
    for (size_t i = 0; i < ring.size(); ++i) {
      // The modulo joins the last corner to the first, so rings are given without repeating their
      // first corner.
      auto [line, forwards] = edge(ring[i], ring[(i + 1) % ring.size()]);
      a->AddPolyLine(line, forwards);
    }
    a->ResetAndUpdate();
    double sx = 0, sy = 0;
    for (auto [x, y] : ring) {
      sx += x;
      sy += y;
    }
    a->SetAbsRef(sx / ring.size(), sy / ring.size());
    f->SetGeometry(a);
    layer.AddAndUpdateRect(f);
  }
  std::map<std::string, double> areasByName() {
    std::map<std::string, double> found;
    for (int i = 0; i < layer.Count(); ++i) {
      auto* f = As<TGeometryElement>(layer.At(i));
      auto* a = f ? As<TAreaElement>(f->GetGeometry()) : nullptr;
      // Areas of features with the same name add up, and a feature without an area counts as -1,
      // so a lost geometry shows in the comparison.
      found[f->GetName()] += a ? a->GetArea() : -1;
    }
    return found;
  }
  void run(TRepairSRF& tool) {
    tool.SetInput(&layer);
    tool.DoIt();
  }

  THeadlessUserInterface ui;
  TAreaCollection layer;
  // Lines already made for the current layer, by their ordered ends. A test that frees the layer
  // to build another must clear this too, or the new areas would take lines of the old layer.
  std::map<std::pair<Point, Point>, TPolyLineElement*> edges;
};

TEST_F(HatchRepair, BorderBetweenOneHatchRemoved) {
  for (int second : {7, 8}) {
    layer.FreeAll();
    edges.clear();
    hatch("A", 7, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The merged area's label point lies in B, which gives it its attributes.
    hatch("B", second, {{10, 0}, {25, 0}, {25, 10}, {10, 10}});
    TRepairSRF tool;
    run(tool);
    const auto found = areasByName();
    // With equal hatches the border at x = 10 goes, and 100 + 150 gives one area of 250; its
    // middle, x = 12.5, falls in B, hence the name.
    if (second == 7) {
      ASSERT_EQ(layer.Count(), 1) << "one feature covers both";
      EXPECT_EQ(found.begin()->first, "B");
      EXPECT_NEAR(found.begin()->second, 250, 1e-9);
    } else {
      EXPECT_EQ(found, (std::map<std::string, double>{{"A", 100}, {"B", 150}}));
    }
    EXPECT_EQ(tool.GetErr2()->Count(), 0);
    // The test sets no tolerance, so this is the tool's own value, on which the size of the tiny
    // square in the next test depends.
    EXPECT_EQ(tool.GetTolerance(), 0.001);
  }
}

TEST_F(HatchRepair, SliversListedAndLostFeaturesKept) {
  hatch("A", 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  hatch("B", 2, {{10.2, 0}, {20, 0}, {20, 10}, {10.2, 10}});
  // C and D carry corners at both x = 10 and x = 10.2, so the gap between A and B is closed below
  // and above and forms an area of 0.2 by 10.
  hatch("C", 3, {{0, -10}, {20, -10}, {20, 0}, {10.2, 0}, {10, 0}, {0, 0}});
  hatch("D", 4, {{0, 10}, {10, 10}, {10.2, 10}, {20, 10}, {20, 20}, {0, 20}});
  // Its lines are shorter than half the tolerance: they go, and no area falls into it.
  TSRFPlocha* tiny =
      hatch("tiny", 5, {{100, 100}, {100.0004, 100}, {100.0004, 100.0004}, {100, 100.0004}});
  // Kept from before the run to show that the lost feature still has the very same geometry
  // object, not a rebuilt one.
  TGeometry* tinyGeometry = tiny->GetGeometry();
  TRepairSRF tool;
  run(tool);
  ASSERT_NE(tool.GetErr3(), nullptr);
  EXPECT_EQ(tool.GetErr3()->GetName(), "Malé neplochy");
  ASSERT_EQ(tool.GetErr3()->Count(), 1) << "the sliver between A and B";
  EXPECT_NEAR(As<TAreaElement>(tool.GetErr3()->At(0))->GetArea(), 2, 1e-9);
  EXPECT_EQ(tool.GetErr1()->GetName(), "Malé plochy");
  EXPECT_EQ(tool.GetErr2()->GetName(), "Ztracené plochy");
  ASSERT_EQ(tool.GetErr2()->Count(), 1);
  EXPECT_EQ(tool.GetErr2()->At(0), tiny);
  EXPECT_GE(layer.IndexOf(tiny), 0) << "a lost feature stays in the layer";
  EXPECT_EQ(tiny->GetGeometry(), tinyGeometry);
  const auto found = areasByName();
  EXPECT_NEAR(found.at("A"), 100, 1e-9);
  EXPECT_NEAR(found.at("B"), 98, 1e-9);
  EXPECT_NEAR(found.at("C"), 200, 1e-9);
  EXPECT_NEAR(found.at("D"), 200, 1e-9);
  EXPECT_EQ(layer.Count(), 5);
}

TEST_F(HatchRepair, BordersBetweenFellingAreasGoOnlyWhereTheyAgree) {
  struct Codes {
    int zpusob, nalehavost, znacka;
  };
  struct Case {
    const char* what;
    Codes second;
    bool merged;
  };
  const Codes first{1, 1, 7};
  // Each row after the first changes one of the three codes, so a tool that ignored that code
  // would merge the pair and fail.
  const Case cases[] = {
      {"method, urgency and hatch alike", {1, 1, 7}, true},
      {"another method", {2, 1, 7}, false},
      {"another urgency", {1, 2, 7}, false},
      {"another hatch", {1, 1, 8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer.FreeAll();
    edges.clear();
    felling(first.zpusob, first.nalehavost, first.znacka, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    felling(c.second.zpusob, c.second.nalehavost, c.second.znacka,
            {{10, 0}, {25, 0}, {25, 10}, {10, 10}});
    TRepairSRF tool;
    run(tool);
    EXPECT_TRUE(tool.GetTEZ());
    // The sum must be 250 whether the border went or stayed, which catches ground lost or counted
    // twice even when the number of features is right.
    double total = 0;
    for (int i = 0; i < layer.Count(); ++i) {
      auto* f = As<TTEZPlocha>(layer.At(i));
      ASSERT_NE(f, nullptr) << "the layer holds felling areas";
      total += As<TAreaElement>(f->GetGeometry())->GetArea();
    }
    EXPECT_EQ(layer.Count(), c.merged ? 1 : 2);
    EXPECT_NEAR(total, 250, 1e-9);
    EXPECT_EQ(tool.GetErr2()->Count(), 0);
  }
}

} // namespace
} // namespace kuv
