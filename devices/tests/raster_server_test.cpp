// The file raster server against GDAL: rasters opened from real files take GDAL's corner extent,
// their kind and compression; rows are read and written in the server's layouts; the raster
// engine renders a view as GDAL reads the same window by nearest pixel.
#include "devices/rasters/raster_server.h"

#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "devices/tests/hostile_rasters.h"
#include "geometry/register_classes.h"
#include "model/property_access.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "platform/raster_file.h"
#include "platform/tests/loopback_http_server.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// Draws the whole of an active raster into a bitmap of that width (and the height of the
// raster's proportions) through the engine; false when the engine refused to read it.
bool drawWhole(TRaster& raster, int32_t columns) {
  // The engine hands out raw pointers here, and the unique_ptrs take over freeing the store and
  // the view.
  std::unique_ptr<IRasStore> store(FileRasterEngine()->CreateRasStore());
  std::unique_ptr<IViewTrfObj> view(FileRasterEngine()->CreateViewTrfObj());
  // The 1 is the key that ties the calls together: the entry is attached to it, and the window,
  // the drawing and the detaching name it again. The view has to be registered under it before
  // DrawView can use its window.
  store->RegisterStoreView(1, 0, nullptr, view.get());
  store->AttachEntry(1, raster.GetViewEntry());
  TDoubleRect r;
  raster.GetExtent(r.MinX, r.MinY, r.MaxX, r.MaxY);
  // The lower bound of 1 matters for very wide rasters: 2^24 x 64 pixels at 100 columns gives 100
  // * 64 / 16777216, which truncates to 0 and would ask for a bitmap without rows. The extent must
  // have a width above zero, as it is the divisor.
  const int32_t rows =
      std::max(1, static_cast<int32_t>(columns * (r.MaxY - r.MinY) / (r.MaxX - r.MinX)));
  // The window takes Y before X, both for the lower left corner and for the size (height, then
  // width), while the bitmap's size follows as columns, then rows.
  view->SetViewWindow(r.MinY, r.MinX, r.MaxY - r.MinY, r.MaxX - r.MinX, 1, columns, rows, 0, 0,
                      nullptr, -1);
  TBitmap bitmap(columns, rows);
  bool drawn = true;
  try {
    store->DrawView(1, 0, &bitmap.Canvas(), &bitmap, 0);
  } catch (const std::exception&) {
    // A refusal arrives as an exception. It is turned into the return value here so that the entry
    // is still detached below.
    drawn = false;
  }
  // Runs after a failed drawing as well, so the store lets go of the entry, which comes from the
  // caller's raster and not from this function.
  store->DetachEntry(1, raster.GetViewEntry());
  return drawn;
}

