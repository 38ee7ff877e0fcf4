// Desktops printed through the desktop renderer into PDF files by the built-in file printer:
// sheets of a large desktop, fit to page in the dialog, chosen pages of a multi-page desktop,
// cancelled and impossible jobs.
#include "drawing/print_job.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/page.h"
#include "drawing/print_dialog.h"
#include "drawing/tests/print_test_support.h"
#include "geometry/page_layout.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_printing.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "symbology/layout_interprets.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace kuv {
namespace {

// Qt objects of these tests run headless.
[[maybe_unused]] const bool offscreen = [] {
  // Runs while the globals are initialised, before main and so before any Qt application object
  // could read the variable.
  return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}();

// The desktops of a test hang under one input entity, which the renderer draws on a screen bitmap.
// A print job borrows that renderer and points it at the printer, so the tests also check that its
// device and its input are put back afterwards.
class PrintToPdfTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    SetMainThread();
    world = new TWorld;
    world->AttachToApplication();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    FrameworkPrinter().SetBackend(nullptr);
    FrameworkPrinter().SetFileName("");
    // The page counts hold for the built-in file printer only, so a machine with real printers
    // skips these tests. TearDown runs after a skip as well; screen, renderer and window are still
    // empty then, and deleting a null pointer does nothing.
    if (SystemPrintBackend().PrinterNames() != std::vector<std::string>{kFilePrinterName})
      GTEST_SKIP() << "this system has printers";
    screen = new TBitmapDevice;
    screen->SetBitmap(new TBitmap(200, 150));
    screen->SetKillBitmap(true);
    screen->GetPage()->SetResolution(1000, 1000);
    screen->GetProjection()->ChangeProjection({0.1, 0.075}, 1, screen->GetPage());
    renderer = new TDesktopInterpret;
    renderer->Reset(screen.Get());
    window = new TOwnerEntity;
    window->AddElement(renderer.Get());
    renderer->SetInput(input);
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) ProcessMessages(); // the dialogs close
    // A dialog of a job that was not silent closes at its timer's next tick
    // and reports the end of the job then: it must not report into the next test.
    if (ui.ModalShows > 0)
      for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
           std::chrono::steady_clock::now() < end;) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    // Messages still queued are thrown away before the objects they may concern are deleted, and a
    // job left open by a failed test is aborted so that the next one can start.
    ClearMessageQueue();
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    FrameworkPrinter().SetFileName("");
    FrameworkPrinter().SetBackend(nullptr);
    delete window.Get();
    delete input;
    std::filesystem::remove(path);
    delete world;
    SetUserInterface(nullptr);
  }

  // A desktop with a red frame around its edge.
  static TDesktop* framedDesktop(double x, double width, double height) {
    auto* desktop = new TDesktop;
    desktop->SetByDoubleRect({x, 0, x + width, height});
    auto* frame = new TDrawRectangle;
    // The frame lies 0.01 inside the edge: a desktop of 0.42 x 0.297 carries a rectangle of 0.40 x
    // 0.277.
    frame->SetByDoubleRect({x + 0.01, 0.01, x + width - 0.01, height - 0.01});
    frame->FBrushStyle = bsClear;
    frame->FPenColor = clRed;
    frame->FPenWidth = 0.001;
    desktop->AddElement(frame);
    return desktop;
  }
  void print(bool silent) {
    auto* job = new TPrint;
    job->SetInput(renderer.Get());
    job->SetTitle("Plán");
    job->SetFileName(path);
    job->SetSilentMode(silent);
    // The whole job runs inside this call, including the modal dialog when the job is not silent,
    // so the renderer, the file name and the mode have to be set before it.
    job->DoIt();
    delete job;
  }

  THeadlessUserInterface ui;
  TWorld* world = nullptr;
  TElementRef<TBitmapDevice> screen;
  TElementRef<TDesktopInterpret> renderer;
  TElementRef<TEntity> window;
  TEntity* input = new TOwnerEntity;
  std::string path = ::testing::TempDir() + "kuv_job_" + std::to_string(getpid()) + ".pdf";
};

