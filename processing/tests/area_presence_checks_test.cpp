// Lines against areas (outside every area, inside one, borders never judged) and missing areas
// (faces of a line network that an area layer lacks, GEOS as oracle; two layers compared).
#include "processing/checks/area_presence_checks.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "symbology/label_points.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// Holds one line layer and two area layers, the second serving as the reference. The line tests
// compare reported geometries by pointer, while the tests of missing areas mostly compare sizes,
// because a reported face can be a new object that no layer contains.
class AreaPresence : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterLabelPointClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    lines.FreeAll();
    areas.FreeAll();
    refAreas.FreeAll();
    SetUserInterface(nullptr);
  }
  // Puts the line into the layer through AddAndUpdateRect, unlike feature(), which uses
  // AddElement. The returned geometry is what the errors are later matched against.
  TPolyLineElement* line(const Vertices& v) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : v) l->AddXY(x, y);
    auto* f = new TGeometryElement;
    f->SetGeometry(l);
    lines.AddAndUpdateRect(f);
    return l;
  }
  // Takes the ring without repeating its first vertex. The result belongs to no layer until
  // feature() or a multi-area takes it.
  static TAreaElement* polygon(const Vertices& v) {
    auto* a = new TAreaElement;
    for (auto [x, y] : v) a->AddXY(x, y);
    // The polygons here are convex: the middle of the extent is inside.
    a->SetAbsRef(a->GetCenterX(), a->GetCenterY());
    return a;
  }
  static TGeometryElement* feature(TEntity& layer, TGeometry* g) {
    auto* f = new TGeometryElement;
    f->SetGeometry(g);
    layer.AddElement(f);
    return f;
  }
  // Errors whose geometry is not an area are skipped. Sorting makes the result independent of the
  // order in which the check meets the faces.
  static std::vector<double> errorAreas(TCheckTool& check) {
    std::vector<double> found;
    if (check.GetHasErrors())
      for (int i = 0; i < check.GetErrors()->Count(); ++i)
        if (auto* a =
                As<TAreaElement>(As<TGeometryElement>(check.GetErrors()->At(i))->GetGeometry()))
          found.push_back(a->GetArea());
    std::sort(found.begin(), found.end());
    return found;
  }

  THeadlessUserInterface ui;
  TPolyLineCollection lines;
  TAreaCollection areas;
  TAreaCollection refAreas;
};

