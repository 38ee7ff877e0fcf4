// The editor of the default root: a fresh start opens the map window built by the root's editor
// script over a small project with a line, an area and a point layer; every tool of every tool
// bar can be chosen, the main menu shows in the map window, its shortcuts run their scripts,
// its device frames send their points to the active tool and message 117 closes and reopens it.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/czech_text.h"
#include "app/tests/gga_sentence.h"
#include "app/tests/test_files.h"
#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_dialogs.h"
#include "cadastre/parcel_model.h"
#include "devices/serial/gps_tools.h"
#include "devices/tests/pty_pair.h"
#include "devices/tests/tile_folder.h"
#include "devices/web/map_tiles.h"
#include "devices/web/wms_layer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/nelpa_form.h"
#include "drawing/page.h"
#include "editing/editor_window.h"
#include "editing/graphic_editor.h"
#include "editing/graphic_form.h"
#include "editing/polyline_editor.h"
#include "editing/snapping.h"
#include "exchange/dired_elements.h"
#include "exchange/tests/dired_sample_block.h"
#include "forest/export_trm_dialog.h"
#include "forest/felling_dialog.h"
#include "forest/forest_areas.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/half_marks.h"
#include "forest/hatched_area_editor.h"
#include "forest/lhc_finder.h"
#include "forest/merge_marks.h"
#include "forest/stand_dialog.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/tests/geos_areas.h"
#include "geometry/wgs84_jtsk.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/thematic/map_manager_frame.h"
#include "mapsheets/thematic/thematic_layer_list.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/desktop_opener.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/gui/key_codes.h"
#include "platform/paths.h"
#include "platform/regional_settings.h"
#include "platform/tests/loopback_http_server.h"
#include "platform/ui_service.h"
#include "platform/workbook.h"
#include "script/command_line.h"
#include "shell/default_root.h"
#include "shell/editor_hosting.h"
#include "shell/main_form.h"
#include "shell/main_form_window.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/memo_form_device.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "shell/text_protocol.h"
#include "shell/text_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The documents the desktop was asked to open.
std::vector<std::string> gOpenedDocuments;
bool recordDocument(const std::string& target) {
  gOpenedDocuments.push_back(target);
  return true;
}

// The program folder "prog" whose Root.ini names the fresh root "root", the
// project "projekt/P.NPR" given on the command line, and the main window
// offscreen.
class DefaultEditor : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_default_editor_" + std::to_string(::getpid()));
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
    if (documentsSet) {
      SetDesktopOpener(nullptr);
      unsetenv("XDG_DOCUMENTS_DIR");
    }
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
    fs::remove_all(base);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  template <class T>
  static T* shape(const std::string& name, const std::vector<std::pair<double, double>>& points) {
    auto* element = new T;
    element->SetName(name);
    for (auto [x, y] : points) element->AddXY(x, y);
    return element;
  }

  static TOwnerEntity* layer(TOwnerEntity* data, const std::string& name) {
    auto* entity = new TOwnerEntity;
    entity->SetName(name);
    data->AddElement(entity);
    return entity;
  }

  // Whether DATA has its layers.
  virtual bool withLayers() { return true; }

  // DATA: the lines of LINIE, the area of PLOCHY and the points of BODY.
  void writeProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    save(project, base / "projekt" / "P.NPR");
    DestroyElement(project);
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    if (!withLayers()) {
      save(data, base / "projekt" / "P.nel");
      DestroyElement(data);
      return;
    }
    TOwnerEntity* lines = layer(data, "LINIE");
    lines->AddElement(shape<TPolyLineElement>("L1", {{0, 0}, {400, 0}, {400, 300}}));
    lines->AddElement(shape<TPolyLineElement>("L2", {{0, 0}, {0, 300}, {400, 300}}));
    layer(data, "PLOCHY")
        ->AddElement(shape<TAreaElement>("A1", {{0, 0}, {400, 0}, {400, 300}, {0, 300}, {0, 0}}));
    TOwnerEntity* points = layer(data, "BODY");
    for (int i = 0; i < 2; ++i) {
      auto* point = new TPointElement;
      point->SetName("B" + std::to_string(i));
      point->SetMinX(100 + 100 * i);
      point->SetMinY(150);
      points->AddElement(point);
    }
    save(data, base / "projekt" / "P.nel");
    DestroyElement(data);
  }

  static void deliver() {
    for (int i = 0; i < 500 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  // The user's documents folder for new workbooks, whose opening the desktop only records.
  fs::path documentsFolder() {
    const fs::path documents = base / "doklady";
    fs::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    gOpenedDocuments.clear();
    SetDesktopOpener(&recordDocument);
    documentsSet = true;
    return documents;
  }

  // Imports the synthetic village's cadastral file and the forest plan sample, as "Import dat"
  // does.
  void importVillageAndForestPlan() {
    for (const fs::path& file :
         {fs::path(KUV_TEST_DATA) / "village.vfk", fs::path(KUV_SAMPLES) / "lesni_plan.xml"}) {
      ui.FileAnswers.push_back({file.string()});
      tool->PostMsg(tm_Import, tool, nullptr, false);
      deliver();
    }
  }

  TGraphicForm* graphic() {
    auto* editor = As<TTechnology>(FindEditor(tool));
    return editor ? As<TGraphicForm>(editor->GetToolByName("GW")) : nullptr;
  }

  TExtendedToolGroup* group(const std::string& name) {
    TGraphicForm* gw = graphic();
    return gw ? As<TExtendedToolGroup>(gw->GetToolByName(name)) : nullptr;
  }

  // The lines of the protocol: of its window when the main window is there.
  std::vector<std::string> protocolLines() {
    if (TTextProtocol* protocol = tool->GetProtocol()) return protocol->Lines();
    if (TMemoFormDevice* window = tool->GetProtocolWindow())
      if (TStdtxtForm* form = window->GetForm(); form && form->RichEdit())
        return form->RichEdit()->Lines();
    return {};
  }

  // The messages and errors shown, and the protocol lines that tell of a
  // class, tool or script the editor could not take.
  std::vector<std::string> faults() {
    std::vector<std::string> found;
    for (const TShownText& shown : ui.Shown)
      if (shown.kind != TShownText::Question) found.push_back(shown.text);
    for (const std::string& line : protocolLines())
      for (const char* fault : {"Unknown class", "is not a Tool", "is not component",
                                "Has no model", "Neregistrovan", "nenalezen", "Chyba", "hladin"})
        if (line.find(fault) != std::string::npos &&
            (layersFound || line.find("hladin") == std::string::npos))
          found.push_back(line);
    return found;
  }

  // Checks that the editor is open and docked, with the main menu in its menu bar.
  void expectEditorOpen() {
    TGraphicForm* gw = graphic();
    ASSERT_NE(gw, nullptr);
    auto* form = dynamic_cast<TGraphic_Form*>(gw->GetaForm());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(MainForm(), nullptr);
    ASSERT_NE(form->MenuBar1, nullptr);
    EXPECT_EQ(form->MenuBar1->GetMenu(), MainForm()->MainMenu1);
    EXPECT_TRUE(tool->Options()->FEditorOn);
  }

  // Chooses every tool of every bar of the map window once, as its button
  // does, checking that it becomes the active one (a command just runs) with
  // nothing told; a status frame watches the window's messages instead.
  // Answers "BAR.TOOL (class)" for each tool walked.
  std::vector<std::string> walkTools() {
    std::vector<std::string> walked;
    TGraphicForm* gw = graphic();
    if (!gw) {
      ADD_FAILURE() << "no map window";
      return walked;
    }
    int groups = 0;
    TTools* tools = gw->GetGroups();
    for (int g = 0; g < tools->Count(); ++g) {
      auto* bar = As<TExtendedToolGroup>(tools->At(g));
      if (!bar) continue;
      ++groups;
      SCOPED_TRACE(bar->GetName());
      // The print bar holds only script buttons; every other bar its tools.
      EXPECT_TRUE(!bar->NoTools() || !bar->GetActionList().empty());
      for (int t = 0; !bar->NoTools() && t < bar->GetTools()->Count(); ++t) {
        auto* item = As<TTool>(bar->GetTools()->At(t));
        if (!item) continue;
        walked.push_back(bar->GetName() + "." + item->GetName() + " (" + item->ClassName() + ")");
        SCOPED_TRACE(item->GetName());
        if (As<TNelpaFrame>(item)) {
          // The status frames watch the window; the device frames send it points and, while
          // one builds its transformation, take the mouse as the active tool: a monitor too,
          // it would take each click twice. The map manager only tells the window which map
          // to show.
          const int monitor = gw->GetMonitors()->GetTools()->IndexOf(item);
          if (bar->GetName() == "ZARIZENI" || item->GetName() == "MAPY")
            EXPECT_LT(monitor, 0);
          else
            EXPECT_GE(monitor, 0);
          continue;
        }
        TToolAction* action = bar->FindActionByTool(item);
        EXPECT_NE(action, nullptr);
        if (action) {
          EXPECT_FALSE(action->GetCaption().empty());
          EXPECT_FALSE(action->GetHint().empty());
        }
        gw->SetToolToSelect(item);
        deliver();
        if (As<TInterfaceTool>(item)) {
          EXPECT_EQ(gw->GetActiveTool(), item);
        }
        EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
      }
    }
    EXPECT_EQ(groups, 9);
    return walked;
  }

  THeadlessUserInterface ui;
  bool documentsSet = false;
  // Every tool finds its layer: a layer not found is a fault too.
  bool layersFound = true;
  TMainTool* tool = nullptr;
  fs::path base;
  std::string savedExe;
  std::string savedData;
};

TEST_F(DefaultEditor, FreshStartOpensTheMapWindowWhoseEveryToolCanBeChosen) {
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
  ASSERT_NE(EditorModel(), nullptr);
  expectEditorOpen();
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  ASSERT_NE(gw->GetMonitors(), nullptr);
  ASSERT_NE(gw->GetFrameSelectors(), nullptr);
  EXPECT_FALSE(gw->GetFrameSelectors()->NoTools());

  const std::vector<std::string> walked = walkTools();
  std::cout << "Nástroje mapového okna (" << walked.size() << "):\n";
  for (const std::string& name : walked) std::cout << "  " << name << "\n";
  // The tools of the map window that a forester and a surveyor work with.
  for (const char* cls : {"TStandardViewer",
                          "TShiftImage",
                          "TGraphicSelectorNoFrame",
                          "TAllElementKiller",
                          "TSelectElementKiller",
                          "TPolyLineEditorNoFrame",
                          "TPolyLineAreaEditorNoFrame",
                          "TPointEditor",
                          "TNodeEditor",
                          "TPolyLineDivider",
                          "TLineBorderZip",
                          "TMultiParalelLineEditor",
                          "TMeasureLengthTool",
                          "TMeasureAreaTool",
                          "TCoordMonitorFrame",
                          "TScaleMonitorFrame",
                          "TProjectionsFrame",
                          "TMeasureMonitorFrame",
                          "TMapSpacesFrame",
                          "TTabletManagerFrame",
                          "TGPSManagerFrame"}) {
    bool found = false;
    for (const std::string& name : walked)
      found = found || name.find(std::string("(") + cls + ")") != std::string::npos;
    EXPECT_TRUE(found) << cls;
  }
}

// The model that the script built is written beside the program at every
// check for save; the next start builds the same map window from that file.
TEST_F(DefaultEditor, ModelWrittenBesideTheProgramBuildsTheSameMapWindow) {
  const std::vector<std::string> built = walkTools();
  // As the program does at its end: the model takes the tools' state first.
  FindEditor(tool)->UpdateModel();
  SaveEditorModelFile();
  ASSERT_TRUE(fs::is_regular_file(EditorModelFileName()));
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  ASSERT_EQ(FindEditor(tool), nullptr);
  World()->GetSystemRegister()->FreeElement(EditorModel());
  ASSERT_EQ(EditorModel(), nullptr);
  // The script would build it again: it is not to run.
  test::WriteTestFile(base / "root" / "KUV" / "Editor.PEX", "CHYBA(\r\n");
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  expectEditorOpen();
  EXPECT_EQ(walkTools(), built);
  TExtendedToolGroup* print = group("TISK");
  ASSERT_NE(print, nullptr);
  ASSERT_EQ(print->GetActionList().size(), 3u);
  EXPECT_EQ(print->GetActionList()[0]->GetCaption(), "Tisk A4");
  EXPECT_EQ(dynamic_cast<TScriptAction*>(print->GetActionList()[2])->GetScript(),
            "KUV\\Tisk\\Obrazek.PEX");
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// A text layer and an annotation layer in the data: the text editor and the label editor
// take them when the tools' layers are found again.
TEST_F(DefaultEditor, TextAndLabelEditorsTakeTheTextAndAnnotationLayers) {
  TEntity* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  auto* texts = new TOwnerEntity;
  texts->SetName("TEXTY_BLOKU");
  texts->AddElement(new TDiredTextElement);
  data->AddElement(texts);
  auto* labels = new TGeometryAnnotationCollection;
  labels->SetName("POPISKY");
  data->AddElement(labels);
  tool->SetExecuteScript("KUV\\Editor\\Vrstvy.pex");
  deliver();
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_NE(editing, nullptr);
  EXPECT_EQ(editing->GetToolByName("TEXTY")->GetPropertyStringByName("LevelName"),
            "WORLD.ObjectModel.DATA.TEXTY_BLOKU");
  EXPECT_EQ(editing->GetToolByName("POPISY")->GetPropertyStringByName("LevelName"),
            "WORLD.ObjectModel.DATA.POPISKY");
  // The line editor keeps the line layer.
  EXPECT_EQ(editing->GetToolByName("LINIE")->GetPropertyStringByName("LevelName"),
            "WORLD.ObjectModel.DATA.LINIE");
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// A project whose DATA has no layer yet: no tool finds its layer, and still
// every tool can be chosen and left.
class DefaultEditorOnEmptyData : public DefaultEditor {
protected:
  bool withLayers() override { return false; }
};

TEST_F(DefaultEditorOnEmptyData, EveryToolCanBeChosenAndLeft) {
  // Handing over the data names no layer that is not there.
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
  expectEditorOpen();
  // An editor chosen without its layer tells so; that is all.
  layersFound = false;
  EXPECT_GE(walkTools().size(), 20u);
}

TEST_F(DefaultEditor, ToolsTakeTheLayersOfTheProjectAndSnapToItsLines) {
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_NE(editing, nullptr);
  const std::string data = "WORLD.ObjectModel.DATA.";
  struct Case {
    const char* tool;
    const char* property;
    std::string layer;
  } cases[] = {{"LINIE", "LevelName", data + "LINIE"},
               {"LINIE", "SnapLevels", data + "LINIE," + data + "PLOCHY"},
               {"UPRAVA", "LevelName", data + "LINIE"},
               {"PLOCHA", "LinesLevel", data + "LINIE"},
               {"PLOCHA", "OldAreasLevel", data + "PLOCHY"},
               {"BOD", "LevelName", data + "BODY"},
               {"UZLY", "LevelName", data + "LINIE"},
               {"DELIC", "LevelName", data + "LINIE"},
               {"ZIP", "Level1Name", data + "LINIE"},
               {"SOUBEZKY", "LevelName", data + "LINIE"}};
  for (const Case& c : cases) {
    TTool* item = editing->GetToolByName(c.tool);
    ASSERT_NE(item, nullptr) << c.tool;
    EXPECT_EQ(item->GetPropertyStringByName(c.property), c.layer) << c.tool << "." << c.property;
  }
  // The line editor, once chosen, snaps to the lines of the layers.
  TGraphicForm* gw = graphic();
  TTool* lineEditor = editing->GetToolByName("LINIE");
  gw->SetToolToSelect(lineEditor);
  deliver();
  auto* snap = As<TPointLineSnapTool>(GetPropObjectByName(lineEditor, "SnapTool"));
  ASSERT_NE(snap, nullptr);
  ASSERT_NE(snap->GetSnapQT(), nullptr);
  EXPECT_NE(snap->GetFrameQT(), nullptr);
  EXPECT_GE(snap->GetSnapQT()->Count(), 1);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// Imports put a file's layers in a group of their own, a block or a forest
// plan a level deeper: after "Import dat" the tools take the layers found
// there, by paths that lead to them; a kind that the file lacks stays with
// the layer of an earlier file.
TEST_F(DefaultEditorOnEmptyData, ToolsTakeTheLayersOfAnImportedFile) {
  const struct {
    const char* file;
    const char* tool;
    const char* property;
    const char* layer;
  } cases[] = {{"AC1003_LINE_Example.dxf", "LINIE", "LevelName",
                "AC1003_LINE_Example_dxf.AC1003_LINE_Example"},
               {"plochy.shp", "PLOCHA", "OldAreasLevel", "plochy_shp.plochy"},
               {"lesni_plan.xml", "PLOCHA", "OldAreasLevel", "lesni_plan_xml.Vrstvy.ARE_DET"},
               {"lesni_plan.xml", "LINIE", "LevelName", "lesni_plan_xml.Vrstvy.LIN_DET"},
               {"lesni_plan.xml", "LINIE", "SnapLevels", "plochy_shp.plochy"},
               {"lesni_plan.xml", "LINIE", "SnapLevels", "lesni_plan_xml.Vrstvy."},
               {"bylany.vfk", "UZLY", "LevelName", "bylany_vfk.LIN_PAR"},
               {"bylany.vfk", "PLOCHA", "OldAreasLevel", "bylany_vfk.ARE_PAR"},
               {"bylany.vfk", "BOD", "LevelName", "bylany_vfk.PNT"}};
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_NE(editing, nullptr);
  std::set<std::string> imported;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (imported.insert(c.file).second) {
      ui.FileAnswers.push_back({(fs::path(KUV_SAMPLES) / c.file).string()});
      tool->PostMsg(tm_Import, tool, nullptr, false);
      deliver();
    }
    const std::string value = editing->GetToolByName(c.tool)->GetPropertyStringByName(c.property);
    EXPECT_NE(value.find("WORLD.ObjectModel.DATA." + std::string(c.layer)), std::string::npos)
        << value;
    // Each path leads to its layer.
    for (size_t at = 0; at < value.size();) {
      size_t end = value.find(',', at);
      if (end == std::string::npos) end = value.size();
      EXPECT_NE(GetElementByPath(value.substr(at, end - at)), nullptr)
          << value.substr(at, end - at);
      at = end + 1;
    }
  }
  layersFound = true;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The kind of layer the editor's layer script sees in an entity: 'L' lines, 'P' areas, 'B'
// points, 'T' texts, 'A' labels, by its class or else by the first of its elements that tells.
char layerKind(TElement* element) {
  static const std::pair<const char*, char> classes[] = {{"TPolyLineCollection", 'L'},
                                                         {"TAreaCollection", 'P'},
                                                         {"TPointCollection", 'B'},
                                                         {"TGeometryAnnotationCollection", 'A'}};
  for (const auto& [name, kind] : classes)
    if (element->ClassName() == name) return kind;
  static const std::pair<std::string_view, char> endings[] = {
      {"LineElement", 'L'}, {"AreaElement", 'P'}, {"PointElement", 'B'}, {"TextElement", 'T'}};
  if (auto* entity = As<TEntity>(element))
    for (int i = 0; i < entity->Count(); ++i)
      for (const auto& [ending, kind] : endings)
        if (std::string_view(entity->At(i)->ClassName()).ends_with(ending)) return kind;
  return 0;
}

// The line and area layers of an imported group, down to its third level as the script looks.
std::vector<TEntity*> lineAndAreaLayers(TEntity* group) {
  std::vector<TEntity*> layers;
  std::vector<std::pair<TEntity*, int>> stack{{group, 0}};
  while (!stack.empty()) {
    const auto [entity, depth] = stack.back();
    stack.pop_back();
    const char kind = layerKind(entity);
    if (kind == 'L' || kind == 'P') layers.push_back(entity);
    if (kind == 0 && depth < 2)
      for (int i = 0; i < entity->Count(); ++i)
        if (auto* child = As<TEntity>(entity->At(i))) stack.push_back({child, depth + 1});
  }
  return layers;
}

// Files whose names hold blanks, full stops and Czech letters, and a drawing whose levels have
// blanks in their names: after "Import dat" of each every path that a tool of the map window
// holds leads to a layer, every line and area layer imported is among the layers the line
// editor snaps to, and every tool chosen finds its layers without a word in the protocol.
TEST_F(DefaultEditorOnEmptyData, ToolsReachTheLayersOfFilesWithAnyName) {
  const fs::path in = base / "in";
  fs::create_directories(in);
  const std::pair<const char*, const char*> files[] = {{"bylany.vfk", "katastr Bylany.vfk"},
                                                       {"lesni_plan.xml", "les. plán.xml"},
                                                       {"smalltest.dgn", "Level 1.dgn"}};
  std::vector<TEntity*> imported;
  for (const auto& [sample, name] : files) {
    SCOPED_TRACE(name);
    fs::copy_file(fs::path(KUV_SAMPLES) / sample, in / name);
    ui.FileAnswers.push_back({(in / name).string()});
    const int before = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"))->Count();
    tool->PostMsg(tm_Import, tool, nullptr, false);
    deliver();
    auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
    ASSERT_EQ(data->Count(), before + 1) << ::testing::PrintToString(ui.Texts());
    imported.push_back(As<TEntity>(data->At(data->Count() - 1)));
  }
  EXPECT_EQ(imported[0]->GetName(), "katastr Bylany_vfk");
  EXPECT_EQ(imported[1]->GetName(), "les_ plán_xml");
  EXPECT_EQ(imported[2]->GetName(), "Level 1_dgn");
  ASSERT_NE(imported[2]->FindElementName("Level 1"), nullptr);

  // Every layer path of every tool of the map window (the tools of the bars and their helpers).
  std::set<TElement*> reached;
  std::vector<TElement*> stack;
  for (int g = 0; g < graphic()->GetGroups()->Count(); ++g)
    stack.push_back(graphic()->GetGroups()->At(g));
  while (!stack.empty()) {
    TElement* item = stack.back();
    stack.pop_back();
    // A technology keeps its tools in a tool list.
    if (auto* entity = As<TEntity>(item))
      for (int i = 0; i < entity->Count(); ++i)
        if (As<TTool>(entity->At(i)) || As<TTools>(entity->At(i))) stack.push_back(entity->At(i));
    const TClass* cls = item->ClassType();
    for (int p = 0; p < cls->PropCount(); ++p) {
      const TPropInfo& info = cls->Prop(p);
      if (info.Name.find("Level") == std::string::npos || !info.GetStr) continue;
      const std::string value = item->GetPropertyStringByName(info.Name);
      for (size_t at = 0; at < value.size();) {
        const size_t end = std::min(value.find(',', at), value.size());
        const std::string path = value.substr(at, end - at);
        at = end + 1;
        if (path.find("WORLD.ObjectModel.DATA.") != 0) continue;
        TEntity* layer = FindLevelByPath(path);
        EXPECT_NE(layer, nullptr) << item->GetName() << "." << info.Name << ": " << path;
        reached.insert(layer);
      }
    }
  }
  // The line and area layers of the files, each reached.
  for (TEntity* group : imported)
    for (TElement* layer : lineAndAreaLayers(group))
      EXPECT_TRUE(reached.count(layer)) << group->GetName() << "." << layer->GetName();
  layersFound = true;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
  walkTools();
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The bar's buttons as script actions, in their order.
std::vector<TScriptAction*> scriptActions(TExtendedToolGroup* bar) {
  std::vector<TScriptAction*> actions;
  for (TNelpaAction* action : bar->GetActionList())
    if (auto* script = dynamic_cast<TScriptAction*>(action)) actions.push_back(script);
  return actions;
}

// "Vrstvy map" of a new project, whose map set holds no map: each imported file gets a map of
// its layers of features, the window opens on the first with its layers ticked, titled with
// words, and unticking one switches the layer off.
TEST_F(DefaultEditorOnEmptyData, LayerListOfANewProjectListsTheLayersOfTheImportedFiles) {
  importVillageAndForestPlan();
  TScriptAction* action = nullptr;
  for (TScriptAction* button : scriptActions(group("POHLED")))
    if (button->GetCaption() == "Vrstvy map") action = button;
  ASSERT_NE(action, nullptr);
  action->Execute();
  deliver();
  auto* window = As<TThematicMaps_Editor>(tool->GetToolByName("SeznamVrstevMap"));
  ASSERT_NE(window, nullptr);
  TTematicMap_Editor_Form* form = window->GetListForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->MapList->ItemCount(), 2);
  EXPECT_EQ(form->MapList->ItemCaption(0), "village_vfk");
  EXPECT_EQ(form->MapList->ItemCaption(1), "lesni_plan_xml");
  EXPECT_EQ(form->MapList->GetSelectedIndex(), 0);
  std::vector<std::string> layers;
  for (int i = 0; i < form->ListLayers->ItemCount(); ++i) {
    layers.push_back(form->ListLayers->ItemCaption(i));
    EXPECT_TRUE(form->ListLayers->GetItemChecked(i)) << layers.back();
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"ARE_PAR", "LIN_PAR", "LIN_PARSLU", "PNT"}));
  const std::string title = form->Window()->GetCaption();
  EXPECT_EQ(title, "Vrstvy map: village_vfk");
  EXPECT_EQ(test::InternalTitle(title), "");
  auto* maps = As<TThematicMaps>(World()->GetObjectModel()->FindElementName("MAPS"));
  ASSERT_NE(maps, nullptr);
  auto* lines = As<TThematicLayer>(As<TEntity>(maps->At(0))->At(1));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Count(), 1) << "the map's layer holds its data layer";
  form->ListLayers->ToggleItem(1);
  deliver();
  EXPECT_TRUE(lines->GetSwitchedOff());
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The lines a Python with openpyxl prints for every filled cell of the workbook's first sheet,
// "A1|value|number format"; empty without such a Python.
std::vector<std::string> workbookCellsByOpenpyxl(const fs::path& workbook) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (std::system((std::string(python) + " -c 'import openpyxl' > /dev/null 2>&1").c_str()) != 0)
      continue;
    const fs::path script = workbook.string() + ".py";
    test::WriteTestFile(script, "import sys, openpyxl\n"
                                "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                "for row in ws.iter_rows():\n"
                                "    for c in row:\n"
                                "        if c.value is not None:\n"
                                "            print('%s|%s|%s' % (c.coordinate, c.value, "
                                "c.number_format))\n");
    std::vector<std::string> lines;
    const std::string command =
        std::string(python) + " '" + script.string() + "' '" + workbook.string() + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
      }
      ::pclose(pipe);
    }
    return lines;
  }
  return {};
}

