// Registration of the drawing library's classes with the class registry.
#include "drawing/register_classes.h"

#include "drawing/bitmap_devices.h"
#include "drawing/canvas_device.h"
#include "drawing/desktop.h"
#include "drawing/device.h"
#include "drawing/export_to_picture.h"
#include "drawing/interface_tool.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/print_job.h"
#include "drawing/text_block.h"
#include "drawing/text_devices.h"
#include "drawing/tile_template.h"
#include "drawing/timer_elements.h"
#include "drawing/universal_interpret.h"
#include "drawing/view_window.h"

namespace kuv {

// Nothing here discovers classes: a new unit with classes of its own needs its registration
// function called from this list. The body has no guard against a second run, so a repeated call
// relies on each called function tolerating one. That happens in practice, as the tile device
// tests call this in the set-up of every test.
void RegisterDrawingClasses() {
  RegisterPageClasses();
  RegisterDeviceClasses();
  RegisterCanvasDeviceClasses();
  RegisterBitmapDeviceClasses();
  RegisterInterpretClasses();
  RegisterInterpretScriptClasses();
  RegisterTimerElementsClasses();
  RegisterUniversalInterpretClasses();
  RegisterInterfaceToolClasses();
  RegisterExportToPictureClasses();
  RegisterDesktopClasses();
  RegisterTextBlockClasses();
  RegisterTextDeviceClasses();
  RegisterTileTemplateClasses();
  RegisterPrintJobClasses();
  RegisterViewWindowClasses();
}

} // namespace kuv
