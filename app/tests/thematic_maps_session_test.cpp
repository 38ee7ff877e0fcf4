// Thematic maps tried as a user meets them: the program starts on a project whose .NMP side file
// holds two maps, the map manager in the map window switches between them, and the window's
// picture shows only the chosen map's layers at the same centre and scale; saving the project
// writes the maps back as definitions only.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "mapsheets/sheets/map_spaces_frame.h"
#include "mapsheets/thematic/map_manager_frame.h"
#include "mapsheets/thematic/thematic_layer_list.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "shell/editor_hosting.h"
#include "shell/main_form_window.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/project_records.h"
#include "shell/script_controls.h"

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

  // The window's picture drawn anew (off the screen nothing asks for the first one).
  void redraw() {
    graphic()->SetElementForReView(nullptr);
    deliver();
  }

  // A tool of the map window's status bar.
  TTool* statusTool(const char* name) {
    TGraphicForm* gw = graphic();
    auto* bar = gw ? As<TExtendedToolGroup>(gw->GetToolByName("STAV")) : nullptr;
    return bar ? bar->GetToolByName(name) : nullptr;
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

// The map manager of the map window's status bar: its menu runs the root's scripts. Switching
// every layer of the shown map off and on again (the layer settings it opens then are closed)
// redraws the window each time; refreshing the maps finds a data layer added after opening and
// lists a map added to the set.
TEST_F(ThematicMapsSession, TheMapManagersMenuSwitchesTheLayersAndRefreshesTheMaps) {
  TThematicMaps* maps = modelMaps();
  ASSERT_NE(maps, nullptr);
  auto* manager = As<TMapManagerFrame>(statusTool("MAPY"));
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetMaps(), maps);
  TGraphicForm* gw = graphic();
  redraw();
  ASSERT_GT(pixelsOf(gw, kRoads), 50) << "the set's map shown";
  TThematicLayer* roads = maps->GetActualMap()->GetLastLayer();
  TThematicLayer* rivers = As<TThematicMap>(maps->At(1))->GetLastLayer();

  manager->GetMMFrame()->MenuItem("Vypnout všechny vrstvy");
  deliver();
  EXPECT_TRUE(roads->GetSwitchedOff());
  EXPECT_FALSE(rivers->GetSwitchedOff()) << "only the shown map";
  EXPECT_EQ(pixelsOf(gw, kRoads), 0);
  manager->GetMMFrame()->MenuItem("Zapnout všechny vrstvy");
  deliver();
  EXPECT_FALSE(roads->GetSwitchedOff());
  EXPECT_GT(pixelsOf(gw, kRoads), 50);

  auto* data = As<TOwnerEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  lineLayer(data, "MOSTY", {{1100, 1000}, {1300, 1300}});
  SetPropStringByName(maps, "NewMap", "Mosty");
  SetPropStringByName(maps->GetLastMap(), "NewLayer", "MOSTY");
  TThematicLayer* bridges = maps->GetLastMap()->GetLastLayer();
  EXPECT_EQ(bridges->Count(), 0);
  ASSERT_EQ(manager->GetMMFrame()->Combo->Count(), 2);
  manager->GetMMFrame()->MenuItem("Obnovit mapy");
  deliver();
  ASSERT_EQ(bridges->Count(), 1);
  EXPECT_EQ(bridges->At(0)->GetName(), "MOSTY");
  EXPECT_EQ(manager->GetMMFrame()->Combo->Count(), 3);
  EXPECT_EQ(shownMap(gw), maps->At(0)) << "the chosen map stays shown";
  EXPECT_GT(pixelsOf(gw, kRoads), 50);
}

