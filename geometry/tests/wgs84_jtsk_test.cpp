// WGS84 to S-JTSK and back: the chain's own arithmetic, PROJ as oracle, exact inverses,
// failures, and degree texts.
#include "geometry/tests/proj_oracle.h"
#include "geometry/wgs84_jtsk.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kuv {
namespace {

// Exercises the WGS84 to S-JTSK conversions in three ways: against fixed figures, against PROJ,
// and by round trips over a grid of territory points. Angles are in degrees with latitude first,
// and plane coordinates are positive, whereas the PROJ oracle takes longitude first and gives both
// axes negated. Refused input must show in the return value and in the outputs, so several tests
// preload the outputs with values that a refusal has to replace or keep. The degree texts depend
// on the regional settings, which their test sets itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Wgs84Jtsk, ForwardGivesTheChainsOwnFigures) {
  TDoubleCoord p;
  ASSERT_TRUE(Wgs84ToJtsk(50, 14.5, p));
  EXPECT_NEAR(p.X, 738542.9480, 1e-4);
  EXPECT_NEAR(p.Y, 1053416.6435, 1e-4);
}

TEST(Wgs84Jtsk, KrovakGivesThePublicReferencePoint) {
  // EPSG Guidance Note 7-2: 50°12′32.442″ N, 16°50′59.179″ E on Bessel.
  const double latitude = 50 + 12 / 60.0 + 32.442 / 3600;
  const double longitude = 16 + 50 / 60.0 + 59.179 / 3600;
  TDoubleCoord p;
  ASSERT_TRUE(BesselToKrovak(latitude, longitude, p));
  EXPECT_NEAR(p.X, 568991.00, 0.011);
  EXPECT_NEAR(p.Y, 1050538.64, 0.011);
  // The wide tolerance allows for the published figures being rounded to centimetres: 1050538.64
  // lies 0.0092 from the computed 1050538.6308. The narrow one then pins the chain's own digits.
  EXPECT_NEAR(p.X, 568990.9954, 1e-4);
  EXPECT_NEAR(p.Y, 1050538.6308, 1e-4);

  test::TProjOracle krovak(test::kProjBesselToKrovak);
  ASSERT_TRUE(krovak.Valid());
  double x, y;
  krovak.Trans(true, longitude, latitude, x, y);
  EXPECT_NEAR(p.X, -x, 1e-4);
  EXPECT_NEAR(p.Y, -y, 1e-4);
}

TEST(Wgs84Jtsk, ForwardAcceptsItsBoundsAndRefusesBeyond) {
  const struct {
    double latitude, longitude;
    bool converts;
  } cases[] = {
      {60, 25, true},        {40, 5, true},          {60.000001, 14, false}, {39.999999, 14, false},
      {50, 4.999999, false}, {50, 25.000001, false}, {kNaN, 14, false},      {50, kNaN, false},
      {kInf, 14, false},     {-kInf, 14, false},
  };
  for (const auto& c : cases) {
    // Starts at 7 so that the zeros expected after a refusal prove that the call wrote them.
    TDoubleCoord p{7, 7};
    EXPECT_EQ(Wgs84ToJtsk(c.latitude, c.longitude, p), c.converts)
        << c.latitude << ", " << c.longitude;
    if (!c.converts) {
      EXPECT_EQ(p.X, 0);
      EXPECT_EQ(p.Y, 0);
    } else {
      EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    }
  }
}

TEST(Wgs84Jtsk, AgreesWithProjBothWaysOnTheTerritory) {
  test::TProjOracle proj(test::kProjWgs84ToKrovak);
  ASSERT_TRUE(proj.Valid());
  double worstPlane = 0, worstAngle = 0;
  for (const test::TGeoPoint& g : test::TerritoryGrid()) {
    TDoubleCoord p;
    ASSERT_TRUE(Wgs84ToJtsk(g.Latitude, g.Longitude, p));
    double x, y;
    proj.Trans(true, g.Longitude, g.Latitude, x, y);
    // PROJ's axes are negated, so adding its x and y gives the difference between the two results.
    worstPlane = std::fmax(worstPlane, std::hypot(p.X + x, p.Y + y));

    double latitude, longitude, projLongitude, projLatitude;
    ASSERT_TRUE(JtskToWgs84(p, latitude, longitude));
    proj.Trans(false, -p.X, -p.Y, projLongitude, projLatitude);
    worstAngle = std::fmax(worstAngle, std::fmax(std::fabs(latitude - projLatitude),
                                                 std::fabs(longitude - projLongitude)));
  }
  // The datum change's rotations act the other way round than PROJ's: a few millimetres.
  EXPECT_LT(worstPlane, 0.006);
  // In latitude 1e-7 degree is about 11 mm on the ground, so this bound is of the same order as
  // the plane one.
  EXPECT_LT(worstAngle, 1e-7);
}

TEST(Wgs84Jtsk, InverseUndoesTheForwardExactly) {
  test::TProjOracle proj(test::kProjWgs84ToKrovak);
  ASSERT_TRUE(proj.Valid());
  double worstPlane = 0, worstAngle = 0;
  for (const test::TGeoPoint& g : test::TerritoryGrid()) {
    // S-JTSK points that are not our own forward results: PROJ's.
    double x, y;
    proj.Trans(true, g.Longitude, g.Latitude, x, y);
    const TDoubleCoord p{-x, -y};
    double latitude, longitude;
    ASSERT_TRUE(JtskToWgs84(p, latitude, longitude));
    TDoubleCoord back;
    ASSERT_TRUE(Wgs84ToJtsk(latitude, longitude, back));
    worstPlane = std::fmax(worstPlane, std::hypot(back.X - p.X, back.Y - p.Y));

    TDoubleCoord q;
    // The second round trip starts from degrees instead, so its error is measured as an angle.
    ASSERT_TRUE(Wgs84ToJtsk(g.Latitude, g.Longitude, q));
    ASSERT_TRUE(JtskToWgs84(q, latitude, longitude));
    worstAngle = std::fmax(worstAngle, std::fmax(std::fabs(latitude - g.Latitude),
                                                 std::fabs(longitude - g.Longitude)));
  }
  EXPECT_LT(worstPlane, 1e-4);
  EXPECT_LT(worstAngle, 1e-8);
}

