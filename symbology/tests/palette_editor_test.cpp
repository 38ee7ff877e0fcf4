// The palette editor offscreen: rows from the palette, colour changes through the R, G, B edits,
// the question at OK, the default colours, saving and loading palette files.
#include "symbology/palette_editor.h"

#include "model/register_classes.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "symbology/color_palette.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kuv {
namespace {

// Runs the palette editor on Qt's offscreen platform, either through a form built in the test or
// through EditColorPalette, where a callback works the modal form while it is shown. Edits go into
// the form's own list of colours first; the global palette and its file name take them over when
// the form ends with mrOk. The palette, the file name, the regional settings and the user
// interface are process-wide, so SetUp has to put them into a known state before each test.
// Colours are compared as integers with red in the lowest byte: rgb(128, 64, 200) is 128 + 16384 +
// 13107200 = 13123712.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class PaletteEditor : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Has to come before StartGui, because Qt picks its platform plugin when the application
    // object is made. The last argument lets the value replace one already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
  void SetUp() override {
    RegisterModelClasses();
    RegisterSymbologyClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    // Other tests rename, recolour or empty the global palette. The expectations below count on
    // the default 16 entries, named "Color 0" to "Color 15", with white as entry 0.
    ResetColorPalette();
    SetPaletteFileName("");
    // The process id and the test name keep the folders apart when several tests or several runs
    // work at the same time.
    folder = std::filesystem::temp_directory_path() /
             ("kuv_palette_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The interface is a member of the fixture and goes away with it, so the global pointer to it
    // is dropped first.
    SetUserInterface(nullptr);
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Runs the editor; `act` works the form while it is shown.
  void edit(int32_t answer, const std::function<void(TGuiForm*)>& act) {
    // The callback and the answer must be in place before EditColorPalette, which shows the form
    // and comes back only when the form has ended. The callback therefore runs inside this call,
    // and the tests can let it capture their locals by reference.
    ui.OnShowModal = act;
    ui.ModalAnswers = {answer};
    EditColorPalette();
  }
  // A missing component and one of another type both give null from the cast; the failure is then
  // reported under the name that was looked for.
  template <class T> static T* find(TGuiForm* form, const char* name) {
    auto* control = dynamic_cast<T*>(form->FindComponent(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Binary mode keeps the CR LF pairs as they were written, which the test of saved files splits
  // on. A file that does not exist reads as an empty string.
  std::string read(const std::string& file) {
    std::ifstream in(folder / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  THeadlessUserInterface ui;
  std::filesystem::path folder;
};

TEST_F(PaletteEditor, ShowsOneRowPerColourAndChangesNothingBeforeASelection) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  form.SetPaletteFileName("");
  EXPECT_EQ(form.Form()->GetCaption(), "Barevná paleta");
  ASSERT_EQ(form.DG()->GetRowCount(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(form.DG()->GetCell(0, i), std::to_string(i));
    EXPECT_EQ(form.DG()->GetCell(2, i), "Color " + std::to_string(i));
  }
  // No row is selected yet, so the 7 has no colour to go to: entry 0 stays white and the form
  // stays unmodified.
  form.ed_R()->SetValue(7);
  EXPECT_EQ(form.Colors()[0], rgb(255, 255, 255));
  EXPECT_FALSE(form.GetModified());
  EXPECT_FALSE(form.l_Modified()->GetVisible());
  // Entry 6 is (128, 64, 64). The click fills the edits with these channels, and that filling must
  // not be taken for the user's typing, or every look at a colour would mark the palette as
  // changed.
  form.DG()->ClickCell(2, 6);
  EXPECT_EQ(form.ed_R()->GetValue(), 128);
  EXPECT_EQ(form.ed_G()->GetValue(), 64);
  EXPECT_FALSE(form.GetModified()) << "showing a colour is no change";
  // Now a row is selected, so a new blue value goes into its colour, while red and green keep the
  // 128 and 64 that the click loaded.
  form.ed_B()->SetValue(200);
  EXPECT_EQ(form.Colors()[6], rgb(128, 64, 200));
  EXPECT_TRUE(form.GetModified());
  EXPECT_TRUE(form.l_Modified()->GetVisible());
}

// Each cell is drawn framed: the focused one red and two pixels wide, the
// others grey and one pixel; the swatch column is filled with the colour,
// the other columns keep their text on a clear fill.
TEST_F(PaletteEditor, CellsAreFramedAndTheSwatchIsFilled) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  struct {
    int32_t col, row;
    bool focused;
    int32_t frame, width, fill;
    std::string text;
  } cases[] = {{1, 4, true, rgb(255, 0, 0), 2, static_cast<int32_t>(form.Colors()[4]), ""},
               {1, 5, false, rgb(160, 160, 160), 1, static_cast<int32_t>(form.Colors()[5]), ""},
               {0, 5, false, rgb(160, 160, 160), 1, -1, "5"},
               {2, 4, true, rgb(255, 0, 0), 2, -1, "Color 4"}};
  for (const auto& c : cases) {
    TGuiCellStyle style;
    style.Text = form.DG()->GetCell(c.col, c.row);
    // The style carries the text and the focus into drawCell, which then sets the frame and the
    // fill in the same object. The checks below read them back from there.
    style.Selected = c.focused;
    form.DG()->drawCell(c.col, c.row, style);
    EXPECT_EQ(style.FrameColor, c.frame) << c.col << "," << c.row;
    EXPECT_EQ(style.FrameWidth, c.width) << c.col << "," << c.row;
    // A colour made of three bytes lies between 0 and 16777215, so -1 can mean a clear fill
    // without being mistaken for one.
    EXPECT_EQ(style.BackColor, c.fill) << c.col << "," << c.row;
    EXPECT_EQ(style.Text, c.text) << c.col << "," << c.row;
  }
}

// The confirm button shows only while the number of colours differs from
// the rows; confirming keeps the rows.
TEST_F(PaletteEditor, NumberOfColoursShowsItsConfirmButtonOnlyWhenItDiffers) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  const struct {
    int32_t count;
    bool shown;
  } cases[] = {{20, true}, {16, false}, {15, true}};
  // The counts go from a differing one to the equal one and back, so the button has to hide as
  // well as show. The last count, 15, leaves it visible for the click after the loop.
  for (const auto& c : cases) {
    form.ed_CCount()->SetValue(c.count);
    EXPECT_EQ(form.b_CCountOK()->GetVisible(), c.shown) << c.count;
  }
  ClickControl(*form.b_CCountOK());
  EXPECT_EQ(form.DG()->GetRowCount(), 16);
  EXPECT_EQ(form.Colors().size(), 16u);
}

TEST_F(PaletteEditor, OKAfterAColourChangeAsksAndNoStillApplies) {
  edit(mrOk, [&](TGuiForm* form) {
    find<TGuiStringGrid>(form, "DG")->ClickCell(1, 3);
    // Only red is edited. The 128 and 128 expected for green and blue are the channels of entry 3,
    // which the click on its row put into the edits.
    find<TGuiSpinEdit>(form, "ed_R")->SetValue(200);
    ClickControl(*find<TGuiControl>(form, "b_OK"));
  });
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Paleta byla změněna - uložit?"});
  // The question is only about writing a file. No save dialog was opened, and still the new colour
  // must have reached the global palette.
  EXPECT_TRUE(ui.SaveFileRequests.empty());
  EXPECT_EQ(GlobalColorPalette()->GetColor(3), rgb(200, 128, 128));
  EXPECT_EQ(GlobalColorPalette()->Count(), 16);
}

TEST_F(PaletteEditor, ANameChangeAsksNothingAndIsApplied) {
  edit(mrOk, [&](TGuiForm* form) {
    // A new name alone does not count as a changed colour, so OK asks nothing, but the name is
    // copied into the palette all the same.
    find<TGuiStringGrid>(form, "DG")->EditCell(2, 0, "Bílá");
    ClickControl(*find<TGuiControl>(form, "b_OK"));
  });
  EXPECT_TRUE(ui.Texts().empty());
  EXPECT_EQ(GlobalColorPalette()->Get(0)->GetName(), "Bílá");
  EXPECT_EQ(GlobalColorPalette()->GetColor(0), rgb(255, 255, 255));
}

TEST_F(PaletteEditor, OrigGivesTheDefaultColoursAndNoFile) {
  TColorPalette* palette = GlobalColorPalette();
  // One odd colour replaces the 16 defaults, so that the defaults found at the end can only have
  // come from the button.
  palette->FreeAll();
  palette->AddColorName(rgb(1, 2, 3), "Jediná");
  SetPaletteFileName("/data/Paleta.txt");
  std::string caption;
  edit(mrOk, [&](TGuiForm* form) {
    // Read before the click on b_Orig, which drops the file name. With a file name set the caption
    // is that name; without one it is the form's own title.
    caption = form->GetCaption();
    ClickControl(*find<TGuiControl>(form, "b_Orig"));
  });
  // Nothing clicked b_OK here: the answer mrOk ends the form and makes the default colours and the
  // empty file name global.
  EXPECT_EQ(caption, "/data/Paleta.txt");
  ASSERT_EQ(palette->Count(), 16);
  EXPECT_EQ(palette->GetColor(15), rgb(192, 192, 192));
  EXPECT_EQ(palette->Get(15)->GetName(), "Color 15");
  EXPECT_EQ(PaletteFileName(), "");
}

TEST_F(PaletteEditor, SaveWritesQuarterChannelsAndLoadingScalesThemBack) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  const std::string file = (folder / "PALETA.TXT").string();
  // The save dialog takes its file from this queue, so the answer has to wait there before the
  // button is clicked.
  ui.SaveFileAnswers = {file};
  ClickControl(*form.b_Save());
  ASSERT_EQ(ui.SaveFileRequests.size(), 1u);
  EXPECT_EQ(ui.SaveFileRequests[0].FileName, "Paleta.txt");
  EXPECT_EQ(ui.SaveFileRequests[0].Filter, "PALETA.TXT|PALETA.TXT|Texty (*.TXT)|*.TXT");
  EXPECT_EQ(form.GetPaletteFileName(), file);
  const std::string text = read("PALETA.TXT");
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    // Each step goes past the CR LF of its line. The last colour line ends with CR LF too, so no
    // empty line follows and the count is exactly 16.
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 16u);
  // Channels are written as a quarter of their value, right-aligned in three places: 128 gives "
  // 32" and 64 gives " 16".
  EXPECT_EQ(lines[6], " 32  16  16 Color 6");
  EXPECT_EQ(lines[15], " 48  48  48 Color 15");

  std::vector<TPaletteFileEntry> entries;
  ASSERT_TRUE(ReadPaletteFile(file, entries));
  ASSERT_EQ(entries.size(), 16u);
  EXPECT_EQ(entries[6].Color, rgb(128, 64, 64));
  // Saving and loading is not exact for every colour: 192 is written as 48 and comes back as 195,
  // while 128 goes through 32 and comes back as 128.
  EXPECT_EQ(entries[15].Color, rgb(195, 195, 195));

  // The second save starts at the file saved last.
  ui.SaveFileAnswers = {file};
  form.b_SaveClick();
  EXPECT_EQ(ui.SaveFileRequests[1].FileName, "PALETA.TXT");
  // Joining with an empty name gives the folder a trailing separator. Paths with and without one
  // do not compare equal, so the dialog's folder must end with it.
  EXPECT_EQ(std::filesystem::path(ui.SaveFileRequests[1].InitialDir), folder / "");
}

TEST_F(PaletteEditor, CancelAfterALoadChangesNothing) {
  // Palette files are Windows-1250 text: "Tmavá".
  std::ofstream(folder / "jina.txt", std::ios::binary) << " 10  20  30 Tmav\xE1\r\n"
                                                       << "bad line\r\n"
                                                       << " 63   0   0\r\n";
  SetPaletteFileName("/data/puvodni.txt");
  std::string caption;
  std::vector<std::string> names;
  edit(mrCancel, [&](TGuiForm* form) {
    ui.FileAnswers = {{(folder / "jina.txt").string()}};
    ClickControl(*find<TGuiControl>(form, "b_Load"));
    caption = form->GetCaption();
    auto* grid = find<TGuiStringGrid>(form, "DG");
    for (int i = 0; i < grid->GetRowCount(); ++i) names.push_back(grid->GetCell(2, i));
  });
  EXPECT_EQ(caption, (folder / "jina.txt").string());
  // The unreadable line gives no row. The last line has no name and is named after its colour
  // number: 63 is scaled to 255, and rgb(255, 0, 0) is the integer 255.
  EXPECT_EQ(names, (std::vector<std::string>{"Tmavá", std::to_string(rgb(255, 0, 0))}));
  // The two loaded colours lived only in the form, so cancelling leaves all 16 entries and the old
  // file name.
  EXPECT_EQ(GlobalColorPalette()->Count(), 16);
  EXPECT_EQ(GlobalColorPalette()->GetColor(0), rgb(255, 255, 255));
  EXPECT_EQ(PaletteFileName(), "/data/puvodni.txt");
}

TEST_F(PaletteEditor, ColourDialogOnTheSwatchColumnOnly) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  // Two answers wait, so the number left shows whether a dialog was opened: both remain after the
  // click on the name column, and the click on the swatch takes the first one.
  ui.ColorAnswers = {rgb(9, 8, 7), rgb(1, 1, 1)};
  form.DGMouseDown(2, 4);
  EXPECT_EQ(ui.ColorAnswers.size(), 2u) << "the name column opens nothing";
  form.DGMouseDown(1, 4);
  EXPECT_EQ(form.Colors()[4], rgb(9, 8, 7));
  EXPECT_EQ(form.GetSelecti(), 4);
  EXPECT_TRUE(form.GetModified());
}

TEST_F(PaletteEditor, F1AsksForTheTopicOfTheFocusedControl) {
  TFormColor form;
  form.SetPalette(GlobalColorPalette());
  FocusControl(*form.DG());
  // 0x70 is the virtual-key code of F1. The topic is joined from the form's class name and the
  // focused control's name, as in "TFormColor_DG".
  SendKeyToForm(*form.Form(), 0x70);
  FocusControl(*form.ed_G());
  SendKeyToForm(*form.Form(), 0x70);
  EXPECT_EQ(ui.HelpTopics, (std::vector<std::string>{"TFormColor_DG", "TFormColor_ed_G"}));
}

} // namespace
} // namespace kuv
