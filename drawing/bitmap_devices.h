// Bitmap, image and tile devices, and the memory-status element.
#pragma once

#include "drawing/canvas_device.h"
#include "platform/memory_status.h"

#include <cstdint>
#include <vector>

namespace kuv {

class TBitmap;

// A canvas device on a bitmap. With KillBitmap the device owns the bitmap
// and frees it when it is replaced or when the device goes; without it the
// bitmap's owner keeps it alive while the device draws.
class TBitmapDevice : public TCanvasDevice {
  KUV_CLASS(TBitmapDevice)
public:
  ~TBitmapDevice() override;
  TBitmap* GetBitmap() const { return FBitmap; }
  // Frees the bitmap held (with KillBitmap), holds the new one and draws on
  // its canvas (which sets up the page); nil leaves the device without one.
  void SetBitmap(TBitmap* value);
  bool GetKillBitmap() const { return FKillBitmap; }
  void SetKillBitmap(bool value) { FKillBitmap = value; }

protected:
  TBitmap* FBitmap = nullptr;
  bool FKillBitmap = false;
};

// A bitmap device whose pass ends by telling its owners to repaint.
class TImageCanvasDevice : public TBitmapDevice {
  KUV_CLASS(TImageCanvasDevice)
public:
  void Reset() override;
  // Processes pending messages once, then posts message 52 (RePaint) to every owner.
  void Close() override;
};

// The memory budget of a tile pass in bytes: "MEMORY_TILE" of the system
// register's "RASTER" list (20,000,000 when missing or 0), lowered to the
// available memory; below 2,000,000 it becomes 2,000,000 when the page file
// has room, otherwise message 8 is posted from poster and 0 (no limit) is
// answered.
int64_t TileMemoryBudget(TElement* poster);

// A bitmap device that draws a real device's page in tiles and copies each
// finished tile onto it. A pass: write Device; then until LastTile: Reset,
// draw, Close, NextTile. The real device is not owned (a freed one ends the
// pass). This base splits the page into horizontal bands; the system uses
// the transparent tile device below.
class TTileDevice : public TBitmapDevice {
  KUV_CLASS(TTileDevice)
public:
  TDevice* GetDevice() const { return FDevice.Get(); }
  virtual void SetDevice(TDevice* value);
  virtual void ReFreshDevice();
  virtual void NextTile();
  bool GetLastTile() const { return FLastTile; }
  int32_t GetTilesCount() const { return FTilesCount; }
  int32_t GetTile() const { return FTile; }
  int32_t GetDeviceX() const { return FDeviceX; }
  int32_t GetDeviceY() const { return FDeviceY; }

  void TransparencyBegin(int32_t Value) override;
  void TransparencyEnd() override;
  void Reset() override;
  void Close() override;

protected:
  // The real device's clip region in tile pixels, so that every tile clips
  // a shape where the real device would.
  TRect ShapeClipRect() const override;
  // Puts the tile's page on the real device's pixel grid at the offset.
  void placeTile(const TDoubleCoord& centre);

  THeldRef<TDevice> FDevice;
  bool FLastTile = true;
  int32_t FTilesCount = 0;
  int32_t FTile = 0;
  int32_t FDeviceY = 0;
  int32_t FDeviceX = 0;

private:
  int32_t FBandHeight = 0;
};

// One entry of the tile table.
struct TileRecord {
  int32_t TileX = 0; // width and height in pixels, shortened at the right and bottom
  int32_t TileY = 0;
  int32_t DeviceX = 0; // the tile's top-left on the real device's page
  int32_t DeviceY = 0;
  double X = 0; // the model point at the tile's page centre
  double Y = 0;
};

// The tile device the system uses: tiles as square as the memory allows,
// optionally limited to a frame, and layers drawn with a transparency mixed
// into the tile. It owns its second bitmap (BitmapT) and the tile table.
class TTransparentTileDevice : public TTileDevice {
  KUV_CLASS(TTransparentTileDevice)
public:
  ~TTransparentTileDevice() override;
  TBitmap* GetBitmapT() const { return FBitmapT; }
  void SetBitmapT(TBitmap* value);
  bool GetTransparencyMode() const { return FTransparencyMode; }
  int32_t GetTransparency() const { return FTransparency; }
  // A rectangle entity limits the pass to its rectangle; anything else lifts the limit.
  void SetFrameELement(TElement* value);
  const std::vector<TileRecord>& GetTiles() const { return FTiles; }
  int32_t GetTileX() const { return FTileX; }
  int32_t GetTileY() const { return FTileY; }
  int32_t GetStartX() const { return FStartX; }
  int32_t GetStartY() const { return FStartY; }

  void SetDevice(TDevice* value) override;
  void ReFreshDevice() override;
  void NextTile() override;
  void Close() override;
  void TransparencyBegin(int32_t Value) override;
  void TransparencyEnd() override;

private:
  // Moves the drawing onto another bitmap's canvas, keeping the page.
  void switchCanvas(TBitmap* bitmap);

  TBitmap* FBitmapT = nullptr;
  bool FTransparencyMode = false;
  int32_t FTransparency = 0;
  std::vector<TileRecord> FTiles;
  int32_t FTileY = 0;
  int32_t FTileX = 0;
  TDoubleRect FFrame;
  bool FByFrame = false;
  int32_t FStartY = 0;
  int32_t FStartX = 0;
};

// The operating system's memory status as of the last Refresh (made with
// one). Figures are bytes capped at 4,294,967,295; MemoryLoad is a percent.
class TMemoryElement : public TOwnerElement {
  KUV_CLASS(TMemoryElement)
public:
  TMemoryElement();
  void Refresh();
  uint32_t GetMemoryLoad() const { return FStatus.MemoryLoad; }
  uint32_t GetTotalPhys() const { return FStatus.TotalPhys; }
  uint32_t GetAvailPhys() const { return FStatus.AvailPhys; }
  uint32_t GetTotalPageFile() const { return FStatus.TotalPageFile; }
  uint32_t GetAvailPageFile() const { return FStatus.AvailPageFile; }
  uint32_t GetTotalVirtual() const { return FStatus.TotalVirtual; }
  uint32_t GetAvailVirtual() const { return FStatus.AvailVirtual; }
  uint32_t GetAvailMemory() const { return FStatus.AvailVirtual; }
  uint32_t GetAlocatedMemory() const { return FStatus.TotalVirtual - FStatus.AvailVirtual; }

private:
  TMemoryStatus FStatus;
};

void RegisterBitmapDeviceClasses();

} // namespace kuv
