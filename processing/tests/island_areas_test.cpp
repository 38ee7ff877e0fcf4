// Island areas of the reference areas of a layer: touching areas merge, separate ones are
// numbered, surrounded ground becomes a hole and no island, and random grids agree with the
// polygons of GEOS's union of the reference cells.
#include "processing/areas/island_areas.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A grid of cells whose nodes are jittered; each cell is a line-bounded area
// of a feature of the layer: a reference feature (TDiredAreaElement) where
// `ref` is set, a plain one where `other` is, none elsewhere.
class IslandGrid {
public:
  // Nodes stand 10 apart. A jitter of 0 gives exact squares of 100; with 2.5 two neighbouring
  // nodes stay at least 5 apart along their axis, so no cell folds over and its centre stays
  // inside.
  IslandGrid(int n, std::mt19937& random, double jitter) : n(n) {
    std::uniform_real_distribution<double> shift(-jitter, jitter);
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        node[{i, j}] = {10.0 * i + shift(random), 10.0 * j + shift(random)};
  }
  ~IslandGrid() {
    // The layer's features refer to areas held by `areas`, so the layer goes first.
    layer.reset();
    delete areas;
  }
  // Builds the cells' areas and the features of the cells marked.
  void build(const std::set<std::pair<int, int>>& ref, const std::set<std::pair<int, int>>& other) {
    // Each border is made once and so becomes one line object for both cells beside it; a grid of
    // n = 3 has 2 * 3 * 4 = 24 lines.
    auto* network = new TRectEntity;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        if (i < n) network->AddAndUpdateRect(line({i, j}, {i + 1, j}));
        if (j < n) network->AddAndUpdateRect(line({i, j}, {i, j + 1}));
      }
    TAreasFromClearLines builder;
    builder.SetInput(network);
    builder.DoIt();
    areas = As<TEntity>(builder.GetOutput());
    // Detaches the result from the builder, since the grid keeps it beyond this function and
    // deletes it in its destructor.
    builder.SetOutput(nullptr);
    for (auto [cells, isRef] : {std::pair{&ref, true}, {&other, false}})
      for (auto [i, j] : *cells) {
        auto [x, y] = centre(i, j);
        // The cell's area is found by its centre, so the order in which the builder returns areas
        // does not matter.
        TAreaElement* area = nullptr;
        for (int k = 0; k < areas->Count() && !area; ++k)
          if (auto* a = As<TAreaElement>(areas->At(k)); a && a->IsHitByXY(x, y, 0)) area = a;
        TGeometryElement* feature = isRef ? new TDiredAreaElement : new TGeometryElement;
        feature->SetGeometry(area);
        layer->AddElement(feature);
      }
    DestroyElement(network);
  }
  std::pair<double, double> centre(int i, int j) {
    double x = 0, y = 0;
    for (auto c : corners(i, j)) {
      x += node[c].first / 4;
      y += node[c].second / 4;
    }
    return {x, y};
  }
  // The corners follow each other around the cell, as a ring needs; listed row by row they would
  // make the GEOS polygon cross itself.
  std::vector<std::pair<int, int>> corners(int i, int j) {
    return {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
  }

  int n;
  std::map<std::pair<int, int>, std::pair<double, double>> node;
  std::unique_ptr<TGeometryElementCollection> layer =
      std::make_unique<TGeometryElementCollection>();
  TEntity* areas = nullptr;

private:
  TPolyLineElement* line(std::pair<int, int> a, std::pair<int, int> b) {
    auto* l = new TPolyLineElement;
    l->AddXY(node[a].first, node[a].second);
    l->AddXY(node[b].first, node[b].second);
    return l;
  }
};

int holeCount(TAreaElement* area) { return area->GetHoles() ? area->GetHoles()->Count() : 0; }

class IslandAreas : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterExchangeClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override { SetUserInterface(nullptr); }
  // Runs the tool over the grid's layer; the islands (owned by the caller).
  std::unique_ptr<TEntity> islands(IslandGrid& grid) {
    TCreateIslandAreas tool;
    tool.SetRefAreaClassName("TDiredAreaElement");
    tool.SetInput(grid.layer.get());
    tool.DoIt();
    return std::unique_ptr<TEntity>(As<TEntity>(tool.GetOutput()));
  }
  THeadlessUserInterface ui;
  std::mt19937 random{132};
};

