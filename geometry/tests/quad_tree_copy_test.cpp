// A quad tree copied from another one's cells with each feature replaced by its line is the tree a
// fill of the lines makes, and goes on as that one does when more lines come or lines move.
#include "geometry/quad_tree.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/element_ref.h"

#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

TElement* lineOfFeature(TElement* e) {
  auto* feature = As<TGeometryElement>(e);
  return feature ? feature->GetGeometry() : e;
}

// Where two trees first differ (a cell's square or level, or a leaf's
// entries); empty when they are the same.
std::string firstDifference(TQTree* a, TQTree* b, const std::string& at = "root") {
  if (a->GetQXMin() != b->GetQXMin() || a->GetQYMin() != b->GetQYMin() ||
      a->GetQWidth() != b->GetQWidth() || a->GetLevel() != b->GetLevel())
    return at + ": square or level";
  if (a->GetIsLeaf() != b->GetIsLeaf() || a->Count() != b->Count()) return at + ": children";
  for (int i = 0; i < a->Count(); ++i) {
    const std::string place = at + "/" + std::to_string(i);
    if (a->GetIsLeaf()) {
      if (a->At(i) != b->At(i)) return place + ": entry";
    } else if (std::string d = firstDifference(As<TQTree>(a->At(i)), As<TQTree>(b->At(i)), place);
               !d.empty()) {
      return d;
    }
  }
  return {};
}

// A line from (from, from) to (to, to).
TPolyLineElement* diagonal(double from, double to) {
  auto* line = new TPolyLineElement;
  line->AddXY(from, from);
  line->AddXY(to, to);
  line->RecalculateRect();
  return line;
}

struct CopyCase {
  const char* name;
  int lines;
  double side;   // the lines start within this square
  int vertices;  // of each line
  int bareEvery; // every n-th line is in the layer itself, not in a feature (0: none)
  int32_t maxLeafCount;
};

class QuadTreeCopy : public test::GeometryTest {
protected:
  void TearDown() override {
    clear();
    test::GeometryTest::TearDown();
  }
  void clear() {
    for (TQTree* tree : {byFeatures, byLines, copy})
      if (tree) DestroyElement(tree);
    byFeatures = byLines = copy = nullptr;
    delete layer;
    layer = nullptr;
    features.clear();
    lines.clear();
  }
  bool copyFrom(TQTree* source) {
    return copy->CopyCellsMapped(source, features.data(), lines.data(), lines.size());
  }
  // The copy of the features' tree by the places its fill gave.
  bool copyPlaced() {
    return copy->CopyCellsPlaced(byFeatures, places, features.data(), lines.data(), lines.size());
  }

  void build(const CopyCase& c) {
    std::mt19937 random(7);
    std::vector<TPolyLineElement*> made;
    for (int i = 0; i < c.lines; ++i)
      made.push_back(test::RandomWalkLine(random, c.side, 4, c.vertices));
    build(made, c.bareEvery, c.maxLeafCount);
  }
  // The lines into the layer, in features but every bareEvery-th; the trees
  // of the features and of the lines filled, the copy empty.
  void build(const std::vector<TPolyLineElement*>& made, int bareEvery, int32_t maxLeafCount) {
    clear();
    layer = new TEntity;
    for (size_t i = 0; i < made.size(); ++i) {
      if (bareEvery > 0 && i % static_cast<size_t>(bareEvery) == 0) {
        layer->AddElement(made[i]);
        continue;
      }
      auto* feature = new TGeometryElement;
      feature->SetGeometry(made[i]);
      layer->AddElement(feature);
    }
    features.assign(layer->Elements().begin(), layer->Elements().end());
    for (TElement* f : features) lines.push_back(lineOfFeature(f));
    byFeatures = newTree(maxLeafCount);
    byFeatures->ExtendAll(features.data(), features.size(), {}, &places);
    byLines = newTree(maxLeafCount);
    byLines->ExtendAll(lines.data(), lines.size());
    copy = newTree(maxLeafCount);
  }
  static TRectEntityQTree* newTree(int32_t maxLeafCount) {
    auto* tree = new TRectEntityQTree;
    tree->SetMaxLeafCount(maxLeafCount);
    return tree;
  }

  TEntity* layer = nullptr;
  std::vector<TElement*> features, lines;
  std::vector<uint32_t> places; // of the features' fill
  TRectEntityQTree* byFeatures = nullptr;
  TRectEntityQTree* byLines = nullptr;
  TRectEntityQTree* copy = nullptr;
};

