// The DireD line dialog and the colour picker over a small kind catalogue, offscreen: the kind
// list, the answers that write or leave the feature, new lines and their stamps, the attribute
// grid, the picker's panels and the hook that replaces the window.
#include "editing/dired_dialogs.h"

#include "editing/color_dialog.h"
#include "editing/tests/dired_catalogue.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "symbology/color_palette.h"

#include <string>
#include <vector>

namespace kuv {
namespace {

// Fixture that owns one dialog per test and borrows its form. A test gives the dialog an input,
// uses onShow to script what happens while the window is up, calls DoIt and then checks the
// feature and the dialog's result.
class DiredLineDialogTest : public test::DiredCatalogueTest {
protected:
  void SetUp() override {
    DiredCatalogueTest::SetUp();
    dialog = As<TDiredLineDialog>(CreateElementByClassName("TDiredLineDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetTLForm();
    ASSERT_NE(form, nullptr);
    // The helpers below dereference ComboDruh without a check. A fatal failure in SetUp makes the
    // test framework skip the test body, so they never run on a null combo.
    ASSERT_NE(form->ComboDruh(), nullptr) << "the windowing layer runs";
  }
  void TearDown() override {
    // The dialog goes before the base class takes down the world it was created in.
    DestroyElement(dialog);
    DiredCatalogueTest::TearDown();
  }
  // Returns a two-vertex line that the caller must place or destroy. Once it is the geometry of a
  // feature, the tests destroy just the feature.
  static TPolyLineElement* polyline() {
    auto* line = new TPolyLineElement;
    line->AddXY(0, 0);
    line->AddXY(30, 40);
    return line;
  }
  // A DireD line of the layer, with its kind, colour, symbol and accuracy.
  static TDiredLineElement* feature(int16_t druh, int16_t barva, int16_t znacka, uint8_t presnost) {
    // The caller destroys the returned feature with DestroyElement, after the last DoIt that uses
    // it.
    auto* e = new TDiredLineElement;
    e->SetGeometry(polyline());
    e->FDruh = druh;
    e->FBarva = barva;
    e->FZnacka = znacka;
    e->FPresnost = presnost;
    return e;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < form->ComboDruh()->Count(); ++i)
      texts.push_back(form->ComboDruh()->ItemText(i));
    return texts;
  }
  // Matches the whole entry text, code included, as in "Potok[9]". Returns -1 when there is no
  // such entry.
  int32_t indexOf(const std::string& text) const {
    for (int32_t i = 0; i < form->ComboDruh()->Count(); ++i)
      if (form->ComboDruh()->ItemText(i) == text) return i;
    return -1;
  }

  TDiredLineDialog* dialog = nullptr;
  TDiredLineDialog_Form* form = nullptr;
};

TEST_F(DiredLineDialogTest, AllListsEveryLineKindInCatalogueOrder) {
  SetPropStringByName(dialog, "DruhyList", "all");
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"Hranice[5]", "Cesta[7]", "Potok[9]", "Plot[11]"}));
  // The word is not kept: reading the property back gives the codes it expanded to. Point kinds 8
  // and 12 are left out.
  EXPECT_EQ(dialog->GetPropertyStringByName("DruhyList"), "5,7,9,11");
  // With no selection made, the first entry is active, so colour 3 and symbol 101 come from the
  // Hranice row.
  EXPECT_EQ(dialog->GetActiveDruhIndex(), 0);
  EXPECT_EQ(dialog->GetActiveDruh(), 5);
  EXPECT_EQ(form->ColorPanel()->GetCaption(), "3");
  EXPECT_EQ(form->ed_Znacka()->GetValue(), 101);
}

