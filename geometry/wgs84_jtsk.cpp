// WGS84 geographic coordinates to S-JTSK plane coordinates and back, and angles as degree texts.
#include "geometry/wgs84_jtsk.h"

#include "platform/number_text.h"
#include "platform/regional_settings.h"

#include <cmath>
#include <limits>

namespace kuv {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// WGS84 ellipsoid.
constexpr double kWgsA = 6378137;
constexpr double kWgsBA = 0.9966471893352525; // b / a
constexpr double kWgsE2 = 1 - kWgsBA * kWgsBA;

// Helmert transformation WGS84 -> S-JTSK datum: scale, rotations, shift.
constexpr double kHelmertScale = 0.999996457;
constexpr double kRotX = 2.423200589058494e-5;
constexpr double kRotY = 7.692829566373672e-6;
constexpr double kRotZ = 2.55065325768538e-5;
constexpr double kShiftX = 570.69;
constexpr double kShiftY = 85.69;
constexpr double kShiftZ = 462.84;

// Bessel ellipsoid.
constexpr double kBesselA = 6377397.15508;
constexpr double kBesselAB = 1.0033539847919968; // a / b
constexpr double kBesselBA = 0.9966572268184174; // b / a
constexpr double kBesselE2 = 1 - kBesselBA * kBesselBA;

// Křovák projection.
constexpr double kE = 0.081696831215303;
constexpr double kAlpha = 1.000597498371542;
constexpr double kK = 1.00685001861538;
constexpr double kN = 0.97992470462083;
constexpr double kRho0 = 12310230.12797036;
constexpr double kSinPole = 0.863499969506341;
constexpr double kCosPole = 0.504348889819882;
constexpr double kCosLon = 0.907424504992097;
constexpr double kSinLon = 0.420215144586493;

// The inverse of the Helmert matrix with the scale folded in: the datum
// change back is M * (P' + shift).
struct TMatrix3 {
  double m[3][3];
};

constexpr TMatrix3 inverseHelmertMatrix() {
  const double s = kHelmertScale;
  const double a[3][3] = {
      {s, s * kRotZ, -s * kRotY}, {-s * kRotZ, s, s * kRotX}, {s * kRotY, -s * kRotX, s}};
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  TMatrix3 r{};
  r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  return r;
}

constexpr TMatrix3 kHelmertBack = inverseHelmertMatrix();

void helmertBack(const double p[3], double out[3]) {
  const double x = p[0] + kShiftX, y = p[1] + kShiftY, z = p[2] + kShiftZ;
  for (int i = 0; i < 3; ++i)
    out[i] = kHelmertBack.m[i][0] * x + kHelmertBack.m[i][1] * y + kHelmertBack.m[i][2] * z;
}

// Bowring's formula; false where it divides by zero or gives no number.
bool besselGeodetic(double X, double Y, double Z, double& latitude, double& longitude,
                    double& height) {
  const double p = std::sqrt(X * X + Y * Y);
  if (p == 0 || p + X == 0) return false;
  const double theta = std::atan(Z * kBesselAB / p);
  const double s = std::sin(theta), c = std::cos(theta);
  const double denominator = p - kBesselE2 * kBesselA * (c * c * c);
  if (denominator == 0) return false;
  const double t = (Z + kBesselE2 * kBesselAB * kBesselA * (s * s * s)) / denominator;
  const double lat = std::atan(t);
  const double h = std::sqrt(1 + t * t) * (p - kBesselA / std::sqrt(1 + (1 - kBesselE2) * t * t));
  const double lon = 2 * std::atan(Y / (p + X));
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(h)) return false;
  latitude = lat;
  longitude = lon;
  height = h;
  return true;
}

// The latitude (as its sine) whose isometric latitude on the Bessel ellipsoid,
// 2 artanh(s) - 2e artanh(e s), is the given one; Newton's method from the
// sphere's answer. False without convergence.
bool besselSineOfLatitude(double isometric, double& sine) {
  double s = std::tanh(isometric / 2);
  for (int i = 0; i < 12; ++i) {
    const double es = kE * s;
    const double f = 2 * std::atanh(s) - 2 * kE * std::atanh(es) - isometric;
    const double slope = 2 / (1 - s * s) - 2 * kE * kE / (1 - es * es);
    const double next = s - f / slope;
    if (!(next > -1 && next < 1)) return false;
    const bool converged = std::fabs(next - s) <= 1e-15;
    s = next;
    if (converged) {
      sine = s;
      return true;
    }
  }
  return false;
}

} // namespace

void Wgs84GeodeticToGeocentric(double latitude, double longitude, double height, double& X,
                               double& Y, double& Z) {
  const double sinB = std::sin(latitude), cosB = std::cos(latitude);
  const double n = kWgsA / std::sqrt(1 - kWgsE2 * sinB * sinB);
  X = (n + height) * cosB * std::cos(longitude);
  Y = (n + height) * cosB * std::sin(longitude);
  Z = ((1 - kWgsE2) * n + height) * sinB;
}

