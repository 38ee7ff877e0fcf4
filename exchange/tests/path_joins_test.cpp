// Names of files joined to the folder they lie in: a folder of this system
// ("/srv/...") is joined with "/", a folder written the old format's way
// ("C:\...") keeps "\".
#include "exchange/dired_dbf_table.h"
#include "exchange/dired_export.h"
#include "exchange/dired_readers.h"
#include "exchange/field_transfer.h"
#include "exchange/islh_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kuv {
namespace {

// One block and one loader serve every row, so a setter called for a later folder must fully
// replace what an earlier one left.
TEST(PathJoins, FollowTheKindOfTheFolder) {
  TExpBlockName block;
  block.SetBlockName("B1");
  TLHC_XMLLoader loader;
  // The lambda returns by value, so each row keeps its own string although the same block is
  // changed again for the next row.
  auto fullBlockName = [&block](const std::string& folder) {
    block.SetBlockDir(folder);
    return block.GetFullBlockName();
  };
  auto tempDirectory = [&loader](const std::string& folder) {
    loader.SetTempDirectory(folder);
    return loader.GetTempDirectory();
  };
  // Folders come with and without a closing separator, and it must never be doubled: "/srv/blok/"
  // with "P" and 1 gives "/srv/blok/P0001.DBF", the number padded to four digits. An empty folder
  // counts as the old format's way, so the temporary directory becomes a single backslash.
  const std::pair<std::string, std::string> cases[] = {
      {DiredTableName("/srv/blok", "L", 12), "/srv/blok/L0012.DBF"},
      {DiredTableName("/srv/blok/", "P", 1), "/srv/blok/P0001.DBF"},
      {DiredTableName("C:\\B", "L", 12), "C:\\B\\L0012.DBF"},
      {TDireDObjectReader::JoinBlockPath("/srv/blok", "TN.LIN"), "/srv/blok/TN.LIN"},
      {TDireDObjectReader::JoinBlockPath("C:\\B", "TN.LIN"), "C:\\B\\TN.LIN"},
      {ControlFileName("/srv/ctl", 'L', 12, ".TDS"), "/srv/ctl/L0012.TDS"},
      {ControlFileName("C:\\ctl\\", 'P', 3, ".CRT"), "C:\\ctl\\P0003.CRT"},
      {fullBlockName("/srv/exp/"), "/srv/exp/B1.BLK"},
      {fullBlockName("/srv/exp"), "/srv/exp/B1.BLK"},
      {fullBlockName("C:\\Exp"), "C:\\Exp\\B1.BLK"},
      {tempDirectory("/tmp/islh/"), "/tmp/islh/"},
      {tempDirectory("/tmp/islh"), "/tmp/islh/"},
      {tempDirectory("C:\\Temp"), "C:\\Temp\\"},
      {tempDirectory(""), "\\"},
  };
  for (const auto& [joined, expected] : cases) EXPECT_EQ(joined, expected);
}

} // namespace
} // namespace kuv