TEST_F(DiredLineDialogTest, CodesAccumulateAcrossSettings) {
  // Blanks around a code are dropped and so is the non-numeric x, which leaves 5 and 7.
  SetPropStringByName(dialog, "DruhyList", " 5, x ,7");
  EXPECT_EQ(entries(), (std::vector<std::string>{"Hranice[5]", "Cesta[7]"}));
  // A later setting adds to the list instead of replacing it, so 9 joins 5 and 7.
  SetPropStringByName(dialog, "DruhyList", "9");
  EXPECT_EQ(dialog->GetDruhyList(), "5,7,9");
  EXPECT_EQ(entries(), (std::vector<std::string>{"Hranice[5]", "Cesta[7]", "Potok[9]"}));
  // Index 2 is the third entry, Potok, whose catalogue row has code 9 and also colour 9.
  dialog->SetActiveDruhIndex(2);
  EXPECT_EQ(dialog->GetActiveDruh(), 9);
  EXPECT_EQ(form->ColorPanel()->GetCaption(), "9");
  EXPECT_EQ(form->ColorPanel()->GetColor(), ColorCodeToColor(9));
}

TEST_F(DiredLineDialogTest, UnknownKindGetsBareEntryKeptOnConfirming) {
  dialog->SetDruhyList("5,7");
  // Kind 77 is neither in the list nor in the catalogue, so its entry has no name, and colour 6
  // and symbol 999 can come from nowhere but the feature.
  TDiredLineElement* e = feature(77, 6, 999, 2);
  dialog->SetInput(e);
  onShow([this] { ClickControl(*form->b_OK()); });
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Hranice[5]", "Cesta[7]", "77"}));
  EXPECT_EQ(form->ComboDruh()->GetItemIndex(), 2);
  EXPECT_EQ(e->FDruh, 77);
  EXPECT_EQ(e->FBarva, 6);
  EXPECT_EQ(e->FZnacka, 999);
  EXPECT_EQ(e->FPresnost, 2);
  // Confirming with nothing changed does not count as a modification.
  EXPECT_FALSE(dialog->GetModified());
  // A second run finds the bare entry rather than adding another.
  dialog->DoIt();
  EXPECT_EQ(entries().size(), 3u);
  EXPECT_EQ(e->FDruh, 77);
  DestroyElement(e);
}

TEST_F(DiredLineDialogTest, OnlyStoringAnswersWriteTheFeature) {
  // Pairs each button with the result DoIt must report and whether the edits reach the feature.
  // Deleting (3) and continuing (6) store just as OK does, while 2, 7 and 8 leave the feature
  // alone.
  struct Row {
    TGuiControl* button;
    int result;
    bool writes;
  } rows[] = {
      {form->b_Storno(), 2, false}, {form->b_CreateCopy(), 7, false}, {form->BitBtn1(), 8, false},
      {form->b_OK(), 1, true},      {form->b_DeleteLine(), 3, true},  {form->b_Continue(), 6, true},
  };
  dialog->SetDruhyList("all");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    TDiredLineElement* e = feature(5, 3, 101, 1);
    dialog->SetInput(e);
    // The dialog is shared by the rows, so the flag a storing row raised has to be cleared before
    // the next one.
    dialog->SetModified(false);
    onShow([this, &row] {
      // Choosing the kind also brings its catalogue colour and symbol, here 9 and 303. The
      // accuracy is not part of the kind and is set separately.
      form->ComboDruh()->ChooseItem(indexOf("Potok[9]"));
      form->ed_AtrPuv()->SetValue(4);
      ClickControl(*row.button);
    });
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), row.result);
    // The output is the input feature whether or not it was written.
    EXPECT_EQ(dialog->GetOutput(), e);
    if (row.writes) {
      EXPECT_EQ(e->FDruh, 9);
      EXPECT_EQ(e->FBarva, 9);
      EXPECT_EQ(e->FZnacka, 303);
      EXPECT_EQ(e->FPresnost, 4);
      EXPECT_TRUE(dialog->GetModified());
    } else {
      EXPECT_EQ(e->FDruh, 5);
      EXPECT_EQ(e->FBarva, 3);
      EXPECT_EQ(e->FZnacka, 101);
      EXPECT_EQ(e->FPresnost, 1);
      EXPECT_FALSE(dialog->GetModified());
    }
    DestroyElement(e);
  }
}

