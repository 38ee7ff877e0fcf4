// File-system elements: folder listings and checksums, renaming, re-dating, attributes, drives.
#include "model/file_system_elements.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/old_stream.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/tests/crafted_store.h"
#include "model/tests/test_support.h"
#include "model/xml_store.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utime.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The local date-time 2021-06-15 10:20:<second>.
double juneTime(int second) { return EncodeDateTime(2021, 6, 15, 10, 20, second, 0); }
// The sum of its parts: 2021 + 6 + 15 + 10 + 20.
constexpr int juneParts = 2072;
// 2020-01-02 03:04:05, whose parts sum to 2035.
double januaryTime() { return EncodeDateTime(2020, 1, 2, 3, 4, 5, 0); }
// Unlike juneParts this includes the seconds, so an entry dated januaryTime() adds this number
// alone, while one dated juneTime(s) adds juneParts + s.
constexpr int januaryParts = 2035;

// Gives each test a new temporary folder on disk and an entity that owns the scanned elements.
// TearDown removes the folder before the fixture's members are destroyed, so elements in `holder`
// outlive the files they name.
class FileSystemElements : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    // mkdtemp writes the final name over the XXXXXX in place, so the pattern has to be a
    // modifiable string, and root is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "kuv_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Both calls take an error code, so a cleanup that fails does not throw out of TearDown.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
    ModelTest::TearDown();
  }

  // Plain joining with "/", with no normalising, so tests can compare the result with
  // GetFileName() character by character.
  std::string path(const std::string& relative) const { return root + "/" + relative; }

  // A file of `size` bytes dated at the local time.
  void file(const std::string& relative, size_t size, double time) {
    fs::create_directories(fs::path(path(relative)).parent_path());
    // The stream is a temporary that closes at the end of this statement. It must be closed before
    // date() runs, or the late write would replace the modification time just set.
    std::ofstream(path(relative), std::ios::binary) << std::string(size, 'x');
    date(relative, time);
  }
  void folder(const std::string& relative) { fs::create_directories(path(relative)); }
  // Works for folders too. Adding, removing or renaming an entry changes the modification time of
  // the folder that holds it, so a folder has to be dated after its contents are complete. utime
  // takes whole seconds here, and the milliseconds are dropped.
  void date(const std::string& relative, double time) {
    int64_t seconds = 0;
    int millisecond = 0;
    ASSERT_TRUE(DateTimeToUnixTime(time, seconds, millisecond));
    utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(::utime(path(relative).c_str(), &times), 0) << relative;
  }
  // Reads the time from the disk rather than from an element, in whole seconds; -1 means the path
  // cannot be examined.
  double fileTime(const std::string& relative) const {
    struct stat st {};
    if (::stat(path(relative).c_str(), &st) != 0) return -1;
    return UnixTimeToDateTime(st.st_mtim.tv_sec);
  }

  // data/a.txt (3 bytes), data/sub/c.txt (1 byte), all dated juneTime(30),
  // the folder sub dated januaryTime().
  void smallTree() {
    file("data/a.txt", 3, juneTime(30));
    file("data/sub/c.txt", 1, juneTime(30));
    // Has to come last: creating c.txt has just given sub the current time.
    date("data/sub", januaryTime());
  }
  // "A.TXT" and "C.TXT" sum to 367 and 369 in character codes, "SUB" to 234.
  static constexpr double aTxt = 367 + 3 + juneParts + 30;
  // An entry counts the character codes of its upper-case name, its size and the parts of its
  // time: 369 + 1 + 2072 + 30 = 2472. aTxt comes to the same 2472, because 367 + 3 equals 369 + 1.
  static constexpr double cTxt = 369 + 1 + juneParts + 30;
  // A folder entry counts with size 0: 234 + 2035 = 2269.
  static constexpr double subEntry = 234 + 0 + januaryParts;

  // A folder element held by `holder` (freed with it) listing the folder.
  TDirectoryElement* scanned(const std::string& relative, bool dirOnly = false) {
    auto* dir = new TDirectoryElement;
    holder.AddElement(dir);
    // Must precede SetFileName, which does the listing; the flag decides what that listing takes
    // in.
    dir->SetDirOnly(dirOnly);
    dir->SetFileName(path(relative));
    return dir;
  }
  static TFileElement* child(TEntity* dir, const std::string& name) {
    // Callers check the result for null before they use it.
    return As<TFileElement>(dir->FindElementName(name));
  }

  std::string root;
  TNameEntity holder;
};

TEST_F(FileSystemElements, CheckSumAddsNamesSizesAndTimePartsOfEveryEntry) {
  smallTree();
  TDirectoryElement* dir = scanned("data");
  // 2472 for a.txt, 2269 for the entry sub and 2472 for sub/c.txt make 7213. The function reads
  // the disk and the element adds up its listed children, and the two have to agree.
  EXPECT_EQ(GetFolderCheckSum(path("data")), aTxt + subEntry + cTxt);
  EXPECT_EQ(dir->GetCheckSum(), aTxt + subEntry + cTxt);
  ASSERT_EQ(dir->Count(), 2);
  EXPECT_EQ(dir->At(0)->GetName(), "a.txt");
  EXPECT_EQ(dir->At(1)->GetName(), "sub");
  auto* sub = As<TDirectoryElement>(dir->At(1));
  ASSERT_NE(sub, nullptr);
  // A folder's own entry belongs to its parent's sum, so sub alone gives 2472, without the 2269 of
  // its name and date.
  EXPECT_EQ(sub->GetCheckSum(), cTxt);
  EXPECT_EQ(sub->GetFileName(), path("data") + "/sub");
  EXPECT_EQ(As<TFileElement>(sub->At(0))->GetFileName(), path("data") + "/sub/c.txt");
}

