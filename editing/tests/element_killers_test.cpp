// The element killers: every element of a class under a path after a confirmation, with
// tombstones, and the element that the select tool picks on the map.
#include "editing/element_killers.h"

#include "editing/graphic_selectors.h"
#include "editing/tests/map_tool_test.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "script/command_line.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A layer LIN of three line features (UUIDs U1 to U3, the last of a
// subclass), a point feature U4 and a plain entity, in the window's world.
class ElementKiller : public test::MapToolTest {
protected:
  void SetUp() override {
    MapToolTest::SetUp();
    lines.push_back(line<TGeometryElement>("U1", 10));
    lines.push_back(line<TGeometryElement>("U2", 30));
    lines.push_back(line<TPropertyGeometryElement>("U3", 50));
    auto* p = new TPointElement;
    p->SetMinX(20);
    p->SetMinY(80);
    point = new TGeometryElement;
    point->SetGeometry(p);
    point->SetUUID("U4");
    layer->AddElement(point);
    auto* other = new TNameEntity;
    other->SetName("Other");
    layer->AddElement(other);
  }
  template <class F> TGeometryElement* line(const std::string& uuid, double y) {
    auto* g = new TPolyLineElement;
    g->AddXY(10, y);
    g->AddXY(40, y);
    auto* f = new F;
    f->SetGeometry(g);
    f->SetUUID(uuid);
    layer->AddElement(f);
    return f;
  }
  std::vector<std::string> tombstones() const {
    std::vector<std::string> names;
    if (TEntity* list = layer->GetDeletedUUIDs())
      for (int i = 0; i < list->Count(); ++i) names.push_back(list->At(i)->GetName());
    return names;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const TShownText& s : ui.Shown)
      if (s.kind == TShownText::Message) texts.push_back(s.text);
    return texts;
  }
  TAllElementKiller* classKiller(const std::string& path, const std::string& cls) {
    auto* killer = As<TAllElementKiller>(CreateElementByClassName("TAllElementKiller"));
    window->AddElement(killer);
    killer->SetGlobalPath(path);
    killer->SetElementClassName(cls);
    killer->SetConfirmText("Smazat linie?");
    run();
    return killer;
  }

  std::vector<TGeometryElement*> lines;
  TGeometryElement* point = nullptr;
};

TEST_F(ElementKiller, ClassKillerDeletesTheClassAndItsSubclassesAfterAno) {
  // U2 is also held by a second layer: it leaves LIN but lives on there.
  auto* second = new TNameEntity;
  second->SetName("Second");
  world->GetObjectModel()->AddElement(second);
  second->AddElement(lines[1]);
  TElementRef<TGeometryElement> survivor = lines[1];
  TAllElementKiller* killer = classKiller("WORLD.ObjectModel.LIN", "TGeometryElement");
  ui.ConfirmAnswers.push_back(crAno);
  test::Delivered().clear();
  killer->DoIt();
  run();
  EXPECT_EQ(ui.ConfirmCaptions, (std::vector<std::string>{"Dotaz"}));
  ASSERT_EQ(layer->Count(), 1);
  EXPECT_EQ(layer->At(0)->GetName(), "Other");
  EXPECT_EQ(survivor.Get(), second->At(0));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Bylo odstraněno celkem 4 elementů"}));
  std::vector<std::string> rips = tombstones();
  std::sort(rips.begin(), rips.end());
  EXPECT_EQ(rips, (std::vector<std::string>{"U1", "U2", "U3", "U4"}));
  EXPECT_EQ(delivered(tm_ModelChanged), 1);
  EXPECT_EQ(delivered(tm_BreakAndReview), 1);
}

TEST_F(ElementKiller, ClassKillerDeclinedOrMisdirectedDeletesNothing) {
  struct Row {
    std::string what, path, cls;
    int answer;
    std::vector<std::string> shown;
    std::vector<std::string> protocol;
    size_t questions;
  };
  const std::vector<Row> rows{
      {"Ne", "WORLD.ObjectModel.LIN", "TGeometryElement", crNe, {}, {}, 1},
      {"Storno", "WORLD.ObjectModel.LIN", "TGeometryElement", crStorno, {}, {}, 1},
      {"no such path",
       "WORLD.ObjectModel.NONE",
       "TGeometryElement",
       crAno,
       {"Nemohu nalézt cestu: WORLD.ObjectModel.NONE"},
       {},
       0},
      {"a path to no entity",
       "WORLD.ObjectModel.LIN.Other.Name",
       "TGeometryElement",
       crAno,
       {"Nemohu nalézt cestu: WORLD.ObjectModel.LIN.Other.Name"},
       {},
       0},
      {"unknown class",
       "WORLD.ObjectModel.LIN",
       "TNope",
       crAno,
       {"Bylo odstraněno celkem 0 elementů"},
       {"ElementKiller - unknown class: TNope"},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ui.Shown.clear();
    ui.ConfirmCaptions.clear();
    ui.ConfirmAnswers.clear();
    test::Delivered().clear();
    TAllElementKiller* killer = classKiller(row.path, row.cls);
    EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol), row.protocol);
    ui.ConfirmAnswers.push_back(row.answer);
    test::Delivered().clear();
    killer->DoIt();
    run();
    EXPECT_EQ(layer->Count(), 5);
    EXPECT_EQ(shown(), row.shown);
    EXPECT_EQ(ui.ConfirmCaptions.size(), row.questions);
    EXPECT_TRUE(tombstones().empty());
    EXPECT_EQ(delivered(tm_ModelChanged), 0);
    EXPECT_EQ(delivered(tm_BreakAndReview), 0);
  }
}

