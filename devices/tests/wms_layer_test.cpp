// WMS layers against a map server on the loopback interface: the tiling of the drawn area, the
// exact GetMap requests, each answer drawn where its request said, and the failures.
#include "devices/web/wms_layer.h"

#include "devices/register_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/print_device.h"
#include "drawing/tests/world_test_support.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tests/tool_test_support.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/tests/loopback_http_server.h"
#include "platform/tests/streaming_http_server.h"
#include "platform/tests/test_folder.h"

#include <chrono>
#include <filesystem>
#include <vector>

namespace kuv {
namespace {

// A main tool that records what it receives and publishes DoSolveWMSError.
class TWMSMainTool : public TTechnology {
  KUV_CLASS(TWMSMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    test::RecordDelivery(this, message);
    TTechnology::HandleMessage(message, handled);
  }
  bool FSolve = false;
};
KUV_IMPLEMENT_CLASS(TWMSMainTool, TTechnology, "tests") {
  b.FieldBoolean<&TWMSMainTool::FSolve>("DoSolveWMSError");
}

// Options with a store folder, found by their name.
class TStoreOptions : public TOwnerEntity {
  KUV_CLASS(TStoreOptions)
public:
  std::string FStore;
};
KUV_IMPLEMENT_CLASS(TStoreOptions, TOwnerEntity, "tests") {
  b.FieldString<&TStoreOptions::FStore>("StoreDirectory");
}

// A picture of one colour as the server sends it.
std::string pictureBytes(int width, int height, TColor colour, bool png,
                         const std::filesystem::path& folder) {
  TBitmap bitmap(width, height);
  bitmap.Clear(colour);
  const std::string file = (folder / (png ? "answer.png" : "answer.jpg")).string();
  if (png)
    SaveBitmapAsPng(bitmap, file);
  else
    SaveBitmapAsJpeg(bitmap, file, 100);
  std::string bytes;
  ReadWholeFile(file, bytes);
  std::filesystem::remove(file);
  return bytes;
}

class WMSLayer : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterDevicesClasses();
    test::Delivered().clear();
    mainTool = new TWMSMainTool;
    world->SetMainTool(mainTool);
    SetWorld(world);
    folder = test::MakeTestFolder("kuv_wms_");
    SetRootFolder(folder.string());
    std::filesystem::create_directory(folder / "Store");
  }
  void TearDown() override {
    SetRootFolder("");
    SetWorld(nullptr);
    std::filesystem::remove_all(folder);
    test::Delivered().clear();
    DrawingWorldTest::TearDown();
  }
  Tgis_WMSLayer* layer(const std::string& version, bool png) {
    auto* l = new Tgis_WMSLayer;
    l->SetName("Orto");
    l->FURL = server.Url("/wms");
    l->FVersion = version;
    l->FLayers = "orto";
    l->FPNG = png;
    l->FEPSG = 5514;
    world->AddElement(l);
    return l;
  }
  // The layer drawn over the picture, 0.5 m a pixel from (left, -1050000) at the bottom left,
  // by the renderer given or one of its own.
  void draw(TBitmap& picture, Tgis_WMSLayer* l, double left = -750000,
            Tgis_WMSLayerInterpret* renderer = nullptr) {
    TBitmapDevice device;
    device.SetBitmap(&picture);
    const double w = picture.Width() * 0.5, h = picture.Height() * 0.5;
    device.GetProjection()->ChangeProjectionByRect({left, -1050000, left + w, -1050000 + h},
                                                   device.GetPage());
    Tgis_WMSLayerInterpret own;
    Tgis_WMSLayerInterpret& interpret = renderer ? *renderer : own;
    interpret.Reset(&device);
    interpret.SetInput(l);
    interpret.DoIt();
    interpret.Close();
    device.SetBitmap(nullptr);
    ProcessMessages();
  }
  // A bounding box and the width of a tile's request.
  struct TColumn {
    std::string box;
    int width;
  };
  // The requests of two tiles side by side, answered in red and blue; their targets.
  std::vector<std::string> routeTwoColumns(const std::string& version, const TColumn& first,
                                           const TColumn& second, int height, bool png) {
    const std::string base = "/wms?service=wms&version=" + version +
                             "&request=Getmap&layers=orto&styles=&" +
                             (version == "1.3.0" ? "crs" : "srs") + "=EPSG:5514&bbox=";
    const std::string format = png ? "&format=image/png" : "&format=image/jpeg";
    std::vector<std::string> routed;
    for (const auto& [column, colour] : {std::pair{first, clRed}, std::pair{second, clBlue}}) {
      routed.push_back(base + column.box + "&width=" + std::to_string(column.width) +
                       "&height=" + std::to_string(height) + format);
      server.Route(routed.back(),
                   {200, "OK", {}, pictureBytes(column.width, height, colour, png, folder)});
    }
    return routed;
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> t;
    for (const auto& r : server.Requests()) t.push_back(r.Target);
    return t;
  }

