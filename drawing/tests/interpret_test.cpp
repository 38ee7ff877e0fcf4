// Renderers: the drawing walk, sub-renderers, passes that fail or break, reviews, and the
// interpret layers and containers.
#include "drawing/interpret.h"

#include "drawing/device.h"
#include "drawing/tests/world_test_support.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/worlds.h"

#include <cmath>
#include <stdexcept>

namespace kuv {
namespace {

// One log is shared by the renderers of this file, which makes the order of drawing across several
// renderers visible. It is global, so the fixture clears it, and tests that draw twice clear it in
// between.
std::vector<std::string> drawn;

// A renderer that records "name:element" for every element it draws; it may
// accept only named elements, fail on one, or ask for the walk to go inside.
class TLogInterpret : public TInterpret {
  KUV_CLASS(TLogInterpret)
public:
  // An empty name accepts every element that is not null.
  std::string only;
  std::string failOn;
  int befores = 0;
  int afters = 0;
  bool IsItsClass(TElement* element) override {
    return element && (only.empty() || element->GetName() == only);
  }
  void DoIt() override {
    drawn.push_back(GetName() + ":" + GetInput()->GetName());
    // The element is logged before the throw, so the one that fails still appears in the log. With
    // failOn left empty an unnamed element would match, so elements drawn by this class need a
    // name.
    if (GetInput()->GetName() == failOn) throw std::runtime_error("renderer fault");
  }
  void BeforeDoIt() override { ++befores; }
  void AfterDoIt() override { ++afters; }
};
KUV_IMPLEMENT_CLASS(TLogInterpret, TInterpret, "tests") {}

// The result is handed to a main renderer as a sub-renderer, and no test here deletes it.
TLogInterpret* logger(const std::string& name) {
  auto* r = new TLogInterpret;
  r->SetName(name);
  return r;
}

// A tree root(a(b), c).
struct Tree {
  TOwnerEntity* root = new TOwnerEntity;
  Tree() {
    root->SetName("root");
    auto* a = new TOwnerEntity;
    a->SetName("a");
    auto* b = new TOwnerElement;
    b->SetName("b");
    auto* c = new TOwnerElement;
    c->SetName("c");
    a->AddElement(b);
    root->AddElement(a);
    root->AddElement(c);
  }
  ~Tree() { delete root; }
};

class Interpret : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    // The log would otherwise still hold what an earlier test in the same process drew.
    drawn.clear();
  }
};

// A renderer whose own pass fails at one element and counts its hooks.
class TFailingPass : public TInterpret {
  KUV_CLASS(TFailingPass)
public:
  std::string failOn;
  int afters = 0;
  // Overriding Process replaces the handling of a single element, not the walk. The log therefore
  // shows which elements the walk reaches even when there are no sub-renderers.
  void Process(TElement* element) override {
    drawn.push_back(element->GetName());
    if (element->GetName() == failOn) throw EBreakInterpret("Konec intepretace");
  }
  void AfterDoIt() override { ++afters; }
};
KUV_IMPLEMENT_CLASS(TFailingPass, TInterpret, "tests") {}

// The log is ordered by element first and by renderer second: on b both renderers draw before the
// walk goes on to c. The second renderer accepts only b and is added through SetNextInterpret,
// which puts it into the same list.
TEST_F(Interpret, EveryAcceptingSubRendererDrawsEachElementInListOrder) {
  Tree tree;
  TInterpret main;
  main.SetNextSubInterpret(logger("first"));
  main.SetNextSubInterpret(new TTool); // not a renderer: skipped
  TLogInterpret* second = logger("second");
  second->only = "b";
  main.SetNextInterpret(second);
  main.SetInput(tree.root);
  main.DoIt();
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"first:root", "first:a", "first:b", "second:b", "first:c"}));
}

TEST_F(Interpret, RendererWithoutSubRenderersStillWalksTheTree) {
  Tree tree;
  TFailingPass pass;
  pass.SetInput(tree.root);
  pass.DoIt();
  // A parent comes before its children, and a's child b comes before a's sibling c.
  EXPECT_EQ(drawn, (std::vector<std::string>{"root", "a", "b", "c"}));
  EXPECT_EQ(pass.afters, 1);
}

