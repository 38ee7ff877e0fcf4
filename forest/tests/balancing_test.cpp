// Balancing the official areas of stands onto the area parts of their stand groups: the shares,
// the rounding difference on the six largest parts, the fixed-area index, the area tolerance and
// the collection of stands with area problems.
#include "forest/balancing.h"

#include "exchange/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The protocol lines and progress texts the main tool of the test world was told.
struct TBalancingSeen {
  std::vector<std::string> Protocol;
  std::vector<std::string> Texts;
};
TBalancingSeen& balancingSeen() {
  static TBalancingSeen seen;
  return seen;
}

class TBalancingMainTool : public TTechnology {
  KUV_CLASS(TBalancingMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* text = As<TNelpaTextMessage>(message)) {
      if (text->GetMessage() == tm_AddToProtocol)
        balancingSeen().Protocol.push_back(text->GetText());
      if (text->GetMessage() == tm_ProgressText) balancingSeen().Texts.push_back(text->GetText());
    }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TBalancingMainTool, TTechnology, "tests") {}

struct TBalancingRect {
  double x0, y0, x1, y1;
};

TAreaElement* balancingArea(const TBalancingRect& r) {
  auto* area = new TAreaElement;
  area->AddXY(r.x0, r.y0);
  area->AddXY(r.x1, r.y0);
  area->AddXY(r.x1, r.y1);
  area->AddXY(r.x0, r.y1);
  // The reference point in the middle, where a label point would be.
  area->GetRefCoords()->SetX(0.5);
  area->GetRefCoords()->SetY(0.5);
  return area;
}

// An own part of a stand: its polygon, official area (ha) and fixed-area index.
struct TBalancingOwnPart {
  TBalancingRect rect;
  double fixed;
  uint8_t index;
};

// The rule worked out afresh: shares in proportion to the areas, the rounding
// difference spread over the six largest (ties in walk order), the rest to the largest.
std::vector<double> balancingExpected(const std::vector<double>& areas, double vymera, int digit) {
  auto rnd = [&](double x) { return RoundToDigit(x, static_cast<int8_t>(digit)); };
  const double total = std::accumulate(areas.begin(), areas.end(), 0.0);
  std::vector<double> shares;
  double fixed = 0;
  for (double a : areas) {
    shares.push_back(rnd(vymera / total * a));
    fixed += shares.back();
  }
  const double difference = rnd(vymera - fixed);
  if (difference == 0) return shares;
  std::vector<size_t> order(areas.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return areas[a] > areas[b]; });
  order.resize(std::min<size_t>(order.size(), 6));
  double sum = 0;
  for (size_t i : order) sum += areas[i];
  double rest = difference;
  for (size_t i : order) {
    const double share = rnd(difference / sum * areas[i]);
    shares[i] += share;
    rest -= share;
  }
  if (rest != 0) shares[order.front()] += rest;
  return shares;
}

class BalancingTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetUserInterface(&ui);
    SetMainThread();
    balancingSeen() = {};
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TBalancingMainTool);
    model = new Tgis_ForestModel;
    tool = new TVyrovnani_ZAK_DET;
    tool->SetInput(model);
  }
  void TearDown() override {
    DestroyElement(tool);
    DestroyElement(model);
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
  }

  // A stand of compartment `odd` with its own parts and one stand group per
  // group polygon; the group parts in walk order.
  Tgis_Porost* stand(int odd, const std::string& name, const std::vector<TBalancingOwnPart>& own,
                     const std::vector<TBalancingRect>& groups) {
    Tgis_Porost* porost = model->CreatePorost(1, 1, odd, "A", name);
    for (const TBalancingOwnPart& p : own) {
      TAreaElement* area = balancingArea(p.rect);
      area->SetFixedArea(p.fixed);
      area->SetFixedAreaIndex(p.index);
      porost->AddGeometry(area);
    }
    for (size_t i = 0; i < groups.size(); ++i)
      model->CreateSkupina(1, 1, odd, "A", name, std::to_string(i + 1))
          ->AddGeometry(balancingArea(groups[i]));
    return porost;
  }
  static std::vector<TAreaElement*> groupParts(Tgis_Porost* porost) {
    std::vector<TAreaElement*> parts;
    for (int i = 0; i < porost->GetItems()->Count(); ++i)
      parts.push_back(
          As<TAreaElement>(As<TGeometryElement>(porost->GetItems()->At(i))->GetGeometry()));
    return parts;
  }
  bool inOE(TElement* element) {
    auto* oe = As<TRectEntity>(tool->GetOutput());
    return oe && oe->IndexOf(element) >= 0;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  Tgis_ForestModel* model = nullptr;
  TVyrovnani_ZAK_DET* tool = nullptr;
};

