// Model scripts: the line format, pattern expansion by listing and by the folder index, the
// model built from a data folder of DireD blocks and a shapefile, lines written back, the
// regrouping into a dynamic model, and what the builder refuses.
#include "exchange/model_scripts.h"

#include "drawing/interpret.h"
#include "exchange/dynamic_model.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/shape_import.h"
#include "exchange/tests/dired_sample_block.h"
#include "exchange/tests/square_shapefile.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/page_layout.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/file_system_elements.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/register_classes.h"
#include "model/store_tools.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Script lines are turned into a TModelScript by readLines, and build turns that script into a
// model whose layers and geometry the tests then count. Each fixture test gets its own world, main
// tool and temporary folder, and the scripts and models made on the way are released by the test
// itself. Texts the builder reports travel as messages to the main tool, which stores them in one
// process-wide list. They can be checked with protocolHas once ProcessMessages has run, as build
// does. The first tests need no world and check line parsing, file masks and index patterns alone.
std::vector<std::string>& mscriptProtocol() {
  static std::vector<std::string> lines;
  return lines;
}

// The options the builder asks the main tool for.
class TMscriptTestOptions : public TOwnerEntity {
  KUV_CLASS(TMscriptTestOptions)
public:
  // The names these fields are published under are given in the class registration below.
  // FProjectDirectory is filled by the test of other projects' layers before its build, because it
  // decides which project files may be loaded.
  std::string FDataDirectory, FProjectDirectory;
};
KUV_IMPLEMENT_CLASS(TMscriptTestOptions, TOwnerEntity, "tests") {
  using T = TMscriptTestOptions;
  b.FieldString<&T::FDataDirectory>("DataDirectory");
  b.FieldString<&T::FProjectDirectory>("ProjectDirectory");
}

// The main tool of the test world: keeps the texts of message 8 and the options.
class TMscriptMainTool : public TTechnology {
  KUV_CLASS(TMscriptMainTool)
public:
  // Copies the text of a protocol message and then passes every message on to TTechnology, so
  // recording does not take the message away from the normal handling. The cast skips a message
  // that carries the protocol code but is of another type.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) mscriptProtocol().push_back(text->GetText());
    TTechnology::HandleMessage(message, handled);
  }
  // Creates the options at the first call and adds them as a child of the tool. The reference goes
  // null when its element is freed, so a later call would make a new object and not return a
  // dangling one.
  TMscriptTestOptions* GetOptions() {
    if (!FOptions) {
      FOptions = new TMscriptTestOptions;
      AddElement(FOptions);
    }
    return FOptions.Get();
  }
  TElementRef<TMscriptTestOptions> FOptions;
};
KUV_IMPLEMENT_CLASS(TMscriptMainTool, TTechnology, "tests") {
  // The getter itself is registered, so merely reading the Options property by name creates the
  // object. A nullptr stands in the setter's place.
  b.Object<TMscriptTestOptions, &TMscriptMainTool::GetOptions, nullptr>("Options");
}

class ModelScriptsTest : public ::testing::Test {
protected:
  // Classes are registered before the world exists, and the world is made current before the main
  // tool is put into it. Tests can therefore create elements by class name and send protocol
  // messages from their first line.
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TInterpretLayer::StaticClass());
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    // The list is static and outlives each test. Without clearing it, a text from an earlier test
    // could satisfy protocolHas or break a check that the protocol is empty.
    mscriptProtocol().clear();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    mainTool = new TMscriptMainTool;
    world->SetMainTool(mainTool);
    // The process id keeps parallel test processes apart and the counter keeps tests within one
    // process apart: process 1234 uses kuv_mscript_1234_0, then kuv_mscript_1234_1.
    static std::atomic<int> serial{0};
    folder = fs::temp_directory_path() /
             ("kuv_mscript_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::create_directories(folder);
  }
  // Takes things down in the reverse order of use: pending messages go first, while the world
  // still exists, then the world stops being the current one before it is deleted. The user
  // interface is a member of the fixture, so the global pointer to it must be cleared before the
  // fixture goes.
  void TearDown() override {
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    fs::remove_all(folder);
  }

  // The data folder of the examples: a/B1.BLK, a/b/B2.BLK (both the sample
  // block) and c/x.shp.
  void writeDataFolder() {
    // A block is a folder whose own name ends in .BLK, so a mask such as *.BLK has to match
    // directories. One block lies directly in a and one a level deeper, which lets +*.BLK show
    // that it descends.
    fs::create_directories(folder / "a" / "B1.BLK");
    fs::create_directories(folder / "a" / "b" / "B2.BLK");
    fs::create_directories(folder / "c");
    testing::sampleBlock().Write((folder / "a" / "B1.BLK").string());
    testing::sampleBlock().Write((folder / "a" / "b" / "B2.BLK").string());
    // The square starts at 500, 600 and has a side of 10, so it spans 500 to 510 in X and 600 to
    // 610 in Y. The extent checks in the tests below rely on these numbers.
    testing::WriteSquareShapefile(folder / "c" / "x.shp", 500, 600, 10);
  }
  // Lines are fed in order, because a property line belongs to the layer line before it. The
  // script outlives the local creator, and the caller must release it.
  TModelScript* readLines(const std::vector<std::string>& lines) {
    TModelScriptCreator creator;
    creator.SetDataDirectory(folder.string());
    for (const std::string& line : lines) creator.SetNextLayer(line);
    creator.DoIt();
    return As<TModelScript>(creator.GetOutput());
  }
  // Delivers the waiting messages after the build, so that protocolHas sees what the builder
  // reported. The script stays with the caller, who releases it separately from the returned model
  // and may build from it again.
  TRectEntity* build(TModelScript* script) {
    TModelByScriptCreator builder;
    builder.SetInput(script);
    builder.DoIt();
    ProcessMessages();
    return As<TRectEntity>(builder.GetOutput());
  }
  bool protocolHas(const std::string& part) {
    for (const auto& line : mscriptProtocol())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  static void release(TElement* element) { DestroyElement(element); }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  TMscriptMainTool* mainTool = nullptr;
  fs::path folder;
};