TEST_F(IslandAreas, Cases) {
  using Cells = std::set<std::pair<int, int>>;
  struct Case {
    const char* name;
    Cells ref, other;
    std::vector<double> areas; // of the islands in order, holes taken off
    std::vector<int> holes;
  };
  // Cells without jitter have area 100, so the rows add up by counting: eight cells around the
  // middle give 800 with one hole, whether the middle belongs to the other class or to no feature.
  const std::vector<Case> cases = {
      {"two touching", {{0, 0}, {1, 0}}, {}, {200}, {0}},
      {"two apart", {{0, 0}, {2, 0}}, {{1, 0}}, {100, 100}, {0, 0}},
      {"other class surrounded",
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
       {{1, 1}},
       {800},
       {1}},
      {"ground enclosed",
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
       {},
       {800},
       {1}},
      {"other class alone", {}, {{0, 0}, {1, 1}}, {}, {}},
  };
  for (const Case& c : cases) {
    IslandGrid grid(3, random, 0);
    grid.build(c.ref, c.other);
    // Declared after the grid and so destroyed before it, while the lines the islands share with
    // the grid still exist.
    std::unique_ptr<TEntity> result = islands(grid);
    // A layer without a reference feature still gives an output, only an empty one; an empty layer
    // gives none, as a later test shows.
    ASSERT_TRUE(result) << c.name;
    std::vector<double> areas;
    std::vector<int> holes;
    std::vector<std::string> names, expectedNames;
    for (int i = 0; i < result->Count(); ++i) {
      auto* island = As<TAreaElement>(result->At(i));
      ASSERT_NE(island, nullptr);
      areas.push_back(std::round(std::abs(island->GetRealArea())));
      holes.push_back(holeCount(island));
      names.push_back(island->GetName());
      expectedNames.push_back(std::to_string(i + 1));
    }
    EXPECT_EQ(areas, c.areas) << c.name;
    EXPECT_EQ(holes, c.holes) << c.name;
    EXPECT_EQ(names, expectedNames) << c.name;
  }
}

TEST_F(IslandAreas, SharedLineIsNotPartOfTheIsland) {
  // The reference cells (0, 0) and (1, 0) meet along x = 10, the other cell (0, 1) borders the
  // first along y = 10, and (1, 1) has no feature.
  IslandGrid grid(2, random, 0);
  grid.build({{0, 0}, {1, 0}}, {{0, 1}});
  TCreateIslandAreas tool;
  tool.SetRefAreaClassName("TDiredAreaElement");
  // The line between the two reference cells, and the one between a
  // reference cell and the other cell.
  TPolyLineElement* inner = nullptr;
  TPolyLineElement* edge = nullptr;
  TPolyLineElement* otherOnly = nullptr;
  for (int k = 0; k < grid.areas->Count(); ++k)
    for (TElement* e : As<TEntity>(grid.areas->At(k))->Elements())
      if (auto* l = As<TPolyLineElement>(e)) {
        const double x0 = l->GetX(0), y0 = l->GetY(0), x1 = l->GetX(1), y1 = l->GetY(1);
        // Exact comparison works because this grid has no jitter; min and max make the match
        // independent of the line's direction.
        if (x0 == 10 && x1 == 10 && std::min(y0, y1) == 0) inner = l;
        if (y0 == 10 && y1 == 10 && std::max(x0, x1) == 10) edge = l;
        if (y0 == 20 && y1 == 20 && std::max(x0, x1) == 10) otherOnly = l;
      }
  ASSERT_TRUE(inner && edge && otherOnly);
  // TestLine answers true for a line the island must leave out: reference areas on both sides, on
  // neither, or no line at all. Just the class name has been set on this tool; it is never run.
  EXPECT_TRUE(tool.TestLine(inner));
  EXPECT_FALSE(tool.TestLine(edge));
  EXPECT_TRUE(tool.TestLine(otherOnly));
  EXPECT_TRUE(tool.TestLine(nullptr));
  std::unique_ptr<TEntity> result = islands(grid);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Count(), 1);
  auto* island = As<TEntity>(result->At(0));
  // The island is made of the layer's own line objects: the outer border is found by pointer, the
  // border between the merged cells is gone.
  EXPECT_EQ(island->IndexOf(inner), -1);
  EXPECT_GE(island->IndexOf(edge), 0);
  // The layer keeps its areas.
  EXPECT_EQ(grid.layer->Count(), 3);
  // The inner border still belongs to the cells on both its sides, so merging took nothing from
  // the layer.
  EXPECT_GE(inner->GetOwnersCount(), 2);
}

