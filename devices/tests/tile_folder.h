// A folder of local map tiles for tests: one level "L0" of 2 x 2 PNG tiles of 100 x 100 pixels,
// each 500 x 500 model units, from (1000, 1000) to (2000, 2000), all of one colour.
#pragma once

#include "platform/graphics/bitmap.h"

#include <filesystem>
#include <fstream>

namespace kuv::test {

inline void WriteTileFolder(const std::filesystem::path& folder, TColor colour) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "MapTiles.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Map><name>Ortofoto</name><ext>png</ext>"
         "<TileMatrixSet><L><ID>L0</ID><MinX>1000</MinX><MinY>1000</MinY>"
         "<TileWidth>500</TileWidth><TileHeight>500</TileHeight><OverX>0</OverX>"
         "<OverY>0</OverY><MatrixWidth>2</MatrixWidth><MatrixHeight>2</MatrixHeight></L>"
         "</TileMatrixSet></Map>\n";
  TBitmap tile(100, 100);
  tile.Clear(colour);
  for (const char* name : {"L0_0-0.png", "L0_0-1.png", "L0_1-0.png", "L0_1-1.png"})
    SaveBitmapAsPng(tile, (folder / name).string());
}

} // namespace kuv::test
