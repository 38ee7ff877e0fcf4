// The simple graphic editor and the rectangle editor in the map window: clicks reach the scripts
// and callbacks, the lime rubber band, and one model rectangle for every drag direction.
#include "editing/simple_editors.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "geometry/geometry_types.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/key_codes.h"

#include <fstream>
#include <sstream>

namespace kuv::test {
namespace {

// Tests two editors of the map window by posting mouse messages and comparing what their scripts,
// callbacks and drawing produce. The callbacks are plain functions that append to the global lists
// simpleClicks and rectChanges; SetUp registers their method codes and empties the lists before a
// test. Scripts write the editor's properties to a text file, which written() reads back. Expected
// model coordinates come from the window's own projection, and the rubber band is checked on the
// bitmap's pixels. An editor has to be selected before the messages are posted, since they are
// meant for the active tool.
struct SimpleClick {
  std::string what;
  double x, y;
  TPoint mouse;
  int32_t button;
};
std::vector<SimpleClick> simpleClicks;

void simpleDown(TObject*, double x, double y, TPoint mouse, int32_t button) {
  simpleClicks.push_back({"down", x, y, mouse, button});
}
void simpleUp(TObject*, double x, double y, TPoint mouse, int32_t button) {
  simpleClicks.push_back({"up", x, y, mouse, button});
}
void simpleMove(TObject*, double x, double y, TPoint mouse, int32_t button) {
  simpleClicks.push_back({"move", x, y, mouse, button});
}
// The tests pass the address of these objects in a TMethod with a null instance; being globals,
// they outlive the editors that are given them.
TMethodCode simpleDownCode{"SimpleTest.Down", &simpleDown};
TMethodCode simpleUpCode{"SimpleTest.Up", &simpleUp};
TMethodCode simpleMoveCode{"SimpleTest.Move", &simpleMove};

std::vector<std::pair<TDoubleRect, TRect>> rectChanges;
void rectChanged(TObject*, const TDoubleRect& real, const TRect& pixels) {
  rectChanges.push_back({real, pixels});
}
TMethodCode rectChangedCode{"SimpleTest.Rect", &rectChanged};

class SimpleEditors : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    return {{"SIMPLE", "TSimpleGraphicEditor", "Body", ""},
            {"RECT", "TSimpleRectEditor", "Obdélník", ""},
            {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    EditorHarness::SetUp();
    for (TMethodCode* code : {&simpleDownCode, &simpleUpCode, &simpleMoveCode, &rectChangedCode})
      RegisterMethodCode(*code);
    simpleClicks.clear();
    rectChanges.clear();
  }
  TSimpleGraphicEditor* simple() { return As<TSimpleGraphicEditor>(editTool("SIMPLE")); }
  TSimpleRectEditor* rect() { return As<TSimpleRectEditor>(editTool("RECT")); }
  TDoubleCoord model(int32_t x, int32_t y) {
    return gw->GetDevice()->GetProjection()->GetModelPoint(x, y);
  }
  std::vector<TColor> pixels() {
    TBitmap* bitmap = As<TBitmapDevice>(gw->GetDevice())->GetBitmap();
    std::vector<TColor> all;
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) all.push_back(bitmap->Pixel(x, y));
    return all;
  }
  // A script that writes the simple editor's X, Y and MB, as it sees them, into the file.
  std::string writerScript(const std::string& name) {
    const std::string tool = "WORLD.MainTool.EDITOR.GW.EDIT.SIMPLE";
    // NextValue adds a line at each assignment, so a right press at model point (x, y) leaves
    // three lines: X, Y and 1. A "TStringElement=" prefix stands before each value, as the
    // expected text in the script test shows.
    writeFile(name + ".pex", "L:TElement = CREATE(TStringListElement, L)\r\nL.NextValue = " + tool +
                                 ".X\r\nL.NextValue = " + tool + ".Y\r\nL.NextValue = " + tool +
                                 ".MB\r\nL.SaveToFile = '" + (folder / (name + ".txt")).string() +
                                 "'\r\nL.FREE()\r\n");
    return (folder / (name + ".pex")).string();
  }
  std::string written(const std::string& name) {
    std::ifstream in(folder / (name + ".txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The value as the tool's Float property writes it.
  static std::string number(double value) {
    // Formats through the editor's own X property, so the expected text has the same digits as the
    // script's output whatever the property's format is.
    TSimpleGraphicEditor scratch;
    scratch.SetX(value);
    return scratch.GetPropertyStringByName("X");
  }
};

TEST_F(SimpleEditors, PressAndReleaseRunTheirScriptsWithThePointAndButtonOfTheirEvent) {
  select(simple());
  simple()->SetOnMouseDownScript(writerScript("down"));
  simple()->SetOnMouseUpScript(writerScript("up"));
  // Press and release use different buttons and points, with a move at (10, 10) between them. A
  // script that read the state of another event would write other coordinates, or the wrong one of
  // 1 for the right button and 0 for the left.
  post(tm_MouseDown, mbRight, 0, 100, 50);
  post(tm_MouseMove, mbLeft, 0, 10, 10);
  post(tm_MouseUp, mbLeft, 0, 250, 100);
  const TDoubleCoord down = model(100, 50), up = model(250, 100);
  auto lines = [](double x, double y, int button) {
    return "TStringElement=" + number(x) + "\r\nTStringElement=" + number(y) +
           "\r\nTStringElement=" + std::to_string(button) + "\r\n";
  };
  EXPECT_EQ(written("down"), lines(down.X, down.Y, 1));
  EXPECT_EQ(written("up"), lines(up.X, up.Y, 0));
}

TEST_F(SimpleEditors, CallbacksGetTheModelPointThePixelAndTheButton) {
  select(simple());
  simple()->SetOn_MouseDown(TMethod{&simpleDownCode, nullptr});
  simple()->SetOn_MouseUp(TMethod{&simpleUpCode, nullptr});
  simple()->SetOn_MouseMove(TMethod{&simpleMoveCode, nullptr});
  post(tm_MouseMove, mbLeft, 0, 30, 40);
  post(tm_MouseDown, mbMiddle, 0, 100, 50);
  post(tm_MouseUp, mbRight, 0, 101, 52);
  ASSERT_EQ(simpleClicks.size(), 3u);
  const char* what[] = {"move", "down", "up"};
  const TPoint at[] = {{30, 40}, {100, 50}, {101, 52}};
  // Button codes in the order of the posts: left is 0, middle 2, right 1.
  const int32_t button[] = {0, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(what[i]);
    EXPECT_EQ(simpleClicks[i].what, what[i]);
    EXPECT_EQ(simpleClicks[i].mouse, at[i]);
    EXPECT_EQ(simpleClicks[i].button, button[i]);
    EXPECT_EQ(simpleClicks[i].x, model(at[i].X, at[i].Y).X);
    EXPECT_EQ(simpleClicks[i].y, model(at[i].X, at[i].Y).Y);
  }
}

TEST_F(SimpleEditors, WithoutScriptsOrCallbacksAReleaseChangesNothing) {
  select(simple());
  // Marker values that the release at (200, 150) would replace if it stored its point or button; 2
  // differs from the 0 of the left button.
  simple()->SetX(7);
  simple()->SetY(8);
  simple()->SetMB(2);
  post(tm_MouseUp, mbLeft, 0, 200, 150);
  EXPECT_EQ(simple()->GetX(), 7);
  EXPECT_EQ(simple()->GetY(), 8);
  EXPECT_EQ(simple()->GetMB(), 2);
}

TEST_F(SimpleEditors, EveryDragDirectionGivesTheSameModelRectangle) {
  select(rect());
  rect()->SetOn_RectChange(TMethod{&rectChangedCode, nullptr});
  const std::pair<int32_t, int32_t> corners[][2] = {{{50, 40}, {250, 190}},
                                                    {{250, 190}, {50, 40}},
                                                    {{250, 40}, {50, 190}},
                                                    {{50, 190}, {250, 40}}};
  for (const auto& c : corners) drag({c[0], {150, 100}, c[1]});
  ASSERT_EQ(rectChanges.size(), 4u);
  const TDoubleRect expected = gw->GetDevice()->GetProjection()->GetModelRect(50, 40, 250, 190);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TDoubleRect& real = rectChanges[i].first;
    EXPECT_EQ(real.MinX, expected.MinX);
    EXPECT_EQ(real.MinY, expected.MinY);
    EXPECT_EQ(real.MaxX, expected.MaxX);
    EXPECT_EQ(real.MaxY, expected.MaxY);
    EXPECT_LT(real.MinX, real.MaxX);
    EXPECT_LT(real.MinY, real.MaxY);
    // For the second drag this is {250, 190, 50, 40}: the pixel rectangle runs from press to
    // release, while the model rectangle beside it is already ordered by minimum and maximum.
    const TRect dragged{corners[i][0].first, corners[i][0].second, corners[i][1].first,
                        corners[i][1].second};
    EXPECT_EQ(rectChanges[i].second, dragged) << "the pixel rectangle keeps the dragged order";
  }
}

TEST_F(SimpleEditors, TheLimeBandShowsWhileDraggedAndIsErasedAtTheEnd) {
  select(rect());
  const std::vector<TColor> before = pixels();
  TBitmap* bitmap = As<TBitmapDevice>(gw->GetDevice())->GetBitmap();
  const TColor background = bitmap->Pixel(50, 100);
  // The messages are posted one at a time instead of through drag(), so the bitmap can be read
  // while the band is still shown.
  post(tm_MouseDown, mbLeft, 0, 50, 40);
  post(tm_MouseMove, mbLeft, kGuiLeft, 50, 40);
  post(tm_StartDrag, mbLeft, 0, 0, 0);
  post(tm_DragOver, mbLeft, 0, 250, 190);
  // Pixel (50, 100) lies on the edge at X 50, between Y 40 and 190. Drawing with XOR twice at the
  // same place restores a pixel: background ^ clLime ^ clLime is background again.
  EXPECT_EQ(bitmap->Pixel(50, 100), background ^ clLime) << "the band's left edge, XOR lime";
  post(tm_DragEnd, mbLeft, 0, 250, 190);
  EXPECT_EQ(pixels(), before);
}

TEST_F(SimpleEditors, ARightPressLeavesTheBandAlone) {
  select(rect());
  // Marker values; a press that began a band would put its own point, (100, 100), in their place.
  rect()->ShiftRect = TRect{1, 2, 3, 4};
  post(tm_MouseDown, mbRight, 0, 100, 100);
  EXPECT_EQ(rect()->ShiftRect, (TRect{1, 2, 3, 4}));
}

TEST_F(SimpleEditors, AFlashedRectEditorHandsTheInputBackAfterTheDrag) {
  // PROBE is active first and is also named as the flash tool, so after the drag it has to be
  // active again without another select().
  select(editTool("PROBE"));
  rect()->SetCanBeFlash(true);
  rect()->SetFlashTool(As<TInterfaceTool>(editTool("PROBE")));
  select(rect());
  drag({{50, 40}, {250, 190}});
  EXPECT_EQ(gw->GetActiveTool(), editTool("PROBE"));
}

} // namespace
} // namespace kuv::test
