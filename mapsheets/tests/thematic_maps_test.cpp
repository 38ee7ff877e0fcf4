// The thematic map model: maps resolved against the data layers, cleared for saving, connected
// to another map set and disconnected again; the renderer settings of a layer.
#include "mapsheets/thematic/thematic_maps.h"

#include "mapsheets/tests/sheet_test_support.h"
#include "mapsheets/tests/thematic_test_support.h"
#include "model/property_access.h"
#include "platform/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks how a set of thematic maps ties its layers to data entities in the world and lets them go
// again. SetUp puts an entity "Data" with three named rectangles into the world, and mapSet builds
// sets whose layer names match or miss them. A set starts with names only: Reset follows the
// layers path and places the found entity in each layer, ConnectMaps places another set's layers
// in connection elements, and ClearIt empties both before saving. Tests delete the sets they keep
// outside the world, while the data stays with the world. The last tests turn to the renderer a
// layer holds and the settings it passes on.
class ThematicMapsTest : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    data = new TRectEntity;
    data->SetName("Data");
    world->AddElement(data);
    for (const char* name : {"Roads", "Stands", "Texts"}) {
      auto* layer = new TRectEntity;
      layer->SetName(name);
      // The right edge of 10 is read back through a layer in the reset test, where it shows that
      // the extent comes from the data.
      layer->SetByDoubleRect({0, 0, 10, 10});
      data->AddElement(layer);
    }
  }
  void TearDown() override {
    // A Reset with an unresolved path can leave protocol messages waiting; they are dropped so
    // that none reaches the next test.
    ClearMessageQueue();
    SheetTest::TearDown();
  }

  // A set whose maps name the given layers, with "Data" as its layers path.
  TThematicMaps* mapSet(const std::vector<std::pair<std::string, std::vector<std::string>>>& maps) {
    auto* set = new TThematicMaps;
    set->SetName("MAPS");
    // Maps made by NewMap report this path as their own, and a test can then override it on a
    // single map.
    set->SetLayersPath("Data");
    for (const auto& [name, layers] : maps) {
      SetPropStringByName(set, "NewMap", name);
      // GetLastMap is the map just added, so the layers land there. A name listed twice gives two
      // layers, which the connection test relies on.
      for (const std::string& layer : layers)
        SetPropStringByName(set->GetLastMap(), "NewLayer", layer);
    }
    // The set has no owner yet, so the caller must delete it or add it to the world.
    return set;
  }

  static std::vector<std::string> childNames(TEntity* entity) {
    std::vector<std::string> names;
    for (int i = 0; i < entity->Count(); ++i) names.push_back(entity->At(i)->GetName());
    return names;
  }

  TRectEntity* data = nullptr;
};

TEST_F(ThematicMapsTest, NewMapAndLayerAndTheLastOnes) {
  TThematicMaps* set = mapSet({});
  EXPECT_EQ(set->GetLastMap(), nullptr);
  SetPropStringByName(set, "NewMap", "Porosty");
  // NewMap does not look for an existing name: a second map "Porosty" is added, so a name is no
  // unique key.
  SetPropStringByName(set, "NewMap", "Porosty");
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->GetLastMap(), set->At(1));
  EXPECT_EQ(set->GetLastMap()->GetLayersPath(), "Data");
  // Case is ignored in the lookup, so this finds "Porosty".
  set->SetMapName("POROSTY");
  EXPECT_EQ(set->GetActualMap(), set->At(0)) << "the first map of that name";
  set->SetMapName("none");
  EXPECT_EQ(set->GetActualMap(), nullptr);

  TThematicMap* map = set->GetLastMap();
  EXPECT_EQ(map->GetLastLayer(), nullptr);
  SetPropStringByName(map, "NewLayer", "Roads");
  ASSERT_NE(map->GetLastLayer(), nullptr);
  EXPECT_EQ(map->GetLastLayer()->GetName(), "Roads");
  EXPECT_EQ(map->GetLastLayer()->GetLayerName(), "Roads");
  delete set;
}

