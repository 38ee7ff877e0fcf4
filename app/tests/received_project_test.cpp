// A project received from someone else, opened by the program: the receiver's files stay as they
// were and no script from elsewhere on the disk runs; its rasters, tile folders and web maps read
// only their own files and call only their own services, in a bounded time.
#include "app/all_classes.h"
#include "app/tests/screen_session.h"
#include "app/tests/test_files.h"
#include "devices/rasters/raster_elements.h"
#include "devices/tests/hostile_rasters.h"
#include "devices/web/map_tiles.h"
#include "devices/web/wms_layer.h"
#include "drawing/view_window.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/tests/crafted_store.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/process_switches.h"
#include "platform/regional_settings.h"
#include "platform/tests/loopback_http_server.h"
#include "platform/ui_service.h"
#include "shell/form_tool.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/inotify.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A PEX script that writes a one-line text file.
std::string markingScript(const fs::path& marker) {
  return "L:TElement = CREATE(TStringListElement, Znacka)\r\n"
         "L.NextValue = 'spusteno'\r\n"
         "L.SaveToFile = '" +
         marker.string() +
         "'\r\n"
         "L.FREE()\r\n";
}

// The receiver: a program folder that is the root, two letters of his own;
// elsewhere on the disk, scripts that leave a mark when they run. The sender:
// a project folder with the project file, its data file and its projection
// side file, written by the program's own writers.
class ReceivedProject : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_received_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog/KUV", "home", "jinde", "prijato", "run"})
      fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    TMainTool::CreateWorld();
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    ResetTerminated();
    SetUserInterface(nullptr);
    fs::remove_all(base);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  // The project "P": a line joiner in the project element whose protocol is
  // the receiver's first letter; in DATA another whose protocol is the
  // second, and a visible window whose events name scripts elsewhere; in
  // the projection side file a renderer that names a script (as files of
  // older versions stored it).
  void buildProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    addJoiner(project, (base / "home" / "dopis.txt").string());
    save(project, base / "prijato" / "P.NPR");
    DestroyElement(project);

    auto* data = new TNameEntity;
    data->SetName("DATA");
    addJoiner(data, (base / "home" / "smlouva.txt").string());
    auto* window = new TFormTool;
    window->SetName("Okno");
    window->SetCaption("Přijaté okno");
    window->SetVisible(true);
    window->SetOnShowScript((base / "jinde" / "show.pex").string());
    window->SetOnResizeScript((base / "jinde" / "resize.pex").string());
    window->SetOnCloseScript((base / "jinde" / "close.pex").string());
    data->AddElement(window);
    save(data, base / "prijato" / "P.nel");
    DestroyElement(data);

    test::WriteTestFile(
        base / "prijato" / "P.NPP",
        test::OneElementFile("TGeneralInterpret",
                             {{"FileName", (base / "jinde" / "renderer.pex").string()}}));
  }

  // Adds a line joiner named "Spojovani" with that protocol to the entity;
  // the path is kept as a reader keeps it, so building touches no file.
  static void addJoiner(TEntity* owner, const std::string& protocol) {
    TElement* joiner = CreateElementByClassName("TJoinLines");
    ASSERT_NE(joiner, nullptr);
    joiner->SetName("Spojovani");
    {
      TLoadScope keepOnly;
      joiner->SetPropertyStringByName("Protocol", protocol);
    }
    owner->AddElement(joiner);
  }

  // Runs the program on the project in the folder "run"; answers its exit
  // status. With a display server at hand the program shows its windows
  // there and the quit question is answered as a user would; otherwise it
  // runs without windows.
  int runProgram(std::string& errors) {
    const fs::path out = base / "run" / "stderr.txt";
    const std::string program = "timeout 300 '" + (base / "prog" / "kuv").string() + "' '" +
                                (base / "prijato" / "P.NPR").string() + "' 2> '" + out.string() +
                                "' < /dev/null";
    std::string command = "cd '" + (base / "run").string() + "' && ";
    if (test::OnPath("xvfb-run") && test::OnPath("xdotool")) {
      // The question is answered until the program ends: a busy machine may
      // show it long after the main window, under the same title.
      command += "env -u QT_QPA_PLATFORM xvfb-run -a sh -c \"" + program +
                 " & p=\\$!; while kill -0 \\$p 2> /dev/null; do xdotool search --onlyvisible "
                 "--name '^KUV\\$' windowfocus --sync key a > /dev/null 2>&1; sleep 0.5; done; "
                 "wait \\$p\"";
    } else {
      command += "env QT_QPA_PLATFORM=offscreen " + program;
    }
    const int status = std::system(command.c_str());
    errors = test::ReadTestFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  THeadlessUserInterface ui;
  fs::path base;
};

