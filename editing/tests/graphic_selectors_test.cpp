// The graphic selectors driven by input messages as the map window posts them: clicks with and
// without Shift, rubber bands in every direction and mode, hover cursors, the frame selectors,
// the scripts they post, and the pictures of the band and of the highlighted selection.
#include "editing/graphic_selectors.h"

#include "editing/tests/map_tool_test.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "symbology/register_classes.h"
#include "symbology/selection_interprets.h"
#include "symbology/tests/golden_picture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Pixel = std::pair<int, int>;

// A layer LIN on a 100 x 100 page where model (x, y) is pixel (x, 100 - y):
//   Low  line (10,10)-(40,10)    High line (10,30)-(40,30)
//   Box  area (60,60)-(80,80)    Spot point (20,70)
// and the select level SEL; the page shows the layer in black on white.
class Selector : public test::MapToolTest {
protected:
  void SetUp() override {
    MapToolTest::SetUp();
    RegisterSymbologyClasses();
    level = new TRectEntity;
    level->SetName("SEL");
    world->GetObjectModel()->AddElement(level);
    low = addFeature("Low", poly<TPolyLineElement>({{10, 10}, {40, 10}}));
    high = addFeature("High", poly<TPolyLineElement>({{10, 30}, {40, 30}}));
    box = addFeature("Box", poly<TAreaElement>({{60, 60}, {60, 80}, {80, 80}, {80, 60}}));
    auto* p = new TPointElement;
    p->SetMinX(20);
    p->SetMinY(70);
    spot = addFeature("Spot", p);
    paintLayer();
  }
  void paintLayer() {
    bitmap.Clear(clWhite);
    device->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
    for (int i = 0; i < layer->Count(); ++i) {
      auto* feature = As<TGeometryElement>(layer->At(i));
      auto* line = feature ? As<TPolyElement>(feature->GetGeometry()) : nullptr;
      if (!line) continue;
      const int n = line->GetCoordsCount();
      const int last = As<TAreaElement>(line) ? n : n - 1; // areas close their ring
      for (int v = 0; v <= last; ++v)
        v == 0 ? device->MoveTo(line->GetX(0), line->GetY(0))
               : device->LineTo(line->GetX(v % n), line->GetY(v % n));
    }
  }
  template <class T> static T* poly(std::vector<std::pair<double, double>> points) {
    auto* g = new T;
    for (auto [x, y] : points) g->AddXY(x, y);
    return g;
  }
  TGeometryElement* addFeature(const std::string& name, TGeometry* geometry) {
    auto* f = new TGeometryElement;
    f->SetName(name);
    f->SetGeometry(geometry);
    layer->AddElement(f);
    return f;
  }
  // A selector of the class in the window, configured and activated.
  TGraphicSelector* make(const std::string& cls, bool withLevel = true) {
    selector = As<TGraphicSelector>(CreateElementByClassName(cls));
    selector->SetName("Selector");
    selector->SetLevelName("WORLD.ObjectModel.LIN");
    if (withLevel) selector->SetSelectLevelName("WORLD.ObjectModel.SEL");
    selector->SetPixelTolerance(3);
    selector->SetMultiSelect(true);
    window->AddElement(selector);
    selector->SetDevice(device);
    selector->On_Activate();
    run();
    test::Delivered().clear();
    return selector;
  }
  void mouse(int32_t number, Pixel at, TShiftState shift = 0, TMouseButton button = mbLeft) {
    MapToolTest::mouse(selector, number, at.first, at.second, shift, button);
  }
  void click(Pixel at, TShiftState shift = 0, TMouseButton button = mbLeft) {
    MapToolTest::click(selector, at.first, at.second, shift, button);
  }
  void band(Pixel from, Pixel to, TShiftState shift = 0, bool end = true) {
    mouse(tm_MouseMove, from, shift);
    mouse(tm_MouseDown, from, shift);
    mouse(tm_StartDrag, from, shift);
    mouse(tm_DragOver, {(from.first + to.first) / 2, (from.second + to.second) / 2}, shift);
    mouse(tm_DragOver, to, shift);
    if (!end) return;
    mouse(tm_DragDrop, to, shift);
    mouse(tm_DragEnd, to, shift);
  }
  std::vector<std::string> selected() const {
    std::vector<std::string> names;
    for (int i = 0; i < level->Count(); ++i) names.push_back(level->At(i)->GetName());
    return names;
  }

  TRectEntity* level = nullptr;
  TGraphicSelector* selector = nullptr;
  TGeometryElement *low = nullptr, *high = nullptr, *box = nullptr, *spot = nullptr;
};

// Pixels: Low runs along y 90 (the tree's lower edge: it is picked from just above), High along y
// 70, Box fills (60..80, 20..40), Spot sits at (20, 30).
const Pixel onLow{25, 89}, onHigh{25, 70}, inBox{70, 30}, nowhere{50, 55};