// "Soupis parcel" over the sample cadastre and forest plan: the workbook's place is told in the
// protocol and the status line, the building parcel st. 1/1 keeps its negative number shown as
// "st. 1" beside its subdivision, and every sum runs over rows above it, none over itself.
TEST_F(DefaultEditorOnEmptyData, ParcelListOfTheSampleCadastreTellsItsFileAndSumsOnlyItsRows) {
  const fs::path documents = documentsFolder();
  for (const char* sample : {"bylany.vfk", "lesni_plan.xml"}) {
    ui.FileAnswers.push_back({(fs::path(KUV_SAMPLES) / sample).string()});
    tool->PostMsg(tm_Import, tool, nullptr, false);
    deliver();
  }
  std::vector<TScriptAction*> actions = scriptActions(group("KATASTR"));
  ASSERT_GE(actions.size(), 2u);
  for (TScriptAction* action : {actions[0], actions[1]}) {
    action->Execute();
    deliver();
  }
  const fs::path workbook = documents / "Soupis parcel.xlsx";
  ASSERT_EQ(gOpenedDocuments, std::vector<std::string>{workbook.string()});
  const std::string told = "Soupis parcel je uložen v souboru " + workbook.string();
  const std::vector<std::string> lines = protocolLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), told), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(tool->GetText(), told);

  const std::vector<std::string> cells = workbookCellsByOpenpyxl(workbook);
  if (cells.empty()) GTEST_SKIP() << "no Python with openpyxl";
  std::map<std::string, std::pair<std::string, std::string>> at; // cell -> value, format
  for (const std::string& line : cells) {
    const size_t bar = line.find('|'), second = line.rfind('|');
    at[line.substr(0, bar)] = {line.substr(bar + 1, second - bar - 1), line.substr(second + 1)};
  }
  int buildings = 0, sums = 0;
  for (const auto& [cell, content] : at) {
    const auto& [value, format] = content;
    const int row = std::stoi(cell.substr(1));
    if (cell[0] == 'A' && value == "-1") {
      ++buildings;
      EXPECT_EQ(format, "0;\"st. \"0") << cell;
      EXPECT_EQ(at["B" + std::to_string(row)].first, "1") << cell;
    }
    if (value.rfind("=SUM(", 0) == 0) {
      ++sums;
      // =SUM(C4:C8): from a row to a row not below it, both above the sum's own row.
      const size_t colon = value.find(':');
      const int from = std::stoi(value.substr(6, colon - 6));
      const int to = std::stoi(value.substr(colon + 2));
      EXPECT_LE(from, to) << cell << " " << value;
      EXPECT_LT(to, row) << cell << " " << value;
    }
  }
  EXPECT_EQ(buildings, 1);
  EXPECT_GT(sums, 0);
}

