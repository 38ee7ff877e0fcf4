// Item controls of the windowing layer: lists, check lists, radio groups, the grid, the tree
// view and the list view, offscreen.
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kuv {
namespace {

// Drives the controls from two sides, through setters as a program does and through click, toggle
// and edit calls or Qt events as a user does, and checks which handlers fire. Handlers write to
// local counters or string lists that are compared afterwards, so a list checks the order of
// events as well as their number. The suite's setup starts the GUI once; beyond that, tests share
// only the process environment and the temporary folder. Where pixels matter, the control is shown
// first and then sent mouse events.
class GuiItemTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Qt picks its platform plugin from this variable when the application object is made, so it
    // is set before the GUI starts; the 1 replaces a value inherited from the shell.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
};

TEST_F(GuiItemTest, ListBoxClicksFollowTheUserNotTheCode) {
  TGuiListBox list;
  int clicks = 0;
  list.OnClick = [&] { ++clicks; };
  list.AddItem("a", 11);
  list.AddItem("b", 22);
  // Moving the index from code is silent: clicks is still 0 here, while ClickItem below takes the
  // user's way and counts one.
  list.SetItemIndex(1);
  EXPECT_EQ(list.GetItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  list.ClickItem(0);
  EXPECT_EQ(list.GetItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  // Looks up the number given to AddItem, not the text: 22 belongs to item 1, and 33, which no
  // item has, gives -1.
  EXPECT_EQ(list.IndexOfData(22), 1);
  EXPECT_EQ(list.IndexOfData(33), -1);
  // -1 clears the selection, and the same -1 is read back as text through the property, whose name
  // is given here in lower case.
  list.SetItemIndex(-1);
  EXPECT_EQ(list.GetItemIndex(), -1);
  std::string v;
  ASSERT_TRUE(list.GetProperty("itemindex", v));
  EXPECT_EQ(v, "-1");
}

TEST_F(GuiItemTest, CheckListBoxTellsOnlyTheUsersToggles) {
  TGuiCheckListBox list;
  int toggles = 0;
  list.OnClickCheck = [&] { ++toggles; };
  list.AddItem("a");
  list.AddItem("b");
  // The setter checks the box without calling OnClickCheck; only the ToggleItem below raises the
  // counter.
  list.SetChecked(1, true);
  EXPECT_TRUE(list.GetChecked(1));
  EXPECT_EQ(toggles, 0);
  list.ToggleItem(0);
  EXPECT_TRUE(list.GetChecked(0));
  EXPECT_EQ(toggles, 1);
}

TEST_F(GuiItemTest, MultiSelectListKeepsSeveralSelected) {
  TGuiListBox list;
  // Set before the selections are made, so that selecting item 2 adds to item 0 instead of
  // replacing it.
  list.SetMultiSelect(true);
  for (const char* t : {"a", "b", "c"}) list.AddItem(t);
  list.SetSelected(0, true);
  list.SetSelected(2, true);
  EXPECT_TRUE(list.GetSelected(0));
  EXPECT_FALSE(list.GetSelected(1));
  EXPECT_TRUE(list.GetSelected(2));
}

TEST_F(GuiItemTest, RadioGroupClicksOnEveryChangeOfIndex) {
  TGuiRadioGroup group;
  int clicks = 0;
  group.OnClick = [&] { ++clicks; };
  for (const char* t : {"x", "y", "z"}) group.AddItem(t);
  EXPECT_EQ(group.GetItemIndex(), -1);
  // Unlike the list box, the group calls OnClick for a change made by code. The second call sets
  // the same index, so the count stays 1.
  group.SetItemIndex(2);
  group.SetItemIndex(2);
  EXPECT_EQ(clicks, 1);
  // With three items 7 is out of range: the group ends with nothing selected rather than keeping
  // 2.
  group.SetItemIndex(7);
  EXPECT_EQ(group.GetItemIndex(), -1);
  EXPECT_EQ(group.ItemText(1), "y");
}

// A button that fills a panel of its own shows the control's caption.
TEST_F(GuiItemTest, ButtonsFillingAControlShowItsCaption) {
  TGuiRadioButton radio;
  TGuiSpeedButton speed;
  // The two button types differ, so the casts give the list one element type to loop over.
  for (TGuiControl* button :
       {static_cast<TGuiControl*>(&radio), static_cast<TGuiControl*>(&speed)}) {
    button->SetCaption("Vytvořit nový projekt");
    EXPECT_EQ(ShownControlText(*button), "Vytvořit nový projekt");
    EXPECT_EQ(button->GetCaption(), "Vytvořit nový projekt");
    // The property must reach the inner button just as the setter does, so both the shown text and
    // the stored caption are compared again.
    ASSERT_TRUE(button->SetProperty("Caption", "Otevřít"));
    EXPECT_EQ(ShownControlText(*button), "Otevřít");
    std::string caption;
    ASSERT_TRUE(button->GetProperty("Caption", caption));
    EXPECT_EQ(caption, "Otevřít");
  }
}

// Radio buttons of one window exclude each other when the user checks one,
// as when the code does: the intro dialog's choice is the one clicked.
TEST_F(GuiItemTest, RadioButtonCheckedByTheUserUnchecksTheOthers) {
  TGuiForm form;
  form.SetBounds(0, 0, 300, 200);
  TGuiRadioButton first, second, third;
  int32_t top = 0;
  // The common parent form is what makes the three exclude each other; top grows before each use,
  // giving rows at 30, 60 and 90.
  for (TGuiRadioButton* radio : {&first, &second, &third}) {
    radio->SetParentForm(&form);
    radio->SetBounds(10, top += 30, 200, 20);
  }
  first.SetChecked(true);
  // Clicks the QRadioButton inside the control's native widget, so the change starts in Qt and not
  // in SetChecked; the other controls must still learn of it.
  auto click = [](TGuiRadioButton& radio) {
    static_cast<QWidget*>(radio.NativeWidget())->findChild<QRadioButton*>()->click();
  };
  click(third);
  EXPECT_FALSE(first.GetChecked());
  EXPECT_FALSE(second.GetChecked());
  EXPECT_TRUE(third.GetChecked());
  click(second);
  EXPECT_FALSE(third.GetChecked());
  EXPECT_TRUE(second.GetChecked());
  // Code may uncheck the chosen button without choosing another, which leaves the group with none
  // checked.
  second.SetChecked(false);
  EXPECT_FALSE(second.GetChecked());
}

// A word-wrapped label needs more lines for a text longer than its width.
TEST_F(GuiItemTest, WrappedLabelTellsTheHeightOfItsWholeText) {
  TGuiControl label(TGuiControlKind::Label);
  label.SetBounds(0, 0, 200, 16);
  label.SetCaption("krátký");
  // The height of one line serves as the unit below, so the test does not depend on the font's
  // size in pixels.
  const int32_t oneLine = LabelTextHeight(label);
  EXPECT_GT(oneLine, 0);
  EXPECT_FALSE(GetLabelWordWrap(label));
  // Each phrase is 32 bytes in UTF-8, so the loop stops after 13 of them, at 416 bytes, far wider
  // than the label's 200 pixels.
  std::string text;
  while (text.size() < 400) text += "Dosud neobsahuje žádná data. ";
  label.SetCaption(text);
  EXPECT_EQ(LabelTextHeight(label), oneLine) << "one line when it does not wrap";
  SetLabelWordWrap(label, true);
  EXPECT_TRUE(GetLabelWordWrap(label));
  // A lower bound and not an exact number, as the line breaks depend on the font.
  EXPECT_GE(LabelTextHeight(label), 8 * oneLine);
  EXPECT_EQ(LabelTextHeight(TGuiControl(TGuiControlKind::Panel)), 0);
}

TEST_F(GuiItemTest, GridKeepsCellsAndAnswersItsSizeByName) {
  TGuiStringGrid grid;
  grid.SetColCount(2);
  grid.SetRowCount(2);
  grid.SetCell(1, 1, "x");
  // A write outside the 2 by 2 grid is dropped without an error, and reading there gives an empty
  // text.
  grid.SetCell(5, 5, "outside");
  EXPECT_EQ(grid.GetCell(1, 1), "x");
  EXPECT_EQ(grid.GetCell(5, 5), "");
  // Growing the grid by its property, from text, must leave the cells already filled as they are.
  ASSERT_TRUE(grid.SetProperty("RowCount", "4"));
  std::string v;
  ASSERT_TRUE(grid.GetProperty("rowcount", v));
  EXPECT_EQ(v, "4");
  EXPECT_EQ(grid.GetCell(1, 1), "x");
  // A script cannot ask for a grid past the limit.
  grid.SetRowCount(2000000000);
  EXPECT_LE(grid.GetRowCount(), 1000000);
}

TEST_F(GuiItemTest, ColumnEdgesInTheFixedRowSizeTheColumnsWhenAllowed) {
  TGuiForm form;
  form.SetBounds(0, 0, 400, 300);
  auto* grid = new TGuiStringGrid;
  PlaceControl(grid, &form, nullptr, "SG", 0, 0, 400, 300);
  grid->SetColCount(3);
  grid->SetRowCount(3);
  grid->SetFixedRows(1);
  for (int col = 0; col < 3; ++col) grid->SetColWidth(col, 80);
  // The form is shown before the drags so that the grid has its place on it when the mouse events
  // arrive.
  form.SetVisible(true);
  // y 10 falls in the fixed row and y 40 in a cell row; only the first case may change a width.
  const struct {
    const char* what;
    bool sizing;
    int32_t y;
    std::vector<int32_t> widths;
  } cases[] = {
      {"in the fixed row", true, 10, {80, 110, 80}},
      {"in a cell row", true, 40, {80, 80, 80}},
      {"not allowed", false, 10, {80, 80, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back the 110 that the first case leaves, so that each case starts from 80, 80, 80.
    for (int col = 0; col < 3; ++col) grid->SetColWidth(col, 80);
    grid->SetColSizing(c.sizing);
    // The edge between the second and the third column, 30 pixels right.
    SendMouseDragToControl(*grid, 161, c.y, 191, c.y);
    EXPECT_EQ(
        std::vector<int32_t>({grid->GetColWidth(0), grid->GetColWidth(1), grid->GetColWidth(2)}),
        c.widths);
  }
}

TEST_F(GuiItemTest, GridEditsGoThroughTheHandlerAndRefusedCellsStay) {
  TGuiStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(3);
  grid.SetFixedRows(1);
  std::vector<std::string> edits;
  grid.OnSetEditText = [&](int32_t c, int32_t r, const std::string& t) {
    edits.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + t);
  };
  // Editing is off by default, so this call neither reaches the handler nor changes the cell.
  grid.EditCell(1, 1, "no editing yet");
  EXPECT_TRUE(edits.empty());
  grid.SetEditing(true);
  // Arguments are column, then row: row 0 is the fixed one and is refused even with editing on, so
  // the handler hears only of cell 2,2.
  grid.EditCell(1, 0, "fixed row");
  grid.EditCell(2, 2, "v");
  EXPECT_EQ(edits, std::vector<std::string>{"2,2=v"});
  EXPECT_EQ(grid.GetCell(2, 2), "v");
  grid.SetCurrent(0, 1);
  // Returning false vetoes the move: the click on column 2 leaves the current cell in column 0,
  // and the click on column 1 goes through.
  grid.OnSelectCell = [](int32_t c, int32_t) { return c != 2; };
  grid.ClickCell(2, 1);
  EXPECT_EQ(grid.GetCol(), 0);
  grid.ClickCell(1, 2);
  EXPECT_EQ(grid.GetCol(), 1);
  EXPECT_EQ(grid.GetRow(), 2);
  TGuiCellStyle style;
  // The style comes by reference, so what the handler writes into it is what the caller sees after
  // drawCell.
  grid.OnDrawCell = [](int32_t, int32_t, TGuiCellStyle& s) { s.Text = "[" + s.Text + "]"; };
  style.Text = "t";
  grid.drawCell(0, 0, style);
  EXPECT_EQ(style.Text, "[t]");
}

TEST_F(GuiItemTest, TreeNodesExpandLazilyAndDeletingTellsNoSelection) {
  TGuiTreeView tree;
  std::vector<std::string> events;
  tree.OnChange = [&](TGuiTreeNode* n) { events.push_back("change " + tree.NodeText(n)); };
  // Fills the node while it is being expanded: "b" and "c" come after the "a" already there, so
  // the root has three children and the last carries 3.
  tree.OnExpanded = [&](TGuiTreeNode* n) {
    events.push_back("expanded " + tree.NodeText(n));
    tree.AddChildren(n, {{"b", 2}, {"c", 3}});
  };
  tree.OnCollapsed = [&](TGuiTreeNode* n) { events.push_back("collapsed " + tree.NodeText(n)); };
  TGuiTreeNode* root = tree.AddRoot({"root", 1});
  TGuiTreeNode* first = tree.AddChild(root, {"a", 7});
  tree.Expand(root);
  EXPECT_EQ(tree.ChildCount(root), 3);
  EXPECT_EQ(tree.NodeData(tree.Child(root, 2)), 3u);
  tree.Select(first);
  EXPECT_EQ(tree.GetSelected(), first);
  // Deletes the selected node as well. The expected list has no second "change", so OnChange is
  // not called for a selection lost by deletion.
  tree.DeleteChildren(root);
  tree.Collapse(root);
  EXPECT_EQ(events, (std::vector<std::string>{"expanded root", "change a", "collapsed root"}));
  EXPECT_EQ(tree.NodeCount(), 1);
  // False here stops the expansion before it happens, though the root has a child again.
  tree.OnExpanding = [](TGuiTreeNode*) { return false; };
  tree.AddChild(root, {"x", 0});
  tree.Expand(root);
  EXPECT_FALSE(tree.IsExpanded(root));
}

TEST_F(GuiItemTest, TreeDragCarriesTheTextOfTheNodeToADropTarget) {
  TGuiTreeView tree;
  TGuiTreeNode* node = tree.AddRoot({"n", 5});
  tree.OnStartDrag = [&](TGuiTreeNode* n) { return "link " + std::to_string(tree.NodeData(n)); };
  EXPECT_EQ(tree.DragText(node), ""); // not a drag source yet
  tree.SetDragSource(true);
  EXPECT_EQ(tree.DragText(node), "link 5");
  TGuiControl panel(TGuiControlKind::Panel);
  std::string got;
  // A control that was not made a drop target refuses every text, here the same one it accepts
  // later.
  EXPECT_FALSE(DropGuiText(panel, "link 5"));
  // The first function decides by the text whether a drop is welcome, here by the prefix "link ";
  // the second receives the text and the drop's position. "other" fails the first, so got stays
  // untouched until the real drop.
  SetGuiDropTarget(panel, {[](const std::string& t) { return t.rfind("link ", 0) == 0; },
                           [&](const std::string& t, int32_t, int32_t) { got = t; }});
  EXPECT_FALSE(DropGuiText(panel, "other"));
  EXPECT_TRUE(DropGuiText(panel, "link 5"));
  EXPECT_EQ(got, "link 5");
}

TEST_F(GuiItemTest, ListViewItemLooksAndReleasedButtons) {
  TGuiListView view;
  view.SetViewStyle(TGuiViewStyle::vsReport);
  view.AddColumn("Name", 100);
  view.AddColumn("B", 25);
  for (int i = 0; i < 3; ++i) view.AddItem("item" + std::to_string(i));
  // -1 stands for an item with no colour of its own.
  EXPECT_EQ(view.GetItemTextColor(1), -1);
  view.SetItemTextColor(1, 0x0000FF);
  view.SetItemBold(2, true);
  view.SetItemSwatch(2, 1, 0x00FF00, 7);
  EXPECT_EQ(view.GetItemTextColor(1), 0x0000FF);
  EXPECT_TRUE(view.GetItemBold(2));
  EXPECT_FALSE(view.GetItemBold(0));
  auto* widget = static_cast<QWidget*>(view.NativeWidget());
  widget->resize(200, 150);
  widget->show();
  // Lets Qt show the widget and lay out the rows; the cell's rectangle is read from the view only
  // after that.
  QApplication::processEvents();
  auto* report = widget->findChild<QTreeView*>();
  ASSERT_NE(report, nullptr);
  // Row 1, column 1. The first column is 100 wide, so the centre of this cell lies past x 100,
  // which the handler turns into " B".
  const QRect second = report->visualRect(report->model()->index(1, 1));
  std::vector<std::string> released;
  view.OnMouseUp = [&](int32_t button, int32_t x, int32_t y) {
    released.push_back(std::to_string(button) + " item " + std::to_string(view.ItemAt(x, y)) +
                       (x >= 100 ? " B" : " name"));
  };
  // A right-button release with no button still held. It goes to the viewport, where the view
  // receives its mouse events, and the handler gets the right button as 1.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(second.center()),
                 QPointF(report->viewport()->mapToGlobal(second.center())), Qt::RightButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(report->viewport(), &up);
  EXPECT_EQ(released, (std::vector<std::string>{"1 item 1 B"}));
  EXPECT_EQ(view.ItemAt(5, 1000), -1);
  view.OnStartDrag = [](int32_t index) { return "row " + std::to_string(index); };
  EXPECT_EQ(view.DragText(1), "") << "not a drag source yet";
  view.SetDragSource(true);
  EXPECT_EQ(view.DragText(1), "row 1");
  EXPECT_EQ(view.DragText(7), "");
}

TEST_F(GuiItemTest, ListViewChecksTellChangingAndChangeOnce) {
  TGuiListView view;
  view.SetViewStyle(TGuiViewStyle::vsReport);
  view.SetCheckBoxes(true);
  view.AddColumn("Name", kColumnFitHeader);
  view.AddColumn("Area", 0);
  view.BeginUpdate();
  for (int i = 0; i < 3; ++i) {
    int32_t at = view.AddItem("item" + std::to_string(i), 100 + i);
    // Sub-items count from 0 beside the item's own text, so SubItem(2, 0) is 2 * 10, "20".
    view.AddSubItem(at, std::to_string(i * 10));
  }
  view.EndUpdate();
  EXPECT_EQ(view.ItemCount(), 3);
  EXPECT_EQ(view.SubItem(2, 0), "20");
  EXPECT_GT(view.ColumnWidth(0), 8);
  std::vector<std::string> events;
  // Asked before the change is made; returning true lets it happen, and OnChange then follows.
  view.OnChanging = [&](int32_t i, TGuiItemChange) {
    events.push_back("changing " + std::to_string(i));
    return true;
  };
  view.OnChange = [&](int32_t i, TGuiItemChange) {
    events.push_back("change " + std::to_string(i));
  };
  view.ToggleItem(1);
  view.SetItemChecked(1, true); // no change
  EXPECT_TRUE(view.GetItemChecked(1));
  EXPECT_EQ(events, (std::vector<std::string>{"changing 1", "change 1"}));
  std::vector<std::string> selections;
  view.OnSelectItem = [&](int32_t i, bool on) {
    selections.push_back(std::to_string(i) + (on ? "+" : "-"));
  };
  // The first click gives "0+". The second deselects the old item before it selects the new one,
  // giving "0-" and then "2+".
  view.ClickItem(0);
  view.ClickItem(2);
  EXPECT_EQ(selections, (std::vector<std::string>{"0+", "0-", "2+"}));
  EXPECT_EQ(view.GetSelectedIndex(), 2);
  int column = -1;
  view.OnColumnClick = [&](int32_t c) { column = c; };
  // With heading clicks turned off the handler is not called, so column keeps its starting -1.
  view.SetColumnClick(false);
  view.ClickColumn(1);
  EXPECT_EQ(column, -1);
  view.SetColumnClick(true);
  view.ClickColumn(1);
  EXPECT_EQ(column, 1);
  view.ClearItems();
  EXPECT_EQ(view.ItemCount(), 0);
  EXPECT_EQ(view.GetSelectedIndex(), -1);
}

TEST_F(GuiItemTest, MemoReadsByteOrderMarksAndWritesWholeFiles) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("kuv_memo_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  TGuiMemo memo;
  EXPECT_EQ(memo.LineCount(), 0);
  struct Case {
    // Held as a std::string because the UTF-16 case contains zero bytes; it is built with its
    // length of 8, or the text would end at the first of them.
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"\xEF\xBB\xBF\xC5\xA1\n", {"\xC5\xA1"}},                         // UTF-8 with its mark
      {"\x9A", {"\xC5\xA1"}},                                           // Windows-1250
      {std::string("\xFF\xFE\x61\x00\x0A\x00\x62\x00", 8), {"a", "b"}}, // UTF-16LE
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the memo loads them.
    std::ofstream(dir / "in.txt", std::ios::binary) << c.bytes;
    memo.LoadFromFile((dir / "in.txt").string());
    EXPECT_EQ(memo.Lines(), c.lines) << c.bytes;
  }
  // A failed load throws and leaves the lines of the last case in place, which are then saved.
  EXPECT_THROW(memo.LoadFromFile((dir / "missing.txt").string()), std::exception);
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"a", "b"}));
  memo.SaveToFile((dir / "out.txt").string());
  std::ifstream in(dir / "out.txt", std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), {});
  // Every line ends in CR LF, the last one too, whatever line ends the loaded file had.
  EXPECT_EQ(written, "a\r\nb\r\n");
  std::filesystem::remove_all(dir);
}