// The @ line sets a property of the LIN layer and the ! line filters its objects by the DRUH
// field. Of the six lines in a sample block, four have a kind from 1 to 3, and two of those are of
// kind 1.
const std::vector<std::string> exampleLines = {"LIN=+*.BLK", "@COLOR=255", "!DRUH=1,2,3",
                                               "ARE=c\\*.SHP"};

// Blanks around the name and the value are dropped, and a name that is empty after that is
// refused. The equals sign must come within the first 255 characters: a name of 254 is taken and
// one of 255 is not. Later equals signs belong to the value, so @CONDITION=DRUH=3 gives the value
// DRUH=3.
TEST(ModelScriptLineTest, SplitAtTheFirstEqualsWithinTheNamePart) {
  struct Case {
    std::string line;
    bool taken;
    std::string name, value;
  } cases[] = {
      {"LIN=+*.BLK", true, "LIN", "+*.BLK"},
      {"  @COLOR =  255 ", true, "@COLOR", "255"},
      {"@CONDITION=DRUH=3", true, "@CONDITION", "DRUH=3"},
      {"no equals sign", false, "", ""},
      {" =value", false, "", ""},
      {std::string(254, 'N') + "=v", true, std::string(254, 'N'), "v"},
      {std::string(255, 'N') + "=v", false, "", ""},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters, because two of the cases have names of more than 250.
    SCOPED_TRACE(c.line.substr(0, 40));
    const auto line = ParseModelScriptLine(c.line);
    ASSERT_EQ(line.has_value(), c.taken);
    if (!line) continue;
    EXPECT_EQ(line->Name, c.name);
    EXPECT_EQ(line->Value, c.value);
    // Formatting the parsed parts and parsing them again must give the same value, which holds the
    // reader and the writer to one format.
    EXPECT_EQ(ParseModelScriptLine(FormatModelScriptLine(line->Name, line->Value))->Value, c.value);
  }
  EXPECT_TRUE(IsModelScriptLayerKind("linsym"));
  EXPECT_TRUE(IsModelScriptLayerKind("Tab"));
  // KUV is not among the plain layer kinds. AddLayerOrParameter accepts it all the same, while the
  // line reader passes over it.
  EXPECT_FALSE(IsModelScriptLayerKind("KUV"));
  // The mark has to lead the name: >x counts as a property, while x@ does not although it contains
  // a mark.
  EXPECT_TRUE(IsModelScriptPropertyName(">x"));
  EXPECT_FALSE(IsModelScriptPropertyName("x@"));
}

