// The space tree: columns and rows in coordinate order, strict lookups by
// point, by depth and by class, extents, freeing empty spaces and storing.
#include "mapsheets/sheets/map_space.h"
#include "mapsheets/sheets/space_tree.h"
#include "mapsheets/tests/sheet_test_support.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace kuv {
namespace {

using SpaceTree = test::SheetTest;

TSpaceTree* square(double x, double y, double size = 1) {
  auto* space = new TSpaceTree;
  space->SetByDoubleRect({x, y, x + size, y + size});
  return space;
}

TEST_F(SpaceTree, EmptyTreeFindsNothingAndCountsNoColumns) {
  TSpaceTree tree;
  EXPECT_TRUE(tree.GetNoSpaces());
  EXPECT_EQ(tree.FindSpaceByCoord(0, 0), nullptr);
  EXPECT_EQ(tree.FindLevelSpace(0, 0, 1), nullptr);
  EXPECT_EQ(tree.GetSpace(0, 0), nullptr);
  EXPECT_EQ(tree.GetColumnCount(), 0);
  ASSERT_EQ(tree.Count(), 1); // the empty matrix, made by the count
  EXPECT_EQ(tree.At(0), tree.HeldMatrix());
  EXPECT_TRUE(tree.GetNoSpaces());
}

TEST_F(SpaceTree, FourSquaresInAnyOrderMakeTwoColumnsOfTwo) {
  std::array<std::pair<double, double>, 4> corners = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  std::sort(corners.begin(), corners.end());
  do {
    TSpaceTree tree;
    for (auto [x, y] : corners) tree.AddSpace(square(x, y));
    ASSERT_EQ(tree.GetColumnCount(), 2);
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row) {
        TSpaceTree* space = tree.GetSpace(col, row);
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->GetMinX(), col);
        EXPECT_EQ(space->GetMinY(), row);
      }
    EXPECT_EQ(tree.GetSpace(2, 0), nullptr);
    EXPECT_EQ(tree.GetSpace(0, 2), nullptr);
    EXPECT_EQ(tree.GetSpace(-1, 0), nullptr);
    EXPECT_EQ(tree.FindSpaceByCoord(0.5, 0.5), tree.GetSpace(0, 0));
    EXPECT_EQ(tree.FindSpaceByCoord(1.5, 1.5), tree.GetSpace(1, 1));
    // Common edges and the outer edge lie strictly inside no space.
    EXPECT_EQ(tree.FindSpaceByCoord(1, 0.5), nullptr);
    EXPECT_EQ(tree.FindSpaceByCoord(0.5, 1), nullptr);
    EXPECT_EQ(tree.FindSpaceByCoord(0, 0.5), nullptr);
    EXPECT_EQ(tree.GetMinX(), 0);
    EXPECT_EQ(tree.GetMaxX(), 2);
    EXPECT_EQ(tree.GetMaxY(), 2);
    EXPECT_FALSE(tree.GetNoSpaces());
  } while (std::next_permutation(corners.begin(), corners.end()));
}

TEST_F(SpaceTree, WideSpaceJoinsTheColumnOfItsCentre) {
  TSpaceTree tree;
  tree.AddSpace(square(0, 0, 2));
  tree.AddSpace([] {
    auto* wide = new TSpaceTree;
    wide->SetByDoubleRect({-3, 5, 5, 6}); // centre X 1
    return wide;
  }());
  ASSERT_EQ(tree.GetColumnCount(), 1);
  EXPECT_EQ(tree.GetColumn(0)->Count(), 2);
  EXPECT_EQ(tree.GetColumn(0)->GetMinX(), -3);
}