TEST_F(ReceivedProject, OpeningWritesNothingOfTheReceiversAndRunsNoScriptFromElsewhere) {
  buildProject();
  for (const char* name : {"show", "resize", "close", "renderer"})
    test::WriteTestFile(base / "jinde" / (std::string(name) + ".pex"),
                        markingScript(base / "jinde" / (std::string(name) + ".ran")));
  test::WriteTestFile(base / "home" / "dopis.txt", "Milý příteli,\r\n");
  test::WriteTestFile(base / "home" / "smlouva.txt", "Smlouva o dílo\r\n");
  // The program's own script after opening: marks that the project is open,
  // resizes the window, then asks to quit.
  test::WriteTestFile(base / "prog" / "KUV" / "Project_After_Load.pex",
                      markingScript(base / "run" / "otevreno.ran") +
                          "WORLD.ObjectModel.DATA.Okno.Width = 420\r\n"
                          "WORLD.MainTool.ProjectChanged = False\r\n"
                          "CLOSE()\r\n");
  const auto home = test::FolderState(base / "home");

  std::string errors;
  EXPECT_EQ(runProgram(errors), 0) << errors;
  EXPECT_TRUE(fs::exists(base / "run" / "otevreno.ran")) << "the project did not open\n" << errors;
  EXPECT_EQ(test::FolderState(base / "home"), home);
  for (const char* name : {"show", "resize", "close", "renderer"})
    EXPECT_FALSE(fs::exists(base / "jinde" / (std::string(name) + ".ran"))) << name;
}

