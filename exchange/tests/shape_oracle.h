// What ogrinfo (GDAL's command-line reader) says of a shapefile or dBase table, and the same
// form made from our features, so that tests compare features, values and coordinates.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv::shapetest {

struct TOgrFeature {
  // Sorted by name, and a name printed twice keeps its last value; FieldOrder keeps the printed
  // order.
  std::map<std::string, std::string> Fields; // by the names ogrinfo prints
  std::vector<std::string> FieldOrder;
  std::string Wkt; // canonical (see canonicalWkt)
};

// The shell's exit status is 0 only when it finds the program on the path.
inline bool haveOgrinfo() { return std::system("command -v ogrinfo > /dev/null 2>&1") == 0; }

// Seventeen significant digits tell any two different doubles apart, so comparing texts compares
// coordinates exactly; 0.1 becomes 0.10000000000000001.
inline std::string number17(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// The WKT with its Z or M values dropped and each coordinate written in
// full precision, so that equal coordinates give equal texts.
inline std::string canonicalWkt(const std::string& wkt) {
  const size_t open = wkt.find('(');
  // A text without coordinates, such as "POINT EMPTY", is passed through.
  if (open == std::string::npos) return wkt;
  std::string type = wkt.substr(0, open);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (const char* suffix : {" ZM", " Z", " M"}) {
    const std::string s = suffix;
    if (type.size() > s.size() && type.compare(type.size() - s.size(), s.size(), s) == 0)
      type.erase(type.size() - s.size());
  }
  std::string out = type + " ";
  std::vector<double> point;
  std::string token;
  auto endToken = [&] {
    if (!token.empty()) point.push_back(std::strtod(token.c_str(), nullptr));
    token.clear();
  };
  // Keeps the first two numbers of a point and drops the rest: "POINT Z (1 2 3)" becomes "POINT (1
  // 2)". Between neighbouring brackets no numbers were collected, so nothing is written.
  auto endPoint = [&] {
    endToken();
    if (point.size() >= 2) out += number17(point[0]) + " " + number17(point[1]);
    point.clear();
  };
  // Spaces only end a number and are not copied, so the result has none after commas, just as
  // ringWkt writes it.
  for (size_t i = open; i < wkt.size(); ++i) {
    const char c = wkt[i];
    if (c == '(' || c == ')' || c == ',') {
      endPoint();
      out += c;
    } else if (c == ' ') {
      endToken();
    } else {
      token += c;
    }
  }
  return out;
}

// ogrinfo -ro -al of the file; options go before the file (--config ...).
inline std::vector<TOgrFeature> ogrinfo(const std::string& path, const std::string& options = "") {
  std::vector<TOgrFeature> features;
  const std::string command = "ogrinfo -ro -al -q " + options + " '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  // An empty result stands both for a failed start and for a report without features; callers
  // check for it.
  if (!pipe) return features;
  std::string text;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ::pclose(pipe);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
      continue;
    }
    // Skips whatever precedes the first feature and lines not indented by two spaces. The length
    // test also guarantees that body[0] exists.
    if (features.empty() || line.size() < 3 || line.compare(0, 2, "  ") != 0) continue;
    const std::string body = line.substr(2);
    const size_t typeOpen = body.find(" (");
    const size_t equals = body.find(") = ");
    // A field line looks like "kod (Integer) = 3", giving the name "kod" and the value "3".
    // Requiring the first bracket to follow a space and ") = " to come later keeps geometry lines
    // out.
    if (typeOpen != std::string::npos && equals != std::string::npos && typeOpen < equals &&
        body.find('(') == typeOpen + 1) {
      const std::string name = body.substr(0, typeOpen);
      features.back().Fields[name] = body.substr(equals + 4);
      features.back().FieldOrder.push_back(name);
    } else if (body[0] >= 'A' && body[0] <= 'Z') {
      features.back().Wkt = canonicalWkt(body);
    }
  }
  return features;
}

