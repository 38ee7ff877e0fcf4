// The framework printer: its failures, the printer list and choice, jobs and their pages, the
// abort polling, and the settings each holder keeps for itself.
#include "drawing/framework_printer.h"

#include "drawing/tests/drawing_test_support.h"
#include "drawing/tests/print_test_support.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace kuv {
namespace {

using test::TFakePrintBackend;

class FrameworkPrinterTest : public test::DrawingTest {
protected:
  // Asks for the printer at each call instead of keeping a reference, so a case that opens its own
  // scope is not tied to an earlier object.
  TPrinter& printer() { return FrameworkPrinter(); }
  test::TFakePrinterScope scope;
  // Refers into scope and must stay declared after it, because members are initialised in the
  // order of their declaration.
  TFakePrintBackend& backend = scope.backend;
};

TEST_F(FrameworkPrinterTest, EachMisuseRaisesItsText) {
  struct Case {
    const char* name;
    std::function<void(TPrinter&, TFakePrintBackend&)> act;
    // The whole text that what() has to return, compared to the last character.
    const char* text;
  };
  // The backend lists two printers, so 2 is the first index past the end. The negative case starts
  // at -2 because -1 is a valid request for the default printer.
  const Case cases[] = {
      {"second BeginDoc",
       [](TPrinter& p, TFakePrintBackend&) {
         p.BeginDoc();
         p.BeginDoc();
       },
       "Printing in progress"},
      {"NewPage outside a job", [](TPrinter& p, TFakePrintBackend&) { p.NewPage(); },
       "Printer is not currently printing"},
      {"EndDoc outside a job", [](TPrinter& p, TFakePrintBackend&) { p.EndDoc(); },
       "Printer is not currently printing"},
      {"Abort outside a job", [](TPrinter& p, TFakePrintBackend&) { p.Abort(); },
       "Printer is not currently printing"},
      {"canvas change outside a job",
       [](TPrinter& p, TFakePrintBackend&) { p.GetCanvas()->Changing(); },
       "Printer is not currently printing"},
      {"PrinterIndex = count", [](TPrinter& p, TFakePrintBackend&) { p.SetPrinterIndex(2); },
       "Printer index out of range"},
      {"PrinterIndex = -2", [](TPrinter& p, TFakePrintBackend&) { p.SetPrinterIndex(-2); },
       "Printer index out of range"},
      {"PrinterIndex during a job",
       [](TPrinter& p, TFakePrintBackend&) {
         // The job is opened first and index 0 exists, so the refusal can come from nothing but
         // the running job.
         p.BeginDoc();
         p.SetPrinterIndex(0);
       },
       "Printing in progress"},
      {"Copies during a job",
       [](TPrinter& p, TFakePrintBackend&) {
         p.BeginDoc();
         p.SetCopies(2);
       },
       "Printing in progress"},
      {"default printer not in the list",
       [](TPrinter& p, TFakePrintBackend& b) {
         // The list holds Laser and Plotter. With a default that matches neither, asking for the
         // index has no answer and raises.
         b.defaultName = "Gone";
         p.GetPrinterIndex();
       },
       "There is no default printer currently selected"},
      {"Copies of a printer without settings",
       [](TPrinter& p, TFakePrintBackend&) {
         // Fax is not a listed printer and comes with null settings, so there is no block from
         // which copies or orientation could be read or changed.
         p.SetPrinter("Fax", "", "LPT1", nullptr);
         p.GetCopies();
       },
       "Operation not supported on selected printer"},
      {"Orientation of a printer without settings",
       [](TPrinter& p, TFakePrintBackend&) {
         p.SetPrinter("Fax", "", "LPT1", nullptr);
         p.SetOrientation(poLandscape);
       },
       "Operation not supported on selected printer"},
      {"a job the system refuses",
       [](TPrinter& p, TFakePrintBackend& b) {
         b.refuseJobs = true;
         p.BeginDoc();
       },
       "Printer selected is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases leave a job open or change the backend's fields. A scope of its own for each
    // keeps that out of the next one, and the case is given this backend, not the fixture's.
    test::TFakePrinterScope fresh;
    try {
      c.act(printer(), fresh.backend);
      // Reached when the call returns normally. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "no EPrinter";
    } catch (const EPrinter& e) {
      // Both sides are C strings; the plain equality check would compare their addresses.
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(FrameworkPrinterTest, RefusedJobLeavesThePrinterIdleAndUsable) {
  backend.refuseJobs = true;
  // A refused start has to be undone completely: the printer is not printing, the page number is 0
  // and NewPage is refused as outside a job. Otherwise the second BeginDoc below would meet a job
  // that does not exist.
  EXPECT_THROW(printer().BeginDoc(), EPrinter);
  EXPECT_FALSE(printer().GetPrinting());
  EXPECT_EQ(printer().GetPageNumber(), 0);
  EXPECT_THROW(printer().NewPage(), EPrinter);
  backend.refuseJobs = false;
  printer().BeginDoc();
  EXPECT_TRUE(printer().GetPrinting());
  printer().EndDoc();
}

TEST_F(FrameworkPrinterTest, ListAndDefaultComeFromTheSystem) {
  EXPECT_EQ(printer().GetPrinters(), (std::vector<std::string>{"Laser", "Plotter"}));
  // The default is found without regard to case.
  EXPECT_EQ(printer().GetPrinterIndex(), 1);
  printer().SetPrinterIndex(0);
  std::string device, driver, port;
  const TPrintSettings* mode = nullptr;
  printer().GetPrinter(device, driver, port, mode);
  EXPECT_EQ(device, "Laser");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(printer().GetCopies(), 1);
  // Setting -1 chooses the default again, and reading the index then gives its place in the list,
  // 1, not -1.
  printer().SetPrinterIndex(-1);
  EXPECT_EQ(printer().GetPrinterIndex(), 1);
}

TEST_F(FrameworkPrinterTest, UnknownPrinterIsAppendedAsDeviceOnPort) {
  printer().SetPrinter("Fax", "drv", "LPT1", nullptr);
  EXPECT_EQ(printer().GetPrinters().back(), "Fax on LPT1");
  // The new entry goes behind the two system printers, so its index is 2.
  EXPECT_EQ(printer().GetPrinterIndex(), 2);
  // Choosing it again finds the entry instead of appending another.
  printer().SetPrinter("Fax", "", "LPT1", nullptr);
  EXPECT_EQ(printer().GetPrinters().size(), 3u);
  EXPECT_EQ(printer().GetPrinterIndex(), 2);
  // A known printer takes the port it is chosen on.
  printer().SetPrinter("Laser", "", "USB1", nullptr);
  EXPECT_EQ(printer().GetPrinterIndex(), 0);
  EXPECT_EQ(printer().GetPrinterDevice(0)->Port, "USB1");
}

TEST_F(FrameworkPrinterTest, JobSendsEveryPageAndEndsTheDocument) {
  printer().SetTitle("Map");
  printer().SetFileName("/tmp/out.pdf");
  // No printer was chosen, so the job goes to the default, as the Plotter in the log shows.
  printer().BeginDoc();
  EXPECT_EQ(printer().GetPageNumber(), 1);
  TCanvas* canvas = printer().GetHandle();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Width(), 40);
  // The page is 40 by 60 pixels, so (20, 30) is its centre, the spot whose colour the backend
  // notes for each page it is sent.
  canvas->SetPixel(20, 30, clRed);
  printer().NewPage();
  EXPECT_EQ(printer().GetPageNumber(), 2);
  // EndDoc sends the page still open before it finishes. That is why the log has two pages after a
  // single NewPage.
  printer().EndDoc();
  EXPECT_FALSE(printer().GetPrinting());
  EXPECT_EQ(printer().GetPageNumber(), 0);
  EXPECT_EQ(backend.log, (std::vector<std::string>{"start Plotter 'Map' '/tmp/out.pdf' copies 1",
                                                   "page", "page", "finish", "freed"}));
  // Each page starts white: the red pixel was on the first page only.
  EXPECT_EQ(backend.pageCentres, (std::vector<TColor>{clRed, clWhite}));
}

TEST_F(FrameworkPrinterTest, AbortedStaysTrueUntilTheNextJob) {
  printer().BeginDoc();
  // Abort drops the open page: the job is freed, but the log gets neither a page nor a finish.
  printer().Abort();
  EXPECT_TRUE(printer().GetAborted());
  EXPECT_FALSE(printer().GetPrinting());
  EXPECT_EQ(backend.log.back(), "freed");
  EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "finish"), 0);
  EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "page"), 0);
  printer().BeginDoc();
  EXPECT_FALSE(printer().GetAborted());
  printer().EndDoc();
}