TEST_F(Selector, ClickReplacesShiftTogglesAndEmptySpaceClears) {
  make("TGraphicSelectorNoFrame");
  click(onLow);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Low"}));
  EXPECT_EQ(selector->GetOutput(), low);
  EXPECT_EQ(low->GetOwnersCount() >= 2, true) << "still in its layer";
  click(onHigh);
  EXPECT_EQ(selected(), (std::vector<std::string>{"High"}));
  click(onLow, kShift);
  EXPECT_EQ(selected(), (std::vector<std::string>{"High", "Low"}));
  click(onHigh, kShift);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Low"}));
  EXPECT_EQ(layer->IndexOf(high), 1) << "a member taken out stays in its layer";
  test::Delivered().clear();
  click(nowhere);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(delivered(tm_ModelChanged), 1);
  EXPECT_EQ(layer->Count(), 4);
  test::Delivered().clear();
  click(nowhere);
  EXPECT_EQ(delivered(tm_ModelChanged), 0) << "nothing was selected";
  // Without MultiSelect, Shift is plain.
  selector->SetMultiSelect(false);
  click(onLow);
  click(onHigh, kShift);
  EXPECT_EQ(selected(), (std::vector<std::string>{"High"}));
}

TEST_F(Selector, RubberBandsInEveryDirectionSelectTheSameLines) {
  make("TGraphicSelectorNoFrame");
  // The band (5..45, 60..95) holds Low, High and Spot; the point is never taken.
  const std::vector<std::pair<Pixel, Pixel>> drags{
      {{5, 60}, {45, 95}}, {{45, 95}, {5, 60}}, {{5, 95}, {45, 60}}, {{45, 60}, {5, 95}}};
  for (const auto& [from, to] : drags) {
    click(nowhere);
    test::Delivered().clear();
    band(from, to);
    std::vector<std::string> names = selected();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"High", "Low"}))
        << from.first << "," << from.second << " to " << to.first << "," << to.second;
    EXPECT_EQ(delivered(tm_ModelChanged), 1);
  }
  // A band that only crosses the box's border takes it too.
  band({75, 10}, {95, 50}, kShift);
  EXPECT_EQ(level->IndexOf(box) >= 0, true);
}

TEST_F(Selector, BandModesOverSelectedAndUnselectedFeatures) {
  make("TGraphicSelectorNoFrame");
  selector->SetInterpret(new TSelectedGeometryInterpret);
  // Over the point alone: nothing.
  band({15, 25}, {25, 35});
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(delivered(tm_ModelChanged), 0);

  click(onLow);
  // Ctrl over unselected High and Box: nothing changes, nothing is drawn or posted.
  test::Delivered().clear();
  const std::vector<TColor> before = snapshot();
  band({5, 75}, {90, 15}, kCtrl);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Low"}));
  EXPECT_EQ(delivered(tm_ModelChanged), 0);
  EXPECT_EQ(delivered(tm_RePaint), 0);
  EXPECT_EQ(before, snapshot());

  // Plain over Low and High: High joins, Low stays.
  band({5, 60}, {45, 95});
  EXPECT_EQ(selected(), (std::vector<std::string>{"Low", "High"}));
  // Shift over High and Box toggles both.
  band({5, 75}, {90, 15}, kShift);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Low", "Box"}));
  // Ctrl over Low and High takes Low out.
  band({5, 60}, {45, 95}, kCtrl);
  EXPECT_EQ(selected(), (std::vector<std::string>{"Box"}));
}

TEST_F(Selector, HoverCursors) {
  make("TGraphicSelectorNoFrame");
  mouse(tm_MouseMove, nowhere);
  EXPECT_EQ(selector->GetCursorIndex(), 0);
  mouse(tm_MouseMove, onLow);
  EXPECT_EQ(selector->GetCursorIndex(), 1);
  click(onLow);
  mouse(tm_MouseMove, nowhere);
  mouse(tm_MouseMove, {26, 88});
  EXPECT_EQ(selector->GetCursorIndex(), 2);
  // Without a select level the single selection decides.
  auto* single = make("TGraphicSelectorNoFrame", false);
  EXPECT_EQ(single->GetError(), 1);
  click(onHigh);
  EXPECT_EQ(single->GetOutput(), high);
  mouse(tm_MouseMove, onHigh);
  EXPECT_EQ(single->GetCursorIndex(), 2);
  mouse(tm_MouseMove, onLow);
  EXPECT_EQ(single->GetCursorIndex(), 1);
}

