// Moving selected line features between layers, keeping the lines of reference areas.
#include "processing/lines/line_transfer.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "processing/tests/line_feature_areas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kuv {
namespace {

// Puts a closed square and two loose lines into a source layer and checks which of them
// TSafeTransferLinesFromTo hands on to a destination layer. The square's geometry is also given to
// an area feature in refAreas, so a line that bounds a reference area can be told from a loose
// one. The tests fill selection, set up the tool, call DoIt, and then read what left the selection
// and the source, what arrived, the error count and the texts caught by the headless interface.
// The reference area class is given by name, so SetUp registers the classes before a tool runs.
class LineTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterExchangeClasses();
    SetUserInterface(&ui);
    source->SetName("Zdroj");
    destination->SetName("Cil");
    refAreas->SetName("Plochy");
    // A closed square (the boundary of a reference area) and two loose lines.
    const std::vector<std::vector<std::pair<double, double>>> points = {
        {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{20, 0}, {30, 0}}, {{20, 5}, {30, 5}}};
    areas.reset(test::LineFeatureAreas(points, source.get(), lines));
    // Only the square closes, so exactly one area is expected. The assertion also guards the At(0)
    // below.
    ASSERT_TRUE(areas && areas->Count() == 1);
    auto* area = new TDiredAreaElement;
    // The reference area shares the very geometry object of the built area and does not copy it.
    // That shared ownership ties lines[0] to the reference layer.
    area->SetGeometry(As<TGeometry>(areas->At(0)));
    refAreas->AddElement(area);
  }
  void TearDown() override {
    selection.reset();
    source.reset();
    destination.reset();
    refAreas.reset();
    areas.reset();
    // ui is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture is destroyed.
    SetUserInterface(nullptr);
  }
  void select(std::initializer_list<TElement*> entries) {
    for (TElement* e : entries) selection->AddElement(e);
  }
  // Leaving out the reference layer and its class name turns the protection of area lines off, as
  // the first test expects.
  void prepare(TSafeTransferLinesFromTo& tool, bool withAreas) {
    tool.SetInput(selection.get());
    tool.SetSourceLayer(source.get());
    tool.SetDestinationLayer(destination.get());
    if (withAreas) {
      tool.SetRefAreasLayer(refAreas.get());
      tool.SetRefAreaClassName("TDiredAreaElement");
    }
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TOwnerEntity> selection = std::make_unique<TOwnerEntity>();
  std::unique_ptr<TPolyLineCollection> source = std::make_unique<TPolyLineCollection>();
  std::unique_ptr<TPolyLineCollection> destination = std::make_unique<TPolyLineCollection>();
  std::unique_ptr<TGeometryElementCollection> refAreas =
      std::make_unique<TGeometryElementCollection>();
  std::unique_ptr<TEntity> areas;
  std::vector<TDiredLineElement*> lines;
};

TEST_F(LineTransfer, WithoutReferenceAreasEveryLineMoves) {
  select({lines[0], lines[1], lines[2]});
  TSafeTransferLinesFromTo tool;
  prepare(tool, false);
  tool.DoIt();
  EXPECT_EQ(tool.GetErrorCount(), 0);
  EXPECT_EQ(selection->Count(), 0);
  EXPECT_EQ(source->Count(), 0);
  EXPECT_EQ(destination->Count(), 3);
  EXPECT_TRUE(ui.Shown.empty());
  // The line keeps its geometry and the area built on it.
  EXPECT_TRUE(lines[0]->GetGeometry()->IsMyOwner(As<TEntity>(areas->At(0))));
}

TEST_F(LineTransfer, LinesOfReferenceAreasAndNonFeaturesStay) {
  auto stray = std::make_unique<TOwnerEntity>();
  auto* bare = new TDiredLineElement; // no geometry
  source->AddElement(bare);
  select({lines[0], stray.get(), lines[1], bare});
  TSafeTransferLinesFromTo tool;
  prepare(tool, true);
  ASSERT_NE(tool.GetRefAreaClass(), nullptr);
  tool.DoIt();
  // Three of the four entries are refused: lines[0] bounds the reference area, stray is no line
  // feature and bare has no geometry. Only lines[1] moves, and the refused ones keep their order
  // in the selection.
  EXPECT_EQ(tool.GetErrorCount(), 3);
  ASSERT_EQ(selection->Count(), 3);
  EXPECT_EQ(selection->At(0), lines[0]);
  EXPECT_EQ(selection->At(1), stray.get());
  EXPECT_EQ(selection->At(2), bare);
  EXPECT_GE(source->IndexOf(lines[0]), 0);
  EXPECT_EQ(destination->Count(), 1);
  EXPECT_EQ(destination->At(0), lines[1]);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Nebylo přeneseno 3 linií jsou patrně součástí ploch.");
  // stray is a local that dies at the end of this body, before TearDown resets selection, so it is
  // taken out here.
  selection->RemoveElement(stray.get());
}

TEST_F(LineTransfer, EntryOutsideTheSourceAndAnUnknownClass) {
  auto* elsewhere = new TDiredLineElement;
  auto* line = new TPolyLineElement;
  line->AddXY(0, 0);
  line->AddXY(1, 1);
  elsewhere->SetGeometry(line);
  select({elsewhere, lines[0]});
  TSafeTransferLinesFromTo tool;
  prepare(tool, true);
  // This replaces the valid name set by prepare. Without a class nothing is held back, so lines[0]
  // moves although the reference layer is set, and so does elsewhere, which was never in the
  // source layer.
  tool.SetRefAreaClassName("TNoSuchClass");
  EXPECT_EQ(tool.GetRefAreaClass(), nullptr);
  tool.DoIt();
  EXPECT_EQ(tool.GetErrorCount(), 0);
  EXPECT_EQ(destination->Count(), 2);
  EXPECT_EQ(selection->Count(), 0);
}

TEST_F(LineTransfer, MissingSettingsAndEmptySelection) {
  // Starts the count from zero, whatever earlier tests left in the queue.
  ClearMessageQueue();
  TSafeTransferLinesFromTo tool;
  tool.DoIt();
  tool.SetInput(selection.get());
  tool.DoIt();
  tool.SetSourceLayer(source.get());
  tool.DoIt();
  // Nothing changed: no model-changed message.
  EXPECT_EQ(PendingMessageCount(), 0u);
  tool.SetDestinationLayer(destination.get());
  tool.DoIt(); // empty selection: no progress, no box, the model-changed message
  EXPECT_FALSE(tool.GetInProgress());
  EXPECT_EQ(PendingMessageCount(), 1u);
  ClearMessageQueue();
  std::vector<std::string> shown;
  for (const auto& s : ui.Shown) shown.push_back(s.text);
  // The settings are checked in the order input, source, destination, and each run stops at the
  // first one missing. Three texts in all also prove that the fourth run, with the empty
  // selection, showed none.
  EXPECT_EQ(shown, (std::vector<std::string>{"Bohužel, Chybí vstupní entita linií",
                                             "Bohužel, zdrojová vrstva linií nebyla nalezena",
                                             "Bohužel, cílová vrstva linií nebyla nalezena"}));
  EXPECT_EQ(source->Count(), 3);
}

} // namespace
} // namespace kuv