TEST_F(PrintToPdfTest, LargeDesktopPrintedSilentlyGivesSixSheets) {
  input->AddElement(framedDesktop(0, 0.42, 0.297));
  print(true);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_TRUE(ui.Texts().empty());
  // At full size the desktop of 0.42 x 0.297 is larger than a sheet and is cut into six. A silent
  // job prints them all without a question.
  EXPECT_EQ(test::PdfPages(path), 6);
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
}

TEST_F(PrintToPdfTest, FitToPageInTheDialogPrintsOneSheet) {
  input->AddElement(framedDesktop(0, 0.42, 0.297));
  std::string shown;
  ui.ModalAnswers = {mrOk};
  ui.OnShowModal = [&](TGuiForm*) {
    TPrnDlg* form = TPrnDlg::ModalForm();
    // A fatal assertion leaves only this callback, not the test; the checks after print still run.
    ASSERT_NE(form, nullptr);
    // Setting Down does not call the click handler, so the test calls it as well. The messages it
    // may have posted are handled before the scale is read.
    form->b_FitToPage.Down = true;
    form->b_FitToPageClick();
    ProcessMessages();
    shown = form->ed_Scale.Text;
    form->OKBtnClick();
  };
  print(false);
  // The comma comes from the regional settings. At 1:2.10 the desktop, 0.42 wide, becomes 0.20
  // wide and fits on one sheet.
  EXPECT_EQ(shown, "2,10");
  EXPECT_EQ(test::PdfPages(path), 1);
}

TEST_F(PrintToPdfTest, ChosenPagesOfAMultiPageDesktopGoOnTheirOwnSheets) {
  auto* pages = new TMultiPageDesktop;
  // The pages are 0.19 x 0.28 and start 0.25 apart, so they do not touch and each fits on a sheet
  // of its own.
  for (int i = 0; i < 3; ++i) pages->AddElement(framedDesktop(0.25 * i, 0.19, 0.28));
  input->AddElement(pages);
  struct Case {
    bool onlyPages;
    const char* text;
    int sheets;
  };
  // The entry "x" is no page number and is passed over, which leaves page 2 as the single sheet.
  for (Case c : {Case{true, "1, 3", 2}, Case{true, "x, 2", 1}}) {
    SCOPED_TRACE(c.text);
    // Without this a second job that wrote nothing would be judged by the file of the first.
    std::filesystem::remove(path);
    ui.ModalAnswers = {mrOk};
    ui.OnShowModal = [&](TGuiForm*) {
      TPrnDlg* form = TPrnDlg::ModalForm();
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(form->g_Pages.Visible);
      if (c.onlyPages) {
        form->r_Pages.Down = true;
        form->r_PagesClick();
      }
      form->ed_Pages.Text = c.text;
    };
    print(false);
    EXPECT_EQ(test::PdfPages(path), c.sheets);
    // Chosen pages are printed one by one, and afterwards the renderer must be back on the whole
    // input and not on the last page.
    EXPECT_EQ(renderer->GetInput(), input);
    // Lets the dialogs of this round close before the next round opens its own.
    for (int i = 0; i < 3; ++i) ProcessMessages();
  }
}

TEST_F(PrintToPdfTest, SilentMultiPageJobOpensNoDialog) {
  auto* pages = new TMultiPageDesktop;
  for (int i = 0; i < 3; ++i) pages->AddElement(framedDesktop(0.25 * i, 0.19, 0.28));
  input->AddElement(pages);
  print(true);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_EQ(test::PdfPages(path), 3);
}

TEST_F(PrintToPdfTest, CancelledDialogAbortsTheJobAndWritesNoFile) {
  input->AddElement(framedDesktop(0, 0.42, 0.297));
  // No answer was queued for the dialog, so it ends as cancelled.
  print(false);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(PrintToPdfTest, UnwritableFileIsReportedAndNothingPrints) {
  input->AddElement(framedDesktop(0, 0.42, 0.297));
  // The folder does not exist, so the file cannot be created. The failure comes while the job is
  // being prepared, and still the printer and the renderer must both leave their printing state.
  path = ::testing::TempDir() + "kuv_no_such_folder_" + std::to_string(getpid()) + "/plan.pdf";
  print(true);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Problémy s přípravou tisku: Printer selected is not valid"});
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  EXPECT_EQ(renderer->GetDevice(), screen.Get());
  EXPECT_FALSE(renderer->GetPrinting());
}

} // namespace
} // namespace kuv
