// The raster dialog: one raster's properties, its colour kept or recoloured, the page for all
// rasters recolouring the layer, and the results left to the caller.
#include "devices/rasters/raster_dialog.h"

#include "devices/rasters/raster_elements.h"
#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/tests/world_test_support.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"
#include "shell/register_classes.h"

namespace kuv {
namespace {

// These tests show the raster dialog to a scripted user and check what it reports and changes. The
// fixture writes two real files through the GDAL peer, a 24-bit one and a 1-bit one, and puts a
// raster for each into one layer, which the dialog gets as its output. A test sets the input
// raster, queues the modal answer and then calls DoIt, because the answer has to be waiting when
// the form is shown. Results are read from the form, the dialog and the rasters' colours.
class RasterDialog : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterShellClasses();
    RegisterDevicesClasses();
    SetRasterServerFactory(FileRasterServerFactory());
    // This has to come before the rasters are activated below, since activation is ignored while
    // the switch is off.
    SetRasterSwitch(true);
    folder = test::MakeTestFolder("kuv_rasdlg_");
    // The order is GDAL's: left edge, pixel width, rotation, top edge, rotation, negative pixel
    // height. With 30 x 20 pixels of 0.5 m the rasters reach from -745000 to -744985 across and
    // from -1045000 down to -1045010.
    const std::array<double, 6> t{-745000, 0.5, 0, -1045000, 0, -0.5};
    test::WritePeerRaster(
        (folder / "rgb.tif").string(),
        {"GTiff", 30, 20, 3, {"COMPRESS=LZW", "TILED=YES"}, true, t, {}, [](int, int x, int) {
           return uint8_t(x);
         }});
    test::WritePeerRaster(
        (folder / "bits.tif").string(),
        {"GTiff", 30, 20, 1, {"NBITS=1", "COMPRESS=CCITTFAX4"}, true, t, {}, [](int, int x, int) {
           return uint8_t(x % 2);
         }});
    layer = new TRectEntity;
    world->AddElement(layer);
    for (const char* name : {"rgb.tif", "bits.tif"}) {
      auto* raster = new TRaster;
      raster->SetName(name);
      raster->SetFileName((folder / name).string());
      // Both rasters start with a colour that no dialog action sets, so a kept colour can be told
      // from a changed one.
      raster->SetColor(0x123456);
      raster->SetActive(true);
      layer->AddElement(raster);
    }
    dialog = new TRasterDialog;
    world->AddElement(dialog);
    dialog->SetOutput(layer);
  }
  void TearDown() override {
    // The switch is global to the process and would otherwise stay on for later tests.
    SetRasterSwitch(false);
    std::filesystem::remove_all(folder);
    DrawingWorldTest::TearDown();
  }
  // The index follows the order of the names in SetUp: 0 is the 24-bit raster, 1 the 1-bit raster.
  TRaster* raster(int index) { return As<TRaster>(layer->Get(index)); }

  std::filesystem::path folder;
  TRectEntity* layer = nullptr;
  TRasterDialog* dialog = nullptr;
};

TEST_F(RasterDialog, ColourRasterShowsItsPropertiesAndASilverPanel) {
  dialog->SetInput(raster(0));
  dialog->SetNext(true);
  ui.ModalAnswers.push_back(1);
  dialog->DoIt();
  TRasterDialog_Form* form = dialog->GetForm();
  EXPECT_EQ(form->Value("l_RasTyp"), "24 bitový barevný rastr");
  EXPECT_EQ(form->Value("l_Compress"), "LZW");
  EXPECT_EQ(form->Value("l_Tiled"), "Ne"); // 30 columns fit one tile
  EXPECT_EQ(form->Value("l_PixelWidth"), "30");
  EXPECT_EQ(form->Value("l_PixelHeight"), "20");
  // The resolution is shown with a decimal comma.
  EXPECT_EQ(form->Value("l_Horizres"), "0,5");
  EXPECT_EQ(form->Value("l_FileName"), raster(0)->GetFileName());
  EXPECT_FALSE(form->GetColorEnabled());
  EXPECT_TRUE(form->GetNextEnabled());
  EXPECT_EQ(form->GetDeleteCaption(), "Odstranit rastr z modelu");
  EXPECT_EQ(dialog->GetResult(), 1);
  // Confirming replaces the starting 0x123456 of a colour raster by silver, although its colour
  // panel is disabled. The other raster of the layer is not touched.
  EXPECT_EQ(raster(0)->GetColor(), 0xC0C0C0);
  EXPECT_EQ(raster(1)->GetColor(), 0x123456);
  EXPECT_EQ(dialog->GetInput(), raster(0));
}

TEST_F(RasterDialog, BinaryRasterTakesTheChosenColour) {
  dialog->SetInput(raster(1));
  ui.ColorAnswers.push_back(0x00FF00);
  // The callback runs while the form is shown, so the click on the panel takes the queued colour
  // before answer 1 confirms the dialog.
  ui.OnShowModal = [&](TGuiForm*) { dialog->GetForm()->ColorPanelClick(); };
  ui.ModalAnswers.push_back(1);
  dialog->DoIt();
  EXPECT_TRUE(dialog->GetForm()->GetColorEnabled());
  EXPECT_EQ(dialog->GetForm()->Value("l_RasTyp"), "Binární rastr");
  EXPECT_EQ(dialog->GetForm()->Value("l_Compress"), "CCITT Group 4");
  EXPECT_EQ(raster(1)->GetColor(), 0x00FF00);
}

TEST_F(RasterDialog, ThePageForAllRastersRecoloursTheLayer) {
  struct Case {
    const char* what;
    int32_t answer;
    bool allPage;
    int32_t colour0, colour1;
    bool inputKept;
  };
  const Case cases[] = {
      {"confirmed on the page for all", 1, true, 0x0000FF, 0x0000FF, false},
      {"deleting all", 3, true, 0x123456, 0x123456, false},
      {"the next raster, left to the caller", 8, false, 0x123456, 0x123456, true},
      {"a shift, left to the caller", 6, false, 0x123456, 0x123456, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case recolours both rasters, so each case starts by setting the colours back.
    raster(0)->SetColor(0x123456);
    raster(1)->SetColor(0x123456);
    // The input is set anew because the cases on the page for all leave the dialog without one.
    dialog->SetInput(raster(1));
    dialog->SetAllColor(0x0000FF);
    ui.OnShowModal = [&](TGuiForm*) {
      if (c.allPage) dialog->SetAllRasters(true);
    };
    ui.ModalAnswers.push_back(c.answer);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), c.answer);
    EXPECT_EQ(raster(0)->GetColor(), c.colour0);
    EXPECT_EQ(raster(1)->GetColor(), c.colour1);
    EXPECT_EQ(dialog->GetInput() != nullptr, c.inputKept);
  }
}

TEST_F(RasterDialog, WithoutARasterOnlyThePageForAllIsShown) {
  dialog->SetInput(nullptr);
  dialog->SetDirectory("/data/rasters");
  ui.ModalAnswers.push_back(4);
  dialog->DoIt();
  EXPECT_TRUE(dialog->GetAllRasters());
  EXPECT_FALSE(dialog->GetForm()->GetRasterPageVisible());
  EXPECT_EQ(dialog->GetForm()->GetDeleteCaption(), "Odstranit všechny rastry z modelu");
  EXPECT_EQ(dialog->GetResult(), 4);
  EXPECT_EQ(dialog->GetDirectory(), "/data/rasters");
  EXPECT_EQ(dialog->GetRasterLayer(), layer);
}

} // namespace
} // namespace kuv
