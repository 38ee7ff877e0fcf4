// The layer import dialog offscreen: lines composed by double clicks, buttons and the context
// menu, and what the dialog answers on OK and on Storno.
#include "exchange/layer_import_dialog.h"

#include "exchange/register_classes.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/regional_settings.h"
#include "platform/tests/test_folder.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

TEST(LayerImportLines, ButtonsEditTheRowAtTheCursor) {
  using Edit = void (*)(TLayerImportLines&);
  // Each row holds the text under the cursor before and after one edit. The lambdas capture
  // nothing, so they convert to the plain function pointer Edit.
  const struct {
    const char* what;
    const char* row;
    Edit edit;
    const char* result;
  } cases[] = {
      {"+ added", "LIN = B1.BLK", [](TLayerImportLines& l) { l.TogglePlus(); }, "LIN=+B1.BLK"},
      {"+ taken away", "LIN=+B1.BLK", [](TLayerImportLines& l) { l.TogglePlus(); }, "LIN=B1.BLK"},
      {"* drops folder and +", "LIN=+C:\\Data\\B1.BLK", [](TLayerImportLines& l) { l.Wildcard(); },
       "LIN=*.BLK"},
      {"* without extension", "FILE=/data/README", [](TLayerImportLines& l) { l.Wildcard(); },
       "FILE=*"},
      {"! on an empty row", "", [](TLayerImportLines& l) { l.Positive(); }, "!="},
      {"! turns ! into -", "!DRUH=1", [](TLayerImportLines& l) { l.Positive(); }, "-DRUH=1"},
      {"! turns - into !", "-DRUH=1", [](TLayerImportLines& l) { l.Positive(); }, "!DRUH=1"},
      {"! leaves @COLOR", "@COLOR = 5", [](TLayerImportLines& l) { l.Positive(); }, "@COLOR = 5"},
      {"- on an empty row", "", [](TLayerImportLines& l) { l.Negative(); }, "-="},
      {"- turns ! into -", "!DRUH=1", [](TLayerImportLines& l) { l.Negative(); }, "-DRUH=1"},
      {"@USECOLOR on a layer", "LIN=x", [](TLayerImportLines& l) { l.ToggleUse("@USECOLOR"); },
       "@USECOLOR=TRUE"},
      {"@USECOLOR again", "@USECOLOR=true", [](TLayerImportLines& l) { l.ToggleUse("@USECOLOR"); },
       "@USECOLOR=FALSE"},
      {"@SYMBOL", "LIN=x", [](TLayerImportLines& l) { l.Rename("@SYMBOL", "0"); }, "@SYMBOL=0"},
      {"@DRUH", "DRUH=1,2", [](TLayerImportLines& l) { l.Rename("!DRUH"); }, "!DRUH=1,2"},
      {"shorten a block path", "LIN=+/data/a/B1.BLK", [](TLayerImportLines& l) { l.ShortenPath(); },
       "LIN=+B1.BLK"},
      {"shorten a Windows path", "ARE=C:\\MAPA\\x.shp",
       [](TLayerImportLines& l) { l.ShortenPath(); }, "ARE=x.shp"},
      {"@COLOR", "LIN=x", [](TLayerImportLines& l) { l.Color(255); }, "@COLOR=255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TLayerImportLines lines;
    // The neighbours "first" and "last" are there to show that an edit touches the cursor's row
    // alone and neither adds nor removes a row.
    lines.Rows = {"first", c.row, "last"};
    lines.Cursor = 1;
    c.edit(lines);
    EXPECT_EQ(lines.Rows, (std::vector<std::string>{"first", c.result, "last"}));
  }
}

TEST(LayerImportLines, RowsMoveInsertDeleteAndTakeNewLines) {
  TLayerImportLines l;
  l.Rows = {"a", "b", "c"};
  l.Cursor = 0;
  l.MoveUp(); // nothing above the first
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"a", "b", "c"}));
  l.MoveDown();
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"b", "a", "c"}));
  // The cursor travels with the moved row: "a" went from 0 to 1, so a second move would carry the
  // same line further.
  EXPECT_EQ(l.Cursor, 1);
  l.Cursor = 2;
  l.MoveDown(); // nothing below the last
  EXPECT_EQ(l.Cursor, 2);
  // The empty row goes in at the cursor, position 2, and pushes "c" down to 3. The cursor stays on
  // the new row, which is why the next placed line lands there.
  l.InsertRow();
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"b", "a", "", "c"}));
  l.PlaceLine("LIN=x"); // the empty row at the cursor
  l.PlaceLine("ARE=y"); // no empty row at or below it: a new one
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"b", "a", "LIN=x", "c", "ARE=y"}));
  l.Cursor = 4;
  l.DeleteRow();
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"b", "a", "LIN=x", "c"}));
  // Deleting the last row, 4, leaves rows 0 to 3, so the cursor steps back to 3 to remain on a
  // row.
  EXPECT_EQ(l.Cursor, 3);
  l.Rows = {"only"};
  l.Cursor = 0;
  l.DeleteRow();
  // Deleting the single row empties it instead, so the list keeps at least one row for the cursor.
  EXPECT_EQ(l.Rows, (std::vector<std::string>{""}));
  l.Rows = {"x", "", "y", ""};
  l.Cursor = 0;
  l.PlaceLine("PNT=z"); // the first empty row below the cursor
  // The filled row at the cursor is left alone, and so is the second empty row at position 3.
  EXPECT_EQ(l.Rows, (std::vector<std::string>{"x", "PNT=z", "y", ""}));
}

