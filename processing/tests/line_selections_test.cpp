// Lines selected by the areas they bound and by the layers of the features sharing them.
#include "processing/lines/line_selections.h"

#include "exchange/dired_elements.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "processing/tests/line_feature_areas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Two squares side by side (L, R) with a small ring inside L, and a third
// square (O) right of R. Areas L and R are features of layer "A", O of layer
// "B"; the area inside the ring has no feature. Every line is a DireD line
// feature of layer "LIN".
class LineSelections : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    lin->SetName("LIN");
    a->SetName("A");
    b->SetName("B");
    const std::vector<Points> points = {
        {{0, 0}, {10, 0}},                        // 0
        {{10, 0}, {20, 0}},                       // 1
        {{20, 0}, {20, 10}},                      // 2 shared by R and O
        {{20, 10}, {10, 10}},                     // 3
        {{10, 10}, {0, 10}},                      // 4
        {{0, 10}, {0, 0}},                        // 5
        {{10, 0}, {10, 10}},                      // 6 shared by L and R
        {{3, 3}, {3, 6}, {6, 6}, {6, 3}, {3, 3}}, // 7 the ring in L
        {{20, 0}, {30, 0}, {30, 10}, {20, 10}},   // 8 O alone
        {{50, 50}, {60, 60}},                     // 9 no area
    };
    areas.reset(test::LineFeatureAreas(points, lin.get(), features));
    ASSERT_TRUE(areas);
    left = areaAt(1, 1);
    right = areaAt(15, 5);
    other = areaAt(25, 5);
    ASSERT_TRUE(left && right && other);
    for (auto [area, layer] : {std::pair{left, a.get()}, {right, a.get()}, {other, b.get()}}) {
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      layer->AddElement(feature);
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
    lin.reset();
    areas.reset();
    SetUserInterface(nullptr);
  }
  TAreaElement* areaAt(double x, double y) {
    for (int i = 0; i < areas->Count(); ++i)
      if (auto* area = As<TAreaElement>(areas->At(i)); area && area->IsHitByXY(x, y, 0))
        return area;
    return nullptr;
  }
  std::vector<int> indexes(TEntity* selected) {
    std::vector<int> result;
    for (int i = 0; selected && i < selected->Count(); ++i)
      for (size_t k = 0; k < features.size(); ++k)
        if (selected->At(i) == features[k]) result.push_back(static_cast<int>(k));
    return result;
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TPolyLineCollection> lin = std::make_unique<TPolyLineCollection>();
  std::unique_ptr<TGeometryElementCollection> a = std::make_unique<TGeometryElementCollection>();
  std::unique_ptr<TGeometryElementCollection> b = std::make_unique<TGeometryElementCollection>();
  std::unique_ptr<TEntity> areas;
  std::vector<TDiredLineElement*> features;
  TAreaElement* left = nullptr;
  TAreaElement* right = nullptr;
  TAreaElement* other = nullptr;
};

TEST_F(LineSelections, BordersOfTheAreasOfALayer) {
  struct Case {
    bool outer;
    std::vector<int> expected;
  };
  for (const Case& c :
       std::vector<Case>{{false, {0, 1, 2, 3, 4, 5, 6, 7}}, {true, {0, 1, 2, 3, 4, 5, 7}}}) {
    TSelectAreasBorders tool;
    tool.SetLines(lin.get());
    tool.SetAreas(a.get());
    tool.SetOuter(c.outer);
    tool.DoIt();
    TEntity* result = tool.GetResultLines();
    EXPECT_EQ(indexes(result), c.expected) << c.outer;
    EXPECT_TRUE(result->IsMyOwner(&tool));
    // A new Output frees the previous one.
    TElementRef<TEntity> previous = result;
    tool.SetOutput(new TOwnerEntity);
    EXPECT_FALSE(previous);
  }
  TSelectAreasBorders missing;
  missing.SetComment("Hranice");
  missing.DoIt();
  missing.SetLines(lin.get());
  missing.DoIt();
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].text, "Hranice: Vrstva linií není nastavena nebo je prázdná!");
  EXPECT_EQ(ui.Shown[1].text, "Hranice: Vrstva ploch není nastavena nebo je prázdná!");
}

TEST_F(LineSelections, AreaOfALineInALayer) {
  struct Case {
    int line;
    TEntity* layer;
    TAreaElement* expected;
  };
  const std::vector<Case> cases = {
      {7, a.get(), left}, // through the hole
      {8, a.get(), nullptr},
      {8, b.get(), other},
      {9, a.get(), nullptr},
  };
  for (const Case& c : cases) {
    TLineFindAreaForLayer tool;
    tool.SetInput(features[c.line]->GetGeometry());
    tool.SetLayer(c.layer);
    tool.DoIt();
    EXPECT_EQ(tool.GetOutput(), c.expected) << c.line;
  }
  // A line between two areas of the layer: the first of its owners.
  TLineFindAreaForLayer between;
  TGeometry* middle = features[6]->GetGeometry();
  between.SetInput(middle);
  between.SetLayer(a.get());
  between.DoIt();
  TAreaElement* first = nullptr;
  for (int k = 0; k < middle->GetOwnersCount() && !first; ++k) {
    TEntity* owner = middle->GetOwnerEntity(k);
    if (owner == left || owner == right) first = As<TAreaElement>(owner);
  }
  EXPECT_EQ(between.GetOutput(), first);
  EXPECT_NE(first, nullptr);
  TLineFindAreaForLayer noLayer;
  noLayer.SetInput(features[0]->GetGeometry());
  noLayer.DoIt();
  EXPECT_EQ(noLayer.GetOutput(), nullptr);
  EXPECT_EQ(noLayer.NumberToPropertyName(0), "Layer");
}

TEST_F(LineSelections, LinesSharedWithNamedLayers) {
  // Features of other layers sharing the lines 0, 1 and 3.
  TGeometryElementCollection hranice, cesty, lower;
  hranice.SetName("HRANICE");
  cesty.SetName("Cesty");
  lower.SetName("hranice");
  auto share = [this](TEntity& layer, int line) {
    auto* feature = new TGeometryElement;
    feature->SetGeometry(features[line]->GetGeometry());
    layer.AddElement(feature);
  };
  share(hranice, 0);
  share(hranice, 1);
  share(cesty, 1);
  share(lower, 3);
  struct Case {
    const char* wanted;
    const char* excluded;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"HRANICE", "", {0, 1}},
      {"HRANICE", "Cesty", {0}},
      {"hranice", "", {3}},
      {"\"X Y\",Cesty", "", {1}},
      {"", "", {}},
      {"LIN", "HRANICE,hranice", {2, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    TFindLinesForLayerName tool;
    tool.SetInput(lin.get());
    tool.SetLayerName(c.wanted);
    tool.SetNotLayerName(c.excluded);
    tool.DoIt();
    std::unique_ptr<TElement> output(tool.GetOutput());
    ASSERT_TRUE(As<TPolyLineCollection>(output.get()));
    EXPECT_EQ(indexes(As<TEntity>(output.get())), c.expected) << c.wanted << " / " << c.excluded;
  }
}

} // namespace
} // namespace kuv