// MIND.MIX and the extensions TFE and JGE are left out of the sum in upper, lower or mixed case.
// They are still listed as children, hence a count of 3 beside a sum of 0.
TEST_F(FileSystemElements, FolderOfExcludedEntriesOnlySumsToZero) {
  const std::vector<std::vector<std::string>> folders = {
      {"MIND.MIX", "A.TFE", "B.JGE"},
      {"mind.mix", "x.tfe", "y.Jge"},
  };
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string name = "excluded" + std::to_string(i);
    for (const std::string& entry : folders[i]) file(name + "/" + entry, 7, juneTime(1));
    EXPECT_EQ(GetFolderCheckSum(path(name)), 0.0) << name;
    TDirectoryElement* dir = scanned(name);
    EXPECT_EQ(dir->GetCheckSum(), 0.0) << name;
    EXPECT_EQ(dir->Count(), 3) << name;
  }
}

TEST_F(FileSystemElements, ContentsOfAnExcludedFolderStillCount) {
  // Z.TFE is a folder here. Its own entry adds nothing, but the listing still goes into it, so
  // c.txt contributes its full 2472.
  file("data/Z.TFE/c.txt", 1, juneTime(30));
  EXPECT_EQ(GetFolderCheckSum(path("data")), cTxt);
  EXPECT_EQ(scanned("data")->GetCheckSum(), cTxt);
}

// The time counts by its parts, not as a running number. From 10:20:59 to 10:21:00 the minute adds
// 1 and the second falls from 59 to 0, so the sum changes by -58. Excluded files change nothing,
// even across the minute.
TEST_F(FileSystemElements, RedatingMovesTheCheckSumByTheChangedSecondOnly) {
  struct Case {
    const char* file;
    int second; // the file's second before it moves on by one
    double change;
  };
  const Case cases[] = {
      {"a.txt", 30, 1},
      {"a.txt", 59, 1 - 59}, // 10:20:59 + 1 s is 10:21:00
      {"A.TFE", 30, 0},
      {"MIND.MIX", 59, 0},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, since the previous one has re-dated a file on the disk.
    fs::remove_all(path("data"));
    file("data/a.txt", 3, juneTime(c.second));
    file("data/A.TFE", 3, juneTime(c.second));
    file("data/MIND.MIX", 3, juneTime(c.second));
    TDirectoryElement* dir = scanned("data");
    double before = GetFolderCheckSum(path("data"));
    EXPECT_EQ(dir->GetCheckSum(), before);
    TFileElement* element = child(dir, c.file);
    ASSERT_NE(element, nullptr) << c.file;
    // Times are counted in days, so 1/86400 is one second. The setter also writes the new time to
    // the file, which is why the disk sum taken next can see it.
    element->SetFileTime(element->GetFileTime() + 1.0 / 86400);
    EXPECT_EQ(GetFolderCheckSum(path("data")) - before, c.change) << c.file << " " << c.second;
  }
}

TEST_F(FileSystemElements, SameFolderInAnotherCaseIsNotListedAgain) {
  smallTree();
  TDirectoryElement* dir = scanned("data");
  // Added after the listing as a tell-tale: a second listing of data would find three entries
  // instead of two.
  file("data/new.txt", 1, juneTime(1));
  std::string other = path("data");
  // Replaces the last four characters, giving the same path with its final folder in capitals. The
  // element takes it for the folder it already shows and keeps both the old spelling and the old
  // children.
  other.replace(other.size() - 4, 4, "DATA");
  dir->SetFileName(other);
  EXPECT_EQ(dir->Count(), 2);
  EXPECT_EQ(dir->GetFileName(), path("data"));
  // A name that differs by more than case does list again: sub holds just c.txt.
  dir->SetFileName(path("data/sub"));
  EXPECT_EQ(dir->Count(), 1);
}

TEST_F(FileSystemElements, SubFolderOfAScannedFolderDoesNotListItselfAgain) {
  smallTree();
  TDirectoryElement* dir = scanned("data");
  auto* sub = As<TDirectoryElement>(child(dir, "sub"));
  ASSERT_NE(sub, nullptr);
  file("data/sub/d.txt", 1, juneTime(1));
  // A folder that came from a scan keeps the name its parent gave it. The call changes neither the
  // name nor the children, so the d.txt added above stays unlisted.
  sub->SetFileName(path("data"));
  EXPECT_EQ(sub->GetFileName(), path("data/sub"));
  EXPECT_EQ(sub->Count(), 1);
}

