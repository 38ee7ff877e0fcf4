// Gauss-Krüger: the system's figures, PROJ's transverse Mercator as oracle, and the way back.
#include "geometry/gauss_krueger.h"
#include "geometry/tests/proj_oracle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kuv {
namespace {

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
    if (!std::isnan(c.northing)) {
      EXPECT_NEAR(northing, c.northing, c.tolerance) << c.latitude;
    }
    EXPECT_NEAR(easting, c.easting, c.tolerance) << c.longitude;
  }
}

TEST(GaussKrueger, ForwardAgreesWithProjsTransverseMercator) {
  test::TProjOracle tmerc(test::kProjGaussKrueger);
  ASSERT_TRUE(tmerc.Valid());
  double worst = 0;
  for (int i = 0; i <= 52; ++i)
    for (int j = 0; j <= 140; ++j) {
      const double latitude = 48.5 + 0.05 * i, longitude = 12 + 0.05 * j;
      double northing, easting, x, y;
      GeographicToGaussKrueger(latitude, longitude, northing, easting);
      tmerc.Trans(true, longitude, latitude, x, y);
      worst = std::fmax(worst, std::hypot(easting - x, northing - y));
    }
  EXPECT_LT(worst, 1e-4);
}

TEST(GaussKrueger, InverseTakesOffExactlyTheForwardsOffsets) {
  double latitude, longitude;
  GaussKruegerToGeographic(-4999934.494, 85.203, latitude, longitude);
  EXPECT_NEAR(latitude, 0, 1e-12);
  EXPECT_NEAR(longitude, kCentralMeridian, 1e-12);

  double northing, easting;
  GeographicToGaussKrueger(49.5, 17.0, northing, easting);
  GaussKruegerToGeographic(northing, easting, latitude, longitude);
  EXPECT_NEAR(latitude, 49.5, 1e-9);
  EXPECT_NEAR(longitude, 17.0, 1e-9);
}

TEST(GaussKrueger, ForwardThenInverseReturnsThePosition) {
  double worst = 0;
  for (int i = 0; i <= 52; ++i)
    for (int j = 0; j <= 140; ++j) {
      const double latitude = 48.5 + 0.05 * i, longitude = 12 + 0.05 * j;
      double northing, easting, lat, lon;
      GeographicToGaussKrueger(latitude, longitude, northing, easting);
      GaussKruegerToGeographic(northing, easting, lat, lon);
      worst = std::fmax(worst, std::fmax(std::fabs(lat - latitude), std::fabs(lon - longitude)));
    }
  EXPECT_LT(worst, 1e-9);
}

} // namespace
} // namespace kuv
