// Local map tiles: the definition file, the choice of level by tile size on the device, the tiles
// of the view found by division, tiles cut at the view's edges, and PNG tinting.
#include "devices/web/map_tiles.h"

#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/tests/world_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/tests/test_folder.h"

#include <array>
#include <fstream>
#include <vector>

namespace kuv {
namespace {

// A bitmap device that records the pictures stretched onto it: destination and picture size.
class TRecordingDevice : public TBitmapDevice {
public:
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override {
    Calls.push_back({X, Y, Width, Height, Graphic->Width(), Graphic->Height()});
    TBitmapDevice::StretchDrawDevice(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight, Graphic);
  }
  std::vector<std::array<int32_t, 6>> Calls;
};

class MapTiles : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterDevicesClasses();
    folder = test::MakeTestFolder("kuv_tiles_");
    dir = folder.string() + "/";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DrawingWorldTest::TearDown();
  }

  struct TLevel {
    std::string id;
    int minX, minY, tileWidth, tileHeight;
    std::string overX, overY;
    int columns, rows;
  };
  void writeDefinition(const std::string& ext, const std::vector<TLevel>& levels) {
    std::ofstream out(dir + "MapTiles.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Map version=\"2\">\n"
        << "  <name>Les &amp; louky</name>\n  <ext>" << ext << "</ext>\n  <TileMatrixSet>\n";
    for (const TLevel& l : levels)
      out << "    <Level><ID>" << l.id << "</ID><MinX>" << l.minX << "</MinX><MinY>" << l.minY
          << "</MinY><TileWidth>" << l.tileWidth << "</TileWidth><TileHeight>" << l.tileHeight
          << "</TileHeight><OverX>" << l.overX << "</OverX><OverY>" << l.overY
          << "</OverY><MatrixWidth>" << l.columns << "</MatrixWidth><MatrixHeight>" << l.rows
          << "</MatrixHeight></Level>\n";
    out << "  </TileMatrixSet>\n</Map>\n";
  }
  // A tile file by the peer: one band value per pixel and band.
  void writeTile(const std::string& name, const std::string& driver, int size, int bands,
                 std::function<uint8_t(int, int, int)> value) {
    test::WritePeerRaster(dir + name, {driver, size, size, bands, {}, false, {}, {}, value});
  }
  TGis_NelpaTilesLayer* layer() {
    auto* l = new TGis_NelpaTilesLayer;
    l->SetName("T1");
    l->SetMapDir(folder.string());
    l->ReadDefinition();
    world->AddElement(l);
    return l;
  }
  // The layer drawn over the picture showing the view.
  static void draw(TGis_NelpaTilesLayerInterpret& interpret, TBitmap& picture,
                   const TDoubleRect& view, TGis_NelpaTilesLayer* layer) {
    TBitmapDevice device;
    draw(interpret, device, picture, view, layer);
  }
  static void draw(TGis_NelpaTilesLayerInterpret& interpret, TBitmapDevice& device,
                   TBitmap& picture, const TDoubleRect& view, TGis_NelpaTilesLayer* layer) {
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjectionByRect(view, device.GetPage());
    interpret.Reset(&device);
    interpret.SetInput(layer);
    interpret.DoIt();
    interpret.Close();
    device.SetBitmap(nullptr);
  }

  std::filesystem::path folder;
  std::string dir;
};

TEST_F(MapTiles, DefinitionMakesTheLevelsAndTheirCoverage) {
  writeDefinition("png", {{"L0", -800000, -1100000, 1000, 800, "0", "0", 3, 2},
                          {"L1", -800000, -1100000, 500, 400, "10,5", "2.5", 6, 5}});
  TGis_NelpaTilesLayer* l = layer();
  EXPECT_EQ(l->FError, 0);
  EXPECT_TRUE(l->FRegistered);
  EXPECT_EQ(l->FMapName, "Les & louky");
  EXPECT_EQ(l->FExt, "png");
  ASSERT_EQ(l->Count(), 2);
  TGis_NelpaTilesMatrix* m = l->GetTileMatrix(1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetName(), "L1");
  EXPECT_DOUBLE_EQ(m->FOverX, 10.5);
  EXPECT_DOUBLE_EQ(m->FOverY, 2.5);
  // 6 tiles of 500 overlapping by 10.5: 3000 - 5 x 10.5; 5 of 400 by 2.5: 2000 - 4 x 2.5.
  EXPECT_DOUBLE_EQ(m->GetMaxX(), -800000 + 3000 - 52.5);
  EXPECT_DOUBLE_EQ(m->GetMaxY(), -1100000 + 2000 - 10);
  EXPECT_DOUBLE_EQ(l->GetMinX(), -800000);
  EXPECT_DOUBLE_EQ(l->GetMaxX(), -800000 + 3000);
  EXPECT_DOUBLE_EQ(l->GetMaxY(), -1100000 + 2000 - 10);
  EXPECT_EQ(l->GetTileMatrix(2), nullptr);
  EXPECT_EQ(l->TileFileName(m, 3, 4), dir + "L1_3-4.png");

  // Through the published command, as scripts read it; a missing file is Error 1.
  std::filesystem::remove(dir + "MapTiles.xml");
  l->SetPropertyStringByName("ReadDefinition", "True");
  EXPECT_EQ(l->FError, 1);
  EXPECT_EQ(l->Count(), 0);
}

TEST_F(MapTiles, MalformedDefinitionRaises) {
  const char* const texts[] = {
      "<Map><name>x</name>",
      "<Map><name>x</Map></name>",
      "<Map><ext a=b>png</ext></Map>",
      "<Map></Map><Map></Map>",
      "",
  };
  TGis_NelpaTilesLayer* l = layer();
  for (const char* text : texts) EXPECT_THROW(ReadMapTilesDefinition(l, text), EMapTilesError);
  EXPECT_NO_THROW(ReadMapTilesDefinition(
      l, "\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><!DOCTYPE m><m><name><![CDATA[a<b]]></name>"
         "<TileMatrixSet><z><ID>A</ID><TileWidth>x</TileWidth></z></TileMatrixSet></m>"));
  EXPECT_EQ(l->FMapName, "a<b");
  ASSERT_NE(l->GetTileMatrix(0), nullptr);
  EXPECT_EQ(l->GetTileMatrix(0)->FTileWidth, 0) << "an unreadable number counts as 0";
}

// Three levels of 250-pixel tiles, 1000, 500 and 250 m wide; each level's tiles in its own colour.
TEST_F(MapTiles, LevelChangesWhenTilesGetWiderThan500Pixels) {
  writeDefinition("png", {{"A", 0, 0, 1000, 1000, "0", "0", 4, 4},
                          {"B", 0, 0, 500, 500, "0", "0", 8, 8},
                          {"C", 0, 0, 250, 250, "0", "0", 16, 16}});
  const uint8_t colours[3][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  const int counts[3] = {4, 8, 16};
  for (int level = 0; level < 3; ++level)
    for (int c = 0; c < counts[level]; ++c)
      for (int r = 0; r < counts[level]; ++r)
        writeTile(std::string(1, char('A' + level)) + "_" + std::to_string(c) + "-" +
                      std::to_string(r) + ".png",
                  "PNG", 250, 3, [&](int band, int, int) { return colours[level][band]; });
  TGis_NelpaTilesLayer* l = layer();
  struct Case {
    double width; // metres shown on 500 pixels
    char level;
  };
  // 1000 m on 500 pixels: tiles of A are 500 pixels, taken; a little closer they are wider.
  const Case cases[] = {{2000, 'A'}, {1000, 'A'}, {996, 'B'}, {500, 'B'}, {498, 'C'}, {100, 'C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TGis_NelpaTilesLayerInterpret interpret;
    TBitmap picture(500, 500);
    draw(interpret, picture, {1200, 1200, 1200 + c.width, 1200 + c.width}, l);
    ASSERT_NE(interpret.ChosenLevel(), nullptr);
    EXPECT_EQ(interpret.ChosenLevel()->GetMatrix_ID(), std::string(1, c.level));
    const uint8_t* want = colours[c.level - 'A'];
    EXPECT_EQ(picture.Pixel(250, 250), TColor(want[0] | want[1] << 8 | want[2] << 16));
  }
}

TEST_F(MapTiles, TilesBeforeTheViewAreSkippedByDivision) {
  // 100,000 x 100,000 tiles of 100 m overlapping by 10 m; the view covers parts of 3 x 3.
  writeDefinition("jpg", {{"Z", 0, 0, 100, 100, "10", "10", 100000, 100000}});
  for (int c = 55555; c <= 55557; ++c)
    for (int r = 44444; r <= 44446; ++r)
      writeTile("Z_" + std::to_string(c) + "-" + std::to_string(r) + ".jpg", "JPEG", 50, 3,
                [](int, int, int) { return uint8_t(60); });
  TGis_NelpaTilesLayer* l = layer();
  TGis_NelpaTilesLayerInterpret interpret;
  TBitmap picture(200, 200);
  const double x = 55555 * 90.0 + 50, y = 44444 * 90.0 + 50;
  draw(interpret, picture, {x, y, x + 200, y + 200}, l);
  EXPECT_LE(interpret.TilesVisited(), 16);
  EXPECT_GE(interpret.TilesVisited(), 9);
  int grey = 0;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 200; ++px)
      if (std::abs((picture.Pixel(px, py) & 0xFF) - 60) <= 3) ++grey;
  EXPECT_EQ(grey, 200 * 200) << "every pixel of the view lies on a tile";
}

// A tile of 200 x 200 pixels on 200 x 200 m, shown at 1 pixel a metre with the view cutting it on
// every side: the map shows GDAL's crop of the tile, pixel for pixel.
TEST_F(MapTiles, CutTileEqualsTheCropOfTheTile) {
  for (const std::string ext : {"png", "jpg"}) {
    SCOPED_TRACE(ext);
    writeDefinition(ext, {{"K", 1000, 2000, 200, 200, "0", "0", 1, 1}});
    const std::string tile = "K_0-0." + ext;
    writeTile(tile, ext == "png" ? "PNG" : "JPEG", 200, 3, [](int band, int x, int y) {
      return uint8_t(band == 0 ? x : band == 1 ? y : (x * 7 + y * 3) % 256);
    });
    TGis_NelpaTilesLayer* l = layer();
    TGis_NelpaTilesLayerInterpret interpret;
    TBitmap picture(120, 90);
    // Tile columns 30 to 150 and rows 40 to 130 (from the top).
    TRecordingDevice device;
    draw(interpret, device, picture, {1030, 2070, 1150, 2160}, l);
    // Only the visible part is handed to the device, not stretched.
    ASSERT_EQ(device.Calls.size(), 1u);
    EXPECT_EQ(device.Calls[0], (std::array<int32_t, 6>{0, 0, 120, 90, 120, 90}));
    test::PeerTranslate(dir + tile, dir + "crop.tif", {"-srcwin", "30", "40", "120", "90"});
    const test::TPeerPixels crop = test::ReadPeer(dir + "crop.tif");
    ASSERT_EQ(crop.columns, 120);
    ASSERT_EQ(crop.rows, 90);
    int64_t different = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        const TColor shown = picture.Pixel(x, y);
        for (int band = 0; band < 3; ++band)
          if (std::abs(int((shown >> (8 * band)) & 0xFF) - crop.at(band, x, y)) > 1) ++different;
      }
    EXPECT_EQ(different, 0);
    world->FreeElement(l);
  }
}

// Black and white PNG stripes: the colour takes the black, white stays white; where the PNG is
// transparent the map underneath shows; JPEG tiles are never tinted.
TEST_F(MapTiles, PngTilesAreTintedAndTransparent) {
  auto stripes = [](int band, int x, int) -> uint8_t {
    if (band == 3) return x >= 150 ? 0 : 255; // alpha: the right quarter transparent
    return x % 20 < 10 ? 0 : 255;
  };
  writeTile("P_0-0.png", "PNG", 200, 4, stripes);
  writeTile("P_0-0.jpg", "JPEG", 200, 3, stripes);
  for (const std::string ext : {"png", "jpg"})
    for (const bool useColor : {true, false}) {
      SCOPED_TRACE(ext + (useColor ? " tinted" : " plain"));
      writeDefinition(ext, {{"P", 0, 0, 200, 200, "0", "0", 1, 1}});
      TGis_NelpaTilesLayer* l = layer();
      TGis_NelpaTilesLayerInterpret interpret;
      const TColor tint = 0x3264C8; // red 200, green 100, blue 50
      interpret.SetPropertyStringByName("Color", std::to_string(tint));
      interpret.SetUseColor(useColor);
      TBitmap picture(200, 200);
      picture.Clear(clGreen);
      draw(interpret, picture, {0, 0, 200, 200}, l);
      const bool tinted = useColor && ext == "png";
      for (int x : {3, 47, 101}) {
        const TColor black = picture.Pixel(x, 100), white = picture.Pixel(x + 10, 100);
        if (ext == "jpg") {
          EXPECT_LT(black & 0xFF, 20) << x;
          EXPECT_GT(white & 0xFF, 235) << x;
        } else {
          EXPECT_EQ(black, tinted ? tint : clBlack) << x;
          EXPECT_EQ(white, ext == "png" ? clGreen : clWhite) << "white is the transparent colour";
        }
      }
      if (ext == "png") {
        EXPECT_EQ(picture.Pixel(163, 100), clGreen);
      }
      world->FreeElement(l);
    }
}

// Levels whose tiles do not advance past their overlap are never used; names that would leave
// the folder are never opened.
TEST_F(MapTiles, InvalidLevelsAndNamesAreNotUsed) {
  writeDefinition("png", {{"Bad", 0, 0, 100, 100, "100", "0", 5, 5},
                          {"Bad2", 0, 0, 100, 100, "0", "150", 5, 5},
                          {"Bad3", 0, 0, 0, 100, "0", "0", 5, 5}});
  TGis_NelpaTilesLayer* l = layer();
  TGis_NelpaTilesLayerInterpret interpret;
  TBitmap picture(100, 100);
  draw(interpret, picture, {0, 0, 200, 200}, l);
  EXPECT_EQ(interpret.ChosenLevel(), nullptr);
  EXPECT_EQ(interpret.TilesVisited(), 0);

  // Far from the origin tiles of 4 m overlapping by 2 m do not move the coordinates at all.
  ReadMapTilesDefinition(l, "<m><ext>png</ext><TileMatrixSet><l><ID>Far</ID><MinX>"
                            "100000000000000000</MinX><MinY>100000000000000000</MinY><TileWidth>4"
                            "</TileWidth><TileHeight>4</TileHeight><OverX>2</OverX><OverY>2</OverY>"
                            "<MatrixWidth>2000000000</MatrixWidth><MatrixHeight>2000000000"
                            "</MatrixHeight></l></TileMatrixSet></m>");
  draw(interpret, picture, {1e17, 1e17, 1e17 + 1000, 1e17 + 1000}, l);
  EXPECT_EQ(interpret.ChosenLevel(), l->GetTileMatrix(0));
  EXPECT_LE(interpret.TilesVisited(), 4);

  // A tile just outside the tile folder, named through the level and through the extension.
  std::filesystem::create_directory(folder / "map");
  writeTile("Up_0-0.png", "PNG", 50, 3, [](int, int, int) { return uint8_t(0); });
  auto* outside = new TGis_NelpaTilesLayer;
  world->AddElement(outside);
  outside->SetMapDir(dir + "map");
  for (const auto& [id, ext] : {std::pair<std::string, std::string>{"../Up", "png"},
                                {"..\\Up", "png"},
                                {"Up", "png/../../Up_0-0.png"}}) {
    ReadMapTilesDefinition(outside, "<m><ext>" + ext + "</ext><TileMatrixSet><l><ID>" + id +
                                        "</ID><TileWidth>100</TileWidth><TileHeight>100"
                                        "</TileHeight><MatrixWidth>1</MatrixWidth>"
                                        "<MatrixHeight>1</MatrixHeight></l></TileMatrixSet></m>");
    EXPECT_EQ(outside->TileFileName(outside->GetTileMatrix(0), 0, 0), "") << id << " " << ext;
    TBitmap shown(100, 100);
    draw(interpret, shown, {0, 0, 100, 100}, outside);
    EXPECT_EQ(shown.Pixel(50, 50), clWhite);
  }
}

// Levels of far more tile positions in view than tiles in the folder: an orthophoto cut into
// 10,000 x 10,000 tiles with 9 present, 2e9 x 2e9 tiles advancing by 1e-9, 300 such levels.
// Seen whole, a pass looks at the folder once and at no more tiles than it holds.
TEST_F(MapTiles, PassIsBoundedByTheTilesTheFolderHolds) {
  struct Case {
    const char* what;
    std::string definition;
    int present; // tiles "F_c-r.png" of the first columns and rows, c, r < present
    TDoubleRect view;
  };
  auto level = [](const char* id, const char* width, const char* over, const char* count) {
    return std::string("<l><ID>") + id + "</ID><TileWidth>" + width + "</TileWidth><TileHeight>" +
           width + "</TileHeight><OverX>" + over + "</OverX><OverY>" + over +
           "</OverY><MatrixWidth>" + count + "</MatrixWidth><MatrixHeight>" + count +
           "</MatrixHeight></l>";
  };
  std::string many;
  for (int i = 0; i < 300; ++i) many += level("F", "1", "0.999999999", "2000000000");
  const Case cases[] = {
      {"10,000 x 10,000 tiles, 9 present",
       level("F", "10", "0", "10000"),
       3,
       {0, 0, 100000, 100000}},
      {"2e9 x 2e9 tiles 1e-9 apart", level("F", "1", "0.999999999", "2000000000"), 2, {0, 0, 3, 3}},
      {"300 levels of them", many, 2, {0, 0, 3, 3}},
  };
  TBitmap tile(4, 4);
  tile.Clear(clRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int col = 0; col < c.present; ++col)
      for (int row = 0; row < c.present; ++row)
        SaveBitmapAsPng(tile,
                        dir + "F_" + std::to_string(col) + "-" + std::to_string(row) + ".png");
    TGis_NelpaTilesLayer* l = layer();
    ReadMapTilesDefinition(l, "<m><ext>png</ext><TileMatrixSet>" + c.definition +
                                  "</TileMatrixSet></m>");
    TGis_NelpaTilesLayerInterpret interpret;
    TBitmap picture(400, 400);
    draw(interpret, picture, c.view, l);
    ASSERT_NE(interpret.ChosenLevel(), nullptr);
    EXPECT_LE(interpret.TilesVisited(), c.present * c.present);
    EXPECT_EQ(interpret.FolderListings(), 1);
    world->FreeElement(l);
    for (int col = 0; col < c.present; ++col)
      for (int row = 0; row < c.present; ++row)
        std::filesystem::remove(dir + "F_" + std::to_string(col) + "-" + std::to_string(row) +
                                ".png");
  }
}

