// The universal renderer drawing in tiles: the same picture as one pass, transparent layers the
// same in one tile and in eight, progress per tile, and a break that ends all tiles.
#include "drawing/universal_interpret.h"

#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/register_classes.h"
#include "drawing/tests/world_test_support.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/meta_models.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/memory_status.h"

#include <cstring>

namespace kuv {
namespace {

constexpr double kX = -745000.3, kY = -1043000.7;

TMemoryStatus plentyOfMemory() {
  TMemoryStatus status;
  status.AvailVirtual = status.TotalVirtual = 4000000000u;
  status.AvailPageFile = status.TotalPageFile = 4000000000u;
  return status;
}

TEntity* vertices(TEntity* e, std::initializer_list<std::pair<double, double>> offsets) {
  for (auto [dx, dy] : offsets) e->AddElement(new T2DCoordinate(kX + dx, kY + dy));
  static_cast<TRectEntity*>(e)->ResetAndUpdate();
  return e;
}

// Draws a scene across the tile seams: lines, an area with a hole under a
// hatch brush, and a text. Breaks its universal renderer at a given tile.
class TSceneInterpret : public TInterpret {
  KUV_CLASS(TSceneInterpret)
public:
  int calls = 0;
  int breakAtCall = 0;
  TUniversalInterpret* owner = nullptr;
  void DoIt() override {
    TDevice& d = *GetDevice();
    ++calls;
    if (calls == breakAtCall && owner) owner->SetBreakWork(true);
    TPen* pen = d.GetPen();
    pen->Color = clNavy;
    pen->Width = 1;
    pen->Style = psSolid;
    std::unique_ptr<TEntity> line(
        vertices(new TPolyLineElement, {{-400, -310}, {-117.3, 290.1}, {3.3, -17.7}, {399, -300}}));
    d.Polyline(line.get());
    pen->Width = 3;
    d.MoveTo(kX - 300, kY - 200);
    d.LineTo(kX + 310.5, kY + 250.25);
    pen->Width = 1;
    TBrush* brush = d.GetBrush();
    brush->Color = clGreen;
    brush->Style = bsDiagCross;
    auto* area = new TAreaElement;
    std::unique_ptr<TEntity> owned(area);
    vertices(area, {{-200.1, -150.2}, {180.3, -160.4}, {210.7, 170.9}, {-190.5, 160.05}});
    auto* hole = new TAreaElement;
    vertices(hole, {{-50.5, -40.4}, {60.6, -30.3}, {10.1, 70.7}});
    area->AddHole(hole);
    d.PolyPolygon(area);
    brush->Style = bsSolid;
    TFont* font = d.GetFont();
    font->Name = "Arial";
    font->Size = 14;
    d.SetTextOrientation(0);
    d.TextOut(kX - 12.3, kY + 9.9, "Lesní správa");
  }
};
KUV_IMPLEMENT_CLASS(TSceneInterpret, TInterpret, "tests") {}

// Fills a band across the middle seam: the layer drawn half transparent.
class TBandInterpret : public TInterpret {
  KUV_CLASS(TBandInterpret)
public:
  void DoIt() override {
    TDevice& d = *GetDevice();
    d.GetBrush()->Color = clAqua;
    d.GetBrush()->Style = bsSolid;
    std::unique_ptr<TEntity> band(
        vertices(new TAreaElement, {{-10.2, -500}, {12.2, -500}, {12.2, 500}, {-10.2, 500}}));
    d.Polygon(band.get());
  }
};
KUV_IMPLEMENT_CLASS(TBandInterpret, TInterpret, "tests") {}

// Draws the areas (outlined, filled) or the lines given to it that touch its rectangle, as the
// renderers of features skip what lies outside theirs.
class TRectCullingInterpret : public TRectInterpret {
  KUV_CLASS(TRectCullingInterpret)
public:
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* element) override {
    auto* shape = static_cast<TRectEntity*>(element);
    if (shape->GetMaxX() < FRect.MinX || shape->GetMinX() > FRect.MaxX ||
        shape->GetMaxY() < FRect.MinY || shape->GetMinY() > FRect.MaxY)
      return;
    TDevice* device = GetDevice();
    *device->GetPen() = TPen{clNavy, psSolid, 1, pmCopy};
    *device->GetBrush() = TBrush{clLime, bsSolid};
    if (As<TAreaElement>(element))
      device->Polygon(shape);
    else
      device->Polyline(shape);
  }
};
KUV_IMPLEMENT_CLASS(TRectCullingInterpret, TRectInterpret, "tests") {}

// A bitmap device of its own bitmap, 1501 x 1201.
struct TRealBitmap {
  TBitmap bitmap{1501, 1201};
  TBitmapDevice* device = new TBitmapDevice;
  explicit TRealBitmap(TEntity* holder) {
    holder->AddElement(device);
    device->SetBitmap(&bitmap);
    device->GetPage()->SetColor(clWhite);
    device->GetProjection()->ChangeProjection({kX, kY}, 2000, device->GetPage());
  }
  ~TRealBitmap() { device->SetBitmap(nullptr); }
};

bool samePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0)
      return false;
  return true;
}

