// Files, folders and drives as elements: listing, checksums, renaming and re-dating.
#include "model/file_system_elements.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// Mirrors entries on disk as a tree of elements and carries edits of name, time and read-only
// state back to the disk. A file name passes through diskPath to a status or folder read, and
// recordOf turns the result into the record an element keeps. TDirectoryElement::scan builds the
// children by giving each new folder element its name, which makes that folder scan itself before
// its parent adds up the checksum. Getters for size, time and attributes answer from the record,
// so they show the last scan, ReadInfo or setter rather than the present disk. A per-thread stack
// of open listings, shared by scan and folderCheckSum, ends link loops.
constexpr const char* unitName = "FileElements";

// The disk path of a file name; empty for an empty name (no file).
std::string diskPath(const std::string& fileName) {
  return fileName.empty() ? std::string() : ResolvePath(fileName);
}

// The bits are independent and add up: a folder named ".x" that its owner may not write gives 0x10
// + 0x02 + 0x01 = 0x13.
uint8_t attributesOf(const TFileStatus& st, const std::string& name) {
  uint8_t attr = 0;
  if (!st.OwnerWritable) attr |= faReadOnly;
  if (!name.empty() && name.front() == '.') attr |= faHidden;
  if (st.IsFolder)
    attr |= faDirectory;
  else if (!st.IsRegular)
    attr |= faSysFile;
  return attr;
}

TSearchRecord recordOf(const TFileStatus& st, const std::string& name) {
  TSearchRecord r;
  r.Time = UnixTimeToDateTime(st.ModifiedSeconds);
  r.Size = st.IsFolder ? 0 : st.Size;
  r.Attr = attributesOf(st, name);
  r.Name = name;
  return r;
}

// The status of the entry a file name names; false for an empty name and a
// missing entry.
bool statusOf(const std::string& fileName, TFileStatus& status) {
  std::string path = diskPath(fileName);
  return !path.empty() && GetFileStatus(path, status);
}

// The folders being listed right now, from the top one down: a folder
// reached again below itself (through a link) is not listed there, so a
// link loop ends instead of recursing without end.
std::vector<TFolderIdentity>& foldersInListing() {
  // One stack per thread: a folder being listed in one thread does not look like a loop to another
  // thread that lists it at the same time.
  thread_local std::vector<TFolderIdentity> folders;
  return folders;
}

// Reads the entries of a folder in the order of their names without regard
// to ASCII case, as the file systems of the stored data list them. Listed()
// is false when the folder is missing, unreadable or already being listed
// further up.
class TFolderListing {
public:
  explicit TFolderListing(const std::string& folderName) {
    std::vector<TFolderEntry> entries;
    TFolderIdentity self;
    // The folder is read before the loop test because its identity comes back from the read
    // itself. On a failed read nothing has been pushed, so FEntered stays false and Entries empty.
    if (!ReadFolder(diskPath(folderName), entries, self)) return;
    auto& listing = foldersInListing();
    // Identities are compared rather than names, since a link reaches the same folder under a
    // longer and different path.
    if (std::find(listing.begin(), listing.end(), self) != listing.end()) return;
    listing.push_back(self);
    FEntered = true;
    Entries.reserve(entries.size());
    for (const TFolderEntry& entry : entries) Entries.push_back(recordOf(entry.Status, entry.Name));
    // Names equal but for case fall back to the plain comparison, so the order does not depend on
    // how the system returned them: "A.TXT" comes before "a.txt".
    std::sort(Entries.begin(), Entries.end(), [](const TSearchRecord& a, const TSearchRecord& b) {
      int c = AsciiCompareText(a.Name, b.Name);
      return c != 0 ? c < 0 : a.Name < b.Name;
    });
  }
  ~TFolderListing() {
    // Only a listing that pushed its folder pops one. Listings are local variables of recursive
    // calls and end in reverse order, so the last entry is its own; keeping one alive beyond its
    // scope would break this.
    if (FEntered) foldersInListing().pop_back();
  }
  // A copy would pop the stack a second time for a single push.
  TFolderListing(const TFolderListing&) = delete;
  TFolderListing& operator=(const TFolderListing&) = delete;

  bool Listed() const { return FEntered; }
  std::vector<TSearchRecord> Entries;

private:
  bool FEntered = false;
};

