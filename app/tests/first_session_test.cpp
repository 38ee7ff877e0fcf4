// A new user's first session, by real pointer and key events on a virtual screen under a window
// manager: the program starts on a fresh root, the intro dialog makes a new project, "Import dat"
// reads each sample through its file dialog, the map window shows the last one read (a screen grab
// compared with a reviewed picture), the project is saved with a group of layers a file, the view
// is printed on the A4 template into a PDF file of one A4 page (compared with a reviewed picture),
// the view is panned and zoomed into a rectangle by the view bar's buttons, a vertex of a stand
// group border is moved with the node editor and a new border line drawn whose end snaps onto a
// vertex, the map is shown whole, the data saved, the program ends and starts again on the last
// project, which holds both changes.
#include "app/all_classes.h"
#include "app/tests/screen_session.h"
#include "app/tests/test_files.h"
#include "geometry/geometry_elements.h"
#include "model/elements.h"
#include "model/store_tools.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv::first_session {
namespace {

namespace fs = std::filesystem;

// A picture of the screen read into a bitmap; false when it cannot be read.
bool ToBitmap(const test::TScreenPicture& picture, TBitmap& bitmap) {
  if (picture.pixels.empty()) return false;
  bitmap.SetSize(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t pixel = picture.at(x, y);
      out[x * 3] = static_cast<uint8_t>(pixel);
      out[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(pixel >> 16);
    }
  }
  return true;
}

// A rectangle of the screen.
struct Area {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The part of a picture within the area.
void Crop(const TBitmap& from, const Area& area, TBitmap& into) {
  into.SetSize(area.Width, area.Height);
  for (int y = 0; y < area.Height; ++y) {
    const uint8_t* row = from.ScanLine(area.Top + y) + area.Left * 3;
    std::copy(row, row + area.Width * 3, into.ScanLine(y));
  }
}

// The pixels of two pictures of one size whose colours differ by more than a
// few shades.
int DifferingPixels(const TBitmap& a, const TBitmap& b) {
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* p = a.ScanLine(y);
    const uint8_t* q = b.ScanLine(y);
    for (int x = 0; x < a.Width() * 3; x += 3) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int{p[x + c]} - int{q[x + c]}));
      if (most > 40) ++differing;
    }
  }
  return differing;
}

