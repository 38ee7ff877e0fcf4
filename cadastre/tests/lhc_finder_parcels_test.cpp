// The finder's parcel page over the village: the read-outs under the mouse, the cascade from
// cadastral area to parcel, and "Najdi" and "Zvýrazni" in the map window. The form needs the
// windowing layer, so each test runs its checks in a child process started afresh: the layer
// started there leaves the other tests of this program headless. The child's exit code names
// the first check that failed, and its message says what was seen.
#include "cadastre/tests/village_fixture.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "forest/lhc_finder.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv::cadtest {
namespace {

using Texts = std::vector<std::string>;

std::string joined(const Texts& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + ("\"" + t + "\"");
  return "{" + out + "}";
}

// Ends the child with the code when the check fails, saying what was seen.
void check(bool ok, int code, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "check %d failed: %s\n", code, what.c_str());
  std::fflush(stderr);
  ::_exit(code);
}

void checkTexts(const Texts& seen, const Texts& wanted, int code, const std::string& what) {
  check(seen == wanted, code, what + ": " + joined(seen) + " instead of " + joined(wanted));
}

Texts items(const TGuiItemComboBox* box) {
  Texts texts;
  for (int i = 0; i < box->Count(); ++i) texts.push_back(box->ItemText(i));
  return texts;
}

// The user's choice of a list entry, by its text.
void choose(TGuiItemComboBox* box, const std::string& text, int code) {
  for (int i = 0; i < box->Count(); ++i)
    if (box->ItemText(i) == text) return box->ChooseItem(i);
  check(false, code, "no entry " + text + " in " + joined(items(box)));
}

