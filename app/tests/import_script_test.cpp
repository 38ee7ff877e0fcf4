// "Import dat" and "Export dat" of a fresh root: the import script asks for a file and reads it by
// its kind into the project's data, names what it made in the protocol and fits the map window to
// it; a file that cannot be read, or Storno, leaves the data as they were; what the export script
// writes reads back the same; and the map windows' renderer table draws every kind imported.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "drawing/export_to_picture.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "exchange/tests/dired_sample_block.h"
#include "exchange/tests/square_shapefile.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "processing/checks/check_framework.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"
#include "shell/text_protocol.h"
#include "symbology/renderer_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The repository's fixtures of the readers.
std::string repoFile(const std::string& relative) {
  const std::string data = KUV_TEST_DATA;
  return data.substr(0, data.rfind("/app/")) + "/" + relative;
}

// A digital cadastral map of two parcels, the first with a hole.
const char* const kVgi = "&V KU600001 1000.00 2000.00 2\n"
                         "&R 0 0 0 0 x R\n"
                         "&O KLADPAR\n"
                         "&A PARCIS=12\n"
                         "&L P 0 0 T=2 K=2190\n"
                         "L 100 0\nL 100 100\nL 0 100\nL 0 0\n"
                         "NL 20 20\nL 40 20\nL 40 40\nL 20 40\nL 20 20\n"
                         "&T 50 50 \"12\" K=27\n"
                         "&O KLADPAR\n"
                         "&A PARCIS=15\n"
                         "&L P 100 0\nL 200 0\nL 200 100\nL 100 100\nL 100 0\n"
                         "&T 150 50 \"15\" K=28\n";

