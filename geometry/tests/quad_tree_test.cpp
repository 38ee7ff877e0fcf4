// The quad tree: splitting, growth, shared ownership of indexed elements, walks, division and
// tools.
#include "geometry/quad_tree.h"

#include "geometry/features.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// A rectangle entity that counts its living instances.
class TCountedRect : public TRectEntity {
  // The registration pair, this macro and KUV_IMPLEMENT_CLASS below, names TRectEntity as the
  // parent class. Because the type is still a rectangle entity, a counted box can go wherever the
  // tests put a plain one.
  KUV_CLASS(TCountedRect)
public:
  // The constructor and destructor keep `alive` in step with the objects. A test that ends with
  // `alive` at 0 has shown two things at once: nothing leaked, and nothing was destroyed twice,
  // which would drive the count below zero.
  TCountedRect() { ++alive; }
  ~TCountedRect() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TCountedRect, TRectEntity, "tests") {}

// T picks the class to build while the call stays the same, so tests can ask for counted boxes,
// points or wide-hit boxes. The caller holds the new object until a layer or a tree takes it; if a
// tree refuses it, something else must free it.
template <class T = TRectEntity> T* rectEntity(double x1, double y1, double x2, double y2) {
  auto* e = new T;
  e->SetByDoubleRect({x1, y1, x2, y2});
  return e;
}

// A tree whose root covers [x, x + width] on both axes.
TRectEntityQTree* treeOver(double x, double y, int32_t width, int32_t maxLeafCount = 0) {
  // Setting the square by hand gives the tree a fixed size before the first insertion, so Add can
  // be used without Extend. A maxLeafCount of 0 leaves the built-in limit in force, which the
  // first test pins at 64 entries.
  auto* tree = new TRectEntityQTree;
  tree->SetQXMin(x);
  tree->SetQYMin(y);
  tree->SetQWidth(width);
  tree->SetMaxLeafCount(maxLeafCount);
  return tree;
}

// The result is null if the entry at that index is not a tree, as in a leaf, whose entries are the
// stored elements. Tests therefore check that the node has split before they go down through it.
TQTree* child(TQTree* node, int index) { return As<TQTree>(node->At(index)); }

// Every element a walk returns, in order, duplicates included.
std::vector<TElement*> walk(TQTree* tree, double x1, double y1, double x2, double y2,
                            double tolerance = 0) {
  // Repeats are kept on purpose: an element stored in several leaves the window meets appears once
  // for each. Tests that care about which elements were found put the result in a set; tests that
  // care about storage count the repeats.
  std::vector<TElement*> found;
  TQTreeWalker walker;
  for (TElement* e = walker.GetFirstElementForRectangle(tree, x1, y1, x2, y2, tolerance); e;
       e = walker.GetNextElement())
    found.push_back(e);
  return found;
}

// Gives each test a fresh world, attached to the application, and a zeroed instance counter. Trees
// and layers added to the world's object model go with the world; those a test creates on its own
// it must delete itself.
class QuadTree : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    TCountedRect::alive = 0;
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
  }
  void TearDown() override {
    // The queue is emptied before the world goes, so that no message still waiting there can refer
    // to an element the world has just freed.
    ClearMessageQueue();
    delete world;
    SetWorld(nullptr);
    GeometryTest::TearDown();
  }
  // The add-entity tool over a layer of two valid entities among others.
  void addEntityTool(bool noProgress);
  TWorld* world = nullptr;
};

TEST_F(QuadTree, LeafSplitsOnlyWhenItPassesTheThresholdAndIsWiderThanOne) {
  // A limit of 0 or below falls back to 64, so -3 splits at the 65th entry just as 0 does, while a
  // limit of 5 splits at the sixth. Width 1 stays whole even with 300 entries, since an integer
  // width of 1 has no half to give its quarters.
  struct Case {
    int32_t width, maxLeafCount, elements;
    bool split;
  } cases[] = {
      {8, 0, 64, false}, {8, 0, 65, true}, {2, 0, 65, true},   {1, 0, 300, false},
      {8, 5, 5, false},  {8, 5, 6, true},  {8, -3, 64, false}, {8, -3, 65, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "width " << c.width << " max " << c.maxLeafCount << " elements " << c.elements);
    TRectEntityQTree* tree = treeOver(0, 0, c.width, c.maxLeafCount);
    // The boxes span 0.2 to 0.4, inside the lower-left quarter even for width 2, where that
    // quarter ends at 1. No box is copied, so the number of stored entries equals the number added
    // whether or not the root splits.
    for (int i = 0; i < c.elements; ++i) tree->Add(rectEntity<TCountedRect>(0.2, 0.2, 0.4, 0.4));
    EXPECT_EQ(tree->GetIsLeaf(), !c.split);
    EXPECT_EQ(tree->GetLeavesCount(), c.split ? 4 : 1);
    EXPECT_EQ(tree->GetElements_Count(), c.elements);
    if (c.split) {
      int32_t half = c.width / 2;
      // Quarters are stored in the order lower-left, lower-right, upper-left, upper-right. For
      // width 8 the half is 4 and the corners are (0,0), (4,0), (0,4) and (4,4). Later tests rely
      // on these indexes when they name a quarter by number.
      const double corners[4][2] = {
          {0, 0}, {double(half), 0}, {0, double(half)}, {double(half), double(half)}};
      for (int k = 0; k < 4; ++k) {
        TQTree* quarter = child(tree, k);
        ASSERT_NE(quarter, nullptr);
        EXPECT_EQ(quarter->ClassType(), &TRectEntityQTree::StaticClass());
        EXPECT_EQ(quarter->GetQXMin(), corners[k][0]);
        EXPECT_EQ(quarter->GetQYMin(), corners[k][1]);
        EXPECT_EQ(quarter->GetQWidth(), half);
        EXPECT_EQ(quarter->GetMaxX(), corners[k][0] + half);
        EXPECT_EQ(quarter->GetLevel(), 1);
        EXPECT_EQ(quarter->GetMaxLeafCountSetting(), c.maxLeafCount);
        TQTree* pater = nullptr;
        int index = -1;
        quarter->GetPaterAndSelfIndex(pater, index);
        EXPECT_EQ(pater, tree);
        EXPECT_EQ(index, k);
      }
      // Everything lies in the lower-left quarter, which is not split again here.
      EXPECT_EQ(child(tree, 0)->Count(), c.elements);
      EXPECT_TRUE(child(tree, 0)->GetIsLeaf());
      EXPECT_EQ(child(tree, 3)->Count(), 0);
    }
    delete tree;
    // The tree was the sole owner of the boxes, so deleting it must free them, including those
    // that a split handed down to a quarter.
    EXPECT_EQ(TCountedRect::alive, 0);
  }
}

TEST_F(QuadTree, OverfullQuarterSplitsOnTheNextInsertionThatReachesIt) {
  TRectEntityQTree* tree = treeOver(0, 0, 16, 2);
  // The third box passes the limit of 2 and splits the root, which hands all three to quarter 0.
  // The split does not carry on into that quarter, although it now holds one more than its limit.
  for (int i = 0; i < 3; ++i) tree->Add(rectEntity(1, 1, 2, 2));
  ASSERT_FALSE(tree->GetIsLeaf());
  EXPECT_EQ(child(tree, 0)->Count(), 3); // over the threshold, still a leaf
  EXPECT_TRUE(child(tree, 0)->GetIsLeaf());
  tree->Add(rectEntity(1, 1, 2, 2));
  EXPECT_FALSE(child(tree, 0)->GetIsLeaf());
  EXPECT_EQ(child(child(tree, 0), 0)->GetLevel(), 2);
  // Seven leaves: the three untouched quarters of the root and the four new ones inside quarter 0.
  // Nodes that have split are not counted.
  EXPECT_EQ(tree->GetLeavesCount(), 7);
  delete tree;
}