TEST_F(ThematicMapsTest, ResetHoldsTheDataLayerOfEachNameAndFalseOnTheSetDoesNothing) {
  TThematicMaps* set = mapSet({{"A", {"Roads", "Missing"}}, {"B", {"Stands"}}});
  set->SetReset(false);
  auto* roads = As<TThematicLayer>(As<TEntity>(set->At(0))->At(0));
  EXPECT_EQ(roads->Count(), 0) << "Reset false does nothing";
  SetPropStringByName(set, "Reset", "True");
  ASSERT_EQ(roads->Count(), 1);
  // The pointers are equal: the layer holds the data entity itself and not a copy.
  EXPECT_EQ(roads->At(0), data->FindElementName("Roads"));
  EXPECT_EQ(roads->GetMaxX(), 10) << "the layer's extent is its data's";
  EXPECT_EQ(As<TEntity>(set->At(0))->At(1)->GetPropertyLongIntByName("Count"), 0)
      << "a missing data layer leaves the layer empty";
  set->SetReset(true);
  EXPECT_EQ(roads->Count(), 1) << "a second reset replaces, it does not add";
  EXPECT_EQ(As<TThematicMap>(set->At(0))->GetLayers(), data);
  delete set;
  EXPECT_EQ(data->Count(), 3) << "the data layers belong to the model, not to the maps";
}

TEST_F(ThematicMapsTest, AMissingLayersEntityIsToldToTheProtocol) {
  SetMainThread();
  // The protocol text arrives at the world's main tool, so the attachment and the spy have to be
  // in place before Reset.
  world->AttachToApplication();
  auto* mainTool = new TThematicMessageSpy;
  world->SetMainTool(mainTool);
  TThematicMaps* set = mapSet({{"Porosty", {"Roads"}}});
  // Overrides the path for this map alone; the message must therefore quote this path and not the
  // set's "Data".
  As<TThematicMap>(set->At(0))->SetLayersPath("Data.Nowhere");
  set->SetReset(true);
  ProcessMessages();
  // Exactly one text: the map reports the missing entity once, and its unresolved layer "Roads"
  // adds no line of its own.
  ASSERT_EQ(mainTool->Texts.size(), 1u);
  EXPECT_EQ(mainTool->Texts[0], "ThematicMap Porosty: Layers entity Data.Nowhere not found");
  delete set;
  world->SetMainTool(nullptr);
}

// A map set comes from another person's .NMP: its paths are walked as paths
// and never run, and a number is never taken as an element.
TEST_F(ThematicMapsTest, LayersPathsAreElementPathsOnly) {
  TThematicMaps* set = mapSet({{"A", {"Roads"}}});
  auto* map = As<TThematicMap>(set->At(0));
  // The text of the world's own Self property refers to a live element, yet as a path it has to
  // resolve to nothing.
  const std::string handle = GetPropStringByName(world, "Self");
  // The list mixes calls, an assignment, numbers, a path that runs one step past an existing layer
  // and two names joined by a semicolon.
  const std::string paths[] = {
      "Data.FreeAll()", "WORLD.FreeAll()", "Data := nil", "42", handle, "Data.Roads.Nothing", "",
      "Data;Stands"};
  for (const std::string& path : paths) {
    map->SetLayersPath(path);
    map->SetReset(true);
    EXPECT_EQ(map->GetLayers(), nullptr) << path;
    EXPECT_EQ(As<TEntity>(map->At(0))->Count(), 0) << path;
    // Had "Data.FreeAll()" been executed and not just looked up, the three children would be gone.
    EXPECT_EQ(data->Count(), 3) << path;
  }
  // The counterpart that must work: WORLD is accepted as the start of a path, so "WORLD.FreeAll()"
  // failed above because of its second part.
  map->SetLayersPath("WORLD.Data");
  map->SetReset(true);
  EXPECT_EQ(map->GetLayers(), data);
  set->SetUserMapsPath("WORLD.FreeAll()");
  set->SetReset(true);
  // An index of 0 or more means the world still holds "Data", so the user maps path was not run as
  // a call either.
  EXPECT_GE(world->IndexOf(data), 0);
  delete set;
}

TEST_F(ThematicMapsTest, UserMapsAreMarkedResetAndAddedOnce) {
  TThematicMaps* set = mapSet({{"A", {"Roads"}}});
  auto* users = new TRectEntity;
  users->SetName("Users");
  world->AddElement(users);
  TThematicMaps* own = mapSet({{"Mine", {"Stands"}}});
  users->SetAddAllFrom(own);
  set->SetUserMapsPath("Users");
  // Run twice on purpose of the count below: the set's own "A" plus "Mine" make 2, and a repeated
  // Reset must not make it 3.
  set->SetReset(true);
  set->SetReset(true);
  ASSERT_EQ(set->Count(), 2);
  auto* mine = As<TThematicMap>(set->At(1));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->GetUserMap());
  // Reset was never called on `own`, so the data entity in this layer comes from the reset of
  // `set`, which covers the user maps too.
  EXPECT_EQ(As<TEntity>(mine->At(0))->Count(), 1);
  delete set;
  delete own;
}

