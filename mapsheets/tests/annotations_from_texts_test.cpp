// Labels made from the hand-placed texts and leader lines of an older drawing.
#include "mapsheets/annotations/annotations_from_texts.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geometry_test_support.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/tests/annotation_test_support.h"
#include "symbology/bgi_text.h"
#include "symbology/register_classes.h"

namespace kuv {
namespace {

// A DireD text of kind 5 with 10 m high letters ("IL" is 10 m long).
TDiredTextElement* diredText(const std::string& text, double x, double y, double direction = 0) {
  // The 1 x 1 box is no measure of the letters; the size comes from the height and width factor
  // set below, and the place from the start point.
  auto* geometry = new TTextElement;
  geometry->SetByDoubleRect({x, y, x + 1, y + 1});
  geometry->SetText(text);
  auto* t = new TDiredTextElement;
  t->SetGeometry(geometry);
  t->FDruh = 5;
  t->FCodePage = TCodePage::cpIBM;
  t->FHeight = 10;
  t->FWidthCoef = 1;
  t->FTextMode = 1;
  t->FTextAtrib = T30;
  t->FDirection = direction;
  t->SetStartPoint(new T2DCoordinate(x, y));
  return t;
}

TDiredLineElement* diredLine(double x1, double y1, double x2, double y2) {
  auto* line = new TDiredLineElement;
  line->SetGeometry(test::makePoly({{x1, y1}, {x2, y2}}));
  line->GetGeometry()->ResetAndUpdate();
  return line;
}

// A test fills the features and the texts, then calls run(), which works on the tool already wired
// to both collections.
class AnnotationsFromTextsTest : public test::AnnotationFontTest {
protected:
  void SetUp() override {
    AnnotationFontTest::SetUp();
    // Kind 5 joins the parts: the style defined here, the texts' FDruh and the tool's FStyle all
    // carry it.
    symbolFile("Styly.txt",
               "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n");
    features = new TGeometryElementCollection;
    texts = new TGeometryElementCollection;
    tool = makeTool();
  }
  void TearDown() override {
    // The tool holds the two collections as its inputs, so it goes before them.
    delete tool;
    delete texts;
    delete features;
    AnnotationFontTest::TearDown();
  }
  // LeaderLines calls this for a tool of its own, replaces both inputs and deletes the tool
  // itself.
  TCreateTextAnnotationFromTextsAndLines* makeTool() {
    auto* t = new TCreateTextAnnotationFromTextsAndLines;
    t->SetDevice(device);
    t->FElementClassName = "TGeometryElement";
    t->FPropertyName = "Name";
    t->FStyle = 5;
    t->SetInput(features);
    t->SetTexts(texts);
    return t;
  }
  TGeometryAnnotationCollection* run(TCreateTextAnnotationFromTextsAndLines* t = nullptr) {
    if (!t) t = tool;
    t->DoIt();
    return As<TGeometryAnnotationCollection>(t->GetOutput());
  }
  // The visible labels, those made from texts.
  static std::vector<TGeometryTextAnnotation*> madeFromTexts(TEntity* layer) {
    // Features without a matching text get labels too, but with FVisible off, so counting the
    // whole layer would not tell which labels came from texts.
    std::vector<TGeometryTextAnnotation*> found;
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* A = As<TGeometryTextAnnotation>(layer->At(i)); A && A->FVisible) found.push_back(A);
    return found;
  }

