// The raster placement editor: dropped files, a click on overlapping rasters with the dialog
// walking back through them, what the dialog's answers redraw and delete, the shift by two points
// under alternating names (cancelled, and failing), and reading a folder.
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

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

// The window that owns the editor: records the number of each message and
// what its data was.
class TRasterEditorOwner : public TOwnerEntity {
  KUV_CLASS(TRasterEditorOwner)
public:
  // Each message becomes one line, such as "29 nil", "35 TRaster" or "35 TRectEntity 1000,2100".
  // The corner, left and top cut to whole numbers, is added for plain rectangles only; a raster
  // also passes as a TRectEntity and is therefore excluded by its own cast.
  void HandleMessage(TNelpaMessage*& message, bool&) override {
    TElement* data = message->GetData();
    std::string what = data ? data->ClassName() : "nil";
    if (auto* rect = As<TRectEntity>(data); rect && !As<TRaster>(data))
      what += " " + std::to_string(static_cast<int>(rect->GetMinX())) + "," +
              std::to_string(static_cast<int>(rect->GetMaxY()));
    Seen.push_back(std::to_string(message->GetMessage()) + " " + what);
  }
  std::vector<std::string> Seen;
};
KUV_IMPLEMENT_CLASS(TRasterEditorOwner, TOwnerEntity, "tests") {}

namespace {

// The tests drive the placement editor as a user would: clicks are given in model coordinates,
// turned into page coordinates and posted as mouse events, while the dialog's answers wait in a
// queue. The editor finds its raster layer by name, works on a bitmap device and reports to an
// owner that records the messages. Files are real and written by the GDAL peer, so shifted rasters
// can be read back. Queue an answer before the click that opens the dialog, and deliver posted
// messages before checking the layer.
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
    owner = new TRasterEditorOwner;
    world->AddElement(owner);
    // The editor is placed under the owner so that the messages it sends arrive in the owner's
    // HandleMessage.
    owner->AddElement(tool);
    tool->SetDevice(device);
    tool->SetRasterLayerName("RASTRY");
    // In this state a click selects a raster and opens the dialog; answer 6 moves the editor on to
    // gesEdit.
    tool->SetEditorStatus(gesSelect);
  }
  void TearDown() override {
    // The editor stays in the world until the base TearDown, so it has to let go of the device
    // before the device is deleted. The device in turn lets go of the bitmap, which is a member of
    // the fixture.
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
    // The sample value is column plus row plus band, so a pixel read back later tells where it
    // came from. The raster reaches 40 to the right of left and 20 below top.
    test::WritePeerRaster(
        path(name),
        {"GTiff", 40, 20, 3, {}, true, {left, 1, 0, top, 0, -1}, {}, [](int b, int x, int y) {
           return uint8_t(x + y + b);
         }});
    return path(name);
  }
  // The model point is converted through the device's projection, so what the editor gets back may
  // differ slightly from the numbers passed in.
  void click(double x, double y, TMouseButton button = mbLeft) {
    TPageProjection* p = device->GetProjection();
    TNelpaMouseEvent::CreateAll(tm_MouseUp, device, tool, 0, button, p->GetPageX(x), p->GetPageY(y),
                                true)
        ->Post();
    settle();
  }
  // Delivers the messages that the handlers post, too.
  static void settle() {
    // The number of rounds is limited, so handlers that keep posting to each other cannot hang the
    // test.
    for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  std::filesystem::path folder;
  TRectEntity* layer = nullptr;
  // The bitmap has as many pixels as the shown area has model units, 400 x 300, so a pixel is
  // about one unit.
  TBitmap picture{400, 300};
  TBitmapDevice* device = nullptr;
  TRasterManipulator* tool = nullptr;
  TRasterEditorOwner* owner = nullptr;
};

TEST_F(RasterManipulator, DroppedFileWithoutGeoreferenceIsRefused) {
  test::WritePeerRaster(path("plain.png"), {"PNG", 10, 10, 3, {}, false, {}, {}, [](int, int, int) {
                                              return uint8_t(7);
                                            }});
  tool->AddRasterFile(path("plain.png"));
  tool->AddRasterFile(geoRaster("a.tif", 1000, 2100));
  tool->AddRasterFile(path("a.tif"));
  ProcessMessages();
  // Of the three calls one raster remains: the picture without a georeference is refused, and the
  // second drop of a.tif adds no duplicate.
  ASSERT_EQ(layer->GetCount(), 1);
  EXPECT_EQ(layer->Get(0)->GetName(), path("a.tif"));
  EXPECT_EQ(tool->GetDropRastersCount(), 1);
  tool->AddRasterFile("");
  ProcessMessages();
  EXPECT_EQ(tool->GetDropRastersCount(), 0);
}