TEST_F(FileSystemElements, DirOnlyListsFoldersAndCountsOnlyThem) {
  smallTree();
  folder("data/sub/deeper");
  date("data/sub/deeper", januaryTime());
  // Creating deeper changed the time smallTree() gave sub, so sub is dated once more.
  date("data/sub", januaryTime());
  TDirectoryElement* dir = scanned("data", true);
  // "DEEPER" sums to 437 in character codes.
  const double deeper = 437 + januaryParts;
  ASSERT_EQ(dir->Count(), 1);
  auto* sub = As<TDirectoryElement>(dir->At(0));
  ASSERT_NE(sub, nullptr);
  // The flag passes down to the listed subfolders; otherwise sub would list c.txt as well and
  // count two children.
  EXPECT_TRUE(sub->GetDirOnly());
  EXPECT_EQ(sub->Count(), 1);
  EXPECT_EQ(sub->GetCheckSum(), deeper);
  // 2269 for sub and 437 + 2035 = 2472 for deeper make 4741; a.txt and c.txt add nothing.
  EXPECT_EQ(dir->GetCheckSum(), subEntry + deeper);
}

TEST_F(FileSystemElements, OnlyUpperCasePasBecomesASourceUnit) {
  // The two names differ only in case, so this test needs a file system that tells them apart.
  file("src/x.pas", 1, juneTime(1));
  std::ofstream(path("src/X.PAS"), std::ios::binary)
      << "unit X;\r\n[Unit_Description]\r\nDescription=Forest maps\r\nVersion=1.2\r\n";
  TDirectoryElement* dir = scanned("src");
  TFileElement *lower = nullptr, *upper = nullptr;
  for (TElement* e : dir->Elements())
    (e->GetName() == "X.PAS" ? upper : lower) = As<TFileElement>(e);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(lower->ClassType(), &TFileElement::StaticClass());
  // Compares the exact class. The cast to TFileElement above succeeds for a source unit as well,
  // so it could not tell the two apart.
  ASSERT_EQ(upper->ClassType(), &TPascalUnitElement::StaticClass());
  EXPECT_EQ(GetPropStringByName(upper, "Description"), "Forest maps");
  EXPECT_EQ(GetPropStringByName(upper, "Version"), "1.2");
  // A key missing from the unit's description block reads as empty text.
  EXPECT_EQ(GetPropStringByName(upper, "Admin"), "");
  // These properties show what the source text says; writing one leaves the value as it was.
  SetPropStringByName(upper, "Version", "9");
  EXPECT_EQ(GetPropStringByName(upper, "Version"), "1.2");
}

TEST_F(FileSystemElements, FolderNamedLikeASourceUnitStaysAFolder) {
  // The parent folder carries the upper-case extension, so the choice of class has to look at the
  // kind of entry before its name.
  file("src/LIB.PAS/a.txt", 3, juneTime(30));
  TDirectoryElement* dir = scanned("src");
  ASSERT_EQ(dir->Count(), 1);
  auto* lib = As<TDirectoryElement>(dir->At(0));
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->Count(), 1);
}

TEST_F(FileSystemElements, FileExtReadsWithoutDotAndWritesOnlyTheElement) {
  // Only a dot after the last separator starts an extension, and both "\" and "/" separate. So
  // "C:\x.y\name" has none, while "a.tar.gz" gives just "gz".
  const std::pair<const char*, const char*> reads[] = {
      {"name.", ""},         {"a.dat", "dat"}, {"a.tar.gz", "gz"},
      {"C:\\x.y\\name", ""}, {"noext", ""},    {"/x.y/name.Pas", "Pas"},
  };
  for (const auto& [name, ext] : reads) {
    TFileElement e;
    e.SetFileName(name);
    EXPECT_EQ(e.GetFileExt(), ext) << name;
    EXPECT_EQ(e.GetUpperExt(), AsciiUpperCase(ext)) << name;
  }
  file("a.dat", 1, juneTime(1));
  // The extension may be given with or without its dot. Unlike SetName, this setter changes only
  // the name held by the element: a.dat stays on the disk and no a.txt appears.
  for (const char* ext : {"txt", ".txt"}) {
    TFileElement e;
    e.SetFileName(path("a.dat"));
    e.SetFileExt(ext);
    EXPECT_EQ(e.GetFileName(), path("a.txt")) << ext;
    EXPECT_TRUE(fs::exists(path("a.dat")));
    EXPECT_FALSE(fs::exists(path("a.txt")));
  }
}

TEST_F(FileSystemElements, NameParts) {
  TFileElement e;
  e.SetFileName("C:\\Data\\Lesy\\porost.shp");
  EXPECT_EQ(e.GetName(), "porost.shp");
  EXPECT_EQ(e.GetUpperName(), "POROST.SHP");
  EXPECT_EQ(e.GetFilePath(), "C:\\Data\\Lesy\\");
  e.SetFileName("porost.shp");
  EXPECT_EQ(e.GetFilePath(), "");
  e.SetFileName("C:porost.shp");
  // A drive letter with no separator after it reads as the root folder of that drive.
  EXPECT_EQ(e.GetFilePath(), "C:\\");
}

TEST_F(FileSystemElements, RenamingMovesTheFileWithinItsFolder) {
  file("data/a.txt", 3, juneTime(30));
  TDirectoryElement* dir = scanned("data");
  TFileElement* a = child(dir, "a.txt");
  ASSERT_NE(a, nullptr);
  // Writing Name renames the file on the disk, after which the full name, the record and the
  // element's name all have to agree.
  SetPropStringByName(a, "Name", "b.txt");
  EXPECT_FALSE(fs::exists(path("data/a.txt")));
  EXPECT_TRUE(fs::exists(path("data/b.txt")));
  EXPECT_EQ(a->GetFileName(), path("data") + "/b.txt");
  EXPECT_EQ(a->Record().Name, "b.txt");
  EXPECT_EQ(a->GetName(), "b.txt");
}

