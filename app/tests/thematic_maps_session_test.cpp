// Thematic maps tried as a user meets them: the program starts on a project whose .NMP side file
// holds two maps, the map manager in the map window switches between them, and the window's
// picture shows only the chosen map's layers at the same centre and scale; saving the project
// writes the maps back as definitions only.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/thematic/map_manager_frame.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "shell/editor_hosting.h"
#include "shell/main_form_window.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/project_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

constexpr TColor kRoads = clRed;
constexpr TColor kRivers = clBlue;

// The program folder "prog" whose Root.ini names the fresh root "root", the
// project "projekt/P.NPR" given on the command line, its DATA with the line
// layers CESTY and REKY, and P.NMP with the maps "Cesty" and "Reky".
class ThematicMapsSession : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_thematic_session_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "prog");
    fs::create_directories(base / "projekt");
    savedExe = Application().ExeName;
    Application().ExeName = (base / "prog" / "kuv").string();
    Application().Arguments = {(base / "projekt" / "P.NPR").string()};
    const char* data = std::getenv("XDG_DATA_HOME");
    savedData = data ? data : "";
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    SetMainWindowHook(&MakeMainFormWindow);
    writeProject();
    test::WriteTestFile(base / "prog" / "Root.ini",
                        "[OPTIONS]\r\nRootDirectory=" + (base / "root").string() + "\r\n");
    tool = TMainTool::CreateWorld();
    tool->DoIt();
    deliver();
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    SetMainWindowHook(nullptr);
    SetDefaultRootFiles(nullptr, 0);
    SetRootFolder("");
    Application().ExeName = savedExe;
    Application().Arguments.clear();
    if (savedData.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    SetUserInterface(nullptr);
    if (!HasFailure()) fs::remove_all(base);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  static TOwnerEntity* lineLayer(TOwnerEntity* data, const std::string& name,
                                 std::vector<std::pair<double, double>> points) {
    auto* layer = new TOwnerEntity;
    layer->SetName(name);
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    layer->AddElement(line);
    data->AddElement(layer);
    return layer;
  }

  void writeProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    save(project, base / "projekt" / "P.NPR");
    DestroyElement(project);
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    // A road across the extent from west to east, a river from south to north.
    lineLayer(data, "CESTY", {{1000, 1150}, {1400, 1150}});
    lineLayer(data, "REKY", {{1200, 1000}, {1200, 1300}});
    save(data, base / "projekt" / "P.nel");
    DestroyElement(data);

    auto* maps = new TThematicMaps;
    maps->SetName("MAPS");
    maps->SetLayersPath("WORLD.ObjectModel.DATA");
    maps->SetMapName("Cesty");
    const struct {
      const char* map;
      const char* layer;
      TColor color;
    } shown[] = {{"Cesty", "CESTY", kRoads}, {"Reky", "REKY", kRivers}};
    for (const auto& s : shown) {
      SetPropStringByName(maps, "NewMap", s.map);
      SetPropStringByName(maps->GetLastMap(), "NewLayer", s.layer);
      TThematicLayer* layer = maps->GetLastMap()->GetLastLayer();
      layer->SetLayerClassName("TPolyLineElement");
      layer->SetInterpretName("TPolyLineElementInterpret");
      layer->SetColor(s.color);
    }
    save(maps, base / "projekt" / "P.NMP");
    DestroyElement(maps);
  }

  static void deliver() {
    for (int i = 0; i < 500 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  TGraphicForm* graphic() {
    auto* editor = As<TTechnology>(FindEditor(tool));
    return editor ? As<TGraphicForm>(editor->GetToolByName("GW")) : nullptr;
  }

  TThematicMaps* modelMaps() {
    return As<TThematicMaps>(World()->GetObjectModel()->FindElementName("MAPS"));
  }

  // The map the window shows (through its envelope).
  static TElement* shownMap(TGraphicForm* gw) {
    auto* input = As<TEntity>(gw->GetInput());
    if (input && As<TThematicMap>(input)) return input;
    return input && input->Count() == 1 ? input->At(0) : nullptr;
  }

  // The pixels of the window's picture in the colour.
  int pixelsOf(TGraphicForm* gw, TColor colour) {
    auto* device = As<TBitmapDevice>(gw->GetDevice());
    TBitmap* picture = device ? device->GetBitmap() : nullptr;
    if (!picture) return -1;
    int count = 0;
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x)
        count += (picture->Pixel(x, y) & 0xFFFFFF) == (ColorToRGB(colour) & 0xFFFFFF);
    return count;
  }

  THeadlessUserInterface ui;
  TMainTool* tool = nullptr;
  fs::path base;
  std::string savedExe;
  std::string savedData;
};