// A request to stop that arrives while a page is being sent (a handler run
// by the abort polling) stops the job there.
TEST_F(FrameworkPrinterTest, AbortWhilePageIsSentStopsTheJob) {
  struct TAbortCall : TMainThreadCall {
    void Run() override { FrameworkPrinter().Abort(); }
    // The call owns nothing, so there is nothing to release if it is dropped without being run.
    void Drop() override {}
  };
  // The abort is posted, not made directly, so it runs when the printer polls for calls during the
  // sending of a page.
  backend.duringPage = [] { PostMainThreadCall(std::make_unique<TAbortCall>()); };
  printer().BeginDoc();
  // Sending page 1 lets the abort in. NewPage must notice this afterwards and not open page 2,
  // hence the page number 0 and the single page in the log.
  printer().NewPage();
  EXPECT_FALSE(printer().GetPrinting());
  EXPECT_TRUE(printer().GetAborted());
  EXPECT_EQ(printer().GetPageNumber(), 0);
  EXPECT_EQ(backend.log,
            (std::vector<std::string>{"start Plotter '' '' copies 1", "page", "abort", "freed"}));
  // The same during the last page, from EndDoc.
  backend.log.clear();
  printer().BeginDoc();
  printer().EndDoc();
  EXPECT_FALSE(printer().GetPrinting());
  EXPECT_EQ(backend.log,
            (std::vector<std::string>{"start Plotter '' '' copies 1", "page", "abort", "freed"}));
}

