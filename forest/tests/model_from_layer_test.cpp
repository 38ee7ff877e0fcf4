// Building models from layers: a DireD block read through a model script into target layers,
// transfer lists (plain, DYNAMIC, "@", per group), the filter rectangle, the error collection,
// Error after a run, the progress run and when the register of imported objects may go.
#include "forest/model_from_layer.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/tests/dired_sample_block.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/object.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// What the main tool of the test world was told: protocol lines and progress reports.
struct TCmlSeen {
  std::vector<std::string> Protocol;
  // The positions and maxima keep the order in which the messages arrived, so a test can compare a
  // whole progress run with one vector.
  std::vector<int> Positions;
  std::vector<int> Maxima;
  std::vector<std::string> Texts;
  int Starts = 0, Ends = 0;
};
// The record is one static object, which both the main tool and the tests reach without holding
// each other. It outlives a single test, so SetUp clears it.
TCmlSeen& cmlSeen() {
  static TCmlSeen seen;
  return seen;
}

class TCmlMainTool : public TTechnology {
  KUV_CLASS(TCmlMainTool)
public:
  // The message is only looked at and then passed on to the base class, so the technology handles
  // it as usual.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message) {
      const int32_t number = message->GetMessage();
      if (auto* text = As<TNelpaTextMessage>(message)) {
        if (number == tm_AddToProtocol) cmlSeen().Protocol.push_back(text->GetText());
        if (number == tm_ProgressText) cmlSeen().Texts.push_back(text->GetText());
      }
      // A comparison adds 1 when it is true and 0 otherwise, so starts and ends are counted
      // separately and can be compared after a run.
      cmlSeen().Starts += number == tm_StartProgress;
      cmlSeen().Ends += number == tm_EndProgress;
      if (auto* progress = As<TProgressMessage>(message)) {
        if (number == tm_Progress) cmlSeen().Positions.push_back(progress->FProgress);
        if (number == tm_MaxProgress) cmlSeen().Maxima.push_back(progress->FMaxProgress);
      }
    }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TCmlMainTool, TTechnology, "tests") {}

class ModelFromLayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    // The decimal comma is set explicitly, because numbers given as text depend on it: "12,5" is
    // read as 12.5 in the test of property names.
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    cmlSeen() = {};
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TCmlMainTool);
    static std::atomic<int> serial{0};
    // The process number keeps test programs running side by side apart, and the serial number
    // separates tests in one process, for example kuv_cml_<pid>_0 and kuv_cml_<pid>_1.
    folder = fs::temp_directory_path() /
             ("kuv_cml_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    // A block is a folder and not a single file, so it has to exist before the sample data are
    // written into it.
    fs::create_directories(folder / "B1.BLK");
    testing::sampleBlock().Write((folder / "B1.BLK").string());
    dataModel = new TStringListElement;
    tool = new TCreateModelFromLayer;
    // This text is put in front of the tool's messages, and the tests look for it as "Stavba:
    // ...".
    tool->SetComment("Stavba");
    tool->SetDirectory(folder.string());
    tool->SetDataModel(dataModel);
    // The targets are made here but not given to the tool. Each test sets the ones it needs, so a
    // missing target can be tested as well.
    lines = new TRectEntity;
    areas = new TRectEntity;
    points = new TRectEntity;
    texts = new TRectEntity;
  }
  void TearDown() override {
    // A test that destroys one of these elements itself sets its pointer to null, so that it is
    // not destroyed a second time here.
    for (TElement* e : std::vector<TElement*>{tool, dataModel, lines, areas, points, texts})
      DestroyElement(e);
    ClearMessageQueue();
    // The world is taken out of its global place before it is deleted, so that the global pointer
    // does not refer to a deleted object.
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    fs::remove_all(folder);
  }
  void setTargets() {
    tool->SetLinesLayer(lines);
    tool->SetAreasLayer(areas);
    tool->SetPointsLayer(points);
    tool->SetTextsLayer(texts);
  }
  // The lines are added to what the data model already holds. A test that calls this more than
  // once has to empty the data model in between.
  void run(const std::vector<std::string>& layerLines) {
    for (const std::string& line : layerLines) dataModel->AddString(line);
    // The data model holds NAME=VALUE items.
    dataModel->ParamToNames();
    tool->DoIt();
    // Protocol lines and progress reports travel as messages. They reach the main tool's record
    // only here, so the record is read after this call.
    ProcessMessages();
  }
  int protocolCount(const std::string& part) {
    int n = 0;
    // A line counts once if it contains the text anywhere, so the rest of the message may differ.
    for (const auto& line : cmlSeen().Protocol) n += line.find(part) != std::string::npos;
    return n;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  fs::path folder;
  TStringListElement* dataModel = nullptr;
  TCreateModelFromLayer* tool = nullptr;
  TRectEntity *lines = nullptr, *areas = nullptr, *points = nullptr, *texts = nullptr;
};

