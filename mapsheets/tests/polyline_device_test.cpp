// The polyline recording device: strokes become lines, everything else reaches the inner device.
#include "mapsheets/annotations/polyline_device.h"

#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/class_registry.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// A recording device that also counts the polygons it is given.
class TPolygonCounter : public test::TRecordingDevice {
public:
  void Polygon(TEntity*) override { ++polygons; }
  int polygons = 0;
};

class PolyLineDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterGeometryClasses();
    RegisterMapsheetsClasses();
    device = new TPolyLine_Device;
    lines = new TGeometryElementCollection;
    keeper.AddElement(lines);
    device->SetLines(lines);
    device->SetDevice(&inner);
  }
  void TearDown() override { delete device; }
  TPolyLineElement* line(int i) { return As<TPolyLineElement>(lines->At(i)); }

  TPolygonCounter inner;
  TOwnerEntity keeper;
  TGeometryElementCollection* lines = nullptr;
  TPolyLine_Device* device = nullptr;
};

TEST_F(PolyLineDeviceTest, StrokesBecomeLinesAndDotsNothing) {
  device->Reset();
  device->MoveTo(1, 1); // a dot
  device->MoveTo(0, 0);
  device->LineTo(10, 0);
  device->LineTo(10, 5);
  device->MoveTo(3, 3);
  device->LineTo(3, 3); // two equal points
  device->MoveTo(7, 7); // a dot at the end
  device->Close();
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(line(0)->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(line(0)->GetMaxX(), 10);
  EXPECT_DOUBLE_EQ(line(0)->GetMaxY(), 5);
  EXPECT_EQ(line(1)->GetCoordsCount(), 2);
  EXPECT_EQ(device->GetActiveLine(), nullptr);
  EXPECT_DOUBLE_EQ(lines->GetMaxX(), 10) << "the collection grows by its lines";
  EXPECT_TRUE(inner.Ops.empty()) << "moves and lines are not passed on";
  TAreaElement area;
  device->Polygon(&area);
  EXPECT_EQ(inner.polygons, 1);
  EXPECT_EQ(device->GetPage(), inner.GetPage());
}

TEST_F(PolyLineDeviceTest, WithoutLinesNothingIsRecorded) {
  device->SetLines(nullptr);
  EXPECT_EQ(lines->GetOwnersCount(), 1) << "the former entity is let go";
  device->MoveTo(0, 0);
  device->LineTo(5, 5);
  device->Close();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(device->GetActiveLine(), nullptr);
  // Reset forgets the line being drawn; it stays as it is.
  device->SetLines(lines);
  device->MoveTo(0, 0);
  device->LineTo(5, 5);
  device->Reset();
  device->LineTo(9, 9);
  EXPECT_EQ(line(0)->GetCoordsCount(), 2);
  EXPECT_NE(GetRegisteredClass("TPolyLine_Device"), nullptr);
}

} // namespace
} // namespace kuv
