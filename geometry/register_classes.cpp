// Registration of the geometry library's classes with the class registry.
#include "geometry/register_classes.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/notes.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"

namespace kuv {

void RegisterGeometryClasses() {
  RegisterCoordinateClasses();
  RegisterGeometryElementClasses();
  RegisterFeatureClasses();
  RegisterNoteClasses();
  RegisterQuadTreeClasses();
}

} // namespace kuv
