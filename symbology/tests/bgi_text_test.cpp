// The elements a stroke font measures and draws: the start point and the enclosing rectangle.
#include "symbology/bgi_text.h"

#include "geometry/register_classes.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class BGITextTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
  }
};

TEST_F(BGITextTest, StartPointIsCreatedOnceAtTheOrigin) {
  auto* text = new TBGIText;
  TCoordinate* start = text->GetVychoziBod();
  EXPECT_EQ(start->GetX(), 0);
  EXPECT_EQ(start->GetY(), 0);
  EXPECT_EQ(text->GetVychoziBod(), start);
  text->SetVychoziBod(new T2DCoordinate(3, 4)); // the old point is freed
  EXPECT_EQ(text->GetVychoziBod()->GetX(), 3);
  // The element takes over the rectangle it is given. Setting a second one replaces the first, and
  // deleting the element is the only cleanup the caller does.
  text->SetRect(new TRectangle(TDoubleRect{0, 0, 1, 1}));
  text->SetRect(new TRectangle(TDoubleRect{0, 0, 2, 2}));
  EXPECT_EQ(text->GetRect()->GetMaxX(), 2);
  delete text;
}

TEST_F(BGITextTest, RectangleAgainstRegions) {
  auto* element = new TRectBGIElement;
  element->SetRect(new TRectangle(TDoubleRect{0, 0, 1, 1}));
  // The region is the rectangle widened by 10 on each side: 0 − 10 = −10 and 1 + 10 = 11. The two
  // checks below work on the bare rectangle instead: a region starting at 1.01 lies within the
  // widened one and still does not count as touched.
  const TDoubleRect region = element->GetRegion();
  EXPECT_EQ(region.MinX, -10);
  EXPECT_EQ(region.MinY, -10);
  EXPECT_EQ(region.MaxX, 11);
  EXPECT_EQ(region.MaxY, 11);
  // "in" asks whether the whole rectangle lies inside the region, "over" whether they share at
  // least a point. Both count edges, so an equal region contains the rectangle and one starting
  // exactly at 1 touches it.
  const struct {
    TDoubleRect region;
    bool in, over;
  } cases[] = {
      {{0, 0, 1, 1}, true, true},   // equal
      {{-1, -1, 2, 2}, true, true}, // around
      {{1, 0, 2, 1}, false, true},  // touching the right edge
      {{0, 1, 1, 3}, false, true},  // touching the top edge
      {{0.5, 0.5, 3, 3}, false, true},   {{1.01, 0, 2, 1}, false, false},
      {{0, -3, 1, -0.01}, false, false},
  };
  for (const auto& c : cases) {
    const auto& r = c.region;
    EXPECT_EQ(element->IsInRegion(r.MinX, r.MinY, r.MaxX, r.MaxY), c.in) << r.MinX << " " << r.MinY;
    EXPECT_EQ(element->IsOverRegion(r.MinX, r.MinY, r.MaxX, r.MaxY), c.over)
        << r.MinX << " " << r.MinY;
  }
  delete element;
}

TEST_F(BGITextTest, PublishedAttributesAndSentence) {
  auto* text = new TBGIText;
  // Values go in as text through the published names, as they would from a script. An enumerated
  // property takes and returns the name of its constant, not a number.
  SetPropStringByName(text, "Druh", "-12");
  SetPropStringByName(text, "Znacka", "2005");
  SetPropStringByName(text, "CodePage", "cpWindows");
  SetPropStringByName(text, "Veta", "Les");
  EXPECT_EQ(text->Druh, -12);
  EXPECT_EQ(text->Znacka, 2005);
  EXPECT_EQ(text->GetCodePage(), TCodePage::cpWindows);
  EXPECT_EQ(text->GetVeta(), "Les");
  EXPECT_EQ(GetPropStringByName(text, "CodePage"), "cpWindows");
  delete text;
}

} // namespace
} // namespace kuv
