// Script library: paths, files and folders, starting programs and documents, and help files.
#include "library/file_tools.h"

#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/desktop_opener.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"
#include "shell/start_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Implements script tools that take file and folder names from their fields, act on the file
// system, and mostly report through FResult as a path, "true" or "false", or an error code in
// digits. File system failures are collected in error codes or caught, then turned into those
// results. Copying a single file is the shared building block: renaming falls back on it between
// file systems, and copying a folder runs it for each listed entry that is not a directory. Long
// copies call ProcessMessages between steps and show progress, with sizes capped at the largest
// int32_t.
int32_t clampToInt32(uint64_t value) {
  return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX));
}

} // namespace

// --- paths -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGetAbsoluteFilePath, TResultTool, "t_PexPro1") {
  using T = TGetAbsoluteFilePath;
  b.FieldString<&T::FPath>("Path");
  b.FieldString<&T::FRootPath>("RootPath");
}

std::string TGetAbsoluteFilePath::NumberToPropertyName(int32_t number) {
  if (number == 0) return "Path";
  return number == 1 ? "RootPath" : std::string();
}

void TGetAbsoluteFilePath::DoIt() { FResult = ExpandRelativePath(FRootPath, FPath); }

KUV_IMPLEMENT_CLASS(TGetRelativeFilePath, TGetAbsoluteFilePath, "t_PexPro1") {}

void TGetRelativeFilePath::DoIt() {
  // The path is returned unchanged unless the root is found to be its beginning; a path without a
  // colon is taken as having no root to strip.
  FResult = FPath;
  if (FPath.find(':') == std::string::npos) return;
  std::string root = FRootPath.empty() ? ExpandProgramPath("") : FRootPath;
  // The closing delimiter makes the root match whole folder names only, so a root "C:\Data" does
  // not match the start of "C:\Database".
  root = root.empty() ? "\\" : IncludePathDelimiter(root);
  const size_t rootLength = Utf8Length(root);
  if (Utf8Length(FPath) < rootLength) return;
  // The root's length is counted in characters and then converted to a byte offset in the path, so
  // the cut cannot fall inside a multibyte character. With the root "C:\Data\" of 8 characters,
  // "C:\Data\a.txt" gives "a.txt".
  const size_t split = Utf8ByteOffset(FPath, rootLength);
  if (LocaleSameText(FPath.substr(0, split), root)) FResult = FPath.substr(split);
}

// Deriving from TDeleteFile only borrows its FileName property; DoIt is replaced, so nothing is
// deleted.
KUV_IMPLEMENT_CLASS(TExtractFileName, TDeleteFile, "t_PexPro1") {}
KUV_IMPLEMENT_CLASS(TExtractFilePath, TDeleteFile, "t_PexPro1") {}

void TExtractFileName::DoIt() { FResult = ExtractFileName(FFileName); }

void TExtractFilePath::DoIt() { FResult = ExtractFilePath(FFileName); }

// --- files -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDeleteFile, TResultTool, "t_PexPro1") {
  b.FieldString<&TDeleteFile::FFileName>("FileName");
}

std::string TDeleteFile::NumberToPropertyName(int32_t) { return "FileName"; }

void TDeleteFile::DoIt() {
  const std::string path = ResolvePath(FFileName);
  std::error_code ec;
  // The directory test is needed because fs::remove would also delete an empty folder. Failures
  // end in ec and are not reported; a missing file is simply left at that.
  if (!FFileName.empty() && !fs::is_directory(path, ec)) fs::remove(path, ec);
}

KUV_IMPLEMENT_CLASS(TFileExists, TDeleteFile, "t_PexPro1") {}
KUV_IMPLEMENT_CLASS(TDirectoryExists, TDeleteFile, "t_PexPro1") {}

void TFileExists::DoIt() {
  std::error_code ec;
  const std::string path = ResolvePath(FFileName);
  FResult =
      !FFileName.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec) ? "true" : "false";
}

void TDirectoryExists::DoIt() {
  std::error_code ec;
  FResult = !FFileName.empty() && fs::is_directory(ResolvePath(FFileName), ec) ? "true" : "false";
}

KUV_IMPLEMENT_CLASS(TCopyFile, TDeleteFile, "t_PexPro1") {
  using T = TCopyFile;
  b.FieldString<&T::FFileName1>("FileName1");
  b.FieldInteger<&T::FProgressSize>("ProgressSize");
}

std::string TCopyFile::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"FileName", "FileName1", "ProgressSize"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