// Boxes of about 300 m in S-JTSK, all over one spot: the same box, or one jittered by up to
// `jitter` metres.
std::vector<TRectEntity*> boxesOverOneSpot(int count, double jitter, uint64_t seed) {
  // A fixed seed gives the same boxes on each run. The shift is applied to the corner and to the
  // size, so both ends of a box vary; with a jitter of 0 every shift is 0 and the boxes are
  // identical.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> shift(0, jitter);
  std::vector<TRectEntity*> boxes;
  for (int i = 0; i < count; ++i) {
    const double x = -700123.37 + shift(random), y = -1100456.93 + shift(random);
    boxes.push_back(
        rectEntity<TCountedRect>(x, y, x + 300 + shift(random), y + 300 + shift(random)));
  }
  return boxes;
}

// A leaf whose entries would all go to the same two or more quarters stays a leaf, however
// many it holds: splitting would only copy every entry into each of those quarters.
TEST_F(QuadTree, LeafOfEntriesThatASplitCannotSeparateStaysWhole) {
  struct Case {
    const char* name;
    int count;
    double jitter;
  } cases[] = {
      {"73 near-identical boxes", 73, 0.05},  {"74 near-identical boxes", 74, 0.05},
      {"1000 identical boxes", 1000, 0},      {"1000 near-identical boxes", 1000, 0.05},
      {"1000 boxes within 30 cm", 1000, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layer = new TEntity;
    auto* tree = new TRectEntityQTree;
    std::vector<TRectEntity*> boxes = boxesOverOneSpot(c.count, c.jitter, 12345);
    for (TRectEntity* box : boxes) {
      layer->AddElement(box);
      tree->SetNextRectEntity(box);
    }
    // The limits allow for a few splits higher up, where the boxes still fall into one quarter.
    // Once they straddle a centre, a box may sit in at most four leaves, which with the layer
    // makes five owners. Splitting on regardless would multiply the entries at each level.
    EXPECT_LE(tree->GetLeavesCount(), 16);
    EXPECT_LE(tree->GetElements_Count(), 4 * c.count);
    for (TRectEntity* box : boxes) EXPECT_LE(box->GetOwnersCount(), 5);
    std::set<TElement*> found;
    // The one-metre window lies inside every box, since they run from about -700123 to -699823 in
    // x and from about -1100457 to -1100157 in y. The set folds the repeats from several leaves,
    // so its size must equal the number of boxes.
    for (TElement* e : walk(tree, -700000, -1100300, -699999, -1100299)) found.insert(e);
    EXPECT_EQ(found.size(), boxes.size());
    delete tree;
    delete layer;
    EXPECT_EQ(TCountedRect::alive, 0);
  }
}

// The split goes ahead as soon as it separates the entries of the leaf: at the first entry
// that would go to other quarters than the rest, even after refusals.
TEST_F(QuadTree, SplitHappensAsSoonAsItSeparatesTheEntries) {
  TRectEntityQTree* tree = treeOver(0, 0, 16);
  // The boxes run from 6 to 10 across the centre at 8, so a split would turn 100 entries into 400
  // without telling any two apart. The leaf therefore passes its limit of 64 and stays whole.
  for (int i = 0; i < 100; ++i) tree->Add(rectEntity<TCountedRect>(6, 6, 10, 10)); // all four
  EXPECT_TRUE(tree->GetIsLeaf());
  EXPECT_EQ(tree->Count(), 100);
  auto* corner = rectEntity<TCountedRect>(1, 1, 2, 2); // only the lower-left quarter
  // The corner box goes to quarter 0 alone, so the 101 entries no longer share one set of quarters
  // and the split pays off. Quarter 0 receives all 101 and the others the 100 straddling boxes.
  tree->Add(corner);
  ASSERT_FALSE(tree->GetIsLeaf());
  EXPECT_EQ(child(tree, 0)->Count(), 101);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(child(tree, k)->Count(), 100) << k;
  EXPECT_EQ(corner->GetOwnersCount(), 1);

  // Entries that all fall into one quarter are handed down to it: nothing is copied.
  TRectEntityQTree* narrowing = treeOver(0, 0, 16);
  // These boxes also share the same quarter, but it is a single one, so the split costs no copies
  // and is allowed: 65 entries before, 65 after, now in a smaller cell.
  for (int i = 0; i < 65; ++i) narrowing->Add(rectEntity<TCountedRect>(9, 9, 10, 10));
  ASSERT_FALSE(narrowing->GetIsLeaf());
  EXPECT_EQ(narrowing->GetElements_Count(), 65);
  EXPECT_EQ(child(narrowing, 3)->Count(), 65);

  // Entries that only touch the quarters' common border stay together.
  TRectEntityQTree* border = treeOver(0, 0, 16);
  // Each entry is a vertical segment at x = 8, the border of quarters 0 and 1. Touching counts as
  // meeting, so both quarters would take all 65 of them. The box at 12 to 13 then meets quarter 1
  // alone and tips the decision.
  for (int i = 0; i < 65; ++i) border->Add(rectEntity<TCountedRect>(8, 1, 8, 2));
  EXPECT_TRUE(border->GetIsLeaf());
  border->Add(rectEntity<TCountedRect>(12, 1, 13, 2));
  EXPECT_FALSE(border->GetIsLeaf());
  EXPECT_EQ(child(border, 1)->Count(), 66);
  EXPECT_EQ(child(border, 0)->Count(), 65);
  for (TQTree* t :
       {static_cast<TQTree*>(tree), static_cast<TQTree*>(narrowing), static_cast<TQTree*>(border)})
    delete t;
  EXPECT_EQ(TCountedRect::alive, 0);
}

// Entries taken out of a leaf that refused to split leave it ready to split by the others.
TEST_F(QuadTree, RefusedLeafWeighsItsEntriesAnewAfterLosingSome) {
  auto* layer = new TEntity;
  TRectEntityQTree* tree = treeOver(0, 0, 16, 2);
  std::vector<TRectEntity*> whole;
  for (int i = 0; i < 3; ++i) {
    // Three straddling boxes pass the limit of 2 but would all go to the same four quarters, so
    // the leaf refuses to split. The layer is a second owner, which lets the test take the boxes
    // away from either side.
    whole.push_back(rectEntity<TCountedRect>(6, 6, 10, 10));
    layer->AddElement(whole.back());
    tree->Add(whole.back());
  }
  ASSERT_TRUE(tree->GetIsLeaf());
  for (TRectEntity* e : whole) layer->FreeElement(e); // the leaf still holds them
  ASSERT_EQ(tree->Count(), 3);
  // Removing an entry lets go of it without destroying it. The layer has already given these two
  // up, so they now have no owner and the test deletes them itself.
  tree->RemoveElement(whole[0]);
  tree->RemoveElement(whole[1]);
  delete whole[0];
  delete whole[1];
  // One straddling box is left, and the two small ones bring the count back to three, over the
  // limit. They reach quarter 0 alone, so the leaf must decide by what it holds now, not by the
  // refusal it made with the removed boxes.
  tree->Add(rectEntity<TCountedRect>(1, 1, 2, 2));
  tree->Add(rectEntity<TCountedRect>(1, 1, 2, 2));
  EXPECT_FALSE(tree->GetIsLeaf()); // three entries, two of them in one quarter only
  delete tree;

  // Emptied, the leaf weighs the entries it is given afterwards.
  tree = treeOver(0, 0, 16, 2);
  for (int i = 0; i < 3; ++i) tree->Add(rectEntity<TCountedRect>(6, 6, 10, 10));
  ASSERT_TRUE(tree->GetIsLeaf());
  // Emptying frees the three boxes, as the tree alone held them, and the leaf starts again from
  // nothing. The next three entries repeat the mixture above: one across the centre and two in a
  // corner, which a split can separate.
  tree->Empty();
  tree->Add(rectEntity<TCountedRect>(6, 6, 10, 10));
  tree->Add(rectEntity<TCountedRect>(1, 1, 2, 2));
  tree->Add(rectEntity<TCountedRect>(1, 1, 2, 2));
  EXPECT_FALSE(tree->GetIsLeaf());
  delete tree;
  delete layer;
  EXPECT_EQ(TCountedRect::alive, 0);
}

TEST_F(QuadTree, AGeometryIsStoredOnlyInTheLeavesItsOwnTestMeets) {
  // An L along the left and the lower edge: its box covers the whole square,
  // the line itself never enters the upper-right quarter.
  TRectEntityQTree* tree = treeOver(0, 0, 16, 1);
  auto* corner = makePoly({{1, 15}, {1, 1}, {15, 1}});
  tree->Add(corner);
  // With a limit of 1 the second entry forces the split, and it is this redistribution that tests
  // the line against each quarter. IndexOf gives a negative number for an element the quarter does
  // not hold, which is what quarter 3 must answer.
  tree->Add(rectEntity(2, 2, 3, 3)); // makes the root split
  ASSERT_FALSE(tree->GetIsLeaf());
  for (int k = 0; k < 3; ++k) EXPECT_GE(child(tree, k)->IndexOf(corner), 0) << k;
  EXPECT_LT(child(tree, 3)->IndexOf(corner), 0);
  EXPECT_EQ(corner->GetOwnersCount(), 3);
  delete tree;
}

TEST_F(QuadTree, ElementAcrossACellBorderLivesInBothLeavesAndIsWalkedTwice) {
  TRectEntityQTree* tree = treeOver(0, 0, 16, 1);
  auto* crossing = rectEntity<TCountedRect>(7, 1, 9, 2); // over the border of quarters 0 and 1
  auto* plain = rectEntity<TCountedRect>(1, 1, 2, 2);
  tree->Add(crossing);
  tree->Add(plain);
  ASSERT_FALSE(tree->GetIsLeaf());
  EXPECT_GE(child(tree, 0)->IndexOf(crossing), 0);
  EXPECT_GE(child(tree, 1)->IndexOf(crossing), 0);
  EXPECT_EQ(crossing->GetOwnersCount(), 2);
  // Three entries for two elements: the crossing box counts once in each of its two leaves and the
  // plain one once.
  EXPECT_EQ(tree->GetElements_Count(), 3);

  std::vector<TElement*> both = walk(tree, 0, 0, 16, 3);
  EXPECT_EQ(std::count(both.begin(), both.end(), crossing), 2);
  // Starting at x = 8.5 the window misses quarter 0, so the crossing box is met in quarter 1 alone
  // and comes back once. With a tolerance of 1, a window from 10 reaches down to 9 and just
  // touches its right edge; from 10.5 it reaches only 9.5 and finds nothing.
  std::vector<TElement*> rightOnly = walk(tree, 8.5, 0, 16, 3);
  EXPECT_EQ(rightOnly, std::vector<TElement*>{crossing});
  std::vector<TElement*> byTolerance = walk(tree, 10, 0, 16, 3, 1);
  EXPECT_EQ(byTolerance, std::vector<TElement*>{crossing});
  EXPECT_TRUE(walk(tree, 10.5, 0, 16, 3, 1).empty());
  delete tree;
  EXPECT_EQ(TCountedRect::alive, 0);
}

TEST_F(QuadTree, SharedElementIsFreedOnlyWhenItsLastOwnerLetsGo) {
  // The same pair of owners is released in different orders, because an element must survive the
  // first release and die with the last whichever owner goes first.
  enum Order { TreeFirst, LayerFirst, EmptiedTree };
  for (Order order : {TreeFirst, LayerFirst, EmptiedTree}) {
    SCOPED_TRACE(order);
    auto* layer = new TGeometryElementCollection;
    TRectEntityQTree* tree = treeOver(0, 0, 16, 1);
    auto* crossing = rectEntity<TCountedRect>(7, 7, 9, 9); // in all four quarters
    auto* other = rectEntity<TCountedRect>(1, 1, 2, 2);
    for (TRectEntity* e : {crossing, other}) {
      layer->AddElement(e);
      tree->Add(e);
    }
    // Four leaves meet at the centre (8, 8) and each holds the box, and the layer makes the fifth
    // owner. The leaves count separately, not as one tree.
    ASSERT_EQ(crossing->GetOwnersCount(), 5);
    switch (order) {
    case TreeFirst:
      delete tree;
      EXPECT_EQ(TCountedRect::alive, 2);
      EXPECT_EQ(crossing->GetOwnersCount(), 1);
      delete layer;
      break;
    case LayerFirst:
      delete layer;
      EXPECT_EQ(TCountedRect::alive, 2);
      EXPECT_EQ(crossing->GetOwnersCount(), 4);
      // With the layer gone the leaves keep both boxes alive and usable: the walk meets the
      // crossing box four times and the other one once.
      EXPECT_EQ(walk(tree, 0, 0, 16, 16).size(), 5u);
      delete tree;
      break;
    case EmptiedTree:
      delete layer;
      // The layer has already let go, so emptying the tree releases the last owners. It drops the
      // entries yet keeps the four quarters, so the tree can be filled again without repeating the
      // split.
      tree->Empty();
      EXPECT_EQ(tree->GetLeavesCount(), 4); // the cells stay
      EXPECT_EQ(tree->GetElements_Count(), 0);
      delete tree;
      break;
    }
    EXPECT_EQ(TCountedRect::alive, 0);
  }
}

// A tree of many leaves, its elements in several leaves each, some held by a
// layer as well: letting go of the tree frees those only it held (wherever
// they come among the entries) and leaves the others with the layer alone.
TEST_F(QuadTree, ReleasingATreeOfManyLeavesFreesExactlyWhatOnlyItHeld) {
  struct Case {
    const char* name;
    int layerEvery; // every n-th element is held by the layer too; 0 for none
  };
  for (const Case& c : {Case{"all in the layer", 1}, Case{"none in the layer", 0},
                        Case{"every third in the layer", 3}, Case{"every 40th", 40}}) {
    SCOPED_TRACE(c.name);
    auto* layer = new TGeometryElementCollection;
    TRectEntityQTree* tree = treeOver(0, 0, 64, 3);
    std::vector<TRectEntity*> held;
    int made = 0;
    // Twenty steps each way make 400 boxes, each 4 wide but only 3 apart, so neighbours overlap
    // and many lie across cell borders. The largest coordinate is 61, inside the square of 64, so
    // Add can place them all without growing the tree.
    for (int y = 0; y < 60; y += 3)
      for (int x = 0; x < 60; x += 3, ++made) {
        auto* e = rectEntity<TCountedRect>(x, y, x + 4, y + 4); // across leaf borders
        tree->Add(e);
        // The first element has number 0 and so goes to the layer whenever a step is set: 400 are
        // held for a step of 1, 134 for 3 and 10 for 40. This scatters the shared elements among
        // those the tree must free by itself.
        if (c.layerEvery > 0 && made % c.layerEvery == 0) {
          layer->AddElement(e);
          held.push_back(e);
        }
      }
    ASSERT_GT(tree->GetLeavesCount(), 40);
    ASSERT_GT(tree->GetElements_Count(), 2 * made);
    delete tree;
    // A higher count means an element that only the tree held was missed; a lower one means an
    // element of the layer was freed under it. The owner check after it finds a leaf that was not
    // struck off a survivor's owners.
    EXPECT_EQ(TCountedRect::alive, static_cast<int>(held.size()));
    for (TRectEntity* e : held) EXPECT_EQ(e->GetOwnersCount(), 1);
    delete layer;
    EXPECT_EQ(TCountedRect::alive, 0);
  }
}

TEST_F(QuadTree, PointIsInsideOnlyAboveTheLowerEdges) {
  TRectEntityQTree* tree = treeOver(0, 0, 16);
  // A cell takes points above its lower bounds and up to and including its upper ones. So a point
  // at x = 8 in a root of width 16 belongs to the left half alone, and no point falls into two
  // sibling cells.
  struct Case {
    double x, y;
    bool in;
  } cases[] = {{0, 0, false},      {0, 5, false}, {5, 0, false}, {16, 16, true},
               {16, 5, true},      {5, 16, true}, {8, 8, true},  {0.001, 0.001, true},
               {16.001, 5, false}, {5, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(tree->XYIsIn(c.x, c.y), c.in) << c.x << ", " << c.y;
  // Rectangles are compared with both edges included, unlike points. That is why (0, 0) is outside
  // the tree as a point while a rectangle ending at (0, 0) still meets it.
  EXPECT_TRUE(tree->IsOverRectangle(16, 16, 20, 20)); // touching counts
  EXPECT_FALSE(tree->IsOverRectangle(16.5, 0, 20, 20));
  EXPECT_TRUE(tree->HasLeafOverRectangle(-4, -4, 0, 0));
  EXPECT_FALSE(tree->HasLeafOverRectangle(-4, -4, -0.5, 0));
  delete tree;
}

TEST_F(QuadTree, FirstExtendGivesAnIntegerPowerOfTwoSquareAroundTheElement) {
  struct Case {
    // The cases cover large negative coordinates, an extent without height, one around the origin
    // and a single point. The last two matter because the square must reach below zero when needed
    // and must have a positive width even for an extent of no size.
    double x1, y1, x2, y2;
  } cases[] = {
      {-745123.37, -1043211.81, -745100.12, -1043190.5}, // S-JTSK
      {-745123.37, -1043211.81, -743001.9, -1043211.81}, // a horizontal line
      {-0.5, -0.5, 0.5, 0.5},
      {3, 3, 3, 3},
      {10.25, 20.75, 90.5, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2);
    auto* tree = new TRectEntityQTree;
    EXPECT_EQ(tree->GetQWidth(), 0);
    auto* e = rectEntity(c.x1, c.y1, c.x2, c.y2);
    tree->Extend(e);
    const double x = tree->GetQXMin(), y = tree->GetQYMin();
    const int32_t w = tree->GetQWidth();
    EXPECT_EQ(x, std::floor(x));
    EXPECT_EQ(y, std::floor(y));
    ASSERT_GT(w, 0);
    // Clearing the lowest set bit leaves zero only for a power of two: 32 & 31 is 0, while 24 & 23
    // is 16. Such a width can be halved down to 1 without a remainder, which keeps the cell
    // corners on whole numbers.
    EXPECT_EQ(w & (w - 1), 0) << w;
    EXPECT_LE(x, c.x1);
    EXPECT_LE(y, c.y1);
    EXPECT_GE(x + w, c.x2);
    EXPECT_GE(y + w, c.y2);
    EXPECT_EQ(tree->GetMinX(), x);
    EXPECT_EQ(tree->GetMaxY(), y + w);
    EXPECT_EQ(tree->IndexOf(e), 0);
    delete tree;
  }
}

TEST_F(QuadTree, ExtendLeftAndBelowHangsTheOldSubtreeAtTheOldSquare) {
  auto* tree = new TRectEntityQTree;
  tree->SetMaxLeafCount(4);
  std::vector<TRectEntity*> first;
  for (int i = 0; i < 40; ++i) {
    // The two remainders scatter 40 boxes without a random generator, so the tree has the same
    // shape on each run. With a limit of 4 it is well split before the growth under test.
    double x = (i * 37) % 97, y = (i * 53) % 89;
    first.push_back(rectEntity(x, y, x + 3, y + 2));
    tree->Extend(first.back());
  }
  ASSERT_FALSE(tree->GetIsLeaf());
  const double oldX = tree->GetQXMin(), oldY = tree->GetQYMin();
  const int32_t oldWidth = tree->GetQWidth();
  // The pointers are saved, not just the number of children, so that the check below can tell the
  // old subtree being rehung from an equal one being rebuilt.
  std::vector<TElement*> oldChildren(tree->Elements().begin(), tree->Elements().end());
  std::vector<std::vector<TElement*>> before;
  for (TRectEntity* e : first)
    before.push_back(walk(tree, e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()));

  auto* far = rectEntity(-530.5, -310.25, -520, -300);
  tree->Extend(far);
  EXPECT_LE(tree->GetQXMin(), -530.5);
  EXPECT_LE(tree->GetQYMin(), -310.25);
  EXPECT_GE(tree->GetQXMin() + tree->GetQWidth(), oldX + oldWidth);
  // The old square can become one cell of the new grid only if the new width is a whole multiple
  // of the old one and the corners line up.
  EXPECT_EQ(tree->GetQWidth() % oldWidth, 0);
  EXPECT_EQ(tree->GetLevel(), 0);

  // Down the new grid to the cell that is the old square: it holds the old children.
  TQTree* node = tree;
  // Each step halves the width and takes the quarter that contains the whole old square. If the
  // old square lay across a border of the new grid, no quarter would qualify and the check for
  // null would fail.
  while (node->GetQWidth() > oldWidth) {
    TQTree* next = nullptr;
    for (int k = 0; k < 4 && !next; ++k) {
      TQTree* q = child(node, k);
      ASSERT_NE(q, nullptr);
      if (q->GetQXMin() <= oldX && oldX + oldWidth <= q->GetQXMin() + q->GetQWidth() &&
          q->GetQYMin() <= oldY && oldY + oldWidth <= q->GetQYMin() + q->GetQWidth())
        next = q;
    }
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetLevel(), node->GetLevel() + 1);
    node = next;
  }
  EXPECT_EQ(node->GetQXMin(), oldX);
  EXPECT_EQ(node->GetQYMin(), oldY);
  EXPECT_EQ(node->GetQWidth(), oldWidth);
  EXPECT_EQ(std::vector<TElement*>(node->Elements().begin(), node->Elements().end()), oldChildren);
  // The level stored in the moved children is not brought up to date: it is still 1, although they
  // now hang deeper. Code that needs the true depth after a growth cannot read it from there.
  EXPECT_EQ(As<TQTree>(oldChildren[0])->GetLevel(), 1); // kept as it was

  for (size_t i = 0; i < first.size(); ++i) {
    TRectEntity* e = first[i];
    // Comparing the lists, not sets, shows that the growth changed neither the order of a walk nor
    // the number of times it meets an element.
    EXPECT_EQ(walk(tree, e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()), before[i]) << i;
  }
  EXPECT_EQ(walk(tree, -530, -305, -529, -304), std::vector<TElement*>{far});
  delete tree;
}

TEST_F(QuadTree, ExtendOfALeafRootKeepsItsElementsUnderTheNewSquare) {
  TRectEntityQTree* tree = treeOver(0, 0, 8);
  auto* inside = rectEntity(1, 1, 2, 2);
  tree->Add(inside);
  // One entry is far below the limit, so the root grows as a leaf: no quarters are made and the
  // earlier element keeps its place at index 0.
  tree->Extend(rectEntity(20, 30, 21, 31));
  EXPECT_TRUE(tree->GetIsLeaf());
  EXPECT_EQ(tree->Count(), 2);
  EXPECT_EQ(tree->At(0), inside);
  EXPECT_GE(tree->GetQXMin() + tree->GetQWidth(), 21);
  EXPECT_GE(tree->GetQYMin() + tree->GetQWidth(), 31);

  // A leaf that is not the root of its tree does not grow.
  TRectEntityQTree* inner = treeOver(0, 0, 8);
  // Setting the level by hand stands for a node deep in a tree. ExtendQuad grows only at level 0,
  // since a wider inner cell would overlap its siblings.
  inner->SetLevel(2);
  inner->ExtendQuad(20, 30, 21, 31);
  EXPECT_EQ(inner->GetQWidth(), 8);
  delete inner;
  delete tree;
}

TEST_F(QuadTree, AddAndDivisionNeverGrowTheTree) {
  TRectEntityQTree* tree = treeOver(0, 0, 16);
  auto* layer = new TNameEntity; // holds the entities
  auto* outside = rectEntity(20, 20, 21, 21);
  layer->AddElement(outside);
  // Add drops an element outside the square without an error and without taking ownership. The
  // layer is there to free it; callers that need the tree to grow use Extend or SetNextRectEntity.
  tree->Add(outside);
  EXPECT_EQ(tree->Count(), 0);
  // Pieces announced by message 64: only the one inside the square is taken.
  auto* farPiece = rectEntity(30, 1, 31, 2);
  auto* piece = rectEntity(3, 1, 4, 2);
  for (TRectEntity* e : {farPiece, piece}) {
    layer->AddElement(e);
    // The message is handed straight to the tree rather than posted, so it does not pass through
    // the queue and the test deletes it. The piece at x = 30 lies outside the width of 16 and must
    // leave the square as it is.
    TNelpaMessage* message = TNelpaMessage::CreateAll(tm_DivideGeometry, nullptr, tree, e, false);
    bool handled = true;
    tree->HandleMessage(message, handled);
    delete message;
  }
  EXPECT_EQ(tree->Count(), 1);
  EXPECT_EQ(tree->At(0), piece);
  EXPECT_EQ(tree->GetQXMin(), 0);
  EXPECT_EQ(tree->GetQWidth(), 16);
  delete tree;
  delete layer;
}

TEST_F(QuadTree, ExtentsOffTheGridRaiseAndChangeNothing) {
  auto* tree = new TRectEntityQTree;
  auto* empty = new TRectEntity; // an empty rectangle: 1e30 .. -1e30
  // The other way to fail: this extent is well formed, but 1e20 is far beyond what the 32-bit
  // width can hold.
  auto* huge = rectEntity(0, 0, 1e20, 1);
  for (TRectEntity* e : {empty, huge}) {
    try {
      tree->Extend(e);
      ADD_FAILURE() << "no exception";
    } catch (const ENelpa& error) {
      EXPECT_STREQ(error.what(), "Chyba při rozšiřování QTree");
    }
    EXPECT_EQ(tree->GetQWidth(), 0);
    EXPECT_EQ(tree->Count(), 0);
  }
  tree->Extend(rectEntity(0, 0, 1, 1));
  const int32_t width = tree->GetQWidth();
  // The same refusal on a tree that already has a square and an entry: both must be as before, so
  // a caller can catch the error and go on using the tree.
  EXPECT_THROW(tree->Extend(huge), ENelpa);
  EXPECT_EQ(tree->GetQWidth(), width);
  EXPECT_EQ(tree->Count(), 1);
  // The refused elements were not taken over, so they are still the test's to delete; had the tree
  // kept one, this would destroy it twice.
  delete empty;
  delete huge;
  delete tree;
}

TEST_F(QuadTree, GrowthThatCannotPlaceTheOldSquareRaisesAndKeepsTheSubtree) {
  // An inner root that was never sized: the new grid starts right of it.
  auto* tree = new TRectEntityQTree;
  std::vector<TElement*> quarters;
  // Four quarters make the root an inner node, while its width stays 0. Growth must then find a
  // cell for the old square in the new grid, which a leaf root does not need.
  for (int k = 0; k < 4; ++k) {
    quarters.push_back(new TRectEntityQTree);
    tree->AddElement(quarters.back());
  }
  try {
    tree->ExtendQuad(5, 5, 9, 9);
    ADD_FAILURE() << "no exception";
  } catch (const ENelpa& error) {
    EXPECT_STREQ(error.what(), "Chyba při rozšiřování QTree");
  }
  // After the failure the quarters are still attached, in their old order, so deleting the tree
  // frees them.
  EXPECT_EQ(std::vector<TElement*>(tree->Elements().begin(), tree->Elements().end()), quarters);
  EXPECT_EQ(tree->GetQWidth(), 0);
  delete tree;
}

TEST_F(QuadTree, PlainTreeHasNoElementExtentToInsertBy) {
  TQTree tree;
  tree.SetQWidth(16);
  TRectEntity e;
  e.SetByDoubleRect({1, 1, 2, 2});
  // The base class cannot say where an element lies, so insertion fails before anything is stored.
  // The count of 0 matters here: the entity is a local variable, and a tree that had kept it would
  // hold an object it must not free.
  EXPECT_THROW(tree.Add(&e), ENelpa);
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_TRUE(tree.ElementIsOverRectangle(&e, 2, 2, 3, 3));
  EXPECT_FALSE(tree.ElementIsOverRectangle(&tree, 20, 20, 30, 30));
  tree.SetMaxLeafCount(3);
  EXPECT_EQ(tree.GetMaxLeafCount(), 3);
}

TEST_F(QuadTree, WalksAndLookupsAgreeWithAScanOfEveryElement) {
  std::mt19937 random(20240301);
  std::uniform_real_distribution<double> coordinate(-2000, 2000), size(0, 60), tolerance(0, 5);
  auto* layer = new TGeometryElementCollection;
  auto* tree = new TRectEntityQTree;
  tree->SetMaxLeafCount(8);
  std::vector<TRectEntity*> all;
  for (int i = 0; i < 3000; ++i) {
    double x = coordinate(random), y = coordinate(random) * 0.5 - 700000;
    // Every seventh box has no height, so segments are indexed along with boxes. The coordinates
    // put the elements in a band 4000 wide and about 2000 high, away from the origin.
    TRectEntity* e = rectEntity(x, y, x + size(random), y + (i % 7 == 0 ? 0 : size(random)));
    all.push_back(e);
    layer->AddElement(e);
    tree->SetNextRectEntity(e);
  }
  ASSERT_GT(tree->GetLeavesCount(), 100);
  EXPECT_GE(tree->GetElements_Count(), 3000);

  TFindRectEntityInQTreeByXY finder;
  finder.SetInput(tree);
  for (int q = 0; q < 3000; ++q) {
    // The factor 1.1 lets some queries fall outside the band, where nothing should be found. The
    // remainders of q then vary the shape: q = 6 gives a point, q = 3 a vertical segment, q = 4 a
    // horizontal one and q = 5 a box.
    const double x = coordinate(random) * 1.1, y = coordinate(random) * 0.55 - 700000;
    const double x2 = x + size(random) * (q % 3), y2 = y + size(random) * (q % 2);
    const double tol = q % 4 == 0 ? 0 : tolerance(random);
    std::set<TElement*> expected;
    for (TRectEntity* e : all)
      if (e->IsOverRegion(x - tol, y - tol, x2 + tol, y2 + tol)) expected.insert(e);
    std::vector<TElement*> walked = walk(tree, x, y, x2, y2, tol);
    EXPECT_EQ(std::set<TElement*>(walked.begin(), walked.end()), expected) << q;
    // This test takes no tolerance of its own, so the window is widened here by hand to match what
    // the walk does with `tol`.
    EXPECT_EQ(tree->HasElementOverRectangle(x - tol, y - tol, x2 + tol, y2 + tol),
              !expected.empty())
        << q;

    finder.SetX(x);
    finder.SetY(y);
    finder.DoIt();
    auto* hit = As<TRectEntity>(finder.GetOutput());
    const bool anyHit =
        std::any_of(all.begin(), all.end(), [&](TRectEntity* e) { return e->PointIsInside(x, y); });
    // Several elements may contain the point and the scan does not say which one the leaf lists
    // first. So only the presence of a hit is compared, and then the hit itself is checked against
    // the point.
    EXPECT_EQ(hit != nullptr, anyHit) << q;
    if (hit) {
      EXPECT_TRUE(hit->PointIsInside(x, y)) << q;
    }
  }
  delete tree;
  delete layer;
}

TEST_F(QuadTree, AWalkerUsedAgainFindsWhatAFreshWalkerFinds) {
  // Searches along rows, as a pass over a layer makes them, then far jumps;
  // halfway the tree splits further under the walker.
  auto* layer = new TEntity;
  TRectEntityQTree* tree = treeOver(0, 0, 4096, 4);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0, 4000), size(0, 30);
  auto addSome = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const double x = at(random), y = at(random);
      TRectEntity* e = rectEntity(x, y, x + size(random), y + size(random));
      layer->AddElement(e);
      tree->Add(e);
    }
  };
  addSome(1500);
  TQTreeWalker reused;
  auto walkWith = [&](TQTreeWalker& walker, double x, double y, double side) {
    std::vector<TElement*> found;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, x, y, x + side, y + side, 1); e;
         e = walker.GetNextElement())
      found.push_back(e);
    return found;
  };
  for (int q = 0; q < 2000; ++q) {
    // The new elements split leaves the reused walker has already visited. If it kept a path or a
    // leaf from the last search, that must not hide the new quarters from it.
    if (q == 1000) addSome(1500);
    const bool row = q % 50 != 0;
    // Within a row the start moves 80 to the right each time, and the rows are 97 apart: q = 125
    // starts at (2000, 194). Each fiftieth search jumps to a random place instead, far from where
    // the last one ended.
    const double x = row ? (q % 50) * 80.0 : at(random), y = row ? (q / 50) * 97.0 : at(random);
    const double side = q % 3 == 0 ? 0 : size(random) * 3;
    TQTreeWalker fresh;
    // The lists must agree in order and repeats too, so a reused walker cannot be told from a new
    // one by its caller.
    ASSERT_EQ(walkWith(reused, x, y, side), walkWith(fresh, x, y, side)) << q;
  }
  delete tree;
  delete layer;
}