// A builder whose own step makes a stand group for each area read: compartment by the area's
// kind, transferred into the free attribute ODD.
class TCmlStandBuilder : public TCreateModelFromLayer {
  KUV_CLASS(TCmlStandBuilder)
public:
  void CreateModel() override {
    // The base class goes first, because its step moves the areas into the target layer which the
    // loop below reads.
    TCreateModelFromLayer::CreateModel();
    TEntity* layer = GetAreasLayer();
    // Without an area target the loop does not start, and the model stays empty.
    for (int i = 0; layer && i < layer->Count(); ++i) {
      TElement* area = layer->At(i);
      // Each call makes its unit current, and the next one works below it, so the order from unit
      // to group is fixed. Areas of kinds 10 and 11 give 1/1/10/a/1/1 and 1/1/11/a/1/2.
      Model.CreateLHCCislo(1);
      Model.CreateLSCislo(1);
      Model.CreateOddeleniCislo(static_cast<int32_t>(area->GetPropertyIntByName("ODD")));
      Model.CreateDilecName("a");
      Model.CreatePorostName("1");
      Model.CreateSkupinaName(std::to_string(i + 1));
    }
  }
  Tgis_ForestModel Model;
};
KUV_IMPLEMENT_CLASS(TCmlStandBuilder, TCreateModelFromLayer, "tests") {}

TDynamicProperties* cmlAttributes(TElement* feature) {
  auto* attributed = As<TPropertyGeometryElement>(feature);
  // Null has more than one meaning here: the feature cannot carry attributes, it has no set yet,
  // or its set is of another class.
  return attributed ? As<TDynamicProperties>(attributed->GetProperties()) : nullptr;
}

