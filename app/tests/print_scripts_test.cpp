// The print scripts of the default root on a map window: TiskA4.PEX and TiskA3.PEX print the
// window's view on a page template through the print dialog into a PDF file, Obrazek.PEX exports
// the view to a picture of the window's size, and "Storno" prints nothing and loses nothing.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "app/tools/print_templates.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/page.h"
#include "drawing/print_dialog.h"
#include "drawing/tests/print_test_support.h"
#include "drawing/text_block.h"
#include "editing/graphic_form.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "geometry/page_layout.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/technologies.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_printing.h"
#include "platform/printing.h"
#include "shell/default_root.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// What a command prints; empty when it cannot run.
std::string commandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// The value of a line "Key: value" of pdfinfo's report.
std::string pdfInfo(const fs::path& pdf, const std::string& key) {
  const std::string info = commandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const size_t at = info.find(key + ":");
  if (at == std::string::npos) return "";
  size_t from = info.find_first_not_of(' ', at + key.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

// Expects the page to look as the reviewed PNG of that name in the test data:
// the antialiased edges of small print may differ by a few shades from one
// run to the next (the glyphs at the printer's resolution), and under a heavy
// load a handful of their pixels (6 seen) by more; a line of the map missing
// or moved differs in hundreds.
// KUV_WRITE_GOLDEN=1 writes the page as the new file, to be looked at before
// it is committed.
void expectLooksAsReviewed(const TBitmap& page, const std::string& name) {
  const std::string golden = std::string(KUV_TEST_DATA) + "/" + name;
  if (std::getenv("KUV_WRITE_GOLDEN")) SaveBitmapAsPng(page, golden);
  TPicture expected;
  expected.LoadFromFile(golden);
  ASSERT_EQ(expected.Width(), page.Width());
  ASSERT_EQ(expected.Height(), page.Height());
  int shaded = 0, different = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) {
      const TColor a = page.Pixel(x, y), b = expected.Pixel(x, y);
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
      if (most > 32)
        ++different;
      else if (most > 0)
        ++shaded;
    }
  EXPECT_LE(different, 16) << name;
  EXPECT_LE(shaded, 200) << name;
}

// The project's data and the map window over it: the lines of the drawing
// in model metres, the window's centre (1000, 500) at 1:2000.
class PrintScripts : public test::WindowTest {
protected:
  void SetUp() override {
    test::WindowTest::SetUp();
    RegisterAllClasses();
    if (SystemPrintBackend().PrinterNames() != std::vector<std::string>{kFilePrinterName})
      GTEST_SKIP() << "this system has printers";
    FrameworkPrinter().SetBackend(nullptr);
    FrameworkPrinter().SetFileName("");
    PlatformPrinterChoice() = TPlatformPrinterChoice{};

    ASSERT_TRUE(test::WriteFreshRoot(folder));
    tool->ReadOptions();

    data = new TOwnerEntity;
    data->SetName("DATA");
    World()->GetObjectModel()->AddElement(data);
    // A vertical line 100 m east of the centre and a horizontal one 100 m
    // south of it, west of the centre.
    addLine("SVISLA", {{1100, 450}, {1100, 550}});
    addLine("VODOROVNA", {{900, 400}, {1000, 400}});
  }

  void TearDown() override {
    // A print dialog closes itself at its timer's next tick after the print
    // ended (every half second): it closes here, not in the next test.
    pumpUntil([] { return false; }, std::chrono::milliseconds(700));
    settle();
    FrameworkPrinter().SetBackend(nullptr);
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
    std::error_code ec;
    if (!pdf.empty()) fs::remove(pdf, ec);
    test::WindowTest::TearDown();
  }

  void addLine(const std::string& name, const std::vector<std::pair<double, double>>& points) {
    auto* line = new TPolyLineElement;
    line->SetName(name);
    for (const auto& [x, y] : points) line->AddXY(x, y);
    data->AddElement(line);
    names.push_back(name);
  }

  // A DireD area of that kind: a square of 20 m whose lower-left corner is
  // (x, 300).
  void addArea(const std::string& name, int16_t druh, double x) {
    auto* square = new TAreaElement;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {20, 0}, {20, 20}, {0, 20}})
      square->AddXY(x + dx, 300 + dy);
    square->ResetAndUpdate();
    auto* area = new TDiredAreaElement;
    area->SetName(name);
    area->FDruh = druh;
    area->FBarva = 6;
    area->SetGeometry(square);
    data->AddElement(area);
    names.push_back(name);
  }

  // The editor with its map window GW of width x height pixels showing DATA.
  void openEditor(int32_t width, int32_t height) {
    auto* model = new TToolModel;
    model->SetName("EDITOR");
    model->SetElementClassName("TTechnology");
    model->SetNewToolName("GW");
    model->GetLastTool()->SetElementClassName("TGraphicForm");
    World()->GetSystemRegister()->AddElement(model);
    auto* editor = As<TTechnology>(tool->CreateToolByModel(model));
    ASSERT_NE(editor, nullptr);
    gw = As<TGraphicForm>(editor->GetToolByName("GW"));
    ASSERT_NE(gw, nullptr);
    gw->Show();
    settle();
    auto* device = As<TBitmapDevice>(gw->GetDevice());
    ASSERT_NE(device, nullptr);
    device->GetBitmap()->SetSize(width, height);
    device->SetupPage(nullptr);
    gw->SetInput(data);
    device->GetProjection()->ChangeProjection({1000, 500}, 2000, device->GetPage());
    settle();
  }

  // Runs the window system's events and the program's messages until the
  // condition holds or the time is up; answers the condition.
  template <class Condition, class Duration>
  static bool pumpUntil(const Condition& condition, Duration time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!condition() && std::chrono::steady_clock::now() < until) {
      ProcessGuiEvents();
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }

  static void settle() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  // Runs a script of the root as the editor's menu does.
  void run(const std::string& script) {
    tool->SetExecuteScript(script);
    settle();
  }

  // Page 1 of the PDF file at 100 dpi; the page stays empty when it cannot
  // be read.
  void pageOne(TBitmap& page) {
    const fs::path png = folder / "strana";
    commandOutput("pdftoppm -r 100 -f 1 -l 1 -singlefile -png '" + pdf.string() + "' '" +
                  png.string() + "' 2>/dev/null");
    if (!fs::exists(png.string() + ".png")) return;
    TPicture picture;
    picture.LoadFromFile(png.string() + ".png");
    page.Assign(picture);
  }

  // Whether any pixel of the rectangle (millimetres from the page's
  // top-left corner, 100 dpi) is darker than the limit.
  static bool darkIn(const TBitmap& page, double left, double top, double right, double bottom,
                     int limit = 200) {
    auto px = [](double mm) { return static_cast<int>(mm / 25.4 * 100); };
    for (int y = px(top); y <= px(bottom) && y < page.Height(); ++y)
      for (int x = px(left); x <= px(right) && x < page.Width(); ++x) {
        const TColor c = page.Pixel(x, y);
        if ((c & 0xFF) < limit && ((c >> 8) & 0xFF) < limit && ((c >> 16) & 0xFF) < limit)
          return true;
      }
    return false;
  }

  // The data still holds its lines and areas, in the object model and in the
  // map window's input.
  void expectDataKept() {
    EXPECT_EQ(World()->GetObjectModel()->FindElementName("DATA"), data);
    std::vector<std::string> held;
    for (int i = 0; i < data->Count(); ++i) held.push_back(data->At(i)->GetName());
    EXPECT_EQ(held, names);
    auto* envelope = As<TEntity>(gw->GetInput());
    ASSERT_NE(envelope, nullptr);
    EXPECT_GE(envelope->IndexOf(data), 0);
  }

  TOwnerEntity* data = nullptr;
  // The names of DATA's children, in order.
  std::vector<std::string> names;
  TGraphicForm* gw = nullptr;
  fs::path pdf;
};