TEST_F(QuadTree, WalkTestsEveryElementByTheExtentItHasWhenReached) {
  auto* layer = new TEntity;
  TRectEntityQTree* tree = treeOver(0, 0, 256);
  std::vector<TRectEntity*> all;
  for (int i = 0; i < 40; ++i) { // one leaf, longer than a walk reads ahead
    TRectEntity* e = rectEntity(i * 6, 10, i * 6 + 2, 12);
    all.push_back(e);
    layer->AddElement(e);
    tree->Add(e);
  }
  ASSERT_TRUE(tree->GetIsLeaf());
  ASSERT_EQ(tree->Count(), 40);

  all[3]->Move(0, 100);                               // away from the search
  // The extent can change by three routes here: moving the entity, replacing its rectangle, and
  // moving a corner object the rectangle was given. After the last, box 39 spans 0 to 236 in x and
  // 40 to 41 in y, inside the search.
  all[20]->SetRect(new TRectangle({60, 50, 70, 52})); // into it, by a new rectangle
  auto* corner = new T2DCoordinate(0, 0);
  all[39]->GetRect()->SetMin(corner);
  corner->SetY(40); // a corner given to the rectangle, moved afterwards
  all[39]->GetRect()->SetMaxY(41);
  std::vector<TElement*> found = walk(tree, 0, 11, 100, 60);
  std::vector<TElement*> expected;
  // Box i starts at 6 * i, so box 16 starts at 96 and is met, while box 17 starts at 102, past the
  // window's end at 100. Boxes 20 and 39 follow because a leaf is walked in the order of its
  // entries, not by position.
  for (int i = 0; i <= 16; ++i)
    if (i != 3) expected.push_back(all[i]);
  expected.push_back(all[20]);
  expected.push_back(all[39]);
  EXPECT_EQ(found, expected);
  delete tree;
  delete layer;
}

