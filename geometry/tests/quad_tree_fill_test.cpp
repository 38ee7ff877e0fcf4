// Filling a quad tree with many elements at once gives the tree that adding them one by one gives:
// the same cells, and in each leaf the same entries in the same order.
#include "geometry/quad_tree.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/tests/geometry_test_support.h"
#include "platform/application.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kuv {
namespace {

struct Box {
  double x1, y1, x2, y2;
};

// The tree as text: each cell's square, and in a leaf the entries by their
// place in the layer (elements of no layer as "?").
void describe(TQTree* node, const std::map<const TElement*, int>& places, std::string& out) {
  out += "(" + std::to_string(node->GetQXMin()) + " " + std::to_string(node->GetQYMin()) + " " +
         std::to_string(node->GetQWidth()) + " L" + std::to_string(node->GetLevel()) +
         (node->GetIsLeaf() ? " leaf:" : " cells:");
  for (int i = 0; i < node->Count(); ++i) {
    TElement* e = node->At(i);
    if (!node->GetIsLeaf()) {
      if (auto* cell = As<TQTree>(e)) describe(cell, places, out);
      continue;
    }
    auto at = places.find(e);
    out += " " + (at == places.end() ? std::string("?") : std::to_string(at->second));
  }
  out += ")";
}

std::string describe(TQTree* tree, TEntity* layer) {
  std::map<const TElement*, int> places;
  for (int i = 0; i < layer->Count(); ++i) places.emplace(layer->At(i), i);
  std::string out;
  describe(tree, places, out);
  return out;
}

// A line of several segments zigzagging across the box; every third one
// with an extent of its own, wider than its vertices; every other one as the
// geometry of a feature.
TElement* fillZigzag(const Box& b, int index, int segments) {
  auto* line = new TPolyLineElement;
  for (int k = 0; k <= segments; ++k)
    line->AddXY(b.x1 + (b.x2 - b.x1) * k / segments,
                k % 2 ? b.y2 : b.y1 + (b.y2 - b.y1) * k / (2 * segments));
  if (index % 3 == 0) line->SetByDoubleRect({b.x1 - 3, b.y1 - 3, b.x2 + 1, b.y2 + 1});
  if (index % 2 == 0) return line;
  auto* feature = new TGeometryElement;
  feature->SetGeometry(line);
  return feature;
}

// A line that winds round the box from just outside it, from its left side
// round its lower left corner (in eight short segments), along its bottom and
// up its right side, and ends inside the box near its upper right corner: its
// extent overlaps the box's lower left quarter, but the line does not meet it.
TElement* hookRound(const Box& b) {
  auto* line = new TPolyLineElement;
  const double d = (b.x2 - b.x1) / 4;
  for (double y : {3 * d, 2 * d, d, 0.0}) line->AddXY(b.x1 - 1, b.y1 + y);
  for (double x : {-1.0, 0.0, d, 2 * d, 3 * d}) line->AddXY(b.x1 + x, b.y1 - 1);
  line->AddXY(b.x2 + 1, b.y1 - 1);
  line->AddXY(b.x2 + 1, b.y2 - 1);
  line->AddXY(b.x2 - 1, b.y2 - 1);
  return line;
}

// A layer of rectangle entities with the boxes, or of lines across them
// from corner to corner (which meet fewer cells than their extents), or of
// zigzag lines and features of them, or of lines winding round them.
TEntity* layerOf(const std::vector<Box>& boxes, bool lines = false, int zigzagSegments = 0,
                 bool hooks = false, const std::vector<int>& areasAt = {}) {
  auto* layer = new TEntity;
  for (const Box& b : boxes) {
    if (std::find(areasAt.begin(), areasAt.end(), layer->Count()) != areasAt.end()) {
      auto* area = new TAreaElement;
      for (const auto& [x, y] :
           {std::pair{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}})
        area->AddXY(x, y);
      layer->AddElement(area);
      continue;
    }
    if (hooks) {
      layer->AddElement(hookRound(b));
      continue;
    }
    if (zigzagSegments > 0) {
      layer->AddElement(fillZigzag(b, layer->Count(), zigzagSegments));
      continue;
    }
    if (lines) {
      auto* line = new TPolyLineElement;
      line->AddXY(b.x1, b.y1);
      line->AddXY(b.x2, b.y2);
      layer->AddElement(line);
      continue;
    }
    auto* e = new TRectEntity;
    e->SetByDoubleRect({b.x1, b.y1, b.x2, b.y2});
    layer->AddElement(e);
  }
  return layer;
}

// Empty when the texts are equal, else both from a little before their first difference.
std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 120 ? at - 120 : 0;
  return "\n  at once:    " + a.substr(from, 240) + "\n  one by one: " + b.substr(from, 240);
}

