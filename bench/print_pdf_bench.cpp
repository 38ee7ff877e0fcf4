// A desktop showing 10,000 to 1,000,000 areas (8 vertices each) printed into a one-sheet PDF file
// by the built-in file printer, through the dynamic print and through the window's print job,
// beside the same work done with Qt: a QPainter drawing the same polygons at the same places into
// an image of the same raster (the sheet at 600 dpi, as our printer renders it) which goes into a
// QPdfWriter page. Before timing, both files must exist and have one page each; the bench fails
// otherwise. Drawing the polygons as vectors into the QPdfWriter is measured too, as a note only:
// that is other work (no raster), so its time is not a peer's.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/print_job.h"
#include "drawing/register_classes.h"
#include "drawing/tests/print_test_support.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "platform/gui/gui_printing.h"
#include "symbology/layout_interprets.h"
#include "symbology/register_classes.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

constexpr double kWidth = 0.2, kHeight = 0.287; // the printable sheet, in metres
constexpr double kScale = 1000;                 // model metres per paper metre
constexpr double kDpi = 600;

// Fills every area in lime with a black outline.
class TBenchAreaInterpret : public TInterpret {
  KUV_CLASS(TBenchAreaInterpret)
public:
  bool QGoInside(TElement*) override { return false; }
  void Reset(TDevice* aDevice) override {
    TInterpret::Reset(aDevice);
    if (!aDevice) return;
    aDevice->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
    aDevice->SetBrush(TBrush{clLime, bsSolid});
  }
  void Process(TElement* element) override {
    GetDevice()->PolyPolygon(static_cast<TEntity*>(element));
  }
};
KUV_IMPLEMENT_CLASS(TBenchAreaInterpret, TInterpret, "bench") {}

struct Scene {
  TWorld* world = new TWorld;
  TBitmapDevice* screen = new TBitmapDevice;
  TOwnerEntity* input = new TOwnerEntity;
  TDesktopInterpret* desktops = new TDesktopInterpret;
  TView* view = new TView;
  // The areas of each size: the model the view shows, and the same areas in page pixels of the
  // sheet for the peer.
  std::map<int, std::pair<TRectEntity*, std::vector<QPolygonF>>> models;
  std::vector<QPolygonF>* polygons = nullptr;
  std::string ours = std::filesystem::temp_directory_path() / "kuv_bench_ours.pdf";
  std::string peer = std::filesystem::temp_directory_path() / "kuv_bench_peer.pdf";
};

Scene& scene(int areas) {
  static Scene* s = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    RegisterSymbologyClasses();
    StartGraphics();
    SetMainThread();
    auto* sc = new Scene;
    SetWorld(sc->world);
    sc->world->AttachToApplication();
    sc->screen->SetBitmap(new TBitmap(200, 287));
    sc->screen->SetKillBitmap(true);
    sc->screen->GetPage()->SetResolution(1000, 1000);
    sc->screen->GetProjection()->ChangeProjection({kWidth / 2, kHeight / 2}, 1,
                                                  sc->screen->GetPage());
    auto* desktop = new TDesktop;
    desktop->SetByDoubleRect({0, 0, kWidth, kHeight});
    TView* view = sc->view;
    view->SetByDoubleRect({0, 0, kWidth, kHeight});
    view->SetScale(kScale);
    view->GetProjection()->SetCenterPoint({kWidth * kScale / 2, kHeight * kScale / 2});
    desktop->AddElement(view);
    sc->input->AddElement(desktop);
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), new TBenchAreaInterpret);
    for (int i = 0; i < sc->desktops->SubInterpretCount(); ++i)
      if (auto* views = As<TViewInterpret>(sc->desktops->SubInterpret(i)))
        views->SetInterpretScript(script);
    sc->desktops->SetNoProgress(true);
    sc->desktops->Reset(sc->screen);
    sc->desktops->SetInput(sc->input);
    sc->world->AddElement(sc->desktops);
    return sc;
  }();
  auto [at, added] = s->models.try_emplace(areas);
  auto& [model, polygons] = at->second;
  if (added) {
    model = new TRectEntity;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(2, kWidth * kScale - 2), y(2, kHeight * kScale - 2),
        r(0.3, 1.5);
    const double pixels = kDpi / 0.0254;
    const double pageHeight = std::round(kHeight * pixels);
    for (int i = 0; i < areas; ++i) {
      const double cx = x(rng), cy = y(rng), radius = r(rng);
      auto* area = new TAreaElement;
      QPolygonF polygon;
      for (int k = 0; k < 8; ++k) {
        const double a = 2 * M_PI * k / 8;
        const double px = cx + radius * std::cos(a), py = cy + radius * std::sin(a);
        area->AddElement(new T2DCoordinate(px, py));
        polygon << QPointF(px / kScale * pixels, pageHeight - py / kScale * pixels);
      }
      area->ResetAndUpdate();
      model->AddElement(area);
      polygons.push_back(polygon);
    }
    model->ResetAndUpdate();
  }
  // A model the view lets go of is kept here for the next bench of its size.
  s->view->SetModel(model);
  s->polygons = &polygons;
  return *s;
}

