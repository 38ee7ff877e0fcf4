// Forms, controls, menus, timers and the message loop of the windowing layer, offscreen.
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_dialogs.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/key_codes.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kuv {
namespace {

// Drives forms, controls, menus, timers and the message loop without a display, by sending
// synthetic input and comparing what the handlers recorded, mostly as lists so that the order
// counts too. The toolkit is started once for the whole suite, while the message queue, the
// terminated flag and the two hooks are shared by the process and reset after each test. Tests
// that enter a blocking loop, such as a modal form or an open menu, schedule their next step on a
// timer beforehand, because the code after the call runs only when that loop has ended.
class GuiTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Must come before StartGui, since Qt chooses its platform when the application object is
    // made; the 1 overrides a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
  // The hooks set by tests capture locals by reference, so they must not outlive the test.
  // Leftover messages or a terminated flag would reach the next test's loop.
  void TearDown() override {
    ClearMessageQueue();
    ResetTerminated();
    SetMessageHook(nullptr);
    SetExceptionHook(nullptr);
  }
};

// Covers names in any letter case, modifiers alone and combined, a function key past F24, an
// unknown modifier and empty text.
TEST_F(GuiTest, ShortcutTextParsesToVirtualKeyAndShift) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t vk;
    uint32_t shift;
  } cases[] = {{"F1", true, 0x70, 0},
               {"Ctrl+E", true, 'E', kGuiCtrl},
               {"Shift+Ctrl+S", true, 'S', kGuiShift | kGuiCtrl},
               {"ctrl+w", true, 'W', kGuiCtrl},
               {"Ctrl+Enter", true, 0x0D, kGuiCtrl},
               {"Shift+Del", true, 0x2E, kGuiShift},
               {"esc", true, 0x1B, 0},
               {"F25", false, 0, 0},
               {"Hyper+E", false, 0, 0},
               {"", false, 0, 0}};
  for (const Case& c : cases) {
    // Both start at 1 so that a parser leaving them untouched fails; "F1", for one, must bring
    // shift down to 0.
    uint16_t vk = 1;
    uint32_t shift = 1;
    EXPECT_EQ(ParseShortcut(c.text, vk, shift), c.ok) << c.text;
    // After a failed parse the outputs may hold modifiers already read, so only the return value
    // is compared.
    if (c.ok) {
      EXPECT_EQ(vk, c.vk) << c.text;
      EXPECT_EQ(shift, c.shift) << c.text;
    }
  }
}

TEST_F(GuiTest, VirtualKeysSurviveTheToolkitRoundTrip) {
  // Takes samples from each computed range and from the table. The trip starts at the virtual key
  // because the other way is not one to one: two toolkit keys share 0x0D.
  for (uint16_t vk : {uint16_t('A'), uint16_t('Z'), uint16_t('0'), uint16_t(0x70), uint16_t(0x7B),
                      uint16_t(0x0D), uint16_t(0x1B), uint16_t(0x25), uint16_t(0x2E)})
    EXPECT_EQ(VirtualKeyOfToolkitKey(ToolkitKeyOfVirtualKey(vk)), vk) << vk;
}

// The form sees keys first: an enabled action's shortcut runs the action
// and nothing else; other keys, and a disabled action's, reach OnKeyDown.
TEST_F(GuiTest, KeyPreviewRunsActionShortcutsAndPassesOtherKeys) {
  TGuiForm form;
  form.SetVisible(true);
  // Actions and controls made with new are given to the form by SetOwner, and their owner frees
  // them.
  auto* help = new TGuiAction;
  help->SetOwner(&form);
  help->SetShortcut("F1");
  auto* editor = new TGuiAction;
  editor->SetOwner(&form);
  editor->SetShortcut("Ctrl+E");
  auto* off = new TGuiAction;
  off->SetOwner(&form);
  off->SetShortcut("F2");
  off->SetEnabled(false);
  std::vector<std::string> ran;
  help->OnExecute = [&] { ran.push_back("help"); };
  editor->OnExecute = [&] { ran.push_back("editor"); };
  off->OnExecute = [&] { ran.push_back("off"); };
  form.OnKeyDown = [&](uint16_t key, uint32_t shift) {
    // Writes the code and the shift state, so a plain E reads "key 69/0".
    ran.push_back("key " + std::to_string(key) + "/" + std::to_string(shift));
  };
  auto* edit = new TGuiControl(TGuiControlKind::Edit);
  edit->SetOwner(&form);
  edit->SetParentForm(&form);

  SendKeyToForm(form, 0x70);
  SendKeyToForm(form, 'E', kGuiCtrl);
  // E without Ctrl is no shortcut and reaches OnKeyDown as 69; 0x71 is F2, whose action is
  // disabled, and arrives as 113. The two keys that ran actions must leave no "key" entry.
  SendKeyToForm(form, 'E');
  SendKeyToForm(form, 0x71);
  EXPECT_EQ(ran, (std::vector<std::string>{"help", "editor", "key 69/0", "key 113/0"}));
}

