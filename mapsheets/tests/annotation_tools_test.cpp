// Making and keeping the labels of a feature layer: anchoring, re-anchoring lost anchors,
// styles by the leading number, multi-part areas and NoGeometry layers.
#include "mapsheets/annotations/annotation_tools.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geometry_test_support.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/tests/annotation_test_support.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "symbology/bgi_text.h"
#include "symbology/register_classes.h"
#include "symbology/stroke_font.h"

#include <algorithm>

namespace kuv {
namespace {

// Runs the label-making tool over small sets of features and checks which labels it makes, keeps,
// re-anchors or frees. A test fills the features, calls run(), changes features or labels and runs
// again; the output layer stays in the tool, so a later run updates the labels already there.
// Labels point to the features' own geometries, which is why removing a feature leaves lost
// anchors to settle. Squares with known middles and letters of known size let the expected
// positions be worked out by hand.
template <class F = TGeometryElement> F* makeFeature(const std::string& name, TGeometry* geometry) {
  auto* f = new F;
  f->SetName(name);
  f->SetGeometry(geometry);
  return f;
}

// Supplies three text sizes, an empty feature collection and a tool set to kind 5. Features are
// added by the tests, after the tool has received the collection but before it runs.
class AnnotationToolsTest : public test::AnnotationFontTest {
protected:
  void SetUp() override {
    AnnotationFontTest::SetUp();
    // Kinds 5, 6 and 7: 10 m high letters (a text "IL" 10 m long), 20 m and 30 m.
    symbolFile("Styly.txt",
               "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n"
               "[STYL]\r\nNAZEV=B\r\nDRUH=6\r\nREZIM=METRY\r\nVYSKA=20\r\nSIRKA=1\r\n[END]\r\n"
               "[STYL]\r\nNAZEV=C\r\nDRUH=7\r\nREZIM=METRY\r\nVYSKA=30\r\nSIRKA=1\r\n[END]\r\n");
    features = new TGeometryElementCollection;
    tool = new TCreateTextAnnotation;
    tool->SetDevice(device);
    tool->FElementClassName = "TGeometryElement";
    tool->FPropertyName = "Name";
    tool->FStyle = 5;
    tool->SetInput(features);
  }
  void TearDown() override {
    delete tool;
    delete features;
    AnnotationFontTest::TearDown();
  }
  // Repeated runs return the same layer object, so label pointers taken from an earlier run can be
  // compared with the new ones.
  TGeometryAnnotationCollection* run() {
    tool->DoIt();
    return As<TGeometryAnnotationCollection>(tool->GetOutput());
  }
  // Keeps the layer's order, so comparing two of these lists shows a label that was replaced or
  // moved, not just a changed count.
  static std::vector<TGeometryTextAnnotation*> labels(TEntity* layer) {
    std::vector<TGeometryTextAnnotation*> found;
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* A = As<TGeometryTextAnnotation>(layer->At(i))) found.push_back(A);
    return found;
  }
  // Skips leaders and other children, since a leader can stand before the anchor; returns null for
  // a label without a geometry.
  static TGeometry* anchorOf(TGeometryTextAnnotation* A) {
    for (int i = 0; i < A->Count(); ++i)
      if (auto* g = As<TGeometry>(A->At(i))) return g;
    return nullptr;
  }
  // Counts descendants of the class as well.
  static int countOf(TEntity* e, const TClass& cls) {
    int n = 0;
    for (int i = 0; i < e->Count(); ++i)
      if (e->At(i)->InheritsFrom(&cls)) ++n;
    return n;
  }

