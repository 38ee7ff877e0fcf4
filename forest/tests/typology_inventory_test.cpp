// The typology inventory on the stand map fixture under four typology bands (two of one forest-type
// group with different CHS) and an uncovered strip: every sum against the GEOS intersection
// areas, the rest under "?", the workbook read back; and the runs that write nothing.
#include "forest/typology_inventory.h"

#include "forest/forest_areas.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/workbook.h"
#include "symbology/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The vertices of a GEOS line or ring as a polyline or area of that class.
template <class T> T* verticesOf(GEOSContextHandle_t geos, const GEOSGeometry* line) {
  // The coordinate sequence belongs to the line, so it is only read here and must not be freed.
  // The new object belongs to the caller, which hands it on to SetGeometry, AddHole or
  // AddAndUpdateRect.
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos, line);
  unsigned int n = 0;
  GEOSCoordSeq_getSize_r(geos, seq, &n);
  auto* poly = new T;
  for (unsigned int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    GEOSCoordSeq_getXY_r(geos, seq, i, &x, &y);
    poly->AddXY(x, y);
  }
  return poly;
}

// A polygon or multipolygon of GEOS as an area (with holes) or a multi-area.
TGeometry* areaOf(GEOSContextHandle_t geos, const GEOSGeometry* shape) {
  std::vector<TAreaElement*> parts;
  // GEOS counts a plain polygon as one geometry and returns the polygon itself for index 0, so the
  // same loop serves polygons and multipolygons. The rings it reads stay owned by the shape.
  for (int k = 0; k < GEOSGetNumGeometries_r(geos, shape); ++k) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos, shape, k);
    TAreaElement* outer = verticesOf<TAreaElement>(geos, GEOSGetExteriorRing_r(geos, polygon));
    for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, polygon); ++h)
      outer->AddHole(verticesOf<TAreaElement>(geos, GEOSGetInteriorRingN_r(geos, polygon, h)));
    parts.push_back(outer);
  }
  // A single part goes back unwrapped, so a caller gets a TAreaElement for a polygon and a
  // TMultiAreaElement only for a shape whose part count is not one.
  if (parts.size() == 1) return parts[0];
  auto* multi = new TMultiAreaElement;
  for (TAreaElement* part : parts) multi->AddAndUpdateRect(part);
  return multi;
}

// The first sheet as an outside reader sees it: python3-openpyxl's values, one row a line,
// cells separated by tabs (empty for a blank cell).
std::vector<std::vector<std::string>> openpyxlRows(const std::string& path) {
  const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The script prints the sheet title first and then the rows, so sheet row r is output line r +
  // 1. Floats go through repr, which keeps enough digits to read the same double back; that is
  // what allows the tight comparison in the test.
  const std::string command =
      std::string(python) +
      " -c \"import sys, openpyxl\n"
      "sheet = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
      "print(sheet.title)\n"
      "for row in sheet.iter_rows(values_only=True):\n"
      "    print('\\t'.join('' if v is None else repr(v) if isinstance(v, float) else str(v) "
      "for v in row))\" \"" +
      path + "\"";
  std::vector<std::vector<std::string>> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  std::string line;
  // A line is stored only when its newline arrives, so an unterminated tail would be dropped;
  // print ends its lines with one.
  for (int c = fgetc(pipe); c != EOF; c = fgetc(pipe)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    std::vector<std::string> cells;
    size_t start = 0;
    // Cells are cut at the tabs and the text after the last tab is added below. Two tabs in a row
    // give an empty cell, so a blank cell keeps its column: "2B", tab, tab, "x" becomes three
    // cells.
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      cells.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    cells.push_back(line.substr(start));
    rows.push_back(cells);
    line.clear();
  }
  // A nonzero exit, for example when openpyxl cannot be imported, discards what was read, so half
  // an output is not taken for the sheet. The caller sees an empty result, the same as when the
  // pipe cannot be opened.
  if (pclose(pipe) != 0) rows.clear();
  return rows;
}

