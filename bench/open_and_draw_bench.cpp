// A project of 100,000 lines of 30 vertices (DireD lines in ten line layers, in S-JTSK-like
// coordinates) opened through the main tool and its first view drawn whole: in the map window
// "GW" of an editor built from a tool model (offscreen, a page of 800 x 600 pixels, the standard
// renderer table), and apart from the window by a universal renderer with the same table on a
// bitmap of that size. Beside it GDAL opens a GeoPackage of the same lines, reads each line's
// vertices into memory (GetNextFeature, OGR_G_GetPoints) and QPainter draws them as polylines
// into a QImage of the same size fitted to the layer's extent. Before anything is timed every
// side is checked: 100,000 lines and 3,000,000 vertices read, and pictures of about the same
// coverage. The window's picture reaching the screen (one copy of the bitmap) is not timed.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/random_lines.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "editing/graphic_form.h"
#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/meta_models.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "symbology/renderer_table.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace kuv;

constexpr int kLines = 100'000;
constexpr int kVertices = 30;
constexpr int kLayers = 10;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The lines start anywhere in a block of 30 km from this corner and step 25 m.
constexpr double kWest = -760'000, kSouth = -1'070'000, kSide = 30'000, kStep = 25;

const std::vector<bench::TRandomLine>& lines() {
  static const std::vector<bench::TRandomLine> made =
      bench::MakeRandomWalkLines(kLines, kVertices, kSide, kStep, 1989);
  return made;
}

std::string folder() {
  static const bench::TTemporaryFolder made("kuv_open_draw_bench");
  return made.Path();
}

// What a side read and drew.
struct TWork {
  int64_t Lines = 0, Vertices = 0, Pixels = 0;
};

// --- ours --------------------------------------------------------------------------------------

struct TOurs {
  THeadlessUserInterface ui;
  TMainTool* tool = nullptr;
  TInterpretScript* script = nullptr;
  TUniversalInterpret* universal = nullptr;
  TBitmap bitmap{kWidth, kHeight};
  TBitmapDevice* device = nullptr;
};

// The main tool with a project whose DATA holds the lines, saved.
TOurs& ours() {
  static TOurs* s = [] {
    auto* made = new TOurs; // lives for the whole run
    RegisterAllClasses();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::RequireSame(StartGui(), "the windowing layer did not start");
    SetMainThread();
    SetUserInterface(&made->ui);
    made->tool = TMainTool::CreateWorld();
    SetRootFolder(folder());
    auto* project = new TNELPALHCProject;
    project->SetName("Bench");
    project->SetDataDirectory(folder());
    made->tool->SetProject(project);
    made->tool->Options()->FProjectFile = folder() + "Bench.NPR";
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    auto* layers = new TOwnerEntity;
    layers->SetName("Vrstvy");
    data->AddElement(layers);
    const std::vector<bench::TRandomLine>& all = lines();
    for (int l = 0; l < kLayers; ++l) {
      auto* layer = new TPolyLineCollection;
      layer->SetName("Vrstva " + std::to_string(l));
      for (size_t f = l; f < all.size(); f += kLayers) {
        auto* line = new TPolyLineElement;
        const std::vector<double>& xy = all[f].xy;
        for (size_t i = 0; i < xy.size(); i += 2) line->AddXY(kWest + xy[i], kSouth + xy[i + 1]);
        auto* feature = new TDiredLineElement;
        feature->FBarva = 1;
        feature->FZnacka = 1;
        feature->SetGeometry(line);
        layer->AddAndUpdateRect(feature);
      }
      layers->AddElement(layer);
    }
    World()->GetObjectModel()->AddElement(data);
    made->tool->SetProjectChanged(true);
    bench::RequireSame(made->tool->SaveProjectData(), "our save failed");
    // The view: the standard renderer table on a bitmap of the window's size.
    auto* creator = new TUniversalDiredScriptCreator;
    creator->DoIt();
    made->script = As<TInterpretScript>(creator->GetOutput());
    delete creator;
    made->universal = new TUniversalInterpret;
    World()->AddElement(made->universal);
    made->universal->SetScript(made->script);
    made->universal->SetNoProgress(true);
    made->device = new TBitmapDevice;
    World()->AddElement(made->device);
    made->device->SetBitmap(&made->bitmap);
    made->device->GetPage()->SetColor(clWhite);
    return made;
  }();
  return *s;
}

