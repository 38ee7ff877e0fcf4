// Registration of every class of every library with the class registry.
#include "app/all_classes.h"

#include "cadastre/register_classes.h"
#include "devices/register_classes.h"
#include "drawing/register_classes.h"
#include "editing/register_classes.h"
#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/register_classes.h"
#include "library/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/register_classes.h"
#include "processing/register_classes.h"
#include "script/register_classes.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

namespace kuv {

// Fills the class registry by calling one registration function for each of the fourteen libraries
// included above, with the element model first and the script library last. It keeps no state or
// guard of its own, so calling it again is harmless only as long as each called function tolerates
// being repeated. A new library needs both its include and its call here.
void RegisterAllClasses() {
  RegisterModelClasses();
  RegisterScriptClasses();
  RegisterGeometryClasses();
  RegisterDrawingClasses();
  RegisterShellClasses();
  RegisterSymbologyClasses();
  RegisterEditingClasses();
  RegisterExchangeClasses();
  RegisterForestClasses();
  RegisterCadastreClasses();
  RegisterProcessingClasses();
  RegisterMapsheetsClasses();
  RegisterDevicesClasses();
  RegisterScriptLibraryClasses();
}

} // namespace kuv
