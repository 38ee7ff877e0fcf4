// Text annotations: the layer they find, the text they read from the feature owning their
// anchor, and the box of a leader segment.
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/tests/annotation_test_support.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Checks which text an annotation shows, what becomes of its children when an anchor is removed or
// freed, and when it has a leader to its anchor. The fixture joins the parts in a chain: layer
// holds label, label holds anchor, and anchor is also the geometry of feature, through which the
// label reaches the text. The later tests mostly build their own annotations, call RemoveElement
// or CheckFousy and compare the children, in order, with a string of letters.
class TextAnnotationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The classes are registered before the layer gets its element class, which is looked up by
    // name; an unknown name would leave the layer without a class and its labels without text.
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterMapsheetsClasses();
    layer = new TGeometryAnnotationCollection;
    layer->SetElementClassName("TGeometryElement");
    layer->FPropertyName = "Name";
    layer->FAltPropertyName = "UID";
    feature = new TGeometryElement;
    feature->SetName("12a");
    feature->SetUID("u-7");
    anchor = new TPointElement;
    feature->SetGeometry(anchor);
    label = new TGeometryTextAnnotation;
    label->AddElement(anchor);
    layer->AddElement(label);
  }
  void TearDown() override {
    // The label is left to the layer and the anchor to the feature, so neither is deleted here.
    delete layer;
    delete feature;
  }
  TGeometryAnnotationCollection* layer = nullptr;
  TGeometryElement* feature = nullptr;
  TPointElement* anchor = nullptr;
  TGeometryTextAnnotation* label = nullptr;
};

TEST_F(TextAnnotationsTest, TextComesFromTheFeatureOwningTheAnchor) {
  EXPECT_EQ(label->GetGACollection(), layer);
  EXPECT_EQ(label->GetTextElement(), feature);
  EXPECT_EQ(label->GetPropertyStringByName("Text"), "12a");
  label->FAltText = true;
  EXPECT_EQ(label->GetText(), "u-7");
  layer->FAltPropertyName = "";
  EXPECT_EQ(label->GetText(), "???");
  label->FAltText = false;
  layer->FGProperty = true; // the anchor itself supplies the text
  EXPECT_EQ(label->GetTextElement(), anchor);
}

TEST_F(TextAnnotationsTest, NoLayerNoAnchorOrUnknownClassGiveAnEmptyText) {
  TGeometryTextAnnotation loose;
  EXPECT_EQ(loose.GetGACollection(), nullptr);
  EXPECT_EQ(loose.GetText(), "");
  EXPECT_FALSE(loose.FVisible) << "a new label is invisible";

  auto* bare = new TGeometryTextAnnotation;
  layer->AddElement(bare);
  EXPECT_EQ(bare->GetText(), "");

  // An unknown class sets FError and leaves no element class, so even an anchored label loses its
  // text. The lower-case name below shows that the lookup ignores case and that a good name clears
  // the error.
  layer->SetElementClassName("NoSuchClass");
  EXPECT_EQ(layer->FError, 1);
  EXPECT_EQ(layer->GetElementClass(), nullptr);
  EXPECT_EQ(label->GetText(), "");
  layer->SetElementClassName("tgeometryelement");
  EXPECT_EQ(layer->FError, 0);
  EXPECT_EQ(label->GetText(), "12a");
}

TEST_F(TextAnnotationsTest, NoGeometryLayerLabelsItsFirstChild) {
  layer->FNoGeometry = true;
  EXPECT_EQ(label->GetTextElement(), anchor);
  layer->FGProperty = false;
  // This property gives the class of the labelled element, so the text proves that the point is
  // read and not its feature.
  layer->FPropertyName = "_ClassName";
  EXPECT_EQ(label->GetText(), "TPointElement");
}

TEST_F(TextAnnotationsTest, StyleBelowOneTakesTheLayersStyle) {
  layer->FStyle = 7;
  // From 1 up the label's own style counts; 0 and -2 fall back to the layer's 7.
  const struct { int32_t own, laidOut; } cases[] = {{3, 3}, {1, 1}, {0, 7}, {-2, 7}};
  for (const auto& c : cases) {
    label->FStyle = c.own;
    EXPECT_EQ(label->LayoutStyle(), c.laidOut) << c.own;
  }
  TGeometryTextAnnotation loose;
  EXPECT_EQ(loose.LayoutStyle(), 0);
}

