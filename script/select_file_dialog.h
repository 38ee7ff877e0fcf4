// The file selection tool: asks the user for files, or the main tool's host hook.
#pragma once

#include "model/tools.h"

#include <string>

namespace kuv {

class TStringListElement;

// Asks for one or more files and leaves the choice in FileName, Files and
// Result. When the world's main tool has its published event
// On_SelectFile_Event set, DoIt asks that hook instead (Files and
// MultiSelect are then not used); otherwise, or without a world or main
// tool, it shows the open-file dialog of the user-interface service. The
// tool owns Files, a child made on first read, and frees it with itself;
// a Files list removed from the tool is forgotten and made anew.
class TSelectFileDialog : public TTool {
  KUV_CLASS(TSelectFileDialog)
public:
  // The chosen files: the child "FILES", created on first read.
  TStringListElement* GetFiles();

  void DoIt() override;

  std::string FFilter;
  std::string FInitialDir;
  std::string FFileName;
  std::string FCaption;
  bool FResult = false;
  bool FMultiSelect = false;

protected:
  void ForgetChild(TElement* child) override;

private:
  TElementRef<TStringListElement> FFiles;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterSelectFileDialogClasses();

} // namespace kuv
