// The DireD point dialog over a small kind catalogue, offscreen: a kind chosen while the window
// is open applies at once between two redraw messages, Storno takes it back, kinds set at an
// angle, kinds missing from the catalogue, and new points without the window.
#include "editing/dired_point_dialog.h"

#include "editing/tests/dired_catalogue.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"

#include <string>
#include <vector>

namespace kuv {
namespace {

// Stands for the point editor: owns the dialog and notes, for each message
// 50, the kind the point has when it arrives.
class TDiredPointOwner : public TOwnerEntity {
public:
  // Marks each message as handled but records only tm_Resize, reading the kind from the dialog's
  // output at the moment of arrival. The order of Seen therefore shows whether a change came
  // before or after a redraw. An output that is no TDiredPointElement is noted as -1.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    handled = true;
    if (!message || message->GetMessage() != tm_Resize) return;
    auto* point = dialog ? As<TDiredPointElement>(dialog->GetOutput()) : nullptr;
    Seen.push_back(point ? point->FDruh : -1);
  }
  TDiredPointDialog* dialog = nullptr;
  std::vector<int> Seen;
};

class DiredPointDialogTest : public test::DiredCatalogueTest {
protected:
  void SetUp() override {
    DiredCatalogueTest::SetUp();
    dialog = As<TDiredPointDialog>(CreateElementByClassName("TDiredPointDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetTPForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->ComboDruh(), nullptr) << "the windowing layer runs";
    // TearDown destroys only the owner, so the dialog has to be added to it here. The plain dialog
    // pointer is set as well, because HandleMessage reads the output through it.
    owner = new TDiredPointOwner;
    owner->dialog = dialog;
    owner->AddElement(dialog);
  }
  void TearDown() override {
    DestroyElement(owner);
    DiredCatalogueTest::TearDown();
  }
  // The point always lies at 10,20, since these tests look only at kind, colour and symbol. The
  // caller has to destroy it; the tests do so after DoIt.
  static TDiredPointElement* point(int16_t druh, int16_t barva, int16_t znacka) {
    auto* p = new TDiredPointElement;
    auto* geometry = new TPointElement;
    geometry->SetMinX(10);
    geometry->SetMinY(20);
    p->SetGeometry(geometry);
    p->FDruh = druh;
    p->FBarva = barva;
    p->FZnacka = znacka;
    return p;
  }
  // Compares whole entries such as "Pomnik[12]", so the list must be filled by SetDruhyList first.
  // Gives -1 when no entry matches.
  int32_t indexOf(const std::string& text) const {
    for (int32_t i = 0; i < form->ComboDruh()->Count(); ++i)
      if (form->ComboDruh()->ItemText(i) == text) return i;
    return -1;
  }

  TDiredPointDialog* dialog = nullptr;
  TDiredPointDialog_Form* form = nullptr;
  TDiredPointOwner* owner = nullptr;
};

TEST_F(DiredPointDialogTest, KindChosenWhileOpenAppliesBetweenTwoRedraws) {
  dialog->SetDruhyList("all");
  TDiredPointElement* p = point(8, 2, 300);
  dialog->SetInput(p);
  onShow([this] {
    // Messages sent while the dialog was being opened must not count, so the record starts just
    // before the choice.
    owner->Seen.clear();
    form->ComboDruh()->ChooseItem(indexOf("Pomnik[12]"));
    EXPECT_EQ(owner->Seen, (std::vector<int>{8, 12})) << "50 before and after the change";
    ClickControl(*form->b_OK());
  });
  dialog->DoIt();
  EXPECT_EQ(dialog->GetOutput(), p);
  EXPECT_EQ(p->FDruh, 12);
  // The choice replaces colour and symbol along with the kind: 8, 2, 300 becomes 12, 1, 310.
  EXPECT_EQ(p->FBarva, 1);
  EXPECT_EQ(p->FZnacka, 310);
  DestroyElement(p);
}

TEST_F(DiredPointDialogTest, StornoTakesBackWhatTheListApplied) {
  dialog->SetDruhyList("8,12");
  // Colour 6 and symbol 299 differ from the 2 and 300 that a new point of kind 8 gets. The checks
  // after Storno thus pass only if the point's own values come back, not those of the catalogue.
  TDiredPointElement* p = point(8, 6, 299);
  dialog->SetInput(p);
  onShow([this, p] {
    form->ComboDruh()->ChooseItem(indexOf("Pomnik[12]"));
    EXPECT_EQ(p->FDruh, 12);
    // Cleared after the choice, so that only the two redraws caused by Storno remain: one still
    // with kind 12, one with the restored 8.
    owner->Seen.clear();
    ClickControl(*form->b_Storno());
  });
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 2);
  EXPECT_EQ(p->FDruh, 8);
  EXPECT_EQ(p->FBarva, 6);
  EXPECT_EQ(p->FZnacka, 299);
  EXPECT_EQ(owner->Seen, (std::vector<int>{12, 8})) << "the editor redraws the point";
  DestroyElement(p);
}

TEST_F(DiredPointDialogTest, AngleKindsSetAngleChangeOnConfirming) {
  dialog->SetDruhyList("all");
  SetPropStringByName(dialog, "DruhyListAngle", "12");
  // The second list repeats 12, has a space and is out of order, yet reads back as "12,15":
  // sorted, without spaces and with 12 only once.
  SetPropStringByName(dialog, "DruhyListAngle", "15, 12");
  EXPECT_EQ(dialog->GetPropertyStringByName("DruhyListAngle"), "12,15");
  struct Row {
    const char* entry;
    bool angle;
  } rows[] = {{"Pomnik[12]", true}, {"Studna[8]", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    // The active kind decides the outcome: 12 is in the angle list and turns AngleChange on, while
    // 8 is not and turns it off again in the second round.
    dialog->SetActiveDruhIndex(indexOf(row.entry));
    auto* geometry = new TPointElement;
    dialog->SetInput(geometry);
    dialog->SetDontShowForm(true);
    dialog->DoIt();
    TElement* made = dialog->GetOutput();
    ASSERT_TRUE(InheritsFromRegistered(made, "TDiredPointElement"));
    EXPECT_EQ(dialog->GetPropertyBooleanByName("AngleChange"), row.angle);
    DestroyElement(made);
  }
}

// No active kind is chosen here, so the first one applies, kind 8 with colour 2 and symbol 300.
// The new element takes over the given geometry object itself, not a copy.
TEST_F(DiredPointDialogTest, NewPointWithoutFormTakesTheFirstKind) {
  dialog->SetDruhyList("all");
  auto* geometry = new TPointElement;
  dialog->SetInput(geometry);
  dialog->SetDontShowForm(true);
  dialog->DoIt();
  EXPECT_EQ(ui.ModalShows, 0);
  auto* made = As<TDiredPointElement>(dialog->GetOutput());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetGeometry(), geometry);
  EXPECT_EQ(made->FDruh, 8);
  EXPECT_EQ(made->FBarva, 2);
  EXPECT_EQ(made->FZnacka, 300);
  DestroyElement(made);
}

TEST_F(DiredPointDialogTest, KindMissingFromCatalogueIsKeptOnConfirming) {
  dialog->SetDruhyList("all");
  // Makes another kind active beforehand, to show that confirming does not put it in place of the
  // point's own kind 77.
  dialog->SetActiveDruhIndex(indexOf("Pomnik[12]"));
  TDiredPointElement* p = point(77, 5, 123);
  dialog->SetInput(p);
  onShow([this] { ClickControl(*form->b_OK()); });
  dialog->DoIt();
  // A kind without a catalogue entry is listed by its bare number, without the usual name and
  // brackets.
  EXPECT_EQ(form->ComboDruh()->ItemText(form->ComboDruh()->GetItemIndex()), "77");
  EXPECT_EQ(p->FDruh, 77);
  EXPECT_EQ(p->FBarva, 5);
  EXPECT_EQ(p->FZnacka, 123);
  DestroyElement(p);
}

} // namespace
} // namespace kuv