TEST_F(TextAnnotationsTest, LeaderRectangleIsTheBoxOfItsSegment) {
  TAnnotationAbscissa leader;
  // The first end has the larger x and y, so the box has to sort each axis: 10 and -5 give -5 to
  // 10, 50 and 20 give 20 to 50.
  leader.SetPropertyStringByName("X1", "10");
  leader.SetPropertyStringByName("Y1", "50");
  leader.SetPropertyStringByName("X2", "-5");
  leader.SetPropertyStringByName("Y2", "20");
  leader.ResetAndUpdate();
  EXPECT_DOUBLE_EQ(leader.GetMinX(), -5);
  EXPECT_DOUBLE_EQ(leader.GetMinY(), 20);
  EXPECT_DOUBLE_EQ(leader.GetMaxX(), 10);
  EXPECT_DOUBLE_EQ(leader.GetMaxY(), 50);
}

TPointElement* pointAt(double x, double y) {
  auto* point = new TPointElement;
  // Equal corners make a rectangle without size, which puts the point at (x, y). The point has no
  // owner until the caller adds it to one.
  point->SetByDoubleRect({x, y, x, y});
  return point;
}

TAnnotationAbscissa* leaderFrom(double x, double y) {
  auto* leader = new TAnnotationAbscissa;
  // Just the start is set. Where a test needs the end, CheckFousy puts it at the text.
  leader->FX1 = x;
  leader->FY1 = y;
  return leader;
}

// One letter for each child: A an anchor, F a leader, T a linked label, L a lost anchor. "FA" is
// thus a leader standing just before its anchor.
std::string kinds(TEntity* annotation) { return test::AnnotationKinds(annotation); }

TEST_F(TextAnnotationsTest, RemovedAnchorLeavesLostAnchorInItsPlace) {
  struct Case {
    bool leader, noAnchor;
    std::string after;
    double x, y;
    bool fous;
  } cases[] = {
      {false, false, "LA", 100, 50, false},
      {true, false, "LA", 90, 45, true}, // the leader's start, and the leader freed
      {false, true, "A", 0, 0, false},
      {true, true, "A", 0, 0, false},
  };
  for (const Case& c : cases) {
    // Hides the fixture's label; this one belongs to no layer.
    TGeometryTextAnnotation label;
    label.FNoAnchor = c.noAnchor;
    TOwnerEntity keeper; // keeps the anchors alive once taken out
    TPointElement* removed = pointAt(100, 50);
    TPointElement* other = pointAt(7, 7);
    keeper.AddElement(removed);
    keeper.AddElement(other);
    if (c.leader) label.AddElement(leaderFrom(90, 45));
    label.AddElement(removed);
    label.AddElement(other);
    label.RemoveElement(removed);
    EXPECT_EQ(kinds(&label), c.after) << c.leader << c.noAnchor;
    // The keeper is the one owner left: the lost anchor stores coordinates and does not hold the
    // point.
    EXPECT_EQ(removed->GetOwnersCount(), 1);
    // With FNoAnchor the first child is the remaining anchor, so this block is skipped and the
    // zeros in those cases are never compared.
    if (auto* lost = As<TAnnotationLostAnchor>(label.At(0))) {
      EXPECT_DOUBLE_EQ(lost->FX, c.x);
      EXPECT_DOUBLE_EQ(lost->FY, c.y);
      EXPECT_EQ(lost->FFous, c.fous);
    }
    // Another kind of child is only taken out.
    TAnnotationAbscissa* stray = leaderFrom(1, 1);
    label.AddElement(stray);
    label.RemoveElement(stray);
    EXPECT_EQ(kinds(&label), c.after);
    // A leader taken out directly is not freed, unlike one that goes together with its anchor, so
    // the test deletes it.
    delete stray;
  }
}

// An owner that lets its shared children be freed.
class TConsentingOwner : public TOwnerEntity {
public:
  // Agreeing to any request leaves the outcome to the label's own answer.
  bool CanFreeElement(TElement*) override { return true; }
};

