// Runs every script of tests/scripts/*.pex headless and compares its protocol with the .out file.
#include "script/tests/pex_script_driver.h"

namespace kuv {
namespace {

class LibraryPexScript : public ::testing::TestWithParam<std::string> {};

TEST_P(LibraryPexScript, ProtocolMatchesExpected) {
  test::CheckPexScript(KUV_PEX_SCRIPTS, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, LibraryPexScript,
                         ::testing::ValuesIn(test::PexScriptNames(KUV_PEX_SCRIPTS)),
                         test::PexTestName);

} // namespace
} // namespace kuv
