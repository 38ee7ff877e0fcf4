// Polygon clipping against a rectangle: passes, closed rings, the bottom edge, empty results and
// far-apart points.
#include "geometry/polygon_clipper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kuv {
namespace {

constexpr int32_t kMax = 2147483647;
constexpr int32_t kMin = -2147483647 - 1;

// A malloc buffer holding the points, as a caller hands it over.
TBodL* buffer(const std::vector<TBodL>& points) {
  auto* p = static_cast<TBodL*>(std::malloc(points.size() * sizeof(TBodL) + 1));
  std::memcpy(p, points.data(), points.size() * sizeof(TBodL));
  return p;
}

// Clips and answers the copy of the result as a list; `empty` tells a nil result.
std::vector<TBodL> clip(const TRect& rect, const std::vector<TBodL>& points, bool* empty = nullptr,
                        TOrezavacPloch** keep = nullptr) {
  auto* clipper =
      new TOrezavacPloch(rect, buffer(points), static_cast<int32_t>(points.size() * sizeof(TBodL)),
                         static_cast<int32_t>(points.size()));
  clipper->Orezavej();
  TBodL* result = nullptr;
  int32_t size = -1, count = -1;
  clipper->DejKopiiPoleVelikostAPocet(result, size, count);
  if (empty) *empty = result == nullptr && size == 0 && count == 0;
  std::vector<TBodL> out(result, result + count);
  std::free(result);
  if (keep)
    *keep = clipper;
  else
    delete clipper;
  return out;
}

void expectPoints(const std::vector<TBodL>& actual, const std::vector<TBodL>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].X, expected[i].X) << "point " << i;
    EXPECT_EQ(actual[i].Y, expected[i].Y) << "point " << i;
  }
}

