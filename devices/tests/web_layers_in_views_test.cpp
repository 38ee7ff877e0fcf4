// Tile and WMS layers as the rest of the program meets them: stored in a project's data under
// their published names (the tile renderer of an interpret layer too), drawn in a view window of
// the main tool by the renderers the standard renderer table gives them, with the main tool's
// status line, error script and download event, and built from model scripts, where a layer of
// another project named TILE_... or WMS_... gets its renderer and class by that name.
#include "devices/register_classes.h"
#include "devices/tests/tile_folder.h"
#include "devices/web/map_tiles.h"
#include "devices/web/wms_layer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/view_window.h"
#include "exchange/dynamic_model.h"
#include "exchange/model_scripts.h"
#include "exchange/register_classes.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/tests/loopback_http_server.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/tests/gui_test_support.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A picture file of one colour.
void writePicture(const fs::path& file, int width, int height, TColor colour) {
  TBitmap bitmap(width, height);
  bitmap.Clear(colour);
  SaveBitmapAsPng(bitmap, file.string());
}

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The number after "&name=" in a request.
int requestNumber(const std::string& request, const std::string& name) {
  const size_t at = request.find("&" + name + "=");
  return at == std::string::npos ? 0 : std::atoi(request.c_str() + at + name.size() + 2);
}

// A host's download: a green picture of the size the request asks for, in the file asked.
std::vector<std::string> hostUrls;
bool hostDownload(TObject*, const std::string& url, const std::string& file) {
  hostUrls.push_back(url);
  writePicture(file, requestNumber(url, "width"), requestNumber(url, "height"), clLime);
  return true;
}
TMethodCode hostDownloadCode{"Test.WebLayersDownload", &hostDownload};

// The main tool of the program, a tile folder of one level (2 x 2 black PNG tiles of 500 m from
// (1000, 1000)) and a map server on the loopback interface.
class WebLayersInViews : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    tiles = folder / "tiles";
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterDevicesClasses();
    fs::create_directories(folder / "Store");
    test::WriteTileFolder(tiles, clBlack);
  }

  TGis_NelpaTilesLayer* tileLayer(const std::string& name) {
    auto* layer = As<TGis_NelpaTilesLayer>(CreateElementByClassName("TGis_NelpaTilesLayer"));
    layer->SetName(name);
    SetPropStringByName(layer, "MapDir", tiles.string());
    SetPropStringByName(layer, "ReadDefinition", "True");
    return layer;
  }
  Tgis_WMSLayer* wmsLayer(const std::string& name, const std::string& layers) {
    auto* layer = As<Tgis_WMSLayer>(CreateElementByClassName("Tgis_WMSLayer"));
    layer->SetName(name);
    for (const auto& [property, value] :
         std::vector<std::pair<const char*, std::string>>{{"URL", server.Url("/wms")},
                                                          {"Version", "1.3.0"},
                                                          {"Layers", layers},
                                                          {"PNG", "True"},
                                                          {"EPSG", "5514"},
                                                          {"MaxWidth", "4000"},
                                                          {"MaxHeight", "4000"}})
      SetPropStringByName(layer, property, value);
    return layer;
  }

  static void store(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }
  // The element written to a data file (or an XML one) and read back; the element is freed.
  TElement* storedAndLoaded(TElement* element, bool xml = false) {
    const fs::path file = folder / (xml ? "data.xml" : "data.nel");
    TNelpaSaver* saver = xml ? static_cast<TNelpaSaver*>(new TNelpaXMLSaver) : new TSave;
    TNelpaLoader* loader = xml ? static_cast<TNelpaLoader*>(new TNelpaXMLLoader) : new TLoad;
    saver->SetFileName(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
    delete element;
    loader->SetFileName(file.string());
    loader->DoIt();
    TElement* loaded = loader->GetOutput();
    delete loader;
    return loaded;
  }

  // The view window that message 33 opened on the element.
  TFormToolManager* openView(TElement* data) {
    sender->PostMsg(tm_AddView, nullptr, data, false);
    deliverAll();
    TFormToolManager* view = nullptr;
    for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
      if (auto* v = As<TFormToolManager>(tool->GetTools()->At(i))) view = v;
    return view;
  }
  // The view drawn again and its picture.
  void redraw(TFormToolManager* view, TPicture& picture) {
    view->PostMsg(tm_Review, view, nullptr, false);
    deliverAll();
    const fs::path file = folder / "view.bmp";
    fs::remove(file);
    view->SetSaveToFile(file.string());
    picture.LoadFromFile(file.string());
  }
  // Answers every GetMap request the server has seen with a picture of the asked size.
  void answerRequests(TColor colour) {
    for (const test::TServedRequest& request : server.Requests()) {
      const fs::path answer = folder / "answer.png";
      writePicture(answer, requestNumber(request.Target, "width"),
                   requestNumber(request.Target, "height"), colour);
      server.Route(request.Target, {200, "OK", {{"Content-Type", "image/png"}}, fileBytes(answer)});
    }
  }
  template <class TPixels> static int pixelsOf(const TPixels& picture, TColor colour) {
    int n = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) n += picture.Pixel(x, y) == colour;
    return n;
  }

  fs::path tiles;
  test::TLoopbackHttpServer server;
};