TEST_F(IslandAreas, NothingWithoutClassOrLayer) {
  IslandGrid grid(1, random, 0);
  grid.build({{0, 0}}, {});
  TCreateIslandAreas tool;
  tool.SetRefAreaClassName("TNoSuchAreaClass");
  EXPECT_EQ(tool.GetRefAreaClass(), nullptr);
  tool.SetInput(grid.layer.get());
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
  tool.SetRefAreaClassName("TDiredAreaElement");
  TGeometryElementCollection empty;
  tool.SetInput(&empty);
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
}

// Random grids without cells meeting at a corner only: the islands are the
// polygons of GEOS's union of the reference cells (count, areas, holes).
TEST_F(IslandAreas, RandomGridsAreGeosUnions) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  const int n = 8;
  int holesSeen = 0;
  for (int run = 0; run < 10; ++run) {
    // Even runs fill about 70 percent of the cells, odd ones half: dense grids tend to enclose
    // holes, sparse ones to split into several islands.
    std::bernoulli_distribution coin(run % 2 ? 0.5 : 0.7);
    std::vector<std::vector<bool>> ref(n, std::vector<bool>(n));
    for (auto& row : ref)
      for (size_t j = 0; j < row.size(); ++j) row[j] = coin(random);
    // No two-by-two block in a checkerboard pattern.
    for (bool changed = true; changed;) {
      changed = false;
      for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
          if (ref[i][j] == ref[i + 1][j + 1] && ref[i + 1][j] == ref[i][j + 1] &&
              ref[i][j] != ref[i + 1][j]) {
            // Three cells of the block are now alike and the diagonal pair is joined along edges.
            // The change can make a checkerboard of a block already passed, so the passes repeat
            // until one changes nothing.
            ref[i][j + 1] = ref[i][j];
            changed = true;
          }
    }
    IslandGrid grid(n, random, 2.5);
    std::set<std::pair<int, int>> refCells, otherCells;
    std::vector<GEOSGeometry*> cells;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        (ref[i][j] ? refCells : otherCells).insert({i, j});
        if (!ref[i][j]) continue;
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, 5, 2);
        std::vector<std::pair<int, int>> c = grid.corners(i, j);
        // GEOS needs a closed ring: k % 4 writes the first corner again as the fifth point.
        for (unsigned k = 0; k < 5; ++k) {
          auto [x, y] = grid.node[c[k % 4]];
          GEOSCoordSeq_setXY_r(ctx, s, k, x, y);
        }
        cells.push_back(
            GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, s), nullptr, 0));
      }
    grid.build(refCells, otherCells);
    std::unique_ptr<TEntity> result = islands(grid);
    ASSERT_TRUE(result);
    std::vector<std::pair<long, int>> ours, theirs;
    for (int i = 0; i < result->Count(); ++i) {
      auto* island = As<TAreaElement>(result->At(i));
      // Areas are compared as whole thousandths, since two computations of the same polygon can
      // differ in their last digits.
      ours.emplace_back(std::lround(std::abs(island->GetRealArea()) * 1000), holeCount(island));
    }
    // The collection takes over the cell polygons, as each polygon took its ring, so destroying
    // `all` later frees them; `united` is a geometry of its own.
    GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, cells.data(),
                                                    static_cast<unsigned>(cells.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(ctx, all);
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, united); ++i) {
      const GEOSGeometry* polygon = GEOSGetGeometryN_r(ctx, united, i);
      double area = 0;
      GEOSArea_r(ctx, polygon, &area);
      theirs.emplace_back(std::lround(area * 1000), GEOSGetNumInteriorRings_r(ctx, polygon));
      holesSeen += GEOSGetNumInteriorRings_r(ctx, polygon);
    }
    GEOSGeom_destroy_r(ctx, united);
    GEOSGeom_destroy_r(ctx, all);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << run;
  }
  // Without a hole in at least one run the hole counts would agree trivially as zeros.
  EXPECT_GT(holesSeen, 0);
  GEOS_finish_r(ctx);
}

} // namespace
} // namespace kuv