// A form docked into another keeps its shortcuts; the host's own win.
TEST_F(GuiTest, KeyPreviewRunsTheShortcutsOfADockedForm) {
  TGuiForm host;
  host.SetVisible(true);
  TGuiForm docked;
  docked.DockInto(&host);
  std::vector<std::string> ran;
  auto add = [&](TGuiForm& owner, const char* shortcut, const std::string& name) {
    auto* action = new TGuiAction;
    action->SetOwner(&owner);
    action->SetShortcut(shortcut);
    action->OnExecute = [&ran, name] { ran.push_back(name); };
  };
  add(docked, "F2", "docked F2");
  // The docked form's F3 is added before the host's, so the host cannot win just by having been
  // registered first.
  add(docked, "F3", "docked F3");
  add(host, "F3", "host F3");
  host.OnKeyDown = [&](uint16_t key, uint32_t) { ran.push_back("key " + std::to_string(key)); };
  // F2 belongs to the docked form alone, F3 to both, and F4 (0x73, 115) to neither, so it falls
  // through to the host's OnKeyDown.
  SendKeyToForm(host, 0x71);
  SendKeyToForm(host, 0x72);
  SendKeyToForm(host, 0x73);
  EXPECT_EQ(ran, (std::vector<std::string>{"docked F2", "host F3", "key 115"}));
  // Once undocked, the form's F2 no longer answers for the host, and the key arrives as 113.
  docked.Undock();
  SendKeyToForm(host, 0x71);
  EXPECT_EQ(ran.back(), "key 113");
}

TEST_F(GuiTest, DroppedFilesArriveInOrderOnlyWhileAccepted) {
  TGuiForm form;
  std::vector<std::vector<std::string>> drops;
  form.OnFilesDropped = [&](const std::vector<std::string>& paths) { drops.push_back(paths); };
  // Sent before drops are accepted, so the handler must not run at all.
  SendFilesToForm(form, {"/tmp/a.npr"});
  EXPECT_TRUE(drops.empty());
  form.SetAcceptDrops(true);
  // The names are out of alphabetical order and one holds a space, so sorting the list or
  // splitting a path would show.
  SendFilesToForm(form, {"/tmp/b.npr", "/tmp/a.npr", "/tmp/c d.pex"});
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/b.npr", "/tmp/a.npr", "/tmp/c d.pex"}));
}

TEST_F(GuiTest, MoveWithButtonHeldIsOneSizeMoveEndingAtRelease) {
  TGuiForm form;
  form.SetBounds(10, 10, 200, 100);
  form.SetVisible(true);
  std::vector<std::string> events;
  // Each handler also checks the flag: it must be set by the time the start is reported and
  // cleared before the end is. A question mark in the list means that it was not.
  form.OnStartSizeMove = [&] { events.push_back(form.GetSizeMove() ? "start" : "start?"); };
  form.OnEndSizeMove = [&] { events.push_back(form.GetSizeMove() ? "end?" : "end"); };
  // Bounds set by code alone are no size move, even though the form does move and grow.
  form.SetBounds(20, 20, 220, 120); // no button held
  EXPECT_TRUE(events.empty());
  // A single simulated drag changes both place and size, yet gives one start and one end.
  SendSizeMoveToForm(form, 30, 40, 300, 150);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(form.GetWidth(), 300);
  EXPECT_FALSE(form.GetSizeMove());
}

