// Hit testing: the first point, line, area or feature under a point in depth-first order, the
// parts of multi-areas, holes, shared borders and the class filter.
#include "editing/pick_up.h"

#include "editing/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Lists the corners from (x0, y0) up the left side and round, without repeating the first one at
// the end. The caller hands the raw pointer on at once to a feature, a multi-area or AddHole; the
// fixture never deletes it.
TAreaElement* pickUpSquare(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  area->AddXY(x0, y0);
  area->AddXY(x0, y1);
  area->AddXY(x1, y1);
  area->AddXY(x1, y0);
  return area;
}

// A layer of features, met by the walk in this order:
//   A  area [0,10]x[0,10]             (TGeometryElement)
//   C  area [10,20]x[0,10], sharing A's right border (TPropertyGeometryElement)
//   B1 area [0,10]x[20,30] and B2 area [5,15]x[20,30] overlapping
//   H  area [30,40]x[0,10] with the hole [33,37]x[3,7]
//   M  multi-area of the parts [100,101]^2 and [50,60]x[0,10]
//   L  line (0,-5)-(10,-5), L2 line (10,-5)-(20,-5) going on from it; P point (100,100)
//   B  area [300,310]x[0,10] built of two lines
//   the sub-layer S with the point Q (200,200)
class PickUp : public test::ToolTest {
protected:
  // The tools are created by class name, so both registrations come before any test body runs. The
  // order in which features are added here is what the overlap and shared vertex rows rely on;
  // moving B2 before B1, or L2 before L, would change the expected hits.
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterEditingClasses();
    layer = new TGeometryElementCollection;
    layer->SetName("L");
    world->GetObjectModel()->AddElement(layer);
    A = feature<TGeometryElement>("A", pickUpSquare(0, 0, 10, 10));
    C = feature<TPropertyGeometryElement>("C", pickUpSquare(10, 0, 20, 10));
    B1 = feature<TGeometryElement>("B1", pickUpSquare(0, 20, 10, 30));
    B2 = feature<TGeometryElement>("B2", pickUpSquare(5, 20, 15, 30));
    // The hole leaves a ring 3 units wide: (31,5) lies between the outer border at 30 and the
    // hole's at 33 and hits H, while (35,5) falls in the hole and hits nothing.
    TAreaElement* holed = pickUpSquare(30, 0, 40, 10);
    holed->AddHole(pickUpSquare(33, 3, 37, 7));
    H = feature<TGeometryElement>("H", holed);
    // The part far away goes in first, so a hit at (55,5) has to come back as At(1). A tool that
    // returned the first part, or the whole multi-area, would fail the row.
    multi = new TMultiAreaElement;
    multi->AddElement(pickUpSquare(100, 100, 101, 101));
    multi->AddElement(pickUpSquare(50, 0, 60, 10));
    M = feature<TGeometryElement>("M", multi);
    auto* line = new TPolyLineElement;
    line->AddXY(0, -5);
    line->AddXY(10, -5);
    L = feature<TGeometryElement>("L", line);
    auto* next = new TPolyLineElement;
    next->AddXY(10, -5);
    next->AddXY(20, -5);
    feature<TGeometryElement>("L2", next);
    P = feature<TGeometryElement>("P", point(100, 100));
    // Both lines run from (300,0) to (310,10), west by way of (300,10) and east by way of (310,0).
    // A ring can follow only one of them forwards, and the flags passed to AddPolyLine differ
    // accordingly.
    auto* built = new TPolyLineAreaElement;
    auto* west = new TPolyLineElement;
    // Only the first pair is spelled out: it fixes the element type of the list, and the bare
    // braces after it convert to that type.
    for (auto [x, y] : {std::pair{300., 0.}, {300., 10.}, {310., 10.}}) west->AddXY(x, y);
    auto* east = new TPolyLineElement;
    for (auto [x, y] : {std::pair{300., 0.}, {310., 0.}, {310., 10.}}) east->AddXY(x, y);
    built->AddPolyLine(west, true);
    built->AddPolyLine(east, false);
    B = feature<TGeometryElement>("B", built);
    auto* sub = new TGeometryElementCollection;
    sub->SetName("S");
    layer->AddElement(sub);
    // Built by hand because feature() adds to the layer itself, while Q must lie one level deeper
    // to show that the walk enters sub-layers.
    Q = new TGeometryElement;
    Q->SetName("Q");
    Q->SetGeometry(point(200, 200));
    sub->AddElement(Q);
  }
  // Undoes SetUp in reverse: the world was set after the base SetUp, so it is cleared before the
  // base TearDown.
  void TearDown() override {
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  static TPointElement* point(double x, double y) {
    auto* p = new TPointElement;
    p->SetMinX(x);
    p->SetMinY(y);
    return p;
  }
  // F has to derive from TGeometryElement, since the new object is returned as one. Each call
  // appends to the layer, so the order of calls is the walk order.
  template <class F> TGeometryElement* feature(const std::string& name, TGeometry* geometry) {
    auto* f = new F;
    f->SetName(name);
    f->SetGeometry(geometry);
    layer->AddElement(f);
    return f;
  }
  // Runs a new tool of the class over the layer.
  std::unique_ptr<TPickUpGeometry> pick(const std::string& cls, double x, double y, double tol,
                                        const std::string& elementClass = "") {
    // The caller owns the tool and may change its inputs and call DoIt again. The filter is set
    // through its property name, and only when a row gives one, so the other rows run with the
    // tool's default.
    std::unique_ptr<TPickUpGeometry> tool(As<TPickUpGeometry>(CreateElementByClassName(cls)));
    if (!elementClass.empty()) tool->SetPropertyStringByName("ElementClassName", elementClass);
    tool->SetInput(layer);
    tool->SetX(x);
    tool->SetY(y);
    tool->SetTolerance(tol);
    tool->DoIt();
    return tool;
  }

  // Plain pointers into the tree that SetUp builds under the world's object model.
  TGeometryElementCollection* layer = nullptr;
  TGeometryElement *B = nullptr, *A = nullptr, *C = nullptr, *B1 = nullptr, *B2 = nullptr,
                   *H = nullptr, *M = nullptr, *L = nullptr, *P = nullptr, *Q = nullptr;
  TMultiAreaElement* multi = nullptr;
};

