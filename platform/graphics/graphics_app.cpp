// The toolkit's application object and its events in ProcessMessages.
#include "platform/graphics/graphics_app.h"

#include "platform/application.h"
#include "platform/sanitizers.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace kuv {

namespace {

void runToolkitEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

void StartGraphics() {
  if (QCoreApplication::instance()) {
    SetEventPump(&runToolkitEvents);
    return;
  }
  // Without a display the headless platform draws just as well.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "kuv";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends: fonts and pictures made from it may be
  // used up to then.
  new QGuiApplication(argc, argv);
  SetEventPump(&runToolkitEvents);
}

bool GraphicsStarted() { return QCoreApplication::instance() != nullptr; }

} // namespace kuv

#ifdef KUV_ADDRESS_SANITIZER
// The font configuration library keeps a few caches for the life of the
// process that the leak checker cannot see from our side; so does the D-Bus
// library that the toolkit uses on a real display.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
