// Joining forest lines: master ends, sharp vertices and slave ends moved onto master lines, what
// the results record, and the realistic stand map closed again after its line ends were moved.
#include "forest/join_lhc_lines.h"

#include "forest/register_classes.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "geometry/tests/built_faces.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/tests/geos_faces.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuv::test {
namespace {

using Points = std::vector<std::pair<double, double>>;
using Lines = std::vector<Points>;

// A null line gives an empty list, so a missing line reads like an empty one; tests that must tell
// them apart check the pointer first.
Points pointsOf(TPolyElement* line) {
  Points points;
  for (int i = 0; line && i < line->GetCoordsCount(); ++i)
    points.emplace_back(line->GetX(i), line->GetY(i));
  return points;
}

TPolyLineElement* lineOf(TElement* feature) {
  return As<TPolyLineElement>(As<TGeometryElement>(feature)->GetGeometry());
}

class JoinLHCLinesTest : public WorldGeometryTest {
protected:
  // The forest classes have to be registered for the test that makes the tool by its class name.
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterForestClasses();
  }

  // A layer of line features.
  static TRectEntity* layerOf(const Lines& lines) {
    // One feature per line in the given order, so index i in the layer matches index i in the
    // list; linesOf and the comparisons rely on it. The caller owns the layer and deletes it.
    auto* layer = new TRectEntity;
    for (const Points& points : lines) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(line);
      layer->AddAndUpdateRect(feature);
    }
    return layer;
  }
  // Gives the stored doubles unrounded, so the tests compare them exactly: a snapped end must
  // equal the target's coordinates and not just come near.
  static Lines linesOf(TEntity* layer) {
    Lines lines;
    for (int i = 0; layer && i < layer->Count(); ++i)
      lines.push_back(pointsOf(lineOf(layer->At(i))));
    return lines;
  }
};

// One run of the tool on a small map: the lines before and after, and what the results record.
// An empty expectation of the lines means that they stay as they were.
struct TJoinCase {
  const char* name;
  Lines masters;
  Lines slaves = {}; // none: no SlaveLines at all
  // Both default to 0.2, the distance the case coordinates are laid out for: gaps of up to 0.18
  // are bridged and 0.3 is not.
  double masterDistance = 0.2;
  double slaveDistance = 0.2;
  bool angle = false;
  bool singularities = false;
  bool noBorderPoints = false;
  bool joinMasterLines = false;
  Lines mastersAfter = {};
  Lines slavesAfter = {};
  // Positions before the move: an end taken from (10, 0) to (10.1, 0.1) is recorded as (10, 0).
  // Left empty, they state that nothing was recorded.
  Points result = {}, sing = {}, slave = {};
};

