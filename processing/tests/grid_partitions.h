// Generated partitions for the tests of the area layer tools: cells of random grids made of
// shared lines, some features of two cells, some cells left out, and their shapes in GEOS.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuv::test {

using Key = std::pair<std::string, std::string>;

// A layer of areas made of shared lines, with the rectangles of each feature kept for GEOS.
struct Partition {
  TPolyLineCollection lines;
  TAreaCollection areas;
  std::map<std::string, std::vector<std::array<double, 4>>> boxes;
  std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, TPolyLineElement*> made;

  ~Partition() {
    areas.FreeAll();
    lines.FreeAll();
  }
  // The line from a to b (made once, shared by both sides).
  TPolyLineElement* segment(std::pair<double, double> a, std::pair<double, double> b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    if (auto it = made.find(key); it != made.end()) return it->second;
    auto* l = new TPolyLineElement;
    l->AddXY(key.first.first, key.first.second);
    l->AddXY(key.second.first, key.second.second);
    auto* f = new TGeometryElement;
    f->SetGeometry(l);
    lines.AddAndUpdateRect(f);
    made[key] = l;
    return l;
  }
  TPolyLineAreaElement* cell(double x0, double y0, double x1, double y1) {
    auto* a = new TPolyLineAreaElement;
    a->AddPolyLine(segment({x0, y0}, {x1, y0}), true);
    a->AddPolyLine(segment({x1, y0}, {x1, y1}), true);
    a->AddPolyLine(segment({x0, y1}, {x1, y1}), false);
    a->AddPolyLine(segment({x0, y0}, {x0, y1}), false);
    a->ResetAndUpdate();
    a->SetAbsRef((x0 + x1) / 2, (y0 + y1) / 2);
    return a;
  }
  void add(const std::string& name, TGeometry* g) {
    auto* f = new TGeometryElement;
    f->SetName(name);
    f->SetGeometry(g);
    areas.AddAndUpdateRect(f);
  }
  // A grid over [0, 100] x [0, height] with `cuts` random cuts on each axis. Every cell whose
  // index is `skip` modulo 7 gets no feature; every fifth feature takes the cell two further too.
  void grid(const std::string& prefix, std::mt19937& random, int cuts, double height, int skip) {
    std::uniform_real_distribution<double> at(0.05, 0.95);
    std::vector<double> xs{0, 100}, ys{0, height};
    for (int i = 0; i < cuts; ++i) {
      xs.push_back(std::round(at(random) * 1000) / 10);
      ys.push_back(std::round(at(random) * height * 10) / 10);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<std::array<double, 4>> cells;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
      for (size_t j = 0; j + 1 < ys.size(); ++j)
        cells.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1]});
    std::vector<bool> taken(cells.size());
    int features = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
      auto make = [&](size_t c) {
        taken[c] = true;
        return cell(cells[c][0], cells[c][1], cells[c][2], cells[c][3]);
      };
      if (taken[k]) continue;
      // Cells skipped keep their lines (made by the neighbours or here).
      if (static_cast<int>(k % 7) == skip) {
        DestroyElement(make(k));
        continue;
      }
      const std::string name = prefix + std::to_string(features);
      if (++features % 5 == 0 && k + 2 < cells.size() && !taken[k + 2] &&
          static_cast<int>((k + 2) % 7) != skip) {
        auto* multi = new TMultiAreaElement;
        multi->AddElement(make(k));
        multi->AddElement(make(k + 2));
        multi->ResetAndUpdate();
        auto* firstPart = As<TRectEntity>(multi->At(0));
        multi->SetAbsRef(firstPart->GetX(), firstPart->GetY());
        add(name, multi);
        boxes[name] = {cells[k], cells[k + 2]};
      } else {
        add(name, make(k));
        boxes[name] = {cells[k]};
      }
    }
  }
};

class GeosShapes {
public:
  GeosShapes() : geos(GEOS_init_r()) {}
  ~GeosShapes() {
    for (GEOSGeometry* g : owned) GEOSGeom_destroy_r(geos, g);
    GEOS_finish_r(geos);
  }
  GEOSGeometry* keep(GEOSGeometry* g) {
    owned.push_back(g);
    return g;
  }
  GEOSGeometry* box(const std::array<double, 4>& b) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, 5, 2);
    const double xy[5][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}, {b[0], b[1]}};
    for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(geos, seq, i, xy[i][0], xy[i][1]);
    return GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, seq), nullptr, 0);
  }
  GEOSGeometry* shape(const std::vector<std::array<double, 4>>& boxes) {
    std::vector<GEOSGeometry*> parts;
    for (const auto& b : boxes) parts.push_back(box(b));
    GEOSGeometry* multi =
        GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, parts.data(), parts.size());
    return keep(multi);
  }
  GEOSGeometry* unionOf(const std::map<std::string, std::vector<std::array<double, 4>>>& all) {
    std::vector<std::array<double, 4>> every;
    for (const auto& [name, boxes] : all) every.insert(every.end(), boxes.begin(), boxes.end());
    return keep(GEOSUnaryUnion_r(geos, shape(every)));
  }
  double area(GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(geos, g, &a);
    return a;
  }
  double intersection(GEOSGeometry* a, GEOSGeometry* b) {
    return area(keep(GEOSIntersection_r(geos, a, b)));
  }
  double difference(GEOSGeometry* a, GEOSGeometry* b) {
    return area(keep(GEOSDifference_r(geos, a, b)));
  }

  GEOSContextHandle_t geos;
  std::vector<GEOSGeometry*> owned;
};

} // namespace kuv::test