// A mask has to cover the whole name, so *.BLK does not take B1.BLKX, and a question mark stands
// for exactly one character. The mask *.* also takes a name without a dot, such as noext.
TEST(ModelScriptLineTest, FileMasksIgnoreCase) {
  struct Case {
    const char *name, *mask;
    bool matches;
  } cases[] = {{"B1.BLK", "*.BLK", true}, {"b1.blk", "*.BLK", true},  {"B1.BLKX", "*.BLK", false},
               {"x.shp", "?.SHP", true},  {"xy.shp", "?.SHP", false}, {"noext", "*.*", true},
               {"a.b.c", "*.C", true},    {"abc", "a*b*c*d", false}};
  for (const Case& c : cases)
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST(ModelScriptLineTest, IndexPatternsAreBuiltAndEscaped) {
  struct Case {
    const char *description, *pattern;
  } cases[] = {
      {"+*.SHP", ".*(\\\\.*\\\\|\\\\).*.SHP"},
      {"VRSTVY\\*.SHP", "\\\\VRSTVY\\\\.*.SHP"},
      {"vrstvy\\*.shp", "\\\\VRSTVY\\\\.*.SHP"},
      {"A(1)[x]{2}?$^|.SHP", "\\\\A\\(1\\)\\[X\\]\\{2\\}\\?\\$\\^\\|.SHP"},
      {"A+B.SHP", "\\\\A\\+B.SHP"},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexPatternFor(c.description), c.pattern) << c.description;
}

TEST_F(ModelScriptsTest, AddLayerOrParameterTakesUpperCaseKindsAndKuv) {
  TModelScript script;
  script.AddLayerOrParameter("@COLOR", "1"); // before any layer: dropped
  script.AddLayerOrParameter("lin", "*.BLK");
  script.AddLayerOrParameter("FILE", "*.TXT");
  script.AddLayerOrParameter("KUV", "projekt");
  script.AddLayerOrParameter("@VRSTVA", "LIN_HRANICE");
  script.AddLayerOrParameter("other", "x");
  // Of the six calls, only KUV leaves a layer: lin is refused for its lower case, and FILE and
  // other are not accepted here. The @VRSTVA line that follows KUV becomes its single property.
  ASSERT_EQ(script.Count(), 1);
  auto* layer = As<TLayerScript>(script.At(0));
  EXPECT_EQ(layer->GetName(), "KUV");
  ASSERT_NE(layer->GetProperties(), nullptr);
  EXPECT_EQ(layer->GetProperties()->Count(), 1);

  // The line reader takes it the other way round.
  TModelScript* read = readLines({"KUV=projekt", "lin=*.BLK", "FILE=*.TXT", "TAB=*.DBF"});
  ASSERT_NE(read, nullptr);
  // KUV=projekt is left out and the three others are taken in their order, so lin is at index 0.
  // Its name keeps the case in which it was written.
  ASSERT_EQ(read->Count(), 3);
  EXPECT_EQ(read->At(0)->GetName(), "lin");
  release(read);
}

// Property names ignore case, so setting @color overwrites @COLOR and the count stays at two. A
// property that was never set reads as 0.
TEST_F(ModelScriptsTest, LayerPropertiesAndGoIntoDirs) {
  TLayerScript layer;
  EXPECT_FALSE(layer.GetGoIntoDirs());
  EXPECT_EQ(layer.GetIntegerProp("@COLOR"), 0);
  layer.SetIntegerProp("@COLOR", 255);
  layer.SetDoubleProp("@SCALE", 2.5);
  layer.SetIntegerProp("@color", 7);
  EXPECT_EQ(layer.GetProperties()->Count(), 2);
  EXPECT_EQ(layer.GetIntegerProp("@COLOR"), 7);
  EXPECT_DOUBLE_EQ(layer.GetDoubleProp("@scale"), 2.5);
  layer.SetDescription("*.BLK");
  // The flag has no storage of its own: it is the leading + of the description. Setting it twice
  // must not give ++*.BLK, and clearing it removes the sign again.
  layer.SetGoIntoDirs(true);
  layer.SetGoIntoDirs(true);
  EXPECT_EQ(layer.GetDescription(), "+*.BLK");
  layer.SetGoIntoDirs(false);
  EXPECT_EQ(layer.GetDescription(), "*.BLK");
  layer.FreeAll();
  EXPECT_EQ(layer.GetProperties(), nullptr);
  EXPECT_EQ(layer.GetDescription(), "");
}

TEST_F(ModelScriptsTest, ExpansionByListing) {
  writeDataFolder();
  fs::create_directories(folder / "c" / "dir.shp"); // a folder is no shapefile
  testing::WriteSquareShapefile(folder / "c" / "y.SHP", 0, 0, 1);
  const std::string data = folder.string() + "/";
  // Collects the layer's path elements relative to the data folder and skips the properties
  // element. Backslashes are turned into slashes first, because on this platform the path library
  // takes a backslash for an ordinary character and could not split there.
  auto relative = [&](TLayerScript& layer) {
    std::vector<std::string> paths;
    for (int i = 0; i < layer.Count(); ++i)
      if (auto* p = As<TPathElement>(layer.At(i))) {
        std::string path = p->GetAsString();
        for (char& ch : path)
          if (ch == '\\') ch = '/';
        std::string rel = fs::path(path).lexically_normal().lexically_relative(folder).string();
        paths.push_back(rel);
      }
    return paths;
  };
  // FILE finds nothing for +*.BLK, since the blocks are folders and not files. ELEMENT gives no
  // paths either, because its description is a class name and not a pattern.
  struct Case {
    const char *kind, *description;
    std::vector<std::string> paths;
  } cases[] = {
      // Found in pre-order, inserted in front: the last found comes first.
      {"LIN", "+*.BLK", {"a/b/B2.BLK", "a/B1.BLK"}},
      {"lin", "+*.blk", {"a/b/B2.BLK", "a/B1.BLK"}},
      {"FILE", "+*.BLK", {}},
      {"ARE", "c\\*.SHP", {"c/y.SHP", "c/x.shp"}},
      {"ARE", "c\\x.shp", {"c/x.shp"}},
      {"ELEMENT", "TAreaCollection", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "=" + c.description);
    TLayerScript layer;
    layer.SetName(c.kind);
    layer.SetDescription(c.description);
    layer.AddPropertyByName("@COLOR")->SetAsString("1");
    layer.FillWildNames(data, nullptr);
    layer.FillWildNames(data, nullptr); // replaces the first expansion
    std::vector<std::string> got = relative(layer);
    // The order in which a folder lists its entries is not specified, so the two shapefiles are
    // compared as sorted lists. The order of the nested blocks is part of what is tested and stays
    // unsorted.
    if (std::string(c.description) == "c\\*.SHP") std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.paths;
    if (std::string(c.description) == "c\\*.SHP") std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    ASSERT_NE(layer.GetProperties(), nullptr);
    // The @COLOR property set above guarantees at least one child, so Count() - 1 is a valid index
    // even in the cases that find no path.
    EXPECT_EQ(layer.At(layer.Count() - 1), layer.GetProperties()) << "properties stay last";
  }
  // An absolute pattern without "+" is kept as written.
  TLayerScript absolute;
  absolute.SetName("LIN");
  absolute.SetDescription("C:\\DATA\\*.BLK");
  absolute.FillWildNames(data, nullptr);
  // The single path still holds its wildcard, which shows that an absolute pattern is passed on
  // and not listed against the data folder.
  ASSERT_EQ(absolute.Count(), 1);
  EXPECT_EQ(As<TPathElement>(absolute.At(0))->GetAsString(), "C:\\DATA\\*.BLK");
}

// The link back points to its own parent folder. Without a guard, e.BLK would also turn up as
// d/back/e.BLK, d/back/back/e.BLK and so on.
TEST_F(ModelScriptsTest, LinkLoopsAreWalkedOnce) {
  fs::create_directories(folder / "d" / "e.BLK");
  fs::create_symlink(folder / "d", folder / "d" / "back");
  const std::vector<std::string> paths = ListFilesRecursive(folder.string(), "*.BLK", 16);
  EXPECT_EQ(paths.size(), 1u);
}

// The index groups its records under a child named after the file extension. A layer takes the
// matching records themselves and not copies, so the test can recognise them by pointer.
TEST_F(ModelScriptsTest, ExpansionByTheFolderIndex) {
  auto* index = new TOwnerEntity;
  auto* shp = new TOwnerEntity;
  shp->SetName("shp");
  index->AddElement(shp);
  const std::vector<std::string> names = {"D:\\MAPA\\VRSTVY\\X.SHP", "D:\\MAPA\\Y.SHP",
                                          "D:\\MAPA\\VRSTVY2\\Z.SHP",
                                          "D:\\" + std::string(4000, 'A')};
  std::vector<TPathRectInfoElement*> records;
  for (const std::string& name : names) {
    auto* record = new TPathRectInfoElement;
    record->SetName(name);
    record->FPath = name;
    shp->AddElement(record);
    records.push_back(record);
  }
  // The numbers are positions in records, and the last match comes first, hence 2, 1, 0.
  // VRSTVY\*.SHP takes only record 0, because in VRSTVY2 the name is not followed directly by a
  // separator.
  struct Case {
    const char* description;
    std::vector<int> records; // in the layer's order
  } cases[] = {
      {"+*.SHP", {2, 1, 0}},
      {"VRSTVY\\*.SHP", {0}},
      {"Y.SHP", {1}},
      {"*.DBF", {}},
      // Wildcards in plenty against a long name: the match gives up within
      // its limits instead of running for ever.
      {"+*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*B.SHP", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TLayerScript layer;
    layer.SetName("ARE");
    layer.SetDescription(c.description);
    const auto start = std::chrono::steady_clock::now();
    layer.FillWildNames("D:\\MAPA\\", index);
    // Ten seconds is far more than a bounded match needs, so a slow machine passes while an
    // exploding search on the name of 4000 letters fails.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::vector<int> got;
    for (int i = 0; i < layer.Count(); ++i)
      for (size_t k = 0; k < records.size(); ++k)
        if (layer.At(i) == records[k]) got.push_back(static_cast<int>(k));
    EXPECT_EQ(got, c.records);
  }
  // Each layer was destroyed at the end of its loop pass, so only the shp group still owns the
  // record. A higher count would mean that a layer had kept its hold.
  EXPECT_EQ(records[0]->GetOwnersCount(), 1) << "the layers let the records go";
  release(index);
}

// The example of the data folder: the lines build two interpret layers.
TEST_F(ModelScriptsTest, DataFolderBuildsTwoInterpretLayersAndWritesBackItsLines) {
  writeDataFolder();
  TModelScript* script = readLines(exampleLines);
  ASSERT_NE(script, nullptr);
  // Compared before the build, so the lines come from the script as it was read, together with its
  // expanded paths, which must not appear among them.
  EXPECT_EQ(ModelScriptLines(script), exampleLines);

  TRectEntity* model = build(script);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->Count(), 2);
  auto* lin = As<TInterpretLayer>(model->At(0));
  auto* are = As<TInterpretLayer>(model->At(1));
  ASSERT_NE(lin, nullptr);
  ASSERT_NE(are, nullptr);
  EXPECT_EQ(lin->GetName(), "+*.BLK");
  EXPECT_EQ(lin->GetPath(), "+*.BLK");
  EXPECT_EQ(lin->GetLayerType(), "LIN");
  EXPECT_EQ(lin->GetColor(), 255);
  // A colour alone does not switch its use on; @USECOLOR does that, as the next test shows.
  EXPECT_FALSE(lin->GetUseColor());
  ASSERT_EQ(lin->Count(), 2) << "one collection per block";
  for (int i = 0; i < 2; ++i) {
    auto* lines = As<TEntity>(lin->At(i));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Count(), 4) << "kinds 1 to 3 of the six lines";
    for (int k = 0; k < lines->Count(); ++k) {
      const int64_t kind = lines->At(k)->GetPropertyIntByName("DRUH");
      EXPECT_TRUE(kind >= 1 && kind <= 3) << kind;
    }
  }
  EXPECT_EQ(are->GetName(), "*.SHP") << "the file-name part";
  ASSERT_EQ(are->Count(), 1);
  auto* polygons = As<TRectEntity>(are->At(0));
  ASSERT_NE(polygons, nullptr);
  EXPECT_EQ(polygons->Count(), 1);
  // The extent is that of the one square: 500 to 510 in X and 600 to 610 in Y.
  EXPECT_DOUBLE_EQ(polygons->GetMinX(), 500);
  EXPECT_DOUBLE_EQ(polygons->GetMaxY(), 610);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(mscriptProtocol().empty()) << mscriptProtocol().front();
  EXPECT_TRUE(ui.Shown.empty());
  release(model);
  release(script);
}

