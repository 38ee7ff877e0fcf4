// The merge-mark editor in the editor window: DET lines go to the SLU layer with a mark and back,
// the checks of a DET line in their order, repair mode with its exact restore, the dialog's check
// box, and the rubber drawing that a second drawing takes away.
#include "forest/merge_marks.h"

#include "editing/node_editor.h"
#include "forest/tests/mark_editor_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/gui/gui_text_controls.h"
#include "symbology/tests/golden_picture.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// A check tool that fails every line.
class TFailingCheck : public TBooleanTool {
  KUV_CLASS(TFailingCheck)
public:
  void DoIt() override {
    // The count shows whether the editor got as far as the tool at all, which the failing result
    // alone would not tell.
    ++Runs;
    FResult = false;
  }
  int Runs = 0;
};
KUV_IMPLEMENT_CLASS(TFailingCheck, TBooleanTool, "tests") {}

class MergeMarks : public test::ForestEditorTest {
protected:
  // The second tool serves only as a place to go: selecting it and then the editor again makes the
  // editor activate anew.
  std::vector<test::THarnessTool> groupTools() override {
    return {{"SLU", "TSluckovani", "Slučky", ""}, {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    RegisterElementClass(&TFailingCheck::StaticClass());
    ForestEditorTest::SetUp();
    det = layer("DET");
    slu = layer("SLU");
    editor = As<TSluckovani>(editTool("SLU"));
    ASSERT_NE(editor, nullptr);
    dialog = new TSluckovaniDialog;
    editor->SetDialog(dialog);
    // The layers are given by their path in the object model, and both were added under these
    // names just above.
    editor->SetDetLevel("ObjectModel.DET");
    editor->SetSLULevel("ObjectModel.SLU");
    // The tolerance and the other settings decide what the tests expect. A mouse 3 pixels off a
    // line still finds it, a marked line gets symbol 5, and kinds other than 1 and 2 are refused.
    editor->SetPixelTolerance(4);
    editor->SetSlucka(5);
    editor->SetDruhyList("1,2");
    editor->SetErrorDruhMessage("Druh nelze");
    editor->SetErrorAreaBorderMessage("Hranice plochy");
    editor->SetErrorToolMessage("Test selhal");
  }
  // The editor builds its search trees on activation, so a test adds its lines first and calls
  // this afterwards.
  void activate() { ForestEditorTest::activate(editor); }
  static TPolyElement* geometryOf(TDiredLineElement* l) {
    return As<TPolyElement>(l->GetGeometry());
  }

  TPolyLineCollection* det = nullptr;
  TPolyLineCollection* slu = nullptr;
  TSluckovani* editor = nullptr;
  TSluckovaniDialog* dialog = nullptr;
};

TEST_F(MergeMarks, ADetLineGoesToTheSluLayerWithItsMark) {
  TDiredLineElement* l = line(det, 1, {{100, 150}, {300, 150}});
  // The line starts with a neighbour number of its own, so that the -1 expected after the move is
  // a real reset and not just the initial value.
  l->DrziSe.Levou.Rukou.Koho = 17;
  activate();
  // Setting up the layers and activating may also send model-changed messages. The count starts
  // again here, so that only the move is measured.
  modelChanged() = 0;
  answer({1});
  post(tm_MouseMove, mbLeft, 0, 180, 147);
  EXPECT_EQ(editor->GetCursorIndex(), 1) << "DET_SLU";
  EXPECT_TRUE(editor->GetDetFound());
  click(180, 147);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(det->IndexOf(l), -1);
  EXPECT_GE(slu->IndexOf(l), 0);
  EXPECT_TRUE(TreeHoldsElement(l, editor->GetSLUQT()));
  EXPECT_FALSE(TreeHoldsElement(l, editor->GetDetQT()));
  EXPECT_EQ(l->FSymbol, 5);
  // The line is level at pixel row 150 and the mouse is at (180, 147), so the nearest point of the
  // line is (180, 150). The mark belongs there and not at the mouse.
  const TDoubleCoord foot = model(180, 150);
  EXPECT_NEAR(geometryOf(l)->GetAbsRefX(), foot.X, 1e-9);
  EXPECT_NEAR(geometryOf(l)->GetAbsRefY(), foot.Y, 1e-9);
  const TDoubleCoord mouse = model(180, 147);
  const double direction = std::atan2(foot.Y - mouse.Y, foot.X - mouse.X);
  // The remainder takes out whole turns, so two angles that differ by 2 pi count as the same
  // direction.
  EXPECT_NEAR(std::remainder(geometryOf(l)->GetAngle() - direction, 2 * std::numbers::pi), 0, 1e-9);
  EXPECT_EQ(l->DrziSe.Levou.Rukou.Koho, -1);
  EXPECT_EQ(l->DrziSe.Pravou.Nohou.Koho, -1);
  EXPECT_EQ(modelChanged(), 1);
  EXPECT_EQ(editor->GetLine(), nullptr);
  EXPECT_FALSE(editor->GetHighActivity());
}

TEST_F(MergeMarks, AClickOnAnSluLineMovesItBackWithoutTheDialog) {
  TDiredLineElement* l = line(slu, 1, {{100, 150}, {300, 150}});
  l->FSymbol = 5;
  activate();
  modelChanged() = 0;
  // The mouse is 2 pixels below the line, within the tolerance of 4. The SLU line is recognised by
  // the move, before any click.
  post(tm_MouseMove, mbLeft, 0, 200, 152);
  EXPECT_EQ(editor->GetCursorIndex(), 2) << "SLU_DET";
  click(200, 152);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_GE(det->IndexOf(l), 0);
  EXPECT_EQ(slu->IndexOf(l), -1);
  EXPECT_TRUE(TreeHoldsElement(l, editor->GetDetQT()));
  EXPECT_EQ(l->FSymbol, 0);
  EXPECT_EQ(modelChanged(), 1);
}

TEST_F(MergeMarks, ChecksRunInOrderAndTheFirstFailureIsShown) {
  auto* check = new TFailingCheck;
  editor->SetCheckTool(check);
  editor->SetCheckAreaClassName("TPolyLineAreaElement");
  // Each case breaks its own rule and may break a later one too. The first has a wrong kind and an
  // area border, so its message shows which check comes first, and toolRuns shows whether the tool
  // was reached.
  struct Case {
    const char* what;
    int16_t druh;
    bool areaBorder;
    const char* message; // nullptr: passes
    int toolRuns;
  } cases[] = {
      {"kind fails first", 9, true, "Druh nelze", 0},
      {"area border before the tool", 1, true, "Hranice plochy", 0},
      {"the tool last", 2, false, "Test selhal", 1},
  };
  int32_t y = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lines come to lie at rows 110, 160 and 210. The gap of 50 pixels is far beyond the
    // tolerance of 4, so lines of earlier cases are not hit.
    y += 50;
    TDiredLineElement* l = line(det, c.druh, {{100, y}, {300, y}});
    if (c.areaBorder) {
      auto* area = new TPolyLineAreaElement;
      // The area takes the very geometry object of the line, not a copy. That shared geometry is
      // what makes the line an area border.
      area->AddElement(l->GetGeometry());
      det->AddElement(area);
    }
    // The line was added after the last activation, so the trees must be built again before the
    // mouse can find it.
    activate();
    check->Runs = 0;
    ui.Shown.clear();
    post(tm_MouseMove, mbLeft, 0, 200, y);
    EXPECT_EQ(editor->GetCursorIndex(), 6) << "SLUVAR";
    EXPECT_EQ(editor->GetError_Druh(), c.druh == 9);
    // With kind 9 the border flag stays off although the line does border an area, because the
    // checks stop at the first failure.
    EXPECT_EQ(editor->GetError_AreaBorder(), c.areaBorder && c.druh != 9);
    EXPECT_EQ(check->Runs, c.toolRuns);
    click(200, y);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text, c.message);
    EXPECT_EQ(l->FSymbol, 0) << "the line is not changed";
    EXPECT_GE(det->IndexOf(l), 0);
  }
}

