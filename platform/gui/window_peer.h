// The peer of the start-up benchmark: a plain Qt main window with menus, actions, a status bar
// and a timer whose place is read from an ini file, for measuring the program's start against it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kuv {

// One item of a menu: its caption ("-" a separator) and whether it shows.
struct TPeerItem {
  TPeerItem(const char* caption, bool visible = true) : Caption(caption), Visible(visible) {}
  TPeerItem(std::string caption, bool visible) : Caption(std::move(caption)), Visible(visible) {}
  std::string Caption;
  bool Visible = true;
  bool operator==(const TPeerItem&) const = default;
};

// One menu of the peer: its title and its items.
struct TPeerMenu {
  std::string Title;
  std::vector<TPeerItem> Items;
  bool operator==(const TPeerMenu&) const = default;
};

// The window's place: left, top, width, height.
struct TPeerPlace {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TPeerPlace&) const = default;
};

// Makes the window, each menu item an action of the window (hidden where the
// item says so), a status bar and a stopped timer; reads the keys of the ini
// section (whole numbers) and puts the window at the first four (left, top,
// width, height: the frame's place and the client area's size); shows the
// window and processes the events pending. The window goes with the peer.
class TPlainMainWindowPeer {
public:
  TPlainMainWindowPeer(const std::vector<TPeerMenu>& menus, const std::string& iniFile,
                       const std::string& section, const std::vector<std::string>& keys);
  ~TPlainMainWindowPeer();
  TPlainMainWindowPeer(const TPlainMainWindowPeer&) = delete;
  TPlainMainWindowPeer& operator=(const TPlainMainWindowPeer&) = delete;

  // The values read, in the order of the keys.
  const std::vector<int>& ValuesRead() const { return FValuesRead; }
  // The menus as the window's menu bar shows them, read back from it.
  std::vector<TPeerMenu> ShownMenus() const;
  // The window's place as it is now.
  TPeerPlace ShownPlace() const;

private:
  struct TImpl;
  TImpl* FImpl;
  std::vector<int> FValuesRead;
};

} // namespace kuv
