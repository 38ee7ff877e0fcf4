// Files, folders and drives of the local computer as elements, and the checksum of a folder.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// The attribute bits of a file entry.
enum : uint8_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

// What a folder listing tells about one entry. On this system the attribute
// byte is made from the file's mode and name: read-only when the owner may
// not write it, hidden when its name begins with ".", system file when it is
// neither a regular file nor a folder, directory for folders; no entry is a
// volume label or carries the archive bit. A folder's size counts 0, as on
// the file systems the stored data come from. Links are followed (a link
// that leads nowhere is seen as itself).
struct TSearchRecord {
  double Time = 0;  // last write, local day count, whole seconds
  int64_t Size = 0; // bytes
  uint8_t Attr = 0;
  std::string Name; // the entry's name as the folder holds it
};

// One file or folder entry. FileName is the full name in the form scripts
// use (Windows paths or paths of this system, see platform/paths.h); every
// access to the disk resolves it there and goes through platform/file_system.h.
// Created by scripts, by class name or by a scanning folder, and freed by its
// owners like any element. File-system failures are silent: an operation that
// fails leaves the file as it was and changes only the element's record, or
// nothing. An empty FileName names no file. While a load is under way
// (model/loading_scope.h) the setters of Name, FileTime, FileTimeString,
// Attributes and the attribute bits change only the element: loading a file
// never renames, dates or changes the mode of a file.
class TFileElement : public TOwnerEntity {
  KUV_CLASS(TFileElement)
public:
  virtual bool GetExists();
  virtual void SetFileName(const std::string& fileName);

  // The name without folder; writing renames the file within its folder.
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  bool StoreName() const override { return false; }

  const std::string& GetFileName() const { return FFileName; }
  std::string GetUpperName() const;
  // The folder part ending with a separator ("\" or "/"); empty for a name
  // without folder.
  std::string GetFilePath() const;
  std::string GetFileExt() const;
  // Changes only the element: the file on disk keeps its name.
  void SetFileExt(const std::string& extension);
  std::string GetUpperExt() const;
  int32_t GetFileSize() const { return static_cast<int32_t>(static_cast<uint64_t>(FRecord.Size)); }
  double GetFileTime() const { return FRecord.Time; }
  void SetFileTime(double value);
  std::string GetFileTimeString() const;
  void SetFileTimeString(const std::string& text);
  double GetFileCheckSum() const;
  uint8_t GetAttributes() const { return FRecord.Attr; }
  void SetAttributes(uint8_t value);
  bool GetAttrReadOnly() const { return FRecord.Attr & faReadOnly; }
  void SetAttrReadOnly(bool value) { setAttr(faReadOnly, value); }
  bool GetAttrHidden() const { return FRecord.Attr & faHidden; }
  void SetAttrHidden(bool value) { setAttr(faHidden, value); }
  bool GetAttrSysFile() const { return FRecord.Attr & faSysFile; }
  void SetAttrSysFile(bool value) { setAttr(faSysFile, value); }
  bool GetAttrVolumeID() const { return FRecord.Attr & faVolumeID; }
  bool GetAttrDirectory() const { return FRecord.Attr & faDirectory; }
  bool GetAttrArchive() const { return FRecord.Attr & faArchive; }
  void SetAttrArchive(bool value) { setAttr(faArchive, value); }
  // True looks the file up again; a file not found leaves the record as it was.
  void SetReadInfo(bool value);

  const TSearchRecord& Record() const { return FRecord; }
  void SetRecord(const TSearchRecord& record) { FRecord = record; }

protected:
  void setAttr(uint8_t bit, bool on);
  // Moves the file to the name within its folder; on success the record
  // takes the name and fileName receives the new full name. A name with a
  // separator or drive, "." or "..", an existing target or a failed move
  // answer false. While a load is under way nothing moves (see keepName).
  bool rename(const std::string& name, std::string& fileName);
  // While a load is under way (model/loading_scope.h) the element alone
  // takes a plain name, in its record and its FileName, and the answer is
  // true; otherwise false.
  bool keepName(const std::string& name);

  std::string FFileName;
  TSearchRecord FRecord;
};

// A folder whose children are elements for its entries: writing FileName
// frees the children and lists the folder again, sub-folders listing
// themselves as they are made, and sums up CheckSum. Only a folder element
// that no other folder element holds lists itself again. A folder that is
// missing or cannot be read lists as empty; a folder met again below itself
// (through a link) is not listed a second time there.
class TDirectoryElement : public TFileElement {
  KUV_CLASS(TDirectoryElement)
public:
  bool GetExists() override;
  void SetFileName(const std::string& fileName) override;
  // A renamed folder is listed again under its new name even when another
  // folder element holds it, since its children's names changed with it.
  void SetName(const std::string& name) override;

