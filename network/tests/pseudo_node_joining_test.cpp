// Joining lines at pseudo-nodes: plain polylines (chains, rings, directions), DireD features
// under their rules, two runs over one layer, and a large random network against GEOS.
#include "network/pseudo_node_joining.h"

#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "network/break_line_connections.h"
#include "network/register_classes.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

using JoinPoints = std::vector<std::pair<double, double>>;

// The vertices are copied out as plain values, so a result can still be compared after the join
// has changed or removed the line. The line is dereferenced at once and must not be null.
JoinPoints joinPointsOf(TPolyElement* line) {
  JoinPoints p;
  for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
  return p;
}

// A line without regard to its direction (and, for a closed one, its start).
JoinPoints joinCanonical(JoinPoints p) {
  // The size test comes first, so front() is never called on an empty list, and two equal points
  // are left to the open branch.
  if (p.size() > 2 && p.front() == p.back()) {
    // The repeated closing vertex has to go before the rotation, which would otherwise leave it in
    // the middle of the ring.
    p.pop_back();
    std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
    // Reversing moves the smallest vertex away from the front, so the reversed ring is rotated
    // again before the two are compared. For the square through (0,0), (10,0), (10,10), (0,10) the
    // two candidates both start at (0,0), and the one going on to (0,10) is the smaller and is
    // kept.
    JoinPoints r(p.rbegin(), p.rend());
    std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
    p = std::min(p, r);
    p.push_back(p.front());
    return p;
  }
  // An open line has just two readings, and the lexicographically smaller one stands for both.
  JoinPoints r(p.rbegin(), p.rend());
  return std::min(p, r);
}

// Whether `part` runs inside `whole` in the same order.
bool joinRunsWithin(const JoinPoints& part, const JoinPoints& whole) {
  // The match must be one unbroken run, so a part that was reversed or had a vertex dropped from
  // its middle is not found.
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Tests fill the one layer through add(), run the tool with join() and read the result back with
// lines(). The join changes the layer in place, so the same layer serves as input and as result.
class JoinSimple : public test::GeometryTest {
protected:
  void SetUp() override {
    test::GeometryTest::SetUp();
    RegisterNetworkClasses();
    layer = new TPolyLineString;
  }
  void TearDown() override {
    delete layer;
    test::GeometryTest::TearDown();
  }
  // The join may remove the returned line. A test that looks at it afterwards has to hold it
  // through a TElementRef and check that for null, as the table test does.
  TPolyLineElement* add(const JoinPoints& p) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : p) l->AddXY(x, y);
    layer->AddAndUpdateRect(l);
    return l;
  }
  // The tool is deleted before anything is checked, so owner counts read afterwards no longer
  // include what the tool itself held.
  void join() {
    auto* tool = new TJoinSimpleLines;
    tool->SetInput(layer);
    tool->DoIt();
    delete tool;
  }
  // The order is that of the layer after the join, so callers sort the result before comparing it.
  std::vector<JoinPoints> lines() {
    std::vector<JoinPoints> out;
    for (TElement* e : layer->Elements()) out.push_back(joinPointsOf(As<TPolyElement>(e)));
    return out;
  }
  TPolyLineString* layer = nullptr;
};