std::vector<Box> scattered(int count, double x, double y, double spread, double size,
                           unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Box> boxes;
  for (int i = 0; i < count; ++i) {
    const double bx = x + unit(random) * spread, by = y + unit(random) * spread;
    boxes.push_back({bx, by, bx + unit(random) * size, by + unit(random) * size});
  }
  return boxes;
}

// Boxes of the size with their lower left corners on a grid of the step, row by row.
std::vector<Box> onGrid(int count, int columns, double step, double width, double height) {
  std::vector<Box> boxes;
  for (int i = 0; i < count; ++i) {
    const double x = i % columns * step, y = i / columns * step;
    boxes.push_back({x, y, x + width, y + height});
  }
  return boxes;
}

std::vector<Box> operator+(std::vector<Box> a, const std::vector<Box>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FillCase {
  const char* name;
  std::function<std::vector<Box>()> boxes;
  int maxLeafCount;
  // Places in the layer given a second time at the end of the sequence.
  std::vector<int> givenAgain;
  bool lines = false;
  int zigzagSegments = 0; // lines zigzagging across the boxes, of that many segments
  bool hooks = false;     // lines winding round the boxes
  // Places where the layer holds an area round the box instead.
  std::vector<int> areasAt{};
  // Places of features whose line was freed through the feature and another
  // one added: the feature's cache of its line is stale until asked.
  std::vector<int> staleAt{};
};

class QuadTreeFill : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    SetMainThread();
  }
};