TEST_F(Selector, SingleSelectionPostsItsScriptOncePerChange) {
  make("TGraphicSelectorNoFrame", false);
  selector->SetOnSelectScript("SEL.pex");
  selector->SetDialogScript("DIALOG.pex");
  click(onLow);
  EXPECT_EQ(test::DeliveredTexts(tm_Run), (std::vector<std::string>{"SEL.pex"}));
  test::Delivered().clear();
  click(onLow);
  EXPECT_TRUE(test::DeliveredTexts(tm_Run).empty()) << "the same feature again";
  click(onLow, 0, mbRight);
  EXPECT_EQ(test::DeliveredTexts(tm_Run), (std::vector<std::string>{"DIALOG.pex"}));
  EXPECT_EQ(selector->GetOutput(), low);
}

TEST_F(Selector, LineSelectorWithoutSelectLevelIgnoresClicks) {
  make("TPolyLineSelectorNoFrame", false);
  selector->SetOnSelectScript("SEL.pex");
  click(onLow);
  EXPECT_EQ(selector->GetOutput(), nullptr);
  EXPECT_TRUE(test::DeliveredTexts(tm_Run).empty());
  EXPECT_EQ(selector->GetCursorIndex(), 1);
}

TEST_F(Selector, FrameSelectorsPickInTheFrameAndReportToTheirOwners) {
  auto* frames = new test::TMapToolTestFrames;
  window->AddElement(frames);
  struct Row {
    std::string cls;
    Pixel at;
    TElement* frame;
    std::string local;
    TElement* expected;
  };
  auto* frameEntity = new TNameEntity;
  frameEntity->SetName("Frame");
  world->GetObjectModel()->AddElement(frameEntity);
  frameEntity->AddElement(layer);
  const std::vector<Row> rows{
      {"TPolyLineSelector", onLow, layer, "", low->GetGeometry()},
      {"TPolyLineSelector", onLow, frameEntity, "LIN", low->GetGeometry()},
      {"TPolyLineSelector", onLow, frameEntity, "MISSING", nullptr},
      {"TPolyLineSelector", onLow, nullptr, "", nullptr},
      {"TAreaSelector", inBox, layer, "", box->GetGeometry()},
      {"TPointSelector", {21, 31}, layer, "", spot->GetGeometry()},
      {"TPointSelector", onLow, layer, "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls + " " + row.local);
    make(row.cls, false);
    frames->frame = row.frame;
    selector->SetFrameSelector(frames);
    selector->SetLocalLevelName(row.local);
    click(row.at);
    EXPECT_EQ(selector->GetOutput(), row.expected);
    EXPECT_EQ(reached(tm_ElementSelected),
              row.expected ? std::vector<TElement*>{window} : std::vector<TElement*>{});
    EXPECT_TRUE(test::DeliveredTexts(tm_AddToProtocol).empty());
  }
  // A frame selector without a frame selector does nothing.
  make("TPolyLineSelector", true);
  click(onLow);
  EXPECT_EQ(selector->GetOutput(), nullptr);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(delivered(tm_ElementSelected), 0);
  EXPECT_EQ(delivered(tm_ModelChanged), 0);
}

TEST_F(Selector, BandPictureIsRedXorAndGoesAwayDrawnAgain) {
  make("TGraphicSelectorNoFrame");
  const std::vector<TColor> clean = snapshot();
  band({20, 15}, {70, 80}, 0, false);
  test::ExpectGoldenPicture(bitmap, "selector_band.png");
  mouse(tm_DragEnd, {70, 80});
  EXPECT_EQ(clean, snapshot()) << "the band is erased before the selection";
}

TEST_F(Selector, HighlightPictureAndItsRemoval) {
  make("TGraphicSelectorNoFrame");
  selector->SetInterpret(new TSelectedGeometryInterpret);
  const std::vector<TColor> clean = snapshot();
  click(onLow);
  click(inBox, kShift);
  test::ExpectGoldenPicture(bitmap, "selector_highlight.png");
  // A plain click on empty space un-highlights what the level held.
  click(nowhere);
  EXPECT_EQ(clean, snapshot());
}

TEST_F(Selector, LevelPathsAreNamesNeverStatements) {
  selector = As<TGraphicSelector>(CreateElementByClassName("TGraphicSelectorNoFrame"));
  selector->SetLevelName("WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Made)");
  selector->SetSelectLevelName("WORLD.ObjectModel.SEL.NextElement = WORLD.ObjectModel.LIN");
  selector->SetMultiSelect(true);
  window->AddElement(selector);
  selector->SetDevice(device);
  selector->On_Activate();
  run();
  EXPECT_EQ(selector->GetError(), 1);
  EXPECT_EQ(selector->GetLevel(), nullptr);
  click(onLow);
  band({5, 60}, {45, 95});
  EXPECT_EQ(world->GetObjectModel()->FindElementName("Made"), nullptr);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(level->IndexOf(layer), -1);
}

} // namespace
} // namespace kuv