TEST_F(ModelScriptsTest, BuilderAddsToAGivenModelAndWriterGivesUnnamedLines) {
  writeDataFolder();
  TModelScript* script = readLines({"ARE=c\\x.shp", "@USECOLOR=1"});
  auto* given = new TRectEntity;
  given->SetName("given");
  TModelByScriptCreator builder;
  // With an output set beforehand, the builder adds its layers to that entity and does not create
  // a model. The test keeps owning the entity and releases it at the end.
  builder.SetOutput(given);
  builder.SetInput(script);
  builder.DoIt();
  EXPECT_EQ(builder.GetOutput(), given);
  ASSERT_EQ(given->Count(), 1);
  EXPECT_TRUE(As<TInterpretLayer>(given->At(0))->GetUseColor());
  EXPECT_DOUBLE_EQ(given->GetMaxX(), 510) << "the model grows with its layers";

  TStringListFromModelScript writer;
  writer.SetInput(script);
  writer.DoIt();
  auto* lines = As<TStringListElement>(writer.GetOutput());
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->GetString(0), "ARE=c\\x.shp");
  EXPECT_EQ(lines->GetStringElementByName("ARE"), nullptr) << "the items are unnamed";
  EXPECT_EQ(lines->GetString(1), "@USECOLOR=1");
  writer.SetInput(given); // no model script: nothing written
  // The writer's output is cleared before the second run, so the null seen afterwards means that
  // nothing was written and is not hidden by the first list. That list lives on in lines.
  writer.SetOutput(nullptr);
  writer.DoIt();
  EXPECT_EQ(writer.GetOutput(), nullptr);
  release(lines);
  release(given);
  release(script);
}

