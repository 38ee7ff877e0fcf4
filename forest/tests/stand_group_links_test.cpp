// Linking felling and user areas to the stand groups in which their reference points lie: moves
// between groups, areas outside every group, shared borders, other elements, repeated runs,
// missing layers and the progress reports.
#include "forest/stand_group_links.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_areas.h"
#include "forest/forest_model.h"
#include "forest/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The progress the main tool of the test world was told.
struct TLinksSeen {
  std::vector<std::string> Texts;
  std::vector<int> Positions;
  std::vector<std::string> Starts;
  int Ends = 0;
};
TLinksSeen& linksSeen() {
  static TLinksSeen seen;
  return seen;
}

class TLinksMainTool : public TTechnology {
  KUV_CLASS(TLinksMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message) {
      const int32_t number = message->GetMessage();
      if (auto* text = As<TNelpaTextMessage>(message)) {
        if (number == tm_ProgressText) linksSeen().Texts.push_back(text->GetText());
      }
      if (auto* progress = As<TProgressMessage>(message)) {
        if (number == tm_Progress) linksSeen().Positions.push_back(progress->FProgress);
        if (number == tm_StartProgress) linksSeen().Starts.push_back(progress->FProcessName);
      }
      linksSeen().Ends += number == tm_EndProgress;
    }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TLinksMainTool, TTechnology, "tests") {}

// A rectangle whose reference point (a label point) lies at the fractions fx, fy of its extent.
TAreaElement* linksRect(double x0, double y0, double x1, double y1, double fx = 0.5,
                        double fy = 0.5) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) area->AddXY(x, y);
  area->GetRefCoords()->SetX(fx);
  area->GetRefCoords()->SetY(fy);
  return area;
}

// On the DET layer: stand groups g1 and g2, the two halves of the rectangle x 0..20, y 0..10 cut
// by its diagonal from (0, 10) to (20, 0) (g1 below it), and g3 over x 30..40, y 0..10.
class StandGroupLinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetUserInterface(&ui);
    SetMainThread();
    linksSeen() = {};
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TLinksMainTool);
    det = new TRectEntity;
    tez = new TRectEntity;
    g1 = group("1", {{0, 0}, {20, 0}, {0, 10}});
    g2 = group("2", {{20, 0}, {20, 10}, {0, 10}});
    g3 = group("3", {{30, 0}, {40, 0}, {40, 10}, {30, 10}});
    model.UpdateAllUnits();
    tool = new TFindDETforTEZ;
    tool->SetDET(det);
    tool->SetTEZ(tez);
  }
  void TearDown() override {
    DestroyElement(tool);
    DestroyElement(tez);
    DestroyElement(det);
    model.FreeAll();
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
  }
  Tgis_PorostniSkupina* group(const char* name, std::vector<std::pair<double, double>> ring) {
    Tgis_PorostniSkupina* g = model.CreateSkupina(1, 1, 1, "A", "1", name);
    auto* area = new TAreaElement;
    for (auto [x, y] : ring) area->AddXY(x, y);
    g->AddGeometry(area);
    det->AddAndUpdateRect(g);
    return g;
  }
  template <class Area> Area* area(TAreaElement* geometry, Tgis_PorostniSkupina* linked = nullptr) {
    auto* a = new Area;
    a->SetGeometry(geometry);
    tez->AddAndUpdateRect(a);
    if (linked) a->Set_Skupina(linked);
    return a;
  }
  void run() {
    tool->DoIt();
    ProcessMessages();
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  Tgis_ForestModel model;
  TRectEntity *det = nullptr, *tez = nullptr;
  TFindDETforTEZ* tool = nullptr;
  Tgis_PorostniSkupina *g1 = nullptr, *g2 = nullptr, *g3 = nullptr;
};

