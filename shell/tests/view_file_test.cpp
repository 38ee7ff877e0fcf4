// The views of a project kept beside it: leaving the project writes its view history and named
// views, and opening it again brings back the view that was current then.
#include "drawing/bitmap_devices.h"
#include "editing/projections_frame.h"
#include "editing/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "shell/tests/project_support.h"

#include <gtest/gtest.h>

namespace kuv::test {
namespace {

// A map page of 400 × 300 pixels and the view history tool that watches it
// (and keeps the device).
struct ViewFileMap {
  TBitmap bitmap{400, 300};
  TBitmapDevice& device = *new TBitmapDevice;
  TProjectionsFrame* frame = new TProjectionsFrame;

  ViewFileMap() {
    device.SetBitmap(&bitmap);
    frame->SetDevice(&device);
  }
  ~ViewFileMap() { DestroyElement(frame); }

  TPageProjection* projection() { return device.GetProjection(); }

  // The user changed the view: the map window reports it with message 56.
  void changeView(double x, double y, double scale, double virtualScale) {
    projection()->ChangeProjection({x, y}, scale, device.GetPage());
    projection()->SetVirtualScale(virtualScale);
    TNelpaMessage* message =
        TNelpaMessage::CreateAll(tm_ProjectionChanged, nullptr, frame, projection(), false);
    bool handled = false;
    frame->HandleMessage(message, handled);
    delete message;
  }
};

class ViewFile : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    RegisterEditingClasses();
  }

  static TProjectionInfoModel* viewModel() {
    TObjectModel* model = World()->GetObjectModel();
    for (int32_t i = 0; i < model->Count(); ++i)
      if (auto* info = As<TProjectionInfoModel>(model->Get(i))) return info;
    return nullptr;
  }
};

TEST_F(ViewFile, LeavingAndOpeningTheProjectBringsBackTheCurrentAndTheNamedViews) {
  const std::string les = makeProjectFile("Les");
  const std::string other = makeProjectFile("Jiny");
  open(les);
  ASSERT_EQ(viewModel(), nullptr) << "no side file yet: the (empty) script makes none here";
  World()->GetObjectModel()->AddElement(new TProjectionInfoModel);
  {
    ViewFileMap map;
    map.frame->SetProjections(viewModel());
    map.changeView(100, 10, 1000, 500);
    map.changeView(200, 20, 2000, 1000);
    map.changeView(300, 30, 4000, 2000);
    map.frame->SetPrevious(true); // back at 200
    map.frame->SetNewNamedProjection("Jih");
    map.frame->SetNext(true); // the newest view, 300, is current at the save
    map.frame->SetPrevious(true);
    ASSERT_DOUBLE_EQ(map.projection()->GetCenter_X(), 200);
    saveState("uloženo");
  }
  // Leaving the project checks it for saving, which writes its views.
  open(other);
  EXPECT_TRUE(std::filesystem::exists(folder / "Les.NPP"));
  EXPECT_EQ(viewModel(), nullptr) << "the other project's views are not the saved ones";
  open(les);
  TProjectionInfoModel* loaded = viewModel();
  ASSERT_NE(loaded, nullptr);

  ViewFileMap map;
  map.projection()->ChangeProjection({0, 0}, 500, map.device.GetPage());
  map.frame->SetProjections(loaded);
  EXPECT_DOUBLE_EQ(map.projection()->GetCenter_X(), 200);
  EXPECT_DOUBLE_EQ(map.projection()->GetCenter_Y(), 20);
  EXPECT_DOUBLE_EQ(map.projection()->GetScale(), 2000);
  EXPECT_DOUBLE_EQ(map.projection()->GetVirtualScale(), 1000);
  // The whole history came back: both neighbours are reachable.
  map.frame->SetPrevious(true);
  EXPECT_DOUBLE_EQ(map.projection()->GetCenter_X(), 100);
  map.frame->SetNext(true);
  map.frame->SetNext(true);
  EXPECT_DOUBLE_EQ(map.projection()->GetCenter_X(), 300);
  EXPECT_DOUBLE_EQ(map.projection()->GetScale(), 4000);
  // The named view too.
  map.frame->SetShowNamedProjection("Jih");
  EXPECT_DOUBLE_EQ(map.projection()->GetCenter_X(), 200);
  EXPECT_DOUBLE_EQ(map.projection()->GetVirtualScale(), 1000);
  ASSERT_EQ(loaded->GetNamedProjections()->Count(), 1);
  EXPECT_EQ(loaded->GetNamedProjections()->Get(0)->GetName(), "Jih");
}

} // namespace
} // namespace kuv::test
