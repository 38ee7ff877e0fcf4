// Raster files on disk through the raster library.
#include "platform/raster_file.h"

#include "platform/exceptions.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace kuv {

namespace {

void registerDrivers() {
  // The driver list and the error handler belong to the whole process, so they are set once even
  // when several threads open their first raster together. The quiet handler still leaves the last
  // message stored, which lastError relies on.
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    // Failures reach the callers as results; the library's own reports are not printed.
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

GDALDatasetH handle(void* dataset) { return static_cast<GDALDatasetH>(dataset); }

// The name of a compression code as the GeoTIFF writer takes it. For nullptr, Create passes no
// COMPRESS option.
const char* compressionName(int16_t code) {
  switch (code) {
  case 1:
    return "PACKBITS";
  case 2:
    return "CCITTFAX3";
  case 3:
    return "CCITTFAX4";
  case 4:
    return "LZW";
  case 5:
    return "CCITTRLE";
  default:
    return nullptr;
  }
}

// The kinds of raster the program reads and writes: files that hold their pixels. Kinds that
// describe other files, addresses or services (virtual rasters, web maps, archives) are not
// opened, nor their companions (overviews, masks) found beside them.
const char* const kRasterDrivers[] = {"GTiff", "PNG", "JPEG", "BMP", nullptr};

// The files beside a raster that may be read with it: itself, its world file and the library's
// own side file of metadata. Passed to the open call, so that nothing else in the folder is
// looked for (a companion of overviews or a mask may be a description of other files).
char** companionsOf(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  const std::string name = file.filename().string();
  const std::string stem = file.stem().string();
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  auto folded = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // All names are compared in lower case. For "Map.tif" they are "map.wld", "map.tif.aux.xml",
  // "map.tifw" and, from the first and last letter of the extension, "map.tfw".
  std::vector<std::string> wanted = {folded(stem + ".wld"), folded(name + ".aux.xml")};
  if (!ext.empty()) {
    wanted.push_back(folded(stem + "." + ext + "w"));
    wanted.push_back(folded(stem + "." + ext.substr(0, 1) + ext.substr(ext.size() - 1) + "w"));
  }
  // The list starts with the raster itself, so it is never empty, even when the folder cannot be
  // read.
  char** list = CSLAddString(nullptr, name.c_str());
  std::error_code error;
  for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry == name) continue;
    const std::string key = folded(entry);
    // The entry is added in its own spelling, since the library has to find it on a file system
    // that may tell case apart.
    for (const std::string& w : wanted)
      if (key == w) list = CSLAddString(list, entry.c_str());
  }
  // The caller frees the list with CSLDestroy.
  return list;
}

// A path the raster library takes as a plain file of this system: an existing regular file named
// by an absolute path that no prefix of the library (its virtual file systems) claims.
bool plainRasterPath(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty() || path.front() != '/') return false;
  // Refuses any path that starts with "/vsi" in any case, such as "/vsizip/a.zip/b.tif", before
  // the file system is asked. An ordinary folder whose name starts that way is refused as well.
  if (path.size() >= 5 && (path[1] == 'v' || path[1] == 'V') &&
      (path[2] == 's' || path[2] == 'S') && (path[3] == 'i' || path[3] == 'I'))
    return false;
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The bytes that one block of the raster takes when the library reads it.
int64_t blockBytes(GDALDatasetH dataset) {
  // Sizes are raised to at least 1 so that no factor makes the product zero. A block of 256 x 256
  // with 3 bands of one byte gives 196608.
  int width = 0, height = 0;
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  GDALGetBlockSize(band, &width, &height);
  const int64_t size = std::max(GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)), 1);
  const int64_t bands = std::max(GDALGetRasterCount(dataset), 1);
  // The product is formed in double because four large header values could overflow int64_t. The
  // limit 9e18 lies just below INT64_MAX, so the cast stays in range.
  const double bytes =
      double(std::max(width, 1)) * double(std::max(height, 1)) * double(size) * double(bands);
  return bytes >= 9e18 ? INT64_MAX : static_cast<int64_t>(bytes);
}

// Appends the library's last message, which stays until it is reset; callers therefore call
// CPLErrorReset before the operation they report on.
std::string lastError(const std::string& what) {
  const char* text = CPLGetLastErrorMsg();
  return text && *text ? what + ": " + text : what;
}

} // namespace

// Takes over the dataset: the object closes it, in Close or in the destructor.
TRasterFile::TRasterFile(void* dataset) : dataset_(dataset) {}

// Failures while closing go unreported here; a writer that must know whether the file is complete
// calls Close first.
TRasterFile::~TRasterFile() {
  if (dataset_) GDALClose(handle(dataset_));
}