TEST_F(PickUp, FirstHitInWalkOrder) {
  // The expected element is a function because its lambdas return different pointer types, nullptr
  // included, which std::function converts to TElement*.
  struct Row {
    std::string what, cls;
    double x, y, tol;
    std::string elementClass;
    std::function<TElement*()> expected;
    bool multi;
  };
  // Distances are chosen against the tolerance: (5,-5.4) is 0.4 from L with 0.5 allowed, and
  // (100.5,100) is 0.5 from P with 1 allowed. The point (300,5) lies right on B's west line and
  // still gives no line, so lines that form an area are not offered on their own. At (15,5) only C
  // lies, which separates the exact class from its base class.
  const std::vector<Row> rows{
      {"inside an area", "TPickUpAreaElement", 7, 7, 0, "", [&] { return A->GetGeometry(); },
       false},
      // A border point lies inside neither area: at tolerance 0 nothing is picked there.
      {"shared border of two areas", "TPickUpAreaElement", 10, 5, 0, "", [] { return nullptr; },
       false},
      {"shared vertex of two lines: the first", "TPickUpPolyLineElement", 10, -5, 0.5, "",
       [&] { return L->GetGeometry(); }, false},
      {"overlap: the first area", "TPickUpAreaElement", 7, 25, 0, "",
       [&] { return B1->GetGeometry(); }, false},
      {"overlap, second only", "TPickUpAreaElement", 12, 25, 0, "",
       [&] { return B2->GetGeometry(); }, false},
      {"in the hole", "TPickUpAreaElement", 35, 5, 0, "", [] { return nullptr; }, false},
      {"beside the hole", "TPickUpAreaElement", 31, 5, 0, "", [&] { return H->GetGeometry(); },
       false},
      {"second part of a multi-area", "TPickUpAreaElement", 55, 5, 0, "",
       [&] { return multi->At(1); }, true},
      {"a line", "TPickUpPolyLineElement", 5, -5.4, 0.5, "", [&] { return L->GetGeometry(); },
       false},
      {"a line is no area", "TPickUpAreaElement", 5, -5, 0.5, "", [] { return nullptr; }, false},
      {"an area built of lines", "TPickUpAreaElement", 305, 5, 0, "",
       [&] { return B->GetGeometry(); }, false},
      {"no line inside an area built of lines", "TPickUpPolyLineElement", 300, 5, 0.5, "",
       [] { return nullptr; }, false},
      {"a point", "TPickUpPointElement", 100.5, 100, 1, "", [&] { return P->GetGeometry(); },
       false},
      {"a point of a sub-layer", "TPickUpPointElement", 200, 200.5, 1, "",
       [&] { return Q->GetGeometry(); }, false},
      {"a feature", "TPickUpGeometryElement", 7, 7, 0, "", [&] { return A; }, false},
      {"a feature of a sub-layer", "TPickUpGeometryElement", 200, 200, 1, "", [&] { return Q; },
       false},
      {"exactly the class", "TPickUpGeometryElement", 15, 5, 0, "TPropertyGeometryElement",
       [&] { return C; }, false},
      {"a subclass is not the class", "TPickUpGeometryElement", 15, 5, 0, "TGeometryElement",
       [] { return nullptr; }, false},
      {"the base tests nothing", "TPickUpGeometry", 7, 7, 0, "", [] { return nullptr; }, false},
  };
  for (const Row& row : rows) {
    auto tool = pick(row.cls, row.x, row.y, row.tol, row.elementClass);
    TElement* expected = row.expected();
    EXPECT_EQ(tool->GetOutput(), expected) << row.what;
    EXPECT_EQ(tool->GetFound(), expected != nullptr) << row.what;
    EXPECT_EQ(tool->GetMulti(), row.multi) << row.what;
    // For a multi-area the output is the part that was hit, and the multi element is the whole it
    // belongs to; otherwise the latter must be null.
    EXPECT_EQ(tool->GetMultiElement(), row.multi ? multi : nullptr) << row.what;
  }
}