// The sheet systems frame of the status bar watches the map window: with the SMO grid on, every
// redraw ends with the grid drawn over the map; its window lists the root's 1:50 000 sheets and
// finding a 1:5 000 sheet of one of them fits the map window to that sheet.
TEST_F(ThematicMapsSession, SheetSystemsFrameDrawsTheGridAndFindsASheetOfTheRootsList) {
  auto* frame = As<TMapSpacesFrame>(statusTool("KLADY"));
  ASSERT_NE(frame, nullptr);
  TGraphicForm* gw = graphic();
  EXPECT_GE(gw->GetMonitors()->GetTools()->IndexOf(frame), 0);
  // A view around the origin, where the grid has lines in both directions.
  auto* around = new TRectEntity;
  around->SetByDoubleRect({-3000, -3000, 3000, 3000});
  gw->SetElementForProjection(around);
  DestroyElement(around);
  deliver();
  constexpr TColor kGrid = clLime;
  EXPECT_EQ(pixelsOf(gw, kGrid), 0);
  SetPropStringByName(frame, "ShowSMOColor", std::to_string(kGrid));
  SetPropStringByName(frame, "ShowSMO", "True");
  gw->SetElementForReView(nullptr);
  deliver();
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_TRUE(device && device->GetBitmap());
  // Two vertical and two horizontal lines at least, each across the picture.
  EXPECT_GT(pixelsOf(gw, kGrid), device->GetBitmap()->Width() + device->GetBitmap()->Height());
  SetPropStringByName(frame, "ShowSMO", "False");
  gw->SetElementForReView(nullptr);
  deliver();
  EXPECT_EQ(pixelsOf(gw, kGrid), 0);

  // The bar's button opens the window and closes it again.
  frame->GetMSFrame()->But->Click();
  deliver();
  TMapSpaces_Form* form = frame->GetForm();
  ASSERT_NE(form, nullptr);
  // The root lists the grid of columns 17 to 36 and rows 46 to 61.
  EXPECT_EQ(form->Combo_SMO_50->Count(), 320);
  EXPECT_EQ(form->Combo_SMO_50->GetText(), "1746");
  form->Combo_SMO_50->SetText("2350");
  form->Combo_SMO_Col->SetText("3");
  form->Combo_SMO_Row->SetText("4");
  ClickControl(*form->SMOFind);
  deliver();
  // Sheet 2350 spans X -600000 .. -575000 and Y -1020000 .. -1000000; its 1:5 000 sheet
  // (3, 4) lies 7500 west and 8000 south of its north-east corner.
  // Centred to within a few pixels of the window (0.5 % of the view).
  const TDoubleRect view = gw->GetDevice()->GetProjection()->GetModelView();
  const double near = (view.MaxX - view.MinX) / 200;
  EXPECT_NEAR((view.MinX + view.MaxX) / 2, -583750, near);
  EXPECT_NEAR((view.MinY + view.MaxY) / 2, -1009000, near);
  EXPECT_LT(view.MaxX - view.MinX, 6000);
  EXPECT_TRUE(frame->GetMSFrame()->But->GetDown());
  frame->GetMSFrame()->But->Click();
  deliver();
  EXPECT_EQ(frame->GetForm(), nullptr);
  EXPECT_FALSE(frame->GetMSFrame()->But->GetDown());
}

// The layer list window, opened by its script: unticking the shown map's layer switches it off
// and the window's review script redraws the map window without it; the script run again shows
// the same window.
TEST_F(ThematicMapsSession, LayerListWindowFromItsScriptSwitchesALayerOffAndTheMapRedraws) {
  TThematicMaps* maps = modelMaps();
  ASSERT_NE(maps, nullptr);
  TGraphicForm* gw = graphic();
  redraw();
  tool->SetPropertyStringByName("ExecuteScript", "KUV\\Maps_LayerList.PEX");
  deliver();
  auto* window = As<TThematicMaps_Editor>(tool->GetToolByName("SeznamVrstevMap"));
  ASSERT_NE(window, nullptr);
  TTematicMap_Editor_Form* form = window->GetListForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->MapList->ItemCount(), 2);
  ASSERT_EQ(form->ListLayers->ItemCount(), 1);
  EXPECT_EQ(form->ListLayers->ItemCaption(0), "CESTY");
  ASSERT_GT(pixelsOf(gw, kRoads), 50);

  form->ListLayers->ToggleItem(0);
  deliver();
  EXPECT_TRUE(maps->GetActualMap()->GetLastLayer()->GetSwitchedOff());
  EXPECT_EQ(pixelsOf(gw, kRoads), 0);

  tool->SetPropertyStringByName("ExecuteScript", "KUV\\Maps_LayerList.PEX");
  deliver();
  EXPECT_EQ(tool->GetToolByName("SeznamVrstevMap"), window);
  int windows = 0;
  for (int i = 0; i < tool->GetTools()->Count(); ++i)
    windows += As<TThematicMaps_Editor>(tool->GetTools()->At(i)) != nullptr;
  EXPECT_EQ(windows, 1);
}