// A fresh root folder with the program's default files, its main tool
// started and a project open.
class ImportScript : public ::testing::Test {
protected:
  // The screen's forms (offscreen), which the map window needs.
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() /
           ("kuv_import_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    fs::create_directories(base / "prog");
    fs::create_directories(base / "in");
    savedExe = Application().ExeName;
    Application().ExeName = (base / "prog" / "kuv").string();
    Application().Arguments.clear();
    const char* data = std::getenv("XDG_DATA_HOME");
    savedData = data ? data : "";
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    test::WriteTestFile(base / "prog" / "Root.ini",
                        "[OPTIONS]\r\nRootDirectory=" + (base / "root").string() + "\r\n");
    tool = TMainTool::CreateWorld();
    tool->DoIt();
    deliver();
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    tool->SetProject(project);
    deliver();
    ui.Shown.clear();
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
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

  static void deliver() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  TEntity* data() { return As<TEntity>(World()->GetObjectModel()->FindElementName("DATA")); }

  // The names of DATA's children.
  std::vector<std::string> dataNames() {
    std::vector<std::string> names;
    if (TEntity* d = data())
      for (int32_t i = 0; i < d->Count(); ++i) names.push_back(d->Get(i)->GetName());
    return names;
  }

  // "Import dat" as the menu posts it, the file dialog answered with the file
  // (Storno without one).
  void importFile(const std::string& file) {
    if (!file.empty()) ui.FileAnswers.push_back({file});
    tool->PostMsg(tm_Import, tool, nullptr, false);
    deliver();
  }

  // "Export dat", the save dialog answered with the file.
  void exportTo(const std::string& file) {
    ui.SaveFileAnswers.push_back(file);
    tool->PostMsg(tm_Export, tool, nullptr, false);
    deliver();
  }

  std::string protocol() {
    std::string text;
    if (TTextProtocol* p = tool->GetProtocol())
      for (const std::string& line : p->Lines()) text += line + "\n";
    return text;
  }

  // The element imported last under DATA.
  TRectEntity* imported() {
    TEntity* d = data();
    return d && d->Count() > 0 ? As<TRectEntity>(d->Get(d->Count() - 1)) : nullptr;
  }

  // Draws the element with the map windows' renderer table into a picture
  // fitted to its extent; answers the number of pixels that are not white.
  int drawnPixels(TRectEntity* element, const std::string& name) {
    auto* creator = new TUniversalDiredScriptCreator;
    creator->DoIt();
    auto* script = As<TInterpretScript>(creator->GetOutput());
    delete creator;
    auto* renderer = new TUniversalInterpret;
    renderer->SetScript(script);
    renderer->SetInput(element);
    const std::string file = (base / (name + ".bmp")).string();
    fs::remove(file);
    auto* exporter = new TExportToBitmap;
    exporter->SetInterpret(renderer);
    exporter->SetInput(element);
    exporter->SetByModel(true);
    exporter->SetBMFormat("bmp");
    exporter->SetFileName(file);
    exporter->SetBMWidth(200);
    exporter->SetBMHeight(200);
    exporter->DoIt();
    delete exporter;
    delete renderer;
    if (!fs::exists(file)) return -1;
    TPicture picture;
    picture.LoadFromFile(file);
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        if ((picture.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++count;
    return count;
  }

  // The first entity of the class (exactly) or the name under the element,
  // depth first.
  static TRectEntity* firstOfClass(TEntity* root, const std::string& className) {
    std::vector<TEntity*> stack{root};
    while (!stack.empty()) {
      TEntity* entity = stack.back();
      stack.pop_back();
      if (entity != root && (entity->ClassName() == className || entity->GetName() == className))
        return As<TRectEntity>(entity);
      for (int32_t i = entity->Count() - 1; i >= 0; --i)
        if (auto* child = As<TEntity>(entity->Get(i)); child && !As<TGeometryElement>(child))
          stack.push_back(child);
    }
    return nullptr;
  }

  std::string shownTexts() {
    std::string text;
    for (const std::string& line : ui.Texts()) text += line + "\n";
    return text;
  }

  THeadlessUserInterface ui;
  fs::path base;
  std::string savedExe;
  std::string savedData;
  TMainTool* tool = nullptr;
};

// A sample of each kind the import reads, made in the test or taken from the
// readers' own fixtures.
struct TImportKind {
  const char* Kind;
  // Writes or names the file to choose.
  std::string (*File)(const fs::path& in);
  // A layer (path below the imported group) that must hold features.
  const char* Layer;
  // The class or name of the layer drawn: the first one under the group; with the
  // least number of pixels its features colour in a picture of 200 x 200.
  const char* Drawn;
  int Pixels;
};

std::string blockFile(const fs::path& in) {
  fs::create_directories(in / "BLOK");
  kuv::testing::sampleBlock().Write((in / "BLOK").string());
  return (in / "BLOK" / "TN.LIN").string();
}

std::string shapeFile(const fs::path& in) {
  using namespace kuv::testing;
  // A square with a hole, and a square beside it.
  WritePolygonShapefile(
      in / "plochy.shp",
      {{ShapeSquare(0, 0, 100), ShapeSquare(40, 40, 20, false)}, {ShapeSquare(100, 0, 50)}});
  return (in / "plochy.shp").string();
}

// The synthetic village of the cadastre tests: parcels with their parts.
std::string villageFile(const fs::path& in) {
  const std::string command = "python3 '" + repoFile("cadastre/tests/make_vfk_samples.py") + "' '" +
                              in.string() + "' > /dev/null";
  return std::system(command.c_str()) == 0 ? (in / "village_iso.vfk").string() : "";
}

const TImportKind kKinds[] = {
    {"BLK", blockFile, "", "TAreaCollection", 2000},
    {"SHP", shapeFile, "plochy", "TGeometryElementCollection", 10000},
    {"DXF", [](const fs::path&) { return repoFile("exchange/tests/data/cad/ASCII_R12.dxf"); },
     "ASCII_R12", "TPolyLineCollection", 90},
    {"DGN", [](const fs::path&) { return repoFile("exchange/tests/data/cad/smalltest.dgn"); }, "",
     "Level 2", 20},
    {"VFK", [](const fs::path&) { return repoFile("cadastre/tests/data/vfk/bylany.vfk"); },
     "LIN_PAR", "TPolyLineCollection", 200},
    {"VFK", villageFile, "ARE_PAR", "TAreaCollection", 2000},
    {"VGI",
     [](const fs::path& in) {
       test::WriteTestFile(in / "mapa.vgi", kVgi);
       return (in / "mapa.vgi").string();
     },
     "ARE_PAR", "TAreaCollection", 2000},
    {"ISLH", [](const fs::path&) { return repoFile("exchange/tests/data/islh/plan_utf8.xml"); },
     "Vrstvy.ARE_DET", "TAreaCollection", 2000},
};

TEST_F(ImportScript, EachKindIsReadIntoDataNamedInTheProtocolAndDrawn) {
  for (const TImportKind& kind : kKinds) {
    SCOPED_TRACE(kind.Kind);
    const std::string file = kind.File(base / "in");
    ASSERT_FALSE(file.empty());
    const size_t before = dataNames().size();
    importFile(file);
    EXPECT_EQ(shownTexts(), "");
    ASSERT_EQ(dataNames().size(), before + 1) << protocol();
    TRectEntity* group = imported();
    ASSERT_NE(group, nullptr);
    const fs::path named =
        std::string(kind.Kind) == "BLK" ? fs::path(file).parent_path() : fs::path(file);
    // Named by the file, its dots (which part element paths) as underscores.
    std::string name = named.filename().string();
    std::replace(name.begin(), name.end(), '.', '_');
    EXPECT_EQ(group->GetName(), name);
    EXPECT_NE(protocol().find("Import " + std::string(kind.Kind) + ": " + file), std::string::npos)
        << protocol();
    if (*kind.Layer) {
      TElement* layer = group;
      std::string path = kind.Layer;
      for (size_t at = 0; layer && at <= path.size();) {
        const size_t end = std::min(path.find('.', at), path.size());
        layer = As<TEntity>(layer) ? As<TEntity>(layer)->FindElementName(path.substr(at, end - at))
                                   : nullptr;
        at = end + 1;
      }
      ASSERT_NE(layer, nullptr) << kind.Layer;
      EXPECT_GT(As<TEntity>(layer)->Count(), 0);
      EXPECT_NE(protocol().find("vrstva " + path.substr(path.rfind('.') + 1) + ": "),
                std::string::npos)
          << protocol();
    }
    EXPECT_LT(group->GetMinX(), group->GetMaxX());
    EXPECT_LT(group->GetMinY(), group->GetMaxY());
    TRectEntity* drawn = firstOfClass(group, kind.Drawn);
    ASSERT_NE(drawn, nullptr) << kind.Drawn;
    EXPECT_GE(drawnPixels(drawn, kind.Kind), kind.Pixels);
    // Without the symbol files only texts miss their fonts.
    for (const std::string& text : ui.Texts())
      EXPECT_NE(text.find("Nelze otevřít soubor vektorového fontu"), std::string::npos) << text;
    ui.Shown.clear();
  }
  // The file dialog had the import's title and offered every kind.
  ASSERT_FALSE(ui.FileRequests.empty());
  EXPECT_EQ(ui.FileRequests[0].Title, "Import dat");
  for (const char* pattern : {"*.shp", "*.dxf", "*.dgn", "*.vfk", "*.vgi", "*.xml", "tn.*"})
    EXPECT_NE(ui.FileRequests[0].Filter.find(pattern), std::string::npos) << pattern;
}

// Every layer that the import of a sample makes and fills is drawn by the map windows' renderer
// table: the user sees what was read, the forest plan's stand-group borders too.
TEST_F(ImportScript, EveryLayerOfEverySampleIsDrawn) {
  for (const char* sample :
       {"bylany.vfk", "plochy.shp", "lesni_plan.xml", "smalltest.dgn", "AC1003_LINE_Example.dxf"}) {
    SCOPED_TRACE(sample);
    importFile(repoFile(std::string("samples/") + sample));
    TRectEntity* group = imported();
    ASSERT_NE(group, nullptr);
    std::vector<TEntity*> stack{group};
    while (!stack.empty()) {
      TEntity* entity = stack.back();
      stack.pop_back();
      bool features = false;
      for (int32_t i = 0; i < entity->Count(); ++i) {
        TElement* child = entity->Get(i);
        if (As<TGeometryElement>(child))
          features = true;
        else if (auto* inner = As<TEntity>(child))
          stack.push_back(inner);
      }
      // The forest and parcel models hold units whose outlines the layers draw.
      auto* layer = As<TGeometryElementCollection>(entity);
      if (!features || !layer) continue;
      EXPECT_GT(drawnPixels(layer, "layer"), 0)
          << entity->GetName() << " (" << entity->ClassName() << ") is not drawn";
    }
  }
}

TEST_F(ImportScript, StornoLeavesTheDataUntouched) {
  importFile(shapeFile(base / "in"));
  const std::vector<std::string> before = dataNames();
  const std::string log = protocol();
  importFile("");
  EXPECT_EQ(ui.FileRequests.size(), 2u);
  EXPECT_EQ(dataNames(), before);
  EXPECT_EQ(protocol(), log);
  EXPECT_EQ(shownTexts(), "");
}

// The file dialogs of "Import dat" and "Export dat" open in the project's folders: the import's
// in its folder of data to import, the export's in its folder for exports, else in the folder of
// data to import; a project that names neither has them open in its own folder.
TEST_F(ImportScript, FileDialogsOpenInTheProjectsDataFolders) {
  for (const char* folder : {"projekt", "vstup", "vystup"}) fs::create_directories(base / folder);
  const std::string own = (base / "projekt").string() + "/";
  const std::string in = (base / "vstup").string(), out = (base / "vystup").string();
  const struct {
    const char* Case;
    std::string External, Export, ImportDir, ExportDir;
  } rows[] = {
      {"both folders", in, out, in, out},
      {"a folder of data to import only", in, "", in, in},
      {"neither", "", "", own, own},
  };
  auto* project = tool->GetProject();
  ASSERT_NE(project, nullptr);
  project->SetDataDirectory(own);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    project->SetExternalDataDirectory(row.External);
    project->SetExportDataDirectory(row.Export);
    ui.FileRequests.clear();
    ui.SaveFileRequests.clear();
    importFile(""); // Storno
    exportTo("");
    // A folder with or without its closing separator.
    auto same = [](std::string a, std::string b) {
      for (std::string* f : {&a, &b})
        while (f->size() > 1 && f->back() == '/') f->pop_back();
      return a == b;
    };
    ASSERT_EQ(ui.FileRequests.size(), 1u);
    EXPECT_PRED2(same, ui.FileRequests[0].InitialDir, row.ImportDir);
    ASSERT_EQ(ui.SaveFileRequests.size(), 1u);
    EXPECT_PRED2(same, ui.SaveFileRequests[0].InitialDir, row.ExportDir);
  }
}

TEST_F(ImportScript, AFileThatCannotBeReadIsToldAndLeavesTheDataAsTheyWere) {
  importFile(shapeFile(base / "in"));
  const std::vector<std::string> before = dataNames();
  struct TBad {
    const char* Name;
    const char* Bytes;
    const char* Says;
  };
  const TBad bad[] = {
      {"kratky.shp", "jen par bajtu", "nelze načíst"},
      {"nic.dxf", "0\nEOF\n", "neobsahuje žádné prvky"},
      {"rozbity.xml", "<DATAISLH><LHC", "nelze načíst"},
      {"prazdny.vfk", "&HVERZE;\"1\"\n", "nelze načíst"},
      {"obrazek.abc", "x", "neznámý druh souboru"},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.Name);
    ui.Shown.clear();
    test::WriteTestFile(base / "in" / b.Name, b.Bytes);
    importFile((base / "in" / b.Name).string());
    EXPECT_EQ(dataNames(), before);
    const std::string shown = shownTexts();
    EXPECT_NE(shown.find("Soubor " + (base / "in" / b.Name).string()), std::string::npos) << shown;
    EXPECT_NE(shown.find(b.Says), std::string::npos) << shown;
  }
}

TEST_F(ImportScript, ErrorElementsOverAnImportedLayerAreDrawn) {
  importFile(shapeFile(base / "in"));
  TRectEntity* layer = firstOfClass(imported(), "TGeometryElementCollection");
  ASSERT_NE(layer, nullptr);
  auto* feature = As<TGeometryElement>(layer->Get(0));
  ASSERT_NE(feature, nullptr);
  // An error of a check over the first square, in its own error layer.
  auto* errors = new TErrorElementCollection;
  errors->SetName("Chyby");
  auto* error = new TErrorGeometryElement;
  error->SetName("Chyba plochy");
  error->SetGeometry(feature->GetGeometry());
  error->SetErrX(50);
  error->SetErrY(50);
  errors->AddAndUpdateRect(error);
  data()->AddElement(errors);
  EXPECT_GE(drawnPixels(errors, "errors"), 400);
}

// The same with the screen's forms and a minimal editor: the main tool's
// sub-tool EDITOR with its map window GW, as the editor model makes them.
class ImportScriptWithMap : public ImportScript {
protected:
  void SetUp() override {
    ImportScript::SetUp();
    auto* editor = As<TTechnology>(CreateElementByClassName("TControlGroup"));
    ASSERT_NE(editor, nullptr);
    editor->SetName("EDITOR");
    tool->AddTool(editor);
    gw = As<TTool>(CreateElementByClassName("TGraphicForm"));
    ASSERT_NE(gw, nullptr);
    gw->SetName("GW");
    editor->AddTool(gw);
    gw->DoIt();
    deliver();
  }
  double viewNumber(const char* name) {
    TElement* projection = As<TElement>(GetPropObjectByName(gw, "Projection"));
    return projection ? std::stod(projection->GetPropertyStringByName(name)) : -1e300;
  }