// Vertical strips of the given widths, side by side from x = 0, 84 m high.
std::vector<TBalancingRect> balancingStrips(const std::vector<double>& widths) {
  std::vector<TBalancingRect> strips;
  double x = 0;
  for (double w : widths) {
    strips.push_back({x, 0, x + w, 84});
    x += w;
  }
  return strips;
}

TEST_F(BalancingTest, SharesAddUpToTheOfficialArea) {
  struct Case {
    const char* what;
    int digit;
    double vymera;
    bool fill;
    std::vector<double> widths;
    std::vector<double> shares;
  };
  const std::vector<Case> cases = {
      {"three equal parts", -2, 1.00, false, {40, 40, 40}, {0.34, 0.33, 0.33}},
      {"0 means hundredths", 0, 1.00, false, {40, 40, 40}, {0.34, 0.33, 0.33}},
      {"tenths", -1, 1.00, false, {40, 40, 40}, {0.4, 0.3, 0.3}},
      // Each 0.125 rounds up to 0.13; the -0.04 goes to the first six only.
      {"more than six parts",
       -2,
       1.00,
       false,
       {15, 15, 15, 15, 15, 15, 15, 15},
       {0.14, 0.12, 0.12, 0.12, 0.12, 0.12, 0.13, 0.13}},
      {"largest last", -2, 1.0049, false, {10, 20, 25, 65}, {}},
      {"no official area, filled", -2, 0, true, {40, 40, 40}, {0.34, 0.34, 0.34}},
      {"no official area", -2, 0, false, {40, 40, 40}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tgis_Porost* porost =
        stand(1, "a", {{{0, 0, 120, 84}, c.vymera, 2}}, balancingStrips(c.widths));
    tool->SetaDigit(c.digit);
    tool->SetFillVymeraByPlocha(c.fill);
    tool->ProcessPorost(porost);
    const std::vector<TAreaElement*> parts = groupParts(porost);
    std::vector<double> areas;
    for (TAreaElement* p : parts) areas.push_back(p->GetArea());
    std::vector<double> expected = c.shares;
    if (c.vymera != 0) {
      const std::vector<double> reference =
          balancingExpected(areas, c.vymera, c.digit ? c.digit : -2);
      if (expected.empty()) expected = reference;
      for (size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(expected[i], reference[i], 1e-7) << i;
    }
    double sum = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_NEAR(parts[i]->GetFixedArea(), expected[i], 1e-7) << i;
      EXPECT_EQ(parts[i]->GetFixedAreaIndex(), 2) << i;
      sum += parts[i]->GetFixedArea();
    }
    if (c.vymera != 0) {
      EXPECT_NEAR(sum, RoundToDigit(c.vymera, static_cast<int8_t>(c.digit ? c.digit : -2)), 1e-7);
    }
    model->FreeAll();
  }
}

TEST_F(BalancingTest, StandsFarFromTheirOfficialAreaAreCollected) {
  // 1 ha allows 50 + 250 m² either way.
  struct Case {
    double area; // m²
    bool conflict;
  };
  const std::vector<Case> cases = {{10000, false}, {10299, false}, {10301, true}, {9701, false},
                                   {9699, true},   {11200, true},  {8800, true}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const TBalancingRect r{0, 0, 100, cases[i].area / 100};
    Tgis_Porost* porost = stand(static_cast<int>(i + 1), "a", {{r, 1.00, 1}}, {r});
    tool->ProcessPorost(porost);
    EXPECT_EQ(inOE(porost), cases[i].conflict) << cases[i].area;
    // Balanced all the same.
    EXPECT_NEAR(groupParts(porost)[0]->GetFixedArea(), 1.00, 1e-7) << cases[i].area;
  }
  ASSERT_NE(tool->GetOE(), nullptr);
  EXPECT_EQ(tool->GetOE()->GetName(), "OE");
  EXPECT_GE(tool->IndexOf(tool->GetOE()), 0);
}

TEST_F(BalancingTest, PartsTakeTheIndexAndAreaOfTheStandPartUnderThem) {
  const std::vector<TBalancingOwnPart> own = {{{0, 0, 100, 50}, 0.50, 3},
                                              {{200, 0, 300, 70}, 0.70, 5}};
  const std::vector<TBalancingRect> groups = {
      {0, 0, 50, 50}, {50, 0, 100, 50}, {200, 0, 230, 70}, {230, 0, 300, 70}, {500, 0, 510, 10}};
  struct Case {
    bool byGeometry;
    std::vector<double> shares;
  };
  // The whole stand: 1.20 ha over 12,100 m²; per stand part: 0.50 and 0.70 ha each over its own
  // parts, the part outside every stand part untouched.
  const std::vector<Case> cases = {
      {false, balancingExpected({2500, 2500, 2100, 4900, 100}, 1.20, -2)},
      {true, {0.25, 0.25, 0.21, 0.49, 0.77}}};
  const std::vector<uint8_t> indices = {3, 3, 5, 5, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byGeometry ? "by geometry" : "whole stand");
    Tgis_Porost* porost = stand(1, "a", own, groups);
    std::vector<TAreaElement*> parts = groupParts(porost);
    parts[4]->SetFixedArea(0.77);
    if (c.byGeometry)
      tool->ProcessPorostByGeometry(porost);
    else
      tool->ProcessPorost(porost);
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_NEAR(parts[i]->GetFixedArea(), c.shares[i], 1e-7) << i;
      EXPECT_EQ(parts[i]->GetFixedAreaIndex(), c.byGeometry && i == 4 ? 0 : indices[i]) << i;
    }
    EXPECT_EQ(tool->GetOutput(), nullptr);
    model->FreeAll();
  }
}

