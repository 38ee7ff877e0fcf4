// The parcel map drawn by a script without a window: the village's cadastre exchange file read
// by the cadastre builder and its parcel parts drawn through the standard renderer table into a
// PNG, compared byte for byte with the reviewed picture in the test data.
#include "app/tools/pex_session.h"
#include "platform/regional_settings.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

void parcelMapReplace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool parcelMapUpdate(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value == '1';
}

// KUV_UPDATE_PEX_OUT=1 writes the expected protocol anew, KUV_UPDATE_GOLDEN=1 the picture
// (look at it before committing it).
TEST(ParcelMapScriptTest, ScriptReadsTheVillageAndDrawsItsPartsLikeTheReviewedPicture) {
  RegisterPexSessionClasses();
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const fs::path folder = test::MakeTestFolder("kuv_parcel_map_");
  const fs::path tests = fs::path(KUV_TEST_DATA).parent_path();
  const std::string make =
      "python3 '" + (tests / "make_vfk_samples.py").string() + "' '" + folder.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);

  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  std::string script = test::FileBytes(scripts / "parcel_map.pex");
  parcelMapReplace(script, "@DATA@", folder.string());
  std::ofstream(folder / "parcel_map.pex", std::ios::binary) << script;
  std::string protocol = RunPexSession((folder / "parcel_map.pex").string());
  parcelMapReplace(protocol, folder.string(), "@DATA@");
  const fs::path expectedProtocol = scripts / "parcel_map.out";
  if (parcelMapUpdate("KUV_UPDATE_PEX_OUT"))
    std::ofstream(expectedProtocol, std::ios::binary) << protocol;
  EXPECT_EQ(test::FileBytes(expectedProtocol), protocol);

  const std::string made = test::FileBytes(folder / "village_parcels.png");
  ASSERT_GT(made.size(), 8u);
  EXPECT_EQ(made.substr(1, 3), "PNG");
  const fs::path golden = fs::path(KUV_TEST_DATA) / "vfk" / "village_parcels.png";
  if (parcelMapUpdate("KUV_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << made;
  const bool same = made == test::FileBytes(golden);
  EXPECT_TRUE(same) << "the picture differs from " << golden << "; see the test's folder";
  if (same) fs::remove_all(folder);
}

} // namespace
} // namespace kuv
