// The options element: the program's settings, mirrored in section "Options" of the main ini file.
#include "shell/options.h"

#include "model/string_utils.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TBaseOptions, TOwnerEntity, "T_maintl") {}

void TOptions::SetProjectDirectory(const std::string& value) {
  FProjectDirectory = ExpandProgramPath(value);
}

KUV_IMPLEMENT_CLASS(TOptions, TBaseOptions, "T_Main") {
  using T = TOptions;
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
  b.FieldString<&T::FServiceDirectory>("ServiceDirectory");
  b.FieldString<&T::FDataDirectory>("DataDirectory");
  b.FieldString<&T::FScriptDirectory>("ScriptDirectory");
  b.FieldString<&T::FTemplateDirectory>("TemplateDirectory");
  b.String<&T::GetProjectDirectory, &T::SetProjectDirectory>("ProjectDirectory");
  b.FieldString<&T::FPaletteFile>("PaletteFile");
  b.FieldString<&T::FProjectFile>("ProjectFile");
  b.FieldBoolean<&T::FDontViewProjectIntroDialog>("DontViewProjectIntroDialog");
  b.FieldBoolean<&T::FAutoOpenLastProject>("AutoOpenLastProject");
  b.FieldBoolean<&T::FEditorOn>("EditorOn");
  b.FieldBoolean<&T::FNewEditor>("NewEditor");
  b.FieldBoolean<&T::FNewVersion>("NewVersion");
  b.FieldBoolean<&T::FAutoSave>("AutoSave");
  b.FieldInteger<&T::FAutoSaveInterval>("AutoSaveInterval");
  b.FieldBoolean<&T::FRASTER>("RASTER");
  b.FieldBoolean<&T::FLOG>("LOG");
  b.FieldEnumeration<&T::FCodePage>("CodePage", &CodePageNames());
  b.FieldString<&T::FHelpScript>("HelpScript");
  b.FieldBoolean<&T::FBDETransLiterate>("BDETransLiterate");
  b.Boolean<&T::GetNo_BDE, &T::SetNo_BDE>("No_BDE");
  b.FieldBoolean<&T::FSHP_AsDired>("SHP_AsDired");
  b.FieldString<&T::FProfil>("Profil");
}

} // namespace kuv
