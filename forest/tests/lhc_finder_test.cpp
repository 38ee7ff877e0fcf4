// The finder of forest units: read-outs under the mouse, the cascading lists, finding and
// highlighting in the map window, and the form's position kept over closing.
#include "forest/lhc_finder.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// The corners run round the ring from (x0, y0), and the first is not repeated at the end. The area
// is a bare heap object, which the fixture hands straight to AddGeometry.
TAreaElement* rect(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) area->AddXY(x, y);
  return area;
}

// The texts keep the order of the box, so comparing them with a vector checks the sorting of a
// list as well as its contents.
std::vector<std::string> items(const TGuiItemComboBox* box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box->Count(); ++i) texts.push_back(box->ItemText(i));
  return texts;
}

// Unit 1: district 1 with compartments 1 and 2, district 2 with compartment 3.
//   1/1/1/a/1/1 over x 0..100, 1/1/1/a/1/2 over 100..200 (one stand),
//   1/1/2/b/4/1 over 200..300, 1/2/3/c/7/1 over 1000..1100.
// The stand 1/1/1/a/1 has its own area, reaching up to y 150, above its groups.
class LHCFinder : public ::testing::Test {
protected:
  void SetUp() override {
    // The classes are registered first because the tool is made further down by its class name,
    // through the registry.
    RegisterShellClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    auto* data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    world.World->GetObjectModel()->AddElement(data);
    model->CreateSkupina(1, 1, 1, "a", "1", "1")->AddGeometry(rect(0, 0, 100, 100));
    model->CreateSkupina(1, 1, 1, "a", "1", "2")->AddGeometry(rect(100, 0, 200, 100));
    // CreateSkupina leaves the units of its path current, so the current stand here is still
    // 1/1/1/a/1. This line has to stay before the next CreateSkupina, which moves on to stand
    // 1/1/2/b/4.
    model->GetActualPorost()->AddGeometry(rect(0, 0, 200, 150));
    model->CreateSkupina(1, 1, 2, "b", "4", "1")->AddGeometry(rect(200, 0, 300, 100));
    far = model->CreateSkupina(1, 2, 3, "c", "7", "1");
    far->AddGeometry(rect(1000, 0, 1100, 100));
    tool = As<TLHCFinderFrame>(CreateElementByClassName("TLHCFinderFrame"));
    // A failed ASSERT in SetUp keeps the test body from running, so the tests use the tool and its
    // frame without checking them again.
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->GetLFFrame(), nullptr) << "the windowing layer runs";
  }
  void TearDown() override {
    DestroyElement(tool);
    // Messages posted to the tool may still be queued. They are dropped here, so that none is
    // delivered to the destroyed tool or carried over into the next test.
    ClearMessageQueue();
  }
  // The user's choice of a list entry, by its text.
  static void choose(TGuiItemComboBox* box, const std::string& text) {
    // The first entry with that text wins. A missing entry is recorded as a failure, but the test
    // goes on with the choice unmade, so later expectations may fail as a consequence.
    for (int i = 0; i < box->Count(); ++i)
      if (box->ItemText(i) == text) return box->ChooseItem(i);
    ADD_FAILURE() << "no entry " << text;
  }
  // Gives the six captions from unit down to group, the order in which the expected vectors are
  // written. The form is not checked, so the tool must be active when this is called.
  std::vector<std::string> readOut() const {
    TLHCFinder_Form* f = tool->GetForm();
    std::vector<std::string> texts;
    for (TGuiControl* l : {f->l_LHC, f->l_LS, f->l_Oddeleni, f->l_Dilec, f->l_Porost, f->l_Skupina})
      texts.push_back(l->GetCaption());
    return texts;
  }
  // The mouse at model (x, y): the recording device's 1000 pixel page maps 1:1 on a 0..1000 view.
  void mouseAt(double x, double y) {
    // Pixel rows count downwards while model y grows upwards, hence 1000 - y: model (150, 50) is
    // posted as pixel (150, 950). The move is only queued, and the labels change once the messages
    // are processed.
    tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, static_cast<int32_t>(x),
                         static_cast<int32_t>(1000 - y), false);
    ProcessMessages();
  }

  TForestTestWorld world;
  Tgis_ForestModel* model = nullptr;
  Tgis_PorostniSkupina* far = nullptr;
  TLHCFinderFrame* tool = nullptr;
};

