// Registration of the element model's classes with the class registry.
#include "model/register_classes.h"

#include "model/class_registry.h"
#include "model/elements.h"
#include "model/file_system_elements.h"
#include "model/meta_models.h"
#include "model/old_stream.h"
#include "model/property_sets.h"
#include "model/recursors.h"
#include "model/sorted_entities.h"
#include "model/store_tools.h"
#include "model/tamrel.h"
#include "model/tools.h"
#include "model/tree_comparison.h"
#include "model/typed_values.h"
#include "model/worlds.h"

namespace kuv {

// Makes the model's classes known to the registry with one call per unit. It keeps no flag of its
// own: repeating it relies on the unit functions, which, like RegisterRecursorsClasses, return
// early once done. The sorted-entities unit has two entries, one for its containers and one for
// its sort tools.
void RegisterModelClasses() {
  RegisterClassRegistryClasses();
  RegisterElementsClasses();
  RegisterTamrelClasses();
  RegisterWorldsClasses();
  RegisterToolsClasses();
  RegisterRecursorsClasses();
  RegisterTypedValueClasses();
  RegisterPropertySetsClasses();
  RegisterMetaModelsClasses();
  RegisterSortClasses();
  RegisterSortToolClasses();
  RegisterStoreToolsClasses();
  RegisterOldStreamClasses();
  RegisterFileSystemClasses();
  RegisterTreeComparisonClasses();
}

} // namespace kuv