void runUntilIdle() {
  for (int i = 0; i < 1000 && PendingMessageCount() > 0; ++i) ProcessMessages();
}

// The rectangle of the layers of DATA.
TDoubleRect dataRect(TEntity* data) {
  TDoubleRect r{1e300, 1e300, -1e300, -1e300};
  std::vector<TEntity*> stack{data};
  while (!stack.empty()) {
    TEntity* entity = stack.back();
    stack.pop_back();
    if (auto* layer = As<TPolyLineCollection>(entity)) {
      r.MinX = std::min(r.MinX, layer->GetMinX());
      r.MinY = std::min(r.MinY, layer->GetMinY());
      r.MaxX = std::max(r.MaxX, layer->GetMaxX());
      r.MaxY = std::max(r.MaxY, layer->GetMaxY());
      continue;
    }
    for (int i = 0; i < entity->Count(); ++i)
      if (auto* child = As<TEntity>(entity->At(i))) stack.push_back(child);
  }
  return r;
}

TEntity* projectData() { return As<TEntity>(World()->GetObjectModel()->FindElementName("DATA")); }

// The whole of the project's data drawn in the view.
void drawView(TOurs& s) {
  TEntity* data = projectData();
  s.bitmap.Clear(clWhite);
  s.device->Reset();
  s.universal->SetDevice(s.device);
  s.device->GetProjection()->ChangeProjectionByRect(dataRect(data), s.device->GetPage());
  s.universal->SetInput(data);
  s.universal->DoIt();
  s.device->Close();
  ProcessMessages();
}

// The map window "GW" of an editor built from a tool model, as the program builds it, with the
// standard renderer table, shown offscreen with a page of 800 x 600 pixels.
TGraphicForm* mapWindow() {
  static TGraphicForm* gw = [] {
    TOurs& s = ours();
    auto* model = new TToolModel;
    model->SetName("EDITOR");
    model->SetElementClassName("TTechnology");
    model->SetNewToolName("GW");
    model->GetLastTool()->SetElementClassName("TGraphicForm");
    World()->GetSystemRegister()->AddElement(model);
    auto* editor = As<TTechnology>(s.tool->CreateToolByModel(model));
    auto* made = editor ? As<TGraphicForm>(editor->GetToolByName("GW")) : nullptr;
    bench::RequireSame(made != nullptr, "no map window");
    auto* creator = new TUniversalDiredScriptCreator;
    creator->DoIt();
    made->SetInterpretScript(As<TInterpretScript>(creator->GetOutput()));
    delete creator;
    made->Show();
    runUntilIdle();
    auto* device = As<TBitmapDevice>(made->GetDevice());
    bench::RequireSame(device && device->GetBitmap(), "the map window has no bitmap");
    device->GetBitmap()->SetSize(kWidth, kHeight);
    device->SetupPage(nullptr);
    return made;
  }();
  return gw;
}

// The project's data opened anew, given to the map window and shown whole, up to the end of the
// window's pass.
void openAndDrawInMapWindow() {
  TGraphicForm* gw = mapWindow();
  // The window lets go of the data shown before, as when that project closed: its envelope of
  // the input owns the input, so that the old data would otherwise live on beside the new until
  // the new input is given.
  gw->SetInput(nullptr);
  ours().tool->LoadProjectData();
  gw->SetInput(projectData());
  // The whole map: the rectangle of DATA's layers (DATA itself keeps none), as the editor's
  // script of the whole map fits it.
  TDevice* device = gw->GetDevice();
  device->GetProjection()->ChangeProjectionByRect(dataRect(projectData()), device->GetPage());
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
}