TEST_F(BalancingTest, StandsWithNothingToShareByAreCollectedWithZeroShares) {
  for (bool byGeometry : {false, true}) {
    SCOPED_TRACE(byGeometry);
    // Stand groups of no area under an official area of 1 ha.
    Tgis_Porost* porost =
        stand(1, "a", {{{0, 0, 100, 100}, 1.00, 4}}, {{10, 10, 10, 20}, {30, 10, 40, 10}});
    tool->SetFillVymeraByPlocha(true);
    tool->SetByGeometry(byGeometry);
    if (byGeometry)
      tool->ProcessPorostByGeometry(porost);
    else
      tool->ProcessPorost(porost);
    TElement* expected = byGeometry ? static_cast<TElement*>(porost->GetGeometry()) : porost;
    EXPECT_TRUE(inOE(expected));
    for (TAreaElement* part : groupParts(porost)) {
      EXPECT_TRUE(std::isfinite(part->GetFixedArea()));
      EXPECT_EQ(part->GetFixedArea(), 0);
    }
    // An official area that is no number, as a damaged file may hold it.
    Tgis_Porost* damaged = stand(3, "c", {{{0, 0, 100, 100}, std::nan(""), 4}}, {{0, 0, 100, 100}});
    if (byGeometry)
      tool->ProcessPorostByGeometry(damaged);
    else
      tool->ProcessPorost(damaged);
    EXPECT_EQ(groupParts(damaged)[0]->GetFixedArea(), 0);
    // A stand without groups is collected and left alone.
    Tgis_Porost* bare = stand(2, "b", {{{0, 0, 100, 100}, 1.00, 4}}, {});
    if (byGeometry)
      tool->ProcessPorostByGeometry(bare);
    else
      tool->ProcessPorost(bare);
    EXPECT_TRUE(inOE(bare));
    model->FreeAll();
  }
}

