// Registration of the forest management classes with the class registry.
#include "forest/register_classes.h"

#include "forest/forest_areas.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"

namespace kuv {

void RegisterForestClasses() {
  RegisterForestUnitClasses();
  RegisterForestAreaClasses();
  RegisterForestModelClasses();
  RegisterForestModelSelectorClasses();
}

} // namespace kuv
