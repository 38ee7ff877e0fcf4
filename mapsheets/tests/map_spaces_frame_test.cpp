// The map-sheet systems window: the SMO grid and its overlap band over the view, the names
// under the mouse, the form's controls, and finding a sheet that the map window fits.
#include "mapsheets/sheets/map_spaces_frame.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/universal_interpret.h"
#include "editing/graphic_form.h"
#include "mapsheets/sheets/cadastre_sheets.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "symbology/tests/golden_picture.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kuv {
namespace {

// Drives the tool in three ways: by drawing its grid straight onto a device, by posting messages
// to it and running the queue, and by working the controls of its form. Most drawing checks use a
// device that records its operations, from which verticals() picks the grid lines by colour. The
// setup points the root folder at the test's own folder and writes the list of sheets there before
// the tool is made. The fixture deletes the tool, so a test that hands it to another owner must
// take it back first.
class MapSpacesWindow : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    SetMainThread();
    SetRootFolder(dir.string());
    // A column counts 25000 and a row 20000: column 30 and row 55 give 750000 and 1100000, which
    // with minus signs is the north-east corner of ABCD.
    writeFile("MAPLSMO.TXT",
              "SLOUPEC RADEK ZKRATKA NAZEV\r\n30 55 ABCD Alfa\r\n31 55 EFGH Beta\r\n");
    tool = new TMapSpacesFrame;
  }
  void TearDown() override {
    delete tool;
    ClearMessageQueue();
    // The root folder is shared by the whole program, so it is reset for the next test.
    SetRootFolder("");
    SheetTest::TearDown();
  }

  // A recording device showing exactly the square model view.
  test::TRecordingDevice* viewDevice(double minX, double minY, double side) {
    // The caller destroys the device; the tool is only given it to draw on.
    auto* device = new test::TRecordingDevice;
    device->GetProjection()->SetModelView({minX, minY, minX + side, minY + side});
    tool->SetDevice(device);
    return device;
  }

  // The X of every vertical line drawn in that colour, sorted.
  static std::vector<double> verticals(const test::TRecordingDevice& device, TColor colour) {
    // Counts a line when a move is followed at once by a line to the same X, in the pen set last.
    // X is rounded to thousandths so that it can be compared exactly with whole numbers. Repeats
    // are kept, so a line drawn twice would fail the comparison.
    std::vector<double> xs;
    TColor pen = -1;
    // Written as i + 1 < size because size - 1 would wrap round for a device with no operations.
    for (size_t i = 0; i + 1 < device.Ops.size(); ++i) {
      const test::TRecorded& op = device.Ops[i];
      if (op.kind == test::TRecorded::Pen) pen = op.pen.Color;
      const test::TRecorded& next = device.Ops[i + 1];
      if (pen == colour && op.kind == test::TRecorded::Move && next.kind == test::TRecorded::Line &&
          std::abs(op.X - next.X) < 1e-6)
        xs.push_back(std::round(op.X * 1000) / 1000);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  }

  // Posts a redraw request and then its end, the end in the sender's name. Both wait in the queue
  // and are handled in that order.
  void postDone(TElement* sender) {
    tool->PostMsg(tm_Review, tool, nullptr, false);
    sender->PostMsg(tm_Done, tool, nullptr, false);
    ProcessMessages();
  }

  TMapSpacesFrame* tool = nullptr;
};

TEST_F(MapSpacesWindow, FiveThousandGridForAnUnlistedScale) {
  tool->FShowSMO = true;
  tool->FShowSMOColor = clBlue;
  // The view runs from -752300 to -747700, so the neighbouring lines at -752500 and -747500 fall
  // just outside and one line is left.
  test::TRecordingDevice* device = viewDevice(-752300, -1102000, 4600);
  tool->DrawSMOGrid();
  EXPECT_EQ(verticals(*device, clBlue), (std::vector<double>{-750000}))
      << "x0 = trunc(-752300 / 2500) x 2500";
  DestroyElement(device);
  const struct {
    int32_t scale;
    std::vector<double> lines;
  } cases[] = {{0, {-755000, -752500, -750000, -747500}},
               {5000, {-755000, -752500, -750000, -747500}},
               {10000, {-755000, -750000}},
               {25000, {-750000}}};
  for (const auto& c : cases) {
    // The view runs from -757300 to -747300. Scale 10000 has a step of 5000: trunc(-757300 / 5000)
    // is -151, so the lines start at -755000, and -745000 is already outside. Scale 25000 gives
    // trunc(-30.29) = -30, hence -750000 alone. Scale 0 is drawn like 5000.
    tool->FShowSMOScale = c.scale;
    test::TRecordingDevice* wide = viewDevice(-757300, -1110000, 10000);
    tool->DrawSMOGrid();
    EXPECT_EQ(verticals(*wide, clBlue), c.lines) << c.scale;
    DestroyElement(wide);
  }
}