TEST_F(AreaPresence, LinesJudgedAgainstAreas) {
  // A square of shared lines (its border lines are features of Lines) and a plain square.
  TPolyLineElement* south = line({{0, 0}, {10, 0}});
  // Runs from the end of south round to its start, so the two lines close the square. Both are
  // also features of the judged layer, which puts the border itself to the test.
  TPolyLineElement* rest = line({{10, 0}, {10, 10}, {0, 10}, {0, 0}});
  auto* bounded = new TPolyLineAreaElement;
  bounded->AddPolyLine(south, true);
  bounded->AddPolyLine(rest, true);
  bounded->ResetAndUpdate();
  feature(areas, bounded);
  feature(areas, polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}}));
  // Each line below is expected in exactly one of the two modes, so a check that ignored Inside
  // would fail.
  struct Case {
    const char* what;
    Vertices v;
    bool reportedOutside; // with Inside clear
    bool reportedInside;  // with Inside set
  };
  // The midpoint settles the two crossing lines. From x = 12 to 50 it is 31, past the square that
  // ends at 30, so the line counts as outside. From 15 to 35 it is 25, within the square, so it
  // counts as inside.
  const std::vector<Case> cases = {
      {"far from every area", {{100, 100}, {110, 100}}, true, false},
      {"inside the plain square", {{22, 2}, {23, 3}}, false, true},
      {"inside the square of lines", {{2, 2}, {3, 3}}, false, true},
      {"crossing without a vertex or midpoint inside", {{12, 5}, {50, 5}}, true, false},
      {"crossing with its midpoint inside", {{15, 5}, {35, 5}}, false, true},
      {"near but outside", {{31, 0}, {31, 10}}, true, false},
  };
  std::vector<TPolyLineElement*> judged;
  // Keeps the order of cases, so judged[k] is the line of cases[k].
  for (const Case& c : cases) judged.push_back(line(c.v));
  for (bool inside : {false, true}) {
    TCheck_LIN_ARE check;
    check.SetLines(&lines);
    check.SetAreas(&areas);
    check.SetInside(inside);
    // Any value would do here; the loop below only verifies that each error carries it.
    check.SetErrorCode(77);
    check.SetCreateErrorElements(true);
    check.DoIt();
    ASSERT_NE(check.GetLevelQT(), nullptr);
    EXPECT_EQ(check.GetLevelQT()->GetName(), "LEVEL QT");
    std::vector<TGeometry*> found;
    // GetHasErrors is part of the loop condition, so GetErrors is not touched when nothing was
    // reported.
    for (int i = 0; check.GetHasErrors() && i < check.GetErrors()->Count(); ++i) {
      auto* e = As<TErrorGeometryElement>(check.GetErrors()->At(i));
      EXPECT_EQ(e->GetErrorCode(), 77);
      found.push_back(e->GetGeometry());
    }
    EXPECT_EQ(std::count(found.begin(), found.end(), south), 0) << "a border is never judged";
    EXPECT_EQ(std::count(found.begin(), found.end(), rest), 0);
    for (size_t k = 0; k < cases.size(); ++k)
      EXPECT_EQ(std::count(found.begin(), found.end(), judged[k]),
                (inside ? cases[k].reportedInside : cases[k].reportedOutside) ? 1 : 0)
          << cases[k].what << (inside ? " (Inside)" : "");
  }
}

TEST_F(AreaPresence, EmptyLineLayerRefused) {
  TCheck_LIN_ARE check;
  check.SetName("LA");
  check.SetLines(&lines);
  check.SetAreas(&areas);
  check.SetCreateErrorElements(true);
  // Both layers are empty, yet only Lines is named. The refusal comes before the quad tree is
  // built, which is why GetLevelQT stays null.
  check.DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "LA: vrstva Lines není definována nebo je prázdná!");
  EXPECT_FALSE(check.GetHasErrors());
  EXPECT_EQ(check.GetLevelQT(), nullptr);
}

