// The print dialog and the two print tools on a recording printer: the sheets chosen in the
// dialog, the preview scene, the ini switch, silent jobs, dynamic print errors and fitting, and
// renderers that fail or go away while they print.
#include "drawing/print_dialog.h"

#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "drawing/print_job.h"
#include "drawing/print_pages.h"
#include "drawing/tests/print_test_support.h"
#include "drawing/tests/world_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "platform/date_time.h"
#include "platform/graphics/bitmap.h"
#include "platform/ini_file.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

// A main tool that names its ini file, as the program's does.
class TIniMainTool : public TTechnology {
  KUV_CLASS(TIniMainTool)
public:
  std::string GetIniFileName() const { return iniFile; }
  std::string iniFile;
};
KUV_IMPLEMENT_CLASS(TIniMainTool, TTechnology, "tests") {
  // The getter alone is registered, with nullptr in the setter's place, so the name is readable as
  // a property while the tests set the field directly.
  b.String<&TIniMainTool::GetIniFileName, nullptr>("IniFileName");
}

// Records the device's projection at every pass; may fail or be freed by a
// pass.
class TProbeRenderer : public TInterpret {
  KUV_CLASS(TProbeRenderer)
public:
  struct Pass {
    double scale, centreX, centreY;
    bool printing;
  };
  void DoIt() override {
    // The projection is copied into the record at each pass, because the printing tools change it
    // from sheet to sheet and put the device back afterwards.
    TPageProjection* p = GetDevice()->GetProjection();
    passes->push_back({p->GetScale(), p->GetCenter_X(), p->GetCenter_Y(), GetPrinting()});
    // The pass is recorded before the exception, so a failing renderer still counts as one pass.
    if (fail) throw std::runtime_error("renderer fault");
  }
  // Belongs to the fixture and must be set before the first pass, since DoIt uses it without a
  // check.
  std::vector<Pass>* passes = nullptr;
  bool fail = false;
};
KUV_IMPLEMENT_CLASS(TProbeRenderer, TInterpret, "tests") {}

// An A4 printable area (0.2 x 0.287 m) at 100 dpi.
class TA4Backend : public test::TFakePrintBackend {
public:
  bool PageGeometry(const std::string&, const TPrintSettings&,
                    TPrintPageGeometry& geometry) override {
    // 0.2 m at 100 dpi is 787.4 pixels and 0.287 m is 1129.9, rounded here to 787 and 1130. The
    // real printable width is therefore slightly under 0.2 m, which the tolerances of the tests
    // allow for.
    geometry = {787, 1130, 100, 100};
    return true;
  }
};

class PrintDialogTest : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    test::DrawingWorldTest::SetUp();
    // The platform's choice and the printer are shared by the whole process, so both are reset
    // here lest an earlier test decide the printer of this one.
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
    FrameworkPrinter().SetBackend(&backend);
    FrameworkPrinter().SetTitle("");
    FrameworkPrinter().SetFileName("");
  }
  void TearDown() override {
    // The order matters: queued messages are dropped before the objects they may concern, the
    // dialog goes before the desktop and device it uses, and the printer lets go of the backend
    // before that member is destroyed.
    ClearMessageQueue();
    delete dialog.Get();
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    FrameworkPrinter().SetBackend(nullptr);
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
    delete holder;
    delete device.Get();
    std::filesystem::remove(iniPath);
    SetWorld(nullptr);
    test::DrawingWorldTest::TearDown();
  }

  TDesktop* makeDesktop(double width, double height) {
    auto* desktop = new TDesktop;
    desktop->SetByDoubleRect({0, 0, width, height});
    // The holder owns the desktop from here on and frees it in TearDown, so tests don't delete it.
    holder->AddElement(desktop);
    return desktop;
  }
  // A dialog over the desktop on a print device whose job has begun.
  TPrintDialogTool* openDialog(TDesktop* desktop, bool silent = false) {
    // Constructing the device begins a job on the one shared printer, so an earlier device has to
    // be deleted before a second dialog is opened.
    device = new TPrintDevice(std::string("job"));
    dialog = new TPrintDialogTool;
    dialog->SetPrintDevice(device.Get());
    dialog->SetInput(desktop);
    dialog->SetSilentMode(silent);
    // Only the last part of the path, plan.pdf, is expected in the captions of the form.
    dialog->SetFileName("/tmp/out/plan.pdf");
    return dialog.Get();
  }
  // Makes the ini file reachable through the world's main tool. The test that uses it calls this
  // before opening the dialog, so that the stored switch is found.
  void useIniFile() {
    auto* main = new TIniMainTool;
    main->iniFile = iniPath;
    world->SetMainTool(main);
    SetWorld(world);
  }

  TA4Backend backend;
  TEntity* holder = new TOwnerEntity;
  // These references turn empty when their element is freed elsewhere. TearDown can therefore
  // delete what Get() returns even if the dialog has already freed itself, as deleting null does
  // nothing.
  TElementRef<TPrintDevice> device;
  TElementRef<TPrintDialogTool> dialog;
  std::string iniPath = ::testing::TempDir() + "kuv_print_" + std::to_string(getpid()) + ".ini";
};