void printDynamic(Scene& s) {
  FrameworkPrinter().SetFileName(s.ours);
  auto* print = new TDynamicPrint;
  print->SetInterpret(s.desktops);
  print->SetBeginDoc(true);
  print->DoIt();
  print->SetEndDoc(true);
  const int32_t error = print->GetError();
  delete print;
  if (error != 0) std::fprintf(stderr, "dynamic print failed: %d\n", error);
}

void printJob(Scene& s) {
  auto* print = new TPrint;
  print->SetInput(s.desktops);
  print->SetFileName(s.ours);
  print->SetSilentMode(true);
  print->DoIt();
  delete print;
  // The print dialog closes on the next turns of the queue.
  for (int i = 0; i < 3; ++i) ProcessMessages();
}

void setUpWriter(QPdfWriter& writer) {
  writer.setResolution(static_cast<int>(kDpi));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
}

// The peer: the polygons drawn into a raster of the sheet, the raster put on the page.
void paintPeer(Scene& s) {
  const double pixels = kDpi / 0.0254;
  QImage raster(static_cast<int>(std::round(kWidth * pixels)),
                static_cast<int>(std::round(kHeight * pixels)), QImage::Format_RGB32);
  raster.fill(Qt::white);
  {
    QPainter painter(&raster);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(QColor(0, 255, 0));
    for (const QPolygonF& polygon : *s.polygons) painter.drawPolygon(polygon);
  }
  QPdfWriter writer(QString::fromStdString(s.peer));
  setUpWriter(writer);
  QPainter painter(&writer);
  painter.drawImage(QPointF(0, 0), raster);
  painter.end();
}

// A note beside the peer: the polygons as vectors on the page (no raster made).
void paintVectors(Scene& s) {
  QPdfWriter writer(QString::fromStdString(s.peer));
  setUpWriter(writer);
  QPainter painter(&writer);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(0, 255, 0));
  for (const QPolygonF& polygon : *s.polygons) painter.drawPolygon(polygon);
  painter.end();
}

// Both ways write a file of one sheet; checked before the first timing of each bench.
bool checked(benchmark::State&, Scene& s, void (*ours)(Scene&), void (*peer)(Scene&)) {
  std::filesystem::remove(s.ours);
  std::filesystem::remove(s.peer);
  ours(s);
  peer(s);
  const int a = test::PdfPages(s.ours), b = test::PdfPages(s.peer);
  kuv::bench::RequireSame(a == 1 && a == b,
                          "page counts differ: " + std::to_string(a) + " and " + std::to_string(b));
  return true;
}

void BM_DynamicPrintToPdf(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  if (!checked(state, s, printDynamic, paintPeer)) return;
  for (auto _ : state) printDynamic(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PrintJobToPdf(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  if (!checked(state, s, printJob, paintPeer)) return;
  for (auto _ : state) printJob(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QPainterRasterToPdfWriter(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  if (!checked(state, s, printDynamic, paintPeer)) return;
  for (auto _ : state) paintPeer(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Not a peer (vectors, no raster): for reference only.
void BM_NoteQPainterVectorsToPdfWriter(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  if (!checked(state, s, printDynamic, paintVectors)) return;
  for (auto _ : state) paintVectors(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each side twice, alternating, so that both are measured warm.
BENCHMARK(BM_QPainterRasterToPdfWriter)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_DynamicPrintToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_PrintJobToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_QPainterRasterToPdfWriter)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_DynamicPrintToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_PrintJobToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);
BENCHMARK(BM_NoteQPainterVectorsToPdfWriter)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(kuv::bench::TenThousandToMillion);

} // namespace
} // namespace kuv