TEST(LayerImportLines, LayerKindByExtension) {
  // Files of a block (lin, are, pnt, crd, ttx, tbx) give a line that names the block folder, while
  // other files are named by their full path. The extension picks the kind without regard to case,
  // crd counts as LIN, and an unknown or missing extension falls back to FILE.
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"/d/B1.BLK/tn.lin", "LIN=/d/B1.BLK"},
      {"C:\\D\\B1.BLK\\TN.ARE", "ARE=C:\\D\\B1.BLK"},
      {"/d/B1.BLK/tn.pnt", "PNT=/d/B1.BLK"},
      {"/d/B1.BLK/tn.crd", "LIN=/d/B1.BLK"},
      {"/d/B1.BLK/tn.ttx", "TXT=/d/B1.BLK"},
      {"/d/B1.BLK/tn.TBX", "TXT=/d/B1.BLK"},
      {"/d/mapa.tif", "RAS=/d/mapa.tif"},
      {"/d/m.cit", "RAS=/d/m.cit"},
      {"/d/les.shp", "ARE=/d/les.shp"},
      {"/d/t.dbf", "TAB=/d/t.dbf"},
      {"/d/t.db", "TAB=/d/t.db"},
      {"/d/projekt.nel", "FILE=/d/projekt.nel"},
      {"/d/bez_pripony", "FILE=/d/bez_pripony"},
  };
  for (const auto& c : cases) EXPECT_EQ(LayerLineForFile(c.path), c.line) << c.path;
}

class LayerImportDialogTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Qt picks its platform when the application is created, so the variable must be set before
    // StartGui. The last argument 1 overrides a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
  void SetUp() override {
    RegisterModelClasses();
    RegisterExchangeClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    folder = test::MakeTestFolder("kuv_layimp_");
  }
  void TearDown() override {
    // The registered interface is a member of this fixture, so the global pointer is cleared
    // before the fixture goes away.
    SetUserInterface(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Makes the missing parent folders first, since opening a stream does not create them. Binary
  // mode keeps the size equal to the length of the text, which the size label check relies on.
  void makeFile(const std::filesystem::path& path, const std::string& text = "x") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Gives -1 when the name is missing, so a caller has to check the result before clicking on it.
  static int32_t indexOf(const std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
  }

  // Writes an item as name=value. An item that stores no name gets an empty one, so a plain string
  // "LIN=x" would show as "=LIN=x", which tells it apart from a named item. A null list gives no
  // lines.
  static std::vector<std::string> lines(TStringListElement* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back((list->GetStringElement(i)->StoreName() ? list->GetNameAtIndex(i) : "") + "=" +
                    list->GetString(i));
    return out;
  }

  THeadlessUserInterface ui;
  std::filesystem::path folder;
};

TEST_F(LayerImportDialogTest, ComposesTheLinesOfAModelScript) {
  const auto data = folder / "data";
  // Five bytes, which the size label must show as "5" once this file is clicked.
  makeFile(data / "a" / "B1.BLK" / "tn.lin", "12345");
  makeFile(data / "a" / "B1.BLK" / "tn.are");
  // A file the dialog's first filter must hide: the list is expected to hold tn.are and tn.lin
  // alone.
  makeFile(data / "a" / "B1.BLK" / "jiny.txt");
  makeFile(data / "a" / "b" / "B2.BLK" / "tn.lin");
  makeFile(data / "c" / "X.SHP");
  makeFile(data / "c" / "X.DBF");

  auto* dialog = new TLayerImportDialog;
  dialog->SetPropertyStringByName("InitialDir", (data / "a" / "B1.BLK").string());
  // These collect what the form shows while it is open. The form is gone once DoIt returns, so the
  // checks after it work on copies.
  std::vector<std::string> shownFiles, shpFiles, steps;
  std::string size;
  // The answer given to the colour dialog that the @COLOR button opens, which ends up as the line
  // "@COLOR=255".
  ui.ColorAnswers = {255};
  ui.ModalAnswers = {mrOk};
  // Plays the user while the form is shown; the OK queued above then closes it. An ASSERT that
  // fails in here leaves just this lambda, and the test goes on after DoIt.
  ui.OnShowModal = [&](TGuiForm*) {
    TF_layimpForm* f = dialog->Form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCaption(), "F_layimpForm");
    TGuiStringGrid* grid = f->Grid();
    EXPECT_EQ(grid->GetRowCount(), 50);
    shownFiles = f->FileNames();
    // The row is looked up by name, so the clicks below do not depend on the order of the file
    // list.
    const int32_t lin = indexOf(shownFiles, "tn.lin");
    ASSERT_GE(lin, 0);
    f->FileList()->ClickItem(lin);
    size = f->SizeLabel()->GetCaption();
    // The block, shortened, searched below, as a wildcard, and searched below again.
    grid->ClickCell(0, 0);
    // The double click composes the line for the file's block: tn.lin in B1.BLK gives LIN= and the
    // full path of the folder. The steps after it rewrite that same row.
    f->FileList()->DoubleClickItem(lin);
    steps.push_back(f->GetActualLayer());
    f->GridMenu()->FindItem("Zkrátit cestu")->Execute();
    steps.push_back(f->GetActualLayer());
    ClickControl(*f->Button("+"));
    steps.push_back(f->GetActualLayer());
    ClickControl(*f->Button("*"));
    steps.push_back(f->GetActualLayer());
    ClickControl(*f->Button("+"));
    steps.push_back(f->GetActualLayer());
    // A red colour.
    grid->ClickCell(0, 1);
    ClickControl(*f->Button("@COLOR"));
    // Kinds 1 to 3, typed and then marked.
    grid->ClickCell(0, 2);
    // Typed with spaces round the equals sign on purpose: marking the row drops them and gives
    // "!DRUH=1,2,3".
    grid->EditCell(0, 2, "DRUH = 1,2,3");
    f->GridMenu()->FindItem("@DRUH=")->Execute();
    // The shapefiles of folder c.
    f->FolderList()->SetDirectory((data / "c").string());
    // With this filter X.DBF disappears from folder c, so item 0 in the double click below is
    // X.SHP.
    f->FilterBox()->ChooseItem(3); // "ArcView Shape Files"
    shpFiles = f->FileNames();
    grid->ClickCell(0, 3);
    f->FileList()->DoubleClickItem(0);
    steps.push_back(f->GetActualLayer());
    ClickControl(*f->Button("*"));
    steps.push_back(f->GetActualLayer());
    // Typing replaces the whole row, and the backslash must reach the output unchanged.
    grid->EditCell(0, 3, "ARE=c\\*.SHP");
  };
  dialog->DoIt();
  EXPECT_EQ(dialog->Form(), nullptr);
  EXPECT_EQ(shownFiles, (std::vector<std::string>{"tn.are", "tn.lin"}));
  EXPECT_EQ(size, "5");
  EXPECT_EQ(shpFiles, (std::vector<std::string>{"X.SHP"}));
  const std::string block = (data / "a" / "B1.BLK").string();
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "LIN=" + block, "LIN=B1.BLK", "LIN=+B1.BLK", "LIN=*.BLK", "LIN=+*.BLK",
                       "ARE=" + (data / "c" / "X.SHP").string(), "ARE=*.SHP"}));
  auto* output = As<TStringListElement>(dialog->GetOutput());
  ASSERT_NE(output, nullptr);
  // The grid has 50 rows but the output holds four items, so the rows left empty are not handed
  // on.
  EXPECT_EQ(lines(output),
            (std::vector<std::string>{"LIN=+*.BLK", "@COLOR=255", "!DRUH=1,2,3", "ARE=c\\*.SHP"}));
  // The row is split at the equals sign into name and value, and the + that asks for searching
  // below stays with the value.
  EXPECT_EQ(output->GetNameAtIndex(0), "LIN");
  EXPECT_EQ(output->GetString(0), "+*.BLK");
  DestroyElement(output);
  DestroyElement(dialog);
}

