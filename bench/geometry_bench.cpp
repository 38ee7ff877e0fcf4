// Building and freeing a layer of polyline features, against the same lines as GEOS LineStrings.
// Both sides take each line's vertices at once from the same buffer (AddVerticesXY beside
// GEOSCoordSeq_copyFromBuffer_r); the vertex-by-vertex build is timed too. Every vertex of every
// line is checked equal on both sides before anything is timed.
#include "bench/bench_support.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The features of the bench running: its argument, set as it starts (see checked).
int kFeatures = 100'000;
constexpr int kVertices = 30;

// The vertices of every line, made once for each size: the same numbers go to both sides.
const std::vector<double>& coordinates() {
  static std::map<int, std::vector<double>> made;
  auto [at, added] = made.try_emplace(kFeatures);
  if (added)
    at->second = [] {
      std::vector<double> v(static_cast<size_t>(kFeatures) * kVertices * 2);
      kuv::bench::TUnitRandom next(12345);
      for (int f = 0; f < kFeatures; ++f) {
        double x = -700000 - next() * 200000, y = -1100000 - next() * 150000;
        for (int i = 0; i < kVertices; ++i) {
          x += next() * 20 - 10;
          y += next() * 20 - 10;
          v[(static_cast<size_t>(f) * kVertices + i) * 2] = x;
          v[(static_cast<size_t>(f) * kVertices + i) * 2 + 1] = y;
        }
      }
      return v;
    }();
  return at->second;
}

// Each line's vertices added at once (the way readers build lines), or one by one as an editor
// adds them.
kuv::TPolyLineCollection* buildLayer(const double* xy, bool vertexByVertex = false) {
  auto* layer = new kuv::TPolyLineCollection;
  for (int f = 0; f < kFeatures; ++f) {
    auto* line = new kuv::TPolyLineElement;
    if (vertexByVertex)
      for (int i = 0; i < kVertices; ++i) line->AddXY(xy[2 * i], xy[2 * i + 1]);
    else
      line->AddVerticesXY(xy, kVertices, 0);
    xy += 2 * kVertices;
    auto* feature = new kuv::TGeometryElement;
    feature->SetGeometry(line);
    layer->AddElement(feature);
  }
  return layer;
}

// The peer's fastest public way: each line's vertices copied from the buffer at once.
std::vector<GEOSGeometry*> buildLineStrings(GEOSContextHandle_t ctx, const double* xy) {
  std::vector<GEOSGeometry*> lines;
  lines.reserve(kFeatures);
  for (int f = 0; f < kFeatures; ++f, xy += 2 * kVertices) {
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, xy, kVertices, 0, 0);
    lines.push_back(GEOSGeom_createLineString_r(ctx, seq));
  }
  return lines;
}

void freeLineStrings(GEOSContextHandle_t ctx, std::vector<GEOSGeometry*>& lines) {
  for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(ctx, g);
  lines.clear();
}

// Whether the layer's features hold the GEOS lines' vertices, every one equal.
bool sameAsLineStrings(GEOSContextHandle_t ctx, kuv::TPolyLineCollection* layer,
                       const std::vector<GEOSGeometry*>& lines) {
  bool equal = layer->Count() == kFeatures;
  for (int f = 0; equal && f < kFeatures; ++f) {
    auto* feature = kuv::As<kuv::TGeometryElement>(layer->At(f));
    auto* line = feature ? kuv::As<kuv::TPolyLineElement>(feature->GetGeometry()) : nullptr;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, lines[size_t(f)]);
    unsigned size = 0;
    equal = line && seq && GEOSCoordSeq_getSize_r(ctx, seq, &size) && size == kVertices &&
            line->Count() == kVertices;
    for (int i = 0; equal && i < kVertices; ++i) {
      auto* point = kuv::As<kuv::TCoordinate>(line->At(i));
      double x = 0, y = 0;
      equal = point && GEOSCoordSeq_getXY_r(ctx, seq, unsigned(i), &x, &y) && x == point->GetX() &&
              y == point->GetY();
    }
  }
  return equal;
}

