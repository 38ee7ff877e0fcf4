// The start-up benchmark's peer: a plain Qt main window.
#include "platform/gui/window_peer.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QString>
#include <QTimer>

namespace kuv {

// Builds a real Qt window in the constructor, from menus to the place read from the ini file, and
// reads menus and place back from the widgets, not from the arguments. Actions and timer are
// children of the window, so deleting this struct frees them too.
struct TPlainMainWindowPeer::TImpl {
  QMainWindow Window;
};

TPlainMainWindowPeer::TPlainMainWindowPeer(const std::vector<TPeerMenu>& menus,
                                           const std::string& iniFile, const std::string& section,
                                           const std::vector<std::string>& keys)
    : FImpl(new TImpl) {
  QMainWindow& window = FImpl->Window;
  for (const TPeerMenu& menu : menus) {
    QMenu* qmenu = window.menuBar()->addMenu(QString::fromStdString(menu.Title));
    for (const TPeerItem& item : menu.Items) {
      if (item.Caption == "-") {
        qmenu->addSeparator();
        continue;
      }
      auto* action = new QAction(QString::fromStdString(item.Caption), &window);
      action->setVisible(item.Visible);
      // The empty handler gives each action a connection without any effect.
      QObject::connect(action, &QAction::triggered, [] {});
      qmenu->addAction(action);
    }
  }
  window.statusBar()->showMessage(QString());
  auto* timer = new QTimer(&window);
  // Only the interval is set; the timer is never started.
  timer->setInterval(600000);
  QObject::connect(timer, &QTimer::timeout, [] {});
  QSettings ini(QString::fromStdString(iniFile), QSettings::IniFormat);
  ini.beginGroup(QString::fromStdString(section));
  // A missing key or a value that is not a number is read as 0, so values has one entry per key.
  std::vector<int>& values = FValuesRead;
  for (const std::string& key : keys)
    values.push_back(ini.value(QString::fromStdString(key), 0).toInt());
  ini.endGroup();
  // With fewer than four values the window keeps Qt's default place and size.
  if (values.size() >= 4) {
    window.resize(values[2], values[3]);
    window.move(values[0], values[1]);
  }
  window.show();
  QApplication::processEvents();
}

std::vector<TPeerMenu> TPlainMainWindowPeer::ShownMenus() const {
  std::vector<TPeerMenu> menus;
  for (QAction* top : FImpl->Window.menuBar()->actions()) {
    TPeerMenu& menu = menus.emplace_back();
    menu.Title = top->text().toStdString();
    // An action in the bar without a menu yields a title with no items.
    if (QMenu* items = top->menu())
      for (QAction* action : items->actions())
        menu.Items.emplace_back(action->isSeparator() ? std::string("-")
                                                      : action->text().toStdString(),
                                action->isVisible());
  }
  return menus;
}

TPeerPlace TPlainMainWindowPeer::ShownPlace() const {
  const QMainWindow& window = FImpl->Window;
  // x and y include the frame while width and height do not, matching move and resize above.
  return {window.x(), window.y(), window.width(), window.height()};
}

TPlainMainWindowPeer::~TPlainMainWindowPeer() {
  delete FImpl;
  QApplication::processEvents();
}

} // namespace kuv