// Expects the picture to look as the reviewed PNG of that name in the test
// data: a few pixels in a thousand may differ (an edge drawn a pixel aside).
// KUV_WRITE_GOLDEN=1 writes the picture as the new file, to be looked at
// before it is committed.
void ExpectLooksAsReviewed(const TBitmap& picture, const std::string& name) {
  const std::string golden = std::string(KUV_TEST_DATA) + "/" + name;
  if (std::getenv("KUV_WRITE_GOLDEN")) SaveBitmapAsPng(picture, golden);
  TPicture expected;
  expected.LoadFromFile(golden);
  ASSERT_EQ(expected.Width(), picture.Width()) << name;
  ASSERT_EQ(expected.Height(), picture.Height()) << name;
  TBitmap reviewed;
  reviewed.SetSize(expected.Width(), expected.Height());
  for (int y = 0; y < expected.Height(); ++y) {
    uint8_t* row = reviewed.ScanLine(y);
    for (int x = 0; x < expected.Width(); ++x) {
      const TColor c = expected.Pixel(x, y);
      row[x * 3] = static_cast<uint8_t>(c >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(c);
    }
  }
  EXPECT_LE(DifferingPixels(picture, reviewed), picture.Width() * picture.Height() / 500) << name;
}

// The pixels where the picture differs from the one before shifted by
// (dx, dy), over the part both show.
int DifferingShifted(const TBitmap& before, const TBitmap& after, int dx, int dy) {
  const Area common{std::max(0, dx), std::max(0, dy), before.Width() - std::abs(dx),
                    before.Height() - std::abs(dy)};
  TBitmap moved, kept;
  Crop(before, {common.Left - dx, common.Top - dy, common.Width, common.Height}, kept);
  Crop(after, common, moved);
  return DifferingPixels(kept, moved);
}

// The value of a line "Key: value" of pdfinfo's report.
std::string PdfInfo(const fs::path& pdf, const std::string& key) {
  const std::string info = test::CommandOutput("pdfinfo '" + pdf.string() + "' 2> /dev/null");
  const size_t at = info.find(key + ":");
  if (at == std::string::npos) return "";
  const size_t from = info.find_first_not_of(' ', at + key.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

// Part of the map window's drawing area, the main window at the top left.
constexpr Area kMapArea{10, 292, 640, 248};

// Buttons of the map window's view bar, the main window at the top left.
struct Point {
  int X = 0, Y = 0;
};
constexpr Point kWholeMap{65, 66}, kZoom{185, 66}, kPan{210, 66};

// The program folder is empty but for the program: its first start writes
// the default root there. The samples are copied to short names in "data".
class FirstSession : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool", "openbox", "xwd"})
      if (!test::OnPath(program))
        GTEST_SKIP() << program << " is missing (scripts/setup installs it)";
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    // The pictures compared here need the toolkit; started as the other
    // tests of this process start it, so that it serves them too.
    StartGui();
    base = fs::temp_directory_path() / ("kuv_first_session_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog", "data", "projekty", "run", "home"})
      fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    for (const char* sample :
         {"bylany.vfk", "AC1003_LINE_Example.dxf", "smalltest.dgn", "plochy.shp", "plochy.shx",
          "plochy.dbf", "plochy.cpg", "lesni_plan.xml"})
      fs::copy_file(fs::path(KUV_SAMPLES) / sample, base / "data" / sample);
  }

  void TearDown() override {
    // What the screen showed when the test failed, to be looked at.
    if (HasFailure() && screen.running()) snapshot("failed");
    program.end();
    manager.end();
    screen.end();
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  // A virtual screen with a window manager.
  bool startScreen() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      manager.end();
      screen.end();
      display = test::StartVirtualScreen(screen);
      if (!display.empty() && test::StartWindowManager(display, manager)) return true;
    }
    return false;
  }

  // The program without arguments, from the folder "run".
  void startProgram() {
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.AppendErrors = true;
    run.Display = display;
    run.Environment.push_back({"HOME", (base / "home").string()});
    test::StartProgramOnScreen(program, run);
  }

  std::string xdotool(const std::string& arguments) {
    return test::CommandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2> /dev/null");
  }

  // The visible windows of a title matching the pattern.
  std::vector<std::string> windows(const std::string& title) {
    return test::Lines(xdotool("search --onlyvisible --name '^" + title + "$'"));
  }

  // Waits for a visible window of that title; answers the newest one's id.
  std::string awaitWindow(const std::string& title, double seconds = 60) {
    std::vector<std::string> found;
    test::WaitFor(
        [&] {
          found = windows(title);
          return !found.empty() || !program.running();
        },
        seconds);
    return found.empty() ? std::string() : found.back();
  }

  bool awaitGone(const std::string& title, double seconds = 60) {
    return test::WaitFor([&] { return windows(title).empty() || !program.running(); }, seconds);
  }

  // Focuses the window and waits until it has the focus.
  void focus(const std::string& window) {
    xdotool("windowactivate --sync " + window);
    test::WaitFor([&] { return test::Lines(xdotool("getwindowfocus")) == std::vector{window}; },
                  10);
  }

  // Keys to the focused window, one at a time, as typed.
  void keys(const std::string& sequence) { xdotool("key --clearmodifiers --delay 80 " + sequence); }

  // Text typed into the focused field.
  void type(const std::string& text) { xdotool("type --clearmodifiers --delay 40 '" + text + "'"); }

  void clickAt(int x, int y, int button = 1) {
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
            std::to_string(button));
  }

  // A drag with the left button from one point of the screen to another, in
  // a few steps as a hand moves.
  void dragFromTo(int x0, int y0, int x1, int y1) {
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    xdotool("mousemove --sync " + at(x0, y0) + " mousedown 1");
    for (int step = 1; step <= 4; ++step)
      xdotool("mousemove --sync " + at(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4) +
              " sleep 0.1");
    xdotool("mouseup 1");
  }

  // The whole screen as it shows now.
  bool grab(TBitmap& picture) { return ToBitmap(test::ScreenPicture(display), picture); }

  // Waits until the area of the screen has stopped changing (the window
  // drew what it was given); answers its last picture.
  bool settled(const Area& area, TBitmap& picture) {
    TBitmap screenNow, previous;
    int same = 0;
    return test::WaitFor(
        [&] {
          if (!grab(screenNow)) return false;
          Crop(screenNow, area, picture);
          same = previous.Width() == picture.Width() && DifferingPixels(previous, picture) == 0
                     ? same + 1
                     : 0;
          Crop(screenNow, area, previous);
          return same >= 4;
        },
        90);
  }

  // A click on a button of the main window, then what the pointer does on
  // the map; answers the map's view once it has settled, the pointer off it.
  bool viewAfter(const Point& button, TBitmap& picture, const std::function<void()>& pointer = {}) {
    focus(main);
    clickAt(button.X, button.Y);
    if (pointer) pointer();
    xdotool("mousemove 1200 1000");
    return settled(kMapArea, picture);
  }

  // The part of the screen that a window covers, within the screen.
  Area windowArea(const std::string& window) {
    Area area;
    for (const std::string& line : test::Lines(xdotool("getwindowgeometry --shell " + window))) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") area.Left = std::max(value, 0);
      if (key == "Y") area.Top = std::max(value, 0);
      if (key == "WIDTH") area.Width = value;
      if (key == "HEIGHT") area.Height = value;
    }
    area.Width = std::min(area.Width, 1280 - area.Left);
    area.Height = std::min(area.Height, 1024 - area.Top);
    return area;
  }

  // Every window paints its content when it first shows, before anything
  // moves it: the protocol window, once settled, is not left black.
  void expectProtocolPainted() {
    for (const std::string& window : windows("Protokol")) {
      const Area area = windowArea(window);
      if (area.Width <= 0 || area.Height <= 0) continue;
      TBitmap picture;
      ASSERT_TRUE(settled(area, picture));
      int black = 0;
      for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width() * 3; x += 3)
          if (row[x] < 16 && row[x + 1] < 16 && row[x + 2] < 16) ++black;
      }
      EXPECT_LT(black, picture.Width() * picture.Height() / 4) << "the protocol window is black";
    }
  }

  // Moves the protocol window off the map.
  void protocolAside() {
    for (const std::string& window : windows("Protokol"))
      xdotool("windowmove --sync " + window + " 700 600");
  }

  // Answers the file dialog of that title with the path typed into its name.
  bool answerFileDialog(const std::string& title, const fs::path& file) {
    const std::string dialog = awaitWindow(title);
    if (dialog.empty()) return false;
    focus(dialog);
    keys("ctrl+a");
    type(file.string());
    keys("Return");
    return awaitGone(title);
  }

  // Focuses the window, then clicks at a point of it.
  void clickIn(const std::string& window, int x, int y) {
    focus(window);
    xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
  }

  // Projekt, Import dat: the menu opened by its title, the first item, once
  // the program has done what it was given before; again when no file
  // dialog came (the click missed a menu still opening).
  void openImport() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      test::WaitIdle(program.pid, 60);
      focus(main);
      xdotool("windowmove --sync " + main + " 0 0");
      clickAt(243, 31);
      test::WaitIdle(program.pid, 10);
      keys("Down Return");
      if (!awaitWindow("Import dat", 20).empty()) return;
      keys("Escape");
    }
  }

  // Soubor, Konec aplikace, the question answered; true when the program ended.
  bool quitByMenu() {
    focus(main);
    keys("alt+s k");
    const std::string question = awaitWindow("KUV", 30);
    if (question.empty()) return false;
    focus(question);
    keys("alt+a");
    return test::WaitFor([&] { return !program.running(); }, 60);
  }

  // The names of the groups in the saved data, read by the program's reader.
  static std::vector<std::string> savedGroups(const fs::path& file) {
    std::vector<std::string> names;
    TElement* loaded = LoadElementFile(file.string());
    if (auto* data = As<TEntity>(loaded))
      for (int i = 0; i < data->Count(); ++i) names.push_back(data->Get(i)->GetName());
    if (loaded) DestroyElement(loaded);
    return names;
  }

  using Line = std::vector<std::pair<double, double>>;

  // The stand group borders of the forest plan in the saved data, read by
  // the program's reader: the layer that the editing tools take after the
  // plan's import.
  static std::vector<Line> savedBorders(const fs::path& file) {
    std::vector<Line> lines;
    TElement* loaded = LoadElementFile(file.string());
    TEntity* layer = As<TEntity>(loaded);
    for (const char* name : {"lesni_plan_xml", "Vrstvy", "LIN_DET"})
      layer = layer ? As<TEntity>(layer->FindElementName(name)) : nullptr;
    for (int i = 0; layer && i < layer->Count(); ++i) {
      TElement* e = layer->Get(i);
      if (auto* feature = As<TGeometryElement>(e)) e = feature->GetGeometry();
      if (auto* poly = As<TPolyElement>(e)) {
        lines.emplace_back();
        for (int k = 0; k < poly->GetCoordsCount(); ++k)
          lines.back().emplace_back(poly->GetX(k), poly->GetY(k));
      }
    }
    if (loaded) DestroyElement(loaded);
    return lines;
  }

  // Soubor, Uložit Projekt; true once the data file has been written anew.
  bool saveByMenu(const fs::path& dataFile) {
    const auto before = fs::exists(dataFile) ? fs::last_write_time(dataFile) : fs::file_time_type{};
    focus(main);
    keys("alt+s u");
    return test::WaitFor(
        [&] { return fs::exists(dataFile) && fs::last_write_time(dataFile) != before; }, 120);
  }

  // The screen as it is now, written into "run" to be looked at.
  void snapshot(const std::string& name) {
    TBitmap picture;
    if (grab(picture)) SaveBitmapAsPng(picture, (base / "run" / (name + ".png")).string());
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  fs::path base;
  std::string display;
  test::TestProcess screen;
  test::TestProcess manager;
  test::TestProcess program;
  // The main window.
  std::string main;
};

