#include "library/file_tools.h"

#include "library/tests/library_fixture.h"
#include "platform/application.h"
#include "platform/desktop_opener.h"
#include "platform/tests/wait_until.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

namespace fs = std::filesystem;

class FileTools : public test::LibraryTest {
protected:
  // The environment belongs to the whole process, so a drive folder set by one test would still
  // hold in the next. Clearing a variable that was not set does no harm.
  void TearDown() override {
    unsetenv("KUV_DRIVE_C");
    unsetenv("KUV_DRIVE_D");
    LibraryTest::TearDown();
  }
  std::string path(const std::string& name) { return (folder / name).string(); }
};

TEST_F(FileTools, RelativeAndAbsolutePaths) {
  // The root matches regardless of case, Czech letters included, and with or without its closing
  // backslash. It must end at a folder boundary: C:\Dat is not inside C:\Data and comes back as
  // given, like a path on another drive.
  const struct {
    std::string tool, path, root, result;
  } cases[] = {
      {"TGetRelativeFilePath", "c:\\data\\Maps\\a.nel", "C:\\Data", "Maps\\a.nel"},
      {"TGetRelativeFilePath", "c:\\data\\Maps\\a.nel", "C:\\Data\\", "Maps\\a.nel"},
      {"TGetRelativeFilePath", "Maps\\a.nel", "C:\\Data", "Maps\\a.nel"},
      {"TGetRelativeFilePath", "D:\\x", "C:\\Data", "D:\\x"},
      {"TGetRelativeFilePath", "C:\\Dat", "C:\\Data", "C:\\Dat"},
      {"TGetRelativeFilePath", "C:\\ŽLUŤ\\a.nel", "c:\\žluť", "a.nel"},
      {"TGetAbsoluteFilePath", "Maps\\a.nel", "C:\\Data", "C:\\Data\\Maps\\a.nel"},
      {"TGetAbsoluteFilePath", "D:\\x", "C:\\Data", "D:\\x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call(c.tool, {c.path, c.root})) << c.tool << " " << c.path;
}

TEST_F(FileTools, NamesExistenceAndFolders) {
  write("a.txt", "x");
  // Rows run in order and share the folder: the first x/y/z row creates the folders, the second
  // finds them and still answers 0. Here 0 means success, and a.txt/b gives 1 because a file
  // stands where a folder is needed. A.TXT finds a.txt, so case does not count even on a host file
  // system that tells them apart.
  const struct {
    std::string tool, argument, result;
  } cases[] = {
      {"TExtractFileName", "C:\\Data\\a.txt", "a.txt"},
      {"TExtractFileName", "C:a.txt", "a.txt"},
      {"TExtractFilePath", "C:\\Data\\a.txt", "C:\\Data\\"},
      {"TExtractFilePath", "a.txt", ""},
      {"TExtractFileName", "/srv/data/a.txt", "a.txt"},
      {"TExtractFilePath", "/srv/data/a.txt", "/srv/data/"},
      {"TFileExists", path("a.txt"), "true"},
      {"TFileExists", path("A.TXT"), "true"},
      {"TFileExists", folder.string(), "false"},
      {"TFileExists", path("b.txt"), "false"},
      {"TDirectoryExists", folder.string(), "true"},
      {"TDirectoryExists", path("a.txt"), "false"},
      {"TForceDirectories", path("x/y/z"), "0"},
      {"TForceDirectories", path("x/y/z"), "0"},
      {"TForceDirectories", path("a.txt/b"), "1"},
      {"TForceDirectories", "", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call(c.tool, {c.argument})) << c.tool << " " << c.argument;
  EXPECT_TRUE(fs::is_directory(folder / "x" / "y" / "z"));
  // Deletion comes last because rows above need a.txt to exist.
  call("TDeleteFile", {path("a.txt")});
  EXPECT_FALSE(exists("a.txt"));
}

TEST_F(FileTools, CopyFileCodes) {
  const std::string whole(3000, 'k');
  write("src.bin", whole);
  // An empty Result means copied, 1 a source that is absent or a folder, 3 a target that cannot be
  // created. Code 2, a read that fails midway, has its own test below.
  const struct {
    std::string source, target, result;
    bool written;
  } cases[] = {
      {path("src.bin"), path("dst.bin"), "", true},
      {path("none.bin"), path("dst.bin"), "1", false},
      {folder.string(), path("dst.bin"), "1", false},
      {path("src.bin"), path("missing/dst.bin"), "3", false},
  };
  for (const auto& c : cases) {
    // Without this the copy made by the first row would still be there and the later rows would
    // seem to have written it.
    fs::remove(folder / "dst.bin");
    TTool* t = tool("TCopyFile", nullptr, {c.source, c.target});
    t->DoIt();
    EXPECT_EQ(c.result, t->GetPropertyStringByName("Result")) << c.source << " " << c.target;
    // Error repeats Result as a number. The empty text needs its own branch, as std::stoi throws
    // on it.
    EXPECT_EQ(c.result.empty() ? 0 : std::stoi(c.result), t->GetError());
    EXPECT_EQ(c.written, exists("dst.bin"));
    if (c.written) {
      EXPECT_EQ(whole, read("dst.bin"));
    }
    delete t;
  }
  // Empty, one block short, exactly one block: all copied to the end.
  for (size_t size : {size_t{0}, size_t{1023}, size_t{1024}, size_t{300000}}) {
    std::string bytes(size, '\0');
    // The pattern passes through all 256 byte values, so zeros and high bytes are copied too.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    write("s.bin", bytes);
    // From the second size on t.bin already exists, so the copy must also replace a target.
    EXPECT_EQ("", call("TCopyFile", {path("s.bin"), path("t.bin")}));
    EXPECT_EQ(bytes, read("t.bin")) << size;
  }
  // No temporary file stays behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
  // dst.bin is not counted: the last table row removed it and then failed to write.
  EXPECT_EQ(3, files); // src.bin, s.bin, t.bin
}

TEST_F(FileTools, ReadFailingMidwayGivesTwoAndKeepsTarget) {
  // The process's own memory opens as a file and fails on its first read.
  write("dst.bin", "old");
  TTool* t = tool("TCopyFile", nullptr, {"/proc/self/mem", path("dst.bin")});
  t->DoIt();
  EXPECT_EQ("2", t->GetPropertyStringByName("Result"));
  EXPECT_EQ(2, t->GetError());
  // The old content survives only if the target is left alone until the whole source has been
  // read.
  EXPECT_EQ("old", read("dst.bin"));
  delete t;
}

TEST_F(FileTools, RenameFileCodes) {
  write("a.txt", "A");
  write("b.txt", "B");
  // Each row starts from what the one before left: the first moves a.txt to c.txt, so the second
  // finds no source and gives 1. The last gives 2 because an existing target is not overwritten.
  const struct {
    std::string source, target, result;
  } cases[] = {
      {path("a.txt"), path("c.txt"), ""},
      {path("a.txt"), path("d.txt"), "1"},
      {path("c.txt"), path("missing/d.txt"), "2"},
      {path("c.txt"), path("b.txt"), "2"},
  };
  for (const auto& c : cases) {
    TTool* t = tool("TRenameFile", nullptr, {c.source, c.target});
    t->DoIt();
    EXPECT_EQ(c.result, t->GetPropertyStringByName("Result")) << c.source << " " << c.target;
    EXPECT_EQ(c.result.empty() ? 0 : std::stoi(c.result), t->GetError());
    delete t;
  }
  EXPECT_EQ("A", read("c.txt"));
  EXPECT_EQ("B", read("b.txt"));
}

TEST_F(FileTools, CopyDirectoryMakesSourceASubfolder) {
  fs::create_directories(folder / "c" / "A" / "sub" / "deep");
  fs::create_directories(folder / "d" / "B");
  write("c/A/one.txt", "1");
  write("c/A/sub/two.txt", "2");
  write("c/A/sub/deep/three.txt", "3");
  // These name the folders that stand for the drives, so C:\A is c/A and D:\B is d/B under the
  // test's folder.
  setenv("KUV_DRIVE_C", (folder / "c").c_str(), 1);
  setenv("KUV_DRIVE_D", (folder / "d").c_str(), 1);
  EXPECT_EQ("0", call("TCopyDirectory", {"C:\\A", "D:\\B"}));
  EXPECT_EQ("1", read("d/B/A/one.txt"));
  EXPECT_EQ("2", read("d/B/A/sub/two.txt"));
  EXPECT_EQ("3", read("d/B/A/sub/deep/three.txt"));
  EXPECT_EQ("1", call("TCopyDirectory", {"C:\\None", "D:\\B"}));
  EXPECT_EQ("2", call("TCopyDirectory", {"C:\\A", "D:\\None"}));
  EXPECT_FALSE(exists("d/None"));
  // A file that cannot be copied: the rest is copied, the result tells.
  fs::create_symlink(folder / "nowhere", folder / "c" / "A" / "broken");
  // Otherwise three.txt from the first copy would satisfy the last check.
  fs::remove_all(folder / "d" / "B" / "A");
  EXPECT_EQ("3", call("TCopyDirectory", {"C:\\A", "D:\\B"}));
  EXPECT_EQ("3", read("d/B/A/sub/deep/three.txt"));
}

TEST_F(FileTools, RunProcessHandsParamsAsOneArgument) {
  const std::string out = path("args.txt");
  // The script writes the argument count and the first argument to a .part file, then renames it.
  // The awaited name thus appears only with its full content.
  const std::string program =
      write("show-args", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out + ".part\"\nmv \"" +
                             out + ".part\" \"" + out + "\"\n");
  fs::permissions(program, fs::perms::owner_all);
  // A shell or a split at blanks would change these texts or the count; arriving as one unchanged
  // argument shows neither happened.
  for (const std::string params : {"made by \"script\" run.txt", "$(touch pwned).txt"}) {
    fs::remove(out);
    call("TRunProcess", {program, params});
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(out); })) << params;
    EXPECT_EQ("1\n" + params + "\n", read("args.txt"));
  }
  // Had the text been run as a command, the file would lie in the working directory or the test's
  // folder, so both are checked.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(exists("pwned"));
}

