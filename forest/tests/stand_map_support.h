// The stand map fixture (forest/tests/data/stand_map.csv, made by make_stand_map.py) read for
// the tests, and the stand maps made from it at test time: the groups as areas with parcel
// attributes, their noded borders as lines and one label point in each area part, written as
// shapefiles by ogr2ogr.
#pragma once

#include <geos_c.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {

// One row of the fixture: the group's path, its official area and its polygons as GEOS
// reads them.
struct TStandMapRow {
  int32_t lhc = 0, ls = 0, odd = 0;
  std::string dil, por, psk;
  double vymera = 0, standVymera = 0;
  std::string wkt;
};

// Splits a CSV line whose only quoted field is the first (the WKT).
inline std::vector<std::string> standMapFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t end = line.find('"', 1);
    fields.push_back(line.substr(1, end - 1));
    pos = end + 2;
  }
  while (pos <= line.size()) {
    const size_t comma = line.find(',', pos);
    const size_t end = comma == std::string::npos ? line.size() : comma;
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

inline std::vector<TStandMapRow> standMapRows(const std::string& csvPath) {
  std::ifstream in(csvPath);
  std::vector<TStandMapRow> rows;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = standMapFields(line);
    if (f.size() != 9) continue;
    rows.push_back({std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), f[4],
                    f[5], f[6], std::strtod(f[7].c_str(), nullptr),
                    std::strtod(f[8].c_str(), nullptr), f[0]});
  }
  return rows;
}

// The path of a unit: "1/1/3/b/2/1" for a group, its first parts for the units above.
inline std::vector<std::string> standMapPaths(const TStandMapRow& r) {
  std::vector<std::string> paths{std::to_string(r.lhc)};
  for (const std::string& part : {std::to_string(r.ls), std::to_string(r.odd), r.dil, r.por, r.psk})
    paths.push_back(paths.back() + "/" + part);
  return paths;
}

// The parcel attributes the made maps give a row: the cadastral area by the compartment,
// the parcel group mostly by the sub-compartment and stand, though the second groups of
// every third stand lie on the next parcel group; the fixed-area index and KATPAR_KOD
// cycle through small values.
struct TStandMapParcel {
  int32_t ku = 0, skp = 0, kval = 0, katpar = 0;
};
inline TStandMapParcel standMapParcel(const TStandMapRow& r, size_t index) {
  const int32_t por = std::atoi(r.por.c_str());
  const int32_t dil = r.dil.empty() ? 0 : r.dil[0] - 'a';
  const int32_t shift = r.psk == "2" && por % 3 == 0 ? 1 : 0;
  return {600000 + (r.odd <= 3 ? 1 : 2), 1 + (r.odd * 5 + dil * 3 + por + shift) % 4,
          static_cast<int32_t>(1 + index % 4), 10 + r.odd};
}

// The fixture's rows with their shapes as GEOS reads them, in a GEOS context of their own;
// all freed with it.
class TStandMapShapes {
public:
  explicit TStandMapShapes(const std::string& csvPath)
      : Geos(GEOS_init_r()), Rows(standMapRows(csvPath)) {
    GEOSWKTReader* reader = GEOSWKTReader_create_r(Geos);
    for (const TStandMapRow& row : Rows)
      Shapes.push_back(GEOSWKTReader_read_r(Geos, reader, row.wkt.c_str()));
    GEOSWKTReader_destroy_r(Geos, reader);
  }
  ~TStandMapShapes() {
    for (GEOSGeometry* g : Shapes) GEOSGeom_destroy_r(Geos, g);
    GEOS_finish_r(Geos);
  }
  TStandMapShapes(const TStandMapShapes&) = delete;
  TStandMapShapes& operator=(const TStandMapShapes&) = delete;

  double Area(const GEOSGeometry* g) const {
    double area = 0;
    GEOSArea_r(Geos, g, &area);
    return area;
  }

  GEOSContextHandle_t Geos;
  std::vector<TStandMapRow> Rows;
  std::vector<GEOSGeometry*> Shapes;
};