TEST_F(ThematicMapsTest, ConnectingPlacesAConnectionBeforeTheOwnLayerOfTheSameKind) {
  TThematicMaps* set = mapSet({{"M", {"Roads", "Stands"}}});
  TThematicMaps* other = mapSet({{"M", {"Roads", "Roads", "Texts"}}, {"N", {"Stands"}}});
  auto* otherM = As<TThematicMap>(other->At(0));
  // Two foreign layers share the name "Roads"; making the second a text layer sets their kinds
  // apart, and each kind gets its own connection.
  As<TThematicLayer>(otherM->At(1))->SetAsText(true);
  other->SetReset(true);

  SetPropObjectByName(set, "ConnectMaps", other);
  SetPropObjectByName(set, "ConnectMaps", other);
  auto* m = As<TThematicMap>(set->At(0));
  // The map starts as Roads, Stands. The plain foreign Roads is connected in front of the own
  // Roads. The text Roads and Texts have no own layer of the same name and kind; they follow Roads
  // in the other map's order, ahead of Stands.
  EXPECT_EQ(childNames(m), (std::vector<std::string>{"Roads_CONNECT", "Roads", "Roads_CONNECT_txt",
                                                     "Texts_CONNECT", "Stands"}));
  for (int i : {0, 2, 3}) {
    auto* connection = As<TThematicConnection>(m->At(i));
    ASSERT_NE(connection, nullptr) << i;
    EXPECT_EQ(connection->GetConnectionType(), 1);
    EXPECT_EQ(connection->Count(), 1) << "connecting twice adds no second copy";
  }
  // The connections hold the other map's layer objects themselves: element 0, the plain Roads, in
  // the first and element 1, the text one, in the "_txt" connection.
  EXPECT_EQ(As<TEntity>(m->At(0))->At(0), otherM->At(0));
  EXPECT_EQ(As<TEntity>(m->At(2))->At(0), otherM->At(1));
  // The set had no map "N", so connecting creates one. The last element is no map but the type 0
  // connection that holds the other set.
  EXPECT_EQ(childNames(set), (std::vector<std::string>{"M", "N", "_CONNECT"}));
  auto* connect = As<TThematicConnection>(set->At(2));
  EXPECT_EQ(connect->GetConnectionType(), 0);
  EXPECT_EQ(connect->Count(), 1);
  EXPECT_EQ(childNames(As<TEntity>(set->At(1))), (std::vector<std::string>{"Stands_CONNECT"}));

  // A layer added to the other set after connecting has no connection.
  SetPropStringByName(otherM, "NewLayer", "Late");
  SetPropObjectByName(set, "DisConnectMaps", other);
  // The connections lose their content but keep their places in the map, so the indices 0, 2 and 3
  // are still right.
  for (int i : {0, 2, 3}) EXPECT_EQ(As<TEntity>(m->At(i))->Count(), 0) << i;
  EXPECT_EQ(connect->Count(), 0);
  EXPECT_EQ(otherM->Count(), 4) << "the foreign layers stay in their own map";
  // The one owner left is the layer's own map; the connection has given up its hold.
  EXPECT_EQ(otherM->At(0)->GetOwnersCount(), 1);

  SetPropObjectByName(set, "ConnectMaps", set->At(0)); // no map set: ignored
  TThematicMaps* empty = mapSet({});
  SetPropObjectByName(set, "ConnectMaps", empty); // an empty set: ignored
  // Still M, N and _CONNECT: neither ignored call added an element.
  EXPECT_EQ(set->Count(), 3);
  delete empty;
  delete set;
  delete other;
}