TEST_F(ModelFromLayerTest, BlockLayersGoIntoTheTargetsWithTheirAttributesTransferred) {
  setTargets();
  TStringListElement* list = tool->GetAreaTransferModel();
  // The three entries show three ways of copying. A plain pair goes from property to property,
  // DYNAMIC makes a free attribute under the same name, and "@" makes a free attribute with the
  // name on the right.
  list->AddNameString("Druh", "Znacka");
  list->AddNameString("DYNAMIC", "Barva");
  list->AddNameString("@Druh", "KOD");
  run({"LIN=B1.BLK", "ARE=B1.BLK", "PNT=B1.BLK", "TXT=B1.BLK"});
  EXPECT_EQ(tool->GetError(), 0) << "every layer read was transferred";
  EXPECT_FALSE(tool->GetInProgress()) << "the run's progress ends with it";
  EXPECT_EQ(cmlSeen().Texts, (std::vector<std::string>{"čtení dat...", "přenos do modelu..."}));
  // All four kinds come from the same block, and each target receives only its own kind.
  EXPECT_EQ(lines->Count(), 6);
  EXPECT_EQ(points->Count(), 2);
  EXPECT_EQ(texts->Count(), 2);
  ASSERT_EQ(areas->Count(), 2);
  std::vector<std::string> kinds;
  for (int i = 0; i < areas->Count(); ++i) {
    TElement* area = areas->At(i);
    const std::string kind = area->GetPropertyStringByName("Druh");
    kinds.push_back(kind);
    EXPECT_EQ(area->GetPropertyStringByName("Znacka"), kind);
    TDynamicProperties* set = cmlAttributes(area);
    ASSERT_NE(set, nullptr) << "made for the copies into free attributes";
    EXPECT_EQ(set->GetPropertyStringByName("KOD"), kind);
    EXPECT_EQ(set->GetPropertyStringByName("Barva"), area->GetPropertyStringByName("Barva"));
    EXPECT_TRUE(set->HasPropertyByName("Barva"));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"10", "11"}));
  // Lines had no list: no attribute set was made for them.
  for (int i = 0; i < lines->Count(); ++i) EXPECT_EQ(cmlAttributes(lines->At(i)), nullptr);
  // The targets' rectangles hold what they received.
  EXPECT_DOUBLE_EQ(areas->GetMinX(), -1100);
  EXPECT_DOUBLE_EQ(areas->GetMaxY(), -2000);
  EXPECT_DOUBLE_EQ(lines->GetMinX(), -1500);
  ASSERT_NE(tool->GetData(), nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < tool->GetData()->Count(); ++i)
    names.push_back(tool->GetData()->At(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"LIN", "ARE", "PNT", "TXT"}));
  EXPECT_TRUE(ui.Shown.empty());

  // A second run empties the scratch data first; the features live on in the targets.
  tool->DoIt();
  // The scratch data again hold four layers and not eight, while the areas grow from 2 to 4,
  // because a run adds to its targets and does not empty them.
  EXPECT_EQ(tool->GetData()->Count(), 4);
  EXPECT_EQ(areas->Count(), 4);
  // This feature comes from the first run. Reading it shows that emptying the scratch data did not
  // free what had already been handed over.
  EXPECT_EQ(areas->At(0)->GetPropertyStringByName("Znacka"), "10");
}

TEST_F(ModelFromLayerTest, OwnModelStepBuildsUnitsByPath) {
  auto* builder = new TCmlStandBuilder;
  builder->SetDirectory(folder.string());
  builder->SetDataModel(dataModel);
  builder->SetAreasLayer(areas);
  // The free attribute ODD filled by this entry is what the builder's own step reads as the
  // compartment number, so the transfer must be done before that step.
  builder->GetAreaTransferModel()->AddNameString("@Druh", "ODD");
  dataModel->AddNameString("ARE", "B1.BLK");
  builder->DoIt();
  Tgis_ForestModel& model = builder->Model;
  for (int odd : {10, 11}) {
    SCOPED_TRACE(odd);
    // The units exist already, so these calls only make them current again. The lookups below
    // search under the current unit and depend on this.
    model.CreateLHCCislo(1);
    model.CreateLSCislo(1);
    Tgis_Oddeleni* compartment = model.GetOddeleniCislo(odd);
    ASSERT_NE(compartment, nullptr);
    // The part was created as "a" and is found as "A", so the lookup by name ignores case.
    ASSERT_NE(model.GetDilecName("A"), nullptr);
    ASSERT_NE(model.GetPorostName("1"), nullptr);
  }
  model.CreateLSCislo(1);
  EXPECT_EQ(model.GetOddeleniCislo(12), nullptr);
  EXPECT_EQ(builder->GetError(), 0);
  // The builder goes before TearDown destroys the data model and the target it refers to. The
  // forest model is its member and goes with it.
  DestroyElement(builder);
}