TEST_F(PrintDialogTest, FitToPageOverlapAndScaleByHand) {
  TPrintDialogTool* tool = openDialog(makeDesktop(0.42, 0.297));
  std::vector<std::string> seen;
  ui.ModalAnswers = {mrOk};
  // The callback runs while the modal form is up and plays the user; the queued mrOk then ends the
  // form.
  ui.OnShowModal = [&](TGuiForm*) {
    TPrnDlg* form = TPrnDlg::ModalForm();
    ASSERT_NE(form, nullptr);
    seen.push_back(form->GetCaption());
    // A real click changes the button's state before its handler runs, so the test sets Down
    // first. The handler's work arrives through the message queue, hence ProcessMessages before
    // the results are read.
    form->b_FitToPage.Down = true;
    form->b_FitToPageClick();
    ProcessMessages();
    seen.push_back(form->ed_Scale.Text);
    // The width needs 0.42 / 0.2 = 2.1 and the height only 0.297 / 0.287 = 1.03; the larger factor
    // is taken so that both fit on one sheet.
    EXPECT_NEAR(tool->GetScale(), 2.1, 0.002);
    EXPECT_EQ(tool->GetPrintPages()->GetPagesCount(), 1);
    // An overlap in millimetres releases the fit.
    form->ed_Overlap.Text = "5";
    form->ed_OverlapExit();
    ProcessMessages();
    // The field is in millimetres and the pages are in metres, so 5 becomes 0.005.
    EXPECT_DOUBLE_EQ(tool->GetPrintPages()->GetOverlap(), 0.005);
    EXPECT_FALSE(form->b_FitToPage.Down);
    // A scale typed by hand; text that is no number keeps the focus.
    form->b_FitToPage.Down = true;
    // The scale is typed with a decimal comma, the same form in which the dialog shows it.
    form->ed_Scale.Text = "1,5";
    form->ed_ScaleExit();
    ProcessMessages();
    EXPECT_DOUBLE_EQ(tool->GetScale(), 1.5);
    EXPECT_FALSE(form->b_FitToPage.Down);
    form->ed_Scale.Text = "1,5x";
    form->ed_ScaleExit();
    EXPECT_EQ(form->FocusedControl(), "ed_Scale");
    // An overlap written with a decimal point is refused in the same way as the bad scale: the
    // focus stays on its field.
    form->ed_Overlap.Text = "2.5";
    form->ed_OverlapExit();
    EXPECT_EQ(form->FocusedControl(), "ed_Overlap");
  };
  tool->DoIt();
  // Checked after the dialog has closed, so the test also fails if the callback never ran. The
  // caption seen here is that of the preparation; once printing is confirmed it changes to the one
  // below.
  EXPECT_EQ(seen, (std::vector<std::string>{"Příprava tisku: plan.pdf", "2,10"}));
  EXPECT_EQ(tool->GetOutput(), tool->GetPrintPages());
  EXPECT_EQ(tool->GetForm()->GetCaption(), "Tisk: plan.pdf");
  EXPECT_TRUE(tool->GetForm()->GetTheEnd());
}

