// A desktop with four views of 2,500 or 25,000 polygons each (8 vertices, 1 % with a hole) drawn
// through the desktop renderer on a 2048 x 2048 bitmap, beside the same polygons drawn directly by
// one universal renderer onto the same places of the same bitmap. Every polygon lies inside its
// view, so that the views' clipping takes nothing away that the direct drawing would show (a
// polygon over a view's edge spills into the next quarter when drawn directly), and the views
// and the desktop draw no frame (their dotted and solid edges are not in the direct drawing).
// Before either side is timed the two pictures are compared: the bench fails when a pixel differs.
// The views and the desktop are the program's own, so their peer is the direct drawing of the same
// polygons; the drawing itself is set beside a plain QPainter loop in bench/drawing_bench.cpp.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/interpret_script.h"
#include "drawing/register_classes.h"
#include "drawing/universal_interpret.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "symbology/layout_interprets.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 2048;
constexpr int kQuarter = kSide / 2;

// Fills the areas that reach into its rectangle, in lime with a black outline.
class TBenchAreaInterpret : public TRectInterpret {
  KUV_CLASS(TBenchAreaInterpret)
public:
  bool QGoInside(TElement*) override { return false; }
  void Reset(TDevice* aDevice) override {
    TRectInterpret::Reset(aDevice);
    if (!aDevice) return;
    aDevice->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
    aDevice->SetBrush(TBrush{clLime, bsSolid});
  }
  void Process(TElement* element) override {
    auto* shape = static_cast<TRectEntity*>(element);
    double minX, minY, maxX, maxY;
    shape->GetExtent(minX, minY, maxX, maxY);
    if (maxX < FRect.MinX || minX > FRect.MaxX || maxY < FRect.MinY || minY > FRect.MaxY) return;
    GetDevice()->PolyPolygon(shape);
  }
};
KUV_IMPLEMENT_CLASS(TBenchAreaInterpret, TRectInterpret, "bench") {}

// Polygons within (0, 0)-(kQuarter, kQuarter) and a pixel clear of its edges, shifted by (dx, dy).
void addPolygons(TEntity* into, int polygons, unsigned seed, double dx, double dy) {
  std::mt19937 rng(seed);
  constexpr double kLargest = 30;
  std::uniform_real_distribution<double> pos(kLargest + 2, kQuarter - kLargest - 2),
      size(3, kLargest);
  auto ring = [](TEntity* e, double cx, double cy, double r) {
    for (int k = 0; k < 8; ++k) {
      const double a = 2 * M_PI * k / 8;
      e->AddElement(new T2DCoordinate(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    static_cast<TRectEntity*>(e)->ResetAndUpdate();
  };
  for (int i = 0; i < polygons; ++i) {
    const double cx = pos(rng) + dx, cy = pos(rng) + dy, r = size(rng);
    auto* area = new TAreaElement;
    ring(area, cx, cy, r);
    if (i % 100 == 0) {
      auto* hole = new TAreaElement;
      ring(hole, cx, cy, r / 2);
      area->AddHole(hole);
    }
    into->AddElement(area);
  }
  if (auto* rect = As<TRectEntity>(into)) rect->ResetAndUpdate();
}

TInterpretScript* areaScript() {
  auto* script = new TInterpretScript;
  script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), new TBenchAreaInterpret);
  return script;
}

struct Scene {
  TWorld* world = new TWorld;
  TBitmap bitmap{kSide, kSide};
  TBitmapDevice* device = new TBitmapDevice;
  TDesktop* desktop = new TDesktop;
  TDesktopInterpret* desktops = new TDesktopInterpret;
  TRectEntity* direct = new TRectEntity;
  TUniversalInterpret* universal = new TUniversalInterpret;
  double hres = 0;
};

// The scene of the given number of polygons (a quarter in each view); made once for each number.
Scene& scene(int polygons) {
  static std::map<int, Scene*> scenes;
  static const bool registered = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    RegisterSymbologyClasses();
    StartGraphics();
    return true;
  }();
  (void)registered;
  Scene*& s = scenes[polygons];
  if (!s)
    s = [polygons] {
      auto* sc = new Scene;
      SetWorld(sc->world);
      for (TElement* e : std::initializer_list<TElement*>{sc->device, sc->desktop, sc->desktops,
                                                          sc->direct, sc->universal})
        sc->world->AddElement(e);
      sc->device->SetBitmap(&sc->bitmap);
      sc->hres = sc->device->GetPage()->GetHRes();
      *sc->device->GetPen() = TPen{clBlack, psSolid, 1, pmCopy};
      *sc->device->GetBrush() = TBrush{clLime, bsSolid};
      // The desktop in paper metres; each view a quarter of it, one model unit a pixel.
      const double paper = kSide / sc->hres, quarter = kQuarter / sc->hres;
      sc->desktop->SetByDoubleRect({0, 0, paper, paper});
      sc->desktop->FPenStyle = psClear; // no frame round the desktop either
      for (int i = 0; i < 4; ++i) {
        const double x = (i % 2) * quarter, y = (i / 2) * quarter;
        auto* view = new TView;
        view->SetByDoubleRect({x, y, x + quarter, y + quarter});
        // No frame: a view draws its edge with a dotted pen, which the direct drawing has not.
        view->FPenStyle = psClear;
        view->SetScale(sc->hres);
        view->GetProjection()->SetCenterPoint({kQuarter / 2.0, kQuarter / 2.0});
        auto* model = new TRectEntity;
        addPolygons(model, polygons / 4, 100 + i, 0, 0);
        view->SetModel(model);
        sc->desktop->AddElement(view);
        addPolygons(sc->direct, polygons / 4, 100 + i, (i % 2) * kQuarter, (i / 2) * kQuarter);
      }
      for (int i = 0; i < sc->desktops->SubInterpretCount(); ++i)
        if (auto* views = As<TViewInterpret>(sc->desktops->SubInterpret(i)))
          views->SetInterpretScript(areaScript());
      sc->desktops->SetInput(sc->desktop);
      sc->universal->SetScript(areaScript());
      sc->universal->SetInput(sc->direct);
      sc->universal->SetNoProgress(true);
      sc->desktops->SetNoProgress(true);
      return sc;
    }();
  return *s;
}