// A window's Left and Top are its frame's place, read as they were written,
// before and after it shows: writing back what was read moves nothing.
TEST_F(GuiTest, WindowBoundsReadBackAsWritten) {
  TGuiForm form;
  form.SetBounds(30, 40, 220, 120);
  const std::vector<int32_t> bounds{30, 40, 220, 120};
  EXPECT_EQ(
      (std::vector<int32_t>{form.GetLeft(), form.GetTop(), form.GetWidth(), form.GetHeight()}),
      bounds);
  form.SetVisible(true);
  ProcessGuiEvents();
  EXPECT_EQ(
      (std::vector<int32_t>{form.GetLeft(), form.GetTop(), form.GetWidth(), form.GetHeight()}),
      bounds);
  // Each value is written back as read. If reading and writing differed by the frame's offset, the
  // window would shift here.
  form.SetLeft(form.GetLeft());
  form.SetTop(form.GetTop());
  ProcessGuiEvents();
  EXPECT_EQ(
      (std::vector<int32_t>{form.GetLeft(), form.GetTop(), form.GetWidth(), form.GetHeight()}),
      bounds);
}

// A character drawn by a font that is not installed is the substitute font's letter, not the
// mark the missing font had there: the check tells the two apart.
TEST_F(GuiTest, FontDrawsTextOnlyWithItsOwnInstalledGlyphs) {
  // The cases pair a font with a text: glyphs the font has, a font that is not installed, and a
  // character without a glyph.
  const struct {
    const char* font;
    const char* text;
    bool drawn;
  } cases[] = {
      {"DejaVu Sans", "\u2714", true},  // a check mark the font has
      {"DejaVu Sans", "Měřítko", true}, // Czech letters
      {"Wingdings", "\u00fc", false},   // a symbol font the machine lacks
      {"DejaVu Sans", "\uE000", false}, // a private-use character no font gives a glyph
  };
  for (const auto& c : cases) {
    TGuiControl control(TGuiControlKind::Label);
    control.SetFontName(c.font);
    EXPECT_EQ(control.FontDrawsText(c.text), c.drawn) << c.font << ": " << c.text;
  }
}

TEST_F(GuiTest, CloseBoxAsksTheCloseQuery) {
  TGuiForm form;
  form.SetVisible(true);
  bool allow = false;
  int asked = 0;
  form.OnCloseQuery = [&] {
    ++asked;
    return allow;
  };
  // The query refuses the first time, so the form must stay visible and the call report false.
  EXPECT_FALSE(SendCloseToForm(form));
  EXPECT_TRUE(form.GetVisible());
  allow = true;
  EXPECT_TRUE(SendCloseToForm(form));
  EXPECT_FALSE(form.GetVisible());
  // One question for each attempt, the refused and the allowed one.
  EXPECT_EQ(asked, 2);
}

// A control that the Tab key passes by: from the edit before it the focus goes
// to the edit after it; a click still gives it the focus.
TEST_F(GuiTest, TabKeyPassesAControlWithoutTabStop) {
  TGuiForm form;
  form.SetBounds(0, 0, 300, 100);
  auto* first = new TGuiControl(TGuiControlKind::Edit);
  auto* combo = new TGuiItemComboBox;
  auto* last = new TGuiControl(TGuiControlKind::Edit);
  int left = 0;
  // The cast gives the list a single element type; the combo box is of a derived class.
  for (TGuiControl* control : {first, static_cast<TGuiControl*>(combo), last}) {
    control->SetOwner(&form);
    control->SetParentForm(&form);
    control->SetBounds(left, 0, 90, 21);
    left += 100;
  }
  combo->AddItem("a");
  form.SetVisible(true);
  // Qt gives keyboard focus to widgets of the active window, so the form is activated before any
  // focus is checked.
  ActivateForm(form);
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop);
    combo->SetTabStop(stop);
    // Focus goes back to the first edit in each round, so that both Tab presses (0x09) start from
    // the same place.
    FocusControl(*first);
    ASSERT_EQ(FocusedControl(form), first);
    SendKeyToForm(form, 0x09);
    EXPECT_EQ(FocusedControl(form), stop ? static_cast<TGuiControl*>(combo) : last);
  }
  std::string value;
  // The loop ended with the tab stop off, so the published property must read "False".
  EXPECT_TRUE(combo->GetProperty("TabStop", value));
  EXPECT_EQ(value, "False");
  // Focus is given directly here, not by Tab, and the missing tab stop must not prevent it.
  FocusControl(*combo);
  EXPECT_EQ(FocusedControl(form), combo);
}

