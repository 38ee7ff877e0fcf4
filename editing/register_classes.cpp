// Registration of the map window and editing classes.
#include "editing/register_classes.h"

#include "editing/area_editors.h"
#include "editing/dired_dialogs.h"
#include "editing/dired_point_dialog.h"
#include "editing/editor_window.h"
#include "editing/element_killers.h"
#include "editing/frame_tools.h"
#include "editing/graphic_form.h"
#include "editing/graphic_frame.h"
#include "editing/graphic_selectors.h"
#include "editing/layer_line_editor.h"
#include "editing/line_border_zip.h"
#include "editing/line_dialogs.h"
#include "editing/measure_tools.h"
#include "editing/monitors.h"
#include "editing/multi_parallel.h"
#include "editing/node_editor.h"
#include "editing/page_forms.h"
#include "editing/pick_up.h"
#include "editing/point_dialogs.h"
#include "editing/point_editor.h"
#include "editing/polyline_divider.h"
#include "editing/polyline_editor.h"
#include "editing/projection_info.h"
#include "editing/projections_frame.h"
#include "editing/simple_editors.h"
#include "editing/snapping.h"
#include "editing/task_form.h"
#include "editing/view_tools.h"
#include "network/register_classes.h"

namespace kuv {

// Makes the editing classes known to the class registry by calling the registration function of
// each unit in turn. The network library's classes go first, then the editing units in a fixed
// sequence. There is no guard here against a second call: repeated calls rely on the called
// functions, such as those for snapping and the simple editors, which return early once their
// static flag is set. A new editing unit needs its own call in this list.
void RegisterEditingClasses() {
  // Included here so that a caller setting up editing need not register the network classes
  // separately.
  RegisterNetworkClasses();
  RegisterFrameToolClasses();
  RegisterEditorWindowClasses();
  RegisterGraphicFormClasses();
  // Stands ahead of the projections frame below, whose Projections property takes a
  // TProjectionInfoModel.
  RegisterProjectionInfoClasses();
  RegisterSnappingClasses();
  RegisterLineDialogClasses();
  RegisterDiredDialogClasses();
  RegisterPolylineEditorClasses();
  RegisterPickUpClasses();
  RegisterGraphicSelectorClasses();
  RegisterElementKillerClasses();
  RegisterPolylineDividerClasses();
  RegisterLayerLineEditorClasses();
  RegisterAreaEditorClasses();
  RegisterMultiParallelClasses();
  RegisterNodeEditorClasses();
  RegisterLineBorderZipClasses();
  RegisterGraphicFrameClasses();
  RegisterSimpleEditorClasses();
  RegisterPageFormClasses();
  RegisterViewToolClasses();
  RegisterMeasureToolClasses();
  RegisterMonitorClasses();
  RegisterProjectionsFrameClasses();
  RegisterTaskClasses();
  RegisterPointDialogClasses();
  RegisterDiredPointDialogClasses();
  RegisterPointEditorClasses();
}

} // namespace kuv