TEST_F(TextAnnotationsTest, AnchorFreedByItsOwnerLeavesLostAnchorWhereItWas) {
  TConsentingOwner owner;
  TPointElement* point = pointAt(30, 40);
  owner.AddElement(point);
  label->AddElement(leaderFrom(25, 35));
  label->AddElement(point);
  ASSERT_EQ(kinds(label), "AFA");
  owner.FreeElement(point); // every owner agrees: destroyed
  ASSERT_EQ(kinds(label), "AL");
  // The leader before the point went with it, and the marker takes the leader's start (25, 35),
  // not the point's (30, 40).
  auto* lost = As<TAnnotationLostAnchor>(label->At(1));
  EXPECT_DOUBLE_EQ(lost->FX, 25);
  EXPECT_DOUBLE_EQ(lost->FY, 35);
  EXPECT_TRUE(lost->FFous);
  // A label going away lets no anchor go with it and leaves no marker.
  auto* shared = pointAt(1, 2);
  owner.AddElement(shared);
  auto* going = new TGeometryTextAnnotation;
  going->AddElement(shared);
  // The label agrees for an anchor it holds and refuses for an element that is not its child.
  EXPECT_TRUE(going->CanFreeElement(shared));
  EXPECT_FALSE(going->CanFreeElement(label));
  delete going;
  // The first point was destroyed above, so the shared one is now the owner's first child.
  EXPECT_EQ(owner.IndexOf(shared), 0);
  EXPECT_EQ(shared->GetOwnersCount(), 1);
}