TEST_F(PrintDialogTest, PreviewSceneHoldsTheSheetsAndTheRedOutlineOnly) {
  TDesktop* desktop = makeDesktop(0.42, 0.297);
  desktop->AddElement(new TDrawRectangle); // content: never in the preview
  TPrintDialogTool* tool = openDialog(desktop);
  // The tool doesn't keep the desktop as its input but builds a scene of its own, so GetInput
  // returns a different desktop from the one that was set.
  auto* scene = As<TDesktop>(tool->GetInput());
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene, desktop);
  ASSERT_EQ(scene->GetCount(), 2);
  EXPECT_EQ(scene->Get(0), tool->GetPrintPages());
  auto* outline = As<TDrawRectangle>(scene->Get(1));
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->FPenColor, clRed);
  EXPECT_EQ(outline->FBrushStyle, bsClear);
  EXPECT_DOUBLE_EQ(outline->FPenWidth, 0.002);
  EXPECT_DOUBLE_EQ(outline->GetMaxX(), 0.42);
  // At scale 1 a width of 0.42 m takes three sheets of 0.2 m and a height of 0.297 m takes two of
  // 0.287 m, which makes 3 x 2 = 6.
  EXPECT_EQ(tool->GetPrintPages()->GetPagesCount(), 6);
  // Anything but a desktop leaves the scene as it is.
  auto* other = new TDrawRectangle;
  holder->AddElement(other);
  tool->SetInput(other);
  EXPECT_EQ(tool->GetInput(), scene);
  // The preview is drawn on the form's image.
  EXPECT_EQ(As<TBitmapDevice>(tool->GetDevice())->GetBitmap(), tool->GetForm()->ImageBitmap());
}

// The start shows as the clock time of its day, for any value a clock or a script gives.
TEST_F(PrintDialogTest, StartTimeShowsAsTheClockTimeOfItsDay) {
  TPrintDialogTool* tool = openDialog(makeDesktop(0.42, 0.297));
  // Only the fraction of the day counts: 1.25 leaves 0.25, a quarter of 24 hours, shown as 6:00:00
  // without a leading zero. Whole numbers, negative ones included, give midnight, and so do values
  // that are not finite.
  const struct {
    double value;
    const char* shown;
  } cases[] = {
      {0.5, "12:00:00"},
      {1.25, "6:00:00"},
      {46374.75, "18:00:00"}, // 18 December 2026, six in the evening
      {-1, "0:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00:00"},
      {std::numeric_limits<double>::infinity(), "0:00:00"},
      {1e300, "0:00:00"},
  };
  for (const auto& c : cases) {
    tool->PutStartTime(c.value);
    EXPECT_EQ(tool->GetForm()->lbStart.Caption, c.shown) << c.value;
  }
}

TEST_F(PrintDialogTest, CancelReturnsNilAndLeavesTheJobToTheCaller) {
  TPrintDialogTool* tool = openDialog(makeDesktop(0.42, 0.297));
  // The help button opens the dialog's help topic (no help system: nothing
  // else happens).
  ui.OnShowModal = [&](TGuiForm*) {
    ASSERT_NE(TPrnDlg::ModalForm(), nullptr);
    TPrnDlg::ModalForm()->HelpBtnClick();
  };
  tool->DoIt();
  EXPECT_EQ(ui.HelpTopics, std::vector<std::string>{"ctx_PrintDialog"});
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetForm(), nullptr);
  EXPECT_EQ(tool->GetInput(), nullptr);
  // The job was begun by the print device, not by the dialog, so cancelling must leave it running
  // for whoever made the device.
  EXPECT_TRUE(FrameworkPrinter().GetPrinting());
}

