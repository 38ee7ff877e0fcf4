// Registration of the forest management classes with the class registry.
#include "forest/register_classes.h"

#include "forest/area_dialogs.h"
#include "forest/balancing.h"
#include "forest/create_forest_model.h"
#include "forest/create_hrk.h"
#include "forest/export_trm_dialog.h"
#include "forest/felling_dialog.h"
#include "forest/forest_areas.h"
#include "forest/forest_line_tests.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_side_builders.h"
#include "forest/forest_units.h"
#include "forest/half_marks.h"
#include "forest/hatched_area_editor.h"
#include "forest/join_lhc_lines.h"
#include "forest/lhc_divider.h"
#include "forest/lhc_finder.h"
#include "forest/merge_marks.h"
#include "forest/model_from_layer.h"
#include "forest/model_join.h"
#include "forest/side_builders.h"
#include "forest/stand_dialog.h"
#include "forest/stand_group_links.h"
#include "forest/taxators.h"
#include "forest/typology_inventory.h"
#include "forest/unit_geometry.h"

namespace kuv {

// Calls the registrar of each forest module in turn, so that one call makes the library's classes
// known to the class registry, from which elements can then be created by class name. The function
// keeps no flag of its own: a repeated call runs every registrar again and relies on each to guard
// itself, as RegisterSideBuilderClasses and RegisterStandDialogClasses do with a static done flag.
// The registrar of a new module has to be added to this list, since nothing here discovers it.
void RegisterForestClasses() {
  RegisterForestUnitClasses();
  RegisterForestAreaClasses();
  RegisterForestModelClasses();
  RegisterTaxatorClasses();
  RegisterForestModelSelectorClasses();
  RegisterModelJoinClasses();
  RegisterModelFromLayerClasses();
  RegisterCreateForestModelClasses();
  RegisterForestSideBuilderClasses();
  RegisterSideBuilderClasses();
  RegisterStandGroupLinkClasses();
  RegisterBalancingClasses();
  RegisterForestLineTestClasses();
  RegisterCreateHRKClasses();
  RegisterJoinLHCLinesClasses();
  RegisterStandDialogClasses();
  RegisterMergeMarkClasses();
  RegisterHalfMarkClasses();
  RegisterHatchedAreaEditorClasses();
  RegisterFellingDialogClasses();
  RegisterTypologyInventoryClasses();
  RegisterUnitGeometryClasses();
  RegisterAreaDialogClasses();
  RegisterLHCFinderClasses();
  RegisterLHCDividerClasses();
  RegisterExportTRMDialogClasses();
}

} // namespace kuv