void HelmertWgs84ToJtsk(double X, double Y, double Z, double& X1, double& Y1, double& Z1) {
  X1 = kHelmertScale * (X + kRotZ * Y - kRotY * Z) - kShiftX;
  Y1 = kHelmertScale * (-kRotZ * X + Y + kRotX * Z) - kShiftY;
  Z1 = kHelmertScale * (kRotY * X - kRotX * Y + Z) - kShiftZ;
}

void BesselGeocentricToGeodetic(double X, double Y, double Z, double& latitude, double& longitude,
                                double& height) {
  if (!besselGeodetic(X, Y, Z, latitude, longitude, height))
    latitude = longitude = height = std::numeric_limits<double>::quiet_NaN();
}

bool Wgs84ToBesselGeodetic(double& latitude, double& longitude, double& height) {
  double x, y, z, x1, y1, z1;
  Wgs84GeodeticToGeocentric(latitude * kDegToRad, longitude * kDegToRad, height, x, y, z);
  HelmertWgs84ToJtsk(x, y, z, x1, y1, z1);
  double lat, lon, h;
  if (!besselGeodetic(x1, y1, z1, lat, lon, h)) return false;
  latitude = lat * kRadToDeg;
  longitude = lon * kRadToDeg;
  height = h;
  return true;
}

bool Wgs84ToBessel(double& latitude, double& longitude) {
  double height = 0;
  return Wgs84ToBesselGeodetic(latitude, longitude, height);
}

bool BesselToKrovak(double latitude, double longitude, TDoubleCoord& point) {
  const double b = latitude * kDegToRad;
  const double l = longitude * kDegToRad;
  const double s = std::sin(b);
  const double q = (1 - kE * s) / (1 + kE * s);
  if (!(q > 0) || 1 - s * s == 0) return false;
  const double w = std::exp(kE * std::log(q));
  const double base = (1 + s) * (1 + s) / (1 - s * s) * w;
  if (!(base > 0)) return false;
  const double t = std::exp(kAlpha * std::log(base)) * 1.00685001861538;
  const double sinU = (t - 1) / (t + 1);
  const double cosU2 = 1 - sinU * sinU;
  if (!(cosU2 >= 0)) return false;
  const double cosU = std::sqrt(cosU2);
  const double v = kAlpha * l;
  const double cosV = std::cos(v), sinV = std::sin(v);
  const double cosDV = kCosLon * cosV + kSinLon * sinV;
  const double sinDV = kSinLon * cosV - kCosLon * sinV;
  const double sinS = kSinPole * sinU + kCosPole * cosU * cosDV;
  const double cosS2 = 1 - sinS * sinS;
  if (!(cosS2 > 0)) return false;
  const double cosS = std::sqrt(cosS2);
  const double sinD = sinDV * cosU / cosS;
  const double cosD2 = 1 - sinD * sinD;
  if (!(cosD2 > 0)) return false;
  const double cosD = std::sqrt(cosD2);
  const double eps = kN * std::atan(sinD / cosD);
  const double ratio = (1 + sinS) / cosS;
  if (!(ratio > 0)) return false;
  const double rho = kRho0 * std::exp(-kN * std::log(ratio));
  const double y = rho * std::sin(eps), x = rho * std::cos(eps);
  if (!std::isfinite(y) || !std::isfinite(x)) return false;
  point.X = y;
  point.Y = x;
  return true;
}

bool Wgs84ToJtsk(double latitude, double longitude, TDoubleCoord& point) {
  if (!(latitude >= 40 && latitude <= 60 && longitude >= 5 && longitude <= 25)) {
    point = TDoubleCoord{};
    return false;
  }
  double lat = latitude, lon = longitude;
  if (!Wgs84ToBessel(lat, lon)) return false;
  return BesselToKrovak(lat, lon, point);
}