TEST_F(PrintDialogTest, RasterLinesSwitchIsReadFromAndWrittenToTheIniAtOnce) {
  // Without a main tool the switch is off and nothing is written.
  TPrintDialogTool* tool = openDialog(makeDesktop(0.1, 0.1), true);
  tool->DoIt();
  EXPECT_FALSE(tool->GetForm()->b_RasterLines.Down);
  // Both must go before the second openDialog, whose new device begins another job on the same
  // printer.
  delete dialog.Get();
  delete device.Get();

  useIniFile();
  // The value is on disk before the dialog opens, so the button and the device can only have got
  // it from the file.
  TIniFile(iniPath).WriteBool("PRINT", "RasterizeLinesByNelpa", true);
  tool = openDialog(makeDesktop(0.1, 0.1));
  ui.ModalAnswers = {mrOk};
  ui.OnShowModal = [&](TGuiForm*) {
    TPrnDlg* form = TPrnDlg::ModalForm();
    EXPECT_TRUE(form->b_RasterLines.Down);
    EXPECT_TRUE(device->GetRasterizeLinesByNelpa());
    form->b_RasterLines.Down = false;
    form->b_RasterLinesClick();
    ProcessMessages();
    // The default passed is true, so the check fails if the key was never written. Reading with a
    // new TIniFile inside the callback shows that the change is stored before the dialog is
    // confirmed.
    EXPECT_FALSE(TIniFile(iniPath).ReadBool("PRINT", "RasterizeLinesByNelpa", true));
    EXPECT_FALSE(device->GetRasterizeLinesByNelpa());
  };
  tool->DoIt();
  EXPECT_NE(tool->GetOutput(), nullptr);
}