bool sameView(const TDoubleRect& a, const TDoubleRect& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

std::string viewText(const TDoubleRect& r) {
  return std::to_string(r.MinX) + " " + std::to_string(r.MinY) + " " + std::to_string(r.MaxX) +
         " " + std::to_string(r.MaxY);
}

class LHCFinderParcels : public VillageTest {
protected:
  void SetUp() override {
    VillageTest::SetUp();
    RegisterShellClasses();
    RegisterEditingClasses();
  }
  // Runs the checks in a child process of its own, which must end with code 0.
  template <typename Checks> void inChild(Checks checks) {
    auto child = [&] {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      check(StartGui(), 1, "the windowing layer starts");
      tool = As<TLHCFinderFrame>(CreateElementByClassName("TLHCFinderFrame"));
      check(tool && tool->GetLFFrame(), 2, "the finder and its button exist");
      checks();
      DestroyElement(tool);
      ClearMessageQueue();
      ::_exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  }
  // Shows the form on the parcel page.
  TLHCFinder_Form* showParcelPage() {
    tool->SetActive(true);
    TLHCFinder_Form* form = tool->GetForm();
    check(form && form->ed_KU, 3, "the form is shown");
    form->PageControl1->SetActivePageIndex(1);
    check(tool->GetPAR(), 4, "the parcel page looks up parcels");
    return form;
  }
  // The mouse over the village point (x, y).
  void mouseAt(TDevice* device, double x, double y) {
    TPageProjection* projection = device->GetProjection();
    tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, projection->GetPageX(VillageX(x)),
                         projection->GetPageY(VillageY(y)), false);
    ProcessMessages();
  }

  TLHCFinderFrame* tool = nullptr;
};

TEST_F(LHCFinderParcels, ReadOutsUnderTheMouse) {
  inChild([&] {
    TLHCFinder_Form* form = showParcelPage();
    check(form->GetParcelModel() == model, 10, "the form has the village model");
    auto* device = new test::TRecordingDevice;
    device->GetProjection()->SetModelView(
        {VillageX(400), VillageY(200), VillageX(-100), VillageY(-200)});
    tool->SetDevice(device);
    auto readOut = [&] {
      return Texts{form->l_KU->GetCaption(), form->l_SKP->GetCaption(), form->l_PAR->GetCaption()};
    };
    const struct {
      double x, y;
      Texts wanted;
    } cases[] = {
        {20, 80, {"600001", "1", "1"}},    // the forest parcel
        {50, 50, {"600001", "1", "-5"}},   // the building enclave inside it
        {150, 75, {"600001", "1", "2/2"}}, // a subdivided parcel
        {150, -50, {"600002", "1", "2"}},  // the second area
        {-50, 50, {"?", "?", "?"}},        // beside the village
    };
    int code = 11;
    for (const auto& c : cases) {
      mouseAt(device, c.x, c.y);
      checkTexts(readOut(), c.wanted, code++,
                 "at " + std::to_string(c.x) + ", " + std::to_string(c.y));
    }

    // A busy selector is not asked: the labels keep their texts.
    mouseAt(device, 20, 80);
    tool->GetPMSelector()->SetBusy(true);
    mouseAt(device, -50, 50);
    checkTexts(readOut(), {"600001", "1", "1"}, 20, "a busy selector");
    tool->GetPMSelector()->SetBusy(false);

    // The forest page asks the forest model, which is empty here.
    form->PageControl1->SetActivePageIndex(0);
    check(!tool->GetPAR(), 21, "the forest page looks up forest units");
    mouseAt(device, 150, -50);
    check(form->l_LHC->GetCaption() == "?", 22, "no forest unit: " + form->l_LHC->GetCaption());
    checkTexts(readOut(), {"600001", "1", "1"}, 23, "the parcel read-outs stay");
  });
}

TEST_F(LHCFinderParcels, CascadeFromAreaToParcel) {
  inChild([&] {
    TLHCFinder_Form* form = showParcelPage();
    checkTexts(items(form->ed_KU), {"600001", "600002"}, 30, "the areas by number");
    checkTexts(items(form->ed_KUNazev), {"Horní Lhota", "Dolní Lhota"}, 31, "the areas by name");

    // The name picks the number and fills the lists below.
    choose(form->ed_KUNazev, "Dolní Lhota", 32);
    check(form->ed_KU->GetText() == "600002", 33, "the number: " + form->ed_KU->GetText());
    check(model->GetActualKatastr() == model->GetKatastrCislo(600002), 34, "the area current");
    checkTexts(items(form->ed_SkParc), {"1"}, 35, "the groups of the second area");
    checkTexts(items(form->ed_Parcela), {"1", "2"}, 36, "the parcels of the second area");

    // The number picks the name; a user's choice empties the texts below.
    for (TGuiItemComboBox* box : {form->ed_SkParc, form->ed_Parcela, form->ed_ParcelaSK})
      box->SetText("7");
    choose(form->ed_KU, "600001", 37);
    check(form->ed_KUNazev->GetText() == "Horní Lhota", 38,
          "the name: " + form->ed_KUNazev->GetText());
    checkTexts(
        {form->ed_SkParc->GetText(), form->ed_Parcela->GetText(), form->ed_ParcelaSK->GetText()},
        {"", "", ""}, 39, "the texts below");
    checkTexts(items(form->ed_Parcela), {"1", "2/1", "2/2", "-5", "3"}, 40,
               "the parcels of the first area");

    // The group offers its parcels; the choice within the group becomes the parcel.
    choose(form->ed_SkParc, "1", 41);
    checkTexts(items(form->ed_ParcelaSK), {"1", "2/1", "2/2", "-5", "3"}, 42,
               "the parcels of the group");
    choose(form->ed_ParcelaSK, "2/2", 43);
    check(form->ed_Parcela->GetText() == "2/2", 44, "the parcel: " + form->ed_Parcela->GetText());

    // Without a map window "Najdi" makes the parcel current and nothing else.
    ClickControl(*form->BitBtn2);
    check(model->GetActualParcela() == Parcel(600001, 2, 2), 45, "parcel 2/2 current");
    check(model->GetActualKatastr() == model->GetKatastrCislo(600001), 46, "its area current");
    // A group number that names no group and no parcel: the area is what is left.
    form->ed_SkParc->SetText("x");
    form->ed_Parcela->SetText("");
    ClickControl(*form->BitBtn4);
    check(model->GetActualSkupinaParcel() == nullptr, 47, "no group current");
    check(model->GetActualParcela() == nullptr, 48, "no parcel current");
    check(model->GetActualKatastr() == model->GetKatastrCislo(600001), 49, "the area stays");
    check(!form->GetSraf(), 50, "highlighting only lasts for the call");
  });
}

TEST_F(LHCFinderParcels, FindFitsTheMapWindowAndHighlightKeepsTheView) {
  inChild([&] {
    auto* gw = new TGraphicForm;
    gw->SetInput(world->GetObjectModel());
    gw->Show();
    for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
    auto* device = As<TBitmapDevice>(gw->GetDevice());
    check(device && device->GetBitmap(), 60, "the map window draws into a bitmap");
    device->GetBitmap()->SetSize(400, 300);
    device->SetupPage(nullptr);
    TPageProjection* projection = device->GetProjection();
    projection->SetModelView({VillageX(2000), VillageY(1500), VillageX(-2000), VillageY(-1500)});
    gw->AddElement(tool);
    TLHCFinder_Form* form = showParcelPage();
    choose(form->ed_KU, "600002", 61);
    form->ed_Parcela->SetText("2");

    // "Zvýrazni": the parcel drawn over the picture, the view stays.
    const TDoubleRect before = projection->GetModelView();
    TBitmap unmarked;
    unmarked.Assign(*device->GetBitmap());
    auto changedPixels = [&] {
      int changed = 0;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
          changed += unmarked.Canvas().Pixel(x, y) != device->GetBitmap()->Canvas().Pixel(x, y);
      return changed;
    };
    ClickControl(*form->BitBtn4);
    check(model->GetActualParcela() == Parcel(600002, 2), 62, "parcel 2 of the second area");
    check(sameView(projection->GetModelView(), before), 63,
          "the view moved: " + viewText(projection->GetModelView()));
    check(changedPixels() > 0, 64, "the parcel highlighted");

    // "Najdi": the window fitted to the parcel (100..200 east, -100..0 north).
    ClickControl(*form->BitBtn2);
    const TDoubleRect view = projection->GetModelView();
    const std::string seen = "the view " + viewText(view);
    check(view.MinX <= VillageX(200) + 1e-6 && view.MaxX >= VillageX(100) - 1e-6 &&
              view.MinY <= VillageY(0) + 1e-6 && view.MaxY >= VillageY(-100) - 1e-6,
          65, seen + " holds the parcel");
    check(view.MaxX - view.MinX < 1000, 66, seen + " is fitted to the parcel");
    check(std::abs((view.MinX + view.MaxX) / 2 - VillageX(150)) < 1 &&
              std::abs((view.MinY + view.MaxY) / 2 - VillageY(-50)) < 1,
          67, seen + " is centred on the parcel");

    // The cadastral area alone: "Zvýrazni" keeps the fitted view and still marks the area.
    form->ed_Parcela->SetText("");
    projection->SetModelView({VillageX(2000), VillageY(1500), VillageX(-2000), VillageY(-1500)});
    for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
    const TDoubleRect wide = projection->GetModelView();
    unmarked.Assign(*device->GetBitmap());
    ClickControl(*form->BitBtn4);
    check(model->GetActualKatastr() == model->GetKatastrCislo(600002) &&
              model->GetActualParcela() == nullptr,
          68, "the second area current, no parcel");
    check(sameView(projection->GetModelView(), wide), 69,
          "the view moved: " + viewText(projection->GetModelView()));
    check(changedPixels() > 0, 70, "the area highlighted");
    // "Najdi" fits the window to the whole area (0..200 east, -100..0 north).
    ClickControl(*form->BitBtn2);
    const TDoubleRect fitted = projection->GetModelView();
    check(fitted.MinX <= VillageX(200) + 1e-6 && fitted.MaxX >= VillageX(0) - 1e-6 &&
              fitted.MinY <= VillageY(0) + 1e-6 && fitted.MaxY >= VillageY(-100) - 1e-6 &&
              fitted.MaxX - fitted.MinX < 1000,
          71, "the view " + viewText(fitted) + " fitted to the area");

    gw->RemoveElement(tool);
    delete gw;
    for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
  });
}

} // namespace
} // namespace kuv::cadtest