// The project's data opened anew and drawn.
void openAndDraw(TOurs& s) {
  s.tool->LoadProjectData();
  drawView(s);
}

TWork ourWork(const TBitmap& bitmap, TColor page) {
  TWork work;
  std::vector<TEntity*> stack{projectData()};
  while (!stack.empty()) {
    TEntity* entity = stack.back();
    stack.pop_back();
    for (int i = 0; i < entity->Count(); ++i) {
      if (auto* feature = As<TDiredLineElement>(entity->At(i))) {
        auto* line = As<TPolyLineElement>(feature->GetGeometry());
        ++work.Lines;
        work.Vertices += line ? line->GetCoordsCount() : 0;
      } else if (auto* child = As<TEntity>(entity->At(i))) {
        stack.push_back(child);
      }
    }
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) work.Pixels += bitmap.Pixel(x, y) != page;
  return work;
}

// --- GDAL and QPainter -------------------------------------------------------------------------

std::string geoPackage() { return folder() + "lines.gpkg"; }

// The same lines written once into a GeoPackage.
void writeGeoPackage() {
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("GPKG");
  GDALDatasetH ds = GDALCreate(driver, geoPackage().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  bench::RequireSame(ds != nullptr, "GDAL could not write the GeoPackage");
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "lines", nullptr, wkbLineString, nullptr);
  GDALDatasetStartTransaction(ds, FALSE);
  for (const bench::TRandomLine& l : lines()) {
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
    for (size_t i = 0; i < l.xy.size(); i += 2)
      OGR_G_AddPoint_2D(g, kWest + l.xy[i], kSouth + l.xy[i + 1]);
    OGR_F_SetGeometryDirectly(f, g);
    bench::RequireSame(OGR_L_CreateFeature(layer, f) == OGRERR_NONE, "GDAL's write failed");
    OGR_F_Destroy(f);
  }
  GDALDatasetCommitTransaction(ds);
  GDALClose(ds);
}

struct TPeer {
  std::vector<std::vector<double>> lines; // each line's x, y, x, y, ...
  OGREnvelope extent;
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
};

TPeer& peer() {
  static TPeer* s = [] {
    ours(); // the same start for both: the application object, the classes
    writeGeoPackage();
    return new TPeer;
  }();
  return *s;
}

// The GeoPackage read into memory, and the extent of its layer.
void peerOpen(TPeer& s) {
  s.lines.clear();
  GDALDatasetH ds = GDALOpenEx(geoPackage().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                               nullptr, nullptr);
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGR_L_GetExtent(layer, &s.extent, TRUE);
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
      const int n = OGR_G_GetPointCount(g);
      std::vector<double>& xy = s.lines.emplace_back(static_cast<size_t>(2 * n));
      OGR_G_GetPoints(g, xy.data(), 2 * sizeof(double), xy.data() + 1, 2 * sizeof(double), nullptr,
                      0);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
}

