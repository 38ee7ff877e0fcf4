// Registration of every class of every library with the class registry.
#include "app/all_classes.h"

#include "cadastre/register_classes.h"
#include "devices/register_classes.h"
#include "drawing/register_classes.h"
#include "editing/line_dialogs.h"
#include "editing/polyline_editor.h"
#include "editing/projection_info.h"
#include "editing/snapping.h"
#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/register_classes.h"
#include "library/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/register_classes.h"
#include "script/register_classes.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

namespace kuv {

void RegisterAllClasses() {
  RegisterModelClasses();
  RegisterScriptClasses();
  RegisterGeometryClasses();
  RegisterDrawingClasses();
  RegisterShellClasses();
  RegisterProjectionInfoClasses();
  RegisterSnappingClasses();
  RegisterLineDialogClasses();
  RegisterPolylineEditorClasses();
  RegisterSymbologyClasses();
  RegisterExchangeClasses();
  RegisterForestClasses();
  RegisterCadastreClasses();
  RegisterMapsheetsClasses();
  RegisterDevicesClasses();
  RegisterScriptLibraryClasses();
}

} // namespace kuv