TEST_F(ModelFromLayerTest, ErrorAndMessagesByWhatIsMissing) {
  struct Case {
    const char* name;
    bool dataModel;
    // A pattern that matches no file gives a protocol line, while a plain name without data gives
    // only the error. The two cases that look alike differ in emptyMessages.
    std::vector<std::string> lines;
    bool areaTarget;
    int error;
    int emptyMessages;
    const char* box;
  } cases[] = {
      {"no data model", false, {}, true, 1, 0, nullptr},
      {"no file matches", true, {"ARE=*.XYZ"}, true, 1, 1, nullptr},
      {"empty layer", true, {"ARE=none.BLK"}, true, 1, 0, nullptr},
      {"everything transferred", true, {"ARE=B1.BLK", "LIN=B1.BLK"}, true, 0, 0, nullptr},
      {"no area target",
       true,
       {"ARE=B1.BLK", "LIN=B1.BLK"},
       false,
       1,
       0,
       "Stavba: Není nastavena entita pro plochy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cmlSeen() = {};
    ui.Shown.clear();
    // One tool and one data model serve all cases. Without this, the lines of earlier cases would
    // be read again, because run only adds to them.
    dataModel->FreeAll();
    // The lines are emptied so that the count of 6 below belongs to this case alone. The areas may
    // pile up, since they are not counted here.
    lines->FreeAll();
    tool->SetDataModel(c.dataModel ? dataModel : nullptr);
    tool->SetLinesLayer(lines);
    tool->SetAreasLayer(c.areaTarget ? areas : nullptr);
    run(c.lines);
    EXPECT_EQ(tool->GetError(), c.error);
    EXPECT_FALSE(tool->GetInProgress());
    // Progress is started even when there is nothing to read, so the balance of starts and ends is
    // also tested on the paths that give up early.
    EXPECT_GT(cmlSeen().Starts, 0);
    EXPECT_EQ(cmlSeen().Ends, cmlSeen().Starts) << "every progress run started is ended";
    EXPECT_EQ(protocolCount("Stavba: Nebyla nalezena žádná data která by stála za import"),
              c.emptyMessages);
    if (c.box) {
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_EQ(ui.Shown[0].text, c.box);
      EXPECT_EQ(lines->Count(), 6) << "the other kinds are still transferred";
    } else {
      EXPECT_TRUE(ui.Shown.empty());
    }
  }
}

TEST_F(ModelFromLayerTest, ElementsFreedAfterBeingSetReadAsMissing) {
  setTargets();
  // The tool was given this layer just before and is not told that it is gone. It has to notice by
  // itself and treat the target as not set.
  DestroyElement(areas);
  areas = nullptr;
  run({"ARE=B1.BLK", "LIN=B1.BLK"});
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Stavba: Není nastavena entita pro plochy");
  EXPECT_EQ(lines->Count(), 6);

  DestroyElement(dataModel);
  dataModel = nullptr;
  // The tool is started directly, because run would write into the data model that has just been
  // destroyed.
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 1) << "no data model";
  // The count is still that of the first run, so the second one stopped before any transfer.
  EXPECT_EQ(lines->Count(), 6);
}

TEST_F(ModelFromLayerTest, FilterRectangleReadsOnlyTheFeaturesInside) {
  setTargets();
  // The three lines right of the areas (S-JTSK 1200..1500 x 2000..2150, axes negated).
  tool->SetUseRectFilter(true);
  // The limits are the negated box -1500..-1200 by -2150..-2000, widened by 10 on each side so
  // that no line lies exactly on the edge.
  tool->SetFilterMinX(-1510);
  tool->SetFilterMinY(-2160);
  tool->SetFilterMaxX(-1190);
  tool->SetFilterMaxY(-1990);
  run({"LIN=B1.BLK", "ARE=B1.BLK"});
  EXPECT_EQ(lines->Count(), 3);
  for (int i = 0; i < lines->Count(); ++i)
    EXPECT_LE(As<TRectEntity>(lines->At(i))->GetMaxX(), -1190);
  // The areas begin at x -1100, to the right of the filter's edge at -1190, so none of them is
  // read although their layer is listed.
  EXPECT_EQ(areas->Count(), 0);

  // Off, the same rectangle filters nothing.
  lines->FreeAll();
  tool->SetUseRectFilter(false);
  tool->DoIt();
  EXPECT_EQ(lines->Count(), 6);
  EXPECT_EQ(areas->Count(), 2);
}