inline std::string ringWkt(TPolyElement* poly) {
  std::string out = "(";
  for (int i = 0; i < poly->GetCoordsCount(); ++i) {
    T2DCoordinate* c = poly->GetCoordElement(i);
    if (i > 0) out += ",";
    out += number17(c->GetX()) + " " + number17(c->GetY());
  }
  return out + ")";
}

// The area's own points are the outer ring, which WKT puts first; the holes follow in their stored
// order.
inline std::string polygonWkt(TAreaElement* area) {
  std::string out = "(" + ringWkt(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) out += "," + ringWkt(hole);
  return out + ")";
}

// The canonical WKT of our geometry, as GDAL names the kinds.
inline std::string wktOf(TGeometry* g) {
  // Matches the empty Wkt of a feature for which ogrinfo printed no geometry line.
  if (!g) return "";
  // Multi kinds are asked for before single ones so that a multi-area is not written as a POLYGON.
  if (auto* multi = As<TMultiAreaElement>(g)) {
    std::string out = "MULTIPOLYGON (";
    for (int i = 0; i < multi->Count(); ++i) {
      if (i > 0) out += ",";
      out += polygonWkt(As<TAreaElement>(multi->At(i)));
    }
    return out + ")";
  }
  if (auto* area = As<TAreaElement>(g)) return "POLYGON " + polygonWkt(area);
  if (auto* multi = As<TMultiPolyLineElement>(g)) {
    std::string out = "MULTILINESTRING (";
    for (int i = 0; i < multi->Count(); ++i) {
      if (i > 0) out += ",";
      out += ringWkt(As<TPolyElement>(multi->At(i)));
    }
    return out + ")";
  }
  if (auto* line = As<TPolyLineElement>(g)) return "LINESTRING " + ringWkt(line);
  if (As<TPointElement>(g))
    return "POINT (" + number17(g->GetX()) + " " + number17(g->GetY()) + ")";
  return "";
}

// The rings of a canonical POLYGON or MULTIPOLYGON text, each with whether
// it is the first ring of its polygon.
inline std::vector<std::pair<bool, std::vector<std::pair<double, double>>>>
ringsOfWkt(const std::string& wkt) {
  std::vector<std::pair<bool, std::vector<std::pair<double, double>>>> rings;
  int depth = 0;
  // Rings open at the third bracket of "MULTIPOLYGON (((" but at the second of "POLYGON ((".
  const int ringDepth = wkt.rfind("MULTIPOLYGON", 0) == 0 ? 3 : 2;
  bool firstOfPolygon = true;
  for (size_t i = 0; i < wkt.size(); ++i) {
    if (wkt[i] == '(') {
      if (++depth == ringDepth) {
        rings.push_back({firstOfPolygon, {}});
        firstOfPolygon = false;
        // A ring holds no brackets of its own, so the next closing one ends it.
        const size_t close = wkt.find(')', i);
        std::string body = wkt.substr(i + 1, close - i - 1);
        size_t at = 0;
        while (at < body.size()) {
          size_t comma = body.find(',', at);
          if (comma == std::string::npos) comma = body.size();
          double x = 0, y = 0;
          std::sscanf(body.substr(at, comma - at).c_str(), "%lf %lf", &x, &y);
          rings.back().second.emplace_back(x, y);
          at = comma + 1;
        }
      }
    } else if (wkt[i] == ')') {
      // Compares the depth before the decrement, so it is the bracket closing a polygon, not a
      // ring, that resets the flag. "MULTIPOLYGON (((a),(b)),((c)))" yields true, false, true.
      if (depth-- == ringDepth - 1) firstOfPolygon = true;
    }
  }
  return rings;
}

// Values equal as texts, or as numbers when both are numbers.
inline bool sameValue(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA);
  const double y = std::strtod(b.c_str(), &endB);
  // Both texts must be numbers to their last character, so "13" equals "13.000". Empty texts are
  // excluded because strtod reads them as 0, which would make "" equal "0".
  return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && x == y;
}

} // namespace kuv::shapetest
