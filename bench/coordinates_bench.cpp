// WGS84 to S-JTSK and back for a million points, against PROJ doing the same work
// (geocentric, 7-parameter Helmert, Bessel, Křovák) with proj_trans_generic.
#include "bench/bench_support.h"
#include "geometry/wgs84_jtsk.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The points made and compared; a bench converts the first of them, as many as its argument.
constexpr size_t kPoints = 1'000'000;

const char* const kPipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
    " +step +proj=cart +ellps=WGS84"
    " +step +inv +proj=helmert +x=570.69 +y=85.69 +z=462.84 +rx=4.99821 +ry=1.58676"
    " +rz=5.2611 +s=3.543 +convention=position_vector"
    " +step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel";

// The points, PROJ's transformation, and both sides' results, made once;
// the results of the two sides are compared before anything is timed.
struct TData {
  std::vector<double> latitude, longitude; // the random WGS84 points
  std::vector<double> jtskY, jtskX;        // our forward results (S-JTSK Y, X)
  PJ_CONTEXT* context = nullptr;
  PJ* pj = nullptr;
  std::string mismatch; // empty when the two sides agree

  TData() {
    std::mt19937_64 random(20240301);
    std::uniform_real_distribution<double> lat(48.6, 51.0), lon(12.1, 18.9);
    latitude.resize(kPoints);
    longitude.resize(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      latitude[i] = lat(random);
      longitude[i] = lon(random);
    }
    context = proj_context_create();
    pj = proj_create(context, kPipeline);
    if (!pj) {
      mismatch = "PROJ cannot make the pipeline";
      return;
    }
    jtskY.resize(kPoints);
    jtskX.resize(kPoints);
    std::vector<double> x = longitude, y = latitude;
    proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(), sizeof(double),
                       kPoints, nullptr, 0, 0, nullptr, 0, 0);
    double worstPlane = 0, worstAngle = 0;
    for (size_t i = 0; i < kPoints; ++i) {
      kuv::TDoubleCoord p;
      if (!kuv::Wgs84ToJtsk(latitude[i], longitude[i], p)) {
        mismatch = "a point did not convert";
        return;
      }
      jtskY[i] = p.X;
      jtskX[i] = p.Y;
      worstPlane = std::fmax(worstPlane, std::hypot(p.X + x[i], p.Y + y[i]));
    }
    // PROJ's inverse of its own results against ours of ours.
    std::vector<double> backLon = x, backLat = y;
    proj_trans_generic(pj, PJ_INV, backLon.data(), sizeof(double), kPoints, backLat.data(),
                       sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
    for (size_t i = 0; i < kPoints; ++i) {
      double la, lo;
      if (!kuv::JtskToWgs84({jtskY[i], jtskX[i]}, la, lo)) {
        mismatch = "a point did not convert back";
        return;
      }
      worstAngle =
          std::fmax(worstAngle, std::fmax(std::fabs(la - backLat[i]), std::fabs(lo - backLon[i])));
    }
    std::printf("compared: forward within %.2f mm of PROJ, inverse within %.1e degrees\n",
                worstPlane * 1000, worstAngle);
    if (worstPlane > 0.006 || worstAngle > 1e-7) mismatch = "the results differ from PROJ's";
  }
  ~TData() {
    if (pj) proj_destroy(pj);
    proj_context_destroy(context);
  }
};

TData& data() {
  static TData d;
  return d;
}

bool agree(benchmark::State& state) {
  if (data().mismatch.empty()) return true;
  state.SkipWithError(data().mismatch.c_str());
  return false;
}

void BM_Wgs84ToJtsk(benchmark::State& state) {
  if (!agree(state)) return;
  TData& d = data();
  const auto points = static_cast<size_t>(state.range(0));
  std::vector<double> y(points), x(points);
  for (auto _ : state) {
    for (size_t i = 0; i < points; ++i) {
      kuv::TDoubleCoord p;
      kuv::Wgs84ToJtsk(d.latitude[i], d.longitude[i], p);
      y[i] = p.X;
      x[i] = p.Y;
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

// PROJ over all points in place; `fill` puts its input into x and y
// before each round, outside the time measured.
template <class Fill> void timeProj(benchmark::State& state, PJ_DIRECTION direction, Fill fill) {
  if (!agree(state)) return;
  TData& d = data();
  const auto points = static_cast<size_t>(state.range(0));
  std::vector<double> x(points), y(points);
  for (auto _ : state) {
    state.PauseTiming();
    fill(d, x, y);
    state.ResumeTiming();
    proj_trans_generic(d.pj, direction, x.data(), sizeof(double), points, y.data(), sizeof(double),
                       points, nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

void BM_ProjForward(benchmark::State& state) {
  timeProj(state, PJ_FWD, [](const TData& d, std::vector<double>& x, std::vector<double>& y) {
    std::copy_n(d.longitude.begin(), x.size(), x.begin());
    std::copy_n(d.latitude.begin(), y.size(), y.begin());
  });
}

void BM_JtskToWgs84(benchmark::State& state) {
  if (!agree(state)) return;
  TData& d = data();
  const auto points = static_cast<size_t>(state.range(0));
  std::vector<double> lat(points), lon(points);
  for (auto _ : state) {
    for (size_t i = 0; i < points; ++i) kuv::JtskToWgs84({d.jtskY[i], d.jtskX[i]}, lat[i], lon[i]);
    benchmark::DoNotOptimize(lat.data());
    benchmark::DoNotOptimize(lon.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

void BM_ProjInverse(benchmark::State& state) {
  timeProj(state, PJ_INV, [](const TData& d, std::vector<double>& x, std::vector<double>& y) {
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = -d.jtskY[i]; // PROJ's Křovák gives the negated S-JTSK values
      y[i] = -d.jtskX[i];
    }
  });
}

BENCHMARK(BM_Wgs84ToJtsk)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000)->Arg(kPoints);
BENCHMARK(BM_ProjForward)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000)->Arg(kPoints);
BENCHMARK(BM_JtskToWgs84)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000)->Arg(kPoints);
BENCHMARK(BM_ProjInverse)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000)->Arg(kPoints);

} // namespace
