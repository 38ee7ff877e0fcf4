// The tile template: a desktop's view becomes a grid of tile views sharing its model.
#include "drawing/desktop.h"
#include "drawing/tests/drawing_test_support.h"
#include "drawing/tile_template.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "platform/exceptions.h"

#include <limits>

#include <string>

namespace kuv {
namespace {

// Runs the tile template on a desktop built fresh for each test. The fixture places one view on
// the desktop, gives the view an entity as its model, and hands the desktop to the tool as input
// with tiles of 0.2 x 0.2. A test adjusts the tool, calls DoIt and reads the result from that same
// desktop, because the tool changes its input in place and returns it as output. Tests that need
// another view size, or no view, pass in a desktop of their own and destroy it themselves.
class TileTemplateTest : public test::DrawingTest {
protected:
  void SetUp() override {
    test::DrawingTest::SetUp();
    desktop = new TDesktop;
    desktop->SetByDoubleRect({0, 0, 0.7, 0.5});
    view = new TView;
    view->SetName("Mapa");
    view->SetByDoubleRect({0.05, 0.05, 0.55, 0.35}); // 0.5 x 0.3
    view->SetScale(5000);
    view->SetModelCenterX(100000);
    view->SetModelCenterY(50000);
    model = new TRectEntity;
    view->SetModel(model);
    desktop->AddElement(view);
    tool = new TTileTemplate;
    // With the 0.5 x 0.3 view this gives 0.5 / 0.2 = 2.5 and 0.3 / 0.2 = 1.5, so the fixture's
    // grid is 3 x 2 and its last tile is V-2-1.
    tool->FTileX = 0.2;
    tool->FTileY = 0.2;
    tool->SetInput(desktop);
  }
  void TearDown() override {
    DestroyElement(tool);
    DestroyElement(desktop);
    test::DrawingTest::TearDown();
  }
  // Finds a tile by its name: i counts columns along X and j rows along Y, both from 0.
  TView* tile(int i, int j) {
    return As<TView>(desktop->FindElementName("V-" + std::to_string(i) + "-" + std::to_string(j)));
  }

  TDesktop* desktop = nullptr;
  // Dangles once a run has laid out tiles, since the view is freed then; read it after DoIt only
  // where the view survives.
  TView* view = nullptr;
  TRectEntity* model = nullptr;
  TTileTemplate* tool = nullptr;
};

TEST_F(TileTemplateTest, ViewBecomesAGridOfTilesSharingItsModel) {
  tool->FMargin = 0.01;
  tool->FdX = 0.005;
  tool->Fdy = 0.005;
  tool->FFrame = true;
  tool->FFrameWidth = 0.0005;
  tool->FFrameColor = 0x0000FF;
  // The references tell whether the elements still live without touching freed memory: the view
  // must be gone after the run, while its model must outlive it for the tiles.
  TElementRef<TView> original = view;
  TElementRef<TRectEntity> shared = model;
  tool->DoIt();

  EXPECT_EQ(tool->GetOutput(), desktop);
  EXPECT_EQ(original.Get(), nullptr);
  ASSERT_NE(shared.Get(), nullptr);
  EXPECT_EQ(desktop->GetCount(), 6);
  // 3 x 0.2 + 2 x 0.005 + 2 x 0.01 by 2 x 0.2 + 0.005 + 2 x 0.01.
  EXPECT_NEAR(desktop->GetMaxX() - desktop->GetMinX(), 0.63, 1e-9);
  EXPECT_NEAR(desktop->GetMaxY() - desktop->GetMinY(), 0.425, 1e-9);
  // The enlarged view (0.6 x 0.4 at 5000) covered 98500..101500 x 49000..51000.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(testing::Message() << "V-" << i << "-" << j);
      TView* t = tile(i, j);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetModel(), model);
      // The step is tile plus gap, 0.2 + 0.005, after the margin of 0.01: column 2 starts at 0.42
      // and ends at 0.62, and the right margin makes 0.63.
      EXPECT_NEAR(t->GetMinX(), 0.01 + i * 0.205, 1e-9);
      EXPECT_NEAR(t->GetMinY(), 0.01 + j * 0.205, 1e-9);
      EXPECT_NEAR(t->GetMaxX() - t->GetMinX(), 0.2, 1e-9);
      EXPECT_NEAR(t->GetMaxY() - t->GetMinY(), 0.2, 1e-9);
      EXPECT_EQ(t->GetScale(), 5000);
      // A 0.2 tile at scale 5000 spans 1000 model units, so its centre lies 500 in; column 2 is
      // centred on 101000. The paper gap adds nothing to this step, so neighbouring tiles meet in
      // the model.
      EXPECT_NEAR(t->GetModelCenterX(), 98500 + 500 + i * 1000, 1e-6);
      EXPECT_NEAR(t->GetModelCenterY(), 49000 + 500 + j * 1000, 1e-6);
      EXPECT_EQ(t->FPenStyle, psSolid);
      EXPECT_EQ(t->FPenColor, 0x0000FF);
      EXPECT_EQ(t->FPenWidth, 0.0005);
    }
}

