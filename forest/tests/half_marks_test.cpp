// The half merge-mark editor in the editor window: a pair made by two clicks on two detail lines,
// the least distance, the partner found both ways (and not taken from another pair), and points
// deleted alone or in pairs.
#include "forest/half_marks.h"

#include "forest/tests/mark_editor_support.h"
#include "model/class_registry.h"
#include "symbology/tests/golden_picture.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Fixture for the tests below: two horizontal detail lines at pixel y 100 and 200, a point layer
// and the editor wired to both. Tests drive it with posted mouse messages and read the result back
// from the point layer.
class HalfMarks : public test::ForestEditorTest {
protected:
  std::vector<test::THarnessTool> groupTools() override {
    return {{"PUL", "TPulslucky", "Půlslučky", ""}, {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  // The base fixture comes first, as the layers and the tool fetched here belong to it. The fatal
  // check on the tool guards the setters after it, which would otherwise run on a null pointer.
  void SetUp() override {
    ForestEditorTest::SetUp();
    det = layer("DET");
    points = layer<TPointCollection>("PSLU");
    editor = As<TPulslucky>(editTool("PUL"));
    ASSERT_NE(editor, nullptr);
    editor->SetDetLevel("ObjectModel.DET");
    editor->SetSLULevel("ObjectModel.PSLU");
    editor->SetPixelTolerance(4);
    editor->SetSlucka(8);
    editor->SetGroup(3);
    // Two detail lines 100 pixels apart.
    line(det, 1, {{50, 100}, {350, 100}});
    line(det, 1, {{50, 200}, {350, 200}});
  }
  void activate() { ForestEditorTest::activate(editor); }
  // Clicks on the first line at x1, leaves it, and clicks on the second at x2.
  void makePair(int32_t x1, int32_t x2) {
    // The moves between the clicks matter as much as the clicks: the halfway point at y 150 is 50
    // pixels from either line, well out of the tolerance of 4, so the editor really leaves the
    // first line before it meets the second.
    post(tm_MouseMove, mbLeft, 0, x1, 101);
    click(x1, 101);
    post(tm_MouseMove, mbLeft, 0, (x1 + x2) / 2, 150);
    post(tm_MouseMove, mbLeft, 0, x2, 199);
    click(x2, 199);
  }
  TDiredPointElement* pointAt(int index) { return As<TDiredPointElement>(points->At(index)); }
  static TGeometry* g(TDiredPointElement* p) { return p->GetGeometry(); }
  // A stored point of a pair as StoreSlu makes it.
  TDiredPointElement* addPoint(TDoubleCoord at, double angle, uint8_t presnost) {
    auto* geometry = new TPointElement;
    geometry->SetMinX(at.X);
    geometry->SetMinY(at.Y);
    geometry->SetAngle(angle);
    auto* p = new TDiredPointElement;
    p->SetGeometry(geometry);
    p->FPresnost = presnost;
    points->AddElement(p);
    return p;
  }

  TPolyLineCollection* det = nullptr;
  TPointCollection* points = nullptr;
  TPulslucky* editor = nullptr;
};

TEST_F(HalfMarks, TwoClicksOnTwoLinesMakeAPairFacingEachOther) {
  activate();
  post(tm_MouseMove, mbLeft, 0, 120, 101);
  EXPECT_EQ(editor->GetCursorIndex(), 3) << "PULSLUNEW";
  makePair(120, 160);
  ASSERT_EQ(points->Count(), 2);
  TDiredPointElement* first = pointAt(0);
  TDiredPointElement* second = pointAt(1);
  EXPECT_EQ(first->FPresnost, 10);
  EXPECT_EQ(second->FPresnost, 11);
  // The points are expected on the lines themselves (y 100 and 200), not at the clicked 101 and
  // 199, so this also proves that a click is dropped onto its line.
  const TDoubleCoord p1 = model(120, 100);
  const TDoubleCoord p2 = model(160, 200);
  EXPECT_NEAR(g(first)->GetX(), p1.X, 1e-6);
  EXPECT_NEAR(g(first)->GetY(), p1.Y, 1e-6);
  EXPECT_NEAR(g(second)->GetX(), p2.X, 1e-6);
  EXPECT_NEAR(g(second)->GetY(), p2.Y, 1e-6);
  // remainder folds the difference into -pi to pi, so whole turns added to either angle do not
  // count; halves that face each other differ by half a turn.
  EXPECT_NEAR(std::remainder(g(first)->GetAngle() - g(second)->GetAngle(), 2 * std::numbers::pi),
              std::numbers::pi, 1e-9);
  EXPECT_EQ(first->FBarva, 13) << "GroupColor 0 means 13";
  EXPECT_EQ(first->FZnacka, 8);
  EXPECT_EQ(second->FDruh, 3);
  EXPECT_EQ(modelChanged(), 1);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssFind);
  EXPECT_FALSE(editor->GetHighActivity());
}

TEST_F(HalfMarks, ExactlyTheLeastDistanceIsStoredAndLessIsRefused) {
  activate();
  // Both clicks use x 100, so the distance between the points is just the gap between the lines in
  // model units; its sign depends on the direction of the model's Y axis, hence fabs below.
  const double gap = model(100, 100).Y - model(100, 200).Y;
  struct Case {
    double minDistance;
    int stored;
  } cases[] = {{std::fabs(gap) + 0.5, 0}, {std::fabs(gap), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minDistance);
    // The layer and the shown messages are emptied so that the counts of a round start from zero.
    points->FreeAll();
    ui.Shown.clear();
    editor->SetMinDistance(c.minDistance);
    makePair(100, 100);
    EXPECT_EQ(points->Count(), c.stored);
    EXPECT_EQ(ui.Shown.size(), c.stored ? 0u : 1u);
    if (!c.stored) {
      EXPECT_EQ(ui.Shown[0].text, "Příliš malá vzdálenost mezi body, operace stornována cenzurou");
    }
  }
}

TEST_F(HalfMarks, EitherPointOfAPairFindsItsPartnerAndBothAreDeleted) {
  for (int clicked : {0, 1}) {
    SCOPED_TRACE(clicked);
    activate();
    makePair(120, 160);
    ASSERT_EQ(points->Count(), 2);
    activate(); // the points join the tree grown over them
    TDiredPointElement* other = pointAt(1 - clicked);
    // Watches the point that is not clicked: the reference turns null only if that point is really
    // freed, not merely taken out of the layer.
    TElementRef<TDiredPointElement> watch = other;
    const TDoubleCoord at = {g(pointAt(clicked))->GetX(), g(pointAt(clicked))->GetY()};
    const TPoint pixel = gw->GetDevice()->GetProjection()->GetPagePoint(at.X, at.Y);
    post(tm_MouseMove, mbLeft, 0, pixel.X, pixel.Y);
    EXPECT_EQ(editor->GetCursorIndex(), clicked == 0 ? 1 : 2);
    ui.ConfirmAnswers.push_back(crAno);
    modelChanged() = 0;
    click(pixel.X, pixel.Y);
    ASSERT_FALSE(ui.Shown.empty());
    EXPECT_EQ(ui.Shown.back().text, "Byly nalezeny oba body - Opravdu je chcete zrušit?");
    EXPECT_EQ(points->Count(), 0);
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(modelChanged(), 1);
    EXPECT_EQ(editor->GetSluckovaniStatus(), ssFind);
    ui.Shown.clear();
  }
}

TEST_F(HalfMarks, ANeighbourOfAnotherPairIsNoPartner) {
  // The second half of pair A, then the first half of pair B: neighbours in
  // the layer, but they do not face each other.
  const TDoubleCoord a1 = model(100, 100), a2 = model(100, 200);
  const TDoubleCoord b1 = model(300, 100), b2 = model(300, 200);
  const double down = std::atan2(a2.Y - a1.Y, a2.X - a1.X);
  addPoint(a1, down + std::numbers::pi / 2, 10);
  TDiredPointElement* lone = addPoint(a2, down - std::numbers::pi / 2, 11);
  TDiredPointElement* stranger = addPoint(b1, down + std::numbers::pi / 2, 10);
  addPoint(b2, down - std::numbers::pi / 2, 11);
  // The layer's order becomes a1, b1, a2, b2.
  points->RemoveElement(lone);
  // With a2 out the layer reads a1, b1, b2, so index 2 puts it back before b2.
  points->InsertElement(2, lone);
  // b1 (10) stands right before a2 (11), just as a true first half would, so accuracy and order
  // alone would pair them; position and angle must tell them apart.
  ASSERT_EQ(points->IndexOf(stranger), 1);
  ASSERT_EQ(points->IndexOf(lone), 2);
  activate();
  ui.ConfirmAnswers.push_back(crAno);
  click(100, 200);
  ASSERT_FALSE(ui.Shown.empty());
  EXPECT_EQ(ui.Shown.back().text, "Byl nalezen pouze jeden bod  - Opravdu je chcete zrušit?");
  EXPECT_EQ(points->Count(), 3);
  EXPECT_EQ(points->IndexOf(stranger), 1) << "the other pair's point stays";
}

TEST_F(HalfMarks, APointOfAnotherAccuracyIsDeletedAlone) {
  // Accuracy 4 is neither 10 nor 11, so the point has no partner although an 11 stands next to it
  // in the layer.
  TDiredPointElement* odd = addPoint(model(200, 150), 0, 4);
  addPoint(model(260, 150), 0, 11);
  activate();
  post(tm_MouseMove, mbLeft, 0, 200, 150);
  EXPECT_EQ(editor->GetCursorIndex(), 4) << "PULSLUOLD";
  ui.ConfirmAnswers.push_back(crStorno);
  click(200, 150);
  EXPECT_EQ(ui.Shown.back().text, "Byl nalezen pouze jeden bod  - Opravdu je chcete zrušit?");
  EXPECT_EQ(points->Count(), 2) << "not confirmed";
  ui.ConfirmAnswers.push_back(crAno);
  click(200, 150);
  EXPECT_EQ(points->Count(), 1);
  EXPECT_EQ(points->IndexOf(odd), -1);
}

TEST_F(HalfMarks, TheRubberDrawingOfAPairIsTakenAwayByAnotherButton) {
  activate();
  runUntilIdle();
  const std::vector<TColor> before = pixels();
  // The steps of makePair without the closing click, which leaves the editor waiting for the
  // second point with its drawing on screen.
  post(tm_MouseMove, mbLeft, 0, 120, 101);
  click(120, 101);
  post(tm_MouseMove, mbLeft, 0, 140, 150);
  post(tm_MouseMove, mbLeft, 0, 160, 199);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssSecond);
  test::ExpectGoldenPicture(*bitmap(), "half_mark_rubber.png");
  post(tm_MouseUp, mbRight, 0, 160, 199);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssFind);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(points->Count(), 0);
}

} // namespace
} // namespace kuv
