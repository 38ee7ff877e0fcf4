// The raster placement editor: dropped files, a click on overlapping rasters with the dialog
// walking back through them, the shift by two points under alternating names, and reading a
// folder.
#include "devices/rasters/raster_manipulator.h"

#include "devices/rasters/raster_dialog.h"
#include "devices/rasters/raster_elements.h"
#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/tests/world_test_support.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"
#include "shell/register_classes.h"

namespace kuv {
namespace {

class RasterManipulator : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterShellClasses();
    RegisterDevicesClasses();
    SetRasterServerFactory(FileRasterServerFactory());
    SetRasterSwitch(true);
    SetWorld(world);
    folder = test::MakeTestFolder("kuv_rasman_");
    layer = new TRectEntity;
    layer->SetName("RASTRY");
    world->AddElement(layer);
    device = new TBitmapDevice;
    device->SetBitmap(&picture);
    // The map shows the model from (1000, 2000) to (1400, 2300).
    device->GetProjection()->ChangeProjectionByRect({1000, 2000, 1400, 2300}, device->GetPage());
    tool = new TRasterManipulator;
    world->AddElement(tool);
    tool->SetDevice(device);
    tool->SetRasterLayerName("RASTRY");
    tool->SetEditorStatus(gesSelect);
  }
  void TearDown() override {
    tool->SetDevice(nullptr);
    device->SetBitmap(nullptr);
    delete device;
    SetRasterSwitch(false);
    std::filesystem::remove_all(folder);
    SetWorld(nullptr);
    DrawingWorldTest::TearDown();
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  // A georeferenced raster of 40 x 20 pixels of 1 m from the model corner (left, top).
  std::string geoRaster(const std::string& name, double left, double top) {
    test::WritePeerRaster(
        path(name),
        {"GTiff", 40, 20, 3, {}, true, {left, 1, 0, top, 0, -1}, {}, [](int b, int x, int y) {
           return uint8_t(x + y + b);
         }});
    return path(name);
  }
  void click(double x, double y, TMouseButton button = mbLeft) {
    TPageProjection* p = device->GetProjection();
    TNelpaMouseEvent::CreateAll(tm_MouseUp, device, tool, 0, button, p->GetPageX(x), p->GetPageY(y),
                                true)
        ->Post();
    ProcessMessages();
  }

  std::filesystem::path folder;
  TRectEntity* layer = nullptr;
  TBitmap picture{400, 300};
  TBitmapDevice* device = nullptr;
  TRasterManipulator* tool = nullptr;
};

TEST_F(RasterManipulator, DroppedFileWithoutGeoreferenceIsRefused) {
  test::WritePeerRaster(path("plain.png"), {"PNG", 10, 10, 3, {}, false, {}, {}, [](int, int, int) {
                                              return uint8_t(7);
                                            }});
  tool->AddRasterFile(path("plain.png"));
  tool->AddRasterFile(geoRaster("a.tif", 1000, 2100));
  tool->AddRasterFile(path("a.tif"));
  ProcessMessages();
  ASSERT_EQ(layer->GetCount(), 1);
  EXPECT_EQ(layer->Get(0)->GetName(), path("a.tif"));
  EXPECT_EQ(tool->GetDropRastersCount(), 1);
  tool->AddRasterFile("");
  ProcessMessages();
  EXPECT_EQ(tool->GetDropRastersCount(), 0);
}

TEST_F(RasterManipulator, ClickSelectsTheLastAndNextWalksBack) {
  for (const char* name : {"a.tif", "b.tif", "c.tif"})
    tool->AddRasterFile(geoRaster(name, 1000, 2100));
  ProcessMessages();
  ASSERT_EQ(layer->GetCount(), 3);
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  std::vector<std::string> shown;
  std::vector<bool> next;
  ui.OnShowModal = [&](TGuiForm*) {
    shown.push_back(dialog->GetInput()->GetName());
    next.push_back(dialog->GetForm()->GetNextEnabled());
  };
  for (int32_t answer : {8, 8, 8}) ui.ModalAnswers.push_back(answer);
  click(1010, 2090);
  EXPECT_EQ(shown, (std::vector<std::string>{path("c.tif"), path("b.tif"), path("a.tif")}));
  EXPECT_EQ(next, (std::vector<bool>{true, true, false}));
}

TEST_F(RasterManipulator, ShiftWritesAlternatingNamesWithTheOriginMoved) {
  tool->AddRasterFile(geoRaster("map.tif", 1000, 2100));
  ProcessMessages();
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  const char* expected[] = {"shcit_map.cit", "shcit1_map.cit", "shcit_map.cit"};
  double left = 1000, top = 2100;
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    ui.ModalAnswers.push_back(6);
    click(left + 10, top - 10);
    EXPECT_EQ(tool->GetEditorStatus(), gesEdit);
    click(1100, 2050); // the first point
    click(1103, 2046); // the second
    click(1200, 2200); // the shift
    EXPECT_EQ(tool->GetEditorStatus(), gesSelect);
    auto* raster = As<TRaster>(layer->Get(0));
    EXPECT_EQ(raster->GetFileName(), path(name));
    EXPECT_TRUE(raster->GetActive());
    const test::TPeerPixels peer = test::ReadPeer(path(name));
    left += tool->FX2 - tool->FX1;
    top += tool->FY2 - tool->FY1;
    EXPECT_NEAR(peer.transform[0], left, 1e-6);
    EXPECT_NEAR(peer.transform[3], top, 1e-6);
    EXPECT_EQ(peer.at(0, 5, 3), 8);
  }
  EXPECT_TRUE(std::filesystem::exists(path("map.tif")));
}

TEST_F(RasterManipulator, ReadingAFolderKeepsRastersOutsideTheViewInactive) {
  const std::filesystem::path dir = folder / "rasters";
  std::filesystem::create_directories(dir / "sub.tif");
  test::WritePeerRaster(
      (dir / "in.tif").string(),
      {"GTiff", 40, 20, 3, {}, true, {1100, 1, 0, 2200, 0, -1}, {}, [](int, int, int) {
         return uint8_t(1);
       }});
  test::WritePeerRaster(
      (dir / "out.tif").string(),
      {"GTiff", 40, 20, 3, {}, true, {5000, 1, 0, 9000, 0, -1}, {}, [](int, int, int) {
         return uint8_t(1);
       }});
  test::WritePeerRaster(
      (dir / "plain.jpg").string(),
      {"JPEG", 16, 16, 3, {}, false, {}, {}, [](int, int, int) { return uint8_t(1); }});
  test::WritePeerRaster(
      (dir / "other.png").string(),
      {"PNG", 16, 16, 3, {}, true, {1100, 1, 0, 2200, 0, -1}, {}, [](int, int, int) {
         return uint8_t(1);
       }});
  std::ofstream(dir / "notes.txt") << "not a raster";
  tool->AddRasterFile(geoRaster("old.tif", 1000, 2100));
  ProcessMessages();
  SetPropStringByName(tool, "RastersForDeviceDirectory", dir.string());
  ASSERT_EQ(layer->GetCount(), 2);
  auto* in = As<TRaster>(layer->Get(0));
  auto* out = As<TRaster>(layer->Get(1));
  EXPECT_EQ(in->GetName(), (dir / "in.tif").string());
  EXPECT_TRUE(in->GetActive());
  EXPECT_EQ(out->GetName(), (dir / "out.tif").string());
  EXPECT_FALSE(out->GetActive());
}

} // namespace
} // namespace kuv