TEST_F(RasterManipulator, ClickSelectsTheLastAndNextWalksBack) {
  // All three rasters cover the same place, so one click hits them all and the order of adding
  // decides which comes first.
  for (const char* name : {"a.tif", "b.tif", "c.tif"})
    tool->AddRasterFile(geoRaster(name, 1000, 2100));
  ProcessMessages();
  ASSERT_EQ(layer->GetCount(), 3);
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  std::vector<std::string> shown;
  std::vector<bool> next;
  ui.OnShowModal = [&](TGuiForm*) {
    // The input is noted while the dialog is open, because the same dialog is shown again with
    // another raster after each answer 8.
    shown.push_back(dialog->GetInput()->GetName());
    next.push_back(dialog->GetForm()->GetNextEnabled());
  };
  // There are three answers for three rasters. The last 8 finds no raster before a.tif, and the
  // dialog is not shown a fourth time.
  for (int32_t answer : {8, 8, 8}) ui.ModalAnswers.push_back(answer);
  click(1010, 2090);
  EXPECT_EQ(shown, (std::vector<std::string>{path("c.tif"), path("b.tif"), path("a.tif")}));
  EXPECT_EQ(next, (std::vector<bool>{true, true, false}));
}

// Each shift reads the raster's current file and writes under the other name, so the source is not
// overwritten while it is read. The prefix is replaced, not piled up: shcit_map.cit is followed by
// shcit1_map.cit, and the third shift uses the first name again.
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
    // The click follows the raster as it moves. Ten units in from its left and top edges is inside
    // its 40 x 20 area.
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
    // The expected origin uses the points the editor stored, not the 3 and -4 of the clicks,
    // because these passed through page coordinates. The sums add up over the three rounds, as
    // each shift starts from the previous result.
    left += tool->FX2 - tool->FX1;
    top += tool->FY2 - tool->FY1;
    EXPECT_NEAR(peer.transform[0], left, 1e-6);
    EXPECT_NEAR(peer.transform[3], top, 1e-6);
    // Column 5 plus row 3 in band 0 gives 8, so the shift moved the origin and left the pixels in
    // place.
    EXPECT_EQ(peer.at(0, 5, 3), 8);
  }
  EXPECT_TRUE(std::filesystem::exists(path("map.tif")));
}

TEST_F(RasterManipulator, ReadingAFolderKeepsRastersOutsideTheViewInactive) {
  const std::filesystem::path dir = folder / "rasters";
  // This is a folder whose name ends like a raster file; it must not become a raster.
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
  // This picture has the same georeference as in.tif and is still left out, so a georeference
  // alone does not get a file into the layer.
  test::WritePeerRaster(
      (dir / "other.png").string(),
      {"PNG", 16, 16, 3, {}, true, {1100, 1, 0, 2200, 0, -1}, {}, [](int, int, int) {
         return uint8_t(1);
       }});
  std::ofstream(dir / "notes.txt") << "not a raster";
  tool->AddRasterFile(geoRaster("old.tif", 1000, 2100));
  ProcessMessages();
  // Setting the property is what starts the reading. It also replaces the layer's content: old.tif
  // is gone and the two TIFF files remain.
  SetPropStringByName(tool, "RastersForDeviceDirectory", dir.string());
  ASSERT_EQ(layer->GetCount(), 2);
  auto* in = As<TRaster>(layer->Get(0));
  auto* out = As<TRaster>(layer->Get(1));
  EXPECT_EQ(in->GetName(), (dir / "in.tif").string());
  EXPECT_TRUE(in->GetActive());
  EXPECT_EQ(out->GetName(), (dir / "out.tif").string());
  // The raster at 5000, 9000 lies outside the shown area of 1000 to 1400 by 2000 to 2300, so it is
  // listed but not opened.
  EXPECT_FALSE(out->GetActive());
}