TEST_F(QuadTree, DividedFeatureHasItsNewPieceIndexed) {
  auto* layer = new TPolyLineCollection;
  world->GetObjectModel()->AddElement(layer);
  auto* tree = new TRectEntityQTree;
  tree->SetMaxLeafCount(1);
  world->GetObjectModel()->AddElement(tree);
  auto* feature = new TGeometryElement;
  auto* line = makePoly({{1, 1}, {30, 1}, {30, 30}});
  feature->SetGeometry(line);
  layer->AddElement(feature);
  tree->Extend(feature);
  // The small box lies away from the line, so the split separates the two entries and goes ahead.
  // The line then sits in several leaves, each of which is an owner that can hear of the division.
  tree->Extend(rectEntity(2, 25, 3, 26)); // the tree's own: the root splits
  ASSERT_FALSE(tree->GetIsLeaf());
  const int leavesOfFeature = feature->GetOwnersCount() - 1;
  ASSERT_GE(leavesOfFeature, 2);

  // Cut the line at (30, 1): the second piece runs up the right side.
  auto* piece = makePoly({{30, 1}, {30, 30}});
  line->FreeElementIndex(2);
  // The extent is brought in line with the remaining vertices before the division is announced, so
  // that whoever handles the message sees the shortened line from (1, 1) to (30, 1).
  line->RecalculateRect();
  // Posting only queues the message; the layer and the leaves react once ProcessMessages runs. By
  // then the new piece must be wrapped in a feature of its own, added to the layer and stored in
  // the leaves it meets.
  line->PostMsgToOwners(tm_DivideGeometry, piece, false);
  ProcessMessages();

  ASSERT_EQ(layer->Count(), 2);
  auto* copy = As<TGeometryElement>(layer->At(1));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetGeometry(), piece);
  EXPECT_GE(copy->GetOwnersCount(), 2); // the layer and every leaf it meets
  // The window is around x = 30 and between 20 and 21 in y, on the part that was cut off. The copy
  // must be found there, and the old feature, now flat at y = 1, must not.
  std::vector<TElement*> found = walk(tree, 29, 20, 31, 21);
  EXPECT_NE(std::find(found.begin(), found.end(), copy), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), feature), found.end());
  // Every leaf that holds the copy meets it.
  for (int i = 0; i < copy->GetOwnersCount(); ++i)
    if (auto* leaf = As<TQTree>(copy->GetOwnerEntity(i))) {
      // The square of the leaf is tested with the feature's own region test, not its box, which is
      // the rule for storing geometries in leaves.
      EXPECT_TRUE(copy->IsOverRegionEx(leaf->GetQXMin(), leaf->GetQYMin(),
                                       leaf->GetQXMin() + leaf->GetQWidth(),
                                       leaf->GetQYMin() + leaf->GetQWidth()));
    }
}

