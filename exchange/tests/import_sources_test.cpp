// The path lists of a DireD import, filled by writing their properties.
#include "exchange/import_sources.h"

#include "exchange/register_classes.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class ImportSourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
  }
};

TEST_F(ImportSourcesTest, PathsAddedByPropertyOneAtATime) {
  auto* source = As<TDireDImportSource>(CreateElementByClassName("TDireDImportSource"));
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->GetNoRasters());
  source->SetPropertyStringByName("NewBlock", "C:\\Data\\B1");
  source->SetPropertyStringByName("NewBlock", "C:\\Data\\B1");
  source->SetPropertyStringByName("NewBlock", "");
  source->SetPropertyStringByName("NewLibrary", "");
  EXPECT_EQ(source->GetPropertyStringByName("NewBlock"), "");
  ASSERT_EQ(source->GetBlocks()->Count(), 2);
  EXPECT_EQ(source->GetBlocks()->GetItem(1)->GetSourcePath(), "C:\\Data\\B1");
  EXPECT_EQ(source->GetBlocks()->GetItem(2), nullptr);
  EXPECT_FALSE(source->GetNoBlocks());
  // The empty path made the library list and added nothing to it.
  EXPECT_TRUE(source->GetNoLibraries());
  EXPECT_EQ(source->Count(), 2);
  source->GetRasters();
  EXPECT_TRUE(source->GetNoRasters());
  source->SetPropertyStringByName("NewRaster", "r.blk");
  EXPECT_FALSE(source->GetNoRasters());

  // A list given from outside replaces the child list and is not adopted.
  TDireDImportBlocks outside;
  outside.AddItem("X");
  source->SetBlocks(&outside);
  EXPECT_EQ(source->GetBlocks(), &outside);
  EXPECT_EQ(source->IndexOf(&outside), -1);
  EXPECT_EQ(source->Count(), 2);
  source->SetBlocks(nullptr);
  delete source;
}

} // namespace
} // namespace kuv
