// The version record of program files: read from the ELF section, every failure an Error text.
#include "shell/file_version.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

// The record of this test program, put there as the build puts the program's own.
KUV_VERSION_RECORD(kTestVersionRecord,
                   "FixedFileVersion=3.14.15.92\nTranslation=0405 04E2\nProductName=Test program\n"
                   "InternalName=LEN\nFileVersion=3.14.15.92\n");

namespace kuv {
namespace {

// A minimal 64-bit ELF file with a section-name table and, unless `record`
// is nullptr, a version section holding it; `claimed`, when set, is the size
// its header claims for it.
std::string elfWith(const char* record, size_t cut = 0, uint64_t claimed = 0) {
  // The length is given because the literal contains zero bytes. The empty name sits at 0,
  // .shstrtab at 1 and the version section's name at 11 (1 + 9 + 1); the section headers below use
  // these offsets.
  const std::string names = std::string("\0.shstrtab\0", 11) + kVersionSectionName + '\0';
  const std::string data = record ? std::string(record) : std::string();
  std::string file(64, '\0');
  const uint64_t namesOffset = file.size();
  file += names;
  const uint64_t dataOffset = file.size();
  file += data;
  while (file.size() % 8) file += '\0';
  // The section headers follow the data, padded to a multiple of 8 as 64-bit ELF expects.
  const uint64_t shoff = file.size();
  // Values are copied in the machine's own byte order, so the file is right on a little-endian
  // machine, as its header declares.
  auto put = [&](size_t at, auto value) { std::memcpy(&file[at], &value, sizeof value); };
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape. The bytes after the magic mean 64-bit, little-endian and version 1.
  std::memcpy(&file[0],
              "\x7f"
              "ELF\x02\x01\x01",
              7);
  // Offsets in the ELF header: 40 is the position of the section headers, 58 the size of one, 60
  // their count and 62 the index of the section that holds the names.
  put(40, shoff);
  put(58, uint16_t(64));
  const uint16_t count = record ? 3 : 2;
  put(60, count);
  put(62, uint16_t(1));
  // Fills the four header fields used here: name at 0, type at 4, offset at 24 and size at 32. The
  // rest stays zero.
  auto section = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    std::string s(64, '\0');
    std::memcpy(&s[0], &name, 4);
    std::memcpy(&s[4], &type, 4);
    std::memcpy(&s[24], &offset, 8);
    std::memcpy(&s[32], &size, 8);
    file += s;
  };
  // Section 0 must be the empty one, so the names land at index 1, as the header says, and the
  // version section at index 2.
  section(0, 0, 0, 0);
  section(1, 3, namesOffset, names.size());
  if (record) section(11, 1, dataOffset, data.size());
  // This change and the next one write into section header 2, so cut and claimed may be given with
  // a record alone; without one that header does not exist and the write would run past the
  // string.
  if (cut) {
    // Point the version section past the end of the file.
    put(shoff + 2 * 64 + 24, uint64_t(file.size() + cut));
  }
  if (claimed) put(shoff + 2 * 64 + 32, claimed);
  return file;
}

class FileVersion : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    folder = std::filesystem::temp_directory_path() /
             ("kuv_version_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (folder / name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path folder;
};

TEST_F(FileVersion, EveryFailureIsAnErrorTextWithEmptyValues) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // The cases follow the reading from the outside in: first the section, then its bytes, the fixed
  // numbers and the translation. Each later case is sound in all that comes before it. 70000 is
  // refused because a version number has to fit into 16 bits, up to 65535.
  const Case cases[] = {
      {"no ELF", "plain text\n", "InfoSize=0"},
      {"no section", elfWith(nullptr), "InfoSize=0"},
      {"empty section", elfWith(""), "InfoSize=0"},
      {"section past the end", elfWith("FixedFileVersion=1.2.3.4\n", 100), "No FileVersionInfo"},
      // Refused before the claimed terabyte is allocated.
      {"section larger than the file", elfWith("FixedFileVersion=1.2.3.4\n", 0, uint64_t{1} << 40),
       "No FileVersionInfo"},
      {"no fixed part", elfWith("ProductName=P\nTranslation=0405 04E2\n"), "No FixedInfo"},
      {"three numbers", elfWith("FixedFileVersion=1.2.3\nProductName=P\n"),
       "Bad size of FixedInfo"},
      {"number too big", elfWith("FixedFileVersion=1.70000.3.4\n"), "Bad size of FixedInfo"},
      {"bad flags", elfWith("FixedFileVersion=1.2.3.4\nFileFlags=x\n"), "Bad size of FixedInfo"},
      {"no translation", elfWith("FixedFileVersion=1.2.3.4\nProductName=P\n"), "No Language Info"},
      {"short translation", elfWith("FixedFileVersion=1.2.3.4\nTranslation=0405\n"),
       "No Language Info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileVersion version;
    version.SetFileName(write("f.bin", c.bytes));
    EXPECT_EQ(version.GetError(), c.error);
    // Checked in every case, because some records hold a valid product name or version before the
    // point of failure; nothing read up to there may remain visible.
    EXPECT_EQ(version.GetProductName(), "");
    EXPECT_EQ(version.GetMajorVersion(), 0);
    EXPECT_EQ(version.GetBuild(), 0);
    EXPECT_EQ(version.GetLanguage(), "");
  }
  TFileVersion none;
  // An object without a file name already reports an error, so an empty error text means that a
  // record was read.
  EXPECT_EQ(none.GetError(), "Empty FileName");
  none.SetFileName((folder / "missing.bin").string());
  EXPECT_EQ(none.GetError(), "InfoSize=0");
}

TEST_F(FileVersion, RecordGivesNumbersLanguageAndStrings) {
  TFileVersion version;
  // The record mixes line ends, has a key without a value and ends in a line without an equals
  // sign; none of these may spoil the other values.
  version.SetFileName(write("p.bin", elfWith("FixedFileVersion=2.10.7.65535\r\nFileFlagsMask=63\n"
                                             "FileFlags=2\nTranslation=0405 04E2\n"
                                             "ProductName=Mapy\nComments=\nnot a line\n")));
  ASSERT_EQ(version.GetError(), "");
  EXPECT_EQ(version.GetMajorVersion(), 2);
  EXPECT_EQ(version.GetMinorVersion(), 10);
  EXPECT_EQ(version.GetRelease(), 7);
  // The largest number that a version part can hold.
  EXPECT_EQ(version.GetBuild(), 65535);
  EXPECT_EQ(version.GetFileFlagsMask(), 63u);
  EXPECT_EQ(version.GetFileFlags(), 2u);
  EXPECT_EQ(version.GetLanguage(), "Czech");
  EXPECT_EQ(version.GetProductName(), "Mapy");
  // InfoString answers a key with an empty value by a text naming the key, whereas the getter for
  // the absent company name below gives an empty text.
  EXPECT_EQ(version.InfoString("Comments"), "No Comments");
  EXPECT_EQ(version.GetCompanyName(), "");
  // A second file replaces everything read from the first.
  version.SetFileName(write("q.txt", "text"));
  EXPECT_EQ(version.GetError(), "InfoSize=0");
  EXPECT_EQ(version.GetFileFlagsMask(), 0u);
}

TEST_F(FileVersion, ReadsTheRecordTheBuildPutIntoAProgram) {
  ASSERT_NE(kTestVersionRecord[0], 0);
  TFileVersion version;
  // On Linux this link leads to the running program's file, so the record is read back from the
  // built binary and not from memory.
  version.SetFileName("/proc/self/exe");
  ASSERT_EQ(version.GetError(), "");
  EXPECT_EQ(version.GetMajorVersion(), 3);
  EXPECT_EQ(version.GetMinorVersion(), 14);
  EXPECT_EQ(version.GetInternalName(), "LEN");
  EXPECT_EQ(version.GetProductName(), "Test program");
}

} // namespace
} // namespace kuv