// The cadastre bar: without a cadastre each button says what to import; on an imported cadastral
// file and forest plan the parcels get their groups with borders and areas, the parcel list goes
// to a new workbook in the documents folder and the synchronisation window opens on the model.
TEST_F(DefaultEditorOnEmptyData, CadastreBarGroupsAndListsTheParcelsOfTheImportedData) {
  TExtendedToolGroup* bar = group("KATASTR");
  ASSERT_NE(bar, nullptr);
  std::vector<TScriptAction*> actions = scriptActions(bar);
  ASSERT_EQ(actions.size(), 6u);
  const fs::path documents = documentsFolder();
  for (TScriptAction* action : actions) {
    SCOPED_TRACE(action->GetCaption());
    ui.Shown.clear();
    action->Execute();
    deliver();
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text.rfind("V datech projektu není katastr", 0), 0u) << ui.Shown[0].text;
  }
  importVillageAndForestPlan();
  // Groups of parcels: every part of the village in a group, the groups with their borders.
  ui.Shown.clear();
  actions[0]->Execute();
  deliver();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila ..."});
  ui.Shown.clear();
  auto* village = As<TEntity>(As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"))
                                  ->FindElementName("village_vfk"));
  ASSERT_NE(village, nullptr);
  auto* groups = As<TEntity>(village->FindElementName("ARE_SKP"));
  auto* borders = As<TEntity>(village->FindElementName("LIN_SKP"));
  ASSERT_TRUE(groups && borders);
  EXPECT_GT(groups->Count(), 1);
  for (int i = 0; i < groups->Count(); ++i)
    EXPECT_EQ(groups->At(i)->ClassName(), "Tgis_SkupinaParcel");
  EXPECT_GT(borders->Count(), 0);
  // The parcel list: under the headings each parcel of the first cadastral area with its
  // registered area in hectares and its group, in a new workbook in the documents folder.
  actions[1]->Execute();
  deliver();
  EXPECT_TRUE(ui.Shown.empty());
  ASSERT_EQ(gOpenedDocuments,
            std::vector<std::string>{(documents / "Soupis parcel.xlsx").string()});
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookFile(gOpenedDocuments[0], book, error)) << error;
  ASSERT_FALSE(book.Sheets.empty());
  const TWorksheetData& sheet = book.Sheets[0];
  ASSERT_NE(sheet.Find(0, 0), nullptr);
  EXPECT_EQ(sheet.Find(0, 0)->Text, "Katastr: 600001 Horní Lhota");
  const double parcels[][3] = {{-5, 0, 0.04}, {1, 0, 0.96}, {2, 1, 0.5}, {2, 2, 0.5}, {3, 0, 1.1}};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    for (int column = 0; column < 3; ++column) {
      const TWorkbookCell* cell = sheet.Find(row + 3, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_NEAR(cell->Number, parcels[row][column], 1e-9);
    }
    ASSERT_NE(sheet.Find(row + 3, 6), nullptr);
    EXPECT_GT(sheet.Find(row + 3, 6)->Number, 0) << "the parcel's group";
  }
  // The synchronisation window opens on the village's model.
  int windows = 0;
  ui.OnShowModal = [&](TGuiForm*) { ++windows; };
  actions[2]->Execute();
  deliver();
  ui.OnShowModal = nullptr;
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The cell's text, empty where the sheet holds nothing.
std::string cellText(const TWorksheetData& sheet, int row, int column) {
  const TWorkbookCell* cell = sheet.Find(row, column);
  return cell ? cell->Text : std::string();
}

// The list variants of the cadastre bar: by parcel group (after the groups are made), by
// compartment and of land-use changes, each into a new workbook of the documents folder with
// the headings of its kind, the land-use changes on their three sheets in order.
TEST_F(DefaultEditorOnEmptyData, CadastreBarListsTheParcelsByGroupByCompartmentAndLandUse) {
  TExtendedToolGroup* bar = group("KATASTR");
  ASSERT_NE(bar, nullptr);
  std::vector<TScriptAction*> actions = scriptActions(bar);
  ASSERT_EQ(actions.size(), 6u);
  const fs::path documents = documentsFolder();
  importVillageAndForestPlan();
  actions[0]->Execute();
  deliver();
  ui.Shown.clear();
  // Each list: its workbook's sheets.
  auto list = [&](TScriptAction* action) {
    SCOPED_TRACE(action->GetCaption());
    gOpenedDocuments.clear();
    action->Execute();
    deliver();
    EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
    TWorkbookData book;
    EXPECT_EQ(gOpenedDocuments.size(), 1u);
    if (gOpenedDocuments.size() != 1) return book;
    EXPECT_EQ(fs::path(gOpenedDocuments[0]).parent_path(), documents);
    std::string error;
    EXPECT_TRUE(ReadWorkbookFile(gOpenedDocuments[0], book, error)) << error;
    return book;
  };

  // By group: per cadastral area its heading, the columns, its groups by number and the total.
  TWorkbookData byGroup = list(actions[3]);
  ASSERT_EQ(byGroup.Sheets.size(), 1u);
  const TWorksheetData& groups = byGroup.Sheets[0];
  EXPECT_EQ(cellText(groups, 0, 0), "Katastr: 600001 Horní Lhota");
  const char* columns[] = {"SK.PARC.",  "ČÁST",   "PARCELA", "PODL.",   "VÝMĚRA",
                           "ZAOK.VÝM.", "PLOCHA", "",        "KÓD LHP", "JED.ROZ.LESA"};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(cellText(groups, 1, c), columns[c]) << c;
  EXPECT_EQ(cellText(groups, 3, 0).rfind("1 ", 0), 0u) << cellText(groups, 3, 0);
  std::vector<std::string> areas;
  int totals = 0;
  for (const auto& [at, cell] : groups.Cells) {
    if (at.second != 0) continue;
    if (cell.Text.rfind("Katastr: ", 0) == 0) areas.push_back(cell.Text);
    if (cell.Text == "SOUČET:") ++totals;
  }
  EXPECT_EQ(areas, (std::vector<std::string>{"Katastr: 600001 Horní Lhota",
                                             "Katastr: 600002 Dolní Lhota"}));
  EXPECT_EQ(totals, 2);

  // By compartment: the columns of the stands' pieces of parcels.
  TWorkbookData byCompartment = list(actions[4]);
  ASSERT_EQ(byCompartment.Sheets.size(), 1u);
  const char* pieces[] = {"ODDĚLENÍ", "DÍLEC",  "POROST", "",       "KATASTR", "NAZEV KU",
                          "PARCIS",   "PARPOD", "PARVYM", "PLOCHA", "Cela"};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(cellText(byCompartment.Sheets[0], 0, c), pieces[c]) << c;

  // Land-use changes: three sheets in order, each with its title and the parcel columns.
  TWorkbookData landUse = list(actions[5]);
  std::vector<std::string> sheets;
  for (const TWorksheetData& sheet : landUse.Sheets) {
    sheets.push_back(sheet.Name);
    EXPECT_EQ(cellText(sheet, 1, 2), "PARCELA") << sheet.Name;
    EXPECT_EQ(cellText(sheet, 1, 7), "NÁVRH KULTURY") << sheet.Name;
  }
  EXPECT_EQ(sheets, (std::vector<std::string>{"Ostatní pozemky", "Převod do kultury 10",
                                              "Převod z kultury 10"}));
  ASSERT_EQ(landUse.Sheets.size(), 3u);
  EXPECT_EQ(cellText(landUse.Sheets[1], 0, 1), "Převod do kultury 10");
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The area of a feature's geometry (its rings in either direction): its area, or the sum of its
// parts'.
double featureArea(TGeometryElement* feature) {
  TGeometry* geometry = feature->GetGeometry();
  if (auto* area = As<TAreaElement>(geometry)) return std::abs(area->GetRealArea());
  double sum = 0;
  if (auto* parts = As<TEntity>(geometry))
    for (int i = 0; i < parts->Count(); ++i)
      if (auto* area = As<TAreaElement>(parts->At(i))) sum += std::abs(area->GetRealArea());
  return sum;
}

// The forest bar: without a forest plan (or owners) each button says what to import; on the
// imported plan the stands get areas from the stand-group borders between stands, with their
// borders beside; the forest and the owner synchronisation open their windows.
TEST_F(DefaultEditorOnEmptyData, ForestBarBuildsTheStandsAndSynchronisesTheForestAndOwners) {
  TExtendedToolGroup* bar = group("LES");
  ASSERT_NE(bar, nullptr);
  std::vector<TScriptAction*> actions = scriptActions(bar);
  ASSERT_EQ(actions.size(), 5u);
  const char* missing[] = {"V datech projektu není lesní plán", "V datech projektu není lesní plán",
                           "V datech projektu nejsou vlastníci"};
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(actions[a]->GetCaption());
    ui.Shown.clear();
    actions[a]->Execute();
    deliver();
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text.rfind(missing[a], 0), 0u) << ui.Shown[0].text;
  }
  importVillageAndForestPlan();
  ui.Shown.clear();
  actions[0]->Execute();
  deliver();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila (patrně)..."});
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* plan = As<TEntity>(data->FindElementName("lesni_plan_xml"));
  ASSERT_NE(plan, nullptr);
  auto* layers = As<TEntity>(plan->FindElementName("Vrstvy"));
  ASSERT_NE(layers, nullptr);
  auto* standGroups = As<TEntity>(layers->FindElementName("ARE_DET"));
  auto* stands = As<TEntity>(layers->FindElementName("ARE_POR"));
  auto* borders = As<TEntity>(layers->FindElementName("LIN_POR"));
  ASSERT_TRUE(standGroups && stands && borders);
  EXPECT_GT(stands->Count(), 1);
  EXPECT_GT(borders->Count(), 0);
  double groupsArea = 0, standsArea = 0;
  for (int i = 0; i < standGroups->Count(); ++i)
    if (auto* feature = As<Tgis_PorostniSkupina>(standGroups->At(i)))
      groupsArea += featureArea(feature);
  for (int i = 0; i < stands->Count(); ++i) {
    auto* stand = As<Tgis_Porost>(stands->At(i));
    ASSERT_NE(stand, nullptr) << stands->At(i)->ClassName();
    EXPECT_FALSE(stand->GetNoGeometry());
    standsArea += featureArea(stand);
  }
  ASSERT_GT(groupsArea, 0);
  // The stands are found in the imported model and get the areas built under them, never more
  // than their stand groups cover.
  EXPECT_GT(standsArea, 0);
  EXPECT_LE(standsArea, groupsArea * (1 + 1e-6));
  {
    // Each stand covers the union of its stand groups as GEOS makes it (within a square metre),
    // and the borders are the lines between different stands and the outer border: they lie on
    // the stands' outlines, and their length is half that of the stands' outlines and the
    // forest's outline together.
    GEOSContextHandle_t geos = GEOS_init_r();
    std::map<Tgis_Porost*, std::vector<TGeometryElement*>> groupsOf;
    std::vector<TGeometryElement*> allGroups;
    for (int i = 0; i < standGroups->Count(); ++i)
      if (auto* group = As<Tgis_PorostniSkupina>(standGroups->At(i))) {
        groupsOf[group->Get_Porost()].push_back(group);
        allGroups.push_back(group);
      }
    std::vector<GEOSGeometry*> outlines;
    double outlineLength = 0;
    for (int i = 0; i < stands->Count(); ++i) {
      auto* stand = As<Tgis_Porost>(stands->At(i));
      const std::string name = std::string(1, stand->GetDilec()) + stand->GetName();
      GEOSGeometry* own = test::GeosArea(geos, stand->GetGeometry());
      ASSERT_NE(own, nullptr) << name;
      GEOSGeometry* expected = test::GeosUnion(geos, groupsOf[stand]);
      GEOSGeometry* difference = GEOSSymDifference_r(geos, own, expected);
      EXPECT_LT(test::GeosAreaOf(geos, difference), 1.0) << name;
      EXPECT_NEAR(test::GeosAreaOf(geos, own), test::GeosAreaOf(geos, expected), 1.0) << name;
      outlineLength += test::GeosLengthOf(geos, expected);
      outlines.push_back(GEOSBoundary_r(geos, expected));
      groupsOf.erase(stand);
      for (GEOSGeometry* g : {own, expected, difference}) GEOSGeom_destroy_r(geos, g);
    }
    EXPECT_TRUE(groupsOf.empty()) << groupsOf.size() << " stands without their area";
    GEOSGeometry* forest = test::GeosUnion(geos, allGroups);
    outlineLength += test::GeosLengthOf(geos, forest);
    GEOSGeom_destroy_r(geos, forest);
    GEOSGeometry* standOutlines = GEOSGeom_createCollection_r(
        geos, GEOS_GEOMETRYCOLLECTION, outlines.data(), static_cast<unsigned>(outlines.size()));
    double borderLength = 0;
    for (int i = 0; i < borders->Count(); ++i) {
      auto* line = As<TPolyElement>(As<TGeometryElement>(borders->At(i))->GetGeometry());
      ASSERT_NE(line, nullptr);
      ASSERT_GE(line->GetCoordsCount(), 2);
      GEOSGeometry* string = test::GeosRing(geos, line, false);
      borderLength += test::GeosLengthOf(geos, string);
      GEOSGeometry* middle = GEOSGeom_createPointFromXY_r(
          geos, (line->GetCoordElement(0)->GetX() + line->GetCoordElement(1)->GetX()) / 2,
          (line->GetCoordElement(0)->GetY() + line->GetCoordElement(1)->GetY()) / 2);
      double distance = 0;
      GEOSDistance_r(geos, standOutlines, middle, &distance);
      EXPECT_LT(distance, 1e-6) << "border " << i << " inside a stand";
      GEOSGeom_destroy_r(geos, middle);
      GEOSGeom_destroy_r(geos, string);
    }
    EXPECT_NEAR(borderLength, outlineLength / 2, 0.01);
    GEOSGeom_destroy_r(geos, standOutlines);
    GEOS_finish_r(geos);
  }
  // The stand map joins the line tools' snapping.
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_NE(editing, nullptr);
  EXPECT_NE(editing->GetToolByName("LINIE")
                ->GetPropertyStringByName("SnapLevels")
                .find("lesni_plan_xml.Vrstvy.LIN_POR"),
            std::string::npos);

  // The synchronisation windows, the forest's and the owners'.
  std::vector<std::string> shown;
  ui.OnShowModal = [&](TGuiForm* form) { shown.push_back(form ? form->GetCaption() : ""); };
  ui.Shown.clear();
  actions[1]->Execute();
  deliver();
  actions[2]->Execute();
  deliver();
  ui.OnShowModal = nullptr;
  EXPECT_EQ(shown, (std::vector<std::string>{"Synchronize_TABLE_ForestModel_Form",
                                             "Synchronize_TABLE_Majitele_Form"}));
  EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The buttons of the print and view bars show pictures of the icon theme that the setup
// installs, each of them loaded; the view bar shows the pictures alone, and every button names
// its caption in its tool tip. No other button shows a picture.
TEST_F(DefaultEditor, BarButtonsShowTheirPicturesAndNameTheirCaptions) {
  const std::map<std::string, std::set<std::string>> pictured = {
      {"TISK", {"Tisk A4", "Tisk A3", "Obrázek"}},
      {"POHLED", {"Přiblížit", "Oddálit", "Celá mapa", "Lupa", "Posun"}},
  };
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  int pictures = 0;
  TTools* groups = gw->GetGroups();
  for (int g = 0; g < groups->Count(); ++g) {
    auto* bar = As<TExtendedToolGroup>(groups->At(g));
    if (!bar) continue;
    SCOPED_TRACE(bar->GetName());
    const auto named = pictured.find(bar->GetName());
    if (named != pictured.end()) {
      EXPECT_EQ(bar->GetShowCaptions(), bar->GetName() == "TISK");
    }
    TGuiImageList* images = bar->GetImageList();
    for (TNelpaAction* action : bar->GetActionList()) {
      const std::string caption = action->GetCaption();
      SCOPED_TRACE(caption);
      EXPECT_EQ(action->GetToolTip().substr(0, caption.size()), caption);
      const int32_t index = action->GetImageIndex();
      const bool shown = images && images->NativeImage(index) != nullptr;
      const bool wanted = named != pictured.end() && named->second.count(caption) > 0;
      EXPECT_EQ(shown, wanted) << "image " << index;
      pictures += shown;
    }
  }
  EXPECT_EQ(pictures, 8);
}