TEST(PolygonClipper, PolygonInsideComesBackUnchanged) {
  const std::vector<TBodL> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  TOrezavacPloch* clipper = nullptr;
  expectPoints(clip({0, 0, 100, 100}, square, nullptr, &clipper), square);
  EXPECT_FALSE(clipper->PodMinX || clipper->PodMinY || clipper->NadMaxX || clipper->NadMaxY);
  TBodL* own = nullptr;
  int32_t size = 0, count = 0;
  clipper->DejPoleVelikostAPocet(own, size, count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(size, 32);
  delete clipper;
}

TEST(PolygonClipper, SquareCutAtTwoEdgesClosesEachRing) {
  bool empty = true;
  expectPoints(clip({5, 5, 30, 30}, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, &empty),
               {{20, 5}, {20, 20}, {5, 20}, {5, 5}, {20, 5}});
  EXPECT_FALSE(empty);
}

TEST(PolygonClipper, EachEdgeCutsWhereItsSegmentsCrossIt) {
  // A diamond reaching beyond one edge at a time; the bottom edge puts its
  // crossings one unit below, at MaxY + 1.
  const struct {
    TRect rect;
    std::vector<TBodL> polygon, clipped;
  } cases[] = {
      {{4, -100, 100, 100},
       {{0, 0}, {8, -8}, {16, 0}, {8, 8}},
       {{4, 4}, {4, -4}, {8, -8}, {16, 0}, {8, 8}, {4, 4}}},
      {{-100, -4, 100, 100},
       {{0, 0}, {8, -8}, {16, 0}, {8, 8}},
       {{0, 0}, {4, -4}, {12, -4}, {16, 0}, {8, 8}, {0, 0}}},
      {{-100, -100, 12, 100},
       {{0, 0}, {8, -8}, {16, 0}, {8, 8}},
       {{0, 0}, {8, -8}, {12, -4}, {12, 4}, {8, 8}, {0, 0}}},
      {{-100, -100, 100, 4},
       {{0, 0}, {8, -8}, {16, 0}, {8, 8}},
       {{4, 5}, {0, 0}, {8, -8}, {16, 0}, {12, 5}, {4, 5}}},
  };
  for (const auto& c : cases) expectPoints(clip(c.rect, c.polygon), c.clipped);
}

TEST(PolygonClipper, CrossingRoundsHalvesToEven) {
  // The left edge at X 1 meets (0,0)-(2,1) at Y 0.5 and (0,2)-(2,3) at 2.5.
  expectPoints(clip({1, -100, 100, 100}, {{0, 0}, {2, 1}, {2, 3}, {0, 2}}),
               {{1, 0}, {2, 1}, {2, 3}, {1, 2}, {1, 0}});
}

TEST(PolygonClipper, NothingLeftGivesNilAndZero) {
  bool empty = false;
  EXPECT_TRUE(clip({100, 0, 200, 100}, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, &empty).empty());
  EXPECT_TRUE(empty);

  TOrezavacPloch* clipper = nullptr;
  clip({100, 0, 200, 100}, {{0, 0}, {20, 0}, {20, 20}}, &empty, &clipper);
  TBodL* own = reinterpret_cast<TBodL*>(1);
  int32_t size = 1, count = 1;
  clipper->DejPoleVelikostAPocet(own, size, count);
  EXPECT_EQ(own, nullptr);
  EXPECT_EQ(count, 0);
  delete clipper;
}

TEST(PolygonClipper, FarApartPointsCrossOnTheirOwnSegments) {
  // Differences beyond 32 bits: each crossing lies on the segment it cuts.
  const struct {
    TRect rect;
    std::vector<TBodL> polygon;
  } cases[] = {
      {{0, -1000, 1000, 1000}, {{kMin, 0}, {kMax, 100}, {kMax, 200}, {kMin, 300}}},
      {{-1000, 0, 1000, 1000}, {{0, kMin}, {100, kMax}, {200, kMax}, {300, kMin}}},
      {{-1000, -1000, 0, 1000}, {{kMax, -500}, {kMin, 500}, {kMin, 900}, {kMax, -100}}},
      {{-1000, -1000, 1000, 0}, {{-500, kMax}, {500, kMin}, {900, kMin}, {-100, kMax}}},
  };
  for (const auto& c : cases) {
    bool empty = true;
    const std::vector<TBodL> out = clip(c.rect, c.polygon, &empty);
    ASSERT_FALSE(empty);
    int32_t lowX = kMax, highX = kMin, lowY = kMax, highY = kMin;
    for (const TBodL& p : c.polygon) {
      lowX = std::min(lowX, p.X), highX = std::max(highX, p.X);
      lowY = std::min(lowY, p.Y), highY = std::max(highY, p.Y);
    }
    for (const TBodL& p : out) {
      EXPECT_TRUE(p.X >= c.rect.Left && p.X <= c.rect.Right) << p.X << ", " << p.Y;
      EXPECT_TRUE(p.Y >= c.rect.Top && p.Y <= c.rect.Bottom + 1) << p.X << ", " << p.Y;
      EXPECT_TRUE(p.X >= lowX && p.X <= highX && p.Y >= lowY && p.Y <= highY);
    }
  }
  // Worked out: X 0 meets (kMax, 101)-(kMin, 0) at Y 50.50000001 and
  // (kMin, 0)-(kMax, 100) at Y 50.00000001.
  const std::vector<TBodL> out =
      clip({0, -1000, 1000, 1000}, {{kMin, 0}, {kMax, 100}, {kMax, 101}});
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].X, 0);
  EXPECT_EQ(out[0].Y, 51);
  EXPECT_EQ(out[1].X, 0);
  EXPECT_EQ(out[1].Y, 50);
}

TEST(PolygonClipper, BufferThatCannotBeReadGivesNoResult) {
  TOrezavacPloch none({0, 0, 10, 10}, nullptr, 0, 0);
  EXPECT_TRUE(none.MaloMista);
  none.Orezavej();
  TBodL* result = reinterpret_cast<TBodL*>(1);
  int32_t size = 1, count = 1;
  none.DejKopiiPoleVelikostAPocet(result, size, count);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(count, 0);

  // A count beyond the buffer's capacity: nothing is read past it.
  TOrezavacPloch tooMany({0, 0, 10, 10}, buffer({{1, 1}, {2, 2}}), 16, 3);
  EXPECT_TRUE(tooMany.MaloMista);
}

TEST(PolygonClipper, PassAppendsOnlyWhileItsBufferHasRoom) {
  TOrezavacPloch clipper({0, 0, 10, 10}, buffer({{1, 1}}), 8, 1);
  clipper.Orezavej(); // inside: no pass, the write buffer is gone
  clipper.PridejBodInt(1, 1);
  EXPECT_TRUE(clipper.MaloMista);
  TBodL* result = nullptr;
  int32_t size = 0, count = 0;
  clipper.DejKopiiPoleVelikostAPocet(result, size, count);
  EXPECT_EQ(result, nullptr);
}

} // namespace
} // namespace kuv