// Every published property, set by its name as scripts set it, comes back from a project's data
// file; the tile layer keeps its levels, and the definition command is no stored property.
TEST_F(WebLayersInViews, LayersKeepTheirPropertiesInTheProjectData) {
  struct TValue {
    const char* property;
    const char* value;
  };
  const std::vector<TValue> tileValues = {
      {"MapName", "Ortofoto"}, {"Ext", "png"},    {"MapID", "M7"},
      {"Subject", "Les"},      {"Project", "P1"}, {"user", "lesnik"},
      {"Plocha", "42"},        {"Error", "0"},    {"Registered", "True"},
  };
  const std::vector<TValue> wmsValues = {
      {"Version", "1.1.1"},
      {"Layers", "orto,hranice"},
      {"PNG", "True"},
      {"PNGFormat", "image/png; mode=8bit"},
      {"Transparent", "True"},
      {"EPSG", "5514"},
      {"MaxWidth", "800"},
      {"MaxHeight", "600"},
      {"MinScale", "1000"},
      {"MaxScale", "50000"},
      {"Comment", "Ortofoto ČR"},
      {"LibraryName", "orto"},
      {"Error", "1"},
  };
  auto* data = new TOwnerEntity;
  data->SetName("DATA");
  TGis_NelpaTilesLayer* tile = tileLayer("TILE_Orto");
  for (const TValue& v : tileValues)
    if (v.property != std::string("MapName") && v.property != std::string("Ext"))
      SetPropStringByName(tile, v.property, v.value);
  Tgis_WMSLayer* wms = wmsLayer("WMS_Orto", "x");
  for (const TValue& v : wmsValues) SetPropStringByName(wms, v.property, v.value);
  data->AddElement(tile);
  data->AddElement(wms);
  auto* loaded = As<TEntity>(storedAndLoaded(data));
  ASSERT_NE(loaded, nullptr);
  auto* tileBack = As<TGis_NelpaTilesLayer>(loaded->FindElementName("TILE_Orto"));
  auto* wmsBack = As<Tgis_WMSLayer>(loaded->FindElementName("WMS_Orto"));
  ASSERT_NE(tileBack, nullptr);
  ASSERT_NE(wmsBack, nullptr);
  EXPECT_EQ(GetPropStringByName(tileBack, "MapDir"), tiles.string() + "/");
  for (const TValue& v : tileValues)
    EXPECT_EQ(GetPropStringByName(tileBack, v.property), v.value) << v.property;
  EXPECT_EQ(GetPropStringByName(wmsBack, "URL"), server.Url("/wms"));
  for (const TValue& v : wmsValues)
    EXPECT_EQ(GetPropStringByName(wmsBack, v.property), v.value) << v.property;
  // The level with its numbers and coverage.
  ASSERT_EQ(tileBack->Count(), 1);
  TGis_NelpaTilesMatrix* level = tileBack->GetTileMatrix(0);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetName(), "L0");
  EXPECT_EQ(GetPropStringByName(level, "Matrix_ID"), "L0");
  EXPECT_EQ(GetPropStringByName(level, "TileWidth"), "500");
  EXPECT_EQ(GetPropStringByName(level, "MatrixHeight"), "2");
  EXPECT_DOUBLE_EQ(level->GetMaxX(), 2000);
  EXPECT_DOUBLE_EQ(tileBack->GetMinY(), 1000);
  EXPECT_DOUBLE_EQ(tileBack->GetMaxY(), 2000);
  const int index = GetPropIndexByName(tileBack, "ReadDefinition");
  ASSERT_GE(index, 0);
  EXPECT_FALSE(tileBack->ClassType()->Prop(index).IsStored(tileBack));
  delete loaded;
}

