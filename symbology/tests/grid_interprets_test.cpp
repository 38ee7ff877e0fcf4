// The grid renderers (columns and rows of crosses and lines over the view, the spacing check)
// and the renderer of map notes.
#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "geometry/notes.h"
#include "model/string_utils.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui_service.h"
#include "symbology/grid_interprets.h"
#include "symbology/note_interpret.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Records moves, lines and pictures. The page is 1000 × 500 pixels at
// 1000 pixels a metre; at scale 2000 the view is 2000 × 1000 model units.
class TGridRecorder : public TDevice {
public:
  TGridRecorder() {
    FPage->SetRect(0, 0, 1000, 500);
    FPage->SetResolution(1000, 1000);
    view(1000, 500);
  }
  // Only the centre moves; the view stays 2000 by 1000 units. A centre at x -950 therefore shows
  // -1950 to 50.
  void view(double centreX, double centreY) {
    FProjection->ChangeProjection({centreX, centreY}, 2000, FPage);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override { pen = value; }
  // Moves and lines go to separate lists, so entries with the same index form one segment as long
  // as a renderer follows each move with a single line.
  void MoveTo(double X, double Y) override { moves.push_back({X, Y}); }
  void LineTo(double X, double Y) override { lines.push_back({X, Y}); }
  void DrawDevice(int32_t X, int32_t Y, TGraphic*) override { pictures.push_back({X, Y}); }
  // The pen is left as it was, so it can still be inspected after a pass.
  void clear() {
    moves.clear();
    lines.clear();
    pictures.clear();
  }
  TPen pen;
  std::vector<TDoubleCoord> moves, lines;
  std::vector<TPoint> pictures;
};

class GridInterpretsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    DefaultHeadlessUI().Clear();
  }
  void TearDown() override { DefaultHeadlessUI().Clear(); }
  // The caller supplies the renderer, so one object can go through several passes and show what it
  // remembers between them. The recorder is cleared first and holds only the latest pass.
  void draw(TInterpret& interpret, TElement* element) {
    device.clear();
    interpret.Reset(&device);
    interpret.SetInput(element);
    interpret.DoIt();
    interpret.Close();
  }
  TGridRecorder device;
};

// The distinct X of the crosses' vertical arms.
std::set<double> columns(const TGridRecorder& device) {
  std::set<double> xs;
  // Each cross makes two moves, the horizontal arm first, so the odd entries start the vertical
  // arms and carry the column's own X. The set merges the same column over all rows.
  for (size_t i = 1; i < device.moves.size(); i += 2) xs.insert(device.moves[i].X);
  return xs;
}

// The first column is MinX divided by the step, cut towards zero. For -1950 that is -19.5, giving
// -19 and a start at -1900, inside the view; for 150 it is 1.5, giving 1 and a start at 100, left
// of the view.
TEST_F(GridInterpretsTest, CrossColumnsStartAtTheMinimumTruncatedTowardsZero) {
  const struct {
    double centreX;
    size_t columns;
    double first, last;
  } cases[] = {
      {1000, 21, 0, 2000},   // the view starts on a multiple of 100
      {-950, 20, -1900, 0},  // MinX -1950: the first multiple above it
      {1150, 21, 100, 2100}, // MinX 150: the multiple below it, outside the view
  };
  for (const auto& c : cases) {
    device.view(c.centreX, 500);
    TCross cross;
    cross.SetStep(100);
    cross.FSirkaKrizku = 10;
    cross.FBarva = clRed;
    TInterpretKrizku interpret;
    draw(interpret, &cross);
    const std::set<double> xs = columns(device);
    ASSERT_EQ(xs.size(), c.columns) << c.centreX;
    EXPECT_NEAR(*xs.begin(), c.first, 1e-6);
    EXPECT_NEAR(*xs.rbegin(), c.last, 1e-6);
    // A cross has two arms, hence two moves: 21 columns by 11 rows make 462.
    EXPECT_EQ(device.moves.size(), 2 * c.columns * 11) << "11 rows from 0 to 1000";
    EXPECT_DOUBLE_EQ(interpret.PolomerKrizku, 5);
    EXPECT_EQ(device.pen.Color, clRed);
  }
  EXPECT_TRUE(DefaultHeadlessUI().Shown.empty());
}