TEST_F(SpaceTree, LevelAndClassLookups) {
  // Two sheets side by side, each with four sub-sheets, and in one of
  // those four sub-sub-sheets.
  TSpaceTree tree;
  for (int i = 0; i < 2; ++i) {
    TSpaceTree* top = square(4 * i, 0, 4);
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
      TSpaceTree* mid = square(4 * i + x, y, 2);
      for (auto [u, v] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        mid->AddSpace(square(4 * i + x + u, y + v, 1));
      top->AddSpace(mid);
    }
    tree.AddSpace(top);
  }
  TSpaceTree* deep = tree.FindLevelSpace(6.5, 3.5, 3);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->GetMinX(), 6);
  EXPECT_EQ(deep->GetMinY(), 3);
  TSpaceTree* mid = tree.FindLevelSpace(6.5, 3.5, 2);
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->GetMinX(), 6);
  EXPECT_EQ(mid->GetMinY(), 2);
  EXPECT_EQ(mid->FindLevelSpace(6.5, 3.5, 1), deep);
  EXPECT_EQ(tree.FindLevelSpace(6.5, 3.5, 0), &tree);
  EXPECT_EQ(tree.FindLevelSpace(9, 3.5, 0), nullptr);
  EXPECT_EQ(tree.FindLevelSpace(4, 3.5, 1), nullptr); // on the common edge

  // FindClassSpaceByCoord sees direct children only, not the matrix.
  EXPECT_EQ(tree.FindClassSpaceByCoord(1, 1, &TSpaceTree::StaticClass()), nullptr);
  auto* user = new TUserMapSpace;
  user->SetByDoubleRect({0, 0, 10, 10});
  auto* inner = new TUserMapSpace;
  inner->SetByDoubleRect({2, 2, 3, 3});
  user->AddElement(inner);
  tree.AddElement(user);
  EXPECT_EQ(tree.FindClassSpaceByCoord(2.5, 2.5, &TUserMapSpace::StaticClass()), inner);
  EXPECT_EQ(tree.FindClassSpaceByCoord(2, 2, &TUserMapSpace::StaticClass()), inner);
  EXPECT_EQ(tree.FindClassSpaceByCoord(5, 5, &TUserMapSpace::StaticClass()), user);
  EXPECT_EQ(tree.FindClassSpaceByCoord(11, 5, &TUserMapSpace::StaticClass()), nullptr);
  EXPECT_EQ(tree.FindClassSpaceByCoord(5, 5, &TMapSpace::StaticClass()), user);
}

// Each space joins its column before the first space whose MinY is above
// its centre, as the spaces stand when it comes: copies, overlapping and
// nested spaces of many sizes, spaces moved, put elsewhere or taken out of
// the column, and sub-spaces that widen a space, between the additions.
TEST_F(SpaceTree, ASpaceJoinsItsColumnBeforeTheFirstAboveItsCentre) {
  std::mt19937 random(1204);
  auto number = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TSpaceTree tree;
  std::vector<TSpaceTree*> kept;
  for (int step = 0; step < 600; ++step) {
    TSpaces* column = tree.GetColumnCount() > 0 ? tree.GetColumn(0) : nullptr;
    const int n = column ? column->Count() : 0;
    switch (n > 0 ? number(8) : 0) {
    case 1: // moved
      As<TSpaceTree>(column->At(number(n)))->SetMinY(number(40) - 10.5);
      continue;
    case 2: // widened by a sub-space
      As<TSpaceTree>(column->At(number(n)))->AddSpace(square(0, number(40) - 20.0, 1));
      continue;
    case 3: // exchanged, as a sort does
      if (n > 1) {
        const int a = number(n), b = number(n);
        TElement* first = column->At(a);
        column->PutSpace(a, As<TSpaceTree>(column->At(b)));
        column->PutSpace(b, As<TSpaceTree>(first));
      }
      continue;
    case 4: // out of the column
      kept.push_back(As<TSpaceTree>(column->At(number(n))));
      column->RemoveElement(kept.back());
      continue;
    default:
      break;
    }
    // Copies of a few sizes at a few heights, all centred in one column.
    auto* space = new TSpaceTree;
    const double height = 1 + number(3), minY = number(step % 50 < 25 ? 3 : 30);
    space->SetByDoubleRect({0, minY, 2, minY + height});
    int expected = n;
    for (int i = 0; i < n; ++i)
      if (As<TRectEntity>(column->At(i))->GetMinY() > space->GetCenterY()) {
        expected = i;
        break;
      }
    tree.AddSpace(space);
    ASSERT_EQ(tree.GetColumnCount(), 1);
    ASSERT_EQ(tree.GetColumn(0)->At(expected), space) << "step " << step;
  }
  for (TSpaceTree* space : kept) delete space;
}