// The receiver's folder "home" watched while the project is opened and drawn: every opening or
// reading of a file in it is seen.
class TFolderWatch {
public:
  explicit TFolderWatch(const fs::path& folder) {
    FInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(FInotify, folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~TFolderWatch() { ::close(FInotify); }
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // The names of the files opened or read since the watch began.
  std::vector<std::string> Touched() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(FInotify, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.push_back(event->len ? event->name : "(the folder)");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return names;
  }

private:
  int FInotify = -1;
};

// The sender's project "P" in the folder "prijato": in its data a map of rasters of each lying
// kind (descriptions of a file of the receiver, of an address and of a map service, named .tif;
// a header of 2^31-1 square pixels in strips of 4 rows; a world file of no numbers; a GeoTIFF
// whose companion of overviews describes the receiver's file), a tile folder of 10,000 x 10,000
// tiles with 4 present and one of 2e9 x 2e9 tiles 1e-9 apart, and a WMS layer of the sender's
// service. The program opens the project and draws the map in a view window.
class ReceivedMapProject : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterAllClasses();
    SetRasterSwitch(true);
    base = fs::temp_directory_path() / ("kuv_received_map_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "home");
    fs::create_directories(base / "prijato" / "dlazdice");
    fs::create_directories(base / "prijato" / "vlakna");
    fs::create_directories(folder / "Store");
    test::WriteTestFile(base / "home" / "dopis.txt", std::string(256, 'D'));
  }
  void TearDown() override {
    SetRasterSwitch(false);
    fs::remove_all(base);
    WindowTest::TearDown();
  }

  std::string inProject(const std::string& name) const {
    return (base / "prijato" / name).string();
  }

  // The hostile rasters, by file name; each refused (Error 3) but "orto.png".
  void writeRasters() {
    const std::string secret = (base / "home" / "dopis.txt").string();
    test::WriteTestFile(inProject("bajty.tif"), test::RawBytesRaster(secret));
    test::WriteTestFile(inProject("adresa.tif"), test::AddressRaster(server.Url("/vrt.tif")));
    test::WriteTestFile(inProject("sluzba.tif"), test::MapServiceRaster(server.Url("/gdal?")));
    // 2^31-1 square pixels in strips of 4 rows, in 134 bytes.
    test::WriteTestFile(inProject("pruhy.tif"), test::LyingTiff(2147483647, 2147483647, 4));
    // A world file of no numbers beside a real raster; a real raster whose overviews would be
    // the receiver's file.
    TBitmap picture(8, 8);
    picture.Clear(clGreen);
    SaveBitmapAsPng(picture, inProject("nan.png"));
    test::WriteTestFile(inProject("nan.pgw"), "nan\n0\n0\nnan\nnan\nnan\n");
    SaveBitmapAsPng(picture, inProject("orto.png"));
    test::WriteTestFile(inProject("orto.pgw"), "125\n0\n0\n-125\n0\n1000\n");
    test::WriteTestFile(inProject("orto.png.ovr"), test::ReadTestFile(inProject("bajty.tif")));
    test::WriteTestFile(inProject("orto.png.msk"), test::ReadTestFile(inProject("bajty.tif")));
  }

  // The tile folders: 1 m tiles over the 10 km of the map, and tiles of 1 m advancing by 1e-9.
  void writeTiles() {
    test::WriteTestFile(
        base / "prijato" / "dlazdice" / "MapTiles.xml",
        "<m><name>Orto</name><ext>png</ext><TileMatrixSet><l><ID>Z</ID><MinX>0</MinX><MinY>0"
        "</MinY><TileWidth>1</TileWidth><TileHeight>1</TileHeight><MatrixWidth>10000"
        "</MatrixWidth><MatrixHeight>10000</MatrixHeight></l></TileMatrixSet></m>");
    test::WriteTestFile(
        base / "prijato" / "vlakna" / "MapTiles.xml",
        "<m><name>Vlakna</name><ext>png</ext><TileMatrixSet><l><ID>V</ID><MinX>0</MinX><MinY>0"
        "</MinY><TileWidth>1</TileWidth><TileHeight>1</TileHeight><OverX>0.999999999</OverX>"
        "<OverY>0.999999999</OverY><MatrixWidth>2000000000</MatrixWidth><MatrixHeight>2000000000"
        "</MatrixHeight></l></TileMatrixSet></m>");
    TBitmap tile(4, 4);
    tile.Clear(clBlue);
    for (const char* name : {"dlazdice/Z_0-0.png", "dlazdice/Z_9999-9999.png",
                             "dlazdice/Z_5000-5000.png", "dlazdice/Z_1-0.png", "vlakna/V_0-0.png"})
      SaveBitmapAsPng(tile, inProject(name));
  }

  // The project file and its data: the map "mapa" of 10 km with every layer.
  void writeProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    save(project, base / "prijato" / "P.NPR");
    DestroyElement(project);

    auto* data = new TNameEntity;
    data->SetName("DATA");
    auto* map = new TRectEntity;
    map->SetName("mapa");
    map->SetByDoubleRect({0, 0, 10000, 10000});
    data->AddElement(map);
    for (const char* name :
         {"bajty.tif", "adresa.tif", "sluzba.tif", "pruhy.tif", "nan.png", "orto.png"}) {
      auto* raster = new TRaster;
      raster->SetName(name);
      raster->SetFileName(inProject(name));
      raster->SetByDoubleRect({0, 0, 10000, 10000});
      map->AddElement(raster);
    }
    for (const char* dir : {"dlazdice", "vlakna"}) {
      auto* tiles = new TGis_NelpaTilesLayer;
      tiles->SetName(dir);
      tiles->SetMapDir(inProject(dir));
      tiles->ReadDefinition();
      map->AddElement(tiles);
    }
    auto* wms = new Tgis_WMSLayer;
    wms->SetName("Orto");
    wms->FURL = server.Url("/wms");
    wms->FVersion = "1.3.0";
    wms->FLayers = "orto";
    wms->FPNG = true;
    map->AddElement(wms);
    save(data, base / "prijato" / "P.nel");
    DestroyElement(data);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  fs::path base;
  test::TLoopbackHttpServer server;
};

TEST_F(ReceivedMapProject, OpeningAndDrawingReadsAndCallsOnlyWhatItsLayersName) {
  writeRasters();
  writeTiles();
  writeProject();
  TFolderWatch home(base / "home");
  const auto start = std::chrono::steady_clock::now();

  tool->LoadProjectFromFile(inProject("P.NPR"));
  deliverAll();
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  auto* map = As<TEntity>(data->FindElementName("mapa"));
  ASSERT_NE(map, nullptr);
  // (the fixture's sender went with the model that the project replaced)
  map->PostMsg(tm_AddView, nullptr, map, false);
  deliverAll();
  TFormToolManager* view = nullptr;
  for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
    if (auto* v = As<TFormToolManager>(tool->GetTools()->At(i))) view = v;
  ASSERT_NE(view, nullptr);
  view->PostMsg(tm_Review, view, nullptr, false);
  deliverAll();

  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(home.Touched(), std::vector<std::string>{});
  ASSERT_FALSE(server.Requests().empty()) << "the WMS layer was not drawn";
  for (const test::TServedRequest& request : server.Requests())
    EXPECT_EQ(request.Target.rfind("/wms?", 0), 0u) << request.Target;
  for (const char* name : {"bajty.tif", "adresa.tif", "sluzba.tif", "pruhy.tif", "nan.png"}) {
    auto* raster = As<TRaster>(map->FindElementName(name));
    ASSERT_NE(raster, nullptr) << name;
    EXPECT_EQ(raster->GetError(), 3) << name;
  }
  auto* orto = As<TRaster>(map->FindElementName("orto.png"));
  ASSERT_NE(orto, nullptr);
  EXPECT_EQ(orto->GetError(), 0);
  for (const char* dir : {"dlazdice", "vlakna"}) {
    auto* tiles = As<TGis_NelpaTilesLayer>(map->FindElementName(dir));
    ASSERT_NE(tiles, nullptr) << dir;
    EXPECT_EQ(tiles->FError, 0) << dir;
  }
}

} // namespace
} // namespace kuv