// Points of the given groups (a DireD feature's group is its kind) in a point collection,
// colour 3.
TPointCollection* cmlPoints(const std::vector<int32_t>& groups) {
  // The collection belongs to the caller, who destroys it at the end of the test, after the
  // features have gone through the transfer.
  auto* collection = new TPointCollection;
  for (int32_t group : groups) {
    auto* point = new TDiredPointElement;
    point->SetGroup(group);
    point->SetPropertyStringByName("Barva", "3");
    collection->AddElement(point);
  }
  return collection;
}

TEST_F(ModelFromLayerTest, GroupListsApplyOnlyToTheirGroup) {
  // This general list would set Symbol to 3 if it were used. It is there to show that group lists
  // take its place completely.
  tool->GetPointTransferModel()->AddNameString("Barva", "Symbol");
  TStringListElement* groups = tool->GetPointGroupTransferModel();
  auto* list110 = new TStringListElement;
  list110->SetName("110");
  list110->AddNameString("Barva", "Znacka");
  groups->AddElement(list110);
  TPointCollection* source = cmlPoints({110, 144});
  // The transfer is called directly with points made by hand, so no file is read and the groups
  // can be chosen freely.
  tool->CreateSimpleModel(source, points, tool->GetNoPointTransferModel(),
                          tool->GetPointTransferModel(), tool->GetNoPointGroupTransferModel(),
                          groups);
  ASSERT_EQ(points->Count(), 2);
  EXPECT_EQ(points->At(0)->GetPropertyStringByName("Znacka"), "3");
  EXPECT_EQ(points->At(0)->GetPropertyStringByName("Symbol"), "0") << "group lists replace";
  // Group 144 has no list of its own, so its point keeps the initial 0 in both properties and does
  // not get an attribute set either.
  EXPECT_EQ(points->At(1)->GetPropertyStringByName("Znacka"), "0");
  EXPECT_EQ(points->At(1)->GetPropertyStringByName("Symbol"), "0") << "no fallback";
  EXPECT_EQ(cmlAttributes(points->At(1)), nullptr);
  DestroyElement(source);
}

TEST_F(ModelFromLayerTest, TransferredValuesReachOnlyPlainDataAndAttributes) {
  TPointCollection* source = cmlPoints({5, 5});
  auto* first = As<TDiredPointElement>(source->At(0));
  auto* second = As<TDiredPointElement>(source->At(1));
  first->SetProperties(new TDynamicProperties);
  second->SetProperties(new TDynamicProperties);
  // A value naming another feature's attribute set, as a file attribute could hold it.
  const std::string reference = first->GetPropertyStringByName("Properties");
  // The text must really lead to the first point's set. Otherwise the test would pass simply
  // because the value means nothing.
  ASSERT_EQ(TextToObject(reference), first->GetProperties());
  second->SetName(reference);
  TElement* ownSet = second->GetProperties();
  TStringListElement* list = tool->GetPointTransferModel();
  // This entry tries to write the reference text into Properties. If it were carried out, the
  // second point would end up with the first one's attribute set.
  list->AddNameString("Name", "Properties");
  list->AddNameString("Barva", "Znacka");
  // POPIS is not a property of the point, so the value lands in its attribute set, while Znacka is
  // set on the point itself. Both copies still work beside the refused one.
  list->AddNameString("Barva", "POPIS");
  tool->CreateSimpleModel(source, points, false, list, true, nullptr);
  EXPECT_EQ(second->GetProperties(), ownSet) << "no reference is set from a value";
  EXPECT_EQ(second->GetPropertyStringByName("Znacka"), "3");
  EXPECT_EQ(second->GetProperties()->GetPropertyStringByName("POPIS"), "3");
  EXPECT_TRUE(ui.Shown.empty());
  DestroyElement(source);
}