// 40 x 40 tiles of 1 m seen on 10 x 10 pixels: at most one tile is drawn for each pixel.
TEST_F(MapTiles, TilesSmallerThanAPixelAreDrawnOnceForEachPixel) {
  writeDefinition("png", {{"S", 0, 0, 1, 1, "0", "0", 40, 40}});
  TBitmap tile(2, 2);
  tile.Clear(clBlue);
  SaveBitmapAsPng(tile, dir + "S_0-0.png");
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 40; ++r)
      if (c || r)
        std::filesystem::copy_file(dir + "S_0-0.png", dir + "S_" + std::to_string(c) + "-" +
                                                          std::to_string(r) + ".png");
  TGis_NelpaTilesLayer* l = layer();
  TGis_NelpaTilesLayerInterpret interpret;
  TBitmap picture(10, 10);
  TRecordingDevice device;
  draw(interpret, device, picture, {0, 0, 40, 40}, l);
  EXPECT_GE(device.Calls.size(), 1u);
  EXPECT_LE(device.Calls.size(), 100u);
}

// A device that breaks the pass of its renderer after the first tile it is given.
class TBreakingDevice : public TRecordingDevice {
public:
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override {
    TRecordingDevice::StretchDrawDevice(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight,
                                        Graphic);
    if (Renderer) Renderer->SetBreakWork(true);
  }
  TInterpret* Renderer = nullptr;
};

