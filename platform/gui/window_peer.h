// The peer of the start-up benchmark: a plain Qt main window with menus, actions, a status bar
// and a timer whose place is read from an ini file, for measuring the program's start against it.
#pragma once

#include <string>
#include <vector>

namespace kuv {

// One menu of the peer: its title and its items' captions ("-" a separator).
struct TPeerMenu {
  std::string Title;
  std::vector<std::string> Items;
};

// Makes the window, each menu item an action of the window, a status bar and a
// stopped timer; reads the keys of the ini section (whole numbers) and puts the
// window at the first four (left, top, width, height); shows the window and
// processes the events pending. The window goes with the peer.
class TPlainMainWindowPeer {
public:
  TPlainMainWindowPeer(const std::vector<TPeerMenu>& menus, const std::string& iniFile,
                       const std::string& section, const std::vector<std::string>& keys);
  ~TPlainMainWindowPeer();
  TPlainMainWindowPeer(const TPlainMainWindowPeer&) = delete;
  TPlainMainWindowPeer& operator=(const TPlainMainWindowPeer&) = delete;

  // The sum of the values read, so that the reading cannot be left out.
  long long ValuesRead() const { return FValuesRead; }

private:
  struct TImpl;
  TImpl* FImpl;
  long long FValuesRead = 0;
};

} // namespace kuv
