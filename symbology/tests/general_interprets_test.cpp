// The renderers configured through their properties: texts assembled from element properties,
// formatted text blocks, class selection and the script a renderer runs on itself.
#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/store_tools.h"
#include "model/tests/crafted_store.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "symbology/formatted_text.h"
#include "symbology/general_interprets.h"
#include "symbology/grid_interprets.h"
#include "symbology/tests/shapes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A bitmap device that records each text written: in model units through
// TextOut, in pixels through TextOutDevice, with the font in force.
class TTextRecorder : public TBitmapDevice {
public:
  // One recorded text. The flag tells whether x and y are pixels or model units, and the font is
  // stored by value, so later font changes on the device do not alter the record.
  struct TWritten {
    bool pixels;
    double x, y;
    std::string text;
    TFont font;
  };
  void TextOut(double X, double Y, const std::string& Text) override {
    written.push_back({false, X, Y, Text, FFont});
    // The base class may pass the text on to TextOutDevice; the flag keeps that inner call from
    // recording the same text a second time.
    inModel = true;
    TBitmapDevice::TextOut(X, Y, Text);
    inModel = false;
  }
  void TextOutDevice(int32_t X, int32_t Y, const std::string& Text) override {
    if (!inModel) written.push_back({true, double(X), double(Y), Text, FFont});
    TBitmapDevice::TextOutDevice(X, Y, Text);
  }
  // The character height in pixels of a recorded font.
  int32_t PixelHeight(const TFont& font) const {
    // The sign is turned so that tests can compare positive pixel heights.
    return -TCanvasFont::HeightOfSize(font.Size, GetCanvas()->PixelsPerInchY());
  }
  std::vector<TWritten> written;
  bool inModel = false;
};

// Gives each test a white picture and a recording device that draws on it. Tests pass a renderer
// and an element to draw(), then compare the recorded texts, places and fonts.
class GeneralInterpretsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    // anyInk() counts any pixel that is not white as drawn, so the picture has to start white.
    picture.Clear(clWhite);
    device = new TTextRecorder;
    device->SetBitmap(&picture);
    // One model unit a pixel; the view from (0, 0) to (400, 300).
    view(device->GetPage()->GetHRes());
  }
  void TearDown() override {
    // The picture is a member of the fixture, so it is detached before the device is deleted.
    device->SetBitmap(nullptr);
    delete device;
  }
  void view(double scale) {
    // The point (200, 150) is the middle of the 400 by 300 picture, so a change of scale zooms
    // around the centre.
    device->GetProjection()->ChangeProjection({200, 150}, scale, device->GetPage());
    // The virtual scale stays at the page resolution whatever view scale is passed in. Symbol
    // sizes can thus be compared between a zoomed view and a fixed reference.
    device->GetProjection()->SetVirtualScale(device->GetPage()->GetHRes());
  }
  // Runs one whole drawing pass in the order the renderers need: reset on the device, input, work,
  // close. Old records are dropped first, so a test sees the texts of its last call only.
  void draw(TInterpret* interpret, TElement* input) {
    device->written.clear();
    interpret->Reset(device);
    interpret->SetInput(input);
    interpret->DoIt();
    interpret->Close();
  }
  bool anyInk() const {
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        if (picture.Pixel(x, y) != clWhite) return true;
    return false;
  }

  TBitmap picture{400, 300};
  TTextRecorder* device = nullptr;
};

// A named property bag: X and Y give the place, H the height.
TStringListElement* numbers(double x, double y, double height, const char* name = "Stand7") {
  auto* e = new TStringListElement;
  // The tests also use this name as text to draw, through the property "Name". The caller deletes
  // the returned element.
  e->SetName(name);
  e->SetDoubleByName("X", x);
  e->SetDoubleByName("Y", y);
  e->SetDoubleByName("H", height);
  return e;
}

// Makes a renderer that takes place and height from the properties numbers() sets. The caller
// deletes it.
TGeneralTextInterpret* textInterpret(const char* propText) {
  auto* t = new TGeneralTextInterpret;
  t->SetProcessClassName("TStringListElement");
  t->FPropText = propText;
  t->FPropX = "X";
  t->FPropY = "Y";
  t->FPropHeight = "H";
  // With centring off, the recorded place is exactly X and Y.
  t->FDontCenter = true;
  return t;
}

