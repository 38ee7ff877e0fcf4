// The main form as the main tool's window: the hook the program sets when it has a display.
#pragma once

namespace kuv {

class TMainTool;
class TMainWindowLink;

// Makes the main form for the main tool and shows it; its timer becomes the
// autosave timer and its caption, project actions and save dialog those of
// the project operations. The link owns the form.
TMainWindowLink* MakeMainFormWindow(TMainTool& tool);

} // namespace kuv