std::unique_ptr<TRasterFile> TRasterFile::Open(const std::string& given, bool update) {
  registerDrivers();
  std::error_code error;
  // The path is made absolute because plainRasterPath refuses relative ones; an empty name is
  // passed on as it is and refused there.
  const std::string path = given.empty() ? given : std::filesystem::absolute(given, error).string();
  if (error || !plainRasterPath(path)) throw ENelpa("Cannot open raster " + given + ": no file");
  CPLErrorReset();
  char** companions = companionsOf(path);
  GDALDatasetH dataset =
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY),
                 kRasterDrivers, nullptr, companions);
  CSLDestroy(companions);
  if (!dataset) throw ENelpa(lastError("Cannot open raster " + path));
  // From here on the object owns the dataset, so each throw below also closes it.
  std::unique_ptr<TRasterFile> file(new TRasterFile(dataset));
  const int bands = GDALGetRasterCount(dataset);
  if (bands < 1 || GDALGetRasterXSize(dataset) < 1 || GDALGetRasterYSize(dataset) < 1)
    throw ENelpa("Cannot open raster " + path + ": no pixels");
  // A block is read whole: one larger than its file could hold is a header that lies.
  const auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path, error));
  // The bound grows with the file size but never falls below kMinBlockBound, which leaves room for
  // small files whose blocks compress well. Limiting fileSize before the multiplication keeps the
  // product within int64_t; a size that cannot be read leaves just the minimum.
  const int64_t bound =
      std::max(kMinBlockBound,
               error ? 0 : std::min(fileSize, INT64_MAX / kBlockPerFileByte) * kBlockPerFileByte);
  if (blockBytes(dataset) > bound)
    throw ENelpa("Cannot open raster " + path + ": its blocks are larger than the file can hold");
  TGeoTransform t;
  // A raster without a georeference is accepted; one that has it must have finite coefficients, as
  // an infinity or NaN would spread into every position computed from them.
  if (file->GetGeoTransform(t))
    for (double v : t)
      if (!std::isfinite(v))
        throw ENelpa("Cannot open raster " + path + ": a georeference that is no number");
  // Comes after the band check, because the layout is read from band 1.
  file->readLayout();
  return file;
}

std::unique_ptr<TRasterFile> TRasterFile::Create(const std::string& path, int32_t columns,
                                                 int32_t rows, bool oneBit, int16_t compression) {
  registerDrivers();
  if (columns < 1 || rows < 1)
    throw ENelpa("Raster " + path + ": " + std::to_string(columns) + " x " + std::to_string(rows) +
                 " pixels");
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  if (!driver) throw ENelpa("No GeoTIFF writer");
  char** options = nullptr;
  if (const char* name = compressionName(compression))
    options = CSLSetNameValue(options, "COMPRESS", name);
  // One-bit rasters are still handed over as one byte per pixel (GDT_Byte); NBITS makes the
  // library pack them in the file.
  if (oneBit) {
    options = CSLSetNameValue(options, "NBITS", "1");
    options = CSLSetNameValue(options, "PHOTOMETRIC", "MINISBLACK");
  } else {
    options = CSLSetNameValue(options, "PHOTOMETRIC", "RGB");
  }
  // A classic TIFF cannot grow beyond 4 GB, and the final size of a compressed file is not known
  // yet; IF_SAFER lets the library choose BigTIFF when the raster might get too large.
  options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
  CPLErrorReset();
  GDALDatasetH dataset =
      GDALCreate(driver, path.c_str(), columns, rows, oneBit ? 1 : 3, GDT_Byte, options);
  CSLDestroy(options);
  if (!dataset) throw ENelpa(lastError("Cannot create raster " + path));
  std::unique_ptr<TRasterFile> file(new TRasterFile(dataset));
  // Sets the type and the palette from the new dataset, which the row methods depend on.
  file->readLayout();
  return file;
}

