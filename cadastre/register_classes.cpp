// Registration of the cadastre classes with the class registry.
#include "cadastre/register_classes.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/copy_lines.h"
#include "cadastre/dgn_parcels.h"
#include "cadastre/dkm_import.h"
#include "cadastre/forest_parcel_connection.h"
#include "cadastre/forest_parcel_side.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_dialogs.h"
#include "cadastre/parcel_group_checks.h"
#include "cadastre/parcel_groups.h"
#include "cadastre/parcel_list.h"
#include "cadastre/parcel_model.h"
#include "cadastre/parcel_model_builder.h"
#include "cadastre/parcel_model_join.h"
#include "cadastre/parcel_part_props.h"
#include "cadastre/parcel_tools.h"
#include "cadastre/table_sync.h"

namespace kuv {

// Registers the cadastre classes by running the registration routine of each unit in turn, and
// installs the forest parcel side last. There is no guard here: a second call walks the whole list
// again, so the idempotence promised in the header rests on the single routines, as
// RegisterTableSyncClasses shows with its static flag. A new unit with element classes needs its
// own call in this list to be registered along with the others.
void RegisterCadastreClasses() {
  RegisterOwnerClasses();
  RegisterCadastreElementClasses();
  RegisterParcelModelClasses();
  RegisterParcelPartPropsClasses();
  RegisterParcelModelBuilderClasses();
  RegisterDgnParcelClasses();
  RegisterDkmImportClasses();
  RegisterIsknBuilderClasses();
  RegisterCopyLinesClasses();
  RegisterParcelListClasses();
  RegisterTableSyncClasses();
  RegisterParcelToolsClasses();
  RegisterParcelGroupClasses();
  RegisterParcelDialogClasses();
  RegisterParcelGroupCheckClasses();
  RegisterForestParcelConnectionClasses();
  RegisterParcelModelJoinClasses();
  InstallForestParcelSide();
}

} // namespace kuv