// The stand map made from the fixture at test time in a folder of its own.
class TStandMapFiles {
public:
  TStandMapFiles(GEOSContextHandle_t geos, const std::vector<TStandMapRow>& rows,
                 const std::vector<GEOSGeometry*>& shapes)
      : FGeos(geos) {
    static int serial = 0;
    Folder = std::filesystem::temp_directory_path() /
             ("kuv_stand_map_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(Folder);
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos);
    GEOSWKTWriter_setTrim_r(geos, writer, 1);
    GEOSWKTWriter_setRoundingPrecision_r(geos, writer, 2);
    // The borders: every ring of every group, noded and merged between the nodes.
    std::vector<GEOSGeometry*> rings;
    for (const GEOSGeometry* shape : shapes) rings.push_back(GEOSBoundary_r(geos, shape));
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, rings.data(),
                                                    static_cast<unsigned int>(rings.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    Lines = GEOSLineMerge_r(geos, noded);
    GEOSGeom_destroy_r(geos, noded);
    std::vector<std::string> lineRows;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, Lines); ++i)
      lineRows.push_back(wkt(writer, GEOSGetGeometryN_r(geos, Lines, i)) + ",1");
    // The faces of the borders, for the points to find.
    const GEOSGeometry* input = Lines;
    Faces = GEOSPolygonize_r(geos, &input, 1);
    // The areas with parcel attributes, and a label point in each area part.
    std::vector<std::string> areaRows, pointRows;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TStandMapRow& r = rows[i];
      const TStandMapParcel p = standMapParcel(r, i);
      const std::string path = std::to_string(r.lhc) + "," + std::to_string(r.ls) + "," +
                               std::to_string(r.odd) + "," + r.dil + "," + r.por + "," + r.psk;
      areaRows.push_back(wkt(writer, shapes[i]) + "," + path + "," + fixed4(r.vymera) + "," +
                         std::to_string(p.ku) + "," + std::to_string(p.skp) + "," +
                         std::to_string(p.kval) + "," + std::to_string(p.katpar));
      for (int k = 0; k < GEOSGetNumGeometries_r(geos, shapes[i]); ++k) {
        GEOSGeometry* at = GEOSPointOnSurface_r(geos, GEOSGetGeometryN_r(geos, shapes[i], k));
        pointRows.push_back(wkt(writer, at) + "," + path);
        Labels.push_back({i, x(at), y(at)});
        GEOSGeom_destroy_r(geos, at);
      }
    }
    // Stray points: outside the map, and beside the label of an area already labelled.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    GEOSGeom_getXMin_r(geos, Lines, &minX);
    GEOSGeom_getYMin_r(geos, Lines, &minY);
    GEOSGeom_getXMax_r(geos, Lines, &maxX);
    GEOSGeom_getYMax_r(geos, Lines, &maxY);
    const struct {
      double x, y;
      const char* odd;
    } outside[] = {{minX - 40, minY - 40, "91"},
                   {maxX + 15, (minY + maxY) / 2, "92"},
                   {(minX + maxX) / 2, maxY + 0.5, "93"}};
    for (const auto& o : outside) {
      pointRows.push_back(pointWkt(o.x, o.y) + ",1,1," + o.odd + ",x,9,1");
      Outside.push_back(std::string(o.odd) + "x9");
    }
    for (size_t n = 0; n < Labels.size() && Beside.size() < 3; n += 41) {
      const TStandMapRow& r = rows[Labels[n].row];
      const double bx = Labels[n].x + 0.05, by = Labels[n].y;
      if (FaceAt(bx, by) != FaceAt(Labels[n].x, Labels[n].y)) continue;
      pointRows.push_back(pointWkt(bx, by) + ",1,1," + std::to_string(r.odd) + "," + r.dil + "," +
                          r.por + ",7");
      Beside.push_back(std::to_string(r.odd) + r.dil + r.por);
    }
    GEOSWKTWriter_destroy_r(geos, writer);
    Written = write("lines", "WKT,KIND", lineRows, "LINESTRING") &&
              write("areas", "WKT,LHC,LS,ODD,DIL,POR,PSK,PLOCHA,KU,SKP,KVAL,KP", areaRows,
                    "MULTIPOLYGON") &&
              write("points", "WKT,LHC,LS,ODD,DIL,POR,PSK", pointRows, "POINT");
  }
  ~TStandMapFiles() {
    GEOSGeom_destroy_r(FGeos, Faces);
    GEOSGeom_destroy_r(FGeos, Lines);
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
  TStandMapFiles(const TStandMapFiles&) = delete;
  TStandMapFiles& operator=(const TStandMapFiles&) = delete;

  // The face of the borders that holds the point; nil when none does.
  const GEOSGeometry* FaceAt(double px, double py) const {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(FGeos, px, py);
    const GEOSGeometry* found = nullptr;
    for (int i = 0; i < GEOSGetNumGeometries_r(FGeos, Faces) && !found; ++i)
      if (GEOSContains_r(FGeos, GEOSGetGeometryN_r(FGeos, Faces, i), point) == 1)
        found = GEOSGetGeometryN_r(FGeos, Faces, i);
    GEOSGeom_destroy_r(FGeos, point);
    return found;
  }

  struct TLabel {
    size_t row;
    double x, y;
  };
  std::filesystem::path Folder;
  bool Written = false;                     // false when ogr2ogr is missing or failed
  GEOSGeometry* Lines = nullptr;            // the merged borders
  GEOSGeometry* Faces = nullptr;            // GEOS polygonize of the borders
  std::vector<TLabel> Labels;               // one per area part, in the order of the points file
  std::vector<std::string> Outside, Beside; // names of the stray points, in file order

private:
  std::string wkt(GEOSWKTWriter* writer, const GEOSGeometry* g) {
    char* text = GEOSWKTWriter_write_r(FGeos, writer, g);
    std::string result = "\"" + std::string(text) + "\"";
    GEOSFree_r(FGeos, text);
    return result;
  }
  static std::string pointWkt(double px, double py) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "\"POINT (%.2f %.2f)\"", px, py);
    return buffer;
  }
  static std::string fixed4(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
  }
  double x(const GEOSGeometry* point) const {
    double v = 0;
    GEOSGeomGetX_r(FGeos, point, &v);
    return v;
  }
  double y(const GEOSGeometry* point) const {
    double v = 0;
    GEOSGeomGetY_r(FGeos, point, &v);
    return v;
  }
  bool write(const std::string& name, const std::string& header,
             const std::vector<std::string>& rows, const char* geometryType) {
    const std::filesystem::path csv = Folder / (name + ".csv");
    {
      std::ofstream out(csv);
      out << header << "\n";
      for (const std::string& row : rows) out << row << "\n";
    }
    const std::string command =
        "ogr2ogr -q -f \"ESRI Shapefile\" \"" + (Folder / (name + ".shp")).string() + "\" \"" +
        csv.string() +
        "\" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -nlt " +
        geometryType + " -lco ENCODING=UTF-8 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(Folder / (name + ".dbf"));
  }

  GEOSContextHandle_t FGeos;
};

} // namespace kuv