void TRasterFile::readLayout() {
  GDALDatasetH dataset = handle(dataset_);
  columns_ = GDALGetRasterXSize(dataset);
  rows_ = GDALGetRasterYSize(dataset);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  const char* bits = GDALGetMetadataItem(band, "NBITS", "IMAGE_STRUCTURE");
  GDALColorTableH table = GDALGetRasterColorTable(band);
  // The order of the tests matters: three or more bands give 5 (colour), then one bit gives 0 even
  // when there is a palette, then a palette gives 2, and the rest is 1 (grey). With two bands only
  // the first counts.
  if (GDALGetRasterCount(dataset) >= 3)
    type_ = 5;
  else if (bits && std::strcmp(bits, "1") == 0)
    type_ = 0;
  else if (table)
    type_ = 2;
  else
    type_ = 1;
  // The grey ramp serves type 1 directly and fills the values a short colour table leaves out:
  // with 16 entries, 16 to 255 stay grey.
  for (int i = 0; i < 256; ++i) palette_[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  if (table) {
    const int count = GDALGetColorEntryCount(table);
    for (int i = 0; i < count && i < 256; ++i) {
      const GDALColorEntry* entry = GDALGetColorEntry(table, i);
      palette_[i] = {uint8_t(entry->c1), uint8_t(entry->c2), uint8_t(entry->c3)};
    }
  }
  // Must come last, since it reads type_ and palette_.
  whiteIsOne_ = oneBitWhiteIsOne();
}

// A 1-bit raster with a palette whose value 0 is the brighter is read the other way round.
bool TRasterFile::oneBitWhiteIsOne() const {
  if (type_ != 0) return true;
  GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(handle(dataset_), 1));
  if (!table || GDALGetColorEntryCount(table) < 2) return true;
  auto brightness = [&](int i) { return palette_[i][0] + palette_[i][1] + palette_[i][2]; };
  // With a white entry 0 (765) and a black entry 1 (0) the answer is false. Equal brightness
  // counts as the usual order, 1 for white.
  return brightness(1) >= brightness(0);
}

int16_t TRasterFile::Compression() const {
  const char* name = GDALGetMetadataItem(handle(dataset_), "COMPRESSION", "IMAGE_STRUCTURE");
  if (!name) return 0;
  if (EQUAL(name, "PACKBITS")) return 1;
  // Both names share one code, so the codes 2 and 5 of compressionName both answer 2 here.
  if (EQUAL(name, "CCITTRLE") || EQUAL(name, "CCITTFAX3")) return 2;
  if (EQUAL(name, "CCITTFAX4")) return 3;
  if (EQUAL(name, "LZW")) return 4;
  return 0;
}

bool TRasterFile::Tiled() const {
  int blockWidth = 0, blockHeight = 0;
  GDALGetBlockSize(GDALGetRasterBand(handle(dataset_), 1), &blockWidth, &blockHeight);
  // Strips are as wide as the raster, tiles usually narrower. A raster 100 pixels wide in tiles of
  // 256 therefore counts as not tiled.
  return blockWidth < columns_ && blockHeight > 1;
}

bool TRasterFile::GetGeoTransform(TGeoTransform& transform) const {
  return GDALGetGeoTransform(handle(dataset_), transform.data()) == CE_None;
}

void TRasterFile::SetGeoTransform(const TGeoTransform& transform) {
  TGeoTransform copy = transform;
  // A failure is only noted here; the caller learns of it from Close.
  if (GDALSetGeoTransform(handle(dataset_), copy.data()) != CE_None) failed_ = true;
}

bool TRasterFile::ReadRow(int32_t row, uint8_t* buffer) {
  if (row < 0 || row >= rows_) return false;
  GDALDatasetH dataset = handle(dataset_);
  if (type_ == 5) {
    int bands[3] = {1, 2, 3};
    // A pixel step of 3 and a band step of 1 interleave the bands as R, G, B, so column 2 fills
    // bytes 6 to 8. The buffer needs 3 bytes per column; bands after the third are ignored.
    return GDALDatasetRasterIO(dataset, GF_Read, 0, row, columns_, 1, buffer, columns_, 1, GDT_Byte,
                               3, bands, 3, 0, 1) == CE_None;
  }
  std::vector<uint8_t> values(static_cast<size_t>(columns_));
  if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, row, columns_, 1, values.data(),
                   columns_, 1, GDT_Byte, 0, 0) != CE_None)
    return false;
  if (type_ == 0) {
    // The loop only sets bits, so the row has to start out cleared.
    std::memset(buffer, 0, static_cast<size_t>(RowBytes()));
    // A set bit means white, whatever value the file uses for it, with the leftmost pixel in the
    // highest bit: column 10 is mask 0x20 of byte 1.
    for (int32_t c = 0; c < columns_; ++c)
      if ((values[c] != 0) == whiteIsOne_) buffer[c / 8] |= uint8_t(0x80 >> (c % 8));
    return true;
  }
  // Grey and palette rasters both go through palette_ and come out as R, G, B.
  for (int32_t c = 0; c < columns_; ++c) std::memcpy(buffer + 3 * c, palette_[values[c]].data(), 3);
  return true;
}