TEST_F(DefaultEditor, PrintAndViewButtonsAndShortcutsRunTheirScripts) {
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  TExtendedToolGroup* print = group("TISK");
  ASSERT_NE(print, nullptr);
  std::vector<std::string> scripts, captions;
  for (TNelpaAction* action : print->GetActionList())
    if (auto* script = dynamic_cast<TScriptAction*>(action)) {
      scripts.push_back(script->GetScript());
      captions.push_back(script->GetCaption());
    }
  EXPECT_EQ(scripts, (std::vector<std::string>{"KUV\\Tisk\\TiskA4.PEX", "KUV\\Tisk\\TiskA3.PEX",
                                               "KUV\\Tisk\\Obrazek.PEX"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Tisk A4", "Tisk A3", "Obrázek"}));

  // The view buttons run their scripts: zoom in, zoom out, all data.
  TExtendedToolGroup* view = group("POHLED");
  ASSERT_NE(view, nullptr);
  std::vector<TScriptAction*> viewActions;
  for (TNelpaAction* action : view->GetActionList())
    if (auto* script = dynamic_cast<TScriptAction*>(action)) viewActions.push_back(script);
  ASSERT_EQ(viewActions.size(), 4u);
  EXPECT_EQ(viewActions[0]->GetCaption(), "Přiblížit");
  // The fourth opens the layer list of the thematic maps.
  EXPECT_EQ(viewActions[3]->GetScript(), "KUV\\Maps_LayerList.PEX");
  // A page of a known size, the view of all data on it.
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetBitmap(), nullptr);
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);
  viewActions[2]->Execute();
  deliver();
  // All data: the extent of the three layers, (0, 0) to (400, 300).
  TProjection* projection = gw->GetProjection();
  EXPECT_NEAR(projection->GetCenter_X(), 200, 1e-6);
  EXPECT_NEAR(projection->GetCenter_Y(), 150, 1e-6);
  const double scale = gw->GetScale();
  ASSERT_GT(scale, 0);
  viewActions[0]->Execute();
  deliver();
  EXPECT_NEAR(gw->GetScale(), scale / 1.5, scale * 1e-9);
  viewActions[1]->Execute();
  viewActions[1]->Execute();
  deliver();
  EXPECT_NEAR(gw->GetScale(), scale * 1.5, scale * 1e-9);
  viewActions[2]->Execute();
  deliver();
  EXPECT_NEAR(gw->GetScale(), scale, scale * 1e-9);

  // Ctrl+S in the map window saves the changed data of the project.
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  auto* added = new TOwnerEntity;
  added->SetName("NOVA");
  data->AddElement(added);
  tool->SetProjectChanged(true);
  gw->PostKeyEvent(tm_Keydown, gw, 'S', kGuiCtrl);
  deliver();
  TElement* saved = LoadElementFile((base / "projekt" / "P.nel").string());
  auto* savedData = As<TEntity>(saved);
  ASSERT_NE(savedData, nullptr);
  EXPECT_NE(savedData->FindElementName("NOVA"), nullptr);
  DestroyElement(saved);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// "Filtr" on the selection bar: the user picks the folder of DireD blocks and fills the filter's
// table; the lines of the blocks that one of its rows matches in every column come at the end of
// the project's data as the group FILTR, the map window shows them and the line tools take them.
// The table is offered again at the next click; Storno in the folder window changes nothing.
TEST_F(DefaultEditor, FilterButtonAddsTheMatchingLinesOfTheBlocks) {
  const fs::path blocks = base / "bloky";
  fs::create_directories(blocks / "B1.BLK");
  kuv::testing::sampleBlock().Write((blocks / "B1.BLK").string());
  tool->Options()->FDataDirectory = blocks.string();
  TExtendedToolGroup* selection = group("VYBER");
  ASSERT_NE(selection, nullptr);
  TScriptAction* filter = nullptr;
  for (TNelpaAction* action : selection->GetActionList())
    if (auto* script = dynamic_cast<TScriptAction*>(action);
        script && script->GetCaption() == "Filtr")
      filter = script;
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetScript(), "KUV\\Editor\\Filtr.pex");
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  const int before = data->Count();
  auto* device = As<TBitmapDevice>(graphic()->GetDevice());
  ASSERT_NE(device, nullptr);
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);

  // Rows of (Druh, Znacka): the block's lines of kind 1 carry symbol 201, of kind 4 symbol 204.
  std::vector<std::vector<std::string>> rows = {{"1", "201"}, {"4", "204"}, {"2", "999"}};
  std::vector<std::string> windows;
  std::vector<std::vector<std::string>> offered;
  ui.OnShowModal = [&](TGuiForm* form) {
    windows.push_back(form->GetCaption());
    auto* grid = dynamic_cast<TGuiStringGrid*>(form->FindComponent("SG"));
    if (!grid) return;
    offered.clear();
    for (int r = 0; r < grid->GetRowCount(); ++r)
      offered.push_back({grid->GetCell(0, r), grid->GetCell(1, r)});
    grid->SetRowCount(static_cast<int32_t>(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 2; ++c) grid->EditCell(c, static_cast<int32_t>(r) + 1, rows[r][c]);
  };
  ui.ModalAnswers = {mrOk, mrOk};
  filter->Execute();
  deliver();
  EXPECT_EQ(windows, (std::vector<std::string>{"Složka s bloky DireD pro filtr", "Filtr"}));
  EXPECT_EQ(offered, (std::vector<std::vector<std::string>>{{"Druh", "Znacka"}, {"", ""}}));
  ASSERT_EQ(data->Count(), before + 1);
  auto* filtered = As<TEntity>(data->At(before));
  ASSERT_NE(filtered, nullptr);
  EXPECT_EQ(filtered->GetName(), "FILTR");
  ASSERT_EQ(filtered->Count(), 1);
  auto* lines = As<TEntity>(filtered->At(0));
  ASSERT_NE(lines, nullptr);
  std::vector<int> kinds;
  for (int i = 0; i < lines->Count(); ++i)
    if (auto* line = As<TDireDElement>(lines->At(i))) kinds.push_back(line->GetGroup());
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{1, 1, 4}));
  EXPECT_TRUE(tool->GetProjectChanged());
  // The window turns to them and draws them: the block's 1000..1350 x 2000..2150 (S-JTSK) is
  // -1350..-1000 x -2150..-2000 in the model, far from the project's own layers.
  TProjection* projection = graphic()->GetProjection();
  EXPECT_NEAR(projection->GetCenter_X(), -1175, 1e-6);
  EXPECT_NEAR(projection->GetCenter_Y(), -2075, 1e-6);
  TBitmap* picture = device->GetBitmap();
  int inked = 0;
  for (int y = 0; y < picture->Height(); ++y)
    for (int x = 0; x < picture->Width(); ++x)
      inked += (picture->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(inked, 100);
  // The line tools work on the filtered lines now, named by the block's folder: a path's step
  // searches for a name that holds full stops.
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_NE(editing, nullptr);
  const std::string path = editing->GetToolByName("LINIE")->GetPropertyStringByName("LevelName");
  EXPECT_EQ(path, "WORLD.ObjectModel.DATA.FILTR.FINDELEMENTBYNAME(\"" + lines->GetName() + "\")");
  EXPECT_EQ(FindLevelByPath(path), lines);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());

  // The next click offers the accepted rows; Storno in the folder window ends it there.
  windows.clear();
  ui.ModalAnswers = {mrOk, mrCancel};
  filter->Execute();
  deliver();
  EXPECT_EQ(offered, (std::vector<std::vector<std::string>>{
                         {"Druh", "Znacka"}, {"1", "201"}, {"4", "204"}, {"2", "999"}}));
  EXPECT_EQ(data->Count(), before + 1) << "Storno in the table adds nothing";
  windows.clear();
  ui.ModalAnswers = {mrCancel};
  filter->Execute();
  deliver();
  EXPECT_EQ(windows, std::vector<std::string>{"Složka s bloky DireD pro filtr"});
  EXPECT_EQ(data->Count(), before + 1);

  // A table that no line matches adds an empty group and leaves the view where it was.
  const double x = projection->GetCenter_X(), y = projection->GetCenter_Y();
  const double scale = graphic()->GetScale();
  rows = {{"9", "9"}};
  ui.ModalAnswers = {mrOk, mrOk};
  filter->Execute();
  deliver();
  ASSERT_EQ(data->Count(), before + 2);
  EXPECT_EQ(As<TEntity>(As<TEntity>(data->At(before + 1))->At(0))->Count(), 0);
  EXPECT_EQ(std::vector<double>(
                {projection->GetCenter_X(), projection->GetCenter_Y(), graphic()->GetScale()}),
            std::vector<double>({x, y, scale}));
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The editor the model builds is the main tool's Editor, through which the
// import script reaches the map window to show what it read.
TEST_F(DefaultEditor, TheEditorTheModelBuildsIsTheMainToolsEditor) {
  expectEditorOpen();
  TTool* editor = FindEditor(tool);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetPropObjectByName(tool, "Editor"), editor);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The map is drawn on white paper, not on the black of a page left as made,
// by the renderer table of the data's elements: without one the window
// draws nothing of the data.
TEST_F(DefaultEditor, TheMapWindowDrawsTheDataOnWhitePaper) {
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  EXPECT_EQ(gw->GetPageColor(), 0xFFFFFF);
  EXPECT_NE(gw->GetInterpretScript(), nullptr);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The device frames of the map window: each entry of the editor's model stands in its bar and
// is made of the class it names, which the program registers, with the window's drawing device
// (the crosses on the map) and its frame shown on the bar.
TEST_F(DefaultEditor, DeviceFramesStandOnTheirBarMadeOfTheirClasses) {
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  struct Entry {
    const char* bar;
    const char* tool;
    const char* cls;
  };
  for (const Entry& entry :
       {Entry{"ZARIZENI", "TABLET", "TTabletManagerFrame"},
        Entry{"ZARIZENI", "GPS", "TGPSManagerFrame"}, Entry{"STAV", "MAPY", "TMapManagerFrame"},
        Entry{"STAV", "KLADY", "TMapSpacesFrame"}}) {
    SCOPED_TRACE(entry.tool);
    EXPECT_NE(GetRegisteredClass(entry.cls), nullptr);
    TExtendedToolGroup* bar = group(entry.bar);
    ASSERT_NE(bar, nullptr);
    auto* frame = As<TNelpaFrame>(bar->GetToolByName(entry.tool));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ClassName(), entry.cls);
    ASSERT_NE(frame->GetSelfModel(), nullptr);
    EXPECT_EQ(frame->GetSelfModel()->GetElementClassName(), entry.cls);
    EXPECT_NE(frame->GetaFrame(), nullptr);
    EXPECT_EQ(frame->GetDevice(), gw->GetDevice());
  }
  // The map manager lists the project's thematic maps.
  TElement* maps = World()->GetObjectModel()->FindElementName("MAPS");
  ASSERT_NE(maps, nullptr);
  auto* manager = As<TMapManagerFrame>(group("STAV")->GetToolByName("MAPY"));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(static_cast<TElement*>(manager->GetMaps()), maps);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The GPS frame of the map window on a receiver (a pseudo-terminal named by the system
// register's list "GPS"): each "+" after a fix gives the active line editor a vertex at the
// receiver's position, through the bar and the window.
TEST_F(DefaultEditor, GpsFrameGivesTheActiveLineEditorTheReceiversPositions) {
  test::TPtyPair pty;
  ASSERT_TRUE(pty.Ok());
  auto* list = new TStringListElement;
  list->SetName("GPS");
  list->AddString("Port=" + pty.Path());
  list->AddString("BaudRate=4800");
  World()->GetSystemRegister()->AddElement(list);
  TGraphicForm* gw = graphic();
  ASSERT_NE(gw, nullptr);
  TExtendedToolGroup* devices = group("ZARIZENI");
  TExtendedToolGroup* editing = group("EDITACE");
  ASSERT_TRUE(devices && editing);
  auto* gps = As<TGPSManagerFrame>(devices->GetToolByName("GPS"));
  auto* editor = As<TPolyElementEditor>(editing->GetToolByName("LINIE"));
  ASSERT_TRUE(gps && editor);
  gw->SetToolToSelect(editor);
  deliver();
  ASSERT_EQ(gw->GetActiveTool(), editor);

  gps->SetRunning(true);
  const std::pair<double, double> fixes[] = {{49.75, 15.5}, {49.7505, 15.501}};
  std::vector<std::pair<double, double>> expected;
  for (auto [latitude, longitude] : fixes) {
    TDoubleCoord jtsk;
    ASSERT_TRUE(Wgs84ToJtsk(latitude, longitude, jtsk));
    expected.emplace_back(-jtsk.X, -jtsk.Y);
    // The receiver repeats its fix every 400 ms until the frame has it (the port makes a
    // cluster of what came once the line is still).
    auto sent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
          if (std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(400)) {
            pty.Write(test::GgaSentence(latitude, longitude));
            sent = std::chrono::steady_clock::now();
          }
          return gps->GetFixed() && std::abs(gps->GetLastRX() + jtsk.X) < 0.05;
        },
        5000));
    gps->SetSendPoint(true);
    deliver();
  }
  gps->SetRunning(false);

  TPolyElement* line = editor->GetPolyElement();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->GetCoordsCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(line->GetX(i), expected[i].first, 0.05) << i;
    EXPECT_NEAR(line->GetY(i), expected[i].second, 0.05) << i;
  }
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

TEST_F(DefaultEditor, EditorMessageClosesAndReopensTheMapWindow) {
  expectEditorOpen();
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  EXPECT_EQ(FindEditor(tool), nullptr);
  EXPECT_FALSE(tool->Options()->FEditorOn);
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  expectEditorOpen();
  ASSERT_NE(group("EDITACE"), nullptr);
  EXPECT_FALSE(group("EDITACE")->NoTools());
  EXPECT_EQ(graphic()->GetMonitors()->GetTools()->Count(), 7);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// A WMS layer and a tile layer added to the project's data are drawn in the map window by the
// renderers of its table: the map server's answer over the window, the tiles over their part.
TEST_F(DefaultEditor, MapWindowDrawsTheWebAndTileLayersOfTheData) {
  expectEditorOpen();
  test::TLoopbackHttpServer server;
  std::filesystem::create_directories(ExpandProgramPath("Store"));
  test::WriteTileFolder(base / "dlazdice", clRed);
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  auto* wms = new Tgis_WMSLayer;
  wms->SetName("WMS_Orto");
  wms->FURL = server.Url("/wms");
  wms->FVersion = "1.1.1";
  wms->FLayers = "orto";
  wms->FPNG = true;
  wms->FMaxWidth = wms->FMaxHeight = 2000;
  data->AddElement(wms);
  auto* tiles = new TGis_NelpaTilesLayer;
  tiles->SetName("TILE_Orto");
  tiles->SetMapDir((base / "dlazdice").string());
  tiles->ReadDefinition();
  data->AddElement(tiles);
  auto* device = As<TBitmapDevice>(graphic()->GetDevice());
  ASSERT_NE(device, nullptr);
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);

  // The first pass asks the server, which is then given the answer of the size asked.
  SetPropObjectByName(graphic(), "ElementForProjection", tiles);
  deliver();
  ASSERT_FALSE(server.Requests().empty());
  const std::string request = server.Requests().back().Target;
  EXPECT_NE(request.find("&srs=EPSG:102067&bbox="), std::string::npos) << request;
  EXPECT_NE(request.find("&width=400&height=300&format=image/png"), std::string::npos) << request;
  TBitmap answer(400, 300);
  answer.Clear(clBlue);
  SaveBitmapAsPng(answer, (base / "answer.png").string());
  server.Route(
      request,
      {200, "OK", {{"Content-Type", "image/png"}}, test::ReadTestFile(base / "answer.png")});
  SetPropObjectByName(graphic(), "ElementForProjection", tiles);
  deliver();

  TBitmap* picture = device->GetBitmap();
  int red = 0, blue = 0;
  for (int y = 0; y < picture->Height(); ++y)
    for (int x = 0; x < picture->Width(); ++x) {
      red += picture->Pixel(x, y) == clRed;
      blue += picture->Pixel(x, y) == clBlue;
    }
  EXPECT_GT(red, 400 * 300 / 4) << "the tiles fill the view's shorter side";
  EXPECT_GT(blue, 400 * 300 / 10) << "the answer beside them";
  EXPECT_EQ(red + blue, 400 * 300);
  EXPECT_EQ(wms->FError, 0);
  EXPECT_EQ(tool->GetText(), "wms Done!!");
}