// A new name has to be a plain name that is still free in the same folder. A refused one leaves
// the element and the disk as they were, with no exception.
TEST_F(FileSystemElements, RenamingRefusesNamesLeavingTheFolderAndExistingTargets) {
  const char* refused[] = {
      "",         ".", "..", "..\\escaped.txt", "../escaped.txt", "sub/x.txt", "C:escaped.txt",
      "other.txt"};
  for (const char* name : refused) {
    // Starts each case from the same files, so a rename let through in one case cannot alter the
    // next.
    fs::remove_all(path("data"));
    file("data/a.txt", 3, juneTime(30));
    file("data/other.txt", 5, juneTime(30));
    // With sub present, "sub/x.txt" is a move the system would carry out, so only the element's
    // own check can refuse it.
    folder("data/sub");
    TFileElement a;
    a.SetFileName(path("data/a.txt"));
    a.SetName(name);
    EXPECT_EQ(a.GetFileName(), path("data/a.txt")) << name;
    EXPECT_TRUE(fs::exists(path("data/a.txt"))) << name;
    // The sizes differ on purpose: 3 instead of 5 would mean that a.txt had replaced other.txt.
    EXPECT_EQ(fs::file_size(path("data/other.txt")), 5u) << name;
    EXPECT_FALSE(fs::exists(path("escaped.txt"))) << name;
    EXPECT_FALSE(fs::exists(path("data/sub/x.txt"))) << name;
  }
}

TEST_F(FileSystemElements, RenamedSubFolderIsListedUnderItsNewName) {
  smallTree();
  TDirectoryElement* dir = scanned("data");
  auto* sub = As<TDirectoryElement>(child(dir, "sub"));
  ASSERT_NE(sub, nullptr);
  sub->SetName("renamed");
  EXPECT_TRUE(fs::exists(path("data/renamed/c.txt")));
  EXPECT_EQ(sub->GetFileName(), path("data") + "/renamed");
  ASSERT_EQ(sub->Count(), 1);
  // The children's full names must follow the folder's new name, or they would point to paths that
  // no longer exist.
  EXPECT_EQ(As<TFileElement>(sub->At(0))->GetFileName(), path("data") + "/renamed/c.txt");
}

TEST_F(FileSystemElements, WritingTheTimeRedatesTheFile) {
  file("a.txt", 3, juneTime(30));
  TFileElement e;
  e.SetFileName(path("a.txt"));
  e.SetFileTime(januaryTime());
  EXPECT_EQ(fileTime("a.txt"), januaryTime());
  // Day, month and hour are written without leading zeros, minutes and seconds with two digits.
  EXPECT_EQ(e.GetFileTimeString(), "2.1.2020 3:04:05");
  SetPropStringByName(&e, "FileTimeString", "15.6.2021 10:20:31");
  EXPECT_EQ(fileTime("a.txt"), juneTime(31));
  EXPECT_EQ(e.GetFileTime(), juneTime(31));
  // Empty text, plain words, a day that February lacks and an hour above 23 are all ignored,
  // leaving both record and file at the last good time.
  for (const char* bad : {"", "yesterday", "31.2.2021 10:00:00", "15.6.2021 25:00"}) {
    e.SetFileTimeString(bad);
    EXPECT_EQ(e.GetFileTime(), juneTime(31)) << bad;
    EXPECT_EQ(fileTime("a.txt"), juneTime(31)) << bad;
  }
}

TEST_F(FileSystemElements, RedatingAMissingFileChangesOnlyTheRecord) {
  TFileElement e;
  e.SetFileName(path("missing.txt"));
  e.SetFileTime(januaryTime());
  EXPECT_EQ(e.GetFileTime(), januaryTime());
  EXPECT_FALSE(fs::exists(path("missing.txt")));
}

TEST_F(FileSystemElements, ReadInfoRefreshesTheRecordAndKeepsItForAMissingFile) {
  file("data/a.txt", 3, juneTime(30));
  folder("data/.hidden");
  TFileElement e;
  e.SetFileName(path("data/a.txt"));
  // Naming a file does not examine it; size, time and attributes arrive only when ReadInfo is set.
  EXPECT_EQ(e.GetFileSize(), 0);
  SetPropStringByName(&e, "ReadInfo", "True");
  EXPECT_EQ(e.GetFileSize(), 3);
  EXPECT_EQ(e.GetFileTime(), juneTime(30));
  EXPECT_EQ(e.Record().Name, "a.txt");
  EXPECT_FALSE(e.GetAttrDirectory());
  // This sum leaves out the name: 3 + 2072 + 30 = 2105, against 2472 for the same file inside a
  // folder listing.
  EXPECT_EQ(e.GetFileCheckSum(), 3 + juneParts + 30);
  // With the file gone, reading again keeps the last known size and time instead of clearing them.
  fs::remove(path("data/a.txt"));
  e.SetReadInfo(true);
  EXPECT_EQ(e.GetFileSize(), 3);
  EXPECT_EQ(e.GetFileTime(), juneTime(30));

  TFileElement hidden;
  hidden.SetFileName(path("data/.hidden"));
  hidden.SetReadInfo(true);
  EXPECT_TRUE(hidden.GetAttrDirectory());
  // A leading dot in the name is what makes an entry hidden here.
  EXPECT_TRUE(hidden.GetAttrHidden());
  EXPECT_EQ(hidden.GetFileSize(), 0);
}

