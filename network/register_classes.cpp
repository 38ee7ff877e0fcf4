// Registration of the line-network library's classes with the class registry.
#include "network/register_classes.h"

#include "network/break_line_connections.h"
#include "network/geometry_operations.h"
#include "network/pseudo_node_joining.h"
#include "network/singularities.h"
#include "network/spatial_analysis.h"

namespace kuv {

void RegisterNetworkClasses() {
  RegisterSpatialAnalysisClasses();
  RegisterBreakLineConnectionClasses();
  RegisterSingularityClasses();
  RegisterPseudoNodeJoiningClasses();
  RegisterGeometryOperationClasses();
}

} // namespace kuv
