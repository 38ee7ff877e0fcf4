// The options element: the program's settings, mirrored in section "Options" of the main ini file.
#pragma once

#include "model/elements.h"
#include "symbology/text_code_page.h"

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
// creates it by name). The switches that other
// subsystems read (raster display, the dBase and shapefile layers, the
// symbols folder, the palette, the default code page) are kept here as plain
// values; No_BDE turns on whatever is written to it.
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
  std::string FProjectDirectory, FPaletteFile, FProjectFile;
  bool FDontViewProjectIntroDialog = false, FAutoOpenLastProject = false, FEditorOn = false,
       FNewEditor = false, FNewVersion = false, FAutoSave = false;
  int32_t FAutoSaveInterval = 0;
  bool FRASTER = false, FLOG = false;
  TCodePage FCodePage = TCodePage::cpIBM;
  std::string FHelpScript;
  bool FBDETransLiterate = false, FNo_BDE = false, FSHP_AsDired = false;
  std::string FProfil;

  const std::string& GetProjectDirectory() const { return FProjectDirectory; }
  // Stores the value resolved against the root folder (ExpandProgramPath).
  void SetProjectDirectory(const std::string& value);
  bool GetNo_BDE() const { return FNo_BDE; }
  void SetNo_BDE(bool) { FNo_BDE = true; }
};

} // namespace kuv