// What SaveMaps writes and LoadMaps reads: Clear keeps the definitions
// (maps, layers, connections of type 1) and drops every data layer and
// connected layer; Reset after loading resolves them again.
TEST_F(ThematicMapsTest, ClearedForSavingAndResolvedAgainAfterLoading) {
  TThematicMaps* set = mapSet({{"M", {"Roads", "Stands"}}});
  TThematicMaps* other = mapSet({{"M", {"Roads"}}});
  world->AddElement(other); // the other project's model holds it
  other->SetReset(true);
  set->SetConnectMaps(other);
  set->SetReset(true);
  // Its type is left at the default, below 1, so ClearIt frees it while "Roads_CONNECT" of type 1
  // survives. The pointer must not be used after that.
  auto* typeZero = new TThematicConnection;
  typeZero->SetName("old");
  As<TEntity>(set->At(0))->AddElement(typeZero);

  SetPropStringByName(set, "ClearIt", "True");
  auto* m = As<TThematicMap>(set->At(0));
  EXPECT_EQ(childNames(m), (std::vector<std::string>{"Roads_CONNECT", "Roads", "Stands"}))
      << "a connection below type 1 in a map is freed";
  for (int i = 0; i < m->Count(); ++i) EXPECT_EQ(As<TEntity>(m->At(i))->Count(), 0) << i;
  EXPECT_EQ(As<TEntity>(set->At(1))->Count(), 0) << "_CONNECT lets the other set go";
  // The remaining owner is the world, to which the set was added above; that is also why the test
  // does not delete `other` itself.
  EXPECT_EQ(other->GetOwnersCount(), 1);

  for (int format : {1, 2}) {
    auto* loaded = As<TThematicMaps>(roundTrip(set, format));
    ASSERT_NE(loaded, nullptr) << format;
    auto* lm = As<TThematicMap>(loaded->At(0));
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(childNames(lm), childNames(m)) << format;
    EXPECT_NE(As<TThematicConnection>(lm->At(0)), nullptr);
    EXPECT_EQ(As<TThematicConnection>(lm->At(0))->GetConnectionType(), 1);
    EXPECT_EQ(As<TEntity>(lm->At(1))->Count(), 0) << "no data layer in the file";
    // The names and the layers path came through the file, so Reset alone finds the data again.
    // Index 1 is the own "Roads", behind its connection.
    loaded->SetReset(true);
    ASSERT_EQ(As<TEntity>(lm->At(1))->Count(), 1);
    EXPECT_EQ(As<TEntity>(lm->At(1))->At(0), data->FindElementName("Roads"));
    delete loaded;
  }
  EXPECT_EQ(data->Count(), 3);
  delete set;
}

// What a layer draws is part of its definition: its class comes back from
// the file, and a text layer's renderer is told it.
TEST_F(ThematicMapsTest, LayerClassIsStoredWithTheMap) {
  TThematicMaps* set = mapSet({{"M", {"Roads", "Texts"}}});
  auto* roads = As<TThematicLayer>(As<TEntity>(set->At(0))->At(0));
  roads->SetLayerClassName("TPolyLineElement");
  roads->SetInterpretName("TPolyLineElementInterpret");
  auto* texts = As<TThematicLayer>(As<TEntity>(set->At(0))->At(1));
  texts->SetAsText(true);
  // AsText has already created the renderer, so the class name set now must be passed on to an
  // existing object.
  SetPropStringByName(texts, "LayerClassName", "TPointElement");
  EXPECT_EQ(GetPropStringByName(texts->GetInterpret(), "ProcessClassName"), "TPointElement");
  for (int format : {1, 2}) {
    auto* loaded = As<TThematicMaps>(roundTrip(set, format));
    ASSERT_NE(loaded, nullptr);
    auto* map = As<TEntity>(loaded->At(0));
    auto* lr = As<TThematicLayer>(map->At(0));
    EXPECT_EQ(lr->GetLayerClassName(), "TPolyLineElement") << format;
    // No Reset has run on the loaded set: the renderer is there as soon as loading ends.
    ASSERT_NE(lr->GetInterpret(), nullptr) << format;
    EXPECT_EQ(lr->GetInterpret()->ClassName(), "TPolyLineElementInterpret");
    auto* lt = As<TThematicLayer>(map->At(1));
    ASSERT_NE(lt->GetInterpret(), nullptr) << format;
    EXPECT_EQ(GetPropStringByName(lt->GetInterpret(), "ProcessClassName"), "TPointElement")
        << format;
    delete loaded;
  }
  delete set;
}

