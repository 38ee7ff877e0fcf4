// The map view of 800 x 600 pixels: a pan with the pan tool (start, ten drag-overs, drop, end)
// up to the redraw it asks for; and the redraw of a whole pass beside the redraw of a changed
// region (message 35 with the region) covering 1 %, 4 % and 16 % of the view, over 100,000
// polylines of 30 vertices that fill the view. The pan tool and the region redraw are the map
// view's own, with no outside program doing the same: the whole pass is the region redraw's
// yardstick, and the drawing itself is set beside a plain QPainter loop in
// bench/drawing_bench.cpp.
#include "bench/bench_support.h"
#include "bench/random_lines.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "editing/register_classes.h"
#include "editing/view_tools.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "symbology/geometry_interprets.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace kuv {
namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kViewLines = 100'000;
constexpr double kMetresPerPixel = 10;

struct ViewScene {
  TWorld* world = new TWorld;
  TOwnerEntity* root = new TOwnerEntity;
  TUniversalInterpret* universal = new TUniversalInterpret;
  TBitmap bitmap{kViewWidth, kViewHeight};
  TImageCanvasDevice* device = new TImageCanvasDevice;
  TTechnology* window = new TTechnology;
  TShiftImage* pan = new TShiftImage;

  ViewScene() {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    StartGraphics();
    SetMainThread();
    SetWorld(world);
    world->AttachToApplication();
    world->AddElement(root);
    world->AddElement(universal);
    const double width = kViewWidth * kMetresPerPixel, height = kViewHeight * kMetresPerPixel;
    for (const bench::TRandomLine& l :
         bench::MakeRandomWalkLines(kViewLines, 30, height, 20, 2024)) {
      auto* line = new TPolyLineElement;
      for (size_t i = 0; i < l.xy.size(); i += 2)
        line->AddXY(l.xy[i] * width / height, l.xy[i + 1]);
      line->RecalculateRect();
      root->AddElement(line);
    }
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TPolyLineElement::StaticClass(),
                                    new TPolyLineElementInterpret);
    universal->SetScript(script);
    universal->SetInput(root);
    universal->SetNoProgress(true);
    bitmap.Clear(clWhite);
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection(
        {width / 2, height / 2}, device->GetPage()->GetHRes() * kMetresPerPixel, device->GetPage());
    universal->Reset(device);
    world->AddElement(window);
    window->AddElement(pan);
    pan->SetDevice(device);
  }
};

ViewScene& viewScene() {
  static ViewScene* s = new ViewScene; // lives for the whole run
  return *s;
}

void deliver(TElement* receiver, TNelpaMessage* message) {
  bool handled = false;
  receiver->HandleMessage(message, handled);
  delete message;
}

void mouse(int32_t number, int x, int y) {
  ViewScene& s = viewScene();
  deliver(s.pan, TNelpaMouseEvent::CreateAll(number, s.window, s.pan, 0, mbLeft, x, y, true));
}

// A drag of 100 pixels right and 50 down; the redraw it posts is dropped.
void BM_PanBeforeRedraw(benchmark::State& state) {
  ViewScene& s = viewScene();
  for (auto _ : state) {
    mouse(tm_StartDrag, 400, 300);
    for (int step = 0; step <= 10; ++step) mouse(tm_DragOver, 400 + 10 * step, 300 + 5 * step);
    mouse(tm_DragDrop, 500, 350);
    mouse(tm_DragEnd, 500, 350);
    state.PauseTiming();
    ClearMessageQueue();
    s.device->GetProjection()->ChangeProjection(
        {kViewWidth * kMetresPerPixel / 2, kViewHeight * kMetresPerPixel / 2},
        s.device->GetPage()->GetHRes() * kMetresPerPixel, s.device->GetPage());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PanBeforeRedraw)->Unit(benchmark::kMillisecond);

// One step of the picture following the mouse.
void BM_PanDragOver(benchmark::State& state) {
  mouse(tm_StartDrag, 400, 300);
  mouse(tm_DragOver, 400, 300);
  int step = 0;
  for (auto _ : state) {
    ++step;
    mouse(tm_DragOver, 400 + step % 50, 300 + step % 30);
  }
  mouse(tm_DragEnd, 400, 300);
  ClearMessageQueue();
}
BENCHMARK(BM_PanDragOver)->Unit(benchmark::kMillisecond);

// A whole pass over the view.
void BM_RedrawWhole(benchmark::State& state) {
  ViewScene& s = viewScene();
  for (auto _ : state)
    deliver(s.universal, TNelpaMessage::CreateAll(tm_Review, nullptr, s.universal, nullptr, false));
  ClearMessageQueue();
}

// The redraw of a changed region of the given percentage of the view, centred.
void BM_RedrawRegion(benchmark::State& state) {
  ViewScene& s = viewScene();
  const double share = std::sqrt(state.range(0) / 100.0);
  const double width = kViewWidth * kMetresPerPixel, height = kViewHeight * kMetresPerPixel;
  auto* region = new TRectEntity;
  TRectangle* rect = region->GetRect();
  rect->SetMinX(width / 2 - width * share / 2);
  rect->SetMinY(height / 2 - height * share / 2);
  rect->SetMaxX(width / 2 + width * share / 2);
  rect->SetMaxY(height / 2 + height * share / 2);
  s.world->AddElement(region);
  for (auto _ : state)
    deliver(s.universal,
            TNelpaMessage::CreateAll(tm_ReviewByElement, nullptr, s.universal, region, false));
  ClearMessageQueue();
  s.world->FreeElement(region);
}

BENCHMARK(BM_RedrawWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawRegion)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
// A whole pass again: the region passes leave the view as it was.
BENCHMARK(BM_RedrawWhole)->Name("BM_RedrawWholeAgain")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kuv