// The path is an expression: its interpreter evaluates it to the entity each time.
TEST_F(ElementKiller, ClassKillerEvaluatesItsPathAsAnExpression) {
  TAllElementKiller* killer =
      classKiller("WORLD.ObjectModel.FINDELEMENTBYNAME(LIN)", "TPropertyGeometryElement");
  ASSERT_NE(killer->GetPEX(), nullptr);
  EXPECT_EQ(killer->GetPEX()->GetOwnersCount(), 1);
  ui.ConfirmAnswers.push_back(crAno);
  killer->DoIt();
  run();
  EXPECT_EQ(layer->Count(), 4);
  EXPECT_EQ(tombstones(), (std::vector<std::string>{"U3"}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Bylo odstraněno celkem 1 elementů"}));
}

// The select killer in a window on a 100 x 100 page (model (x, y) is pixel
// (x, 100 - y)) with a line selector searching the layer.
class SelectKiller : public ElementKiller {
protected:
  void SetUp() override {
    ElementKiller::SetUp();
    killer = As<TSelectElementKiller>(CreateElementByClassName("TSelectElementKiller"));
    window->AddElement(killer);
    killer->SetDevice(device);
    auto* frames = new test::TMapToolTestFrames;
    frames->frame = layer;
    killer->AddElement(frames);
    killer->SetFrameSelector(frames);
    auto* select = As<TGraphicSelector>(CreateElementByClassName("TPolyLineSelector"));
    select->SetPixelTolerance(3);
    killer->SetSelectTool(select);
    killer->On_Activate();
    run();
    test::Delivered().clear();
  }
  TSelectElementKiller* killer = nullptr;
};

// A pick is taken out of its layer at once, asking nothing: the layer keeps its tombstone, the
// killer holds it as its Output until the next pick takes its place, the project is marked
// changed and the map redraws where it was.
TEST_F(SelectKiller, TakesThePickOutOfItsLayerAndHoldsItUntilTheNextPick) {
  TElementRef<TGeometryElement> first = lines[1];  // y 30: pixel row 70
  TElementRef<TGeometryElement> second = lines[0]; // y 10: pixel row 90
  click(killer, 25, 70);
  EXPECT_TRUE(ui.ConfirmCaptions.empty());
  ASSERT_NE(first.Get(), nullptr) << "held";
  EXPECT_EQ(killer->GetOutput(), first.Get());
  EXPECT_LT(layer->IndexOf(first.Get()), 0);
  EXPECT_EQ(first->GetOwnersCount(), 1);
  EXPECT_EQ(tombstones(), (std::vector<std::string>{"U2"}));
  EXPECT_EQ(delivered(tm_ModelChanged), 1);
  EXPECT_EQ(reached(tm_ReviewByElement), (std::vector<TElement*>{window}));
  EXPECT_EQ(killer->GetActiveSubTool(), nullptr);

  killer->On_Activate();
  test::Delivered().clear();
  click(killer, 25, 90);
  EXPECT_EQ(first.Get(), nullptr) << "the next pick freed it";
  EXPECT_EQ(killer->GetOutput(), second.Get());
  EXPECT_EQ(layer->Count(), 3);
  EXPECT_EQ(delivered(tm_ModelChanged), 1);

  DestroyElement(killer);
  killer = nullptr;
  EXPECT_EQ(second.Get(), nullptr) << "freed with the killer";
}

// The killer waits for a pick from its activation on: the window may always
// switch to another tool, before a pick and after one.
TEST_F(SelectKiller, ChosenKillerLetsTheWindowSwitchToAnotherTool) {
  EXPECT_TRUE(killer->IsPossibleToDeactivate());
  click(killer, 25, 70);
  EXPECT_TRUE(killer->IsPossibleToDeactivate());
  killer->On_Activate();
  click(killer, 25, 90);
  EXPECT_TRUE(killer->IsPossibleToDeactivate());
}

// A selector without a frame as the killer's select tool hands its pick over too.
TEST_F(ElementKiller, SelectorWithoutFrameHandsItsPickToTheKiller) {
  auto* killer = As<TSelectElementKiller>(CreateElementByClassName("TSelectElementKiller"));
  window->AddElement(killer);
  killer->SetDevice(device);
  auto* select = As<TGraphicSelectorNoFrame>(CreateElementByClassName("TGraphicSelectorNoFrame"));
  select->SetPixelTolerance(3);
  select->SetLevelName("WORLD.ObjectModel.LIN");
  killer->SetSelectTool(select);
  killer->On_Activate();
  run();
  TElementRef<TGeometryElement> picked = lines[1];
  click(killer, 25, 70);
  EXPECT_LT(layer->IndexOf(picked.Get()), 0);
  EXPECT_EQ(killer->GetOutput(), picked.Get());
  EXPECT_EQ(tombstones(), (std::vector<std::string>{"U2"}));
}

} // namespace
} // namespace kuv