TEST_F(MapSpacesWindow, OverlapBandShowsTheEasternLineOfTheBandWestOfTheView) {
  tool->FShowSMO = true;
  tool->FShowSMOColor = clBlue;
  tool->FShowSMOOverlay = true;
  tool->FShowSMOOverlayColor = clRed;
  tool->FShowSMOOverlayH = 50;
  tool->FShowSMOOverlayV = 50;
  // The view starts at -752480, 20 east of the grid line at -752500. That line is not drawn, but
  // the eastern edge of its band, -752500 + 50 = -752450, lies in the view and must be. The line
  // at -750000 gives both its edges, -750050 and -749950.
  test::TRecordingDevice* device = viewDevice(-752480, -1102000, 4780);
  tool->DrawSMOGrid();
  EXPECT_EQ(verticals(*device, clRed), (std::vector<double>{-752450, -750050, -749950}));
  EXPECT_EQ(verticals(*device, clBlue), (std::vector<double>{-750000}));
}

TEST_F(MapSpacesWindow, OverlaysOnlyAfterARedrawOfTheViewsRenderer) {
  tool->FShowSMO = true;
  tool->FShowSMOColor = clBlue;
  test::TRecordingDevice* device = viewDevice(-752300, -1102000, 4600);
  TUniversalInterpret universal;
  TInterpret other;
  // The redraw request makes the tool wait, and an end sent by a plain TInterpret neither draws
  // nor stops the waiting.
  postDone(&other);
  EXPECT_TRUE(device->Ops.empty()) << "a Done from another sender draws nothing";
  EXPECT_TRUE(tool->GetWaitForDone());
  postDone(&universal);
  EXPECT_FALSE(tool->GetWaitForDone());
  EXPECT_EQ(verticals(*device, clBlue), (std::vector<double>{-750000}));
  device->Ops.clear();
  // An end without a new redraw request: the previous one has used up the waiting.
  universal.PostMsg(tm_Done, tool, nullptr, false);
  ProcessMessages();
  EXPECT_TRUE(device->Ops.empty()) << "one overlay for each redraw";
}

TEST_F(MapSpacesWindow, GridWithItsBandPicture) {
  tool->FShowSMO = true;
  tool->FShowSMOColor = clBlue;
  tool->FShowSMOOverlay = true;
  tool->FShowSMOOverlayColor = clRed;
  // The two widths differ, so the picture would show them swapped.
  tool->FShowSMOOverlayH = 100;
  tool->FShowSMOOverlayV = 200;
  TBitmap picture(200, 160);
  picture.Clear(clWhite);
  auto* device = new TBitmapDevice;
  device->SetBitmap(&picture);
  device->GetProjection()->ChangeProjection({-750000, -1100000}, device->GetPage()->GetHRes() * 40,
                                            device->GetPage());
  tool->SetDevice(device);
  tool->DrawSMOGrid();
  // The picture is a local of this test, so the device lets go of it first.
  device->SetBitmap(nullptr);
  test::ExpectGoldenPicture(picture, "map_spaces_grid_band.png");
}