// --- The forest and cadastre editors of the bars LES and KATASTR ---

// The editor model written beside the program keeps the settings of the forest and cadastre
// editors and their dialogs: the next start builds them as the script did.
TEST_F(DefaultEditor, ForestAndCadastreEditorsKeepTheirSettingsInTheSavedModel) {
  FindEditor(tool)->UpdateModel();
  SaveEditorModelFile();
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  World()->GetSystemRegister()->FreeElement(EditorModel());
  test::WriteTestFile(base / "root" / "KUV" / "Editor.PEX", "CHYBA(\r\n");
  tool->PostMsg(tm_Editor, tool, nullptr, false);
  deliver();
  expectEditorOpen();
  auto tool = [this](const char* bar, const char* name) {
    TExtendedToolGroup* found = group(bar);
    return found ? found->GetToolByName(name) : nullptr;
  };
  auto dialog = [](TTool* editor) {
    return editor ? As<TElement>(GetPropObjectByName(editor, "Dialog")) : nullptr;
  };
  struct Case {
    const char* bar;
    const char* tool;
    const char* element; // "" the editor, "D" its dialog
    const char* property;
    const char* value;
  } cases[] = {{"LES", "SKUPINY", "", "KillGeometryOnly", "True"},
               {"LES", "SKUPINY", "D", "DET", "True"},
               {"LES", "SKUPINY", "D", "OldObjectText", "Plocha porostní skupiny"},
               {"LES", "SLUCKY", "", "Slucka", "1032"},
               {"LES", "SLUCKY", "", "DruhyList", "1"},
               {"LES", "OPRAVA", "", "RepairOnly", "True"},
               {"LES", "PULSLUCKY", "", "Group", "2"},
               {"LES", "SRAFY", "", "DefSluSymbol", "7"},
               {"LES", "SRAFY", "D", "SRFOnly", "True"},
               {"LES", "SRAFY", "D", "BordToSluAllow", "True"},
               {"KATASTR", "PARCELY", "D", "PAR", "True"},
               {"KATASTR", "SKUPINY", "D", "PAR", "False"},
               {"KATASTR", "KATASTRY", "D", "NewObjectText", "Nová plocha katastrálního území"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.property);
    TTool* editor = tool(c.bar, c.tool);
    TElement* element = *c.element ? dialog(editor) : editor;
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetPropertyStringByName(c.property), c.value);
  }
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The editors of the bars LES and KATASTR on the imported village and forest plan: each takes its
// layers from the imported files, is chosen in the map window, driven by the mouse as the window
// posts it and answered in its dialog.
class DefaultMapEditors : public DefaultEditorOnEmptyData {
protected:
  void SetUp() override {
    DefaultEditorOnEmptyData::SetUp();
    importVillageAndForestPlan();
    auto* device = As<TBitmapDevice>(graphic()->GetDevice());
    ASSERT_NE(device, nullptr);
    device->GetBitmap()->SetSize(400, 300);
    device->SetupPage(nullptr);
    ui.Shown.clear();
  }

  TEntity* dataGroup(const char* name) {
    auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
    return data ? As<TEntity>(data->FindElementName(name)) : nullptr;
  }
  // A layer of the forest plan's group of layers.
  TEntity* planLayer(const char* name) {
    TEntity* plan = dataGroup("lesni_plan_xml");
    auto* layers = plan ? As<TEntity>(plan->FindElementName("Vrstvy")) : nullptr;
    return layers ? As<TEntity>(layers->FindElementName(name)) : nullptr;
  }
  // A new empty layer of the plan's layers, as a plan holding such symbols gets it at import; the
  // editors find it when their layers are looked up again.
  TEntity* addPlanLayer(TEntity* layer, const char* name) {
    layer->SetName(name);
    As<TEntity>(dataGroup("lesni_plan_xml")->FindElementName("Vrstvy"))->AddElement(layer);
    tool->SetExecuteScript("KUV\\Editor\\Vrstvy.pex");
    deliver();
    return layer;
  }
  // The map window's picture, pixel by pixel.
  std::vector<TColor> picture() {
    TBitmap* bitmap = As<TBitmapDevice>(graphic()->GetDevice())->GetBitmap();
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) pixels.push_back(bitmap->Pixel(x, y));
    return pixels;
  }
  // The whole map drawn again, as "Celá mapa" and F5 have it drawn.
  void redrawWhole() {
    graphic()->PostMsg(tm_Review, graphic(), nullptr, false);
    deliver();
  }
  static int changedPixels(const std::vector<TColor>& a, const std::vector<TColor>& b) {
    int changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i];
    return changed;
  }
  // The pixels that changed from before to after lie along the polyline through the points
  // (within a few pixels; strays elsewhere at most), and the polyline shows: most of its pixels
  // changed.
  void expectOnlyAlong(const std::vector<TColor>& before, const std::vector<TColor>& after,
                       const std::vector<TPoint>& points, int strays = 0) {
    constexpr int kWidth = 400, kHeight = 300;
    ASSERT_EQ(before.size(), size_t{kWidth * kHeight});
    auto distance = [&](int x, int y) {
      double nearest = 1e9;
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double ax = points[i].X, ay = points[i].Y, bx = points[i + 1].X, by = points[i + 1].Y;
        const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        const double t =
            length2 > 0
                ? std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2, 0.0, 1.0)
                : 0.0;
        nearest = std::min(nearest, std::hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)));
      }
      return nearest;
    };
    int changed = 0, away = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (before[size_t(y) * kWidth + x] != after[size_t(y) * kWidth + x]) {
          ++changed;
          away += distance(x, y) > 4;
        }
    EXPECT_LT(changed, kWidth * kHeight * 3 / 100) << "a line changes under 3 % of the map";
    EXPECT_LE(away, strays) << "pixels changed away from the line";
    int samples = 0, shown = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
      for (int step = 1; step < 20; ++step) {
        const int x = points[i].X + (points[i + 1].X - points[i].X) * step / 20;
        const int y = points[i].Y + (points[i + 1].Y - points[i].Y) * step / 20;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            near = near || before[size_t(y + dy) * kWidth + x + dx] !=
                               after[size_t(y + dy) * kWidth + x + dx];
        ++samples;
        shown += near;
      }
    EXPECT_GT(shown, samples * 9 / 10) << "the line shows along its length";
  }
  TTool* barTool(const char* bar, const char* name) {
    TExtendedToolGroup* found = group(bar);
    return found ? found->GetToolByName(name) : nullptr;
  }
  template <class D> static D* dialogOf(TTool* editor) {
    return dynamic_cast<D*>(GetPropObjectByName(editor, "Dialog"));
  }
  // The view shows the element's extent.
  void view(TElement* element) {
    SetPropObjectByName(graphic(), "ElementForProjection", element);
    deliver();
  }
  TPoint pixel(double x, double y) {
    return graphic()->GetDevice()->GetProjection()->GetPagePoint(x, y);
  }
  TDoubleCoord modelAt(TPoint p) {
    return graphic()->GetDevice()->GetProjection()->GetModelPoint(p.X, p.Y);
  }
  void choose(TTool* editor) {
    graphic()->SetToolToSelect(editor);
    deliver();
  }
  void mouse(int32_t message, TPoint at, uint32_t shift = 0) {
    graphic()->PostMouseEvent(message, graphic(), mbLeft, shift, at.X, at.Y, true);
    deliver();
  }
  void click(TPoint at, uint32_t shift = 0) {
    mouse(tm_MouseMove, at, shift);
    mouse(tm_MouseDown, at, shift);
    mouse(tm_MouseUp, at, shift);
  }
  // The pixel of the page deepest inside the feature's geometry (the most pixels of a 21 × 21
  // square around it inside).
  TPoint inside(TGeometryElement* feature) {
    TPoint best{-1, -1};
    int most = -1;
    for (int y = 10; y < 290; y += 5)
      for (int x = 10; x < 390; x += 5) {
        int count = 0;
        for (int dy = -10; dy <= 10; dy += 5)
          for (int dx = -10; dx <= 10; dx += 5) {
            const TDoubleCoord at = modelAt({x + dx, y + dy});
            count += feature->PointIsInside(at.X, at.Y);
          }
        if (count > most) {
          most = count;
          best = {x, y};
        }
      }
    return best;
  }
  // The one feature of the layer whose geometry holds the pixel; nil when none or more do.
  TGeometryElement* onlyIn(TEntity* layer, TPoint at) {
    const TDoubleCoord point = modelAt(at);
    TGeometryElement* found = nullptr;
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* feature = As<TGeometryElement>(layer->At(i));
          feature && !feature->GetNoGeometry() && feature->PointIsInside(point.X, point.Y)) {
        if (found) return nullptr;
        found = feature;
      }
    return found;
  }
  // The first feature of the layer whose geometry is one area, shown in the view, and the pixel
  // deepest inside it, which no other feature of the layer holds.
  TGeometryElement* featureOfOneArea(TEntity* layer, TPoint& at) {
    for (int i = 0; i < layer->Count(); ++i) {
      auto* candidate = As<TGeometryElement>(layer->At(i));
      if (!candidate || !As<TAreaElement>(candidate->GetGeometry())) continue;
      view(candidate);
      at = inside(candidate);
      if (onlyIn(layer, at) == candidate) return candidate;
    }
    return nullptr;
  }
  // The middle of the longest segment of the line's geometry.
  static TDoubleCoord middleOfLongestSegment(TGeometryElement* line) {
    auto* poly = As<TPolyElement>(line->GetGeometry());
    TDoubleCoord middle{};
    double longest = -1;
    for (int i = 0; poly && i + 1 < poly->GetCoordsCount(); ++i) {
      const double length =
          std::hypot(poly->GetX(i + 1) - poly->GetX(i), poly->GetY(i + 1) - poly->GetY(i));
      if (length > longest) {
        longest = length;
        middle = {(poly->GetX(i) + poly->GetX(i + 1)) / 2, (poly->GetY(i) + poly->GetY(i + 1)) / 2};
      }
    }
    return middle;
  }
  // The layer's longest line.
  static TGeometryElement* longestLine(TEntity* layer) {
    TGeometryElement* found = nullptr;
    double longest = -1;
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* line = As<TGeometryElement>(layer->At(i)))
        if (auto* poly = As<TPolyElement>(line->GetGeometry());
            poly && poly->GetLength() > longest) {
          longest = poly->GetLength();
          found = line;
        }
    return found;
  }
  // The path of the tool's property leads to the layer.
  void expectLayer(TTool* editor, const char* property, TEntity* layer) {
    ASSERT_NE(editor, nullptr);
    const std::string path = editor->GetPropertyStringByName(property);
    EXPECT_EQ(GetElementByPath(path), layer) << editor->GetName() << "." << property << " " << path;
  }
};

