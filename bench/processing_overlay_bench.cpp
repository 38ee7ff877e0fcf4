// The overlay of two area layers, each a partition of 10,000 cells of a jittered grid made of
// shared lines, beside GEOS doing the same work: noding the boundaries of both layers,
// polygonizing them, and finding the cell of each layer under a point of every piece through an
// STRtree. Before the times, both sides must give every pair of cells the same area of pieces;
// the program ends with a failure when they do not.
#include "bench/bench_support.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/areas/overlay_areas.h"
#include "processing/register_classes.h"
#include "symbology/label_points.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace kuv {
namespace {

constexpr int kSide = 100; // cells a row
constexpr double kCell = 10;

using Pair = std::pair<int, int>;

// The cut positions of a grid: multiples of the cell with a jitter in tenths, the frame kept.
// Cuts of the two grids thus coincide or lie at least 0.1 apart, beyond the snap distance of
// the line cleaning, which would merge nearer ones.
std::vector<double> cuts(bench::TUnitRandom& random) {
  // With random values from 0 to 1 the jitter stays within 3 either way, so neighbouring cuts are
  // at least 4 apart and keep their order. A value of 0.75 at i = 3 gives 0.25 * 60 = 15, thus
  // 1.5, and the cut lies at 31.5.
  std::vector<double> at;
  for (int i = 0; i <= kSide; ++i)
    at.push_back(i == 0 || i == kSide ? i * kCell
                                      : i * kCell + std::round((random() - 0.5) * 60) / 10);
  return at;
}

// Cells are numbered row by row: index 205 is column 5 of row 2. Both vectors hold kSide + 1 cuts,
// so i + 1 and j + 1 stay in range for every index below kSide * kSide.
struct Grid {
  std::vector<double> xs, ys;
  std::array<double, 4> cell(int index) const {
    const int i = index % kSide, j = index / kSide;
    // The order is low x, low y, high x, high y, the one GEOSGeom_createRectangle_r takes.
    return {xs[i], ys[j], xs[i + 1], ys[j + 1]};
  }
};

const std::array<Grid, 2>& grids() {
  static const std::array<Grid, 2> all = [] {
    // One generator with a fixed seed feeds both grids in turn, so the two partitions differ from
    // each other but are the same in every run. Drawing in another order would change the data.
    bench::TUnitRandom random(20261218);
    std::array<Grid, 2> result;
    for (Grid& g : result) {
      g.xs = cuts(random);
      g.ys = cuts(random);
    }
    return result;
  }();
  return all;
}

struct Layer {
  TPolyLineCollection* lines = new TPolyLineCollection;
  TAreaCollection* areas = new TAreaCollection;
  // The keys are the features that wrap the areas, not the area geometries, because the overlay
  // pieces refer back to features.
  std::map<TElement*, int> index;
};

struct Ours {
  Ours() {
    RegisterProcessingClasses();
    RegisterLabelPointClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    for (int k = 0; k < 2; ++k) build(grids()[k], layers[k]);
  }
  static void build(const Grid& g, Layer& layer) {
    // Horizontal and vertical segments between the grid points, one line each.
    std::map<std::array<int, 3>, TPolyLineElement*> made;
    // Each segment is made at its first request and found again by column, row and direction
    // afterwards, so two neighbouring cells share one line object. A layer ends up with 2 * 100 *
    // 101 = 20,200 lines, none of them doubled.
    auto segment = [&](int i, int j, bool horizontal) {
      auto& line = made[{i, j, horizontal}];
      if (!line) {
        line = new TPolyLineElement;
        line->AddXY(g.xs[i], g.ys[j]);
        line->AddXY(g.xs[i + (horizontal ? 1 : 0)], g.ys[j + (horizontal ? 0 : 1)]);
        auto* f = new TGeometryElement;
        f->SetGeometry(line);
        layer.lines->AddAndUpdateRect(f);
      }
      return line;
    };
    for (int c = 0; c < kSide * kSide; ++c) {
      const int i = c % kSide, j = c / kSide;
      auto* area = new TPolyLineAreaElement;
      // The walk goes along the bottom, up the right side, back along the top and down the left
      // side. Lines are drawn towards rising x or y, so the first two are passed forwards (true)
      // and the last two backwards (false). Order and flags must change together.
      area->AddPolyLine(segment(i, j, true), true);
      area->AddPolyLine(segment(i + 1, j, false), true);
      area->AddPolyLine(segment(i, j + 1, true), false);
      area->AddPolyLine(segment(i, j, false), false);
      area->ResetAndUpdate();
      const auto b = g.cell(c);
      area->SetAbsRef((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
      auto* f = new TGeometryElement;
      f->SetGeometry(area);
      layer.areas->AddAndUpdateRect(f);
      layer.index[f] = c;
    }
  }
  TWorld* world;
  std::array<Layer, 2> layers;
};

Ours& ours() {
  static Ours o;
  return o;
}

// The layers are built once and reused by every run, while the tool is new each time. The time
// therefore covers making the tool, the overlay, reading its pieces and destroying the tool.
std::map<Pair, double> runOurs() {
  Ours& o = ours();
  auto* tool = new TCreateOverlayAreas;
  tool->SetNoProgress(true);
  tool->SetA1_Areas(o.layers[0].areas);
  tool->SetA1_Lines(o.layers[0].lines);
  tool->SetA2_Areas(o.layers[1].areas);
  tool->SetA2_Lines(o.layers[1].lines);
  tool->DoIt();
  std::map<Pair, double> found;
  // The output has to be read before the tool is destroyed. Without an output the map stays empty,
  // which main treats as a failure.
  if (auto* output = As<TEntity>(tool->GetOutput()))
    for (int i = 0; i < output->Count(); ++i) {
      auto* piece = As<TOverlayGeometryElement>(output->At(i));
      if (!piece || !piece->GetA1() || !piece->GetA2()) continue;
      // Areas are summed by pair, so the result does not depend on how many pieces a pair of cells
      // is cut into.
      found[{o.layers[0].index[piece->GetA1()], o.layers[1].index[piece->GetA2()]}] +=
          piece->GetArea();
    }
  DestroyElement(tool);
  return found;
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    for (int k = 0; k < 2; ++k) {
      const Grid& g = grids()[k];
      // The boundary lines, one for each segment, as our side has them.
      for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
          // For the horizontal line j is the row, for the vertical one the column; i runs along
          // the line in both. Together the two layers give 40,400 lines.
          lines.push_back(line(g.xs[i], g.ys[j], g.xs[i + 1], g.ys[j]));
          lines.push_back(line(g.xs[j], g.ys[i], g.xs[j], g.ys[i + 1]));
        }
      for (int c = 0; c < kSide * kSide; ++c) {
        const auto b = g.cell(c);
        cells[k].push_back(GEOSGeom_createRectangle_r(context, b[0], b[1], b[2], b[3]));
      }
    }
  }
  GEOSGeometry* line(double x1, double y1, double x2, double y2) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, 2, 2);
    GEOSCoordSeq_setXY_r(context, s, 0, x1, y1);
    GEOSCoordSeq_setXY_r(context, s, 1, x2, y2);
    return GEOSGeom_createLineString_r(context, s);
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> lines;
  std::array<std::vector<GEOSGeometry*>, 2> cells;
};