TEST_F(ThematicMapsTest, RendererSettingsPassedByName) {
  auto* layer = new TThematicLayer;
  layer->SetLayerType("LIN");
  layer->SetSimpleLines(true);
  // SimpleLines was stored before a renderer existed and LinePoints is set after, so the layer has
  // to hand over stored settings on creation and forward later changes as well.
  layer->SetInterpretName("TInterpretTopLinii");
  ASSERT_NE(layer->GetInterpret(), nullptr);
  EXPECT_EQ(GetPropStringByName(layer->GetInterpret(), "SimpleLines"), "True");
  layer->SetLinePoints(true);
  EXPECT_EQ(GetPropStringByName(layer->GetInterpret(), "LinePoints"), "True");
  EXPECT_TRUE(layer->IsLinesLayer());
  layer->SetLayerType("lin");
  EXPECT_FALSE(layer->IsLinesLayer()) << "compared exactly";

  layer->SetLayerClassName("TDireDTextElement");
  layer->SetPropertyName("Cislo");
  layer->SetTextSize(2.5);
  // Replaces the line renderer by a text renderer and fills it with the values set just before.
  SetPropStringByName(layer, "AsText", "True");
  TInterpret* text = layer->GetInterpret();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ClassName(), "TGeneralTextInterpret");
  EXPECT_EQ(GetPropStringByName(text, "PropText"), "Cislo");
  // The test never set X, Arial, AbsSize or UseColor; they are in place once AsText has made the
  // renderer.
  EXPECT_EQ(GetPropStringByName(text, "PropX"), "X");
  // Numbers travel as text with a decimal comma: 2.5 arrives as "2,5", and the later 4 as "4".
  EXPECT_EQ(GetPropStringByName(text, "ValHeight"), "2,5");
  EXPECT_EQ(GetPropStringByName(text, "ValFont"), "Arial");
  EXPECT_EQ(GetPropStringByName(text, "AbsSize"), "True");
  EXPECT_EQ(GetPropStringByName(text, "UseColor"), "True");
  // Both changes are read through the old pointer `text`, so they must update the existing
  // renderer and not build a new one.
  layer->SetPropertyName("Druh");
  layer->SetTextSize(4);
  EXPECT_EQ(GetPropStringByName(text, "PropText"), "Druh");
  EXPECT_EQ(GetPropStringByName(text, "ValHeight"), "4");
  layer->SetAsText(true);
  EXPECT_EQ(layer->GetInterpret(), text) << "the same renderer class is kept";
  delete layer;
}

// What the layered renderer and the model builders reach through the interpret layer's own
// published setters lands in the thematic layer's overrides: a renderer handed over by the
// property "Interpret" takes the layer's settings, and "AsText" makes it a text renderer.
TEST_F(ThematicMapsTest, TheInterpretLayersSettersReachTheThematicLayer) {
  auto* layer = new TThematicLayer;
  layer->SetLayerType("LIN");
  layer->SetLinePoints(true);
  layer->SetFillBackGround(true);
  TInterpretLayer* base = layer;
  // SimpleLines is never set on the layer, so it checks that a default is passed on too: the
  // renderer starts at "True" and must end at "False".
  const struct {
    const char* property;
    bool value;
  } passed[] = {{"LinePoints", true}, {"SimpleLines", false}, {"FillBackGround", true}};
  auto* renderer = As<TInterpret>(CreateElementByClassName("TInterpretTopLinii"));
  ASSERT_NE(renderer, nullptr);
  // Opposite of what the layer holds: only the layer's setter can change them.
  for (const auto& p : passed)
    SetPropStringByName(renderer, p.property, p.value ? "False" : "True");
  // From here the layer holds the renderer, so the test does not delete it separately.
  SetPropObjectByName(base, "Interpret", renderer);
  ASSERT_EQ(base->GetInterpret(), renderer);
  for (const auto& p : passed)
    EXPECT_EQ(GetPropStringByName(renderer, p.property), p.value ? "True" : "False") << p.property;

  layer->SetLayerClassName("TDireDTextElement");
  layer->SetPropertyName("Cislo");
  // The line renderer is replaced here; the checks below ask `base` for the current one and no
  // longer use `renderer`.
  SetPropStringByName(base, "AsText", "True");
  EXPECT_TRUE(base->GetAsText());
  ASSERT_NE(base->GetInterpret(), nullptr);
  EXPECT_EQ(base->GetInterpret()->ClassName(), "TGeneralTextInterpret");
  EXPECT_EQ(GetPropStringByName(base->GetInterpret(), "ProcessClassName"), "TDiredTextElement");
  EXPECT_EQ(GetPropStringByName(base->GetInterpret(), "PropText"), "Cislo");
  // Only the flag goes back. The earlier line renderer does not return, so drawing lines again
  // needs a new one to be handed over.
  SetPropStringByName(base, "AsText", "False");
  EXPECT_FALSE(base->GetAsText());
  EXPECT_EQ(base->GetInterpret()->ClassName(), "TGeneralTextInterpret") << "switching off keeps it";
  delete layer;
}

} // namespace
} // namespace kuv
