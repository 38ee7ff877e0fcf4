// Runs every script of tests/data/scripts/*.pex headless, with the geometry classes registered,
// and compares its protocol with the .out file.
#include "geometry/register_classes.h"
#include "script/tests/pex_script_driver.h"

namespace kuv {
namespace {

const std::filesystem::path scriptFolder = std::filesystem::path(KUV_TEST_DATA) / "scripts";

class GeometryPexScript : public ::testing::TestWithParam<std::string> {};

TEST_P(GeometryPexScript, ProtocolMatchesExpected) {
  RegisterGeometryClasses();
  test::CheckPexScript(scriptFolder, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Scripts, GeometryPexScript,
                         ::testing::ValuesIn(test::PexScriptNames(scriptFolder)),
                         test::PexTestName);

} // namespace
} // namespace kuv