TEST_F(DiredLineDialogTest, NewLineWithoutFormTakesTheLastChoice) {
  dialog->SetDruhyList("all");
  TPolyLineElement* first = polyline();
  // The input is a bare polyline, not a feature, so the dialog has to make the feature around it.
  dialog->SetInput(first);
  onShow([this] {
    form->ComboDruh()->ChooseItem(indexOf("Potok[9]"));
    // Set after the kind, because choosing a kind fills in its own symbol, 303 for Potok. The 305
    // shows later that the edited value is remembered, not the catalogue's.
    form->ed_Znacka()->SetValue(305);
    form->ed_AtrPuv()->SetValue(4);
    ClickControl(*form->b_OK());
  });
  dialog->DoIt();
  auto* made = As<TDiredLineElement>(dialog->GetOutput());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetGeometry(), first);
  EXPECT_EQ(made->FDruh, 9);
  EXPECT_EQ(made->FZnacka, 305);
  EXPECT_EQ(dialog->GetPresnost(), 4);
  DestroyElement(made);

  TPolyLineElement* second = polyline();
  dialog->SetInput(second);
  dialog->SetDontShowForm(true);
  // The first run already showed a window, so the count is compared with this value and not with
  // zero.
  const int shows = ui.ModalShows;
  dialog->DoIt();
  EXPECT_EQ(ui.ModalShows, shows) << "no window";
  EXPECT_EQ(dialog->GetResult(), 1);
  auto* quiet = As<TDiredLineElement>(dialog->GetOutput());
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->GetGeometry(), second);
  // Nothing was entered for the second line: kind, colour, symbol and accuracy all carry over from
  // the first run.
  EXPECT_EQ(quiet->FDruh, 9);
  EXPECT_EQ(quiet->FBarva, 9);
  EXPECT_EQ(quiet->FZnacka, 305);
  EXPECT_EQ(quiet->FPresnost, 4);
  EXPECT_FALSE(quiet->GetUUID().empty());
  EXPECT_EQ(quiet->GetUID(), "TESTER");
  // Exact comparison works because the fixture's clock always returns the same value.
  EXPECT_DOUBLE_EQ(quiet->GetTimeStamp(), test::diredDialogClock());
  EXPECT_TRUE(dialog->GetModified());
  DestroyElement(quiet);
}

TEST_F(DiredLineDialogTest, NewLineNotStoredFreesItsFeatureAndLeavesThePolyline) {
  dialog->SetDruhyList("all");
  dialog->SetFreeToDelete(true);
  dialog->SetFreeToChangeGeometry(false);
  for (TGuiControl* button : {form->b_Storno(), form->b_CreateCopy(), form->BitBtn1()}) {
    SCOPED_TRACE(button->GetName());
    TPolyLineElement* line = polyline();
    // Lets the test find out whether the polyline was destroyed without touching a dangling
    // pointer.
    TElementRef<TElement> kept(line);
    dialog->SetInput(line);
    onShow([button] { ClickControl(*button); });
    dialog->DoIt();
    // Fatal on purpose, since the checks below dereference the line.
    ASSERT_EQ(kept.Get(), line) << "the polyline lives";
    EXPECT_EQ(dialog->GetOutput(), line);
    // The discarded feature must have given up its hold on the polyline. With no owner left, the
    // test destroys the line itself.
    EXPECT_EQ(line->GetOwnersCount(), 0);
    DestroyElement(line);
  }
}