bool isFolder(const TSearchRecord& r) { return r.Attr & faDirectory; }

// Entries that the checksums leave out: MIND.MIX and the extensions .TFE
// and .JGE (the contents of such a folder still count).
bool excludedFromCheckSum(const std::string& upperName) {
  // Expects the name in upper case already; both callers convert it first.
  if (upperName == "MIND.MIX") return true;
  std::string ext = ExtractFileExt(upperName);
  return ext == ".TFE" || ext == ".JGE";
}

// Adds up, for each entry not excluded, the character codes of the upper-case name, the size and
// the six date parts down to seconds. A folder that is not listed contributes no contents. The sum
// is a double and takes the size whole, whereas scan builds its total from GetFileCheckSum, which
// works in 32 bits.
double folderCheckSum(const std::string& folderName) {
  double sum = 0.0;
  std::string folder = IncludePathDelimiter(folderName);
  TFolderListing listing(folder);
  for (const TSearchRecord& entry : listing.Entries) {
    // Comes before the exclusion test, so that the contents of an excluded folder are still
    // counted while its own name and date are not.
    if (isFolder(entry)) sum += folderCheckSum(folder + entry.Name);
    std::string upper = LocaleUpperCase(entry.Name);
    if (excludedFromCheckSum(upper)) continue;
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(entry.Time, year, month, day, hour, minute, second, millisecond);
    sum += SumCharCodes(upper);
    sum += static_cast<double>(entry.Size);
    sum += year;
    sum += month;
    sum += day;
    sum += hour;
    sum += minute;
    sum += second;
  }
  return sum;
}

// Sets the file's last-write time (see SetFileModifiedTime).
bool setFileTime(const std::string& fileName, double value) {
  int64_t seconds = 0;
  int millisecond = 0;
  std::string path = diskPath(fileName);
  // The tests run left to right: an empty name or a value that has no Unix time ends here, before
  // the file is touched.
  return !path.empty() && DateTimeToUnixTime(value, seconds, millisecond) &&
         SetFileModifiedTime(path, seconds, millisecond);
}

// A new name for a file within its folder: no separator, drive or "."/"..",
// so that a name from outside cannot move the file elsewhere.
bool isPlainFileName(const std::string& name) {
  // The explicit length 4 brings the zero character into the set; without it the view would end
  // after the colon, and a name with an embedded zero would pass and be cut short by system calls.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/:\0", 4)) == std::string::npos;
}

// The position in the list is the value of TDriveType, so both must keep the same order (HardDisk
// is 3 in each). The list is static because the class description keeps working from its address.
const std::vector<std::string>& driveTypeNames() {
  static const std::vector<std::string> names = {"Unknown", "DontExists", "Removable", "HardDisk",
                                                 "Network", "CDROM",      "RAM"};
  return names;
}

} // namespace

// --- TFileElement --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFileElement, TOwnerEntity, unitName) {
  using T = TFileElement;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Boolean<&T::GetExists, nullptr>("Exists");
  b.String<&T::GetUpperName, nullptr>("UpperName");
  b.String<&T::GetFilePath, nullptr>("FilePath");
  b.String<&T::GetFileExt, &T::SetFileExt>("FileExt").Stored(false);
  b.String<&T::GetUpperExt, nullptr>("UpperExt");
  b.Integer<&T::GetFileSize, nullptr>("FileSize");
  b.Float<&T::GetFileTime, &T::SetFileTime>("FileTime").Stored(false);
  b.String<&T::GetFileTimeString, &T::SetFileTimeString>("FileTimeString").Stored(false);
  b.Float<&T::GetFileCheckSum, nullptr>("FileCheckSum");
  b.Integer<&T::GetAttributes, &T::SetAttributes>("Attributes", TOrdType::otUByte).Stored(false);
  b.Boolean<&T::GetAttrReadOnly, &T::SetAttrReadOnly>("AttrReadOnly").Stored(false);
  b.Boolean<&T::GetAttrHidden, &T::SetAttrHidden>("AttrHidden").Stored(false);
  b.Boolean<&T::GetAttrSysFile, &T::SetAttrSysFile>("AttrSysFile").Stored(false);
  b.Boolean<&T::GetAttrVolumeID, nullptr>("AttrVolumeID");
  b.Boolean<&T::GetAttrDirectory, nullptr>("AttrDirectory");
  b.Boolean<&T::GetAttrArchive, &T::SetAttrArchive>("AttrArchive").Stored(false);
  // Has no getter: writing true serves as a command to refresh the record.
  b.Boolean<nullptr, &T::SetReadInfo>("ReadInfo").Stored(false);
}

