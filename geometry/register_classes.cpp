// Registration of the geometry library's classes with the class registry.
#include "geometry/register_classes.h"

#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_end_tree.h"
#include "geometry/line_extractor.h"
#include "geometry/line_joining.h"
#include "geometry/notes.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "geometry/transformations.h"

namespace kuv {

// Registers the library's classes by calling each unit's own function in turn, coordinates first,
// and keeps no flag itself, so a repeated call runs them all again and relies on each to cope, as
// RegisterCoordinateClasses does with its static flag; a new unit needs its call added here.
void RegisterGeometryClasses() {
  RegisterCoordinateClasses();
  RegisterGeometryElementClasses();
  RegisterFeatureClasses();
  RegisterNoteClasses();
  RegisterTransformationClasses();
  RegisterQuadTreeClasses();
  RegisterLineEndTreeClasses();
  RegisterTopologyNodeClasses();
  RegisterTopologyToolClasses();
  RegisterLineJoiningClasses();
  RegisterAreasFromLinesClasses();
  RegisterLineExtractorClasses();
}

} // namespace kuv