TEST_F(LayerImportDialogTest, StornoAnswersTheInputAsNamedItems) {
  auto* input = new TStringListElement;
  input->AddString("LIN=+*.BLK");
  input->AddString("@COLOR=255");
  input->AddString("bez rovnítka");
  auto* dialog = new TLayerImportDialog;
  dialog->SetInput(input);
  std::vector<std::string> rows;
  ui.OnShowModal = [&](TGuiForm*) {
    rows = dialog->Form()->Rows();
    // An edit that must not reach the output, as the form is closed with Storno.
    dialog->Form()->SetActualLayer("změna, která se zahodí");
  };
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  // The form may hold more rows than the input had, so just the first three are compared.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
            (std::vector<std::string>{"LIN=+*.BLK", "@COLOR=255", "bez rovnítka"}));
  EXPECT_EQ(dialog->GetOutput(), input);
  // Storno hands back the same list object, but its plain strings are now split into names and
  // values. The text without an equals sign gets an empty name and keeps its whole text as the
  // value.
  EXPECT_EQ(lines(input), (std::vector<std::string>{"LIN=+*.BLK", "@COLOR=255", "=bez rovnítka"}));
  DestroyElement(input);
  DestroyElement(dialog);
}

TEST_F(LayerImportDialogTest, OkReplacesTheInputAndKeepsMovedRows) {
  auto* input = new TStringListElement;
  input->AddNameString("LIN", "a");
  input->AddNameString("ARE", "b");
  auto* dialog = new TLayerImportDialog;
  dialog->SetInput(input);
  ui.OnShowModal = [&](TGuiForm*) {
    TF_layimpForm* f = dialog->Form();
    // The rows go from LIN=a, ARE=b to ARE=b, LIN=a by moving the second one up. The inserted row
    // at 0 then takes PNT=c, which pushes LIN=a down to row 2, where it is deleted. PNT=c and
    // ARE=b remain.
    f->Grid()->ClickCell(0, 1);
    f->UpButton()->Click();
    EXPECT_EQ(f->Grid()->GetRow(), 0);
    f->GridMenu()->FindItem("Vložit řádek")->Execute();
    f->SetActualLayer("PNT=c");
    f->Grid()->ClickCell(0, 2);
    f->GridMenu()->FindItem("Smazat řádek")->Execute();
  };
  ui.ModalAnswers = {mrOk};
  dialog->DoIt();
  auto* output = As<TStringListElement>(dialog->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_NE(output, input) << "the input was freed";
  // After OK the dialog lets go of its input, which it has freed, so the test destroys the output
  // and the dialog but not the input.
  EXPECT_EQ(dialog->GetInput(), nullptr);
  EXPECT_EQ(lines(output), (std::vector<std::string>{"PNT=c", "ARE=b"}));
  DestroyElement(output);
  DestroyElement(dialog);
}

} // namespace
} // namespace kuv