TEST_F(GuiItemTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
  TGuiControl panel(TGuiControlKind::Panel);
  TGuiSpeedButton a, b, loose;
  // A group works among buttons of one parent. loose gets no group index and so never stays down.
  for (TGuiSpeedButton* button : {&a, &b, &loose}) button->SetParentControl(&panel);
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  a.Click();
  EXPECT_TRUE(a.GetDown());
  b.Click();
  EXPECT_FALSE(a.GetDown());
  EXPECT_TRUE(b.GetDown());
  b.Click(); // without AllowAllUp it stays down
  EXPECT_TRUE(b.GetDown());
  b.SetAllowAllUp(true);
  b.Click();
  EXPECT_FALSE(b.GetDown());
  // Counts the click that changed nothing as well: OnClick follows each of the three clicks on b.
  EXPECT_EQ(clicks, 3);
  loose.Click();
  EXPECT_FALSE(loose.GetDown());
}

TEST_F(GuiItemTest, SplitterResizesTheControlBeforeItButNotBelowItsMinimum) {
  TGuiForm form;
  form.SetBounds(0, 0, 400, 300);
  TGuiControl left(TGuiControlKind::Panel);
  left.SetParentForm(&form);
  left.SetBounds(0, 0, 100, 300);
  left.SetAlign(TGuiAlign::alLeft);
  TGuiSplitter splitter;
  splitter.SetParentForm(&form);
  // Stands at 150, past the panel's right edge at 100, and still finds the panel as the control it
  // resizes.
  splitter.SetBounds(150, 0, 3, 300);
  ASSERT_EQ(splitter.ResizedControl(), &left);
  splitter.DragBy(40);
  EXPECT_EQ(left.GetWidth(), 140);
  // 140 - 500 would be negative, so the width stops at the splitter's minimum.
  splitter.DragBy(-500);
  EXPECT_EQ(left.GetWidth(), splitter.GetMinSize());
}