TEST_F(MapSpacesWindow, FormNamesFindsAndCloses) {
  tool->SetPropertyBooleanByName("Active", true);
  TMapSpaces_Form* form = tool->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Form->GetCaption(), "Klady mapových listů");
  EXPECT_TRUE(tool->GetMSFrame()->But->GetDown());
  // The two rows of MAPLSMO.TXT, with the first one selected.
  EXPECT_EQ(form->Combo_SMO_50->Count(), 2);
  EXPECT_EQ(form->Combo_SMO_50->GetText(), "ABCD");
  EXPECT_EQ(form->Gusterberg.Q->Count(), 0) << "no installation file";
  EXPECT_FALSE(form->SMOPanel->GetVisible());
  EXPECT_FALSE(form->cb_ShowSMOOverlay->GetEnabled());

  // Ticking the box writes the setting and applies the enabling rule.
  ClickControl(*form->cb_ShowSMO);
  EXPECT_TRUE(tool->FShowSMO);
  // The settings the form writes to the tool by name.
  form->c_SMOScale->ChooseItem(1);
  EXPECT_EQ(tool->FShowSMOScale, 25000);
  // The decimal sign is a comma, and setting the text is enough to write the value to the tool.
  form->ed_SMOOverlayH->SetCaption("12,5");
  EXPECT_EQ(tool->FShowSMOOverlayH, 12.5);
  // One colour is queued for two clicks: the first panel takes it, and the second finds none and
  // counts as cancelled.
  ui.ColorAnswers.push_back(clGreen);
  ClickGuiControl(*form->SMOColorPanel);
  EXPECT_EQ(tool->FShowSMOColor, clGreen);
  EXPECT_EQ(form->SMOColorPanel->GetColor(), clGreen);
  ClickGuiControl(*form->SMOOverlayColorPanel); // the dialog cancelled: nothing changes
  EXPECT_EQ(tool->FShowSMOOverlayColor, 0);
  EXPECT_TRUE(form->SMOPanel->GetVisible());
  EXPECT_TRUE(form->cb_ShowSMOOverlay->GetEnabled());

  // The mouse outside every sheet, on the SMO page; then on the cadastre page.
  auto* device = new test::TRecordingDevice;
  // The sheets have negative coordinates, so no point of this view lies in one. The labels then
  // hold a single space, not an empty text.
  device->GetProjection()->SetModelView({0, 0, 1000, 1000});
  tool->SetDevice(device);
  tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, 10, 10, false);
  ProcessMessages();
  for (TGuiControl* label : {form->l_50, form->l_25, form->l_10, form->l_5, form->l_2})
    EXPECT_EQ(label->GetCaption(), " ");
  // The mouse is looked up in the system whose page is active, so the same position now asks the
  // cadastre system.
  form->MSPages->SetActivePageIndex(1);
  tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, 10, 10, false);
  ProcessMessages();
  EXPECT_EQ(form->Gusterberg.Result->GetCaption(), "Error") << "the system failed to load";

  // The close box: the button released and the position kept.
  form->Form->SetBounds(33, 44, form->Form->GetWidth(), form->Form->GetHeight());
  form->Form->Close();
  ProcessMessages();
  EXPECT_EQ(tool->GetForm(), nullptr);
  EXPECT_FALSE(tool->GetMSFrame()->But->GetDown());
  EXPECT_EQ(tool->FFormLeft, 33);
  EXPECT_EQ(tool->FFormTop, 44);
}

TEST_F(MapSpacesWindow, CadastreSystemFromTheInstallationFile) {
  std::filesystem::create_directories(dir / "KUV" / "Klady");
  auto* set = new TMaps_SK;
  set->FKlad_Code = 1;
  auto* sheet = new TMap_SK;
  sheet->SetName("VS-XII-23");
  // The corners run clockwise from the north-west, giving a sheet 400 wide and 500 high.
  sheet->FX1 = -1000, sheet->FY1 = -2000, sheet->FX2 = -600, sheet->FY2 = -2000;
  sheet->FX3 = -600, sheet->FY3 = -2500, sheet->FX4 = -1000, sheet->FY4 = -2500;
  set->SetNextMap(sheet);
  set->SetUpdateAll(true);
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(set, sink);
  writeFile("KUV/Klady/Gusterberg.nel", sink.Bytes);
  delete set;

  // The file must be in place by now, because the system is read from it when first asked for.
  tool->SetPropertyBooleanByName("ShowGusterbergSections", true);
  ASSERT_NE(tool->GetGusterberg(), nullptr);
  EXPECT_TRUE(tool->GetGusterberg()->FSections);
  tool->SetFormActive(true);
  TMapSpaces_Form* form = tool->GetForm();
  // The boxes split the sheet's name: the first two show its parts VS and XII, the third the full
  // name.
  EXPECT_EQ(form->Gusterberg.Q->GetText(), "VS");
  EXPECT_EQ(form->Gusterberg.C->GetText(), "XII");
  EXPECT_EQ(form->Gusterberg.R->GetText(), "VS-XII-23");
  EXPECT_TRUE(form->Gusterberg.S->GetVisible());
  auto* device = new test::TRecordingDevice;
  device->GetProjection()->SetModelView({-1000, -2500, -500, -2000});
  tool->SetDevice(device);
  form->MSPages->SetActivePageIndex(1);
  // Page pixel (100, 100) of 1000: model (-950, -2050), section 1.
  tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, 100, 100, false);
  ProcessMessages();
  EXPECT_EQ(form->Gusterberg.Result->GetCaption(), "VS-XII-23-1");
  // Pixel 900 is -1000 + 0.9 x 500 = -550, east of the sheet's edge at -600. A loaded system
  // answers "Mimo klad" there, whereas one that failed to load answers "Error".
  tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, 900, 100, false);
  ProcessMessages();
  EXPECT_EQ(form->Gusterberg.Result->GetCaption(), "Mimo klad");
}

