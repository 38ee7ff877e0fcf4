// The block export tools and the attribute export: numbering, records, per-kind attribute
// children and tables, and existing tables kept with their rows.
#include "exchange/dired_export.h"

#include "exchange/attribute_export.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/tests/tool_test_support.h"
#include "platform/dbase_file.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Binary mode keeps the CRLF pairs and zero bytes that the size and content checks count on. A
// file that cannot be opened gives an empty string, so it shows up as a wrong size in the caller's
// check.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The y argument is the value expected in the file: the geometry gets -y because the export
// negates model coordinates. With y = 1010 the vertices lie at model y -1010 and the record's
// rectangle reads 1010 again. The line is returned so that a caller can set more fields.
TDiredLineElement* addLine(TEntity* layer, double y, int16_t druh) {
  auto* line = new TDiredLineElement;
  auto* poly = new TPolyLineElement;
  poly->AddXY(-100, -y);
  poly->AddXY(-200, -y);
  poly->RecalculateRect();
  line->SetGeometry(poly);
  line->FDruh = druh;
  layer->AddElement(line);
  return line;
}

// Unlike addLine, this takes plain model coordinates, so callers pass the negative values
// themselves. It leaves FDruh at its default; a test that needs a kind sets it on the returned
// point.
TDiredPointElement* addPoint(TEntity* layer, double x, double y) {
  auto* point = new TDiredPointElement;
  auto* at = new TPointElement;
  at->SetX(x);
  at->SetY(y);
  point->SetGeometry(at);
  layer->AddElement(point);
  return point;
}

class DiredExportTest : public test::ToolTest {
protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_dexport_");
    // The folder BLK is not made here. Most tests leave that to the export, and the area test
    // makes it itself because a table must be in place beforehand.
    block = (dir / "BLK").string();
    std::filesystem::create_directories(dir / "CTL");
    // One control file per type letter and four-digit kind, so L0003 serves lines of kind 3, B0001
    // points and P0001 areas. They share the same three columns, which lets the tests see which
    // columns stay blank for a given type.
    for (const char* name : {"L0003.CRT", "L0005.CRT", "L0007.CRT", "B0001.CRT", "P0001.CRT"})
      std::ofstream(dir / "CTL" / name, std::ios::binary)
          << "DRUH N 4\r\nDELKA N 10 2\r\nPLOCHA N 12 4\r\n";
    layer = new TPolyLineCollection;
  }
  void TearDown() override {
    delete layer;
    test::ToolTest::TearDown();
  }
  std::filesystem::path dir;
  std::string block;
  TPolyLineCollection* layer = nullptr;
};

TEST_F(DiredExportTest, LinesAreNumberedAmongThemselvesAndWrittenWithoutTopology) {
  addLine(layer, 1000, 3);
  addPoint(layer, -5, -5);
  addLine(layer, 1010, 3);
  addPoint(layer, -6, -6);
  addLine(layer, 1020, 3);
  TExportLinesToDired tool;
  tool.SetInput(layer);
  tool.SetBlockName(block);
  tool.SetNoTopology(true);
  tool.DoIt();
  const std::string lin = readFile(dir / "BLK" / "TN.LIN");
  // Record 0 comes before the first line, so three lines make four records. The two points between
  // them leave no gaps: numbering by position in the layer would put the lines at 1, 3 and 5 and
  // make six records.
  ASSERT_EQ(lin.size(), 4 * TLin::Size);
  TRecordFile<TLin> lines(lin);
  for (int n = 1; n <= 3; ++n) {
    TLin r;
    lines.Get(n, r);
    EXPECT_EQ(r.Cislo, n);
    EXPECT_EQ(r.Atributy, lnNetopologicka);
    // Checks that the layer's order is kept: record 2 must hold the line added with 1010, since
    // 1000 + 10 * (2 - 1) = 1010.
    EXPECT_DOUBLE_EQ(r.OpsanyObdelnik.LD.X, 1000 + 10 * (n - 1));
    // With topology turned off, the four links to neighbouring lines hold -1 instead of a line
    // number.
    for (const TKohoZaco& link :
         {r.DrziSe.Levou.Rukou, r.DrziSe.Levou.Nohou, r.DrziSe.Pravou.Rukou, r.DrziSe.Pravou.Nohou})
      EXPECT_EQ(link.Koho, -1);
  }
  // Without ExportDBF no table is written.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "BLK"))
    EXPECT_NE(entry.path().extension(), ".DBF") << entry.path();
}

// With JedenDruh 0 the lines keep their kinds 3 and 5, and the tool gets one attribute export for
// each. With 7 both lines are written as kind 7, so a single child, L0007, is enough.
TEST_F(DiredExportTest, OneAttributeExportPerTypeAndKind) {
  const struct {
    int jedenDruh;
    std::vector<std::string> children;
    std::vector<int> kinds;
  } cases[] = {{0, {"L0003", "L0005"}, {3, 5}}, {7, {"L0007"}, {7, 7}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jedenDruh);
    auto* lines = new TPolyLineCollection;
    addLine(lines, 1000, 3);
    addLine(lines, 1010, 5);
    auto* tool = new TExportLinesToDired;
    tool->SetInput(lines);
    tool->SetBlockName(block);
    tool->SetControlDir((dir / "CTL").string());
    tool->SetExportDBF(true);
    tool->SetJedenDruh(c.jedenDruh);
    tool->DoIt();
    std::vector<std::string> children;
    // The tool may hold other children, so the cast picks out the attribute exports; their names
    // give type and kind in the order they were created.
    for (int i = 0; i < tool->Count(); ++i)
      if (As<TExportDBFClass>(tool->At(i))) children.push_back(tool->At(i)->GetName());
    EXPECT_EQ(children, c.children);
    const std::string lin = readFile(dir / "BLK" / "TN.LIN");
    TRecordFile<TLin> records(lin);
    for (int n = 1; n <= 2; ++n) {
      TLin r;
      records.Get(n, r);
      EXPECT_EQ(r.Druh, c.kinds[static_cast<size_t>(n - 1)]);
    }
    // The tool still has the collection as its input, so it goes first.
    delete tool;
    delete lines;
    // The next case must start without a block, or the tables and records of this one would still
    // be there.
    std::filesystem::remove_all(dir / "BLK");
  }
}

