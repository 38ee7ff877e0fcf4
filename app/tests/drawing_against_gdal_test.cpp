// What the standard renderer table draws of imported features, beside gdal_rasterize burning the
// same features at the same extent and pixel size: cadastre exchange files, DXF and DGN drawings,
// shapefiles of polygons with holes and a forest plan, among them each sample of samples/. The
// features are drawn as the import leaves them, gathered under an area layer and a line layer whose
// own colour (and plain line) replace the features' symbols, so that the two pictures compare
// coverage, not colour; areas whose renderer does not meet the layer keep their own symbol.
//
// Both sides fill the pixels whose centres lie inside a polygon (our devices round the vertices
// to whole pixels first, so a few pixels along a slanted edge differ); a line is one pixel wide on
// both sides, though the two trace different pixels where a line runs between two, so a line
// pixel of one side needs a line pixel of the other only within one pixel. Our line leaves out
// the pixel of its last vertex, rounded to a pixel corner first, where GDAL's covers the pixel
// the vertex lies in: there GDAL's pixels need ours only within two pixels. A device's page has
// its centre on a whole pixel (its size halved in whole numbers), so the view is centred on that
// pixel's corner: centred on the middle of an extent of odd pixels, our picture would stand half a
// pixel aside of GDAL's, and its fills a pixel off along two edges.
#include "app/all_classes.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "exchange/data_import.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_elements.h"
#include "exchange/dxf_import.h"
#include "exchange/shape_import.h"
#include "exchange/tests/square_shapefile.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_app.h"
#include "platform/process_switches.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "symbology/area_parts.h"
#include "symbology/renderer_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The folder of a library's test data beside this program's.
fs::path libraryTestData(const char* library) {
  return fs::path(KUV_TEST_DATA) / ".." / ".." / ".." / library / "tests" / "data";
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool haveGdalRasterize() { return std::system("gdal_rasterize --version >/dev/null 2>&1") == 0; }

// The pixels of both pictures: the extent's lower-left corner, the pixel size and the size in
// pixels; row 0 is the top.
struct TGrid {
  double MinX = 0, MinY = 0, Pixel = 1;
  int Width = 0, Height = 0;
  double maxX() const { return MinX + Width * Pixel; }
  double maxY() const { return MinY + Height * Pixel; }
};

// A picture's coverage: one byte a pixel, non-zero where something was drawn.
using TMask = std::vector<uint8_t>;

// The grid around the rectangle with a margin of four pixels, its longer side about that many
// pixels.
TGrid gridAround(const TDoubleRect& r, int pixels = 400) {
  TGrid grid;
  grid.Pixel = std::max(r.MaxX - r.MinX, r.MaxY - r.MinY) / pixels;
  grid.MinX = std::floor(r.MinX / grid.Pixel) * grid.Pixel - 4 * grid.Pixel;
  grid.MinY = std::floor(r.MinY / grid.Pixel) * grid.Pixel - 4 * grid.Pixel;
  grid.Width = static_cast<int>(std::ceil((r.MaxX - grid.MinX) / grid.Pixel)) + 4;
  grid.Height = static_cast<int>(std::ceil((r.MaxY - grid.MinY) / grid.Pixel)) + 4;
  return grid;
}

// Every element below the root, the root too, without recursion.
template <class Visit> void walk(TElement* root, Visit visit) {
  std::vector<TElement*> stack{root};
  while (!stack.empty()) {
    TElement* element = stack.back();
    stack.pop_back();
    visit(element);
    if (auto* entity = As<TEntity>(element))
      for (int i = entity->Count() - 1; i >= 0; --i) stack.push_back(entity->At(i));
  }
}

// Both pictures in one: black where both drew, red where only we did, blue where only GDAL did
// (one picture given twice: black where it drew).
void saveDifference(const TMask& ours, const TMask& gdal, const TGrid& grid, const fs::path& path) {
  TBitmap bitmap(grid.Width, grid.Height);
  bitmap.Clear(clWhite);
  for (int y = 0; y < grid.Height; ++y)
    for (int x = 0; x < grid.Width; ++x) {
      const size_t i = static_cast<size_t>(y) * grid.Width + x;
      if (ours[i] || gdal[i])
        bitmap.Canvas().SetPixel(x, y, !gdal[i] ? clRed : !ours[i] ? clBlue : clBlack);
    }
  SaveBitmapAsPng(bitmap, path.string());
}

class DrawingAgainstGdal : public ::testing::Test {
protected:
  void SetUp() override {
    if (!haveGdalRasterize()) GTEST_SKIP() << "gdal_rasterize is not installed";
    RegisterAllClasses();
    StartGraphics();
    SetMainThread();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    data = new TOwnerEntity;
    data->SetName("DATA");
    world->AddElement(data);
    dir = fs::temp_directory_path() /
          ("kuv_drawing_gdal_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!world) return;
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    SetSHPAsDiredSwitch(false);
    if (!HasFailure()) fs::remove_all(dir); // the pictures stay for a look after a failure
  }

  // The area features and the line features of the import below the roots, each kind in a
  // layer of its own under DATA, filled or drawn in black with plain one-pixel lines.
  void gather(std::initializer_list<TElement*> imported) {
    areas = new TAreaCollection;
    lines = new TPolyLineCollection;
    std::vector<TElement*> areaFeatures, lineFeatures;
    for (TElement* root : imported)
      walk(root, [&](TElement* element) {
        auto* feature = As<TGeometryElement>(element);
        if (!feature || !feature->GetGeometry()) return;
        if (As<TAreaElement>(feature->GetGeometry()) ||
            As<TPolyLineAreaElement>(feature->GetGeometry()))
          areaFeatures.push_back(feature);
        else if (As<TPolyLineElement>(feature->GetGeometry()))
          lineFeatures.push_back(feature);
      });
    for (TGeometryElementCollection* layer : {static_cast<TGeometryElementCollection*>(areas),
                                              static_cast<TGeometryElementCollection*>(lines)}) {
      layer->FUseColor = true;
      layer->FColor = static_cast<int32_t>(clBlack);
      layer->FUseSymbol = true;
      layer->FSymbol = 1;
    }
    for (TElement* feature : areaFeatures) areas->AddAndUpdateRect(feature);
    for (TElement* feature : lineFeatures) lines->AddAndUpdateRect(feature);
    data->AddElement(areas);
    data->AddElement(lines);
  }

  TDoubleRect extent() const {
    TDoubleRect r{1e300, 1e300, -1e300, -1e300};
    for (TRectEntity* layer : {static_cast<TRectEntity*>(areas), static_cast<TRectEntity*>(lines)})
      if (layer->Count() > 0) {
        r.MinX = std::min(r.MinX, layer->GetMinX());
        r.MinY = std::min(r.MinY, layer->GetMinY());
        r.MaxX = std::max(r.MaxX, layer->GetMaxX());
        r.MaxY = std::max(r.MaxY, layer->GetMaxY());
      }
    return r;
  }

  // Our picture of the layer alone: the standard renderer table run by a universal renderer on
  // a bitmap device that shows the grid's extent.
  TMask ours(TRectEntity* layer, const TGrid& grid, const std::string& name) {
    auto* creator = new TUniversalDiredScriptCreator;
    creator->DoIt();
    auto* script = As<TInterpretScript>(creator->GetOutput());
    delete creator;
    auto* universal = new TUniversalInterpret;
    world->AddElement(universal);
    universal->SetScript(script);
    universal->SetNoProgress(true);
    auto* input = new TOwnerEntity;
    world->AddElement(input);
    input->AddElement(layer);
    universal->SetInput(input);
    const TColor page = 0x00E0F0FF;
    TBitmap bitmap(grid.Width, grid.Height);
    bitmap.Clear(page);
    TBitmapDevice device;
    device.SetBitmap(&bitmap);
    device.GetPage()->SetColor(page);
    device.Reset();
    universal->SetDevice(&device);
    // The page's centre is a whole pixel, its size in pixels halved in whole numbers.
    device.GetProjection()->ChangeProjection(
        {grid.MinX + grid.Width / 2 * grid.Pixel, grid.maxY() - grid.Height / 2 * grid.Pixel},
        device.GetPage()->GetHRes() * grid.Pixel, device.GetPage());
    universal->DoIt();
    device.Close();
    universal->SetDevice(nullptr);
    ProcessMessages();
    input->RemoveElement(layer);
    world->FreeElement(input);
    world->FreeElement(universal);
    TMask mask(static_cast<size_t>(grid.Width) * grid.Height);
    for (int y = 0; y < grid.Height; ++y)
      for (int x = 0; x < grid.Width; ++x)
        mask[static_cast<size_t>(y) * grid.Width + x] = bitmap.Pixel(x, y) != page;
    saveDifference(mask, mask, grid, dir / (name + "_ours.png"));
    lastOurs = mask;
    return mask;
  }

  // GDAL's picture: gdal_rasterize burning the source (with its options) into a raw raster.
  TMask gdal(const std::string& source, const TGrid& grid, const std::string& name,
             const std::string& env = {}) {
    const fs::path raster = dir / (name + "_gdal.bil");
    char extent[256];
    std::snprintf(extent, sizeof extent, " -te %.9f %.9f %.9f %.9f -tr %.9f %.9f", grid.MinX,
                  grid.MinY, grid.maxX(), grid.maxY(), grid.Pixel, grid.Pixel);
    const std::string command = env + " gdal_rasterize -q -burn 1 -init 0 -ot Byte -of EHdr" +
                                extent + " " + source + " '" + raster.string() + "' 2>'" +
                                (dir / (name + "_gdal.log")).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raster, std::ios::binary);
    TMask mask((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(mask.size(), static_cast<size_t>(grid.Width) * grid.Height) << command;
    mask.resize(static_cast<size_t>(grid.Width) * grid.Height);
    saveDifference(mask, mask, grid, dir / (name + "_gdal.png"));
    if (lastOurs.size() == mask.size())
      saveDifference(lastOurs, mask, grid, dir / (name + "_difference.png"));
    return mask;
  }

  // The pixels around the last vertex of each line of the line layer.
  TMask lastVertices(const TGrid& grid) const {
    TMask mask(static_cast<size_t>(grid.Width) * grid.Height);
    for (int i = 0; i < lines->Count(); ++i) {
      auto* feature = As<TGeometryElement>(lines->At(i));
      auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
      const int n = line ? line->GetCoordsCount() : 0;
      if (n == 0) continue;
      const int px = static_cast<int>(std::floor((line->GetX(n - 1) - grid.MinX) / grid.Pixel));
      const int py = static_cast<int>(std::floor((grid.maxY() - line->GetY(n - 1)) / grid.Pixel));
      for (int y = std::max(py - 1, 0); y <= std::min(py + 1, grid.Height - 1); ++y)
        for (int x = std::max(px - 1, 0); x <= std::min(px + 1, grid.Width - 1); ++x)
          mask[static_cast<size_t>(y) * grid.Width + x] = 1;
    }
    return mask;
  }

  // GDAL's picture of polygons as a renderer draws them that fills them and outlines them with
  // a one-pixel pen: the polygons burnt, and their rings burnt as lines.
  TMask gdalOutlined(const fs::path& source, const TGrid& grid, const std::string& name) {
    const fs::path rings = dir / (name + "_rings.json");
    EXPECT_EQ(std::system(("ogr2ogr -f GeoJSON -nlt MULTILINESTRING " + quoted(rings) + " " +
                           quoted(source))
                              .c_str()),
              0);
    TMask mask = gdal(quoted(source), grid, name);
    const TMask outlines = gdal(quoted(rings), grid, name + "_rings");
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = mask[i] || outlines[i];
    saveDifference(lastOurs, mask, grid, dir / (name + "_difference.png"));
    return mask;
  }

  // The group of layers that "Import dat" makes of the file under DATA.
  TRectEntity* importData(const fs::path& file) {
    TImportDataFile tool;
    tool.SetData(data);
    tool.FFileName = file.string();
    tool.DoIt();
    ProcessMessages();
    EXPECT_EQ(tool.GetError(), 0) << tool.FErrorText;
    return As<TRectEntity>(tool.GetOutput());
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  TAreaCollection* areas = nullptr;
  TPolyLineCollection* lines = nullptr;
  fs::path dir;
  TMask lastOurs; // our last picture, for the picture of the difference
};

// At least 99 % of the pixels filled on either side are filled on both.
void expectSameFill(const TMask& ours, const TMask& gdal, const std::string& what) {
  size_t either = 0, both = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    either += ours[i] || gdal[i];
    both += ours[i] && gdal[i];
  }
  EXPECT_GT(either, 0u) << what;
  EXPECT_GE(both, either * 0.99) << what << ": " << both << " of " << either << " pixels";
}

// Every line pixel of one side has a line pixel of the other at most one pixel away; GDAL's
// pixels around the last vertex of a line (lastVertices) at most two pixels away.
void expectSameLines(const TMask& ours, const TMask& gdal, const TGrid& grid,
                     const std::string& what, const TMask& lastVertices = {}) {
  const auto near = [&](const TMask& mask, int x, int y, int reach = 1) {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < grid.Width && ny < grid.Height &&
            mask[static_cast<size_t>(ny) * grid.Width + nx])
          return true;
      }
    return false;
  };
  size_t pixels[2] = {0, 0}, astray[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const TMask& mine = side == 0 ? ours : gdal;
    const TMask& other = side == 0 ? gdal : ours;
    for (int y = 0; y < grid.Height; ++y)
      for (int x = 0; x < grid.Width; ++x)
        if (mine[static_cast<size_t>(y) * grid.Width + x]) {
          ++pixels[side];
          const bool last = side == 1 && !lastVertices.empty() &&
                            lastVertices[static_cast<size_t>(y) * grid.Width + x];
          astray[side] += !near(other, x, y, last ? 2 : 1);
        }
  }
  EXPECT_GT(pixels[0], 0u) << what;
  EXPECT_EQ(astray[0], 0u) << what << ": ours astray of " << pixels[0];
  EXPECT_EQ(astray[1], 0u) << what << ": GDAL's astray of " << pixels[1];
}

fs::path sample(const char* name) { return fs::path(KUV_SAMPLES) / name; }

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A sample that is a byte copy of a library's test file is compared through that file.
void expectSameFile(const fs::path& copy, const fs::path& original) {
  EXPECT_FALSE(fileBytes(original).empty()) << original;
  EXPECT_TRUE(fileBytes(copy) == fileBytes(original))
      << copy << " is no longer a copy of " << original << ": compare it on its own";
}

// The parcel parts and the map lines that the ISKN builder makes of the file, in layers under
// DATA.
void readVfk(TEntity* data, const fs::path& vfk) {
  auto* imported = new TOwnerEntity;
  data->AddElement(imported);
  auto* model = new Tgis_ParcelModel;
  auto* majitele = new Tgis_Majitele;
  auto* lide = new Tgis_People;
  auto* arePar = new TAreaCollection;
  auto* linPar = new TPolyLineCollection;
  auto* linParSlu = new TPolyLineCollection;
  for (TElement* e :
       std::initializer_list<TElement*>{model, majitele, lide, arePar, linPar, linParSlu})
    imported->AddElement(e);
  TCreateParcelModelFromISKN tool;
  tool.SetParcelModel(model);
  tool.SetMajitele(majitele);
  tool.SetLide(lide);
  tool.SetARE_PAR(arePar);
  tool.SetLIN_PAR(linPar);
  tool.SetLIN_PARSLU(linParSlu);
  tool.FFileName = vfk.string();
  tool.FWithOutDialog = true;
  tool.DoIt();
  ProcessMessages();
  EXPECT_EQ(tool.GetError(), 0);
}

// GDAL's test file, and the village of the builder's tests (parcels with an enclave and an arc).
// The sample bylany.vfk is the same file byte for byte.
TEST_F(DrawingAgainstGdal, CadastreExchangeFiles) {
  expectSameFile(sample("bylany.vfk"), libraryTestData("cadastre") / "vfk" / "bylany.vfk");
  const fs::path village = dir / "village_iso.vfk";
  ASSERT_EQ(
      std::system(("python3 " + quoted(libraryTestData("cadastre") / ".." / "make_vfk_samples.py") +
                   " " + quoted(dir))
                      .c_str()),
      0);
  const fs::path bylany = dir / "bylany.vfk";
  fs::copy_file(libraryTestData("cadastre") / "vfk" / "bylany.vfk", bylany);
  for (const fs::path& vfk : {village, bylany}) {
    SCOPED_TRACE(vfk.filename().string());
    const std::string name = vfk.stem().string();
    data->FreeAll();
    readVfk(data, vfk);
    gather({data});
    ASSERT_GT(lines->Count(), 0);
    const TGrid grid = gridAround(extent());
    const std::string env =
        "OGR_VFK_DB_OVERWRITE=YES OGR_VFK_DB_NAME=" + quoted(dir / (name + ".db"));
    if (areas->Count() > 0) {
      const TMask drawn = ours(areas, grid, name + "_areas");
      expectSameFill(drawn, gdal("-l PAR " + quoted(vfk), grid, name + "_areas", env), "parcels");
    }
    // GDAL strokes bylany's arc through three nearly collinear points as a circle kilometres
    // wide; the builder refuses that arc.
    const std::string where = name == "bylany" ? "-where \"PARAMETRY_SPOJENI <> '16'\" " : "";
    const TMask drawn = ours(lines, grid, name + "_lines");
    expectSameLines(drawn, gdal("-l SBP " + where + quoted(vfk), grid, name + "_lines", env), grid,
                    "boundaries");
  }
}

// Polygons with holes, written as a shapefile and read with the DireD features the option
// SHP_AsDired asks for: squares on pixel edges and off them, a hole touching nothing, a triangle.
TEST_F(DrawingAgainstGdal, ShapefileOfPolygonsWithHoles) {
  using testing::ShapeSquare;
  const std::vector<testing::TShapePolygonRecord> records = {
      {ShapeSquare(10, 10, 80), ShapeSquare(30, 30, 20, false)},
      {ShapeSquare(110.3, 10.6, 70.5), ShapeSquare(120.5, 20.5, 10.2, false),
       ShapeSquare(150.25, 40.75, 20.5, false)},
      {{{20.2, 110.1}, {90.6, 190.4}, {160.3, 120.2}, {20.2, 110.1}}},
  };
  const testing::TShapefileBytes bytes = testing::PolygonShapefileBytes(records);
  testing::WriteShapeBytes(dir / "areas.shp", bytes.Shp);
  testing::WriteShapeBytes(dir / "areas.shx", bytes.Shx);
  SetSHPAsDiredSwitch(true);
  TShapeFileImport tool;
  tool.SetFileName((dir / "areas.shp").string());
  TAreaCollection* read = tool.ReadAreas();
  ASSERT_NE(read, nullptr);
  data->AddElement(read);
  gather({read});
  ASSERT_EQ(areas->Count(), 3);
  const TGrid grid{0, 0, 1, 200, 200};
  const TMask drawn = ours(areas, grid, "shape_areas");
  expectSameFill(drawn, gdal(quoted(dir / "areas.shp"), grid, "shape_areas"), "polygons");
}

// DXF drawings of lines and arcs (the sample's among them), and a DGN drawing of an ellipse, a
// shape and a line (its text left out); the sample smalltest.dgn is the same file byte for byte.
TEST_F(DrawingAgainstGdal, CadDrawings) {
  const fs::path cad = libraryTestData("exchange") / "cad";
  for (const fs::path& dxf : {cad / "small_r13.dxf", sample("AC1003_LINE_Example.dxf")}) {
    SCOPED_TRACE(dxf.filename().string());
    data->FreeAll();
    auto* layer = new TRectEntity;
    data->AddElement(layer);
    TDxfImport tool;
    tool.SetFileName(dxf.string());
    tool.SetLines(layer);
    tool.DoIt();
    gather({layer});
    ASSERT_GT(lines->Count(), 0);
    const TGrid grid = gridAround(extent());
    const std::string name = dxf.stem().string() + "_lines";
    const TMask drawn = ours(lines, grid, name);
    expectSameLines(drawn, gdal(quoted(dxf), grid, name), grid, "lines", lastVertices(grid));
  }
  data->FreeAll();
  expectSameFile(sample("smalltest.dgn"), cad / "smalltest.dgn");
  {
    SCOPED_TRACE("smalltest.dgn");
    TDGNImport tool;
    tool.SetFileName((cad / "smalltest.dgn").string());
    tool.DoIt();
    TRectEntity* levels = tool.GetLevels();
    data->AddElement(levels);
    tool.RemoveElement(levels);
    gather({levels});
    ASSERT_GT(lines->Count(), 0);
    // The import reads the shape as a closed line and the ellipse as chords; GDAL's reading of
    // the line, of the shape's outline and of the ellipse: the elements of types 3, 6 and 15.
    const fs::path outlines = dir / "smalltest.json";
    ASSERT_EQ(std::system(("ogr2ogr -f GeoJSON -nlt LINESTRING -where \"Type IN (3, 6, 15)\" " +
                           quoted(outlines) + " " + quoted(cad / "smalltest.dgn"))
                              .c_str()),
              0);
    const TGrid grid = gridAround(extent());
    const TMask drawn = ours(lines, grid, "dgn_lines");
    expectSameLines(drawn, gdal(quoted(outlines), grid, "dgn_lines"), grid, "lines",
                    lastVertices(grid));
  }
}

// The sample shapefile of areas with holes, read as "Import dat" reads a shapefile: its areas are
// drawn in their own symbol (the area layer's does not reach them), a solid fill with an outline.
// The outline's pixels, where the rounded vertices make a few differ, are many beside the fill:
// on a finer grid they stay well below a hundredth of the pixels.
TEST_F(DrawingAgainstGdal, SampleShapefile) {
  const fs::path shp = sample("plochy.shp");
  TRectEntity* imported = importData(shp);
  ASSERT_NE(imported, nullptr);
  gather({imported});
  ASSERT_EQ(areas->Count(), 4);
  const TGrid grid = gridAround(extent(), 1600);
  const TMask drawn = ours(areas, grid, "plochy_areas");
  expectSameFill(drawn, gdalOutlined(shp, grid, "plochy_areas"), "areas");
}

// The sample forest plan, read as "Import dat" reads an ISLH file: its stand groups (with holes,
// some in two parts) and its roads. GDAL does not read the format; it burns the same groups and
// roads written as GeoJSON by the script that writes the plan, from the plan's source data. The
// groups tile the plan's extent, their holes filled by other groups, so the groups with holes or
// in several parts are compared once more on their own. A stand group is drawn in its own symbol
// (the area layer's does not reach it), a hatch by its stand layers: each is given a solid fill.
TEST_F(DrawingAgainstGdal, SampleForestPlan) {
  ASSERT_EQ(std::system(("python3 " +
                         quoted(fs::path(KUV_SAMPLES) / ".." / "scripts" / "make_samples.py") +
                         " --geojson " + quoted(dir))
                            .c_str()),
            0);
  TRectEntity* imported = importData(sample("lesni_plan.xml"));
  ASSERT_NE(imported, nullptr);
  auto* layers = As<TEntity>(imported->FindElementName("Vrstvy"));
  ASSERT_NE(layers, nullptr);
  TElement* groups = layers->FindElementName("ARE_DET");
  TElement* roads = layers->FindElementName("LIN_SLU");
  ASSERT_NE(groups, nullptr);
  ASSERT_NE(roads, nullptr);
  gather({groups, roads});
  ASSERT_EQ(areas->Count(), 238);
  ASSERT_EQ(lines->Count(), 4);
  auto* special = new TAreaCollection;
  data->AddElement(special);
  for (int i = 0; i < areas->Count(); ++i) {
    auto* group = As<TGeometryElement>(areas->At(i));
    group->SetPropertyIntByName("Znacka", 1);
    int parts = 0, holes = 0;
    forEachArea(group->GetGeometry(), [&](TAreaElement* area) {
      ++parts;
      if (TRectEntity* inside = area->GetHoles()) holes += inside->Count();
    });
    if (parts > 1 || holes > 0) special->AddAndUpdateRect(group);
  }
  EXPECT_EQ(special->Count(), 34);
  const fs::path json = dir / "lesni_plan_skupiny.json";
  const TGrid grid = gridAround(extent());
  const TMask filled = ours(areas, grid, "plan_groups");
  expectSameFill(filled, gdal(quoted(json), grid, "plan_groups"), "stand groups");
  // The groups are small: on a finer grid, so that the pixels along their edges (where the
  // rounded vertices make a few differ) stay below a hundredth of the pixels.
  const TGrid fine = gridAround(extent(), 1600);
  const TMask parted = ours(special, fine, "plan_parted");
  expectSameFill(parted,
                 gdal("-where 'CASTI > 1 OR DIRY > 0' " + quoted(json), fine, "plan_parted"),
                 "stand groups with holes or in parts");
  const TMask drawn = ours(lines, grid, "plan_roads");
  expectSameLines(drawn, gdal(quoted(dir / "lesni_plan_cesty.json"), grid, "plan_roads"), grid,
                  "roads", lastVertices(grid));
}

} // namespace
} // namespace kuv