TEST_F(ThematicMapsSession, TheMapManagerSwitchesTheMapAtTheSameCentreAndScale) {
  TThematicMaps* maps = modelMaps();
  ASSERT_NE(maps, nullptr) << "the shell loads P.NMP";
  ASSERT_EQ(maps->Count(), 2);
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  // The maps are resolved against DATA.
  auto* roads = As<TEntity>(As<TEntity>(maps->At(0))->At(0));
  ASSERT_NE(roads, nullptr);
  ASSERT_EQ(roads->Count(), 1);
  EXPECT_EQ(roads->At(0)->GetName(), "CESTY");

  auto* manager = new TMapManagerFrame;
  gw->AddElement(manager);
  TPageProjection* projection = gw->GetDevice()->GetProjection();
  const double x = projection->GetCenter_X(), y = projection->GetCenter_Y();
  const double scale = projection->GetScale();
  ASSERT_FALSE(x == 0 && y == 0) << "the view shows the project";

  SetPropObjectByName(manager, "Maps", maps);
  deliver();
  EXPECT_EQ(shownMap(gw), maps->At(0));
  EXPECT_GT(pixelsOf(gw, kRoads), 50);
  EXPECT_EQ(pixelsOf(gw, kRivers), 0);

  manager->GetMMFrame()->Combo->ChooseItem(1);
  deliver();
  EXPECT_EQ(maps->GetMapName(), "Reky");
  EXPECT_EQ(shownMap(gw), maps->At(1));
  EXPECT_GT(pixelsOf(gw, kRivers), 50);
  EXPECT_EQ(pixelsOf(gw, kRoads), 0);
  EXPECT_DOUBLE_EQ(projection->GetCenter_X(), x);
  EXPECT_DOUBLE_EQ(projection->GetCenter_Y(), y);
  EXPECT_DOUBLE_EQ(projection->GetScale(), scale);
}

// Saved and reopened: the .NMP holds the maps and layers but no data layer,
// and the reset after saving resolves them again.
TEST_F(ThematicMapsSession, SavedMapsHoldDefinitionsOnly) {
  TThematicMaps* maps = modelMaps();
  ASSERT_NE(maps, nullptr);
  tool->SaveMaps();
  auto* layer = As<TEntity>(As<TEntity>(maps->At(0))->At(0));
  EXPECT_EQ(layer->Count(), 1) << "resolved again after saving";
  TElement* read = LoadElementFile((base / "projekt" / "P.NMP").string());
  auto* stored = As<TThematicMaps>(read);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->Count(), 2);
  auto* storedLayer = As<TThematicLayer>(As<TEntity>(stored->At(0))->At(0));
  ASSERT_NE(storedLayer, nullptr);
  EXPECT_EQ(storedLayer->GetLayerName(), "CESTY");
  EXPECT_EQ(storedLayer->Count(), 0) << "no data layer in the file";
  DestroyElement(read);
}

// The map set of the project outlives the program: the quit writes it to the .NMP cleared to its
// definitions, and the next start reads it back and resets it, so that a map added in the session
// draws the layers of the reopened project's data again.
TEST_F(ThematicMapsSession, AProjectClosedAndReopenedKeepsItsMaps) {
  TThematicMaps* maps = modelMaps();
  ASSERT_NE(maps, nullptr);
  SetPropStringByName(maps, "NewMap", "Obe");
  for (const char* name : {"REKY", "CESTY"})
    SetPropStringByName(maps->GetLastMap(), "NewLayer", name);
  maps->GetLastMap()->GetLastLayer()->SetColor(clGreen);
  maps->SetMapName("Obe");
  maps->SetReset(true);
  ASSERT_EQ(As<TEntity>(maps->GetLastMap()->GetLastLayer())->Count(), 1);

  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  deliver();
  ASSERT_TRUE(Terminated());
  delete World();
  ClearMessageQueue();
  ResetTerminated();
  tool = TMainTool::CreateWorld();
  tool->DoIt();
  deliver();

  maps = modelMaps();
  ASSERT_NE(maps, nullptr) << "the shell loads P.NMP again";
  std::vector<std::string> names;
  for (int i = 0; i < maps->Count(); ++i) names.push_back(maps->At(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Cesty", "Reky", "Obe"}));
  EXPECT_EQ(maps->GetMapName(), "Obe");
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  TThematicMap* both = maps->GetActualMap();
  ASSERT_NE(both, nullptr);
  ASSERT_EQ(both->Count(), 2);
  const char* const layers[] = {"REKY", "CESTY"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(layers[i]);
    auto* layer = As<TThematicLayer>(both->At(i));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetLayerName(), layers[i]);
    // Resolved against the data of the reopened project.
    ASSERT_EQ(layer->Count(), 1);
    EXPECT_EQ(layer->At(0), data->FindElementName(layers[i]));
  }
  EXPECT_EQ(As<TThematicLayer>(both->At(1))->GetColor(), clGreen);
}

} // namespace
} // namespace kuv