// An extent is in force only when none of its four limits is 0. In the last case three limits are
// set but minX is 0, so the block is read as if no extent were given.
TEST_F(ModelScriptsTest, ExtentLimitsBlocksOnlyWhenAllFourLimitsAreSet) {
  writeDataFolder();
  TModelScript* script = readLines({"LIN=a\\B1.BLK"});
  struct Case {
    double minX, minY, maxX, maxY;
    int collections;
  } cases[] = {
      {0, 0, 0, 0, 1},                // no extent
      {-1600, -2300, -900, -1900, 1}, // over the block
      {10, 10, 20, 20, 0},            // beside it
      {0, -2300, 30, 40, 1},          // a zero limit: no extent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minX);
    // A new builder for each case keeps limits and output from carrying over to the next one.
    TModelByScriptCreator builder;
    builder.SetMinX(c.minX);
    builder.SetMinY(c.minY);
    builder.SetMaxX(c.maxX);
    builder.SetMaxY(c.maxY);
    builder.SetInput(script);
    builder.DoIt();
    auto* model = As<TRectEntity>(builder.GetOutput());
    ASSERT_EQ(model->Count(), 1) << "the layer is made without data too";
    EXPECT_EQ(As<TEntity>(model->At(0))->Count(), c.collections);
    release(model);
  }
  release(script);
}

