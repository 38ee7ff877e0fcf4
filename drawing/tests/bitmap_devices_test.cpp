// Bitmap, image and tile devices: the memory budget, the tile table, transparent layers, and
// tiles that draw exactly what one untiled pass draws.
#include "drawing/bitmap_devices.h"

#include "drawing/register_classes.h"
#include "drawing/tests/world_test_support.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/memory_status.h"

#include <cstring>

namespace kuv {
namespace {

// 96 pixels per inch expressed per metre, about 3779.5.
constexpr double kScreenRes = 1000 * 96 / 25.4;

// The status that the tests edit. It lives outside the fixture because the memory source is a
// plain function pointer, which can carry no object with it.
TMemoryStatus& memory() {
  static TMemoryStatus status;
  return status;
}
TMemoryStatus memoryNow() { return memory(); }

// A device with a page of the given size and no pixels; it records where
// tiles are put.
class TPageOnlyDevice : public TDevice {
public:
  // There is no canvas to derive a page from, so rectangle, clip region and resolution are set by
  // hand, and before ChangeProjection, which is given the page.
  TPageOnlyDevice(int32_t width, int32_t height) {
    FPage->SetRect(0, 0, width, height);
    FPage->SetClipRegion({0, 0, width, height});
    FPage->SetResolution(kScreenRes, kScreenRes);
    FProjection->ChangeProjection({-745000, -1043000}, 2000, FPage);
  }
  void DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) override {
    // Keeps the edges and not the graphic, since the tile bitmap is released at the end of the
    // pass, before the tests look at this list.
    drawn.push_back({X, Y, X + Graphic->Width(), Y + Graphic->Height()});
  }
  std::vector<TRect> drawn;
};

// An owner whose first message frees the element it was told to.
class TFreeingOwner : public TOwnerEntity {
  KUV_CLASS(TFreeingOwner)
public:
  // Clearing the pointer shows the test that the message arrived, and makes a further message
  // harmless, as deleting null does nothing.
  void HandleMessage(TNelpaMessage*&, bool& handled) override {
    handled = true;
    delete victim;
    victim = nullptr;
  }
  TElement* victim = nullptr;
};
KUV_IMPLEMENT_CLASS(TFreeingOwner, TOwnerEntity, "tests") {}

class TileDevices : public test::ToolTest {
protected:
  // Each test starts with 4,000,000,000 bytes reported available, far above the default tile
  // budget of 20,000,000, so the budget is not lowered unless a test changes these numbers.
  void SetUp() override {
    ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    SetWorld(world);
    memory() = {};
    memory().AvailVirtual = memory().TotalVirtual = 4000000000u;
    memory().AvailPageFile = memory().TotalPageFile = 4000000000u;
    SetMemoryStatusSource(&memoryNow);
  }
  // The memory source, the bitmap size cap and the world are global, and would otherwise carry
  // over into the next test.
  void TearDown() override {
    SetMemoryStatusSource(nullptr);
    TBitmap::SetSizeCap(0);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  void setMemoryTile(const std::string& value) { test::SetMemoryTile(world, value); }
  // The texts of the delivered messages with this number, in order of delivery. Messages still
  // waiting are not among them.
  std::vector<std::string> texts(int32_t number) {
    std::vector<std::string> t;
    for (const test::TDelivered& d : test::Delivered())
      if (d.number == number) t.push_back(d.text);
    return t;
  }
};

// The budget is the register's value or 20,000,000, cut to the available virtual memory. With
// 1,000,000 available it is raised to the floor of 2,000,000, provided the page file offers more
// than that: 2,000,001 is enough, while exactly 2,000,000 gives 0 and the warning.
TEST_F(TileDevices, MemoryBudget) {
  struct Case {
    const char* what;
    const char* memoryTile; // nullptr: no entry
    uint32_t availVirtual, availPageFile;
    int64_t budget;
    bool warned;
  };
  const Case cases[] = {
      {"no entry", nullptr, 4000000000u, 4000000000u, 20000000, false},
      {"zero reads as the default", "0", 4000000000u, 4000000000u, 20000000, false},
      {"the register's value", "5000000", 4000000000u, 4000000000u, 5000000, false},
      {"lowered to the available memory", nullptr, 7000000, 4000000000u, 7000000, false},
      {"raised to the floor when the page file has room", nullptr, 1000000, 2000001, 2000000,
       false},
      {"no limit and a warning when nothing is left", nullptr, 1000000, 2000000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Delivered().clear();
    TSystemRegister* reg = world->GetSystemRegister();
    // Removes the entry that an earlier case may have left, so that a case without one really
    // reads the default.
    if (TElement* raster = reg->FindElementName("RASTER")) reg->FreeElement(raster);
    if (c.memoryTile) setMemoryTile(c.memoryTile);
    memory().AvailVirtual = c.availVirtual;
    memory().AvailPageFile = c.availPageFile;
    TTransparentTileDevice device;
    EXPECT_EQ(TileMemoryBudget(&device), c.budget);
    // The warning is posted, not delivered at once, so the queue has to run before the texts are
    // compared.
    ProcessMessages();
    std::vector<std::string> warnings;
    if (c.warned)
      warnings.push_back(
          "TILE... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
    EXPECT_EQ(texts(tm_AddToProtocol), warnings);
  }
}

// A tile needs two bitmaps of 3 bytes a pixel, so each may take half the budget, and the longer
// side is halved, rounding up, until it fits. For 1501 x 1201 and a budget of 2,000,000 the steps
// are 751 x 1201, 751 x 601 (1,354,053 bytes, still over 1,000,000) and 376 x 601 (677,928 bytes):
// four columns by two rows, 8 tiles.
TEST_F(TileDevices, TileTable) {
  struct Case {
    const char* what;
    int32_t width, height;
    const char* memoryTile;
    int32_t tiles, tileX, tileY;
  };
  const Case cases[] = {
      {"one tile within the budget", 1000, 800, nullptr, 1, 1000, 800},
      {"rows of 32,767 bytes and half the budget", 12000, 9000, nullptr, 64, 1500, 1125},
      {"a width of 1001 in two columns", 1001, 500, "2000000", 2, 501, 500},
      {"the scene of the seam tests", 1501, 1201, "2000000", 8, 376, 601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Delivered().clear();
    // Unlike the budget test, this loop does not remove the entry between cases, so the cases that
    // count on the default come before those that set a value.
    if (c.memoryTile) setMemoryTile(c.memoryTile);
    TPageOnlyDevice real(c.width, c.height);
    TTransparentTileDevice tiles;
    tiles.SetDevice(&real);
    EXPECT_EQ(tiles.GetTilesCount(), c.tiles);
    ASSERT_EQ(static_cast<int32_t>(tiles.GetTiles().size()), c.tiles);
    EXPECT_EQ(tiles.GetBitmap()->Width(), c.tileX);
    EXPECT_EQ(tiles.GetBitmap()->Height(), c.tileY);
    EXPECT_EQ(texts(tm_ShowText),
              std::vector<std::string>{"TILE... Počet dlaždic " + std::to_string(c.tiles)});
    // The table covers the page once, column by column.
    int64_t covered = 0;
    for (const TileRecord& r : tiles.GetTiles()) covered += int64_t{r.TileX} * r.TileY;
    EXPECT_EQ(covered, int64_t{c.width} * c.height);
    if (c.width == 1001) {
      // Rounding up makes the first column 501 wide, which leaves 500 for the second, starting at
      // 501.
      EXPECT_EQ(tiles.GetTiles()[1].TileX, 500);
      EXPECT_EQ(tiles.GetTiles()[1].DeviceX, 501);
    }
    int32_t passes = 0;
    // The calling pattern of a tile pass: Reset, draw, Close, NextTile, until GetLastTile reports
    // the end. Here nothing is drawn between Reset and Close, yet each tile still reaches the real
    // device once.
    while (!tiles.GetLastTile()) {
      tiles.Reset();
      tiles.Close();
      tiles.NextTile();
      ++passes;
    }
    EXPECT_EQ(passes, c.tiles);
    EXPECT_EQ(tiles.GetBitmap(), nullptr); // released at the end of the pass
    ASSERT_EQ(static_cast<int32_t>(real.drawn.size()), c.tiles);
    EXPECT_EQ(real.drawn[0], (TRect{0, 0, c.tileX, c.tileY}));
  }
}

// The base device cuts full-width bands and uses one bitmap, so the whole budget is open to it. A
// 1000 x 800 page takes 2,400,000 bytes and is halved once for a budget of 2,000,000. The band of
// 400 rows then takes 1,200,000, which half a budget would not have held.
TEST_F(TileDevices, BandsOfTheBaseTileDevice) {
  struct Case {
    int32_t width, height;
    const char* memoryTile;
    uint64_t bitmapCap;
    int32_t bands, band;
    std::vector<int32_t> tops;
  };
  const Case cases[] = {
      {1000, 800, nullptr, 0, 1, 800, {0}},
      {1000, 800, "2000000", 0, 2, 400, {0, 400}},
      {1000, 801, "2000000", 0, 2, 401, {0, 401}},
      // Bitmaps that cannot be made halve the band too.
      {1000, 801, nullptr, 1000 * 3 * 201, 4, 201, {0, 201, 402, 603}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " " + (c.memoryTile ? c.memoryTile : "default"));
    if (c.memoryTile) setMemoryTile(c.memoryTile);
    // A cap of 603,000 bytes admits 201 rows of 3000 bytes, so 801 rows are halved to 401 and then
    // to 201. The fourth band starts at 603 and has 198 rows left to cover.
    TBitmap::SetSizeCap(c.bitmapCap);
    TPageOnlyDevice real(c.width, c.height);
    TTileDevice bands;
    bands.SetDevice(&real);
    EXPECT_EQ(bands.GetTilesCount(), c.bands);
    EXPECT_EQ(bands.GetBitmap()->Height(), c.band);
    std::vector<int32_t> tops;
    while (!bands.GetLastTile()) {
      tops.push_back(bands.GetDeviceY());
      bands.Close();
      bands.NextTile();
    }
    EXPECT_EQ(tops, c.tops);
    ASSERT_EQ(real.drawn.size(), c.tops.size());
    EXPECT_EQ(real.drawn.back().Top, c.tops.back());
  }
}

TEST_F(TileDevices, FailingBitmapHalvesTheTile) {
  // The cap of 600,000 bytes is exactly one bitmap of 500 x 400, so a bitmap as large as the cap
  // is still made. The steps are 1000 x 800, 500 x 800 and 500 x 400.
  TBitmap::SetSizeCap(1000 * 3 * 200); // a fifth of the 1000 x 800 page
  TPageOnlyDevice real(1000, 800);
  TTransparentTileDevice tiles;
  tiles.SetDevice(&real);
  // The longer side is halved until both bitmaps can be made.
  EXPECT_EQ(tiles.GetTilesCount(), 4);
  EXPECT_EQ(tiles.GetBitmap()->Width(), 500);
  EXPECT_EQ(tiles.GetBitmap()->Height(), 400);
  EXPECT_EQ(tiles.GetBitmapT()->Width(), 500);
}

TEST_F(TileDevices, TransparentLayerMixesChangedBytes) {
  struct Case {
    int32_t transparency;
    int expected;
  };
  // Background grey 200 overdrawn with 100.
  const Case cases[] = {{30, 130}, {100, 100}, {0, 100}, {50, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transparency);
    TPageOnlyDevice real(20, 10);
    TTransparentTileDevice tiles;
    tiles.SetDevice(&real);
    ASSERT_EQ(tiles.GetTilesCount(), 1);
    // The colour has to be set before Reset, which paints the tile's background with it.
    tiles.GetPage()->SetColor(RGB(200, 200, 200));
    tiles.Reset();
    tiles.TransparencyBegin(c.transparency);
    EXPECT_EQ(tiles.GetTransparencyMode(), c.transparency % 100 != 0);
    tiles.GetCanvas()->SetBrush({RGB(100, 100, 100), bsSolid});
    tiles.GetCanvas()->FillRect({0, 0, 10, 10});
    tiles.TransparencyEnd();
    EXPECT_FALSE(tiles.GetTransparencyMode());
    EXPECT_EQ(tiles.GetBitmap()->Pixel(5, 5), RGB(c.expected, c.expected, c.expected));
    // Column 15 lies outside the filled rectangle. It keeps its 200 because bytes that did not
    // change in the layer are not mixed.
    EXPECT_EQ(tiles.GetBitmap()->Pixel(15, 5), RGB(200, 200, 200));
  }
}

// One device is a child of two owners, and each gets a single repaint message, in the order in
// which they took the device.
TEST_F(TileDevices, ImageDeviceCloseTellsEachOwnerOnce) {
  auto* device = new TImageCanvasDevice;
  auto* a = new test::TRecordingOwner;
  auto* b = new test::TRecordingOwner;
  a->AddElement(device);
  b->AddElement(device);
  device->Close();
  ProcessMessages();
  std::vector<TElement*> repainted;
  for (const test::TDelivered& d : test::Delivered())
    if (d.number == tm_RePaint) repainted.push_back(d.handler);
  EXPECT_EQ(repainted, (std::vector<TElement*>{a, b}));
  delete b;
  delete a;
}

TEST_F(TileDevices, HandlersMayFreeTheDeviceWhileItWaits) {
  // Closing an image pass and preparing a tile pass run pending messages.
  for (bool tiles : {false, true}) {
    SCOPED_TRACE(tiles ? "tile pass" : "image pass");
    TFreeingOwner freeing;
    TPageOnlyDevice real(100, 100);
    // On the heap because the message handler deletes it. After the call below this pointer
    // dangles, so the checks look at the owner and the real device alone.
    TCanvasDevice* device =
        tiles ? static_cast<TCanvasDevice*>(new TTransparentTileDevice) : new TImageCanvasDevice;
    freeing.victim = device;
    // Posted beforehand, so that it is waiting when SetDevice or Close runs the queue.
    device->PostMsg(tm_ShowText, &freeing, nullptr, false);
    if (tiles)
      static_cast<TTransparentTileDevice*>(device)->SetDevice(&real);
    else
      device->Close();
    // The test never runs the queue itself, so a null here proves that the device was freed in the
    // middle of its own call.
    EXPECT_EQ(freeing.victim, nullptr);
    EXPECT_TRUE(real.drawn.empty());
  }
}

// The element holds a snapshot: a changed source shows up after Refresh and not before. The
// allocated amount is total less available, 3000 - 1000 = 2000.
TEST_F(TileDevices, MemoryElementReportsTheStatus) {
  memory().TotalVirtual = 3000;
  memory().AvailVirtual = 1000;
  memory().MemoryLoad = 42;
  auto* element = As<TMemoryElement>(CreateElementByClassName("TMemoryElement"));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetName(), "Memory status");
  EXPECT_EQ(GetPropStringByName(element, "AvailMemory"), "1000");
  EXPECT_EQ(GetPropStringByName(element, "AlocatedMemory"), "2000");
  EXPECT_EQ(GetPropStringByName(element, "MemoryLoad"), "42");
  memory().AvailVirtual = 500;
  EXPECT_EQ(element->GetAvailMemory(), 1000u);
  element->Refresh();
  EXPECT_EQ(element->GetAvailMemory(), 500u);
  delete element;
}

// --- seams ---------------------------------------------------------------------------------------

// A bitmap device of its own bitmap, 1501 x 1201, on the seam tests' map.
struct TRealBitmap {
  // Declared before the device, so that it is destroyed after it and outlives the device that
  // draws on it.
  TBitmap bitmap{1501, 1201};
  TBitmapDevice device;
  TRealBitmap() {
    device.SetBitmap(&bitmap);
    device.GetPage()->SetColor(clWhite);
    // The fractions .3 and .7 keep the centre off whole units, so the scene's points need
    // rounding, and a tile that rounded differently from the untiled pass would show up in the
    // comparison.
    device.GetProjection()->ChangeProjection({-745000.3, -1043000.7}, 2000, device.GetPage());
  }
};

// Fills an entity with vertices given as offsets from the projection's centre and returns it. The
// entity must be a TRectEntity, as the cast is unchecked, and its extent has to be recomputed once
// the vertices are in.
TEntity* vertices(TEntity* e, std::initializer_list<std::pair<double, double>> offsets) {
  for (auto [dx, dy] : offsets) e->AddElement(new T2DCoordinate(-745000.3 + dx, -1043000.7 + dy));
  static_cast<TRectEntity*>(e)->ResetAndUpdate();
  return e;
}

// Lines, areas with holes, a hatch, texts and pictures across the tile seams.
void drawScene(TDevice& d, TBitmap& picture, bool transparentLayer) {
  d.Reset();
  TPen* pen = d.GetPen();
  pen->Color = clNavy;
  pen->Width = 1;
  pen->Style = psSolid;
  auto* line =
      vertices(new TPolyLineElement,
               {{-400, -310}, {-117.3, 290.1}, {3.3, -17.7}, {150.55, 240.25}, {399, -300}});
  d.Polyline(line);
  pen->Style = psDash;
  auto* dashed = vertices(new TPolyLineElement, {{-390, 0.26}, {395, 0.27}, {395, 5}});
  d.Polyline(dashed);
  pen->Style = psSolid;
  pen->Width = 4;
  d.MoveTo(-745000.3 - 300, -1043000.7 - 200);
  d.LineTo(-745000.3 + 310.5, -1043000.7 + 250.25);
  pen->Width = 1;
  pen->Color = clMaroon;
  TBrush* brush = d.GetBrush();
  brush->Color = clGreen;
  brush->Style = bsDiagCross;
  auto* area = static_cast<TAreaElement*>(vertices(
      new TAreaElement, {{-200.1, -150.2}, {180.3, -160.4}, {210.7, 170.9}, {-190.5, 160.05}}));
  auto* hole = static_cast<TAreaElement*>(
      vertices(new TAreaElement, {{-50.5, -40.4}, {60.6, -30.3}, {10.1, 70.7}}));
  area->AddHole(hole);
  d.PolyPolygon(area);
  brush->Style = bsSolid;
  brush->Color = clYellow;
  // Reaches millions of units past the page, so its vertices lie far outside any tile and the
  // shape depends on clipping.
  auto* huge = vertices(new TAreaElement, {{-5e6, 280}, {5e6, 285}, {5e6, 5e6}, {-5e6, 5e6}});
  d.Polygon(huge);
  if (transparentLayer) d.TransparencyBegin(40);
  brush->Color = clAqua;
  // About 731 to 774 in pixels, and so across the seam at column 752 when tiles are 376 wide. The
  // transparent layer is thereby split between two columns of tiles.
  auto* band = vertices(new TAreaElement, {{-10.2, -500}, {12.2, -500}, {12.2, 500}, {-10.2, 500}});
  d.Polygon(band);
  if (transparentLayer) d.TransparencyEnd();
  TFont* font = d.GetFont();
  font->Name = "Arial";
  font->Size = 14;
  font->Color = clBlack;
  d.SetTextOrientation(0);
  d.TextOut(-745000.3 - 12.3, -1043000.7 + 9.9, "Lesní správa");
  d.SetTextOrientation(90);
  d.TextOut(-745000.3 + 100.7, -1043000.7 - 2.2, "Úsek 12");
  d.SetTextOrientation(0);
  d.Draw(-745000.3 - 5.5, -1043000.7 + 50.5, &picture);
  d.StretchDraw(-745000.3 + 190.2, -1043000.7 - 150.6, 40.2, 30.3, 0, 0, 0, 0, &picture);
  d.Close();
  // The hole is missing from these deletes because AddHole handed it to the area.
  delete line;
  delete dashed;
  delete area;
  delete huge;
  delete band;
}

// Three different gradients, so that a shift by a single pixel in either direction changes the
// bytes. The largest values are 234, 232 and 204, which fit a byte. The caller owns the result.
TBitmap* makePicture() {
  auto* picture = new TBitmap(40, 30);
  for (int y = 0; y < 30; ++y) {
    uint8_t* row = picture->ScanLine(y);
    for (int x = 0; x < 40; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 6);
      row[3 * x + 1] = static_cast<uint8_t>(y * 8);
      row[3 * x + 2] = static_cast<uint8_t>((x + y) * 3);
    }
  }
  return picture;
}

// Compares 3 bytes for each pixel of a row and leaves out any padding behind them, whose content
// says nothing about the picture.
bool samePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0)
      return false;
  return true;
}

// Draws the whole scene again for each tile; the device keeps the part that falls on the current
// one. The scene ends with Close, so only NextTile is left to call here.
void drawInTiles(TTransparentTileDevice& tiles, TDevice& real, TBitmap& picture, bool layer,
                 int32_t& count) {
  tiles.SetDevice(&real);
  count = tiles.GetTilesCount();
  while (!tiles.GetLastTile()) {
    drawScene(tiles, picture, layer);
    tiles.NextTile();
  }
}

TEST_F(TileDevices, EightTilesDrawWhatOnePassDraws) {
  std::unique_ptr<TBitmap> picture(makePicture());
  TRealBitmap untiled;
  drawScene(untiled.device, *picture, false);
  setMemoryTile("2000000");
  TRealBitmap tiled;
  TTransparentTileDevice tiles;
  int32_t count = 0;
  drawInTiles(tiles, tiled.device, *picture, false, count);
  EXPECT_EQ(count, 8);
  EXPECT_TRUE(samePixels(untiled.bitmap, tiled.bitmap));
  // Written whether or not the comparison held, so the picture can be looked at after a failure.
  SaveBitmapAsPng(tiled.bitmap, ::testing::TempDir() + "kuv_tiles_8.png");
}

// At the default budget the page needs 5,408,103 bytes a bitmap, under half of 20,000,000, and
// stays one tile. The same device then takes a second target, and the new budget counts from that
// SetDevice on.
TEST_F(TileDevices, TransparentLayerIsTheSameInOneTileAndInEight) {
  std::unique_ptr<TBitmap> picture(makePicture());
  TRealBitmap one;
  TTransparentTileDevice tiles;
  int32_t count = 0;
  drawInTiles(tiles, one.device, *picture, true, count);
  EXPECT_EQ(count, 1);
  setMemoryTile("2000000");
  TRealBitmap eight;
  drawInTiles(tiles, eight.device, *picture, true, count);
  EXPECT_EQ(count, 8);
  EXPECT_TRUE(samePixels(one.bitmap, eight.bitmap));
}

// A caller that draws on the device's canvas directly (as the hatch fill
// does) may leave another brush or pen there: the device's next operation
// sends its own again.
TEST(CanvasDeviceHandle, DeviceSendsItsBrushAgainAfterTheCanvasWasUsedDirectly) {
  TBitmap picture(20, 10);
  TBitmapDevice device;
  device.SetBitmap(&picture);
  device.GetPage()->SetColor(clWhite);
  device.Clear();
  device.SetBrush(TBrush{clSilver, bsSolid});
  TCanvas* canvas = device.GetHandle();
  ASSERT_NE(canvas, nullptr);
  // The last Clear needs white, while the canvas now holds the silver put there behind the
  // device's back. A device going by its own memory of the brush would paint silver.
  canvas->SetBrush(TBrush{clSilver, bsSolid});
  canvas->FillRect({0, 0, 20, 10});
  device.Clear();
  EXPECT_EQ(picture.Pixel(5, 5), clWhite);
  device.SetBitmap(nullptr);
}

} // namespace
} // namespace kuv