// A stored tool is read inertly: no window opens and no system file is
// read; the sections flag reaches the system when it is first needed.
TEST_F(MapSpacesWindow, ReadToolOpensNothing) {
  tool->FShowGusterbergSections = true;
  tool->FShowSMOScale = 25000;
  tool->FFormLeft = 12;
  // The form is open when the tool is stored, so a reader that restored this state would open a
  // window.
  tool->SetFormActive(true);
  auto* read = As<TMapSpacesFrame>(roundTrip(tool, 1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetForm(), nullptr);
  EXPECT_EQ(read->FShowSMOScale, 25000);
  EXPECT_EQ(read->FFormLeft, 12);
  ASSERT_EQ(read->Count(), 1) << "the index it was stored with; no system was read";
  EXPECT_EQ(read->GetSMO(), read->At(0));
  // The file appears only after the tool was read, so the system found below must have been loaded
  // on demand. An empty set will do, as only the flag is checked.
  std::filesystem::create_directories(dir / "KUV" / "Klady");
  auto* set = new TMaps_SK;
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(set, sink);
  writeFile("KUV/Klady/Gusterberg.nel", sink.Bytes);
  delete set;
  ASSERT_NE(read->GetGusterberg(), nullptr);
  EXPECT_TRUE(read->GetGusterberg()->FSections);
  DestroyElement(read);
}

TEST_F(MapSpacesWindow, FindingAnSMOSheetFitsTheMapWindowToTheFiveThousandSheet) {
  auto* gw = new TGraphicForm;
  gw->SetInput(World()->GetObjectModel());
  gw->Show();
  // Handling a message can post others, so the queue is run until it is empty, at most 100 times
  // lest the test hang.
  for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetBitmap(), nullptr);
  // A fixed size keeps the fitted view independent of the window's own size; the page is set up
  // again to match.
  device->GetBitmap()->SetSize(400, 300);
  device->SetupPage(nullptr);
  gw->AddElement(tool);
  tool->SetFormActive(true);
  TMapSpaces_Form* form = tool->GetForm();
  // Sheets count from 0 at the north-east corner: column 3 is 3 x 2500 = 7500 west and row 4 is 4
  // x 2000 = 8000 south.
  form->Combo_SMO_Col->SetText("3");
  form->Combo_SMO_Row->SetText("4");
  ClickControl(*form->SMOFind);
  const TDoubleRect view = gw->GetDevice()->GetProjection()->GetModelView();
  // ABCD spans -775000 .. -750000 and -1120000 .. -1100000; sheet (3, 4)
  // has its north-east corner 7500 west and 8000 south of the sheet's.
  EXPECT_NEAR((view.MinX + view.MaxX) / 2, -757500 - 1250, 1);
  EXPECT_NEAR((view.MinY + view.MaxY) / 2, -1108000 - 1000, 1);
  // The sheet's whole width, -760000 to -757500, must be in view, with a small allowance for
  // rounding.
  EXPECT_LE(view.MinX, -760000 + 1e-6);
  EXPECT_GE(view.MaxX, -757500 - 1e-6);
  EXPECT_LT(view.MaxX - view.MinX, 6000) << "fitted to the sheet, not the whole map";
  // TearDown deletes the tool, so it must leave the window before the window is deleted.
  gw->RemoveElement(tool);
  delete gw;
  for (int i = 0; i < 100 && PendingMessageCount() > 0; ++i) ProcessMessages();
}

} // namespace
} // namespace kuv
