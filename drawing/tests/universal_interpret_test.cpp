// The universal renderer: passes, layers and their settings, breaks, faults and reviews.
#include "drawing/universal_interpret.h"

#include "drawing/device.h"
#include "drawing/interpret_script.h"
#include "drawing/print_device.h"
#include "drawing/tests/print_test_support.h"
#include "drawing/tests/world_test_support.h"
#include "drawing/timer_elements.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/tick_count.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kuv {
namespace {

std::vector<std::string> drawn;
// Each element drawn as a renderer's Input, with the handle the Input keeps.
std::vector<std::pair<TElement*, uint64_t>> inputs;
TDoubleRect lastClip;
uint64_t frozenTick() { return 1000; }

// Records "name:element" for what it draws, and the symbol scale of the
// device's projection in effect; may fail, or break the universal renderer,
// on a named element.
class TTraceInterpret : public TInterpret {
  KUV_CLASS(TTraceInterpret)
public:
  std::string failOn;
  std::string breakOn;
  TUniversalInterpret* breaks = nullptr;
  bool goInside = false;
  void Process(TElement* element) override {
    std::string text = GetName() + ":" + element->GetName();
    if (showScale && GetDevice())
      text +=
          "@" + std::to_string(static_cast<int>(GetDevice()->GetProjection()->GetVirtualScale()));
    drawn.push_back(text);
    if (element == GetInput()) inputs.emplace_back(element, FInPut.Handle());
    if (GetDevice() && GetDevice()->GetPage()->GetClipping())
      lastClip = GetDevice()->GetProjection()->GetCLipModelView();
    if (element->GetName() == failOn) throw std::runtime_error("renderer fault");
    if (element->GetName() == breakOn && breaks) breaks->SetBreakWork(true);
  }
  bool QGoInside(TElement*) override { return false; }
  bool CanUniGoInside(TElement*) override { return goInside; }
  // Elements by name whose pass the renderer says it can leave out.
  std::set<std::string> passOver;
  bool PassesOver(TElement* element) override { return passOver.count(element->GetName()) > 0; }
  bool showScale = false;
};
KUV_IMPLEMENT_CLASS(TTraceInterpret, TInterpret, "tests") {}

// A named plain element, and a named point (another class).
TElement* named(TEntity* owner, const std::string& name) {
  auto* e = new TOwnerEntity;
  e->SetName(name);
  owner->AddElement(e);
  return e;
}

// An element that always lives at the same address: the next one is made
// where the last one was freed.
alignas(std::max_align_t) unsigned char onePlace[1024];
class TOnePlaceElement : public TOwnerEntity {
  KUV_CLASS(TOnePlaceElement)
public:
  static void* operator new(size_t) { return onePlace; }
  static void operator delete(void*) {}
};
KUV_IMPLEMENT_CLASS(TOnePlaceElement, TOwnerEntity, "tests") {}
static_assert(sizeof(TOnePlaceElement) <= sizeof onePlace);

class Universal : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    SetTickCountSource(&frozenTick);
    drawn.clear();
    inputs.clear();
    RegisterElementClass(&TTraceInterpret::StaticClass());
    universal = new TUniversalInterpret;
    world->AddElement(universal);
    device = new TDevice;
    world->AddElement(device);
    device->GetPage()->SetRect(0, 0, 800, 600);
    device->GetPage()->SetResolution(1000, 1000);
    setScale(5000);
    root = new TOwnerEntity;
    root->SetName("root");
    world->AddElement(root);
    universal->SetInput(root);
  }
  void TearDown() override {
    DrawingWorldTest::TearDown();
    SetTickCountSource(nullptr);
  }
  void setScale(double scale) {
    device->GetProjection()->ChangeProjection({1000, 1000}, scale, device->GetPage());
  }
  TTraceInterpret* trace(const std::string& name) {
    auto* r = new TTraceInterpret;
    r->SetName(name);
    return r;
  }
  // A script whose passes each draw every element with a renderer of the
  // pass's name.
  TInterpretScript* scriptOf(std::initializer_list<const char*> passes) {
    auto* script = new TInterpretScript;
    script->SetPassesCount(static_cast<int32_t>(passes.size()));
    int32_t p = 0;
    for (const char* name : passes) {
      script->SetPass(p++);
      script->SetNewClassAndInterpret(&TElement::StaticClass(), trace(name));
    }
    universal->SetScript(script);
    return script;
  }
  TTraceInterpret* passRenderer(int pass) {
    TInterpretScript* script = universal->GetScript();
    script->SetPass(pass);
    return static_cast<TTraceInterpret*>(
        As<TISInstance>(script->GetInstances()->At(0))->GetInterpret());
  }
  // Draws once on the device, as a window does.
  void draw() {
    universal->Reset(device);
    universal->DoIt();
    universal->Close();
  }
  size_t doneMessages() {
    size_t n = PendingMessageCount();
    ClearMessageQueue();
    return n;
  }

  TUniversalInterpret* universal = nullptr;
  TDevice* device = nullptr;
  TOwnerEntity* root = nullptr;
};