TEST_F(RasterManipulator, DialogResultsRedrawAndDelete) {
  struct Case {
    const char* what;
    double x, y; // the click: on the rasters, or beside them
    int32_t result;
    int rastersLeft;
    std::vector<std::string> seen;
  };
  // The point 1010, 2090 lies on a.tif, which covers 1000 to 1040 by 2080 to 2100; 1300, 2200 lies
  // on neither raster and so stands for all of them. After a single deletion the message carries a
  // plain rectangle with the old place, since the raster itself is no longer there to be passed.
  const Case cases[] = {
      {"OK on a raster: that raster redrawn", 1010, 2090, 1, 2, {"35 TRaster", "29 nil"}},
      {"OK for all rasters: the whole map", 1300, 2200, 1, 2, {"34 nil", "29 nil"}},
      {"delete a raster: its rectangle redrawn",
       1010,
       2090,
       3,
       1,
       {"35 TRectEntity 1000,2100", "29 nil"}},
      {"delete all rasters of the layer", 1300, 2200, 3, 0, {"34 nil", "29 nil"}},
      {"cancel", 1010, 2090, 2, 2, {}},
  };
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases delete rasters, so each one starts with a fresh pair.
    layer->FreeAll();
    tool->AddRasterFile(geoRaster("a.tif", 1000, 2100));
    tool->AddRasterFile(geoRaster("b.tif", 1100, 2100));
    settle();
    ASSERT_EQ(layer->GetCount(), 2);
    // Adding the rasters may have sent messages of its own, so the record is emptied just before
    // the click under test.
    owner->Seen.clear();
    ui.ModalAnswers.push_back(c.result);
    click(c.x, c.y);
    EXPECT_EQ(layer->GetCount(), c.rastersLeft);
    if (c.rastersLeft == 1) {
      EXPECT_EQ(layer->Get(0)->GetName(), path("b.tif"));
    }
    EXPECT_EQ(owner->Seen, c.seen);
  }
}

TEST_F(RasterManipulator, ARightClickCancelsTheShift) {
  tool->AddRasterFile(geoRaster("map.tif", 1000, 2100));
  ProcessMessages();
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  // The cancelling click is tried after the first point and after both, the two stages at which a
  // shift can be given up.
  for (int points : {1, 2}) {
    SCOPED_TRACE(points);
    ui.ModalAnswers.push_back(6);
    click(1010, 2090);
    ASSERT_EQ(tool->GetEditorStatus(), gesEdit);
    click(1100, 2050);
    if (points == 2) click(1103, 2046);
    click(1200, 2200, mbRight);
    EXPECT_EQ(tool->GetEditorStatus(), gesSelect);
    EXPECT_EQ(tool->GetSelStatus(), 0);
    // The next click selects again.
    ui.ModalAnswers.push_back(2);
    // This click is beside the raster and its dialog is answered with 2, so the editor stays in
    // selection. Had the shift still been pending, the click would have counted as one of its
    // points.
    click(1200, 2200);
    EXPECT_EQ(tool->GetEditorStatus(), gesSelect);
  }
  auto* raster = As<TRaster>(layer->Get(0));
  EXPECT_EQ(raster->GetFileName(), path("map.tif"));
  EXPECT_TRUE(raster->GetActive());
  EXPECT_FALSE(std::filesystem::exists(path("shcit_map.cit")));
}

TEST_F(RasterManipulator, AFailedShiftSaysWhyAndLeavesTheRasterOff) {
  struct Case {
    const char* what;
    // The damage is done after both points are set and just before the click that runs the shift,
    // because selecting the raster needs it intact.
    std::function<void()> spoil;
    const char* box;
  };
  const Case cases[] = {
      {"the raster cannot be opened", [&] { std::filesystem::remove(path("map.tif")); },
       "S největší pravděpodobností nemáte nainstalované rastrové knihovny, tak je probůh "
       "nainstalujte!"},
      {"the shifted raster cannot be written",
       [&] { std::filesystem::create_directory(path("shcit_map.cit")); }, "Chyba posunu rastru!"},
  };
  auto* dialog = new TRasterDialog;
  tool->SetDialog(dialog);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer->FreeAll();
    // The target name is cleared and map.tif is written again, so neither case depends on what the
    // one before it left behind.
    std::filesystem::remove_all(path("shcit_map.cit"));
    tool->AddRasterFile(geoRaster("map.tif", 1000, 2100));
    settle();
    ui.ModalAnswers.push_back(6);
    click(1010, 2090);
    click(1100, 2050);
    click(1103, 2046);
    c.spoil();
    owner->Seen.clear();
    ui.Shown.clear();
    click(1200, 2200);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text, c.box);
    // After a failure the raster keeps its old file name but is switched off, and the editor is
    // back in selection, ready for another click.
    auto* raster = As<TRaster>(layer->Get(0));
    EXPECT_EQ(raster->GetFileName(), path("map.tif"));
    EXPECT_FALSE(raster->GetActive());
    EXPECT_EQ(tool->GetEditorStatus(), gesSelect);
    // Messages 29 and 35 are the ones that report a change in the dialog test above; a failed
    // shift must send neither, while other messages are allowed.
    for (const std::string& seen : owner->Seen)
      EXPECT_TRUE(seen.rfind("29 ", 0) != 0 && seen.rfind("35 ", 0) != 0)
          << "nothing changed to report: " << seen;
  }
}

} // namespace
} // namespace kuv