// The main tool's view window draws with the standard table: the WMS layer's answer over the
// whole window, the tiles over their quarter of the model; the renderers are the table's rows,
// the tile renderer with the page and projection its constructor made.
TEST_F(WebLayersInViews, ViewWindowDrawsBothLayersThroughTheTable) {
  auto* model = new TRectEntity;
  model->SetName("mapa");
  model->SetByDoubleRect({0, 0, 3000, 3000});
  World()->GetObjectModel()->AddElement(model);
  model->AddElement(wmsLayer("Orto", "orto"));
  model->AddAndUpdateRect(tileLayer("Dlazdice"));

  TFormToolManager* view = openView(model);
  ASSERT_NE(view, nullptr);
  TInterpretScript* script = view->GetInterpretScript();
  ASSERT_NE(script, nullptr);
  auto* tileRenderer = As<TGis_NelpaTilesLayerInterpret>(script->InterpretForElement(model->At(1)));
  ASSERT_NE(tileRenderer, nullptr);
  EXPECT_TRUE(As<Tgis_WMSLayerInterpret>(script->InterpretForElement(model->At(0))));
  int pages = 0, projections = 0;
  for (int i = 0; i < tileRenderer->Count(); ++i) {
    pages += As<T_Page>(tileRenderer->At(i)) != nullptr;
    projections += As<TPageProjection>(tileRenderer->At(i)) != nullptr;
  }
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(projections, 1);

  // The first pass asks the server, which knows no answer yet: the connection message.
  TPicture picture;
  redraw(view, picture);
  ASSERT_FALSE(server.Requests().empty());
  const std::string request = server.Requests().back().Target;
  EXPECT_NE(request.find("layers=orto&styles=&crs=EPSG:5514&bbox="), std::string::npos) << request;
  EXPECT_EQ(requestNumber(request, "width"), picture.Width());
  EXPECT_EQ(requestNumber(request, "height"), picture.Height());
  const int blackBefore = pixelsOf(picture, clBlack);
  EXPECT_EQ(tool->GetText(), "wms Chyba připojení!!") << "the main tool's status line";

  answerRequests(clBlue);
  redraw(view, picture);
  const int total = picture.Width() * picture.Height();
  const int blue = pixelsOf(picture, clBlue), black = pixelsOf(picture, clBlack);
  // The tiles cover a ninth of the model, which fills the window's shorter side.
  EXPECT_GT(black, total / 20);
  EXPECT_LT(black, total / 4);
  EXPECT_EQ(black, blackBefore) << "the tiles drawn in both passes";
  EXPECT_GT(blue, total / 2);
  EXPECT_EQ(As<Tgis_WMSLayer>(model->At(0))->FError, 0);
  EXPECT_TRUE(fs::exists(folder / "Store" / "Orto.png"));
  EXPECT_EQ(tool->GetText(), "wms Done!!");
}

// A server that answers with an error document instead of a picture: the layer's Error is 1, and
// only while the main tool's DoSolveWMSError is on the error script of the program folder runs.
TEST_F(WebLayersInViews, AnswerThatIsNoPictureRunsTheErrorScriptWhenAsked) {
  fs::create_directories(folder / "KUV" / "Etc" / "WMS");
  markerScript("KUV/Etc/WMS/WMS_Error.pex", "wmsError");
  auto* model = new TRectEntity;
  model->SetByDoubleRect({0, 0, 3000, 3000});
  World()->GetObjectModel()->AddElement(model);
  Tgis_WMSLayer* layer = wmsLayer("Orto", "orto");
  model->AddElement(layer);
  TFormToolManager* view = openView(model);
  ASSERT_NE(view, nullptr);
  TPicture picture;
  redraw(view, picture);
  for (const test::TServedRequest& request : server.Requests())
    server.Route(request.Target, {200,
                                  "OK",
                                  {{"Content-Type", "application/vnd.ogc.se_xml"}},
                                  "<ServiceExceptionReport><ServiceException>Layer not defined"
                                  "</ServiceException></ServiceExceptionReport>"});
  for (const bool solve : {false, true}) {
    SCOPED_TRACE(solve);
    SetPropStringByName(tool, "DoSolveWMSError", solve ? "True" : "False");
    const int before = marks("wmsError");
    redraw(view, picture);
    EXPECT_EQ(layer->FError, 1);
    EXPECT_EQ(marks("wmsError") - before, solve ? 1 : 0);
    EXPECT_NE(tool->GetText(), "wms Done!!");
  }
  SetPropStringByName(tool, "DoSolveWMSError", "False");
}

