// The map manager: the list of maps, the map shown through messages 57 and 36 to the window,
// and the settings dialog it opens.
#include "mapsheets/thematic/map_manager_frame.h"

#include "mapsheets/tests/sheet_test_support.h"
#include "mapsheets/tests/thematic_test_support.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Puts the manager under a window that records the messages it gets, with a set of two maps of
// which the second is current. The set is not handed over in the setup, so a test decides when the
// manager first sees it. Messages wait in the queue until take() runs it and moves the recorded
// codes and data into seen and data. Tests call take() after a step and before checking it, so
// that the check sees that step alone.
class MapManager : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    SetMainThread();
    maps = new TThematicMaps;
    for (const char* name : {"Porosty", "Katastr"}) SetPropStringByName(maps, "NewMap", name);
    auto* connection = new TThematicConnection;
    connection->SetName("_CONNECT");
    // Added after the two maps, so At(0) and At(1) stay the maps; it is in the set but must not
    // turn up in the list.
    maps->AddElement(connection);
    // Lower case on purpose: the list must still select "Katastr", so names are matched without
    // regard to case.
    maps->SetMapName("katastr");
    window = new TThematicMessageSpy;
    manager = new TMapManagerFrame;
    window->AddElement(manager);
  }
  void TearDown() override {
    DestroyElement(window);
    DestroyElement(maps);
    ClearMessageQueue();
    SheetTest::TearDown();
  }
  void take() {
    ProcessMessages();
    seen = window->Seen;
    data = window->Data;
    // Cleared so that the next call returns only what was posted after this one.
    window->Seen.clear();
    window->Data.clear();
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    TGuiItemComboBox* combo = manager->GetMMFrame()->Combo;
    for (int i = 0; i < combo->Count(); ++i) names.push_back(combo->ItemText(i));
    return names;
  }

  TThematicMaps* maps = nullptr;
  TThematicMessageSpy* window = nullptr;
  TMapManagerFrame* manager = nullptr;
  std::vector<int32_t> seen;
  std::vector<TElement*> data;
};

TEST_F(MapManager, AssigningListsTheMapsAndShowsTheCurrentOne) {
  SetPropObjectByName(manager, "Maps", maps);
  take();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Porosty", "Katastr"}));
  EXPECT_EQ(manager->GetMMFrame()->Combo->GetText(), "Katastr");
  EXPECT_TRUE(manager->GetMMFrame()->Combo->GetListOnly()) << "no typing";
  EXPECT_FALSE(manager->GetMMFrame()->Combo->GetTabStop()) << "the Tab key passes it by";
  EXPECT_EQ(seen, (std::vector<int32_t>{tm_ChangeThematic, tm_BreakAndReview}));
  EXPECT_EQ(data[0], maps->At(1));
  EXPECT_FALSE(manager->GetMapsSetting());
  // The same set again shows its map again.
  manager->SetMaps(maps);
  take();
  EXPECT_EQ(seen, (std::vector<int32_t>{tm_ChangeThematic, tm_BreakAndReview}));
}

TEST_F(MapManager, ChoosingTheShownMapPostsNothingAnotherPostsItThenARedraw) {
  manager->SetMaps(maps);
  take();
  TGuiItemComboBox* combo = manager->GetMMFrame()->Combo;
  // Item 1 is "Katastr", the map already shown.
  combo->ChooseItem(1);
  take();
  EXPECT_TRUE(seen.empty());
  combo->ChooseItem(0);
  take();
  EXPECT_EQ(seen, (std::vector<int32_t>{tm_ChangeThematic, tm_BreakAndReview}));
  EXPECT_EQ(data[0], maps->At(0));
  EXPECT_EQ(data[1], nullptr);
  EXPECT_EQ(maps->GetMapName(), "Porosty");
}

// A MapName that names none of the maps leaves the list without a
// selection and shows nothing; so does an empty set.
TEST_F(MapManager, NoMapNamedShowsNothing) {
  maps->SetMapName("Chybi");
  manager->SetMaps(maps);
  take();
  EXPECT_EQ(manager->GetMMFrame()->Combo->GetItemIndex(), -1);
  EXPECT_TRUE(seen.empty());
  // Asking for the map change directly posts nothing either while no map is selected.
  manager->SetPropertyStringByName("MapChange", "true");
  take();
  EXPECT_TRUE(seen.empty());
  auto* empty = new TThematicMaps;
  manager->SetMaps(empty);
  take();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(listed().empty());
  // The manager lives until TearDown, so it is taken off this set before the set is destroyed.
  manager->SetMaps(nullptr);
  DestroyElement(empty);
}

TEST_F(MapManager, TheButtonOpensTheDialogOnTheMapSet) {
  manager->SetMaps(maps);
  take();
  int shows = 0;
  ui.OnShowModal = [&](TGuiForm*) { ++shows; };
  // The answer has to be queued before the click, because the dialog runs inside it.
  ui.ModalAnswers.push_back(mrCancel);
  manager->GetMMFrame()->SpeedButton1->Click();
  EXPECT_EQ(shows, 1);
  ui.ModalAnswers.push_back(mrCancel);
  manager->GetMMFrame()->Combo->DoubleClick();
  EXPECT_EQ(shows, 2);
  // The callback holds a reference to the local counter, which ends with this body while ui lives
  // on in the fixture.
  ui.OnShowModal = nullptr;
}

} // namespace
} // namespace kuv
