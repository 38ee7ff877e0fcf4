// The page, the projection and the page projection: the transform, its limits and the stored
// records.
#include "drawing/page.h"

#include "drawing/tests/drawing_test_support.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/old_stream.h"
#include "model/property_access.h"
#include "model/xml_store.h"
#include "platform/exceptions.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kuv {
namespace {

// About 3779.53 pixels a metre.
constexpr double kScreenRes = 1000 * 96 / 25.4; // pixels per metre at 96 dpi

using Page = test::DrawingTest;

// A page projection on its own page (both freed by the fixture's owner).
struct Bound {
  // The page is declared before the projection and so is destroyed after it, which keeps it alive
  // as long as the projection refers to it.
  T_Page page;
  TPageProjection projection;
  Bound(TRect rect, double res, TDoubleCoord centre, double scale) {
    // Rectangle and resolution come before ChangeProjection, which computes its factors from them
    // and raises an error on a resolution of 0.
    page.SetRect(rect);
    page.SetResolution(res, res);
    projection.ChangeProjection(centre, scale, &page);
  }
};

TEST_F(Page, ScreenPageMapsCentreBothWays) {
  Bound b({0, 0, 800, 600}, kScreenRes, {1000, 2000}, 5000);
  // The factor is metres of model for one pixel: 5000 / 3779.53 = 1.3229.
  EXPECT_NEAR(b.projection.GetMultX(), 1.3229, 1e-4);
  EXPECT_EQ(b.projection.GetMultX(), b.projection.GetMultY());
  TDoubleCoord m = b.projection.GetModelPoint(400, 300);
  EXPECT_DOUBLE_EQ(m.X, 1000);
  EXPECT_DOUBLE_EQ(m.Y, 2000);
  EXPECT_EQ(b.projection.GetPagePoint(1000, 2000), (TPoint{400, 300}));
  // Y grows downwards on the page.
  EXPECT_LT(b.projection.GetModelY(400), 2000);
}

// The model centre must fall on the middle of the page size in whole pixels, so 801 by 601 gives
// 400, 300. A rectangle starting at 10, 10 with the same size gives the same pixel. Only clipping
// and centring together move it to the middle of the clip region: 100 to 301 has its middle at
// 200.5, which truncates to 200.
TEST_F(Page, CentrePixelComesFromTheSizeOnly) {
  struct Case {
    const char* what;
    TRect rect;
    bool clipping, centreToClip;
    TRect clip;
    int32_t cx, cy;
  };
  const Case cases[] = {
      {"odd width truncates", {0, 0, 801, 601}, false, false, {}, 400, 300},
      {"left and top are not added", {10, 10, 810, 610}, false, false, {}, 400, 300},
      {"clipping alone keeps the page centre",
       {0, 0, 800, 600},
       true,
       false,
       {100, 100, 300, 200},
       400,
       300},
      {"centre on the clip region", {0, 0, 800, 600}, true, true, {100, 100, 301, 200}, 200, 150},
      {"centring without clipping is off",
       {0, 0, 800, 600},
       false,
       true,
       {100, 100, 300, 200},
       400,
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_Page page;
    page.SetRect(c.rect);
    page.SetClipRegion(c.clip);
    page.SetClipping(c.clipping);
    page.SetCenterToClipRegion(c.centreToClip);
    page.SetResolution(1000, 1000);
    TPageProjection p;
    p.ChangeProjection({5000, 7000}, 1000, &page);
    EXPECT_EQ(p.GetPagePoint(5000, 7000), (TPoint{c.cx, c.cy}));
  }
}

TEST_F(Page, ClipModelViewComesFromTheClipRegionOnlyWithClipping) {
  // One metre a pixel, with the model origin in the lower left corner of the page. A page row y is
  // therefore the model height 600 - y.
  Bound b({0, 0, 800, 600}, 1000, {400, 300}, 1000);
  b.page.SetClipRegion({100, 100, 300, 200});
  TDoubleRect whole = b.projection.GetModelView();
  EXPECT_EQ(whole.MinX, 0);
  EXPECT_EQ(whole.MinY, 0);
  EXPECT_EQ(whole.MaxX, 800);
  EXPECT_EQ(whole.MaxY, 600);
  // With clipping off the clip region is ignored, and the clip view equals the whole view.
  TDoubleRect clip = b.projection.GetCLipModelView();
  EXPECT_EQ(clip.MaxX, 800);
  b.page.SetClipping(true);
  clip = b.projection.GetCLipModelView();
  // Columns carry over unchanged, while rows turn over: the region's bottom row 200 becomes the
  // lower limit 400 and its top row 100 becomes the upper limit 500.
  EXPECT_EQ(clip.MinX, 100);
  EXPECT_EQ(clip.MinY, 400);
  EXPECT_EQ(clip.MaxX, 300);
  EXPECT_EQ(clip.MaxY, 500);
  // Writing it sets the page's clip region and nothing else.
  b.page.SetClipping(false);
  b.projection.SetCLipModelView({10, 20, 30, 40});
  EXPECT_FALSE(b.page.GetClipping());
  // The same turn the other way: the model limits 40 and 20 become the rows 600 - 40 = 560 and 600
  // - 20 = 580.
  const TRect& r = b.page.GetClipRegion();
  EXPECT_EQ((TPoint{r.Left, r.Top}), (TPoint{10, 560}));
  EXPECT_EQ((TPoint{r.Right, r.Bottom}), (TPoint{30, 580}));
  // The projection itself has not moved: column 0 still lies at model 0.
  EXPECT_EQ(b.projection.GetModelX(0), 0);
}

TEST_F(Page, ModelToPageNeverFails) {
  Bound b({0, 0, 800, 600}, 1000, {400, 300}, 1000); // one metre a pixel
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double x;
    int32_t px;
  };
  // The model centre 400 falls on pixel 400 at one metre a pixel, so position and pixel are the
  // same number and the expected values can be read directly. The ties go to the even neighbour:
  // 2.5 to 2 and 3.5 to 4.
  const Case cases[] = {
      {"inside", 12, 12},
      {"tie rounds to even (2.5)", 2.5, 2},
      {"tie rounds to even (3.5)", 3.5, 4},
      {"far east clamps", 1e12, 2147483647},
      {"far west clamps", -1e12, -2147483647 - 1},
      {"infinity gives 0", inf, 0},
      {"NaN gives 0", nan, 0},
      {"overflowing difference gives 0", -1.7e308 * 1.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(b.projection.GetPageX(c.x), c.px);
    // The page starts at model X 0, so the length x and the position x give the same number of
    // pixels here.
    EXPECT_EQ(b.projection.GetPageLengthHoriz1(c.x), c.px);
  }
  // Y is turned over, so a point far to the north clamps to the lowest value, not the highest. The
  // value is written as a difference because 2147483648 does not fit a 32-bit int.
  EXPECT_EQ(b.projection.GetPageY(1e12), -2147483647 - 1);
  // The coordinates are handled separately: X clamps while the invalid Y gives 0.
  EXPECT_EQ(b.projection.GetPagePoint(1e12, nan), (TPoint{2147483647, 0}));
}

// Many points converted at once fall on the pixels that each gives alone: on
// ties, at the ends of the 32-bit range and past them, for values that are
// not finite (also in one coordinate only), with a pixel origin and with no
// factors at all.
TEST_F(Page, PagePointsOfManyPointsAreThoseOfEachAlone) {
  Bound plain({0, 0, 800, 600}, 1000, {400, 300}, 1000); // one metre a pixel
  Bound fine({0, 0, 1501, 1201}, kScreenRes, {-745000.123, -1043000.77}, 3333);
  TPageProjection shifted;
  // Takes the factors of the fine projection but starts its pixels at column 751 and row -601 of
  // it, so an origin with a negative part is covered too.
  shifted.SetPixelOrigin(fine.projection, 751, -601);
  TPageProjection none;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The odd looking Y values make ties after the turn on the first projection: 600 - 597.5 = 2.5
  // and 600 - 596.5 = 3.5. The values around 2147483647 sit where rounding and clamping meet.
  const std::vector<TDoubleCoord> model = {
      {12, 7},
      {2.5, 597.5},
      {3.5, 596.5},
      {-0.5, 600.5},
      {1e12, 300},
      {-1e12, 300},
      {300, 1e12},
      {300, -1e12},
      {2147483646.5, 0},
      {2147483647, 0},
      {-2147483647.5, 0},
      {-2147483648.5, 0},
      {inf, 5},
      {5, -inf},
      {nan, 5},
      {5, nan},
      {-745000.123, -1043000.77},
      {-745100.5, -1042900.25},
      {-1.7e308 * 1.5, 0},
      {40, 40},
  };
  for (const TPageProjection* p : {&plain.projection, &fine.projection, &shifted, &none}) {
    // From every start, so that a point out of range comes first, last and between.
    for (size_t from = 0; from < model.size(); ++from) {
      // The count shrinks with the start, so each length from 20 down to 1 is converted once for
      // each projection.
      std::vector<TPoint> page(model.size() - from);
      p->GetPagePoints(model.data() + from, page.data(), page.size());
      for (size_t i = 0; i < page.size(); ++i) {
        const TDoubleCoord& m = model[from + i];
        // The expected point comes from the single conversions, so the test holds both ways of
        // converting to the same result without repeating the arithmetic.
        ASSERT_EQ(page[i], (TPoint{p->GetPageX(m.X), p->GetPageY(m.Y)}))
            << m.X << ", " << m.Y << " from " << from;
      }
    }
  }
}

// A factor of 0 would mean a division by zero. The conversions have to answer 0 instead of
// failing.
TEST_F(Page, ZeroFactorGivesZero) {
  TPageProjection p; // never recomputed: both factors are 0
  EXPECT_EQ(p.GetPageX(100), 0);
  EXPECT_EQ(p.GetPageY(100), 0);
  EXPECT_EQ(p.GetPageLengthHoriz1(100), 0);
  EXPECT_EQ(p.GetPageLength(100), 0);
  EXPECT_EQ(p.GetPagePoint(100, 100), (TPoint{0, 0}));
}

TEST_F(Page, ZeroResolutionRaises) {
  T_Page page;
  // The page gets a size but no resolution, which therefore stays 0.
  page.SetRect(0, 0, 100, 100);
  TPageProjection p;
  // The kind of error follows floating-point division: a scale of 1000 over a resolution of 0 is a
  // division by zero, while 0 over 0 is an invalid operation.
  EXPECT_THROW(p.ChangeProjection({1, 1}, 1000, &page), EZeroDivide);
  EXPECT_THROW(p.ChangeProjection({1, 1}, 0, &page), EInvalidOp);
  EXPECT_THROW(p.SetPage(&page), ENelpa);
  // Without a page only the values are stored.
  TPageProjection q;
  // With no page there is nothing to divide by, so the same call succeeds. The factors stay 0
  // until a page is given.
  q.ChangeProjection({5, 6}, 700, nullptr);
  EXPECT_EQ(q.GetScale(), 700);
  EXPECT_EQ(q.GetCenter_X(), 5);
  EXPECT_EQ(q.GetMultX(), 0);
}

TEST_F(Page, VirtualScaleReadsZeroAsFiveThousand) {
  TPageProjection p;
  // A projection that was never touched already reads 5000, also when read as text through its
  // published property.
  EXPECT_EQ(GetPropStringByName(&p, "VirtualScale"), "5000");
  p.SetVirtualScale(0);
  TPageProjection q;
  // A copy of a projection whose scale was set to 0 reads 5000 as well.
  q.Assign(&p);
  EXPECT_EQ(q.GetVirtualScale(), 5000);
  EXPECT_EQ(p.GetVirtualScale(), 5000);
}

TEST_F(Page, IsOKNeedsACentreAndASaneScale) {
  struct Case {
    TDoubleCoord centre;
    double scale;
    bool ok;
  };
  // The centre fails only when both coordinates are 0; one of them may be. The scale must be above
  // 0 and below 1e30: 1e29 still passes, 1e30 no longer does.
  const Case cases[] = {
      {{0, 0}, 1000, false}, {{1, 0}, 1000, true}, {{1, 1}, 0, false},
      {{1, 1}, 1e30, false}, {{1, 1}, -5, false},  {{0, 1}, 1e29, true},
  };
  for (const Case& c : cases) {
    TPageProjection p;
    p.ChangeProjection(c.centre, c.scale, nullptr);
    EXPECT_EQ(p.GetIsOK(), c.ok) << c.centre.X << "," << c.centre.Y << " " << c.scale;
  }
}

TEST_F(Page, AngleTakesTheRotationCentreOnce) {
  TPageProjection p;
  p.ChangeProjection({100, 200}, 1000, nullptr);
  // The first angle also stores the current centre as the centre of rotation.
  p.SetAngle(0.5);
  EXPECT_EQ(p.GetRotateCenter_X(), 100);
  EXPECT_EQ(p.GetRotateCenter_Y(), 200);
  p.SetCenterPoint({300, 400});
  // The centre has moved to 300, 400 by now, but a later angle keeps the centre of rotation taken
  // the first time.
  p.SetAngle(0.25);
  EXPECT_EQ(p.GetRotateCenter_X(), 100);
  EXPECT_EQ(p.GetRotateCenter_Y(), 200);
}

TEST_F(Page, FittingARectangleTakesTheLargerScale) {
  T_Page page;
  page.SetRect(0, 0, 800, 600);
  page.SetResolution(1000, 1000);
  TPageProjection p;
  // The page measures 0.8 by 0.6 metres. The width needs a scale of 800 / 0.8 = 1000 and the
  // height 300 / 0.6 = 500. The larger one is taken, so that the whole rectangle fits.
  p.ChangeProjectionByRect({0, 0, 800, 300}, &page);
  EXPECT_EQ(p.GetScale(), 1000);
  EXPECT_EQ(p.GetCenter_X(), 400);
  EXPECT_EQ(p.GetCenter_Y(), 150);
  // A page of zero size leaves the projection as it was.
  page.SetRect(0, 0, 0, 0);
  // A page without size gives no scale to compute, so the centre stays at 400 too instead of
  // moving to 5.
  p.SetModelView({0, 0, 10, 10});
  EXPECT_EQ(p.GetScale(), 1000);
  EXPECT_EQ(p.GetCenter_X(), 400);
}

TEST_F(Page, PaperCoordinatesGrowUpwards) {
  T_Page page;
  page.SetRect(0, 0, 1000, 2000);
  page.SetResolution(1000, 1000);
  TPageProjection p;
  // Scale 1 makes the model the paper itself, in metres: 2000 rows at 1000 a metre are 2 metres
  // high. Row 2000, the bottom edge, is 0 and row 0 is 2.
  p.ChangeProjectionSimple(&page);
  EXPECT_EQ(p.GetScale(), 1);
  EXPECT_DOUBLE_EQ(p.GetModelY(2000), 0);
  EXPECT_DOUBLE_EQ(p.GetModelY(0), 2);
  EXPECT_DOUBLE_EQ(p.GetModelX(1000), 1);
}

TEST_F(Page, PixelOriginShiftsByWholePixels) {
  Bound real({0, 0, 1501, 1201}, kScreenRes, {-745000.123, -1043000.77}, 3333);
  T_Page tilePage;
  tilePage.SetRect(0, 0, 751, 601);
  tilePage.SetResolution(kScreenRes, kScreenRes);
  TPageProjection tile;
  // The tile first gets a slightly different centre of its own. SetPixelOrigin has to replace it
  // completely, or the pixels below would not agree.
  tile.ChangeProjection({-745001, -1043001}, 3333, &tilePage);
  // Pixel 0, 0 of the tile is now pixel 751, 601 of the real projection.
  tile.SetPixelOrigin(real.projection, 751, 601);
  for (int i = 0; i < 2000; ++i) {
    // A pixel covers 3333 / 3779.53 = 0.88 metres, so the steps are about half a pixel and many
    // points fall close to a rounding limit.
    double x = -745000.123 + (i - 1000) * 0.4321, y = -1043000.77 + (i - 1000) * 0.3719;
    TPoint r = real.projection.GetPagePoint(x, y), t = tile.GetPagePoint(x, y);
    // The difference must be exactly 751 for each point. If the tile rounded from a centre of its
    // own, some points would be one pixel off and tiles would not join.
    ASSERT_EQ(t.X, r.X - 751) << i;
    ASSERT_EQ(t.Y, r.Y - 601) << i;
  }
  EXPECT_EQ(tile.GetModelX(0), real.projection.GetModelX(751));
  EXPECT_EQ(tile.GetModelY(0), real.projection.GetModelY(601));
}

TEST_F(Page, PageFollowsFromTheRegistryAndCopies) {
  auto* made = CreateElementByClassName("TPageProjection");
  ASSERT_NE(made, nullptr);
  delete made;
  EXPECT_EQ(CreateElementByClassName("TProjection"), nullptr); // abstract
  T_Page a;
  a.SetRect(1, 2, 3, 4);
  a.SetColor(0x123456);
  a.SetClipping(true);
  a.SetResolution(5, 6);
  T_Page b;
  b.Assign(&a);
  EXPECT_EQ(b.GetColor(), 0x123456);
  // The size follows from the copied rectangle: 3 - 1 and 4 - 2.
  EXPECT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(b.GetHeight(), 2);
  EXPECT_TRUE(b.GetClipping());
  EXPECT_EQ(b.GetVRes(), 6);
}

TEST_F(Page, FreedPageLeavesTheProjectionWithoutOne) {
  auto* page = new T_Page;
  page->SetRect(0, 0, 100, 100);
  page->SetResolution(1000, 1000);
  TPageProjection p;
  p.ChangeProjection({50, 50}, 1000, page);
  EXPECT_EQ(p.GetPage(), page);
  // The projection refers to the page but does not keep it alive, so it has to drop the reference
  // when the page goes.
  delete page;
  EXPECT_EQ(p.GetPage(), nullptr);
  p.SetScale(2000); // stores without a page
  EXPECT_EQ(p.GetScale(), 2000);
}

// --- stored records ----------------------------------------------------------------------------

std::string saveOld(TElement* root) {
  TStringSink sink;
  TValueWriter writer(sink);
  // A stream is the signature, then one list holding the saved records. The list must be closed
  // and the writer flushed before the bytes are read from the sink.
  writer.WriteRaw("TPF0");
  writer.WriteListBegin();
  root->Save(writer);
  writer.WriteListEnd();
  writer.Flush();
  return sink.Bytes;
}

TEST_F(Page, OldStreamRecordsHaveTheirRawBlocks) {
  T_Page page;
  page.SetName("P");
  page.SetID(0);
  page.SetRect(-1, 2, 800, 600);
  page.SetClipRegion({3, 4, 5, 6});
  page.SetColor(0x00FFEEDD);
  page.SetResolution(0.5, 2);
  page.SetClipping(true);
  std::string bytes = saveOld(&page);
  // "TPF0", list, the class name, ID, name, 56 bytes, list end.
  const size_t head = 4 + 1 + 2 + 6 + 2 + 3;
  ASSERT_EQ(bytes.size(), head + 56 + 1);
  std::string raw = bytes.substr(head, 56);
  // The colour stands at offset 2 with its lowest byte first, so 0x00FFEEDD reads DD EE FF 00. The
  // explicit length 6 is needed because the text contains zero bytes.
  EXPECT_EQ(raw.substr(0, 6), std::string("\0\0\xDD\xEE\xFF\0", 6));
  // The left edge of -1, in four bytes.
  EXPECT_EQ(raw.substr(22, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  // The last two bytes are the flags: clipping, which was set, and centring on the clip region,
  // which was not.
  EXPECT_EQ(raw[54], 1);
  EXPECT_EQ(raw[55], 0);
  TElement* back = LoadOldStream(bytes, "page.nel");
  auto* loaded = As<T_Page>(back);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "P");
  EXPECT_EQ(loaded->GetRect().Left, -1);
  EXPECT_EQ(loaded->GetClipRegion().Bottom, 6);
  EXPECT_EQ(loaded->GetColor(), 0x00FFEEDD);
  EXPECT_EQ(loaded->GetHRes(), 0.5);
  EXPECT_EQ(loaded->GetVRes(), 2);
  EXPECT_TRUE(loaded->GetClipping());
  EXPECT_FALSE(loaded->GetCenterToClipRegion());
  delete back;
}

TEST_F(Page, PageProjectionComesBackWithItsPage) {
  auto* root = new TNameEntity;
  auto* page = new T_Page;
  page->SetRect(0, 0, 800, 600);
  page->SetResolution(1000, 1000);
  auto* projection = new TPageProjection;
  projection->ChangeProjection({1000, 2000}, 500, page);
  projection->SetVirtualScale(10000);
  projection->SetAngle(1); // not stored
  root->AddElement(page);
  root->AddElement(projection);
  auto* lonely = new TPageProjection;
  // A projection without a page is stored as well, to show that a missing reference loads as null.
  lonely->ChangeProjection({7, 8}, 9, nullptr);
  root->AddElement(lonely);

  root->ResetID();
  TStringSink sink;
  TValueWriter writer(sink);
  writer.WriteRaw("TPF0");
  writer.WriteListBegin();
  int32_t n = 0;
  // The children are saved before the root that holds them, and the page before the projection
  // that refers to it. IDs are given in the same order, 0 to 3.
  for (TElement* e : {static_cast<TElement*>(page), static_cast<TElement*>(projection),
                      static_cast<TElement*>(lonely), static_cast<TElement*>(root)}) {
    e->SetID(n++);
    e->Save(writer);
  }
  writer.WriteListEnd();
  writer.Flush();
  // The originals are gone before loading, so the checks below can only see the loaded objects.
  delete root;

  TElement* back = LoadOldStream(sink.Bytes, "projection.nel");
  auto* entity = As<TEntity>(back);
  ASSERT_NE(entity, nullptr);
  ASSERT_EQ(entity->GetCount(), 3);
  auto* p = As<TPageProjection>(entity->Get(1));
  ASSERT_NE(p, nullptr);
  // The reference must lead to the very page loaded into the same entity, not to a copy of it.
  EXPECT_EQ(p->GetPage(), entity->Get(0));
  EXPECT_EQ(p->GetScale(), 500);
  EXPECT_EQ(p->GetVirtualScale(), 10000);
  EXPECT_EQ(p->GetAngle(), 0);
  // The factors work again after loading: the centre falls on the middle of the 800 by 600 page.
  EXPECT_EQ(p->GetPagePoint(1000, 2000), (TPoint{400, 300}));
  auto* q = As<TPageProjection>(entity->Get(2));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetPage(), nullptr);
  EXPECT_EQ(q->GetScale(), 9);
  delete back;
}

TEST_F(Page, ProjectionOnAPageNeverSetUpStillLoads) {
  auto* root = new TNameEntity;
  auto* page = new T_Page;
  // The resolution must not be 0 while ChangeProjection runs, because that would raise an error.
  // It is set to 0 only afterwards, before saving.
  page->SetResolution(1000, 1000);
  auto* projection = new TPageProjection;
  projection->ChangeProjection({1, 2}, 3, page);
  page->SetResolution(0, 0); // as the page of a device never set up
  root->AddElement(page);
  root->AddElement(projection);
  TStringSink sink;
  TValueWriter writer(sink);
  writer.WriteRaw("TPF0");
  writer.WriteListBegin();
  page->SetID(0);
  page->Save(writer);
  projection->SetID(1);
  projection->Save(writer);
  root->SetID(2);
  root->Save(writer);
  writer.WriteListEnd();
  writer.Flush();
  delete root;
  TElement* back = LoadOldStream(sink.Bytes, "p.nel");
  // If loading fails, the first message shown to the user is printed as the reason.
  ASSERT_NE(back, nullptr) << (ui.Texts().empty() ? "" : ui.Texts()[0]);
  auto* p = As<TPageProjection>(static_cast<TEntity*>(back)->Get(1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetPage(), static_cast<TEntity*>(back)->Get(0));
  EXPECT_EQ(p->GetScale(), 3);
  // Loading must not complain about the zero resolution: the stored scale is kept and no message
  // appears.
  EXPECT_TRUE(ui.Texts().empty());
  delete back;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(Page, BinaryAndXmlStoresKeepThePublishedValues) {
  TPageProjection original;
  // The fractions .5 and .25 are exact in binary, so the loaded values can be compared for
  // equality.
  original.ChangeProjection({-745000.5, -1043000.25}, 2500, nullptr);
  // This also stores the centre of rotation, which is checked after loading.
  original.SetAngle(0.75);
  original.SetVirtualScale(10000);
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "XML" : "binary");
    TStringSink sink;
    TElement* back = nullptr;
    if (xml) {
      TXmlStoreWriter writer;
      ASSERT_TRUE(writer.Write(&original, sink));
      TXmlStoreReader reader;
      back = reader.Load(sink.Bytes, "projection.xml");
    } else {
      TElementStoreWriter writer;
      writer.Write(&original, sink);
      TElementStoreReader reader;
      back = reader.Load(sink.Bytes, "projection.nel");
    }
    auto* p = As<TPageProjection>(back);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetScale(), 2500);
    EXPECT_EQ(p->GetCenter_X(), -745000.5);
    EXPECT_EQ(p->GetCenter_Y(), -1043000.25);
    // Unlike the old stream, both of these stores keep the angle.
    EXPECT_EQ(p->GetAngle(), 0.75);
    EXPECT_EQ(p->GetRotateCenter_X(), -745000.5);
    EXPECT_EQ(p->GetVirtualScale(), 10000);
    // The text after the check is evaluated only when the check fails, and then at least one
    // message exists to print.
    EXPECT_TRUE(ui.Texts().empty()) << ui.Texts()[0];
    delete back;
  }
}

} // namespace
} // namespace kuv