TEST_F(FrameworkPrinterTest, OrientationChangeRemakesThePage) {
  // Asking for the canvas first makes sure a portrait page exists that the change has to replace.
  // The 40 by 60 page becomes 60 by 40.
  TCanvas* portrait = printer().GetHandle();
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(printer().GetPageWidth(), 40);
  printer().SetOrientation(poLandscape);
  EXPECT_EQ(printer().GetOrientation(), poLandscape);
  EXPECT_EQ(printer().GetHandle()->Width(), 60);
  EXPECT_EQ(printer().GetPageHeight(), 40);
}

// The printer keeps a copy of the settings it is given: the giver may change
// or free its own, and handing back the printer's own block keeps it.
TEST_F(FrameworkPrinterTest, SettingsAreThePrintersOwnCopy) {
  auto mine = std::make_unique<TPrintSettings>();
  mine->Copies = 4;
  printer().SetPrinter("Laser", "", "", mine.get());
  mine->Copies = 9;
  mine.reset();
  EXPECT_EQ(printer().GetCopies(), 4);

  std::string device, driver, port;
  const TPrintSettings* own = nullptr;
  printer().GetPrinter(device, driver, port, own);
  // The pointer leads to the block the printer holds itself, so the copy must be taken before the
  // old block is released.
  printer().SetPrinter(device, driver, port, own);
  EXPECT_EQ(printer().GetCopies(), 4);

  // Settings belong to the chosen printer: the 4 copies of Laser do not follow to Plotter.
  printer().SetPrinterIndex(1);
  EXPECT_EQ(printer().GetCopies(), 1);
}

TEST_F(FrameworkPrinterTest, SyncFollowsTheSetUpDialogsChoiceWithACopy) {
  TPlatformPrinterChoice& choice = PlatformPrinterChoice();
  choice.Chosen = true;
  choice.Device = "Laser";
  choice.Settings.Copies = 3;
  choice.Settings.Landscape = true;
  SyncFrameworkPrinter();
  EXPECT_EQ(printer().GetPrinterIndex(), 0);
  EXPECT_EQ(printer().GetCopies(), 3);
  EXPECT_EQ(printer().GetOrientation(), poLandscape);
  // After the sync the two sides are separate in both directions: 7 does not reach the dialog's
  // choice, and the later 5 does not reach the printer.
  printer().SetCopies(7);
  EXPECT_EQ(choice.Settings.Copies, 3);
  choice.Settings.Copies = 5;
  EXPECT_EQ(printer().GetCopies(), 7);
}

TEST_F(FrameworkPrinterTest, SyncWithoutSetUpTakesTheDefaultPrinter) {
  // Picks the printer that is not the default, so that the sync has something to change.
  printer().SetPrinterIndex(0);
  SyncFrameworkPrinter();
  EXPECT_EQ(printer().GetPrinterIndex(), 1);
}

} // namespace
} // namespace kuv
