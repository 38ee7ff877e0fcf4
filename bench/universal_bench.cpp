// Drawing a whole model through the universal renderer, untiled and in 16 tiles, on a 4096 x
// 4096 bitmap: 10,000 or 100,000 polygons of 8 vertices (1 % with a hole) and as many polylines of
// 30 vertices, each drawn by the renderer of its class, which skips what lies outside its tile. A
// million of each (38 million vertex elements) would not fit beside the other benches. The two
// ways are each other's peer: the tiles must give the untiled picture, pixel for pixel where
// anything was drawn (checked before either is timed). The outside peer of the drawing itself, a
// plain QPainter loop over the same shapes, is bench/drawing_bench.cpp's; the renderer's dispatch
// by class and its tiles have none outside the program.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/register_classes.h"
#include "drawing/universal_interpret.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/meta_models.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 4096;

// Draws the areas or the lines of its class that reach into its rectangle.
class TBenchShapeInterpret : public TRectInterpret {
  KUV_CLASS(TBenchShapeInterpret)
public:
  bool areas = false;
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* element) override {
    auto* shape = static_cast<TRectEntity*>(element);
    double minX, minY, maxX, maxY;
    shape->GetExtent(minX, minY, maxX, maxY);
    if (maxX < FRect.MinX || minX > FRect.MaxX || maxY < FRect.MinY || minY > FRect.MaxY) return;
    // The pen and brush on the device drawn on (the page's, or the tile's), as symbols set theirs.
    TDevice* device = GetDevice();
    *device->GetPen() = TPen{clBlack, psSolid, 1, pmCopy};
    *device->GetBrush() = TBrush{clLime, bsSolid};
    if (areas)
      device->PolyPolygon(shape);
    else
      device->Polyline(shape);
  }
};
KUV_IMPLEMENT_CLASS(TBenchShapeInterpret, TRectInterpret, "bench") {}

struct Model {
  TWorld* world = new TWorld;
  std::map<int, TOwnerEntity*> roots; // the shapes of each size, made when first asked for
  TUniversalInterpret* universal = new TUniversalInterpret;
  TBitmap bitmap{kSide, kSide};
  TBitmapDevice* device = new TBitmapDevice;
};

Model& model() {
  static Model* m = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    StartGraphics();
    auto* md = new Model;
    SetWorld(md->world);
    // Tiles of 1024 x 1024: two of them fit into half of 8,000,000 bytes.
    auto* raster = new TStringListElement;
    raster->SetName("RASTER");
    raster->SetStringByName("MEMORY_TILE", "8000000");
    md->world->GetSystemRegister()->AddElement(raster);
    md->world->AddElement(md->universal);
    md->world->AddElement(md->device);
    auto* script = new TInterpretScript;
    auto* areas = new TBenchShapeInterpret;
    areas->areas = true;
    script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), areas);
    script->SetNewClassAndInterpret(&TPolyLineElement::StaticClass(), new TBenchShapeInterpret);
    md->universal->SetScript(script);
    md->device->SetBitmap(&md->bitmap);
    md->device->GetProjection()->ChangeProjection(
        {kSide / 2.0, kSide / 2.0}, md->device->GetPage()->GetHRes(), md->device->GetPage());
    *md->device->GetPen() = TPen{clBlack, psSolid, 1, pmCopy};
    *md->device->GetBrush() = TBrush{clLime, bsSolid};
    return md;
  }();
  return *m;
}

// The model's polygons and polylines, `shapes` of each.
TOwnerEntity* shapesRoot(int shapes) {
  Model& md = model();
  TOwnerEntity*& root = md.roots[shapes];
  if (!root) {
    root = new TOwnerEntity;
    md.world->AddElement(root);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, kSide), size(4, 60);
    auto ring = [&](TEntity* e, double cx, double cy, double r) {
      for (int k = 0; k < 8; ++k) {
        double a = 2 * M_PI * k / 8;
        e->AddElement(new T2DCoordinate(cx + r * std::cos(a), cy + r * std::sin(a)));
      }
      static_cast<TRectEntity*>(e)->ResetAndUpdate();
    };
    for (int i = 0; i < shapes; ++i) {
      double cx = pos(rng), cy = pos(rng), r = size(rng);
      auto* area = new TAreaElement;
      ring(area, cx, cy, r);
      if (i % 100 == 0) {
        auto* hole = new TAreaElement;
        ring(hole, cx, cy, r / 2);
        area->AddHole(hole);
      }
      root->AddElement(area);
      auto* line = new TPolyLineElement;
      double x = pos(rng), y = pos(rng);
      for (int k = 0; k < 30; ++k) {
        x += size(rng) - 32;
        y += size(rng) - 32;
        line->AddElement(new T2DCoordinate(x, y));
      }
      line->ResetAndUpdate();
      root->AddElement(line);
    }
  }
  return root;
}

void drawOnce(int shapes, bool tiled) {
  Model& m = model();
  m.universal->SetInput(shapesRoot(shapes));
  m.universal->SetTile(tiled);
  m.universal->SetNoProgress(true);
  m.universal->Reset(m.device);
  m.universal->DoIt();
  m.universal->Close();
}

// Once for each size, before either way is timed: the tiles give the untiled picture.
void checkSamePictures(int shapes) {
  static std::map<int, bool> checked;
  if (checked[shapes]) return;
  checked[shapes] = true;
  Model& m = model();
  m.bitmap.Clear(clWhite);
  drawOnce(shapes, false);
  std::vector<TColor> untiled;
  untiled.reserve(size_t(kSide) * kSide);
  int64_t drawn = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      untiled.push_back(m.bitmap.Pixel(x, y));
      drawn += m.bitmap.Pixel(x, y) != clWhite;
    }
  m.bitmap.Clear(clWhite);
  drawOnce(shapes, true);
  // The tiles bring their own page (the tile's background) where nothing was drawn: there the
  // tiled picture is to be of one colour, elsewhere that of the untiled one.
  int64_t differing = 0;
  std::map<TColor, int64_t> backgrounds;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const TColor was = untiled[size_t(y) * kSide + x];
      if (was == clWhite)
        ++backgrounds[m.bitmap.Pixel(x, y)];
      else
        differing += was != m.bitmap.Pixel(x, y);
    }
  differing += backgrounds.size() > 1 ? 1 : 0;
  kuv::bench::RequireSame(drawn > 0 && differing == 0,
                          std::to_string(differing) + " pixels differ between the untiled (" +
                              std::to_string(drawn) + " drawn) and the tiled picture");
}

void drawModel(benchmark::State& state, bool tiled) {
  Model& m = model();
  const int shapes = static_cast<int>(state.range(0));
  checkSamePictures(shapes);
  m.universal->SetInput(shapesRoot(shapes));
  m.universal->SetTile(tiled);
  m.universal->SetNoProgress(true);
  for (auto _ : state) {
    m.universal->Reset(m.device);
    m.universal->DoIt();
    m.universal->Close();
  }
  state.counters["tiles"] = tiled ? m.universal->GetTileDevice()->GetTilesCount() : 1;
  state.SetItemsProcessed(state.iterations() * 2 * shapes);
}

void BM_UniversalUntiled(benchmark::State& state) { drawModel(state, false); }
void BM_UniversalSixteenTiles(benchmark::State& state) { drawModel(state, true); }

BENCHMARK(BM_UniversalUntiled)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_UniversalSixteenTiles)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000);

} // namespace
} // namespace kuv