TEST_F(QuadTree, StoredTreeComesBackWithItsCellsAndSharedElements) {
  auto* root = new TNameEntity;
  auto* layer = new TNameEntity;
  layer->SetName("Layer");
  root->AddElement(layer);
  auto* tree = new TRectEntityQTree;
  tree->SetName("Index");
  tree->SetMaxLeafCount(2);
  root->AddElement(tree);
  for (int i = 0; i < 9; ++i) {
    TRectEntity* e = rectEntity(-745000.5 + i * 30, -1043000.25 + (i % 3) * 40, -744990 + i * 30,
                                -1042990 + (i % 3) * 40);
    // Loading creates new objects, so pointers cannot be compared across the two trees. The names
    // are what links a loaded element to its original.
    e->SetName("E" + std::to_string(i));
    layer->AddElement(e);
    tree->Extend(e);
  }
  ASSERT_FALSE(tree->GetIsLeaf());

  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(root, sink);
  TElementStoreReader reader;
  auto* loaded = As<TEntity>(reader.Load(sink.Bytes, "index.nel"));
  ASSERT_NE(loaded, nullptr);
  auto* copy = As<TRectEntityQTree>(loaded->FindElementName("Index"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetQXMin(), tree->GetQXMin());
  EXPECT_EQ(copy->GetQYMin(), tree->GetQYMin());
  EXPECT_EQ(copy->GetQWidth(), tree->GetQWidth());
  EXPECT_EQ(copy->GetMaxX(), tree->GetMaxX());
  EXPECT_EQ(copy->GetMaxLeafCountSetting(), 2);
  EXPECT_EQ(copy->GetLeavesCount(), tree->GetLeavesCount());
  EXPECT_EQ(copy->GetElements_Count(), tree->GetElements_Count());
  auto names = [](const std::vector<TElement*>& elements) {
    std::vector<std::string> n;
    for (TElement* e : elements) n.push_back(e->GetName());
    return n;
  };
  const double x = tree->GetQXMin(), y = tree->GetQYMin(), w = tree->GetQWidth();
  // Over the whole square every stored entry comes back, once per leaf that holds it.
  EXPECT_EQ(walk(copy, x, y, x + w, y + w).size(), static_cast<size_t>(tree->GetElements_Count()));
  // Four strips, each an eighth of the width and of full height, are walked in both trees. Equal
  // name lists mean that the cells, the order within them and the repeats all survived the round
  // trip.
  for (double fx : {0.0, 0.25, 0.5, 0.75})
    EXPECT_EQ(names(walk(copy, x + fx * w, y, x + fx * w + w / 8, y + w)),
              names(walk(tree, x + fx * w, y, x + fx * w + w / 8, y + w)))
        << fx;
  // The elements are shared between the loaded layer and the loaded leaves.
  auto* loadedLayer = As<TEntity>(loaded->FindElementName("Layer"));
  ASSERT_NE(loadedLayer, nullptr);
  // If the loader made a separate object for each reference, a loaded element would have a single
  // owner. Equal owner counts show that the layer and the leaves share one object again.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(loadedLayer->At(i)->GetOwnersCount(), layer->At(i)->GetOwnersCount()) << i;
  delete loaded;
  delete root;
}

// --- tools ---------------------------------------------------------------------------------------

TEST_F(QuadTree, AddEntityToolMakesATreeOfTheValidRectangleEntities) {
  // With progress the entities go in one by one; without, all at once.
  for (const bool noProgress : {false, true}) {
    SCOPED_TRACE(noProgress ? "without progress" : "with progress");
    addEntityTool(noProgress);
  }
}

void QuadTree::addEntityTool(bool noProgress) {
  auto* layer = new TNameEntity;
  world->GetObjectModel()->AddElement(layer);
  auto* a = rectEntity(-10.5, 3, -4, 7);
  auto* b = rectEntity(100, 200, 101, 260);
  layer->AddElement(a);
  layer->AddElement(new TRectEntity); // empty: skipped
  layer->AddElement(new TNameElement);
  layer->AddElement(b);

  TAddEntityToQTree tool;
  tool.SetNoProgress(noProgress);
  EXPECT_EQ(tool.NumberToPropertyName(0), "Output");
  tool.SetInput(layer);
  tool.DoIt();
  auto* tree = As<TRectEntityQTree>(tool.GetOutput());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetName(), "REQT");
  // The tool hands out a tree that nothing owns, so whoever takes the output must delete it or add
  // it to an owner. The entities stay with their layer and outlive the tree.
  EXPECT_TRUE(tree->NoOwners());
  EXPECT_EQ(tree->GetElements_Count(), 2);
  EXPECT_EQ(walk(tree, -8, 4, -7, 5), std::vector<TElement*>{a});
  EXPECT_EQ(walk(tree, 100.5, 250, 100.5, 250), std::vector<TElement*>{b});

  // A given tree is filled again; an Output of another class is left alone.
  tool.DoIt();
  // The second run reuses the tree in Output without emptying it, so both entities go in again and
  // the count rises from 2 to 4. A caller who wants a fresh index must clear the tree or reset
  // Output first.
  EXPECT_EQ(tool.GetOutput(), tree);
  EXPECT_EQ(tree->GetElements_Count(), 4);
  TNameEntity notATree;
  tool.SetOutput(&notATree);
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), &notATree);
  EXPECT_EQ(notATree.Count(), 0);
  // An input that is no entity does nothing.
  tool.SetOutput(nullptr);
  tool.SetInput(a->GetRect());
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
  delete tree;
}