TEST_F(LHCFinder, ShowingFillsTheListsAndTheButtonFollows) {
  tool->GetLFFrame()->But->Click();
  TLHCFinder_Form* form = tool->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(tool->GetPropertyBooleanByName("Active"));
  EXPECT_TRUE(tool->GetLFFrame()->But->GetDown());
  EXPECT_EQ(form->GetCaption(), "LHCFinder_Form");
  EXPECT_EQ(form->GetForestModel(), model);
  EXPECT_EQ(form->GetParcelModel(), nullptr) << "no cadastre installed";
  EXPECT_EQ(form->ed_LHC->GetText(), "1");
  // No district is chosen when the form opens, yet the lists of districts and of compartments are
  // both filled already, from the unit alone.
  EXPECT_EQ(items(form->ed_LS), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(items(form->ed_Oddeleni), (std::vector<std::string>{"1", "2", "3"}))
      << "the compartments of every district";
  EXPECT_EQ(form->PageControl1->PageCaption(0), "LHC");
  EXPECT_EQ(form->PageControl1->PageCaption(1), "Parcely");
  // The second click closes what the first one opened. The local form pointer must not be used
  // after it, so the tool is asked again.
  tool->GetLFFrame()->But->Click();
  EXPECT_EQ(tool->GetForm(), nullptr);
  EXPECT_FALSE(tool->GetLFFrame()->But->GetDown());
}

TEST_F(LHCFinder, ReadOutsUnderTheMouseByGroupOrByStand) {
  tool->SetActive(true);
  auto* device = new test::TRecordingDevice;
  // A view 1000 units wide and high on the 1000 pixel page gives the 1:1 scale that mouseAt counts
  // on.
  device->GetProjection()->SetModelView({0, 0, 1000, 1000});
  tool->SetDevice(device);
  const std::vector<std::string> none(6, "?");
  mouseAt(150, 50);
  EXPECT_EQ(readOut(), (std::vector<std::string>{"1", "1", "1", "a", "1", "2"}));
  mouseAt(1050, 50);
  EXPECT_EQ(readOut(), (std::vector<std::string>{"1", "2", "3", "c", "7", "1"}));
  // y 125 lies above the groups, which end at 100, but below 150, where the stand's own area ends.
  // This one point therefore tells the search by group from the search by stand.
  mouseAt(150, 125);
  EXPECT_EQ(readOut(), none) << "above the groups, inside the stand";
  mouseAt(500, 50);
  EXPECT_EQ(readOut(), none);

  // "podle ZAKu": the stand under the mouse, which has no group number.
  ClickControl(*tool->GetForm()->cb_ZAK);
  EXPECT_TRUE(tool->GetFindByZAK());
  EXPECT_EQ(tool->GetFMSelector()->GetFrameClassName(), "Tgis_Porost");
  mouseAt(150, 125);
  // The group label is empty here and not "?": a stand was found, and it has no group to name. The
  // question marks stand for nothing found at all.
  EXPECT_EQ(readOut(), (std::vector<std::string>{"1", "1", "1", "a", "1", ""}));

  // A busy selector is not asked: the labels keep their texts.
  tool->GetFMSelector()->SetBusy(true);
  // Nothing lies at (500, 50), and the same move gave six question marks earlier. Unchanged texts
  // therefore show that no search took place.
  mouseAt(500, 50);
  EXPECT_EQ(readOut(), (std::vector<std::string>{"1", "1", "1", "a", "1", ""}));
  tool->GetFMSelector()->SetBusy(false);

  // Hidden, the tool ignores the mouse.
  tool->SetActive(false);
  mouseAt(150, 50);
  EXPECT_EQ(tool->GetForm(), nullptr);
}

TEST_F(LHCFinder, CascadesFromUnitToGroup) {
  tool->SetActive(true);
  TLHCFinder_Form* form = tool->GetForm();
  // District 2 holds only compartment 3, so this choice cuts the compartment list from three
  // entries to one and leaves its text empty for the next choice.
  choose(form->ed_LS, "2");
  EXPECT_EQ(items(form->ed_Oddeleni), (std::vector<std::string>{"3"}));
  EXPECT_EQ(form->ed_Oddeleni->GetText(), "");
  choose(form->ed_Oddeleni, "3");
  EXPECT_EQ(items(form->ed_Dilec), (std::vector<std::string>{"c"}));
  choose(form->ed_Dilec, "c");
  EXPECT_EQ(items(form->ed_Porost), (std::vector<std::string>{"7"}));
  choose(form->ed_Porost, "7");
  EXPECT_EQ(items(form->ed_Skupina), (std::vector<std::string>{"1"}));

  // A new unit choice empties everything below it.
  choose(form->ed_LHC, "1");
  EXPECT_EQ(form->ed_LS->GetText(), "");
  EXPECT_EQ(items(form->ed_Oddeleni), (std::vector<std::string>{"1", "2", "3"}));
  for (TGuiItemComboBox* box : {form->ed_Dilec, form->ed_Porost, form->ed_Skupina}) {
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(box->GetText(), "");
  }
  // No district chosen: the compartment is found in any district of the unit.
  choose(form->ed_Oddeleni, "3");
  // Compartment 3 belongs to district 2, and the district box is empty at this point. Its part "c"
  // can only be listed if the search goes through the districts of the unit.
  EXPECT_EQ(items(form->ed_Dilec), (std::vector<std::string>{"c"}));
  choose(form->ed_Oddeleni, "1");
  EXPECT_EQ(items(form->ed_Dilec), (std::vector<std::string>{"a"}));
  choose(form->ed_Dilec, "a");
  choose(form->ed_Porost, "1");
  EXPECT_EQ(items(form->ed_Skupina), (std::vector<std::string>{"1", "2"}));
  // Without a map window "Najdi" only makes the units current.
  choose(form->ed_Skupina, "2");
  ClickControl(*form->BitBtn1);
  // SetUp ended with 1/2/3/c/7/1 as the current path, so group 2 and compartment 1 cannot be left
  // over from there.
  EXPECT_EQ(model->GetActualSkupina()->GetName(), "2");
  EXPECT_EQ(model->GetActualOddeleni()->GetName(), "1");
}

TEST_F(LHCFinder, FindFitsTheMapWindowAndHighlightNeverMovesIt) {
  auto* gw = new TGraphicForm;
  gw->SetInput(world.World->GetObjectModel());
  gw->Show();
  // The count limits the wait: if handling messages kept posting new ones, the loop would still
  // end after 100 rounds and not hang the test.
  for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetBitmap(), nullptr);
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);
  // The view is 10000 units wide, so the group of 100 units takes only a few of the 400 pixels.
  // That leaves "Najdi" a clear change of view to make later on.
  device->GetProjection()->SetModelView({-5000, -5000, 5000, 5000});
  gw->AddElement(tool);
  tool->SetActive(true);
  TLHCFinder_Form* form = tool->GetForm();
  // The boxes get their texts directly, without the cascade of choices. The district stays empty,
  // so compartment 3 has to be found through the unit.
  form->ed_Oddeleni->SetText("3");
  form->ed_Dilec->SetText("c");
  form->ed_Porost->SetText("7");
  form->ed_Skupina->SetText("1");

  // "Zvýrazni": the group is drawn over the picture, the view stays.
  const TDoubleRect before = device->GetProjection()->GetModelView();
  // The highlight is drawn into the device's own bitmap, so the picture is copied beforehand to
  // have something to compare with.
  TBitmap unmarked;
  unmarked.Assign(*device->GetBitmap());
  ClickControl(*form->BitBtn3);
  const TDoubleRect still = device->GetProjection()->GetModelView();
  EXPECT_EQ(still.MinX, before.MinX);
  EXPECT_EQ(still.MaxX, before.MaxX);
  EXPECT_EQ(still.MinY, before.MinY);
  EXPECT_EQ(still.MaxY, before.MaxY);
  EXPECT_FALSE(form->GetSraf());
  EXPECT_EQ(model->GetActualSkupina(), far);
  // One changed pixel is enough. The test does not depend on the colour or style in which the
  // group is marked.
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      changed += unmarked.Canvas().Pixel(x, y) != device->GetBitmap()->Canvas().Pixel(x, y);
  EXPECT_GT(changed, 0) << "the group highlighted";

  // "Najdi": fitted to the group.
  ClickControl(*form->BitBtn1);
  const TDoubleRect view = device->GetProjection()->GetModelView();
  // The tolerance absorbs rounding in the fit. The width limit of 1000 rules out both the old view
  // of 10000 and a fit to all units, which span 0 to 1100, while the centre must be that of the
  // group, (1000 + 1100) / 2 = 1050.
  EXPECT_LE(view.MinX, 1000 + 1e-6);
  EXPECT_GE(view.MaxX, 1100 - 1e-6);
  EXPECT_LT(view.MaxX - view.MinX, 1000) << "fitted to the group, not the whole map";
  EXPECT_NEAR((view.MinX + view.MaxX) / 2, 1050, 1);

  // TearDown destroys the tool itself, so it has to leave the window before the window is deleted.
  gw->RemoveElement(tool);
  delete gw;
  for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
}