namespace {

// Closes the descriptor on whichever return leaves the copy. Copying is disabled because two
// owners would close the same number twice.
class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : FFd(fd) {}
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

} // namespace

// Code 1 means that the source name is empty, missing or a directory, 2 that the source cannot be
// opened or read, and 3 that the target cannot be created, written or committed. Success leaves
// FError 0 and FResult empty.
void TCopyFile::DoIt() {
  FError = 0;
  FResult.clear();
  auto fail = [this](int code) {
    FError = code;
    FResult = std::to_string(code);
  };
  const std::string source = ResolvePath(FFileName);
  struct stat info {};
  if (FFileName.empty() || ::stat(source.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return fail(1);
  TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return fail(2);
  // The optional lets the constructor run inside the try block while the object lives on for the
  // copy loop and the commit.
  std::optional<TReplacingFile> out;
  try {
    out.emplace(ResolvePath(FFileName1));
  } catch (const ENelpa&) {
    return fail(3);
  }
  ProcessMessages();
  const auto size = static_cast<uint64_t>(info.st_size);
  if (FProgressSize == 0) FProgressSize = 1024;
  // The size read at the start only steers the progress display; it does not limit the copy.
  // ProgressSize 0 becomes 1024 in the field itself, and a negative value counts as 0 here, so any
  // non-empty file then starts the display.
  if (size > static_cast<uint64_t>(std::max<int32_t>(FProgressSize, 0))) {
    StartProgress("Copy " + FFileName, 0, clampToInt32(size));
    SetProgressText(FFileName1);
    SetProgress(0);
  }
  // Large blocks, copied inside the kernel where it can: the copy goes on to
  // the end of the file, and the progress follows it block by block.
  constexpr size_t kBlock = 1 << 20;
  uint64_t done = 0;
  for (;;) {
    bool readFailed = false;
    size_t n = 0;
    try {
      n = out->CopyFrom(in.Get(), kBlock, &readFailed);
    } catch (const ENelpa&) {
      return fail(3); // the unfinished target goes with `out`
    }
    // The read failure must be tested before the zero count: a failed read that delivered nothing
    // would otherwise pass for the end of the file, and a shortened target would be committed.
    if (readFailed) return fail(2);
    if (n == 0) break;
    ProcessMessages();
    done += n;
    SetProgress(clampToInt32(done));
  }
  try {
    out->Commit();
  } catch (const ENelpa&) {
    return fail(3);
  }
}

KUV_IMPLEMENT_CLASS(TRenameFile, TCopyFile, "t_PexPro1") {}

// Code 1 means an empty or missing source; code 2 covers every other failure, including a target
// that already exists.
void TRenameFile::DoIt() {
  FError = 0;
  FResult.clear();
  const std::string source = ResolvePath(FFileName);
  std::error_code ec;
  if (FFileName.empty() || !fs::exists(source, ec)) {
    FError = 1;
    FResult = "1";
    return;
  }
  const std::string target = ResolvePath(FFileName1);
  bool moved = false;
  // The target is tested beforehand because a POSIX rename silently replaces an existing file.
  // symlink_status looks at the link itself, so even a link that leads nowhere counts as existing.
  if (!FFileName1.empty() && !fs::exists(fs::symlink_status(target, ec))) {
    fs::rename(source, target, ec);
    moved = !ec;
    if (ec == std::errc::cross_device_link && fs::is_regular_file(source, ec)) {
      // Another file system: copied whole, then the source removed.
      TCopyFile copy;
      copy.FFileName = source;
      copy.FFileName1 = target;
      copy.DoIt();
      // The source is removed only after the copy has reported no error. If the removal fails, the
      // result is 2 and the finished copy remains at the target.
      moved = copy.GetError() == 0 && fs::remove(source, ec);
    }
  }
  if (!moved) {
    FError = 2;
    FResult = "2";
  }
}

// --- folders -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCopyDirectory, TResultTool, "t_PexPro1") {
  using T = TCopyDirectory;
  b.FieldString<&T::FDirectory>("Directory");
  b.FieldString<&T::FDirectory1>("Directory1");
}

std::string TCopyDirectory::NumberToPropertyName(int32_t number) {
  if (number == 0) return "Directory";
  return number == 1 ? "Directory1" : std::string();
}

// Result "1" means an unusable source folder and "2" a target folder that does not exist yet. "3"
// means that something failed along the way: the remaining entries are still tried, so a partial
// copy stays behind.
void TCopyDirectory::DoIt() {
  FResult = "0";
  std::error_code ec;
  const fs::path source = ResolvePath(FDirectory);
  if (FDirectory.empty() || !fs::is_directory(source, ec)) {
    FResult = "1";
    return;
  }
  const fs::path targetFolder = ResolvePath(FDirectory1);
  if (FDirectory1.empty() || !fs::is_directory(targetFolder, ec)) {
    FResult = "2";
    return;
  }
  FDirectory1 = IncludePathDelimiter(FDirectory1);
  StartProgress("copy Dir " + FDirectory + " to " + FDirectory1, 0, 0);
  SetProgressText("Čtení složky ...");
  ProcessMessages();
  // The tree is listed first (without recursion), then copied in order.
  std::vector<fs::directory_entry> entries;
  bool failed = false;
  for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  if (ec) failed = true;
  SetMaxProgress(clampToInt32(entries.size()));
  fs::path name = source.filename();
  // A path ending in a separator has an empty last component, so the name comes from its parent:
  // "/a/docs/" gives "docs". Copied into "/b", the tree then lands in "/b/docs".
  if (name.empty()) name = source.parent_path().filename();
  const fs::path target = targetFolder / name;
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) failed = true;
  int32_t position = 0;
  for (const fs::directory_entry& entry : entries) {
    SetProgress(++position);
    SetProgressText(entry.path().filename().string());
    ProcessMessages();
    // The entry's path below the source is attached to the target: "/a/docs/x/y.txt" becomes
    // "/b/docs/x/y.txt". The walk lists a folder before its contents, so the folder has been
    // handled by the time its files come up.
    const fs::path copy = target / fs::relative(entry.path(), source, ec);
    if (entry.is_directory(ec)) {
      fs::create_directories(copy, ec);
      if (ec || !fs::is_directory(copy, ec)) failed = true;
      continue;
    }
    TCopyFile file;
    file.FFileName = entry.path().string();
    file.FFileName1 = copy.string();
    file.FProgressSize = 500000;
    file.DoIt();
    if (file.GetError() != 0) failed = true;
  }
  if (failed) FResult = "3";
}

