// Runs every script of tests/data/scripts/*.pex in the headless session and compares its
// protocol with the .out file.
#include "script/tests/pex_script_driver.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace kuv {
namespace {

const std::filesystem::path scriptFolder = std::filesystem::path(KUV_TEST_DATA) / "scripts";

class SessionPexScript : public ::testing::TestWithParam<std::string> {};

// Each script runs in a folder of its own, so pictures it writes by a relative name stay out of
// the folder the tests run in.
TEST_P(SessionPexScript, ProtocolMatchesExpected) {
  namespace fs = std::filesystem;
  const fs::path work =
      fs::temp_directory_path() / ("kuv_session_" + GetParam() + "_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  test::CheckPexScript(scriptFolder, GetParam());
  fs::current_path(previous);
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SessionPexScript,
                         ::testing::ValuesIn(test::PexScriptNames(scriptFolder)),
                         test::PexTestName);

} // namespace
} // namespace kuv