TEST_F(QuadTree, PointLookupSearchesOnlyTheLeafThatHoldsThePoint) {
  TRectEntityQTree* tree = treeOver(0, 0, 16, 1);
  auto* left = rectEntity(1, 1, 7.5, 2);
  auto* lower = rectEntity(0, 0, 1, 1);
  tree->Add(left);
  tree->Add(lower);
  ASSERT_FALSE(tree->GetIsLeaf());

  TFindRectEntityInQTreeByXY tool;
  tool.SetInput(tree);
  struct Case {
    double x, y, tolerance;
    TElement* found;
  } cases[] = {
      {5, 1.5, 0, left},      // inside
      {0.5, 0.5, 0, lower},   //
      {7.9, 1.5, 0, nullptr}, // the rectangle itself is not widened by Tolerance
      {8.2, 1.5, 5, nullptr}, // the neighbouring leaf is not searched
      {0, 0.5, 0, lower},     // on the root's left edge
      {0.5, 0, 0, lower},     // on its lower edge
      {20, 1, 0, nullptr},    // outside
  };
  for (const Case& c : cases) {
    // Output starts as the tree itself, so a null result proves that the tool wrote the answer and
    // did not just leave an old value standing.
    tool.SetOutput(tree);
    tool.SetX(c.x);
    tool.SetY(c.y);
    tool.SetTolerance(c.tolerance);
    tool.DoIt();
    EXPECT_EQ(tool.GetOutput(), c.found) << c.x << ", " << c.y;
  }
  EXPECT_FALSE(tool.GetBusy());
  // While busy it does nothing.
  tool.SetBusy(true);
  tool.SetX(5);
  tool.SetY(1.5);
  tool.SetOutput(nullptr);
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
  EXPECT_TRUE(tool.GetBusy());
  delete tree;
}