// A model script with a WMS layer made by class name and two layers of another project, TILE_Orto
// tinted red and WMS_Orto: interpret layers with the renderer and class their names call for, the
// layer's colour handed to the tile renderer, and all of it drawn in the main tool's view window.
TEST_F(WebLayersInViews, ModelScriptLayersGetTheirRenderersAndAreDrawn) {
  // The other project: DATA / Layers / TILE_Orto, WMS_Orto.
  const fs::path project = folder / "projekty" / "p1";
  fs::create_directories(project);
  auto* data = new TOwnerEntity;
  data->SetName("DATA");
  auto* layers = new TOwnerEntity;
  layers->SetName("Layers");
  data->AddElement(layers);
  layers->AddElement(tileLayer("TILE_Orto"));
  layers->AddElement(wmsLayer("WMS_Orto", "projekt"));
  store(data, project / "data.nel");
  delete data;
  tool->Options()->FProjectDirectory = (folder / "projekty").string();

  TModelScriptCreator reader;
  reader.SetDataDirectory(folder.string());
  for (const char* line :
       {"ELEMENT=Tgis_WMSLayer", "@Name=Prvni", "@Version=1.3.0", "@Layers=prvni", "@PNG=True",
        "@EPSG=5514", "@MaxWidth=4000", "@MaxHeight=4000"})
    reader.SetNextLayer(line);
  reader.SetNextLayerProperty("@URL=" + server.Url("/wms"));
  reader.DoIt();
  auto* script = As<TModelScript>(reader.GetOutput());
  ASSERT_NE(script, nullptr);
  for (const char* name : {"WMS_Orto", "TILE_Orto"}) {
    TLayerScript* layer = script->AddLayerScript("KUV", (project / "data").string());
    layer->AddPropertyByName("@VRSTVA")->SetAsString(name);
    if (name == std::string("TILE_Orto")) {
      layer->AddPropertyByName("@COLOR")->SetAsString("255");
      layer->AddPropertyByName("@USECOLOR")->SetAsString("1");
    }
    layer->FillWildNames(folder.string(), nullptr);
  }
  auto* model = new TRectEntity;
  model->SetName("mapa");
  model->SetByDoubleRect({0, 0, 3000, 3000});
  TModelByScriptCreator builder;
  builder.SetOutput(model);
  builder.SetInput(script);
  builder.DoIt();
  World()->GetObjectModel()->AddElement(model);
  ASSERT_EQ(model->Count(), 3);

  auto* made = As<Tgis_WMSLayer>(model->At(0));
  ASSERT_NE(made, nullptr) << "the element straight in the model";
  EXPECT_EQ(made->GetName(), "Prvni");
  EXPECT_EQ(made->FURL, server.Url("/wms"));
  struct TExpected {
    const char* name;
    const char* renderer;
    const char* layerClass;
  };
  const TExpected expected[] = {
      {"KUV WMS_Orto", "Tgis_WMSLayerInterpret", "Tgis_WMSLayer"},
      {"KUV TILE_Orto", "TGis_NelpaTilesLayerInterpret", "TGis_NelpaTilesLayer"},
  };
  for (int i = 0; i < 2; ++i) {
    auto* layer = As<TInterpretLayer>(model->At(i + 1));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetName(), expected[i].name);
    EXPECT_EQ(layer->GetInterpretName(), expected[i].renderer);
    EXPECT_EQ(layer->GetLayerClassName(), expected[i].layerClass);
    EXPECT_EQ(layer->GetLayerType(), "KUV");
    ASSERT_EQ(layer->Count(), 1);
    EXPECT_EQ(layer->At(0)->ClassType()->Name(), expected[i].layerClass);
  }
  auto* tiled = As<TInterpretLayer>(model->At(2));
  auto* tileRenderer = As<TGis_NelpaTilesLayerInterpret>(tiled->GetInterpret());
  ASSERT_NE(tileRenderer, nullptr);
  EXPECT_EQ(tileRenderer->GetColor(), 255);
  EXPECT_TRUE(tileRenderer->GetUseColor());
  EXPECT_DOUBLE_EQ(tiled->GetMaxX(), 2000) << "the layer's extent from the tile folder";

  TFormToolManager* view = openView(model);
  ASSERT_NE(view, nullptr);
  TPicture picture;
  redraw(view, picture);
  std::vector<std::string> layerParameters;
  for (const test::TServedRequest& request : server.Requests())
    for (const char* name : {"layers=prvni&", "layers=projekt&"})
      if (request.Target.find(name) != std::string::npos) layerParameters.push_back(name);
  EXPECT_NE(std::find(layerParameters.begin(), layerParameters.end(), "layers=prvni&"),
            layerParameters.end());
  EXPECT_NE(std::find(layerParameters.begin(), layerParameters.end(), "layers=projekt&"),
            layerParameters.end());

  answerRequests(clBlue);
  redraw(view, picture);
  const int total = picture.Width() * picture.Height();
  // The black tiles in the layer's red; the project's WMS answer over the first one.
  EXPECT_GT(pixelsOf(picture, clRed), total / 20);
  EXPECT_EQ(pixelsOf(picture, clBlack), 0);
  EXPECT_GT(pixelsOf(picture, clBlue), total / 2);
  EXPECT_EQ(made->FError, 0);
  EXPECT_EQ(As<Tgis_WMSLayer>(As<TEntity>(model->At(1))->At(0))->FError, 0);

  // The view closed and the model freed, the project's layers stay cached for the next build.
  view->PostMsg(tm_QuitTask, view, nullptr, false);
  deliverAll();
  TElementRef<TElement> cached = As<TEntity>(model->At(2))->At(0);
  DestroyElement(model);
  ASSERT_NE(cached.Get(), nullptr);
  EXPECT_EQ(As<TEntity>(cached.Get())->Count(), 1) << "with its level";
  TModelByScriptCreator again;
  again.SetInput(script);
  again.DoIt();
  auto* rebuilt = As<TRectEntity>(again.GetOutput());
  ASSERT_NE(rebuilt, nullptr);
  ASSERT_EQ(rebuilt->Count(), 3);
  EXPECT_EQ(As<TEntity>(rebuilt->At(2))->At(0), cached.Get());
  DestroyElement(rebuilt);
  DestroyElement(script);
}