KUV_IMPLEMENT_CLASS(TForceDirectories, TResultTool, "t_PexPro1") {
  b.FieldString<&TForceDirectories::FDirectory>("Directory");
}

std::string TForceDirectories::NumberToPropertyName(int32_t) { return "Directory"; }

void TForceDirectories::DoIt() {
  FResult = "1";
  if (FDirectory.empty()) return;
  const std::string path = ResolvePath(FDirectory);
  std::error_code ec;
  fs::create_directories(path, ec);
  // Success is judged by whether the folder is there afterwards, since create_directories returns
  // false for one that already existed. An existing folder thus gives "0".
  if (fs::is_directory(path, ec)) FResult = "0";
}

// --- programs and help -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRunProcess, TTool, "t_PexPro1") {
  using T = TRunProcess;
  b.FieldString<&T::FFileName>("FileName");
  b.FieldString<&T::FParams>("Params");
}

std::string TRunProcess::NumberToPropertyName(int32_t number) {
  if (number == 0) return "FileName";
  return number == 1 ? "Params" : std::string();
}

void TRunProcess::DoIt() {
  // Params has two roles: the arguments when a program is named, or the document to open with the
  // desktop when FileName is empty. With both empty nothing happens.
  if (!FFileName.empty())
    (void)StartProgram(FFileName, FParams); // the child is reaped when it ends
  else if (!FParams.empty())
    OpenWithDesktop(FParams);
}

KUV_IMPLEMENT_CLASS(THTMLHelp, TResultTool, "t_PexPro1") {
  b.FieldString<&THTMLHelp::FFileName>("FileName");
}

std::string THTMLHelp::NumberToPropertyName(int32_t) { return "FileName"; }

void THTMLHelp::DoIt() {
  if (FFileName.empty()) return;
  // Anything from "::" on is a topic inside the help file and is dropped before opening:
  // "help.chm::/intro.htm" opens "help.chm".
  const size_t topic = FFileName.find("::");
  const std::string file = topic == std::string::npos ? FFileName : FFileName.substr(0, topic);
  // Without a viewer the user is told where the help lies, to open it himself.
  if (!OpenWithDesktop(file))
    UI().ShowMessage("Nápovědu nelze zobrazit: počítač nemá prohlížeč stránek HTML (program "
                     "xdg-open s prohlížečem). Otevřete v prohlížeči soubor " +
                     ResolvePath(file));
}

} // namespace kuv