// The attributes of one typology band. The same values are written into the layer by addBands and
// looked up again in the workbook by the test.
struct TBand {
  const char *lt, *slt;
  int32_t chs;
  const char* pchs;
};

// SetUp builds the stand side of the input from the fixture's GEOS shapes, and addBands adds the
// typology side, both as areas and as border lines. newTool only lends these layers to the tool: a
// test destroys its tool, while TearDown destroys the four layers.
class TypologyInventory : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSymbologyClasses(); // the label points of the rebuilt areas
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    // The row count guards against an empty or truncated fixture, with which the later sums could
    // agree without testing much.
    ASSERT_GE(map->Rows.size(), 150u);
    geos = map->Geos;
    // mkdtemp: the shards of this suite run side by side in processes whose
    // heaps may lay the fixture at one address.
    std::string name = (std::filesystem::temp_directory_path() / "kuv_typology_XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, which is why it gets the string's own
    // writable buffer and why the folder is taken from the name afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder = name;
    // The tool puts its workbook into the documents folder, so this variable steers it into the
    // temporary one. The first test checks that the workbook's parent is this folder.
    setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
    stands = layer(new TAreaCollection);
    standLines = layer(new TPolyLineCollection);
    types = layer(new TAreaCollection);
    typeLines = layer(new TPolyLineCollection);
    // The stand areas and their noded borders.
    std::vector<GEOSGeometry*> rings;
    for (const GEOSGeometry* shape : map->Shapes) {
      auto* feature = new TGeometryElement;
      feature->SetGeometry(areaOf(geos, shape));
      stands->AddAndUpdateRect(feature);
      // GEOSBoundary_r returns a new geometry. The collection made from these takes them over, so
      // destroying the collection frees them too and they must not be freed one by one.
      rings.push_back(GEOSBoundary_r(geos, shape));
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, rings.data(),
                                                    static_cast<unsigned>(rings.size()));
    // A border between two neighbouring stands is in the collection twice, once from either side.
    // The union splits the lines where they meet and keeps such a stretch once; the line merge
    // then joins the pieces that run on without a junction.
    GEOSGeometry* noded = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    GEOSGeometry* merged = GEOSLineMerge_r(geos, noded);
    GEOSGeom_destroy_r(geos, noded);
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, merged); ++i) {
      auto* feature = new TGeometryElement;
      feature->SetGeometry(verticesOf<TPolyLineElement>(geos, GEOSGetGeometryN_r(geos, merged, i)));
      standLines->AddAndUpdateRect(feature);
    }
    // The extent has to be read before the merged lines are destroyed in the next step. addBands
    // lays out its bands from it.
    GEOSGeom_getXMin_r(geos, merged, &x0);
    GEOSGeom_getYMin_r(geos, merged, &y0);
    GEOSGeom_getXMax_r(geos, merged, &x1);
    GEOSGeom_getYMax_r(geos, merged, &y1);
    GEOSGeom_destroy_r(geos, merged);
  }
  void TearDown() override {
    for (TElement* e : {static_cast<TElement*>(stands), static_cast<TElement*>(standLines),
                        static_cast<TElement*>(types), static_cast<TElement*>(typeLines)})
      DestroyElement(e);
    // The shapes need the GEOS context copied from the map. The map is a member and outlives
    // TearDown, so the context can still be used here.
    for (GEOSGeometry* g : bandShapes) GEOSGeom_destroy_r(geos, g);
    unsetenv("XDG_DOCUMENTS_DIR");
    // With an error code argument a failed removal does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  template <class Layer> Layer* layer(Layer* l) { return l; }
  // Typology bands across the map from the bottom, each 1/5 of its height;
  // the top fifth stays uncovered.
  void addBands(const std::vector<TBand>& bands) {
    // The sides reach 10 units past the map so that the bands span its full width. With y0 = 0 and
    // y1 = 100, h is 20 and four bands cover -10 to 20, 20 to 40, 40 to 60 and 60 to 80; the strip
    // from 80 to 100 stays free.
    const double h = (y1 - y0) / 5, left = x0 - 10, right = x1 + 10;
    auto addLine = [this](double ax, double ay, double bx, double by) {
      auto* p = new TPolyLineElement;
      p->AddXY(ax, ay);
      p->AddXY(bx, by);
      auto* f = new TGeometryElement;
      f->SetGeometry(p);
      typeLines->AddAndUpdateRect(f);
    };
    const double bottom = y0 - 10;
    for (size_t i = 0; i < bands.size(); ++i) {
      const double a = i == 0 ? bottom : y0 + h * i, b = y0 + h * (i + 1);
      auto* area = new TAreaElement;
      for (auto [x, y] : {std::pair{left, a}, {right, a}, {right, b}, {left, b}, {left, a}})
        area->AddXY(x, y);
      auto* lt = new Tgis_LT;
      lt->SetGeometry(area);
      lt->FLT = bands[i].lt;
      lt->FSLT = bands[i].slt;
      lt->FCHS = bands[i].chs;
      lt->FPCHS = bands[i].pchs;
      types->AddAndUpdateRect(lt);
      // A band adds its bottom and its two sides but not its top, because the next band's bottom
      // is the same line. The line after the loop closes the last band, so four bands give 13
      // lines and no border twice.
      addLine(left, a, right, a);
      addLine(left, a, left, b);
      addLine(right, a, right, b);
      const std::string wkt = "POLYGON((" + std::to_string(left) + " " + std::to_string(a) + "," +
                              std::to_string(right) + " " + std::to_string(a) + "," +
                              std::to_string(right) + " " + std::to_string(b) + "," +
                              std::to_string(left) + " " + std::to_string(b) + "," +
                              std::to_string(left) + " " + std::to_string(a) + "))";
      GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
      // GEOS gets its own copy of the band as a polygon, independent of the layer given to the
      // tool. It is kept for overlapHa and freed in TearDown.
      bandShapes.push_back(GEOSWKTReader_read_r(geos, reader, wkt.c_str()));
      GEOSWKTReader_destroy_r(geos, reader);
    }
    addLine(left, y0 + h * bands.size(), right, y0 + h * bands.size());
  }
  // The hectares GEOS gives for the overlap of the stands with the band.
  double overlapHa(const GEOSGeometry* band) {
    double sum = 0;
    for (const GEOSGeometry* shape : map->Shapes) {
      GEOSGeometry* cut = GEOSIntersection_r(geos, shape, band);
      sum += map->Area(cut);
      GEOSGeom_destroy_r(geos, cut);
    }
    // The areas are in square metres, so 25000 becomes 2.5 hectares.
    return sum / 10000;
  }
  double standsHa() {
    double sum = 0;
    for (const GEOSGeometry* shape : map->Shapes) sum += map->Area(shape);
    return sum / 10000;
  }
  TSoupisTyp* newTool() {
    auto* tool = As<TSoupisTyp>(CreateElementByClassName("TSoupisTyp"));
    tool->SetAreTYP(types);
    tool->SetLinTYP(typeLines);
    tool->SetARE_(stands);
    tool->SetLIN_(standLines);
    return tool;
  }
  // The rows of a table in the sheet: first column text to (CHS, area) pairs.
  static std::multimap<std::string, std::pair<std::string, double>>
  tableRows(const TWorksheetData& sheet, int32_t headingRow) {
    // A multimap, because one name may stand in several rows: the group 2B appears once with CHS
    // 21 and once with 23.
    std::multimap<std::string, std::pair<std::string, double>> rows;
    for (int32_t r = headingRow + 1;; ++r) {
      const TWorkbookCell* name = sheet.Find(r, 0);
      // The table ends at its sum row or at a blank first column, so the total is not counted as a
      // row. A missing area cell is returned as -1, which cannot pass for a real area.
      if (!name || name->Text == "SUMA") break;
      const TWorkbookCell* chs = sheet.Find(r, 1);
      const TWorkbookCell* area = sheet.Find(r, 3);
      rows.insert({name->Text, {chs ? chs->Text : "", area ? area->Number : -1}});
    }
    return rows;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  TForestTestWorld world;
  std::unique_ptr<TStandMapShapes> map;
  GEOSContextHandle_t geos = nullptr;
  std::filesystem::path folder;
  TAreaCollection* stands = nullptr;
  TPolyLineCollection* standLines = nullptr;
  TAreaCollection* types = nullptr;
  TPolyLineCollection* typeLines = nullptr;
  std::vector<GEOSGeometry*> bandShapes;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Four bands over the stands must give sums equal to what GEOS computes for the same overlaps,
// both through the program's own workbook reader and through openpyxl.
TEST_F(TypologyInventory, SumsEqualTheGeosOverlapsAndTheRestIsUnknown) {
  const std::vector<TBand> bands = {
      {"2B1", "2B", 21, ""}, {"2B3", "2B", 23, "a"}, {"3K1", "3K", 31, ""}, {"5A2", "5A", 51, ""}};
  addBands(bands);
  TSoupisTyp* tool = newTool();
  tool->SetCaption("Revír 7");
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  ASSERT_FALSE(world.UI.Shown.empty());
  EXPECT_EQ(world.UI.Shown.back().text, "Hotovo");
  const std::string path = tool->GetWorkbookPath();
  EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookFile(path, book, error)) << error;
  ASSERT_EQ(book.Sheets.size(), 1u);
  const TWorksheetData& sheet = book.Sheets[0];
  EXPECT_EQ(sheet.Name, "Typologie");
  EXPECT_EQ(sheet.Find(0, 0)->Text, "Revír 7");
  EXPECT_EQ(sheet.Find(1, 0)->Text, "SLT");
  const auto slt = tableRows(sheet, 1);
  double covered = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE(bands[i].lt);
    const double expected = overlapHa(bandShapes[i]);
    covered += expected;
    bool found = false;
    // The name alone does not identify a row, since 2B has two, so the row is picked by its CHS as
    // well and must be found.
    for (auto [at, end] = slt.equal_range(bands[i].slt); at != end; ++at)
      if (at->second.first == std::to_string(bands[i].chs)) {
        EXPECT_NEAR(at->second.second, expected, 0.0001);
        found = true;
      }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(slt.count("2B"), 2u) << "one group, two CHS";
  ASSERT_EQ(slt.count("?"), 1u);
  EXPECT_EQ(slt.find("?")->second.first, "0");
  // The rest is what the bands leave of the whole stand area. It depends on four band sums and the
  // total, so the tolerance grows with them: 0.0001 times 5 is 0.0005 ha.
  EXPECT_NEAR(slt.find("?")->second.second, standsHa() - covered, 0.0001 * (bands.size() + 1));
  // The LT table follows after a blank row.
  int32_t ltHeading = 2;
  while (!(sheet.Find(ltHeading, 0) && sheet.Find(ltHeading, 0)->Text == "LT")) ++ltHeading;
  // The names in this table differ from band to band, so a plain find is enough here.
  const auto lt = tableRows(sheet, ltHeading);
  for (size_t i = 0; i < bands.size(); ++i)
    EXPECT_NEAR(lt.find(bands[i].lt)->second.second, overlapHa(bandShapes[i]), 0.0001);

  // The same file through python3-openpyxl: the sheet's name, the caption and every SLT sum.
  const std::vector<std::vector<std::string>> rows = openpyxlRows(path);
  // Checked first because the lines below index into the rows; an empty result means that the
  // reader failed.
  ASSERT_GT(rows.size(), 4u) << "python3-openpyxl read nothing";
  EXPECT_EQ(rows[0][0], "Typologie");
  EXPECT_EQ(rows[1][0], "Revír 7");
  EXPECT_EQ(rows[2][0], "SLT");
  std::multimap<std::string, std::pair<std::string, double>> outside;
  // The data starts at index 3: the title, the caption and the heading come before it.
  for (size_t r = 3; r < rows.size() && rows[r][0] != "SUMA"; ++r)
    outside.insert({rows[r][0],
                    {rows[r].size() > 1 ? rows[r][1] : "",
                     rows[r].size() > 3 ? std::strtod(rows[r][3].c_str(), nullptr) : -1}});
  // Equal row counts together with a match for each of our rows keep the outside reader from
  // seeing extra rows. Both sides read the same stored number, hence 1e-9 instead of the tolerance
  // used against GEOS.
  ASSERT_EQ(outside.size(), slt.size());
  for (const auto& [name, value] : slt) {
    bool same = false;
    for (auto [at, end] = outside.equal_range(name); at != end; ++at)
      same = same || (at->second.first == value.first &&
                      std::fabs(at->second.second - value.second) < 1e-9);
    EXPECT_TRUE(same) << name << " " << value.first;
  }
  DestroyElement(tool);
}

TEST_F(TypologyInventory, NothingOverlappingWritesHeadingsAndZeroSums) {
  TSoupisTyp* tool = newTool();
  // The fixture's stands are replaced by a new empty collection, and its pointer is kept so the
  // test can destroy it. The replaced stands are still destroyed by TearDown. No bands were added,
  // so the typology layers are empty too.
  tool->SetARE_(new TAreaCollection);
  TEntity* empty = tool->GetARE_();
  tool->DoIt();
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookFile(tool->GetWorkbookPath(), book, error)) << error;
  const TWorksheetData& sheet = book.Sheets[0];
  // SetCaption was not called, so the tool's default caption is expected. Without data rows the
  // sum row follows the heading directly, row 3 stays blank, and the second table takes rows 4 and
  // 5.
  EXPECT_EQ(sheet.Find(0, 0)->Text, "Bez názvu...");
  EXPECT_EQ(sheet.Find(2, 0)->Text, "SUMA");
  EXPECT_EQ(sheet.Find(2, 1)->Number, 0);
  EXPECT_EQ(sheet.Find(4, 0)->Text, "LT");
  EXPECT_EQ(sheet.Find(5, 0)->Text, "SUMA");
  DestroyElement(tool);
  DestroyElement(empty);
}

TEST_F(TypologyInventory, MissingLayersAndAnUnwritableFolderAreReported) {
  TSoupisTyp* tool = newTool();
  tool->SetLinTYP(nullptr);
  tool->DoIt();
  ASSERT_EQ(world.UI.Shown.size(), 1u);
  EXPECT_EQ(world.UI.Shown[0].text, "Chybí vstupní parametry !");
  // The first run's message is cleared so that the checks after the second run see only what that
  // run showed.
  world.UI.Shown.clear();
  tool->SetLinTYP(typeLines);
  setenv("XDG_DOCUMENTS_DIR", "/nonexistent/kuv", 1);
  tool->SetARE_(types); // a small run
  tool->DoIt();
  ASSERT_FALSE(world.UI.Shown.empty());
  for (const auto& shown : world.UI.Shown) EXPECT_NE(shown.text, "Hotovo");
  // rfind with start 0 finds the text only at the very beginning, so this is a prefix test and the
  // message may go on after it.
  EXPECT_EQ(world.UI.Shown.back().text.rfind("Nepodařilo se navázat spojení s EXCELem !(1)", 0),
            0u);
  EXPECT_NE(tool->GetError(), 0);
  DestroyElement(tool);
}

} // namespace
} // namespace kuv