  test::TLoopbackHttpServer server;
  TWMSMainTool* mainTool = nullptr;
  std::filesystem::path folder;
};

// 2500 x 900 pixels: the width halved twice, 4 requests of 625 x 900, each answer drawn at its
// tile.
TEST_F(WMSLayer, AreaIsRequestedInTilesDrawnWhereTheirRequestsSaid) {
  const TColor colours[4] = {clRed, clLime, clBlue, clYellow};
  std::vector<std::string> expected;
  for (int j = 0; j < 4; ++j) {
    const std::string minX = FloatToStrGeneral(-750000 + 312.5 * j, '.');
    const std::string maxX = FloatToStrGeneral(-750000 + 312.5 * (j + 1), '.');
    expected.push_back("/wms?service=wms&version=1.3.0&request=Getmap&layers=orto&styles="
                       "&crs=EPSG:5514&bbox=" +
                       minX + ",-1050000," + maxX +
                       ",-1049550&width=625&height=900&format=image/png");
    server.Route(expected.back(), {200,
                                   "OK",
                                   {{"Content-Type", "image/png"}},
                                   pictureBytes(625, 900, colours[j], true, folder)});
  }
  Tgis_WMSLayer* l = layer("1.3.0", true);
  TBitmap picture(2500, 900);
  draw(picture, l);
  EXPECT_EQ(targets(), expected);
  EXPECT_EQ(l->FError, 0);
  for (int j = 0; j < 4; ++j)
    for (const int x : {625 * j, 625 * j + 312, 625 * j + 624})
      for (const int y : {0, 450, 899}) EXPECT_EQ(picture.Pixel(x, y), colours[j]) << x << " " << y;
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText),
            (std::vector<std::string>{"wms Orto ...start ", "wms Done!!"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "Store" / "Orto.png"));
}

// 1001 pixels wide: two columns of 501 and 500; JPEG answers; "srs" for 1.1.1.
TEST_F(WMSLayer, LastColumnIsCutToTheArea) {
  const std::vector<std::string> expected =
      routeTwoColumns("1.1.1", {"-750000,-1050000,-749749.5,-1049900", 501},
                      {"-749749.5,-1050000,-749499.5,-1049900", 500}, 200, false);
  Tgis_WMSLayer* l = layer("1.1.1", false);
  TBitmap picture(1001, 200);
  // An odd width puts the view's centre on a pixel's middle: the pixels' edges lie a quarter
  // metre aside.
  draw(picture, l, -750000.25);
  EXPECT_EQ(targets(), expected);
  auto near = [](TColor shown, TColor wanted) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((shown >> s) & 0xFF) - int((wanted >> s) & 0xFF)) > 8) return false;
    return true;
  };
  EXPECT_TRUE(near(picture.Pixel(500, 100), clRed));
  EXPECT_TRUE(near(picture.Pixel(501, 100), clBlue));
  EXPECT_TRUE(near(picture.Pixel(1000, 199), clBlue));
}

