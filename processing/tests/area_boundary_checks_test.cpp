// The area boundary checks over areas built from shared lines: lost lines, a line with one area
// on both sides, a line of three areas, and gaps in a boundary chain.
#include "processing/checks/area_boundary_checks.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using BoundaryVertices = std::vector<std::pair<double, double>>;

// Line features in Lines and area features of shared lines in Areas.
class AreaBoundary : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    // Messages raised by the checks land in ui.Shown instead of a dialog, and the tests read them
    // there.
    SetUserInterface(&ui);
  }
  void TearDown() override {
    // The areas refer to polylines that belong to features of the line layer, so they are freed
    // before the lines. The interface pointer is cleared last because ui is a member and ends with
    // the fixture.
    areas.FreeAll();
    lines.FreeAll();
    SetUserInterface(nullptr);
  }

  // Returns the geometry and not its feature, since both the area chains and the reported errors
  // are expressed in these pointers.
  TPolyLineElement* line(const BoundaryVertices& v) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : v) l->AddXY(x, y);
    auto* feature = new TGeometryElement;
    feature->SetGeometry(l);
    lines.AddElement(feature);
    return l;
  }
  // Each pair is a line and its direction; false walks the line from its last vertex to its first.
  // Nothing here tests that the chain closes, which lets a test build an area with gaps.
  TPolyLineAreaElement* area(const std::string& name,
                             const std::vector<std::pair<TPolyLineElement*, bool>>& chain) {
    auto* a = new TPolyLineAreaElement;
    for (auto [l, forwards] : chain) a->AddPolyLine(l, forwards);
    a->ResetAndUpdate();
    auto* feature = new TGeometryElement;
    feature->SetName(name);
    feature->SetGeometry(a);
    areas.AddElement(feature);
    return a;
  }
  // Two 10 m squares side by side sharing the line at x = 10.
  void twoSquares() {
    bottom1 = line({{0, 0}, {10, 0}});
    shared = line({{10, 0}, {10, 10}});
    top1 = line({{10, 10}, {0, 10}});
    left1 = line({{0, 10}, {0, 0}});
    bottom2 = line({{10, 0}, {20, 0}});
    right2 = line({{20, 0}, {20, 10}});
    top2 = line({{20, 10}, {10, 10}});
    area("Left", {{bottom1, true}, {shared, true}, {top1, true}, {left1, true}});
    // The right ring comes back from (10, 10) to (10, 0), against the direction in which shared
    // was drawn, hence false. Both areas hold the same line object, one on each side.
    area("Right", {{bottom2, true}, {right2, true}, {top2, true}, {shared, false}});
  }
  // Runs the check and returns the geometry of each recorded error, or an empty vector when there
  // are none. Every error must be a TGeometryElement, as the cast is dereferenced directly.
  template <class Check> std::vector<TGeometry*> run(Check& check) {
    check.SetLines(&lines);
    check.SetAreas(&areas);
    check.SetCreateErrorElements(true);
    check.DoIt();
    std::vector<TGeometry*> found;
    if (check.GetHasErrors())
      for (int i = 0; i < check.GetErrors()->Count(); ++i)
        found.push_back(As<TGeometryElement>(check.GetErrors()->At(i))->GetGeometry());
    return found;
  }

  THeadlessUserInterface ui;
  TPolyLineCollection lines;
  TAreaCollection areas;
  TPolyLineElement *bottom1 = nullptr, *shared = nullptr, *top1 = nullptr, *left1 = nullptr;
  TPolyLineElement *bottom2 = nullptr, *right2 = nullptr, *top2 = nullptr;
};