// Counts the events at file level, since the handler is a plain function without state. The test
// sets it to 0 before the build.
int newObjectsSeen = 0;
void countNewObject(TObject*, TElement* element) {
  if (element) ++newObjectsSeen;
}
// The method value given to the builder keeps a pointer to this object, so it has static lifetime
// and outlasts every builder.
TMethodCode countNewObjectCode{"ModelScriptsTest.CountNewObject", &countNewObject};

TEST_F(ModelScriptsTest, NewObjectEventReachesTheBlockReader) {
  writeDataFolder();
  TModelScript* script = readLines({"LIN=a\\B1.BLK", "!DRUH=1"});
  RegisterMethodCode(countNewObjectCode);
  newObjectsSeen = 0;
  TModelByScriptCreator builder;
  ASSERT_TRUE(SetPropStringByName(&builder, "OnNewObject", "")) << "published";
  builder.SetOnNewObject(TMethod{&countNewObjectCode, nullptr});
  builder.SetInput(script);
  builder.DoIt();
  auto* model = As<TRectEntity>(builder.GetOutput());
  ASSERT_EQ(model->Count(), 1);
  EXPECT_EQ(As<TEntity>(model->At(0))->Count(), 1);
  // The filter !DRUH=1 leaves two lines of the block, and the handler must have been called at
  // least for those. The count is a lower bound because the reader may report other new elements
  // as well.
  EXPECT_EQ(As<TEntity>(As<TEntity>(model->At(0))->At(0))->Count(), 2);
  EXPECT_GE(newObjectsSeen, 2);
  release(model);
  release(script);
}

TEST_F(ModelScriptsTest, LowerCaseKindLoadsTheSameLayer) {
  writeDataFolder();
  std::vector<size_t> counts;
  for (const char* kind : {"LIN", "lin"}) {
    TModelScript* script = readLines({std::string(kind) + "=+*.BLK", "!DRUH=1,2,3"});
    TRectEntity* model = build(script);
    ASSERT_EQ(model->Count(), 1);
    auto* layer = As<TInterpretLayer>(model->At(0));
    size_t lines = 0;
    for (int i = 0; i < layer->Count(); ++i)
      lines += static_cast<size_t>(As<TEntity>(layer->At(i))->Count());
    counts.push_back(lines);
    // The layer type comes out in upper case for both spellings, although the script keeps the
    // name as it was written.
    EXPECT_EQ(layer->GetLayerType(), "LIN");
    release(model);
    release(script);
  }
  // Two blocks with four lines each of kinds 1 to 3 make 8.
  EXPECT_EQ(counts[0], 8u);
  EXPECT_EQ(counts[1], counts[0]);
}

// Under the compatibility rule, a layer without transparency puts its collection straight into the
// model, and only the one with @TRANSPARENCY keeps an interpret layer. @USECOLOR=ANO is taken as
// true and does not prevent the unwrapping. The three LIN lines and the FILE line give the four
// elements; TAB matches no file and adds none.
TEST_F(ModelScriptsTest, CompatibilityRuleAndUseColourPerLayer) {
  writeDataFolder();
  TModelScript* script =
      readLines({"LIN=a\\B1.BLK", "@USECOLOR=ANO", "LIN=a\\B1.BLK", "LIN=a\\B1.BLK",
                 "@TRANSPARENCY=30", "TAB=*.DBF", "FILE=c\\x.shp"});
  TModelByScriptCreator builder;
  builder.SetCompatibility30(true);
  builder.SetInput(script);
  builder.DoIt();
  auto* model = As<TRectEntity>(builder.GetOutput());
  ASSERT_NE(model, nullptr);
  // Two plain collections, then the layer with transparency, then the file
  // element straight in the model too.
  ASSERT_EQ(model->Count(), 4);
  EXPECT_NE(As<TGeometryElementCollection>(model->At(0)), nullptr);
  EXPECT_NE(As<TGeometryElementCollection>(model->At(1)), nullptr);
  auto* transparent = As<TInterpretLayer>(model->At(2));
  ASSERT_NE(transparent, nullptr);
  EXPECT_EQ(transparent->GetTransparency(), 30);
  ASSERT_EQ(transparent->Count(), 1);
  EXPECT_NE(As<TFileElement>(model->At(3)), nullptr);
  release(model);

  // Without the rule: the second layer does not inherit use-colour.
  TRectEntity* plain = build(script);
  // The count is again 4, but the LIN elements are now interpret layers. A build with the rule and
  // one without it can therefore be told apart only by the types.
  ASSERT_EQ(plain->Count(), 4) << "TAB makes no layer without paths";
  EXPECT_TRUE(As<TInterpretLayer>(plain->At(0))->GetUseColor());
  EXPECT_FALSE(As<TInterpretLayer>(plain->At(1))->GetUseColor());
  release(plain);
  release(script);
}

