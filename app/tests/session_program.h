// The program folder of a session test: the program's default root written into it as a fresh
// start writes it, and the options of its kuv.ini changed.
#pragma once

#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "shell/default_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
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

// A fresh folder of a session test in the temporary folder, named after the
// test and this process: "prog" holds a copy of the program and its folder
// "KUV", "run" is where the program runs.
inline std::filesystem::path MakeSessionFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(base);
  for (const char* dir : {"prog/KUV", "run"}) fs::create_directories(base / dir);
  fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
  return base;
}

// Sets the value of an option that the ini text has.
inline void SetIniOption(std::string& ini, const std::string& key, const std::string& value) {
  const auto at = ini.find("\n" + key + "=");
  ASSERT_NE(at, std::string::npos) << key;
  const auto end = ini.find('\n', at + 1);
  ini.replace(at + 1, end - at - 1, key + "=" + value);
}

// A fresh root in the folder whose start is quiet: no intro dialog, no
// autosave, no editor, and the start script given.
inline void WriteRootWithStartScript(const std::filesystem::path& prog,
                                     const std::string& startScript) {
  ASSERT_TRUE(WriteFreshRoot(prog));
  std::string ini = ReadTestFile(prog / "kuv.ini");
  SetIniOption(ini, "StartScript", startScript);
  SetIniOption(ini, "DontViewProjectIntroDialog", "True");
  SetIniOption(ini, "AutoSave", "False");
  SetIniOption(ini, "EditorOn", "False");
  WriteTestFile(prog / "kuv.ini", ini);
}

} // namespace kuv::test