TEST_F(MergeMarks, AnEmptyKindListFailsEveryLine) {
  editor->SetDruhyList("");
  line(det, 1, {{100, 150}, {300, 150}});
  activate();
  post(tm_MouseMove, mbLeft, 0, 200, 150);
  EXPECT_EQ(editor->GetCursorIndex(), 6);
  click(200, 150);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Druh nelze");
}

TEST_F(MergeMarks, RepairModeLeavesDetLinesAndRestoresTheMarkExactly) {
  editor->SetRepairOnly(true);
  TDiredLineElement* d = line(det, 1, {{100, 100}, {300, 100}});
  TDiredLineElement* l = line(slu, 1, {{100, 150}, {300, 150}});
  TPolyElement* g = geometryOf(l);
  l->FSymbol = 5;
  g->SetAbsRef(model(150, 150).X, model(150, 150).Y);
  g->SetAngle(0.3);
  // The values are read back from the geometry and not taken from the arguments, so the later
  // comparison is with what was really stored.
  const double x0 = g->GetAbsRefX(), y0 = g->GetAbsRefY();
  activate();
  EXPECT_EQ(editor->GetDetQT(), nullptr) << "the DET layer is not searched";
  post(tm_MouseMove, mbLeft, 0, 200, 100);
  EXPECT_EQ(editor->GetCursorIndex(), 0);
  post(tm_MouseMove, mbLeft, 0, 200, 150);
  EXPECT_EQ(editor->GetCursorIndex(), 5) << "SLUREPAIR";
  // Turn the mark, slide it, then cancel.
  modelChanged() = 0;
  // Each time the dialog opens it takes the next answer: 3 goes to turning, 4 to sliding and 2
  // cancels. The clicks in between end one step and open the dialog again.
  answer({3, 4, 2});
  click(200, 150);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssAngle);
  post(tm_MouseMove, mbLeft, 0, 250, 50);
  EXPECT_NE(g->GetAngle(), 0.3);
  click(250, 50);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssPosition);
  post(tm_MouseMove, mbLeft, 0, 260, 170);
  // The mouse is 20 pixels below the line, but the mark slides along the line itself, so its
  // position is the point at (260, 150).
  EXPECT_NEAR(g->GetAbsRefX(), model(260, 150).X, 1e-9);
  click(260, 170);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssFind);
  // The comparison is exact and without tolerance: cancelling must put back the stored numbers,
  // and turning or sliding back by calculation could leave a rounding error.
  EXPECT_EQ(g->GetAbsRefX(), x0);
  EXPECT_EQ(g->GetAbsRefY(), y0);
  EXPECT_EQ(g->GetAngle(), 0.3);
  EXPECT_EQ(l->FSymbol, 5);
  EXPECT_EQ(modelChanged(), 1) << "the mark had changed";
  EXPECT_GE(slu->IndexOf(l), 0);
  EXPECT_GE(det->IndexOf(d), 0);
  // OK without a change tells nobody.
  modelChanged() = 0;
  answer({1});
  click(200, 150);
  EXPECT_EQ(modelChanged(), 0);
  EXPECT_EQ(l->FSymbol, 5);
  EXPECT_FALSE(editor->GetHighActivity());
}

