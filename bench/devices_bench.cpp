// The terrain network built from contour lines beside GEOS's Delaunay triangulation of the same
// points, time and peak memory; and a megabyte through a pseudo-terminal received as clusters of
// the serial port beside a plain read loop on the same pair.
#include "bench/bench_support.h"
#include "devices/register_classes.h"
#include "devices/serial/serial_port.h"
#include "devices/terrain/tin.h"
#include "geometry/features.h"
#include "model/host_events.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// --- peak memory: every allocation of the process, GEOS's included -------------------------------

namespace {
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void counted(void* p) {
  if (!p) return;
  int64_t now = liveBytes += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}
void uncounted(void* p) {
  if (p) liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
}
} // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  counted(p);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  uncounted(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace kuv;

// Concentric contours, 50,000 vertices in all, 20 units apart.
struct TContours {
  std::vector<std::vector<std::pair<double, double>>> rings;
  TContours() {
    const int count = 100, perRing = 500;
    for (int k = 0; k < count; ++k) {
      double radius = 300 + 20 * k;
      std::vector<std::pair<double, double>> ring;
      for (int i = 0; i < perRing; ++i) {
        double angle = 2 * M_PI * (i + 0.37 * std::sin(i * 1.7 + k)) / perRing;
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
      }
      rings.push_back(ring);
    }
  }
};

const TContours& contours() {
  static TContours data;
  return data;
}

struct TPeak {
  int64_t start = liveBytes.load();
  TPeak() { peakBytes = liveBytes.load(); }
  int64_t Used() const { return peakBytes.load() - start; }
};

void BM_TinFromContours(benchmark::State& state) {
  RegisterModelClasses();
  RegisterDevicesClasses();
  SetMainThread();
  int64_t peak = 0;
  int32_t edges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* lines = new TEntity;
    for (const auto& ring : contours().rings) {
      auto* poly = new TPolyLineElement;
      for (auto [x, y] : ring) poly->AddXY(x, y);
      poly->AddXY(ring.front().first, ring.front().second);
      auto* feature = new TPropertyGeometryElement;
      feature->SetProperties(new TDynamicProperties);
      feature->SetPropertyStringByName("Z", std::to_string(100 + lines->Count()));
      feature->SetGeometry(poly);
      lines->AddElement(feature);
    }
    auto* tin = new TCreate_TIN;
    tin->SetLines(lines);
    tin->FZ_LIN = "Z";
    tin->FTolerance = 50;
    tin->FEdgeTolerance = 100;
    state.ResumeTiming();
    TPeak measure;
    tin->DoIt();
    peak = std::max(peak, measure.Used());
    edges = tin->FNRealEdges;
    state.PauseTiming();
    delete tin;
    delete lines;
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["edges"] = edges;
}

void BM_GeosDelaunay(benchmark::State& state) {
  GEOSContextHandle_t geos = GEOS_init_r();
  int64_t peak = 0;
  int edges = 0;
  for (auto _ : state) {
    TPeak measure;
    std::vector<GEOSGeometry*> points;
    for (const auto& ring : contours().rings)
      for (auto [x, y] : ring) points.push_back(GEOSGeom_createPointFromXY_r(geos, x, y));
    GEOSGeometry* cloud = GEOSGeom_createCollection_r(geos, GEOS_MULTIPOINT, points.data(),
                                                      static_cast<unsigned>(points.size()));
    GEOSGeometry* delaunay = GEOSDelaunayTriangulation_r(geos, cloud, 0, 1);
    edges = GEOSGetNumGeometries_r(geos, delaunay);
    peak = std::max(peak, measure.Used());
    GEOSGeom_destroy_r(geos, delaunay);
    GEOSGeom_destroy_r(geos, cloud);
  }
  GEOS_finish_r(geos);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["edges"] = edges;
}

// --- a megabyte through a pseudo-terminal --------------------------------------------------------
//
// Both sides do the same work: the bytes a writer thread sends go out as a cluster as soon as
// ClusterSize of them wait, and the tail goes once the line has been quiet for
// n x RTOCharDelayTime us + RTOExtraDelayTime ms since the input was last empty (the port's rule).
// The port's side hands each cluster from its worker to the main thread, which takes it from the
// port's queue; the plain side is one loop of poll and read that applies the same rule. Both read
// the pair with the port's line settings. The argument is RTOExtraDelayTime in ms, with
// RTOCharDelayTime 0 (a pseudo-terminal has no character time). It is 0 here: the quiet time is
// waiting that both sides do alike, and only when the stream happens to end inside a cluster, so
// that with the port's 250 ms the figures measure chance rather than the delivery.