// A view of 2000 by 1000 with steps of 500 and 250 gives 2000 / 500 + 1 = 5 verticals and 1000 /
// 250 + 1 = 5 horizontals, as both edges get a line. Index 5 is thus the first horizontal.
TEST_F(GridInterpretsTest, LinesSpanTheViewVerticalsFirst) {
  TLines lines;
  lines.FWidth = 500;
  lines.FHeight = 250;
  lines.FPenWidth = 3;
  TLinesInterpret interpret;
  draw(interpret, &lines);
  ASSERT_EQ(device.moves.size(), 5u + 5);
  EXPECT_NEAR(device.moves[0].X, 0, 1e-6);
  EXPECT_NEAR(device.moves[0].Y, 0, 1e-6);
  EXPECT_NEAR(device.lines[0].Y, 1000, 1e-6);
  EXPECT_NEAR(device.moves[5].Y, 0, 1e-6);
  EXPECT_NEAR(device.lines[5].X, 2000, 1e-6);
  EXPECT_EQ(device.pen.Width, 3);
}

// Zero and negative steps are refused, and so are steps that divide the view too finely: 2000 /
// 1.99 is about 1005 and 1000 / 0.99 about 1010, both over 1000. The same renderer is used twice,
// so the second message shows that the report is not limited to once per renderer.
TEST_F(GridInterpretsTest, UnsuitableSpacingIsReportedAtEveryPassAndNothingDrawn) {
  const std::string message = " má vzhledem k zobrazované ploše nevhodně nastavenou šířku či výšku";
  const struct {
    double width, height;
  } cases[] = {{0, 100}, {100, 0}, {-100, 100}, {1.99, 100}, {100, 0.99}};
  for (const auto& c : cases) {
    DefaultHeadlessUI().Clear();
    TLines lines;
    lines.FWidth = c.width;
    lines.FHeight = c.height;
    TLinesInterpret interpret;
    draw(interpret, &lines);
    draw(interpret, &lines);
    EXPECT_TRUE(device.moves.empty()) << c.width << " " << c.height;
    EXPECT_EQ(DefaultHeadlessUI().Texts(),
              (std::vector<std::string>{"Objekt TLines:TLines" + message,
                                        "Objekt TLines:TLines" + message}));
  }
  // Exactly 1000 steps across the view is accepted.
  TCross cross;
  cross.FWidth = 2;
  cross.FHeight = 1;
  TInterpretKrizku crosses;
  DefaultHeadlessUI().Clear();
  draw(crosses, &cross);
  EXPECT_TRUE(DefaultHeadlessUI().Shown.empty());
  // A thousand steps need 1001 columns, because both ends of the view get one.
  EXPECT_EQ(columns(device).size(), 1001u);
}

// --- notes --------------------------------------------------------------------------------

