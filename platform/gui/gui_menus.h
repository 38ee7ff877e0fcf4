// Actions, main menus, the menu bar that shows a main menu as buttons, and timers.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

// A command with its caption, hint, shortcut, enabled and checked state,
// shown by menu items. A form that owns it answers its shortcut.
class TGuiAction : public TGuiComponent {
public:
  TGuiAction();
  ~TGuiAction() override;

  std::string GetCaption() const;
  void SetCaption(const std::string& value);
  std::string GetHint() const;
  void SetHint(const std::string& value);
  // What pointing at a button of the action shows: the caption (without its
  // "&"), then the hint when it says more.
  std::string GetToolTip() const;
  const std::string& GetCategory() const { return FCategory; }
  void SetCategory(const std::string& value) { FCategory = value; }
  // "Ctrl+E", "F1" ...; empty for none.
  const std::string& GetShortcut() const { return FShortcut; }
  void SetShortcut(const std::string& value);
  bool MatchesShortcut(uint16_t key, uint32_t shift) const;
  bool GetEnabled() const;
  void SetEnabled(bool value);
  bool GetChecked() const;
  void SetChecked(bool value);
  bool GetVisible() const;
  void SetVisible(bool value);

  std::function<void()> OnExecute;
  // Pointing at an item of the action: its hint becomes the application's
  // hint and the application's hint event runs.
  void Hover();
  // Runs OnExecute when the action is enabled (an exception goes to the
  // application's exception hook); true when it ran. Descendants add what
  // their kind of action does after it.
  virtual bool Execute();

  void* NativeAction() const { return FAction; }

private:
  void* FAction = nullptr; // owned
  std::string FCategory;
  std::string FShortcut;
  bool FEnabled = true;
  uint16_t FKey = 0;
  uint32_t FShift = 0;
};

// The application's hint event: runs when the application's hint changes.
std::function<void()>& ApplicationHintEvent();
// Makes the text the application's hint and runs the hint event: the pointer
// entered an action's button or item, or a control that has a hint.
void ShowApplicationHint(const std::string& hint);

// A main menu: top-level items, each with a submenu of items that show an
// action (its caption unless the item has its own), plain items with a
// handler of their own, and separators.
class TGuiMenu : public TGuiComponent {
public:
  struct TItem {
    std::string Caption; // "-" for a separator
    TGuiAction* Action = nullptr;
    bool Visible = true;
  };

  TGuiMenu();
  ~TGuiMenu() override;

  // Appends a top-level item; answers its index.
  int AddSubmenu(const std::string& caption);
  // Appends an item showing the action (not owned); a caption given
  // replaces the action's in this item.
  void AddAction(int submenu, TGuiAction* action, const std::string& caption = "");
  // Appends a plain item; its action belongs to the menu.
  TGuiAction* AddItem(int submenu, const std::string& caption, std::function<void()> onClick,
                      bool visible = true);
  void AddSeparator(int submenu);
  // Takes a plain item of the menu out of its submenu and frees it.
  void FreeItem(TGuiAction* item);

  // Takes every item out of the submenu (plain items are freed).
  void ClearSubmenu(int submenu);

  int GetCount() const;
  std::string GetCaption(int submenu) const;
  void SetCaption(int submenu, const std::string& caption);
  std::vector<TItem> Items(int submenu) const;
  // The item of that caption in any submenu ('&' ignored), or nullptr.
  TGuiAction* FindItem(const std::string& caption) const;

  void* NativeSubmenu(int submenu) const;

private:
  std::vector<void*> FSubmenus; // owned
  std::vector<std::vector<TGuiAction*>> FItemActions;
};

// A tool bar that shows a main menu: one button per top-level item, which
// drops that item's submenu. Setting another menu frees the buttons (last
// first) and makes them anew.
class TMenuBar : public TGuiControl {
public:
  TMenuBar();
  ~TMenuBar() override;

  TGuiMenu* GetMenu() const { return FMenu.Get(); }
  void SetMenu(TGuiMenu* menu);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  std::string ButtonCaption(int index) const;
  // The bar's flags: flat buttons, captions shown, no edge borders.
  bool GetFlat() const { return true; }
  bool GetShowCaptions() const { return true; }
  uint8_t GetEdgeBorders() const { return 0; }

private:
  void freeButtons();
  void makeButtons(TGuiMenu& menu);

  TGuiRef<TGuiMenu> FMenu;
  std::vector<void*> FButtons; // the bar's widgets own them
  void* FArrows = nullptr;     // the arrow keys of its menus; the bar's widget owns it
};

// A timer of the toolkit's loop: OnTimer every Interval milliseconds while
// enabled (and an interval is set).
class TGuiTimer : public TGuiComponent {
public:
  TGuiTimer();
  ~TGuiTimer() override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool value);
  uint32_t GetInterval() const { return FInterval; }
  void SetInterval(uint32_t value);
  std::function<void()> OnTimer;
  // What the timer does when it runs out (tests call it directly).
  void Fire();

private:
  void restart();

  void* FTimer = nullptr; // owned
  bool FEnabled = true;
  uint32_t FInterval = 1000;
};

} // namespace kuv