TEST_F(FileSystemElements, SizeAboveFourGigabytesKeepsItsLowBitsInFileSize) {
  file("data/big.bin", 0, juneTime(30));
  // Extends the empty file with zeros to 4294967301 bytes, which takes hardly any space where the
  // file system supports sparse files. Resizing changes the time, so the file is dated again
  // afterwards.
  fs::resize_file(path("data/big.bin"), (uint64_t{1} << 32) + 5);
  date("data/big.bin", juneTime(30));
  TFileElement e;
  e.SetFileName(path("data/big.bin"));
  e.SetReadInfo(true);
  // 2^32 + 5 cut to 32 bits leaves 5. The folder sum uses the full size instead, and a double
  // holds a number of that magnitude exactly.
  EXPECT_EQ(e.GetFileSize(), 5);
  // "BIG.BIN" sums to 473 in character codes.
  EXPECT_EQ(GetFolderCheckSum(path("data")), 473 + 4294967301.0 + juneParts + 30);
}

TEST_F(FileSystemElements, ReadOnlyAttributeSetsAndClearsTheWritePermission) {
  file("a.txt", 3, juneTime(30));
  TFileElement e;
  e.SetFileName(path("a.txt"));
  e.SetReadInfo(true);
  EXPECT_FALSE(e.GetAttrReadOnly());
  SetPropStringByName(&e, "AttrReadOnly", "True");
  const fs::perms writable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Read-only takes the write permission from owner, group and others alike; clearing it is
  // checked below for the owner alone.
  EXPECT_EQ(fs::status(path("a.txt")).permissions() & writable, fs::perms::none);
  EXPECT_EQ(e.GetAttributes(), faReadOnly);
  // Reads the attribute back from the disk, which shows that it was not merely kept in the record.
  e.SetReadInfo(true);
  EXPECT_TRUE(e.GetAttrReadOnly());
  e.SetAttrReadOnly(false);
  EXPECT_NE(fs::status(path("a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  e.SetAttrArchive(true);
  EXPECT_EQ(e.GetAttributes(), faArchive);
}

// Everything a folder holds, as the disk has it: for each path below it the
// kind, mode, size, contents and modification time (to the nanosecond).
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> result;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    // lstat describes a link itself rather than its target. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value. The access time is left out, since reading the
    // contents below may change it.
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      state += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Keyed by the path within the folder, so a rename shows as one key gone and another added.
    // The folder itself has no entry.
    result[fs::relative(entry.path(), folder).string()] = state;
  }
  return result;
}

// A binary element file of one TFileElement and one TDirectoryElement whose
// records give, after FileName, every property that acts on the disk.
std::string fileElementsAsBinary(const std::string& file, const std::string& folder) {
  TStringSink sink;
  TValueWriter w(sink);
  test::BeginStoreFile(w);
  // A record refers to a property by its position in this list, so the numbers written below must
  // match this order.
  const std::vector<std::pair<std::string, int>> props = {
      {"FileName", tkLString},       {"Name", tkLString},       {"AttrReadOnly", tkEnumeration},
      {"AttrHidden", tkEnumeration}, {"Attributes", tkInteger}, {"FileTime", tkFloat},
      {"FileTimeString", tkLString}};
  const std::string names[] = {file, folder};
  const char* classes[] = {"TFileElement", "TDirectoryElement"};
  for (int i = 0; i < 2; ++i) {
    test::WriteClassRecord(w, classes[i], i, props);
    w.WriteInteger(i); // class number
    w.WriteInteger(i); // element index
    w.WriteListBegin();
    // From here to the list end, each property number is followed by its value. FileName comes
    // first, so the element already names a real file when the properties that act on the disk
    // arrive.
    w.WriteInteger(0);
    w.WriteString(names[i]);
    w.WriteInteger(1);
    w.WriteString(i == 0 ? "renamed.txt" : "renamed");
    w.WriteInteger(2);
    w.WriteInteger(1);
    w.WriteInteger(3);
    w.WriteInteger(1);
    w.WriteInteger(4);
    w.WriteInteger(faReadOnly | faHidden);
    w.WriteInteger(5);
    w.WriteFloat(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0));
    w.WriteInteger(6);
    w.WriteString("1.1.2001 12:00:00");
    w.WriteListEnd();
    w.WriteInteger(0); // no children
  }
  test::EndStoreFile(w);
  return sink.Bytes;
}

std::string fileElementsAsXml(const std::string& file, const std::string& folder) {
  // Name appears in two spellings, NAME and Name. The FileTime text uses a decimal comma: 36526,5
  // days counted from 30 December 1899 is noon on 1 January 2000, the time the binary form
  // carries.
  std::string text;
  for (const auto& [cls, name, newName] : {std::tuple{"TFileElement", file, "renamed.txt"},
                                           std::tuple{"TDirectoryElement", folder, "renamed"}})
    text += std::string("<") + cls + " FileName=\"" + name + "\" NAME='" + newName + "' Name=\"" +
            newName +
            "\" AttrReadOnly=\"True\" AttrHidden=\"True\" Attributes=\"3\""
            " FileTime=\"36526,5\" FileTimeString=\"1.1.2001 12:00:00\"/>\r\n";
  return text;
}