TEST_F(TextAnnotationsTest, LeaderCheckGivesLeadersToAnchorsOutsideTheText) {
  // The text's box is (0, 0)-(20, 5), its centre (10, 2.5).
  struct Case {
    const char* what;
    double x, y;    // the anchor
    bool hadLeader; // with a leader from (80, 60)
    bool noFous;
    bool linked; // a visible linked label at (-40, 0)-(-20, 5)
    bool noGeometry;
    const char* after;
    // Expected start of the leader and x of its end; unused where no leader is left. The end is
    // the text's centre, x = (0 + 20) / 2 = 10. A linked label widens the box to -40 to 20, whose
    // centre is -10.
    double x1, y1, x2;
  } cases[] = {
      {"far anchor gets a leader", 100, 50, false, false, false, false, "FA", 100, 50, 10},
      {"an existing leader keeps its start", 100, 50, true, false, false, false, "FA", 80, 60, 10},
      {"anchor inside the widened box", 21, 6, false, false, false, false, "A", 0, 0, 0},
      {"anchor under the text centre", 11, 2.5, true, false, false, false, "A", 0, 0, 0},
      {"NoFous frees the leader", 100, 50, true, true, false, false, "A", 0, 0, 0},
      {"linked label moves the end", 100, 50, false, false, true, false, "FAT", 100, 50, -10},
      {"NoGeometry layer untouched", 100, 50, false, false, false, true, "A", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGeometryAnnotationCollection annotations;
    annotations.FNoGeometry = c.noGeometry;
    auto* A = new TGeometryTextAnnotation;
    annotations.AddElement(A);
    A->SetByDoubleRect({0, 0, 20, 5});
    A->FNoFous = c.noFous;
    TOwnerEntity keeper;
    TPointElement* anchor = pointAt(c.x, c.y);
    keeper.AddElement(anchor);
    if (c.hadLeader) A->AddElement(leaderFrom(80, 60));
    A->AddElement(anchor);
    if (c.linked) {
      auto* linked = new TGeometryTextAnnotation;
      linked->SetByDoubleRect({-40, 0, -20, 5});
      linked->FVisible = true;
      A->AddElement(linked);
    }
    CheckFousy(A);
    EXPECT_EQ(kinds(A), c.after);
    if (auto* leader = As<TAnnotationAbscissa>(A->At(0)); leader && !c.noGeometry) {
      EXPECT_DOUBLE_EQ(leader->FX1, c.x1);
      EXPECT_DOUBLE_EQ(leader->FY1, c.y1);
      EXPECT_DOUBLE_EQ(leader->FX2, c.x2);
      EXPECT_DOUBLE_EQ(leader->FY2, 2.5);
      // The leader's box must have been updated along with its ends.
      EXPECT_DOUBLE_EQ(leader->GetMaxX(), std::max(c.x1, c.x2));
    }
    // The keeper is declared after annotations and so destroyed before it; taking the anchor out
    // first means that A no longer holds it when the keeper goes.
    A->RemoveElement(anchor);
  }
}

TEST_F(TextAnnotationsTest, ClassesAreRegisteredForScripts) {
  for (const char* name :
       {"TGeometryTextAnnotation", "TGeometryAnnotationCollection", "TAnnotationAbscissa",
        "TGeometryAnnotation", "TAnnotationLostAnchor", "TLinkTextElement"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
}

TEST_F(TextAnnotationsTest, RemovalEdgeCases) {
  // Children before the removal, by kind as `kinds` writes them; the anchor
  // removed is the last A.
  struct Case {
    const char* what;
    const char* before;
    bool noAnchor;
    const char* after;
    bool fous;
  } cases[] = {
      {"only anchor with its leader", "FA", false, "L", true},
      {"NoAnchor frees the leader, leaves nothing", "FA", true, "", false},
      {"a leader not just before its anchor is ignored", "FTA", false, "FTL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnerEntity keeper;
    auto* A = new TGeometryTextAnnotation;
    keeper.AddElement(A);
    A->FNoAnchor = c.noAnchor;
    TPointElement* removed = nullptr;
    // Builds the children letter by letter. Points also go to the keeper, so that they survive
    // their removal.
    for (const char* k = c.before; *k; ++k) {
      if (*k == 'F') A->AddElement(leaderFrom(90, 45));
      if (*k == 'T') A->AddElement(new TGeometryTextAnnotation);
      if (*k == 'A') {
        removed = pointAt(100, 50);
        keeper.AddElement(removed);
        A->AddElement(removed);
      }
    }
    A->RemoveElement(removed);
    EXPECT_EQ(kinds(A), c.after);
    for (int i = 0; i < A->Count(); ++i)
      if (auto* lost = As<TAnnotationLostAnchor>(A->At(i))) {
        EXPECT_EQ(lost->FFous, c.fous);
        // FFous tells where the marker took its place from: the leader's start at x = 90 or the
        // anchor itself at x = 100. In "FTA" the linked label stands between the two, so the
        // leader stays and the anchor's own place is used.
        EXPECT_DOUBLE_EQ(lost->FX, c.fous ? 90 : 100);
      }
  }
}

TEST_F(TextAnnotationsTest, LeaderFollowsTheTextInAndOutOfItsArea) {
  TOwnerEntity keeper;
  auto* area = test::SquareArea(0, 0, 100);
  keeper.AddElement(area);
  TGeometryAnnotationCollection annotations;
  auto* A = new TGeometryTextAnnotation;
  annotations.AddElement(A);
  A->AddElement(area);
  // The text box is 20 x 10; its centre moves along y = 45. The area ends at
  // x = 100: up to 2 units beyond it the centre still counts as at the area.
  const struct {
    double centreX;
    const char* after;
  } steps[] = {{50, "A"},     {98, "A"},   {99.5, "A"},  {101.5, "A"}, {102, "A"},
               {102.5, "FA"}, {210, "FA"}, {101.5, "A"}, {50, "A"}};
  // One label goes through the steps in order, so each starts from the children the last one left.
  // A centre at 102 is exactly 2 beyond the edge and needs no leader, 102.5 gets one, and the
  // return from 210 to 101.5 frees it again.
  for (const auto& step : steps) {
    A->SetByDoubleRect({step.centreX - 10, 40, step.centreX + 10, 50});
    CheckFousy(A);
    EXPECT_EQ(kinds(A), step.after) << step.centreX;
  }
  A->RemoveElement(area);
}

TEST_F(TextAnnotationsTest, LeaderIsJudgedByTheOutlinesOfHolesAndParts) {
  // A square 0..100 with a hole 40..60, its reference point at (10, 10),
  // and a multi-area of the squares 0..100 and 200..300 along x.
  struct Case {
    const char* what;
    bool multi;
    double centreX, centreY;
    const char* after;
  } cases[] = {
      {"centre deep in the hole", false, 50, 50, "FA"},
      {"centre in the hole near its edge", false, 50, 58.5, "A"},
      {"centre just beyond the second part", true, 301.5, 50, "A"},
      {"centre well beyond the second part", true, 302.5, 50, "FA"},
  };
  // The hole's edges are 10 from the centre (50, 50), which gives a leader, but (50, 58.5) is 1.5
  // from the edge at 60, which does not. Beyond the second part, ending at 300, the distances are
  // 1.5 and 2.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnerEntity keeper;
    TAreaElement* area = nullptr;
    if (c.multi) {
      area = new TMultiAreaElement;
      area->AddElement(test::SquareArea(0, 0, 100));
      area->AddElement(test::SquareArea(200, 0, 100));
      area->ResetAndUpdate();
    } else {
      area = test::SquareArea(0, 0, 100);
      area->AddHole(test::SquareArea(40, 40, 20));
    }
    // The reference point is far from the four text centres; measured from it, the cases expecting
    // "A" would get a leader.
    area->SetAbsRef(10, 10);
    keeper.AddElement(area);
    TGeometryAnnotationCollection annotations;
    auto* A = new TGeometryTextAnnotation;
    annotations.AddElement(A);
    A->AddElement(area);
    A->SetByDoubleRect({c.centreX - 10, c.centreY - 5, c.centreX + 10, c.centreY + 5});
    CheckFousy(A);
    EXPECT_EQ(kinds(A), c.after);
    A->RemoveElement(area);
  }
}

TEST_F(TextAnnotationsTest, ComputedProperties) {
  const struct {
    const char* text;
    bool number, upper;
  } texts[] = {{"", true, true},      {"120", true, true},    {"12a", false, false},
               {"ČÁST", false, true}, {"část", false, false}, {" 1", false, true}};
  // The text is read from the UID, which the loop changes.
  layer->FPropertyName = "UID";
  // An empty text counts both as a number and as upper case. The space in " 1" stops it being a
  // number, yet it has no lower-case letter; the accented words show that letters beyond ASCII are
  // judged too.
  for (const auto& t : texts) {
    feature->SetUID(t.text);
    EXPECT_EQ(label->GetPropertyStringByName("IsNumber"), t.number ? "True" : "False") << t.text;
    EXPECT_EQ(label->GetIsUpperCase(), t.upper) << t.text;
  }
  EXPECT_FALSE(label->GetMulti());
  EXPECT_FALSE(label->GetHasLink());
  auto* linked = new TGeometryTextAnnotation;
  label->AddElement(linked);
  EXPECT_TRUE(label->GetHasLink());
  EXPECT_TRUE(linked->GetLinked());
  EXPECT_FALSE(label->GetLinked());
  // Unlinking takes the label out without freeing it: it is added again below and, once unlinked
  // for good, deleted by the test.
  linked->SetPropertyStringByName("UnLink", "True"); // from the linked side
  EXPECT_FALSE(label->GetHasLink());
  label->AddElement(linked);
  label->SetUnLink(true); // from the master's side
  EXPECT_FALSE(label->GetHasLink());
  delete linked;
}

TEST_F(TextAnnotationsTest, MishMashAndAnchorCommand) {
  // A second anchor: a point of another feature, then of a feature with
  // the same text, then of no feature at all.
  auto* other = new TGeometryElement;
  other->SetName("12A");
  auto* second = pointAt(5, 5);
  other->SetGeometry(second);
  label->AddElement(second);
  EXPECT_TRUE(label->GetMulti());
  EXPECT_TRUE(label->GetMishMash()) << "another feature";
  // Anchors are now compared by the text of their features, so "12a" and "12A" agree while "13"
  // does not.
  layer->FByText = true;
  EXPECT_TRUE(label->GetByText());
  EXPECT_FALSE(label->GetMishMash()) << "the same text, case aside";
  other->SetName("13");
  EXPECT_TRUE(label->GetMishMash());
  layer->FNoGeometry = true;
  EXPECT_FALSE(label->GetMishMash());
  layer->FNoGeometry = false;
  TOwnerEntity keeper;
  auto* loose = pointAt(9, 9);
  keeper.AddElement(loose);
  // Leaves a lost anchor in the second place, which is the L in "ALA" below.
  label->RemoveElement(second);
  label->AddElement(loose);
  EXPECT_FALSE(label->GetMishMash()) << "an anchor of no feature is skipped";
  label->SetPropertyStringByName("Anchor", "False");
  EXPECT_EQ(kinds(label), "ALA");
  // True turns the remaining anchors into lost ones and keeps the L already there; False, just
  // before, changed nothing.
  label->SetAnchor(true);
  EXPECT_EQ(kinds(label), "LLL");
  delete other;
}

TEST_F(TextAnnotationsTest, LeadingNumberAndLinkText) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {
      {"  120a", 120}, {"a120", 0}, {"", 0}, {"7", 7}, {"99999999999999999999", INT32_MAX}};
  // Leading spaces are skipped and reading stops at the first character that is no digit; a number
  // too large is held at INT32_MAX.
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
  TLinkTextElement link;
  EXPECT_TRUE(link.GetNoLink());
  EXPECT_EQ(link.GetText(), "");
  link.AddElement(feature);
  EXPECT_EQ(link.GetPropertyStringByName("Text"), "12a");
  link.FPropertyName = "UID";
  EXPECT_EQ(link.GetText(), "u-7");
  // The feature belongs to the fixture, which deletes it in TearDown, so the link gives it up
  // first.
  link.RemoveElement(feature);
}

} // namespace
} // namespace kuv
