// WGS84 geographic coordinates to S-JTSK plane coordinates and back, and angles as degree texts.
#pragma once

#include "geometry/geometry_types.h"

#include <cstdint>
#include <string>

namespace kuv {

// An S-JTSK point is a TDoubleCoord whose X holds the S-JTSK Y and whose Y
// holds the S-JTSK X, in metres: the S-JTSK values themselves, not internal
// coordinates (those are both negated, see TJTSK). Angles are degrees at
// the interfaces unless said otherwise.
//
// The forward chain is closed-form: WGS84 geodetic (height 0) to geocentric,
// a 7-parameter Helmert transformation to the S-JTSK datum, geocentric to
// geodetic on the Bessel ellipsoid (the height dropped), and the Křovák
// projection. The way back inverts exactly that chain. Nothing here
// allocates (but FormatDegrees) or throws: arithmetic that has no result
// gives false.

// WGS84 latitude and longitude to S-JTSK. Outside latitude 40..60 or
// longitude 5..25 (the bounds included), and for NaN, the point becomes
// (0, 0) and the result is false. A failure inside the chain leaves the point
// as it was and gives false.
bool Wgs84ToJtsk(double latitude, double longitude, TDoubleCoord& point);

// S-JTSK to WGS84 latitude and longitude: the exact inverse of Wgs84ToJtsk
// (the Křovák projection inverted with the latitude found by iteration, the
// Bessel position taken at the height that gives WGS84 height 0, the
// Helmert transformation inverted exactly). The point (0, 0), a non-finite
// point, no convergence, or a result outside the range that Wgs84ToJtsk
// accepts give (0, 0) and false.
bool JtskToWgs84(const TDoubleCoord& point, double& latitude, double& longitude);

// The angle as UTF-8 text with the regional decimal separator. Style 0:
// degrees and decimal minutes ("49° 30,000'"); style 1: degrees, minutes
// and seconds ("49° 30' 0,0''"); the sign is carried on every part
// ("-14° -30,000'"); the angle is first rounded to the last place shown, so
// 49.99999999 gives "50° 0,000'". Any other style, a non-finite angle or one
// beyond ±1e12 degrees gives an empty text.
std::string FormatDegrees(double angle, uint8_t style);

// WGS84 latitude and longitude replaced by their Bessel (S-JTSK datum)
// values, the height taken as 0 and dropped. False, and both unchanged, when
// the arithmetic has no result.
bool Wgs84ToBessel(double& latitude, double& longitude);

// The same with a height (metres): all three replaced, or none.
bool Wgs84ToBesselGeodetic(double& latitude, double& longitude, double& height);

// WGS84 geodetic (radians, metres) to geocentric coordinates.
void Wgs84GeodeticToGeocentric(double latitude, double longitude, double height, double& X,
                               double& Y, double& Z);

// The Helmert transformation from the WGS84 datum to the S-JTSK datum
// (geocentric, metres), rotations in radians, scale applied before the shift.
void HelmertWgs84ToJtsk(double X, double Y, double Z, double& X1, double& Y1, double& Z1);

// Geocentric to geodetic on the Bessel ellipsoid (radians, metres), by
// Bowring's formula (exact to a nanometre near the surface). A point on the
// polar axis, or on the antimeridian side of it with Y 0, has no result: the
// three values become NaN.
void BesselGeocentricToGeodetic(double X, double Y, double Z, double& latitude, double& longitude,
                                double& height);

// Bessel latitude and longitude to S-JTSK by the Křovák projection. False,
// and the point not written, when the arithmetic has no result.
bool BesselToKrovak(double latitude, double longitude, TDoubleCoord& point);

// The distance of two S-JTSK points in metres; 0 below 0.0001.
double JtskPointDistance(const TDoubleCoord& a, const TDoubleCoord& b);

} // namespace kuv