TEST_F(FirstSession, NewProjectImportSavePrintAndReopenTheLastProject) {
  ASSERT_TRUE(startScreen()) << "the virtual screen or its window manager did not start";
  startProgram();

  // The intro dialog: a new project, named, in a folder of the test.
  const std::string intro = awaitWindow("Úvodní dialog projektů");
  ASSERT_FALSE(intro.empty()) << errors();
  focus(intro);
  keys("alt+o");
  const std::string dialog = awaitWindow("Nový projekt");
  ASSERT_FALSE(dialog.empty()) << errors();
  focus(dialog);
  clickIn(dialog, 200, 34);
  keys("ctrl+a");
  type("Bylany");
  clickIn(dialog, 200, 358);
  keys("ctrl+a");
  type((base / "projekty").string());
  keys("alt+o");
  ASSERT_TRUE(awaitGone("Nový projekt", 10) || !windows("Nový projekt").empty()) << errors();
  const fs::path projectFile = base / "projekty" / "Bylany.NPR";
  ASSERT_TRUE(test::WaitFor([&] { return fs::exists(projectFile); }, 60)) << errors();

  // The project has no data yet: the program offers the import, and the
  // first file goes through it; the others through Projekt, Import dat.
  const std::string question = awaitWindow("Nový projekt");
  ASSERT_FALSE(question.empty()) << errors();
  focus(question);
  keys("alt+a");
  main = awaitWindow("KUV verze.* Bylany");
  ASSERT_FALSE(main.empty()) << errors();
  const char* samples[] = {"bylany.vfk", "AC1003_LINE_Example.dxf", "smalltest.dgn", "plochy.shp",
                           "lesni_plan.xml"};
  for (const char* sample : samples) {
    if (sample != samples[0]) openImport();
    ASSERT_TRUE(answerFileDialog("Import dat", base / "data" / sample)) << sample << "\n"
                                                                        << errors();
  }
  expectProtocolPainted();
  // The map window shows the last file read: the forest plan's stand
  // groups and their boundaries, the holes open, the texts in the stroke font.
  protocolAside();
  focus(main);
  xdotool("mousemove 1200 1000");
  TBitmap view;
  ASSERT_TRUE(settled(kMapArea, view)) << errors();
  ExpectLooksAsReviewed(view, "first_session_imported.png");

  // Soubor, Uložit Projekt writes the data: a group of layers a file.
  const fs::path dataFile = base / "projekty" / "Bylany.nel";
  focus(main);
  keys("alt+s u");
  ASSERT_TRUE(test::WaitFor([&] { return fs::exists(dataFile); }, 120)) << errors();
  std::vector<std::string> groups = savedGroups(dataFile);
  std::vector<std::string> files(std::begin(samples), std::end(samples));
  for (std::string& file : files) std::replace(file.begin(), file.end(), '.', '_');
  EXPECT_EQ(groups, files);

  // "Tisk A4" prints the map's view on the A4 template into a PDF file:
  // the file named in the first dialog, the print started by "Tisk".
  if (!test::CommandOutput("lpstat -a 2> /dev/null").empty())
    GTEST_SKIP() << "this system has printers: the print goes to one of them";
  focus(main);
  xdotool("windowmove --sync " + main + " 0 0");
  protocolAside();
  // The print script asks for a new PDF file by name.
  const fs::path pdf = base / "run" / "mapa.pdf";
  // The button "Tisk A4" of the print bar, beside the menu.
  clickAt(382, 34);
  ASSERT_TRUE(answerFileDialog("Tisk A4 do souboru PDF .*", pdf)) << errors();
  const std::string print = awaitWindow("Příprava tisku: .*");
  ASSERT_FALSE(print.empty()) << errors();
  // "Tisk": the page is printed once, with no box in between.
  clickIn(print, 350, 304);
  ASSERT_TRUE(test::WaitFor([&] { return PdfInfo(pdf, "Pages") == "1"; }, 120)) << errors();
  // The end of the print is told in a message.
  const std::string done = awaitWindow("KUV", 60);
  ASSERT_FALSE(done.empty()) << errors();
  focus(done);
  keys("Return");
  ASSERT_TRUE(awaitGone("KUV", 30)) << errors();
  EXPECT_NE(PdfInfo(pdf, "Page size").find("595"), std::string::npos) << PdfInfo(pdf, "Page size");
  EXPECT_NE(PdfInfo(pdf, "Page size").find("842"), std::string::npos) << PdfInfo(pdf, "Page size");
  const fs::path page = base / "run" / "strana";
  ASSERT_EQ(
      std::system(("pdftoppm -r 30 -png -singlefile '" + pdf.string() + "' '" + page.string() + "'")
                      .c_str()),
      0);
  TPicture printed;
  printed.LoadFromFile(page.string() + ".png");
  TBitmap pageBitmap;
  pageBitmap.SetSize(printed.Width(), printed.Height());
  for (int y = 0; y < printed.Height(); ++y)
    for (int x = 0; x < printed.Width(); ++x) {
      const TColor c = printed.Pixel(x, y);
      uint8_t* px = pageBitmap.ScanLine(y) + x * 3;
      px[0] = static_cast<uint8_t>(c >> 16);
      px[1] = static_cast<uint8_t>(c >> 8);
      px[2] = static_cast<uint8_t>(c);
    }
  ExpectLooksAsReviewed(pageBitmap, "first_session_page.png");

  // The view bar: "Posun" drags the map, what was shown moves with the
  // pointer; "Lupa" zooms into the dragged rectangle; "Celá mapa" shows all
  // the data, a small spot of it, the samples lying far apart.
  focus(main);
  xdotool("windowmove --sync " + main + " 0 0");
  protocolAside();
  const int pixels = kMapArea.Width * kMapArea.Height;
  const int cx = kMapArea.Left + kMapArea.Width / 2, cy = kMapArea.Top + kMapArea.Height / 2;
  TBitmap before, panned, zoomed, whole;
  ASSERT_TRUE(viewAfter(kPan, before)) << errors();
  ASSERT_TRUE(viewAfter(kPan, panned, [&] { dragFromTo(cx, cy, cx + 100, cy + 60); })) << errors();
  EXPECT_GT(DifferingPixels(before, panned), pixels / 100);
  // The map follows the pointer once the drag has started: it moved along
  // the drag, by less than the whole drag (texts at the edges drawn anew).
  int leastDiffering = pixels;
  for (int part = 1; part <= 10; ++part)
    leastDiffering =
        std::min(leastDiffering, DifferingShifted(before, panned, 10 * part, 6 * part));
  EXPECT_LE(leastDiffering, pixels / 40);
  ASSERT_TRUE(viewAfter(kZoom, zoomed, [&] { dragFromTo(cx - 60, cy - 40, cx + 60, cy + 40); }))
      << errors();
  EXPECT_GT(DifferingPixels(panned, zoomed), pixels / 100);

  // Editing in the zoomed view; the tools take the layers of the file read
  // last, the plan's stand group borders. "Nová linie" (F2) draws a first
  // line of three free clicks, stored by Ctrl+Return without its dialog; read
  // back from the saved data it shows where the pixels lie in the model. A
  // click that snapped onto a border spoils the measure: then it is drawn
  // elsewhere.
  std::vector<Line> borders = savedBorders(dataFile);
  ASSERT_FALSE(borders.empty());
  // The lines of the data that the borders before did not hold.
  auto added = [](const std::vector<Line>& before, const std::vector<Line>& now) {
    std::vector<Line> lines;
    for (const Line& line : now)
      if (std::find(before.begin(), before.end(), line) == before.end()) lines.push_back(line);
    return lines;
  };
  double perPixel = 0, originX = 0, originY = 0;
  focus(main);
  xdotool("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
  keys("F2");
  for (int attempt = 0; attempt < 4 && perPixel == 0; ++attempt) {
    const int x0 = kMapArea.Left + 60 + 100 * attempt, y0 = kMapArea.Top + 40 + 40 * attempt;
    const Point probe[] = {{x0, y0}, {x0 + 200, y0}, {x0 + 200, y0 + 150}};
    focus(main);
    for (const Point& p : probe) clickAt(p.X, p.Y);
    keys("ctrl+Return");
    ASSERT_TRUE(saveByMenu(dataFile)) << errors();
    std::vector<Line> now = savedBorders(dataFile);
    std::vector<Line> drawn = added(borders, now);
    borders = now;
    ASSERT_EQ(drawn.size(), 1u) << errors();
    const Line& line = drawn[0];
    ASSERT_EQ(line.size(), 3u);
    const double sx = (line[1].first - line[0].first) / 200;
    const double sy = (line[1].second - line[2].second) / 150;
    if (sx > 0 && std::fabs(sx - sy) < sx / 100 &&
        std::fabs(line[1].second - line[0].second) < sx / 2 &&
        std::fabs(line[2].first - line[1].first) < sx / 2) {
      perPixel = sx;
      originX = line[0].first - perPixel * x0;
      originY = line[0].second + perPixel * y0;
    }
  }
  ASSERT_GT(perPixel, 0) << "every measuring line snapped onto a border";
  auto toScreen = [&](double x, double y) {
    return Point{static_cast<int>(std::lround((x - originX) / perPixel)),
                 static_cast<int>(std::lround((originY - y) / perPixel))};
  };
  auto toModel = [&](const Point& p) {
    return std::pair{originX + perPixel * p.X, originY - perPixel * p.Y};
  };
  auto inView = [&](const Point& p, int margin) {
    return p.X >= kMapArea.Left + margin && p.X < kMapArea.Left + kMapArea.Width - margin &&
           p.Y >= kMapArea.Top + margin && p.Y < kMapArea.Top + kMapArea.Height - margin;
  };
  // The distance from the point to the nearest vertex of the borders other
  // than the one given; with `elsewhere`, to the nearest that lies elsewhere
  // than the one given (borders meeting at a node each have a vertex there).
  auto nearestVertex = [&](double x, double y, size_t skipLine, size_t skipVertex,
                           bool elsewhere = false) {
    double d = 1e300;
    const std::pair<double, double> skipped = borders[skipLine][skipVertex];
    for (size_t l = 0; l < borders.size(); ++l)
      for (size_t k = 0; k < borders[l].size(); ++k)
        if ((l != skipLine || k != skipVertex) && (!elsewhere || borders[l][k] != skipped))
          d = std::min(d, std::hypot(borders[l][k].first - x, borders[l][k].second - y));
    return d;
  };
  auto nearestBorder = [&](double x, double y) {
    double d = 1e300;
    for (const Line& line : borders)
      for (size_t k = 0; k + 1 < line.size(); ++k) {
        const double ax = line[k].first, ay = line[k].second;
        const double bx = line[k + 1].first - ax, by = line[k + 1].second - ay;
        const double len = bx * bx + by * by;
        const double t = len > 0 ? std::clamp(((x - ax) * bx + (y - ay) * by) / len, 0.0, 1.0) : 0;
        d = std::min(d, std::hypot(ax + t * bx - x, ay + t * by - y));
      }
    return d;
  };

  // "Uzly" (F10): a click on an inner vertex of a border takes it, a second
  // click puts it down in open ground away from every border.
  const Point offsets[] = {{16, 12}, {-16, 12}, {16, -12}, {-16, -12}};
  size_t movedLine = 0, movedVertex = 0;
  Point from, to;
  for (size_t l = 0; l < borders.size() && from.X == 0; ++l)
    for (size_t k = 1; k + 1 < borders[l].size() && from.X == 0; ++k) {
      const Point at = toScreen(borders[l][k].first, borders[l][k].second);
      if (!inView(at, 40) || nearestVertex(borders[l][k].first, borders[l][k].second, l, k) <
                                 std::max(20 * perPixel, 4.0))
        continue;
      for (const Point& offset : offsets) {
        const Point target{at.X + offset.X, at.Y + offset.Y};
        const auto [tx, ty] = toModel(target);
        if (nearestBorder(tx, ty) >= std::max(5 * perPixel, 4.0) &&
            nearestVertex(tx, ty, l, k) >= std::max(8 * perPixel, 4.0)) {
          movedLine = l;
          movedVertex = k;
          from = at;
          to = target;
          break;
        }
      }
    }
  ASSERT_NE(from.X, 0) << "no inner vertex of a border to move in the view";
  const Line beforeMove = borders[movedLine];
  focus(main);
  keys("F10");
  xdotool("mousemove --sync " + std::to_string(from.X + 3) + " " + std::to_string(from.Y + 3));
  clickAt(from.X, from.Y);
  xdotool("mousemove --sync " + std::to_string((from.X + to.X) / 2) + " " +
          std::to_string((from.Y + to.Y) / 2));
  clickAt(to.X, to.Y);
  ASSERT_TRUE(saveByMenu(dataFile)) << errors();
  std::vector<Line> now = savedBorders(dataFile);
  ASSERT_EQ(now.size(), borders.size()) << errors();
  const auto [movedX, movedY] = toModel(to);
  Line afterMove = now[movedLine];
  ASSERT_EQ(afterMove.size(), beforeMove.size());
  EXPECT_NEAR(afterMove[movedVertex].first, movedX, 1.5 * perPixel);
  EXPECT_NEAR(afterMove[movedVertex].second, movedY, 1.5 * perPixel);
  for (size_t k = 0; k < beforeMove.size(); ++k)
    if (k != movedVertex) {
      EXPECT_EQ(afterMove[k], beforeMove[k]) << k;
    }
  borders = now;

  // "Nová linie" (F2) again: two free clicks, the third a metre and a half
  // from a vertex of a border; the line's end snaps onto the vertex.
  std::pair<double, double> vertex;
  Point snapClick;
  for (size_t l = 0; l < borders.size() && snapClick.X == 0; ++l)
    for (size_t k = 0; k < borders[l].size() && snapClick.X == 0; ++k) {
      const auto [vx, vy] = borders[l][k];
      const Point at = toScreen(vx, vy);
      if (!inView(at, 80) || l == movedLine ||
          nearestVertex(vx, vy, l, k, true) < std::max(12 * perPixel, 5.0))
        continue;
      for (const auto& [ux, uy] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}}) {
        const Point click = toScreen(vx + 1.5 * ux, vy + 1.5 * uy);
        const auto [clickX, clickY] = toModel(click);
        const double off = std::hypot(clickX - vx, clickY - vy);
        if (off >= 0.7 && off <= 1.8) {
          vertex = {vx, vy};
          snapClick = click;
          break;
        }
      }
    }
  ASSERT_NE(snapClick.X, 0) << "no vertex of a border to snap onto in the view, " << perPixel
                            << " m a pixel";
  focus(main);
  keys("F2");
  clickAt(snapClick.X - 50, snapClick.Y - 60);
  clickAt(snapClick.X + 40, snapClick.Y - 50);
  clickAt(snapClick.X, snapClick.Y);
  keys("ctrl+Return");
  ASSERT_TRUE(saveByMenu(dataFile)) << errors();
  now = savedBorders(dataFile);
  std::vector<Line> drawn = added(borders, now);
  ASSERT_EQ(drawn.size(), 1u) << errors();
  ASSERT_EQ(drawn[0].size(), 3u);
  EXPECT_EQ(drawn[0][2], vertex);
  const Line newLine = drawn[0];
  borders = now;

  ASSERT_TRUE(viewAfter(kWholeMap, whole)) << errors();
  EXPECT_GT(DifferingPixels(zoomed, whole), pixels / 100);
  EXPECT_GT(DifferingPixels(before, whole), pixels / 100);

  // Soubor, Konec aplikace ends the program; started again, the intro
  // dialog opens the last project.
  ASSERT_TRUE(quitByMenu()) << errors();
  startProgram();
  const std::string again = awaitWindow("Úvodní dialog projektů");
  ASSERT_FALSE(again.empty()) << errors();
  clickIn(again, 100, 128);
  keys("alt+o");
  main = awaitWindow("KUV verze.* Bylany");
  ASSERT_FALSE(main.empty()) << errors();
  xdotool("mousemove 1200 1000");
  expectProtocolPainted();
  focus(main);
  xdotool("windowmove --sync " + main + " 0 0");
  protocolAside();
  ASSERT_TRUE(settled(kMapArea, whole)) << errors();
  // The project opened again holds the moved vertex and the new line: saved
  // once more, its data have them.
  ASSERT_TRUE(saveByMenu(dataFile)) << errors();
  now = savedBorders(dataFile);
  EXPECT_EQ(now.size(), borders.size());
  EXPECT_NE(std::find(now.begin(), now.end(), afterMove), now.end());
  EXPECT_NE(std::find(now.begin(), now.end(), newLine), now.end());
}

} // namespace
} // namespace kuv::first_session
