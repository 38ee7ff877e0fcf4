// A raster server over a raster held in memory, for the tests of rasters and their renderer.
#pragma once

#include "devices/rasters/raster_elements.h"
#include "platform/exceptions.h"
#include "platform/graphic_objects.h"
#include "symbology/raster_engine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kuv::test {

// The raster: columns x rows pixels, row 0 at the top; the georeference as
// the server reports it.
struct TMemoryRaster {
  int32_t columns = 0;
  int32_t rows = 0;
  int16_t type = 5; // 0 one bit, 5 24-bit colour
  double originX = 0, originY = 0, extentX = 0, extentY = 0;
  double horizRes = 1, vertRes = 1;
  bool failOpen = false;
  // Where a georeferenced raster's pixels lie in the model: the upper-left
  // corner of pixel (0, 0) and the pixel size (used by the test engine).
  bool modelPlaced = false;
  double modelMinX = 0, modelMaxY = 0, modelCell = 1;
  std::function<TColor(int32_t column, int32_t row)> pixel;
  // What the servers did.
  int32_t opened = 0;
  int32_t closed = 0;
};

class TMemoryRasterServer : public IRaster {
public:
  explicit TMemoryRasterServer(TMemoryRaster* raster) : raster_(raster) {}
  TMemoryRaster* Raster() const { return raster_; }

  int32_t IsOpen() override { return open_ ? 1 : 0; }
  void PutFileName(const std::string& fileName) override { fileName_ = fileName; }
  int32_t GetColumns() override { return raster_->columns; }
  int32_t GetRows() override { return raster_->rows; }
  int16_t GetRasterType() override { return raster_->type; }
  int16_t GetCompression() override { return 0; }
  double GetOriginX() override { return raster_->originX; }
  double GetOriginY() override { return raster_->originY; }
  double GetExtentX() override { return raster_->extentX; }
  double GetExtentY() override { return raster_->extentY; }
  int32_t GetRCS() override { return rcs_; }
  void PutRCS(int32_t value) override { rcs_ = value; }
  bool GetTiled() override { return false; }
  int32_t GetFileSize() override { return raster_->columns * raster_->rows; }
  double GetVertRes() override { return raster_->vertRes; }
  double GetHorizRes() override { return raster_->horizRes; }
  void OpenRaster(const std::string&, int32_t, int32_t) override {
    if (raster_->failOpen) throw ENelpa("cannot open");
    open_ = true;
    ++raster_->opened;
  }
  void CloseRaster(int32_t) override {
    open_ = false;
    ++raster_->closed;
  }
  // A raster held in memory is never created or written.
  void PutColumns(int32_t) override {}
  void PutRows(int32_t) override {}
  void PutBitsPerPixel(int16_t) override {}
  void PutRasterType(int16_t) override {}
  void PutCompression(int16_t) override {}
  void PutBackground(int32_t) override {}
  void PutOriginX(double) override {}
  void PutOriginY(double) override {}
  void PutExtentX(double) override {}
  void PutExtentY(double) override {}
  void CreateRaster(const std::string&, int32_t, int32_t) override {
    throw ENelpa("memory rasters are not created");
  }
  void CopyFrom(IRaster*, int32_t, int32_t, int32_t, int32_t) override {
    throw ENelpa("memory rasters are not written");
  }

private:
  TMemoryRaster* raster_;
  std::string fileName_;
  bool open_ = false;
  int32_t rcs_ = 0;
};

// Keeps the properties it is given.
class TMemoryViewEntry : public IViewEntry {
public:
  void SetIntegerProperty(int32_t dispId, int64_t value) override { integers[dispId] = value; }
  void SetObjectProperty(int32_t dispId, void* object) override { objects[dispId] = object; }
  TMemoryRasterServer* Server() const {
    auto found = objects.find(20);
    return found == objects.end() ? nullptr : static_cast<TMemoryRasterServer*>(found->second);
  }
  std::map<int32_t, int64_t> integers;
  std::map<int32_t, void*> objects;
};

// Serves the one raster given; with `fail` set nothing can be made.
class TMemoryServerFactory : public TRasterServerFactory {
public:
  explicit TMemoryServerFactory(TMemoryRaster* raster) : raster_(raster) {}
  IRaster* CreateRaster() override {
    if (fail) throw ENelpa("no server");
    return new TMemoryRasterServer(raster_);
  }
  IViewEntry* CreateViewEntry() override { return new TMemoryViewEntry; }
  bool fail = false;

private:
  TMemoryRaster* raster_;
};

} // namespace kuv::test