TEST_F(JoinLHCLinesTest, JoiningCases) {
  // B2 is a V whose tip lies behind and beside the end of A (0,0)-(10,0), out of its direction.
  const Points a{{0, 0}, {10, 0}};
  // The tip lies 0.1 back and 0.15 aside, about 0.18 from the end of A, so distance alone accepts
  // it; but A runs forward there, so angle mode passes over it.
  const Points vTip{{5, 5}, {9.9, 0.15}, {5, -5}};
  // Some traces. In the vertex and segment case the end (9.95, 0.1) is 0.05 from the segment x =
  // 10 and 0.11 from the vertex (10, 0), yet the vertex is taken; without it the end goes to the
  // foot (10, 0.1). In the two cases with (10.15, 0) and (9.95, 0.1) the second is nearer, 0.11
  // against 0.15, but lies behind, so angle mode takes the first. The slave at (10.1, -0.05) goes
  // to (10.1, 0.1), although A once ended nearer at (10, 0), because the master pass has already
  // moved that end.
  const TJoinCase cases[] = {
      {.name = "zero distances move nothing",
       .masters = {a, {{10.1, 0.1}, {10.1, 10}}, {{3, 5}, {4, 0.1}, {5, 5}}},
       .slaves = {{{5, 0.1}, {5, 3}}},
       .masterDistance = 0,
       .slaveDistance = 0,
       .singularities = true},
      {.name = "end onto the nearest vertex of another line",
       .masters = {a, {{10.1, 0.1}, {10.1, 10}}},
       .mastersAfter = {{{0, 0}, {10.1, 0.1}}, {{10.1, 0.1}, {10.1, 10}}},
       .result = {{10, 0}}},
      {.name = "joining master lines changes nothing",
       .masters = {a, {{10.1, 0.1}, {10.1, 10}}},
       .joinMasterLines = true,
       .mastersAfter = {{{0, 0}, {10.1, 0.1}}, {{10.1, 0.1}, {10.1, 10}}},
       .result = {{10, 0}}},
      {.name = "end already on the vertex: neither moved nor recorded",
       .masters = {a, {{10, 0}, {10, 10}}, {{-5, 5}, {0, 0}}}},
      {.name = "a vertex wins over a nearer segment",
       .masters = {{{0, 0.1}, {9.95, 0.1}}, {{10, -5}, {10, 0}, {10, 5}}},
       .mastersAfter = {{{0, 0.1}, {10, 0}}, {{10, -5}, {10, 0}, {10, 5}}},
       .result = {{9.95, 0.1}}},
      {.name = "onto the foot on a segment when no vertex is near",
       .masters = {{{0, 0.1}, {9.95, 0.1}}, {{10, -5}, {10, 5}}},
       .mastersAfter = {{{0, 0.1}, {10, 0.1}}, {{10, -5}, {10, 5}}},
       .result = {{9.95, 0.1}}},
      {.name = "beyond the snap distance nothing moves", .masters = {a, {{10.3, 0}, {10.3, 10}}}},
      {.name = "a line never snaps to itself", .masters = {{{0, 0}, {5, 0}, {5, 5}, {0.1, 0.1}}}},
      {.name = "short line hanging on a line end keeps its other end",
       .masters = {a, {{10, 0}, {10.1, 0.1}}}},
      {.name = "short line hanging elsewhere is pulled onto the line end",
       .masters = {{{10, 0.3}, {10.1, 0.1}}, a},
       .mastersAfter = {{{10, 0.3}, {10, 0}}, a},
       .result = {{10.1, 0.1}}},
      {.name = "a long line is pulled however it hangs",
       .masters = {a, {{10, 0}, {10, 3}, {10.1, 0.1}}},
       .mastersAfter = {a, {{10, 0}, {10, 3}, {10, 0}}},
       .result = {{10.1, 0.1}}},
      {.name = "plain mode: the nearest vertex, behind the end",
       .masters = {a, {{10.15, 0}, {10.15, 5}}, {{9, 0.5}, {9.95, 0.1}, {9.8, 5}}},
       .mastersAfter = {{{0, 0}, {9.95, 0.1}},
                        {{10.15, 0}, {10.15, 5}},
                        {{9, 0.5}, {9.95, 0.1}, {9.8, 5}}},
       .result = {{10, 0}}},
      {.name = "angle mode: the vertex ahead of the end",
       .masters = {a, {{10.15, 0}, {10.15, 5}}, {{9, 0.5}, {9.95, 0.1}, {9.8, 5}}},
       .angle = true,
       .mastersAfter = {{{0, 0}, {10.15, 0}},
                        {{10.15, 0}, {10.15, 5}},
                        {{9, 0.5}, {9.95, 0.1}, {9.8, 5}}},
       .result = {{10, 0}}},
      {.name = "plain mode: a master end snaps to the vertex out of its direction",
       .masters = {a, vTip},
       .mastersAfter = {{{0, 0}, {9.9, 0.15}}, vTip},
       .result = {{10, 0}}},
      {.name = "angle mode: a master end finding nothing ahead stays",
       .masters = {a, vTip},
       .angle = true},
      {.name = "angle mode: a slave end finding nothing ahead is tried by distance",
       .masters = {vTip},
       .slaves = {a},
       .angle = true,
       .slavesAfter = {{{0, 0}, {9.9, 0.15}}},
       .slave = {{10, 0}}},
      {.name = "angle mode: a slave end snaps ahead when it can",
       .masters = {{{10.15, 0}, {10.15, 5}}, {{9, 0.5}, {9.95, 0.1}, {9.8, 5}}},
       .slaves = {a},
       .angle = true,
       .slavesAfter = {{{0, 0}, {10.15, 0}}},
       .slave = {{10, 0}}},
      {.name = "slaves snap onto masters only",
       .masters = {a},
       .slaves =
           {{{0, 5}, {10, 5}}, {{10.1, 5.1}, {10.1, 10}}, {{5, 0.1}, {5, 3}}, {{0, 0}, {-5, 5}}},
       .slavesAfter =
           {{{0, 5}, {10, 5}}, {{10.1, 5.1}, {10.1, 10}}, {{5, 0}, {5, 3}}, {{0, 0}, {-5, 5}}},
       .slave = {{5, 0.1}}},
      {.name = "slaves snap within their own distance",
       .masters = {a},
       .slaves = {{{5, 0.3}, {5, 3}}, {{10.5, 0}, {10.5, 3}}},
       .masterDistance = 0.1,
       .slaveDistance = 0.4,
       .slavesAfter = {{{5, 0}, {5, 3}}, {{10.5, 0}, {10.5, 3}}},
       .slave = {{5, 0.3}}},
      {.name = "slaves onto masters where the master pass left them",
       .masters = {a, {{10.1, 0.1}, {10.1, 10}}},
       .slaves = {{{10.1, -0.05}, {10, -5}}},
       .mastersAfter = {{{0, 0}, {10.1, 0.1}}, {{10.1, 0.1}, {10.1, 10}}},
       .slavesAfter = {{{10.1, 0.1}, {10, -5}}},
       .result = {{10, 0}},
       .slave = {{10.1, -0.05}}},
      {.name = "a sharp vertex onto the neighbouring line",
       .masters = {a, {{3, 5}, {4, 0.1}, {5, 5}}},
       .singularities = true,
       .mastersAfter = {a, {{3, 5}, {4, 0}, {5, 5}}},
       .sing = {{4, 0.1}}},
      {.name = "sharp vertices near the line ends are left out",
       .masters = {a, {{3, 5}, {4, 0.1}, {5, 5}}},
       .singularities = true,
       .noBorderPoints = true},
      {.name = "single vertices and closed lines are passed over",
       .masters = {a, {{5, 0.1}}, {{5, -0.1}, {3, -3}, {7, -3}, {5, -0.1}}, {{2, 0.1}, {2, 0.1}}},
       .slaves = {{{6, 0.1}}, {{7, 0.1}, {7, 3}, {8, 3}, {7, 0.1}}}},
      {.name = "single vertices and closed lines are passed over in angle mode",
       .masters = {a, {{5, 0.1}}, {{5, -0.1}, {3, -3}, {7, -3}, {5, -0.1}}, {{2, 0.1}, {2, 0.1}}},
       .slaves = {{{6, 0.1}}, {{7, 0.1}, {7, 3}, {8, 3}, {7, 0.1}}},
       .angle = true},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRectEntity* masters = layerOf(c.masters);
    // A null layer instead of an empty one, so the cases without slaves also cover a tool whose
    // SlaveLines was set to null.
    TRectEntity* slaves = c.slaves.empty() ? nullptr : layerOf(c.slaves);
    auto* tool = new TJoinLHCLines;
    tool->SetMasterLines(masters);
    tool->SetSlaveLines(slaves);
    tool->SetMasterSnapDistance(c.masterDistance);
    tool->SetSlaveSnapDistance(c.slaveDistance);
    tool->SetSnapInAngle(c.angle);
    tool->SetAngleTolerance(0.3);
    tool->SetSingularities(c.singularities);
    tool->SetNoBorderPoints(c.noBorderPoints);
    tool->SetJoinMasterLines(c.joinMasterLines);
    tool->DoIt();
    EXPECT_EQ(linesOf(masters), c.mastersAfter.empty() ? c.masters : c.mastersAfter);
    if (slaves) {
      EXPECT_EQ(linesOf(slaves), c.slavesAfter.empty() ? c.slaves : c.slavesAfter);
    }
    ASSERT_NE(tool->GetLResult(), nullptr);
    ASSERT_NE(tool->GetLSing(), nullptr);
    ASSERT_NE(tool->GetLSlave(), nullptr);
    EXPECT_EQ(pointsOf(tool->GetLResult()), c.result);
    EXPECT_EQ(pointsOf(tool->GetLSing()), c.sing);
    EXPECT_EQ(pointsOf(tool->GetLSlave()), c.slave);
    // The collection of sharp vertices depends on the search being switched on, not on something
    // being found.
    EXPECT_EQ(tool->GetSings() != nullptr, c.singularities);
    // A moved line's extent covers its vertices.
    for (TEntity* layer : {static_cast<TEntity*>(masters), static_cast<TEntity*>(slaves)})
      for (int i = 0; layer && i < layer->Count(); ++i) {
        // An end moved from (10, 0) to (10.1, 0.1) needs a maximum X of at least 10.1; a stale
        // extent would hide the line from searches by rectangle. A larger extent than needed
        // passes.
        TPolyLineElement* line = lineOf(layer->At(i));
        for (auto [x, y] : pointsOf(line)) {
          EXPECT_LE(line->GetMinX(), x);
          EXPECT_GE(line->GetMaxX(), x);
          EXPECT_LE(line->GetMinY(), y);
          EXPECT_GE(line->GetMaxY(), y);
        }
      }
    EXPECT_TRUE(ui.Shown.empty());
    // The tool goes first, while the layers it points to still exist; its result lines are its
    // children and go with it. Deleting null slaves does nothing.
    delete tool;
    delete masters;
    delete slaves;
  }
}

