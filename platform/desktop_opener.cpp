// Opening a document, folder or address with the desktop's default application.
#include "platform/desktop_opener.h"

#include "platform/paths.h"
#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace kuv {

namespace {

std::atomic<TDesktopOpener> opener{nullptr};

// The program of that name in one of PATH's folders; empty when none.
std::string findInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool isAddress(const std::string& target) {
  return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

} // namespace

bool XdgOpen(const std::string& target) {
  const std::string program = findInPath("xdg-open");
  if (program.empty()) return false;
  std::unique_ptr<TProcess> opener = StartProcess(program, {target});
  if (!opener) return false;
  // Without an application for the target it ends at once with an error;
  // with one it may stay as long as that application runs (it then stays
  // with the background reaper, which the process object hands it to).
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kXdgOpenAnswerMs);
  while (opener->Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return opener->Wait() == 0;
}

bool OpenWithDesktop(const std::string& target) {
  const std::string given = isAddress(target) ? target : ResolvePath(target);
  TDesktopOpener chosen = opener.load();
  return chosen ? chosen(given) : XdgOpen(given);
}

void SetDesktopOpener(TDesktopOpener value) { opener.store(value); }

std::string NewDocumentPath(const std::string& base) {
  namespace fs = std::filesystem;
  fs::path folder;
  std::error_code error;
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents)
    folder = documents;
  else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = fs::path(home) / "Documents";
    if (!fs::is_directory(folder, error)) folder = home;
  } else {
    folder = fs::temp_directory_path(error);
  }
  fs::path path = folder / (base + ".xlsx");
  for (int n = 2; fs::exists(path, error); ++n)
    path = folder / (base + " (" + std::to_string(n) + ").xlsx");
  return path.string();
}

} // namespace kuv