// Asks the disk on each call instead of using the record. Anything that is not a folder counts, a
// device as well as a regular file.
bool TFileElement::GetExists() {
  TFileStatus st;
  return statusOf(FFileName, st) && !st.IsFolder;
}

// Stores the name alone; the record keeps its old size, time and attributes until SetReadInfo or
// SetRecord replaces them.
void TFileElement::SetFileName(const std::string& fileName) { FFileName = fileName; }

std::string TFileElement::GetName() const { return ExtractFileName(FFileName); }

// During a load rename answers false after keepName has already stored the name, so SetFileName is
// not reached and the disk stays untouched.
void TFileElement::SetName(const std::string& name) {
  std::string fileName;
  if (rename(name, fileName)) SetFileName(fileName);
}

// True means that a load is under way and the matter is closed, even when the name was not plain
// and nothing was stored; rename relies on this to stop. With "C:\A\x.txt", the name "y.txt" makes
// FileName "C:\A\y.txt".
bool TFileElement::keepName(const std::string& name) {
  if (!IsLoadUnderWay()) return false;
  if (isPlainFileName(name)) {
    FRecord.Name = name;
    FFileName = (FFileName.empty() ? std::string() : GetFilePath()) + name;
  }
  return true;
}

// Leaves FFileName alone and hands the new full name back, because the callers continue
// differently: a file just stores it, a folder scans under it.
bool TFileElement::rename(const std::string& name, std::string& fileName) {
  if (keepName(name) || FFileName.empty() || !isPlainFileName(name)) return false;
  std::string folder = GetFilePath();
  std::string from = diskPath(FFileName);
  // Only the folder is resolved; the new name is appended as written, so that the disk receives
  // exactly that spelling.
  std::string to = folder.empty() ? std::string() : ResolvePath(folder);
  if (!to.empty() && to.back() != '/') to += '/';
  to += name;
  // An unchanged path answers false without a move, which also spares a folder a needless scan.
  if (from == to || !MoveFileNoReplace(from, to)) return false;
  FRecord.Name = name;
  fileName = folder + name;
  return true;
}

std::string TFileElement::GetUpperName() const { return LocaleUpperCase(GetName()); }

std::string TFileElement::GetFilePath() const {
  return IncludePathDelimiter(ExtractFilePath(FFileName));
}

std::string TFileElement::GetFileExt() const {
  std::string ext = ExtractFileExt(FFileName);
  // The extension is given without its dot, and a lone dot at the end of a name counts as no
  // extension.
  return ext.size() > 1 ? ext.substr(1) : std::string();
}

// Accepts "txt" and ".txt" alike. The change goes through the virtual SetFileName, so a folder
// element that no other folder holds scans under the new name.
void TFileElement::SetFileExt(const std::string& extension) {
  SetFileName(ChangeFileExt(FFileName, extension.starts_with('.') ? extension : "." + extension));
}

std::string TFileElement::GetUpperExt() const { return LocaleUpperCase(GetFileExt()); }

// The record takes the value first and keeps it even if the disk refuses; the result of
// setFileTime is not reported.
void TFileElement::SetFileTime(double value) {
  FRecord.Time = value;
  if (!IsLoadUnderWay()) setFileTime(FFileName, value);
}

std::string TFileElement::GetFileTimeString() const { return DateTimeToText(FRecord.Time); }

// Text that cannot be read as a date changes neither the record nor the file.
void TFileElement::SetFileTimeString(const std::string& text) {
  double value = 0;
  if (TryTextToDateTime(text, value)) SetFileTime(value);
}

// Works from the record, not the disk. Size 100 and the time 2024-03-05 10:20:30 give 100 + 2024 +
// 3 + 5 + 10 + 20 + 30 = 2192; milliseconds are left out. The sum is unsigned so that overflow
// wraps in a defined way, and the last cast reads it as signed, so large files can give a negative
// value.
double TFileElement::GetFileCheckSum() const {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(FRecord.Time, year, month, day, hour, minute, second, millisecond);
  uint32_t sum = static_cast<uint32_t>(GetFileSize());
  for (int part : {year, month, day, hour, minute, second}) sum += static_cast<uint32_t>(part);
  return static_cast<double>(static_cast<int32_t>(sum));
}

