// The program folder of a session test: the program's default root written into it as a fresh
// start writes it, and the options of its kuv.ini changed.
#pragma once

#include "app/default_root_files.h"
#include "shell/default_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kuv::test {

// Writes the embedded default root into the folder, kuv.ini beside it; false
// when it cannot be written.
inline bool WriteFreshRoot(const std::filesystem::path& folder) {
  const std::vector<TDefaultFile>& files = DefaultRootFiles();
  SetDefaultRootFiles(files.data(), files.size());
  const bool written = WriteDefaultRoot(folder.string() + "/", (folder / "kuv.ini").string());
  SetDefaultRootFiles(nullptr, 0);
  return written;
}

// Sets the value of an option that the ini text has.
inline void SetIniOption(std::string& ini, const std::string& key, const std::string& value) {
  const auto at = ini.find("\n" + key + "=");
  ASSERT_NE(at, std::string::npos) << key;
  const auto end = ini.find('\n', at + 1);
  ini.replace(at + 1, end - at - 1, key + "=" + value);
}

} // namespace kuv::test
