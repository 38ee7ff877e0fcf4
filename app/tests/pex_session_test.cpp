// Runs every script of tests/data/scripts/*.pex in the headless session and compares its
// protocol with the .out file.
#include "script/tests/pex_script_driver.h"

namespace kuv {
namespace {

const std::filesystem::path scriptFolder = std::filesystem::path(KUV_TEST_DATA) / "scripts";

class SessionPexScript : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionPexScript, ProtocolMatchesExpected) {
  test::CheckPexScript(scriptFolder, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, SessionPexScript,
                         ::testing::ValuesIn(test::PexScriptNames(scriptFolder)),
                         test::PexTestName);

} // namespace
} // namespace kuv