TEST_F(PrintDialogTest, FormClosesWhenTheJobEndsAndFreesItsTool) {
  struct Case {
    bool silent;
    size_t messages;
  };
  // A silent run shows neither the modal form nor the closing message; the other run has one of
  // each.
  for (Case c : {Case{true, 0}, Case{false, 1}}) {
    SCOPED_TRACE(c.silent);
    ui.Clear();
    ui.ModalAnswers = {mrOk};
    TPrintDialogTool* tool = openDialog(makeDesktop(0.1, 0.1), c.silent);
    tool->DoIt();
    // The start is set to the present so that the duration in the closing message comes out as a
    // few seconds.
    tool->PutStartTime(Now());
    EXPECT_EQ(ui.ModalShows, c.silent ? 0 : 1);
    TPrnDlg* form = tool->GetForm();
    EXPECT_EQ(form->OKBtn.Enabled, !c.silent);
    EXPECT_EQ(form->ed_Scale.Enabled, !c.silent);
    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(form->GetTimerEnabled());
    // While the job runs the ticks only show the time.
    ProcessMessages();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(form->GetVisible());
    // The form isn't told directly; it finds out at a later tick of its timer that the printer has
    // stopped. The tool frees itself then, and the form pointer must not be used after the loop.
    delete device.Get(); // ends the job
    // The form closes at a tick of its timer; with the windowed toolkit
    // running, the toolkit's events come a few milliseconds apart.
    for (int i = 0; i < 400 && dialog; ++i) {
      ProcessMessages();
      if (dialog) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(dialog);
    ASSERT_EQ(ui.Texts().size(), c.messages) << (ui.Texts().empty() ? "" : ui.Texts()[0]);
    if (c.messages) {
      // The expected text stops before the last digit of the seconds, so a run that takes up to
      // nine seconds still matches.
      EXPECT_NE(ui.Texts()[0].find("\n\nUkončen tisk na \"Plotter\"\n\nTrvání: 0:00:0"),
                std::string::npos)
          << ui.Texts()[0];
    }
  }
}

TEST_F(PrintDialogTest, PrinterDialogChoiceIsFollowedByTheFrameworkPrinter) {
  TPrinter& printer = FrameworkPrinter();
  // Cancelled: nothing changes.
  EXPECT_FALSE(ExecutePrinterDialog(true));
  EXPECT_EQ(ui.PrinterSetups, 1);
  TPlatformPrinterChoice choice;
  choice.Device = "Laser";
  choice.Settings.Landscape = true;
  choice.Settings.Copies = 3;
  ui.PrinterAnswers = {choice};
  ASSERT_TRUE(ExecutePrinterDialog(false));
  EXPECT_EQ(ui.PrintDialogs, 1);
  EXPECT_TRUE(PlatformPrinterChoice().Chosen);
  // The index refers to the list of names, so looking the name up proves that the printer was
  // really switched and not merely its settings.
  EXPECT_EQ(printer.GetPrinters()[static_cast<size_t>(printer.GetPrinterIndex())], "Laser");
  EXPECT_EQ(printer.GetOrientation(), poLandscape);
  EXPECT_EQ(printer.GetCopies(), 3);
  // The printer keeps its own copy of the settings.
  PlatformPrinterChoice().Settings.Copies = 1;
  EXPECT_EQ(printer.GetCopies(), 3);
}

// --- TPrint and TDynamicPrint on the recording printer ---

class PrintToolTest : public PrintDialogTest {
protected:
  void SetUp() override {
    PrintDialogTest::SetUp();
    screen = new TBitmapDevice;
    screen->SetBitmap(new TBitmap(100, 80));
    screen->SetKillBitmap(true);
    screen->GetPage()->SetResolution(1000, 1000);
    // An unusual centre and scale 3 make the screen's projection easy to tell from that of a print
    // pass, which is expected at scale 1.
    screen->GetProjection()->ChangeProjection({5, 7}, 3, screen->GetPage());
    screen->GetProjection()->SetVirtualScale(2500);
    renderer = new TProbeRenderer;
    renderer->passes = &passes;
    renderer->Reset(screen.Get());
    window = new TOwnerEntity;
    // The window owns the renderer, so deleting the window is the way to make the renderer vanish.
    // The scene is only its input and stays with the fixture.
    window->AddElement(renderer.Get());
    scene = new TOwnerEntity;
    renderer->SetInput(scene);
  }
  void TearDown() override {
    // The renderer goes with the window before the scene it reads from. A test may have deleted
    // the window already, in which case the reference is empty.
    delete window.Get();
    delete scene;
    PrintDialogTest::TearDown();
  }

  std::vector<TProbeRenderer::Pass> passes;
  TElementRef<TBitmapDevice> screen;
  TElementRef<TProbeRenderer> renderer;
  TElementRef<TEntity> window;
  TEntity* scene = nullptr;
};

TEST_F(PrintToolTest, SilentDesktopPrintPrintsEverySheetAndRestoresTheDevice) {
  auto* desktop = new TDesktop;
  desktop->SetByDoubleRect({0, 0, 0.42, 0.297});
  scene->AddElement(desktop);
  auto* print = new TPrint;
  print->SetInput(renderer.Get());
  print->SetSilentMode(true);
  print->SetTitle("Plan");
  print->DoIt();
  delete print;
  EXPECT_EQ(ui.ModalShows, 0);
  // The same desktop as in the dialog tests needs 3 x 2 sheets, and the renderer is run once for
  // each.
  ASSERT_EQ(passes.size(), 6u);
  for (const auto& pass : passes) {
    EXPECT_DOUBLE_EQ(pass.scale, 1);
    EXPECT_TRUE(pass.printing);
  }
  EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "page"), 6);
  EXPECT_EQ(backend.log.front(), "start Plotter 'Plan' '' copies 1");
  // For the printing the renderer is moved to a print device; afterwards it must be back on the
  // screen's device, with its printing flag off.
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
  EXPECT_FALSE(renderer->GetPrinting());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  // The dialog outlives the deleted TPrint and closes through messages, so a few rounds are run
  // before TearDown.
  for (int i = 0; i < 3; ++i) ProcessMessages(); // the dialog goes
}

