// Registration of the drawing library's classes with the class registry.
#include "drawing/register_classes.h"

#include "drawing/bitmap_devices.h"
#include "drawing/canvas_device.h"
#include "drawing/device.h"
#include "drawing/page.h"

namespace kuv {

void RegisterDrawingClasses() {
  RegisterPageClasses();
  RegisterDeviceClasses();
  RegisterCanvasDeviceClasses();
  RegisterBitmapDeviceClasses();
}

} // namespace kuv
