// The project element a project file stores, and the version element of the model and the data.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// A project: its name is the element's Name.
class TNelpaProject : public TOwnerEntity {
  KUV_CLASS(TNelpaProject)
public:
  const std::string& GetAuthor() const { return FAuthor; }
  void SetAuthor(const std::string& value) { FAuthor = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  std::string FAuthor;
  std::string FComment;
};

// The project of a forest management unit: its folders, its year and whether
// its data changed since the last save. Folders are written as scripts and
// stored files write them ("\" separators).
class TNELPALHCProject : public TNelpaProject {
  KUV_CLASS(TNELPALHCProject)
public:
  int32_t GetYear() const { return FYear; }
  void SetYear(int32_t value) { FYear = value; }
  const std::string& GetExternalParcelDirectory() const { return FExternalParcelDirectory; }
  void SetExternalParcelDirectory(const std::string& v) { FExternalParcelDirectory = v; }
  const std::string& GetExternalDataDirectory() const { return FExternalDataDirectory; }
  void SetExternalDataDirectory(const std::string& v) { FExternalDataDirectory = v; }
  const std::string& GetExportParcelDirectory() const { return FExportParcelDirectory; }
  void SetExportParcelDirectory(const std::string& v) { FExportParcelDirectory = v; }
  const std::string& GetExportDataDirectory() const { return FExportDataDirectory; }
  void SetExportDataDirectory(const std::string& v) { FExportDataDirectory = v; }
  const std::string& GetDataDirectory() const { return FDataDirectory; }
  void SetDataDirectory(const std::string& v) { FDataDirectory = v; }
  const std::string& GetSymbolsDirectory() const { return FSymbolsDirectory; }
  void SetSymbolsDirectory(const std::string& v) { FSymbolsDirectory = v; }
  // A folder "DET.BLK" exists in the external data folder.
  bool GetExternalDataExists() const;
  // DataDirectory + "\" + Name + ".nel", against the root folder.
  std::string GetDataFileName() const;
  bool GetDataFileExists() const;
  bool GetModified() const { return FModified; }
  // Any value also marks the last changes as not exported.
  void SetModified(bool value);
  bool GetLastChangesExported() const { return FLastModifyExported; }
  void SetLastChangesExported(bool value) { FLastModifyExported = value; }

private:
  std::string FSymbolsDirectory;
  std::string FExternalDataDirectory;
  std::string FDataDirectory;
  bool FLastModifyExported = false;
  bool FModified = false;
  std::string FExternalParcelDirectory;
  std::string FExportDataDirectory;
  std::string FExportParcelDirectory;
  int32_t FYear = 0;
};

// The version of the object model or of the data ("Version" elements).
class TVersionInfoElement : public TOwnerElement {
  KUV_CLASS(TVersionInfoElement)
public:
  int32_t GetMajorVersion() const { return FMajorVersion; }
  void SetMajorVersion(int32_t value) { FMajorVersion = value; }
  int32_t GetMinorVersion() const { return FMinorVersion; }
  void SetMinorVersion(int32_t value) { FMinorVersion = value; }
  // Major "." minor, in decimal.
  std::string GetVersionString() const;

private:
  int32_t FMajorVersion = 0;
  int32_t FMinorVersion = 0;
};

void RegisterProjectRecordClasses();

} // namespace kuv
