// Geographic coordinates to Gauss-Krüger plane coordinates (central meridian 16°20′ E) and back.
#pragma once

namespace kuv {

// A transverse Mercator projection of the Bessel ellipsoid with scale 1 on
// the central meridian 16°20′ E, by Krüger's series to the fourth order in
// the third flattening. No datum change: the latitude and longitude are
// projected as given. Degrees and metres; nothing is range-checked, and
// arithmetic without a number gives NaN or infinity.
//
// The forward conversion adds the system's offsets: -4999934.494 m to the
// northing and 85.203 m to the easting (data made with it carry them); the
// inverse takes off exactly these, so the two invert each other.
void GeographicToGaussKrueger(double latitude, double longitude, double& northing, double& easting);
void GaussKruegerToGeographic(double northing, double easting, double& latitude, double& longitude);

} // namespace kuv
