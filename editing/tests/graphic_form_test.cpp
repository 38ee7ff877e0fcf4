// The graphic editor window: view maths, fitting with a least scale, the update bracket, the
// redraw with break-and-redraw and close during a pass, the marks of the active tool after a
// redraw, and a change of the shown model.
#include "editing/graphic_form.h"

#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "editing/tests/editor_harness.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"

#include <algorithm>
#include <cmath>

namespace kuv::test {
namespace {

// Draws nothing; a pass lets the queue run (as a long pass does) and
// ends quietly when it was broken, else reports Done to its owners.
class TPumpingRenderer : public TUniversalInterpret {
public:
  // A request that arrives while the renderer is busy is swallowed and not counted, so Passes
  // holds the passes that began, broken ones included.
  void On_tm_ReView(TNelpaMessage*&, bool& handled) override {
    handled = true;
    if (GetBusy()) return;
    ++Passes;
    if (Counter) ++*Counter;
    SetBusy(true);
    // The hook is tied to the first pass because a hook that posts a review would otherwise start
    // another pass from every pass, without end.
    if (Passes == 1 && DuringFirstPass) DuringFirstPass();
    ProcessMessages();
    // Taken before the break statuses are cleared, because the answer still decides below whether
    // this pass counts as complete.
    const bool broken = GetBreakWork();
    SetStatus(st_BREAK, false);
    SetStatus(st_BREAK_AND_DOIT, false);
    SetBusy(false);
    // Posted last, once the renderer is no longer busy. A broken pass stays silent, so its owners
    // do not take a half-drawn page for a finished one.
    if (!broken) PostMsgToOwners(tm_Done, nullptr, false);
  }
  std::function<void()> DuringFirstPass;
  int Passes = 0;
  int* Counter = nullptr; // counts on after the renderer is freed
};

// A rectangle entity spanning two corners.
TRectEntity* box(double x1, double y1, double x2, double y2) {
  auto* entity = new TRectEntity;
  entity->AddAndUpdateRect(new T2DCoordinate(x1, y1));
  entity->AddAndUpdateRect(new T2DCoordinate(x2, y2));
  return entity;
}

// The view starts on the model's own centre, (0 + 1000) / 2 = 500 and (0 + 800) / 2 = 400, at
// scale 2000. Most tests measure a change against these three numbers.
class GraphicForm : public EditorHarness {
protected:
  void SetUp() override {
    EditorHarness::SetUp();
    model = box(0, 0, 1000, 800);
    World()->GetObjectModel()->AddElement(model);
    gw->SetInput(model);
    setView(500, 400, 2000);
    // The messages caused by the set-up itself are worked off and forgotten, so that Seen starts
    // empty for the test body.
    runUntilIdle();
    spy->Seen.clear();
  }
  TPageProjection* projection() { return gw->GetDevice()->GetProjection(); }
  TPumpingRenderer* pumping() {
    auto* renderer = new TPumpingRenderer;
    // The window takes the renderer over. A test in which the window goes away must not read the
    // returned pointer afterwards and counts through Counter instead.
    gw->SetInterpret(renderer);
    return renderer;
  }
  // The view as numbers, to compare before and after.
  std::vector<double> view() {
    return {projection()->GetCenter_X(), projection()->GetCenter_Y(), scale()};
  }
  // Looks at what the spy has gathered since Seen was last cleared, so a test clears it before the
  // step it asks about.
  bool posted(int32_t number) {
    return std::find(spy->Seen.begin(), spy->Seen.end(), number) != spy->Seen.end();
  }
  TRectEntity* model = nullptr;
};

// The steps build on each other from scale 2000: F5 halves it to 1000 and again to 500, F6 doubles
// it to 1000, wheel down gives 1000 * 1.5 = 1500 and wheel up 1500 * 0.75 = 1125. Reordering the
// rows changes the expected scales.
TEST_F(GraphicForm, KeysAndWheelZoomAndKeepThePointUnderThePointer) {
  struct Step {
    const char* what;
    double scale;
  } steps[] = {{"F5", 1000}, {"F5", 500}, {"F6", 1000}, {"down", 1500}, {"up", 1125}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    spy->Seen.clear();
    const int32_t x = 300, y = 100;
    // The model point is read before the zoom and projected back after it. It may land one pixel
    // off, since page positions are whole pixels.
    const TDoubleCoord under = projection()->GetModelPoint(x, y);
    if (step.what[0] == 'F')
      key(step.what[1] == '5' ? 116 : 117);
    else
      wheel(step.what[0] == 'u', x, y);
    EXPECT_DOUBLE_EQ(scale(), step.scale);
    // The keys zoom without a pointer position, so there is no point to keep for them.
    if (step.what[0] != 'F') {
      EXPECT_LE(std::abs(projection()->GetPageX(under.X) - x), 1);
      EXPECT_LE(std::abs(projection()->GetPageY(under.Y) - y), 1);
    }
    // The second search starts at the first hit, so a projection message that came only before the
    // redraw request would fail the test.
    auto at36 = std::find(spy->Seen.begin(), spy->Seen.end(), tm_BreakAndReview);
    ASSERT_NE(at36, spy->Seen.end());
    EXPECT_NE(std::find(at36, spy->Seen.end(), tm_ProjectionChanged), spy->Seen.end())
        << "36, then 56";
  }
}

// The words are taken in either case. Zooming in divides the scale by 1.5 and zooming out
// multiplies it by the same factor, which leads back to 2000.
TEST_F(GraphicForm, ZoomAndShiftViewByWord) {
  gw->SetZoom("in");
  EXPECT_DOUBLE_EQ(scale(), 2000 / 1.5);
  gw->SetZoom("OUT");
  EXPECT_DOUBLE_EQ(scale(), 2000);
  const TDoubleRect shown = projection()->GetModelView();
  // A shift moves the centre by three quarters of the visible width or height. Both are measured
  // once at scale 2000, which is why each row sets that view again first.
  const double h = shown.MaxY - shown.MinY, w = shown.MaxX - shown.MinX;
  struct Row {
    const char* word;
    double dx, dy;
  } rows[] = {{"UP", 0, 0.75}, {"down", 0, -0.75}, {"Left", -0.75, 0}, {"RIGHT", 0.75, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    setView(500, 400, 2000);
    gw->SetShiftView(row.word);
    EXPECT_NEAR(projection()->GetCenter_X(), 500 + row.dx * w, 1e-6);
    EXPECT_NEAR(projection()->GetCenter_Y(), 400 + row.dy * h, 1e-6);
  }
  setView(500, 400, 2000);
  // The messages of the shifts above must be gone before Seen is cleared, or they would look like
  // the work of the unknown words that follow.
  runUntilIdle();
  spy->Seen.clear();
  gw->SetShiftView("sideways");
  gw->SetZoom("closer");
  runUntilIdle();
  EXPECT_EQ(view(), (std::vector<double>{500, 400, 2000}));
  EXPECT_TRUE(spy->Seen.empty());
}

// The first fit, without a least scale, has to come out below 500. Otherwise the second one would
// not show that the limit raised it.
TEST_F(GraphicForm, ElementForProjectionFitsAndHonoursTheLeastScale) {
  TRectEntity* small = box(100, 100, 101, 101);
  World()->GetObjectModel()->AddElement(small);
  gw->SetElementForProjection(small);
  const double fitted = scale();
  EXPECT_LT(fitted, 500);
  EXPECT_NEAR(projection()->GetCenter_X(), 100.5, 1e-9);
  gw->SetMinScale(500);
  gw->SetElementForProjection(small);
  EXPECT_DOUBLE_EQ(scale(), 500);

  // Without an input the window does nothing.
  gw->SetInput(nullptr);
  setView(0, 0, 3000);
  gw->SetElementForProjection(small);
  EXPECT_EQ(view(), (std::vector<double>{0, 0, 3000}));
}

// Keys, wheel, words and messages are all tried inside the bracket. They are dropped and not saved
// up: the one review after EndUpdate brings the count to exactly one pass.
TEST_F(GraphicForm, WhileIdleNothingChangesAndNothingIsDrawn) {
  TPumpingRenderer* renderer = pumping();
  gw->BeginUpdate();
  key(116);
  key(117);
  key(116, kGuiCtrl);
  wheel(true, 10, 10);
  gw->SetZoom("IN");
  gw->SetShiftView("UP");
  gw->SetViewAll(true);
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(view(), (std::vector<double>{500, 400, 2000}));
  EXPECT_EQ(renderer->Passes, 0);
  EXPECT_FALSE(posted(tm_ProjectionChanged));
  gw->EndUpdate();
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(renderer->Passes, 1);
}

// The hook's review arrives while the first pass is busy. That pass ends broken and reports
// nothing, the window starts a second one, and this one runs through: two passes, but one
// tm_Review for the tool.
TEST_F(GraphicForm, AReviewDuringAPassGivesExactlyOneRedrawAfterIt) {
  select(editTool("PROBE"));
  auto* probeTool = As<TProbeTool>(editTool("PROBE"));
  TPumpingRenderer* renderer = pumping();
  renderer->DuringFirstPass = [this] { gw->PostMsg(tm_Review, gw, nullptr, false); };
  // Choosing the tool may already have left entries in its log, so counting starts from here.
  probeTool->Log.clear();
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(renderer->Passes, 2) << ::testing::PrintToString(spy->Seen);
  EXPECT_FALSE(gw->HasStatus(st_BREAK_AND_DOIT));
  // Only the complete pass gives the tool its marks back.
  EXPECT_EQ(probeTool->Count(tm_Review), 1);
}

// Each review is worked off before the next is posted, so no pass breaks another and the tool
// hears of all three.
TEST_F(GraphicForm, EveryCompleteRedrawReachesTheActiveTool) {
  select(editTool("PROBE"));
  auto* probeTool = As<TProbeTool>(editTool("PROBE"));
  TPumpingRenderer* renderer = pumping();
  probeTool->Log.clear();
  for (int i = 0; i < 3; ++i) {
    gw->PostMsg(tm_Review, gw, nullptr, false);
    runUntilIdle();
  }
  EXPECT_EQ(renderer->Passes, 3);
  EXPECT_EQ(probeTool->Count(tm_Review), 3);
}

TEST_F(GraphicForm, QuitDuringAPassEndsItAndClosesTheWindowAfterIt) {
  TPumpingRenderer* renderer = pumping();
  int passes = 0;
  renderer->Counter = &passes;
  // The reference turns null when the window is freed, which the plain pointer gw could not show.
  TElementRef<TGraphicForm> window = gw;
  renderer->DuringFirstPass = [this] {
    gw->PostMsg(tm_QuitTask, gw, nullptr, false);
    // The queue runs inside the hook so that the quit is handled while the pass is still busy. The
    // window is then marked to die but must keep its form until the renderer returns.
    ProcessMessages();
    EXPECT_TRUE(gw->HasStatus(st_DIE));
    EXPECT_NE(gw->GetForm(), nullptr) << "the window waits for the pass";
  };
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(window.Get(), nullptr) << "its owner freed it";
  // The window is gone, so the fixture must not keep a dangling pointer to it.
  gw = nullptr;
}

// The other model's centre is (7000, 6000), so a fit to it would be plain to see in the view.
TEST_F(GraphicForm, ChangingTheShownModelKeepsThePlacedView) {
  TRectEntity* other = box(5000, 5000, 9000, 7000);
  World()->GetObjectModel()->AddElement(other);
  gw->PostMsg(tm_ChangeThematic, gw, other, false);
  runUntilIdle();
  EXPECT_EQ(view(), (std::vector<double>{500, 400, 2000}));
  EXPECT_FALSE(posted(tm_ProjectionChanged));
  EXPECT_FALSE(gw->GetInput()->NoElements());

  // A view never placed (a zero centre) takes the new model's extent.
  setView(0, 400, 2000);
  // Only the X of the centre is zero here, and that is enough to count as unplaced: X goes from 0
  // to the model's middle, 500.
  gw->PostMsg(tm_ChangeThematic, gw, model, false);
  runUntilIdle();
  EXPECT_NEAR(projection()->GetCenter_X(), 500, 1e-9);
  EXPECT_TRUE(posted(tm_ProjectionChanged));
}

// The direct call supplies the expected view. The message, sent from a quite different view, must
// arrive at exactly the same numbers.
TEST_F(GraphicForm, ShowAllMessageFitsTheWholeModelAndRedraws) {
  gw->ShowAll();
  const std::vector<double> whole = view();
  setView(3000, -2000, 50);
  gw->PostMsg(tm_ShowAll, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(view(), whole);
  EXPECT_NEAR(whole[0], 500, 1e-9);
  EXPECT_NEAR(whole[1], 400, 1e-9);
  EXPECT_TRUE(posted(tm_BreakAndReview));
}

// A model without an extent of its own (a plain entity, an empty rectangle
// entity) gives nothing to fit: every way of fitting leaves the view.
TEST_F(GraphicForm, FittingToAModelWithoutExtentLeavesTheView) {
  auto* plain = new TOwnerEntity;
  plain->AddElement(box(0, 0, 10, 10));
  World()->GetObjectModel()->AddElement(plain);
  auto* empty = new TRectEntity;
  World()->GetObjectModel()->AddElement(empty);
  for (TEntity* input : {static_cast<TEntity*>(plain), static_cast<TEntity*>(empty)}) {
    setView(500, 400, 2000);
    gw->SetInput(input);
    gw->SetViewAll(true);
    gw->PostMsg(tm_ShowAll, gw, nullptr, false);
    runUntilIdle();
    EXPECT_EQ(view(), (std::vector<double>{500, 400, 2000}));
    // An element without an extent is also tried as the thing to fit to, apart from the input.
    gw->SetElementForProjection(empty);
    gw->SetReViewByElement(empty);
    runUntilIdle();
    EXPECT_EQ(view(), (std::vector<double>{500, 400, 2000}));
  }
  gw->SetInput(model);
}

// The window shows its input but does not own it: a new input and the
// window's end let the shown element go, also one that is no owner entity
// (which does not know that the window's envelope holds it too).
TEST_F(GraphicForm, TheShownElementStaysWhereItBelongs) {
  // The case that frees the window has to come last, because gw is null after it.
  for (bool newInput : {true, false}) {
    SCOPED_TRACE(newInput);
    auto* shown = new TNameEntity;
    shown->SetName("DATA");
    World()->GetObjectModel()->AddElement(shown);
    TElementRef<TNameEntity> kept = shown;
    gw->SetInput(shown);
    if (newInput) {
      gw->SetInput(model);
    } else {
      editor->FreeTool(gw);
      gw = nullptr;
    }
    runUntilIdle();
    ASSERT_EQ(kept.Get(), shown);
    EXPECT_EQ(World()->GetObjectModel()->IndexOf(shown), World()->GetObjectModel()->Count() - 1);
    World()->GetObjectModel()->FreeElement(shown);
    // The reference goes null at once, so nothing was still holding the element after its own
    // layer let it go.
    EXPECT_EQ(kept.Get(), nullptr);
  }
}

// The refresh count must rise although no review is posted: the highlight goes onto the picture
// directly, without a redraw of the map.
TEST_F(GraphicForm, APatternIsDrawnAtOnceAndLeavesNothingBehind) {
  TGuiImage* image = gw->GetForm()->Image;
  const int32_t refreshes = image->GetRefreshCount();
  const int children = gw->Count();
  gw->SetElementForPattern(model);
  runUntilIdle();
  EXPECT_GT(image->GetRefreshCount(), refreshes);
  EXPECT_EQ(gw->Count(), children) << "the highlight's renderer is gone";
  EXPECT_FALSE(posted(tm_Review));
  EXPECT_FALSE(posted(tm_BreakAndReview));
}

TEST_F(GraphicForm, TheStatusBarHasThreePanelsForTheThreeTexts) {
  TGuiStatusBar* bar = gw->GetForm()->StatusBar;
  ASSERT_EQ(bar->PanelCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->PanelWidth(i), 300);
  gw->SetText("nula");
  gw->SetText1("jedna");
  gw->SetText2("dva");
  EXPECT_EQ(bar->PanelText(0), "nula");
  EXPECT_EQ(bar->PanelText(1), "jedna");
  EXPECT_EQ(gw->GetText2(), "dva");
  // This takes the form away and the status bar with it, so bar must not be used from here on.
  // Texts then read as empty and setting one is ignored.
  gw->SetFreeForm(true);
  EXPECT_EQ(gw->GetText(), "") << "no form, no texts";
  gw->SetText("ignored");
  EXPECT_EQ(gw->GetCursor(), 0);
}

// Three bars are inserted while alignment is held, and releasing it arranges them in one go.
// Without the hold the count could rise with each insertion.
TEST_F(GraphicForm, TheTopBarArrangesItsBarsOnceWhileItsAlignmentIsHeld) {
  TGuiCoolBar* top = gw->GetForm()->TopBar;
  const int before = top->ArrangeCount();
  top->DisableAlign();
  for (int i = 0; i < 3; ++i) {
    auto* bar = new TGuiToolBar;
    bar->SetOwner(gw->GetForm()->Window());
    top->InsertBar(bar);
  }
  EXPECT_EQ(top->ArrangeCount(), before);
  top->EnableAlign();
  EXPECT_EQ(top->ArrangeCount(), before + 1);
}

// Bars filled while their window was hidden take the size of their buttons
// and controls, and a bar that would pass the top bar's width goes on to a
// further row.
TEST_F(GraphicForm, TheTopBarGivesItsBarsTheirButtonsAndWrapsThemIntoRows) {
  TGraphic_Form* form = gw->GetForm();
  TGuiCoolBar* top = form->TopBar;
  std::vector<TGuiToolBar*> bars;
  top->DisableAlign();
  for (int i = 0; i < 4; ++i) {
    auto* bar = new TGuiToolBar;
    bar->SetOwner(form->Window());
    bar->SetShowCaptions(true);
    for (int k = 0; k < 4; ++k) {
      auto* action = new TGuiAction;
      action->SetOwner(form->Window());
      action->SetCaption("Tlačítko " + std::to_string(k));
      bar->AddActionButton(action, true, 0, nullptr);
    }
    top->InsertBar(bar);
    bars.push_back(bar);
  }
  // A control placed on a bar (a monitor's frame, say) stands among its buttons.
  auto* panel = new TGuiControl(TGuiControlKind::Panel);
  panel->SetOwner(form->Window());
  panel->SetBounds(0, 0, 150, 20);
  ASSERT_TRUE(panel->SetParentControl(bars[0]));
  top->EnableAlign();
  // Both bars have the same four buttons, so the extra width of at least 150 comes from the panel.
  EXPECT_GE(bars[0]->GetWidth(), bars[1]->GetWidth() + 150);
  EXPECT_GT(panel->GetLeft() + panel->GetWidth(), 150); // after the buttons
  const int32_t width = top->GetWidth();
  ASSERT_GT(width, 0);
  for (size_t i = 0; i < bars.size(); ++i) {
    const TGuiToolBar* a = bars[i];
    EXPECT_GT(a->GetWidth(), 100) << i; // four captions
    // A bar wider than the whole top bar cannot fit in any row, so its own width is the limit for
    // it.
    EXPECT_LE(a->GetLeft() + a->GetWidth(), std::max(width, a->GetWidth())) << i;
    for (size_t j = 0; j < i; ++j) {
      const TGuiToolBar* b = bars[j];
      // Two bars are apart when one lies wholly right, left, below or above the other. Edges that
      // touch are allowed.
      const bool apart = a->GetLeft() >= b->GetLeft() + b->GetWidth() ||
                         b->GetLeft() >= a->GetLeft() + a->GetWidth() ||
                         a->GetTop() >= b->GetTop() + b->GetHeight() ||
                         b->GetTop() >= a->GetTop() + a->GetHeight();
      EXPECT_TRUE(apart) << i << " over " << j;
    }
  }
  EXPECT_GT(top->GetHeight(), bars[0]->GetHeight()); // more than one row
}

// The checked edges lie 10 outside the part, 100 - 10 = 90 and 140 + 10 = 150. They are bounds and
// not exact values, since the window's shape may show more on one axis.
TEST_F(GraphicForm, ReviewByElementFitsToTheWidenedExtent) {
  TRectEntity* part = box(100, 100, 120, 140);
  World()->GetObjectModel()->AddElement(part);
  gw->SetReViewByElement(part);
  const TDoubleRect shown = projection()->GetModelView();
  EXPECT_LE(shown.MinX, 90 + 1e-6);
  EXPECT_GE(shown.MaxY, 150 - 1e-6);
  EXPECT_NEAR(projection()->GetCenter_X(), 110, 1e-9);
  EXPECT_NEAR(projection()->GetCenter_Y(), 120, 1e-9);
}

} // namespace
} // namespace kuv::test

namespace kuv::test {
namespace {

// The form's events as the image reports them, and the input messages the
// window gets from them: "number button shift x,y active".
TEST_F(EditorHarness, TheFormTurnsImageEventsIntoInputMessages) {
  TGraphic_Form* form = gw->GetForm();
  ASSERT_NE(form, nullptr);
  struct Event {
    int32_t msg, button;
    uint32_t shift;
    int32_t x, y;
  };
  // The rows share one form and depend on their order: the messages of the first click carry
  // active 0, and those of every later row carry 1. In the drags, 72 to 75 keep the shift state of
  // the press, so the first drag posts 8 + 1 = 9 even where the event brings 8 or 0.
  struct Row {
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> posted;
  } rows[] = {
      {"a click, the first release inactive",
       {{67, 0, kGuiLeft, 5, 6}, {69, 0, kGuiLeft, 5, 6}, {68, 0, 0, 5, 6}},
       {"67 0 8 5,6 0", "69 0 8 5,6 0", "68 0 0 5,6 0"}},
      {"a click, active from then on",
       {{67, 1, kGuiRight, 7, 8}, {68, 1, 0, 7, 8}},
       {"67 1 16 7,8 1", "68 1 0 7,8 1"}},
      {"a drag over the image: no release",
       {{67, 0, kGuiLeft | kGuiShift, 10, 10},
        {69, 0, kGuiLeft | kGuiShift, 10, 10},
        {72, 0, kGuiLeft, 11, 10},
        {73, 0, kGuiLeft, 11, 10},
        {73, 0, kGuiLeft, 30, 20},
        {74, 0, 0, 30, 20},
        {75, 0, 0, 30, 20}},
       {"67 0 9 10,10 1", "69 0 9 10,10 1", "72 0 9 0,0 1", "73 0 9 11,10 1", "73 0 9 30,20 1",
        "74 0 9 30,20 1", "75 0 9 30,20 1"}},
      {"a drag that never passed over the image ends in a release",
       {{67, 0, kGuiLeft, 10, 10},
        {69, 0, kGuiLeft, 10, 10},
        {72, 0, kGuiLeft, 9, 10},
        {75, 0, 0, -40, 10}},
       {"67 0 8 10,10 1", "69 0 8 10,10 1", "72 0 8 0,0 1", "75 0 8 -40,10 1", "68 0 0 -40,10 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    spy->Mouse.clear();
    for (const Event& e : row.events) form->ImageMouse(e.msg, e.button, e.shift, e.x, e.y);
    runUntilIdle();
    EXPECT_EQ(spy->Mouse, row.posted);
    // Both flags must be down again after each row, or the next row would start in the middle of a
    // drag.
    EXPECT_FALSE(form->LockMouseUp);
    EXPECT_FALSE(form->RealyDraged);
  }
}

TEST_F(EditorHarness, TheFormsWheelAndKeysArePostedToTheWindow) {
  TGraphic_Form* form = gw->GetForm();
  form->FormWheel(true, 0, 0, 0);
  form->FormKeyDown(117, kGuiCtrl);
  runUntilIdle();
  // The key goes to Seen and not to Mouse, so the wheel leaves the single entry there.
  ASSERT_EQ(spy->Mouse.size(), 1u);
  EXPECT_EQ(spy->Mouse[0].substr(0, 5), "70 2 ") << "the middle button";
  EXPECT_NE(std::find(spy->Seen.begin(), spy->Seen.end(), tm_Keydown), spy->Seen.end());
}

} // namespace
} // namespace kuv::test