// The old stream has no FileName: the names of its records meet file
// elements that name no file yet, and a folder element's children.
std::string fileElementsAsOldStream(const std::string& file, const std::string& folder,
                                    const std::string& target) {
  TOwnerEntity root;
  auto* e = new TFileElement;
  e->SetFileName(file);
  root.AddElement(e);
  auto* dir = new TDirectoryElement;
  root.AddElement(dir);
  dir->SetFileName(folder);
  root.GetWholeCount(); // stamps the tree for the writer
  TSaver* saver = TSaver::CreateAll(target);
  saver->SetInput(&root);
  saver->DoIt();
  delete saver;
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(target, bytes));
  return bytes;
}

TEST_F(FileSystemElements, LoadingFileElementsLeavesTheDiskAsItWas) {
  smallTree();
  ::chmod(path("data/a.txt").c_str(), 0640);
  std::string file = path("data/a.txt"), folder = path("data/sub");
  struct Format {
    const char* name;
    std::function<void()> load;
  };
  TStoreReport quiet;
  // Built before the first snapshot and written outside data, so making the test input cannot show
  // up as a change. The lambdas below hold it by reference.
  std::string oldStream = fileElementsAsOldStream(file, folder, path("old.nel"));
  const Format formats[] = {
      {"binary",
       [&] {
         TElementStoreReader reader(&quiet);
         delete reader.Load(fileElementsAsBinary(file, folder), "files.nel");
       }},
      {"XML",
       [&] {
         TXmlStoreReader reader(&quiet);
         delete reader.Load(fileElementsAsXml(file, folder), "files.xml");
       }},
      {"old stream", [&] { delete LoadOldStream(oldStream, "old.nel"); }},
  };
  for (const Format& format : formats) {
    // Taken anew for each format, so a change made by one loader is not reported again under the
    // next.
    auto before = snapshot(path("data"));
    format.load();
    EXPECT_EQ(snapshot(path("data")), before) << format.name;
  }
  ClearMessageQueue();
}

// A file element answers only for files and a folder element only for folders, each saying no to
// the other kind. A link to a file counts as a file.
TEST_F(FileSystemElements, ExistsAnswersForFilesOrForFolders) {
  file("data/a.txt", 1, juneTime(1));
  fs::create_symlink(path("data/a.txt"), path("data/link.txt"));
  struct Case {
    const char* relative;
    bool file, folder;
  };
  const Case cases[] = {
      {"data/a.txt", true, false},
      {"data/link.txt", true, false},
      {"data", false, true},
      {"data/missing", false, false},
  };
  for (const Case& c : cases) {
    TFileElement f;
    f.SetFileName(path(c.relative));
    EXPECT_EQ(f.GetExists(), c.file) << c.relative;
    auto* d = new TDirectoryElement;
    holder.AddElement(d);
    d->SetFileName(path(c.relative));
    EXPECT_EQ(d->GetExists(), c.folder) << c.relative;
  }
  TFileElement unnamed;
  EXPECT_FALSE(unnamed.GetExists());
}

TEST_F(FileSystemElements, MissingOrEmptyFolderListsNothing) {
  EXPECT_EQ(GetFolderCheckSum(path("missing")), 0.0);
  EXPECT_EQ(GetFolderCheckSum(""), 0.0);
  TDirectoryElement* dir = scanned("missing");
  EXPECT_EQ(dir->Count(), 0);
  EXPECT_EQ(dir->GetCheckSum(), 0.0);
  file("data/a.txt", 3, juneTime(30));
  // The element that found nothing before is used again: a new name lists afresh, whatever the
  // previous one gave.
  dir->SetFileName(path("data"));
  EXPECT_EQ(dir->Count(), 1);
  // An empty name names no folder: the children go and nothing is listed.
  dir->SetFileName("");
  EXPECT_EQ(dir->Count(), 0);
  EXPECT_EQ(dir->GetCheckSum(), 0.0);
}

TEST_F(FileSystemElements, UnreadableFolderListsNothing) {
  // The superuser is not held back by permission bits, so the folder would be listed and the
  // checks would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
  file("data/a.txt", 3, juneTime(30));
  fs::permissions(path("data"), fs::perms::none);
  EXPECT_EQ(GetFolderCheckSum(path("data")), 0.0);
  EXPECT_EQ(scanned("data")->Count(), 0);
  // TearDown restores rights on the root folder only. Without this line data could not be entered
  // and its a.txt would stay behind.
  fs::permissions(path("data"), fs::perms::owner_all);
}