TEST(Wgs84Jtsk, InverseRefusesPointsWithoutAnAnswer) {
  const TDoubleCoord cases[] = {
      {0, 0},          {kNaN, 1000000},    {700000, kNaN},
      {kInf, 1000000}, {700000, -kInf},    {-3000000, 9000000},
      {1e300, 1e300},  {700000, -1000000}, {-700000, -1000000},
      {0, 1e7},        {5e6, 1e6},
  };
  for (const TDoubleCoord& p : cases) {
    // A plausible position beforehand, so that a refusal which left the outputs alone would fail
    // the zero checks.
    double latitude = 49, longitude = 14;
    EXPECT_FALSE(JtskToWgs84(p, latitude, longitude)) << p.X << ", " << p.Y;
    EXPECT_EQ(latitude, 0);
    EXPECT_EQ(longitude, 0);
  }
}

TEST(Wgs84Jtsk, BesselGeodeticChangesAllThreeOrNone) {
  // All three arguments are both input and output.
  double latitude = 50, longitude = 14.5, height = 0;
  ASSERT_TRUE(Wgs84ToBesselGeodetic(latitude, longitude, height));
  // The S-JTSK datum lies a few seconds off and some 45 m below WGS84 there.
  EXPECT_NEAR(latitude, 50, 0.001);
  EXPECT_NEAR(longitude, 14.5, 0.002);
  EXPECT_NEAR(height, -45, 5);

  // Only the two finite arguments are compared afterwards, because a NaN equals nothing, itself
  // included.
  double lat = kNaN, lon = 14.5, h = 12;
  EXPECT_FALSE(Wgs84ToBesselGeodetic(lat, lon, h));
  EXPECT_EQ(lon, 14.5);
  EXPECT_EQ(h, 12);

  double alone = 50, alsoAlone = 14.5;
  ASSERT_TRUE(Wgs84ToBessel(alone, alsoAlone));
  // Exact equality is meant: the version without a height must give the same bits as the full one
  // started at height 0.
  EXPECT_EQ(alone, latitude);
  EXPECT_EQ(alsoAlone, longitude);
}

TEST(Wgs84Jtsk, BesselGeodeticOfAPointOnTheAxisIsNoNumber) {
  double latitude = 1, longitude = 1, height = 1;
  BesselGeocentricToGeodetic(0, 0, 6356078.963, latitude, longitude, height);
  EXPECT_TRUE(std::isnan(latitude) && std::isnan(longitude) && std::isnan(height));
}

TEST(Wgs84Jtsk, PointDistanceIsEuclideanAndZeroBelowATenthOfAMillimetre) {
  // In the second case both axes differ by 0.00005, a distance of about 0.00007, which is under
  // 0.0001 and so counts as 0. In the third, squaring 2e300 would overflow to infinity, yet a
  // finite distance is expected.
  const struct {
    TDoubleCoord a, b;
    double distance;
  } cases[] = {
      {{0, 0}, {3, 4}, 5},
      {{700000, 1000000}, {700000.00005, 1000000.00005}, 0},
      {{-1e300, 0}, {1e300, 0}, 2e300},
      {{1, 2}, {1, 2}, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(JtskPointDistance(c.a, c.b), c.distance) << c.a.X << ", " << c.b.X;
}

TEST(Wgs84Jtsk, FormatDegreesRoundsToTheLastPlaceShown) {
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  // Style 0 shows minutes with three decimals, style 1 minutes and seconds with one, and other
  // styles give an empty text. Rounding must carry: 49.99999999 has 59.9999994 minutes, which
  // would print as 60,000, so the text becomes 50° 0,000'. A negative angle repeats its sign on
  // the minutes.
  const struct {
    double angle;
    uint8_t style;
    const char* text;
  } cases[] = {
      {49.5, 0, "49° 30,000'"},
      {49.5, 1, "49° 30' 0,0''"},
      {-14.5, 0, "-14° -30,000'"},
      {-14.5, 1, "-14° -30' 0,0''"},
      {49.99999999, 0, "50° 0,000'"},
      {49.99999999, 1, "50° 0' 0,0''"},
      {49.5, 2, ""},
      {49.5, 255, ""},
      // Whole minutes stay whole (not a minute less with 0 or 60 seconds).
      {14.1, 1, "14° 6' 0,0''"},
      {1 + 1 / 60.0, 1, "1° 1' 0,0''"},
      {50.2090116667, 1, "50° 12' 32,4''"},
      {50.2090116667, 0, "50° 12,541'"},
      {kNaN, 0, ""},
      {kInf, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDegrees(c.angle, c.style), c.text) << c.angle;

  SetRegionalSettings(TRegionalSettings{'.', "en_GB"});
  EXPECT_EQ(FormatDegrees(49.5, 0), "49° 30.000'");
  // Sets the comma again, so that tests run later in this process don't inherit the point.
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
}

} // namespace
} // namespace kuv
