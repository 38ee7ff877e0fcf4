// The selectors and the divider as tools of the map window: its input reaches them through the
// window's routing, a rubber band dragged on the window selects, and a selector hands the
// feature it picked to the editor that uses it.
#include "editing/graphic_selectors.h"

#include "drawing/page.h"
#include "editing/element_killers.h"
#include "editing/graphic_form.h"
#include "editing/polyline_divider.h"
#include "editing/tests/editor_harness.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <string>
#include <utility>
#include <vector>

namespace kuv::test {
namespace {

class TSelWindowFrames : public TFrameSelector {
  KUV_CLASS(TSelWindowFrames)
public:
  void DoIt() override { SetOutput(frame); }
  TElement* frame = nullptr;
};
KUV_IMPLEMENT_CLASS(TSelWindowFrames, TFrameSelector, "tests") {}

// The layer LIN of two horizontal line features a little below and above the
// view's centre, and the select level SEL, in the editor of the harness.
class SelectorsInWindow : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"SELECT", "TGraphicSelectorNoFrame", "Výběr", "Výběr linií"});
    tools.push_back({"DIVIDE", "TPolyLineDivider", "Dělení", "Dělení linií"});
    tools.push_back({"KILL", "TSelectElementKiller", "Mazání", "Mazání linie"});
    return tools;
  }
  void SetUp() override {
    EditorHarness::SetUp();
    layer = new TGeometryElementCollection;
    layer->SetName("LIN");
    World()->GetObjectModel()->AddElement(layer);
    level = new TRectEntity;
    level->SetName("SEL");
    World()->GetObjectModel()->AddElement(level);
    projection = gw->GetDevice()->GetProjection();
    lower = addLine(200);
    upper = addLine(100);
  }
  // A line feature of five vertices along the pixel row, x 50 to 350.
  TGeometryElement* addLine(int row) {
    auto* line = new TPolyLineElement;
    for (int x = 50; x <= 350; x += 75)
      line->AddXY(projection->GetModelX(x), projection->GetModelY(row));
    auto* feature = new TGeometryElement;
    feature->SetGeometry(line);
    layer->AddElement(feature);
    return feature;
  }

  TGeometryElementCollection* layer = nullptr;
  TRectEntity* level = nullptr;
  TPageProjection* projection = nullptr;
  TGeometryElement* lower = nullptr;
  TGeometryElement* upper = nullptr;
};

TEST_F(SelectorsInWindow, ClicksAndABandOnTheWindowSelect) {
  auto* selector = As<TGraphicSelectorNoFrame>(editTool("SELECT"));
  ASSERT_NE(selector, nullptr);
  selector->SetLevelName("WORLD.ObjectModel.LIN");
  selector->SetSelectLevelName("WORLD.ObjectModel.SEL");
  selector->SetPixelTolerance(3);
  selector->SetMultiSelect(true);
  select(selector);
  ASSERT_EQ(gw->GetActiveTool(), selector);
  ASSERT_NE(selector->GetLevelQT(), nullptr);
  click(120, 99);
  EXPECT_EQ(level->IndexOf(upper), 0);
  EXPECT_EQ(level->Count(), 1);
  click(200, 150); // nothing there
  EXPECT_EQ(level->Count(), 0);
  drag({{360, 250}, {200, 150}, {40, 60}});
  EXPECT_EQ(level->Count(), 2);
  EXPECT_GE(level->IndexOf(lower), 0);
  EXPECT_GE(level->IndexOf(upper), 0);
}

TEST_F(SelectorsInWindow, TheDividerCutsThroughTheWindow) {
  auto* divider = As<TPolyLineDivider>(editTool("DIVIDE"));
  ASSERT_NE(divider, nullptr);
  divider->SetLevelName("WORLD.ObjectModel.LIN");
  divider->SetPixelTolerance(3);
  select(divider);
  ASSERT_EQ(gw->GetActiveTool(), divider);
  click(60, 99);
  ASSERT_EQ(divider->GetGElement(), upper);
  post(tm_MouseMove, 0, 0, 205, 130); // nearest to the vertex at x 200
  EXPECT_EQ(divider->GetActualPointIndex(), 2);
  post(tm_MouseDown, 0, 0, 205, 130);
  post(tm_MouseUp, 0, 0, 205, 130);
  ASSERT_EQ(layer->Count(), 3);
  EXPECT_EQ(As<TPolyElement>(upper->GetGeometry())->GetCoordsCount(), 3);
  auto* piece = As<TGeometryElement>(layer->At(2));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(As<TPolyElement>(piece->GetGeometry())->GetCoordsCount(), 3);
  EXPECT_NE(piece->GetUUID(), upper->GetUUID());
}

TEST_F(SelectorsInWindow, ALineSelectorHandsItsPickToTheKiller) {
  auto* killer = As<TSelectElementKiller>(editTool("KILL"));
  ASSERT_NE(killer, nullptr);
  // The window's frame selector, handed to the killer and its select tool at activation.
  auto* frames = new TSelWindowFrames;
  frames->frame = layer;
  frameSelectors->AddTool(frames);
  gw->SetActiveFrameSelector(frames);
  auto* lines = As<TGraphicSelector>(CreateElementByClassName("TPolyLineSelector"));
  lines->SetPixelTolerance(3);
  killer->SetSelectTool(lines);
  lower->SetUUID("LOWER");
  select(killer);
  ASSERT_EQ(gw->GetActiveTool(), killer);
  ui.ConfirmAnswers.push_back(crAno);
  click(120, 199);
  EXPECT_EQ(layer->Count(), 1);
  EXPECT_EQ(layer->At(0), upper);
  ASSERT_NE(layer->FindDeletedUUID("LOWER"), nullptr);
}

} // namespace
} // namespace kuv::test
