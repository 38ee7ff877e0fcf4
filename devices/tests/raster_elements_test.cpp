// Picture-file and raster elements: the path properties, opening a raster through the server,
// its extent from the georeference and its error codes.
#include "devices/rasters/raster_elements.h"

#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "devices/tests/memory_raster_server.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/register_classes.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// These tests check picture-file and raster elements without any real image: a factory kept in the
// fixture hands out servers that all work on one TMemoryRaster. A test changes the fields of that
// raster, activates a TRaster, and compares the extent, error code or counters that result. The
// factory and the raster switch are global to the process, so SetUp installs them and TearDown
// puts them back.
class RasterElements : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDevicesClasses();
    folder = test::MakeTestFolder("kuv_raster_");
    file = (folder / "map.tif").string();
    // The content is no image. The file only has to exist, because a missing one gives error 2
    // before the memory raster matters.
    std::ofstream(file) << "raster";
    SetRasterSwitch(true);
    SetRasterServerFactory(&factory);
  }
  // The installed factory is a member of the fixture, so a pointer left behind would dangle once
  // the test object is gone.
  void TearDown() override {
    // The program's own server again, for the tests that follow in this process.
    SetRasterServerFactory(FileRasterServerFactory());
    SetRasterSwitch(false);
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  std::string file;
  // The size of 400 x 300 differs in both directions, so swapped axes show up in the expected
  // extents.
  test::TMemoryRaster memory = [] {
    test::TMemoryRaster m;
    m.columns = 400;
    m.rows = 300;
    return m;
  }();
  test::TMemoryServerFactory factory{&memory};
};

// The path ends with its separator. A new folder may be given with or without one: "D:\New" gains
// it, "E:\Other\" does not get a second.
TEST_F(RasterElements, PathSplitsAndReplacesTheFolder) {
  TBMPFileElement picture;
  picture.SetFileName("C:\\Maps\\Old\\sheet.bmp");
  EXPECT_EQ(picture.GetPath(), "C:\\Maps\\Old\\");
  picture.SetPath("D:\\New");
  EXPECT_EQ(picture.GetFileName(), "D:\\New\\sheet.bmp");
  picture.SetPath("E:\\Other\\");
  EXPECT_EQ(GetPropStringByName(&picture, "FileName"), "E:\\Other\\sheet.bmp");
}