TEST_F(ModelFromLayerTest, GroupTransferModelLookup) {
  auto* holder = new TStringListElement;
  auto* list = new TStringListElement;
  list->SetName("Abc");
  holder->AddElement(list);
  // The name fits but the class does not: this is a single string, not a list, so looking for
  // "110" must find nothing.
  auto* other = new TStringElement;
  other->SetName("110");
  holder->AddElement(other);
  EXPECT_EQ(TCreateModelFromLayer::GetGroupTransferModel(nullptr, "Abc"), nullptr);
  EXPECT_EQ(TCreateModelFromLayer::GetGroupTransferModel(holder, "aBC"), list);
  EXPECT_EQ(TCreateModelFromLayer::GetGroupTransferModel(holder, "110"), nullptr);
  EXPECT_EQ(TCreateModelFromLayer::GetGroupTransferModel(holder, "144"), nullptr);
  DestroyElement(holder);
}

TEST_F(ModelFromLayerTest, OnlyTheFirstOfTwoAreaLayersIsTransferred) {
  fs::create_directories(folder / "B2.BLK");
  testing::sampleBlock().Write((folder / "B2.BLK").string());
  tool->SetAreasLayer(areas);
  run({"ARE=B1.BLK", "ARE=B2.BLK"});
  // Both layers are read into the scratch data under the same name. The choice of the first one is
  // made only in the transfer.
  ASSERT_EQ(tool->GetData()->Count(), 2);
  EXPECT_EQ(tool->GetData()->At(1)->GetName(), "ARE");
  EXPECT_EQ(areas->Count(), 2);
  ASSERT_GT(As<TEntity>(tool->GetData()->At(0))->Count(), 0);
  // The target holds the same object as the first layer read, not a copy. This also proves that
  // the two areas come from the first block and not from the second.
  EXPECT_EQ(areas->At(0), As<TEntity>(As<TEntity>(tool->GetData()->At(0))->At(0))->At(0));
  EXPECT_EQ(tool->GetError(), 0);
}

TEST_F(ModelFromLayerTest, ScriptsReachTheToolByClassAndPropertyNames) {
  TElement* made = CreateElementByClassName("TCreateModelFromLayer");
  ASSERT_NE(made, nullptr);
  for (const char* name : {"Comment",
                           "Directory",
                           "DataModel",
                           "LinesLayer",
                           "AreasLayer",
                           "PointsLayer",
                           "TextsLayer",
                           "TransferModel",
                           "AreaTransferModel",
                           "LineTransferModel",
                           "PointTransferModel",
                           "AreaGroupTransferModel",
                           "LineGroupTransferModel",
                           "PointGroupTransferModel",
                           "NoTransferModel",
                           "NoAreaTransferModel",
                           "NoLineTransferModel",
                           "NoPointTransferModel",
                           "NoAreaGroupTransferModel",
                           "NoLineGroupTransferModel",
                           "NoPointGroupTransferModel",
                           "FreeRegisterIfPossible",
                           "UseRectFilter",
                           "FilterMinX",
                           "FilterMinY",
                           "FilterMaxX",
                           "FilterMaxY",
                           "Errs"})
    EXPECT_GE(GetPropIndexByName(made, name), 0) << name;
  // Scripts see the flag as text, and it is "True" because no list exists yet. Asking must not
  // create one, as the count of children shows next.
  EXPECT_EQ(made->GetPropertyStringByName("NoPointTransferModel"), "True");
  EXPECT_EQ(As<TEntity>(made)->Count(), 0) << "reading the flag made no list";
  made->SetPropertyStringByName("FilterMaxX", "12,5");
  EXPECT_DOUBLE_EQ(As<TCreateModelFromLayer>(made)->GetFilterMaxX(), 12.5);
  DestroyElement(made);
}