TEST_F(MergeMarks, UntickingTheMarkTakesItOffTheRubberDrawing) {
  TDiredLineElement* l = line(det, 1, {{100, 150}, {300, 150}});
  activate();
  // The function runs while the dialog is open, which is the only moment when the mark is already
  // on the line and nothing has been decided yet.
  answer({2}, [&] {
    EXPECT_EQ(l->FSymbol, 5);
    ClickControl(*dialog->GetForm()->cb_Slucka);
    EXPECT_EQ(l->FSymbol, 0);
    EXPECT_FALSE(dialog->GetForm()->b_Angle->GetEnabled());
  });
  click(200, 150);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(l->FSymbol, 0);
  EXPECT_GE(det->IndexOf(l), 0) << "Storno keeps the line where it was";
  SetChecked(*dialog->GetForm()->cb_Slucka, true);
}

TEST_F(MergeMarks, TheRubberDrawingIsTakenAwayByASecondDrawing) {
  TDiredLineElement* l = line(det, 1, {{100, 150}, {200, 120}, {300, 150}});
  activate();
  // Outstanding repaints are finished first. One arriving between the two pictures would change
  // pixels that have nothing to do with the rubber drawing.
  runUntilIdle();
  const std::vector<TColor> before = pixels();
  editor->SetInput(l);
  editor->XORDraw();
  test::ExpectGoldenPicture(*bitmap(), "merge_mark_rubber.png");
  // Drawing the same shape twice with XOR restores each pixel, provided the line is unchanged
  // between the two calls. The window must then match the first picture exactly.
  editor->XORDraw();
  EXPECT_EQ(pixels(), before);
  // The input was set by hand, so it is also taken back by hand, and the editor does not keep the
  // line beyond the test.
  editor->SetInput(nullptr);
}

} // namespace
} // namespace kuv