class UniversalTiles : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    SetWorld(world);
    SetMemoryStatusSource(&plentyOfMemory);
    universal = new TUniversalInterpret;
    world->AddElement(universal);
    scene = new TSceneInterpret;
    scene->owner = universal;
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TNameElement::StaticClass(), scene);
    universal->SetScript(script);
    model = new TOwnerEntity;
    world->AddElement(model);
    auto* element = new TNameElement;
    model->AddElement(element);
    universal->SetInput(model);
  }
  void TearDown() override {
    SetMemoryStatusSource(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  void setMemoryTile(const std::string& value) { test::SetMemoryTile(world, value); }
  void addTransparentLayer() {
    auto* layer = new TInterpretLayer;
    layer->SetTransparency(40);
    layer->SetLayerClassName("TOwnerElement");
    layer->SetInterpret(new TBandInterpret);
    layer->AddElement(new TOwnerElement);
    model->AddElement(layer);
  }
  void draw(TDevice* device, bool tiled) {
    universal->SetTile(tiled);
    universal->Reset(device);
    universal->DoIt();
    universal->Close();
    ProcessMessages();
  }
  std::vector<std::string> progressTexts() {
    std::vector<std::string> texts;
    for (const test::TDelivered& d : test::Delivered())
      if (d.number == tm_ProgressText) texts.push_back(d.text);
    return texts;
  }

  TUniversalInterpret* universal = nullptr;
  TSceneInterpret* scene = nullptr;
  TOwnerEntity* model = nullptr;
};

TEST_F(UniversalTiles, EightTilesDrawWhatOnePassDraws) {
  TRealBitmap untiled(world);
  draw(untiled.device, false);
  EXPECT_TRUE(progressTexts().empty());
  setMemoryTile("2000000");
  TRealBitmap tiled(world);
  draw(tiled.device, true);
  EXPECT_EQ(scene->calls, 1 + 8);
  EXPECT_TRUE(samePixels(untiled.bitmap, tiled.bitmap));
  const std::vector<std::string> texts = progressTexts();
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0], "Inicializace....");
  EXPECT_EQ(texts[3], "Interpretace 3. dlaždice z 8");
  EXPECT_EQ(universal->GetDevice(), nullptr); // closed; the real device was given back first
}