// Whether both sides build the same lines from the buffer: every vertex of
// every feature equal. Checked once, before anything is timed, in a child
// process: the cold builds below start from a heap nothing was built in.
bool sameLinesHere() {
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  const double* xy = coordinates().data();
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> lines = buildLineStrings(ctx, xy);
  bool equal = lines.size() == size_t(kFeatures);
  for (const bool vertexByVertex : {false, true}) {
    kuv::TPolyLineCollection* layer = buildLayer(xy, vertexByVertex);
    equal = equal && sameAsLineStrings(ctx, layer, lines);
    delete layer;
  }
  freeLineStrings(ctx, lines);
  GEOS_finish_r(ctx);
  return equal;
}

bool sameLines() {
  static std::map<int, bool> checkedSizes;
  auto [at, added] = checkedSizes.try_emplace(kFeatures);
  if (added)
    at->second = [] {
      pid_t pid = fork();
      if (pid == 0) _exit(sameLinesHere() ? 0 : 1);
      int status = 0;
      return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    }();
  return at->second;
}

bool checked(benchmark::State& state) {
  kFeatures = static_cast<int>(state.range(0));
  kuv::bench::RequireSame(sameLines(), "the two sides build different lines");
  return true;
}

long residentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kib;
}

struct ColdBuild {
  double residentMiB = -1; // what the build added to the resident memory
  double milliseconds = -1;
};

inline constexpr const char* kColdBuildVariable = "KUV_GEOMETRY_COLD_BUILD";

// One build in a new process started from this program's file, so that neither side reuses
// pages the other touched (nor its own earlier builds, nor what the benchmark process freed
// into its heap, which a forked child would inherit): the resident memory it takes and its time,
// page faults included. The child finds the side to build and the pipe to answer on in its
// environment (see coldBuildChild below).
ColdBuild coldBuild(const char* side) {
  ColdBuild result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv(kColdBuildVariable,
           (std::string(side) + ":" + std::to_string(fds[1]) + ":" + std::to_string(kFeatures))
               .c_str(),
           1);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      self[length] = '\0';
      char* argv[] = {self, nullptr};
      execv(self, argv);
    }
    _exit(1);
  }
  close(fds[1]);
  if (read(fds[0], &result, sizeof result) != sizeof result) result = ColdBuild{};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

// In the process coldBuild starts: the one build measured, the figures written to the pipe, and
// the process ends before the benchmarks would run. Nothing else was built in its heap.
const bool coldBuildChild = [] {
  const char* ask = std::getenv(kColdBuildVariable);
  if (!ask) return false;
  const std::string what = ask;
  const size_t colon = what.find(':');
  if (colon == std::string::npos) _exit(1);
  const std::string side = what.substr(0, colon);
  const int fd = std::atoi(what.c_str() + colon + 1);
  if (const size_t size = what.find(':', colon + 1); size != std::string::npos)
    kFeatures = std::atoi(what.c_str() + size + 1);
  const double* xy = coordinates().data();
  GEOSContextHandle_t ctx = nullptr;
  if (side == "kuv") {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
  } else {
    ctx = GEOS_init_r();
  }
  const long before = residentKiB();
  const auto start = std::chrono::steady_clock::now();
  if (ctx) {
    auto* lines = new std::vector<GEOSGeometry*>(buildLineStrings(ctx, xy));
    benchmark::DoNotOptimize(lines);
  } else {
    benchmark::DoNotOptimize(buildLayer(xy));
  }
  const auto end = std::chrono::steady_clock::now();
  const ColdBuild measured{static_cast<double>(residentKiB() - before) / 1024,
                           std::chrono::duration<double, std::milli>(end - start).count()};
  const ssize_t written = write(fd, &measured, sizeof measured);
  _exit(written == sizeof measured ? 0 : 1);
}();