TEST_F(JoinLHCLinesTest, ResultsAreRenewedEachRunAndSharpVerticesOnlyWhenSearched) {
  TRectEntity* masters = layerOf({{{0, 0}, {10, 0}}, {{3, 5}, {4, 0.1}, {5, 5}}});
  auto* tool = As<TJoinLHCLines>(CreateElementByClassName("TJoinLHCLines"));
  ASSERT_NE(tool, nullptr);
  tool->SetMasterLines(masters);
  tool->SetMasterSnapDistance(0.2);
  tool->SetSingularities(true);
  tool->DoIt();
  EXPECT_EQ(tool->GetLResult()->GetName(), "ResMaster");
  EXPECT_EQ(tool->GetLSing()->GetName(), "ResSing");
  EXPECT_EQ(tool->GetLSlave()->GetName(), "ResSlave");
  TEntity* sings = tool->GetSings();
  ASSERT_NE(sings, nullptr);
  ASSERT_EQ(sings->Count(), 1);
  auto* sing = As<TSingularity>(sings->At(0));
  ASSERT_NE(sing, nullptr);
  // The finding refers to the layer's own line and a vertex number, here 1, the tip of the V, and
  // not to a copy.
  EXPECT_EQ(sing->GetLine(), lineOf(masters->At(1)));
  EXPECT_EQ(sing->GetCoordIndex(), 1);
  // The tip was recorded where it stood; in the layer it now lies at (4, 0).
  EXPECT_EQ(pointsOf(tool->GetLSing()), (Points{{4, 0.1}}));
  // The results are the tool's children; a second run frees them and makes new ones.
  TElementRef<TPolyLineElement> firstResult = tool->GetLResult();
  TElementRef<TPolyLineElement> firstSing = tool->GetLSing();
  TElementRef<TEntity> firstSings = sings;
  EXPECT_GE(tool->IndexOf(firstResult.Get()), 0);
  EXPECT_GE(tool->IndexOf(firstSings.Get()), 0);
  // The second run skips the search: the recorded line of sharp vertices is renewed and empty,
  // while the collection from the first run stays.
  tool->SetSingularities(false);
  tool->DoIt();
  EXPECT_EQ(firstResult.Get(), nullptr);
  EXPECT_EQ(firstSing.Get(), nullptr);
  ASSERT_NE(tool->GetLSing(), nullptr);
  EXPECT_TRUE(pointsOf(tool->GetLSing()).empty());
  EXPECT_EQ(tool->GetSings(), firstSings.Get()) << "kept without a search";
  EXPECT_NE(tool->GetSings(), nullptr);
  // The third run searches again: the tip is still sharp and is found, but already at (4, 0) it
  // has nowhere to move, so nothing is recorded.
  tool->SetSingularities(true);
  tool->DoIt();
  EXPECT_EQ(firstSings.Get(), nullptr) << "replaced by the new search";
  ASSERT_NE(tool->GetSings(), nullptr);
  ASSERT_EQ(tool->GetSings()->Count(), 1);
  EXPECT_TRUE(pointsOf(tool->GetLSing()).empty()) << "the sharp vertex lies on the line already";
  delete tool;
  delete masters;
}