TEST_F(QuadTree, LinesAlongTheRootsLowerEdgesArePickedOnAndBeyondThem) {
  TRectEntityQTree* tree = treeOver(0, 0, 16, 1);
  auto* bottom = makePoly({{2, 0}, {14, 0}});
  auto* left = makePoly({{0, 3}, {0, 12}});
  tree->Add(bottom);
  tree->Add(left);
  tree->Add(rectEntity(9, 9, 10, 10)); // makes the root split
  ASSERT_FALSE(tree->GetIsLeaf());
  TFindRectEntityInQTreeByXY tool;
  tool.SetInput(tree);
  // The root takes no points on its lower edges, yet lines drawn there must be pickable from both
  // sides. At (8, -0.3) the line is 0.3 away and found within 0.5; at (8, -0.8) it is out of
  // reach.
  struct Case {
    double x, y, tolerance;
    TElement* found;
  } cases[] = {{8, 0, 0.5, bottom},    {8, -0.3, 0.5, bottom}, {8, 0.3, 0.5, bottom},
               {0, 6, 0.5, left},      {-0.3, 6, 0.5, left},   {8, -0.8, 0.5, nullptr},
               {-0.8, 6, 0.5, nullptr}};
  for (const Case& c : cases) {
    tool.SetX(c.x);
    tool.SetY(c.y);
    tool.SetTolerance(c.tolerance);
    tool.DoIt();
    EXPECT_EQ(tool.GetOutput(), c.found) << c.x << ", " << c.y;
  }
  delete tree;
}

// A rectangle entity hit by every point within twice the tolerance of its
// extent: a hit that reaches beyond the extent.
class TWideHitRect : public TRectEntity {
  KUV_CLASS(TWideHitRect)
public:
  bool IsHitByXY(double x, double y, double tolerance) override {
    double x1, y1, x2, y2;
    GetExtent(x1, y1, x2, y2);
    // The absolute value lets a negative tolerance work like a positive one. With a tolerance of 2
    // the box is hit from 4 away, so a lookup that skipped entries by their extent widened once by
    // the tolerance would miss it.
    const double t = 2 * std::fabs(tolerance);
    return x1 - t <= x && x <= x2 + t && y1 - t <= y && y <= y2 + t;
  }
};
KUV_IMPLEMENT_CLASS(TWideHitRect, TRectEntity, "tests") {}

// The lookup as defined: down through the cells holding the point, then the
// first element of the leaf that is hit.
TElement* firstHitInLeaf(TQTree* tree, double x, double y, double tolerance) {
  // This is the plain form of the lookup, against which the tool is compared. Sibling cells do not
  // share points, so taking the first quarter that holds the point loses nothing, and the order of
  // entries in the leaf decides between several hits.
  if (!tree->XYIsIn(x, y)) return nullptr;
  TQTree* node = tree;
  while (!node->GetIsLeaf()) {
    TQTree* next = nullptr;
    for (int i = 0; i < node->Count() && !next; ++i)
      if (auto* c = As<TQTree>(node->At(i)); c && c->XYIsIn(x, y)) next = c;
    if (!next) return nullptr;
    node = next;
  }
  for (int i = 0; i < node->Count(); ++i)
    if (auto* e = As<TRectEntity>(node->At(i)); e && e->IsHitByXY(x, y, tolerance)) return e;
  return nullptr;
}