// The forest bar's editors take the plan's layers: stand-group borders and areas, the lines
// carrying merge marks; the plan holds no half-mark points and no hatched areas, so the half-mark
// editor and the hatched-area editor have no layer of them and a click there changes nothing.
TEST_F(DefaultMapEditors, ForestEditorsTakeTheLayersOfTheImportedPlan) {
  TEntity* lines = planLayer("LIN_DET");
  TEntity* areas = planLayer("ARE_DET");
  TEntity* marked = planLayer("LIN_SLU");
  ASSERT_TRUE(lines && areas && marked);
  struct Case {
    const char* tool;
    const char* cls;
    const char* dialog;
  } cases[] = {{"SKUPINY", "TPolyLineAreaEditorNoFrame", "TLHCPDialog"},
               {"SLUCKY", "TSluckovani", "TSluckovaniDialog"},
               {"OPRAVA", "TSluckovani", "TSluckovaniDialog"},
               {"PULSLUCKY", "TPulslucky", ""},
               {"SRAFY", "TEditorSRFPloch", "TTezPDialog"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    TTool* editor = barTool("LES", c.tool);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ClassName(), c.cls);
    auto* dialog = As<TElement>(GetPropObjectByName(editor, "Dialog"));
    EXPECT_EQ(dialog ? dialog->ClassName() : std::string(), c.dialog);
  }
  expectLayer(barTool("LES", "SKUPINY"), "LinesLevel", lines);
  expectLayer(barTool("LES", "SKUPINY"), "OldAreasLevel", areas);
  for (const char* name : {"SLUCKY", "OPRAVA"}) {
    expectLayer(barTool("LES", name), "DetLevel", lines);
    expectLayer(barTool("LES", name), "SLULevel", marked);
  }
  expectLayer(barTool("LES", "PULSLUCKY"), "DetLevel", lines);
  expectLayer(barTool("LES", "SRAFY"), "FrameLevelName", areas);
  expectLayer(barTool("LES", "SRAFY"), "SluLevelName", marked);
  EXPECT_EQ(barTool("LES", "PULSLUCKY")->GetPropertyStringByName("SLULevel"), "");
  EXPECT_EQ(barTool("LES", "SRAFY")->GetPropertyStringByName("TargetLevelName"), "");
  EXPECT_EQ(As<TSluckovani>(barTool("LES", "OPRAVA"))->GetRepairOnly(), true);

  // Without their layers the two editors take a click in a stand group and change nothing.
  auto* stand = As<TGeometryElement>(areas->At(0));
  view(stand);
  const TPoint at = inside(stand);
  for (const char* name : {"PULSLUCKY", "SRAFY"}) {
    SCOPED_TRACE(name);
    choose(barTool("LES", name));
    EXPECT_EQ(graphic()->GetActiveTool(), barTool("LES", name));
    const int before = areas->Count() + marked->Count() + lines->Count();
    click(at);
    EXPECT_EQ(ui.ModalShows, 0);
    EXPECT_EQ(areas->Count() + marked->Count() + lines->Count(), before);
  }
  EXPECT_EQ(As<TEditorSRFPloch>(barTool("LES", "SRAFY"))->GetArea(), nullptr);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The stand-group editor: a click in a stand group opens the stand dialog on it and OK writes the
// age class into it; "Zrušit plochu" takes its area and keeps the stand group; a click there
// again builds the area from the borders, and the dialog given the stand group's units and name
// gives it back its area.
// The stand dialog's "..." runs the root's user script: the group 3a gets age class 3, the
// colour of class 3 from the dialog's list, hatch 1, and the label under "..." says the class.
TEST_F(DefaultMapEditors, StandDialogsUserButtonRunsTheRootsScript) {
  TTool* editor = barTool("LES", "SKUPINY");
  ASSERT_NE(editor, nullptr);
  auto* dialog = dialogOf<TLHCPDialog>(editor);
  ASSERT_NE(dialog, nullptr);
  dialog->SetColorList("10,11,12,13,14");
  TLHCPDIalog_Form* form = dialog->GetForm();
  ASSERT_NE(form, nullptr);
  form->ed_Skupina->SetText("3a");
  deliver();
  form->l_UserClick();
  deliver();
  EXPECT_EQ(form->l_User->GetCaption(), "st. 3");
  EXPECT_EQ(dialog->GetEdVs(), 3);
  ASSERT_NE(dialog->GetARE(), nullptr);
  EXPECT_EQ(dialog->GetARE()->GetPropertyStringByName("Barva"), "13");
  EXPECT_EQ(dialog->GetARE()->GetPropertyStringByName("Znacka"), "1");
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

TEST_F(DefaultMapEditors, StandGroupEditorOpensTheStandDialogAndGivesTheAreaToItsUnit) {
  TEntity* areas = planLayer("ARE_DET");
  ASSERT_NE(areas, nullptr);
  TTool* editor = barTool("LES", "SKUPINY");
  auto* dialog = dialogOf<TLHCPDialog>(editor);
  ASSERT_TRUE(editor && dialog);
  // A stand group of one area, and a pixel inside it and in no other stand group.
  TPoint at{};
  auto* stand = As<Tgis_PorostniSkupina>(featureOfOneArea(areas, at));
  ASSERT_NE(stand, nullptr);
  TElementRef<Tgis_PorostniSkupina> watch = stand;
  const double area = std::abs(As<TAreaElement>(stand->GetGeometry())->GetRealArea());
  ASSERT_GT(area, 0);
  choose(editor);
  ASSERT_EQ(graphic()->GetActiveTool(), editor);

  std::vector<std::string> captions, shownGroups;
  std::function<void(TLHCPDIalog_Form*)> fill;
  ui.OnShowModal = [&](TGuiForm* window) {
    captions.push_back(window->GetCaption());
    TLHCPDIalog_Form* form = dialog->GetForm();
    shownGroups.push_back(form->ed_Skupina->GetText());
    if (fill) fill(form);
  };
  const int age = stand->FVEK_ST == 7 ? 8 : 7;
  fill = [&](TLHCPDIalog_Form* form) { form->ed_VS->SetValue(age); };
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Plocha porostní skupiny"});
  EXPECT_EQ(shownGroups, std::vector<std::string>{stand->GetSkupina()});
  ASSERT_EQ(watch.Get(), stand);
  EXPECT_EQ(dialog->GetOutput(), stand);
  EXPECT_EQ(stand->FVEK_ST, age);
  EXPECT_EQ(areas->IndexOf(stand) >= 0, true);

  // "Zrušit plochu": the area goes, the stand group stays in the layer and the model.
  fill = nullptr;
  ui.ModalAnswers = {3};
  click(at);
  ASSERT_EQ(watch.Get(), stand);
  EXPECT_TRUE(stand->GetNoGeometry());
  EXPECT_GE(areas->IndexOf(stand), 0);

  // The area built from the borders goes back to the stand group named in the dialog.
  const std::vector<std::string> units = {
      stand->Get_LHC()->GetName(),      stand->Get_LS()->GetName(),
      stand->Get_Oddeleni()->GetName(), stand->Get_Dilec()->GetName(),
      stand->Get_Porost()->GetName(),   stand->GetSkupina()};
  fill = [&](TLHCPDIalog_Form* form) {
    TGuiItemComboBox* combos[] = {form->ed_LHC,   form->ed_LS,     form->ed_Oddeleni,
                                  form->ed_Dilec, form->ed_Porost, form->ed_Skupina};
    for (int i = 0; i < 6; ++i) combos[i]->SetText(units[i]);
  };
  captions.clear();
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Nová plocha porostní skupiny"});
  ASSERT_EQ(watch.Get(), stand);
  auto* back = As<TAreaElement>(stand->GetGeometry());
  ASSERT_NE(back, nullptr) << (stand->GetGeometry() ? stand->GetGeometry()->ClassName() : "none");
  EXPECT_NEAR(std::abs(back->GetRealArea()), area, area * 1e-6);
  EXPECT_EQ(stand->FVEK_ST, age);
  EXPECT_GE(areas->IndexOf(stand), 0);
  ui.OnShowModal = nullptr;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The merge-mark editor on the plan: a click beside a stand-group border opens its dialog and OK
// moves the border to the lines carrying merge marks, with the mark at the foot of the click; the
// repair editor's Storno leaves the mark as it was, and OK with "Zobrazit slučku" unticked takes
// the mark away; the merge-mark editor's click moves the line back.
TEST_F(DefaultMapEditors, MergeMarkEditorsPutAMarkOnAStandGroupBorderAndTakeItAway) {
  TEntity* lines = planLayer("LIN_DET");
  TEntity* marked = planLayer("LIN_SLU");
  ASSERT_TRUE(lines && marked);
  auto* editor = As<TSluckovani>(barTool("LES", "SLUCKY"));
  auto* repair = As<TSluckovani>(barTool("LES", "OPRAVA"));
  ASSERT_TRUE(editor && repair);
  auto* border = As<TDiredLineElement>(longestLine(lines));
  ASSERT_NE(border, nullptr);
  view(border);
  const TDoubleCoord middle = middleOfLongestSegment(border);
  TPoint at = pixel(middle.X, middle.Y);
  at.Y += 2;
  choose(editor);
  mouse(tm_MouseMove, at);
  EXPECT_EQ(editor->GetCursorIndex(), 1) << "DET_SLU";
  std::vector<std::string> captions;
  std::function<void(TSluckovaniDialog_Form*)> fill;
  TSluckovaniDialog* shown = nullptr;
  ui.OnShowModal = [&](TGuiForm* window) {
    captions.push_back(window->GetCaption());
    if (fill && shown) fill(shown->GetForm());
  };
  shown = dialogOf<TSluckovaniDialog>(editor);
  ui.ModalAnswers = {mrOk};
  tool->SetProjectChanged(false);
  click(at);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_LT(lines->IndexOf(border), 0);
  EXPECT_GE(marked->IndexOf(border), 0);
  EXPECT_EQ(border->FSymbol, 1032);
  auto* poly = As<TPolyElement>(border->GetGeometry());
  const double tolerance = graphic()->GetDevice()->GetProjection()->GetModelLength(3);
  EXPECT_NEAR(poly->GetAbsRefX(), middle.X, tolerance);
  EXPECT_NEAR(poly->GetAbsRefY(), middle.Y, tolerance);
  EXPECT_TRUE(tool->GetProjectChanged());
  const double x = poly->GetAbsRefX(), y = poly->GetAbsRefY(), angle = poly->GetAngle();

  // The repair editor: the dialog shows the mark; Storno keeps it, unticked and OK takes it away.
  shown = dialogOf<TSluckovaniDialog>(repair);
  ASSERT_NE(shown, nullptr);
  choose(repair);
  mouse(tm_MouseMove, at);
  EXPECT_EQ(repair->GetCursorIndex(), 5) << "SLUREPAIR";
  bool ticked = false;
  fill = [&](TSluckovaniDialog_Form* form) { ticked = GetChecked(*form->cb_Slucka); };
  ui.ModalAnswers = {mrCancel};
  tool->SetProjectChanged(false);
  click(at);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(border->FSymbol, 1032);
  EXPECT_EQ(std::vector<double>({poly->GetAbsRefX(), poly->GetAbsRefY(), poly->GetAngle()}),
            std::vector<double>({x, y, angle}));
  EXPECT_GE(marked->IndexOf(border), 0);
  EXPECT_FALSE(tool->GetProjectChanged());
  fill = [&](TSluckovaniDialog_Form* form) {
    SetChecked(*form->cb_Slucka, false);
    form->cb_SluckaClick();
  };
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(border->FSymbol, 0);
  EXPECT_GE(marked->IndexOf(border), 0);
  EXPECT_TRUE(tool->GetProjectChanged());

  // The merge-mark editor takes the line back to the stand-group borders without a dialog.
  choose(editor);
  mouse(tm_MouseMove, at);
  EXPECT_EQ(editor->GetCursorIndex(), 2) << "SLU_DET";
  const int shows = ui.ModalShows;
  click(at);
  EXPECT_EQ(ui.ModalShows, shows);
  EXPECT_GE(lines->IndexOf(border), 0);
  EXPECT_LT(marked->IndexOf(border), 0);
  EXPECT_EQ(captions.size(), 3u);
  ui.OnShowModal = nullptr;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The half-mark editor on a plan with a layer of half-mark points: a click on a stand-group
// border, a move away from the borders and a click further along the border store a pair facing
// each other, the first with accuracy 10, with the editor's mark and kind; a click on a point of
// the pair and "Ano" delete both.
TEST_F(DefaultMapEditors, HalfMarkEditorPairsPointsOnTheBordersOfThePlanAndDeletesThePair) {
  TEntity* lines = planLayer("LIN_DET");
  ASSERT_NE(lines, nullptr);
  TEntity* points = addPlanLayer(new TPointCollection, "PNT_SLU");
  auto* editor = As<TPulslucky>(barTool("LES", "PULSLUCKY"));
  ASSERT_NE(editor, nullptr);
  expectLayer(editor, "SLULevel", points);
  auto* border = As<TGeometryElement>(longestLine(lines));
  view(border);
  // The longest segment's pixels a quarter and three quarters along, and a pixel away from it.
  auto* poly = As<TPolyElement>(border->GetGeometry());
  int longest = 0;
  for (int i = 1; i + 1 < poly->GetCoordsCount(); ++i)
    if (std::hypot(poly->GetX(i + 1) - poly->GetX(i), poly->GetY(i + 1) - poly->GetY(i)) >
        std::hypot(poly->GetX(longest + 1) - poly->GetX(longest),
                   poly->GetY(longest + 1) - poly->GetY(longest)))
      longest = i;
  const TPoint a = pixel(poly->GetX(longest), poly->GetY(longest));
  const TPoint b = pixel(poly->GetX(longest + 1), poly->GetY(longest + 1));
  const TPoint first{a.X + (b.X - a.X) / 4, a.Y + (b.Y - a.Y) / 4};
  const TPoint second{a.X + (b.X - a.X) * 3 / 4, a.Y + (b.Y - a.Y) * 3 / 4};
  const double length = std::hypot(b.X - a.X, b.Y - a.Y);
  ASSERT_GT(length, 100);
  const TPoint away{(a.X + b.X) / 2 + static_cast<int>(40 * (a.Y - b.Y) / length),
                    (a.Y + b.Y) / 2 + static_cast<int>(40 * (b.X - a.X) / length)};
  choose(editor);
  mouse(tm_MouseMove, first);
  EXPECT_EQ(editor->GetCursorIndex(), 3) << "PULSLUNEW";
  click(first);
  mouse(tm_MouseMove, away);
  EXPECT_EQ(editor->GetSluckovaniStatus(), ssSecond);
  mouse(tm_MouseMove, second);
  tool->SetProjectChanged(false);
  click(second);
  ASSERT_EQ(points->Count(), 2);
  auto* p1 = As<TDiredPointElement>(points->At(0));
  auto* p2 = As<TDiredPointElement>(points->At(1));
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(std::vector<int>({p1->FPresnost, p2->FPresnost}), std::vector<int>({10, 11}));
  EXPECT_EQ(std::vector<int>({p1->FZnacka, p1->FDruh, p2->FZnacka, p2->FDruh}),
            std::vector<int>({1032, 2, 1032, 2}));
  EXPECT_NEAR(std::remainder(p1->GetGeometry()->GetAngle() - p2->GetGeometry()->GetAngle(),
                             2 * std::numbers::pi),
              std::numbers::pi, 1e-9);
  // Both on the border.
  for (TDiredPointElement* p : {p1, p2})
    EXPECT_TRUE(border->IsHitByXY(p->GetGeometry()->GetX(), p->GetGeometry()->GetY(), 1e-6));
  EXPECT_TRUE(tool->GetProjectChanged());

  // The pair joins the editor's tree at the next choice; a click on its first point deletes it.
  choose(barTool("LES", "SLUCKY"));
  choose(editor);
  const TPoint on = pixel(p1->GetGeometry()->GetX(), p1->GetGeometry()->GetY());
  mouse(tm_MouseMove, on);
  EXPECT_EQ(editor->GetCursorIndex(), 1) << "PULSLU1";
  ui.ConfirmAnswers.push_back(crAno);
  click(on);
  ASSERT_FALSE(ui.Shown.empty());
  EXPECT_EQ(ui.Shown.back().text, "Byly nalezeny oba body - Opravdu je chcete zrušit?");
  EXPECT_EQ(points->Count(), 0);
  ui.Shown.clear();
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// "Výběr linií", "Výběr ploch" and "Výběr bodů" on the imported plan and village: a click on a
// feature selects it into the selection layer, highlighted on the map; "Smazat …" of its kind and
// a click on it take it out of its layer, asking nothing, and the map redrawn there no longer
// shows it; the project is marked changed.
TEST_F(DefaultMapEditors, SelectionHighlightsAndDeletionRemovesLinesAreasAndPoints) {
  struct Case {
    const char* select;
    const char* kill;
  } cases[] = {{"LINIE", "SMAZAT_LINII"}, {"PLOCHY", "SMAZAT"}, {"BODY", "SMAZAT_BOD"}};
  auto* selection = As<TEntity>(World()->GetObjectModel()->FindElementName("VYBER"));
  ASSERT_NE(selection, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    TTool* selector = barTool("VYBER", c.select);
    ASSERT_NE(selector, nullptr);
    auto* layer = As<TEntity>(GetElementByPath(selector->GetPropertyStringByName("LevelName")));
    ASSERT_NE(layer, nullptr) << selector->GetPropertyStringByName("LevelName");
    TGeometryElement* feature = nullptr;
    TPoint at{};
    if (std::string(c.select) == "PLOCHY") {
      feature = featureOfOneArea(layer, at);
    } else if (std::string(c.select) == "LINIE") {
      feature = longestLine(layer);
      ASSERT_NE(feature, nullptr);
      view(feature);
      const TDoubleCoord middle = middleOfLongestSegment(feature);
      at = pixel(middle.X, middle.Y);
    } else {
      // The village's point layer is empty: a boundary point as the point editor makes one.
      auto* point = new TDiredPointElement;
      auto* geometry = new TPointElement;
      view(planLayer("ARE_DET"));
      const TDoubleCoord place = modelAt({200, 150});
      geometry->SetMinX(place.X);
      geometry->SetMinY(place.Y);
      point->SetGeometry(geometry);
      point->FBarva = 13;
      point->FZnacka = 1022;
      As<TRectEntity>(layer)->AddAndUpdateRect(point);
      feature = point;
      at = pixel(place.X, place.Y);
      redrawWhole();
    }
    ASSERT_NE(feature, nullptr);
    const std::vector<TColor> before = picture();
    choose(selector);
    click(at);
    EXPECT_GE(selection->IndexOf(feature), 0);
    EXPECT_GT(changedPixels(before, picture()), 0) << "the selection is highlighted";
    EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
    tool->SetProjectChanged(false);
    choose(barTool("VYBER", c.kill));
    click(at);
    EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
    EXPECT_LT(layer->IndexOf(feature), 0);
    EXPECT_LT(selection->IndexOf(feature), 0);
    EXPECT_TRUE(tool->GetProjectChanged());
    const std::vector<TColor> deleted = picture();
    redrawWhole();
    EXPECT_LT(changedPixels(deleted, picture()), 400 * 300 / 1000) << "the map shows the deletion";
  }
}

// "Bod" with Shift on the imported village: a point of the catalogue's first point kind goes into
// the point layer without its dialog, shows where it was put and stays after a whole redraw.
TEST_F(DefaultMapEditors, ANewPointShowsWhereItIsPut) {
  TTool* editor = barTool("EDITACE", "BOD");
  ASSERT_NE(editor, nullptr);
  auto* layer = As<TEntity>(GetElementByPath(editor->GetPropertyStringByName("LevelName")));
  ASSERT_NE(layer, nullptr);
  view(planLayer("ARE_DET"));
  const std::vector<TColor> before = picture();
  const int count = layer->Count();
  choose(editor);
  const TPoint at{200, 150};
  click(at, kGuiShift);
  ASSERT_EQ(layer->Count(), count + 1) << ::testing::PrintToString(ui.Texts());
  auto* made = As<TDiredPointElement>(layer->At(layer->Count() - 1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FDruh, 101);
  EXPECT_EQ(made->FBarva, 13);
  const std::vector<TColor> placed = picture();
  redrawWhole();
  const std::vector<TColor> whole = picture();
  EXPECT_LT(changedPixels(placed, whole), 400 * 300 / 1000);
  int near = 0, away = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (before[size_t(y) * 400 + x] != whole[size_t(y) * 400 + x])
        (std::abs(x - at.X) <= 20 && std::abs(y - at.Y) <= 20 ? near : away)++;
  EXPECT_GT(near, 0)
      << "the point's symbol shows (small: the symbols keep their size at the virtual scale)";
  EXPECT_EQ(away, 0);
}

// "Nová linie" on the imported plan: four clicks and Ctrl+Return store a line in the stand-group
// borders, which the map shows at once and keeps after a whole redraw; nothing else of the map
// changes, neither while the line is drawn nor after it is stored.
TEST_F(DefaultMapEditors, ANewLineShowsWhereItIsStoredAndTheMapStaysWhole) {
  TEntity* lines = planLayer("LIN_DET");
  ASSERT_NE(lines, nullptr);
  view(planLayer("ARE_DET"));
  const std::vector<TColor> before = picture();
  const int count = lines->Count();
  choose(barTool("EDITACE", "LINIE"));
  const std::vector<TPoint> clicks = {{80, 150}, {160, 110}, {240, 170}, {320, 130}};
  for (TPoint at : clicks) click(at);
  graphic()->PostKeyEvent(tm_Keydown, graphic(), 13, kGuiCtrl);
  deliver();
  ASSERT_EQ(lines->Count(), count + 1);
  // The new line is of the catalogue's first line kind, whose colour and symbol draw it.
  auto* made = As<TDiredLineElement>(lines->At(lines->Count() - 1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FDruh, 1);
  EXPECT_EQ(made->FBarva, 13);
  EXPECT_EQ(made->FZnacka, 1007);
  // The store redraws the line's extent only: symbols and labels of features outside it that
  // reach into it may differ by a few pixels from a whole redraw.
  const std::vector<TColor> stored = picture();
  redrawWhole();
  const std::vector<TColor> whole = picture();
  EXPECT_LT(changedPixels(stored, whole), 400 * 300 / 1000);
  expectOnlyAlong(before, stored, clicks, 20);
  expectOnlyAlong(before, whole, clicks);
}

// The hatched-area editor on a plan with a hatched-area layer: a click in a stand group builds the
// area from its borders, and the dialog, which asks for the hatch alone under the stand group's
// heading, stores it in the layer as a hatched area with that hatch; a click on it and
// "Zrušit plochu" delete it, the stand group and its borders as they were.
TEST_F(DefaultMapEditors, HatchedAreaEditorStoresAnAreaOfAStandGroupAndDeletesIt) {
  TEntity* areas = planLayer("ARE_DET");
  TEntity* lines = planLayer("LIN_DET");
  ASSERT_TRUE(areas && lines);
  TEntity* hatched = addPlanLayer(new TAreaCollection, "ARE_SRF");
  auto* editor = As<TEditorSRFPloch>(barTool("LES", "SRAFY"));
  auto* dialog = dialogOf<TTezPDialog>(editor);
  ASSERT_TRUE(editor && dialog);
  expectLayer(editor, "TargetLevelName", hatched);
  TPoint at{};
  TGeometryElement* stand = featureOfOneArea(areas, at);
  ASSERT_NE(stand, nullptr);
  const double area = std::abs(As<TAreaElement>(stand->GetGeometry())->GetRealArea());
  const int borders = lines->Count();
  choose(editor);
  std::vector<std::string> captions, headings;
  std::vector<bool> methodShown;
  ui.OnShowModal = [&](TGuiForm* window) {
    captions.push_back(window->GetCaption());
    TTezPDialog_Form* form = dialog->GetForm();
    headings.push_back(form->l_Skupina->GetCaption());
    methodShown.push_back(form->ed_Zpusob->GetVisible());
    form->ed_Srafa->SetCaption("5");
  };
  ui.ModalAnswers = {mrOk};
  tool->SetProjectChanged(false);
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Nová plocha"});
  ASSERT_EQ(headings.size(), 1u);
  EXPECT_NE(headings[0].find(" " + stand->GetName()), std::string::npos) << headings[0];
  EXPECT_EQ(methodShown, std::vector<bool>{false});
  ASSERT_EQ(hatched->Count(), 1);
  auto* stored = As<TSRFPlocha>(hatched->At(0));
  ASSERT_NE(stored, nullptr) << hatched->At(0)->ClassName();
  EXPECT_EQ(stored->GetPropertyStringByName("ZNACKA"), "5");
  auto* shape = As<TAreaElement>(stored->GetGeometry());
  ASSERT_NE(shape, nullptr);
  EXPECT_NEAR(std::abs(shape->GetRealArea()), area, area * 1e-6);
  EXPECT_TRUE(tool->GetProjectChanged());

  ui.ModalAnswers = {3};
  click(at);
  EXPECT_EQ(captions.back(), "Stará plocha");
  EXPECT_EQ(hatched->Count(), 0);
  EXPECT_EQ(lines->Count(), borders);
  EXPECT_NEAR(std::abs(As<TAreaElement>(stand->GetGeometry())->GetRealArea()), area, 1e-9);
  ui.OnShowModal = nullptr;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The cadastre bar's editors on the imported village: a click on a parcel opens the parcel dialog
// on its part, and OK writes the owner chosen from the village's owners and the register number;
// the cadastral-area editor gives an area built from the parcel borders to the cadastral area whose
// code the dialog is given, and a click there opens the dialog on that area; after "Skupiny
// parcel" the parcel-group editor takes the groups' layers and writes the group's category.
TEST_F(DefaultMapEditors, CadastreEditorsWriteTheParcelGroupAndCadastralAreaOfTheImportedVillage) {
  TEntity* village = dataGroup("village_vfk");
  ASSERT_NE(village, nullptr);
  auto* parts = As<TEntity>(village->FindElementName("ARE_PAR"));
  auto* borders = As<TEntity>(village->FindElementName("LIN_PAR"));
  auto* model = As<Tgis_ParcelModel>(village->FindElementName("Model"));
  auto* owners = As<Tgis_Majitele>(village->FindElementName("Majitele"));
  ASSERT_TRUE(parts && borders && model && owners);
  ASSERT_GT(owners->Count(), 0);
  TTool* parcels = barTool("KATASTR", "PARCELY");
  TTool* areasEditor = barTool("KATASTR", "KATASTRY");
  TTool* groups = barTool("KATASTR", "SKUPINY");
  ASSERT_TRUE(parcels && areasEditor && groups);
  expectLayer(parcels, "LinesLevel", borders);
  expectLayer(parcels, "OldAreasLevel", parts);
  expectLayer(areasEditor, "LinesLevel", borders);
  expectLayer(areasEditor, "OldAreasLevel", model);
  EXPECT_EQ(groups->GetPropertyStringByName("OldAreasLevel"), "");
  auto* parcelDialog = dialogOf<TKatastrPDialog>(parcels);
  auto* areaDialog = dialogOf<TKUPDialog>(areasEditor);
  auto* groupDialog = dialogOf<TKatastrPDialog>(groups);
  ASSERT_TRUE(parcelDialog && areaDialog && groupDialog);
  EXPECT_TRUE(parcelDialog->FPAR);
  EXPECT_FALSE(groupDialog->FPAR);

  // A parcel's part: its owner and register number.
  TPoint at{};
  auto* part = As<Tgis_ParcelaCast>(featureOfOneArea(parts, at));
  ASSERT_NE(part, nullptr);
  const std::string owner = owners->At(owners->Count() - 1)->GetPropertyStringByName("Cislo");
  ASSERT_FALSE(owner.empty());
  std::vector<std::string> captions, numbers;
  std::function<void(TParcelDialogForm*)> fill;
  TParcelDialogForm* form = nullptr;
  ui.OnShowModal = [&](TGuiForm* window) {
    captions.push_back(window->GetCaption());
    if (fill && form) fill(form);
  };
  form = parcelDialog->Form();
  fill = [&](TParcelDialogForm* f) {
    numbers.push_back(f->Text("ed_Cislo"));
    f->SetText("ed_Vlastnik", owner);
    f->SetText("ed_LV", "77");
    // The window shows what was typed; OK reads its edits.
    f->Refresh();
  };
  choose(parcels);
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Plocha parcely"});
  EXPECT_EQ(numbers,
            std::vector<std::string>{part->GetParcela()->GetPropertyStringByName("PARCIS")});
  EXPECT_NE(part->GetMajitel(), nullptr);
  if (part->GetMajitel()) {
    EXPECT_EQ(part->GetMajitel()->GetPropertyStringByName("Cislo"), owner);
  }
  EXPECT_EQ(part->GetParcela()->GetPropertyStringByName("LV"), "77");

  // The cadastral-area editor: the area around the click goes to the cadastral area 600002.
  Tgis_Katastr* second = model->GetKatastrCislo(600002);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->GetNoGeometry());
  form = areaDialog->Form();
  std::vector<std::string> codes;
  fill = [&](TParcelDialogForm* f) {
    codes.push_back(f->Text("ed_KU"));
    if (f->Text("ed_KU").empty()) f->SetText("ed_KU", "600002");
    f->Refresh();
  };
  captions.clear();
  choose(areasEditor);
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Nová plocha katastrálního území"});
  ASSERT_FALSE(second->GetNoGeometry());
  const TDoubleCoord point = modelAt(at);
  EXPECT_TRUE(second->PointIsInside(point.X, point.Y));
  EXPECT_EQ(areaDialog->GetOutput(), second);
  // A click there again opens the dialog on it; Storno changes nothing.
  ui.ModalAnswers = {mrCancel};
  click(at);
  EXPECT_EQ(captions.back(), "Plocha katastrálního území");
  EXPECT_EQ(codes, (std::vector<std::string>{"", "600002"}));
  EXPECT_EQ(model->GetKatastrCislo(600002), second);

  // The parcel groups: made by the bar's button, then edited by the group editor.
  std::vector<TScriptAction*> actions = scriptActions(group("KATASTR"));
  ASSERT_FALSE(actions.empty());
  actions[0]->Execute();
  deliver();
  ui.Shown.clear();
  auto* groupAreas = As<TEntity>(village->FindElementName("ARE_SKP"));
  ASSERT_NE(groupAreas, nullptr);
  expectLayer(groups, "OldAreasLevel", groupAreas);
  expectLayer(groups, "LinesLevel", As<TEntity>(village->FindElementName("LIN_SKP")));
  auto* parcelGroup = As<Tgis_SkupinaParcel>(featureOfOneArea(groupAreas, at));
  ASSERT_NE(parcelGroup, nullptr);
  form = groupDialog->Form();
  std::vector<std::string> groupNumbers;
  fill = [&](TParcelDialogForm* f) {
    groupNumbers.push_back(f->Text("ed_SkParc"));
    f->SetText("ed_Kategorie", "10");
    f->Refresh();
  };
  captions.clear();
  choose(groups);
  ui.ModalAnswers = {mrOk};
  click(at);
  EXPECT_EQ(captions, std::vector<std::string>{"Plocha skupiny parcel"});
  EXPECT_EQ(groupNumbers,
            std::vector<std::string>{parcelGroup->GetPropertyStringByName("SKUPAR_CIS")});
  EXPECT_EQ(parcelGroup->GetPropertyStringByName("KATPAR_KOD"), "10");
  ui.OnShowModal = nullptr;
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// --- The forest tools of the bar LES and the division of the project by districts ---

// The imported forest plan's group of layers, its model and one of its layers.
TEntity* planLayers() {
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* plan = data ? As<TEntity>(data->FindElementName("lesni_plan_xml")) : nullptr;
  return plan ? As<TEntity>(plan->FindElementName("Vrstvy")) : nullptr;
}
Tgis_ForestModel* planModel() {
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* plan = data ? As<TEntity>(data->FindElementName("lesni_plan_xml")) : nullptr;
  return plan ? As<Tgis_ForestModel>(plan->FindElementClass(&Tgis_ForestModel::StaticClass()))
              : nullptr;
}
TEntity* planLayer(const char* name) {
  TEntity* layers = planLayers();
  return layers ? As<TEntity>(layers->FindElementName(name)) : nullptr;
}
// A layer's extent.
TDoubleRect extentOf(TEntity* layer) {
  TDoubleRect r{0, 0, 0, 0};
  if (auto* rect = As<TRectEntity>(layer)) rect->GetExtent(r.MinX, r.MinY, r.MaxX, r.MaxY);
  return r;
}

// The bar's script button of that caption.
TScriptAction* scriptAction(TExtendedToolGroup* bar, const std::string& caption) {
  for (TScriptAction* action : scriptActions(bar))
    if (action->GetCaption() == caption) return action;
  return nullptr;
}

// The finder on the bar LES watches the map window: its button shows the form over the imported
// plan, the mouse over a stand group names the group, "Najdi" fits the window to a group picked in
// the lists, and the button hides the form again.
TEST_F(DefaultEditorOnEmptyData, ForestBarFinderNamesAndFindsTheStandGroupsOfTheImportedPlan) {
  TExtendedToolGroup* bar = group("LES");
  ASSERT_NE(bar, nullptr);
  auto* finder = As<TLHCFinderFrame>(bar->GetToolByName("HLEDANI"));
  ASSERT_NE(finder, nullptr);
  ASSERT_NE(finder->GetLFFrame(), nullptr);
  TGraphicForm* gw = graphic();
  EXPECT_GE(gw->GetMonitors()->GetTools()->IndexOf(finder), 0) << "it follows the mouse";
  importVillageAndForestPlan();
  Tgis_ForestModel* model = planModel();
  TEntity* groups = planLayer("ARE_DET");
  ASSERT_TRUE(model && groups && groups->Count() > 0);
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_NE(device, nullptr);
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);
  TPageProjection* projection = device->GetProjection();
  const TDoubleRect whole = extentOf(groups);
  projection->SetModelView(whole);

  finder->GetLFFrame()->But->Click();
  deliver();
  TLHCFinder_Form* form = finder->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetForestModel(), model);
  EXPECT_NE(form->GetParcelModel(), nullptr) << "the cadastre of the data";
  EXPECT_EQ(form->ed_LHC->GetText(), "1");

  // The mouse over a stand group: its numbers; off the plan: "?".
  Tgis_PorostniSkupina* under = nullptr;
  int px = 0, py = 0;
  for (int i = 0; i < groups->Count() && !under; ++i) {
    auto* feature = As<Tgis_PorostniSkupina>(groups->At(i));
    auto* area = feature ? As<TRectEntity>(feature->GetGeometry()) : nullptr;
    if (!area) continue;
    px = projection->GetPageX(area->GetX());
    py = projection->GetPageY(area->GetY());
    under = As<Tgis_PorostniSkupina>(
        model->StandGroupAt(projection->GetModelX(px), projection->GetModelY(py)));
  }
  ASSERT_NE(under, nullptr);
  gw->PostMouseEvent(tm_MouseMove, gw, 0, 0, px, py, false);
  deliver();
  EXPECT_EQ(form->l_Oddeleni->GetCaption(), under->GetPropertyStringByName("Oddeleni"));
  EXPECT_EQ(form->l_Dilec->GetCaption(), under->GetPropertyStringByName("Dilec"));
  EXPECT_EQ(form->l_Porost->GetCaption(), under->GetPropertyStringByName("Porost"));
  EXPECT_EQ(form->l_Skupina->GetCaption(), under->GetName());
  EXPECT_EQ(form->l_LHC->GetCaption(), "1");
  const int outsideX = projection->GetPageX(whole.MaxX + 1000);
  gw->PostMouseEvent(tm_MouseMove, gw, 0, 0, outsideX, py, false);
  deliver();
  EXPECT_EQ(form->l_Skupina->GetCaption(), "?");

  // "Najdi" on the group picked by its numbers fits the window to it.
  projection->SetModelView({-2000000, -2000000, 0, 0});
  form->ed_Oddeleni->SetText(under->GetPropertyStringByName("Oddeleni"));
  form->ed_Dilec->SetText(under->GetPropertyStringByName("Dilec"));
  form->ed_Porost->SetText(under->GetPropertyStringByName("Porost"));
  form->ed_Skupina->SetText(under->GetName());
  ClickControl(*form->BitBtn1);
  deliver();
  EXPECT_EQ(model->GetActualSkupina(), under);
  const TDoubleRect view = projection->GetModelView();
  double x1, y1, x2, y2;
  under->GetGeometry()->GetExtent(x1, y1, x2, y2);
  EXPECT_LE(view.MinX, x1 + 1e-6);
  EXPECT_GE(view.MaxX, x2 - 1e-6);
  EXPECT_LE(view.MinY, y1 + 1e-6);
  EXPECT_GE(view.MaxY, y2 - 1e-6);
  EXPECT_LT(view.MaxX - view.MinX, whole.MaxX - whole.MinX) << "the group, not the whole plan";

  finder->GetLFFrame()->But->Click();
  deliver();
  EXPECT_EQ(finder->GetForm(), nullptr);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The typology list of the bar LES: without a forest plan, and on an imported plan without a
// typology map (the plan's import makes none), it says what is missing; with typology areas over
// the western part of the plan the stand groups' area is listed by forest type in a new workbook,
// what lies outside them under "?".
TEST_F(DefaultEditorOnEmptyData, ForestBarListsTheTypologyUnderTheStandGroups) {
  TScriptAction* action = scriptAction(group("LES"), "Typologie");
  ASSERT_NE(action, nullptr);
  const fs::path documents = documentsFolder();
  auto run = [&] {
    ui.Shown.clear();
    action->Execute();
    deliver();
  };
  run();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text.rfind("V datech projektu není lesní plán", 0), 0u) << ui.Shown[0].text;
  importVillageAndForestPlan();
  run();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text.rfind("V datech projektu není typologická mapa", 0), 0u)
      << ui.Shown[0].text;
  EXPECT_TRUE(fs::is_empty(documents));

  // Typology type "1A" (group "1", CHS 2) over the western half of the plan, bounded by lines.
  TEntity* layers = planLayers();
  TEntity* groups = planLayer("ARE_DET");
  ASSERT_TRUE(layers && groups);
  // The groups' area less their holes.
  double total = 0;
  for (int i = 0; i < groups->Count(); ++i) {
    auto* feature = As<Tgis_PorostniSkupina>(groups->At(i));
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (auto* parts = As<TMultiAreaElement>(geometry)) {
      for (int p = 0; p < parts->Count(); ++p)
        if (auto* part = As<TAreaElement>(parts->At(p))) total += part->GetArea();
    } else if (auto* area = As<TAreaElement>(geometry)) {
      total += area->GetArea();
    }
  }
  ASSERT_GT(total, 0);
  const TDoubleRect whole = extentOf(groups);
  const double west = (whole.MinX + whole.MaxX) / 2;
  const std::vector<std::pair<double, double>> ring = {{whole.MinX - 10, whole.MinY - 10},
                                                       {west, whole.MinY - 10},
                                                       {west, whole.MaxY + 10},
                                                       {whole.MinX - 10, whole.MaxY + 10},
                                                       {whole.MinX - 10, whole.MinY - 10}};
  auto* areas = As<TEntity>(CreateElementByClassName("TAreaCollection"));
  areas->SetName("ARE_TYP");
  auto* type = new Tgis_LT;
  type->SetGeometry(shape<TAreaElement>("", ring));
  type->SetPropertyStringByName("LT", "1A");
  type->SetPropertyStringByName("SLT", "1");
  type->SetPropertyStringByName("CHS", "2");
  areas->AddElement(type);
  auto* lines = As<TEntity>(CreateElementByClassName("TPolyLineCollection"));
  lines->SetName("LIN_TYP");
  auto* border = new TDiredLineElement;
  border->SetGeometry(shape<TPolyLineElement>("", ring));
  lines->AddElement(border);
  for (TEntity* layer : {areas, lines}) {
    if (auto* rect = As<TRectEntity>(layer)) rect->ResetAndUpdate();
    layers->AddElement(layer);
  }
  run();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Hotovo"});
  ui.Shown.clear();
  // The new workbook in the documents folder (without a display the desktop is not asked to
  // open it).
  std::vector<fs::path> written;
  for (const fs::directory_entry& entry : fs::directory_iterator(documents))
    written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".xlsx");
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookFile(written[0].string(), book, error)) << error;
  ASSERT_FALSE(book.Sheets.empty());
  const TWorksheetData& sheet = book.Sheets[0];
  EXPECT_EQ(sheet.Name, "Typologie");
  // The rows of the forest-type table (the second one) by their names, and its total.
  std::map<std::string, double> types;
  double sum = -1;
  bool inTypes = false;
  for (int row = 1; row < 40; ++row) {
    const std::string name = cellText(sheet, row, 0);
    if (name == "LT") {
      inTypes = true;
      continue;
    }
    if (!inTypes || name.empty()) continue;
    if (name == "SUMA") {
      sum = sheet.Find(row, 1)->Number;
      break;
    }
    types[name] = sheet.Find(row, 3)->Number;
  }
  ASSERT_EQ(types.size(), 2u) << ::testing::PrintToString(types);
  EXPECT_GT(types["1A"], 0);
  EXPECT_GT(types["?"], 0);
  // Every square metre of the stand groups once, in hectares.
  EXPECT_NEAR(sum, total / 10000, 0.001 + total / 10000 * 1e-3);
  EXPECT_NEAR(types["1A"] + types["?"], sum, 0.0002);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

// The number of features in the layers under the element.
int featuresUnder(TElement* element) {
  int n = As<TGeometryElement>(element) ? 1 : 0;
  if (auto* entity = As<TEntity>(element); entity && !As<TGeometryElement>(element))
    for (int i = 0; i < entity->Count(); ++i) n += featuresUnder(entity->At(i));
  return n;
}

// The block export panel of the bar LES: its button shows the panel, which the main tool keeps, and
// a second press shows the same one. The theme scripts (KUV\TRM) are not part of the program: a
// theme pressed without its script names the missing script and runs nothing else, and the panel,
// its folders and numbers and the project's data stay as they were.
TEST_F(DefaultEditorOnEmptyData, ForestBarShowsTheBlockExportPanelWhoseMissingScriptsAreNamed) {
  TScriptAction* action = scriptAction(group("LES"), "Export TRM");
  ASSERT_NE(action, nullptr);
  importVillageAndForestPlan();
  // Without the scripts' folder in the root the button says where they belong, in this
  // system's form, and opens no panel whose buttons would run nothing.
  const std::string scripts = (base / "root" / "KUV" / "TRM").string();
  ASSERT_FALSE(fs::exists(scripts));
  ui.Shown.clear();
  action->Execute();
  deliver();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Export pro TRM potřebuje skripty exportu, které "
                                                 "nejsou součástí programu: patří do složky " +
                                                 scripts + "."});
  EXPECT_EQ(tool->GetToolByName("ExportTRM"), nullptr);
  fs::create_directories(scripts);
  action->Execute();
  deliver();
  auto* panel = As<TExportTRMDialog>(tool->GetToolByName("ExportTRM"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->GetVisible());
  TExportTRMDialog_Form* form = panel->GetTRMForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetCaption(), "Export pro TRM");
  const fs::path source = base / "lhc" / "05rev", target = base / "trm";
  fs::create_directories(source);
  fs::create_directories(target);
  fs::create_directories(base / "lhc" / "07rev" / "DET.BLK");
  form->ed_Revir->SetCaption(source.string());
  form->ed_TRM->SetCaption(target.string());
  EXPECT_EQ(panel->GetCisloReviru(), 5);
  auto* data = World()->GetObjectModel()->FindElementName("DATA");
  const int features = featuresUnder(data);
  ASSERT_GT(features, 0);

  // A script the folder lacks is named by the panel.
  struct Case {
    bool allInOne;
    TGuiControl* button;
    const char* script;
  } cases[] = {{false, form->b_REV, "REG.pex"},        {false, form->b_DIL, "DIL.pex"},
               {false, form->b_ZRO, "ZRO_START.pex"},  {true, form->b_REV, "REG1.pex"},
               {true, form->b_CelejRevir, "REG1.pex"}, {true, form->b_ZRO, "LHC2.pex"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    if (panel->GetAllInOne() != c.allInOne) ClickControl(*form->cb_AllInOne);
    ui.Shown.clear();
    ClickControl(*c.button);
    deliver();
    ASSERT_EQ(ui.Shown.size(), 1u) << ::testing::PrintToString(ui.Texts());
    EXPECT_EQ(ui.Shown[0].text.rfind("Skript " + scripts + "/" + c.script + " nenalezen", 0), 0u)
        << ui.Shown[0].text;
    EXPECT_EQ(tool->GetToolByName("ExportTRM"), panel);
    EXPECT_EQ(panel->GetTRMForm(), form);
    EXPECT_EQ(panel->GetSourceDataDirectory(), source.string());
    EXPECT_EQ(form->ed_TRM->GetCaption(), target.string());
    EXPECT_EQ(panel->GetCisloReviru(), 5) << "no district loop ran";
    EXPECT_EQ(featuresUnder(data), features);
  }
  EXPECT_EQ(World()->GetObjectModel()->FindElementName("DATA"), data);

  // With its scripts in the root the theme runs them, the second one for each district of the
  // imported plan.
  test::WriteTestFile(fs::path(scripts) / "REG1.pex", "TShowMessage('REG1')\r\n");
  test::WriteTestFile(fs::path(scripts) / "REG2.pex",
                      "D:TElement = WORLD.MainTool.ExportTRM\r\nTShowMessage(D.Condition)\r\n");
  ui.Shown.clear();
  ClickControl(*form->b_REV);
  deliver();
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"REG1", "LS_KOD=1"}));
  ui.Shown.clear();

  // The button again: the same panel.
  panel->SetVisible(false);
  action->Execute();
  deliver();
  EXPECT_EQ(tool->GetToolByName("ExportTRM"), panel);
  EXPECT_TRUE(panel->GetVisible());
}