void TFileElement::SetAttributes(uint8_t value) {
  FRecord.Attr = value;
  // Of the attribute bits only read-only has a counterpart here: the write
  // permission.
  std::string path = diskPath(FFileName);
  // Runs for a change of any bit, so setting the hidden bit also applies the record's read-only
  // state to the file again.
  if (!path.empty() && !IsLoadUnderWay()) SetFileReadOnly(path, value & faReadOnly);
}

void TFileElement::setAttr(uint8_t bit, bool on) {
  // Clearing faReadOnly in 0x21 leaves 0x20; the other bits pass through unchanged.
  SetAttributes(static_cast<uint8_t>(on ? FRecord.Attr | bit : FRecord.Attr & ~bit));
}

void TFileElement::SetReadInfo(bool value) {
  if (!value) return;
  std::string path = diskPath(FFileName);
  TFileStatus st;
  if (path.empty() || !GetFileStatus(path, st)) return;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The record's name is taken from the disk path, whose trailing slashes had to go first: "/a/b/"
  // would otherwise yield an empty name and lose the test for a leading dot. FFileName stays as it
  // was.
  FRecord = recordOf(st, ExtractFileName(path));
}

// --- TDirectoryElement ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDirectoryElement, TFileElement, unitName) {
  using T = TDirectoryElement;
  // Both properties are bound straight to their fields: writing DirOnly lists nothing and takes
  // effect at the next scan.
  b.FieldBoolean<&T::FDirOnly>("DirOnly");
  b.FieldFloat<&T::FCheckSum>("CheckSum");
}

bool TDirectoryElement::GetExists() {
  TFileStatus st;
  return statusOf(FFileName, st) && st.IsFolder;
}

void TDirectoryElement::SetFileName(const std::string& fileName) {
  // A folder held by another folder element ignores a new name. While scan builds the tree this
  // does not apply, since a sub-folder gets its name before it is added to its owner.
  if (FindOwnerClass(&TDirectoryElement::StaticClass())) return;
  // Assigning the present name again is no refresh: the children and CheckSum stay as they are.
  if (LocaleSameText(fileName, FFileName)) return;
  scan(fileName);
}

void TDirectoryElement::SetName(const std::string& name) {
  std::string fileName;
  // Calls scan directly, because SetFileName would return early for a folder that has an owner.
  if (rename(name, fileName)) scan(fileName);
}

// Rebuilds everything from nothing: old children are freed and the sum reset before listing, so a
// folder that is empty or cannot be listed ends with no children and CheckSum 0.
void TDirectoryElement::scan(const std::string& fileName) {
  FFileName = fileName;
  FreeAll();
  FCheckSum = 0;
  if (fileName.empty()) return;
  std::string folder = IncludePathDelimiter(fileName);
  TFolderListing listing(folder);
  for (const TSearchRecord& entry : listing.Entries) {
    bool isDir = isFolder(entry);
    // Skipped files are missing from CheckSum too, so the same folder sums differently with
    // DirOnly set.
    if (!isDir && FDirOnly) continue;
    TFileElement* element = nullptr;
    if (isDir) {
      auto* sub = new TDirectoryElement;
      // Must be set before SetFileName below, which already lists the sub-folder and passes the
      // setting further down.
      sub->FDirOnly = FDirOnly;
      element = sub;
    } else {
      element = new TFileElement;
    }
    element->SetRecord(entry);
    // For a sub-folder this runs its whole scan, and only while it has no owner yet; adding it to
    // this folder first would make SetFileName return without listing.
    element->SetFileName(folder + entry.Name);
    if (isDir) FCheckSum += static_cast<TDirectoryElement*>(element)->FCheckSum;
    std::string upper = LocaleUpperCase(entry.Name);
    // For a folder entry this adds its name and date to the contents counted above, its size being
    // 0. An excluded folder keeps only the contents.
    if (!excludedFromCheckSum(upper)) FCheckSum += SumCharCodes(upper) + element->GetFileCheckSum();
    // The exchange comes after the checksum, because the new element receives just the file name
    // while the record that fed the sum goes away with the old one.
    if (!isDir && element->GetFileExt() == "PAS") {
      auto* unit = new TPascalUnitElement;
      unit->SetFileName(element->GetFileName());
      delete element;
      element = unit;
    }
    // From here on this folder owns the element and frees it at the next scan.
    AddElement(element);
  }
}