TEST_F(QuadTreeCopy, TheCopyOfTheFeaturesTreeIsTheLinesTreeAndFollowsAsItDoes) {
  const CopyCase cases[] = {
      {"one leaf", 20, 50, 5, 0, 0},
      {"features spread out", 3000, 400, 8, 0, 0},
      {"dense and small leaves", 1500, 60, 12, 0, 6},
      {"bare lines among features", 2000, 200, 6, 3, 16},
  };
  for (const CopyCase& c : cases)
    for (const bool placed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (placed ? ", by places" : ", by elements"));
      build(c);
      ASSERT_TRUE(placed ? copyPlaced() : copyFrom(byFeatures));
      EXPECT_EQ(firstDifference(copy, byLines), "");
      // Later edits: some lines move (the trees keep them where they were),
      // then lines come in a crowd that splits the leaves they reach.
      std::mt19937 random(11);
      for (size_t i = 0; i < lines.size(); i += 7) {
        auto* line = static_cast<TPolyLineElement*>(lines[i]);
        line->SetX(0, line->GetX(0) + 30);
        line->RecalculateRect();
      }
      for (int i = 0; i < 300; ++i) {
        TPolyLineElement* line = test::RandomWalkLine(random, c.side / 8, 2, 4);
        layer->AddElement(line);
        byLines->Extend(line);
        copy->Extend(line);
      }
      EXPECT_EQ(firstDifference(copy, byLines), "");
    }
}

// The places a fill gives are those in the list it was given, past nil
// elements and elements that are no rectangle entities; places that no
// longer describe the source (it changed, or they are another fill's) make
// no copy and leave the tree empty. A fill that is not made at once gives none.
TEST_F(QuadTreeCopy, ACopyByPlacesFindsTheEntriesWhereTheFillTookThem) {
  build({"", 2000, 150, 6, 4, 8});
  auto* plain = new TEntity; // passed over by the fill
  std::vector<TElement*> from, to;
  for (size_t i = 0; i < features.size(); ++i) {
    if (i % 97 == 0) {
      from.push_back(nullptr);
      to.push_back(nullptr);
    }
    if (i % 131 == 0) {
      from.push_back(plain);
      to.push_back(plain);
    }
    from.push_back(features[i]);
    to.push_back(lines[i]);
  }
  TRectEntityQTree* source = newTree(8);
  std::vector<uint32_t> placesWithGaps;
  source->ExtendAll(from.data(), from.size(), {}, &placesWithGaps);
  ASSERT_EQ(firstDifference(source, byFeatures), "");
  ASSERT_TRUE(copy->CopyCellsPlaced(source, placesWithGaps, from.data(), to.data(), to.size()));
  EXPECT_EQ(firstDifference(copy, byLines), "");
  DestroyElement(copy);
  copy = newTree(8);
  // Another fill's places: those of the list with gaps for the features alone.
  EXPECT_FALSE(copy->CopyCellsPlaced(byFeatures, placesWithGaps, features.data(), lines.data(),
                                     lines.size()));
  EXPECT_EQ(copy->Count(), 0);
  EXPECT_EQ(copy->GetQWidth(), 0);
  // The source took one more line since its fill.
  TPolyLineElement* more = diagonal(10, 20);
  layer->AddElement(more);
  byFeatures->Extend(more);
  EXPECT_FALSE(copyPlaced());
  EXPECT_EQ(copy->Count(), 0);
  // A fill into a tree that is not empty goes one by one.
  byLines->ExtendAll(lines.data(), lines.size(), {}, &placesWithGaps);
  EXPECT_TRUE(placesWithGaps.empty());
  DestroyElement(source);
  delete plain;
}

// Lines all across the middle of their square stay together in one leaf
// however many, as the leaf remembers. One of them moved into a corner
// without the trees knowing, a new one across the middle is weighed alone in
// both trees, and the leaf stays whole in both.
TEST_F(QuadTreeCopy, TheCopyRemembersWhatItsLeavesFoundInseparable) {
  std::vector<TPolyLineElement*> made;
  for (int i = 0; i < 20; ++i) made.push_back(diagonal(10 + i * 0.1, 90 - i * 0.1));
  build(made, 0, 4);
  ASSERT_TRUE(byLines->GetIsLeaf());
  ASSERT_TRUE(copyFrom(byFeatures));
  auto* moved = static_cast<TPolyLineElement*>(lines[5]);
  moved->SetX(1, 12);
  moved->SetY(1, 12);
  moved->RecalculateRect();
  TPolyLineElement* more = diagonal(10.5, 89.5);
  layer->AddElement(more);
  byLines->Extend(more);
  copy->Extend(more);
  EXPECT_TRUE(byLines->GetIsLeaf());
  EXPECT_EQ(firstDifference(copy, byLines), "");
}

