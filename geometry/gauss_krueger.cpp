// Geographic coordinates to Gauss-Krüger plane coordinates (central meridian 16°20′ E) and back.
#include "geometry/gauss_krueger.h"

#include <cmath>

namespace kuv {

namespace {

// Length, squared eccentricity and third flattening describe one ellipsoid, so they change
// together: kN equals (1 - r) / (1 + r) with r the square root of 1 - kE2.
constexpr double kA = 6377397.155;
constexpr double kE2 = 0.006674372231802145;
constexpr double kN = 0.001674184801114989;
constexpr double kLambda0 = 0.2850704444924071; // 16°20′ in radians
// The same meridian as kLambda0, in degrees: 16 + 20 / 60. The forward conversion subtracts the
// radians and the inverse adds the degrees, so a change to one alone would break the round trip.
constexpr double kCentralMeridian = 16.33333333333333;
constexpr double kPi = 3.141592653589793;
constexpr double kFalseNorthing = -4999934.494;
constexpr double kFalseEasting = 85.203;

// The constants of both series, computed once.
struct TSeries {
  double radius; // rectifying radius
  // forward: conformal latitude and Krüger's beta coefficients
  double a, b, c, d;
  double beta[4];
  // inverse: geodetic latitude and Krüger's delta coefficients
  double aInv, bInv, cInv, dInv;
  double delta[4];
};

TSeries makeSeries() {
  TSeries s{};
  const double e4 = std::pow(kE2, 2), e6 = std::pow(kE2, 3), e8 = std::pow(kE2, 4);
  const double n2 = std::pow(kN, 2), n3 = std::pow(kN, 3), n4 = std::pow(kN, 4);
  s.radius = kA / (1 + kN) * (1 + n2 / 4 + n4 / 64);
  s.a = kE2;
  s.b = (5 * e4 - e6) / 6;
  s.c = (104 * e6 - 45 * e8) / 120;
  s.d = 1237 * e8 / 1260;
  // beta[j - 1] goes with the term in 2j of the forward sum, and delta below is indexed the same
  // way for the inverse.
  s.beta[0] = kN / 2 - 0.6666666666666666 * n2 + 0.3125 * n3 + 0.22777777777777777 * n4;
  s.beta[1] = 0.2708333333333333 * n2 - 0.6 * n3 + 0.38680555555555557 * n4;
  s.beta[2] = 0.25416666666666665 * n3 - 0.7357142857142858 * n4;
  s.beta[3] = 0.30729786706349205 * n4;
  s.aInv = kE2 + e4 + e6 + e8;
  s.bInv = (7 * e4 + 17 * e6 + 30 * e8) / (-6);
  s.cInv = (224 * e6 + 889 * e8) / 120;
  s.dInv = 4279 * e8 / (-1260);
  s.delta[0] =
      kN / 2 - 0.6666666666666666 * n2 + 0.3854166666666667 * n3 - 0.002777777777777778 * n4;
  s.delta[1] = 0.020833333333333332 * n2 + 0.06666666666666667 * n3 - 0.3034722222222222 * n4;
  s.delta[2] = 0.035416666666666666 * n3 - 0.04404761904761905 * n4;
  s.delta[3] = 0.02726314484126984 * n4;
  return s;
}

const TSeries& series() {
  // Built at the first call and shared by both conversions afterwards; the language makes this
  // initialization happen once even with several threads.
  static const TSeries s = makeSeries();
  return s;
}

} // namespace

void GeographicToGaussKrueger(double latitude, double longitude, double& northing,
                              double& easting) {
  const TSeries& s = series();
  const double phi = latitude * kPi / 180;
  const double lambda = longitude * kPi / 180;
  const double dLambda = lambda - kLambda0;
  const double sinPhi = std::sin(phi);
  const double sin2 = sinPhi * sinPhi;
  // The correction vanishes at the equator and at the poles, where the sine or the cosine is 0.
  const double conformal =
      phi -
      sinPhi * std::cos(phi) * (s.a + s.b * sin2 + s.c * sin2 * sin2 + s.d * sin2 * sin2 * sin2);
  // On the central meridian dLambda is 0, so xi is the conformal latitude itself and eta is 0;
  // every sinh term below is then 0 too and the easting comes out as kFalseEasting.
  const double xi = std::atan(std::tan(conformal) / std::cos(dLambda));
  const double eta = std::atanh(std::cos(conformal) * std::sin(dLambda));
  // The sums collect in x and y because each term needs the unchanged xi and eta.
  double x = xi, y = eta;
  for (int j = 1; j <= 4; ++j) {
    x += s.beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    y += s.beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  northing = s.radius * x + kFalseNorthing;
  easting = s.radius * y + kFalseEasting;
}

void GaussKruegerToGeographic(double northing, double easting, double& latitude,
                              double& longitude) {
  const TSeries& s = series();
  // The offsets come off before the division, mirroring the forward order of scaling first and
  // shifting last.
  const double xi = (northing - kFalseNorthing) / s.radius;
  const double eta = (easting - kFalseEasting) / s.radius;
  double x = xi, y = eta;
  for (int j = 1; j <= 4; ++j) {
    x -= s.delta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    y -= s.delta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  const double conformal = std::asin(std::sin(x) / std::cosh(y));
  // The difference from the central meridian in radians, turned into degrees before
  // kCentralMeridian is added.
  const double dLambda = std::atan(std::sinh(y) / std::cos(x));
  const double sinC = std::sin(conformal);
  const double sin2 = sinC * sinC;
  const double phi =
      conformal + sinC * std::cos(conformal) *
                      (s.aInv + s.bInv * sin2 + s.cInv * sin2 * sin2 + s.dInv * sin2 * sin2 * sin2);
  latitude = phi * 180 / kPi;
  longitude = dLambda * 180 / kPi + kCentralMeridian;
}

} // namespace kuv
