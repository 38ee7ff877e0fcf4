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
    for (const std::string& item : menu.Items) {
      if (item == "-") {
        qmenu->addSeparator();
        continue;
      }
      auto* action = new QAction(QString::fromStdString(item), &window);
      QObject::connect(action, &QAction::triggered, [] {});
      qmenu->addAction(action);
    }
  }
  window.statusBar()->showMessage(QString());
  auto* timer = new QTimer(&window);
  timer->setInterval(600000);
  QObject::connect(timer, &QTimer::timeout, [] {});
  QSettings ini(QString::fromStdString(iniFile), QSettings::IniFormat);
  ini.beginGroup(QString::fromStdString(section));
  std::vector<int> values;
  for (const std::string& key : keys)
    values.push_back(ini.value(QString::fromStdString(key), 0).toInt());
  ini.endGroup();
  for (int v : values) FValuesRead += v;
  if (values.size() >= 4) window.setGeometry(values[0], values[1], values[2], values[3]);
  window.show();
  QApplication::processEvents();
}

TPlainMainWindowPeer::~TPlainMainWindowPeer() {
  delete FImpl;
  QApplication::processEvents();
}

} // namespace kuv
