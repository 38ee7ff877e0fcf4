// Picture-file and raster elements, and the raster server interface through which rasters open
// their files.
#pragma once

#include "geometry/rect_entity.h"

#include <cstdint>
#include <string>

namespace kuv {

class IViewEntry;

// The raster server: opens a raster file and answers its properties.
// Failing calls raise ENelpa.
class IRaster {
public:
  virtual ~IRaster() = default;
  // Non-zero while a file is open.
  virtual int32_t IsOpen() = 0;
  virtual void PutFileName(const std::string& fileName) = 0;
  virtual int32_t GetColumns() = 0;
  virtual int32_t GetRows() = 0;
  // 0 binary, 1 8-bit grey, 2 8-bit colour, 3 4-bit grey, 4 4-bit colour, 5 24-bit colour.
  virtual int16_t GetRasterType() = 0;
  virtual int16_t GetCompression() = 0;
  virtual double GetOriginX() = 0;
  virtual double GetOriginY() = 0;
  virtual double GetExtentX() = 0;
  virtual double GetExtentY() = 0;
  virtual int32_t GetRCS() = 0;
  virtual void PutRCS(int32_t value) = 0;
  virtual bool GetTiled() = 0;
  virtual int32_t GetFileSize() = 0;
  virtual double GetVertRes() = 0;
  virtual double GetHorizRes() = 0;
  virtual void OpenRaster(const std::string& fileName, int32_t a, int32_t b) = 0;
  virtual void CloseRaster(int32_t value) = 0;
};

// Makes raster server objects and their view entries; the caller owns
// them. Nothing is installed by the program yet: without a factory a
// raster fails to warm up (Error 1).
class TRasterServerFactory {
public:
  virtual ~TRasterServerFactory() = default;
  virtual IRaster* CreateRaster() = 0;
  virtual IViewEntry* CreateViewEntry() = 0;
};

// Not owned; nil removes it.
void SetRasterServerFactory(TRasterServerFactory* factory);

// A rectangle entity showing an image file.
class TGraphicFileElement : public TRectEntity {
  KUV_CLASS(TGraphicFileElement)
public:
  virtual std::string GetFileName();
  // The folder of FileName, ending in a backslash.
  virtual std::string GetPath();
  virtual void SetFileName(const std::string& value);
  // The value (with a backslash appended unless present) followed by the
  // file-name part of FileName, stored directly.
  virtual void SetPath(const std::string& value);

protected:
  std::string FFileName;
};

// A picture file.
class TBMPFileElement : public TGraphicFileElement {
  KUV_CLASS(TBMPFileElement)
};

// A raster file shown in the map. It is cold (no server object), warm
// (server object and view entry) or active (file open, extent set); it owns
// its server object and view entry. Activation does nothing while the
// option RASTER is off. Failures are reported through Error and ErrorText
// only, and Error sticks until a script writes 0 to it.
class TRaster : public TGraphicFileElement {
  KUV_CLASS(TRaster)
public:
  ~TRaster() override;

  void SetFileName(const std::string& value) override;

  bool GetActive() const { return FActive; }
  void SetActive(bool value);
  bool GetWarmUp() const { return FSrvRas != nullptr; }
  void SetWarmUp(bool value);
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  int32_t GetRCS();
  void SetRCS(int32_t value);
  int32_t GetFileSize();
  int16_t GetRasTyp();
  int16_t GetCompres();
  bool GetTiled();
  int32_t GetPixelWidth();
  int32_t GetPixelHeight();
  double GetVertRes();
  double GetHorizRes();
  bool GetGeoRaster();
  int32_t GetHorizDPI() const { return FHorizDPI; }
  void SetHorizDPI(int32_t value);
  int32_t GetVertDPI() const { return FVertDPI; }
  void SetVertDPI(int32_t value);
  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }
  std::string GetErrorText() const;
  bool GetInvert() const { return FInvert; }
  void SetInvert(bool value) { FInvert = value; }

  // The view entry while warm (owned), else nil.
  IViewEntry* GetViewEntry() const { return FViewEntry; }

private:
  void release();

  int32_t FColor = 0;
  IRaster* FSrvRas = nullptr;
  IViewEntry* FViewEntry = nullptr;
  int32_t FHorizDPI = 0;
  int32_t FVertDPI = 0;
  int32_t FError = 0;
  bool FActive = false;
  bool FInvert = false;
};

void RegisterRasterElementClasses();

} // namespace kuv
