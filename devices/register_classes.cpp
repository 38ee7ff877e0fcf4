// Registration of the devices library's classes with the class registry.
#include "devices/register_classes.h"

#include "devices/rasters/raster_elements.h"
#include "devices/serial/gps_tools.h"
#include "devices/serial/serial_port.h"
#include "devices/serial/tablet.h"
#include "devices/serial/tablet_manager.h"
#include "devices/terrain/terrain_triangle.h"
#include "devices/terrain/tin.h"

namespace kuv {

void RegisterDevicesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRasterElementClasses();
  RegisterSerialPortClasses();
  RegisterTabletClasses();
  RegisterTabletManagerClasses();
  RegisterGpsClasses();
  RegisterTinClasses();
  RegisterTerrainTriangleClasses();
}

} // namespace kuv