constexpr size_t kMegabyte = 1 << 20;
constexpr uint16_t kClusterSize = 4096;

struct TPty {
  int master = -1;
  std::string path;
  TPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
    int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    ::close(slave);
  }
  ~TPty() { ::close(master); }
};

void writeMegabyte(int fd) {
  std::vector<char> block(4096, 'k');
  size_t sent = 0;
  while (sent < kMegabyte) {
    ssize_t n = ::write(fd, block.data(), std::min(block.size(), kMegabyte - sent));
    if (n > 0) sent += static_cast<size_t>(n);
  }
}

uint64_t nowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The main thread sleeps in its message loop; each cluster's handler takes it from the queue and
// ends the loop once the megabyte is in.
struct TClusterCount {
  size_t got = 0;
  int64_t clusters = 0;
};
TClusterCount clusterCount;

void takeCluster(TObject*, TObject* sender) {
  auto* port = As<TSerialPort>(sender);
  int32_t size = 0, error = 0;
  while (port && port->NextClusterSize() >= 0) {
    clusterCount.got += port->ReadNextCluster(size, error).size();
    ++clusterCount.clusters;
  }
  if (clusterCount.got >= kMegabyte) Terminate();
}
TMethodCode takeClusterCode{"DevicesBench.TakeCluster", &takeCluster};

void BM_PtyAsClusters(benchmark::State& state) {
  RegisterModelClasses();
  RegisterDevicesClasses();
  RegisterMethodCode(takeClusterCode);
  SetMainThread();
  TPty pty;
  TSerialPort port;
  port.SetCommPort(pty.path);
  port.SetClusterSize(kClusterSize);
  port.SetRTOExtraDelayTime(static_cast<uint16_t>(state.range(0)));
  port.SetRTOCharDelayTime(0);
  port.SetActive(true);
  port.OnRxClusterEvent = TMethod{&takeClusterCode, nullptr};
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) ProcessMessages();
  int64_t clusters = 0;
  for (auto _ : state) {
    clusterCount = {};
    std::thread writer(writeMegabyte, pty.master);
    ResetTerminated();
    RunMessageLoop();
    writer.join();
    clusters += clusterCount.clusters;
  }
  ResetTerminated();
  state.counters["clusters"] =
      static_cast<double>(clusters) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMegabyte));
}

void BM_PtyPlainReads(benchmark::State& state) {
  TPty pty;
  int slave = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // The port's line settings: raw, with parity and framing errors and breaks marked in the input,
  // which takes the driver's per-character path.
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  mode.c_iflag |= INPCK | PARMRK;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(slave, TCSANOW, &mode);
  const uint64_t extra = static_cast<uint64_t>(state.range(0));
  std::vector<char> buffer(1 << 16);
  std::vector<char> cluster;
  int64_t clusters = 0;
  for (auto _ : state) {
    std::thread writer(writeMegabyte, pty.master);
    size_t got = 0;
    uint64_t lastEmpty = nowMs();
    cluster.clear();
    while (got < kMegabyte) {
      int timeout = 75;
      if (!cluster.empty()) {
        uint64_t quiet = extra;
        uint64_t elapsed = nowMs() - lastEmpty;
        timeout =
            static_cast<int>(std::min<uint64_t>(elapsed > quiet ? 0 : quiet - elapsed + 1, 75));
      }
      pollfd entry{slave, POLLIN, 0};
      ::poll(&entry, 1, timeout);
      ssize_t n = ::read(slave, buffer.data(), buffer.size());
      // A data byte 0xFF comes doubled (no line errors on this pair).
      for (ssize_t i = 0; i < n; ++i) {
        cluster.push_back(buffer[static_cast<size_t>(i)]);
        if (static_cast<uint8_t>(buffer[static_cast<size_t>(i)]) == 0xFF && i + 1 < n) ++i;
      }
      uint64_t now = nowMs();
      if (cluster.empty()) {
        lastEmpty = now;
        continue;
      }
      if (cluster.size() >= kClusterSize || now - lastEmpty > extra) {
        got += cluster.size();
        ++clusters;
        cluster.clear();
        lastEmpty = nowMs();
      }
    }
    writer.join();
  }
  ::close(slave);
  state.counters["clusters"] =
      static_cast<double>(clusters) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMegabyte));
}

} // namespace

BENCHMARK(BM_TinFromContours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosDelaunay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PtyAsClusters)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PtyPlainReads)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