TEST_F(PrintToolTest, NothingToPrintOrPrinterBusyIsReported) {
  struct Case {
    const char* name;
    // Each arrangement is run inside the loop, just before printing, because the three would
    // otherwise disturb one another.
    std::function<void()> arrange;
    std::string message;
  };
  std::vector<Case> cases = {
      {"no device", [&] { renderer->Reset(nullptr); }, "Není nastaveno zařízení interpretru"},
      {"printing", [&] { FrameworkPrinter().BeginDoc(); }, "Dosud se tiskne"},
      {"refused job", [&] { backend.refuseJobs = true; },
       "Problémy s přípravou tisku: Printer selected is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    c.arrange();
    auto* print = new TPrint;
    print->SetInput(renderer.Get());
    print->DoIt();
    delete print;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(passes.empty());
    // Undoes whatever the case arranged: a job the case began itself, the refusing backend, and
    // the renderer's missing device.
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    backend.refuseJobs = false;
    renderer->Reset(screen.Get());
    EXPECT_FALSE(renderer->GetPrinting());
  }
}

TEST_F(PrintToolTest, FailingRendererAbortsTheJobAndStillRestores) {
  renderer->fail = true;
  auto* print = new TPrint;
  print->SetInput(renderer.Get());
  print->DoIt();
  delete print;
  // The user sees the text of the exception behind a fixed introduction, in one message only.
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Problémy s tiskem: renderer fault"});
  EXPECT_NE(std::find(backend.log.begin(), backend.log.end(), "abort"), backend.log.end());
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
}

TEST_F(PrintToolTest, RendererFreedWhileAPageGoesOutEndsThePrinting) {
  auto* desktop = new TDesktop;
  desktop->SetByDoubleRect({0, 0, 0.42, 0.297});
  scene->AddElement(desktop);
  // Called by the backend in the middle of a page, so the renderer disappears between two steps of
  // the printing loop. The tool has to notice that before it touches the renderer for the next
  // sheet.
  backend.duringPage = [&] { delete window.Get(); };
  auto* print = new TPrint;
  print->SetInput(renderer.Get());
  print->SetSilentMode(true);
  print->DoIt();
  delete print;
  EXPECT_FALSE(renderer);
  EXPECT_FALSE(screen); // the screen device went with nobody left to hold it
  // The desktop would take six sheets; only the first was rendered before the renderer went.
  EXPECT_EQ(passes.size(), 1u);
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  for (int i = 0; i < 3; ++i) ProcessMessages();
}

TEST_F(PrintToolTest, DesktopWhosePageCountCannotBePrintedIsRefusedAndTheJobAborted) {
  // A width of 1e12 m over sheets of 0.2 m would need about 5e12 columns, far above the limit. NaN
  // is neither above nor below any limit, so it needs a check and a message of its own.
  const struct {
    double width;
    std::string message;
  } cases[] = {
      {1e12, "Problémy s tiskem: Počet stránek by byl větší než 10000"},
      {std::numeric_limits<double>::quiet_NaN(), "Problémy s tiskem: Počet stránek nelze určit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ui.Clear();
    // The backend is shared by both cases, so its log is emptied; otherwise the abort of the first
    // case would satisfy the second.
    backend.log.clear();
    auto* desktop = new TDesktop;
    desktop->SetByDoubleRect({0, 0, c.width, 0.297});
    scene->AddElement(desktop);
    auto* print = new TPrint;
    print->SetInput(renderer.Get());
    print->SetSilentMode(true);
    print->DoIt();
    delete print;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(passes.empty());
    EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "page"), 0);
    EXPECT_NE(std::find(backend.log.begin(), backend.log.end(), "abort"), backend.log.end());
    EXPECT_EQ(renderer->GetDevice(), screen.Get());
    EXPECT_FALSE(renderer->GetPrinting());
    EXPECT_FALSE(FrameworkPrinter().GetPrinting());
    // Takes the desktop out of the scene, so the next case prints its own desktop and not this
    // one.
    scene->FreeElement(desktop);
    for (int i = 0; i < 3; ++i) ProcessMessages();
  }
}

TEST_F(PrintToolTest, ZeroSizeDesktopPrintsOneEmptySheet) {
  scene->AddElement(new TDesktop);
  auto* print = new TPrint;
  print->SetInput(renderer.Get());
  print->SetSilentMode(true);
  print->DoIt();
  delete print;
  EXPECT_TRUE(passes.empty());
  // With no area to show the renderer is never run, yet the job still puts out a single blank page
  // and ends normally.
  EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "page"), 1);
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  for (int i = 0; i < 3; ++i) ProcessMessages();
}