TEST_F(TileTemplateTest, TileCountsRoundUpAnyFraction) {
  struct Case {
    double width, height;
    int nx, ny;
  };
  // An exact multiple gets no extra tile: 0.4 / 0.2 stays 2, while 0.4001 / 0.2 = 2.0005 becomes
  // 3.
  const Case cases[] = {
      {0.5, 0.3, 3, 2}, {0.4, 0.2, 2, 1}, {0.4001, 0.2001, 3, 2}, {0.1, 0.1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    auto* d = new TDesktop;
    d->SetByDoubleRect({0, 0, 1, 1});
    auto* v = new TView;
    v->SetByDoubleRect({0, 0, c.width, c.height});
    v->SetScale(1000);
    d->AddElement(v);
    tool->SetInput(d);
    tool->DoIt();
    EXPECT_EQ(d->GetCount(), c.nx * c.ny);
    EXPECT_NE(d->FindElementName("V-" + std::to_string(c.nx - 1) + "-" + std::to_string(c.ny - 1)),
              nullptr);
    // Holds only while margin and gaps are zero, which this test leaves at the tool's defaults.
    EXPECT_NEAR(d->GetMaxX() - d->GetMinX(), c.nx * 0.2, 1e-9);
    EXPECT_NEAR(d->GetMaxY() - d->GetMinY(), c.ny * 0.2, 1e-9);
    DestroyElement(d);
  }
}

// A view whose tile count is no number or absurd is refused before anything
// changes; one of a negative size has no tiles, as one of no size.
TEST_F(TileTemplateTest, TileCountsThatCannotBeLaidOutAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string tooMany = "Počet dlaždic by byl větší než 10000";
  const std::string noNumber = "Počet dlaždic nelze určit";
  struct Case {
    double width, height;
    int tiles;
    std::string refusal;
  };
  // The limit applies to the product: 21 x 20 needs 105 x 100 = 10500 tiles though neither side
  // exceeds it. For 1e300 the product overflows a double, yet it must still count as too many. Two
  // negative sides multiply to a huge positive number, but must give no tiles and no refusal.
  const Case cases[] = {
      {0.5, 0.3, 6, ""},          {1e12, 0.3, 0, tooMany}, {0.5, 1e12, 0, tooMany},
      {1e300, 1e300, 0, tooMany}, {21, 20, 0, tooMany},    {nan, 0.3, 0, noNumber},
      {0.5, inf, 0, noNumber},    {-0.5, 0.3, 0, ""},      {-1e12, -1e12, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    auto* d = new TDesktop;
    d->SetByDoubleRect({0, 0, 1, 1});
    auto* v = new TView;
    v->SetName("Mapa");
    v->SetByDoubleRect({0, 0, c.width, c.height});
    v->SetScale(1000);
    d->AddElement(v);
    tool->SetInput(d);
    if (c.refusal.empty()) {
      tool->DoIt();
      // A count of 0 for a negative size means that the view itself is gone too.
      EXPECT_EQ(d->GetCount(), c.tiles);
    } else {
      try {
        tool->DoIt();
        ADD_FAILURE() << "not refused";
      } catch (const ENelpa& e) {
        EXPECT_EQ(std::string(e.what()), c.refusal);
      }
      ASSERT_EQ(d->GetCount(), 1);
      EXPECT_EQ(d->At(0), v);
      const double width = v->GetMaxX();
      // NaN differs even from itself, so an unchanged NaN width is recognised by both values
      // failing to equal themselves.
      EXPECT_TRUE(width == c.width || (width != width && c.width != c.width)) << width;
      EXPECT_NEAR(d->GetMaxX(), 1, 1e-9);
    }
    DestroyElement(d);
  }
}

TEST_F(TileTemplateTest, FrameOffLeavesTheTileFramesClear) {
  tool->DoIt();
  ASSERT_NE(tile(2, 1), nullptr);
  EXPECT_EQ(tile(0, 0)->FPenStyle, psClear);
  EXPECT_EQ(tile(2, 1)->FPenStyle, psClear);
}

// With a reference space set, the view is neither replaced nor freed, so it can be read after the
// run.
TEST_F(TileTemplateTest, ReferenceModeOnlyEnlargesTheViewAndReportsItsModelArea) {
  auto* refer = new TRectEntity;
  tool->SetReferSpace(refer);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), desktop);
  ASSERT_EQ(desktop->GetCount(), 1);
  EXPECT_EQ(desktop->At(0), view);
  EXPECT_NEAR(view->GetMaxX() - view->GetMinX(), 0.6, 1e-9);
  EXPECT_NEAR(view->GetMaxY() - view->GetMinY(), 0.4, 1e-9);
  EXPECT_NEAR(desktop->GetMaxX(), 0.7, 1e-9); // the desktop keeps its size
  // Half the enlarged width is 0.3, or 1500 model units at 5000, on either side of the centre
  // 100000; half the height is 0.2, or 1000 units around 50000.
  EXPECT_NEAR(refer->GetMinX(), 98500, 1e-6);
  EXPECT_NEAR(refer->GetMinY(), 49000, 1e-6);
  EXPECT_NEAR(refer->GetMaxX(), 101500, 1e-6);
  EXPECT_NEAR(refer->GetMaxY(), 51000, 1e-6);
  DestroyElement(refer);
}

