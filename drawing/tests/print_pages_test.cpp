// Cutting a desktop into printer pages: counts, order, overlap, scale, centring.
#include "drawing/desktop.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/print_pages.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/page_layout.h"
#include "model/element_ref.h"

#include <limits>
#include <string>

namespace kuv {
namespace {

// A device whose printable area is 0.2 x 0.287 m (A4 less 5 mm margins).
class TA4Device : public TDevice {
public:
  TA4Device() {
    FPage->SetRect(0, 0, 200, 287);
    FPage->SetResolution(1000, 1000);
  }
};

class PrintPagesTest : public test::DrawingTest {
protected:
  void SetUp() override {
    test::DrawingTest::SetUp();
    desktop = new TDesktop;
    desktop->SetByDoubleRect({0, 0, 0.42, 0.297});
    device = new TA4Device;
    pages = new TPrintPages;
    pages->SetPrintDevice(device);
  }
  void TearDown() override {
    DestroyElement(pages);
    DestroyElement(desktop);
    DestroyElement(device);
    test::DrawingTest::TearDown();
  }
  static TDoubleRect rectOf(TRectEntity* e) {
    return {e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()};
  }

  TDesktop* desktop = nullptr;
  TDevice* device = nullptr;
  TPrintPages* pages = nullptr;
};

TEST_F(PrintPagesTest, PageCountsFollowDesktopSizeAndScale) {
  struct Case {
    double width, height, scale;
    int cols, rows;
  };
  const Case cases[] = {
      {0.42, 0.297, 1, 3, 2},  // 2.1 columns, about 1.035 rows
      {0.4, 0.2, 1, 2, 1},     // exactly two sheets wide
      {0.4001, 0.2, 1, 2, 1},  // a ratio of 2.0005 is within the tolerance
      {0.401, 0.2, 1, 3, 1},   // a ratio of 2.005 takes a third column
      {0.42, 0.297, 2, 2, 1},  // each sheet covers twice the length
      {0.42, 0.297, 0, 3, 2},  // scale 0 prints at the desktop's own size
      {0.42, 0.297, -2, 3, 2}, // so does a negative one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
    desktop->SetByDoubleRect({0, 0, c.width, c.height});
    pages->SetScale(c.scale);
    pages->SetDesktop(desktop);
    EXPECT_EQ(pages->GetColNo(), c.cols);
    EXPECT_EQ(pages->GetRowNo(), c.rows);
    EXPECT_EQ(pages->GetPagesCount(), c.cols * c.rows);
  }
}

// A desktop whose page count is no number or absurd lays out no pages and
// says why, instead of a huge or a negative count; an empty one (of no or a
// negative size) has nothing to print.
TEST_F(PrintPagesTest, PageCountsThatCannotBePrintedLayOutNothingAndSayWhy) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string tooMany = "Počet stránek by byl větší než 10000";
  const std::string noNumber = "Počet stránek nelze určit";
  struct Case {
    double width, height;
    int cols, rows;
    std::string refusal;
  };
  const Case cases[] = {
      {0.42, 0.297, 3, 2, ""},       {19, 28.7, 95, 100, ""}, // 9500 sheets can be printed
      {30, 30, 0, 0, tooMany},                                // 150 x 105 cannot
      {1e12, 0.297, 0, 0, tooMany},  {0.42, 1e12, 0, 0, tooMany},  {1e12, 1e12, 0, 0, tooMany},
      {1e300, 1e300, 0, 0, tooMany}, {nan, 0.297, 0, 0, noNumber}, {0.42, nan, 0, 0, noNumber},
      {inf, 0.297, 0, 0, noNumber},  {0.42, inf, 0, 0, noNumber},  {-0.42, 0.297, 0, 2, ""},
      {-1e12, -1e12, 0, 0, ""},      {-inf, 0.297, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    desktop->SetByDoubleRect({0, 0, c.width, c.height});
    pages->SetDesktop(desktop);
    EXPECT_EQ(pages->GetColNo(), c.cols);
    EXPECT_EQ(pages->GetRowNo(), c.rows);
    EXPECT_EQ(pages->GetPagesCount(), c.cols * c.rows);
    EXPECT_EQ(pages->GetLayoutError(), c.refusal);
  }
  // A scale that shrinks the sheets to nothing is as absurd.
  desktop->SetByDoubleRect({0, 0, 0.42, 0.297});
  pages->SetScale(1e-9);
  EXPECT_EQ(pages->GetPagesCount(), 0);
  EXPECT_EQ(pages->GetLayoutError(), tooMany);
  // One page of a multi-page desktop is one sheet whatever the size.
  pages->SetMultiPage(true);
  desktop->SetByDoubleRect({0, 0, nan, 1e12});
  pages->SetDesktop(desktop);
  EXPECT_EQ(pages->GetPagesCount(), 1);
  EXPECT_EQ(pages->GetLayoutError(), "");
}

TEST_F(PrintPagesTest, ScaleOfZeroOrLessReadsOne) {
  for (double value : {0.0, -3.0}) {
    pages->SetScale(value);
    EXPECT_EQ(pages->GetScale(), 1);
  }
  pages->SetScale(2.5);
  EXPECT_EQ(pages->GetScale(), 2.5);
}

TEST_F(PrintPagesTest, PagesRunRowByRowFromBottomLeftAndOverlapToTheLowerLeft) {
  desktop->SetByDoubleRect({1, 2, 1.42, 2.297});
  pages->SetOverlap(0.01);
  pages->SetDesktop(desktop);
  // stepX = 0.19 (2.2 columns), stepY = 0.277 (1.07 rows).
  ASSERT_EQ(pages->GetColNo(), 3);
  ASSERT_EQ(pages->GetRowNo(), 2);
  ASSERT_EQ(pages->GetPagesCount(), 6);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      TDrawRectangle* page = pages->GetPrintPage(r * 3 + c);
      ASSERT_NE(page, nullptr);
      const double x = 1 + c * 0.19, y = 2 + r * 0.277;
      EXPECT_NEAR(page->GetMinX(), x - 0.01, 1e-9);
      EXPECT_NEAR(page->GetMinY(), y - 0.01, 1e-9);
      EXPECT_NEAR(page->GetMaxX(), x + 0.19, 1e-9);
      EXPECT_NEAR(page->GetMaxY(), y + 0.277, 1e-9);
      EXPECT_EQ(page->FPenColor, clBlack);
      EXPECT_EQ(page->FPenStyle, psSolid);
      EXPECT_EQ(page->FBrushStyle, bsSolid);
      EXPECT_EQ(page->FBrushColor, clWhite);
    }
  EXPECT_EQ(pages->GetPrintPage(6), nullptr);
  // The own rectangle is the extent of all pages.
  const TDoubleRect own = rectOf(pages);
  EXPECT_NEAR(own.MinX, 0.99, 1e-9);
  EXPECT_NEAR(own.MinY, 1.99, 1e-9);
  EXPECT_NEAR(own.MaxX, 1 + 3 * 0.19, 1e-9);
  EXPECT_NEAR(own.MaxY, 2 + 2 * 0.277, 1e-9);
}

TEST_F(PrintPagesTest, MultiPageGivesOneSheetWhateverTheSize) {
  pages->SetMultiPage(true);
  desktop->SetByDoubleRect({0, 0, 1.3, 0.9});
  pages->SetDesktop(desktop);
  EXPECT_EQ(pages->GetColNo(), 1);
  EXPECT_EQ(pages->GetRowNo(), 1);
  ASSERT_EQ(pages->GetPagesCount(), 1);
  EXPECT_NEAR(pages->GetPrintPage(0)->GetMaxX(), 0.2, 1e-9);
}

TEST_F(PrintPagesTest, CenteringPutsTheBlockCentreOnTheDesktopCentre) {
  desktop->SetByDoubleRect({1, 2, 1.42, 2.297});
  pages->SetDesktop(desktop);
  pages->SetCentering(true);
  ASSERT_EQ(pages->GetPagesCount(), 6);
  EXPECT_NEAR(pages->GetCenterX(), 1.21, 1e-9);
  EXPECT_NEAR(pages->GetCenterY(), 2.1485, 1e-9);
  // The pages moved with the block: the first one starts half the spare
  // width (0.6 - 0.42) left of the desktop.
  EXPECT_NEAR(pages->GetPrintPage(0)->GetMinX(), 1 - 0.09, 1e-9);
  const TDoubleRect held = rectOf(pages->GetPages());
  EXPECT_NEAR((held.MinX + held.MaxX) / 2, 1.21, 1e-9);
  EXPECT_NEAR((held.MinY + held.MaxY) / 2, 2.1485, 1e-9);
}

TEST_F(PrintPagesTest, WithoutDesktopOrDeviceThereAreNoPages) {
  pages->SetDesktop(nullptr);
  EXPECT_EQ(pages->GetPagesCount(), 0);
  EXPECT_FALSE(pages->GetIsValid());

  pages->SetPrintDevice(nullptr);
  pages->SetDesktop(desktop);
  EXPECT_EQ(pages->GetPagesCount(), 0);
  EXPECT_FALSE(pages->GetIsValid());
}

TEST_F(PrintPagesTest, OverlapAsWideAsThePageGivesNoPagesInsteadOfEndlessOnes) {
  pages->SetDesktop(desktop);
  pages->SetOverlap(0.2);
  EXPECT_EQ(pages->GetPagesCount(), 0);
  EXPECT_FALSE(pages->GetIsValid());
}

TEST_F(PrintPagesTest, RelayoutFreesThePreviousPages) {
  pages->SetDesktop(desktop);
  TElementRef<TRectEntity> oldHolder = pages->GetPages();
  TElementRef<TDrawRectangle> oldPage = pages->GetPrintPage(0);
  pages->SetScale(2);
  EXPECT_EQ(oldHolder.Get(), nullptr);
  EXPECT_EQ(oldPage.Get(), nullptr);
  EXPECT_EQ(pages->GetPagesCount(), 2);
  EXPECT_EQ(pages->GetCount(), 1); // only the new holder is a child
}

TEST_F(PrintPagesTest, WritingPagesFreesThePreviousHolder) {
  pages->SetDesktop(desktop);
  TElementRef<TRectEntity> oldHolder = pages->GetPages();
  auto* holder = new TRectEntity;
  pages->SetPages(holder);
  EXPECT_EQ(oldHolder.Get(), nullptr);
  EXPECT_EQ(pages->GetPages(), holder);
  EXPECT_EQ(pages->GetPagesCount(), 0);
}

} // namespace
} // namespace kuv