  TGeometryElementCollection* features = nullptr;
  TCreateTextAnnotation* tool = nullptr;
};

// Three runs show that a label is made once and then kept. The text of 10 by 10 on the middle (50,
// 50) starts at 50 - 5 = 45.
TEST_F(AnnotationToolsTest, LabelsAreCentredOnTheirAnchorsAndKeptBySecondRun) {
  TGeometryElement* f = makeFeature("IL", test::SquareArea(0, 0, 100));
  features->AddElement(f);
  features->AddElement(makeFeature("LI", test::SquareArea(200, 0, 100)));
  TGeometryAnnotationCollection* layer = run();
  ASSERT_NE(layer, nullptr);
  auto found = labels(layer);
  ASSERT_EQ(found.size(), 2u);
  TGeometryTextAnnotation* A = found[0];
  EXPECT_EQ(A->GetText(), "IL");
  EXPECT_TRUE(A->FVisible);
  EXPECT_EQ(anchorOf(A), f->GetGeometry());
  // "IL" in kind 5 is 10 x 10, centred on (50, 50).
  EXPECT_NEAR(A->GetMinX(), 45, 1e-9);
  EXPECT_NEAR(A->GetMaxX(), 55, 1e-9);
  EXPECT_NEAR(A->GetMinY(), 45, 1e-9);
  EXPECT_NEAR(A->GetAbsRefX(), 45, 1e-9);
  EXPECT_NEAR(A->GetAbsRefY(), 45, 1e-9);
  EXPECT_EQ(A->Count(), 1) << "no leader inside its area";

  A->SetAbsRef(500, 45); // moved by hand, away from its area
  ASSERT_EQ(run(), layer);
  // The same pointers in the same order: the labels were kept and not made anew.
  auto again = labels(layer);
  EXPECT_EQ(again, found);
  EXPECT_EQ(anchorOf(A), f->GetGeometry());
  EXPECT_EQ(A->Count(), 2) << "a leader to the moved text";
  EXPECT_NEAR(A->GetMinX(), 500, 1e-9) << "a label keeps its place";
  // A further run must not add a second leader; the two children remain the leader and the anchor.
  ASSERT_EQ(run(), layer);
  EXPECT_EQ(labels(layer), found);
  EXPECT_EQ(A->Count(), 2);
}

TEST_F(AnnotationToolsTest, LostAnchorsAreReanchoredOrTheLabelFreed) {
  TGeometryElement* f = makeFeature("IL", test::SquareArea(0, 0, 100));
  features->AddElement(f);
  TGeometryAnnotationCollection* layer = run();
  TGeometryTextAnnotation* A = labels(layer)[0];
  // Shifts the text from 45 to 500, well outside its area, so that it gets a leader whose start
  // remembers the old point.
  A->Move(455, 0);
  CheckFousy(A); // a leader from (50, 50)
  ASSERT_EQ(A->Count(), 2);
  features->FreeElement(f); // its geometry stays with the label until the next run
  // A larger feature now covers the old leader start.
  TGeometryElement* g = makeFeature("LI", test::SquareArea(-100, -100, 300));
  features->AddElement(g);
  run();
  ASSERT_EQ(labels(layer).size(), 1u) << "the feature's area is labelled already";
  EXPECT_EQ(anchorOf(A), g->GetGeometry());
  EXPECT_EQ(countOf(A, TAnnotationLostAnchor::StaticClass()), 0);
  auto* leader = As<TAnnotationAbscissa>(A->At(0));
  ASSERT_NE(leader, nullptr);
  EXPECT_DOUBLE_EQ(leader->FX1, 50);
  EXPECT_DOUBLE_EQ(leader->FY1, 50);
  // The text follows the new anchor's feature, although the label object is the old one.
  EXPECT_EQ(A->GetText(), "LI");
  // Nothing covers the point any more: the label goes.
  features->FreeElement(g);
  run();
  EXPECT_TRUE(labels(layer).empty());
}

// Finding an area over the lost point is not enough, as it must be the geometry of a feature. Here
// the bare square covers (50, 50) but has no feature, so the lost anchor is kept for a later run.
TEST_F(AnnotationToolsTest, PointOnANonFeatureKeepsItsLostAnchor) {
  TGeometryElement* f = makeFeature("IL", test::SquareArea(0, 0, 100));
  TGeometryElement* other = makeFeature("IL", test::SquareArea(300, 0, 100));
  features->AddElement(f);
  features->AddElement(other);
  TGeometryAnnotationCollection* layer = run();
  TGeometryTextAnnotation* A = labels(layer)[0];
  // Without it the label would be freed once its own anchor is lost, as when nothing covers the
  // point.
  A->AddElement(other->GetGeometry()); // a second anchor keeps the label alive
  features->FreeElement(f);
  TAreaElement* bare = test::SquareArea(0, 0, 100); // no feature
  features->AddElement(bare);
  run();
  EXPECT_EQ(countOf(A, TAnnotationLostAnchor::StaticClass()), 1);
  EXPECT_EQ(anchorOf(A), other->GetGeometry());
  features->RemoveElement(bare);
  delete bare;
}

// With geometry anchors a two-part feature gets a label per part, in the order of the parts; with
// NoGeometry it gets a single label whose child is the feature. The element class is matched
// exactly, so a derived feature is left out in both runs.
TEST_F(AnnotationToolsTest, PartsNoGeometryAndDescendants) {
  auto* multi = new TMultiAreaElement;
  multi->AddElement(test::SquareArea(0, 0, 100));
  multi->AddElement(test::SquareArea(200, 0, 100));
  multi->ResetAndUpdate();
  features->AddElement(makeFeature("IL", multi));
  features->AddElement(makeFeature<TPropertyGeometryElement>("LI", test::SquareArea(500, 0, 100)));
  TGeometryAnnotationCollection* layer = run();
  auto found = labels(layer);
  ASSERT_EQ(found.size(), 2u) << "one label per part, none for the descendant";
  EXPECT_EQ(anchorOf(found[0]), multi->At(0));
  EXPECT_EQ(anchorOf(found[1]), multi->At(1));

  auto* other = new TCreateTextAnnotation;
  other->SetDevice(device);
  other->FElementClassName = "TGeometryElement";
  other->FPropertyName = "Name";
  // Kind 6 is twice as high as kind 5, so "IL" measures 20 by 20 and reaches from 40 to 60 around
  // the first part's middle.
  other->FStyle = 6;
  other->FNoGeometry = true;
  other->SetInput(features);
  other->DoIt();
  auto* named = As<TGeometryAnnotationCollection>(other->GetOutput());
  ASSERT_EQ(labels(named).size(), 1u) << "one label per feature";
  TGeometryTextAnnotation* N = labels(named)[0];
  EXPECT_EQ(N->At(0), features->At(0));
  EXPECT_EQ(N->FStyle, 6);
  EXPECT_EQ(N->Count(), 1);
  // At the first part's point: 20 x 20 centred on (50, 50).
  EXPECT_NEAR(N->GetMinX(), 40, 1e-9);
  EXPECT_NEAR(N->GetMaxY(), 60, 1e-9);
  delete other;
}

// The number at the start of the text is compared with 100, and the current style decides which
// pair applies. "120" turns the alternative style 6 into 8, while "99" leaves it at 6; from the
// unrelated style 3 they give 7 and 0. Leading blanks are skipped, "a120" counts as having no
// number, and a number too long for 32 bits still counts as large.
TEST_F(AnnotationToolsTest, StylesByTheLeadingNumber) {
  tool->FCheckStyle1 = true;
  tool->FCHeckValue = 100;
  tool->FStyle1 = 7;
  tool->FAltStyle = 6;
  tool->FAltStyle1 = 8;
  const struct {
    const char* text;
    int32_t before, after;
  } cases[] = {{"  120a", 0, 7}, {"a120", 0, 0}, {"99", 0, 0},  {"120", 6, 8},
               {"99", 6, 6},     {"99", 3, 0},   {"120", 3, 7}, {"99999999999999", 0, 7}};
  // The squares lie on top of one another, yet each feature gets its own label, in the order of
  // the table.
  for (const auto& c : cases) features->AddElement(makeFeature(c.text, test::SquareArea(0, 0, 10)));
  TGeometryAnnotationCollection* layer = run();
  auto found = labels(layer);
  ASSERT_EQ(found.size(), std::size(cases));
  for (size_t i = 0; i < found.size(); ++i) {
    // The first run has already set styles, so the starting value is forced here before the second
    // run decides again.
    found[i]->FStyle = cases[i].before;
  }
  run();
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_EQ(found[i]->FStyle, cases[i].after) << cases[i].text << " " << cases[i].before;
}

// A new linked label keeps FNewIsInvisible even though its master is visible, and it gets no
// leader because the master stands for its anchor.
TEST_F(AnnotationToolsTest, NewIsInvisibleAndLinkedLabels) {
  TGeometryElement* f = makeFeature("IL", test::SquareArea(0, 0, 100));
  features->AddElement(f);
  TGeometryAnnotationCollection* masters = run();
  TGeometryTextAnnotation* M = labels(masters)[0];
  // A second layer of labels for the same features, linked to the first.
  auto* linker = new TCreateTextAnnotation;
  linker->SetDevice(device);
  linker->FElementClassName = "TGeometryElement";
  linker->FPropertyName = "Name";
  linker->FStyle = 5;
  linker->FLinkDistance = 3;
  linker->SetLinkToCollection(masters);
  linker->SetInput(features);
  linker->FNewIsInvisible = true;
  linker->DoIt();
  auto* layer = As<TGeometryAnnotationCollection>(linker->GetOutput());
  ASSERT_EQ(labels(layer).size(), 1u);
  TGeometryTextAnnotation* A = labels(layer)[0];
  EXPECT_FALSE(A->FVisible) << "not made visible from its visible master";
  EXPECT_TRUE(M->FVisible);
  EXPECT_EQ(A->GetMaster(), M);
  EXPECT_TRUE(A->FNoFous);
  // Its text ends 3 before the master's start.
  EXPECT_NEAR(A->GetMaxX(), M->GetAbsRefX() - 3, 1e-9);
  EXPECT_NEAR(A->GetAbsRefY(), M->GetAbsRefY(), 1e-9);
  delete linker;
}

// A missing input makes no output layer, and an output of the wrong kind is left untouched: the
// feature count stays 1.
TEST_F(AnnotationToolsTest, NothingWithoutInputOrDevice) {
  features->AddElement(makeFeature("IL", test::SquareArea(0, 0, 100)));
  tool->SetInput(nullptr);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  tool->SetInput(features);
  tool->SetOutput(features); // not an annotation layer
  tool->DoIt();
  EXPECT_EQ(features->Count(), 1);
  // Lets go of the features as output, as they are the tool's input and the fixture deletes them.
  tool->SetOutput(nullptr);
  EXPECT_EQ(GetRegisteredClass("TCreateTextAnnotation") != nullptr, true);
  // Numbers are positions in the property list, so these checks pin its order: Device first, then
  // Comment.
  EXPECT_EQ(tool->NumberToPropertyName(0), "Device");
  EXPECT_EQ(tool->NumberToPropertyName(1), "Comment");
}

} // namespace
} // namespace kuv