TEST_F(ModelScriptsTest, ElementLayersAndPropertyLinesAreLimitedToPublishedData) {
  writeDataFolder();
  // An ordinary object in the world whose handle is written into two property lines. If the
  // builder turned such a text into an object reference, @ElementToFree could destroy this object.
  auto* victim = new TOwnerEntity;
  victim->SetName("victim");
  world->GetObjectModel()->AddElement(victim);
  const std::string handle = std::to_string(victim->Handle());
  TModelScript* script =
      readLines({"ELEMENT=TPolyLineCollection", "@Name=Cesty", "@ElementToFree=" + handle,
                 "@Symbol=x", "ELEMENT=TModelScriptCreator", "ELEMENT=TNoSuchClass",
                 "LIN=a\\B1.BLK", "@Input=" + handle, "@Condition=Druh = 1"});
  TRectEntity* model = build(script);
  ASSERT_NE(model, nullptr);
  // Only TPolyLineCollection and the LIN layer remain. TModelScriptCreator is a registered class
  // but neither a layer nor geometry, and TNoSuchClass is not registered at all. A refused line
  // does not stop the ones after it.
  ASSERT_EQ(model->Count(), 2);
  EXPECT_EQ(model->At(0)->GetName(), "Cesty");
  EXPECT_NE(world->GetObjectModel()->FindElementName("victim"), nullptr) << "nothing freed";
  auto* lin = As<TInterpretLayer>(model->At(1));
  ASSERT_EQ(lin->Count(), 1);
  // The condition is split at its first equals sign and keeps the second in its value. It selects
  // the two lines of kind 1 although the field name is written in mixed case.
  EXPECT_EQ(As<TEntity>(lin->At(0))->Count(), 2) << ::testing::PrintToString(mscriptProtocol());

  // The Czech texts are matched literally, so a change of wording in the builder has to be
  // repeated here.
  EXPECT_TRUE(protocolHas("TModelScriptCreator není třída vrstvy ani geometrie"));
  EXPECT_TRUE(protocolHas("TNoSuchClass není registrovaná třída"));
  EXPECT_TRUE(protocolHas("@ElementToFree"));
  EXPECT_TRUE(protocolHas("@Input"));
  EXPECT_TRUE(protocolHas("při stavbě modelu"));
  EXPECT_TRUE(ui.Shown.empty()) << "no box per item";
  release(model);
  release(script);
}

TEST_F(ModelScriptsTest, OtherProjectsLayersComeOnlyFromUnderTheRoots) {
  fs::create_directories(folder / "projects" / "p1");
  fs::create_directories(folder / "outside");
  // A project's data: DATA / Layers / LIN_HRANICE.
  auto* data = new TOwnerEntity;
  data->SetName("DATA");
  auto* layers = new TOwnerEntity;
  layers->SetName("Layers");
  data->AddElement(layers);
  auto* hranice = new TPolyLineCollection;
  hranice->SetName("LIN_HRANICE");
  layers->AddElement(hranice);
  // The same content is saved once inside the project folder and once outside it. Whatever keeps
  // the second file from loading is therefore its place and not its data.
  for (const fs::path& file :
       {folder / "projects" / "p1" / "data.nel", folder / "outside" / "x.nel"}) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(data);
    saver->DoIt();
    DestroyElement(saver);
  }
  release(data);
  // The written path lies under the project folder but leads out of it. The builder has to judge
  // the resolved location, or the second layer would be filled.
  fs::create_symlink(folder / "outside", folder / "projects" / "link");
  mainTool->GetOptions()->FProjectDirectory = (folder / "projects").string();

  auto* script = new TModelScript;
  for (const std::string& path :
       {(folder / "projects" / "p1" / "data").string(),
        (folder / "projects" / "link" / "x.nel").string(), (folder / "outside" / "x").string()}) {
    // The script is put together by hand, because the line reader does not accept KUV; each layer
    // must then also be expanded here. The first path has no extension and still finds data.nel.
    TLayerScript* layer = script->AddLayerScript("KUV", path);
    layer->AddPropertyByName("@VRSTVA")->SetAsString("LIN_HRANICE");
    layer->FillWildNames(folder.string(), nullptr);
  }
  TRectEntity* model = build(script);
  ASSERT_EQ(model->Count(), 3);
  auto* first = As<TInterpretLayer>(model->At(0));
  EXPECT_EQ(first->GetName(), "KUV LIN_HRANICE");
  ASSERT_EQ(first->Count(), 1);
  EXPECT_EQ(first->At(0)->GetName(), "LIN_HRANICE");
  EXPECT_EQ(As<TInterpretLayer>(model->At(1))->Count(), 0) << "a link leading out";
  EXPECT_EQ(As<TInterpretLayer>(model->At(2))->Count(), 0) << "outside the roots";
  EXPECT_TRUE(protocolHas("mimo složky projektu a dat"));
  // Loaded projects are kept under PROJECTS in the world's object model. One entry means that
  // neither refused path was loaded on the side.
  auto* projects = As<TEntity>(world->GetObjectModel()->FindElementName("PROJECTS"));
  ASSERT_NE(projects, nullptr);
  EXPECT_EQ(projects->Count(), 1);

  // A second build takes the project from the cache: the same layer.
  TRectEntity* again = build(script);
  // Equal pointers show that both models hold the very same layer and not a copy. The check runs
  // while the first model is still alive.
  EXPECT_EQ(As<TEntity>(again->At(0))->At(0), first->At(0));
  release(again);
  release(model);
  release(script);
}