TEST_F(Interpret, FaultEndsOnlyItsPass) {
  Tree tree;
  TFailingPass pass;
  pass.failOn = "a";
  pass.SetInput(tree.root);
  pass.DoIt();
  // The failing element is logged before it throws. The walk then stops, so neither its child b
  // nor its sibling c is reached.
  EXPECT_EQ(drawn, (std::vector<std::string>{"root", "a"}));
  EXPECT_EQ(pass.afters, 0); // skipped without a break-and-review
  // The busy flag must be released after a fault too, because DoIt does nothing while it is set
  // and the second pass below would draw nothing.
  EXPECT_FALSE(pass.GetBusy());
  pass.failOn.clear();
  drawn.clear();
  pass.DoIt();
  EXPECT_EQ(drawn.size(), 4u);
  // Without st_BREAK_AND_DOIT a failed pass posts no review.
  EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(Interpret, BreakAndReviewRunsAfterDoItOnceAndPostsOneReview) {
  Tree tree;
  auto* pass = new TFailingPass;
  world->AddElement(pass);
  pass->failOn = "a";
  pass->SetInput(tree.root);
  // This status changes how a broken pass ends: AfterDoIt still runs, and one message is posted
  // that asks for a new drawing.
  pass->SetStatus(st_BREAK_AND_DOIT, true);
  pass->DoIt();
  EXPECT_EQ(pass->afters, 1);
  EXPECT_EQ(PendingMessageCount(), 1u);
  // The break flag is already down when DoIt returns, so it cannot stop the review that follows.
  EXPECT_FALSE(pass->GetBreakWork());
  // The cause of the fault is removed before the message is handled, so the review can walk the
  // whole tree and log its four elements.
  pass->failOn.clear();
  drawn.clear();
  ProcessMessages(); // the review draws anew
  EXPECT_EQ(drawn.size(), 4u);
}

TEST_F(Interpret, DoItWhileBusyDoesNothing) {
  Tree tree;
  TLogInterpret* inner = logger("inner");
  TInterpret main;
  main.SetNextSubInterpret(inner);
  main.SetInput(tree.root);
  // Setting the flag by hand imitates a pass that is still running.
  main.SetBusy(true);
  main.DoIt();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Interpret, ReviewWithDataDrawsThatTreeAndKeepsInput) {
  Tree tree;
  auto* main = new TInterpret;
  world->AddElement(main);
  main->SetNextSubInterpret(logger("r"));
  TOwnerElement other;
  other.SetName("other");
  main->SetInput(tree.root);
  // The message's data names the tree to draw for this one review. It is a plain pointer to a
  // local object, so the messages are processed before that object goes out of scope.
  main->PostMsg(tm_Review, main, &other, false);
  ProcessMessages();
  EXPECT_EQ(drawn, (std::vector<std::string>{"r:other"}));
  // The review drew another tree, but the input set earlier is in place again.
  EXPECT_EQ(main->GetInput(), tree.root);
  // While a pass runs, a review is dropped.
  drawn.clear();
  main->SetBusy(true);
  main->PostMsg(tm_Review, main, nullptr, false);
  ProcessMessages();
  EXPECT_TRUE(drawn.empty());
}

// Both directions matter: a break has to stop the sub-renderers, and lifting it has to let them
// draw again.
TEST_F(Interpret, BreakWorkReachesSubRenderersBothWays) {
  TInterpret main;
  TLogInterpret* sub = logger("sub");
  main.SetNextSubInterpret(sub);
  main.SetBreakWork(true);
  EXPECT_TRUE(sub->GetBreakWork());
  main.SetBreakWork(false);
  EXPECT_FALSE(sub->GetBreakWork());
}

TEST_F(Interpret, ResetHandsTheDeviceAndPrintingToSubRenderersAndCloseTakesItBack) {
  auto* device = new TDevice;
  // The holder is a second owner of the device, which makes it possible to count at the end
  // whether the renderers have let go.
  TOwnerEntity holder;
  holder.AddElement(device);
  TInterpret main;
  TLogInterpret* sub = logger("sub");
  main.SetNextSubInterpret(sub);
  main.SetPrinting(true);
  // The flag is raised on the sub-renderer alone, to show that Reset lowers it before a new pass.
  sub->SetBreakWork(true);
  main.Reset(device);
  EXPECT_EQ(main.GetDevice(), device);
  EXPECT_EQ(sub->GetDevice(), device);
  EXPECT_TRUE(sub->GetPrinting());
  EXPECT_FALSE(sub->GetBreakWork());
  main.Close();
  EXPECT_EQ(main.GetDevice(), nullptr);
  EXPECT_EQ(sub->GetDevice(), nullptr);
  EXPECT_EQ(device->GetOwnersCount(), 1); // only the holder: the renderers let go
}

TEST_F(Interpret, DeviceFreedByItsOtherOwnerReadsNil) {
  auto* device = new TDevice;
  TOwnerEntity holder;
  holder.AddElement(device);
  TInterpret main;
  main.SetDevice(device);
  // The device is deleted directly while the renderer still refers to it. The renderer must then
  // read null, not a dangling pointer.
  delete device;
  EXPECT_EQ(main.GetDevice(), nullptr);
}

TEST_F(Interpret, RectInterpretTakesTheClipModelViewAndGrowsItOnARotatedPage) {
  auto* devicePtr = new TDevice;
  TOwnerEntity holder;
  holder.AddElement(devicePtr);
  TDevice& device = *devicePtr;
  T_Page* page = device.GetPage();
  page->SetRect(0, 0, 800, 600);
  page->SetResolution(1000, 1000);
  TPageProjection* projection = device.GetProjection();
  // At 1000 pixels a metre and scale 1000 a pixel covers one metre, so the view runs from 600 to
  // 1400 in X and from 1700 to 2300 in Y. Clipping is off, so the clip view is the whole page.
  projection->ChangeProjection({1000, 2000}, 1000, page);
  TRectInterpret r;
  r.Reset(&device);
  const TDoubleRect view = projection->GetCLipModelView();
  EXPECT_EQ(r.GetMinX(), view.MinX);
  EXPECT_EQ(r.GetMaxY(), view.MaxY);
  projection->SetAngle(0.3);
  r.Reset(&device);
  EXPECT_LE(r.GetMinX(), view.MinX);
  EXPECT_LE(r.GetMinY(), view.MinY);
  EXPECT_GE(r.GetMaxX(), view.MaxX);
  EXPECT_GE(r.GetMaxY(), view.MaxY);
  // The checks above would also pass if nothing had grown. This strict one proves that the
  // rotation really enlarged the rectangle.
  EXPECT_LT(r.GetMinY(), view.MinY);
  r.Close();
}

// A renderer with a COLOR property, to see what a layer hands on.
class TColorInterpret : public TInterpret {
  KUV_CLASS(TColorInterpret)
public:
  int32_t color = 0;
  bool useColor = false;
  int32_t GetColor() const { return color; }
  void SetColor(int32_t v) { color = v; }
  bool GetUseColor() const { return useColor; }
  void SetUseColor(bool v) { useColor = v; }
};
KUV_IMPLEMENT_CLASS(TColorInterpret, TInterpret, "tests") {
  // A layer reaches these settings by property name, so a renderer takes part only if it publishes
  // them here.
  b.Integer<&TColorInterpret::GetColor, &TColorInterpret::SetColor>("Color");
  b.Boolean<&TColorInterpret::GetUseColor, &TColorInterpret::SetUseColor>("UseColor");
}

TEST_F(Interpret, LayerHandsItsSettingsToItsRenderer) {
  // The layer creates its renderer from a class name, so the class has to be registered before
  // SetInterpretName.
  RegisterElementClass(&TColorInterpret::StaticClass());
  TInterpretLayer layer;
  // The settings are made while the layer has no renderer yet. The layer keeps them and hands them
  // on when the renderer is created.
  layer.SetColor(12);
  layer.SetUseColor(true);
  layer.SetSymbol(7); // no SYMBOL property: ignored
  layer.SetInterpretName("TColorInterpret");
  auto* r = As<TColorInterpret>(layer.GetInterpret());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->color, 12);
  EXPECT_TRUE(r->useColor);
  // Once a renderer exists, a change of the setting reaches it at once.
  layer.SetColor(3);
  EXPECT_EQ(r->color, 3);
  // The present renderer's name in another letter case keeps it.
  layer.SetInterpretName("tcolorinterpret");
  EXPECT_EQ(layer.GetInterpret(), r);
  EXPECT_EQ(layer.GetInterpretName(), "TColorInterpret");
  layer.SetInterpretName("TInterpret");
  EXPECT_EQ(layer.GetInterpretName(), "TInterpret");
  layer.SetColor(5); // a renderer without COLOR ignores it
  // An unknown name does not keep the previous renderer: the layer ends up with none.
  layer.SetInterpretName("TNoSuchRenderer");
  EXPECT_EQ(layer.GetInterpret(), nullptr);
  layer.SetInterpretName("T2DCoordinate"); // no renderer: nothing is kept
  EXPECT_EQ(layer.GetInterpret(), nullptr);
}