TEST_F(WMSLayer, RequestTexts) {
  auto* l = new Tgis_WMSLayer;
  world->AddElement(l);
  l->FURL = "http://mapy.example/wms";
  l->FLayers = "les a louky,č";
  struct Case {
    std::string version;
    int epsg;
    bool png, transparent;
    std::string pngFormat, tail;
  };
  const std::string box = "&bbox=-745000.25,-1045000,-744000,-1044000.5&width=300&height=200";
  const Case cases[] = {
      {"1.3.0", 5514, true, false, "", "&crs=EPSG:5514" + box + "&format=image/png"},
      {"1.1.1", 0, true, false, "image/png; mode=8bit",
       "&srs=EPSG:102067" + box + "&format=image/png;%20mode=8bit"},
      {"", -3, false, false, "image/png", "&srs=EPSG:102067" + box + "&format=image/jpeg"},
      {"1.", 5514, false, true, "",
       "&srs=EPSG:5514" + box + "&format=image/jpeg&TRANSPARENT=true&BGCOLOR=0xFFFEFF"},
      {"1.x", 5514, true, false, "", "&srs=EPSG:5514" + box + "&format=image/png"},
  };
  for (const Case& c : cases) {
    l->FVersion = c.version;
    l->FEPSG = c.epsg;
    l->FPNG = c.png;
    l->FTransparent = c.transparent;
    l->FPNGFormat = c.pngFormat;
    EXPECT_EQ(WMSGetMapRequest(*l, -745000.25, -1045000, -744000, -1044000.5, 300, 200),
              "http://mapy.example/wms?service=wms&version=" + c.version +
                  "&request=Getmap&layers=les%20a%20louky,%C4%8D&styles=" + c.tail)
        << c.version;
  }
}

TEST_F(WMSLayer, CacheFileStaysInTheStoreFolder) {
  auto* l = layer("1.3.0", true);
  l->SetName("..\\..\\x/../y");
  const std::string cache = WMSCacheFile(*l);
  EXPECT_EQ(cache, folder.string() + "/Store/.._.._x_.._y.png");

  auto* options = new TStoreOptions;
  options->SetName("TOptions");
  options->FStore = "Cache";
  mainTool->AddElement(options);
  l->FPNG = false;
  l->SetName("Orto");
  EXPECT_EQ(WMSCacheFile(*l), folder.string() + "/Cache/Orto.jpg");
}

// A 404: the connection message, no drawing, and the previous tile's file gone.
TEST_F(WMSLayer, FailedDownloadStopsThePass) {
  Tgis_WMSLayer* l = layer("1.3.0", true);
  const std::string cache = WMSCacheFile(*l);
  {
    TBitmap old(100, 100);
    old.Clear(clRed);
    SaveBitmapAsPng(old, cache);
  }
  TBitmap picture(100, 100);
  draw(picture, l);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText),
            (std::vector<std::string>{"wms Orto ...start ", "wms Chyba připojení!!"}));
  EXPECT_EQ(picture.Pixel(50, 50), clWhite);
  EXPECT_FALSE(std::filesystem::exists(cache));
  EXPECT_EQ(l->FError, 0);
}

// A ServiceException document instead of a picture: Error 1; with DoSolveWMSError the texts for
// the error script, then the script.
TEST_F(WMSLayer, ServiceExceptionGoesToTheErrorScript) {
  const std::string exception =
      "<?xml version=\"1.0\"?><ServiceExceptionReport version=\"1.3.0\"><ServiceException "
      "code=\"InvalidCRS\">CRS not supported</ServiceException></ServiceExceptionReport>";
  for (const bool solve : {false, true}) {
    SCOPED_TRACE(solve);
    test::Delivered().clear();
    mainTool->FSolve = solve;
    Tgis_WMSLayer* l = layer("1.3.0", true);
    server.Route("/wms?service=wms&version=1.3.0&request=Getmap&layers=orto&styles=&crs=EPSG:5514"
                 "&bbox=-750000,-1050000,-749950,-1049950&width=100&height=100&format=image/png",
                 {200, "OK", {{"Content-Type", "application/vnd.ogc.se_xml"}}, exception});
    TBitmap picture(100, 100);
    draw(picture, l);
    EXPECT_EQ(l->FError, 1);
    EXPECT_EQ(test::DeliveredTexts(tm_ShowText), (std::vector<std::string>{"wms Orto ...start "}));
    std::vector<std::pair<int32_t, std::string>> script;
    for (const auto& d : test::Delivered())
      if (d.number == tm_WMSInfo || d.number == tm_Run) script.emplace_back(d.number, d.text);
    if (solve)
      EXPECT_EQ(script, (std::vector<std::pair<int32_t, std::string>>{
                            {tm_WMSInfo, "WMS_Name=Orto"},
                            {tm_WMSInfo, "WMS_PNG=1"},
                            {tm_Run, "KUV\\Etc\\WMS\\WMS_Error.pex"}}));
    else
      EXPECT_TRUE(script.empty());
    world->FreeElement(l);
  }
}

