// The raster output device.
#include "devices/rasters/raster_device.h"

#include "drawing/export_to_picture.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kuv {

namespace {

bool removeIfExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::remove(ResolvePath(name), error);
}

// A new, empty file "WORK_TIF_<n>.TIF" in the folder, made here and nowhere
// else, so that no file of a user is taken.
std::string newWorkFile(const std::string& folder) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name =
        folder + "WORK_TIF_" + std::to_string(::getpid()) + "_" + std::to_string(attempt) + ".TIF";
    // O_EXCL makes the check and the creation one step: a name already taken gives EEXIST and the
    // next number is tried. Another error, such as a folder without write access, ends the search
    // at once.
    const int fd = ::open(ResolvePath(name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  throw ENelpa("No work raster can be made in " + folder);
}

} // namespace

KUV_IMPLEMENT_CLASS(TTopRaster_Device, TDevice, "Device") {
  using T = TTopRaster_Device;
  b.String<&T::GetWork_FileName, &T::SetWork_FileName>("Work_FileName");
  b.String<&T::GetRAS_FileName, &T::SetRAS_FileName>("RAS_FileName");
  b.Integer<&T::GetRAS_Width, &T::SetRAS_Width>("RAS_Width");
  b.Integer<&T::GetRAS_Height, &T::SetRAS_Height>("RAS_Height");
  b.Float<&T::GetRAS_X1, &T::SetRAS_X1>("RAS_X1");
  b.Float<&T::GetRAS_Y1, &T::SetRAS_Y1>("RAS_Y1");
  b.Float<&T::GetRAS_dX, &T::SetRAS_dX>("RAS_dX");
  b.Float<&T::GetRAS_dY, &T::SetRAS_dY>("RAS_dY");
  b.Float<&T::GetRAS_PixelSizeX, &T::SetRAS_PixelSizeX>("RAS_PixelSizeX");
  b.Float<&T::GetRAS_PixelSizeY, &T::SetRAS_PixelSizeY>("RAS_PixelSizeY");
  b.Integer<&T::GetRAS_TYP, &T::SetRAS_TYP>("RAS_TYP");
  b.Integer<&T::GetRAS_Compress, &T::SetRAS_Compress>("RAS_Compress");
  b.Integer<&T::GetMaxBlack, &T::SetMaxBlack>("MaxBlack", TOrdType::otUByte);
  b.Boolean<&T::GetMaxBlackForAll, &T::SetMaxBlackForAll>("MaxBlackForAll");
  b.Object<TPageProjection, &T::GetOldProjection, &T::SetOldProjection>("OldProjection");
}

TTopRaster_Device::~TTopRaster_Device() {
  // Only an open device deletes: Work_FileName can also be set from outside, and a device that was
  // not Reset must leave such a file alone.
  const bool open = FWork != nullptr;
  FWork.reset();
  if (open) removeWorkFiles();
}

// X runs down the raster, so its pixel size gives the number of rows. RAS_dX must be set before:
// 500 at a size of 0.5 gives 1000 rows. A size of 0 gives no rows, which Reset refuses.
void TTopRaster_Device::SetRAS_PixelSizeX(double value) {
  FRAS_PixelSizeX = value;
  FRAS_Height = value != 0 ? static_cast<int32_t>(std::lround(FRAS_dX / value)) : 0;
}

void TTopRaster_Device::SetRAS_PixelSizeY(double value) {
  FRAS_PixelSizeY = value;
  FRAS_Width = value != 0 ? static_cast<int32_t>(std::lround(FRAS_dY / value)) : 0;
}

// Binary rows are packed eight pixels to a byte and rounded up: a width of 10 takes 2 bytes,
// against 30 at 24 bits.
int64_t TTopRaster_Device::rowBytes() const {
  return FRAS_TYP == 0 ? (int64_t{FRAS_Width} + 7) / 8 : int64_t{FRAS_Width} * 3;
}

// Shared by Reset and Close, so that both rasters have the same row layout and Close can copy the
// bytes unchanged.
void TTopRaster_Device::prepare(IRaster* server) const {
  server->PutRows(FRAS_Height);
  server->PutColumns(FRAS_Width);
  server->PutBitsPerPixel(FRAS_TYP == 0 ? 1 : 24);
  server->PutRasterType(FRAS_TYP == 0 ? 0 : 5);
  server->PutBackground(FRAS_TYP == 0 ? 0 : 0xFFFFFF);
}