TEST_F(GuiTest, ControlsAnswerTheirPublishedPropertiesUnderVclNames) {
  TGuiForm form;
  auto* button = new TGuiControl(TGuiControlKind::Button);
  button->SetOwner(&form);
  button->SetParentForm(&form);
  // A property may read back in another form than it was written: "false" becomes "False", and the
  // anchors are put in a fixed order without the space. The name "top" shows that the case of
  // names does not matter.
  struct Case {
    const char* name;
    const char* value;
    const char* reads;
  } cases[] = {{"Hint", "Uložit", "Uložit"},
               {"Left", "12", "12"},
               {"top", "7", "7"},
               {"Caption", "&OK", "&OK"},
               {"TabOrder", "3", "3"},
               {"Visible", "False", "False"},
               {"Anchors", "[akRight, akTop]", "[akTop,akRight]"},
               {"Align", "alBottom", "alBottom"},
               {"Enabled", "false", "False"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(button->SetProperty(c.name, c.value)) << c.name;
    std::string value;
    EXPECT_TRUE(button->GetProperty(c.name, value)) << c.name;
    EXPECT_EQ(value, c.reads) << c.name;
  }
  std::string value;
  // An unknown name is answered with false, while a known name with a value that cannot be
  // converted throws, so callers must handle both.
  EXPECT_FALSE(button->GetProperty("NoSuchProperty", value));
  EXPECT_FALSE(button->SetProperty("NoSuchProperty", "1"));
  EXPECT_THROW(button->SetProperty("Left", "left"), std::exception);
  EXPECT_THROW(button->SetProperty("Align", "alMiddle"), std::exception);

  TGuiControl label(TGuiControlKind::Label);
  EXPECT_FALSE(label.GetProperty("TabOrder", value)); // no window, no tab order
  TGuiControl edit(TGuiControlKind::Edit);
  // An edit has its content under "Text" and does not answer to "Caption".
  EXPECT_TRUE(edit.SetProperty("Text", "abc"));
  EXPECT_FALSE(edit.GetProperty("Caption", value));
}

TEST_F(GuiTest, ALabelCannotBeAParent) {
  TGuiForm form;
  auto* label = new TGuiControl(TGuiControlKind::Label);
  label->SetOwner(&form);
  label->SetParentForm(&form);
  EXPECT_TRUE(label->HasParent());
  auto* panel = new TGuiControl(TGuiControlKind::Panel);
  panel->SetOwner(&form);
  auto* edit = new TGuiControl(TGuiControlKind::Edit);
  edit->SetOwner(&form);
  // The refused call returns false and must also leave the edit without a parent, not half
  // attached.
  EXPECT_FALSE(edit->SetParentControl(label));
  EXPECT_FALSE(edit->HasParent());
  EXPECT_TRUE(edit->SetParentControl(panel));
  EXPECT_TRUE(edit->HasParent());
  // A control cannot contain itself.
  EXPECT_FALSE(panel->SetParentControl(panel));
}

// Freeing a container before a control placed in it leaves that control
// whole: its own owner frees it.
TEST_F(GuiTest, FreeingAParentControlLeavesItsChildToItsOwner) {
  TGuiForm form;
  auto* edit = new TGuiControl(TGuiControlKind::Edit);
  edit->SetOwner(&form);
  // Watches the edit without owning it, so the test can ask whether it still exists.
  TGuiRef<TGuiControl> ref(edit);
  {
    // The panel lives on the stack and is destroyed at the end of this block, while the edit's
    // owner, the form, is still alive.
    TGuiControl panel(TGuiControlKind::Panel);
    edit->SetParentControl(&panel);
  }
  // An assertion, so that the test stops here before using the raw pointer if the edit is gone.
  ASSERT_TRUE(ref.Get());
  EXPECT_FALSE(edit->HasParent());
  // Shows that the edit still works, and not merely that the object exists.
  edit->SetCaption("still here");
  EXPECT_EQ(edit->GetCaption(), "still here");
}

TEST_F(GuiTest, AlignedControlsShareTheClientArea) {
  TGuiForm form;
  form.SetBounds(0, 0, 400, 300);
  // Each control starts 50 wide with the given height; alignment then overrides what it governs,
  // such as the client panel's height of 5.
  auto make = [&](TGuiAlign align, int h) {
    auto* c = new TGuiControl(TGuiControlKind::Panel);
    c->SetOwner(&form);
    c->SetHeight(h);
    c->SetWidth(50);
    c->SetAlign(align);
    c->SetParentForm(&form);
    return c;
  };
  TGuiControl* top = make(TGuiAlign::alTop, 41);
  TGuiControl* bottom = make(TGuiAlign::alBottom, 20);
  TGuiControl* client = make(TGuiAlign::alClient, 5);
  EXPECT_EQ(top->GetTop(), 0);
  EXPECT_EQ(top->GetWidth(), 400);
  // The bottom panel keeps its height of 20 and so starts at 300 - 20 = 280; the client panel
  // takes what lies between, from 41 for 239.
  EXPECT_EQ(bottom->GetTop(), 280);
  EXPECT_EQ(client->GetTop(), 41);
  EXPECT_EQ(client->GetHeight(), 300 - 41 - 20);
  // A hidden control gives up its space, so the client panel moves up to 0.
  top->SetVisible(false);
  EXPECT_EQ(client->GetTop(), 0);
}

// A design laid out for a small font: two labels one above the other, each with an edit to its
// right, and a check box right of the edits; the longer caption does not fit its label.
TEST_F(GuiTest, LabelsGrowToTheirCaptionsAndTheirRowsMoveRight) {
  TGuiForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), &form, nullptr, "Panel", 0, 0,
                             200, 100);
  // Aligned to the top, the panel takes the form's width, so it has to widen when the form does.
  panel->SetAlign(TGuiAlign::alTop);
  auto place = [&](TGuiControlKind kind, const char* name, const char* caption, int left, int top,
                   int width) {
    TGuiControl* c = PlaceControl(new TGuiControl(kind), &form, panel, name, left, top, width, 20);
    c->SetCaption(caption);
    return c;
  };
  TGuiControl* shortLabel = place(TGuiControlKind::Label, "l1", "LS", 4, 4, 20);
  TGuiControl* longLabel = place(TGuiControlKind::Label, "l2", "Věkový stupeň skupiny", 4, 28, 20);
  TGuiControl* edit1 = place(TGuiControlKind::Edit, "e1", "", 26, 4, 60);
  TGuiControl* edit2 = place(TGuiControlKind::Edit, "e2", "", 26, 28, 60);
  TGuiControl* check = place(TGuiControlKind::CheckBox, "c", "Bezlesí", 90, 28, 100);
  TGuiControl* below = place(TGuiControlKind::Edit, "e3", "", 26, 60, 60);
  // The width depends on the font in use, so what follows is stated relative to it. If it were
  // 120, the shift would be 120 - 20 = 100, the edits would move from 26 to 126 and the check box
  // from 90 to 190.
  const int need = longLabel->CaptionWidth();
  // The caption must really be too wide for its label, or there would be nothing to fit.
  ASSERT_GT(need, 20);
  FitLabelsToCaptions(form);
  // The column grows to the longer caption; what stands right of it in its rows moves as much.
  EXPECT_EQ(longLabel->GetWidth(), need);
  // The short label needs no more room itself but widens too, so that the edits of both rows stay
  // in line.
  EXPECT_EQ(shortLabel->GetWidth(), need);
  EXPECT_EQ(edit1->GetLeft(), 26 + need - 20);
  EXPECT_EQ(edit2->GetLeft(), 26 + need - 20);
  EXPECT_EQ(check->GetLeft(), 90 + need - 20);
  EXPECT_EQ(below->GetLeft(), 26) << "below the column's rows";
  // The window holds the check box moved past its edge.
  EXPECT_GE(form.GetWidth(), check->GetLeft() + check->GetWidth());
  EXPECT_EQ(panel->GetWidth(), form.GetWidth());
  for (TGuiControl* label : {shortLabel, longLabel})
    EXPECT_LE(label->CaptionWidth(), label->GetWidth());
}