TEST_F(Universal, WithoutScriptOrPassesNothingIsDrawnAndNoDonePosted) {
  named(root, "a");
  draw();
  EXPECT_TRUE(drawn.empty());
  universal->SetScript(new TInterpretScript);
  draw();
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(doneMessages(), 0u);
}

TEST_F(Universal, EachPassDrawsTheModelAndPostsDone) {
  TElement* a = named(root, "a");
  named(static_cast<TEntity*>(a), "inner");
  scriptOf({"first", "second"});
  draw();
  // A drawn element is not entered unless its renderer asks for it.
  EXPECT_EQ(drawn, (std::vector<std::string>{"first:root", "second:root"}));
  EXPECT_EQ(doneMessages(), 2u);
  drawn.clear();
  passRenderer(0)->goInside = true;
  draw();
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"first:root", "first:a", "first:inner", "second:root"}));
}

TEST_F(Universal, RenderersKeepTheHandleOfTheElementNowAtAnAddressAfterTheModelChanged) {
  named(root, "a");
  named(root, "b");
  auto* last = new TOnePlaceElement;
  last->SetName("c");
  root->AddElement(last);
  scriptOf({"first", "second"});
  passRenderer(0)->goInside = true;
  draw();
  // The last element goes and a new one takes its place in the walk and in
  // the memory.
  root->FreeElement(last);
  auto* added = new TOnePlaceElement;
  added->SetName("d");
  root->AddElement(added);
  ASSERT_EQ(static_cast<void*>(added), static_cast<void*>(onePlace));
  inputs.clear();
  drawn.clear();
  draw();
  EXPECT_EQ(drawn, (std::vector<std::string>{"first:root", "first:a", "first:b", "first:d",
                                             "second:root"}));
  ASSERT_EQ(inputs.size(), 5u);
  EXPECT_EQ(inputs[3].first, added);
  for (const auto& [element, handle] : inputs) {
    SCOPED_TRACE(element->GetName());
    EXPECT_EQ(handle, element->Handle());
    EXPECT_EQ(TElement::FromHandle(handle), element);
  }
}