  TGeometryElementCollection* features = nullptr;
  TGeometryElementCollection* texts = nullptr;
  TCreateTextAnnotationFromTextsAndLines* tool = nullptr;
};

TEST_F(AnnotationsFromTextsTest, TextInsideItsAreaBecomesItsLabelInPlace) {
  TGeometryElement* f = test::SquareFeature("IL", 0, 0, 100);
  features->AddElement(f);
  features->AddElement(test::SquareFeature("LI", 200, 0, 100));
  // The lower case "il" must still match the feature value "IL".
  texts->AddElement(diredText("il", 30, 40, 0.3));
  texts->AddElement(diredText("XX", 500, 500)); // matches nothing
  texts->AddElement(diredText("IL", 30, 40));   // another kind: not a candidate
  // The kind is changed after the text is added but before run(), so the tool sees 9, which
  // differs from its FStyle of 5.
  static_cast<TDiredTextElement*>(texts->At(2))->FDruh = 9;
  // A line from the text to another point of its area: proposed as its
  // leader, dropped by the leader check (the text lies in the area), and
  // the anchor is not doubled on the way.
  texts->AddElement(diredLine(35, 50, 90, 90));
  TGeometryAnnotationCollection* layer = run();
  ASSERT_NE(layer, nullptr);
  auto labels = madeFromTexts(layer);
  ASSERT_EQ(labels.size(), 1u);
  TGeometryTextAnnotation* A = labels[0];
  // One letter stands for one item of the label: "A" for an anchored geometry, "F" for a leader
  // line. A plain "A" therefore proves that no leader stayed.
  EXPECT_EQ(test::AnnotationKinds(A), "A");
  EXPECT_EQ(A->At(0), f->GetGeometry());
  EXPECT_DOUBLE_EQ(A->FAngle, 0.3);
  EXPECT_NEAR(A->GetAbsRefX(), 30, 1e-9);
  EXPECT_NEAR(A->GetAbsRefY(), 40, 1e-9);
  EXPECT_EQ(layer->Count(), 2) << "the other feature gets an invisible label";
  // The leftovers hold "XX" alone. The text of kind 9 is not reported there, because it was no
  // candidate in the first place.
  ASSERT_EQ(tool->GetTXT()->Count(), 1);
  EXPECT_EQ(tool->GetTXT()->At(0), texts->At(1));
  EXPECT_EQ(texts->Count(), 4) << "the drawing keeps its texts";
  // NSL collects the lines that found no use. A line proposed as a leader and dropped later does
  // not come back here.
  EXPECT_EQ(As<TEntity>(tool->FindElementName("NSL"))->Count(), 0);
  // The test sets neither distance, so these are the values the tool itself works with; the tests
  // below rely on the 2.
  EXPECT_DOUBLE_EQ(tool->FLinSnapDistance, 30);
  EXPECT_DOUBLE_EQ(tool->FLinkTolerance, 2);
}

TEST_F(AnnotationsFromTextsTest, TextBesideAMasterBecomesItsLinkedLabel) {
  TGeometryElement* f = test::SquareFeature("IL", 0, 0, 100);
  features->AddElement(f);
  // A plain labelling run first makes the master, centred in its area: 10 x 10 around (50, 50).
  // The second tool then links its labels to that layer.
  TCreateTextAnnotation masters;
  masters.SetDevice(device);
  masters.FElementClassName = "TGeometryElement";
  masters.FPropertyName = "Name";
  masters.FStyle = 5;
  masters.SetInput(features);
  masters.DoIt();
  auto* M = As<TGeometryTextAnnotation>(As<TEntity>(masters.GetOutput())->At(0));
  ASSERT_NE(M, nullptr); // (45, 45)-(55, 55)
  tool->SetLinkToCollection(As<TGeometryElementCollection>(masters.GetOutput()));
  // Lower right corner (44, 45.5): within the tolerance 2 of the master's lower left.
  texts->AddElement(diredText("IL", 34, 45.5));
  TGeometryAnnotationCollection* layer = run();
  auto labels = madeFromTexts(layer);
  ASSERT_EQ(labels.size(), 1u);
  TGeometryTextAnnotation* A = labels[0];
  // The text ends at x 44 and the master starts at 45, with 0.5 between their lower edges, so the
  // corners are about 1.12 apart, under the tolerance of 2.
  EXPECT_EQ(A->GetMaster(), M);
  EXPECT_TRUE(A->FNoFous);
  EXPECT_EQ(test::AnnotationKinds(A), "A");
  EXPECT_EQ(A->At(0), f->GetGeometry());
  // The linked label is the feature's single label in the new layer; no invisible one is added
  // beside it.
  EXPECT_EQ(layer->Count(), 1);
}

TEST_F(AnnotationsFromTextsTest, LeaderLines) {
  // The text "IL" at (150, 45): its centre (155, 50) lies outside the area
  // (0, 0)-(100, 100) of "IL"; the area (200, 0)-(300, 100) is "LI".
  struct Case {
    const char* what;
    double x1, y1, x2, y2; // the line, its near end first
    const char* kinds;
    // Expected end of the leader in the area. A line that stops short is lengthened: 148 to 108 is
    // 40 long, and a quarter more reaches 98, inside. 140 to 112 is 28 long, a quarter gives 105,
    // still outside, and a half gives 98.
    double leaderX1;
    bool used;
  } cases[] = {
      {"into the area", 148, 50, 60, 50, "FA", 60, true},
      {"short by a quarter", 148, 50, 108, 50, "FA", 98, true},
      {"short by a half", 140, 50, 112, 50, "FA", 98, true},
      {"into a feature of another value", 162, 50, 250, 50, "A", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh collections keep one case's line from serving another. The tool is deleted at the end
    // of the loop body, before they go out of scope.
    TGeometryElementCollection layerTexts, layerFeatures;
    TGeometryElement* f = test::SquareFeature("IL", 0, 0, 100);
    layerFeatures.AddElement(f);
    layerFeatures.AddElement(test::SquareFeature("LI", 200, 0, 100));
    layerTexts.AddElement(diredText("IL", 150, 45));
    layerTexts.AddElement(diredLine(c.x1, c.y1, c.x2, c.y2));
    TCreateTextAnnotationFromTextsAndLines* t = makeTool();
    t->SetInput(&layerFeatures);
    t->SetTexts(&layerTexts);
    TGeometryAnnotationCollection* layer = run(t);
    auto labels = madeFromTexts(layer);
    ASSERT_EQ(labels.size(), 1u);
    TGeometryTextAnnotation* A = labels[0];
    EXPECT_EQ(test::AnnotationKinds(A), c.kinds);
    // The anchor comes last, after a leader if there is one, so this holds for "FA" and "A" alike.
    EXPECT_EQ(A->At(A->Count() - 1), f->GetGeometry());
    if (auto* leader = As<TAnnotationAbscissa>(A->At(0))) {
      EXPECT_DOUBLE_EQ(leader->FX1, c.leaderX1);
    }
    EXPECT_EQ(A->FNoFous, !c.used) << "the fourth pass gives no leaders";
    auto* NSL = As<TEntity>(t->FindElementName("NSL"));
    ASSERT_NE(NSL, nullptr);
    EXPECT_EQ(NSL->Count(), c.used ? 0 : 1);
    // The text becomes a label even in the last case, where its centre is outside the area and its
    // line leads to "LI"; the equal value is enough.
    EXPECT_EQ(t->GetTXT()->Count(), 0);
    delete t;
  }
}

TEST_F(AnnotationsFromTextsTest, OfTwoLabelsTheNearerKeepsTheLine) {
  // Two texts inside the first part of a feature, a line from near them into its second part.
  TGeometryElement* f = test::SquareFeature("IL", 0, 0, 100);
  auto* multi = new TMultiAreaElement;
  TGeometryElement* second = test::SquareFeature("", 300, 0, 100);
  TGeometry* far = second->GetGeometry();
  // The geometry is taken out of its feature first, so that deleting the feature leaves it alive
  // for the multi-part area.
  second->RemoveElement(far);
  delete second;
  multi->AddElement(f->GetGeometry());
  multi->AddElement(far);
  multi->ResetAndUpdate();
  // The first part is already in the new geometry when that takes its place, so the feature now
  // has two separate parts under one value.
  f->SetGeometry(multi);
  features->AddElement(f);
  texts->AddElement(diredText("IL", 10, 10)); // centre (15, 15)
  texts->AddElement(diredText("IL", 10, 40)); // centre (15, 45)
  // The near end 10 from the first centre, 20 from the second.
  texts->AddElement(diredLine(15, 25, 350, 50));
  TGeometryAnnotationCollection* layer = run();
  auto labels = madeFromTexts(layer);
  ASSERT_EQ(labels.size(), 2u);
  // The order of labels in the layer is not assumed. The reference points lie at y 10 and y 40, so
  // 20 tells them apart.
  TGeometryTextAnnotation* nearer = labels[0]->GetAbsRefY() < 20 ? labels[0] : labels[1];
  TGeometryTextAnnotation* farther = nearer == labels[0] ? labels[1] : labels[0];
  // The first anchor is the part the text lies in, then come the leader and the second part it
  // points to.
  ASSERT_EQ(test::AnnotationKinds(nearer), "AFA");
  EXPECT_EQ(nearer->At(2), far);
  EXPECT_EQ(test::AnnotationKinds(farther), "A");
  auto* leader = As<TAnnotationAbscissa>(nearer->At(1));
  // The leader's first point is the far end of the drawn line, the one in the second part.
  EXPECT_DOUBLE_EQ(leader->FX1, 350);
  EXPECT_DOUBLE_EQ(leader->FY1, 50);
}

TEST_F(AnnotationsFromTextsTest, NothingWithoutTextsOrDevice) {
  features->AddElement(test::SquareFeature("IL", 0, 0, 100));
  run();
  EXPECT_EQ(tool->GetOutput(), nullptr) << "no texts";
  // With a text present, the missing device is the one reason left for an empty output.
  texts->AddElement(diredText("IL", 30, 40));
  tool->SetDevice(nullptr);
  run();
  EXPECT_EQ(tool->GetOutput(), nullptr) << "no device";
}

} // namespace
} // namespace kuv
