// Registration of the symbology library's classes with the class registry.
#include "symbology/register_classes.h"

#include "symbology/color_palette.h"
#include "symbology/geometry_interprets.h"
#include "symbology/node_interprets.h"

namespace kuv {

void RegisterSymbologyClasses() {
  RegisterColorPaletteClasses();
  RegisterGeometryInterpretClasses();
  RegisterNodeInterpretClasses();
}

} // namespace kuv
