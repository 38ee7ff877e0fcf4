#include "devices/terrain/tin.h"

#include "geometry/features.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/tests/tool_test_support.h"
#include "platform/application.h"

#include <geos_c.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace kuv::test {
namespace {

class TinTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterTinClasses();
    lines = new TEntity;
    points = new TEntity;
    tin = new TCreate_TIN;
    tin->SetLines(lines);
    tin->SetPoints(points);
    tin->FZ_LIN = "Z";
    tin->FZ_PNT = "Z";
    tin->FTolerance = 50;
    tin->FEdgeTolerance = 100;
  }
  void TearDown() override {
    delete tin;
    delete lines;
    delete points;
    ToolTest::TearDown();
  }
  TPropertyGeometryElement* feature(TGeometry* geometry, const std::string& z) {
    auto* f = new TPropertyGeometryElement;
    f->SetProperties(new TDynamicProperties);
    if (!z.empty()) f->SetPropertyStringByName("Z", z);
    f->SetGeometry(geometry);
    return f;
  }
  void line(const std::vector<std::pair<double, double>>& xy, const std::string& z) {
    auto* poly = new TPolyLineElement;
    for (auto [x, y] : xy) poly->AddXY(x, y);
    lines->AddElement(feature(poly, z));
  }
  void spot(double x, double y, const std::string& z) {
    auto* point = new TPointElement;
    point->SetMinX(x);
    point->SetMinY(y);
    points->AddElement(feature(point, z));
  }
  // The network's edges as pairs of end positions.
  std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> network() {
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
    TRectEntity* real = tin->RealEdges();
    for (int i = 0; i < real->Count(); ++i) {
      auto* edge = As<TEdge3DElement>(real->At(i));
      std::pair<double, double> a{edge->End(0)->PX(), edge->End(0)->PY()};
      std::pair<double, double> b{edge->End(1)->PX(), edge->End(1)->PY()};
      edges.insert(std::minmax(a, b));
    }
    return edges;
  }
  bool hasEdge(double x1, double y1, double x2, double y2) {
    return network().count(std::minmax(std::make_pair(x1, y1), std::make_pair(x2, y2))) != 0;
  }

  TEntity* lines = nullptr;
  TEntity* points = nullptr;
  TCreate_TIN* tin = nullptr;
};

TEST_F(TinTest, MissingInputsAreErrors) {
  tin->DoIt();
  EXPECT_EQ(tin->GetError(), 1);
  line({{0, 0}, {10, 0}}, "100");
  tin->FZ_LIN.clear();
  tin->DoIt();
  EXPECT_EQ(tin->GetError(), 2);
  EXPECT_FALSE(tin->RealEdges());
  tin->FZ_LIN = "Z";
  spot(5, 5, "110");
  tin->FZ_PNT.clear();
  tin->DoIt();
  EXPECT_EQ(tin->GetError(), 3);
}