// Random full lines across a frame, noded by GEOS, are the line layer; every other GEOS face
// goes into the area layer. The check reports exactly the faces left out (and, with no area
// layer and MaxArea, exactly the faces of at most MaxArea).
TEST_F(AreaPresence, MissingFacesAsGeosFindsThem) {
  GEOSContextHandle_t geos = GEOS_init_r();
  // A fixed seed gives the same network in every run with the same library.
  std::mt19937 random(63);
  // Keeps the ends of the random lines at least 5 away from the corners of the frame.
  std::uniform_real_distribution<double> along(5, 95);
  std::vector<GEOSGeometry*> raw;
  // The line string takes over the coordinate sequence, so the sequence is not destroyed here.
  auto segment = [&](double x1, double y1, double x2, double y2) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 2, 2);
    GEOSCoordSeq_setXY_r(geos, seq, 0, x1, y1);
    GEOSCoordSeq_setXY_r(geos, seq, 1, x2, y2);
    raw.push_back(GEOSGeom_createLineString_r(geos, seq));
  };
  // The frame closes the outer faces. Each random line starts and ends on it, so noding leaves no
  // loose ends.
  segment(0, 0, 100, 0);
  segment(100, 0, 100, 100);
  segment(100, 100, 0, 100);
  segment(0, 100, 0, 0);
  // Odd turns run from the left side to the right, even ones from the bottom to the top. Each of
  // the six lines of one kind must cross each of the six of the other, which gives at least 36
  // crossings.
  for (int i = 0; i < 12; ++i) {
    if (i % 2)
      segment(0, along(random), 100, along(random));
    else
      segment(along(random), 0, along(random), 100);
  }
  // The collection takes ownership of the geometries in raw; destroying all later frees them too.
  GEOSGeometry* all =
      GEOSGeom_createCollection_r(geos, GEOS_MULTILINESTRING, raw.data(), raw.size());
  // Splits the lines at every crossing, so that pieces meet only at their ends.
  GEOSGeometry* noded = GEOSNode_r(geos, all);
  const int pieces = GEOSGetNumGeometries_r(geos, noded);
  std::vector<const GEOSGeometry*> nodedLines;
  for (int i = 0; i < pieces; ++i) {
    const GEOSGeometry* piece = GEOSGetGeometryN_r(geos, noded, i);
    // Borrowed from noded, which therefore has to live until the faces have been made.
    nodedLines.push_back(piece);
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos, piece);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(geos, seq, &n);
    Vertices v;
    for (unsigned k = 0; k < n; ++k) {
      double x, y;
      GEOSCoordSeq_getXY_r(geos, seq, k, &x, &y);
      v.emplace_back(x, y);
    }
    line(v);
  }
  GEOSGeometry* faces = GEOSPolygonize_r(geos, nodedLines.data(), nodedLines.size());
  std::vector<double> missing, allAreas;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos, faces); ++i) {
    const GEOSGeometry* face = GEOSGetGeometryN_r(geos, faces, i);
    double area = 0;
    GEOSArea_r(geos, face, &area);
    allAreas.push_back(area);
    // Faces with an odd index are left out of the area layer, and their sizes are what the check
    // must report.
    if (i % 2) {
      missing.push_back(area);
      continue;
    }
    // The outer ring is enough: a network of full lines tied to the frame has no face with a hole.
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos, GEOSGetExteriorRing_r(geos, face));
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(geos, seq, &n);
    Vertices v;
    // A GEOS ring repeats its first point at the end, and polygon() wants it open, so the last
    // point is dropped.
    for (unsigned k = 0; k + 1 < n; ++k) {
      double x, y;
      GEOSCoordSeq_getXY_r(geos, seq, k, &x, &y);
      v.emplace_back(x, y);
    }
    feature(areas, polygon(v));
  }
  // Faces and pieces belong to their collections and are not freed one by one. The context goes
  // last, since every call needs it.
  GEOSGeom_destroy_r(geos, faces);
  GEOSGeom_destroy_r(geos, noded);
  GEOSGeom_destroy_r(geos, all);
  GEOS_finish_r(geos);
  // Makes sure the comparison below is not satisfied by a nearly empty list.
  ASSERT_GT(missing.size(), 10u);
  std::sort(missing.begin(), missing.end());
  std::sort(allAreas.begin(), allAreas.end());
  // Both lists are sorted, so sizes are paired by rank. The tolerance is relative, a millionth of
  // the GEOS area, so large and small faces are held to the same precision.
  auto same = [](std::vector<double> ours, const std::vector<double>& theirs) {
    if (ours.size() != theirs.size()) return false;
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::fabs(ours[i] - theirs[i]) > 1e-6 * theirs[i]) return false;
    return true;
  };
  {
    TCHeckAreaExists check;
    check.SetLines(&lines);
    check.SetAreas(&areas);
    check.SetCreateErrorElements(true);
    check.DoIt();
    EXPECT_TRUE(same(errorAreas(check), missing));
    ASSERT_TRUE(check.GetHasErrors());
    const std::string name = check.GetErrors()->At(0)->GetName();
    // rfind with position 0 tests for a prefix; the rest of the name is left open. The two spaces
    // after Hole are part of the text.
    EXPECT_EQ(name.rfind("Hole  Are: ", 0), 0u) << name;
    EXPECT_EQ(check.GetGE()->GetName(), "G_E");
  }
  {
    // Midway between two faces, so that no face lies at the limit.
    const size_t half = allAreas.size() / 2;
    // With 50 faces, for example, half is 25 and the limit is the mean of the 25th and 26th sizes,
    // so the 25 smallest are expected.
    const double maxArea = (allAreas[half - 1] + allAreas[half]) / 2;
    std::vector<double> small(allAreas.begin(), allAreas.begin() + half);
    TCHeckAreaExists check;
    check.SetLines(&lines);
    check.SetMaxArea(maxArea);
    check.SetCreateErrorElements(true);
    check.DoIt();
    EXPECT_TRUE(same(errorAreas(check), small));
  }
}

