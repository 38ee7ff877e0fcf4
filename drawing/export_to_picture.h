// Export to picture: the script tools that draw what a universal renderer shows into a picture
// file or a georeferenced raster file.
#pragma once

#include "geometry/geometry_types.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBitmapDevice;
class TDevice;
class TUniversalInterpret;

// The settings both export tools share (a part of each tool, not an
// element): the area, the file, and the renderer they draw with, which
// they name but do not own and give its device back afterwards.
class TExportSettings {
public:
  bool GetByModel() const { return FByModel; }
  void SetByModel(bool value) { FByModel = value; }
  bool GetByDevice() const { return !FByModel; }
  void SetByDevice(bool value) { FByModel = !value; }
  bool GetExactSize() const { return FExactSize; }
  void SetExactSize(bool value) { FExactSize = value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  // Stored only.
  TBitmapDevice* GetDevice() const { return FDevice.Get(); }
  void SetDevice(TBitmapDevice* value);
  TUniversalInterpret* GetInterpret() const { return FInterpret.Get(); }
  void SetInterpret(TUniversalInterpret* value);

protected:
  bool FExactSize = false;
  bool FByModel = false;
  std::string FFileName;
  TElementRef<TBitmapDevice> FDevice;
  TElementRef<TUniversalInterpret> FInterpret;
};

// Draws the renderer's model into a 24-bit bitmap of BMWidth x BMHeight
// pixels and saves it as JPEG, PNG (page-coloured pixels transparent) or
// BMP. The model rectangle is fitted to the picture, not stretched. A
// renderer without a device draws by model on a white page at symbol scale
// 5000; by device it has nothing to export and reports "Err BMP: ...".
class TExportToBitmap : public TTool, public TExportSettings {
  KUV_CLASS(TExportToBitmap)
public:
  void DoIt() override;

  int32_t GetCompressionQuality() const { return FCompressionQuality; }
  void SetCompressionQuality(int32_t value) { FCompressionQuality = value; }
  const std::string& GetBMFormat() const { return FBMFormat; }
  void SetBMFormat(const std::string& value) { FBMFormat = value; }
  int32_t GetBMWidth() const { return FBMWidth; }
  void SetBMWidth(int32_t value) { FBMWidth = value; }
  int32_t GetBMHeight() const { return FBMHeight; }
  void SetBMHeight(int32_t value) { FBMHeight = value; }

private:
  int32_t FCompressionQuality = 0;
  std::string FBMFormat;
  int32_t FBMWidth = 0;
  int32_t FBMHeight = 0;
};

// Draws the renderer's model, in tiles, into a georeferenced raster file
// through the raster output device "TTopRaster_Device". That device lives in
// a library above this one and is not in the class registry: the library
// hands its maker to SetRasterOutputDeviceMaker. Without a maker the tool
// reports "Err BMP: ..." and writes nothing.
class TRasTest : public TTool, public TExportSettings {
  KUV_CLASS(TRasTest)
public:
  void DoIt() override;

  int32_t GetAlign() const { return FAlign; }
  void SetAlign(int32_t value) { FAlign = value; }
  int32_t GetRows() const { return FRows; }
  void SetRows(int32_t value) { FRows = value; }
  double GetPixelSizeH() const { return FPixelSizeH; }
  void SetPixelSizeH(double value) { FPixelSizeH = value; }
  double GetPixelSizeV() const { return FPixelSizeV; }
  void SetPixelSizeV(double value) { FPixelSizeV = value; }
  double GetMaxSize() const { return FMaxSize; }
  void SetMaxSize(double value) { FMaxSize = value; }
  bool GetUseMaxSize() const { return FUseMaxSize; }
  void SetUseMaxSize(bool value) { FUseMaxSize = value; }
  int32_t GetRastyp() const { return FRastyp; }
  void SetRastyp(int32_t value) { FRastyp = value; }
  int32_t GetCompress() const { return FCompress; }
  void SetCompress(int32_t value) { FCompress = value; }
  uint8_t GetMaxBlack() const { return FMaxBlack; }
  void SetMaxBlack(uint8_t value) { FMaxBlack = value; }
  bool GetMaxBlackForAll() const { return FMaxBlackForAll; }
  void SetMaxBlackForAll(bool value) { FMaxBlackForAll = value; }

private:
  int32_t FAlign = 0;
  int32_t FRows = 0;
  double FPixelSizeH = 0;
  double FPixelSizeV = 0;
  double FMaxSize = 0;
  bool FUseMaxSize = false;
  int32_t FRastyp = 0;
  int32_t FCompress = 0;
  uint8_t FMaxBlack = 0;
  bool FMaxBlackForAll = false;
};

// Makes a new raster output device (owned by the caller), whose published
// properties the raster export sets by name.
using TRasterOutputDeviceMaker = TDevice* (*)();
void SetRasterOutputDeviceMaker(TRasterOutputDeviceMaker maker);

void RegisterExportToPictureClasses();

} // namespace kuv