TEST_F(QuadTree, PointLookupFindsTheFirstHitOfTheLeafAmongLinesAreasAndWideHits) {
  std::mt19937 random(777);
  std::uniform_real_distribution<double> unit(0, 1);
  auto* layer = new TGeometryElementCollection;
  auto* tree = new TRectEntityQTree;
  tree->SetMaxLeafCount(6);
  std::vector<std::pair<double, double>> vertices;
  const double ox = -700000, oy = -1100000;
  for (int i = 0; i < 600; ++i) {
    double x = ox + unit(random) * 600, y = oy + unit(random) * 600;
    TRectEntity* made = nullptr;
    // Six kinds in turn, about a hundred of each, so a leaf tends to mix lines, features, areas,
    // points and boxes. A lookup that treats some kinds faster than others must still return
    // whichever comes first.
    switch (i % 6) {
    case 0:
    case 1: { // a line, bare or as a feature's geometry
      auto* line = new TPolyLineElement;
      for (int k = 0; k < 6; ++k, x += unit(random) * 16 - 8, y += unit(random) * 16 - 8) {
        line->AddXY(x, y);
        vertices.emplace_back(x, y);
      }
      if (i % 6 == 0) {
        made = line;
      } else {
        auto* feature = new TGeometryElement;
        feature->SetGeometry(line);
        made = feature;
      }
      break;
    }
    case 2: { // an area as a feature's geometry
      auto* area = makePoly<TAreaElement>({{x, y}, {x + 12, y + 1}, {x + 6, y + 10}});
      vertices.emplace_back(x + 12, y + 1);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      made = feature;
      break;
    }
    case 3: // a point, hit around its reference point
      made = rectEntity<TPointElement>(x, y, x, y);
      break;
    case 4:
      made = rectEntity(x, y, x + unit(random) * 10, y + (i % 4 == 0 ? 0 : unit(random) * 10));
      break;
    default:
      made = rectEntity<TWideHitRect>(x, y, x + 3, y + 3);
      // Four below and left of the box is exactly where its doubled reach ends for a tolerance of
      // 2, so queries at this spot test the far edge of a hit beyond the extent.
      vertices.emplace_back(x - 4, y - 4);
    }
    layer->AddElement(made);
    tree->SetNextRectEntity(made);
  }
  ASSERT_GT(tree->GetLeavesCount(), 20);

  TFindRectEntityInQTreeByXY finder;
  finder.SetInput(tree);
  int hits = 0;
  for (int q = 0; q < 6000; ++q) {
    double x, y;
    const double tolerances[] = {0, 0.5, 2, -2, unit(random) * 6};
    const double tol = tolerances[q % 5];
    if (q % 2 == 0) { // at a vertex, or just within or beyond the tolerance from it
      const auto [vx, vy] = vertices[random() % vertices.size()];
      // The offsets are none, exactly the tolerance, the next double above it, and a random part
      // of it. They put the point right on the limit or one step past it, where a rounding
      // difference between two ways of testing would show.
      const double offsets[] = {0, std::fabs(tol), std::nextafter(std::fabs(tol), 100),
                                std::fabs(tol) * unit(random)};
      x = vx + offsets[random() % 4] * (random() % 2 ? 1 : -1);
      y = vy + offsets[random() % 4] * (random() % 2 ? 1 : -1);
    } else {
      x = ox + unit(random) * 620 - 10;
      y = oy + unit(random) * 620 - 10;
    }
    finder.SetX(x);
    finder.SetY(y);
    finder.SetTolerance(tol);
    finder.DoIt();
    TElement* expected = firstHitInLeaf(tree, x, y, tol);
    // The very same element is required, not just some hit, so the lookup has to keep the order of
    // the leaf. The tolerance of -2 in the list checks that the sign makes no difference between
    // the two.
    ASSERT_EQ(finder.GetOutput(), expected) << q << ": " << x << ", " << y << " within " << tol;
    hits += expected != nullptr;
  }
  // Without this, the test could pass on queries that nearly all miss, where both sides trivially
  // answer null.
  EXPECT_GT(hits, 1000); // the cases reach the hit tests
  finder.SetInput(nullptr);
  delete tree;
  delete layer;
}

// A line moved after it was indexed: the lookup asks it where it is now.
TEST_F(QuadTree, PointLookupFollowsALineMovedAfterIndexing) {
  auto* layer = new TGeometryElementCollection;
  TRectEntityQTree* tree = treeOver(0, 0, 64);
  auto* line = makePoly({{10, 10}, {20, 10}});
  layer->AddElement(line);
  tree->Add(line);
  TFindRectEntityInQTreeByXY finder;
  finder.SetInput(tree);
  finder.SetTolerance(1);
  auto lookup = [&](double x, double y) {
    finder.SetX(x);
    finder.SetY(y);
    finder.DoIt();
    return finder.GetOutput();
  };
  ASSERT_EQ(lookup(15, 10.5), line);
  EXPECT_EQ(lookup(25, 10), nullptr);
  // Moving vertex 1 to x = 30 stretches the line to cover (25, 10.5). The tree is not told and the
  // line is not indexed again; that is enough here because the line stays in the one leaf that
  // holds it.
  line->SetX(1, 30); // within the same leaf
  EXPECT_EQ(lookup(25, 10.5), line);
  // The line now rises from (10, 10) to (30, 20). At x = 25 it is at 17.5, so (25, 17) is within
  // the tolerance of 1. At x = 15 it is at 12.5, and (15, 10.5) lies about 1.8 away, so the old
  // hit is gone.
  line->SetY(1, 20);
  EXPECT_EQ(lookup(25, 17), line);
  EXPECT_EQ(lookup(15, 10.5), nullptr);
  // The finder outlives the tree in this scope, so its input is cleared before the tree is
  // deleted.
  finder.SetInput(nullptr);
  delete tree;
  delete layer;
}

TEST_F(QuadTree, RectangleToolAnswersTrueOrFalseAndKeepsResultWithoutArguments) {
  TRectEntityQTree* tree = treeOver(0, 0, 16);
  tree->Add(rectEntity(1, 1, 2, 2));
  TRectEntity near, away;
  // This box shares just the corner (2, 2) with the stored one, and touching is enough for "true".
  // The other starts at 4 and leaves a gap.
  near.SetByDoubleRect({2, 2, 3, 3});
  away.SetByDoubleRect({4, 4, 5, 5});

  TQTreeHasElementOverRectangle tool;
  EXPECT_EQ(tool.NumberToPropertyName(0), "REntity");
  // A marker that is neither "true" nor "false" shows whether DoIt wrote a result at all. With an
  // argument absent or of the wrong kind it must stay, so "false" means a search that found
  // nothing.
  tool.SetResult("unchanged");
  tool.SetInput(tree);
  tool.DoIt(); // no REntity
  EXPECT_EQ(tool.GetResult(), "unchanged");
  // The property is set by name from the text form of an object reference. The tree's rectangle is
  // a real object but not a rectangle entity, so the property ends up null.
  tool.SetPropertyStringByName("REntity", ObjectToText(tree->GetRect())); // not a rectangle entity
  EXPECT_EQ(tool.GetREntity(), nullptr);
  tool.SetREntity(&near);
  tool.DoIt();
  EXPECT_EQ(tool.GetResult(), "true");
  tool.SetREntity(&away);
  tool.DoIt();
  EXPECT_EQ(tool.GetResult(), "false");
  tool.SetInput(&near); // no tree
  tool.SetResult("unchanged");
  tool.DoIt();
  EXPECT_EQ(tool.GetResult(), "unchanged");
  delete tree;
}

} // namespace
} // namespace kuv
