// The windowing application object; posted messages delivered from the toolkit's loop.
#include "platform/gui/gui_application.h"

#include "platform/application.h"
#include "platform/graphics/graphics_app.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QObject>
#include <QTranslator>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace kuv {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 17);

// Delivers the posted messages when the queue wakes it; quits the loop
// after Terminate.
class TQueueDispatcher : public QObject {
public:
  std::atomic<bool> wakePosted{false};
  bool loopRunning = false;

  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    wakePosted.store(false);
    if (Terminated()) {
      // Leaves the loop without asking the windows to close (quit() would,
      // and a window that refuses would keep the program running).
      if (loopRunning) QCoreApplication::exit(0);
    } else {
      GuardedGuiCall(&ProcessMessages);
    }
    return true;
  }
};

TQueueDispatcher* dispatcher = nullptr;

void wakeDispatcher() {
  TQueueDispatcher* d = dispatcher;
  if (d && !d->wakePosted.exchange(true)) QCoreApplication::postEvent(d, new QEvent(kWakeEvent));
}

} // namespace

bool StartGui() {
  if (GuiRunning()) return true;
  if (QCoreApplication::instance()) return false;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "kuv";
  static char* argv[] = {name, nullptr};
  SetMainThread();
  // Lives until the process ends, as the forms and fonts made from it may.
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The toolkit's own dialogs (files, colours, fonts, find) speak Czech like
  // the rest of the program, where the toolkit's translations are installed.
  auto* czech = new QTranslator(QCoreApplication::instance());
  if (czech->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(czech);
  StartGraphics(); // the event pump of ProcessMessages
  dispatcher = new TQueueDispatcher;
  SetQueueWakeup(&wakeDispatcher);
  if (PendingMessageCount() > 0) wakeDispatcher();
  return true;
}

void RequireGui() {
  if (!StartGui()) throw std::runtime_error("The windowing system cannot start here");
}

bool GuiDisplayAvailable() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (set("QT_QPA_PLATFORM")) {
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    return platform.rfind("offscreen", 0) != 0 && platform.rfind("minimal", 0) != 0;
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool GuiRunning() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void RunGuiMessageLoop() {
  if (!GuiRunning() || Terminated()) return;
  dispatcher->loopRunning = true;
  wakeDispatcher();
  QApplication::exec();
  dispatcher->loopRunning = false;
}

void ProcessGuiEvents() {
  if (!GuiRunning()) return;
  GuardedGuiCall([] { QCoreApplication::processEvents(); });
  GuardedGuiCall(&ProcessMessages);
}

void GuardedGuiCall(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    HandleApplicationException(e);
  } catch (...) {
    HandleApplicationException(std::runtime_error("Unknown exception"));
  }
}

} // namespace kuv