TEST_F(ModelScriptsTest, DynamicModelBuildsOncePerFolderWithARegisterOfItsOwn) {
  writeDataFolder();
  // Another import holds registrations in the shared register.
  TShapeFileImport other;
  other.SetFileName((folder / "c" / "x.shp").string());
  // The areas are kept until the end of the test, so that their registrations stay in use while
  // the dynamic model builds and frees its own.
  TElement* otherAreas = other.ReadAreas();
  TRegister* shared = FindRegister();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->Count(), 1);

  TModelScript* script = readLines(exampleLines);
  TModelScriptToDynamicModel regroup;
  regroup.SetInput(script);
  regroup.DoIt();
  auto* dynamic = As<TDynamicModel>(regroup.GetOutput());
  ASSERT_NE(dynamic, nullptr);
  // The example lines expand to three paths in three different folders, and each folder gets a
  // script of its own.
  ASSERT_EQ(dynamic->Count(), 3);
  std::vector<std::string> folders;
  for (int i = 0; i < dynamic->Count(); ++i) {
    // Folder names may hold backslashes and end in a separator, so both are evened out before the
    // comparison.
    std::string name = dynamic->At(i)->GetName();
    for (char& ch : name)
      if (ch == '\\') ch = '/';
    while (!name.empty() && name.back() == '/') name.pop_back();
    folders.push_back(fs::path(name).lexically_normal().lexically_relative(folder).string());
    auto* part = As<TModelScript>(dynamic->At(i));
    ASSERT_EQ(part->Count(), 1);
    auto* layer = As<TLayerScript>(part->At(0));
    const bool lines = layer->GetName() == "LIN";
    EXPECT_EQ(layer->Count(), lines ? 2 : 1) << "the path and the shared properties";
    if (lines) {
      // The same properties object hangs in the source layer and in the regrouped ones, so a
      // change made through one is seen by the others.
      EXPECT_EQ(layer->GetProperties(), As<TLayerScript>(script->At(0))->GetProperties());
    }
  }
  // Found paths stand in reverse order of finding.
  EXPECT_EQ(folders, (std::vector<std::string>{"a/b", "a", "c"}));
  EXPECT_EQ(dynamic->GetActualIndex(), -1);
  EXPECT_EQ(dynamic->Get(0), dynamic->At(0)) << "inactive: the scripts";

  // From here on Get builds and returns models, where it returned the scripts while inactive.
  // Index 1 is the folder a, with the block B1.
  dynamic->SetActive(true);
  TElement* first = dynamic->Get(1);
  ASSERT_NE(first, nullptr);
  TRegister* own = dynamic->GetOwnRegister();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->Count(), 1) << "the block's registrations are its own";
  EXPECT_EQ(FindRegister(), shared);
  EXPECT_EQ(dynamic->Get(1), first) << "built once";
  // The reference goes null when its element is freed, so it can show the release below, which the
  // raw pointer in first cannot.
  TElementRef<TElement> firstRef = first;

  TElement* second = dynamic->Get(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(firstRef.Get(), nullptr) << "the previous folder's model is freed";
  EXPECT_EQ(FindRegister(), shared);
  EXPECT_EQ(shared->Count(), 1) << "the other import keeps its registrations";
  // The folder c holds the same shapefile that the other import has read. Its object is still
  // found in the shared register, so building and freeing with the model's own register left that
  // one alone.
  EXPECT_NE(As<TBlockRegister>(shared->At(0))->GetObject("P", 1), nullptr);
  auto* layer = As<TInterpretLayer>(As<TEntity>(second)->At(0));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(As<TEntity>(layer->At(0))->Count(), 1);

  release(dynamic);
  release(script);
  release(otherAreas);
}

} // namespace
} // namespace kuv