TEST_F(TinTest, DefaultsLowHeightsAndAClosedContour) {
  tin->FTolerance = 5;
  tin->FEdgeTolerance = 0.5;
  line({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, "200");
  line({{40, 40}, {60, 60}}, "0");   // below MinZ 1
  line({{40, 60}, {60, 40}}, "");    // no height at all
  line({{30, 50}, {70, 50.5}}, "x"); // not a number
  tin->DoIt();
  EXPECT_EQ(tin->GetError(), 0);
  EXPECT_EQ(tin->FTolerance, 1000);
  EXPECT_EQ(tin->FEdgeTolerance, 100);
  EXPECT_EQ(tin->FMinZ, 1);
  EXPECT_EQ(tin->FNVertexes, 4);
  EXPECT_TRUE(hasEdge(0, 100, 0, 0)); // the closing segment ends in the first point
  // Four contour segments and one diagonal.
  EXPECT_EQ(tin->FNRealEdges, 5);
  EXPECT_EQ(tin->Edges()->Count(), 0);
  EXPECT_EQ(tin->SameOriginEdges()->Count(), 0);
  EXPECT_FALSE(tin->Vertexes());
}

TEST_F(TinTest, CloseLineEndsOfOneHeightAreJoinedAsDifferentHeights) {
  line({{0, 0}, {100, 0}}, "100");
  line({{130, 5}, {230, 5}}, "100");
  tin->FTolerance = 1000;
  tin->DoIt();
  // Ends 30 and 130 apart are joined like edges of different height; the
  // ends 230 apart are an edge of one origin.
  EXPECT_EQ(tin->FNEdges, 3);
  EXPECT_EQ(tin->FNSOEdges, 1);
  EXPECT_TRUE(hasEdge(100, 0, 130, 5));
}

TEST_F(TinTest, CrossingCandidatesAndTheOrderOfTheSets) {
  line({{5000, 5000}, {5010, 5000}}, "100"); // far away: only Lines must not be empty
  // A contour segment between two spot heights: they are never joined, but
  // the candidates that touch its ends are.
  line({{0, -10}, {0, 10}}, "150");
  spot(-5, 0, "140");
  spot(5, 0, "160");
  // A longer candidate of different heights against a shorter one of one height.
  spot(100, 0, "10");
  spot(130, 0, "10");
  spot(115, -20, "20");
  spot(115, 20, "30");
  tin->DoIt();
  EXPECT_FALSE(hasEdge(-5, 0, 5, 0));
  EXPECT_TRUE(hasEdge(-5, 0, 0, 10));
  EXPECT_TRUE(hasEdge(5, 0, 0, -10));
  EXPECT_TRUE(hasEdge(115, -20, 115, 20));
  EXPECT_FALSE(hasEdge(100, 0, 130, 0));
  EXPECT_EQ(tin->Edges()->Count(), 0);
}

TEST_F(TinTest, OfTwoCrossingCandidatesTheShorterWins) {
  line({{5000, 5000}, {5010, 5000}}, "100");
  spot(0, 0, "10");
  spot(40, 0, "20");
  spot(20, -10, "30");
  spot(20, 10, "40");
  tin->DoIt();
  EXPECT_TRUE(hasEdge(20, -10, 20, 10));
  EXPECT_FALSE(hasEdge(0, 0, 40, 0));
}

TEST_F(TinTest, NoEdgeAlongAStraightContourNorOfLengthZero) {
  line({{0, 0}, {50, 0}, {100, 0}}, "100");
  spot(50, 40, "120");
  spot(50, 0, "130"); // on the middle vertex: that vertex
  tin->DoIt();
  EXPECT_EQ(tin->FNVertexes, 4);
  EXPECT_FALSE(hasEdge(0, 0, 100, 0));
  EXPECT_EQ(network().size(), 5u);
  for (const auto& [a, b] : network()) EXPECT_NE(a, b);
}

// Concentric closed contours with spot heights between them, against GEOS.
TEST_F(TinTest, AFullNetworkHasTheEdgesOfEveryTriangulation) {
  std::mt19937_64 random(68);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::vector<std::vector<std::pair<double, double>>> contours;
  const int rings = 16, perRing = 100, spots = 400;
  for (int k = 0; k < rings; ++k) {
    double radius = 100 + 60 * k;
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < perRing; ++i) {
      double angle = 2 * M_PI * (i + jitter(random)) / perRing;
      double r = radius + 5 * jitter(random);
      xy.push_back({std::round(r * std::cos(angle) * 1000) / 1000,
                    std::round(r * std::sin(angle) * 1000) / 1000});
    }
    xy.push_back(xy.front());
    line(xy, std::to_string(100 + 10 * k));
    contours.push_back(xy);
  }
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::pair<double, double>> spotXY;
  for (int i = 0; i < spots; ++i) {
    int ring = static_cast<int>(unit(random) * (rings - 1));
    double r = 100 + 60 * ring + 15 + 30 * unit(random);
    double angle = 2 * M_PI * unit(random);
    double x = std::round(r * std::cos(angle) * 1000) / 1000;
    double y = std::round(r * std::sin(angle) * 1000) / 1000;
    spot(x, y, std::to_string(105 + 10 * ring));
    spotXY.push_back({x, y});
  }
  tin->FTolerance = 5000;
  tin->FEdgeTolerance = 100;
  tin->DoIt();
  ASSERT_EQ(tin->GetError(), 0);
  int n = rings * perRing + spots;
  ASSERT_EQ(tin->FNVertexes, n);

  GEOSContextHandle_t geos = GEOS_init_r();
  std::vector<GEOSGeometry*> all;
  for (const auto& c : contours)
    for (size_t i = 0; i + 1 < c.size(); ++i)
      all.push_back(GEOSGeom_createPointFromXY_r(geos, c[i].first, c[i].second));
  for (auto [x, y] : spotXY) all.push_back(GEOSGeom_createPointFromXY_r(geos, x, y));
  GEOSGeometry* cloud = GEOSGeom_createCollection_r(geos, GEOS_MULTIPOINT, all.data(),
                                                    static_cast<unsigned>(all.size()));
  GEOSGeometry* delaunay = GEOSDelaunayTriangulation_r(geos, cloud, 0, 1);
  ASSERT_TRUE(delaunay);
  EXPECT_EQ(tin->FNRealEdges, GEOSGetNumGeometries_r(geos, delaunay));

  // No two edges cross: noding splits none of them.
  std::vector<GEOSGeometry*> segments;
  for (const auto& [a, b] : network()) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 2, 2);
    GEOSCoordSeq_setXY_r(geos, seq, 0, a.first, a.second);
    GEOSCoordSeq_setXY_r(geos, seq, 1, b.first, b.second);
    segments.push_back(GEOSGeom_createLineString_r(geos, seq));
  }
  size_t edgeCount = segments.size();
  EXPECT_EQ(edgeCount, static_cast<size_t>(tin->FNRealEdges));
  GEOSGeometry* collection = GEOSGeom_createCollection_r(
      geos, GEOS_MULTILINESTRING, segments.data(), static_cast<unsigned>(segments.size()));
  GEOSGeometry* noded = GEOSNode_r(geos, collection);
  ASSERT_TRUE(noded);
  EXPECT_EQ(static_cast<size_t>(GEOSGetNumGeometries_r(geos, noded)), edgeCount);
  GEOSGeom_destroy_r(geos, noded);
  GEOSGeom_destroy_r(geos, collection);
  GEOSGeom_destroy_r(geos, delaunay);
  GEOSGeom_destroy_r(geos, cloud);
  GEOS_finish_r(geos);

  // Every contour segment is an edge.
  for (const auto& c : contours)
    for (size_t i = 0; i + 1 < c.size(); ++i)
      EXPECT_TRUE(hasEdge(c[i].first, c[i].second, c[i + 1].first, c[i + 1].second));
}