TEST_F(AreaBoundary, LostLineIsTheOneWhoseFeatureWasDeleted) {
  twoSquares();
  TCheck_ARE_LIN_LostLines check;
  EXPECT_TRUE(run(check).empty());
  // Only the feature goes; both areas still have the line in their chains. It is expected once,
  // although two areas use it.
  lines.FreeElement(shared->FindOwner<TGeometryElement>());
  EXPECT_EQ(run(check), std::vector<TGeometry*>{shared});
  EXPECT_EQ(check.GetError(), 0) << "the layer checks leave Error alone";
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(AreaBoundary, SameAreaOnBothSidesOfADanglingLine) {
  twoSquares();
  TPolyLineElement* b = line({{30, 0}, {40, 0}});
  TPolyLineElement* r = line({{40, 0}, {40, 10}});
  TPolyLineElement* t = line({{40, 10}, {30, 10}});
  TPolyLineElement* l = line({{30, 10}, {30, 0}});
  TPolyLineElement* spur = line({{30, 0}, {35, 5}});
  // The spur is walked out to (35, 5) and straight back, so the chain still closes and Spur lies
  // on both sides of it. The line shared has two different areas and must not appear.
  area("Spur", {{spur, true}, {spur, false}, {b, true}, {r, true}, {t, true}, {l, true}});
  TCheck_ARE_LIN_SameAre check;
  EXPECT_EQ(run(check), std::vector<TGeometry*>{spur});
}

TEST_F(AreaBoundary, LineOfThreeAreasButNotOfTwo) {
  twoSquares();
  TCheck_ARE_LIN_TooManyAres check;
  EXPECT_TRUE(run(check).empty());
  // Together with shared this closes a triangle over part of Left, which makes Third the third
  // area on shared. The line back has one area and stays unreported.
  TPolyLineElement* back = line({{10, 10}, {5, 5}, {10, 0}});
  area("Third", {{shared, true}, {back, true}});
  EXPECT_EQ(run(check), std::vector<TGeometry*>{shared});
}

TEST_F(AreaBoundary, OpenShapeGapsAtTheEndOfTheFirstLine) {
  TPolyLineElement* ring = line({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  TPolyLineAreaElement* closed = area("Closed", {{ring, true}});
  TPolyLineElement* first = line({{20, 0}, {30, 0}});
  // Starts 0.0001 above the end of first. The error is expected at y = 0, the end of first; the
  // start of rest would print as 0.000100.
  TPolyLineElement* rest = line({{30, 0.0001}, {30, 10}, {20, 10}, {20, 0}});
  TPolyLineAreaElement* open = area("Open", {{first, true}, {rest, true}});
  // Taken backwards: (40, 0) to (50, 10), so the gaps lie at (30, 0) and (50, 10).
  TPolyLineElement* backwards = line({{50, 10}, {50, 0.0001}, {40, 0}});
  // The second gap is the closing one, from (50, 10) back to the start of first at (20, 0), so the
  // last line is also compared with the first.
  TPolyLineAreaElement* reversed = area("Reversed", {{first, true}, {backwards, false}});
  // A plain area has no chain of lines. It may not add an error to the three expected below.
  auto* plain = new TAreaElement;
  plain->AddXY(0, 50);
  plain->AddXY(10, 50);
  plain->AddXY(10, 60);
  auto* feature = new TGeometryElement;
  feature->SetGeometry(plain);
  areas.AddElement(feature);
  (void)closed;

  // This check gets no line layer; it works from the chains of the areas alone.
  TCheck_ARE_LIN_OpenShape check;
  check.SetAreas(&areas);
  check.SetCreateErrorElements(true);
  check.DoIt();
  ASSERT_TRUE(check.GetHasErrors());
  std::vector<std::string> found;
  for (int i = 0; i < check.GetErrors()->Count(); ++i) {
    auto* error = As<TErrorGeometryElement>(check.GetErrors()->At(i));
    found.push_back((error->GetGeometry() == open       ? "open "
                     : error->GetGeometry() == reversed ? "reversed "
                                                        : "? ") +
                    std::to_string(error->GetErrX()) + " " + std::to_string(error->GetErrY()));
  }
  EXPECT_EQ(found,
            (std::vector<std::string>{"open 30.000000 0.000000", "reversed 30.000000 0.000000",
                                      "reversed 50.000000 10.000000"}));
  check.DoIt();
  EXPECT_EQ(check.GetErrors()->Count(), 3) << "a second run records nothing new";
}

TEST_F(AreaBoundary, MissingLayersAreReported) {
  TCheck_ARE_LIN_LostLines lost;
  lost.SetName("Lost");
  lost.DoIt();
  // A feature without geometry is enough to make the layer count as filled. The second run
  // therefore passes the test of Lines and stops at the missing Areas.
  lines.AddElement(new TGeometryElement);
  lost.SetLines(&lines);
  lost.DoIt();
  TCheck_ARE_LIN_OpenShape open;
  open.SetName("Open");
  open.DoIt();
  ASSERT_EQ(ui.Shown.size(), 3u);
  EXPECT_EQ(ui.Shown[0].text, "Lost: vrstva Lines není definována nebo je prázdná!");
  EXPECT_EQ(ui.Shown[1].text, "Lost: Areas není definováno!");
  EXPECT_EQ(ui.Shown[2].text, "Open: Areas není definováno!");
}

} // namespace
} // namespace kuv