TEST_F(FileSystemElements, LinkLoopEndsWhereItMeetsAFolderAgain) {
  file("data/sub/c.txt", 1, juneTime(30));
  // A relative link target is resolved from the folder holding the link, so ".." in data/sub is
  // data itself.
  fs::create_directory_symlink("..", path("data/sub/up"));
  // Creating the link changed sub's time, so sub is dated after it. data needs a fixed time as
  // well, because the entry up is counted with the date of the folder it leads to.
  date("data/sub", januaryTime());
  date("data", januaryTime());
  // up is data again, which is being listed above it: it counts as an entry
  // ("UP" sums to 165, dated as data) and is not listed there.
  const double expected = cTxt + (165 + januaryParts) + subEntry;
  EXPECT_EQ(GetFolderCheckSum(path("data")), expected);
  TDirectoryElement* dir = scanned("data");
  EXPECT_EQ(dir->GetCheckSum(), expected);
  auto* sub = As<TDirectoryElement>(child(dir, "sub"));
  ASSERT_NE(sub, nullptr);
  auto* up = As<TDirectoryElement>(child(sub, "up"));
  ASSERT_NE(up, nullptr);
  // The looping link still becomes a folder element, but one without children; that is what ends
  // the descent.
  EXPECT_EQ(up->Count(), 0);
}

TEST_F(FileSystemElements, PathOfAFileModel) {
  struct Case {
    const char* fileName;
    const char* path;      // as read
    const char* newPath;   // written
    const char* fileName2; // FileName afterwards
  };
  // Writing Path keeps the file's own name and adds a separator only where the new path lacks one.
  // The fourth row has no separator in its old name, so the "\" cannot come from there. An empty
  // path leaves the bare name.
  const Case cases[] = {
      {"C:\\data\\a.txt", "C:\\data\\", "D:\\x", "D:\\x\\a.txt"},
      {"C:\\data\\a.txt", "C:\\data\\", "D:\\x\\", "D:\\x\\a.txt"},
      {"/srv/data/a.txt", "/srv/data/", "/srv/x", "/srv/x/a.txt"},
      {"a.txt", "", "C:\\y", "C:\\y\\a.txt"},
      {"C:\\data\\a.txt", "C:\\data\\", "", "a.txt"},
  };
  for (const Case& c : cases) {
    TFilePathModel m;
    SetPropStringByName(&m, "FileName", c.fileName);
    EXPECT_EQ(GetPropStringByName(&m, "Path"), c.path) << c.fileName;
    SetPropStringByName(&m, "Path", c.newPath);
    EXPECT_EQ(m.GetFileName(), c.fileName2) << c.fileName << " " << c.newPath;
  }
  TFilePathModel m;
  // Path1 is stored just as written, with no separator added, unlike Path.
  SetPropStringByName(&m, "Path1", "E:\\kept");
  EXPECT_EQ(m.GetPath1(), "E:\\kept");
}

// A file-based entity whose loading fails for files that begin with "bad".
class TFailingLoader : public TFileBasedEntity {
  KUV_CLASS(TFailingLoader)
public:
  void LoadFromFile(const std::string& fileName) override {
    // Counted before the throw, so a load that fails is counted too.
    ++loads;
    if (ExtractFileName(fileName).starts_with("bad")) throw std::runtime_error("cannot read");
  }
  int loads = 0;
};
KUV_IMPLEMENT_CLASS(TFailingLoader, TFileBasedEntity, "tests") {}

TEST_F(FileSystemElements, FileBasedEntityReportsHowLoadingWent) {
  file("good.dat", 1, juneTime(1));
  file("bad.dat", 1, juneTime(1));
  folder("folder.dat");
  // 11 stands for an empty name, 12 for a path that is missing or is a folder, 13 for a loader
  // that threw, and 0 for success.
  const std::pair<std::string, int> cases[] = {
      {"", 11},
      {path("missing.dat"), 12},
      {path("folder.dat"), 12},
      {path("good.dat"), 0},
      {path("bad.dat"), 13},
  };
  for (const auto& [name, error] : cases) {
    TFailingLoader e;
    // A leftover value that no case expects, so even success has to write its 0.
    e.SetError(99);
    SetPropStringByName(&e, "FileName", name);
    EXPECT_EQ(e.GetError(), error) << name;
    EXPECT_EQ(e.GetFileName(), name);
    // The loader runs only when the name leads to an existing file, hence once for the codes 0 and
    // 13 and not at all for 11 and 12. The name is kept in every case.
    EXPECT_EQ(e.loads, error == 0 || error == 13 ? 1 : 0) << name;
  }
}

TEST_F(FileSystemElements, SourceUnitCatalogueListsAreMadeOnceByName) {
  TPascalUnits units;
  TOwnerEntity* admins = units.GetAdmins();
  ASSERT_NE(admins, nullptr);
  EXPECT_EQ(admins->GetName(), "Admins");
  // The first call makes the list and later calls find it again. The count of 4 at the end
  // confirms that this second call added no fifth child.
  EXPECT_EQ(units.GetAdmins(), admins);
  EXPECT_EQ(units.GetTechTopics()->GetName(), "Tech topics");
  EXPECT_EQ(units.GetTopics()->GetName(), "Topics");
  EXPECT_EQ(units.GetUnits()->GetName(), "Units");
  EXPECT_EQ(units.Count(), 4);
}

TEST_F(FileSystemElements, AllTenClassesAreCreatedByName) {
  // The stored forms above name their elements by class, so a class that cannot be created by its
  // name could not be loaded from them.
  for (const char* name :
       {"TFileElement", "TDirectoryElement", "TLogicalDriveElement", "TLocalComputerElement",
        "TFileModel", "TFilePathModel", "TFileBasedEntity", "TTextFileElement",
        "TPascalUnitElement", "TPascalUnits"}) {
    TElement* e = CreateElementByClassName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->ClassName(), name);
    delete e;
  }
}