// With a reach smaller than the area, the run's own index of the segments
// must agree with the edge tree that the test answers from outside a run:
// every edge passes it, and two points within reach that no edge joins are
// refused, since the run refused their candidate for a crossing.
TEST_F(TinTest, TheNetworkIsMaximalWithinReach) {
  std::mt19937_64 random(1368);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 12; ++k) {
    std::vector<std::pair<double, double>> xy;
    double y0 = 25 * k + 10 * unit(random);
    for (int i = 0; i <= 60; ++i)
      xy.push_back({5.0 * i + 2 * unit(random), y0 + 8 * std::sin(i * 0.3 + k) + unit(random)});
    line(xy, std::to_string(100 + 5 * k));
  }
  for (int i = 0; i < 150; ++i) spot(300 * unit(random), 300 * unit(random), "120");
  tin->FTolerance = 40;
  tin->FEdgeTolerance = 15;
  tin->DoIt();
  ASSERT_EQ(tin->GetError(), 0);

  std::map<std::pair<double, double>, TPoint3DElement*> byPosition;
  TRectEntity* real = tin->RealEdges();
  for (int i = 0; i < real->Count(); ++i) {
    auto* edge = As<TEdge3DElement>(real->At(i));
    ASSERT_TRUE(edge);
    EXPECT_TRUE(tin->TestEdges(nullptr, nullptr, edge));
    for (int end = 0; end < 2; ++end)
      byPosition[{edge->End(end)->PX(), edge->End(end)->PY()}] = edge->End(end);
  }
  auto edges = network();
  std::vector<TPoint3DElement*> all;
  for (auto& entry : byPosition) all.push_back(entry.second);
  int refused = 0;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      TPoint3DElement* p = all[i];
      TPoint3DElement* r = all[j];
      if (std::fabs(p->PX() - r->PX()) > 40 || std::fabs(p->PY() - r->PY()) > 40) continue;
      std::pair<double, double> a{p->PX(), p->PY()}, b{r->PX(), r->PY()};
      if (edges.count(std::minmax(a, b))) continue;
      EXPECT_FALSE(tin->TestEdges(p, r, nullptr))
          << p->PX() << "," << p->PY() << " - " << r->PX() << "," << r->PY();
      ++refused;
    }
  EXPECT_GT(refused, 1000);
}

