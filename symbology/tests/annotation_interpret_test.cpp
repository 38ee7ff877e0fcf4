// The renderer of text annotations: the text settings it lays a label out with, the labels it
// leaves out, its leaders and its font errors, recorded in model coordinates.
#include "symbology/annotation_interpret.h"

#include "app/all_classes.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/text_annotations.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tests/tool_test_support.h"
#include "platform/application.h"
#include "platform/process_switches.h"
#include "symbology/bgi_text.h"
#include "symbology/color_palette.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/font_test_support.h"
#include "symbology/tests/recording_device.h"
#include "symbology/tests/stroke_font_writer.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

namespace kuv {
namespace {

using test::TRecorded;

// Kind 5: 10 m high, colour 2; kind 7: 20 m high, colour 3 (metres in the model).
const char* const kStyles = "[STYL]\r\nNAZEV=Maly\r\nDRUH=5\r\nREZIM=MM\r\nVYSKA=10\r\nSIRKA=1\r\n"
                            "BARVA=2\r\n[END]\r\n"
                            "[STYL]\r\nNAZEV=Velky\r\nDRUH=7\r\nREZIM=MM\r\nVYSKA=20\r\nSIRKA=1\r\n"
                            "BARVA=3\r\n[END]\r\n";

// The folder, styles file, device and layer are made anew for each test, but the font file is not:
// a test that needs glyphs calls writeFont first. Labels made by label() belong to the layer and
// go with it in TearDown, so tests must not delete them.
class AnnotationInterpretTest : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterAllClasses();
    ResetColorPalette();
    root = test::UseTestRootFolder("annotation_");
    // TBGIFont loads its style list in its constructor, so this file has to exist before a
    // renderer is created.
    test::WriteFile(root + "Symboly/Styly.txt", kStyles);
    // 1000 pixels a metre at scale 1000: the view shows the model from (0, 0) to (1000, 1000).
    device = new test::TRecordingDevice(1000, 1000, 1000);
    layer = new TGeometryAnnotationCollection;
    layer->FGProperty = true;
    layer->FPropertyName = "Name";
    // The fallback kind: a label whose own style is not above zero is laid out with DRUH=5 of
    // kStyles, 10 m high in colour 2.
    layer->FStyle = 5;
  }
  void TearDown() override {
    layer->FreeAll();
    delete layer;
    delete device;
    // Both folders are process-wide settings; left as they are, they would still point into the
    // root removed below.
    SetSymbolsFolder("");
    SetRootFolder("");
    std::filesystem::remove_all(root);
    ToolTest::TearDown();
  }
  void writeFont() {
    test::WriteFile(root + "Simp.LVF", test::StrokeFontBytes(test::Latin2HookFont()));
  }

  // A visible label "č" starting at (x, y) in the layer, its anchor a point
  // named by the text, and a leader from (0, 0) to the start.
  TGeometryTextAnnotation* label(double x, double y, int32_t style = 0, double angle = 0) {
    auto* a = new TGeometryTextAnnotation;
    auto* anchor = new TPointElement;
    anchor->SetName("č");
    a->AddElement(anchor);
    auto* leader = new TAnnotationAbscissa;
    leader->FX2 = x;
    leader->FY2 = y;
    leader->ResetAndUpdate();
    a->AddElement(leader);
    // The 10 by 10 m box is what the view test goes by: with x = -500 it spans -500 to -490,
    // wholly left of a view that begins at 0.
    a->SetMinX(x);
    a->SetMinY(y);
    a->SetMaxX(x + 10);
    a->SetMaxY(y + 10);
    a->SetAbsRefX(x);
    a->SetAbsRefY(y);
    a->FVisible = true;
    a->FStyle = style;
    a->FAngle = angle;
    layer->AddElement(a);
    return a;
  }

