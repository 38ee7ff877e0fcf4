// The transfer of property values from source lines to the target lines lying on them.
#include "processing/lines/attribute_transfer.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/typed_values.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Hands back a raw pointer that the caller must pass on; the two add helpers below give it to
// their layer.
TDiredLineElement* transferLine(const Points& p, int druh) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : p) line->AddXY(x, y);
  // Runs after the last vertex is in, because the label point is worked out from the vertices: (0,
  // 0) to (20, 0) gives (10, 0), the point the transfer looks up.
  line->CalculateLabelProps();
  auto* feature = new TDiredLineElement;
  feature->SetGeometry(line);
  feature->FDruh = static_cast<int16_t>(druh);
  return feature;
}

class AttributeTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    source->SetName("S");
    target->SetName("T");
  }
  // The layers are freed while the interface is still installed. The pointer is then cleared
  // because ui is a fixture member and dies with the fixture.
  void TearDown() override {
    source.reset();
    target.reset();
    SetUserInterface(nullptr);
  }
  TDiredLineElement* addSource(const Points& p, int druh) {
    TDiredLineElement* f = transferLine(p, druh);
    source->AddElement(f);
    return f;
  }
  TDiredLineElement* addTarget(const Points& p) {
    TDiredLineElement* f = transferLine(p, 0);
    target->AddElement(f);
    return f;
  }
  // Maps one source property to two target properties, so a hit must write the source's FDruh into
  // both FZnacka and FBarva.
  void prepare(TTransferLineAttributes& tool, double tolerance) {
    tool.SetSourceLevel(source.get());
    tool.SetTargetLevel(target.get());
    tool.SetTolerance(tolerance);
    tool.SetSilentMode(true);
    tool.GetTransferModel()->AddNameString("Druh", "Znacka");
    tool.GetTransferModel()->AddNameString("Druh", "Barva");
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TPolyLineCollection> source = std::make_unique<TPolyLineCollection>();
  std::unique_ptr<TPolyLineCollection> target = std::make_unique<TPolyLineCollection>();
};

TEST_F(AttributeTransfer, ValuesComeFromTheSourceAtTheLabelPoint) {
  // Three source lines crossing the target; its label point (10, 0) lies on the middle one.
  addSource({{2, -5}, {2, 5}}, 11);
  addSource({{10, -5}, {10, 5}}, 22);
  addSource({{18, -5}, {18, 5}}, 33);
  // Its label point is inside the segment of the middle source line, 5 away from either vertex, so
  // a hit here depends on the tolerance.
  TDiredLineElement* crossing = addTarget({{0, 0}, {20, 0}});
  // Exactly on a source vertex, and beside every source line.
  TDiredLineElement* onVertex = addTarget({{13, 5}, {23, 5}});
  // The label point (45, 0) is 27 away from the nearest source line at x = 18, out of reach of
  // both tolerances.
  TDiredLineElement* apart = addTarget({{40, 0}, {50, 0}});
  target->AddElement(new TPolyLineElement); // no feature: passed over
  struct Case {
    double tolerance;
    int crossing, onVertex; // Znacka afterwards
    int count;
  };
  // With tolerance 0.5 both label points find a line, giving 22, 33 and a count of 2. With 0 the
  // point inside a segment finds nothing, while (18, 5), which equals a source vertex, still gives
  // 33, so the count is 1.
  for (const Case& c : std::vector<Case>{{0.5, 22, 33, 2}, {0, 0, 33, 1}}) {
    // The same features serve both cases; without the reset the 22 from the first run would still
    // stand in the second.
    for (TDiredLineElement* f : {crossing, onVertex, apart}) f->FZnacka = f->FBarva = 0;
    TTransferLineAttributes tool;
    prepare(tool, c.tolerance);
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), 0);
    EXPECT_EQ(crossing->FZnacka, c.crossing) << c.tolerance;
    EXPECT_EQ(crossing->FBarva, c.crossing) << c.tolerance;
    EXPECT_EQ(onVertex->FZnacka, c.onVertex) << c.tolerance;
    EXPECT_EQ(apart->FZnacka, 0);
    EXPECT_EQ(tool.GetLCount(), c.count) << c.tolerance;
    ASSERT_NE(tool.GetSourceQT(), nullptr);
    EXPECT_EQ(tool.GetSourceQT()->GetName(), "Source QT");
    EXPECT_TRUE(tool.GetSourceQT()->IsMyOwner(&tool));
  }
  EXPECT_TRUE(ui.Shown.empty());
  TTransferLineAttributes loud;
  prepare(loud, 0.5);
  loud.SetSilentMode(false);
  loud.DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Asi hotovo (teda jako přenos Atributů)");
}

// One tool is run three times, with one more input supplied before each new run, so each run gets
// as far as the next check: layers, then lines, then the transfer model.
TEST_F(AttributeTransfer, InputFaultsEndTheRun) {
  TTransferLineAttributes tool;
  // Silent mode holds back the closing message of a completed run, but the three input messages
  // expected below still reach the interface.
  tool.SetSilentMode(true);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 1);
  tool.SetSourceLevel(source.get());
  tool.SetTargetLevel(target.get());
  tool.DoIt();
  addSource({{0, 0}, {1, 0}}, 1);
  addTarget({{0, 0}, {1, 0}});
  EXPECT_TRUE(tool.GetNoTransferModel());
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 1);
  // No tree was built before the model was found empty.
  EXPECT_EQ(tool.GetSourceQT(), nullptr);
  EXPECT_EQ(tool.GetTransferModel()->Count(), 0);
  std::vector<std::string> shown;
  for (const auto& s : ui.Shown) shown.push_back(s.text);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Nebyla nastavena zdrojová nebo cílová vrstva - The end",
                       "Zdrojová nebo cílová vrstva neobsahuje žádné linie - The end",
                       "Nejsou definovány atributy pro přenos - The end"}));
}

} // namespace
} // namespace kuv