TEST_F(TileTemplateTest, DesktopWithoutViewIsReturnedUnchanged) {
  auto* empty = new TDesktop;
  empty->SetByDoubleRect({0, 0, 0.3, 0.2});
  tool->SetInput(empty);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), empty);
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_NEAR(empty->GetMaxX(), 0.3, 1e-9);
  DestroyElement(empty);

  auto* notADesktop = new TRectEntity;
  // Clears the output of the run above, so that a null afterwards shows this run set none.
  tool->SetOutput(nullptr);
  tool->SetInput(notADesktop);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  DestroyElement(notADesktop);
}

// A zero tile width would make the count a division by zero; the view must survive without even
// being enlarged.
TEST_F(TileTemplateTest, TilesOfNoSizeLeaveTheDesktopAsItWas) {
  tool->FTileX = 0;
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), desktop);
  ASSERT_EQ(desktop->GetCount(), 1);
  EXPECT_NEAR(view->GetMaxX() - view->GetMinX(), 0.5, 1e-9);
}

TEST_F(TileTemplateTest, ScriptsCreateItByName) {
  auto* created = As<TTileTemplate>(CreateElementByClassName("TTileTemplate"));
  ASSERT_NE(created, nullptr);
  DestroyElement(created);
}

} // namespace
} // namespace kuv
