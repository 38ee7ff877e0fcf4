// The raster output device: a drawing device whose picture, received as bitmaps in tiles, becomes
// a georeferenced raster file.
#pragma once

#include "devices/rasters/raster_elements.h"
#include "drawing/device.h"
#include "geometry/geometry_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TPageProjection;

// Writes the bitmaps it is given (DrawDevice) row by row into a work
// raster, a new file "WORK_TIF_….TIF" in the final file's folder, and on
// Close copies the rows into the final raster (RAS_FileName) with the
// requested compression and removes the work file. The area is given in
// national coordinates (RAS_X1, RAS_Y1 the origin corner, RAS_dX, RAS_dY the
// extents) and covered exactly: RAS_Width x RAS_Height pixels.
//
// Used once: properties, Reset, drawing, Close. Reset refuses a raster of no
// rows or columns before making any file; a row that cannot be written makes
// Close fail and leaves no final file.
class TTopRaster_Device : public TDevice {
  KUV_CLASS(TTopRaster_Device)
public:
  ~TTopRaster_Device() override;

  std::string GetWork_FileName() const { return FWork_FileName; }
  void SetWork_FileName(const std::string& value) { FWork_FileName = value; }
  std::string GetRAS_FileName() const { return FRAS_FileName; }
  void SetRAS_FileName(const std::string& value) { FRAS_FileName = value; }
  int32_t GetRAS_Width() const { return FRAS_Width; }
  void SetRAS_Width(int32_t value) { FRAS_Width = value; }
  int32_t GetRAS_Height() const { return FRAS_Height; }
  void SetRAS_Height(int32_t value) { FRAS_Height = value; }
  double GetRAS_X1() const { return FRAS_X1; }
  void SetRAS_X1(double value) { FRAS_X1 = value; }
  double GetRAS_Y1() const { return FRAS_Y1; }
  void SetRAS_Y1(double value) { FRAS_Y1 = value; }
  double GetRAS_dX() const { return FRAS_dX; }
  void SetRAS_dX(double value) { FRAS_dX = value; }
  double GetRAS_dY() const { return FRAS_dY; }
  void SetRAS_dY(double value) { FRAS_dY = value; }
  double GetRAS_PixelSizeX() const { return FRAS_PixelSizeX; }
  // Also RAS_Height := Round(RAS_dX / value).
  void SetRAS_PixelSizeX(double value);
  double GetRAS_PixelSizeY() const { return FRAS_PixelSizeY; }
  // Also RAS_Width := Round(RAS_dY / value).
  void SetRAS_PixelSizeY(double value);
  int32_t GetRAS_TYP() const { return FRAS_TYP; }
  void SetRAS_TYP(int32_t value) { FRAS_TYP = value; }
  int32_t GetRAS_Compress() const { return FRAS_Compress; }
  void SetRAS_Compress(int32_t value) { FRAS_Compress = value; }
  uint8_t GetMaxBlack() const { return FMaxBlack; }
  void SetMaxBlack(uint8_t value) { FMaxBlack = value; }
  bool GetMaxBlackForAll() const { return FMaxBlackForAll; }
  void SetMaxBlackForAll(bool value) { FMaxBlackForAll = value; }
  TPageProjection* GetOldProjection() const { return OldProjection.Get(); }
  void SetOldProjection(TPageProjection* value) { OldProjection = value; }

  TCanvas* GetHandle() override { return nullptr; }
  void SetVisible(bool) override {}
  void Clear() override {}
  void WriteText(const std::string&) override {}
  void WriteLnText(const std::string&) override {}
  void DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) override;
  void Reset() override;
  void Close() override;
  void Adjust() override {}
  void SetupPage(TObject* Sender) override;

  // The view whose projection and page colour the raster takes (not owned).
  TElementRef<TPageProjection> OldProjection;
  // The model area fitted onto the raster; while empty, Reset takes the
  // area of RAS_X1, RAS_Y1, RAS_dX and RAS_dY.
  TDoubleRect ModelView{};

private:
  // The type settings of a new raster (binary or 24-bit on white).
  void prepare(IRaster* server) const;
  int64_t rowBytes() const;
  // Rows of the work raster moved at once: as many as fill a few megabytes.
  int32_t chunkRows() const;
  // The bitmap's pixels from column first to end into a row of the raster.
  void convertRow(const uint8_t* bgr, int32_t X, int32_t first, int32_t end, uint8_t* row) const;
  void removeWorkFiles();

  std::string FWork_FileName;
  std::string FRAS_FileName;
  int32_t FRAS_Width = 0, FRAS_Height = 0;
  double FRAS_X1 = 0, FRAS_Y1 = 0, FRAS_dX = 0, FRAS_dY = 0;
  double FRAS_PixelSizeX = 0, FRAS_PixelSizeY = 0;
  int32_t FRAS_TYP = 0, FRAS_Compress = 0;
  uint8_t FMaxBlack = 0;
  bool FMaxBlackForAll = false;

  std::unique_ptr<TRaster> FWork;
  ITopRaster* FRows = nullptr;
  std::vector<uint8_t> FRows_Buffer;
  bool FFailed = false;
};

void RegisterRasterDeviceClasses();

} // namespace kuv