// "Dělení projektu" of the main menu divides the imported forest plan by its districts: the
// districts get their areas from the stand-group borders, and after the user picks the target
// folder each district's layers are written as the block DET.BLK of its folder there, holding
// every stand group of the district; the plan keeps its features. Without a plan it says so,
// and Storno in the folder window writes nothing.
TEST_F(DefaultEditorOnEmptyData, ProjectDivisionWritesABlockForEachDistrictOfThePlan) {
  ASSERT_NE(MainForm(), nullptr);
  TGuiAction* item = MainForm()->MainMenu1->FindItem("Dělení projektu");
  ASSERT_NE(item, nullptr);
  item->Execute();
  deliver();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text.rfind("V datech projektu není lesní plán", 0), 0u) << ui.Shown[0].text;
  importVillageAndForestPlan();
  TEntity* groups = planLayer("ARE_DET");
  ASSERT_NE(groups, nullptr);
  const int features = featuresUnder(planLayers());
  const fs::path target = base / "revire";
  fs::create_directories(target);
  tool->Options()->FDataDirectory = target.string();
  std::vector<std::string> windows;
  ui.OnShowModal = [&](TGuiForm* form) { windows.push_back(form->GetCaption()); };

  // Storno: nothing is written.
  ui.Shown.clear();
  ui.ModalAnswers = {mrCancel};
  item->Execute();
  deliver();
  EXPECT_EQ(windows, std::vector<std::string>{"Cílová složka pro bloky revírů"});
  EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(planLayer("ARE_REV"), nullptr);

  ui.ModalAnswers = {mrOk};
  item->Execute();
  deliver();
  ui.OnShowModal = nullptr;
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Projekt je rozdělen po revírech do složky " +
                                                 target.string()});
  ui.Shown.clear();
  // The plan's one district with its area over the stand groups.
  TEntity* districts = planLayer("ARE_REV");
  ASSERT_NE(districts, nullptr);
  ASSERT_EQ(districts->Count(), 1);
  EXPECT_EQ(districts->At(0)->GetName(), "1");
  const TDoubleRect all = extentOf(groups), district = extentOf(districts);
  EXPECT_NEAR(district.MinX, all.MinX, 1e-6);
  EXPECT_NEAR(district.MaxX, all.MaxX, 1e-6);
  EXPECT_NEAR(district.MinY, all.MinY, 1e-6);
  EXPECT_NEAR(district.MaxY, all.MaxY, 1e-6);
  EXPECT_EQ(featuresUnder(planLayers()), features + 1)
      << "the plan keeps its features and gains the district";
  EXPECT_EQ(tool->GetToolByName("DeleniProjektu"), nullptr);

  // The district's block, read back: the stand groups among its areas.
  const fs::path block = target / "1" / "DET.BLK";
  ASSERT_TRUE(fs::is_directory(block));
  ui.FileAnswers.push_back({block.string()});
  tool->PostMsg(tm_Import, tool, nullptr, false);
  deliver();
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* read = As<TEntity>(data->FindElementName("DET_BLK"));
  ASSERT_NE(read, nullptr);
  // The district's block: the DireD features of the plan, the stand-group borders among them.
  TEntity* borders = planLayer("LIN_DET");
  TEntity* symbols = planLayer("LIN_SLU");
  ASSERT_TRUE(borders && symbols);
  auto* readBlock = As<TEntity>(read->At(0));
  ASSERT_NE(readBlock, nullptr);
  TEntity* readLines = nullptr;
  for (int i = 0; i < readBlock->Count(); ++i) {
    const std::string name = readBlock->At(i)->GetName();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, " LIN") == 0)
      readLines = As<TEntity>(readBlock->At(i));
  }
  ASSERT_NE(readLines, nullptr);
  EXPECT_GE(readLines->Count(), borders->Count());
  EXPECT_LE(readLines->Count(), borders->Count() + symbols->Count());
  // The block holds lines only: its reader tells that it found no areas, points and texts.
  std::vector<std::string> found = faults();
  std::erase_if(found, [&](const std::string& line) {
    for (const char* kind : {"Chyba čtení Ploch - ", "Chyba čtení Bodů -", "Chyba čtení Textů - "})
      if (line == kind + block.string()) return true;
    return false;
  });
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

} // namespace
} // namespace kuv