TEST_F(QuadTreeCopy, ACopyThatCannotBeMadeLeavesTheTreeEmptyAndTheEntriesAsTheyWere) {
  build({"", 500, 100, 6, 0, 8});
  std::vector<int32_t> owners;
  for (TElement* line : lines) owners.push_back(line->GetOwnersCount());
  // A feature of the tree that is given no line.
  features.erase(features.begin() + 250);
  lines.erase(lines.begin() + 250);
  EXPECT_FALSE(copyFrom(byFeatures));
  EXPECT_EQ(copy->Count(), 0);
  EXPECT_EQ(copy->GetQWidth(), 0);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]->GetOwnersCount(), owners[i < 250 ? i : i + 1]);
  features.insert(features.begin() + 250, layer->At(250));
  lines.insert(lines.begin() + 250, lineOfFeature(layer->At(250)));
  // A feature given two lines.
  features.push_back(features[0]);
  lines.push_back(lines[1]);
  EXPECT_FALSE(copyFrom(byFeatures));
  features.pop_back();
  lines.pop_back();
  // Another threshold, or a tree that is not empty.
  std::swap(copy, byLines);
  EXPECT_FALSE(copyFrom(byFeatures));
  std::swap(copy, byLines);
  copy->SetMaxLeafCount(9);
  EXPECT_FALSE(copyFrom(byFeatures));
  // The tree is as good as new after all.
  copy->SetMaxLeafCount(8);
  EXPECT_TRUE(copyFrom(byFeatures));
  EXPECT_EQ(firstDifference(copy, byLines), "");
}

// How many leaves of the tree list the element.
int leavesHolding(TQTree* node, const TElement* element) {
  int n = 0;
  for (int i = 0; i < node->Count(); ++i) {
    TElement* child = node->At(i);
    if (node->GetIsLeaf())
      n += child == element;
    else
      n += leavesHolding(As<TQTree>(child), element);
  }
  return n;
}

// Lines in several leaves of two trees (one filled, one copied): freeing one
// tree takes exactly its leaves out of each line's owners, and frees only
// lines that nothing else holds; a line freed afterwards leaves no entry in
// the other tree, which is then freed without reaching it.
TEST_F(QuadTreeCopy, FreeingOneOfTwoTreesTakesOnlyItsLeavesOutOfTheOwners) {
  build({"", 400, 40, 10, 0, 4});
  ASSERT_TRUE(copyFrom(byFeatures));
  // Lines that the trees alone hold, across the whole layer.
  std::vector<TElementRef<TElement>> loose;
  for (int i = 0; i < 6; ++i) {
    TPolyLineElement* line = diagonal(1 + i, 38 - i);
    loose.emplace_back(line);
    byLines->Extend(line);
    copy->Extend(line);
  }
  std::vector<int> inCopy, owners;
  int shared = 0;
  for (TElement* line : lines) {
    inCopy.push_back(leavesHolding(copy, line));
    owners.push_back(line->GetOwnersCount());
    ASSERT_EQ(owners.back(), 1 + leavesHolding(byLines, line) + inCopy.back());
    shared += leavesHolding(byLines, line) > 1 && inCopy.back() > 1;
  }
  ASSERT_GT(shared, 20); // many lines are in several leaves of both
  DestroyElement(byLines);
  byLines = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i]->GetOwnersCount(), 1 + inCopy[i]);
    ASSERT_EQ(leavesHolding(copy, lines[i]), inCopy[i]);
    ASSERT_EQ(lines[i]->FindOwnerClass(&TGeometryElement::StaticClass()),
              layer->At(static_cast<int>(i)));
  }
  for (const TElementRef<TElement>& line : loose) {
    ASSERT_TRUE(line.Get());
    EXPECT_EQ(line.Get()->GetOwnersCount(), leavesHolding(copy, line.Get()));
  }
  // Freed lines leave the copy.
  for (size_t i = 0; i < lines.size(); i += 5) {
    DestroyElement(lines[i]);
    EXPECT_EQ(leavesHolding(copy, lines[i]), 0);
  }
  DestroyElement(copy);
  copy = nullptr;
  for (const TElementRef<TElement>& line : loose) EXPECT_EQ(line.Get(), nullptr);
  for (size_t i = 1; i < lines.size(); i += 5) EXPECT_EQ(lines[i]->GetOwnersCount(), 1);
}

} // namespace
} // namespace kuv