// A contour that stands still (a vertex repeated, as a GPS track gives) or
// passes a place again adds no point there: its network is that of the
// line without the repeats, and the repeats cost no search of their own.
TEST_F(TinTest, RepeatedContourVerticesAreOnePoint) {
  struct TRow {
    const char* Case;
    std::vector<std::pair<double, double>> Repeated, Plain;
  };
  const std::vector<std::pair<double, double>> still(20000, {50, 0});
  auto with = [](std::vector<std::pair<double, double>> head,
                 const std::vector<std::pair<double, double>>& middle,
                 std::vector<std::pair<double, double>> tail) {
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const TRow rows[] = {
      {"standing still in the middle",
       with({{0, 0}}, still, {{100, 0}}),
       {{0, 0}, {50, 0}, {100, 0}}},
      {"standing still at the end",
       with({{0, 0}, {100, 0}}, still, {}),
       {{0, 0}, {100, 0}, {50, 0}}},
      {"back and forth",
       {{0, 0}, {50, 0}, {100, 0}, {50, 0}, {0, 0}, {50, 0}, {100, 0}},
       {{0, 0}, {50, 0}, {100, 0}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    std::map<std::string, std::pair<int32_t, decltype(network())>> runs;
    for (const auto* xy : {&row.Repeated, &row.Plain}) {
      lines->FreeAll();
      points->FreeAll();
      line(*xy, "100");
      line({{0, 30}, {100, 30}}, "110");
      spot(50, -20, "90");
      tin->DoIt();
      ASSERT_EQ(tin->GetError(), 0);
      runs[xy == &row.Repeated ? "repeated" : "plain"] = {tin->FNVertexes, network()};
    }
    EXPECT_EQ(runs["repeated"].first, 6);
    EXPECT_EQ(runs["repeated"], runs["plain"]);
  }
}

// A vertex where an earlier line or point stands is that point; the start of
// a line stays a line end there, so an equal-height end close to it is
// joined as ends are, not as an edge of one origin.
TEST_F(TinTest, ALineEndOnAnotherLinesVertexStaysAnEnd) {
  line({{0, 0}, {100, 0}, {200, 0}}, "100");
  line({{100, 0}, {100, 100}}, "100"); // starts on the middle vertex of the first
  line({{120, -20}, {220, -20}}, "100");
  tin->FTolerance = 1000;
  tin->DoIt();
  ASSERT_EQ(tin->GetError(), 0);
  EXPECT_EQ(tin->FNVertexes, 6);
  EXPECT_TRUE(hasEdge(100, 0, 100, 100));
  TEdge3DElement* joint = nullptr;
  TRectEntity* real = tin->RealEdges();
  for (int i = 0; i < real->Count(); ++i) {
    auto* edge = As<TEdge3DElement>(real->At(i));
    auto at = [&](int end, double x, double y) {
      return edge->End(end)->PX() == x && edge->End(end)->PY() == y;
    };
    if ((at(0, 100, 0) && at(1, 120, -20)) || (at(1, 100, 0) && at(0, 120, -20))) joint = edge;
  }
  ASSERT_TRUE(joint);
  EXPECT_FALSE(joint->GetSO());
}

// Positions that are no finite numbers, finite ones whose distances are not,
// or ones too far out for the quad trees, give no network: the run ends with
// Error 4 and a protocol text.
TEST_F(TinTest, PositionsWithoutAFiniteExtentAreRefused) {
  struct TRow {
    const char* Case;
    std::vector<std::pair<double, double>> Line;
    std::pair<double, double> Spot;
  };
  const double big = 1.797e308;
  const TRow rows[] = {
      {"extent past the range of a double", {{-big, 0}, {big, 10}}, {0, 5}},
      {"height of the extent past it", {{0, -big}, {10, big}}, {5, 0}},
      {"a vertex that is no number", {{0, 0}, {NAN, 10}, {20, 0}}, {5, 5}},
      {"an infinite vertex", {{0, 0}, {INFINITY, 10}}, {5, 5}},
      {"an infinite spot height", {{0, 0}, {10, 10}}, {-INFINITY, 5}},
      {"beyond what the quad trees hold", {{0, 0}, {1e13, 10}}, {5, 5}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    lines->FreeAll();
    points->FreeAll();
    Delivered().clear();
    line(row.Line, "100");
    spot(row.Spot.first, row.Spot.second, "120");
    tin->FComment = "TIN";
    tin->DoIt();
    ProcessMessages();
    EXPECT_EQ(tin->GetError(), 4);
    EXPECT_EQ(
        DeliveredTexts(tm_AddToProtocol),
        std::vector<std::string>{"TIN: souřadnice bodů jsou mimo rozsah, síť nelze vytvořit"});
    EXPECT_FALSE(tin->Vertexes());
    ASSERT_TRUE(tin->RealEdges());
    EXPECT_EQ(tin->RealEdges()->Count(), 0);
    // The next run over sound lines builds its network.
    lines->FreeAll();
    points->FreeAll();
    line({{0, 0}, {100, 0}}, "100");
    line({{0, 50}, {100, 50}}, "110");
    tin->DoIt();
    EXPECT_EQ(tin->GetError(), 0);
    EXPECT_EQ(tin->FNRealEdges, 4); // two segments, two rungs between their ends
  }
}

TEST_F(TinTest, EdgesSortByLength) {
  auto* set = new TRectEntity;
  for (double length : {5.0, 1.0, 3.0, 3.0, 8.0}) {
    auto* edge = new TEdge3DElement;
    edge->SetLength(length);
    set->AddElement(edge);
  }
  auto lengths = [&] {
    std::vector<double> result;
    for (int i = 0; i < set->Count(); ++i)
      result.push_back(As<TEdge3DElement>(set->At(i))->GetLength());
    return result;
  };
  auto* sorter = new TSortEdges3D;
  sorter->SetInput(set);
  sorter->DoIt();
  EXPECT_EQ(lengths(), (std::vector<double>{1, 3, 3, 5, 8}));
  sorter->SetDown(true);
  sorter->DoIt();
  EXPECT_EQ(lengths(), (std::vector<double>{8, 5, 3, 3, 1}));
  // A length that is no number leaves the order to the insertion sort,
  // which keeps every child.
  As<TEdge3DElement>(set->At(1))->SetLength(NAN);
  sorter->DoIt();
  EXPECT_EQ(set->Count(), 5);
  sorter->SetInput(nullptr);
  delete sorter;
  delete set;
}

} // namespace
} // namespace kuv::test