TEST_F(JoinLHCLinesTest, WithoutMasterLinesOnlyTheMessage) {
  // The slave end would be within reach of a line along y = 0, but the tool stops before its slave
  // pass and makes no results, unlike a run that merely finds nothing.
  TRectEntity* slaves = layerOf({{{5, 0.1}, {5, 3}}});
  auto* tool = new TJoinLHCLines;
  tool->SetSlaveLines(slaves);
  tool->SetSlaveSnapDistance(0.2);
  tool->DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "JoinLHCLines - MasterLines not found !!!!");
  EXPECT_EQ(tool->GetLResult(), nullptr);
  EXPECT_EQ(tool->GetLSlave(), nullptr);
  EXPECT_EQ(linesOf(slaves), (Lines{{{5, 0.1}, {5, 3}}}));
  delete tool;
  delete slaves;
}

// What the main tool heard from the joining tool: the caption it started with, its progress
// texts in order, and whether it ended the run.
struct TJoinHeard {
  // Handle of the tool under test; messages from other senders are ignored. It must be set before
  // DoIt, or the run goes unheard.
  uint64_t tool = 0;
  std::vector<std::string> captions, texts;
  bool ended = false;
};
// One shared record, because the main tool is handed to the world and the test keeps no pointer to
// it. It lives to the end of the program, so a test has to reset it first.
TJoinHeard& joinHeard() {
  static TJoinHeard heard;
  return heard;
}