// --- TLogicalDriveElement ------------------------------------------------------------------

std::string DriveTypeText(TDriveType type, char16_t letter) {
  switch (type) {
  case TDriveType::Unknown:
    return "UnKnown";
  case TDriveType::DontExists:
    return "not found ";
  case TDriveType::Removable:
    // The letter matters for this type alone, and only as a capital.
    return letter == u'A' || letter == u'B' ? "Floppy disk" : "Removable disk";
  case TDriveType::HardDisk:
    return "HD";
  case TDriveType::Network:
    return "REMOTE disk";
  case TDriveType::CDROM:
    return "CDROM";
  case TDriveType::RAM:
    return "RAM Disk";
  }
  // Reached by a value outside the enumeration, which a cast from a number can produce.
  return {};
}

KUV_IMPLEMENT_CLASS(TLogicalDriveElement, TDirectoryElement, unitName) {
  using T = TLogicalDriveElement;
  b.Char<&T::GetRootName, &T::SetRootName>("RootName", tkWChar);
  b.Boolean<&T::GetActive, &T::SetActive>("Active").Stored(false);
  b.Enumeration<&T::GetDriveType, nullptr>("DriveType", &driveTypeNames());
  b.String<&T::GetDriveTypeString, nullptr>("DriveTypeString");
}

void TLogicalDriveElement::SetActive(bool value) {
  // Switching on a drive that is already on does not list it again; it has to be switched off in
  // between.
  if (value == FActive) return;
  FActive = value;
  if (!value) {
    FreeAll();
    return;
  }
  // The range test comes first because isalpha is defined only for values that fit an unsigned
  // char, and a char16_t can be larger.
  bool letter = FRootName < 128 && std::isalpha(static_cast<int>(FRootName));
  // The letter C gives "C:\", anything but a letter an empty name and thus no children.
  // SetFileName would not do here: FFileName survives switching off, so its test for an equal name
  // would prevent the new listing.
  scan(letter ? std::string(1, static_cast<char>(FRootName)) + ":\\" : std::string());
}

TDriveType TLogicalDriveElement::GetDriveType() const {
  // Such a character would be cut to another one by the cast to char below.
  if (FRootName >= 128) return TDriveType::DontExists;
  return static_cast<TDriveType>(DriveTypeOf(static_cast<char>(FRootName)));
}

std::string TLogicalDriveElement::GetDriveTypeString() const {
  return DriveTypeText(GetDriveType(), FRootName);
}

// --- TLocalComputerElement -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLocalComputerElement, TOwnerEntity, unitName) {}

TLocalComputerElement::TLocalComputerElement() {
  uint32_t mask = LogicalDrivesMask();
  for (int i = 0; i < 32; ++i) {
    // Bit 0 stands for A: a mask of 0xC has bits 2 and 3 set and makes the drives C and D.
    if (!(mask >> i & 1u)) continue;
    auto* drive = new TLogicalDriveElement;
    char16_t letter = static_cast<char16_t>(u'A' + i);
    // Has to come before the name is built, since GetDriveTypeString looks the type up by this
    // letter. The drive is not listed until Active is switched on.
    drive->SetRootName(letter);
    drive->SetName(std::string(1, static_cast<char>(letter)) + " " + drive->GetDriveTypeString());
    AddElement(drive);
  }
}

// --- TFileModel, TFilePathModel ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFileModel, TOwnerEntity, unitName) {
  using T = TFileModel;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.String<&T::GetPath, &T::SetPath>("Path");
}

std::string TFileModel::GetFileName() const { return FFileName; }
std::string TFileModel::GetPath() const { return ExtractFilePath(FFileName); }
void TFileModel::SetFileName(const std::string& value) { FFileName = value; }
void TFileModel::SetPath(const std::string& value) {
  // "C:\A\x.txt" with the new path "D:\B\" becomes "D:\B\x.txt". Reading and writing go through
  // the virtual methods, so a descendant that overrides them is respected.
  SetFileName(IncludePathDelimiter(value) + ExtractFileName(GetFileName()));
}