std::vector<std::string> opened;
bool recordOpen(const std::string& target) {
  opened.push_back(target);
  return true;
}

TEST_F(FileTools, DocumentsAndHelpGoToTheDesktopOpener) {
  SetDesktopOpener(&recordOpen);
  opened.clear();
  call("TRunProcess", {"", "https://example.org/?a=1&b=2"});
  call("TRunProcess", {"", ""});
  call("THTMLHelp", {"C:\\Help\\kuv.chm::/topic.htm"});
  SetDesktopOpener(nullptr);
  // The call with two empty texts opens nothing. The help path loses its topic after "::" and its
  // drive letter.
  EXPECT_EQ((std::vector<std::string>{"https://example.org/?a=1&b=2", "/Help/kuv.chm"}), opened);
}

bool refuseOpen(const std::string&) { return false; }

// Help that no viewer can show (no web browser on the machine) tells where the file lies.
TEST_F(FileTools, HelpWithoutAViewerSaysWhichFileToOpen) {
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  SetDesktopOpener(&refuseOpen);
  call("THTMLHelp", {"C:\\Help\\first-steps.html"});
  // Both are reset before the ASSERT, which leaves the test on failure, and before ui goes out of
  // scope.
  SetDesktopOpener(nullptr);
  SetUserInterface(nullptr);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_NE(ui.Texts()[0].find("prohlížeč"), std::string::npos) << ui.Texts()[0];
  EXPECT_NE(ui.Texts()[0].find("/Help/first-steps.html"), std::string::npos) << ui.Texts()[0];
}

} // namespace
} // namespace kuv
