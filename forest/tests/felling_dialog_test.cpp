// The felling and hatched area dialog answered after its controls were set: new and existing
// areas, the fixed area carried over, hatched-area mode, the results that write nothing, and the
// hatch pictures made from a symbol file.
#include "forest/felling_dialog.h"

#include "forest/forest_areas.h"
#include "forest/tests/dialog_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/process_switches.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {
namespace {

// Makes a closed ring of five points, the last equal to the first, with sides in metres. The
// caller has to find an owner for it.
TAreaElement* rectangle(double width, double height) {
  auto* area = new TAreaElement;
  for (auto [x, y] :
       {std::pair{0.0, 0.0}, {width, 0.0}, {width, height}, {0.0, height}, {0.0, 0.0}})
    area->AddXY(x, y);
  return area;
}

class FellingDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The classes have to be registered before the dialog is asked for by its class name below.
    RegisterShellClasses();
    RegisterSymbologyClasses();
    // The symbol files of the symbology tests.
    SetSymbolsFolder((std::filesystem::path(KUV_TEST_DATA) / "../../../symbology/tests/data")
                         .lexically_normal());
    dialog = As<TTezPDialog>(CreateElementByClassName("TTezPDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->ed_Area, nullptr) << "the windowing layer runs";
  }
  // The dialog still points to its input and frame, so it is destroyed before the elements in
  // loose.
  void TearDown() override {
    DestroyElement(dialog);
    for (TElement* e : loose) DestroyElement(e);
    SetSymbolsFolder("");
  }
  // No output is handed in, so whatever GetOutput gives after an answer of 1 was made by the
  // dialog in that run or is the feature it edited.
  int32_t run(TElement* input, int32_t answer, const std::function<void()>& set = {}) {
    return test::RunAnswered(world.UI, dialog, input, nullptr, answer, set);
  }
  // An area held beside the dialog, as the editor holds it.
  TAreaElement* kept(TAreaElement* area) {
    // The holder, not the area, goes into loose: destroying the holder takes care of the areas
    // still under it.
    auto* holder = new TOwnerEntity;
    holder->AddElement(area);
    loose.push_back(holder);
    return area;
  }
  // An existing feature with every value filled in, so that a test can tell what was shown, kept
  // or overwritten.
  TTEZPlocha* felling(const char* hatch) {
    auto* f = new TTEZPlocha;
    f->SetGeometry(rectangle(100, 50));
    f->SetPropertyStringByName("ZNACKA", hatch);
    f->SetPropertyStringByName("ZPUSOB", "4");
    f->SetPropertyStringByName("NALEHAVOST", "2");
    // The fixed area belongs to the geometry and not to the feature; it is written with a decimal
    // comma, as the dialog shows it.
    f->GetGeometry()->SetPropertyStringByName("FixedArea", "0,4");
    loose.push_back(f);
    return f;
  }

  TForestTestWorld world;
  TTezPDialog* dialog = nullptr;
  TTezPDialog_Form* form = nullptr;
  std::vector<TElement*> loose;
};

TEST_F(FellingDialog, ANewAreaShowsItsSizeInHectaresAndGetsAFellingFeature) {
  // 123.456 m by 100 m is 12345.6 square metres, or 1.23456 ha, which the edit shows rounded to
  // four places as 1,2346.
  TAreaElement* area = kept(rectangle(123.456, 100));
  ASSERT_EQ(run(area, 1,
                [&] {
                  EXPECT_EQ(form->ed_Area->GetCaption(), "1,2346");
                  EXPECT_EQ(form->l_Area->GetCaption(), "12345,6");
                  // The input is a bare area outside any stand group: there is no group name to
                  // show and no feature yet that could be deleted.
                  EXPECT_EQ(form->l_Skupina->GetCaption(), "***");
                  EXPECT_FALSE(form->b_Delete->GetEnabled());
                  EXPECT_EQ(form->LastFocused(), form->ed_Area);
                  form->ed_Zpusob->SetCaption("3");
                  form->ed_Nalehavost->SetCaption("1");
                  form->ed_Srafa->SetCaption("1001");
                }),
            1);
  auto* made = As<TTEZPlocha>(dialog->GetOutput());
  ASSERT_NE(made, nullptr);
  // The new feature has no other owner in the test, so TearDown frees it.
  loose.push_back(made);
  EXPECT_EQ(made->GetGeometry(), area);
  // The stored value is the rounded one from the edit. The tolerance is fine enough to tell it
  // from the exact 1.23456.
  EXPECT_NEAR(area->GetFixedArea(), 1.2346, 1e-12);
  EXPECT_EQ(made->GetPropertyStringByName("ZPUSOB"), "3");
  EXPECT_EQ(made->GetPropertyStringByName("NALEHAVOST"), "1");
  EXPECT_EQ(made->GetPropertyStringByName("ZNACKA"), "1001");
  // The test never sets this value; a new felling feature comes with it.
  EXPECT_EQ(made->GetPropertyStringByName("Barva"), "15");
}

TEST_F(FellingDialog, HatchedAreaModeNeitherShowsNorWritesTheFellingValues) {
  dialog->SetSRFOnly(true);
  TAreaElement* area = kept(rectangle(10, 10));
  // A value to be kept: the 9 typed into the hidden edit below must not replace it.
  area->SetFixedArea(0.5);
  run(area, 1, [&] {
    for (TGuiControl* c : {form->ed_Zpusob, form->ed_Nalehavost, form->ed_Area, form->b_SetArea})
      EXPECT_FALSE(c->GetVisible()) << c->GetName();
    // The area edit, which normally takes the focus, is hidden, so the focus moves to the hatch
    // number.
    EXPECT_EQ(form->LastFocused(), form->ed_Srafa);
    form->ed_Area->SetCaption("9");
    form->ed_Srafa->SetCaption("7");
  });
  // In this mode the feature made is a hatched area and not a felling area.
  auto* made = As<TSRFPlocha>(dialog->GetOutput());
  ASSERT_NE(made, nullptr);
  loose.push_back(made);
  EXPECT_NEAR(area->GetFixedArea(), 0.5, 1e-12);
  EXPECT_EQ(made->GetPropertyStringByName("ZNACKA"), "7");
}

TEST_F(FellingDialog, CarryingTheAreaFromAMissingFrameEmptiesIt) {
  dialog->SetCarryAreaFromFrame(true);
  TAreaElement* area = kept(rectangle(10, 10));
  // Without a frame the edit stays empty; it does not fall back on the area's own 100 square
  // metres, 0.01 ha.
  run(area, 2, [&] { EXPECT_EQ(form->ed_Area->GetCaption(), ""); });
  TAreaElement* frame = kept(rectangle(20, 20));
  frame->SetFixedArea(0.75);
  dialog->SetFrame(frame);
  run(area, 2, [&] {
    // The dummy text proves that the button itself fetches the value. It takes the frame's fixed
    // 0.75 and not its measured 400 square metres, 0.04 ha.
    form->ed_Area->SetCaption("x");
    ClickControl(*form->b_SetArea);
    EXPECT_EQ(form->ed_Area->GetCaption(), "0,75");
  });
}

TEST_F(FellingDialog, OtherResultsWriteNothingButTheCheckBoxes) {
  // Only an answer of 1 writes the values. Each round has a new feature and cleared switches, so
  // nothing from the round before can satisfy the checks.
  for (int32_t answer : {2, 3, 4}) {
    SCOPED_TRACE(answer);
    TTEZPlocha* f = felling("5");
    dialog->SetReturnLines(false);
    dialog->SetSRFPictures(false);
    run(f, answer, [&] {
      EXPECT_TRUE(form->b_Delete->GetEnabled());
      EXPECT_EQ(form->ed_Zpusob->GetCaption(), "4");
      EXPECT_EQ(form->ed_Area->GetCaption(), "0,4");
      form->ed_Zpusob->SetCaption("8");
      form->ed_Srafa->SetCaption("9");
      // The check boxes are settings of the dialog and not of the feature, which is why they are
      // kept whatever the answer.
      SetChecked(*form->cb_ReturnLines, true);
      SetChecked(*form->cb_SRFPictures, true);
    });
    EXPECT_EQ(f->GetPropertyStringByName("ZPUSOB"), "4");
    EXPECT_EQ(f->GetPropertyStringByName("ZNACKA"), "5");
    EXPECT_TRUE(dialog->GetReturnLines());
    EXPECT_TRUE(dialog->GetSRFPictures());
  }
}

TEST_F(FellingDialog, HatchPicturesComeFromTheSymbolFile) {
  TPrepareARESymbols prepare;
  std::vector<std::string> codes;
  // The same folder is read here independently of the dialog, to get the codes and the order its
  // list should have.
  prepare.FillARESymbolsList(codes);
  ASSERT_FALSE(codes.empty());
  // Has to be set before the run, since the choice between list and edit is already made when the
  // test's step is called.
  dialog->SetSRFPictures(true);
  TTEZPlocha* f = felling("4242");
  run(f, 1, [&] {
    TGuiItemComboBox* combo = form->ComboSRF;
    EXPECT_TRUE(combo->GetVisible());
    EXPECT_FALSE(form->ed_Srafa->GetVisible());
    // Item 0 is the fixed "1", so the code at i stands at item i + 1, and each item has its own
    // picture.
    ASSERT_EQ(combo->Count(), static_cast<int32_t>(codes.size()) + 1);
    EXPECT_EQ(combo->ItemText(0), "1");
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(combo->ItemText(int32_t(i) + 1), codes[i]);
    TGuiImageList* images = form->ImageList;
    ASSERT_EQ(images->Count(), combo->Count());
    EXPECT_EQ(images->GetWidth(), 30);
    EXPECT_EQ(images->GetHeight(), 20);
    const TBitmap& first = images->Image(0);
    EXPECT_EQ(first.Width(), 30);
    EXPECT_EQ(first.Height(), 20);
    // The point (15, 10) is the middle of the 30 by 20 picture.
    EXPECT_EQ(first.Pixel(15, 10), 0x000000) << "item 1 is black";
    EXPECT_NE(images->Image(1).Pixel(0, 0), 0x000000);
    EXPECT_TRUE(combo->HasItemPicture(1));
    // The text must survive an answer of 1 as well: falling back on a listed item would change the
    // stored hatch by merely opening the dialog.
    EXPECT_EQ(combo->GetText(), "4242") << "a hatch not in the list shows as text";
  });
  EXPECT_EQ(f->GetPropertyStringByName("ZNACKA"), "4242") << "stored unchanged";
  EXPECT_TRUE(dialog->GetSrfPrepared());
}

} // namespace
} // namespace kuv
