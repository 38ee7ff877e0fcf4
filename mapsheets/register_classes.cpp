// Registration of the map-sheet library's classes with the class registry.
#include "mapsheets/register_classes.h"

#include "mapsheets/annotations/annotation_dialog.h"
#include "mapsheets/annotations/annotation_editor.h"
#include "mapsheets/annotations/annotation_export.h"
#include "mapsheets/annotations/annotation_tools.h"
#include "mapsheets/annotations/annotations_from_texts.h"
#include "mapsheets/annotations/dired_tools.h"
#include "mapsheets/annotations/polyline_device.h"
#include "mapsheets/annotations/simple_text.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/annotations/text_rectangles.h"
#include "mapsheets/production/map_sheet_filler.h"
#include "mapsheets/production/template_generator.h"
#include "mapsheets/production/text_dialogs.h"
#include "mapsheets/sheets/cadastre_sheets.h"
#include "mapsheets/sheets/map_spaces_frame.h"
#include "mapsheets/sheets/national_sheets.h"
#include "mapsheets/sheets/sheet_guide.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "mapsheets/thematic/map_manager_frame.h"
#include "mapsheets/thematic/thematic_layer_list.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "mapsheets/thematic/thematic_maps_editor.h"

namespace kuv {

// Runs the registration functions of the library's class groups one after another, so that one
// call makes their classes known to the registry. It has to run before anything creates these
// elements by class name, such as the reading of a template, where a name that creates nothing is
// skipped. A new group of classes needs its own call here.
void RegisterMapsheetsClasses() {
  RegisterTextAnnotationClasses();
  RegisterPolyLineDeviceClasses();
  RegisterAnnotationToolClasses();
  RegisterAnnotationsFromTextsClasses();
  RegisterAnnotationExportClasses();
  RegisterDiredToolClasses();
  RegisterAnnotationDialogClasses();
  RegisterAnnotationEditorClasses();
  RegisterSimpleTextClasses();
  RegisterSmoSheetClasses();
  // The template, text dialog and cadastre functions each keep a static flag and return at once
  // when called again, so for them a repeated call registers nothing twice.
  RegisterTemplateGeneratorClasses();
  RegisterTextDialogClasses();
  RegisterMapSheetFillerClasses();
  RegisterCadastreSheetClasses();
  RegisterNationalSheetClasses();
  RegisterMapSpacesFrameClasses();
  RegisterSheetGuideClasses();
  RegisterTextRectangleClasses();
  RegisterThematicMapClasses();
  RegisterThematicMapsEditorClasses();
  RegisterMapManagerFrameClasses();
  RegisterThematicLayerListClasses();
}

} // namespace kuv
