// Message 103 with the real tools: the layer import dialog's lines, read into a model script
// and built into the model "DATA" by the main tool, from blocks and a shapefile in the data folder.
#include "app/all_classes.h"
#include "drawing/interpret.h"
#include "exchange/layer_import_dialog.h"
#include "exchange/tests/dired_sample_block.h"
#include "exchange/tests/square_shapefile.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/tests/main_tool_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Runs the layer import from a posted message to finished layers: a callback fills the dialog's
// grid, the typed lines become a model script, and the script builds a line layer and an area
// layer under DATA. SetUp lays out a data folder with two sample blocks at different depths and a
// square shapefile, and points the tool's data directory at it. PostMsg only queues the message,
// so the checks have to come after deliverAll.
class ImportBlkRealTools : public test::MainToolTest {
protected:
  void SetUp() override {
    RegisterAllClasses();
    MainToolTest::SetUp();
    const fs::path data = folder / "data";
    // The block path is a directory, made here before Write fills it.
    fs::create_directories(data / "a" / "B1.BLK");
    fs::create_directories(data / "a" / "b" / "B2.BLK");
    fs::create_directories(data / "c");
    testing::sampleBlock().Write((data / "a" / "B1.BLK").string());
    testing::sampleBlock().Write((data / "a" / "b" / "B2.BLK").string());
    testing::WriteSquareShapefile(data / "c" / "x.shp", 500, 600, 10);
    tool->Options()->FDataDirectory = data.string();
  }
};

TEST_F(ImportBlkRealTools, TheDialogsLinesBecomeTheLayersOfData) {
  const std::vector<std::string> typed = {"LIN=+*.BLK", "@COLOR=255", "!DRUH=1,2,3",
                                          "ARE=c\\*.SHP"};
  ui.ModalAnswers = {mrOk};
  bool shown = false;
  ui.OnShowModal = [&](TGuiForm* form) {
    auto* f = dynamic_cast<TF_layimpForm*>(form);
    // ASSERT_NE leaves only the lambda; the test itself stops at the later check of shown.
    ASSERT_NE(f, nullptr);
    shown = true;
    for (int row = 0; row < static_cast<int>(typed.size()); ++row)
      f->Grid()->EditCell(0, row, typed[row]);
  };
  sender->PostMsg(tm_ImportBlk, nullptr, nullptr, false);
  deliverAll();
  ASSERT_TRUE(shown);

  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->Count(), 2);
  auto* lin = As<TInterpretLayer>(data->At(0));
  auto* are = As<TInterpretLayer>(data->At(1));
  ASSERT_NE(lin, nullptr);
  ASSERT_NE(are, nullptr);
  EXPECT_EQ(lin->GetLayerType(), "LIN");
  EXPECT_EQ(lin->GetColor(), 255);
  // The pattern LIN=+*.BLK finds B1 in a and also B2 one level deeper in a/b.
  ASSERT_EQ(lin->Count(), 2) << "one collection per block";
  for (int i = 0; i < 2; ++i) {
    auto* lines = As<TEntity>(lin->At(i));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Count(), 4) << "kinds 1 to 3 of the six lines";
  }
  ASSERT_EQ(are->Count(), 1);
  EXPECT_EQ(As<TEntity>(are->At(0))->Count(), 1) << "the shapefile's polygon";
  EXPECT_TRUE(ui.Texts().empty());
}

} // namespace
} // namespace kuv