// Map profiles, through the map manager's menu: the maps of the project stored as a profile
// under a name, the project's maps changed, and the profile used again gives the project the
// stored maps, which the manager lists and the map window shows; a deleted profile is gone from
// the profiles file too.
TEST_F(ThematicMapsSession, MapProfilesStoreTheMapsAndGiveThemBack) {
  auto* manager = As<TMapManagerFrame>(statusTool("MAPY"));
  ASSERT_NE(manager, nullptr);
  TGraphicForm* gw = graphic();
  redraw();
  manager->GetMMFrame()->MenuItem("Profily map");
  deliver();
  auto* window = As<TFormTool>(tool->GetToolByName("ProfilyMap"));
  ASSERT_NE(window, nullptr);
  auto control = [&](const char* name) { return As<TControlTool>(window->GetToolByName(name)); };
  auto* list = As<TNelpa_ListBox>(control("Seznam"));
  ASSERT_TRUE(list && control("Jmeno") && control("Poznamka") && control("Ulozit"));
  auto* profiles = As<TEntity>(list->GetInput());
  ASSERT_NE(profiles, nullptr);
  EXPECT_EQ(profiles->Count(), 0);
  auto click = [&](const char* button) {
    ClickControl(*control(button)->GetControl());
    deliver();
  };

  SetPropStringByName(control("Jmeno"), "Text", "Cesty a řeky");
  SetPropStringByName(control("Poznamka"), "Text", "pro tisk");
  click("Ulozit");
  const fs::path file = base / "root" / "KUV" / "Etc" / "Maps" / "Profiles" / "Maps_Profiles.nel";
  ASSERT_TRUE(fs::is_regular_file(file));
  ASSERT_EQ(profiles->Count(), 1);
  TElement* profile = profiles->At(0);
  EXPECT_EQ(profile->ClassName(), "TMapProfile");
  EXPECT_EQ(profile->GetName(), "Cesty a řeky");
  EXPECT_EQ(profile->GetPropertyStringByName("Comment"), "pro tisk");
  EXPECT_EQ(profile->GetPropertyStringByName("MapName"), "Cesty");
  EXPECT_FALSE(profile->GetPropertyStringByName("Time").empty());
  EXPECT_FALSE(fs::exists(file.parent_path() / "Maps_Profile.tmp"));
  TThematicMaps* maps = modelMaps();
  EXPECT_EQ(As<TEntity>(maps->At(0))->Count(), 1);
  EXPECT_EQ(As<TThematicMap>(maps->At(0))->GetLastLayer()->Count(), 1)
      << "the project's maps find their data again";

  // The project's maps changed: the roads switched off, the rivers' map gone.
  maps->GetActualMap()->GetLastLayer()->SetSwitchedOff(true);
  maps->FreeElement(maps->At(1));
  SetPropObjectByName(manager, "Maps", maps);
  deliver();
  redraw();
  ASSERT_EQ(pixelsOf(gw, kRoads), 0);

  list->SetSelectedElement(profile);
  click("Pouzit");
  TThematicMaps* used = modelMaps();
  ASSERT_NE(used, nullptr);
  EXPECT_NE(used, maps);
  int sets = 0;
  TEntity* model = World()->GetObjectModel();
  for (int i = 0; i < model->Count(); ++i) sets += As<TThematicMaps>(model->At(i)) != nullptr;
  EXPECT_EQ(sets, 1) << "the project's former maps are freed";
  ASSERT_EQ(used->Count(), 2);
  EXPECT_EQ(manager->GetMaps(), used);
  EXPECT_EQ(manager->GetMMFrame()->Combo->Count(), 2);
  TThematicLayer* roads = used->GetActualMap()->GetLastLayer();
  EXPECT_FALSE(roads->GetSwitchedOff());
  EXPECT_EQ(roads->Count(), 1);
  EXPECT_EQ(shownMap(gw), used->At(0));
  EXPECT_GT(pixelsOf(gw, kRoads), 50);
  ASSERT_EQ(As<TEntity>(profile)->Count(), 1) << "the profile keeps its own maps";

  // A window made anew reads the profiles from the file.
  SetPropObjectByName(tool, "ToolToFree", window);
  deliver();
  ASSERT_EQ(tool->GetToolByName("ProfilyMap"), nullptr);
  manager->GetMMFrame()->MenuItem("Profily map");
  deliver();
  window = As<TFormTool>(tool->GetToolByName("ProfilyMap"));
  ASSERT_NE(window, nullptr);
  list = As<TNelpa_ListBox>(control("Seznam"));
  profiles = As<TEntity>(list->GetInput());
  ASSERT_EQ(profiles->Count(), 1);
  profile = profiles->At(0);
  EXPECT_EQ(profile->GetName(), "Cesty a řeky");
  ASSERT_EQ(As<TEntity>(profile)->Count(), 1);
  EXPECT_EQ(As<TEntity>(As<TEntity>(profile)->At(0))->Count(), 2) << "both maps stored";
  // Choosing it shows its name, comment and when it was stored.
  list->GetListBox()->ClickItem(0);
  deliver();
  EXPECT_EQ(GetPropStringByName(control("Jmeno"), "Text"), "Cesty a řeky");
  EXPECT_EQ(GetPropStringByName(control("Poznamka"), "Text"), "pro tisk");
  EXPECT_EQ(GetPropStringByName(control("Ulozeno"), "Caption"),
            "Uloženo " + profile->GetPropertyStringByName("Time"));

  list->SetSelectedElement(profile);
  click("Smazat");
  EXPECT_EQ(profiles->Count(), 0);
  TElement* stored = LoadElementFile(file.string());
  ASSERT_NE(As<TEntity>(stored), nullptr);
  EXPECT_EQ(As<TEntity>(stored)->Count(), 0);
  DestroyElement(stored);
}

} // namespace
} // namespace kuv