TEST_F(GuiItemTest, DriveListPointsTheFolderListAtTheDrivesRoot) {
  auto dir = std::filesystem::temp_directory_path() / ("kuv_drive_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Data" / "B1");
  std::filesystem::create_directories(dir / "Mapy");
  // Maps drive Q to the temporary folder before the drive list is made and read.
  setenv("KUV_DRIVE_Q", dir.c_str(), 1);
  TGuiDriveComboBox drives;
  TGuiDirectoryListBox folders;
  drives.SetDirList(&folders);
  const std::vector<char> letters = drives.Drives();
  EXPECT_NE(std::find(letters.begin(), letters.end(), 'Q'), letters.end());
  drives.SetDrive('Q');
  EXPECT_EQ(folders.GetDirectory(), "Q:\\");
  // The entries are the path from the root down to the current folder, followed by its subfolders.
  // After opening "Data", entry 1 is "Data" itself and "B1" comes after it.
  EXPECT_EQ(folders.Entries(), (std::vector<std::string>{"Q:\\", "Data", "Mapy"}));
  folders.OpenEntry(1);
  EXPECT_EQ(folders.GetDirectory(), "Q:\\Data");
  EXPECT_EQ(folders.Entries(), (std::vector<std::string>{"Q:\\", "Data", "B1"}));
  folders.OpenEntry(0);
  EXPECT_EQ(folders.GetDirectory(), "Q:\\");
  // A missing folder is refused and the current one stays.
  EXPECT_FALSE(folders.SetDirectory("Q:\\Missing"));
  EXPECT_EQ(folders.GetDirectory(), "Q:\\");
  drives.SetDrive('J'); // not mapped: nothing changes
  EXPECT_EQ(drives.GetDrive(), 'Q');
  // The environment belongs to the whole process, so the drive is taken away again for the tests
  // that follow.
  unsetenv("KUV_DRIVE_Q");
  std::filesystem::remove_all(dir);
}