TEST_F(Interpret, LayerClassNameLooksTheClassUp) {
  TInterpretLayer layer;
  layer.SetLayerClassName("t2dcoordinate");
  // The name comes back in the spelling of the registered class, not as it was typed.
  EXPECT_EQ(layer.GetLayerClassName(), "T2DCoordinate");
  // An unknown name clears the class that was set before.
  layer.SetLayerClassName("TNoSuchClass");
  EXPECT_EQ(layer.GetLayerClass(), nullptr);
  EXPECT_EQ(layer.GetLayerClassName(), "");
}

TEST_F(Interpret, ContainerCoversTheLayersAddedToIt) {
  TInterpretContainer container;
  for (double x : {10.0, 50.0}) {
    auto* layer = new TInterpretLayer;
    // The rectangles are (10, 10, 15, 30) and (50, 50, 55, 70), so their union runs from 10 to 55
    // in X and from 10 to 70 in Y.
    layer->SetByDoubleRect({x, x, x + 5, x + 20});
    container.AddElement(layer);
  }
  EXPECT_EQ(container.GetMinX(), 10);
  EXPECT_EQ(container.GetMaxY(), 70);
  container.AddElement(new TOwnerElement); // no rectangle: no change
  EXPECT_EQ(container.GetMaxX(), 55);
}

} // namespace
} // namespace kuv
