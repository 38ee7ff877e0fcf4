// What line joining and the block-layer tools rely on of the block import, with two real
// blocks imported with their registers: each feature's ObjectRegister is its own block's, and
// each layer carries "BlockName" and "TYPE".
#include "app/all_classes.h"
#include "exchange/data_import.h"
#include "exchange/dired_elements.h"
#include "exchange/tests/dired_block_builder.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "shell/tests/main_tool_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

class BlockImportContract : public test::MainToolTest {
protected:
  void SetUp() override {
    // Comes before the base SetUp, so the classes that the tests create by name are registered by
    // the time anything uses them.
    RegisterAllClasses();
    MainToolTest::SetUp();
    data = new TRectEntity;
    data->SetName("DATA");
    // The data layer hangs in the world's object model, so the tests do not free it.
    World()->GetObjectModel()->AddElement(data);
    // Block A: two lines that almost meet at (100, 0), and one ending
    // near (100, 50); block B: a line starting near (100, 50).
    testing::TDiredBlockBuilder a;
    a.AddLine(1, {{0, 0}, {100, 0}});
    // The gap of 0.05 is below the snap distance of 0.1 that joinAll sets, so these ends join
    // unless the switch forbids it.
    a.AddLine(1, {{100.05, 0}, {200, 0}});
    a.AddLine(2, {{0, 50}, {100, 50}});
    testing::TDiredBlockBuilder b;
    b.AddLine(2, {{100.05, 50}, {200, 50}});
    importBlock("LES01.BLK", a);
    importBlock("LES02.BLK", b);
  }

  void importBlock(const std::string& name, const testing::TDiredBlockBuilder& block) {
    // The local name hides the member of the same name, so this-> is needed to reach the test's
    // folder.
    const fs::path folder = this->folder / "data" / name;
    fs::create_directories(folder);
    block.Write(folder.string());
    TImportDataFile import;
    import.FFileName = folder.string();
    import.SetData(data);
    import.DoIt();
    // An ASSERT in a helper leaves only the helper: SetUp goes on, and the tests notice a missing
    // block by their count of four lines.
    ASSERT_EQ(import.GetError(), 0) << import.FErrorText;
  }

  // Every DireD line of the data by block (its group's name) and number.
  std::map<std::pair<std::string, int32_t>, TDireDElement*> lines() const {
    std::map<std::pair<std::string, int32_t>, TDireDElement*> found;
    for (int g = 0; g < data->Count(); ++g) {
      auto* group = As<TEntity>(data->At(g));
      // Walks the group with its own stack of entities still to look into, so lines are found at
      // whatever depth the import puts them. Geometry elements are not entered, and a line found
      // is recorded without looking inside it.
      std::vector<TEntity*> open{group};
      while (!open.empty()) {
        TEntity* entity = open.back();
        open.pop_back();
        for (int i = 0; i < entity->Count(); ++i) {
          if (auto* line = As<TDiredLineElement>(entity->At(i)))
            found[{group->GetName(), line->GetSpaceID()}] = line;
          else if (auto* child = As<TEntity>(entity->At(i)); child && !As<TGeometryElement>(child))
            open.push_back(child);
        }
      }
    }
    return found;
  }

  TRectEntity* data = nullptr;
};

using Point = std::pair<double, double>;

// Null when the property gives no object or one that is no TElement, which the callers check with
// ASSERT_NE.
TElement* registerOf(TDireDElement* feature) {
  return dynamic_cast<TElement*>(GetPropObjectByName(feature, "ObjectRegister"));
}

Point first(TPolyElement* line) { return {line->GetX(0), line->GetY(0)}; }
Point last(TPolyElement* line) {
  // The line needs at least one vertex; with none the index would be -1.
  const int n = line->GetCoordsCount() - 1;
  return {line->GetX(n), line->GetY(n)};
}

// Joins every line of the data with a snap distance of 0.1; answers whether
// the lines of block A that almost meet now meet, and whether the lines of
// A and B that almost meet do.
std::pair<bool, bool>
joinAll(const std::map<std::pair<std::string, int32_t>, TDireDElement*>& features,
        bool onlyDifferentSources) {
  // The input holds the geometries of the features themselves, so what the joiner changes is seen
  // through the features afterwards. Every test imports its blocks anew in SetUp, so a joined line
  // does not reach the next test.
  auto* input = new TRectEntity;
  for (const auto& [key, feature] : features) input->AddAndUpdateRect(feature->GetGeometry());
  std::unique_ptr<TTool> joiner(As<TTool>(CreateElementByClassName("TJoinLines")));
  EXPECT_NE(joiner, nullptr);
  if (!joiner) return {};
  joiner->SetPropertyStringByName("SnapDistance", "0.1");
  joiner->SetPropertyBooleanByName("CompareOnlyDifferentSource", onlyDifferentSources);
  joiner->SetInput(input);
  joiner->DoIt();
  // The test looks only at the changed geometries, so the tool's output is dropped unread.
  delete joiner->GetOutput();
  auto poly = [&](const char* block, int32_t cislo) {
    return As<TPolyElement>(features.at({block, cislo})->GetGeometry());
  };
  const bool same = last(poly("LES01_BLK", 1)) == first(poly("LES01_BLK", 2));
  const bool different = last(poly("LES01_BLK", 3)) == first(poly("LES02_BLK", 1));
  DestroyElement(input);
  return {same, different};
}