TEST_F(AreaPresence, ReferenceAreasOnly) {
  line({{0, 0}, {10, 0}});
  line({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  line({{10, 10}, {0, 10}, {0, 0}});
  line({{10, 0}, {10, 10}});
  // Covers the left of the two faces only. That face is reported with the reference area itself as
  // geometry, the right one as a hole.
  TAreaElement* reference = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  feature(refAreas, reference);
  TCHeckAreaExists check;
  check.SetLines(&lines);
  check.SetRefAreas(&refAreas);
  check.SetCreateErrorElements(true);
  check.DoIt();
  ASSERT_TRUE(check.GetHasErrors());
  std::vector<std::string> names;
  for (int i = 0; i < check.GetErrors()->Count(); ++i) {
    auto* e = As<TGeometryElement>(check.GetErrors()->At(i));
    // Cuts the name after its first colon. Without a colon, npos + 1 wraps to 0 and the name
    // becomes empty, which fails the comparison below.
    names.push_back(e->GetName().substr(0, e->GetName().find(':') + 1));
    if (names.back() == "Exists Are:") {
      EXPECT_EQ(e->GetGeometry(), reference);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Exists Are:", "Hole  Are:"}));
}

TEST_F(AreaPresence, TwoLayersCompared) {
  auto square = [](double x, double y, double side) {
    return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
  };
  // Each layer gets its own objects with equal coordinates, so a match cannot rest on identical
  // pointers.
  for (TAreaCollection* layer : {&areas, &refAreas}) {
    feature(*layer, square(0, 0, 10));
    feature(*layer, square(20, 0, 10));
  }
  TCHeckAreaExists same;
  // In this mode the two area layers are compared with each other, and no line layer is set.
  same.SetRefCompareOnly(true);
  same.SetAreas(&areas);
  same.SetRefAreas(&refAreas);
  same.SetCreateErrorElements(true);
  same.DoIt();
  EXPECT_FALSE(same.GetHasErrors());

  // A multi-area whose second part the other layer lacks: that part alone is reported.
  auto* multi = new TMultiAreaElement;
  multi->AddElement(square(40, 0, 10));
  TAreaElement* lone = square(60, 0, 4);
  multi->AddElement(lone);
  multi->ResetAndUpdate();
  feature(areas, multi);
  // The other layer has the first part as a plain area. Parts of a multi-area must therefore be
  // matched singly for only lone to remain.
  feature(refAreas, square(40, 0, 10));
  areas.SetName("A");
  refAreas.SetName("R");
  TCHeckAreaExists check;
  check.SetRefCompareOnly(true);
  check.SetAreas(&areas);
  check.SetRefAreas(&refAreas);
  check.SetCreateErrorElements(true);
  check.DoIt();
  ASSERT_TRUE(check.GetHasErrors());
  ASSERT_EQ(check.GetErrors()->Count(), 1);
  EXPECT_EQ(As<TGeometryElement>(check.GetErrors()->At(0))->GetGeometry(), lone);
  // The name starts with the layer that lacks the area, here R, and not with A, where the area was
  // found.
  EXPECT_EQ(check.GetErrors()->At(0)->GetName().rfind("R Are: ", 0), 0u);
}

} // namespace
} // namespace kuv
