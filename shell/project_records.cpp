// Project elements and the version element.
#include "shell/project_records.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace kuv {

namespace {

// A path whose status cannot be read counts as no folder, the same as a path that leads to a
// regular file.
bool isFolder(const std::string& path) {
  TFileStatus status;
  return GetFileStatus(ResolvePath(path), status) && status.IsFolder;
}

} // namespace

KUV_IMPLEMENT_CLASS(TNelpaProject, TOwnerEntity, "Shell") {
  using T = TNelpaProject;
  b.String<&T::GetAuthor, &T::SetAuthor>("Author");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TNELPALHCProject, TNelpaProject, "Shell") {
  using T = TNELPALHCProject;
  b.Integer<&T::GetYear, &T::SetYear>("Year");
  b.String<&T::GetExternalParcelDirectory, &T::SetExternalParcelDirectory>(
      "ExternalParcelDirectory");
  b.String<&T::GetExternalDataDirectory, &T::SetExternalDataDirectory>("ExternalDataDirectory");
  b.String<&T::GetExportParcelDirectory, &T::SetExportParcelDirectory>("ExportParcelDirectory");
  b.String<&T::GetExportDataDirectory, &T::SetExportDataDirectory>("ExportDataDirectory");
  // Computed from the disk on every read, so it has no setter and is not stored.
  b.Boolean<&T::GetExternalDataExists, nullptr>("ExternalDataExists").Stored(false);
  b.String<&T::GetDataDirectory, &T::SetDataDirectory>("DataDirectory");
  b.String<&T::GetSymbolsDirectory, &T::SetSymbolsDirectory>("SymbolsDirectory");
  b.String<&T::GetDataFileName, nullptr>("DataFileName").Stored(false);
  b.Boolean<&T::GetDataFileExists, nullptr>("DataFileExists").Stored(false);
  // Not stored, unlike LastChangesExported: SetModified clears the export flag, so writing
  // Modified after that flag would lose it.
  b.Boolean<&T::GetModified, &T::SetModified>("Modified").Stored(false);
  b.Boolean<&T::GetLastChangesExported, &T::SetLastChangesExported>("LastChangesExported");
}

bool TNELPALHCProject::GetExternalDataExists() const {
  return isFolder(IncludePathDelimiter(FExternalDataDirectory) + "DET.BLK");
}

std::string TNELPALHCProject::GetDataFileName() const {
  // With data directory "Data" and name "Les", the text handed to ExpandProgramPath is
  // "Data\Les.nel". Renaming the project therefore changes which file it looks for.
  return ExpandProgramPath(IncludePathDelimiter(FDataDirectory) + GetName() + ".nel");
}

bool TNELPALHCProject::GetDataFileExists() const {
  TFileStatus status;
  return GetFileStatus(ResolvePath(GetDataFileName()), status) && status.IsRegular;
}

void TNELPALHCProject::SetModified(bool value) {
  // SetModified(false) clears the export flag too. A caller that needs both values must call
  // SetModified first and SetLastChangesExported(true) after it.
  FModified = value;
  FLastModifyExported = false;
}

KUV_IMPLEMENT_CLASS(TVersionInfoElement, TOwnerElement, "Shell") {
  using T = TVersionInfoElement;
  b.Integer<&T::GetMajorVersion, &T::SetMajorVersion>("MajorVersion");
  b.Integer<&T::GetMinorVersion, &T::SetMinorVersion>("MinorVersion");
  b.String<&T::GetVersionString, nullptr>("VersionString").Stored(false);
}

std::string TVersionInfoElement::GetVersionString() const {
  // The minor number is not padded: 1 and 10 give "1.10", which sorts as text before "1.9".
  // Compare versions by the two numbers, not by this string.
  return std::to_string(FMajorVersion) + "." + std::to_string(FMinorVersion);
}

void RegisterProjectRecordClasses() {
  // Makes repeated calls harmless: the classes are registered on the first call and later ones
  // return at once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpaProject::StaticClass());
  RegisterElementClass(&TNELPALHCProject::StaticClass());
  RegisterElementClass(&TVersionInfoElement::StaticClass());
}

} // namespace kuv
