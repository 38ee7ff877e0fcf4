// Registration of the processing library's classes with the class registry.
#include "processing/register_classes.h"

#include "network/register_classes.h"
#include "processing/areas/area_reconstruction.h"
#include "processing/areas/duplicate_cleanup.h"
#include "processing/areas/hatch_repair.h"
#include "processing/areas/island_areas.h"
#include "processing/areas/line_cleanup.h"
#include "processing/areas/overlay_areas.h"
#include "processing/areas/spatial_selection.h"
#include "processing/areas/vs1_layer.h"
#include "processing/checks/approach_check.h"
#include "processing/checks/area_boundary_checks.h"
#include "processing/checks/area_presence_checks.h"
#include "processing/checks/check_framework.h"
#include "processing/checks/code_page_checks.h"
#include "processing/checks/error_interpret.h"
#include "processing/checks/error_solvers.h"
#include "processing/checks/geometric_checks.h"
#include "processing/checks/geometric_checks_near.h"
#include "processing/checks/geometry_list_form.h"
#include "processing/checks/node_angle_check.h"
#include "processing/checks/overlay_check.h"
#include "processing/checks/paired_sign_check.h"
#include "processing/checks/record_checks.h"
#include "processing/checks/short_line_solver.h"
#include "processing/lines/attribute_transfer.h"
#include "processing/lines/generalize_lines.h"
#include "processing/lines/gravity_sync.h"
#include "processing/lines/line_selections.h"
#include "processing/lines/line_symbols.h"
#include "processing/lines/line_transfer.h"

namespace kuv {

// Makes the classes of the line network and of the processing library known to the class registry
// by calling each group's own registration function. It keeps no flag itself: repeated calls rely
// on the called functions to ignore them, as RegisterSpatialAnalysisClasses does with a static
// flag. Repeats do happen, since the fixture of the approach check calls this before each of its
// tests. A new group needs both its header and its call here, or this entry point leaves its
// classes out.
void RegisterProcessingClasses() {
  // Stands for four registration functions of the network library, TSpatialAnalysisTool's among
  // them.
  RegisterNetworkClasses();
  // From here on there is one call for each processing header included above, but in a different
  // order, so compare the two lists by name when adding or removing a group.
  RegisterCheckFrameworkClasses();
  RegisterErrorInterpretClasses();
  RegisterGeometricCheckClasses();
  RegisterGeometricNearCheckClasses();
  RegisterApproachCheckClasses();
  RegisterOverlayCheckClasses();
  RegisterNodeAngleCheckClasses();
  RegisterGravitySyncClasses();
  RegisterAreaBoundaryCheckClasses();
  RegisterRecordCheckClasses();
  RegisterCodePageCheckClasses();
  RegisterSpatialSelectionClasses();
  RegisterAttributeTransferClasses();
  RegisterLineSelectionClasses();
  RegisterGeneralizeLinesClasses();
  RegisterLineSymbolClasses();
  RegisterLineTransferClasses();
  RegisterIslandAreaClasses();
  RegisterGeometryListFormClasses();
  RegisterErrorSolverClasses();
  RegisterShortLineSolverClasses();
  RegisterAreaPresenceCheckClasses();
  RegisterLineCleanupClasses();
  RegisterDuplicateCleanupClasses();
  RegisterAreaReconstructionClasses();
  RegisterOverlayAreaClasses();
  RegisterPairedSignCheckClasses();
  RegisterHatchRepairClasses();
  RegisterVS1LayerClasses();
}

} // namespace kuv
