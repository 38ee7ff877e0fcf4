// Opening a document, folder or address with the desktop's default application.
#include "platform/desktop_opener.h"

#include "platform/paths.h"
#include "platform/process.h"

#include <atomic>
#include <cstdlib>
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
  // The process object hands the child to the background reaper when freed.
  return StartProcess(program, {target}) != nullptr;
}

bool OpenWithDesktop(const std::string& target) {
  const std::string given = isAddress(target) ? target : ResolvePath(target);
  TDesktopOpener chosen = opener.load();
  return chosen ? chosen(given) : XdgOpen(given);
}

void SetDesktopOpener(TDesktopOpener value) { opener.store(value); }

} // namespace kuv