TEST_F(LHCFinder, ClosingReleasesTheButtonAndKeepsThePosition) {
  tool->SetActive(true);
  TGuiForm* window = tool->GetForm()->Window();
  // Left and top get different values, so that a mix-up of the two would show. The size is passed
  // through unchanged.
  window->SetBounds(33, 44, window->GetWidth(), window->GetHeight());
  tool->GetForm()->PageControl1->SetActivePageIndex(1);
  EXPECT_TRUE(tool->GetPAR());
  window->Close();
  // The tool learns of the closing through the message queue. Its form, button and stored position
  // are checked only after the queue has been worked off.
  ProcessMessages();
  EXPECT_EQ(tool->GetForm(), nullptr);
  EXPECT_FALSE(tool->GetLFFrame()->But->GetDown());
  EXPECT_EQ(tool->GetFormLeft(), 33);
  EXPECT_EQ(tool->GetFormTop(), 44);
  // Message 55 from anyone else leaves a shown form alone.
  tool->SetActive(true);
  // The parcel page was open when the window closed. The position outlives the closing, but the
  // chosen page does not.
  EXPECT_FALSE(tool->GetPAR()) << "showing starts on the forest page";
  EXPECT_EQ(tool->GetForm()->Window()->GetLeft(), 33);
  EXPECT_EQ(tool->GetForm()->Window()->GetTop(), 44);
  // The sender is the world and not the tool's own form, and that alone makes the tool ignore the
  // message.
  tool->PostMsg(tm_Hide, world.World, nullptr, false);
  ProcessMessages();
  EXPECT_NE(tool->GetForm(), nullptr);
}

} // namespace
} // namespace kuv