// Binary mode keeps line feeds and other bytes as given on every platform. The stream is a
// temporary, so the file is closed by the end of the statement and can be opened as a raster right
// after the call.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every test starts with the classes registered, the file raster server as the factory, rasters
// switched on and a folder of its own, so files of the same name in two tests do not meet.
class RasterServer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDevicesClasses();
    // Rasters get their server from this factory, so it is set before a test activates one.
    SetRasterServerFactory(FileRasterServerFactory());
    SetRasterSwitch(true);
    folder = test::MakeTestFolder("kuv_rasters_");
  }
  void TearDown() override {
    // The switch is not a member of the fixture and would stay on for later tests if it were not
    // turned off here.
    SetRasterSwitch(false);
    std::filesystem::remove_all(folder);
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

// Ends in a slash, so a file name can be appended directly. KUV_TEST_DATA must be a string
// literal, because it is joined to the folder by the compiler.
const std::string kData = KUV_TEST_DATA "/geoextent/";

// A Krovak transform: 0.5 m pixels from a corner of negative coordinates.
constexpr std::array<double, 6> kKrovak{-745123.5, 0.5, 0, -1045678.25, 0, -0.5};

// Each raster is opened twice, by the element and by GDAL directly, and the two are compared. Only
// the kind and compression codes come from the table, as GDAL has no such numbers.
TEST_F(RasterServer, ExtentKindAndCompressionAreGdals) {
  struct Case {
    const char* what;
    std::string file;
    test::TPeerRaster make; // nothing made when columns is 0
    bool geo;
    // In the cases below type 0 is 1-bit, 1 grey, 2 paletted and 5 RGB. Compression 0 also stands
    // for the PNG and the JPEG; in the TIFFs 1 is PackBits, 3 Fax4 and 4 LZW.
    int16_t type, compression;
  };
  // The step of 80 between bands makes the three channels of a pixel differ.
  auto rgb = [](int b, int x, int y) { return uint8_t((x * 7 + y * 3 + b * 80) % 256); };
  auto bits = [](int, int x, int y) { return uint8_t((x + y) % 3 == 0 ? 0 : 1); };
  auto grey = [](int, int x, int y) { return uint8_t(x * 5 + y); };
  const Case cases[] = {
      {"a PNG with its world file", kData + "test_with_world.png", {}, true, 5, 0},
      {"a TIFF with its world file", kData + "test_with_world.tif", {}, true, 1, 0},
      {"RGB LZW GeoTIFF in EPSG:5514",
       path("rgb.tif"),
       {"GTiff", 40, 30, 3, {"COMPRESS=LZW"}, true, kKrovak, {}, rgb},
       true,
       5,
       4},
      {"1-bit Fax4",
       path("fax4.tif"),
       {"GTiff", 77, 20, 1, {"NBITS=1", "COMPRESS=CCITTFAX4"}, true, kKrovak, {}, bits},
       true,
       0,
       3},
      {"grey PackBits",
       path("grey.tif"),
       {"GTiff", 30, 20, 1, {"COMPRESS=PACKBITS"}, true, kKrovak, {}, grey},
       true,
       1,
       1},
      {"paletted",
       path("palette.tif"),
       {"GTiff",
        30,
        20,
        1,
        {},
        true,
        kKrovak,
        {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}},
        [](int, int x, int) { return uint8_t(x % 3); }},
       true,
       2,
       0},
      {"a JPEG without a world file",
       path("plain.jpg"),
       {"JPEG", 48, 32, 3, {}, false, {}, {}, rgb},
       false,
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two cases from the test data folder have no columns in their recipe and are read as they
    // lie there.
    if (c.make.columns > 0) test::WritePeerRaster(c.file, c.make);
    TRaster raster;
    raster.SetFileName(c.file);
    raster.SetActive(true);
    ASSERT_TRUE(raster.GetActive()) << raster.GetErrorText();
    EXPECT_EQ(raster.GetGeoRaster(), c.geo);
    EXPECT_EQ(raster.GetRasTyp(), c.type);
    EXPECT_EQ(raster.GetCompres(), c.compression);
    const test::TPeerPixels peer = test::ReadPeer(c.file);
    EXPECT_EQ(raster.GetPixelWidth(), peer.columns);
    EXPECT_EQ(raster.GetPixelHeight(), peer.rows);
    std::array<double, 6> t{};
    if (c.geo) {
      ASSERT_TRUE(test::PeerTransform(c.file, t));
    } else {
      // GDAL must report no transform at all here, or the expected extent set below would be the
      // wrong one to compare with.
      EXPECT_FALSE(test::PeerTransform(c.file, t));
      // Without a georeference the extent is counted in pixels with Y upwards and the lower left
      // corner at 0, 0: the JPEG of 48 x 32 covers 0 to 48 by 0 to 32.
      t = {0, 1, 0, double(peer.rows), 0, -1};
    }
    // Scaled by the size of the coordinates, since a double's rounding grows with them: for the
    // Krovak corner it is about 0.0018, far below the pixel of 0.5.
    const double tolerance = 1e-9 * (1 + std::fabs(t[0]) + std::fabs(t[3]));
    EXPECT_NEAR(raster.GetMinX(), t[0], tolerance);
    EXPECT_NEAR(raster.GetMaxX(), t[0] + peer.columns * t[1], tolerance);
    EXPECT_NEAR(raster.GetMaxY(), t[3], tolerance);
    // t[5] is negative for a raster with its top row first, so adding the rows goes down: 30 rows
    // from -1045678.25 end at -1045693.25.
    EXPECT_NEAR(raster.GetMinY(), t[3] + peer.rows * t[5], tolerance);
    if (c.geo) {
      EXPECT_DOUBLE_EQ(raster.GetHorizRes(), t[1]);
      // The element gives its vertical resolution as a positive number, hence the changed sign.
      EXPECT_DOUBLE_EQ(raster.GetVertRes(), -t[5]);
    }
  }
}

// Error 2 means there is no such file, 3 that the file is there but does not open. Both leave the
// element inactive, and the second half of each case shows that the error belongs to the element
// and not to the file name.
TEST_F(RasterServer, ErrorsStickUntilReset) {
  struct Case {
    const char* what;
    std::string file;
    std::string content; // written unless empty
    int32_t error;
    const char* text;
  };
  const Case cases[] = {
      {"missing", path("none.tif"), "", 2, "File not exists"},
      {"text named .tif", path("text.tif"), "no raster at all", 3, "File open error"},
      {"the outside system's RAS", path("sheet.ras"), "", 3, "File open error"},
      {"the outside system's RAK", path("sheet.rak"), "", 3, "File open error"},
  };
  // A real raster behind the names RAS and RAK: refused all the same.
  const test::TPeerRaster plain{
      "GTiff", 8, 8, 1, {}, false, {}, {}, [](int, int, int) {
                                  return uint8_t(9); }};
  // The bytes are those of a GeoTIFF that opens under the name good.tif below, so it is the
  // extension that decides the refusal.
  test::WritePeerRaster(path("sheet.ras"), plain);
  test::WritePeerRaster(path("sheet.rak"), plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty content writes nothing: the missing file has to stay missing, and the RAS and RAK
    // files already hold their raster.
    if (!c.content.empty()) std::ofstream(c.file) << c.content;
    TRaster raster;
    raster.SetFileName(c.file);
    raster.SetActive(true);
    EXPECT_FALSE(raster.GetActive());
    EXPECT_EQ(raster.GetError(), c.error);
    EXPECT_EQ(raster.GetErrorText(), c.text);
    // A good file under the same element stays refused until Error is reset.
    test::WritePeerRaster(path("good.tif"), plain);
    raster.SetFileName(path("good.tif"));
    raster.SetActive(true);
    EXPECT_FALSE(raster.GetActive());
    // Resetting the error does not open the raster by itself; it has to be activated again.
    raster.SetError(0);
    raster.SetActive(true);
    EXPECT_TRUE(raster.GetActive());
  }
}

TEST_F(RasterServer, RowsOfOneBitAndColourRasters) {
  // 1-bit: most significant bit first, 1 white; grey and palette rows come as colours.
  test::WritePeerRaster(path("bits.tif"),
                        {"GTiff", 11, 3, 1, {"NBITS=1"}, false, {}, {}, [](int, int x, int y) {
                           return uint8_t(x == y);
                         }});
  test::WritePeerRaster(
      path("palette.tif"),
      {"GTiff", 3, 1, 1, {}, false, {}, {{10, 20, 30}, {40, 50, 60}}, [](int, int x, int) {
         return uint8_t(x % 2);
       }});
  TRaster bits;
  bits.SetFileName(path("bits.tif"));
  bits.SetActive(true);
  ASSERT_TRUE(bits.GetActive());
  ITopRaster* rows = TopRasterOf(bits.GetServer());
  ASSERT_NE(rows, nullptr);
  // 11 pixels of one bit take 2 bytes, the last 5 bits being padding.
  uint8_t row[2] = {};
  int32_t done = 0;
  rows->ReadRows(1, 1, row, done);
  EXPECT_EQ(done, 1);
  // In row 1 only the pixel at x = 1 is set. Counted from the most significant bit that is bit 6,
  // so the first byte is 0x40.
  EXPECT_EQ(row[0], 0x40);
  EXPECT_EQ(row[1], 0x00);
  // The rows are 0 to 2. Reading past the last one is reported through a count of 0 and not by an
  // exception.
  rows->ReadRows(3, 1, row, done);
  EXPECT_EQ(done, 0);

  TRaster palette;
  palette.SetFileName(path("palette.tif"));
  palette.SetActive(true);
  uint8_t colours[9] = {};
  TopRasterOf(palette.GetServer())->ReadRows(0, 1, colours, done);
  // The indices of the row are 0, 1, 0, so the first palette colour comes back at both ends, with
  // its bytes in the order red, green, blue.
  const uint8_t expected[9] = {10, 20, 30, 40, 50, 60, 10, 20, 30};
  EXPECT_TRUE(std::equal(colours, colours + 9, expected));
}

TEST_F(RasterServer, CreatedRasterCoversTheAreaAndKeepsItsRows) {
  struct Case {
    const char* what;
    int16_t bits, compression;
    const char* gdalCompression;
  };
  const Case cases[] = {{"1-bit Fax4", 1, 3, "CCITTFAX4"}, {"24-bit LZW", 24, 4, "LZW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("made.tif");
    TFileRaster server;
    // The size, kind, background and compression are set before CreateRaster, which makes the file
    // from them; the position follows afterwards.
    server.PutRows(5);
    server.PutColumns(13);
    server.PutBitsPerPixel(c.bits);
    server.PutRasterType(c.bits == 1 ? 0 : 5);
    server.PutBackground(c.bits == 1 ? 0 : 0xFFFFFF);
    server.PutCompression(c.compression);
    server.CreateRaster(name, 2, 0);
    // National origin: the area from model (1000, 2000) to (1006.5, 2002.5).
    server.PutOriginX(-2002.5);
    // The axes are swapped and negated: origin X is minus the model's top Y, and origin Y is minus
    // its right X. Extent X is therefore the height and extent Y the width, which gives the left
    // edge 1006.5 - 6.5 = 1000 and pixels of 6.5 / 13 = 2.5 / 5 = 0.5.
    server.PutOriginY(-1006.5);
    server.PutExtentX(2.5);
    server.PutExtentY(6.5);
    // Bytes in a row of 13 pixels: 13 bits rounded up to 2 bytes, or 13 * 3 = 39 without padding.
    const int64_t bytes = c.bits == 1 ? 2 : 39;
    std::vector<uint8_t> row(static_cast<size_t>(bytes));
    int32_t done = 0;
    for (int32_t r = 0; r < 4; ++r) { // row 4 stays the background
      // The largest value is 3 * 40 + 38 * 3 = 234, so no byte wraps round.
      for (int64_t k = 0; k < bytes; ++k) row[k] = uint8_t(r * 40 + k * 3);
      server.WriteRows(r, 1, row.data(), done);
      EXPECT_EQ(done, 1);
    }
    // Row 5 is one past the end: nothing is written, and the count says so.
    server.WriteRows(5, 1, row.data(), done);
    EXPECT_EQ(done, 0);
    // The raster is closed before GDAL opens the same file, so that GDAL finds it finished.
    server.CloseRaster(0);

    const test::TPeerPixels peer = test::ReadPeer(name);
    EXPECT_EQ(peer.columns, 13);
    EXPECT_EQ(peer.rows, 5);
    EXPECT_EQ(peer.compression, c.gdalCompression);
    const std::array<double, 6> area{1000, 0.5, 0, 2002.5, 0, -0.5};
    EXPECT_EQ(peer.transform, area);
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 13; ++x) {
        if (c.bits == 1) {
          // For example r = 1, x = 10 lies in the second byte, 40 + 3 = 43, at bit 7 - 2 = 5,
          // which is set. Row 4 was not written and shows the background 0.
          const uint8_t byte = r < 4 ? uint8_t(r * 40 + (x / 8) * 3) : 0;
          ASSERT_EQ(peer.at(0, x, r), (byte >> (7 - x % 8)) & 1) << x << "," << r;
        } else {
          for (int b = 0; b < 3; ++b)
            ASSERT_EQ(peer.at(b, x, r), r < 4 ? uint8_t(r * 40 + (3 * x + b) * 3) : 255);
        }
      }
  }
}

TEST_F(RasterServer, EngineRendersTheWindowAsGdalReadsIt) {
  const std::string name = path("wide.tif");
  const std::array<double, 6> t{-740000, 0.25, 0, -1040000, 0, -0.25};
  test::WritePeerRaster(
      name, {"GTiff", 3000, 1000, 3, {"TILED=YES"}, true, t, {}, [](int b, int x, int y) {
               return uint8_t((x * 7 + y * 13 + b * 50) % 256);
             }});
  TRaster raster;
  raster.SetFileName(name);
  raster.SetActive(true);
  ASSERT_TRUE(raster.GetActive());

  std::unique_ptr<IRasStore> store(FileRasterEngine()->CreateRasStore());
  std::unique_ptr<IViewTrfObj> view(FileRasterEngine()->CreateViewTrfObj());
  store->RegisterStoreView(123, 314, nullptr, view.get());
  store->AttachEntry(123, raster.GetViewEntry());
  double oy = 0, ox = 0, h = 0, w = 0;
  // The entry's geometry is in source pixels, with the height before the width.
  store->GetEntryGeometry(123, oy, ox, h, w);
  EXPECT_EQ(h, 1000);
  EXPECT_EQ(w, 3000);

  // Windows on whole source pixels (gdal_translate rounds a window to them for nearest
  // reading), odd multiples q of 1001 / 143 source pixels wide, so that no target pixel's centre
  // falls on a source pixel's edge.
  struct Case {
    const char* what;
    // A window is 143 * q by 43 * q source pixels, and 1001 x 301 is 7 times 143 x 43, so a target
    // pixel spans q / 7 source pixels. Its centre lies at (2x + 1) * q / 14, which is no whole
    // number while q is odd.
    int32_t left, bottom, q; // source pixels from the raster's left and top edges
  };
  const Case cases[] = {
      {"inside, 0.43 source pixels a target pixel", 401, 800, 3},
      {"inside, 2.4 source pixels a target pixel", 45, 962, 17},
      {"over the left and bottom edges", -120, 1030, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int32_t columns = 1001, rows = 301;
    const double left = t[0] + c.left * t[1], bottom = t[3] + c.bottom * t[5];
    const double width = 143 * c.q * t[1];
    // One view object serves all the cases, so it is reset before it gets the next window.
    view->ResetView(0);
    // The height given is far too small on purpose: the view enlarges it to the bitmap's
    // proportions. With q = 3 the width is 107.25 and the height becomes 107.25 * 301 / 1001 =
    // 32.25, so it has to be read back before it is used.
    view->SetViewWindow(bottom, left, 1e-3, width, 123, columns, rows, 0, 0, nullptr, -1);
    const double height = view->GetViewHeight();
    EXPECT_NEAR(height, 43 * c.q * t[1], 1e-9);
    TBitmap bitmap(columns, rows);
    store->DrawView(123, 0, &bitmap.Canvas(), &bitmap, 0);

    const std::string window = path("window.tif");
    // The projwin option wants the upper left corner, then the lower right. The coordinates are
    // multiples of 0.25, so the six decimals of to_string lose nothing.
    test::PeerTranslate(name, window,
                        {"-projwin", std::to_string(left), std::to_string(bottom + height),
                         std::to_string(left + width), std::to_string(bottom), "-outsize",
                         std::to_string(columns), std::to_string(rows), "-r", "nearest"});
    const test::TPeerPixels peer = test::ReadPeer(window);
    ASSERT_EQ(peer.columns, columns);
    int64_t differing = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x) {
        const double mx = left + (x + 0.5) * width / columns;
        // Bitmap rows run downwards from the top of the window, model Y upwards.
        const double my = bottom + height - (y + 0.5) * height / rows;
        // Testing the left and bottom edges is enough, as none of the windows reaches over the
        // right or top edge. A new case that does would need those tests too.
        const bool inside = mx > t[0] && my > t[3] + 1000 * t[5];
        const TColor shown = bitmap.Pixel(x, y);
        const TColor wanted =
            inside ? TColor(peer.at(0, x, y) | peer.at(1, x, y) << 8 | peer.at(2, x, y) << 16)
                   : clWhite;
        if (shown != wanted) ++differing;
      }
    // Allows 301 of the 301301 pixels to differ, a thousandth.
    EXPECT_LE(differing, columns * rows / 1000) << differing;
  }
  store->DetachEntry(123, raster.GetViewEntry());
}

// The value splits into a folder, which keeps its closing backslash, and a filter in capitals. The
// filter starts after the first dot of the name, so x.y.jpg gives Y.JPG, and a name without a dot
// gives the asterisk.
TEST_F(RasterServer, CollectionsByFolderAndFilter) {
  struct Case {
    const char* value;
    const char* directory;
    const char* filter;
  };
  const Case cases[] = {{"C:\\R\\*.tif", "C:\\R\\", "TIF"},
                        {"C:\\R\\all", "C:\\R\\", "*"},
                        {"D:\\Maps\\x.y.jpg", "D:\\Maps\\", "Y.JPG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TRasterCollection collection;
    SetPropStringByName(&collection, "DirectoryAndFilter", c.value);
    EXPECT_EQ(collection.GetDirectory(), c.directory);
    EXPECT_EQ(collection.GetFilter(), c.filter);
  }
  TRasterCollection empty;
  // An empty folder stays empty and gets no backslash.
  empty.SetDirectory("");
  EXPECT_EQ(empty.GetDirectory(), "");

  auto* repository = new TRasterRepository;
  auto* tif =
      As<TRasterCollection>(repository->CreateSubEntity(&TRasterCollection::StaticClass(), "a"));
  auto* jpg =
      As<TRasterCollection>(repository->CreateSubEntity(&TRasterCollection::StaticClass(), "b"));
  tif->SetDirectoryAndFilter("C:\\R\\*.tif");
  jpg->SetDirectoryAndFilter("C:\\R\\*.jpg");
  // Setting this property runs a search that ignores case in both folder and filter and makes the
  // collection it finds the actual one.
  SetPropStringByName(repository, "FindDirectoryAndFilter", "c:\\r\\*.JPG");
  EXPECT_EQ(repository->GetActualCollection(), jpg);
  // The folder may also come without its closing backslash, with the filter as a separate
  // argument.
  EXPECT_EQ(repository->GetCollectionByDirectoryAndFilter("C:\\R", "tif"), tif);
  // A search that finds nothing also clears the actual collection, as the next check shows.
  EXPECT_EQ(repository->GetCollectionByDirectoryAndFilter("C:\\Q\\*.tif"), nullptr);
  EXPECT_EQ(repository->GetActualCollection(), nullptr);
  // Makes the JPG collection actual again, so that freeing it has something to clear.
  repository->GetCollectionByDirectoryAndFilter("C:\\R\\*.jpg");
  // A freed collection is no longer the actual one.
  delete jpg;
  EXPECT_EQ(repository->GetActualCollection(), nullptr);
  delete repository;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// Files named as rasters that are descriptions the raster library would follow: of another file's
// bytes, of an address, of a map service. None opens (Error 3), none reads the other file or
// calls the address, also when drawn; nor does a name in the library's own special forms.
TEST_F(RasterServer, RasterThatNamesOtherFilesOrAddressesIsRefused) {
  // Records the requests it gets, so the check at the end can tell whether one of the names or
  // descriptions led to a call.
  test::TLoopbackHttpServer server;
  std::filesystem::create_directories(folder / "outside");
  const std::string secret = (folder / "outside" / "secret.txt").string();
  writeFile(secret, std::string(64, 'S'));
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"a virtual raster of another file's bytes", test::RawBytesRaster(secret)},
      {"a virtual raster of an address", test::AddressRaster(server.Url("/source.tif"))},
      {"a map service description", test::MapServiceRaster(server.Url("/wms?"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("map.tif");
    writeFile(file, c.content);
    TRaster raster;
    raster.SetFileName(file);
    raster.SetActive(true);
    // Reached only if the raster opened after all. Drawing then brings out a read or call that
    // opening alone would put off; the result is not needed, as the checks below fail anyway.
    if (raster.GetActive()) drawWhole(raster, 40);
    EXPECT_FALSE(raster.GetActive());
    EXPECT_EQ(raster.GetError(), 3);
  }
  // These are not files on disk, so they go straight to TRasterFile::Open, which throws where the
  // element would set its error. The last one asks for 64 bytes from offset 0, the whole of the
  // secret file.
  for (const std::string& name : {"/vsicurl/" + server.Url("/a.tif"), "WMS:" + server.Url("/wms?"),
                                  "/vsisubfile/0_64," + secret}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(TRasterFile::Open(name, false), ENelpa);
  }
  // The message is evaluated only when the check fails, so front is not called on an empty list.
  EXPECT_TRUE(server.Requests().empty()) << server.Requests().front().Target;
}

// Headers that claim more than their file holds: a strip of gigabytes in a file of bytes, a
// world file of no numbers or of numbers whose extent is none. Refused (Error 3); the same
// rasters with honest headers open.
TEST_F(RasterServer, HeadersThatLieAreRefused) {
  struct Case {
    const char* what;
    std::string tiff;      // the raster's bytes; a plain 8 x 4 GeoTIFF when empty
    std::string worldFile; // written beside it unless empty
    bool opens;
  };
  // In a world file the first and fourth lines are the pixel sizes and the last two the place of
  // the upper left pixel. With 1e308 for both size and place each number is finite, but 8 columns
  // reach beyond the largest double.
  const Case cases[] = {
      {"2^31-1 square pixels in strips of 4 rows", test::LyingTiff(2147483647, 2147483647, 4), "",
       false},
      {"a strip of 1 row of 2^31-1 pixels", test::LyingTiff(2147483647, 1, 1), "", false},
      {"honest strips", "", "", true},
      {"a world file of nan", "", "nan\n0\n0\nnan\nnan\nnan\n", false},
      {"a world file of inf", "", "1\n0\n0\n-1\ninf\n1000\n", false},
      {"a world file beyond any extent", "", "1e308\n0\n0\n-1\n1e308\n1000\n", false},
      {"an honest world file", "", "0.5\n0\n0\n-0.5\n-740000\n-1040000\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A map.tfw left from the case before would georeference this case's raster, so each one
    // starts with an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = path("map.tif");
    if (c.tiff.empty())
      test::WritePeerRaster(file, {"GTiff", 8, 4, 1, {}, false, {}, {}, [](int, int x, int) {
                                     return uint8_t(x * 30);
                                   }});
    else
      writeFile(file, c.tiff);
    if (!c.worldFile.empty()) writeFile(path("map.tfw"), c.worldFile);
    TRaster raster;
    raster.SetFileName(file);
    raster.SetActive(true);
    EXPECT_EQ(raster.GetActive(), c.opens);
    EXPECT_EQ(raster.GetError(), c.opens ? 0 : 3);
    if (c.opens) {
      TDoubleRect r;
      raster.GetExtent(r.MinX, r.MinY, r.MaxX, r.MaxY);
      // Opening is not enough: comparisons and drawing need an extent of finite numbers.
      EXPECT_TRUE(std::isfinite(r.MinX) && std::isfinite(r.MaxX) && std::isfinite(r.MinY) &&
                  std::isfinite(r.MaxY));
    }
  }
}

// A raster of 2^24 x 64 pixels (its tiles sparse, so its file is small) seen whole in 100
// pixels: each target pixel reads a few source pixels, not a row of the whole raster.
TEST_F(RasterServer, ViewFarOutReadsPixelsByTheView) {
  const std::string file = path("wide.tif");
  // Must come before GDALGetDriverByName, which finds only drivers that are registered.
  test::GdalReady();
  char** options = nullptr;
  for (const char* option : {"TILED=YES", "BLOCKXSIZE=4096", "BLOCKYSIZE=64", "SPARSE_OK=TRUE"})
    options = CSLAddString(options, option);
  GDALClose(
      GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), 1 << 24, 64, 1, GDT_Byte, options));
  // The list belongs to the caller and is freed once GDALCreate has used it.
  CSLDestroy(options);
  TRaster raster;
  raster.SetFileName(file);
  raster.SetActive(true);
  ASSERT_TRUE(raster.GetActive());
  ASSERT_TRUE(drawWhole(raster, 100));
  // The count of pixels read is kept by the file behind TFileRaster, not by the general server
  // interface, hence the cast.
  const auto* server = dynamic_cast<TFileRaster*>(raster.GetServer());
  ASSERT_NE(server, nullptr);
  // The limit is 6400 pixels, 100 for each of the 64 source rows. A single row read in full would
  // already count 16777216.
  EXPECT_LE(server->File()->PixelsRead(), int64_t{100} * 64);
}

} // namespace
} // namespace kuv