TEST_F(BlockImportContract, EachFeatureAnswersTheRegisterOfItsBlock) {
  const auto features = lines();
  ASSERT_EQ(features.size(), 4u);
  TElement* registerA = registerOf(features.at({"LES01_BLK", 1}));
  TElement* registerB = registerOf(features.at({"LES02_BLK", 1}));
  ASSERT_NE(registerA, nullptr);
  ASSERT_NE(registerB, nullptr);
  EXPECT_NE(registerA, registerB);
  EXPECT_EQ(registerOf(features.at({"LES01_BLK", 3})), registerA);
}

TEST_F(BlockImportContract, OnlyDifferentSourcesJoinsLinesOfDifferentBlocksOnly) {
  const auto features = lines();
  ASSERT_EQ(features.size(), 4u);
  // Both gaps are 0.05 wide, so the source alone decides: the gap inside LES01 stays open and the
  // one between LES01 and LES02 closes.
  EXPECT_EQ(joinAll(features, true), std::make_pair(false, true));
}

TEST_F(BlockImportContract, WithoutTheSwitchLinesOfOneBlockJoinToo) {
  const auto features = lines();
  ASSERT_EQ(features.size(), 4u);
  EXPECT_EQ(joinAll(features, false), std::make_pair(true, true));
}

TEST_F(BlockImportContract, BlockLayersGroupByBlockNameAndType) {
  // Each layer of the import carries its block's folder and its kind.
  std::vector<std::string> kinds;
  for (int g = 0; g < data->Count(); ++g) {
    // Under each group the first child is the block, and the layers are the children of that
    // block.
    auto* block = As<TEntity>(As<TEntity>(data->At(g))->At(0));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < block->Count(); ++i) {
      TElement* layer = block->At(i);
      const std::string blockName = layer->GetPropertyStringByName("BlockName");
      // Groups stand in the order of the imports in SetUp, so group 0 is LES01.
      EXPECT_EQ(fs::path(blockName).filename().string(), g == 0 ? "LES01.BLK" : "LES02.BLK");
      kinds.push_back(layer->GetPropertyStringByName("TYPE"));
    }
  }
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "LIN"), kinds.end());

  auto* layers = new TOwnerEntity;
  for (int g = 0; g < data->Count(); ++g) {
    auto* block = As<TEntity>(As<TEntity>(data->At(g))->At(0));
    for (int i = 0; i < block->Count(); ++i) layers->AddElement(block->At(i));
  }
  auto* groups = new TRectEntity;
  std::unique_ptr<TTool> grouper(As<TTool>(CreateElementByClassName("TBlockLayersTool")));
  ASSERT_NE(grouper, nullptr);
  grouper->SetInput(layers);
  grouper->SetOutput(groups);
  grouper->DoIt();
  // A group is named by the layer's TYPE, an underscore and the block's folder name without its
  // extension: "LIN" and "LES01.BLK" give "LIN_LES01".
  auto* lin01 = As<TRectEntity>(groups->FindElementName("LIN_LES01"));
  auto* lin02 = As<TRectEntity>(groups->FindElementName("LIN_LES02"));
  ASSERT_NE(lin01, nullptr);
  ASSERT_NE(lin02, nullptr);
  EXPECT_EQ(lin01->Count(), 1);
  EXPECT_EQ(lin02->Count(), 1);
  EXPECT_GT(lin01->GetMaxX() - lin01->GetMinX(), 0) << "the group bounds its layer";

  std::unique_ptr<TTool> finder(As<TTool>(CreateElementByClassName("TFindBlockLayer")));
  ASSERT_NE(finder, nullptr);
  auto* found = new TOwnerEntity;
  finder->SetInput(layers);
  finder->SetOutput(found);
  // Both values are given in lower case on purpose of the check, since the layer carries "LIN" and
  // "LES02.BLK": the search has to ignore case.
  finder->SetPropertyStringByName("LayerName", "les02");
  finder->SetPropertyStringByName("LayerType", "lin");
  finder->DoIt();
  ASSERT_EQ(found->Count(), 1);
  // The finder answers the layer itself, the same object that was grouped under LIN_LES02, and not
  // a copy.
  EXPECT_EQ(found->At(0), lin02->At(0));
  DestroyElement(found);
  DestroyElement(groups);
  DestroyElement(layers);
}

} // namespace
} // namespace kuv
