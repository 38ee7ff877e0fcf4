// The options element: the program's settings, mirrored in section "Options" of the main ini file.
#pragma once

#include "model/elements.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// The type of the options element. Every published property that a
// descendant declares after the inherited LastIndex is an option: the main
// tool reads it from and writes it to the main ini file under its own name.
class TBaseOptions : public TOwnerEntity {
  KUV_CLASS(TBaseOptions)
};

// The program's options, created blank by the main tool on first use and
// kept as its child until the end of the run (not registered: nothing
// creates it by name). RASTER, CodePage, BDETransLiterate, No_BDE and
// SHP_AsDired read and write switches of the whole process
// (platform/process_switches.h); ServiceDirectory also sets the symbols
// folder and PaletteFile the palette. No_BDE turns on whatever is written.
class TOptions : public TBaseOptions {
  KUV_CLASS(TOptions)
public:
  std::string FStartScript, FEndScript, FImportScript;
  std::string FImportSkupinParcelScript, FImportParcelScript, FImportREVScript, FImportZAKScript,
      FImportDETScript, FImportDetLinesScript, FImportSLUScript, FImportSRFScript, FImportTEZScript,
      FExportParScript, FExportSKPScript, FExportZAKScript, FExportDETScript, FExportSLUScript,
      FExportSRFScript, FExportTEZScript;
  std::string FExportScript, FEditorScript, FEditorDataScript, FExportControlDirectory;
  std::string FServiceDirectory, FDataDirectory, FScriptDirectory, FTemplateDirectory;
  std::string FProjectDirectory, FProjectFile;
  bool FDontViewProjectIntroDialog = false, FAutoOpenLastProject = false, FEditorOn = false,
       FNewEditor = false, FNewVersion = false, FAutoSave = false;
  int32_t FAutoSaveInterval = 0;
  bool FLOG = false;
  std::string FHelpScript;
  std::string FProfil;

  const std::string& GetProjectDirectory() const { return FProjectDirectory; }
  // Stores the value resolved against the root folder (ExpandProgramPath).
  void SetProjectDirectory(const std::string& value);
  const std::string& GetServiceDirectory() const { return FServiceDirectory; }
  // Also makes it, without a trailing separator, the symbols folder.
  void SetServiceDirectory(const std::string& value);
  // The palette file known to the program.
  std::string GetPaletteFile() const;
  // Resolves the value against the root folder, keeps that as the palette
  // file and reads the palette from it (empty: no palette file).
  void SetPaletteFile(const std::string& value);
  bool GetRASTER() const;
  void SetRASTER(bool value);
  TCodePage GetCodePage() const;
  void SetCodePage(TCodePage value);
  bool GetBDETransLiterate() const;
  void SetBDETransLiterate(bool value);
  bool GetNo_BDE() const;
  void SetNo_BDE(bool);
  bool GetSHP_AsDired() const;
  void SetSHP_AsDired(bool value);
};

} // namespace kuv