bool TRasterFile::WriteRow(int32_t row, const uint8_t* buffer) {
  if (row < 0 || row >= rows_) return false;
  GDALDatasetH dataset = handle(dataset_);
  CPLErr result;
  if (type_ == 5) {
    int bands[3] = {1, 2, 3};
    result =
        GDALDatasetRasterIO(dataset, GF_Write, 0, row, columns_, 1, const_cast<uint8_t*>(buffer),
                            columns_, 1, GDT_Byte, 3, bands, 3, 0, 1);
  } else if (type_ == 0) {
    std::vector<uint8_t> values(static_cast<size_t>(columns_));
    // The reverse of ReadRow: column 10 is bit 5 of byte 1. When whiteIsOne_ is false, a set bit
    // is stored as 0, so a row read and written back keeps its values.
    for (int32_t c = 0; c < columns_; ++c)
      values[c] = ((buffer[c / 8] >> (7 - c % 8)) & 1) == (whiteIsOne_ ? 1 : 0) ? 1 : 0;
    result = GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, row, columns_, 1,
                          values.data(), columns_, 1, GDT_Byte, 0, 0);
  } else {
    // Grey and palette rasters cannot be written by rows. This refusal, like a row out of range,
    // does not mark the file as failed.
    return false;
  }
  // The mark stays set, so Close still answers false when a caller ignored the result of one row.
  if (result != CE_None) failed_ = true;
  return result == CE_None;
}

// Reads a window given in raster pixels, fractions allowed, scaled to width x height pixels of B,
// G, R; lines start lineBytes apart.
bool TRasterFile::ReadWindowBGR(double x, double y, double w, double h, int32_t width,
                                int32_t height, uint8_t* pixels, int64_t lineBytes) {
  if (width < 1 || height < 1 || w <= 0 || h <= 0) return false;
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  // Nearest neighbour takes existing values only; a mean of two palette indexes would be an
  // unrelated colour.
  extra.eResampleAlg = GRIORA_NearestNeighbour;
  // Makes the library sample from the fractional window below; with the whole-pixel window alone
  // the picture would shift by parts of a pixel.
  extra.bFloatingPointWindowValidity = TRUE;
  extra.dfXOff = x;
  extra.dfYOff = y;
  extra.dfXSize = w;
  extra.dfYSize = h;
  // The whole-pixel window must cover the fractional one, so its end is rounded up: x = 10.25 and
  // w = 3.5 end at 13.75, which gives x0 = 10 and x1 = 14. The end is then cut to the raster.
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = static_cast<int>(x + w), y1 = static_cast<int>(y + h);
  if (x1 < x + w) ++x1;
  if (y1 < y + h) ++y1;
  if (x1 > columns_) x1 = columns_;
  if (y1 > rows_) y1 = rows_;
  if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0) return false;
  // Counts source pixels, not those delivered, and does so before the read, so a failed read
  // counts too. The 64-bit factor keeps large windows from overflowing int.
  pixelsRead_ += int64_t{x1 - x0} * (y1 - y0);
  GDALDatasetH dataset = handle(dataset_);
  if (type_ == 5) {
    // Asking for the bands in reverse order makes the library deliver B, G, R without a second
    // pass.
    int bands[3] = {3, 2, 1};
    return GDALDatasetRasterIOEx(dataset, GF_Read, x0, y0, x1 - x0, y1 - y0, pixels, width, height,
                                 GDT_Byte, 3, bands, 3, lineBytes, 1, &extra) == CE_None;
  }
  std::vector<uint8_t> values(static_cast<size_t>(width) * height);
  if (GDALRasterIOEx(GDALGetRasterBand(dataset, 1), GF_Read, x0, y0, x1 - x0, y1 - y0,
                     values.data(), width, height, GDT_Byte, 1, width, &extra) != CE_None)
    return false;
  for (int32_t r = 0; r < height; ++r) {
    // Only 3 * width bytes of a line are written; padding up to lineBytes stays untouched.
    uint8_t* line = pixels + r * lineBytes;
    const uint8_t* from = values.data() + size_t(r) * width;
    for (int32_t c = 0; c < width; ++c) {
      if (type_ == 0) {
        const uint8_t v = (from[c] != 0) == whiteIsOne_ ? 255 : 0;
        line[3 * c] = line[3 * c + 1] = line[3 * c + 2] = v;
      } else {
        const auto& rgb = palette_[from[c]];
        line[3 * c] = rgb[2];
        line[3 * c + 1] = rgb[1];
        line[3 * c + 2] = rgb[0];
      }
    }
  }
  return true;
}

// Writes out what is pending and answers whether every step since opening succeeded. Later calls
// give the same answer without touching the dataset.
bool TRasterFile::Close() {
  if (!dataset_) return !failed_;
  // An older message must not count as a failure of this flush.
  CPLErrorReset();
  // Written rows may still sit in the library's cache, so an error such as a full disk may show up
  // only here or in GDALClose; that is why the error state is read after both.
  GDALFlushCache(handle(dataset_));
  if (CPLGetLastErrorType() >= CE_Failure) failed_ = true;
  GDALClose(handle(dataset_));
  if (CPLGetLastErrorType() >= CE_Failure) failed_ = true;
  // Keeps the destructor from closing the dataset a second time.
  dataset_ = nullptr;
  return !failed_;
}

} // namespace kuv