KUV_IMPLEMENT_CLASS(TFilePathModel, TFileModel, unitName) {
  b.String<&TFilePathModel::GetPath1, &TFilePathModel::SetPath1>("Path1");
}

// --- TFileBasedEntity ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFileBasedEntity, TOwnerEntity, unitName) {
  using T = TFileBasedEntity;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Integer<&T::GetError, &T::SetError>("Error");
}

std::string TFileBasedEntity::GetFileName() const { return FFileName; }

// The name is kept even when loading fails, and the same name loads again, as there is no test for
// equality. Error is cleared before LoadFromFile, so a code that a descendant sets there remains.
void TFileBasedEntity::SetFileName(const std::string& value) {
  FFileName = value;
  FError = 0;
  if (value.empty()) {
    FError = 11;
    return;
  }
  TFileStatus st;
  if (!statusOf(value, st) || st.IsFolder) {
    FError = 12;
    return;
  }
  try {
    // Passes the name as it was given, not the resolved disk path.
    LoadFromFile(value);
  } catch (const std::exception&) {
    FError = 13;
  }
}

void TFileBasedEntity::LoadFromFile(const std::string&) {}
void TFileBasedEntity::SaveToFile(const std::string&) {}

// --- TTextFileElement, TPascalUnitElement, TPascalUnits ------------------------------------

KUV_IMPLEMENT_CLASS(TTextFileElement, TFileElement, unitName) {}

KUV_IMPLEMENT_CLASS(TPascalUnitElement, TFileElement, unitName) {
  using T = TPascalUnitElement;
  // The five properties share a setter that does nothing, so writing them is accepted without
  // effect.
  b.String<&T::GetDescription, &T::SetDescriptionKey>("Description").Stored(false);
  b.String<&T::GetVersion, &T::SetDescriptionKey>("Version").Stored(false);
  b.String<&T::GetAdmin, &T::SetDescriptionKey>("Admin").Stored(false);
  b.String<&T::GetTechTopic, &T::SetDescriptionKey>("TechTopic").Stored(false);
  b.String<&T::GetTopic, &T::SetDescriptionKey>("Topic").Stored(false);
}

std::string TPascalUnitElement::descriptionKey(const char* key) const {
  TFileStatus st;
  // Only regular files are opened; reading a pipe or device could block.
  if (!statusOf(FFileName, st) || !st.IsRegular) return {};
  try {
    return TIniFile(diskPath(FFileName)).ReadString("Unit_Description", key, "");
  } catch (const std::exception&) {
    return {}; // unreadable: as if the key were missing
  }
}

KUV_IMPLEMENT_CLASS(TPascalUnits, TOwnerEntity, unitName) {
  using T = TPascalUnits;
  b.Object<TOwnerEntity, &T::GetAdmins, nullptr>("Admins");
  b.Object<TOwnerEntity, &T::GetTechTopics, nullptr>("TechTopics");
  b.Object<TOwnerEntity, &T::GetTopics, nullptr>("Topics");
  b.Object<TOwnerEntity, &T::GetUnits, nullptr>("Units");
  // Can only be written, and the setter ignores the value.
  b.Object<TFileElement, nullptr, &T::SetNextUnit>("NextUnit").Stored(false);
}

// Even a plain read through one of the getters can therefore add a child.
TOwnerEntity* TPascalUnits::list(const char* name) {
  return As<TOwnerEntity>(FindOrCreateElementName(&TOwnerEntity::StaticClass(), name));
}

// --- the folder checksum -------------------------------------------------------------------

double GetFolderCheckSum(const std::string& folderName) {
  // The empty name is answered here, before folderCheckSum would add a separator to it.
  return folderName.empty() ? 0.0 : folderCheckSum(folderName);
}

void RegisterFileSystemClasses() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so a nested call returns at once. The list below names base classes ahead
  // of their descendants.
  done = true;
  for (const TClass* cls :
       {&TFileElement::StaticClass(), &TDirectoryElement::StaticClass(),
        &TLogicalDriveElement::StaticClass(), &TLocalComputerElement::StaticClass(),
        &TFileModel::StaticClass(), &TFilePathModel::StaticClass(),
        &TFileBasedEntity::StaticClass(), &TTextFileElement::StaticClass(),
        &TPascalUnitElement::StaticClass(), &TPascalUnits::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