// The lines drawn as polylines, fitted to the extent as the view fits the data.
void peerDraw(TPeer& s) {
  const OGREnvelope& e = s.extent;
  const double scale = std::max((e.MaxX - e.MinX) / kWidth, (e.MaxY - e.MinY) / kHeight);
  const double cx = (e.MinX + e.MaxX) / 2, cy = (e.MinY + e.MaxY) / 2;
  s.image.fill(Qt::white);
  QPainter painter(&s.image);
  painter.setPen(QPen(Qt::black, 0));
  std::vector<QPointF> points;
  for (const std::vector<double>& xy : s.lines) {
    points.clear();
    for (size_t i = 0; i < xy.size(); i += 2)
      points.emplace_back(kWidth / 2.0 + (xy[i] - cx) / scale,
                          kHeight / 2.0 - (xy[i + 1] - cy) / scale);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
}

void peerOpenAndDraw(TPeer& s) {
  peerOpen(s);
  peerDraw(s);
}

TWork peerWork(TPeer& s) {
  TWork work;
  for (const std::vector<double>& xy : s.lines) {
    ++work.Lines;
    work.Vertices += static_cast<int64_t>(xy.size() / 2);
  }
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(s.image.constScanLine(y));
    for (int x = 0; x < kWidth; ++x) work.Pixels += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  return work;
}

// Both sides once, untimed, their work compared: the same lines and vertices, and pictures whose
// drawn pixels differ in number by at most a tenth.
void checkBothSides() {
  static bool done = false;
  if (done) return;
  done = true;
  TOurs& o = ours();
  TPeer& p = peer();
  openAndDrawInMapWindow();
  TDevice* device = mapWindow()->GetDevice();
  const TWork window =
      ourWork(*As<TBitmapDevice>(device)->GetBitmap(), device->GetPage()->GetColor());
  openAndDraw(o);
  const TWork view = ourWork(o.bitmap, clWhite);
  peerOpenAndDraw(p);
  const TWork peer = peerWork(p);
  for (const TWork* w : {&window, &view, &peer})
    std::fprintf(stderr, "%s: %lld lines, %lld vertices, %lld pixels drawn\n",
                 w == &window ? "the map window"
                 : w == &view ? "the view's renderer"
                              : "GDAL and QPainter",
                 static_cast<long long>(w->Lines), static_cast<long long>(w->Vertices),
                 static_cast<long long>(w->Pixels));
  for (const TWork* w : {&window, &view}) {
    bench::RequireSame(w->Lines == kLines && peer.Lines == kLines, "the lines read");
    bench::RequireSame(w->Vertices == int64_t(kLines) * kVertices && peer.Vertices == w->Vertices,
                       "the vertices read");
    bench::RequireSame(w->Pixels > 0 && peer.Pixels > 0 && w->Pixels * 10 >= peer.Pixels * 9 &&
                           peer.Pixels * 10 >= w->Pixels * 9,
                       "the pixels drawn");
  }
}

void BM_KuvOpenProjectAndDrawMapWindow(benchmark::State& state) {
  checkBothSides();
  for (auto _ : state) openAndDrawInMapWindow();
}
BENCHMARK(BM_KuvOpenProjectAndDrawMapWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KuvOpenProjectAndDrawView(benchmark::State& state) {
  checkBothSides();
  TOurs& s = ours();
  for (auto _ : state) openAndDraw(s);
}
BENCHMARK(BM_KuvOpenProjectAndDrawView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdalOpenGeoPackageAndQPainterDraw(benchmark::State& state) {
  checkBothSides();
  TPeer& s = peer();
  for (auto _ : state) peerOpenAndDraw(s);
}
BENCHMARK(BM_GdalOpenGeoPackageAndQPainterDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two steps of each side apart: the open alone, and the drawing of what is open.
void BM_KuvOpenProject(benchmark::State& state) {
  checkBothSides();
  TOurs& s = ours();
  for (auto _ : state) s.tool->LoadProjectData();
  drawView(s); // the view of what is open now, for the bench after
}
BENCHMARK(BM_KuvOpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KuvDrawView(benchmark::State& state) {
  checkBothSides();
  TOurs& s = ours();
  for (auto _ : state) drawView(s);
}
BENCHMARK(BM_KuvDrawView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdalOpenGeoPackage(benchmark::State& state) {
  checkBothSides();
  TPeer& s = peer();
  for (auto _ : state) peerOpen(s);
}
BENCHMARK(BM_GdalOpenGeoPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QPainterDraw(benchmark::State& state) {
  checkBothSides();
  TPeer& s = peer();
  for (auto _ : state) peerDraw(s);
}
BENCHMARK(BM_QPainterDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