TEST_F(GuiTest, ABarFloatsAtAScreenPointWithItsOwnSize) {
  TGuiForm form;
  form.SetBounds(300, 300, 400, 300);
  form.SetVisible(true);
  auto* bar = new TGuiControl(TGuiControlKind::ToolBar);
  bar->SetOwner(&form);
  bar->SetParentForm(&form);
  bar->SetBounds(10, 20, 120, 30);
  // The point is in screen coordinates and lies outside the form, which starts at (300, 300). The
  // bar then reports that point as its place and keeps its 120 by 30.
  bar->FloatAt(100, 200);
  EXPECT_TRUE(bar->GetFloating());
  EXPECT_EQ(
      std::vector<int32_t>({bar->GetLeft(), bar->GetTop(), bar->GetWidth(), bar->GetHeight()}),
      std::vector<int32_t>({100, 200, 120, 30}));
  bar->FloatAt(200, 250); // already floating: it moves
  EXPECT_EQ(
      std::vector<int32_t>({bar->GetLeft(), bar->GetTop(), bar->GetWidth(), bar->GetHeight()}),
      std::vector<int32_t>({200, 250, 120, 30}));
}

TEST_F(GuiTest, DockedFormFillsTheHostAndLeavesAsItsOwnWindow) {
  TGuiForm host;
  host.SetBounds(0, 0, 500, 400);
  host.SetVisible(true);
  auto* guest = new TGuiForm;
  guest->SetOwner(&host);
  guest->DockInto(&host);
  EXPECT_EQ(guest->GetHost(), &host);
  // The guest was given no size of its own; 500 by 400 comes from the host.
  EXPECT_EQ(guest->GetWidth(), 500);
  EXPECT_EQ(guest->GetHeight(), 400);
  guest->Undock();
  EXPECT_EQ(guest->GetHost(), nullptr);
  // Undocking does not show the form as a window; it stays hidden until it is made visible.
  EXPECT_FALSE(guest->GetVisible());
}

