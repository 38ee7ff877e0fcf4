// Registration of the cadastre classes with the class registry.
#include "cadastre/register_classes.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/dgn_parcels.h"
#include "cadastre/dkm_import.h"
#include "cadastre/parcel_model.h"

namespace kuv {

void RegisterCadastreClasses() {
  RegisterCadastreElementClasses();
  RegisterParcelModelClasses();
  RegisterDgnParcelClasses();
  RegisterDkmImportClasses();
}

} // namespace kuv