Peer& peer() {
  static Peer p;
  return p;
}

// The query callback gets a single data pointer, so everything it needs travels in here. A found
// of -1 means no cell yet.
struct TLocate {
  GEOSContextHandle_t context;
  const std::vector<GEOSGeometry*>* cells;
  const GEOSGeometry* point;
  int found;
};

void locate(void* item, void* data) {
  auto* state = static_cast<TLocate*>(data);
  // The item is the cell's number stored in the pointer itself. Cell 0 therefore arrives as a null
  // pointer, which must not be taken for a missing item.
  const int c = static_cast<int>(reinterpret_cast<intptr_t>(item));
  // The tree offers each cell whose bounding box meets the point, and the callback cannot end the
  // query; once a cell is found, the rest are passed over without the costly test.
  if (state->found < 0 &&
      GEOSContains_r(state->context, (*state->cells)[static_cast<size_t>(c)], state->point) == 1)
    state->found = c;
}

std::map<Pair, double> runPeer() {
  Peer& p = peer();
  std::vector<GEOSGeometry*> copies;
  // The collection takes ownership of its members, so it gets clones; the originals must survive
  // for the next run.
  for (GEOSGeometry* l : p.lines) copies.push_back(GEOSGeom_clone_r(p.context, l));
  GEOSGeometry* all = GEOSGeom_createCollection_r(p.context, GEOS_MULTILINESTRING, copies.data(),
                                                  static_cast<unsigned>(copies.size()));
  GEOSGeometry* noded = GEOSNode_r(p.context, all);
  const int n = GEOSGetNumGeometries_r(p.context, noded);
  std::vector<const GEOSGeometry*> parts;
  // These pointers look into the noded geometry, which therefore has to stay alive until the
  // polygonizing is done.
  for (int i = 0; i < n; ++i) parts.push_back(GEOSGetGeometryN_r(p.context, noded, i));
  GEOSGeometry* pieces =
      GEOSPolygonize_r(p.context, parts.data(), static_cast<unsigned>(parts.size()));
  std::array<GEOSSTRtree*, 2> trees{};
  for (int k = 0; k < 2; ++k) {
    trees[k] = GEOSSTRtree_create_r(p.context, 10);
    for (size_t c = 0; c < p.cells[k].size(); ++c)
      GEOSSTRtree_insert_r(p.context, trees[k], p.cells[k][c],
                           reinterpret_cast<void*>(static_cast<intptr_t>(c)));
  }
  std::map<Pair, double> found;
  for (int i = 0; i < GEOSGetNumGeometries_r(p.context, pieces); ++i) {
    const GEOSGeometry* piece = GEOSGetGeometryN_r(p.context, pieces, i);
    // The point lies inside the piece, and no boundary of either layer crosses a piece after the
    // noding, so one cell per layer at most contains it and stands for the whole piece.
    GEOSGeometry* point = GEOSPointOnSurface_r(p.context, piece);
    std::array<int, 2> in{-1, -1};
    for (int k = 0; k < 2; ++k) {
      TLocate state{p.context, &p.cells[k], point, -1};
      GEOSSTRtree_query_r(p.context, trees[k], point, locate, &state);
      in[k] = state.found;
    }
    GEOSGeom_destroy_r(p.context, point);
    if (in[0] < 0 || in[1] < 0) continue;
    double area = 0;
    GEOSArea_r(p.context, piece, &area);
    found[{in[0], in[1]}] += area;
  }
  // The trees refer to cells that the peer keeps for later runs, so only the trees are destroyed
  // here.
  for (GEOSSTRtree* tree : trees) GEOSSTRtree_destroy_r(p.context, tree);
  GEOSGeom_destroy_r(p.context, pieces);
  GEOSGeom_destroy_r(p.context, noded);
  GEOSGeom_destroy_r(p.context, all);
  return found;
}