TEST_F(GuiTest, MenuBarHasOneButtonPerTopLevelItem) {
  TGuiForm form;
  auto* four = new TGuiMenu;
  four->SetOwner(&form);
  for (const char* caption : {"&Soubor", "&Zobrazení", "&Nastavení", "Ná&pověda"})
    four->AddSubmenu(caption);
  auto* two = new TGuiMenu;
  two->SetOwner(&form);
  two->AddSubmenu("Okna");
  two->AddSubmenu("Konec");
  auto* bar = new TMenuBar;
  bar->SetOwner(&form);
  bar->SetParentForm(&form);
  bar->SetMenu(four);
  ASSERT_EQ(bar->ButtonCount(), 4);
  // The caption keeps its ampersand, which marks the letter used with Alt.
  EXPECT_EQ(bar->ButtonCaption(3), "Ná&pověda");
  bar->SetMenu(two);
  // The new menu's buttons replace the old ones; adding them would give 6.
  ASSERT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(bar->ButtonCaption(0), "Okna");
  bar->SetMenu(nullptr);
  EXPECT_EQ(bar->ButtonCount(), 0);
  bar->SetMenu(two);
  delete two; // the bar's buttons stay until the menu is set again
  bar->SetMenu(nullptr);
  EXPECT_EQ(bar->ButtonCount(), 0);
}

// In a dropped menu the arrow keys go to the menus beside it, round the bar, as a menu bar's do.
TEST_F(GuiTest, MenuBarArrowsDropTheMenuBesideTheOpenOne) {
  TGuiForm form;
  auto* menu = new TGuiMenu;
  menu->SetOwner(&form);
  for (const char* caption : {"&Soubor", "&Projekt", "Ná&pověda"})
    menu->AddItem(menu->AddSubmenu(caption), "Položka", [] {});
  auto* bar = new TMenuBar;
  bar->SetOwner(&form);
  bar->SetParentForm(&form);
  bar->SetMenu(menu);
  form.SetVisible(true);
  auto* window = static_cast<QWidget*>(form.NativeWidget());
  QApplication::setActiveWindow(window);
  // Popups are noted as pointers and compared with the menu's native submenus, which proves which
  // menu opened and not only how many.
  std::vector<void*> dropped;
  // Each menu, once open, notes itself and is given the next key; the last one is closed.
  std::vector<Qt::Key> keys = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left};
  // Polls every 10 ms until a popup is open, sends it the next key and schedules itself again.
  // Since it is captured by reference, it must outlive the timers it starts.
  std::function<void()> next = [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) {
      QTimer::singleShot(10, next);
      return;
    }
    dropped.push_back(popup);
    // The keys are used up, so the last popup is noted and closed, which ends the chain.
    if (keys.empty()) {
      popup->close();
      return;
    }
    const Qt::Key key = keys.front();
    keys.erase(keys.begin());
    QTest::keyClick(popup, key);
    QTimer::singleShot(10, next);
  };
  // Scheduled before the key is sent, so that the chain runs even if the open menu holds up the
  // call.
  QTimer::singleShot(0, next);
  QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
  // Gives the 10 ms steps time to finish before the result is compared.
  QTest::qWait(300);
  // Four keys make five entries, the first being the menu opened by Alt+S. The third Right wraps
  // from the last menu to the first, and Left wraps back to the last.
  EXPECT_EQ(dropped, (std::vector<void*>{menu->NativeSubmenu(0), menu->NativeSubmenu(1),
                                         menu->NativeSubmenu(2), menu->NativeSubmenu(0),
                                         menu->NativeSubmenu(2)}));
}