// Shapes whose vertices lie less than half a pixel outside a tile round onto its edge pixels:
// the tile draws them there as the page drawn whole does. A shape as near outside the page
// itself stays undrawn in both.
TEST_F(UniversalTiles, ShapesRoundingOntoATileEdgeAreDrawnInThatTile) {
  auto* script = new TInterpretScript;
  script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), new TRectCullingInterpret);
  script->SetNewClassAndInterpret(&TPolyLineElement::StaticClass(), new TRectCullingInterpret);
  universal->SetScript(script);
  auto* shapes = new TOwnerEntity;
  world->AddElement(shapes);
  universal->SetInput(shapes);
  TRealBitmap whole(world);
  const TPageProjection& p = *whole.device->GetProjection();
  // Model points at page positions between pixels.
  const double x0 = p.GetModelX(0), dx = p.GetModelX(1) - x0;
  const double y0 = p.GetModelY(0), dy = p.GetModelY(1) - y0;
  auto add = [&](TEntity* shape, std::initializer_list<std::pair<double, double>> page) {
    for (auto [px, py] : page) shape->AddElement(new T2DCoordinate(x0 + px * dx, y0 + py * dy));
    static_cast<TRectEntity*>(shape)->ResetAndUpdate();
    shapes->AddElement(shape);
  };
  // The seams of the eight tiles of 376 x 601 pixels: x 376, 752, 1128 and y 601.
  add(new TAreaElement, {{170, 580}, {230, 580}, {200, 600.6}}); // its tip on row 601
  add(new TAreaElement, {{900, 560}, {960, 600.7}, {900, 600.6}, {840, 600.7}}); // its base too
  add(new TPolyLineElement, {{340, 300}, {375.6, 310}, {350, 320}});      // its turn on column 376
  add(new TPolyLineElement, {{1100, 900}, {1127.6, 600.6}, {1090, 620}}); // corner of four tiles
  add(new TPolyLineElement, {{600, -0.4}, {640, -0.3}, {620, -20}});      // above the page
  draw(whole.device, false);
  for (auto [x, y] : {std::pair{200, 601}, {900, 601}, {376, 310}, {1128, 601}})
    ASSERT_EQ(whole.bitmap.Pixel(x, y), clNavy) << x << "," << y;
  for (int x = 600; x <= 640; ++x) ASSERT_EQ(whole.bitmap.Pixel(x, 0), clWhite) << x;

  setMemoryTile("2000000");
  TRealBitmap tiled(world);
  draw(tiled.device, true);
  auto* tiles = As<TTransparentTileDevice>(universal->GetTileDevice());
  ASSERT_TRUE(tiles);
  ASSERT_EQ(tiles->GetTilesCount(), 8);
  EXPECT_EQ(tiles->GetTiles()[1].DeviceY, 601);
  EXPECT_EQ(tiles->GetTiles()[2].DeviceX, 376);
  for (int y = 0; y < whole.bitmap.Height(); ++y)
    for (int x = 0; x < whole.bitmap.Width(); ++x)
      ASSERT_EQ(tiled.bitmap.Pixel(x, y), whole.bitmap.Pixel(x, y)) << x << "," << y;
}

TEST_F(UniversalTiles, OneTileReportsNoProgress) {
  TRealBitmap real(world);
  draw(real.device, true);
  EXPECT_EQ(scene->calls, 1);
  EXPECT_TRUE(progressTexts().empty());
  for (const test::TDelivered& d : test::Delivered()) EXPECT_NE(d.number, tm_StartProgress);
}

TEST_F(UniversalTiles, TransparentLayerIsTheSameInOneTileAndInEight) {
  addTransparentLayer();
  TRealBitmap one(world);
  draw(one.device, true);
  setMemoryTile("2000000");
  TRealBitmap eight(world);
  draw(eight.device, true);
  EXPECT_EQ(scene->calls, 1 + 8);
  EXPECT_TRUE(samePixels(one.bitmap, eight.bitmap));
}

TEST_F(UniversalTiles, BreakEndsEveryTile) {
  setMemoryTile("2000000");
  scene->breakAtCall = 2;
  TRealBitmap real(world);
  draw(real.device, true);
  EXPECT_EQ(scene->calls, 2);
  const std::vector<std::string> texts = progressTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Interpretace 2. dlaždice z 8");
  EXPECT_FALSE(universal->GetBreakWork());
}

} // namespace
} // namespace kuv
