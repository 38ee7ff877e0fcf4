// Registration of the map window and editing classes.
#include "editing/register_classes.h"

#include "editing/editor_window.h"
#include "editing/frame_tools.h"
#include "editing/graphic_form.h"
#include "editing/projection_info.h"

namespace kuv {

void RegisterEditingClasses() {
  RegisterFrameToolClasses();
  RegisterEditorWindowClasses();
  RegisterGraphicFormClasses();
  RegisterProjectionInfoClasses();
}

} // namespace kuv