// Alt and a letter drop the menu of that letter; two menus that share the
// letter drop in turn, the first at the first press.
TEST_F(GuiTest, MenuBarLettersDropTheirMenusAlsoWhenShared) {
  TGuiForm form;
  auto* menu = new TGuiMenu;
  menu->SetOwner(&form);
  for (const char* caption : {"&Soubor", "&Projekt", "Ná&pověda"})
    menu->AddItem(menu->AddSubmenu(caption), "Položka", [] {});
  auto* bar = new TMenuBar;
  bar->SetOwner(&form);
  bar->SetParentForm(&form);
  bar->SetMenu(menu);
  form.SetVisible(true);
  auto* window = static_cast<QWidget*>(form.NativeWidget());
  std::vector<void*> dropped;
  auto press = [&](Qt::Key key) {
    // Repeated for each press, since the popup closed before may have taken the activation, and Qt
    // delivers shortcuts to the active window.
    QApplication::setActiveWindow(window);
    // The menu runs its own loop while it is open: it is noted and closed from there.
    QTimer::singleShot(0, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        dropped.push_back(popup);
        popup->close();
      }
    });
    QTest::keyClick(window, key, Qt::AltModifier);
    // Lets the timer above run even if the key opened no menu, so that it cannot fire during the
    // next press.
    QCoreApplication::processEvents();
  };
  press(Qt::Key_S);
  // "&Projekt" and "Ná&pověda" share the letter P: the first press opens submenu 1 and the second
  // submenu 2.
  press(Qt::Key_P);
  press(Qt::Key_P);
  EXPECT_EQ(dropped, (std::vector<void*>{menu->NativeSubmenu(0), menu->NativeSubmenu(1),
                                         menu->NativeSubmenu(2)}));
}

// Escape in a modal form presses its Storno; a form without one stays open.
TEST_F(GuiTest, EscapeInAModalFormPressesItsStorno) {
  for (bool withStorno : {true, false}) {
    SCOPED_TRACE(withStorno);
    TGuiForm form;
    auto* ok = new TGuiControl(TGuiControlKind::Button);
    ok->SetOwner(&form);
    ok->SetParentForm(&form);
    // The OK button is there in both rounds, so Escape must pick its button by the cancel result
    // and not take any button it finds.
    SetButtonModalResult(*ok, mrOk);
    if (withStorno) {
      auto* storno = new TGuiControl(TGuiControlKind::Button);
      storno->SetOwner(&form);
      storno->SetParentForm(&form);
      storno->SetCaption("Storno");
      SetButtonModalResult(*storno, mrCancel);
    }
    auto* window = static_cast<QWidget*>(form.NativeWidget());
    bool stillOpen = false;
    // Has to be scheduled before RunFormModal, which does not return until the form has a result.
    QTimer::singleShot(0, [&] {
      QApplication::setActiveWindow(window);
      QTest::keyClick(window, Qt::Key_Escape);
      QCoreApplication::processEvents();
      // No result yet means that Escape pressed nothing. The test then sets mrOk itself, as the
      // modal loop would otherwise never end.
      stillOpen = form.GetModalResult() == mrNone;
      if (stillOpen) form.SetModalResult(mrOk);
    });
    // Without a Storno the mrOk comes from the timer above, not from Escape; stillOpen tells the
    // two apart.
    EXPECT_EQ(RunFormModal(form), withStorno ? mrCancel : mrOk);
    EXPECT_EQ(stillOpen, !withStorno);
  }
}