TEST_F(ModelFromLayerTest, ListsAndErrorsAreMadeOnFirstAccessOnly) {
  EXPECT_TRUE(tool->GetNoAreaTransferModel());
  EXPECT_TRUE(tool->GetNoTransferModel());
  EXPECT_TRUE(tool->GetNoLineGroupTransferModel());
  EXPECT_EQ(tool->Count(), 0) << "asking whether a list is empty makes none";
  TStringListElement* areaList = tool->GetAreaTransferModel();
  EXPECT_EQ(areaList->GetName(), "AreaTransferModel");
  // The list exists now but has no entries, and an empty list still counts as none. Only the entry
  // added below changes the answer.
  EXPECT_TRUE(tool->GetNoAreaTransferModel());
  areaList->AddNameString("A", "B");
  EXPECT_FALSE(tool->GetNoAreaTransferModel());
  EXPECT_EQ(tool->GetAreaTransferModel(), areaList);
  TOwnerEntity* errs = tool->GetErrs();
  EXPECT_EQ(errs->GetName(), "Errors");
  EXPECT_EQ(tool->GetErrs(), errs);
  EXPECT_NE(tool->GetTransferModel(), nullptr);
  // The three children are the area list, the error collection and the general list. The repeated
  // calls added nothing.
  EXPECT_EQ(tool->Count(), 3);
  // A list freed by a script is made again, not read after its end.
  tool->FreeElement(areaList);
  // The flag is read first, straight after the freeing, when a remembered pointer would refer to a
  // destroyed list. The call after it makes a new one.
  EXPECT_TRUE(tool->GetNoAreaTransferModel());
  EXPECT_NE(tool->GetAreaTransferModel(), nullptr);
}

TEST_F(ModelFromLayerTest, TransferReportsProgressEveryFiftyFeatures) {
  tool->GetPointTransferModel()->AddNameString("DYNAMIC", "Druh");
  TPointCollection* source = cmlPoints(std::vector<int32_t>(120, 7));
  // CreateSimpleModel is called here without a whole run around it, so the test opens and closes
  // the progress itself.
  tool->StartProgress("x", 0, 100);
  tool->CreateSimpleModel(source, points, false, tool->GetPointTransferModel(), true, nullptr);
  tool->EndProgress();
  ProcessMessages();
  // With 120 features the reports come at indexes 0, 50 and 100. The maximum is the last index,
  // 119, and not the number of features.
  EXPECT_EQ(cmlSeen().Positions, (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(cmlSeen().Maxima, (std::vector<int>{119}));
  ASSERT_EQ(points->Count(), 120);
  // The last point comes after the last report, so this checks that the features between reports
  // are transferred too.
  EXPECT_EQ(cmlAttributes(points->At(119))->GetPropertyStringByName("Druh"), "7");
  DestroyElement(source);
}

TEST_F(ModelFromLayerTest, RegisterIsFreedOnlyWhenNoTargetFeatureIsFiledInIt) {
  // The register is made before the run, so that the block reader has one in which to file its
  // objects and the tool has something it might free.
  ASSERT_NE(FindOrCreateRegister(), nullptr) << "the block reader files what it reads";
  setTargets();
  tool->SetFreeRegisterIfPossible(true);
  run({"ARE=B1.BLK", "LIN=B1.BLK"});
  ASSERT_EQ(areas->Count(), 2);
  // Freeing was asked for, but the features in the targets still depend on the register. It stays,
  // one protocol line says so, and this does not count as an error.
  EXPECT_NE(FindRegister(), nullptr) << "the transferred features read through it";
  EXPECT_EQ(protocolCount("Stavba: Registr importovaných objektů nebyl uvolněn"), 1);
  EXPECT_EQ(tool->GetError(), 0);

  // Once the targets hold nothing filed in it, it goes.
  lines->FreeAll();
  areas->FreeAll();
  // The result tells whether a register was really freed: true now that the targets are empty, and
  // false on the second call, when there is none left.
  EXPECT_TRUE(tool->FreeRegister());
  EXPECT_EQ(FindRegister(), nullptr);
  EXPECT_FALSE(tool->FreeRegister()) << "nothing left to free";
}

} // namespace
} // namespace kuv
