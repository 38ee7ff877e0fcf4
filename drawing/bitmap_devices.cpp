// Bitmap, image and tile devices, and the memory-status element.
#include "drawing/bitmap_devices.h"

#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui_service.h"

#include <cstring>
#include <string>

namespace kuv {

namespace {

// Draws a page piece by piece on bitmaps small enough for the memory at hand and copies each
// finished piece to the real device. SetDevice picks the piece size from TileMemoryBudget and
// places the first tile. The caller then draws, calls Close to copy the tile and NextTile to move
// on, until FLastTile is set. FDeviceX and FDeviceY hold the current tile's offset on the real
// page, and placement, clipping and copying all read them. The transparent variant keeps a second
// bitmap of the same size, which takes a layer's drawing and is then mixed into the tile.
constexpr int64_t kDefaultBudget = 20000000;
constexpr int64_t kLowBudget = 2000000;

// Print devices take tiles at one tile pixel to one printer pixel.
bool isPrintDevice(const TDevice* device) {
  // Walks from the device's own class up through its parents, so a descendant of TPrintDevice
  // counts as well. The device must not be null.
  for (const TClass* c = device->ClassType(); c; c = c->Parent())
    if (c->Name() == "TPrintDevice") return true;
  return false;
}

// Halving a tile side: div 2 plus mod 2.
int32_t halved(int32_t side) { return side / 2 + side % 2; }

} // namespace

// Takes the smaller of the configured budget and the available memory, then applies the lower
// bound. With 30,000,000 configured and 50,000,000 available the answer is 30,000,000. A
// configured 1,500,000 also falls below the bound and becomes 2,000,000 if the page file has room.
int64_t TileMemoryBudget(TElement* poster) {
  int64_t budget = 0;
  if (TWorld* world = World())
    if (TSystemRegister* reg = world->GetSystemRegister())
      if (auto* raster = As<TStringListElement>(reg->FindElementName("RASTER"))) {
        // A list value that raises ENelpa counts as 0 and so leads to the default, as a negative
        // one does.
        try {
          budget = raster->GetIntegerByName("MEMORY_TILE");
        } catch (const ENelpa&) {
          budget = 0;
        }
      }
  if (budget <= 0) budget = kDefaultBudget;
  // The constructor takes the snapshot, so all the figures compared below come from the same
  // moment.
  auto* status = new TMemoryElement;
  if (status->GetAvailMemory() < budget) budget = status->GetAvailMemory();
  if (budget < kLowBudget) {
    if (status->GetAvailPageFile() > kLowBudget) {
      budget = kLowBudget;
    } else {
      if (poster)
        poster->PostTextMsg(tm_AddToProtocol,
                            "TILE... Zoufale kritický stav paměti ... uvolněte místo na "
                            "swapovacím disku!",
                            nullptr);
      // Callers test for 0 before comparing sizes, so only a failing bitmap allocation then makes
      // them halve a tile.
      budget = 0;
    }
  }
  delete status;
  return budget;
}

// --- TBitmapDevice -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBitmapDevice, TCanvasDevice, "D_Bitmap") {}

TBitmapDevice::~TBitmapDevice() {
  if (FKillBitmap) delete FBitmap;
}

void TBitmapDevice::SetBitmap(TBitmap* value) {
  // Setting the bitmap already held must not free it, because it stays in use below.
  if (FBitmap && FBitmap != value && FKillBitmap) delete FBitmap;
  FBitmap = value;
  SetCanvas(value ? &value->Canvas() : nullptr);
}

// --- TImageCanvasDevice --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TImageCanvasDevice, TBitmapDevice, "D_STDImg") {}

// Every pass starts from the page colour, with nothing left of the previous picture.
void TImageCanvasDevice::Reset() { Clear(); }

void TImageCanvasDevice::Close() {
  ProcessMessages();
  std::vector<TEntity*> owners;
  // The owners are gathered before anything is posted, so the posting loop does not depend on the
  // owner list staying as it is.
  for (int32_t i = 0; i < GetOwnersCount(); ++i) owners.push_back(GetOwnerEntity(i));
  for (TEntity* owner : owners) PostMsg(tm_RePaint, owner, nullptr, false);
}

// --- TTileDevice ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTileDevice, TBitmapDevice, "D_Tile") {}

void TTileDevice::TransparencyBegin(int32_t) {}
void TTileDevice::TransparencyEnd() {}
void TTileDevice::Reset() { Clear(); }

// Moves the real page's clip region by the tile's offset. A region from 0 to 1000 down the page
// becomes -300 to 700 for a tile at FDeviceY 300. The base class's rectangle serves when there is
// no real page.
TRect TTileDevice::ShapeClipRect() const {
  TDevice* device = FDevice.Get();
  T_Page* page = device ? device->GetPage() : nullptr;
  if (!page) return TCanvasDevice::ShapeClipRect();
  TRect r = page->GetClipRegion();
  auto shift = [](int32_t v, int32_t by) {
    // The difference is taken in 64 bits and held at the 32-bit limits, so an extreme region does
    // not wrap round to the other side.
    int64_t s = int64_t{v} - by;
    return static_cast<int32_t>(s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : s);
  };
  return {shift(r.Left, FDeviceX), shift(r.Top, FDeviceY), shift(r.Right, FDeviceX),
          shift(r.Bottom, FDeviceY)};
}

void TTileDevice::placeTile(const TDoubleCoord& centre) {
  TDevice* device = FDevice.Get();
  TPageProjection* real = device ? device->GetProjection() : nullptr;
  if (!real) return;
  FProjection->ChangeProjection(centre, real->GetScale(), FPage);
  // Comes after ChangeProjection, so that the tile's pixels are lined up with the real page using
  // the new centre and scale.
  FProjection->SetPixelOrigin(*real, FDeviceX, FDeviceY);
  if (FCanvas) {
    TPoint origin{FDeviceX, FDeviceY};
    if (TCanvas* realCanvas = device->GetHandle()) {
      TPoint o = realCanvas->PatternOrigin();
      // The offset is added to the real canvas's own pattern origin, so that a pattern runs on
      // across the tile edges instead of starting afresh in each tile.
      origin = {origin.X + o.X, origin.Y + o.Y};
    }
    FCanvas->SetPatternOrigin(origin);
  }
}

void TTileDevice::SetDevice(TDevice* value) {
  FDevice = value;
  // The pass counts as finished until everything below has succeeded. An early return or an
  // exception therefore leaves no tile for the caller to draw.
  FLastTile = true;
  FTilesCount = 0;
  if (!value || !value->GetPage() || !value->GetProjection()) return;
  T_Page* realPage = value->GetPage();
  TPageProjection* real = value->GetProjection();
  int32_t width = realPage->GetWidth(), height = realPage->GetHeight();
  if (width <= 0 || height <= 0) return;
  int64_t budget = TileMemoryBudget(this);
  int32_t band = height;
  int32_t count = 1;
  TBitmap* bitmap = nullptr;
  for (;;) {
    // Three bytes are counted per pixel. A page of 2000 x 5000 needs 30,000,000 bytes; against a
    // budget of 20,000,000 the band is halved once to 2500 rows, and two bands are needed.
    if (budget != 0 && int64_t{width} * 3 * band > budget && band > 1) {
      band = halved(band);
      count *= 2;
      continue;
    }
    bitmap = TBitmap::TryCreate(width, band);
    // A bitmap that cannot be made is retried at half the height, down to a single row.
    if (bitmap || band <= 1) break;
    band = halved(band);
    count *= 2;
  }
  if (!bitmap) throw EGraphicError("TILE... a band of " + std::to_string(width) + " x 1 pixels");
  while (count > 1 && int64_t{band} * count - band >= height) --count;
  // Rounding up while halving can leave bands that start beyond the page, and these are no longer
  // counted. Height 5 is halved to 3 and then 2 with a count of 4; the fourth band would start at
  // row 6, so 3 remain.
  FTilesCount = count;
  FBandHeight = band;
  PostTextMsg(tm_ShowText, "TILE... Počet dlaždic " + std::to_string(count), nullptr);
  ProcessMessages();
  // The band was made here, so the device must free it; NextTile relies on this at the end of the
  // pass.
  FKillBitmap = true;
  SetBitmap(bitmap);
  // Must follow SetBitmap, whose page setup writes the resolution of the bitmap's own canvas.
  FPage->SetResolution(realPage->GetHRes(), realPage->GetVRes());
  FProjection->SetVirtualScale(real->GetVirtualScale());
  FProjection->SetAngle(real->GetAngle());
  FProjection->SetRotateCenter_X(real->GetRotateCenter_X());
  FProjection->SetRotateCenter_Y(real->GetRotateCenter_Y());
  FPage->SetColor(realPage->GetColor());
  FTile = 0;
  FDeviceX = 0;
  FDeviceY = 0;
  FLastTile = false;
  // Averaging the two rows finds the middle of odd and even bands alike: 5 rows give rows 2 and 3,
  // hence 2.5, and 4 rows give row 2 twice.
  placeTile({real->GetCenter_X(), (real->GetModelY(band / 2) + real->GetModelY(halved(band))) / 2});
}

// Shows the band as drawn so far without ending it. Print devices are left out and receive the
// band from Close alone.
void TTileDevice::ReFreshDevice() {
  TDevice* device = FDevice.Get();
  if (device && FBitmap && !isPrintDevice(device)) device->DrawDevice(0, FDeviceY, FBitmap);
}

// Moves one band down and places it. After the last band, or when the real device is gone, it sets
// FLastTile and lets go of the bitmap.
void TTileDevice::NextTile() {
  TDevice* device = FDevice.Get();
  ++FTile;
  FDeviceY += FBandHeight;
  FLastTile = FTile >= FTilesCount || !device;
  if (FLastTile) {
    SetBitmap(nullptr);
    return;
  }
  TPageProjection* real = device->GetProjection();
  int32_t rows = device->GetPage()->GetHeight() - FDeviceY;
  // The last band may be shorter: with a page of 5 rows and bands of 2, the band at row 4 has 1
  // row.
  int32_t band = rows < FBandHeight ? rows : FBandHeight;
  placeTile(
      {real->GetCenter_X(),
       (real->GetModelY(FDeviceY + band / 2) + real->GetModelY(FDeviceY + halved(band))) / 2});
}

void TTileDevice::Close() {
  TDevice* device = FDevice.Get();
  if (!device || !FBitmap) return;
  if (isPrintDevice(device)) {
    int32_t rows = device->GetPage()->GetHeight() - FDeviceY;
    // Only the rows still on the page are named for a printer, with equal source and target sizes.
    // Other devices are handed the whole bitmap.
    int32_t band = rows < FBandHeight ? rows : FBandHeight;
    device->StretchDrawDevice(0, FDeviceY, FBitmap->Width(), band, 0, 0, FBitmap->Width(), band,
                              FBitmap);
  } else {
    device->DrawDevice(0, FDeviceY, FBitmap);
  }
}

// --- TTransparentTileDevice ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTransparentTileDevice, TTileDevice, "D_Tile") {}

// The second bitmap is owned whatever KillBitmap says, since that flag covers FBitmap only.
TTransparentTileDevice::~TTransparentTileDevice() { delete FBitmapT; }

void TTransparentTileDevice::SetBitmapT(TBitmap* value) {
  if (FBitmapT != value) delete FBitmapT;
  FBitmapT = value;
}

void TTransparentTileDevice::SetFrameELement(TElement* value) {
  if (auto* frame = As<TRectEntity>(value)) {
    // The rectangle is copied, so later changes to the entity are not followed. It takes effect at
    // the next SetDevice.
    FFrame = {frame->GetMinX(), frame->GetMinY(), frame->GetMaxX(), frame->GetMaxY()};
    FByFrame = true;
  } else {
    FByFrame = false;
  }
}

void TTransparentTileDevice::SetDevice(TDevice* value) {
  FDevice = value;
  FLastTile = true;
  FTilesCount = 0;
  FTiles.clear();
  // A layer still open is closed while both old bitmaps exist, which also brings the canvas back
  // from the second bitmap before that is deleted.
  if (FTransparencyMode) TransparencyEnd();
  if (!value || !value->GetPage() || !value->GetProjection()) return;
  T_Page* realPage = value->GetPage();
  TPageProjection* real = value->GetProjection();
  // 1. The symbol scale and the rotation of the real device.
  FProjection->SetVirtualScale(real->GetVirtualScale());
  FProjection->SetAngle(real->GetAngle());
  FProjection->SetRotateCenter_X(real->GetRotateCenter_X());
  FProjection->SetRotateCenter_Y(real->GetRotateCenter_Y());
  FStartX = FStartY = 0;
  int32_t columns = 1, rows = 1;
  // 2. The area.
  int32_t width, height;
  if (FByFrame) {
    FStartX = real->GetPageX(FFrame.MinX);
    // The frame's MaxY gives its top on the page, because page rows count downwards.
    FStartY = real->GetPageY(FFrame.MaxY);
    width = real->GetPageLengthHoriz1(FFrame.MaxX - FFrame.MinX);
    height = real->GetPageLengthVert1(FFrame.MaxY - FFrame.MinY);
  } else {
    width = realPage->GetWidth();
    height = realPage->GetHeight();
  }
  if (width <= 0 || height <= 0) return;
  FTileX = width;
  FTileY = height;
  int64_t budget = TileMemoryBudget(this);
  // 3. The previous tile bitmaps go.
  SetBitmap(nullptr);
  // Both are dropped before new ones are tried, so that the old pair and the new pair need not fit
  // in memory together.
  SetBitmapT(nullptr);
  // 4. Halving.
  auto halveLonger = [&] {
    if (FTileX > FTileY) {
      FTileX = halved(FTileX);
      columns *= 2;
    } else {
      FTileY = halved(FTileY);
      rows *= 2;
    }
  };
  // Keeps a pixel row within 32767 bytes: a width of 12000 needs 36000, so it becomes 6000 in two
  // columns. The loop after it keeps the byte size of a whole tile within a 32-bit integer.
  while (int64_t{FTileX} * 3 > 32767) {
    FTileX = halved(FTileX);
    columns *= 2;
  }
  while (2147483647 / (int64_t{FTileX} * 3) < FTileY) halveLonger();
  // Two bitmaps of this size are made, so each may use half the budget. An area of 4000 x 3000
  // against 20,000,000 goes to 2000 x 3000 (18,000,000) and then 2000 x 1500 (9,000,000), which is
  // four tiles.
  if (budget != 0)
    while (int64_t{FTileX} * 3 * FTileY > budget / 2 && (FTileX > 1 || FTileY > 1)) halveLonger();
  TBitmap* tile = nullptr;
  TBitmap* second = nullptr;
  for (;;) {
    tile = TBitmap::TryCreate(FTileX, FTileY);
    second = tile ? TBitmap::TryCreate(FTileX, FTileY) : nullptr;
    // Both bitmaps must exist at the same size. If only the first could be made, it is freed
    // before the next, smaller try.
    if (tile && second) break;
    delete tile;
    tile = nullptr;
    if (FTileX <= 1 && FTileY <= 1)
      throw EGraphicError("TILE... no tile bitmap of 1 x 1 pixels can be made");
    halveLonger();
  }
  // 5. Columns and rows that the area does not reach are dropped.
  while (columns > 1 && int64_t{FTileX} * columns - FTileX >= width) --columns;
  while (rows > 1 && int64_t{FTileY} * rows - FTileY >= height) --rows;
  FTilesCount = columns * rows;
  // 6.
  PostTextMsg(tm_ShowText, "TILE... Počet dlaždic " + std::to_string(FTilesCount), nullptr);
  ProcessMessages();
  // 7. The tile bitmap sets up the page; the second waits for transparent layers.
  FKillBitmap = true;
  SetBitmap(tile);
  SetBitmapT(second);
  ProcessMessages();
  FPage->SetResolution(realPage->GetHRes(), realPage->GetVRes());
  // 8. The tile table, column by column.
  FTiles.reserve(static_cast<size_t>(FTilesCount));
  for (int32_t j = 0; j < columns; ++j) {
    for (int32_t k = 0; k < rows; ++k) {
      int32_t x = j * FTileX, y = k * FTileY;
      TileRecord r;
      // FTileX is still the full bitmap width here, so a shortened edge tile also gets the centre
      // of the whole bitmap. A side of 5 starting at pixel 10 averages pixels 13 and 12.
      r.X = (real->GetModelX(FStartX + x + FTileX / 2 + FTileX % 2) +
             real->GetModelX(FStartX + x + FTileX / 2)) /
            2;
      r.Y = (real->GetModelY(FStartY + y + FTileY / 2 + FTileY % 2) +
             real->GetModelY(FStartY + y + FTileY / 2)) /
            2;
      r.DeviceX = FStartX + x;
      r.DeviceY = FStartY + y;
      // For a width of 5 and tiles of 2, the column at x 4 is 1 pixel wide.
      r.TileX = width - x < FTileX ? width - x : FTileX;
      r.TileY = height - y < FTileY ? height - y : FTileY;
      FTiles.push_back(r);
    }
  }
  // 9.
  FPage->SetColor(realPage->GetColor());
  // NextTile adds one before it reads the table, so -1 makes it place tile 0.
  FTile = -1;
  FDeviceY = 0;
  FLastTile = false;
  NextTile();
}

// Loads the next table entry into the current offset and size and places the tile. FTileX and
// FTileY then hold that tile's shortened size, not the bitmap's. At the end only FBitmap is let
// go; the second bitmap stays until the next SetDevice or the destructor.
void TTransparentTileDevice::NextTile() {
  ++FTile;
  FLastTile = FTile >= FTilesCount || !FDevice.Get();
  if (FLastTile) {
    SetBitmap(nullptr);
    return;
  }
  const TileRecord& r = FTiles[static_cast<size_t>(FTile)];
  FDeviceX = r.DeviceX;
  FDeviceY = r.DeviceY;
  FTileX = r.TileX;
  FTileY = r.TileY;
  placeTile({r.X, r.Y});
}

void TTransparentTileDevice::ReFreshDevice() {
  TDevice* device = FDevice.Get();
  if (device && FBitmap && !isPrintDevice(device)) device->DrawDevice(FDeviceX, FDeviceY, FBitmap);
}

void TTransparentTileDevice::Close() {
  TDevice* device = FDevice.Get();
  if (!device || !FBitmap) return;
  if (isPrintDevice(device))
    device->StretchDrawDevice(FDeviceX, FDeviceY, FTileX, FTileY, 0, 0, FTileX, FTileY, FBitmap);
  else
    device->DrawDevice(FDeviceX, FDeviceY, FBitmap);
}

// SetCanvas would normally set the page up anew and lose the tile's resolution and placement, so
// FNoPageSetup holds that off and gets its former value back afterwards. The pattern origin
// belongs to the canvas and is carried over by hand.
void TTransparentTileDevice::switchCanvas(TBitmap* bitmap) {
  bool keep = FNoPageSetup;
  FNoPageSetup = true;
  TPoint origin = FCanvas ? FCanvas->PatternOrigin() : TPoint{};
  SetCanvas(bitmap ? &bitmap->Canvas() : nullptr);
  if (FCanvas) FCanvas->SetPatternOrigin(origin);
  FNoPageSetup = keep;
}

// Directs drawing to the second bitmap until TransparencyEnd. With 0 or 100 no layer is opened and
// drawing stays on the tile. A call inside an open layer is ignored, so layers do not nest.
void TTransparentTileDevice::TransparencyBegin(int32_t Value) {
  if (Value == 0 || Value == 100 || !FBitmap || !FBitmapT || FTransparencyMode) return;
  switchCanvas(FBitmapT);
  // The layer starts as a copy of the tile, so that bytes still equal at the end mark what the
  // layer did not change.
  for (int32_t y = 0; y < FBitmap->Height(); ++y)
    std::memcpy(FBitmapT->ScanLine(y), FBitmap->ScanLine(y),
                static_cast<size_t>(FBitmap->Width()) * 3);
  FTransparency = Value;
  FTransparencyMode = true;
}

// Mixes the layer into the tile and makes the tile the drawing target again. FTransparency is the
// percentage of the tile that shows through: with 30, a tile byte of 200 and a layer byte of 100
// give 60 + 70 = 130.
void TTransparentTileDevice::TransparencyEnd() {
  if (!FTransparencyMode) return;
  FTransparencyMode = false;
  switchCanvas(FBitmap);
  int32_t y = 0, i = 0;
  try {
    if (FBitmap && FBitmapT) {
      const int32_t t = FTransparency;
      const int32_t bytes = FBitmap->Width() * 3;
      for (y = 0; y < FBitmap->Height(); ++y) {
        uint8_t* tile = FBitmap->ScanLine(y);
        const uint8_t* layer = FBitmapT->ScanLine(y);
        // Equal bytes must be skipped because both divisions round down: an untouched 255 at 50
        // percent would become 127 + 127 = 254.
        for (i = 0; i < bytes; ++i)
          if (tile[i] != layer[i])
            tile[i] = static_cast<uint8_t>(tile[i] * t / 100 + layer[i] * (100 - t) / 100);
      }
    }
  } catch (const std::exception& e) {
    // The first number is the row and the second the byte within it, at three bytes per pixel.
    UI().ShowMessage("Transp i:" + std::to_string(y) + " j:" + std::to_string(i) + " " + e.what());
  }
  FTransparency = 0;
  ProcessMessages();
}

// --- TMemoryElement ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMemoryElement, TOwnerElement, "D_Tile") {
  using T = TMemoryElement;
  b.Integer<&T::GetMemoryLoad, nullptr>("MemoryLoad", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetTotalPhys, nullptr>("TotalPhys", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetAvailPhys, nullptr>("AvailPhys", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetTotalPageFile, nullptr>("TotalPageFile", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetAvailPageFile, nullptr>("AvailPageFile", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetTotalVirtual, nullptr>("TotalVirtual", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetAvailVirtual, nullptr>("AvailVirtual", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetAvailMemory, nullptr>("AvailMemory", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetAlocatedMemory, nullptr>("AlocatedMemory", TOrdType::otULong).Stored(false);
}

TMemoryElement::TMemoryElement() {
  FName = "Memory status";
  Refresh();
}

// Replaces the whole snapshot; the getters only read it and never ask the system themselves.
void TMemoryElement::Refresh() { FStatus = GetMemoryStatus(); }

void RegisterBitmapDeviceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMemoryElement::StaticClass());
}

} // namespace kuv