TEST_F(GuiTest, MenuItemsShowActionsPlainItemsAndSeparators) {
  TGuiMenu menu;
  TGuiAction save;
  save.SetCaption("&Uložit");
  int sub = menu.AddSubmenu("&Soubor");
  menu.AddAction(sub, &save);
  menu.AddSeparator(sub);
  int clicked = 0;
  // The last argument adds the item hidden.
  menu.AddItem(
      sub, "DEBUG", [&] { ++clicked; }, false);
  auto items = menu.Items(sub);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Action, &save);
  // A separator is listed as an item of its own with the caption "-".
  EXPECT_EQ(items[1].Caption, "-");
  EXPECT_FALSE(items[2].Visible);
  // A hidden item can still be found by its caption and executed.
  menu.FindItem("DEBUG")->Execute();
  EXPECT_EQ(clicked, 1);
  // The caption is "&Uložit", so the search passes over the ampersand. It returns the very action
  // that was added, not a copy.
  EXPECT_EQ(menu.FindItem("Uložit"), &save);
}

TEST_F(GuiTest, PostedMessagesAreDeliveredFromTheToolkitLoop) {
  std::vector<uint32_t> seen;
  SetMessageHook([&](TWinMessage& m, bool& handled) {
    // Recorded before the throw, so the failing message also counts as seen.
    seen.push_back(m.Msg);
    handled = true;
    // The exception must go to the exception hook and leave the loop running, or message 3 would
    // never arrive to end it.
    if (m.Msg == 2) throw std::runtime_error("handler failed");
    if (m.Msg == 3) Terminate();
  });
  std::vector<std::string> errors;
  SetExceptionHook([&](const std::exception& e) { errors.push_back(e.what()); });
  PostAppMessage({1, 0, 0});
  PostAppMessage({2, 0, 0});
  PostAppMessage({3, 0, 0});
  RunGuiMessageLoop();
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(errors, (std::vector<std::string>{"handler failed"}));
}

TEST_F(GuiTest, TimerFiresWhileEnabled) {
  // Never enabled explicitly: a new timer is already on.
  TGuiTimer timer;
  timer.SetInterval(1);
  int fired = 0;
  timer.OnTimer = [&] {
    // Ends the loop on exactly the second tick; later ticks only add to the count.
    if (++fired == 2) Terminate();
  };
  RunGuiMessageLoop();
  // A tick already due when the loop was told to end may still come.
  EXPECT_GE(fired, 2);
  const int firedWhileEnabled = fired;
  timer.SetEnabled(false);
  // Without this the Terminate from the timer would still stand when the second loop starts.
  ResetTerminated();
  // With the timer off, this message is what ends the second loop. The hook set below takes it,
  // since nothing is delivered until the loop runs.
  PostAppMessage({9, 0, 0});
  SetMessageHook([](TWinMessage&, bool& handled) {
    handled = true;
    Terminate();
  });
  RunGuiMessageLoop();
  EXPECT_EQ(fired, firedWhileEnabled);
}

TEST_F(GuiTest, FileFiltersTakeTheToolkitForm) {
  EXPECT_EQ(ToolkitFileFilter("Projekty NELPA (*.NPR)|*.npr"), "Projekty NELPA (*.NPR) (*.npr)");
  // The input alternates descriptions and masks. Semicolons inside a mask become spaces, each mask
  // goes in brackets after its description, and the pairs are joined by ";;".
  EXPECT_EQ(ToolkitFileFilter("Text|*.txt;*.asc|All|*.*"), "Text (*.txt *.asc);;All (*.*)");
  EXPECT_EQ(ToolkitFileFilter(""), "");
}

TEST_F(GuiTest, CursorsLoadFromPictureFiles) {
  auto file = std::filesystem::temp_directory_path() / "kuv_gui_cursor.xpm";
  // A picture of 2 by 2 pixels in one colour, written as text so that the test needs no image
  // file.
  std::ofstream(file) << "/* XPM */\nstatic const char* c[] = {\"2 2 1 1\", \". c #000000\", "
                         "\"..\", \"..\"};\n";
  EXPECT_TRUE(LoadGuiCursor(1, file.string()));
  EXPECT_FALSE(LoadGuiCursor(2, (file.string() + ".missing")));
  EXPECT_FALSE(LoadGuiCursor(0, file.string())); // 0 is the default cursor
  TGuiForm form;
  form.SetCursorNumber(1);
  EXPECT_EQ(form.GetCursorNumber(), 1);
  // The number is kept as set even though no cursor was loaded under it, because loading the
  // missing file failed above.
  form.SetCursorNumber(2); // not loaded: the default shows
  EXPECT_EQ(form.GetCursorNumber(), 2);
  std::filesystem::remove(file);
}

} // namespace
} // namespace kuv