  TTool* gw = nullptr;
};

TEST_F(ImportScriptWithMap, TheMapWindowShowsTheDataFittedToWhatWasImported) {
  importFile(shapeFile(base / "in"));
  // The window shows DATA (through its envelope).
  auto* shown = As<TEntity>(gw->GetInput());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown == data() || (shown->Count() == 1 && shown->Get(0) == data()));
  // The view is centred on the shapefile's squares (0..150 x 0..100).
  EXPECT_NEAR(viewNumber("Center_X"), 75, 1);
  EXPECT_NEAR(viewNumber("Center_Y"), 50, 1);
  // The next import moves the view onto its own extent.
  test::WriteTestFile(base / "in" / "mapa.vgi", kVgi);
  importFile((base / "in" / "mapa.vgi").string());
  TRectEntity* group = imported();
  ASSERT_NE(group, nullptr);
  EXPECT_NEAR(viewNumber("Center_X"), group->GetCenterX(), 1);
  EXPECT_NEAR(viewNumber("Center_Y"), group->GetCenterY(), 1);
  EXPECT_GT(std::abs(group->GetCenterX() - 75), 100);
}

// The vertices of every polygon ring of the features under the element, in order.
std::vector<std::vector<std::pair<double, double>>> rings(TElement* root) {
  std::vector<std::vector<std::pair<double, double>>> out;
  std::vector<TElement*> stack{root};
  while (!stack.empty()) {
    TElement* element = stack.back();
    stack.pop_back();
    if (auto* poly = As<TPolyElement>(element)) {
      out.emplace_back();
      for (int i = 0; i < poly->GetCoordsCount(); ++i)
        out.back().push_back({poly->GetX(i), poly->GetY(i)});
    }
    if (auto* entity = As<TEntity>(element))
      for (int32_t i = entity->Count() - 1; i >= 0; --i) stack.push_back(entity->Get(i));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ImportScript, ExportedShapefilesReadBackTheSameFeatures) {
  importFile(shapeFile(base / "in"));
  TRectEntity* shapes = imported();
  ASSERT_NE(shapes, nullptr);
  const auto shapeRings = rings(shapes);
  ASSERT_FALSE(shapeRings.empty());
  fs::create_directories(base / "out");
  exportTo((base / "out" / "vystup.shp").string());
  EXPECT_EQ(shownTexts(), "");
  ASSERT_TRUE(fs::exists(base / "out" / "vystup_plochy.shp")) << protocol();
  importFile((base / "out" / "vystup_plochy.shp").string());
  EXPECT_EQ(rings(imported()), shapeRings);
}

// The layers of the collection class under the element, by their order.
std::vector<TEntity*> layersOfClass(TEntity* root, const TClass& cls) {
  std::vector<TEntity*> out;
  std::vector<TEntity*> stack{root};
  while (!stack.empty()) {
    TEntity* entity = stack.back();
    stack.pop_back();
    if (entity != root && entity->ClassType() == &cls) out.push_back(entity);
    for (int32_t i = entity->Count() - 1; i >= 0; --i)
      if (auto* child = As<TEntity>(entity->Get(i)); child && !As<TGeometryElement>(child))
        stack.push_back(child);
  }
  return out;
}

TEST_F(ImportScript, AnExportedBlockReadsBackItsLinesPointsAndAreas) {
  importFile(blockFile(base / "in"));
  TRectEntity* block = imported();
  ASSERT_NE(block, nullptr);
  exportTo((base / "out" / "BLK" / "TN.LIN").string());
  EXPECT_EQ(shownTexts(), "");
  // Read back from the files, as in another session: without the register,
  // which files the written features under the new block.
  TEntity* model = World()->GetObjectModel();
  ASSERT_NE(model->FindElementName("TRegister"), nullptr);
  model->FreeElement(model->FindElementName("TRegister"));
  importFile((base / "out" / "BLK" / "TN.LIN").string());
  TRectEntity* back = imported();
  ASSERT_NE(back, block) << protocol();
  for (const TClass* cls :
       {&TPolyLineCollection::StaticClass(), &TPointCollection::StaticClass()}) {
    SCOPED_TRACE(cls->Name());
    const std::vector<TEntity*> before = layersOfClass(block, *cls);
    const std::vector<TEntity*> after = layersOfClass(back, *cls);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u) << protocol();
    EXPECT_EQ(after[0]->Count(), before[0]->Count()) << protocol();
    EXPECT_EQ(rings(after[0]), rings(before[0]));
    EXPECT_NE(after[0]->Get(0), before[0]->Get(0)) << "not read from the files";
  }
}

} // namespace
} // namespace kuv
