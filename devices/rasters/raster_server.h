// The program's raster server over raster files, its view entries and the raster engine that
// renders them for the raster renderer.
#pragma once

#include "devices/rasters/raster_elements.h"
#include "symbology/raster_engine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TRasterFile;

// A raster file opened or created through the platform's raster files. The
// georeference it reports is the file's corner extent (GeoTIFF tags or a
// world file); a raster without one reports the origin (0, 0) and pixels of
// 1. Files with the extensions RAS and RAK are not opened. A work raster
// (CreateRaster with the flag 1) is a file of plain rows, without
// georeference, only for this server's rows; a final one (flag 0) a GeoTIFF.
class TFileRaster : public IRaster, public ITopRaster {
public:
  TFileRaster();
  ~TFileRaster() override;

  int32_t IsOpen() override;
  void PutFileName(const std::string& fileName) override { FFileName = fileName; }
  int32_t GetColumns() override { return FColumns; }
  int32_t GetRows() override { return FRows; }
  int16_t GetRasterType() override { return FRasterType; }
  int16_t GetCompression() override;
  double GetOriginX() override { return FOriginX; }
  double GetOriginY() override { return FOriginY; }
  double GetExtentX() override { return FExtentX; }
  double GetExtentY() override { return FExtentY; }
  int32_t GetRCS() override { return FRCS; }
  void PutRCS(int32_t value) override { FRCS = value; }
  bool GetTiled() override;
  int32_t GetFileSize() override;
  double GetVertRes() override { return FVertRes; }
  double GetHorizRes() override { return FHorizRes; }
  void OpenRaster(const std::string& fileName, int32_t a, int32_t b) override;
  void CloseRaster(int32_t value) override;
  void PutColumns(int32_t value) override { FColumns = value; }
  void PutRows(int32_t value) override { FRows = value; }
  void PutBitsPerPixel(int16_t value) override { FBitsPerPixel = value; }
  void PutRasterType(int16_t value) override { FRasterType = value; }
  void PutCompression(int16_t value) override { FCompression = value; }
  void PutBackground(int32_t value) override { FBackground = value; }
  void PutOriginX(double value) override { FOriginX = value; }
  void PutOriginY(double value) override { FOriginY = value; }
  void PutExtentX(double value) override { FExtentX = value; }
  void PutExtentY(double value) override { FExtentY = value; }
  void CreateRaster(const std::string& fileName, int32_t a, int32_t flag) override;
  void CopyFrom(IRaster* source, int32_t x, int32_t y, int32_t columns, int32_t rows) override;
  bool GetOriginAtPixelCentre() override { return false; }

  void ReadRows(int32_t row, int32_t count, uint8_t* buffer, int32_t& done) override;
  void WriteRows(int32_t row, int32_t count, const uint8_t* buffer, int32_t& done) override;

  // The open file (nil while none is open).
  TRasterFile* File() const { return FFile.get(); }
  // The raster's place in the model (model X = −national Y, model Y =
  // −national X): its left and top edges and its pixel sizes; a raster
  // without georeference lies in pixel units from (0, 0) upwards.
  bool Georeferenced() const;
  double ModelLeft() const;
  double ModelTop() const;
  double PixelWidth() const;
  double PixelHeight() const;

private:
  int64_t rowBytes() const;

  std::unique_ptr<TRasterFile> FFile;
  // Whole blocks of the work raster, however many calls the system takes.
  bool readWork(uint8_t* buffer, int64_t size, int64_t offset) const;
  bool writeWork(const uint8_t* buffer, int64_t size, int64_t offset) const;

  int FWorkFile = -1; // the descriptor of an open work raster
  std::string FFileName;
  std::string FOpenName;
  bool FCreated = false;
  std::vector<bool> FWritten;
  int32_t FColumns = 0, FRows = 0;
  int16_t FBitsPerPixel = 24, FRasterType = 5, FCompression = 0;
  int32_t FBackground = 0xFFFFFF;
  double FOriginX = 0, FOriginY = 0, FExtentX = 0, FExtentY = 0;
  double FVertRes = 0, FHorizRes = 0;
  int32_t FRCS = 0;
};

// A view entry: keeps its integer properties; the object property 20 is the
// raster server object shown.
class TRasterViewEntry : public IViewEntry {
public:
  void SetIntegerProperty(int32_t dispId, int64_t value) override { FIntegers[dispId] = value; }
  void SetObjectProperty(int32_t dispId, void* object) override;
  IRaster* Raster() const { return FRaster; }

private:
  std::map<int32_t, int64_t> FIntegers;
  IRaster* FRaster = nullptr;
};

// The view transform: a view window from its lower-left corner (X, Y), fitted
// to the target bitmap with square pixels (the larger of the two scales).
class TRasterViewTransform : public IViewTrfObj {
public:
  void ResetView(int32_t value) override;
  void SetViewWindow(double Y, double X, double H, double W, int32_t view, int32_t width,
                     int32_t height, int32_t a, int32_t b, TCanvas* dc, int16_t flag) override;
  double GetViewHeight() override { return FScale * FHeight; }
  double GetViewWidth() override { return FScale * FWidth; }
  double GetViewBottom() override { return FY; }
  // The centre of the bitmap pixel.
  void PixelToModel(int32_t column, int32_t row, double& y, double& x) override;

  double X() const { return FX; }
  double Top() const { return FY + FScale * FHeight; }
  double Scale() const { return FScale; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

private:
  double FX = 0, FY = 0, FScale = 0;
  int32_t FWidth = 0, FHeight = 0;
};

// The raster store: renders the entry attached to a view, by nearest pixel,
// into the pixels of the bitmap that the raster covers; the others keep
// their colours. A 1-bit raster is drawn black and white.
class TRasterStore : public IRasStore {
public:
  void RegisterStoreView(int32_t view, int32_t code, const TRasStoreCallback callbacks[6],
                         IViewTrfObj* transform) override;
  void AttachEntry(int32_t view, IViewEntry* entry) override;
  void DetachEntry(int32_t view, IViewEntry* entry) override;
  void GetEntryGeometry(int32_t view, double& rowOrigin, double& columnOrigin, double& height,
                        double& width) override;
  void DrawView(int32_t view, int32_t a, TCanvas* dc, TBitmap* bitmap, int16_t b) override;

private:
  struct TView {
    TRasterViewTransform* transform = nullptr;
    TRasterViewEntry* entry = nullptr;
  };
  TView& view(int32_t number);
  std::map<int32_t, TView> FViews;
};

// The raster server factory and the raster engine of the program.
TRasterServerFactory* FileRasterServerFactory();
TRasterEngine* FileRasterEngine();

} // namespace kuv
