// Tests of the line extractor: lines of layers, of line-bounded areas and of holes, the level
// limit, duplicates and copies.
#include "geometry/line_extractor.h"

#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"

#include <set>
#include <vector>

namespace kuv::test {
namespace {

// Runs the line extractor over a small scene of areas, holes and a plain line, and compares the
// result by line identity. A test fills root, and Extract then runs a new extractor on it and
// returns the lines as a vector. The extracted entity is kept in holder until the next Extract or
// TearDown, so the returned pointers stay usable that long.
class LineExtractorTest : public GeometryTest {
protected:
  void TearDown() override {
    delete holder;
    delete root;
    GeometryTest::TearDown();
  }

  // Runs the extractor on the root; the output is kept by the holder.
  std::vector<TElement*> Extract(bool noDuplicates, int32_t maxLevel, bool copyLines = false) {
    auto* extractor = new TLineExtractor;
    extractor->SetNoDuplicates(noDuplicates);
    extractor->SetMaxLevel(maxLevel);
    extractor->SetCopyLines(copyLines);
    extractor->SetInput(root);
    extractor->DoIt();
    TEntity* lines = extractor->GetLines();
    // Copied out before the extractor is deleted.
    std::vector<TElement*> result(lines->Elements().begin(), lines->Elements().end());
    // Drops the previous run's output, so copies returned by an earlier call must not be used
    // after this.
    delete holder;
    holder = new TEntity;
    holder->AddElement(lines);
    delete extractor;
    return result;
  }

  TRectEntity* root = new TRectEntity;
  TEntity* holder = nullptr;
};

// Two line-bounded squares sharing a line, the left one with a line-bounded
// hole that has a hole of its own; and a plain line.
struct Scene {
  TPolyLineElement* shared;
  TPolyLineElement* plain;
  TPolyLineElement* holeLine;
  TPolyLineElement* innerHoleLine;
};

Scene buildScene(TRectEntity* root) {
  Scene s;
  s.shared = makePoly({{10, 0}, {10, 10}});
  auto* left = new TPolyLineAreaElement;
  left->AddPolyLine(makePoly({{10, 10}, {0, 10}, {0, 0}, {10, 0}}), true);
  left->AddPolyLine(s.shared, true);
  auto* right = new TPolyLineAreaElement;
  // The shared line runs from (10, 0) to (10, 10). The left square follows it that way, the right
  // one against it, hence false.
  right->AddPolyLine(s.shared, false);
  right->AddPolyLine(makePoly({{10, 0}, {20, 0}, {20, 10}, {10, 10}}), true);
  auto* hole = new TPolyLineAreaElement;
  s.holeLine = makePoly({{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}});
  hole->AddPolyLine(s.holeLine, true);
  auto* innerHole = new TPolyLineAreaElement;
  s.innerHoleLine = makePoly({{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}});
  innerHole->AddPolyLine(s.innerHoleLine, true);
  hole->AddHole(innerHole);
  left->AddHole(hole);
  s.plain = makePoly({{30, 0}, {40, 0}});
  root->AddElement(left);
  root->AddElement(right);
  root->AddElement(s.plain);
  return s;
}

TEST_F(LineExtractorTest, LevelsDuplicatesAndHoles) {
  Scene s = buildScene(root);
  // The scene gives seven lines with the shared one counted twice, six without duplicates. Level 0
  // sets no limit; level 2 reaches the plain line alone, and level 3 also the lines of the areas
  // and of both nested holes.
  struct Case {
    bool noDuplicates;
    int32_t maxLevel;
    size_t count;
    int sharedTimes;
    bool holeLines;
  } cases[] = {
      {false, 0, 7, 2, true},
      {true, 0, 6, 1, true},
      {true, 2, 1, 0, false},
      {true, 3, 6, 1, true},
  };
  for (const Case& c : cases) {
    std::vector<TElement*> lines = Extract(c.noDuplicates, c.maxLevel);
    EXPECT_EQ(lines.size(), c.count) << c.maxLevel << c.noDuplicates;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), s.shared), c.sharedTimes) << c.maxLevel;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), s.plain), 1) << c.maxLevel;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), s.holeLine), c.holeLines ? 1 : 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), s.innerHoleLine), c.holeLines ? 1 : 0);
  }
}

TEST_F(LineExtractorTest, CopiesAreNewLinesWithTheSameVertices) {
  Scene s = buildScene(root);
  // Level 2 yields just the plain line, so the single result must be its copy.
  std::vector<TElement*> lines = Extract(true, 2, true);
  ASSERT_EQ(lines.size(), 1u);
  auto* copy = static_cast<TPolyLineElement*>(lines[0]);
  EXPECT_NE(copy, s.plain);
  ASSERT_EQ(copy->GetCoordsCount(), 2);
  // Moving a vertex of the copy shows that the vertices are not shared: the original keeps x = 30.
  copy->SetX(0, 35);
  EXPECT_EQ(s.plain->GetX(0), 30);
  EXPECT_EQ(copy->GetX(1), 40);
}

TEST_F(LineExtractorTest, EmptyInputGivesAnEmptyEntity) {
  std::vector<TElement*> lines = Extract(false, 0);
  EXPECT_TRUE(lines.empty());
  // Even without lines the output exists, and it is a TOwnerEntity.
  EXPECT_NE(As<TOwnerEntity>(holder->At(0)), nullptr);
}

} // namespace
} // namespace kuv::test