TEST_F(GeneralInterpretsTest, PropTextJoinsLiteralsAndPropertiesEachFollowedByABlank) {
  // A blank follows the last part too. Blanks around the commas are dropped, a doubled quote gives
  // one quote, and a comma inside quotes does not split. An unknown property gives empty text but
  // keeps its blank: "x", blank, nothing, blank makes "x" with two blanks.
  const struct {
    const char* propText;
    const char* expected;
  } cases[] = {
      {"'abc',Name", "abc Stand7 "},
      {" 'abc' , Name ", "abc Stand7 "},
      {"Name,'it''s','a,b'", "Stand7 it's a,b "},
      {"'x',NoSuchProperty", "x  "},
  };
  TStringListElement* e = numbers(50, 60, 0.004);
  for (const auto& c : cases) {
    TGeneralTextInterpret* t = textInterpret(c.propText);
    // The text is checked twice, as assembled directly and as it reaches the device.
    EXPECT_EQ(t->AssembleText(e), c.expected) << c.propText;
    draw(t, e);
    ASSERT_EQ(device->written.size(), 1u) << c.propText;
    EXPECT_EQ(device->written[0].text, c.expected);
    EXPECT_DOUBLE_EQ(device->written[0].x, 50);
    EXPECT_DOUBLE_EQ(device->written[0].y, 60);
    delete t;
  }
  delete e;
}

// The last case is the control. The others each differ from it in one input, the height or the
// property for X, so that input alone explains the missing text.
TEST_F(GeneralInterpretsTest, HeightOrPlaceThatIsNoPositiveNumberLeavesTheElementUndrawn) {
  const struct {
    double height;
    const char* propX;
    bool drawn;
  } cases[] = {
      {0, "X", false},        // the property reads "0"
      {-0.002, "X", false},   // negative
      {0.004, "Name", false}, // the place is no number
      {0.004, "Nothing", false}, {0.004, "X", true},
  };
  for (const auto& c : cases) {
    TStringListElement* e = numbers(50, 60, c.height);
    TGeneralTextInterpret* t = textInterpret("Name");
    t->FPropX = c.propX;
    draw(t, e);
    EXPECT_EQ(device->written.size(), c.drawn ? 1u : 0u) << c.height << " " << c.propX;
    delete t;
    delete e;
  }
}

TEST_F(GeneralInterpretsTest, AbsSizeKeepsThePaperHeightAtEveryViewScale) {
  // SetUp uses this same scale for the view and for the virtual scale, so in the first pass both
  // kinds of size must agree.
  const double base = device->GetPage()->GetHRes();
  for (bool absSize : {false, true}) {
    // 0.00635 m divided by 0.0254 m an inch is 0.25 inch.
    TStringListElement* e = numbers(50, 60, 0.00635);
    TGeneralTextInterpret* t = textInterpret("Name");
    t->FAbsSize = absSize;
    std::vector<int32_t> heights;
    for (double scale : {base, 2 * base}) {
      view(scale);
      draw(t, e);
      ASSERT_EQ(device->written.size(), 1u);
      heights.push_back(device->PixelHeight(device->written[0].font));
    }
    // A quarter of an inch on paper at 96 pixels an inch is 24 pixels.
    EXPECT_EQ(heights[0], 24) << absSize;
    // Doubling the view scale halves what is sized in model units, 24 to 12 pixels, while an
    // absolute size stays at 24.
    EXPECT_EQ(heights[1], absSize ? 24 : 12) << absSize;
    delete t;
    delete e;
  }
}

// A square with its reference point in the middle.
TAreaElement* square(double x, double y, double side) {
  TAreaElement* area = test::square(x, y, side);
  // For a square at 10 with side 40 the reference point is at 30, well apart from its MinX of 10.
  // The tests can therefore tell which of the two was used.
  area->SetAbsRefX(x + side / 2);
  area->SetAbsRefY(y + side / 2);
  return area;
}

