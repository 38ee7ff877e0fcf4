// Registration of the line-network library's classes with the class registry.
#include "processing/network/register_classes.h"

#include "processing/network/break_line_connections.h"
#include "processing/network/pseudo_node_joining.h"
#include "processing/network/singularities.h"
#include "processing/network/spatial_analysis.h"

namespace kuv {

void RegisterNetworkClasses() {
  RegisterSpatialAnalysisClasses();
  RegisterBreakLineConnectionClasses();
  RegisterSingularityClasses();
  RegisterPseudoNodeJoiningClasses();
}

} // namespace kuv
