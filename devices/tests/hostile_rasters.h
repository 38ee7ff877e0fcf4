// Files named as rasters that lie: descriptions of other files, of addresses and of map services
// that the raster library would follow, and TIFF headers that claim more than their file holds.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

namespace kuv::test {

// A virtual raster of 16 x 4 pixels whose band is the first bytes of the file.
inline std::string RawBytesRaster(const std::string& file) {
  return "<VRTDataset rasterXSize=\"16\" rasterYSize=\"4\"><VRTRasterBand dataType=\"Byte\" "
         "band=\"1\" subClass=\"VRTRawRasterBand\"><SourceFilename relativeToVRT=\"0\">" +
         file +
         "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
         "<LineOffset>16</LineOffset></VRTRasterBand></VRTDataset>";
}

// A virtual raster whose pixels come from the address.
inline std::string AddressRaster(const std::string& url) {
  return "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\"><VRTRasterBand dataType=\"Byte\" "
         "band=\"1\"><SimpleSource><SourceFilename>/vsicurl/" +
         url +
         "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
         "</VRTDataset>";
}

// The raster library's description of a web map service at the address (ending in "?").
inline std::string MapServiceRaster(const std::string& url) {
  return "<GDAL_WMS><Service name=\"WMS\"><Version>1.1.1</Version><ServerUrl>" + url +
         "</ServerUrl><Layers>x</Layers><SRS>EPSG:5514</SRS><ImageFormat>image/png"
         "</ImageFormat></Service><DataWindow><UpperLeftX>0</UpperLeftX><UpperLeftY>1000"
         "</UpperLeftY><LowerRightX>1000</LowerRightX><LowerRightY>0</LowerRightY><SizeX>400"
         "</SizeX><SizeY>400</SizeY></DataWindow><BandsCount>3</BandsCount></GDAL_WMS>";
}

// A little-endian TIFF of one grey band whose header claims that size in strips of that many
// rows; its data arrays lie beyond its end (134 bytes).
inline std::string LyingTiff(uint32_t columns, uint32_t rows, uint32_t strip) {
  std::string out("II*\0\x08\0\0\0", 8);
  auto put = [&](uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  const uint32_t strips = (rows - 1) / strip + 1;
  const uint32_t entries[][3] = {{256, 4, columns}, {257, 4, rows},  {258, 3, 8},
                                 {259, 3, 1},       {262, 3, 1},     {273, 4, 4000},
                                 {277, 3, 1},       {278, 4, strip}, {279, 4, 4000}};
  put(static_cast<uint32_t>(std::size(entries)), 2);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2);
    put(type, 2);
    put(tag == 273 || tag == 279 ? strips : 1, 4);
    put(value, 4);
  }
  put(0, 4);
  return out;
}

} // namespace kuv::test