TEST_F(Universal, PassedOverElementsAreStillWalkedAndKeepTheHandlesOfTheOthers) {
  TElement* a = named(root, "a");
  named(static_cast<TEntity*>(a), "inner");
  named(root, "b");
  named(root, "c");
  scriptOf({"first", "second"});
  passRenderer(0)->goInside = true;
  // Each draw leaves out other elements; the walk still goes into one left
  // out (its renderer is asked), and every element drawn gets its own handle.
  const std::vector<std::set<std::string>> leftOut = {{"a", "b"}, {}, {"root", "c"}, {"inner"}};
  const std::vector<std::vector<std::string>> expected = {
      {"first:root", "first:inner", "first:c", "second:root"},
      {"first:root", "first:a", "first:inner", "first:b", "first:c", "second:root"},
      {"first:a", "first:inner", "first:b", "second:root"},
      {"first:root", "first:a", "first:b", "first:c", "second:root"}};
  for (size_t i = 0; i < leftOut.size(); ++i) {
    SCOPED_TRACE(i);
    passRenderer(0)->passOver = leftOut[i];
    drawn.clear();
    inputs.clear();
    draw();
    EXPECT_EQ(drawn, expected[i]);
    ASSERT_EQ(inputs.size(), expected[i].size());
    for (const auto& [element, handle] : inputs) {
      SCOPED_TRACE(element->GetName());
      EXPECT_EQ(handle, element->Handle());
    }
  }
}

TEST_F(Universal, BreakEndsTheWholeDrawing) {
  named(root, "a");
  scriptOf({"p0", "p1", "p2"});
  for (int p = 0; p < 3; ++p) passRenderer(p)->goInside = true;
  TTraceInterpret* second = passRenderer(1);
  second->breakOn = "root";
  second->breaks = universal;
  draw();
  EXPECT_EQ(drawn, (std::vector<std::string>{"p0:root", "p0:a", "p1:root"}));
  EXPECT_FALSE(universal->GetBreakWork());
  EXPECT_FALSE(universal->GetBusy());
  // The next drawing runs in full.
  drawn.clear();
  second->breaks = nullptr;
  draw();
  EXPECT_EQ(drawn.size(), 6u);
}

TEST_F(Universal, RendererFaultEndsOnlyItsPass) {
  named(root, "a");
  named(root, "b");
  scriptOf({"p0", "p1"});
  for (int p = 0; p < 2; ++p) passRenderer(p)->goInside = true;
  passRenderer(0)->failOn = "a";
  draw();
  // The fault stays inside the renderer's own pass over "a".
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"p0:root", "p0:a", "p0:b", "p1:root", "p1:a", "p1:b"}));
}

// A device whose transparency fails: the universal renderer's own walk
// raises while it enters a half-transparent layer.
class TFailingTransparencyDevice : public TDevice {
  KUV_CLASS(TFailingTransparencyDevice)
public:
  void TransparencyBegin(int32_t value) override {
    if (value == 50) throw std::runtime_error("device fault");
  }
};
KUV_IMPLEMENT_CLASS(TFailingTransparencyDevice, TDevice, "tests") {}

TEST_F(Universal, FaultOfTheWalkEndsOnlyThatPass) {
  auto* failing = new TFailingTransparencyDevice;
  world->AddElement(failing);
  failing->GetPage()->SetRect(0, 0, 800, 600);
  failing->GetPage()->SetResolution(1000, 1000);
  failing->GetProjection()->ChangeProjection({1000, 1000}, 5000, failing->GetPage());
  auto* layer = new TInterpretLayer;
  layer->SetName("layer");
  root->AddElement(layer);
  named(root, "after");
  scriptOf({"p0", "p1"});
  for (int p = 0; p < 2; ++p) passRenderer(p)->goInside = true;
  layer->SetTransparency(50);
  universal->Reset(failing);
  universal->DoIt();
  universal->Close();
  EXPECT_EQ(drawn, (std::vector<std::string>{"p0:root", "p1:root"}));
  EXPECT_EQ(doneMessages(), 0u); // AfterDoIt is skipped in a failed pass
  layer->SetTransparency(0);
  drawn.clear();
  universal->Reset(failing);
  universal->DoIt();
  universal->Close();
  EXPECT_EQ(drawn.size(), 6u);
}