// A host that installs the main tool's download event answers the view's WMS layer itself: the
// map server is never asked.
TEST_F(WebLayersInViews, HostDownloadEventOfTheMainToolAnswersTheView) {
  RegisterMethodCode(hostDownloadCode);
  tool->SetOn_DownloadURL_Event(TMethod{&hostDownloadCode, nullptr});
  hostUrls.clear();
  auto* model = new TRectEntity;
  model->SetByDoubleRect({0, 0, 3000, 3000});
  World()->GetObjectModel()->AddElement(model);
  model->AddElement(wmsLayer("Orto", "orto"));
  TFormToolManager* view = openView(model);
  ASSERT_NE(view, nullptr);
  TPicture picture;
  redraw(view, picture);
  ASSERT_FALSE(hostUrls.empty());
  EXPECT_EQ(hostUrls.back().rfind(server.Url("/wms?service=wms&version=1.3.0"), 0), 0u);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(pixelsOf(picture, clLime), picture.Width() * picture.Height());
  EXPECT_EQ(tool->GetText(), "wms Done!!");
}

// An interpret layer keeps its tile renderer in the project's data: stored and loaded again, and
// again, the renderer has its colour and one page and one projection of its own (also from a file
// that holds more), with which it draws tiles that the view cuts.
TEST_F(WebLayersInViews, StoredTileRendererComesBackWithOnePageAndProjection) {
  auto* layer = new TInterpretLayer;
  layer->SetName("TILE_Orto");
  layer->SetInterpretName("TGis_NelpaTilesLayerInterpret");
  layer->SetColor(clRed);
  layer->SetUseColor(true);
  // A second pair, as files written by renderers that kept every stored pair hold them.
  layer->GetInterpret()->AddElement(new T_Page);
  layer->GetInterpret()->AddElement(new TPageProjection);
  TElement* current = layer;
  // Three rounds through the data file, then one through an XML file.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    current = storedAndLoaded(current, round == 3);
    auto* loaded = As<TInterpretLayer>(current);
    ASSERT_NE(loaded, nullptr);
    auto* renderer = As<TGis_NelpaTilesLayerInterpret>(loaded->GetInterpret());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetColor(), clRed);
    int pages = 0, projections = 0;
    for (int i = 0; i < renderer->Count(); ++i) {
      pages += As<T_Page>(renderer->At(i)) != nullptr;
      projections += As<TPageProjection>(renderer->At(i)) != nullptr;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(projections, 1);
  }
  // The view cuts all four black tiles, which come out red up to its edges.
  TGis_NelpaTilesLayer* tiled = tileLayer("Dlazdice");
  TBitmap picture(200, 200);
  picture.Clear(clWhite);
  TBitmapDevice device;
  device.SetBitmap(&picture);
  device.GetProjection()->ChangeProjectionByRect({1250, 1250, 1750, 1750}, device.GetPage());
  TInterpret* renderer = As<TInterpretLayer>(current)->GetInterpret();
  renderer->Reset(&device);
  renderer->SetInput(tiled);
  renderer->DoIt();
  renderer->Close();
  device.SetBitmap(nullptr);
  EXPECT_EQ(pixelsOf(picture, clRed), 200 * 200);
  delete tiled;
  delete current;
}

} // namespace
} // namespace kuv