  bool GetDirOnly() const { return FDirOnly; }
  void SetDirOnly(bool value) { FDirOnly = value; }
  double GetCheckSum() const { return FCheckSum; }
  void SetCheckSum(double value) { FCheckSum = value; }

protected:
  // Takes the name and lists the folder (nothing is listed for an empty name).
  void scan(const std::string& fileName);

  bool FDirOnly = false;
  double FCheckSum = 0;
};

// The drive-type enumeration (platform/drives.h numbers it the same).
enum class TDriveType : uint8_t { Unknown, DontExists, Removable, HardDisk, Network, CDROM, RAM };

// "UnKnown", "not found ", "Removable disk" ("Floppy disk" for the letters A
// and B), "HD", "REMOTE disk", "CDROM", "RAM Disk".
std::string DriveTypeText(TDriveType type, char16_t letter);

// A drive: the folder that its letter names (platform/drives.h). Active
// lists the drive's root folder, every time it is switched on; switching it
// off frees the children. Its name is its own, not taken from FileName.
class TLogicalDriveElement : public TDirectoryElement {
  KUV_CLASS(TLogicalDriveElement)
public:
  std::string GetName() const override { return TOwnerEntity::GetName(); }
  void SetName(const std::string& name) override { TOwnerEntity::SetName(name); }
  bool StoreName() const override { return TOwnerEntity::StoreName(); }

  char16_t GetRootName() const { return FRootName; }
  void SetRootName(char16_t value) { FRootName = value; }
  bool GetActive() const { return FActive; }
  void SetActive(bool value);
  TDriveType GetDriveType() const;
  std::string GetDriveTypeString() const;

private:
  char16_t FRootName = 0;
  bool FActive = false;
};

// The computer: made with one drive element per existing drive, in letter
// order, named by letter and drive type ("C HD").
class TLocalComputerElement : public TOwnerEntity {
  KUV_CLASS(TLocalComputerElement)
public:
  TLocalComputerElement();
};

// A file name for scripts, with its folder part readable and writable on its own.
class TFileModel : public TOwnerEntity {
  KUV_CLASS(TFileModel)
public:
  virtual std::string GetFileName() const;
  // The folder part of FileName (ExtractFilePath).
  virtual std::string GetPath() const;
  virtual void SetFileName(const std::string& value);
  // Replaces the folder part; the value gets a separator at its end
  // (IncludePathDelimiter) and the name part stays.
  virtual void SetPath(const std::string& value);

protected:
  std::string FFileName;
};

// A file name and a second folder kept as it is given.
class TFilePathModel : public TFileModel {
  KUV_CLASS(TFilePathModel)
public:
  const std::string& GetPath1() const { return FPath1; }
  void SetPath1(const std::string& value) { FPath1 = value; }

private:
  std::string FPath1;
};

// An entity kept in a file: writing FileName loads the file through
// LoadFromFile and reports in Error: 0 loaded, 11 no name, 12 no such file,
// 13 LoadFromFile failed. The file operations do nothing here; descendants
// give them a body.
class TFileBasedEntity : public TOwnerEntity {
  KUV_CLASS(TFileBasedEntity)
public:
  virtual std::string GetFileName() const;
  virtual void SetFileName(const std::string& value);
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName);

  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }

protected:
  std::string FFileName;
  int32_t FError = 0;
};

// A text file (nothing of its own).
class TTextFileElement : public TFileElement {
  KUV_CLASS(TTextFileElement)
};

// A source unit whose section "Unit_Description" (read as an ini file)
// describes it; each key reads afresh from the file, empty when missing.
// Writing them does nothing.
class TPascalUnitElement : public TFileElement {
  KUV_CLASS(TPascalUnitElement)
public:
  std::string GetDescription() const { return descriptionKey("Description"); }
  std::string GetVersion() const { return descriptionKey("Version"); }
  std::string GetAdmin() const { return descriptionKey("Admin"); }
  std::string GetTechTopic() const { return descriptionKey("TechTopic"); }
  std::string GetTopic() const { return descriptionKey("Topic"); }
  void SetDescriptionKey(const std::string&) {}

private:
  std::string descriptionKey(const char* key) const;
};

// The lists of a source-unit catalogue, each a child found by name or made
// on first use.
class TPascalUnits : public TOwnerEntity {
  KUV_CLASS(TPascalUnits)
public:
  TOwnerEntity* GetAdmins() { return list("Admins"); }
  TOwnerEntity* GetTechTopics() { return list("Tech topics"); }
  TOwnerEntity* GetTopics() { return list("Topics"); }
  TOwnerEntity* GetUnits() { return list("Units"); }
  void SetNextUnit(TFileElement*) {}

private:
  TOwnerEntity* list(const char* name);
};

// The checksum of a folder and everything below it (see TDirectoryElement):
// 0 for an empty name and for a folder that is missing or cannot be read.
double GetFolderCheckSum(const std::string& folderName);

// Registers the classes of this unit with the class registry (idempotent).
void RegisterFileSystemClasses();

} // namespace kuv