TEST_F(Universal, LayerIsDrawnOnlyInsideItsScaleRange) {
  struct Case {
    double minimum, maximum, scale;
    int32_t transparency;
    bool switchedOff;
    bool drawn;
  };
  const Case cases[] = {
      {1000, 10000, 5000, 0, false, true},   {1000, 10000, 1000, 0, false, false},
      {1000, 10000, 10000, 0, false, false}, {0, 0, 1, 0, false, true},
      {0, 0, 1e9, 0, false, true},           {0, 0, 5000, 100, false, false},
      {0, 0, 5000, 0, true, false},
  };
  auto* layer = new TInterpretLayer;
  layer->SetName("layer");
  root->AddElement(layer);
  named(layer, "inside");
  scriptOf({"p"});
  passRenderer(0)->goInside = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    layer->SetMinScaleNumber(c.minimum);
    layer->SetMaxScaleNumber(c.maximum);
    layer->SetTransparency(c.transparency);
    layer->SetSwitchedOff(c.switchedOff);
    setScale(c.scale);
    drawn.clear();
    draw();
    const std::vector<std::string> visible{"p:root", "p:layer", "p:inside"};
    EXPECT_EQ(drawn, c.drawn ? visible : std::vector<std::string>{"p:root"});
  }
}

TEST_F(Universal, LayerRendererDrawsOnlyItsClassAndScriptModeResumesAfter) {
  auto* layer = new TInterpretLayer;
  layer->SetName("layer");
  root->AddElement(layer);
  TElement* group = named(layer, "group");
  auto* point = new T2DCoordinate;
  static_cast<TEntity*>(group)->AddElement(point);
  layer->SetLayerClassName("T2DCoordinate");
  layer->SetInterpret(trace("layer"));
  named(root, "after");
  scriptOf({"script"});
  passRenderer(0)->goInside = true;
  draw();
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"script:root", "layer:T2DCoordinate", "script:after"}));
  EXPECT_FALSE(universal->GetInterpretByLayer());
  EXPECT_EQ(universal->GetLayerClass(), nullptr);
}

TEST_F(Universal, LayerVirtualScaleHoldsWhileTheLayerIsDrawn) {
  for (bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff);
    root->FreeAll();
    auto* layer = new TInterpretLayer;
    layer->SetName("layer");
    layer->SetVirtualScale(2000);
    layer->SetSwitchedOff(switchedOff);
    root->AddElement(layer);
    named(layer, "inside");
    device->GetProjection()->SetVirtualScale(0);
    scriptOf({"p"});
    passRenderer(0)->goInside = true;
    passRenderer(0)->showScale = true;
    drawn.clear();
    draw();
    if (switchedOff)
      EXPECT_EQ(drawn, (std::vector<std::string>{"p:root@5000"}));
    else
      EXPECT_EQ(drawn, (std::vector<std::string>{"p:root@5000", "p:layer@2000", "p:inside@2000"}));
    EXPECT_EQ(device->GetProjection()->GetVirtualScale(), 5000);
  }
}

TEST_F(Universal, ClearingBreakWorkClearsTheCurrentRenderer) {
  auto* layer = new TInterpretLayer;
  layer->SetLayerClassName("TOwnerEntity");
  TTraceInterpret* r = trace("layer");
  layer->SetInterpret(r);
  universal->SetInterpret(r);
  universal->SetBreakWork(true);
  EXPECT_TRUE(r->GetBreakWork());
  universal->SetBreakWork(false);
  EXPECT_FALSE(r->GetBreakWork());
  delete layer;
  EXPECT_EQ(universal->GetInterpret(), nullptr);
}

