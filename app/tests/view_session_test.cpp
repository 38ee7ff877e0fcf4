// The view history tried as a user would: the program runs on a virtual screen, the viewer
// zooms in with F5 and by a dragged band, F8 steps back, the program is closed through its menu,
// and when it is started again the map shows the view that was current at the close.
#include "app/tests/map_session.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

using test::MapSessionView;

// The map window with the viewer (F3 picks it) and a bar with the view
// history, which hears the window's messages as a monitor and works on the
// project's view model.
class ViewSession : public test::MapSession {
protected:
  void addTools(TToolModel* gw, TToolModel* edit) override {
    addModel(edit, "ZOOM", "TStandardViewer")->SetShortCut("F3");
    TToolModel* bar = addModel(gw, "VIEWBAR", "TExtendedToolGroup");
    addModel(bar, "VIEWS", "TProjectionsFrame");
  }
  std::string startScript() override {
    return "V:TElement = " + gwPath + ".VIEWBAR.VIEWS\r\n" + gwPath +
           ".MONITORS.ToolToAdd = V\r\n" +
           "V.Projections = WORLD.ObjectModel.ProjectionInfoModel\r\n";
  }
};

TEST_F(ViewSession, TheViewAfterF5ComesBackWithTheProject) {
  writeProgramFolder();
  writeProject();
  display = test::StartVirtualScreen(screen);
  ASSERT_FALSE(display.empty()) << "the virtual screen did not start";
  ASSERT_FALSE(startAndAwaitEditor().empty()) << "the editor did not open\n" << errors();

  const MapSessionView start = view();
  ASSERT_GT(start.Scale, 0) << errors();
  key("F3");
  key("F5");
  const MapSessionView afterF5 = view();
  // The view as written has about 15 digits.
  EXPECT_NEAR(afterF5.Scale, start.Scale / 2, start.Scale * 1e-12) << errors();
  EXPECT_DOUBLE_EQ(afterF5.X, start.X);
  EXPECT_DOUBLE_EQ(afterF5.Y, start.Y);

  // A band dragged over a quarter of the map zooms in further.
  dragFromTo(300, 300, 460, 420);
  const MapSessionView zoomed = view();
  EXPECT_LT(zoomed.Scale, afterF5.Scale) << errors();

  // F8 goes back to the view after F5.
  key("F8");
  const MapSessionView back = view();
  EXPECT_DOUBLE_EQ(back.Scale, afterF5.Scale) << errors();
  EXPECT_DOUBLE_EQ(back.X, afterF5.X);
  EXPECT_DOUBLE_EQ(back.Y, afterF5.Y);

  // Closed through the menu, answering the question.
  ASSERT_TRUE(closeByMenu()) << "the program did not end\n" << errors();
  EXPECT_TRUE(test::fs::exists(base / "projekt" / "P.NPP"));

  ASSERT_FALSE(startAndAwaitEditor().empty()) << "the editor did not open again\n" << errors();
  const MapSessionView reopened = view();
  EXPECT_DOUBLE_EQ(reopened.Scale, afterF5.Scale) << errors();
  EXPECT_DOUBLE_EQ(reopened.X, afterF5.X);
  EXPECT_DOUBLE_EQ(reopened.Y, afterF5.Y);
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

} // namespace
} // namespace kuv
