// GDAL reading a vector file into memory, the yardstick for our own readers.
#pragma once

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv::bench {

// Reads every feature of every layer of the file, with its geometry and
// attributes, keeps them all until the end, and answers how many there were.
inline int GdalReadAllFeatures(const std::string& path) {
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  if (!ds) std::abort();
  std::vector<OGRFeatureH> features;
  for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(ds, l);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) features.push_back(f);
  }
  for (OGRFeatureH f : features) OGR_F_Destroy(f);
  GDALClose(ds);
  return static_cast<int>(features.size());
}

} // namespace kuv::bench
