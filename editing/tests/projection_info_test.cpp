// The view history: recording, stepping, the initial entry, and the side file reached by class
// name.
#include "editing/projection_info.h"

#include "drawing/page.h"
#include "model/class_registry.h"
#include "model/store_tools.h"
#include "model/tests/test_support.h"

#include <filesystem>
#include <unistd.h>

namespace kuv {
namespace {

// Exercises the view history on its own, without a window: views are recorded, stepped through,
// and saved to and loaded from a file. A test makes a TProjectionInfoModel, works on the history
// that GetProjections hands out, and destroys the model at the end. Index 0 holds the newest view,
// and Previous moves the actual index upwards to older ones. The fixture registers the store tool
// and projection classes first, because the model is also created by class name and read back from
// a file.
class ProjectionInfo : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterStoreToolsClasses();
    RegisterProjectionInfoClasses();
  }
};

std::vector<double> xsOf(TProjectionInfoEntity* history) {
  std::vector<double> xs;
  for (int i = 0; i < history->Count(); ++i)
    xs.push_back(As<TProjectionInfo>(history->Get(i))->GetX());
  return xs;
}

TEST_F(ProjectionInfo, FirstViewOverwritesTheInitialEntry) {
  auto* model = As<TProjectionInfoModel>(CreateElementByClassName("TProjectionInfoModel"));
  ASSERT_NE(model, nullptr);
  TProjectionInfoEntity* history = model->GetProjections();
  TProjectionInfo* initial = history->ActualProjectionInfo();
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(initial->GetVirtualScale(), 5000);
  // The history already has one entry, the initial one with virtual scale 5000, so a count of 1
  // afterwards shows that this view replaced it instead of joining it.
  history->ProjectionChange(10, 20, 2, 1000);
  EXPECT_EQ(history->Count(), 1);
  EXPECT_EQ(xsOf(history), std::vector<double>{10});
  EXPECT_TRUE(history->GetNoNext());
  EXPECT_TRUE(history->GetNoPrevious());
  DestroyElement(model);
}

TEST_F(ProjectionInfo, RecordingAtAnOlderViewDropsTheNewerOnes) {
  auto* model = new TProjectionInfoModel;
  TProjectionInfoEntity* history = model->GetProjections();
  auto* projection = new TPageProjection;
  for (double x : {1.0, 2.0, 3.0}) {
    projection->SetCenter_X(x);
    projection->SetCenter_Y(5);
    history->SetNewProjection(projection);
  }
  EXPECT_EQ(xsOf(history), (std::vector<double>{3, 2, 1}));
  history->Previous();
  history->Previous();
  history->Previous(); // the oldest already: stays
  EXPECT_EQ(history->GetActualInfoIndex(), 2);
  EXPECT_TRUE(history->GetNoPrevious());
  // The actual index is 2, the entry with X 1. Recording 9 here discards indexes 0 and 1 (X 3 and
  // 2), puts 9 in front and makes it the actual entry.
  projection->SetCenter_X(9);
  history->SetNewProjection(projection);
  EXPECT_EQ(xsOf(history), (std::vector<double>{9, 1}));
  EXPECT_EQ(history->GetActualInfoIndex(), 0);
  DestroyElement(projection);
  DestroyElement(model);
}

TEST_F(ProjectionInfo, SideFileKeepsHistoryAndNamedViews) {
  auto* model = new TProjectionInfoModel;
  model->GetProjections()->ProjectionChange(7, 8, 3, 2000);
  model->GetProjections()->ProjectionChange(9, 10, 3, 2000);
  // Moves the actual index from 0 to 1, so the check after loading can tell a stored index from
  // the 0 that recording leaves.
  model->GetProjections()->Previous();
  auto* named = new TProjectionInfo;
  named->SetName("Pohled");
  named->Assign(1, 2, 3, 4);
  model->GetNamedProjections()->AddElement(named);
  std::string file =
      (std::filesystem::temp_directory_path() / ("kuv_npp_" + std::to_string(::getpid()) + ".NPP"))
          .string();
  TSave* saver = TSave::CreateAll(file);
  saver->SetInput(model);
  saver->DoIt();
  DestroyElement(saver);
  DestroyElement(model);

  auto* loaded = As<TProjectionInfoModel>(LoadElementFile(file));
  std::filesystem::remove(file);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(xsOf(loaded->GetProjections()), (std::vector<double>{9, 7}));
  EXPECT_EQ(loaded->GetProjections()->GetActualInfoIndex(), 1);
  ASSERT_EQ(loaded->GetNamedProjections()->Count(), 1);
  auto* view = As<TProjectionInfo>(loaded->GetNamedProjections()->Get(0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetName(), "Pohled");
  EXPECT_EQ(view->GetVirtualScale(), 4);
  EXPECT_EQ(loaded->Count(), 2); // found again, not made twice
  DestroyElement(loaded);
}

} // namespace
} // namespace kuv