TEST_F(QuadTreeFill, AllAtOnceBuildsTheTreeOneByOneBuilds) {
  const std::vector<FillCase> cases = {
      {"scattered far from the origin",
       [] { return scattered(3000, -700000, -1100000, 5000, 40, 1); },
       0,
       {}},
      {"small leaves", [] { return scattered(800, 1000, 2000, 300, 5, 2); }, 3, {}},
      {"identical boxes beyond a leaf's share",
       [] {
         return std::vector<Box>(150, Box{10.5, 10.5, 12.5, 12.5}) + scattered(300, 0, 0, 64, 2, 3);
       },
       8,
       {}},
      {"degenerate boxes: points and segments",
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 400; ++i)
           b.push_back(i % 2 ? Box{i * 0.75, 3.0, i * 0.75, 3.0} : Box{1.0, i * 0.5, 9.0, i * 0.5});
         return b;
       },
       4,
       {}},
      {"boxes on cell edges", [] { return onGrid(300, 17, 4, 4, 4); }, 5, {}},
      {"the square grows after splits, over boxes touching its edges",
       [] {
         return scattered(200, 0, 0, 15, 1, 4) +
                std::vector<Box>{{16, 0, 16, 16}, {0, 16, 16, 16}} +
                scattered(200, 16, 16, 40, 2, 5) + std::vector<Box>{{-300, -5, -299, -4}} +
                scattered(300, -300, -300, 400, 3, 6);
       },
       6,
       {}},
      {"boxes given twice",
       [] { return scattered(500, 100, 100, 200, 10, 7); },
       4,
       {3, 250, 499, 3}},
      {"long lines across many cells",
       [] { return scattered(300, 0, 0, 500, 60, 8); },
       8,
       {},
       true},
      {"zigzag lines and features, some with extents wider than their vertices",
       [] { return scattered(400, 0, 0, 300, 40, 11); },
       6,
       {},
       false,
       6},
      {"zigzag lines of many segments",
       [] { return scattered(300, 0, 0, 300, 90, 12); },
       5,
       {},
       false,
       27},
      {"zigzag lines whose segments end on cell edges",
       [] { return onGrid(300, 17, 4, 6, 12); },
       5,
       {},
       false,
       6},
      {"zigzag lines of many segments whose stretches end on cell edges",
       [] { return onGrid(300, 13, 4, 24, 8); },
       5,
       {},
       false,
       24},
      {"lines winding round cells without meeting their corner quarters",
       [] {
         std::vector<Box> b;
         for (int i = 0; i < 400; ++i) {
           const double size = i % 3 ? 8 : 16;
           b.push_back(
               {i % 11 * size, i / 11 % 7 * size, i % 11 * size + size, i / 11 % 7 * size + size});
         }
         return b;
       },
       4,
       {},
       false,
       0,
       true},
      {"a pile beyond a leaf's share coming after the first split, among zigzag lines",
       [] {
         return scattered(300, 0, 0, 64, 3, 13) +
                std::vector<Box>(150, Box{10.5, 10.5, 12.5, 12.5}) +
                scattered(300, 0, 0, 64, 3, 14);
       },
       8,
       {},
       false,
       6},
      {"a pile that no split separates, then growth",
       [] {
         return std::vector<Box>(40, Box{3, 3, 5, 5}) + std::vector<Box>{{-20, -20, -19, -19}} +
                scattered(100, -20, -20, 30, 1, 9);
       },
       6,
       {}},
      // Enough elements for the leaves made after the first split to be
      // settled on two threads, their splits handing quarters on several
      // levels down: zigzag lines and features across cell edges, a pile
      // that no split separates, then growth over a wider square.
      {"many zigzag lines and features, settled on two threads",
       [] {
         return scattered(6000, 0, 0, 2000, 30, 41) + onGrid(4000, 50, 16, 24, 8) +
                std::vector<Box>(60, Box{300.5, 300.5, 301.5, 301.5}) +
                scattered(8000, -3000, -3000, 8000, 40, 42);
       },
       8,
       {5, 9000},
       false,
       6},
      // The same, the later half of the list read on a second thread up to
      // an area there (the calling thread reads the rest), up to a feature
      // whose cache of its line is stale, or until the calling thread meets
      // an area in its half and stops it.
      {"many zigzag lines and features, an area in the later half",
       [] {
         return scattered(6000, 0, 0, 2000, 30, 43) + scattered(8000, -3000, -3000, 8000, 40, 44);
       },
       8,
       {5, 9000},
       false,
       6,
       false,
       {11000}},
      {"many zigzag lines and features, some with stale caches of their lines",
       [] {
         return scattered(6000, 0, 0, 2000, 30, 43) + scattered(8000, -3000, -3000, 8000, 40, 44);
       },
       8,
       {},
       false,
       6,
       false,
       {},
       {7001, 7003, 12001}},
      {"many zigzag lines and features, an area in the earlier half",
       [] {
         return scattered(6000, 0, 0, 2000, 30, 43) + scattered(8000, -3000, -3000, 8000, 40, 44);
       },
       8,
       {},
       false,
       6,
       false,
       {4000, 12000}},
  };
  for (const FillCase& c : cases) {
    const std::vector<Box> boxes = c.boxes();
    TEntity* oneLayer = layerOf(boxes, c.lines, c.zigzagSegments, c.hooks, c.areasAt);
    TEntity* allLayer = layerOf(boxes, c.lines, c.zigzagSegments, c.hooks, c.areasAt);
    auto* one = new TRectEntityQTree;
    auto* all = new TRectEntityQTree;
    one->SetMaxLeafCount(c.maxLeafCount);
    all->SetMaxLeafCount(c.maxLeafCount);
    for (int place : c.staleAt)
      for (TEntity* layer : {oneLayer, allLayer}) {
        auto* feature = As<TGeometryElement>(layer->At(place));
        ASSERT_NE(feature, nullptr) << c.name;
        feature->FreeElement(feature->GetGeometry());
        feature->AddElement(fillZigzag(boxes[static_cast<size_t>(place)], 0, c.zigzagSegments));
      }
    std::vector<TElement*> given(allLayer->Elements().begin(), allLayer->Elements().end());
    for (int i = 0; i < oneLayer->Count(); ++i)
      one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
    for (int again : c.givenAgain) {
      one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(again)));
      given.push_back(allLayer->At(again));
    }
    given.insert(given.begin() + 1, nullptr);
    all->ExtendAll(given.data(), given.size());
    EXPECT_GT(one->GetLeavesCount(), 1) << c.name;
    EXPECT_EQ(difference(describe(all, allLayer), describe(one, oneLayer)), "") << c.name;
    // Both go on alike, one by one (the leaves weigh their entries as the others do).
    const std::vector<Box> more = scattered(200, -10, -10, 80, 3, 10);
    TEntity* oneMore = layerOf(more);
    TEntity* allMore = layerOf(more);
    oneLayer->AddElement(oneMore);
    allLayer->AddElement(allMore);
    for (int i = 0; i < oneMore->Count(); ++i) {
      one->SetNextRectEntity(As<TRectEntity>(oneMore->At(i)));
      all->SetNextRectEntity(As<TRectEntity>(allMore->At(i)));
    }
    EXPECT_EQ(difference(describe(all, allLayer), describe(one, oneLayer)), "")
        << c.name << ", then one by one";
    delete one;
    delete all;
    delete oneLayer;
    delete allLayer;
  }
}