TEST_F(StandGroupLinksTest, AreasJoinTheGroupTheirReferencePointHits) {
  // The felling area's reference point lies in g2, near the end of the area.
  auto* felling = area<TTEZPlocha>(linksRect(2, 8, 18, 9, 0.95, 0.5), g1);
  auto* user = area<Tgis_UserAreaElement>(linksRect(32, 2, 34, 4));
  auto* point = new TDiredPointElement;
  tez->AddElement(point); // not a user area: skipped
  auto* outside = area<TTEZPlocha>(linksRect(22, 2, 24, 4), g3);
  // (10, 5) on the diagonal: an area's hit is its inside, so the point lies in neither group.
  auto* border = area<TTEZPlocha>(linksRect(8, 4, 12, 6), g3);
  auto* aboveBorder = area<TTEZPlocha>(linksRect(8, 4, 12.02, 6)); // (10.01, 5)
  auto* unlinked = area<Tgis_UserAreaElement>(linksRect(50, 2, 54, 4));

  run();
  struct Case {
    const char* what;
    Tgis_UserAreaElement* area;
    Tgis_PorostniSkupina* expected;
  } cases[] = {
      {"felling area moved from g1 to g2", felling, g2},
      {"user area joined g3", user, g3},
      {"outside every group: the former link stays", outside, g3},
      {"outside every group and unlinked", unlinked, nullptr},
      {"on the border of two groups: the former link stays", border, g3},
      {"just above the border", aboveBorder, g2},
  };
  auto check = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.area->Get_Skupina(), c.expected);
    }
  };
  check();
  // The felling area lies in the felling collection of g2 alone, the user area among the users.
  EXPECT_EQ(g1->FindElement<Tgis_TezbaCollection>()
                ? g1->FindElement<Tgis_TezbaCollection>()->IndexOf(felling)
                : -1,
            -1);
  ASSERT_NE(g2->FindElement<Tgis_TezbaCollection>(), nullptr);
  EXPECT_GE(g2->FindElement<Tgis_TezbaCollection>()->IndexOf(felling), 0);
  ASSERT_NE(g3->FindElement<Tgis_UserCollection>(), nullptr);
  EXPECT_GE(g3->FindElement<Tgis_UserCollection>()->IndexOf(user), 0);
  EXPECT_EQ(tez->Count(), 7) << "the layer keeps every element";
  EXPECT_EQ(det->Count(), 3);

  // A second run gives the same links.
  run();
  check();
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(StandGroupLinksTest, ProgressCountsLinkedAreasAndEveryElement) {
  area<TTEZPlocha>(linksRect(2, 2, 4, 4));
  tez->AddElement(new TDiredPointElement);
  area<TTEZPlocha>(linksRect(50, 2, 54, 4)); // in no group
  area<Tgis_UserAreaElement>(linksRect(32, 2, 34, 4));
  run();
  EXPECT_EQ(linksSeen().Starts,
            (std::vector<std::string>{"Zařazování těžebních ploch ke skupinám"}));
  EXPECT_EQ(linksSeen().Texts, (std::vector<std::string>{"0/0", "1/1", "2/4"}));
  EXPECT_EQ(linksSeen().Positions, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(linksSeen().Ends, 1);
  EXPECT_FALSE(tool->GetInProgress());
}

TEST_F(StandGroupLinksTest, MissingOrEmptyLayers) {
  auto* felling = area<TTEZPlocha>(linksRect(2, 2, 4, 4));
  struct Case {
    const char* what;
    bool withDET, withTEZ;
    int boxes;
  } cases[] = {
      {"no DET", false, true, 1},
      {"no TEZ", true, false, 1},
      {"neither", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Shown.clear();
    linksSeen() = {};
    tool->SetDET(c.withDET ? det : nullptr);
    tool->SetTEZ(c.withTEZ ? tez : nullptr);
    run();
    ASSERT_EQ(ui.Shown.size(), size_t(c.boxes));
    EXPECT_EQ(ui.Shown[0].text, "Chybí jedna z vrstev DET nebo TEZ");
    EXPECT_TRUE(linksSeen().Starts.empty());
    EXPECT_EQ(felling->Get_Skupina(), nullptr);
  }
  // An empty TEZ layer: no message, no progress.
  ui.Shown.clear();
  auto* empty = new TRectEntity;
  tool->SetDET(det);
  tool->SetTEZ(empty);
  run();
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(linksSeen().Starts.empty());
  DestroyElement(empty);
  // The layers are the tool's references only: a freed layer reads as missing.
  tool->SetTEZ(tez);
  DestroyElement(tez);
  tez = nullptr;
  run();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(det->Count(), 3);
}

TEST_F(StandGroupLinksTest, ScriptsReachTheToolByName) {
  const TClass* cls = GetRegisteredClass("TFindDETforTEZ");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls, &TFindDETforTEZ::StaticClass());
  EXPECT_GE(GetPropIndexByName(tool, "DET"), 0);
  EXPECT_GE(GetPropIndexByName(tool, "TEZ"), 0);
}

} // namespace
} // namespace kuv