TEST_F(BalancingTest, RunBalancesEveryStandAndSkipsStrayItems) {
  for (bool byGeometry : {false, true}) {
    SCOPED_TRACE(byGeometry);
    balancingSeen() = {};
    // Stands of 1 to 9 groups of uneven widths; official areas to four decimals, a little off
    // the geometric area.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    struct Made {
      Tgis_Porost* stand;
      double vymera;
    };
    std::vector<Made> made;
    for (int i = 0; i < 24; ++i) {
      std::vector<double> widths;
      for (uint32_t g = 0; g <= static_cast<uint32_t>(i % 9); ++g) widths.push_back(5 + next(36));
      std::vector<TBalancingRect> strips = balancingStrips(widths);
      const double offset = 1000.0 * i;
      for (auto& r : strips) r.x0 += offset, r.x1 += offset;
      const double area = 84 * std::accumulate(widths.begin(), widths.end(), 0.0);
      const double vymera =
          std::round(area * (1 + (static_cast<double>(next(801)) - 400) / 100000)) / 10000;
      const TBalancingRect whole{offset, 0, strips.back().x1, 84};
      made.push_back(
          {stand(1 + i % 3, std::string(1, char('a' + i / 3)), {{whole, vymera, 1}}, strips),
           vymera});
    }
    // An item that is no stand in a sub-compartment's list.
    auto* stray = As<TElement>(CreateElementByClassName("TSRFPlocha"));
    stray->SetName("cizi");
    made[0].stand->Get_Dilec()->GetItems()->AddElement(stray);
    tool->SetByGeometry(byGeometry);
    tool->SetaDigit(-2);
    tool->DoIt();
    ProcessMessages();
    for (const Made& m : made) {
      std::vector<double> areas;
      double sum = 0;
      const std::vector<TAreaElement*> parts = groupParts(m.stand);
      for (TAreaElement* p : parts) areas.push_back(p->GetArea());
      const std::vector<double> expected = balancingExpected(areas, m.vymera, -2);
      for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(parts[i]->GetFixedArea(), expected[i], 1e-7) << m.stand->GetName() << i;
        sum += parts[i]->GetFixedArea();
      }
      EXPECT_NEAR(sum, RoundToDigit(m.vymera, -2), 1e-7) << m.stand->GetName();
      EXPECT_FALSE(inOE(m.stand));
    }
    size_t named = 0;
    for (const auto& line : balancingSeen().Protocol)
      named += line.find("cizi") != std::string::npos;
    EXPECT_EQ(named, 1u);
    EXPECT_NE(
        std::find(balancingSeen().Texts.begin(), balancingSeen().Texts.end(), "vyrovnání:1-1-A-a"),
        balancingSeen().Texts.end());
    model->FreeAll();
  }
}

TEST_F(BalancingTest, ScriptDigitsFarOutOfRangeStoreFiniteShares) {
  // A digit beyond a byte must not wrap round, nor one beyond a float's range make the step
  // infinite.
  for (int32_t digit : {39, 300, -300, 1000000}) {
    Tgis_Porost* porost =
        stand(1, "a", {{{0, 0, 120, 84}, 1.00, 2}}, balancingStrips({40, 40, 40}));
    tool->SetaDigit(digit);
    tool->ProcessPorost(porost);
    for (TAreaElement* part : groupParts(porost))
      EXPECT_TRUE(std::isfinite(part->GetFixedArea())) << digit;
    model->FreeAll();
  }
}

TEST_F(BalancingTest, OnlyForestModelsAreBalanced) {
  auto* other = new TRectEntity;
  tool->SetInput(other);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  DestroyElement(other);
  // By class name, as scripts make it.
  TElement* made = CreateElementByClassName("TVyrovnani_ZAK_DET");
  ASSERT_NE(As<TVyrovnani_ZAK_DET>(made), nullptr);
  made->SetPropertyStringByName("aDigit", "-1");
  EXPECT_EQ(As<TVyrovnani_ZAK_DET>(made)->GetaDigit(), -1);
  DestroyElement(made);
}

} // namespace
} // namespace kuv