void BM_CreateOverlayAreas(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = runOurs().size();
  state.counters["pairs"] = static_cast<double>(found);
}
BENCHMARK(BM_CreateOverlayAreas)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosNodePolygonizeLocate(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = runPeer().size();
  state.counters["pairs"] = static_cast<double>(found);
}
BENCHMARK(BM_GeosNodePolygonizeLocate)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv

int main(int argc, char** argv) {
  // These first runs also build the static layers and the GEOS geometries, which keeps that work
  // out of the times measured below.
  const auto ours = kuv::runOurs();
  const auto peer = kuv::runPeer();
  // Equal sizes together with every peer pair being found mean that both maps hold the same pairs,
  // so one loop is enough. The tolerance is relative: a pair of area 30 may differ by 0.00003.
  size_t differ = ours.size() == peer.size() ? 0 : 1;
  for (const auto& [pair, area] : peer) {
    auto it = ours.find(pair);
    if (it == ours.end() || std::fabs(it->second - area) > 1e-6 * area) ++differ;
  }
  std::printf("pairs of cells: ours %zu, peer %zu, differing %zu\n", ours.size(), peer.size(),
              differ);
  // Two empty maps would agree, so an empty result counts as a failure as well.
  if (differ != 0 || ours.empty()) {
    std::fprintf(stderr, "the overlay and the peer give the pairs different areas\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