TEST_F(DiredLineDialogTest, EmptyDynamicPropsHidesGridAndMakesNoAttributeSet) {
  TDiredLineElement* e = feature(5, 3, 101, 0);
  dialog->SetInput(e);
  onShow([this] { ClickControl(*form->b_OK()); });
  dialog->DoIt();
  EXPECT_FALSE(form->PanelDynamic()->GetVisible());
  // A feature that had no attribute set must not gain an empty one just by passing through the
  // dialog.
  EXPECT_TRUE(e->GetNoProperties());
  DestroyElement(e);
}

TEST_F(DiredLineDialogTest, GridShowsAndWritesTheNamedAttributes) {
  TDiredLineElement* e = feature(5, 3, 101, 0);
  auto* set = new TDynamicProperties;
  e->SetProperties(set);
  set->SetPropertyStringByName("MAJITEL", "Obec");
  // Names match whatever their case and the blank after the comma is ignored. Their order gives
  // the grid rows: MAJITEL is row 0 and POZN row 1.
  dialog->SetDynamicProps("majitel, POZN");
  dialog->SetInput(e);
  onShow([this] {
    EXPECT_EQ(form->GetDynamicProp("MAJITEL"), "Obec");
    EXPECT_EQ(form->SG()->GetCell(0, 1), "POZN");
    // Cells are addressed column first: column 0 holds the name and column 1 the value, so this
    // edits MAJITEL.
    form->SG()->EditCell(1, 0, "Lesy");
    form->SetDynamicProp("pozn", "nová");
    ClickControl(*form->b_OK());
  });
  dialog->DoIt();
  EXPECT_TRUE(form->PanelDynamic()->GetVisible());
  EXPECT_EQ(e->GetPropertyStringByName("MAJITEL"), "Lesy");
  // POZN was not in the set beforehand, so storing also adds attributes that are new to the
  // feature.
  EXPECT_EQ(e->GetPropertyStringByName("POZN"), "nová");
  DestroyElement(e);
}

TEST_F(DiredLineDialogTest, ColourPickerAnswersTheClickedPanel) {
  TDiredLineElement* e = feature(5, 3, 101, 0);
  dialog->SetInput(e);
  TGuiForm* pickerForm = nullptr;
  // One handler serves both windows and tells them apart by caption. Clicking the colour panel
  // opens the picker, so the handler is entered again before that click returns, and the new
  // colour can be checked right after it.
  ui.OnShowModal = [&](TGuiForm* shown) {
    if (shown->GetCaption() == "Barvy") {
      pickerForm = shown;
      EXPECT_EQ(shown->GetLeft(), form->Window()->GetLeft() + form->Window()->GetWidth() + 1);
      auto* panel = dynamic_cast<TGuiControl*>(shown->FindComponent("Panel12"));
      // Panels are numbered from 1 and colour codes from 0, so Panel12 stands for code 11.
      EXPECT_EQ(panel->GetCaption(), "11");
      EXPECT_EQ(panel->GetColor(), ColorCodeToColor(11));
      ClickGuiControl(*panel);
    } else {
      EXPECT_EQ(form->ColorPanel()->GetCaption(), "3");
      ClickGuiControl(*form->ColorPanel());
      EXPECT_EQ(form->ColorPanel()->GetCaption(), "11");
      EXPECT_EQ(form->ColorPanel()->GetColor(), ColorCodeToColor(11));
      ClickControl(*form->b_OK());
    }
    // Read after the clicks, which are what set the modal result. The nested picker queues its
    // answer before the line dialog does.
    ui.ModalAnswers.push_back(shown->GetModalResult());
  };
  dialog->DoIt();
  EXPECT_NE(pickerForm, nullptr);
  EXPECT_EQ(e->FBarva, 11);
  DestroyElement(e);
}

