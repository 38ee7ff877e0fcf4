// Gauss-Krüger: the system's figures, PROJ's transverse Mercator as oracle, and the way back.
#include "geometry/gauss_krueger.h"
#include "geometry/tests/proj_oracle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kuv {
namespace {

// 16 degrees 20 minutes east, in decimal degrees.
constexpr double kCentralMeridian = 16.33333333333333;

TEST(GaussKrueger, ForwardGivesTheSystemsFigures) {
  const struct {
    double latitude, longitude, northing, easting, tolerance;
  } cases[] = {
      {49.5, 17.0, 484952.8448, 48370.1891, 1e-4},
      // On the central meridian only the offsets remain east; at the equator north too.
      {49.5, kCentralMeridian, NAN, 85.203, 1e-6},
      {0, kCentralMeridian, -4999934.494, 85.203, 1e-6},
  };
  for (const auto& c : cases) {
    double northing, easting;
    GeographicToGaussKrueger(c.latitude, c.longitude, northing, easting);
    // NAN in the table marks a northing that the row leaves unchecked.
    if (!std::isnan(c.northing)) {
      EXPECT_NEAR(northing, c.northing, c.tolerance) << c.latitude;
    }
    EXPECT_NEAR(easting, c.easting, c.tolerance) << c.longitude;
  }
}

TEST(GaussKrueger, AgreesWithProjAndReturnsByTheInverse) {
  test::TProjOracle tmerc(test::kProjGaussKrueger);
  ASSERT_TRUE(tmerc.Valid());
  // Only the largest deviation over the grid is kept, so each limit is tested once for all points.
  double worstPlane = 0, worstAngle = 0;
  for (const test::TGeoPoint& g : test::TerritoryGrid()) {
    double northing, easting, x, y, latitude, longitude;
    GeographicToGaussKrueger(g.Latitude, g.Longitude, northing, easting);
    tmerc.Trans(true, g.Longitude, g.Latitude, x, y);
    // PROJ takes longitude first and returns x as easting, y as northing; the function tested here
    // has both pairs the other way round, so they are matched crosswise.
    worstPlane = std::fmax(worstPlane, std::hypot(easting - x, northing - y));
    GaussKruegerToGeographic(northing, easting, latitude, longitude);
    worstAngle = std::fmax(worstAngle, std::fmax(std::fabs(latitude - g.Latitude),
                                                 std::fabs(longitude - g.Longitude)));
  }
  EXPECT_LT(worstPlane, 1e-4);
  // On the ground 1e-9 degree of latitude is about 0.1 mm.
  EXPECT_LT(worstAngle, 1e-9);
}

TEST(GaussKrueger, InverseTakesOffExactlyTheForwardsOffsets) {
  double latitude, longitude;
  // These are the bare offsets, so the equator and the central meridian must come back. Leaving
  // the 85.203 in would shift the longitude by nearly 0.0008 degree, far beyond the tolerance.
  GaussKruegerToGeographic(-4999934.494, 85.203, latitude, longitude);
  EXPECT_NEAR(latitude, 0, 1e-12);
  EXPECT_NEAR(longitude, kCentralMeridian, 1e-12);

  double northing, easting;
  GeographicToGaussKrueger(49.5, 17.0, northing, easting);
  // A point off the meridian and the equator, where more than the offsets has to be undone.
  GaussKruegerToGeographic(northing, easting, latitude, longitude);
  EXPECT_NEAR(latitude, 49.5, 1e-9);
  EXPECT_NEAR(longitude, 17.0, 1e-9);
}

} // namespace
} // namespace kuv