TEST_F(PrintToolTest, DynamicPrintErrors) {
  struct Case {
    const char* name;
    std::function<void(TDynamicPrint*)> arrange;
    int32_t error;
    size_t passes;
  };
  // The error tells how far printing got: 1 without a renderer, 2 without its device, 3 when no
  // job is running, 4 when the renderer throws, 0 on success. "no job" arranges nothing, since a
  // new TDynamicPrint doesn't begin a job unless SetBeginDoc asks for it.
  std::vector<Case> cases = {
      {"no renderer", [](TDynamicPrint*) {}, 1, 0},
      {"no device", [&](TDynamicPrint*) { renderer->Reset(nullptr); }, 2, 0},
      {"no job", [](TDynamicPrint*) {}, 3, 0},
      {"printed",
       [](TDynamicPrint* p) {
         p->SetBeginDoc(true);
         p->SetNewPage(true);
       },
       0, 1},
      {"renderer fails",
       [&](TDynamicPrint* p) {
         p->SetBeginDoc(true);
         renderer->fail = true;
       },
       4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    passes.clear();
    // Creating it by name also checks that the class is registered.
    auto* print = As<TDynamicPrint>(CreateElementByClassName("TDynamicPrint"));
    ASSERT_NE(print, nullptr);
    print->SetInterpret(renderer.Get());
    TElement* other = nullptr;
    if (std::string(c.name) == "no renderer") {
      other = new TOwnerEntity;
      // An input that is no renderer takes the place of the one set above, which leads to error 1.
      print->SetInput(other);
    } else {
      c.arrange(print);
    }
    // Other messages may be waiting already, so only growth beyond this number counts as the
    // notice of the end.
    const size_t pending = PendingMessageCount();
    print->DoIt();
    EXPECT_EQ(print->GetError(), c.error);
    // The end of print is told only after printing.
    EXPECT_EQ(PendingMessageCount() > pending, c.error == 0 || c.error == 4);
    EXPECT_EQ(passes.size(), c.passes);
    // DoIt leaves the job open when SetEndDoc wasn't asked for, so it is ended here; a running job
    // would spoil the next case.
    if (FrameworkPrinter().GetPrinting()) print->SetEndDoc(true);
    delete print;
    delete other;
    renderer->fail = false;
    renderer->Reset(screen.Get());
  }
}

TEST_F(PrintToolTest, DynamicFitToPageCentresTheDesktopAtTheLargerScale) {
  // Twice the printable width, the printable height.
  TPrintPageGeometry page;
  // The size is taken from the backend in whole pixels and turned into metres, so the expected
  // values contain the same rounding as the printed page and can be compared to 1e-9.
  backend.PageGeometry("", {}, page);
  const double width = page.Width * 0.0254 / page.DpiX, height = page.Height * 0.0254 / page.DpiY;
  auto* desktop = new TDesktop;
  // The corner at (1, 2) keeps the expected centre, (1 + width, 2 + height / 2), away from the
  // origin and from the screen's centre.
  desktop->SetByDoubleRect({1, 2, 1 + 2 * width, 2 + height});
  scene->AddElement(desktop);
  for (bool fit : {false, true}) {
    passes.clear();
    auto* print = new TDynamicPrint;
    print->SetInterpret(renderer.Get());
    print->SetFitToPage(fit);
    print->SetBeginDoc(true);
    print->DoIt();
    print->SetEndDoc(true);
    delete print;
    ASSERT_EQ(passes.size(), 1u);
    // Fitting needs 2 across and 1 down, and the larger wins. Without fitting the scale is 1, not
    // the screen's 3, while the centre is the same in both runs.
    EXPECT_NEAR(passes[0].scale, fit ? 2 : 1, 1e-9);
    EXPECT_NEAR(passes[0].centreX, 1 + width, 1e-9);
    EXPECT_NEAR(passes[0].centreY, 2 + height / 2, 1e-9);
  }
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
}

} // namespace
} // namespace kuv