// The neighbourhood is 10 model units, or 32 pixels where they are more: what a symbol or a
// label drawn about the element covers.
TEST_F(Universal, ReviewByElementClipsToTheElementsNeighbourhood) {
  scriptOf({"p"});
  struct Case {
    TDoubleRect element;
    double scale;
    bool empty;
    double minX;
  };
  const Case cases[] = {{{1000, 1000, 1010, 1005}, 200, false, 990},
                        {{1000, 1000, 1010, 1005}, 5000, false, 1000 - 32 * 5},
                        {{1e6, 1e6, 1e6 + 5, 1e6 + 5}, 5000, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    setScale(c.scale);
    universal->Reset(device);
    auto* entity = new TRectEntity;
    entity->SetByDoubleRect(c.element);
    world->AddElement(entity);
    lastClip = {};
    drawn.clear();
    universal->PostMsg(tm_ReviewByElement, universal, entity, false);
    ProcessMessages();
    EXPECT_EQ(drawn, (std::vector<std::string>{"p:root"}));
    EXPECT_EQ(lastClip.MinX > lastClip.MaxX || lastClip.MinY > lastClip.MaxY, c.empty);
    if (!c.empty) {
      EXPECT_NEAR(lastClip.MinX, c.minX, 1.0);
    }
    EXPECT_FALSE(device->GetPage()->GetClipping());
    const TRect& clip = device->GetPage()->GetClipRegion();
    const TRect& page = device->GetPage()->GetRect();
    EXPECT_TRUE(clip.Left == page.Left && clip.Top == page.Top && clip.Right == page.Right &&
                clip.Bottom == page.Bottom);
  }
}

TEST_F(Universal, ReviewByElementIgnoresDataThatIsNoRectangleEntity) {
  scriptOf({"p"});
  universal->Reset(device);
  universal->PostMsg(tm_ReviewByElement, universal, root, false);
  ProcessMessages();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Universal, TiledDrawingWithoutDeviceDrawsNothing) {
  scriptOf({"p"});
  universal->SetTile(true);
  universal->DoIt();
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(universal->GetDevice(), nullptr);
}

TEST_F(Universal, ScriptReplacedIsFreed) {
  auto* first = new TInterpretScript;
  universal->SetScript(first);
  universal->SetScript(new TInterpretScript);
  EXPECT_EQ(universal->Count(), 1); // only the new script (no device yet)
  EXPECT_EQ(universal->GetTimer()->GetInterval(), 200u);
}

// An owner that counts the repaints asked of it.
class TRepaintCounter : public TOwnerEntity {
  KUV_CLASS(TRepaintCounter)
public:
  int repaints = 0;
  void HandleMessage(TNelpaMessage*& message, bool&) override {
    if (message->GetMessage() == tm_RePaint) ++repaints;
  }
};
KUV_IMPLEMENT_CLASS(TRepaintCounter, TOwnerEntity, "tests") {}

uint64_t clockTick = 0;
// A clock a second later at every reading: every element drawn is late.
uint64_t slowTick() { return clockTick += 1000; }

// A long drawing shows on the screen as it grows, its owners asked to
// repaint now and then; a page being printed is drawn once, whole, and no
// repaint draws on it in the middle.
TEST_F(Universal, TimedRepaintsOnTheScreenButNotOnAPrintedPage) {
  for (const char* name : {"a", "b", "c"}) named(root, name);
  scriptOf({"p"});
  passRenderer(0)->goInside = true;
  auto* counter = new TRepaintCounter;
  counter->AddElement(universal);
  SetTickCountSource(&slowTick);
  draw();
  ProcessMessages();
  EXPECT_GT(counter->repaints, 0);
  counter->repaints = 0;
  test::TFakePrinterScope printer;
  auto* page = new TPrintDevice(TPrintDevice::TExternalPrint{});
  world->AddElement(page);
  page->GetPage()->SetRect(0, 0, 800, 600);
  page->GetProjection()->ChangeProjection({1000, 1000}, 5000, page->GetPage());
  universal->Reset(page);
  universal->DoIt();
  universal->Close();
  ProcessMessages();
  EXPECT_EQ(counter->repaints, 0);
  EXPECT_EQ(drawn.size(), 8u); // both drawings walked every element
  universal->Reset(device);
  delete counter;
}

} // namespace
} // namespace kuv