void drawDesktop(Scene& s) {
  s.device->GetProjection()->ChangeProjection({kSide / s.hres / 2, kSide / s.hres / 2}, 1,
                                              s.device->GetPage());
  s.desktops->Reset(s.device);
  s.desktops->DoIt();
  s.desktops->Close();
}

void drawDirect(Scene& s) {
  s.device->GetProjection()->ChangeProjection({kSide / 2.0, kSide / 2.0}, s.hres,
                                              s.device->GetPage());
  s.universal->Reset(s.device);
  s.universal->DoIt();
  s.universal->Close();
}

// Once for each scene, before either side is timed: both ways draw the same picture on a white
// page.
void checkSamePictures(Scene& s, int polygons) {
  static std::map<int, bool> checked;
  if (checked[polygons]) return;
  checked[polygons] = true;
  s.bitmap.Clear(clWhite);
  drawDesktop(s);
  std::vector<TColor> desktop;
  desktop.reserve(size_t(kSide) * kSide);
  int64_t lime = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      desktop.push_back(s.bitmap.Pixel(x, y));
      lime += s.bitmap.Pixel(x, y) == clLime;
    }
  s.bitmap.Clear(clWhite);
  drawDirect(s);
  int64_t differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      differing += desktop[size_t(y) * kSide + x] != s.bitmap.Pixel(x, y);
  kuv::bench::RequireSame(lime > 0 && differing == 0,
                          std::to_string(differing) + " pixels differ between the desktop (" +
                              std::to_string(lime) + " filled) and the direct drawing");
}

void measure(benchmark::State& state, void (*draw)(Scene&)) {
  const int polygons = static_cast<int>(state.range(0));
  Scene& s = scene(polygons);
  SetWorld(s.world); // each scene's elements live in a world of their own
  checkSamePictures(s, polygons);
  for (auto _ : state) draw(s);
  state.SetItemsProcessed(state.iterations() * polygons);
}

void BM_DesktopFourViews(benchmark::State& state) { measure(state, drawDesktop); }
void BM_SamePolygonsDirect(benchmark::State& state) { measure(state, drawDirect); }

BENCHMARK(BM_SamePolygonsDirect)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_DesktopFourViews)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SamePolygonsDirect)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_DesktopFourViews)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);

} // namespace
} // namespace kuv