// Several cold builds, each in a child of its own: the medians.
void measureCold(benchmark::State& state, const char* side) {
  std::vector<double> memory, times;
  for (auto _ : state) {
    ColdBuild cold = coldBuild(side);
    if (cold.milliseconds < 0) kuv::bench::RequireSame(false, "a cold build did not report");
    memory.push_back(cold.residentMiB);
    times.push_back(cold.milliseconds);
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
  };
  state.counters["rss_MiB"] = median(memory);
  state.counters["cold_build_ms"] = median(times);
}

void BM_KuvColdBuildAndMemory(benchmark::State& state) {
  if (!checked(state)) return;
  measureCold(state, "kuv");
}
BENCHMARK(BM_KuvColdBuildAndMemory)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

void BM_GeosColdBuildAndMemory(benchmark::State& state) {
  if (!checked(state)) return;
  measureCold(state, "geos");
}
BENCHMARK(BM_GeosColdBuildAndMemory)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

// The warm runs: one untimed build and free first, so that the pages are
// the process's already and the times measure the work itself.
void BM_KuvBuildLayer(benchmark::State& state) {
  if (!checked(state)) return;
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  const double* xy = coordinates().data();
  delete buildLayer(xy);
  for (auto _ : state) {
    kuv::TPolyLineCollection* layer = buildLayer(xy);
    state.PauseTiming();
    delete layer;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KuvBuildLayer)->Unit(benchmark::kMillisecond)->Apply(kuv::bench::TenThousandToMillion);

// The same lines built vertex by vertex (AddXY), as an editor grows a line.
void BM_KuvBuildLayerVertexByVertex(benchmark::State& state) {
  if (!checked(state)) return;
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  const double* xy = coordinates().data();
  delete buildLayer(xy, true);
  for (auto _ : state) {
    kuv::TPolyLineCollection* layer = buildLayer(xy, true);
    state.PauseTiming();
    delete layer;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KuvBuildLayerVertexByVertex)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

void BM_GeosBuildLineStrings(benchmark::State& state) {
  if (!checked(state)) return;
  GEOSContextHandle_t ctx = GEOS_init_r();
  const double* xy = coordinates().data();
  std::vector<GEOSGeometry*> warm = buildLineStrings(ctx, xy);
  freeLineStrings(ctx, warm);
  for (auto _ : state) {
    std::vector<GEOSGeometry*> lines = buildLineStrings(ctx, xy);
    state.PauseTiming();
    freeLineStrings(ctx, lines);
    state.ResumeTiming();
  }
  GEOS_finish_r(ctx);
}
BENCHMARK(BM_GeosBuildLineStrings)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

void BM_KuvFreeLayer(benchmark::State& state) {
  if (!checked(state)) return;
  kuv::RegisterModelClasses();
  kuv::RegisterGeometryClasses();
  const double* xy = coordinates().data();
  delete buildLayer(xy);
  for (auto _ : state) {
    state.PauseTiming();
    kuv::TPolyLineCollection* layer = buildLayer(xy);
    state.ResumeTiming();
    delete layer;
  }
}
BENCHMARK(BM_KuvFreeLayer)->Unit(benchmark::kMillisecond)->Apply(kuv::bench::TenThousandToMillion);

void BM_GeosFreeLineStrings(benchmark::State& state) {
  if (!checked(state)) return;
  GEOSContextHandle_t ctx = GEOS_init_r();
  const double* xy = coordinates().data();
  std::vector<GEOSGeometry*> warm = buildLineStrings(ctx, xy);
  freeLineStrings(ctx, warm);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<GEOSGeometry*> lines = buildLineStrings(ctx, xy);
    state.ResumeTiming();
    freeLineStrings(ctx, lines);
  }
  GEOS_finish_r(ctx);
}
BENCHMARK(BM_GeosFreeLineStrings)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

} // namespace
