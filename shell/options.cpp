// The options element: the program's settings, mirrored in section "Options" of the main ini file.
#include "shell/options.h"

#include "geometry/coordinate_systems.h"
#include "model/string_utils.h"
#include "platform/process_switches.h"

namespace kuv {

// Publishes the program's settings as named properties, which is how the main tool moves them to
// and from the ini file. Most are plain fields of TOptions. The others go through accessors
// because setting them reaches further: paths are resolved, the symbols folder or the palette is
// changed, or a switch of the whole process is set. Those switches have no copy here, so reading
// an option shows the process's current state.
KUV_IMPLEMENT_CLASS(TBaseOptions, TOwnerEntity, "T_maintl") {}

void TOptions::SetProjectDirectory(const std::string& value) {
  FProjectDirectory = ExpandProgramPath(value);
}

void TOptions::SetServiceDirectory(const std::string& value) {
  // The option keeps the value as given, separator included; only the copy for the symbols folder
  // is trimmed.
  FServiceDirectory = value;
  // All trailing separators of either kind go, not just one: "Symbols\/" becomes "Symbols". The
  // check for empty keeps back() from being called on an empty string.
  std::string folder = value;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  SetSymbolsFolder(folder);
}

// The palette lives in the symbology library; without it the options keep
// no palette file.
std::string TOptions::GetPaletteFile() const {
  const TWorldPalette* palette = InstalledWorldPalette();
  return palette ? palette->PaletteFileName() : std::string();
}

void TOptions::SetPaletteFile(const std::string& value) {
  TWorldPalette* palette = InstalledWorldPalette();
  // Without an installed palette the value is dropped, and GetPaletteFile goes on answering empty.
  if (!palette) return;
  // Handled before the path is expanded, so an empty value stays empty and no file is read for it.
  if (value.empty()) {
    palette->SetPaletteFile("", false);
    return;
  }
  palette->SetPaletteFile(ExpandProgramPath(value), true);
}

// The value lives in the process switch, so a change made elsewhere shows here at once, and
// setting it affects everything that reads the switch.
bool TOptions::GetRASTER() const { return RasterSwitch(); }
void TOptions::SetRASTER(bool value) { SetRasterSwitch(value); }
TCodePage TOptions::GetCodePage() const {
  uint8_t index = DefaultCodePageIndex();
  // Only 0 to 3 are turned into a code page. A larger index, say 7, reads as cpIBM, while the
  // stored index itself is left alone.
  return index <= 3 ? static_cast<TCodePage>(index) : TCodePage::cpIBM;
}
void TOptions::SetCodePage(TCodePage value) {
  SetDefaultCodePageIndex(static_cast<uint8_t>(value));
}
bool TOptions::GetBDETransLiterate() const { return BDETransLiterateSwitch(); }
void TOptions::SetBDETransLiterate(bool value) { SetBDETransLiterateSwitch(value); }
bool TOptions::GetNo_BDE() const { return NoBDESwitch(); }
void TOptions::SetNo_BDE(bool) { SetNoBDESwitch(true); }
bool TOptions::GetSHP_AsDired() const { return SHPAsDiredSwitch(); }
void TOptions::SetSHP_AsDired(bool value) { SetSHPAsDiredSwitch(value); }

KUV_IMPLEMENT_CLASS(TOptions, TBaseOptions, "T_Main") {
  using T = TOptions;
  // The quoted names are also the keys in the ini file, so renaming one cuts it off from values
  // already saved under the old name.
  b.FieldString<&T::FStartScript>("StartScript");
  b.FieldString<&T::FEndScript>("EndScript");
  b.FieldString<&T::FImportScript>("ImportScript");
  b.FieldString<&T::FImportSkupinParcelScript>("ImportSkupinParcelScript");
  b.FieldString<&T::FImportParcelScript>("ImportParcelScript");
  b.FieldString<&T::FImportREVScript>("ImportREVScript");
  b.FieldString<&T::FImportZAKScript>("ImportZAKScript");
  b.FieldString<&T::FImportDETScript>("ImportDETScript");
  b.FieldString<&T::FImportDetLinesScript>("ImportDetLinesScript");
  b.FieldString<&T::FImportSLUScript>("ImportSLUScript");
  b.FieldString<&T::FImportSRFScript>("ImportSRFScript");
  b.FieldString<&T::FImportTEZScript>("ImportTEZScript");
  b.FieldString<&T::FExportParScript>("ExportParScript");
  b.FieldString<&T::FExportSKPScript>("ExportSKPScript");
  b.FieldString<&T::FExportZAKScript>("ExportZAKScript");
  b.FieldString<&T::FExportDETScript>("ExportDETScript");
  b.FieldString<&T::FExportSLUScript>("ExportSLUScript");
  b.FieldString<&T::FExportSRFScript>("ExportSRFScript");
  b.FieldString<&T::FExportTEZScript>("ExportTEZScript");
  b.FieldString<&T::FExportScript>("ExportScript");
  b.FieldString<&T::FEditorScript>("EditorScript");
  b.FieldString<&T::FEditorDataScript>("EditorDataScript");
  b.FieldString<&T::FExportControlDirectory>("ExportControlDirectory");
  // Published through its setter, not as a field, so that loading the options also sets the
  // symbols folder.
  b.String<&T::GetServiceDirectory, &T::SetServiceDirectory>("ServiceDirectory");
  b.FieldString<&T::FDataDirectory>("DataDirectory");
  b.FieldString<&T::FScriptDirectory>("ScriptDirectory");
  b.FieldString<&T::FTemplateDirectory>("TemplateDirectory");
  // A relative folder reads back in its resolved form, so that is also what gets saved.
  b.String<&T::GetProjectDirectory, &T::SetProjectDirectory>("ProjectDirectory");
  // Loading this option reads the palette at once, so the palette has to be installed before the
  // options are loaded.
  b.String<&T::GetPaletteFile, &T::SetPaletteFile>("PaletteFile");
  b.FieldString<&T::FProjectFile>("ProjectFile");
  b.FieldBoolean<&T::FDontViewProjectIntroDialog>("DontViewProjectIntroDialog");
  b.FieldBoolean<&T::FAutoOpenLastProject>("AutoOpenLastProject");
  b.FieldBoolean<&T::FEditorOn>("EditorOn");
  b.FieldBoolean<&T::FNewEditor>("NewEditor");
  b.FieldBoolean<&T::FNewVersion>("NewVersion");
  b.FieldBoolean<&T::FAutoSave>("AutoSave");
  // Stored as given, with no range check at this point.
  b.FieldInteger<&T::FAutoSaveInterval>("AutoSaveInterval");
  b.Boolean<&T::GetRASTER, &T::SetRASTER>("RASTER");
  b.FieldBoolean<&T::FLOG>("LOG");
  // Reading goes through the getter, so an index above 3 is published as cpIBM.
  b.Enumeration<&T::GetCodePage, &T::SetCodePage>("CodePage", &CodePageNames());
  b.FieldString<&T::FHelpScript>("HelpScript");
  b.Boolean<&T::GetBDETransLiterate, &T::SetBDETransLiterate>("BDETransLiterate");
  b.Boolean<&T::GetNo_BDE, &T::SetNo_BDE>("No_BDE");
  b.Boolean<&T::GetSHP_AsDired, &T::SetSHP_AsDired>("SHP_AsDired");
  b.FieldString<&T::FProfil>("Profil");
}

} // namespace kuv