// What a fill is given to run meanwhile runs once, on the calling thread,
// into an empty tree (the cells then settled on two threads) as into one
// holding elements. Raising, it leaves the empty tree empty, and the fill's
// worker stopped.
TEST_F(QuadTreeFill, AllAtOnceRunsTheCallableOnceOnTheCallingThread) {
  const std::vector<Box> boxes = scattered(12000, 0, 0, 3000, 30, 51);
  TEntity* oneLayer = layerOf(boxes, false, 6);
  TEntity* allLayer = layerOf(boxes, false, 6);
  std::vector<TElement*> given(allLayer->Elements().begin(), allLayer->Elements().end());
  auto* one = new TRectEntityQTree;
  auto* all = new TRectEntityQTree;
  for (auto* tree : {one, all}) tree->SetMaxLeafCount(8);
  EXPECT_THROW(all->ExtendAll(given.data(), given.size(), [] { throw ENelpa("meanwhile"); }),
               ENelpa);
  EXPECT_EQ(all->Count(), 0);
  EXPECT_EQ(all->GetQWidth(), 0);
  for (size_t part : {given.size() - 100, size_t{100}}) {
    int runs = 0;
    std::thread::id ranOn;
    all->ExtendAll(given.data() + (part == 100 ? given.size() - 100 : 0), part, [&] {
      ++runs;
      ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  }
  for (int i = 0; i < oneLayer->Count(); ++i)
    one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
  EXPECT_EQ(difference(describe(all, allLayer), describe(one, oneLayer)), "");
  delete one;
  delete all;
  delete oneLayer;
  delete allLayer;
}

// Lines and features that no layer holds go in at once as one by one: the
// tree is their only owner, and no split lets go of them.
TEST_F(QuadTreeFill, AllAtOnceKeepsLinesThatNoLayerHolds) {
  const std::vector<Box> boxes = scattered(200, 0, 0, 100, 30, 31);
  std::vector<TElement*> oneLines, allLines;
  std::map<const TElement*, int> onePlaces, allPlaces;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const int kind = i % 2 ? 1 : 2; // a feature of a line, or a bare line
    oneLines.push_back(fillZigzag(boxes[i], kind, 9));
    allLines.push_back(fillZigzag(boxes[i], kind, 9));
    onePlaces.emplace(oneLines.back(), static_cast<int>(i));
    allPlaces.emplace(allLines.back(), static_cast<int>(i));
  }
  auto* one = new TRectEntityQTree;
  auto* all = new TRectEntityQTree;
  for (auto* tree : {one, all}) tree->SetMaxLeafCount(4);
  for (TElement* e : oneLines) one->SetNextRectEntity(As<TRectEntity>(e));
  all->ExtendAll(allLines.data(), allLines.size());
  std::string oneText, allText;
  describe(one, onePlaces, oneText);
  describe(all, allPlaces, allText);
  EXPECT_GT(one->GetLeavesCount(), 4);
  EXPECT_EQ(difference(allText, oneText), "");
  delete one; // and the lines with them
  delete all;
}

// A tree that holds elements already gets the new ones after them.
TEST_F(QuadTreeFill, AllAtOnceIntoAFilledTreeKeepsTheEntriesBefore) {
  const std::vector<Box> boxes = scattered(600, 50, 50, 100, 6, 11);
  TEntity* oneLayer = layerOf(boxes);
  TEntity* allLayer = layerOf(boxes);
  auto* one = new TRectEntityQTree;
  auto* all = new TRectEntityQTree;
  for (auto* tree : {one, all}) tree->SetMaxLeafCount(5);
  for (int i = 0; i < 300; ++i) {
    one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
    all->SetNextRectEntity(As<TRectEntity>(allLayer->At(i)));
  }
  for (int i = 300; i < 600; ++i) one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
  all->ExtendAll(allLayer->Elements().begin() + 300, 300);
  EXPECT_EQ(difference(describe(all, allLayer), describe(one, oneLayer)), "");
  delete one;
  delete all;
  delete oneLayer;
  delete allLayer;
}

// What walks over rectangles and point lookups answer, by the places of the
// elements in the layer ("-" for none).
std::string fillAnswers(TQTree* tree, TEntity* layer, const std::vector<Box>& queries) {
  std::map<const TElement*, int> places;
  for (int i = 0; i < layer->Count(); ++i) places.emplace(layer->At(i), i);
  auto place = [&places](TElement* e) {
    auto at = places.find(e);
    return at == places.end() ? std::string("?") : std::to_string(at->second);
  };
  std::string out;
  TQTreeWalker walker;
  TFindRectEntityInQTreeByXY finder;
  finder.SetInput(tree);
  finder.SetTolerance(0.5);
  for (const Box& q : queries) {
    out += "[";
    for (TElement* e = walker.GetFirstElementForRectangle(tree, q.x1, q.y1, q.x2, q.y2, 0.25); e;
         e = walker.GetNextElement())
      out += " " + place(e);
    finder.SetX(q.x1);
    finder.SetY(q.y1);
    finder.DoIt();
    out += " @" + (finder.GetOutput() ? place(finder.GetOutput()) : std::string("-")) + "]";
  }
  finder.SetInput(nullptr);
  finder.SetOutput(nullptr);
  return out;
}

// A tree filled at once answers walks and point lookups as one filled one by
// one, and goes on answering alike when elements move after the fill.
TEST_F(QuadTreeFill, AllAtOnceAnswersQueriesAsOneByOne) {
  struct AnswerCase {
    const char* name;
    std::vector<Box> boxes;
    bool lines;
    int zigzagSegments;
  };
  const std::vector<AnswerCase> cases = {
      {"boxes far from the origin", scattered(2000, -700000, -1100000, 3000, 40, 21), false, 0},
      {"lines across cells", scattered(300, 0, 0, 500, 60, 22), true, 0},
      {"zigzag lines and features", scattered(400, 0, 0, 300, 40, 23), false, 6},
  };
  for (const AnswerCase& c : cases) {
    const Box& first = c.boxes.front();
    std::vector<Box> queries = scattered(150, first.x1 - 50, first.y1 - 50, 3100, 80, 24);
    for (int i = 0; i < 40; ++i) { // on the elements' own corners and points
      const Box& b = c.boxes[static_cast<size_t>(i * 7)];
      queries.push_back({b.x1, b.y1, b.x1, b.y1});
      queries.push_back({b.x2, b.y2, b.x2 + 5, b.y2 + 5});
    }
    TEntity* oneLayer = layerOf(c.boxes, c.lines, c.zigzagSegments);
    TEntity* allLayer = layerOf(c.boxes, c.lines, c.zigzagSegments);
    auto* one = new TRectEntityQTree;
    auto* all = new TRectEntityQTree;
    for (auto* tree : {one, all}) tree->SetMaxLeafCount(6);
    for (int i = 0; i < oneLayer->Count(); ++i)
      one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
    all->ExtendAll(allLayer->Elements().begin(), static_cast<size_t>(allLayer->Count()));
    const std::string before = fillAnswers(one, oneLayer, queries);
    EXPECT_NE(before.find(" 1"), std::string::npos) << c.name; // the queries meet elements
    EXPECT_EQ(difference(fillAnswers(all, allLayer, queries), before), "") << c.name;
    // Elements moved over the first queries' places: the trees keep them
    // where they were, and the walks test where they are now.
    for (TEntity* layer : {oneLayer, allLayer})
      for (int i = 0; i < 10; ++i) {
        const Box& q = queries[static_cast<size_t>(i)];
        As<TRectEntity>(layer->At(i * 13))->SetByDoubleRect({q.x1, q.y1, q.x1 + 30, q.y1 + 30});
      }
    const std::string moved = fillAnswers(one, oneLayer, queries);
    EXPECT_NE(moved, before) << c.name;
    EXPECT_EQ(difference(fillAnswers(all, allLayer, queries), moved), "")
        << c.name << ", after moves";
    delete one;
    delete all;
    delete oneLayer;
    delete allLayer;
  }
}

// An element the grid cannot take stops the fill where adding one by one
// stops: the elements before it are in, the error is raised.
TEST_F(QuadTreeFill, AllAtOnceStopsAtAnExtentTheGridCannotTake) {
  const std::vector<Box> boxes = scattered(100, 0, 0, 50, 2, 12) +
                                 std::vector<Box>{{1e13, 0, 1e13 + 1, 1}} +
                                 scattered(100, 0, 0, 50, 2, 13);
  TEntity* oneLayer = layerOf(boxes);
  TEntity* allLayer = layerOf(boxes);
  auto* one = new TRectEntityQTree;
  auto* all = new TRectEntityQTree;
  std::string oneError, allError;
  try {
    for (int i = 0; i < oneLayer->Count(); ++i)
      one->SetNextRectEntity(As<TRectEntity>(oneLayer->At(i)));
  } catch (const ENelpa& e) {
    oneError = e.what();
  }
  try {
    all->ExtendAll(allLayer->Elements().begin(), static_cast<size_t>(allLayer->Count()));
  } catch (const ENelpa& e) {
    allError = e.what();
  }
  EXPECT_EQ(oneError, "Chyba při rozšiřování QTree");
  EXPECT_EQ(allError, oneError);
  EXPECT_EQ(difference(describe(all, allLayer), describe(one, oneLayer)), "");
  delete one;
  delete all;
  delete oneLayer;
  delete allLayer;
}

} // namespace
} // namespace kuv
