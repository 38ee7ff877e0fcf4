// Copying features between layers: shared geometries and the duplicate test, the list of new
// lines, the independent copies of polylines, and the messages for bad layers.
#include "cadastre/copy_lines.h"

#include "cadastre/register_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs the two copying tools on a small source layer and looks at what reaches the target layer.
// SetUp builds three line features, one area feature and one plain entity in the source, and an
// empty target. The plain tool shares geometries between the layers and skips those already
// represented; the hard tool makes new polylines on each run. A headless user interface records
// the messages, so the tests can compare their texts.
class CopyLinesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterCadastreClasses();
    SetUserInterface(&ui);
    source = new TPolyLineCollection;
    source->SetName("LIN_PAR");
    target = new TPolyLineCollection;
    target->SetName("LIN_SKP");
    // The lines start at x = 0, 10 and 20, and the tests rely on this order when they compare
    // target elements with lines[i].
    for (int i = 0; i < 3; ++i) lines.push_back(addLine(source, i * 10.0));
    // An area feature and a non-feature among the lines.
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}}) area->AddXY(x, y);
    auto* areaFeature = new TGeometryElement;
    areaFeature->SetGeometry(area);
    source->AddAndUpdateRect(areaFeature);
    source->AddElement(new TEntity);
  }
  // The interface pointer is reset because ui is a member and ends with the fixture.
  void TearDown() override {
    DestroyElement(source);
    DestroyElement(target);
    SetUserInterface(nullptr);
  }
  // Returns a feature that the layer already holds; the line runs from (x, 0) to (x + 5, 7).
  static TDiredLineElement* addLine(TEntity* layer, double x) {
    auto* line = new TPolyLineElement;
    line->AddXY(x, 0);
    line->AddXY(x + 5, 7);
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(line);
    feature->FBarva = 4;
    layer->AddElement(feature);
    return feature;
  }
  THeadlessUserInterface ui;
  TPolyLineCollection* source = nullptr;
  TPolyLineCollection* target = nullptr;
  std::vector<TDiredLineElement*> lines;
};

TEST_F(CopyLinesTest, SharedCopiesAreAddedOnceAndListed) {
  auto* tool = new TCopyLinesFromTo;
  tool->SetInput(source);
  tool->SetOutput(target);
  tool->DoIt();
  // The three lines and the area feature are copied; the plain entity is not.
  ASSERT_EQ(target->Count(), 4);
  for (int i = 0; i < 3; ++i) {
    auto* copy = As<TDiredLineElement>(target->At(i));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, lines[i]);
    EXPECT_EQ(copy->GetGeometry(), lines[i]->GetGeometry());
    EXPECT_EQ(copy->FBarva, 4);
    // One owner is the source feature, the other its copy.
    EXPECT_EQ(copy->GetGeometry()->GetOwnersCount(), 2);
  }
  EXPECT_EQ(tool->GetNewLines()->Count(), 4);
  EXPECT_EQ(tool->GetNewLines()->GetOwnerEntity(0), tool);
  // The last line starts at 20 and ends at 25, so the target's extent must have grown with the
  // copied features.
  EXPECT_DOUBLE_EQ(target->GetMaxX(), 25);

  // A second run finds every geometry represented in the target.
  TEntity* firstNew = tool->GetNewLines();
  tool->DoIt();
  EXPECT_EQ(target->Count(), 4);
  EXPECT_EQ(tool->GetNewLines()->Count(), 0);
  // Each run makes a fresh list, and the earlier one stays a child of the tool, so a pointer to it
  // remains usable while the tool lives.
  EXPECT_NE(tool->GetNewLines(), firstNew);
  EXPECT_GE(tool->IndexOf(firstNew), 0);
  EXPECT_TRUE(ui.Shown.empty());
  // The tool goes together with its lists, yet the copies remain because the target holds them
  // too.
  DestroyElement(tool);
  EXPECT_EQ(target->Count(), 4);
}

TEST_F(CopyLinesTest, GeometryWithAFeatureInTheTargetIsSkipped) {
  // Another feature of the first line's geometry already lies in the target.
  auto* other = new TGeometryElement;
  other->SetGeometry(lines[0]->GetGeometry());
  target->AddElement(other);
  TCopyLinesFromTo tool;
  tool.SetInput(source);
  tool.SetOutput(target);
  // With this switch the list still exists after the run but stays empty, so it can be counted
  // without a null test.
  tool.SetDontSaveNewLines(true);
  tool.DoIt();
  EXPECT_EQ(target->Count(), 4); // the other feature, lines 2 and 3, the area
  EXPECT_EQ(tool.GetNewLines()->Count(), 0);
  // Index 0 is the feature put there by hand, which does use the first geometry, so the check
  // begins at 1.
  for (int i = 1; i < target->Count(); ++i)
    EXPECT_NE(As<TGeometryElement>(target->At(i))->GetGeometry(), lines[0]->GetGeometry());
}

