// GDAL as the independent peer of the raster tests: it makes the raster files they open and reads
// back what the program wrote.
#pragma once

#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kuv::test {

inline void GdalReady() {
  static bool done = [] {
    GDALAllRegister();
    return true;
  }();
  (void)done;
}

// An EPSG:5514 projection text (only its presence matters to the reader).
inline std::string Krovak() {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 5514);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string text = wkt ? wkt : "";
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  return text;
}

// Writes a raster file by a driver (through a GeoTIFF in memory for the
// drivers that only copy): bands of Byte, each pixel's value from the
// function (band 0, 1, 2), creation options "NAME=VALUE", an optional
// geotransform, an optional palette of entries (r, g, b).
struct TPeerRaster {
  std::string driver = "GTiff";
  int columns = 0, rows = 0, bands = 1;
  std::vector<std::string> options;
  bool georeferenced = false;
  std::array<double, 6> transform{};
  std::vector<std::array<short, 3>> palette;
  std::function<uint8_t(int band, int column, int row)> value;
};

inline void WritePeerRaster(const std::string& path, const TPeerRaster& r) {
  GdalReady();
  GDALDriverH memory = GDALGetDriverByName("MEM");
  GDALDatasetH source = GDALCreate(memory, "", r.columns, r.rows, r.bands, GDT_Byte, nullptr);
  std::vector<uint8_t> line(static_cast<size_t>(r.columns));
  for (int b = 0; b < r.bands; ++b)
    for (int y = 0; y < r.rows; ++y) {
      for (int x = 0; x < r.columns; ++x) line[x] = r.value(b, x, y);
      if (GDALRasterIO(GDALGetRasterBand(source, b + 1), GF_Write, 0, y, r.columns, 1, line.data(),
                       r.columns, 1, GDT_Byte, 0, 0) != CE_None)
        throw std::runtime_error("peer raster row");
    }
  if (r.georeferenced) {
    std::array<double, 6> t = r.transform;
    GDALSetGeoTransform(source, t.data());
    GDALSetProjection(source, Krovak().c_str());
  }
  if (!r.palette.empty()) {
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    for (size_t i = 0; i < r.palette.size(); ++i) {
      GDALColorEntry entry{r.palette[i][0], r.palette[i][1], r.palette[i][2], 255};
      GDALSetColorEntry(table, static_cast<int>(i), &entry);
    }
    GDALSetRasterColorTable(GDALGetRasterBand(source, 1), table);
    GDALDestroyColorTable(table);
  }
  char** options = nullptr;
  for (const std::string& option : r.options) options = CSLAddString(options, option.c_str());
  GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(r.driver.c_str()), path.c_str(), source,
                                     FALSE, options, nullptr, nullptr);
  CSLDestroy(options);
  GDALClose(source);
  if (!copy) throw std::runtime_error("peer raster " + path + ": " + CPLGetLastErrorMsg());
  GDALClose(copy);
}

// The geotransform GDAL reads for the file (with its world file); false without one.
inline bool PeerTransform(const std::string& path, std::array<double, 6>& t) {
  GdalReady();
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!dataset) return false;
  const bool found = GDALGetGeoTransform(dataset, t.data()) == CE_None;
  GDALClose(dataset);
  return found;
}

// A raster file as GDAL reads it: size, geotransform and band values.
struct TPeerPixels {
  int columns = 0, rows = 0, bands = 0;
  std::array<double, 6> transform{};
  std::string compression;
  std::vector<std::vector<uint8_t>> values; // per band, row by row
  uint8_t at(int band, int column, int row) const {
    return values[band][static_cast<size_t>(row) * columns + column];
  }
};

inline TPeerPixels ReadPeer(const std::string& path) {
  GdalReady();
  TPeerPixels p;
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!dataset) throw std::runtime_error("peer cannot open " + path);
  p.columns = GDALGetRasterXSize(dataset);
  p.rows = GDALGetRasterYSize(dataset);
  p.bands = GDALGetRasterCount(dataset);
  GDALGetGeoTransform(dataset, p.transform.data());
  if (const char* c = GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE"))
    p.compression = c;
  for (int b = 1; b <= p.bands; ++b) {
    std::vector<uint8_t> band(static_cast<size_t>(p.columns) * p.rows);
    if (GDALRasterIO(GDALGetRasterBand(dataset, b), GF_Read, 0, 0, p.columns, p.rows, band.data(),
                     p.columns, p.rows, GDT_Byte, 0, 0) != CE_None)
      throw std::runtime_error("peer cannot read " + path);
    p.values.push_back(std::move(band));
  }
  GDALClose(dataset);
  return p;
}

// gdal_translate with the arguments given, into a GeoTIFF.
inline void PeerTranslate(const std::string& from, const std::string& to,
                          const std::vector<std::string>& arguments) {
  GdalReady();
  char** argv = nullptr;
  for (const std::string& a : arguments) argv = CSLAddString(argv, a.c_str());
  GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
  CSLDestroy(argv);
  GDALDatasetH source = GDALOpen(from.c_str(), GA_ReadOnly);
  int failed = 0;
  GDALDatasetH out = GDALTranslate(to.c_str(), source, options, &failed);
  GDALTranslateOptionsFree(options);
  GDALClose(source);
  if (!out || failed) throw std::runtime_error("peer translate failed");
  GDALClose(out);
}

// gdalwarp of one file into a GeoTIFF with the arguments given.
inline void PeerWarp(const std::string& from, const std::string& to,
                     const std::vector<std::string>& arguments) {
  GdalReady();
  char** argv = nullptr;
  for (const std::string& a : arguments) argv = CSLAddString(argv, a.c_str());
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv, nullptr);
  CSLDestroy(argv);
  GDALDatasetH source = GDALOpen(from.c_str(), GA_ReadOnly);
  int failed = 0;
  GDALDatasetH out = GDALWarp(to.c_str(), nullptr, 1, &source, options, &failed);
  GDALWarpAppOptionsFree(options);
  GDALClose(source);
  if (!out || failed) throw std::runtime_error("peer warp failed");
  GDALClose(out);
}

} // namespace kuv::test