class NoteInterpretTest : public GridInterpretsTest {
protected:
  void SetUp() override {
    GridInterpretsTest::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    root = std::filesystem::temp_directory_path() / ("kuv_note_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    SetRootFolder(root.string());
  }
  void TearDown() override {
    SetRootFolder("");
    std::filesystem::remove_all(root);
    GridInterpretsTest::TearDown();
  }
  // Writing the picture is left to each test, because one of them needs it to be absent at first.
  void writePin() {
    TBitmap pin(20, 30);
    pin.Clear(clRed);
    SaveBitmapAsPng(pin, (root / "Bakule.png").string());
  }
  std::filesystem::path root;
};

// Width and height default to zero, which makes the note a point. The reference point is set to
// the minimum corner, and the pin is placed by it.
Tgis_Note* note(double x, double y, double w = 0, double h = 0) {
  auto* n = new Tgis_Note;
  n->SetMinX(x);
  n->SetMinY(y);
  n->SetMaxX(x + w);
  n->SetMaxY(y + h);
  n->SetAbsRefX(x);
  n->SetAbsRefY(y);
  return n;
}

// The note at (1000, 500) falls on pixel (500, 250) at two units a pixel. The picture is placed by
// its top left corner, so half its width of 20 and its full height of 30 are subtracted to bring
// the middle of its lower edge there. The note from 1900 to 2100 crosses the edge at 2000 and is
// left out.
TEST_F(NoteInterpretTest, PinTipStandsOnTheNoteAndOnlyNotesWhollyInsideAreDrawn) {
  writePin();
  const struct {
    double x, y, w, h;
    bool drawn;
  } cases[] = {
      {1000, 500, 0, 0, true},
      {1900, 900, 200, 50, false}, // partly inside
      {2100, 500, 0, 0, false},
      {0, 0, 0, 0, true}, // on the edge
  };
  TGis_NoteInterpret interpret;
  for (const auto& c : cases) {
    Tgis_Note* n = note(c.x, c.y, c.w, c.h);
    draw(interpret, n);
    EXPECT_EQ(device.pictures.size(), c.drawn ? 1u : 0u) << c.x << " " << c.y;
    delete n;
  }
  Tgis_Note* n = note(1000, 500);
  draw(interpret, n);
  ASSERT_EQ(device.pictures.size(), 1u);
  EXPECT_EQ(device.pictures[0].X, 500 - 10);
  EXPECT_EQ(device.pictures[0].Y, 250 - 30);
  delete n;
}

// The first failed search is remembered by the renderer, so a file that appears later is not
// picked up by that object. A new renderer searches again and finds it.
TEST_F(NoteInterpretTest, MissingPictureDrawsNothingSaysNothingAndIsNotSoughtAgain) {
  TGis_NoteInterpret interpret;
  Tgis_Note* n = note(1000, 500);
  draw(interpret, n);
  EXPECT_TRUE(device.pictures.empty());
  EXPECT_TRUE(interpret.GetPictureMissing());
  writePin();
  draw(interpret, n);
  EXPECT_TRUE(device.pictures.empty());
  EXPECT_TRUE(DefaultHeadlessUI().Shown.empty());
  TGis_NoteInterpret fresh;
  draw(fresh, n);
  EXPECT_EQ(device.pictures.size(), 1u);
  delete n;
}

TEST_F(NoteInterpretTest, PinIsDrawnOnPixels) {
  writePin();
  TBitmap picture(100, 100);
  picture.Clear(clWhite);
  TBitmapDevice bitmapDevice;
  bitmapDevice.SetBitmap(&picture);
  bitmapDevice.GetProjection()->ChangeProjection({50, 50}, bitmapDevice.GetPage()->GetHRes(),
                                                 bitmapDevice.GetPage());
  Tgis_Note* n = note(50, 50);
  TGis_NoteInterpret interpret;
  interpret.Reset(&bitmapDevice);
  interpret.SetInput(n);
  interpret.DoIt();
  interpret.Close();
  // The pin covers columns 40 to 59 and rows 20 to 49, so its last row lies just above the note's
  // own pixel (50, 50), which stays white. Column 39 is the first one outside on the left.
  EXPECT_EQ(picture.Pixel(50, 49), clRed);
  EXPECT_EQ(picture.Pixel(40, 20), clRed);
  EXPECT_EQ(picture.Pixel(50, 50), clWhite);
  EXPECT_EQ(picture.Pixel(39, 30), clWhite);
  bitmapDevice.SetBitmap(nullptr);
  delete n;
}

} // namespace
} // namespace kuv
