// Finished labels exported as DireD texts of their exact look and place, their leaders as lines.
#include "mapsheets/annotations/annotation_export.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/tests/annotation_test_support.h"
#include "symbology/bgi_text.h"
#include "symbology/register_classes.h"

#include <cmath>

namespace kuv {
namespace {

// Builds one label by hand, runs the export tool on its layer and compares the texts and lines it
// returns with the label's style and coordinates. SetUp makes the font, the style, the feature and
// the tool; labelled() then adds the layer and hands it to the tool, so it must come before
// DoIt(). The tool's results are fetched through the tool and are used while it still exists.
class AnnotationExportTest : public test::AnnotationFontTest {
protected:
  void SetUp() override {
    AnnotationFontTest::SetUp();
    rootFile("Trip.LVF", test::StrokeFontBytes(test::SampleFont()));
    // Kind 5: font 3, 10 m high, slanted 15 degrees, spacing 0.5.
    symbolFile("Styly.txt", "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nFONT=3\r\nVYSKA=10\r\n"
                            "SIRKA=1.5\r\nSKLON=15\r\nROZESTUPY=0.5\r\nBARVA=4\r\n[END]\r\n");
    feature = new TGeometryElement;
    feature->SetName("IL");
    auto* point = new TPointElement;
    point->SetByDoubleRect({0, 0, 0, 0});
    feature->SetGeometry(point);
    tool = new TCreateTextsAndLinesFromTextAnnotation;
    tool->SetDevice(device);
    // Three different numbers, so that a mix-up of group, colour and symbol shows in the exported
    // line.
    tool->FLineGroup = 7;
    tool->FLineColor = 8;
    tool->FLineSymbol = 9;
  }
  void TearDown() override {
    // The tool refers to the layer and the layer's label to the feature or its geometry, so they
    // go in that order.
    delete tool;
    delete layer;
    delete feature;
    AnnotationFontTest::TearDown();
  }
  // A layer with one label of the feature at (100, 200), turned by 0.5, with a leader.
  TGeometryTextAnnotation* labelled(bool noGeometry, bool visible) {
    // Overwrites the layer pointer without freeing the old one; a caller that needs a second layer
    // deletes the first itself.
    layer = new TGeometryAnnotationCollection;
    layer->SetElementClassName("TGeometryElement");
    layer->FPropertyName = "Name";
    layer->FStyle = 5;
    layer->FNoGeometry = noGeometry;
    auto* A = new TGeometryTextAnnotation;
    layer->AddElement(A);
    auto* leader = new TAnnotationAbscissa;
    leader->FX1 = 0;
    leader->FY1 = 0;
    leader->FX2 = 95;
    leader->FY2 = 195;
    A->AddElement(leader);
    // On a NoGeometry layer the label hangs on the feature itself, otherwise on the feature's
    // geometry.
    A->AddElement(noGeometry ? static_cast<TElement*>(feature) : feature->GetGeometry());
    A->SetByDoubleRect({100, 200, 110, 210});
    A->SetAbsRef(100, 200);
    A->FAngle = 0.5;
    A->FVisible = visible;
    tool->SetInput(layer);
    return A;
  }

  TGeometryElement* feature = nullptr;
  TGeometryAnnotationCollection* layer = nullptr;
  TCreateTextsAndLinesFromTextAnnotation* tool = nullptr;
};

TEST_F(AnnotationExportTest, TextKeepsTheLookAndPlaceOfTheLabel) {
  labelled(false, true);
  tool->DoIt();
  TGeometryElementCollection* texts = tool->GetTexts();
  EXPECT_EQ(tool->GetOutput(), texts);
  EXPECT_EQ(texts->GetName(), "T");
  ASSERT_EQ(texts->Count(), 1);
  auto* T = As<TDiredTextElement>(texts->At(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "IL");
  EXPECT_EQ(T->FDruh, 5);
  EXPECT_EQ(T->FDiredFont, 3);
  EXPECT_DOUBLE_EQ(T->FHeight, 10);
  EXPECT_DOUBLE_EQ(T->FWidthCoef, 1.5);
  // The style gives the slant in degrees and the element keeps radians: 15 becomes about 0.262.
  EXPECT_NEAR(T->FSlope, 15 * M_PI / 180, 1e-12);
  EXPECT_DOUBLE_EQ(T->FDistance, 0.5);
  EXPECT_EQ(T->FBarva, 4);
  EXPECT_DOUBLE_EQ(T->FDirection, 0.5);
  EXPECT_EQ(T->FCodePage, TCodePage::cpLatin2);
  EXPECT_EQ(T->FTextAtrib, OkT | T30);
  EXPECT_DOUBLE_EQ(T->GetStartPoint()->GetX(), 100);
  EXPECT_DOUBLE_EQ(T->GetStartPoint()->GetY(), 200);
  EXPECT_DOUBLE_EQ(T->GetGeometry()->GetAbsRefX(), 100);
  // The text starts at 200 and rises from there, so its geometry must have been given a real
  // height.
  EXPECT_GT(T->GetGeometry()->GetMaxY(), 200);

  TGeometryElementCollection* lines = tool->GetLines();
  EXPECT_EQ(lines->GetName(), "L");
  ASSERT_EQ(lines->Count(), 1);
  auto* line = As<TDiredLineElement>(lines->At(0));
  EXPECT_EQ(line->FDruh, 7);
  EXPECT_EQ(line->FBarva, 8);
  EXPECT_EQ(line->FZnacka, 9);
  auto* poly = As<TPolyLineElement>(line->GetGeometry());
  // The leader from (0, 0) to (95, 195) becomes a line of exactly two points, the end at the text
  // being the second.
  ASSERT_EQ(poly->GetCoordsCount(), 2);
  EXPECT_DOUBLE_EQ(poly->GetX(1), 95);
  EXPECT_DOUBLE_EQ(poly->GetMaxY(), 195);
}

// An invisible label exports neither text nor leader. A visible one on a NoGeometry layer exports
// its text but no line, although labelled() gives it a leader as well.
TEST_F(AnnotationExportTest, InvisibleLabelsAndNoGeometryLayers) {
  const struct {
    bool noGeometry, visible;
    int texts, lines;
  } cases[] = {{false, false, 0, 0}, {true, true, 1, 0}};
  for (const auto& c : cases) {
    // Each case starts with a new tool, so no results carry over. In the first round the layer is
    // still null, which delete accepts.
    delete tool;
    delete layer;
    tool = new TCreateTextsAndLinesFromTextAnnotation;
    tool->SetDevice(device);
    TGeometryTextAnnotation* A = labelled(c.noGeometry, c.visible);
    tool->DoIt();
    EXPECT_EQ(tool->GetTexts()->Count(), c.texts) << c.noGeometry;
    EXPECT_EQ(tool->GetLines()->Count(), c.lines) << c.noGeometry;
    // The fixture deletes the feature itself, so it leaves the label before the layer is
    // destroyed.
    if (c.noGeometry) A->RemoveElement(feature);
  }
}

} // namespace
} // namespace kuv
