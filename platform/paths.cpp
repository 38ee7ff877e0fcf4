// Windows-style paths of scripts and stored files mapped onto this file system.
#include "platform/paths.h"

#include "platform/locale_text.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The entry of the folder whose name equals the component without regard to
// case (only a folder when the path goes on below it); empty when there is
// none.
std::string matchEntry(const std::string& folder, const std::string& component, bool folderOnly) {
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop is skipped and nothing matches.
  fs::directory_iterator it(folder.empty() ? "." : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code kind;
    // When several entries differ only in case, the first one the iterator yields wins. An entry
    // whose type cannot be read sets kind, not ec: it counts as no folder and the search goes on.
    if (LocaleSameText(name, component) && (!folderOnly || it->is_directory(kind))) return name;
  }
  return {};
}

} // namespace

std::string DriveMapping(char letter) {
  if (!std::isalpha(static_cast<unsigned char>(letter))) return {};
  std::string variable = "KUV_DRIVE_";
  variable += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const char* mapped = std::getenv(variable.c_str());
  return mapped ? std::string(mapped) : std::string();
}

std::string ResolvePath(std::string_view input) {
  std::string path(input);
  for (char& c : path)
    if (c == '\\') c = '/';

  std::string base; // empty: relative to the current folder
  bool absolute = false;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    base = DriveMapping(path[0]);
    absolute = true;
    path.erase(0, 2);
  } else if (path.starts_with("/")) {
    absolute = true;
  }
  // An unmapped drive becomes "/" and a mapping "/srv/data" becomes "/srv/data/", so the first
  // component can follow directly. "C:x" counts from the root too.
  if (absolute && (base.empty() || base.back() != '/')) base.push_back('/');

  std::vector<std::string> components;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Empty pieces are dropped, so "//server//share" gives "server" and "share".
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }

  std::string result = base;
  bool matching = true;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (i > 0 || (!result.empty() && result.back() != '/')) result += '/';
    if (matching && component != "." && component != "..") {
      std::error_code ec;
      // An entry spelled exactly as given wins over one that differs in case.
      if (!fs::exists(fs::path(result + component), ec)) {
        std::string folder = result.empty() ? std::string(".") : result;
        // In "a/b/c" both "a" and "b" must match folders; "c" must do so only if the path ends in
        // "/".
        const bool folderOnly = i + 1 < components.size() || path.ends_with('/');
        std::string found = matchEntry(folder, component, folderOnly);
        if (found.empty()) {
          // Below a component that does not exist there is nothing to match, so the remaining ones
          // skip the lookup.
          matching = false;
        } else {
          result += found;
          continue;
        }
      }
    }
    result += component;
  }
  // Splitting lost a closing separator; "dir\" comes out as "dir/" again.
  if (path.size() > 1 && path.back() == '/' && !result.empty() && result.back() != '/')
    result += '/';
  return result.empty() ? std::string(".") : result;
}

} // namespace kuv
