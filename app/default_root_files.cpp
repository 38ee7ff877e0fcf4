// The program's default root: the files a fresh root folder receives.
#include "app/default_root_files.h"

#include "model/store_tools.h"
#include "model/typed_values.h"

namespace kuv {

namespace {

// The symbol kinds: an empty list named "Znacky_DBF", for the user's kinds.
bool writeSymbolKinds(const std::string& path) {
  auto* kinds = new TStringListElement;
  kinds->SetName("Znacky_DBF");
  TSave* saver = TSave::CreateAll(path);
  saver->SetInput(kinds);
  bool written = true;
  try {
    saver->DoIt();
  } catch (...) {
    written = false;
  }
  delete saver;
  delete kinds;
  return written;
}

} // namespace

const std::vector<TDefaultFile>& DefaultRootFiles() {
  static const std::vector<TDefaultFile> files = [] {
    std::vector<TDefaultFile> all = EmbeddedDefaultRootFiles();
    all.push_back({"KUV/Zn.nel", {}, &writeSymbolKinds});
    return all;
  }();
  return files;
}

} // namespace kuv
