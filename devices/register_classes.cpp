// Registration of the devices library's classes with the class registry.
#include "devices/register_classes.h"

#include "devices/rasters/raster_device.h"
#include "devices/rasters/raster_dialog.h"
#include "devices/rasters/raster_elements.h"
#include "devices/rasters/raster_manipulator.h"
#include "devices/rasters/raster_server.h"
#include "devices/rasters/raster_transformer.h"
#include "devices/serial/gps_tools.h"
#include "devices/serial/serial_port.h"
#include "devices/serial/tablet.h"
#include "devices/serial/tablet_manager.h"
#include "devices/terrain/terrain_triangle.h"
#include "devices/terrain/tin.h"
#include "devices/web/map_tiles.h"
#include "devices/web/wms_layer.h"

namespace kuv {

void RegisterDevicesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRasterElementClasses();
  RegisterRasterDeviceClasses();
  RegisterRasterTransformerClasses();
  RegisterRasterDialogClasses();
  RegisterRasterManipulatorClasses();
  // Rasters open their files, and the raster renderer draws them, through the file raster server.
  SetRasterServerFactory(FileRasterServerFactory());
  SetRasterEngine(FileRasterEngine());
  RegisterMapTilesClasses();
  RegisterWMSLayerClasses();
  RegisterSerialPortClasses();
  RegisterTabletClasses();
  RegisterTabletManagerClasses();
  RegisterGpsClasses();
  RegisterTinClasses();
  RegisterTerrainTriangleClasses();
}

} // namespace kuv
