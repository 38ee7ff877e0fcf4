// A desktop showing 10,000 to 1,000,000 areas (8 vertices each) printed into a one-sheet PDF file
// by the built-in file printer, through the dynamic print and through the window's print job,
// beside the same work done with Qt: a QPainter drawing the same polygons and the view's dotted
// frame at the same places into an image of the same raster (the sheet at 600 dpi, as our printer
// renders it) which goes into a QPdfWriter page. Before a size is timed, both files must have one
// page of the same size, and their pages rendered back (pdftoppm, 300 dpi) must show the same
// picture: a pixel that is paper on one page where the other has ink within one pixel of its
// place, or ink where the other has paper, counts as a difference, and more than two in a
// thousand fail the bench (the dots of the two frames alone make about 0.7 in a thousand; one
// area in a hundred left out at 10,000 areas makes 3.3). Our printer renders every sheet as a
// picture at the printer's resolution (the page goes into the file in bands of rows); it has no
// way of writing the areas as vector paths, so drawing them as vectors into a QPdfWriter has no
// counterpart here and is not measured.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/print_job.h"
#include "drawing/register_classes.h"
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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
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

// The folder of the two files, removed when the program ends.
const kuv::bench::TTemporaryFolder& filesFolder() {
  static const kuv::bench::TTemporaryFolder folder("kuv_print_pdf_bench");
  return folder;
}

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
  std::string ours = filesFolder().Path() + "ours.pdf";
  std::string peer = filesFolder().Path() + "peer.pdf";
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
    // The view's frame: a silver dotted line around the sheet.
    painter.setPen(QPen(QColor(192, 192, 192), 0, Qt::DotLine));
    painter.drawRect(QRect(0, 0, raster.width() - 1, raster.height() - 1));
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

// What pdfinfo reads of a file: its page count and the size of its pages.
struct TPdfInfo {
  int Pages = -1;
  std::string PageSize;
};

TPdfInfo pdfInfo(const std::string& path) {
  TPdfInfo info;
  FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return info;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    if (text.rfind("Pages:", 0) == 0) info.Pages = std::atoi(text.c_str() + 6);
    if (text.rfind("Page size:", 0) == 0) info.PageSize = text.substr(10);
  }
  pclose(pipe);
  return info;
}

// The first page of a PDF file rendered back, each pixel taken as the nearest of white (0), lime
// (1) and black (2): what the eye tells apart on these pages, free of the compression's noise.
struct TPagePicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Colours;
};

TPagePicture renderedPage(const std::string& pdf, int dpi) {
  const std::string stem = pdf + ".page";
  const std::string command =
      "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'";
  TPagePicture picture;
  if (std::system(command.c_str()) != 0) return picture;
  FILE* file = std::fopen((stem + ".ppm").c_str(), "rb");
  if (!file) return picture;
  int width = 0, height = 0, most = 0;
  if (std::fscanf(file, "P6 %d %d %d", &width, &height, &most) == 3 && most == 255 &&
      std::fgetc(file) != EOF) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size()) {
      picture.Width = width;
      picture.Height = height;
      picture.Colours.resize(rgb.size() / 3);
      const int references[3][3] = {{255, 255, 255}, {0, 255, 0}, {0, 0, 0}};
      for (size_t i = 0; i < picture.Colours.size(); ++i) {
        int best = 0, bestDistance = INT32_MAX;
        for (int c = 0; c < 3; ++c) {
          int distance = 0;
          for (int k = 0; k < 3; ++k) {
            const int d = rgb[i * 3 + k] - references[c][k];
            distance += d * d;
          }
          if (distance < bestDistance) bestDistance = distance, best = c;
        }
        picture.Colours[i] = static_cast<uint8_t>(best);
      }
    }
  }
  std::fclose(file);
  std::filesystem::remove(stem + ".ppm");
  return picture;
}

