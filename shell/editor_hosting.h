// The graphic editor hosted in the main window: built from the editor model, docked, closed.
#pragma once

#include <string>

namespace kuv {

class TMainTool;
class TNelpaMessage;
class TTool;
class TToolModel;

// The system register's element "EDITOR" when it is a tool model, else nil.
TToolModel* EditorModel();
// "KUV64EDITOR.NEL" in the root folder.
std::string EditorModelFileName();
// Reads the editor model file, when it exists, into the system register.
void LoadEditorModelFile();
// Writes the editor model, when there is one, to the editor model file.
void SaveEditorModelFile();
// The main tool's sub-tool "EDITOR", or nil.
TTool* FindEditor(TMainTool* tool);
// Runs the option EditorDataScript when the editor exists.
void SetEditorData(TMainTool* tool);

// Message 117: closes the editor when it exists, else builds it from the
// editor model (the file, else the option EditorScript), docks its window
// "GW" into the main window with the main menu and the main window's keys,
// drops and size-moves, floats its task bars (the tool groups of its
// properties Tasks and TaskTools), shows it and runs its start scripts. Closing gives
// the main window its own handling and layout back. A model that yields no
// editor shows "Chyba skriptu pro vytvoření Editoru!" and changes nothing.
void On_tm_Editor(TMainTool* tool, TNelpaMessage*& message, bool& handled);

} // namespace kuv