// Runs one tool three times. The first run fills all the results, so the miss that follows shows
// that DoIt resets each of them.
TEST_F(PickUp, AMissAfterAHitLeavesNoOutput) {
  auto tool = pick("TPickUpAreaElement", 55, 5, 0);
  ASSERT_EQ(tool->GetOutput(), multi->At(1));
  tool->SetX(35); // the hole
  tool->DoIt();
  EXPECT_FALSE(tool->GetFound());
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_FALSE(tool->GetMulti());
  EXPECT_EQ(tool->GetMultiElement(), nullptr);
  // With X at 7 and Y still 5 the layer would give A, so this miss can come only from the missing
  // input.
  tool->SetInput(nullptr);
  tool->SetX(7);
  tool->DoIt();
  EXPECT_FALSE(tool->GetFound());
}

TEST_F(PickUp, ElementClassNameOfAnUnknownClassTestsEveryFeature) {
  auto tool = pick("TPickUpGeometryElement", 15, 5, 0, "TNoSuchClass");
  // The unknown name is not kept, so no filter remains and C is found, although its class was
  // never named.
  EXPECT_EQ(tool->GetPropertyStringByName("ElementClassName"), "");
  EXPECT_EQ(tool->GetOutput(), C);
  tool->SetPropertyStringByName("ElementClassName", "TGeometryElement");
  EXPECT_EQ(tool->GetPropertyStringByName("ElementClassName"), "TGeometryElement");
}

} // namespace
} // namespace kuv