TEST_F(CopyLinesTest, HardCopiesTakePolylinesOnlyAndRepeat) {
  THardCopyLinesFromTo tool;
  tool.SetInput(source);
  tool.SetOutput(target);
  tool.DoIt();
  ASSERT_EQ(target->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* copy = As<TDiredLineElement>(target->At(i));
    ASSERT_NE(copy, nullptr);
    auto* line = As<TPolyLineElement>(copy->GetGeometry());
    auto* original = As<TPolyLineElement>(lines[i]->GetGeometry());
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line, original);
    ASSERT_EQ(line->GetCoordsCount(), 2);
    // The vertices have to be separate objects as well; shared ones would carry the SetX below
    // back into the source.
    EXPECT_NE(line->GetCoordElement(0), original->GetCoordElement(0));
    EXPECT_DOUBLE_EQ(line->GetX(1), original->GetX(1));
    EXPECT_DOUBLE_EQ(line->GetY(1), 7);
    EXPECT_DOUBLE_EQ(line->GetMaxX(), original->GetMaxX());
    EXPECT_EQ(copy->FBarva, 4);
  }
  // Moving a copy's vertex leaves the source alone.
  As<TPolyLineElement>(As<TGeometryElement>(target->At(0))->GetGeometry())->SetX(0, 99);
  EXPECT_DOUBLE_EQ(As<TPolyLineElement>(lines[0]->GetGeometry())->GetX(0), 0);
  EXPECT_EQ(tool.GetNewLines(), nullptr);
  tool.DoIt();
  // There is no duplicate test here: 3 copies from the first run and 3 from the second.
  EXPECT_EQ(target->Count(), 6);
}

TEST_F(CopyLinesTest, BadLayersAreReportedAndNothingIsCopied) {
  // A typed value is no entity.
  TElement* value = CreateElementByClassName("TIntegerElement");
  value->SetName("hodnota");
  struct Case {
    TElement* input;
    TElement* output;
    std::string message;
  } const cases[] = {
      {nullptr, target, "Kopie Chybí zdrojová vrstva!"},
      {nullptr, nullptr, "Kopie Chybí zdrojová vrstva!"},
      {source, nullptr, "Kopie Chybí cílová vrstva!"},
      {value, target, "Kopie zdroj(hodnota) není entita!"},
      {source, value, "Kopie cíl(hodnota) není entita!"},
  };
  // The source is checked before the target, so with both missing only the source message appears.
  // The tool's comment stands before each message.
  for (bool hard : {false, true}) {
    for (const Case& c : cases) {
      ui.Clear();
      TCopyLinesFromTo copy;
      THardCopyLinesFromTo hardCopy;
      // The hard tool derives from the plain one, so one reference serves both passes.
      TCopyLinesFromTo& tool = hard ? hardCopy : copy;
      tool.SetComment("Kopie");
      tool.SetInput(c.input);
      tool.SetOutput(c.output);
      tool.DoIt();
      ASSERT_EQ(ui.Texts(), std::vector<std::string>{c.message}) << c.message;
      EXPECT_EQ(target->Count(), 0);
      EXPECT_EQ(tool.GetNewLines(), nullptr);
      // A bad layer is reported by message only; the error number stays 0.
      EXPECT_EQ(tool.GetError(), 0);
    }
  }
  // No layer or tool took ownership of the value, so the test destroys it.
  DestroyElement(value);
}

TEST_F(CopyLinesTest, PositionalArgumentsAndRegistry) {
  TCopyLinesFromTo copy;
  THardCopyLinesFromTo hard;
  // Position 0 is the output layer for both tools. In the plain tool the later positions tested
  // give the comment, in the hard one still the output.
  EXPECT_EQ(copy.NumberToPropertyName(0), "Output");
  EXPECT_EQ(copy.NumberToPropertyName(1), "Comment");
  EXPECT_EQ(copy.NumberToPropertyName(5), "Comment");
  EXPECT_EQ(hard.NumberToPropertyName(0), "Output");
  EXPECT_EQ(hard.NumberToPropertyName(3), "Output");
  for (const char* name : {"TCopyLinesFromTo", "HardCopyLinesFromTo"}) {
    TElement* tool = CreateElementByClassName(name);
    ASSERT_NE(tool, nullptr) << name;
    DestroyElement(tool);
  }
}

} // namespace
} // namespace kuv