void TTopRaster_Device::Reset() {
  if (FRAS_Width <= 0 || FRAS_Height <= 0)
    throw ENelpa("Raster " + FRAS_FileName + " of " + std::to_string(FRAS_Width) + " x " +
                 std::to_string(FRAS_Height) + " pixels");
  if (FWork) throw ENelpa("The raster device is already open");
  // The model's axes are the national ones swapped and negated. With RAS_X1 1100000, RAS_Y1
  // 700000, RAS_dX 500 and RAS_dY 1000 the area is x from -701000 to -700000 and y from -1100500
  // to -1100000.
  if (ModelView.MinX == 0 && ModelView.MaxX == 0 && ModelView.MinY == 0 && ModelView.MaxY == 0)
    ModelView = {-FRAS_Y1 - FRAS_dY, -FRAS_X1 - FRAS_dX, -FRAS_Y1, -FRAS_X1};
  FFailed = false;
  FWork_FileName = newWorkFile(IncludePathDelimiter(ExtractFilePath(FRAS_FileName)));
  FWork = std::make_unique<TRaster>();
  FWork->SetWarmUp(true);
  IRaster* server = FWork->GetServer();
  if (!server) {
    FWork.reset();
    removeWorkFiles();
    throw ENelpa("RASLIB error");
  }
  try {
    prepare(server);
    server->PutCompression(0);
    server->CreateRaster(FWork_FileName, 2, 1);
    server->PutOriginX(FRAS_X1);
    server->PutOriginY(FRAS_Y1);
    server->PutExtentX(FRAS_dX);
    server->PutExtentY(FRAS_dY);
    FRows = TopRasterOf(server);
    if (!FRows) throw ENelpa("The raster server has no rows");
  } catch (...) {
    // The raster object goes first, so that it has let go of the work file before the file is
    // deleted.
    FWork.reset();
    removeWorkFiles();
    throw;
  }
  // Sized once for a whole chunk. DrawDevice and Close work out the chunk again, so width, height
  // and type must not change between Reset and Close.
  FRows_Buffer.assign(static_cast<size_t>(rowBytes() * chunkRows()), 0);
  SetupPage(this);
}

void TTopRaster_Device::SetupPage(TObject*) {
  if (!FPage || !FProjection) return;
  FPage->SetRect(0, 0, FRAS_Width, FRAS_Height);
  FPage->SetClipRegion({0, 0, FRAS_Width, FRAS_Height});
  // The view's page colour; white without a view, as the picture export has it.
  TPageProjection* old = OldProjection.Get();
  T_Page* oldPage = old ? old->GetPage() : nullptr;
  FPage->SetColor(oldPage ? oldPage->GetColor() : clWhite);
  FPage->SetResolution(FRAS_dY != 0 ? FRAS_Width / FRAS_dY : 0,
                       FRAS_dX != 0 ? FRAS_Height / FRAS_dX : 0);
  FProjection->ChangeProjectionByRect(ModelView, FPage);
}

int32_t TTopRaster_Device::chunkRows() const {
  // A 24-bit row of 5000 pixels is 15000 bytes, so 4194304 / 15000 gives 279 rows. The inner max
  // calls prevent a division by zero and keep the upper bound of clamp from falling below the
  // lower one.
  constexpr int64_t kChunkBytes = 4 << 20;
  return static_cast<int32_t>(std::clamp<int64_t>(kChunkBytes / std::max<int64_t>(rowBytes(), 1), 1,
                                                  std::max(FRAS_Height, 1)));
}