bool JtskToWgs84(const TDoubleCoord& point, double& latitude, double& longitude) {
  latitude = longitude = 0;
  const double y = point.X, x = point.Y;
  if (!std::isfinite(y) || !std::isfinite(x) || (y == 0 && x == 0)) return false;

  // Křovák inverted: the cone's polar angle and radius give the latitude S
  // and longitude D on the oblique sphere.
  const double d = std::atan2(y, x) / kN;
  if (!(std::fabs(d) < kHalfPi)) return false; // the projection never reaches there
  const double isometricS = -std::log(std::hypot(x, y) / kRho0) / kN;
  const double sinS = std::tanh(isometricS), cosS = 1 / std::cosh(isometricS);
  const double sinD = std::sin(d), cosD = std::cos(d);
  // The oblique sphere turned back about its pole: latitude U and longitude V.
  const double sinU = kSinPole * sinS - kCosPole * cosS * cosD;
  const double cx = kCosPole * sinS + kSinPole * cosS * cosD; // cos U cos dV
  const double cy = cosS * sinD;                              // cos U sin dV
  const double v = std::atan2(kSinLon * cx - kCosLon * cy, kCosLon * cx + kSinLon * cy);
  if (!(std::fabs(sinU) < 1)) return false;
  // The sphere is conformal to the ellipsoid: the Bessel latitude by iteration.
  const double isometricB = (2 * std::atanh(sinU) - std::log(kK)) / kAlpha;
  double sinB;
  if (!besselSineOfLatitude(isometricB, sinB)) return false;
  const double cosB = std::sqrt(1 - sinB * sinB);
  const double l = v / kAlpha;
  const double cosL = std::cos(l), sinL = std::sin(l);

  // The Bessel position at height 0, taken back to the WGS84 datum.
  const double nb = kBesselA / std::sqrt(1 - kBesselE2 * sinB * sinB);
  const double bessel[3] = {nb * cosB * cosL, nb * cosB * sinL, (1 - kBesselE2) * nb * sinB};
  double wgs[3];
  helmertBack(bessel, wgs);
  // The forward conversion starts from WGS84 height 0: take the Bessel height
  // that gives it. The WGS84 height is read at the Bessel latitude (the two
  // normals differ by seconds, so the error is below a millimetre, and a
  // height error moves the position by far less).
  const double pw = std::sqrt(wgs[0] * wgs[0] + wgs[1] * wgs[1]);
  const double hw =
      pw * cosB + wgs[2] * sinB - kWgsA * std::sqrt(1 - kWgsE2 * sinB * sinB); // WGS84 height
  const double normal[3] = {cosB * cosL, cosB * sinL, sinB};
  for (int i = 0; i < 3; ++i) {
    const double along = kHelmertBack.m[i][0] * normal[0] + kHelmertBack.m[i][1] * normal[1] +
                         kHelmertBack.m[i][2] * normal[2];
    wgs[i] -= hw * along;
  }

  // WGS84 geodetic by Bowring's formula.
  const double p = std::sqrt(wgs[0] * wgs[0] + wgs[1] * wgs[1]);
  const double theta = std::atan2(wgs[2], p * kWgsBA);
  const double st = std::sin(theta), ct = std::cos(theta);
  const double ep2 = kWgsE2 / (1 - kWgsE2);
  const double lat = std::atan2(wgs[2] + ep2 * kWgsA * kWgsBA * (st * st * st),
                                p - kWgsE2 * kWgsA * (ct * ct * ct));
  const double lon = std::atan2(wgs[1], wgs[0]);
  const double latDeg = lat * kRadToDeg, lonDeg = lon * kRadToDeg;
  if (!(latDeg >= 40 && latDeg <= 60 && lonDeg >= 5 && lonDeg <= 25)) return false;
  latitude = latDeg;
  longitude = lonDeg;
  return true;
}

double JtskPointDistance(const TDoubleCoord& a, const TDoubleCoord& b) {
  const double dx = std::fabs(a.X - b.X), dy = std::fabs(a.Y - b.Y);
  const double larger = std::fmax(dx, dy), smaller = std::fmin(dx, dy);
  if (larger == 0) return 0;
  const double ratio = smaller / larger;
  const double distance = larger * std::sqrt(1 + ratio * ratio);
  return distance < 0.0001 ? 0 : distance;
}

std::string FormatDegrees(double angle, uint8_t style) {
  if (style > 1 || !std::isfinite(angle) || std::fabs(angle) > 1e12) return {};
  const char separator = RegionalSettings().DecimalSeparator;
  // The angle is counted in the last unit shown, so that the parts never
  // round up into 60 (and a whole minute never reads as 59 and 60 seconds).
  if (style == 0) {
    const auto thousandths = static_cast<int64_t>(std::nearbyint(angle * 60000));
    const int64_t degrees = thousandths / 60000;
    const int64_t rest = thousandths - degrees * 60000;
    return std::to_string(degrees) + "° " +
           FloatToStrFixed(static_cast<double>(rest) / 1000, 3, separator) + "'";
  }
  const auto tenths = static_cast<int64_t>(std::nearbyint(angle * 36000));
  const int64_t degrees = tenths / 36000;
  const int64_t rest = tenths - degrees * 36000;
  const int64_t minutes = rest / 600;
  const int64_t seconds = rest - minutes * 600;
  return std::to_string(degrees) + "° " + std::to_string(minutes) + "' " +
         FloatToStrFixed(static_cast<double>(seconds) / 10, 1, separator) + "''";
}

} // namespace kuv
