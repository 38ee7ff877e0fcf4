// The nearest-right search: found index and insertion position at every edge of the list.
#include "model/sorted_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {
namespace {

struct Case {
  std::vector<int> list;
  int key;
  int found;
  int nearest;
};

TEST(SortedSearch, FoundIndexAndNearestPositionOnEveryEdge) {
  const Case cases[] = {
      {{}, 5, -1, -1},               // empty: append
      {{1, 3, 5}, 9, -1, -1},        // after the last
      {{1, 3, 5}, 5, 2, -1},         // equal to the last
      {{5}, 1, -1, 0},               // before the only one
      {{1, 3, 5}, 0, -1, 0},         // before the first
      {{1, 3, 5}, 1, 0, 1},          // equal to the first
      {{1, 3, 5}, 2, -1, 1},         // between
      {{1, 3, 5, 7, 9}, 5, 2, 3},    // equal in the middle
      {{1, 3, 5, 7, 9}, 8, -1, 4},   // between, near the end
      {{1, 2, 2, 2, 2, 3}, 2, 2, 3}, // equal keys: after the one met first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " key " + std::to_string(c.key));
    int found = 7, nearest = 7;
    NearestRightSearch(
        static_cast<int>(c.list.size()),
        [&](int i) {
          return c.key < c.list[static_cast<size_t>(i)] ? -1
                                                        : c.key > c.list[static_cast<size_t>(i)];
        },
        found, nearest);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(nearest, c.nearest);
  }
}

TEST(SortedSearch, InsertingEveryKeyAtItsPositionKeepsTheListSorted) {
  std::vector<int> list;
  for (int key : {5, 3, 9, 1, 3, 7, 5, 0, 9, 2, 8, 4, 6, 5}) {
    int found, nearest;
    NearestRightSearch(
        static_cast<int>(list.size()),
        [&](int i) {
          return key < list[static_cast<size_t>(i)] ? -1 : key > list[static_cast<size_t>(i)];
        },
        found, nearest);
    list.insert(nearest < 0 ? list.end() : list.begin() + nearest, key);
  }
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(list.size(), 14u);
}

} // namespace
} // namespace kuv