// The two parts get their texts at their reference points: 10 + 20 = 30 and 100 + 20 = 120. The
// single area is placed by the properties MinX and MinY, at (200, 100), and not at its reference
// point (220, 120).
TEST_F(GeneralInterpretsTest, MultiAreaFeatureGetsOneTextPerPartOthersOneAtTheirProperties) {
  auto* multi = new TMultiAreaElement;
  multi->AddElement(square(10, 10, 40));
  multi->AddElement(square(100, 10, 40));
  multi->ResetAndUpdate();
  auto* parts = new TGeometryElement;
  parts->SetGeometry(multi);
  auto* single = new TGeometryElement;
  single->SetGeometry(square(200, 100, 40));

  TGeneralTextInterpret t;
  t.SetProcessClassName("TGeometryElement");
  t.FPropText = "'n'";
  t.FPropX = "MinX";
  t.FPropY = "MinY";
  // A fixed height, used here because no height property is named.
  t.FValHeight = 0.004;
  t.FDontCenter = true;
  using Place = std::pair<double, double>;
  const struct {
    TGeometryElement* feature;
    std::vector<Place> places;
  } cases[] = {
      {parts, {{30, 30}, {120, 30}}},
      {single, {{200, 100}}},
  };
  for (const auto& c : cases) {
    draw(&t, c.feature);
    std::vector<Place> places;
    // Places are compared in drawing order, so the parts must be written in the order they were
    // added.
    for (const auto& w : device->written) places.emplace_back(w.x, w.y);
    EXPECT_EQ(places, c.places);
  }
  delete parts;
  delete single;
}

TEST_F(GeneralInterpretsTest, TextIsCentredOnItsPlaceUnlessDontCenter) {
  TStringListElement* e = numbers(200, 150, 0.008);
  TGeneralTextInterpret* t = textInterpret("'centre'");
  t->FDontCenter = false;
  draw(t, e);
  ASSERT_EQ(device->written.size(), 1u);
  // The measured text ends with a blank because the assembled text does; without it the expected
  // shift would be too small. Measuring after draw() relies on the device still having the font of
  // the text.
  const double width = device->TextModelWidth("centre ");
  const double height = device->TextModelHeight("centre ");
  // With a width of zero the centred and uncentred places would be the same and the check below
  // would prove nothing.
  ASSERT_GT(width, 0);
  EXPECT_DOUBLE_EQ(device->written[0].x, 200 - width / 2);
  // The text starts half its width to the left of the place and half its height above it, as y
  // grows upwards in model units.
  EXPECT_DOUBLE_EQ(device->written[0].y, 150 + height / 2);
  EXPECT_TRUE(anyInk());
  delete t;
  delete e;
}

// A block of two paragraphs; the second ends with a variable run.
TFormatedTextBlock* block(double textHeight, int32_t textSize, double lineHeight,
                          int32_t lineSize) {
  // The heights are in model units and the sizes in pixels; a caller passes 0 for the kind it does
  // not use. The style is set on the block alone, so the paragraphs have to take it from there.
  auto* b = new TFormatedTextBlock;
  b->SetNewStyle(true);
  auto* style = b->GetParagraphStyle();
  style->FTextHeight = textHeight;
  style->FTextSize = textSize;
  style->FLineHeight = lineHeight;
  style->FLineSize = lineSize;
  style->FTextColor = clRed;
  b->SetNextParagraphName("first");
  b->GetActualParagraph()->SetText("one");
  b->SetNextParagraphName("second");
  b->GetActualParagraph()->SetText("two");
  auto* variable = new TVariableText;
  // The name of a variable run is the property it shows, here "Name" of the element being drawn.
  variable->SetName("Name");
  b->GetActualParagraph()->SetNextText(variable);
  return b;
}