class TJoinMainTool : public TTechnology {
  KUV_CLASS(TJoinMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    // Only listens: what concerns the tool is copied out before the base class gets the message,
    // as it receives the pointer by reference and may change it. Kind and number are both checked,
    // since the texts can be read only from the right class.
    if (message && message->SenderHandle() == joinHeard().tool) {
      if (auto* start = As<TProgressMessage>(message);
          start && start->GetMessage() == tm_StartProgress)
        joinHeard().captions.push_back(start->FProcessName);
      if (auto* text = As<TNelpaTextMessage>(message);
          text && text->GetMessage() == tm_ProgressText)
        joinHeard().texts.push_back(text->GetText());
      if (message->GetMessage() == tm_EndProgress) joinHeard().ended = true;
    }
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TJoinMainTool, TTechnology, "tests") {}

TEST_F(JoinLHCLinesTest, ProgressNamesEachPass) {
  world->SetMainTool(new TJoinMainTool);
  TRectEntity* masters = layerOf({{{0, 0}, {10, 0}}, {{3, 5}, {4, 0.1}, {5, 5}}});
  TRectEntity* slaves = layerOf({{{5, 0.1}, {5, 3}}});
  auto* tool = new TJoinLHCLines;
  joinHeard() = {};
  joinHeard().tool = tool->Handle();
  tool->SetComment("Spojování linií");
  tool->SetMasterLines(masters);
  tool->SetSlaveLines(slaves);
  tool->SetMasterSnapDistance(0.2);
  tool->SetSlaveSnapDistance(0.2);
  tool->SetSingularities(true);
  tool->DoIt();
  ProcessMessages();
  EXPECT_EQ(joinHeard().captions, std::vector<std::string>{"Spojování linií"});
  // The search for sharp vertices comes before the master pass, though they are moved after it.
  // The order of the texts is part of the check.
  EXPECT_EQ(joinHeard().texts,
            (std::vector<std::string>{"Příprava vrstev...", "Hledání singularit...",
                                      "Připojování Master Lines", "Připojování Singularit",
                                      "Připojování Slave Lines"}));
  EXPECT_EQ(pointsOf(tool->GetLSing()), (Points{{4, 0.1}}));
  EXPECT_EQ(pointsOf(tool->GetLSlave()), (Points{{5, 0.1}}));
  EXPECT_TRUE(joinHeard().ended) << "the run ends its progress display";
  delete tool;
  delete masters;
  delete slaves;
}

// --- the realistic stand map -----------------------------------------------------------------

// The WKT of every stand group of the fixture (the CSV's first, quoted field).
std::vector<std::string> standMapWkts() {
  // A missing file is no error here: the list stays empty and the test stops at its check of the
  // number of lines.
  std::ifstream in(std::string(KUV_TEST_DATA) + "/stand_map.csv");
  std::vector<std::string> wkts;
  std::string line;
  std::getline(in, line); // header
  // Takes the text between the first two quotes: for "ABC",7 the second quote is at 4, so 3
  // characters from index 1 are cut. Expects a feature on one row, starting with a quote; other
  // rows are passed over.
  while (std::getline(in, line))
    if (line.size() > 1 && line[0] == '"') wkts.push_back(line.substr(1, line.find('"', 1) - 1));
  return wkts;
}

// The border lines of the map: every polygon's rings noded together and merged into lines
// from node to node (islands stay closed rings).
Lines standMapBorderLines() {
  GEOSContextHandle_t geos = GEOS_init_r();
  GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
  std::vector<GEOSGeometry*> boundaries;
  for (const std::string& wkt : standMapWkts()) {
    GEOSGeometry* shape = GEOSWKTReader_read_r(geos, reader, wkt.c_str());
    if (!shape) continue;
    // The boundary turns a polygon into its rings, outer and inner, as plain lines; a shape that
    // could not be read was passed over.
    boundaries.push_back(GEOSBoundary_r(geos, shape));
    GEOSGeom_destroy_r(geos, shape);
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, boundaries.data(),
                                                  static_cast<unsigned>(boundaries.size()));
  // The union splits the rings where they meet and keeps a stretch drawn by two neighbours once;
  // the collection before it owns the boundaries, so they are not destroyed singly.
  GEOSGeometry* noded = GEOSUnaryUnion_r(geos, all);
  // Merging runs on through points where two pieces meet and stops where three or more do, so the
  // lines reach from node to node.
  GEOSGeometry* merged = GEOSLineMerge_r(geos, noded);
  Lines lines;
  for (int i = 0; i < GEOSGetNumGeometries_r(geos, merged); ++i) {
    const GEOSCoordSequence* seq =
        GEOSGeom_getCoordSeq_r(geos, GEOSGetGeometryN_r(geos, merged, i));
    unsigned int n = 0;
    GEOSCoordSeq_getSize_r(geos, seq, &n);
    Points points;
    for (unsigned int k = 0; k < n; ++k) {
      double x = 0, y = 0;
      GEOSCoordSeq_getXY_r(geos, seq, k, &x, &y);
      points.emplace_back(x, y);
    }
    lines.push_back(points);
  }
  GEOSGeom_destroy_r(geos, merged);
  GEOSGeom_destroy_r(geos, noded);
  GEOSGeom_destroy_r(geos, all);
  GEOSWKTReader_destroy_r(geos, reader);
  GEOS_finish_r(geos);
  return lines;
}

TEST_F(JoinLHCLinesTest, StandMapWithMovedLineEndsIsClosedAgain) {
  const Lines borders = standMapBorderLines();
  ASSERT_GT(borders.size(), 300u) << KUV_TEST_DATA << "/stand_map.csv: the stand map fixture";
  const std::vector<double> faces = GeosFaceAreas(borders);
  ASSERT_GT(faces.size(), 200u);

  // The open lines' ends by node; one end of each node moved by 5 mm to 3 cm.
  std::map<std::pair<double, double>, std::vector<std::pair<size_t, bool>>> nodes;
  for (size_t i = 0; i < borders.size(); ++i) {
    const Points& line = borders[i];
    ASSERT_GE(line.size(), 2u);
    if (line.front() == line.back()) continue; // an island
    // Exact coordinates serve as the key: after noding, lines that meet share the very same
    // doubles. The flag is true for the first vertex and false for the last.
    nodes[line.front()].emplace_back(i, true);
    nodes[line.back()].emplace_back(i, false);
  }
  Lines moved = borders;
  Points movedEnds;
  std::mt19937 random(57);
  std::uniform_real_distribution<double> radius(0.005, 0.03), direction(0, 2 * std::numbers::pi);
  for (auto& [at, ends] : nodes) {
    // With three ends or more, at least two stay put and mark where the node was, so the moved one
    // has a vertex to return to.
    ASSERT_GE(ends.size(), 3u) << "lines run on through nodes of two";
    auto [line, begin] = ends[random() % ends.size()];
    std::pair<double, double>& end = begin ? moved[line].front() : moved[line].back();
    const double r = radius(random), d = direction(random);
    end = {end.first + r * std::cos(d), end.second + r * std::sin(d)};
    // Stored after the move, as the tool records an end where it found it.
    movedEnds.push_back(end);
  }
  ASSERT_GT(movedEnds.size(), 150u);
  // The moved ends leave the network open: its faces are no longer the map's.
  EXPECT_NE(BuiltFaceAreas(moved).size(), faces.size());

  TRectEntity* masters = layerOf(moved);
  auto* tool = new TJoinLHCLines;
  tool->SetMasterLines(masters);
  // Far above the largest move of 0.03, so each moved end is in reach of its node.
  tool->SetMasterSnapDistance(0.2);
  tool->DoIt();
  Points recorded = pointsOf(tool->GetLResult());
  // The tool records in its own order and the nodes were walked by coordinate, so both lists are
  // sorted before comparing.
  std::sort(recorded.begin(), recorded.end());
  std::sort(movedEnds.begin(), movedEnds.end());
  EXPECT_EQ(recorded, movedEnds) << "exactly the moved ends, each once";
  EXPECT_EQ(linesOf(masters), borders) << "every end back on its node";
  EXPECT_TRUE(pointsOf(tool->GetLSing()).empty());
  EXPECT_TRUE(pointsOf(tool->GetLSlave()).empty());

  const std::vector<double> built = BuiltFaceAreas(linesOf(masters));
  ASSERT_EQ(built.size(), faces.size());
  for (size_t i = 0; i < faces.size(); ++i) EXPECT_NEAR(built[i], faces[i], 0.01) << i;
  delete tool;
  delete masters;
}

} // namespace
} // namespace kuv::test