  // One pass over the element; `inspect` sees the renderer before it closes.
  std::vector<TRecorded>
  draw(TElement* input, bool noRect = false,
       const std::function<void(TGeometryTextAnnotationInterpret*)>& configure = nullptr,
       const std::function<void(TGeometryTextAnnotationInterpret*)>& inspect = nullptr) {
    // Creation by name works only after RegisterAllClasses in SetUp.
    auto* interpret = As<TGeometryTextAnnotationInterpret>(
        CreateElementByClassName("TGeometryTextAnnotationInterpret"));
    // An ASSERT would not compile here, since it returns no value from a function that must return
    // a vector; hence the check and the separate return.
    EXPECT_NE(interpret, nullptr);
    if (!interpret) return {};
    if (configure) configure(interpret);
    // The device is shared by all passes of a test, so clearing it makes both the result and later
    // device->Of calls cover this pass alone.
    device->Ops.clear();
    interpret->SetNoRect(noRect);
    interpret->Reset(device);
    interpret->SetInput(input);
    // Process is skipped when QProcessBefore declines the element, so an empty recording can stem
    // from either call.
    if (interpret->QProcessBefore(input)) interpret->Process(input);
    if (inspect) inspect(interpret);
    interpret->Close();
    delete interpret;
    return device->Ops;
  }

  std::string root;
  test::TRecordingDevice* device = nullptr;
  TGeometryAnnotationCollection* layer = nullptr;
};

// The highest point drawn, above the start's Y.
double heightOf(const std::vector<TRecorded>& ops, double startY) {
  // With nothing drawn the result stays hugely negative and fails the height checks. Leaders do
  // not disturb it: they run from (0, 0) up to the start, so they add at most a height of 0.
  double top = -1e9;
  for (const TRecorded& op : ops)
    if (op.kind != TRecorded::Pen) top = std::max(top, op.Y);
  return top - startY;
}

TEST_F(AnnotationInterpretTest, KindIsTheLabelsStyleAboveZeroElseTheLayers) {
  writeFont();
  struct Case {
    int32_t style;
    int16_t colourCode;
    double height; // of the hook's top: 12 units of a cap of 10
  };
  // Style 7 is 20 m for a cap of 10 units, 2 m a unit, so the hook at 12 units reaches 24 m.
  // Styles 0 and -1 both fall back to the layer's 5: 1 m a unit, 12 m.
  for (const Case& c : {Case{7, 3, 24}, Case{0, 2, 12}, Case{-1, 2, 12}}) {
    TGeometryTextAnnotation* a = label(100, 100, c.style);
    const auto ops = draw(a, false, nullptr, [&](TGeometryTextAnnotationInterpret* r) {
      EXPECT_EQ(r->GetTextInfo()->Druh, c.style > 0 ? c.style : 5);
    });
    const auto pens = device->Of(TRecorded::Pen);
    ASSERT_FALSE(pens.empty()) << c.style;
    EXPECT_EQ(pens.front().pen.Color, ColorCodeToColor(c.colourCode)) << c.style;
    EXPECT_EQ(pens.front().pen.Style, psSolid);
    EXPECT_NEAR(heightOf(ops, 100), c.height, 1e-6) << c.style;
  }
}

TEST_F(AnnotationInterpretTest, TextStartsAtTheReferencePointInTheDirectionOfAngle) {
  writeFont();
  // A leader always begins at (0, 0) and would not turn with the text, so it would break the
  // point-by-point comparison.
  layer->FNoGeometry = true; // the text only
  const auto straight = draw(label(100, 200));
  // FAngle is in radians, counter-clockwise.
  const double angle = std::numbers::pi / 2;
  const auto turned =
      draw(label(300, 400, 0, angle), false, nullptr, [](TGeometryTextAnnotationInterpret* r) {
        TBGIText* info = r->GetTextInfo();
        EXPECT_EQ(info->Atributy, OkT | T30);
        EXPECT_EQ(info->GetCodePage(), TCodePage::cpLatin2);
        // "č" of Windows-1250 (0xE8) in code page 852.
        EXPECT_EQ(info->GetVeta(), "\x9F");
      });
  // The loop indexes both recordings by i, so a difference in length has to stop the test here.
  ASSERT_EQ(straight.size(), turned.size());
  ASSERT_GT(straight.size(), 2u);
  for (size_t i = 0; i < straight.size(); ++i) {
    if (straight[i].kind == TRecorded::Pen) continue;
    // (dx, dy) from the start turned a quarter counter-clockwise is (-dy, dx).
    const double dx = straight[i].X - 100, dy = straight[i].Y - 200;
    // For example, a straight point at (103, 212) has dx = 3 and dy = 12 and must turn up at (288,
    // 403).
    EXPECT_NEAR(turned[i].X, 300 - dy, 1e-6) << i;
    EXPECT_NEAR(turned[i].Y, 400 + dx, 1e-6) << i;
  }
}