// The window's view on the template of the printer's paper: each sheet is
// one page of the paper, the frame 10 mm inside its edge, the lines where the
// window's centre and scale put them, the scale text in the title block.
TEST_F(PrintScripts, TheViewIsPrintedOnOnePageOfTheTemplate) {
  const struct {
    const char* script;
    const char* paper;
    bool landscape;
    double centreX, centreY, scale;
    const char* size;
    double paperWidth, paperHeight;
    // The page as it was looked at: the frame, the map with the two lines,
    // the legend's heading, the title block with "Mapa" and "Měřítko 1:2000".
    const char* golden;
    // DATA holds two kinds of stand, which the legend lists (their symbols
    // are left out of the reviewed page).
    bool stands;
  } cases[] = {
      {"KUV\\Tisk\\TiskA4.PEX", "A4", true, 1000, 450, 1000, "842 x 595 pts (A4)", 297, 210,
       nullptr, false},
      {"KUV\\Tisk\\TiskA4.PEX", "A4", false, 1000, 500, 2000, "595 x 842 pts (A4)", 210, 297,
       "tisk_a4.png", false},
      {"KUV\\Tisk\\TiskA3.PEX", "A3", true, 1050, 480, 10000, "1191 x 842 pts (A3)", 420, 297,
       nullptr, true},
  };
  openEditor(600, 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " 1:" + std::to_string(c.scale));
    // The paper is chosen in the printer set-up, as a user does.
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
    PlatformPrinterChoice().Chosen = true;
    PlatformPrinterChoice().Device = kFilePrinterName;
    PlatformPrinterChoice().Settings.Paper = c.paper;
    PlatformPrinterChoice().Settings.Landscape = c.landscape;
    SyncFrameworkPrinter();
    TDevice* device = gw->GetDevice();
    device->GetProjection()->ChangeProjection({c.centreX, c.centreY}, c.scale, device->GetPage());
    if (c.stands) {
      addArea("POROST_7", 7, 1200);
      addArea("POROST_3", 3, 1150);
    }

    pdf = folder / (std::string(c.paper) + ".pdf");
    ui.FileAnswers = {{pdf.string()}};
    ui.ModalAnswers = {mrOk};
    run(c.script);
    ASSERT_EQ(ui.FileRequests.size(), 1u);
    ui.FileRequests.clear();
    EXPECT_EQ(pdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(pdfInfo(pdf, "Page size"), c.size);
    EXPECT_FALSE(FrameworkPrinter().GetPrinting());
    expectDataKept();
    // The print dialog tells the end of the print once it closes.
    auto told = [&] {
      for (const TShownText& shown : ui.Shown)
        if (shown.text.find("Ukončen tisk na \"PDF\"") != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(pumpUntil(told, std::chrono::seconds(10)));
    ui.Shown.clear();

    TBitmap page;
    pageOne(page);
    ASSERT_GT(page.Width(), 0);
    const double w = c.paperWidth, h = c.paperHeight;
    // The frame: the desktop is the paper less 10 mm on every side.
    EXPECT_TRUE(darkIn(page, 9.5, h / 2, 10.5, h / 2 + 1, 100));
    EXPECT_TRUE(darkIn(page, w - 10.5, h / 2, w - 9.5, h / 2 + 1, 100));
    EXPECT_FALSE(darkIn(page, 0, 0, 8, h));
    // The window's centre is the middle of the map, which lies 5 mm inside
    // the frame and 40 mm above its bottom edge. Millimetres from the page's
    // top-left corner of a model point:
    const double mapX = w / 2, mapY = (10 + 5) + (h - 20 - 5 - 40) / 2;
    auto x = [&](double modelX) { return mapX + (modelX - c.centreX) / c.scale * 1000; };
    auto y = [&](double modelY) { return mapY - (modelY - c.centreY) / c.scale * 1000; };
    // The lines are one printer pixel wide, grey at 100 dpi.
    const int line = 230;
    EXPECT_TRUE(darkIn(page, x(1100) - 0.5, y(500) - 0.5, x(1100) + 0.5, y(500) + 0.5, line));
    EXPECT_FALSE(darkIn(page, x(1100) + 1.5, y(500) - 1, x(1100) + 4.5, y(500) + 1, line));
    EXPECT_TRUE(darkIn(page, x(950) - 0.5, y(400) - 0.5, x(950) + 0.5, y(400) + 0.5, line));
    EXPECT_FALSE(darkIn(page, x(950) - 1, y(400) - 4.5, x(950) + 1, y(400) - 1.5, line));
    // The scale text in the title block at the right of the strip.
    EXPECT_TRUE(darkIn(page, w - 100, h - 24, w - 60, h - 20));
    // The legend at the left of the strip: a row a kind of stand, 4 mm high
    // and 1 mm apart from its top edge down, a framed sample and its label;
    // lines are no features and make no row.
    for (const double top : {h - 10 - 29.5, h - 10 - 24.5}) {
      EXPECT_EQ(darkIn(page, 15.5, top + 0.5, 16.5, top + 3.5, line), c.stands);
      EXPECT_EQ(darkIn(page, 25, top + 0.5, 28, top + 3.5), c.stands);
    }
    EXPECT_FALSE(darkIn(page, 15, h - 10 - 19.5, 40, h - 10 - 12, line));
    if (c.golden) expectLooksAsReviewed(page, c.golden);
    fs::remove(pdf);
  }
}

// A printer of the system with an A4 page at 100 dpi (200 x 287 mm), which
// the framework printer uses while the test runs.
class TA4Printer : public test::TFakePrintBackend {
public:
  TA4Printer() { FrameworkPrinter().SetBackend(this); }
  ~TA4Printer() override {
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    FrameworkPrinter().SetBackend(nullptr);
  }
  bool PageGeometry(const std::string&, const TPrintSettings&,
                    TPrintPageGeometry& geometry) override {
    geometry = {787, 1130, 100, 100};
    return true;
  }
};

// "Storno" in the print dialog: the job begun for the PDF file is aborted
// with no sheet sent, the data and the window are as they were, and printing
// again afterwards works.
TEST_F(PrintScripts, StornoInThePrintDialogPrintsNothingAndLosesNothing) {
  TA4Printer printer;
  openEditor(600, 400);
  pdf = folder / "storno.pdf";
  ui.FileAnswers = {{pdf.string()}};
  run("KUV\\Tisk\\TiskA4.PEX");
  EXPECT_EQ(ui.ModalShows, 1);
  const std::string probe = "start Plotter '' '" + (folder / "0.prn").string() + "' copies 1";
  const std::string job = "start Plotter ' storno.pdf' '" + pdf.string() + "' copies 1";
  EXPECT_EQ(printer.log,
            (std::vector<std::string>{probe, "abort", "freed", job, "abort", "freed"}));
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  expectDataKept();
  EXPECT_NEAR(gw->GetProjection()->GetScale(), 2000, 1e-9);
  EXPECT_NEAR(gw->GetProjection()->GetCenter_X(), 1000, 1e-9);

  printer.log.clear();
  ui.FileAnswers = {{pdf.string()}};
  ui.ModalAnswers = {mrOk};
  run("KUV\\Tisk\\TiskA4.PEX");
  EXPECT_EQ(printer.log,
            (std::vector<std::string>{probe, "abort", "freed", job, "page", "finish", "freed"}));
  expectDataKept();
}

// "Storno" in the file dialog prints on the printer: after the probe of the
// printer's page (a job into a file, aborted), one job without a file and
// with one sheet, named after the window's caption.
TEST_F(PrintScripts, StornoInTheFileDialogPrintsOnThePrinter) {
  TA4Printer printer;
  openEditor(600, 400);
  ui.ModalAnswers = {mrOk};
  run("KUV\\Tisk\\TiskA4.PEX");
  EXPECT_EQ(ui.FileRequests.size(), 1u);
  EXPECT_EQ(ui.ModalShows, 1);
  const std::string probe = "start Plotter '' '" + (folder / "0.prn").string() + "' copies 1";
  EXPECT_EQ(printer.log, (std::vector<std::string>{probe, "abort", "freed",
                                                   "start Plotter ' Tisk mapy A4' '' copies 1",
                                                   "page", "finish", "freed"}));
  expectDataKept();
}

// The picture has the window's size; its format follows the file's
// extension; cancelling the file dialog writes nothing.
TEST_F(PrintScripts, ObrazekWritesThePictureOfTheView) {
  openEditor(300, 200);
  const struct {
    const char* name;
    std::string magic;
  } cases[] = {
      {"pohled.png", "\x89PNG"},
      {"pohled.JPG", "\xFF\xD8\xFF"},
      {"pohled.bmp", "BM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / c.name;
    ui.FileAnswers = {{file.string()}};
    run("KUV\\Tisk\\Obrazek.PEX");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(test::ReadTestFile(file).substr(0, c.magic.size()), c.magic);
    TPicture picture;
    picture.LoadFromFile(file.string());
    EXPECT_EQ(picture.Width(), 300);
    EXPECT_EQ(picture.Height(), 200);
  }
  ui.FileAnswers.clear();
  const auto before = test::FolderState(folder);
  run("KUV\\Tisk\\Obrazek.PEX");
  EXPECT_EQ(test::FolderState(folder), before);
  expectDataKept();
}

// The templates of the default root are what kuvsablony writes, and each
// holds its layout elements by name inside its paper extent.
TEST(PrintTemplates, TheDefaultRootHoldsWhatTheGeneratorWrites) {
  RegisterAllClasses();
  const fs::path work = fs::temp_directory_path() / ("kuv_sablony_" + std::to_string(::getpid()));
  fs::create_directories(work);
  ASSERT_TRUE(WritePrintTemplates(work.string()));
  const fs::path committed = fs::path(KUV_TEST_DATA) / "../../default_root/KUV/Sablony";
  for (const TPrintTemplate& spec : PrintTemplates()) {
    SCOPED_TRACE(spec.FileName);
    const std::string bytes = test::ReadTestFile(work / spec.FileName);
    EXPECT_EQ(test::ReadTestFile(committed / spec.FileName), bytes);
    bool embedded = false;
    for (const TDefaultFile& file : DefaultRootFiles())
      embedded |= file.Name == "KUV/Sablony/" + spec.FileName;
    EXPECT_TRUE(embedded);

    auto* desktop = As<TDesktop>(LoadElementFile((work / spec.FileName).string()));
    ASSERT_NE(desktop, nullptr);
    EXPECT_NEAR(desktop->GetWidth(), spec.WidthMm / 1000, 1e-9);
    EXPECT_NEAR(desktop->GetHeight(), spec.HeightMm / 1000, 1e-9);
    for (const char* name : {"RAMEC", "MAPA", "MERITKO", "LEGENDA", "NAZEV", "POPIS", "RAZITKO"}) {
      auto* element = As<TRectEntity>(desktop->FindElementName(name));
      ASSERT_NE(element, nullptr) << name;
      EXPECT_GE(element->GetMinX(), -1e-9) << name;
      EXPECT_LE(element->GetMaxX(), desktop->GetMaxX() + 1e-9) << name;
      EXPECT_GE(element->GetMinY(), -1e-9) << name;
      EXPECT_LE(element->GetMaxY(), desktop->GetMaxY() + 1e-9) << name;
    }
    auto* view = As<TView>(desktop->FindElementName("MAPA"));
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->GetScale(), 5000, 1e-9);
    EXPECT_NE(As<TGeometryElementTable>(desktop->FindElementName("LEGENDA")), nullptr);
    auto* scale = As<TText>(desktop->FindElementName("MERITKO"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->FText, "Měřítko 1:5000");
    delete desktop;
  }
  fs::remove_all(work);
}

} // namespace
} // namespace kuv