void TTopRaster_Device::convertRow(const uint8_t* line, int32_t X, int32_t first, int32_t end,
                                   uint8_t* row) const {
  if (FRAS_TYP != 0) {
    // The line starts at raster column X, so with X = -20 the first 20 pixels are skipped. The
    // bitmap holds blue first, the raster red first, hence the swap below.
    const uint8_t* bgr = line + 3 * int64_t{first - X};
    uint8_t* out = row + 3 * int64_t{first};
    for (int32_t c = first; c < end; ++c, bgr += 3, out += 3) {
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
    return;
  }
  const uint8_t limit = FMaxBlack;
  for (int32_t c = first; c < end; ++c) {
    const uint8_t* bgr = line + 3 * int64_t{c - X};
    // With MaxBlackForAll all three channels must be below the limit, without it one is enough: at
    // a limit of 128 the pixel 200, 100, 200 is dark only without it. A limit of 0 makes no pixel
    // dark.
    const bool dark = FMaxBlackForAll ? bgr[0] < limit && bgr[1] < limit && bgr[2] < limit
                                      : bgr[0] < limit || bgr[1] < limit || bgr[2] < limit;
    uint8_t& byte = row[c / 8];
    if (c % 8 == 0) byte = 0xFF;
    // The leftmost pixel is the highest bit, and dark clears it: column 10 is bit 0x20 of byte 1.
    const uint8_t bit = uint8_t(0x80 >> (c % 8));
    byte = dark ? uint8_t(byte & ~bit) : uint8_t(byte | bit);
  }
}

void TTopRaster_Device::DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) {
  auto* bitmap = dynamic_cast<TBitmap*>(Graphic);
  // Other graphics, and drawing before Reset or after Close, are ignored without an error.
  // convertRow reads three bytes a pixel, so the bitmap has to be 24-bit.
  if (!bitmap || !FRows) return;
  const int32_t first = std::max(X, 0);
  const int32_t end =
      static_cast<int32_t>(std::min<int64_t>(int64_t{X} + bitmap->Width(), FRAS_Width));
  if (end <= first) return;
  const int32_t top = std::max(Y, 0);
  const int32_t bottom =
      static_cast<int32_t>(std::min<int64_t>(int64_t{Y} + bitmap->Height(), FRAS_Height));
  // The pixels of the row that the bitmap does not cover keep their values.
  const bool partial = first > 0 || end < FRAS_Width;
  const int64_t bytes = rowBytes();
  const int32_t chunk = chunkRows();
  for (int32_t row = top; row < bottom; row += chunk) {
    const int32_t n = std::min(chunk, bottom - row);
    uint8_t* rows = FRows_Buffer.data();
    int32_t done = 0;
    // WriteRows takes whole rows, so rows covered only in part are read first and the bitmap's
    // columns are put over them.
    if (partial) {
      FRows->ReadRows(row, n, rows, done);
      // Drawing goes on after a failed row; the flag later makes Close throw and remove the final
      // file.
      if (done != n) FFailed = true;
    }
    for (int32_t i = 0; i < n; ++i)
      convertRow(bitmap->ScanLine(row + i - Y), X, first, end, rows + i * bytes);
    FRows->WriteRows(row, n, rows, done);
    if (done != n) FFailed = true;
  }
}

void TTopRaster_Device::Close() {
  if (!FWork) return;
  bool failed = FFailed;
  std::string error;
  try {
    auto final = std::make_unique<TRaster>();
    final->SetWarmUp(true);
    IRaster* server = final->GetServer();
    if (!server) throw ENelpa("RASLIB error");
    prepare(server);
    server->PutCompression(static_cast<int16_t>(FRAS_Compress));
    server->CreateRaster(FRAS_FileName, 2, 0);
    server->PutOriginX(FRAS_X1);
    server->PutOriginY(FRAS_Y1);
    server->PutExtentX(FRAS_dX);
    server->PutExtentY(FRAS_dY);
    ITopRaster* rows = TopRasterOf(server);
    const int64_t bytes = rowBytes();
    const int32_t chunk = chunkRows();
    for (int32_t r = 0; r < FRAS_Height && rows && !failed; r += chunk) {
      const int32_t n = std::min(chunk, FRAS_Height - r);
      int32_t done = 0;
      FRows->ReadRows(r, n, FRows_Buffer.data(), done);
      if (done != n) failed = true;
      for (int32_t i = 0; i < n && !failed; ++i) {
        rows->WriteRows(r + i, 1, FRows_Buffer.data() + i * bytes, done);
        if (done != 1) failed = true;
        ProcessMessages();
      }
    }
    server->CloseRaster(0);
  } catch (const std::exception& e) {
    // Kept instead of rethrown, so that the work raster is closed and deleted first; the text
    // joins the message thrown at the end.
    failed = true;
    error = e.what();
  }
  // FRows came from the server of FWork and must not outlive it; while it is null, DrawDevice does
  // nothing.
  FRows = nullptr;
  FWork.reset();
  removeWorkFiles();
  if (failed) {
    removeIfExists(FRAS_FileName);
    throw ENelpa("Raster " + FRAS_FileName + " not written" + (error.empty() ? "" : ": " + error));
  }
}

void TTopRaster_Device::removeWorkFiles() {
  if (FWork_FileName.empty()) return;
  removeIfExists(FWork_FileName);
  // Companion files that share the work raster's name go too; one that was never made is no error.
  removeIfExists(ChangeFileExt(FWork_FileName, ".TFW"));
  removeIfExists(ChangeFileExt(FWork_FileName, ".TFE"));
}

void RegisterRasterDeviceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Not in the class registry: the raster export, below this library, makes
  // it through the maker handed over here.
  SetRasterOutputDeviceMaker([]() -> TDevice* { return new TTopRaster_Device; });
}

} // namespace kuv
