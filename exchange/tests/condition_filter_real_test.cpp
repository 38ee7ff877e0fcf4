// The condition filter with the real model-script writer and builder: the layer it inserts holds
// only the features of a DireD block that its table's condition lets through.
#include "app/all_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/tests/dired_sample_block.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/ui_service.h"
#include "shell/condition_filter.h"
#include "shell/tests/main_tool_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Gives each test a data folder with one sample block. The block is itself a folder, and its name
// B1.BLK is what the mask *.BLK in the test has to find.
class ConditionFilterReal : public test::MainToolTest {
protected:
  void SetUp() override {
    RegisterAllClasses();
    MainToolTest::SetUp();
    fs::create_directories(folder / "data" / "B1.BLK");
    testing::sampleBlock().Write((folder / "data" / "B1.BLK").string());
  }
};

TEST_F(ConditionFilterReal, TheInsertedLayerHoldsTheMatchingFeatures) {
  auto* input = new TOwnerEntity;
  input->CreateElement("TNameEntity", "first");
  auto* dialog = new TConditionFilterDialog;
  tool->AddTool(dialog);
  dialog->SetPropertyStringByName("FilterProperties", "Druh");
  dialog->SetPropertyStringByName("LayerDescription", "LIN=*.BLK");
  dialog->SetPropertyStringByName("DataDirectory", (folder / "data").string());
  dialog->SetPropertyIntByName("DataIndex", 0);
  dialog->SetInput(input);
  // Stands in for the user while the dialog is open: row 0 is left alone and rows 1 and 2 get one
  // value each. The two rows become the two alternatives joined by OR in the condition checked
  // below.
  ui.OnShowModal = [&](TGuiForm*) {
    TGuiStringGrid* grid = dialog->Form()->SG();
    grid->SetRowCount(3);
    grid->EditCell(0, 1, "1");
    grid->EditCell(0, 2, "4");
  };
  // The answer must be in place before DoIt, which opens the dialog and waits for it.
  ui.ModalAnswers = {mrOk};
  dialog->DoIt();
  EXPECT_EQ(dialog->GetCondition(), "@CONDITION=((Druh=1))OR((Druh=4))");

  // The element "first" was there before; the new layer is put in front of it.
  ASSERT_EQ(input->Count(), 2);
  EXPECT_EQ(input->At(0), dialog->GetData()) << "inserted at DataIndex 0";
  auto* model = As<TEntity>(input->At(0));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->Count(), 1);
  // Built for compatibility: the block's line collection stands in the model itself.
  auto* lines = As<TEntity>(model->At(0));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(model->At(0)->ClassName(), "TPolyLineCollection");
  std::vector<int> kinds;
  for (int i = 0; i < lines->Count(); ++i)
    if (auto* line = As<TDireDElement>(lines->At(i))) kinds.push_back(line->GetGroup());
  // Sorted, because the test is about which features pass and not their order: two of kind 1 and
  // one of kind 4.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{1, 1, 4}));
  EXPECT_TRUE(ui.Texts().empty());
  // The dialog was given the input, so it is freed before the input is destroyed.
  tool->FreeTool(dialog);
  DestroyElement(input);
}

} // namespace
} // namespace kuv