// The pixels of one picture that are paper where the other has ink within one pixel of their
// place, or ink where the other has paper there. (Whether an outline's pixel comes out black or
// lime depends on where the rendering's pixels fall, so outlines and fills are both ink here.)
int64_t pixelsNotFound(const TPagePicture& a, const TPagePicture& b) {
  int64_t missing = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const bool ink = a.Colours[static_cast<size_t>(y) * a.Width + x] != 0;
      bool found = false;
      for (int ny = std::max(0, y - 1); ny <= std::min(b.Height - 1, y + 1) && !found; ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(b.Width - 1, x + 1) && !found; ++nx)
          found = (b.Colours[static_cast<size_t>(ny) * b.Width + nx] != 0) == ink;
      if (!found) ++missing;
    }
  return missing;
}

// The pixels of each colour.
std::array<int64_t, 3> colourCounts(const TPagePicture& picture) {
  std::array<int64_t, 3> counts{};
  for (uint8_t colour : picture.Colours) ++counts[colour];
  return counts;
}

// Both ways write a file of one sheet of the same size and the same picture; checked before the
// first timing of each size, for each of our ways.
void requireSamePages(Scene& s, int areas, void (*ours)(Scene&)) {
  static std::set<std::pair<int, void (*)(Scene&)>> checked;
  if (!checked.emplace(areas, ours).second) return;
  std::filesystem::remove(s.ours);
  std::filesystem::remove(s.peer);
  ours(s);
  paintPeer(s);
  const TPdfInfo a = pdfInfo(s.ours), b = pdfInfo(s.peer);
  kuv::bench::RequireSame(a.Pages == 1 && a.Pages == b.Pages && a.PageSize == b.PageSize,
                          "pages: " + std::to_string(a.Pages) + " of " + a.PageSize + " and " +
                              std::to_string(b.Pages) + " of " + b.PageSize);
  const TPagePicture pa = renderedPage(s.ours, 300), pb = renderedPage(s.peer, 300);
  kuv::bench::RequireSame(pa.Width > 0 && pa.Width == pb.Width && pa.Height == pb.Height,
                          "the pages rendered back: " + std::to_string(pa.Width) + " x " +
                              std::to_string(pa.Height) + " and " + std::to_string(pb.Width) +
                              " x " + std::to_string(pb.Height) + " pixels");
  const int64_t differ = std::max(pixelsNotFound(pa, pb), pixelsNotFound(pb, pa));
  const int64_t pixels = static_cast<int64_t>(pa.Width) * pa.Height;
  const std::array<int64_t, 3> ca = colourCounts(pa), cb = colourCounts(pb);
  std::fprintf(stderr,
               "%d areas: %lld of %lld pixels differ; white, lime, black %lld %lld %lld / %lld "
               "%lld %lld\n",
               areas, static_cast<long long>(differ), static_cast<long long>(pixels),
               static_cast<long long>(ca[0]), static_cast<long long>(ca[1]),
               static_cast<long long>(ca[2]), static_cast<long long>(cb[0]),
               static_cast<long long>(cb[1]), static_cast<long long>(cb[2]));
  kuv::bench::RequireSame(differ * 500 <= pixels, std::to_string(differ) + " of " +
                                                      std::to_string(pixels) +
                                                      " pixels of the pages differ");
}

void BM_DynamicPrintToPdf(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  requireSamePages(s, static_cast<int>(state.range(0)), printDynamic);
  for (auto _ : state) printDynamic(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PrintJobToPdf(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  requireSamePages(s, static_cast<int>(state.range(0)), printJob);
  for (auto _ : state) printJob(s);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QPainterRasterToPdfWriter(benchmark::State& state) {
  Scene& s = scene(static_cast<int>(state.range(0)));
  requireSamePages(s, static_cast<int>(state.range(0)), printDynamic);
  for (auto _ : state) paintPeer(s);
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

} // namespace
} // namespace kuv