TEST_F(GuiItemTest, FolderListWalksAFolderOfThisSystemWithItsOwnSeparator) {
  const std::string name = "kuv_folders_" + std::to_string(getpid());
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir / "Data" / "B1");
  std::filesystem::create_directories(dir / "Mapy");
  TGuiDirectoryListBox folders;
  // The trailing separator is dropped from the folder's name, as the next check shows.
  ASSERT_TRUE(folders.SetDirectory(dir.string() + "/"));
  EXPECT_EQ(folders.GetDirectory(), dir.string());
  // Builds the expected path entries. For a folder /tmp/x they are "/", "tmp", "x", so entry 3 is
  // "Data" and entry 2 leads back to the folder itself.
  std::vector<std::string> down{"/"};
  for (const auto& part : dir.relative_path()) down.push_back(part.string());
  std::vector<std::string> entries = down;
  entries.insert(entries.end(), {"Data", "Mapy"});
  EXPECT_EQ(folders.Entries(), entries);
  folders.OpenEntry(static_cast<int32_t>(down.size())); // Data
  EXPECT_EQ(folders.GetDirectory(), dir.string() + "/Data");
  folders.OpenEntry(static_cast<int32_t>(down.size()) - 1); // back up
  EXPECT_EQ(folders.GetDirectory(), dir.string());
  folders.OpenEntry(0);
  EXPECT_EQ(folders.GetDirectory(), "/");
  std::filesystem::remove_all(dir);
}

TEST_F(GuiItemTest, PageControlOwnsItsPagesAndTellsTheActiveOne) {
  TGuiPageControl pages;
  int changes = 0;
  pages.OnChange = [&] { ++changes; };
  TGuiControl* first = pages.AddPage("Obecné");
  TGuiControl* second = pages.AddPage("Tisk");
  EXPECT_EQ(first->GetOwner(), &pages);
  EXPECT_EQ(pages.Page(1), second);
  pages.SetActivePageIndex(1);
  EXPECT_EQ(pages.GetActivePageIndex(), 1);
  // At least one, because the counter also runs while the pages are being added.
  EXPECT_GE(changes, 1);
  // Declared after the page control, so it is destroyed before the page it was put on.
  TGuiControl label(TGuiControlKind::Label);
  EXPECT_TRUE(label.SetParentControl(second));
}

} // namespace
} // namespace kuv