// Got and wanted lines are compared as sorted lists of canonical forms, so neither the surviving
// line's direction nor the order in the layer matters there. Direction is checked separately, by
// looking for each survivor's old vertices in its new ones.
TEST_F(JoinSimple, TableOfNetworks) {
  struct Case {
    std::string name;
    std::vector<JoinPoints> input;
    std::vector<JoinPoints> output;
  };
  const std::vector<Case> cases{
      {"three lines through two pseudo-nodes",
       {{{0, 0}, {5, 1}, {10, 0}}, {{10, 0}, {15, 1}, {20, 0}}, {{20, 0}, {25, 1}, {30, 0}}},
       {{{0, 0}, {5, 1}, {10, 0}, {15, 1}, {20, 0}, {25, 1}, {30, 0}}}},
      {"the first line ends, the second ends at the node",
       {{{0, 0}, {10, 0}}, {{20, 5}, {10, 0}}},
       {{{0, 0}, {10, 0}, {20, 5}}}},
      {"the first line begins, the second begins at the node",
       {{{10, 0}, {0, 0}}, {{10, 0}, {20, 5}}},
       {{{20, 5}, {10, 0}, {0, 0}}}},
      {"the first begins, the second ends at the node",
       {{{10, 0}, {0, 0}}, {{20, 5}, {15, 3}, {10, 0}}},
       {{{20, 5}, {15, 3}, {10, 0}, {0, 0}}}},
      {"a ring of one line is left alone",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
       {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}},
      {"a ring of two lines becomes one closed line",
       {{{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {0, 10}, {0, 0}}},
       {{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}}},
      {"a node of three ends joins nothing",
       {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}},
       {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's layer, so lines of the previous case must be gone before the
    // next ones are added.
    layer->FreeAll();
    // Each input line is remembered with its points from before the join, because the survivor's
    // geometry is overwritten.
    std::vector<std::pair<TElementRef<TPolyLineElement>, JoinPoints>> before;
    for (const JoinPoints& p : c.input) before.emplace_back(add(p), p);
    join();
    std::vector<JoinPoints> got, want;
    for (const JoinPoints& p : lines()) got.push_back(joinCanonical(p));
    for (const JoinPoints& p : c.output) want.push_back(joinCanonical(p));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // Each surviving line keeps its own vertices in its own direction, and
    // a joined one has its label point at the middle of its whole length.
    for (auto& [line, points] : before)
      if (TPolyLineElement* survivor = line) {
        EXPECT_TRUE(joinRunsWithin(points, joinPointsOf(survivor)));
        // Unchanged points mean the line took no part in a join, so nothing is expected of its
        // label point. The single ring and the three-ended node end here.
        if (joinPointsOf(survivor) == points) continue;
        double x, y, angle;
        // The expected label is read from the survivor itself at half its length. For (0,0),
        // (10,0), (20,5) the length is about 21.18, so the label belongs about 10.59 along, just
        // past the old node.
        survivor->GivePointPropsForLength(survivor->GetLength() / 2, x, y, angle);
        EXPECT_DOUBLE_EQ(survivor->GetAbsRefX(), x);
        EXPECT_DOUBLE_EQ(survivor->GetAbsRefY(), y);
        EXPECT_DOUBLE_EQ(survivor->GetAngle(), angle);
      }
    // No node, branch or working list is left holding a line.
    for (TElement* e : layer->Elements()) EXPECT_EQ(e->GetOwnersCount(), 1);
  }
}

// The same tool runs first with no input set and then with an empty layer, so the first run must
// also leave it fit for the second.
TEST_F(JoinSimple, EmptyOrMissingInputDoesNothing) {
  auto* tool = new TJoinSimpleLines;
  tool->DoIt();
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  delete tool;
}

// --- DireD features ---------------------------------------------------------------------------

class JoinDired : public JoinSimple {
protected:
  // The exchange classes are registered before a test calls feature(), which creates its element
  // by class name. The inherited layer stays empty here; these tests work on features instead.
  void SetUp() override {
    JoinSimple::SetUp();
    RegisterExchangeClasses();
    features = new TGeometryElementCollection;
  }
  void TearDown() override {
    delete features;
    JoinSimple::TearDown();
  }
  struct Attr {
    // Two features built from an empty initializer agree in all three values and carry no symbol,
    // so each rule can be tested by changing one value.
    int druh = 1, presnost = 3, symbol = 0;
  };
  // The cast is unchecked, so the class name must belong to a TGeometryElement. The returned
  // feature may be removed by a later join.
  TGeometryElement* feature(const JoinPoints& p, Attr a) {
    auto* f = static_cast<TGeometryElement*>(CreateElementByClassName("TDiredLineElement"));
    auto* l = new TPolyLineElement;
    for (auto [x, y] : p) l->AddXY(x, y);
    f->SetGeometry(l);
    f->SetPropertyIntByName("Druh", a.druh);
    f->SetPropertyIntByName("Presnost", a.presnost);
    f->SetPropertyIntByName("Symbol", a.symbol);
    features->AddAndUpdateRect(f);
    return f;
  }
  std::vector<JoinPoints> featureLines() {
    std::vector<JoinPoints> out;
    for (TElement* e : features->Elements())
      out.push_back(joinPointsOf(As<TPolyElement>(As<TGeometryElement>(e)->GetGeometry())));
    return out;
  }
  TGeometryElementCollection* features = nullptr;
};

// Each case joins two lines of three vertices that share (10,0), under one combination of
// attributes, directions and switches.
TEST_F(JoinDired, RulesOfTheJoin) {
  struct Case {
    std::string name;
    Attr a, b;
    bool reverseSecond; // the second line begins at the node
    bool reverseFirst;  // the first line begins at the node
    std::vector<std::string> switches;
    bool joined;
  };
  // Unreversed, the first line ends at (10,0) and the second begins there. reverseFirst makes both
  // begin at the node and reverseSecond makes both end at it; under D, d or Dir neither of these
  // pairs joins, while with X the second one still does.
  const std::vector<Case> cases{
      {"same kind and accuracy", {}, {}, false, false, {}, true},
      {"different Druh", {1, 3, 0}, {2, 3, 0}, false, false, {}, false},
      {"different Presnost", {1, 3, 0}, {1, 4, 0}, false, false, {}, false},
      {"different Presnost ignored", {1, 3, 0}, {1, 4, 0}, false, false, {"p"}, true},
      {"two symbol lines", {1, 3, 5}, {1, 3, 6}, false, false, {}, false},
      {"a plain line and a symbol line", {1, 3, 0}, {1, 3, 7}, false, false, {}, true},
      {"SameDirection, one ends where the other begins", {}, {}, false, false, {"D"}, true},
      {"SameDirection, both begin at the node", {}, {}, false, true, {"d"}, false},
      {"SameDirection, both end at the node", {}, {}, true, false, {"Dir"}, false},
      {"both end at the node, an unknown switch", {}, {}, true, false, {"X"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    features->FreeAll();
    JoinPoints p1{{0, 0}, {5, 2}, {10, 0}}, p2{{10, 0}, {15, 2}, {20, 0}};
    if (c.reverseFirst) std::reverse(p1.begin(), p1.end());
    if (c.reverseSecond) std::reverse(p2.begin(), p2.end());
    TGeometryElement* f1 = feature(p1, c.a);
    TGeometryElement* f2 = feature(p2, c.b);
    // Each feature's reference point is its own; the survivor keeps it.
    f1->SetAbsRefX(7);
    f1->SetAbsRefY(8);
    f2->SetAbsRefX(17);
    f2->SetAbsRefY(18);
    // True when exactly one of the two lines has a symbol, the one case in which it is settled
    // which feature must survive.
    const bool symbolJoin = (c.a.symbol > 0) != (c.b.symbol > 0);
    // Falls back to the first feature when the second has no symbol; the value is used only when
    // symbolJoin is true.
    TGeometryElement* symbolLine = c.b.symbol > 0 ? f2 : f1;
    auto* tool = new TJoinDiredLines;
    for (size_t i = 0; i < c.switches.size(); ++i)
      tool->SetPropertyStringByName(tool->NumberToPropertyName(static_cast<int32_t>(i)),
                                    c.switches[i]);
    tool->SetInput(features);
    tool->DoIt();
    if (c.joined) {
      ASSERT_EQ(features->Count(), 1);
      auto* survivor = As<TGeometryElement>(features->At(0));
      if (symbolJoin) {
        EXPECT_EQ(survivor, symbolLine); // the line with the symbol survives
      }
      // The expected value depends on which feature is left, since without a symbol either may
      // survive.
      EXPECT_EQ(survivor->GetX(), survivor == f1 ? 7 : 17);
      EXPECT_EQ(survivor->GetY(), survivor == f1 ? 8 : 18);
      const JoinPoints got = featureLines()[0];
      // Three and three vertices with the shared node kept once give five.
      EXPECT_EQ(got.size(), 5u);
      EXPECT_TRUE((got.front() == std::pair<double, double>{0, 0} &&
                   got.back() == std::pair<double, double>{20, 0}) ||
                  (got.front() == std::pair<double, double>{20, 0} &&
                   got.back() == std::pair<double, double>{0, 0}));
    } else {
      // A refused join must leave order, direction and vertices as they were, so p1 and p2 are
      // compared after their reversal.
      ASSERT_EQ(features->Count(), 2);
      EXPECT_EQ(featureLines()[0], p1);
      EXPECT_EQ(featureLines()[1], p2);
    }
    // The working lists stay as the tool's children, empty.
    for (const char* name : {"Solved", "TL1s", "TL2s"}) {
      auto* list = As<TEntity>(tool->FindElementName(name));
      ASSERT_NE(list, nullptr) << name;
      EXPECT_TRUE(list->NoElements()) << name;
    }
    delete tool;
  }
}

// With one line bound, a join would stretch the area's boundary from (10,0) on to (20,0), so both
// features must stay. With both bound, the boundary covers the same ground before and after.
TEST_F(JoinDired, AreaBoundByOnlyOneLineStopsTheJoin) {
  for (bool bothBound : {false, true}) {
    SCOPED_TRACE(bothBound);
    features->FreeAll();
    TGeometryElement* f1 = feature({{0, 0}, {10, 0}}, {});
    TGeometryElement* f2 = feature({{10, 0}, {20, 0}}, {});
    auto* l1 = As<TPolyLineElement>(f1->GetGeometry());
    auto* l2 = As<TPolyLineElement>(f2->GetGeometry());
    auto* closing = new TPolyLineElement; // not in the layer
    closing->AddXY(20, 0);
    closing->AddXY(10, 10);
    closing->AddXY(0, 0);
    auto* area = new TPolyLineAreaElement;
    area->AddPolyLine(l1, true);
    if (bothBound) area->AddPolyLine(l2, true);
    area->AddPolyLine(closing, true);
    auto* tool = new TJoinDiredLines;
    tool->SetInput(features);
    tool->DoIt();
    delete tool;
    EXPECT_EQ(features->Count(), bothBound ? 1 : 2);
    if (bothBound) {
      // The area keeps a closed boundary made of the joined line and the closing one.
      const JoinPoints ring = joinPointsOf(area);
      ASSERT_GE(ring.size(), 3u);
      // The triangle (0,0), (20,0), (10,10) has base 20 and height 10, hence 100. The sign depends
      // on the direction of the boundary, so it is dropped.
      EXPECT_NEAR(std::fabs(area->GetArea()), 100, 1e-9);
    }
    delete area; // and with it the closing line, which only the area holds
  }
}

TEST_F(JoinDired, SecondRunOverTheSameLayerJoinsWhatWasAdded) {
  feature({{0, 0}, {10, 0}}, {});
  feature({{10, 0}, {20, 0}}, {});
  auto* tool = new TJoinDiredLines;
  tool->SetInput(features);
  tool->DoIt();
  ASSERT_EQ(features->Count(), 1);
  feature({{20, 0}, {30, 0}}, {});
  feature({{30, 0}, {40, 0}}, {});
  // The input is not set again: the tool has to notice by itself the two features added since its
  // first run.
  tool->DoIt();
  ASSERT_EQ(features->Count(), 1);
  const JoinPoints got = featureLines()[0];
  // Four lines of two vertices share three nodes, so 8 - 3 = 5 vertices remain.
  EXPECT_EQ(got.size(), 5u);
  // The working collection holds each line once: the survivor.
  EXPECT_EQ(tool->GetLines()->Count(), 1);
  delete tool;
}

TEST_F(JoinDired, ReferenceLinesTakePartButAreNotJoined) {
  auto* ref = new TGeometryElementCollection;
  feature({{0, 0}, {10, 0}}, {});
  // Built by hand because feature() would put it into the input layer.
  auto* refFeature = static_cast<TGeometryElement*>(CreateElementByClassName("TDiredLineElement"));
  auto* refLine = new TPolyLineElement;
  refLine->AddXY(10, 0);
  refLine->AddXY(20, 0);
  refFeature->SetGeometry(refLine);
  ref->AddAndUpdateRect(refFeature);
  // Neither setting may change anything, so both runs can use the same two collections.
  for (bool joinRef : {false, true}) {
    auto* tool = new TJoinDiredLines;
    tool->SetRefLines(ref);
    tool->SetJoinRefLines(joinRef);
    tool->SetInput(features);
    tool->DoIt();
    delete tool;
    // The reference feature is no input feature: the join never happens.
    EXPECT_EQ(features->Count(), 1);
    EXPECT_EQ(ref->Count(), 1);
    EXPECT_EQ(joinPointsOf(refLine).size(), 2u);
  }
  // The test owns this collection, and both tools that referred to it are already deleted.
  delete ref;
}

// --- A large network against GEOS ---------------------------------------------------------------

// A random network: segments between random grid points (some closed into
// rings), each polyline cut at random vertices into pieces, shuffled.
struct JoinNetwork {
  std::vector<JoinPoints> pieces;
};

// The seed fixes the network for a given standard library; another library's distributions may
// draw other numbers from the same seed, so the tests check sizes instead of relying on exact
// counts.
JoinNetwork makeJoinNetwork(unsigned seed, int edges) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grid(0, 400), vertices(2, 7), cut(0, 3);
  JoinNetwork net;
  // A coordinate depends on the grid number alone, so equal numbers give bitwise equal coordinates
  // and ends meet exactly. For example, 8 gives 80 + 1 * 0.013 = 80.013.
  auto jitter = [&](int v) { return v * 10.0 + (v % 7) * 0.013; };
  for (int e = 0; e < edges; ++e) {
    JoinPoints line;
    const int n = vertices(random);
    while (static_cast<int>(line.size()) < n) {
      const std::pair<double, double> v{jitter(grid(random)), jitter(grid(random))};
      // A vertex equal to the one before it is drawn again, which keeps segments of no length out.
      if (line.empty() || line.back() != v) line.push_back(v);
    }
    // With 1400 edges this makes 56 rings. One drawn with two vertices becomes a line that runs
    // out and back.
    if (e % 25 == 0) line.push_back(line.front()); // a ring
    // Cut at random inner vertices.
    size_t start = 0;
    // The first and last vertices are never cut points, so each piece has at least two vertices.
    for (size_t i = 1; i + 1 < line.size(); ++i)
      if (cut(random) == 0) {
        // The end iterator lies one past i, so vertex i closes this piece and also opens the next.
        // Five vertices cut at index 2 give 0..2 and 2..4.
        net.pieces.emplace_back(line.begin() + static_cast<long>(start),
                                line.begin() + static_cast<long>(i) + 1);
        start = i;
      }
    net.pieces.emplace_back(line.begin() + static_cast<long>(start), line.end());
  }
  // Pieces of one line are scattered, so the join cannot rely on neighbours following each other
  // in the layer.
  std::shuffle(net.pieces.begin(), net.pieces.end(), random);
  return net;
}

double joinLength(const JoinPoints& p) {
  double s = 0;
  for (size_t i = 1; i < p.size(); ++i)
    s += std::hypot(p[i].first - p[i - 1].first, p[i].second - p[i - 1].second);
  return s;
}

// GEOS may order, direct and start its merged lines differently, so the two results are compared
// by their number, their rings and their sorted lengths.
TEST_F(JoinSimple, LargeNetworkGivesTheLinesOfGeosLineMerge) {
  const JoinNetwork net = makeJoinNetwork(152, 1400);
  ASSERT_GE(net.pieces.size(), 2000u);
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> parts;
  for (const JoinPoints& p : net.pieces) {
    add(p);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(p.size()), 2);
    for (unsigned i = 0; i < p.size(); ++i)
      GEOSCoordSeq_setXY_r(ctx, s, i, p[i].first, p[i].second);
    // The line string takes over the coordinate sequence, and the collection below takes over the
    // line strings. Destroying the collection therefore frees them all, and freeing a part
    // separately would free it twice.
    parts.push_back(GEOSGeom_createLineString_r(ctx, s));
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, parts.data(),
                                                  static_cast<unsigned>(parts.size()));
  GEOSGeometry* merged = GEOSLineMerge_r(ctx, all);
  std::vector<double> geosLengths;
  int geosRings = 0;
  for (int i = 0; i < GEOSGetNumGeometries_r(ctx, merged); ++i) {
    // This pointer belongs to the merged geometry and is not destroyed here; the length is copied
    // out before that geometry goes.
    const GEOSGeometry* g = GEOSGetGeometryN_r(ctx, merged, i);
    double length = 0;
    GEOSLength_r(ctx, g, &length);
    geosLengths.push_back(length);
    // The comparison with 1 matters because GEOS reports an exception as 2, which would otherwise
    // be counted as rings.
    geosRings += GEOSisClosed_r(ctx, g) == 1;
  }
  GEOSGeom_destroy_r(ctx, merged);
  GEOSGeom_destroy_r(ctx, all);
  GEOS_finish_r(ctx);

  join();
  std::vector<double> ourLengths;
  int ourRings = 0;
  for (const JoinPoints& p : lines()) {
    ourLengths.push_back(joinLength(p));
    ourRings += p.front() == p.back();
  }
  // The loop below indexes both lists with one counter, so a difference in size has to stop the
  // test here.
  ASSERT_EQ(ourLengths.size(), geosLengths.size());
  EXPECT_EQ(ourRings, geosRings);
  EXPECT_GT(ourRings, 0);
  std::sort(ourLengths.begin(), ourLengths.end());
  std::sort(geosLengths.begin(), geosLengths.end());
  for (size_t i = 0; i < ourLengths.size(); ++i)
    ASSERT_NEAR(ourLengths[i], geosLengths[i], 1e-6 * (1 + geosLengths[i])) << i;
  // More than 500 lines must have disappeared, so a network with hardly any pseudo-nodes cannot
  // pass.
  EXPECT_LT(ourLengths.size() + 500, net.pieces.size());
}

// The expected nodes are counted from the piece ends alone, without the finder, and the finder is
// then asked once for each end count that occurs.
TEST_F(JoinSimple, LargeNetworkNodesOfEachEndCount) {
  const JoinNetwork net = makeJoinNetwork(151, 1400);
  std::map<std::pair<double, double>, int> ends;
  for (const JoinPoints& p : net.pieces) {
    add(p);
    // A closed piece raises the count of its one point by two. Exact doubles work as keys because
    // equal grid numbers give equal coordinates.
    ++ends[p.front()];
    ++ends[p.back()];
  }
  std::map<int, int> expected; // end count -> nodes
  for (const auto& [point, n] : ends) ++expected[n];
  ASSERT_GE(expected.size(), 3u);
  for (const auto& [n, nodes] : expected) {
    SCOPED_TRACE(n);
    auto* finder = new TFindBreakLineConnections;
    finder->SetConnectionsNumber(n);
    finder->SetInput(layer);
    finder->DoIt();
    auto* out = As<TEntity>(finder->GetOutput());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Count(), nodes);
    for (TElement* e : out->Elements()) {
      TNode* node = AsNode(e);
      // Looking up a point where no piece ends would insert a count of 0, which differs from n and
      // fails the check.
      EXPECT_EQ(ends[std::make_pair(node->GetNodeX(), node->GetNodeY())], n);
    }
    delete out;
    delete finder;
  }
}

} // namespace
} // namespace kuv