TEST_F(FileSystemElements, DriveTypeTexts) {
  // The letter matters only for removable drives, where A and B read as floppy disks. The trailing
  // space in "not found " belongs to the text.
  const std::tuple<TDriveType, char16_t, const char*> cases[] = {
      {TDriveType::Unknown, u'C', "UnKnown"},
      {TDriveType::DontExists, u'C', "not found "},
      {TDriveType::Removable, u'A', "Floppy disk"},
      {TDriveType::Removable, u'B', "Floppy disk"},
      {TDriveType::Removable, u'E', "Removable disk"},
      {TDriveType::HardDisk, u'C', "HD"},
      {TDriveType::Network, u'N', "REMOTE disk"},
      {TDriveType::CDROM, u'D', "CDROM"},
      {TDriveType::RAM, u'R', "RAM Disk"},
  };
  for (const auto& [type, letter, text] : cases)
    EXPECT_EQ(DriveTypeText(type, letter), text) << static_cast<int>(type);
}

// The drives of these tests: KUV_DRIVE_Q maps Q to the test folder, no
// other letter is mapped.
class Drives : public FileSystemElements {
protected:
  void SetUp() override {
    // Runs first because the mapping of Q needs the test folder's path.
    FileSystemElements::SetUp();
    for (char c = 'A'; c <= 'Z'; ++c) {
      std::string variable = std::string("KUV_DRIVE_") + c;
      // The value is copied before the variable is removed, as the pointer from getenv may not
      // stay valid after that.
      if (const char* value = std::getenv(variable.c_str())) saved.emplace_back(variable, value);
      ::unsetenv(variable.c_str());
    }
    ::setenv("KUV_DRIVE_Q", root.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KUV_DRIVE_Q");
    // Restored after Q has been unset; in the other order, a Q mapping that existed before the
    // test would be lost.
    for (const auto& [variable, value] : saved) ::setenv(variable.c_str(), value.c_str(), 1);
    FileSystemElements::TearDown();
  }
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(Drives, ComputerHoldsDriveCAndTheMappedDrives) {
  // Bit 0 is drive A, so C is bit 2 and Q is bit 16. C is reported even though no variable maps
  // it.
  EXPECT_EQ(LogicalDrivesMask(), (1u << 2) | (1u << 16));
  TLocalComputerElement computer;
  ASSERT_EQ(computer.Count(), 2);
  auto* c = As<TLogicalDriveElement>(computer.At(0));
  auto* q = As<TLogicalDriveElement>(computer.At(1));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(c->GetRootName(), u'C');
  EXPECT_EQ(q->GetRootName(), u'Q');
  EXPECT_EQ(q->GetName(), "Q " + q->GetDriveTypeString());
  EXPECT_NE(q->GetDriveType(), TDriveType::DontExists);
  // A drive starts inactive and without children; its folder is read only once Active is set.
  EXPECT_FALSE(q->GetActive());
  EXPECT_EQ(q->Count(), 0);
}

TEST_F(Drives, DriveTypeOfLettersThatDoNotExist) {
  ::setenv("KUV_DRIVE_M", path("missing").c_str(), 1);
  // Four ways not to exist: M is mapped to a missing folder, X is not mapped, "1" is no letter and
  // the last is a letter outside A to Z. M is unset at the end because TearDown takes away only Q.
  for (char16_t letter : {u'M', u'X', u'1', u'\u010D'}) {
    TLogicalDriveElement drive;
    drive.SetRootName(letter);
    EXPECT_EQ(drive.GetDriveType(), TDriveType::DontExists) << static_cast<int>(letter);
    EXPECT_EQ(drive.GetDriveTypeString(), "not found ");
  }
  ::unsetenv("KUV_DRIVE_M");
}

TEST_F(Drives, ActivatingListsTheRootFolderEveryTime) {
  smallTree();
  TLogicalDriveElement drive;
  drive.SetRootName(u'Q');
  drive.SetName("Q drive");
  SetPropStringByName(&drive, "Active", "True");
  EXPECT_EQ(drive.GetFileName(), "Q:\\");
  // Activating sets the file name to the drive's root but leaves a name given earlier alone.
  EXPECT_EQ(drive.GetName(), "Q drive");
  ASSERT_EQ(drive.Count(), 1);
  auto* data = As<TDirectoryElement>(drive.At(0));
  ASSERT_NE(data, nullptr);
  // Children keep the drive form of the path; the mapped test folder does not show in their names.
  EXPECT_EQ(data->GetFileName(), "Q:\\data");
  EXPECT_EQ(data->Count(), 2);
  // Drive letters work in either case in paths.
  EXPECT_EQ(drive.GetCheckSum(), GetFolderCheckSum("q:\\"));
  drive.SetActive(false);
  EXPECT_EQ(drive.Count(), 0);
  // Deactivating drops the children but keeps the file name. Activating again must therefore list
  // even though the name is the same, where a plain folder element given its own name again would
  // not.
  EXPECT_EQ(drive.GetFileName(), "Q:\\");
  drive.SetActive(true);
  EXPECT_EQ(drive.Count(), 1);
}

} // namespace
} // namespace kuv
