// Registration of the map window and editing classes.
#include "editing/register_classes.h"

#include "editing/editor_window.h"
#include "editing/frame_tools.h"
#include "editing/graphic_form.h"
#include "editing/line_dialogs.h"
#include "editing/measure_tools.h"
#include "editing/monitors.h"
#include "editing/polyline_editor.h"
#include "editing/projection_info.h"
#include "editing/projections_frame.h"
#include "editing/snapping.h"
#include "editing/task_form.h"
#include "editing/view_tools.h"

namespace kuv {

void RegisterEditingClasses() {
  RegisterFrameToolClasses();
  RegisterEditorWindowClasses();
  RegisterGraphicFormClasses();
  RegisterProjectionInfoClasses();
  RegisterSnappingClasses();
  RegisterLineDialogClasses();
  RegisterPolylineEditorClasses();
  RegisterViewToolClasses();
  RegisterMeasureToolClasses();
  RegisterMonitorClasses();
  RegisterProjectionsFrameClasses();
  RegisterTaskClasses();
}

} // namespace kuv