TEST_F(SpaceTree, UpdateRectAndFreeEmptySpaces) {
  TSpaceTree tree;
  tree.AddSpace(square(0, 0));
  tree.AddSpace(square(3, 0));
  TSpaceTree* withDetail = square(0, 5, 2);
  withDetail->AddSpace(square(0, 5));
  tree.AddSpace(withDetail);
  tree.GetRect()->SetMaxX(100);
  tree.UpdateRect();
  EXPECT_EQ(tree.GetMaxX(), 4);
  EXPECT_EQ(tree.GetMaxY(), 7);

  tree.FreeEmptySpaces();
  ASSERT_EQ(tree.GetColumnCount(), 1);
  EXPECT_EQ(tree.GetSpace(0, 0), withDetail);
  EXPECT_EQ(tree.GetColumn(0)->Count(), 1);

  withDetail->FreeEmptySpaces();
  EXPECT_EQ(withDetail->GetColumnCount(), 0);
  EXPECT_TRUE(withDetail->GetNoSpaces());
  withDetail->UpdateRect();
  EXPECT_FALSE(withDetail->GetIsValid()); // no sub-spaces: an empty extent
}

TEST_F(SpaceTree, MatrixPropertyFreesThePresentOne) {
  TSpaceTree tree;
  tree.AddSpace(square(0, 0));
  TElementRef<TSpaceMatrix> old = tree.HeldMatrix();
  auto* replacement = new TSpaceMatrix;
  tree.SetMatrix(replacement);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(tree.HeldMatrix(), replacement);
  EXPECT_EQ(tree.Count(), 0); // not added as a child
  tree.SetMatrix(nullptr);
  EXPECT_EQ(tree.HeldMatrix(), nullptr);
}

TEST_F(SpaceTree, StoredInEveryFormWithItsOrder) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    auto* tree = new TSpaceTree;
    for (auto [x, y] : {std::pair{1, 1}, {0, 0}, {1, 0}, {0, 1}, {2, 0}})
      tree->AddSpace(square(x, y));
    auto* back = As<TSpaceTree>(roundTrip(tree, format));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->HeldMatrix(), nullptr);
    ASSERT_EQ(back->GetColumnCount(), 3);
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < (col == 2 ? 1 : 2); ++row) {
        TSpaceTree* space = back->GetSpace(col, row);
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->GetMinX(), col);
        EXPECT_EQ(space->GetMinY(), row);
      }
    EXPECT_EQ(back->FindSpaceByCoord(1.5, 0.5), back->GetSpace(1, 0));
    delete back;
    delete tree;

    auto* bare = new TSpaceTree;
    bare->SetByDoubleRect({0, 0, 1, 1});
    auto* bareBack = As<TSpaceTree>(roundTrip(bare, format));
    ASSERT_NE(bareBack, nullptr);
    EXPECT_EQ(bareBack->HeldMatrix(), nullptr);
    EXPECT_EQ(bareBack->Count(), 0);
    if (format == 0) {
      // The record ends with -1 for "no matrix" before the list end.
      const std::string bytes = saveOld(bare);
      EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x02\xff\x00", 3));
    }
    delete bareBack;
    delete bare;
  }
}

} // namespace
} // namespace kuv