// 4 x 4 positions in view, 3 tiles present (one named in other case): the folder is listed once
// for all the missing ones; a broken pass draws no tile after the break.
TEST_F(MapTiles, FolderIsListedOnceAndABrokenPassEnds) {
  writeDefinition("png", {{"L", 0, 0, 100, 100, "0", "0", 4, 4}});
  writeTile("L_0-0.png", "PNG", 20, 3, [](int, int, int) { return uint8_t(0); });
  writeTile("L_2-1.png", "PNG", 20, 3, [](int, int, int) { return uint8_t(0); });
  writeTile("l_3-3.PNG", "PNG", 20, 3, [](int, int, int) { return uint8_t(0); });
  TGis_NelpaTilesLayer* l = layer();
  TGis_NelpaTilesLayerInterpret interpret;
  TBitmap picture(100, 100);
  TRecordingDevice device;
  draw(interpret, device, picture, {0, 0, 400, 400}, l);
  EXPECT_EQ(device.Calls.size(), 3u);
  EXPECT_EQ(interpret.FolderListings(), 1);

  TBreakingDevice breaking;
  breaking.Renderer = &interpret;
  draw(interpret, breaking, picture, {0, 0, 400, 400}, l);
  EXPECT_EQ(breaking.Calls.size(), 1u);
}

} // namespace
} // namespace kuv