// A print device on a bitmap instead of the printer's page that records the pictures stretched
// onto it.
class TRecordingPrintDevice : public TPrintDevice {
public:
  TRecordingPrintDevice() : TPrintDevice(TExternalPrint{}) {}
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override {
    ops.push_back(std::to_string(X) + "," + std::to_string(Y) + " " + std::to_string(Width) + "x" +
                  std::to_string(Height) + " from " + std::to_string(srcX) + "," +
                  std::to_string(srcY) + " " + std::to_string(srcWidth) + "x" +
                  std::to_string(srcHeight));
    TPrintDevice::StretchDrawDevice(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight, Graphic);
  }
  std::vector<std::string> ops;
};

// Printed, a 1500 x 400 pixel page is requested as two tiles of 750 x 400, each answer stretched
// onto its tile, with a progress run of two steps named after the layer.
TEST_F(WMSLayer, PrintingStretchesEachAnswerOntoItsTileWithProgress) {
  const std::vector<std::string> expected =
      routeTwoColumns("1.3.0", {"-750000,-1050000,-749625,-1049800", 750},
                      {"-749625,-1050000,-749250,-1049800", 750}, 400, true);
  Tgis_WMSLayer* l = layer("1.3.0", true);
  TBitmap page(1500, 400);
  page.Clear(clWhite);
  TRecordingPrintDevice device;
  device.SetCanvas(&page.Canvas());
  device.GetPage()->SetRect(0, 0, 1500, 400);
  device.GetProjection()->ChangeProjectionByRect({-750000, -1050000, -749250, -1049800},
                                                 device.GetPage());
  Tgis_WMSLayerInterpret interpret;
  interpret.Reset(&device);
  interpret.SetInput(l);
  interpret.DoIt();
  interpret.Close();
  ProcessMessages();

  EXPECT_EQ(targets(), expected);
  EXPECT_EQ(device.ops, (std::vector<std::string>{"0,0 750x400 from 0,0 750x400",
                                                  "750,0 750x400 from 0,0 750x400"}));
  EXPECT_EQ(page.Pixel(10, 200), clRed);
  EXPECT_EQ(page.Pixel(1490, 200), clBlue);
  std::vector<std::string> progress;
  for (const auto& d : test::Delivered())
    if (d.number == tm_StartProgress)
      progress.push_back(d.processName + " " + std::to_string(d.maximum));
  EXPECT_EQ(progress, std::vector<std::string>{"WMS Print: Orto 2"});
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText).back(), "wms Done!!");
}

// The main thread's call that breaks a renderer's pass.
class TBreakCall : public TMainThreadCall {
public:
  explicit TBreakCall(TInterpret* renderer) : FRenderer(renderer) {}
  void Run() override { FRenderer->SetBreakWork(true); }
  void Drop() override {}

private:
  TInterpret* FRenderer;
};

// A server whose answer never ends: the tile's download stops at what a picture of 100 x 100
// pixels can be, and the pass ends as after a failed connection. One whose answer drips: the
// user breaks the pass (here the server asks for the break as the request comes), and it ends
// at once, without a message of failure.
TEST_F(WMSLayer, EndlessAndDrippingAnswersEndTheirTile) {
  Tgis_WMSLayer* l = layer("1.3.0", true);
  {
    test::TStreamingHttpServer endless(0, 0);
    l->FURL = endless.Url("/wms");
    TBitmap picture(100, 100);
    const auto start = std::chrono::steady_clock::now();
    draw(picture, l);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(endless.Requests(), 1);
    EXPECT_LT(endless.BytesSent(), 100 * 100 * kWMSBytesPerPixel + kWMSHeaderBytes + (8 << 20));
    EXPECT_EQ(test::DeliveredTexts(tm_ShowText),
              (std::vector<std::string>{"wms Orto ...start ", "wms Chyba připojení!!"}));
  }
  test::Delivered().clear();
  Tgis_WMSLayerInterpret interpret;
  test::TStreamingHttpServer dripping(
      3, 20, [&] { PostMainThreadCall(std::make_unique<TBreakCall>(&interpret)); });
  l->FURL = dripping.Url("/wms");
  TBitmap picture(100, 100);
  const auto start = std::chrono::steady_clock::now();
  draw(picture, l, -750000, &interpret);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(dripping.Requests(), 1);
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText), (std::vector<std::string>{"wms Orto ...start "}));
  EXPECT_FALSE(std::filesystem::exists(WMSCacheFile(*l)));
}

} // namespace
} // namespace kuv