TEST_F(AnnotationInterpretTest, HiddenOutsideTheViewOrOutsideALayerNothingIsDrawn) {
  writeFont();
  TGeometryTextAnnotation* hidden = label(100, 100);
  hidden->FVisible = false;
  draw(hidden);
  EXPECT_TRUE(device->Ops.empty());

  TGeometryTextAnnotation* outside = label(-500, 100);
  draw(outside);
  EXPECT_TRUE(device->Ops.empty());
  draw(outside, true); // without the view test it is drawn
  EXPECT_FALSE(device->Of(TRecorded::Line).empty());

  // This one is visible and its box lies within the view, so having no layer is the only reason
  // left for not drawing it.
  auto* loose = new TGeometryTextAnnotation;
  loose->SetMinX(100);
  loose->SetMinY(100);
  loose->SetMaxX(110);
  loose->SetMaxY(110);
  loose->FVisible = true;
  draw(loose);
  // The log text is posted, so the queue has to be run before DeliveredTexts can find it. The
  // single expected entry also shows that the hidden and the outside label were left out without a
  // text.
  ProcessMessages();
  EXPECT_TRUE(device->Of(TRecorded::Line).empty());
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            (std::vector<std::string>{"Annotation Text interpret - Lost collection !"}));
  // It was never added to the layer, so TearDown would not free it.
  delete loose;
}

TEST_F(AnnotationInterpretTest, LeadersAreDrawnUnlessTheLayerHasNoGeometry) {
  writeFont();
  for (bool noGeometry : {false, true}) {
    layer->FNoGeometry = noGeometry;
    const auto ops = draw(label(100, 200));
    // Keeps size() - 2 from wrapping round on a short recording.
    ASSERT_GE(ops.size(), 2u);
    // The leader comes after the text, so it is the last move and line of the pass; without it the
    // last two records belong to the glyph and do not start at (0, 0).
    const TRecorded& move = ops[ops.size() - 2];
    const TRecorded& line = ops.back();
    const bool leader = move.kind == TRecorded::Move && move.X == 0 && move.Y == 0 &&
                        line.kind == TRecorded::Line && line.X == 100 && line.Y == 200;
    EXPECT_EQ(leader, !noGeometry);
  }
}

TEST_F(AnnotationInterpretTest, UseColorOverridesTheColourOfTheStyle) {
  writeFont();
  // Style 7 exists and would give colour 3, so the pen shows that the override wins over a style
  // that was found.
  draw(label(100, 100, 7), false, [](TGeometryTextAnnotationInterpret* r) {
    r->SetUseColor(true);
    r->SetColor(0x00FF00);
  });
  const auto pens = device->Of(TRecorded::Pen);
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(pens.front().pen.Color, static_cast<TColor>(0x00FF00));
}

// No writeFont here. One renderer handles all three labels, unlike draw(), which makes a new one
// each time and would lose the font error state between labels.
TEST_F(AnnotationInterpretTest, MissingFontShowsOneErrorThenPostsTheFontErrorText) {
  auto* interpret = As<TGeometryTextAnnotationInterpret>(
      CreateElementByClassName("TGeometryTextAnnotationInterpret"));
  ASSERT_NE(interpret, nullptr);
  interpret->Reset(device);
  for (double x : {100, 200, 300}) {
    TGeometryTextAnnotation* a = label(x, 100);
    EXPECT_NO_THROW(if (interpret->QProcessBefore(a)) interpret->Process(a));
  }
  interpret->Close();
  delete interpret;
  ProcessMessages();
  // The first label finds the font missing and draws only its leader.
  EXPECT_EQ(device->Of(TRecorded::Line).size(), 1u);
  // Two texts for three labels: the second and the third post one each and, as the single line
  // above shows, draw no leader.
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            (std::vector<std::string>(2, "Annotation Text interpret - FontError !")));
}

} // namespace
} // namespace kuv