TEST(SimpleColordialog, EachPanelAnswersItsCode) {
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  ResetColorPalette();
  for (int code : {0, 5, 15}) {
    TSimpleColordialog picker;
    ASSERT_NE(picker.Form(), nullptr);
    // Starts from a value that is none of the tested codes, so the colour read back must come from
    // the click.
    picker.SetColor(-1);
    ui.OnShowModal = [&](TGuiForm* shown) {
      ClickGuiControl(*picker.Panel(code + 1));
      ui.ModalAnswers.push_back(shown->GetModalResult());
    };
    EXPECT_EQ(picker.ShowModal(), mrOk);
    EXPECT_EQ(picker.GetColor(), code);
    EXPECT_FALSE(picker.Form()->Close()) << "only a panel closes it";
  }
  // The interface is a local object, so the global pointer to it has to be cleared before it goes
  // out of scope.
  SetUserInterface(nullptr);
}

TEST_F(DiredLineDialogTest, HookGetsTheKindsAndItsAnswerIsWritten) {
  dialog->SetDruhyList("5,9");
  TDiredLineElement* e = feature(5, 3, 101, 1);
  dialog->SetInput(e);
  std::string offered;
  int32_t shownDruh = 0;
  // The hook receives kind, colour, symbol, accuracy and result by reference. It reads the
  // feature's current values from them and answers by overwriting them.
  dialog->SetOnUserLineDialog([&](bool, double, int32_t, bool&, bool&, bool&, bool&, double&,
                                  const std::string& druhy, int32_t& druh, int32_t& barva,
                                  int32_t& znacka, int32_t& presnost, int32_t& result) {
    offered = druhy;
    shownDruh = druh;
    druh = 9;
    // Colour 2 and symbol 7 differ from the catalogue's 9 and 303 for kind 9, which shows that the
    // hook's values are stored as given.
    barva = 2;
    znacka = 7;
    presnost = 3;
    // Result 1 is the one OK gives, so the values are written to the feature.
    result = 1;
  });
  dialog->DoIt();
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_EQ(offered, "5,9");
  EXPECT_EQ(shownDruh, 5);
  EXPECT_EQ(e->FDruh, 9);
  EXPECT_EQ(e->FBarva, 2);
  EXPECT_EQ(e->FZnacka, 7);
  EXPECT_EQ(e->FPresnost, 3);
  EXPECT_TRUE(dialog->GetModified());
  DestroyElement(e);
}

TEST_F(DiredLineDialogTest, FormFitsTheSectionsItShows) {
  auto bottom = [](TGuiControl* c) { return c->GetTop() + c->GetHeight(); };
  TGuiForm* window = form->Window();
  struct Row {
    const char* names;
    bool grid;
  } rows[] = {{"", false}, {"MAJITEL,POZN,STAV", true}, {"", false}};
  // The empty list comes back after the grid was shown, so the form must shrink again as well as
  // grow. It also shows that this setting replaces the earlier names, unlike the kind list.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names);
    dialog->SetDynamicProps(row.names);
    TDiredLineElement* e = feature(5, 3, 101, 0);
    dialog->SetInput(e);
    onShow([this] { ClickControl(*form->b_Storno()); });
    dialog->DoIt();
    DestroyElement(e);
    EXPECT_EQ(form->PanelDynamic()->GetVisible(), row.grid);
    // The snap panel follows the grid when that is visible and the kind group otherwise.
    TGuiControl* above = row.grid ? form->PanelDynamic() : form->Kinds().GroupPanel();
    // Together with the next check this allows a gap of at most one pixel: if the section above
    // ends at 200, the panel may start at 200 or 201.
    EXPECT_GT(form->SnapPanel()->GetTop(), bottom(above) - 1);
    EXPECT_LE(form->SnapPanel()->GetTop(), bottom(above) + 1);
    EXPECT_GE(form->Panel1()->GetTop(), bottom(form->SnapPanel()));
    // The width is the same with and without the grid; the height follows the bottom of the last
    // panel.
    EXPECT_EQ(window->GetWidth(), 117);
    EXPECT_EQ(window->GetHeight(), bottom(form->Panel1()));
    if (row.grid) {
      EXPECT_EQ(form->SG()->GetRowCount(), 3);
    }
  }
}

} // namespace
} // namespace kuv