TEST_F(GeneralInterpretsTest, BlockOfTwelvePixelsIsWrittenFromTheFixedPixelPlace) {
  TGeneralFormatedTextBlockInterpret t;
  t.SetProcessClassName("TStringListElement");
  t.SetTextBlock(block(0, 12, 0, 14));
  // The fraction is dropped on the way to pixels: 15.4 is written at 15.
  t.FValX = 15.4;
  t.FValY = 25;
  // X, Y and H are all zero, so the expected place can only come from the fixed values of the
  // renderer.
  TStringListElement* e = numbers(0, 0, 0, "Var");
  draw(&t, e);
  ASSERT_EQ(device->written.size(), 3u);
  // All three runs must carry the height and colour of the block's style, as neither the
  // paragraphs nor the runs have a style of their own.
  for (const auto& w : device->written) {
    EXPECT_TRUE(w.pixels);
    EXPECT_EQ(device->PixelHeight(w.font), 12);
    EXPECT_EQ(w.font.Color, clRed);
  }
  EXPECT_EQ(device->written[0].text, "one");
  EXPECT_EQ(device->written[0].x, 15);
  EXPECT_EQ(device->written[0].y, 25);
  EXPECT_EQ(device->written[1].text, "two");
  // One line size below the first paragraph: 25 + 14 = 39.
  EXPECT_EQ(device->written[1].y, 39);
  EXPECT_EQ(device->written[2].text, "Var");
  // Runs of one paragraph share a line, so the variable run begins where "two" ends.
  EXPECT_EQ(device->written[2].x, 15 + device->TextWidth("two"));
  // The variable run keeps the value of the last element drawn.
  auto* second = As<TParagraph>(t.GetTextBlock()->FindElementName("second"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(As<TPlainText>(second->At(second->Count() - 1))->GetText(), "Var");
  EXPECT_TRUE(anyInk());
  // The renderer does not own a block given to it, so the test frees it.
  delete t.GetTextBlock();
  delete e;
}

TEST_F(GeneralInterpretsTest, BlockInModelUnitsStepsLinesDownByLineHeightAtTheSymbolScale) {
  TGeneralFormatedTextBlockInterpret t;
  t.SetProcessClassName("TStringListElement");
  // No block was given, so this is the renderer's own one; the test must not delete it.
  TFormatedTextBlock* b = t.GetTextBlock();
  delete block(0, 0, 0, 0); // the owned block is set up in place
  b->SetNewStyle(true);
  // The pixel sizes are left unset, which makes the renderer write in model units.
  b->GetParagraphStyle()->FTextHeight = 0.004;
  b->GetParagraphStyle()->FLineHeight = 0.01;
  b->SetNextParagraphName("a");
  b->GetActualParagraph()->SetText("a");
  b->SetNextParagraphName("b");
  b->GetActualParagraph()->SetText("b");
  t.FPropX = "X";
  t.FPropY = "Y";
  TStringListElement* e = numbers(100, 200, 0);
  draw(&t, e);
  ASSERT_EQ(device->written.size(), 2u);
  // The line height of 0.01 is scaled by the virtual scale, and the next line lies at a smaller y
  // because y grows upwards.
  const double step = 0.01 * device->GetProjection()->GetVirtualScale();
  EXPECT_FALSE(device->written[0].pixels);
  EXPECT_DOUBLE_EQ(device->written[0].x, 100);
  EXPECT_DOUBLE_EQ(device->written[0].y, 200);
  EXPECT_DOUBLE_EQ(device->written[1].y, 200 - step);
  delete e;
}

TEST_F(GeneralInterpretsTest, BlockWithoutPixelSizeOrStyleWritesNothing) {
  TGeneralFormatedTextBlockInterpret t;
  t.SetProcessClassName("TStringListElement");
  TStringListElement* e = numbers(0, 0, 0);
  draw(&t, e); // the empty block has no style
  EXPECT_TRUE(device->written.empty());
  // The line size of 14 does not help: with neither a text height nor a text size there is nothing
  // to write.
  t.SetTextBlock(block(0, 0, 0, 14));
  draw(&t, e);
  EXPECT_TRUE(device->written.empty());
  delete t.GetTextBlock();
  delete e;
}

TEST_F(GeneralInterpretsTest, GivenBlockIsUsedNotOwnedAndTheOwnedOneIsFreed) {
  auto* t = new TGeneralFormatedTextBlockInterpret;
  TFormatedTextBlock* owned = t->GetTextBlock();
  // A second call returns the same block and does not make another.
  EXPECT_EQ(t->GetTextBlock(), owned);
  TFormatedTextBlock* given = block(0, 12, 0, 14);
  t->SetTextBlock(given);
  // The owned block has been given up by now, so its pointer serves only as an address to look
  // for. The given block must not become a child either, or the renderer would free it.
  EXPECT_EQ(t->IndexOf(owned), -1);
  EXPECT_EQ(t->IndexOf(given), -1);
  delete t;
  EXPECT_EQ(given->GetTextStyle()->FTextSize, 12); // still alive
  delete given;
}

TEST_F(GeneralInterpretsTest, ClassNamesSelectWhatIsDrawnAndWalked) {
  TGeneralInterpret t;
  // Class names are matched without regard to case and read back in their registered spelling.
  t.SetProcessClassName("tcross");
  t.SetInsideClassName("TRectEntity");
  EXPECT_EQ(t.GetProcessClassName(), "TCross");
  TCross cross;
  TLines lines;
  TRectEntity layer;
  EXPECT_TRUE(t.QProcessBefore(&cross));
  EXPECT_FALSE(t.QProcessBefore(&lines));
  EXPECT_TRUE(t.QGoInside(&layer));
  // What is drawn and what is walked into are chosen separately: the cross is drawn but not
  // entered.
  EXPECT_FALSE(t.QGoInside(&cross));
  // An unknown name clears the earlier choice. Having no class then means that the cross is no
  // longer drawn, not that everything is.
  t.SetProcessClassName("NoSuchClass");
  EXPECT_EQ(t.GetProcessClassName(), "");
  EXPECT_FALSE(t.QProcessBefore(&cross));
}

class GeneralInterpretScriptTest : public GeneralInterpretsTest {
protected:
  void SetUp() override {
    GeneralInterpretsTest::SetUp();
    // The process id and the test name together keep tests that run in parallel from sharing a
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("kuv_general_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    script = (folder / "setup.pex").string();
    // The script is a single property assignment, so its effect can be read from ProcessClassName.
    std::ofstream(script) << "ProcessClassName = 'TCross'\n";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    GeneralInterpretsTest::TearDown();
  }
  std::filesystem::path folder;
  std::string script;
};

TEST_F(GeneralInterpretScriptTest, FileNameRunsTheScriptOnTheRenderer) {
  TGeneralInterpret t;
  // Setting the name acts as a command: the script runs at once with the renderer as its target.
  t.SetFileName(script);
  EXPECT_EQ(t.GetProcessClassName(), "TCross");
  EXPECT_EQ(t.GetFileName(), "");
}

// FileName reads empty, so a saved renderer keeps what its script set and
// not the script's name.
TEST_F(GeneralInterpretScriptTest, SavedRendererStoresNoScriptName) {
  const std::string store = (folder / "renderer.nel").string();
  {
    TGeneralInterpret t;
    t.SetFileName(script);
    TSave* save = TSave::CreateAll(store);
    save->SetInput(&t);
    save->DoIt();
    // The saver is deleted before the store is opened for reading, so that the file is complete by
    // then.
    delete save;
  }
  std::ifstream in(store, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searches the raw bytes, so the script name would be found under whatever property it was
  // stored.
  EXPECT_EQ(bytes.find("setup.pex"), std::string::npos);
  TElement* loaded = LoadElementFile(store);
  auto* t = As<TGeneralInterpret>(loaded);
  ASSERT_NE(t, nullptr);
  // The class chosen by the script was stored as an ordinary property and comes back without the
  // script.
  EXPECT_EQ(t->GetProcessClassName(), "TCross");
  delete loaded;
}

// A file that stores a script name (as older files did) runs nothing: not
// when it is read, nor when the renderer is reset to draw.
TEST_F(GeneralInterpretScriptTest, StoredScriptNameRunsNeitherAtLoadNorAtDrawing) {
  // The named script does exist in the folder, so if it ran it would set the class to TCross and
  // the test would notice.
  const std::string store = (folder / "renderer.nel").string();
  std::ofstream(store, std::ios::binary)
      << test::OneElementFile("TGeneralInterpret", {{"FileName", script}});
  TElement* loaded = LoadElementFile(store);
  auto* t = As<TGeneralInterpret>(loaded);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFileName(), "");
  // Reset starts a drawing pass, the second moment at which a stored script name could take
  // effect.
  t->Reset(device);
  EXPECT_EQ(t->GetProcessClassName(), "") << "the stored script ran";
  t->Close();
  delete loaded;
}

} // namespace
} // namespace kuv