// Without a georeference the extent is simply the pixels, 0,0 to 400,300. With one, the axes are
// swapped and negated, and half a pixel is added on each side. In the last case maxX is -700000 +
// 0.5 = -699999.5 and minX is -(700000 + 400) - 0.5 = -700400.5, from originY, extentY and
// horizRes. In the same way minY is -(1100000 + 300) - 1 = -1100301, from originX, extentX and
// vertRes.
TEST_F(RasterElements, ExtentFromTheGeoreferenceOrThePixels) {
  struct Case {
    const char* what;
    double originX, originY, extentX, extentY, horizRes, vertRes;
    bool geo;
    double minX, minY, maxX, maxY;
  };
  const Case cases[] = {
      {"origin 0,0 and resolutions 1 is no georeference", 0, 0, 300, 400, 1, 1, false, 0, 0, 400,
       300},
      {"origin 0,0 and resolutions 0 is none either", 0, 0, 300, 400, 0, 0, false, 0, 0, 400, 300},
      {"resolutions 0.5 georeference it", 0, 0, 150, 200, 0.5, 0.5, true, -200.25, -150.25, 0.25,
       0.25},
      {"a national origin, axes negated, half a pixel round", 1100000, 700000, 300, 400, 1, 2, true,
       -700400.5, -1100301, -699999.5, -1099999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The memory raster is filled before the element is activated, since activation is what opens
    // it and works out the extent.
    memory.originX = c.originX;
    memory.originY = c.originY;
    memory.extentX = c.extentX;
    memory.extentY = c.extentY;
    memory.horizRes = c.horizRes;
    memory.vertRes = c.vertRes;
    TRaster raster;
    raster.SetFileName(file);
    raster.SetActive(true);
    ASSERT_TRUE(raster.GetActive());
    EXPECT_EQ(raster.GetError(), 0);
    EXPECT_EQ(raster.GetGeoRaster(), c.geo);
    EXPECT_DOUBLE_EQ(raster.GetMinX(), c.minX);
    EXPECT_DOUBLE_EQ(raster.GetMinY(), c.minY);
    EXPECT_DOUBLE_EQ(raster.GetMaxX(), c.maxX);
    EXPECT_DOUBLE_EQ(raster.GetMaxY(), c.maxY);
    EXPECT_EQ(raster.GetPixelWidth(), 400);
    // Deactivating also clears what was learnt from the file: the georeference flag and the pixel
    // size go back to false and 0.
    raster.SetActive(false);
    EXPECT_FALSE(raster.GetGeoRaster());
    EXPECT_EQ(raster.GetPixelWidth(), 0);
    EXPECT_FALSE(raster.GetWarmUp());
  }
}

// A failed activation does not throw; it leaves the raster inactive with a code and a text. A
// missing factory and a factory that fails share code 1, so a caller cannot tell them apart.
TEST_F(RasterElements, ErrorsAreCodesAndTexts) {
  struct Case {
    const char* what;
    bool missingFile, noFactory, serverFails, openFails;
    int32_t error;
    const char* text;
  };
  const Case cases[] = {
      {"missing file", true, false, false, false, 2, "File not exists"},
      {"no raster server installed", false, true, false, false, 1, "RASLIB error"},
      {"the server cannot be made", false, false, true, false, 1, "RASLIB error"},
      {"the file cannot be opened", false, false, false, true, 3, "File open error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRasterServerFactory(c.noFactory ? nullptr : &factory);
    factory.fail = c.serverFails;
    memory.failOpen = c.openFails;
    TRaster raster;
    raster.SetFileName(c.missingFile ? (folder / "none.tif").string() : file);
    raster.SetActive(true);
    EXPECT_FALSE(raster.GetActive());
    EXPECT_FALSE(raster.GetWarmUp());
    EXPECT_EQ(raster.GetError(), c.error);
    EXPECT_EQ(GetPropStringByName(&raster, "ErrorText"), c.text);
    // The error sticks: a working server changes nothing until it is reset.
    SetRasterServerFactory(&factory);
    factory.fail = false;
    memory.failOpen = false;
    // The missing file is left out here because its name still points to nothing, so clearing the
    // error would not help.
    if (!c.missingFile) {
      raster.SetActive(true);
      EXPECT_FALSE(raster.GetActive());
      raster.SetError(0);
      raster.SetActive(true);
      EXPECT_TRUE(raster.GetActive());
    }
  }
}

// With the switch off the request is dropped without opening the file, as the counter shows. It is
// made again once the switch is on.
TEST_F(RasterElements, ActivationWaitsForTheRasterOption) {
  SetRasterSwitch(false);
  TRaster raster;
  raster.SetFileName(file);
  raster.SetActive(true);
  EXPECT_FALSE(raster.GetActive());
  EXPECT_EQ(memory.opened, 0);
  SetRasterSwitch(true);
  raster.SetActive(true);
  EXPECT_TRUE(raster.GetActive());
}

TEST_F(RasterElements, NewFileNameReopensAnActiveRasterOnly) {
  const std::string second = (folder / "second.tif").string();
  // The second file has to exist, or the reopening would end with the missing-file error.
  std::ofstream(second) << "raster";
  TRaster raster;
  raster.SetFileName(file);
  EXPECT_EQ(memory.opened, 0);
  raster.SetActive(true);
  raster.SetFileName(second);
  EXPECT_TRUE(raster.GetActive());
  // One opening comes from SetActive and one from the new name; the single closing is that of the
  // first file. Setting a name on the inactive raster opened nothing.
  EXPECT_EQ(memory.opened, 2);
  EXPECT_EQ(memory.closed, 1);
  EXPECT_EQ(raster.GetFileName(), second);
}

TEST_F(RasterElements, ScanningResolutionOnlyForRastersWithoutGeoreference) {
  TRaster raster;
  raster.SetFileName(file);
  raster.SetHorizDPI(100); // inactive: ignored
  EXPECT_EQ(raster.GetHorizDPI(), 0);
  raster.SetActive(true);
  raster.SetHorizDPI(100);
  raster.SetVertDPI(300);
  EXPECT_EQ(raster.GetHorizDPI(), 100);
  // Pixels divided by dots per inch give inches, and 0.0254 turns them into metres: 400 / 100 *
  // 0.0254 = 0.1016 m wide, 300 / 300 * 0.0254 = 0.0254 m high.
  EXPECT_DOUBLE_EQ(raster.GetWidth(), 400 / 100.0 * 0.0254);
  EXPECT_DOUBLE_EQ(raster.GetHeight(), 300 / 300.0 * 0.0254);

  // A resolution other than 0 or 1 is enough to make the next raster georeferenced. Its width then
  // comes from the file, so the scanning resolution is ignored and stays 0.
  memory.horizRes = memory.vertRes = 0.5;
  TRaster geo;
  geo.SetFileName(file);
  geo.SetActive(true);
  ASSERT_TRUE(geo.GetGeoRaster());
  double width = geo.GetWidth();
  geo.SetHorizDPI(100);
  EXPECT_EQ(geo.GetHorizDPI(), 0);
  EXPECT_DOUBLE_EQ(geo.GetWidth(), width);
}

TEST_F(RasterElements, ViewEntryCarriesTheServer) {
  TRaster raster;
  raster.SetFileName(file);
  raster.SetActive(true);
  // The cast is unchecked. It holds because the factory installed in SetUp makes the servers, and
  // with them the view entries.
  auto* entry = static_cast<test::TMemoryViewEntry*>(raster.GetViewEntry());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->integers[1], 1);
  ASSERT_NE(entry->Server(), nullptr);
  EXPECT_EQ(entry->Server()->Raster(), &memory);
}

TEST_F(RasterElements, ClassesAreRegistered) {
  for (const char* name : {"TGraphicFileElement", "TBMPFileElement", "TRaster"}) {
    TElement* element = CreateElementByClassName(name);
    ASSERT_NE(element, nullptr) << name;
    EXPECT_TRUE(element->InheritsFrom(&TGraphicFileElement::StaticClass()));
    // The element created by name was added to no parent, so the test has to delete it.
    delete element;
  }
}

} // namespace
} // namespace kuv