TEST_F(DiredExportTest, PointsTakeTheirPositionInTheLayer) {
  auto* points = new TPointCollection;
  addPoint(points, -1000, -2000);
  addLine(points, 1000, 1);
  // The third element of the layer but the second point. Its number must be 3, and the kind set
  // here sends its attributes to B0001.
  addPoint(points, -1001, -2001)->FDruh = 1;
  TExportPointsToDired tool;
  tool.SetInput(points);
  tool.SetBlockName(block);
  tool.SetControlDir((dir / "CTL").string());
  tool.SetExportDBF(true);
  tool.DoIt();
  const std::string pnt = readFile(dir / "BLK" / "TN.PNT");
  // Record 0 and three positions make four records. The line at position 2 is not a point, so its
  // slot stays filled with zero bytes, as the next check shows.
  ASSERT_EQ(pnt.size(), 4 * TBod::Size);
  EXPECT_EQ(pnt.substr(2 * TBod::Size, TBod::Size), std::string(TBod::Size, '\0'));
  TBod b;
  TRecordFile<TBod>(pnt).Get(3, b);
  EXPECT_EQ(b.Cislo, 3);
  EXPECT_DOUBLE_EQ(b.Sour.Y, 1001);
  // A point's row has no length and no area.
  TDbfTable table;
  table.SetTableName((dir / "BLK" / "B0001.DBF").string());
  table.Open();
  // One row, for the point whose kind was set to 1. CISLO holds 3, the same number as the record
  // in TN.PNT, which is what ties the row to its point.
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldAsInteger("CISLO"), 3);
  EXPECT_EQ(table.FieldAsString("DELKA"), "");
  EXPECT_EQ(table.FieldAsString("PLOCHA"), "");
  table.Close();
  delete points;
}

TEST_F(DiredExportTest, AreaValuesInHectaresRoundedAndExistingRowsKept) {
  // 12,345 square metres: 111.105... on a side, as a plain polygon.
  const double side = std::sqrt(12345.0);
  // 12,345 square metres are 1.2345 hectares. RoundArea -2 rounds to hundredths and gives 1.23; 0
  // keeps the four decimals that the PLOCHA column can hold.
  const struct {
    int roundArea;
    double plocha;
  } cases[] = {{-2, 1.23}, {0, 1.2345}};
  // A table that holds a row already: appended to, never emptied.
  WriteEmptyDbfTable((dir / "P0001.DBF").string(), {{"CISLO", 'N', 8, 0}, {"PLOCHA", 'N', 12, 4}});
  std::filesystem::create_directories(dir / "BLK");
  {
    // The inner scope ends the use of the table, closed with its row posted, before the file is
    // moved into the block folder.
    TDbfTable old;
    old.SetTableName((dir / "P0001.DBF").string());
    old.Open();
    old.Append();
    old.SetFieldAsInteger(0, 99);
    old.Post();
    old.Close();
  }
  std::filesystem::rename(dir / "P0001.DBF", dir / "BLK" / "P0001.DBF");
  for (const auto& c : cases) {
    auto* area = new TDiredAreaElement;
    auto* polygon = new TAreaElement;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}})
      polygon->AddXY(x, y);
    polygon->RecalculateRect();
    area->SetGeometry(polygon);
    area->FDruh = 1;
    // The ID supplies the CISLO of the new rows, checked as 5 below.
    area->SetID(5);
    TExportDBFClass exporter;
    exporter.SetExpBlockName(block);
    exporter.SetControlDir((dir / "CTL").string());
    // Type letter and kind together select the control file and the table, here P0001 for both.
    exporter.SetObjectType('P');
    exporter.SetDruh(1);
    exporter.SetPlochyVHa(true);
    exporter.SetRoundArea(c.roundArea);
    exporter.SetInput(area);
    exporter.DoIt();
    // The area is deleted before the exporter goes out of scope, so it is detached first;
    // otherwise the exporter would be left pointing at a deleted element.
    exporter.SetInput(nullptr);
    delete area;
  }
  TDbfTable table;
  table.SetTableName((dir / "BLK" / "P0001.DBF").string());
  table.Open();
  // The old row and one for each of the two cases. The second export had to append to the table
  // that the first one had already extended.
  ASSERT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.FieldAsInteger("CISLO"), 99);
  for (const auto& c : cases) {
    // After Open the table stands on the old row 99, so the step comes before the read.
    table.Next();
    EXPECT_EQ(table.FieldAsInteger("CISLO"), 5);
    EXPECT_NEAR(table.FieldAsFloat(table.FieldByName("PLOCHA")), c.plocha, 1e-9) << c.roundArea;
  }
  table.Close();
}

} // namespace
} // namespace kuv
