// The DXF import against GDAL's reading of the same files: line and polyline vertices, chorded
// arcs and circles, block inserts; the inventory, the binary refusal and the damaged files.
#include "exchange/dxf_import.h"

#include "exchange/dired_elements.h"
#include "exchange/tests/cad_test_support.h"
#include "geometry/geometry_elements.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace kuv {
namespace {

using cadtest::CadImportTest;
using cadtest::CadProtocol;
using cadtest::OgrFeatures;
using cadtest::TOgrFeature;
using cadtest::TOgrXY;

class DxfImportTest : public CadImportTest {
protected:
  void TearDown() override {
    delete lines;
    lines = nullptr;
    CadImportTest::TearDown();
  }
  // Reads the file into a fresh target entity with a fresh tool, set up by
  // `prepare` when given.
  void Import(const std::string& path, const std::function<void(TDxfImport&)>& prepare = nullptr) {
    delete lines;
    lines = new TOwnerEntity;
    TDxfImport tool;
    tool.SetFileName(path);
    tool.SetLines(lines);
    if (prepare) prepare(tool);
    tool.DoIt();
    ProcessMessages();
    inventory.clear();
    for (int i = 0; i < tool.GetEntities()->Count(); ++i)
      inventory.push_back(tool.GetEntities()->At(i)->GetName());
    blocks.clear();
    for (int i = 0; i < tool.GetBlocks()->Count(); ++i)
      blocks.emplace_back(tool.GetBlocks()->At(i)->GetName(),
                          As<TEntity>(tool.GetBlocks()->At(i))->Count());
  }
  TDiredLineElement* Feature(int i) { return As<TDiredLineElement>(lines->At(i)); }
  static std::vector<TOgrXY> Vertices(TDiredLineElement* feature) {
    std::vector<TOgrXY> out;
    auto* poly = As<TPolyElement>(feature->GetGeometry());
    for (int k = 0; poly && k < poly->GetCoordsCount(); ++k)
      out.push_back({poly->GetX(k), poly->GetY(k)});
    return out;
  }
  static void ExpectSame(const std::vector<TOgrXY>& ours, const std::vector<TOgrXY>& gdal) {
    ASSERT_EQ(ours.size(), gdal.size());
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(ours[k].X, gdal[k].X, 1e-9) << "vertex " << k;
      EXPECT_NEAR(ours[k].Y, gdal[k].Y, 1e-9) << "vertex " << k;
    }
  }

  TOwnerEntity* lines = nullptr;
  std::vector<std::string> inventory;
  std::vector<std::pair<std::string, int>> blocks; // name, features
};

TEST_F(DxfImportTest, LinesPolylinesAndInsertsHaveGdalsVertices) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  const std::string path = Data("shapes_r12.dxf");
  Import(path);
  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  ASSERT_EQ(gdal.size(), 13u);
  // LINE, closed POLYLINE, open POLYLINE: one feature each, in file order.
  struct TRow {
    int Ours, Gdal;
    int16_t Druh, Barva;
    const char* Name;
  };
  const TRow rows[] = {{0, 0, 1, 13, nullptr}, {1, 1, 1, 11, "ROADS"}, {2, 2, 1, 11, "ROADS"}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Ours);
    TDiredLineElement* f = Feature(row.Ours);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FDruh, row.Druh);
    EXPECT_EQ(f->FBarva, row.Barva);
    if (row.Name) {
      EXPECT_EQ(f->GetName(), row.Name);
    }
    ASSERT_EQ(gdal[size_t(row.Gdal)].Parts.size(), 1u);
    ExpectSame(Vertices(f), gdal[size_t(row.Gdal)].Parts[0]);
  }
  // Each insert gives one feature per line of the block, scaled, rotated and
  // moved from the block's base point as GDAL places them.
  const int insertFeatures[2] = {9, 11};
  const int insertGdal[2] = {9, 10};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TOgrFeature& g = gdal[size_t(insertGdal[i])];
    ASSERT_EQ(g.Parts.size(), 2u);
    for (int part = 0; part < 2; ++part) {
      TDiredLineElement* f = Feature(insertFeatures[i] + part);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->FDruh, 5);
      EXPECT_EQ(f->FBarva, 11);
      ExpectSame(Vertices(f), g.Parts[size_t(part)]);
    }
  }
  // The block's vertex (11, 10) with base (10, 10) inserted at (100, 100) with scale 2.
  EXPECT_NEAR(Vertices(Feature(9))[0].X, 102, 1e-12);
  EXPECT_NEAR(Vertices(Feature(9))[0].Y, 100, 1e-12);
  EXPECT_EQ(lines->Count(), 13);
}

TEST_F(DxfImportTest, CirclesAndArcsAreChordedByTheirStepAndEndWhereGdalsDo) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  const std::string path = Data("shapes_r12.dxf");
  Import(path);
  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  ASSERT_EQ(gdal.size(), 13u);
  struct TRow {
    int Index; // ours and GDAL's
    size_t Vertices;
    int16_t Druh, Barva;
    double StartDeg;
    double CX, CY, R;
  };
  const TRow rows[] = {
      {3, 41, 3, 8, 0, 20, 30, 1},          // pi / 20 apart
      {4, 101, 3, 8, 0, -20, 30, 10},       //
      {5, 995, 3, 8, 0, 5000, -3000, 1000}, //
      {6, 0, 2, 9, 350, 50, 50, 5},         // through 0 degrees
      {7, 0, 2, 9, 90, 60, 50, 5},          // an end angle of 0 ends at 360
      {8, 0, 2, 9, 30, 70, 50, 2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Index);
    TDiredLineElement* f = Feature(row.Index);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FDruh, row.Druh);
    EXPECT_EQ(f->FBarva, row.Barva);
    const std::vector<TOgrXY> ours = Vertices(f);
    if (row.Vertices) {
      EXPECT_EQ(ours.size(), row.Vertices);
    }
    // GDAL walks the other way round: the two ends are compared as a pair.
    const std::vector<TOgrXY>& g = gdal[size_t(row.Index)].Parts.at(0);
    const TOgrXY a = ours.front(), b = ours.back(), ga = g.back(), gb = g.front();
    EXPECT_NEAR(a.X, ga.X, 1e-9);
    EXPECT_NEAR(a.Y, ga.Y, 1e-9);
    EXPECT_NEAR(b.X, gb.X, 1e-9);
    EXPECT_NEAR(b.Y, gb.Y, 1e-9);
    // Every vertex lies on the circle, and no chord leaves it by more than 0.005.
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(std::hypot(ours[k].X - row.CX, ours[k].Y - row.CY), row.R, 1e-9 * row.R);
      if (k == 0) continue;
      const double chord = std::hypot(ours[k].X - ours[k - 1].X, ours[k].Y - ours[k - 1].Y);
      const double sagitta = row.R - std::sqrt(row.R * row.R - chord * chord / 4);
      EXPECT_LE(sagitta, 0.005 + 1e-9) << "chord " << k;
    }
    const double startAngle = std::atan2(a.Y - row.CY, a.X - row.CX) * 180 / std::numbers::pi;
    EXPECT_NEAR(std::remainder(startAngle - row.StartDeg, 360.0), 0, 1e-9);
  }
}

TEST_F(DxfImportTest, SampleFilesGiveGdalsLinesAndPolylines) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  for (const char* name : {"small_r13.dxf", "ASCII_R12.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = Data(name);
    Import(path);
    const std::vector<TOgrFeature> gdal = OgrFeatures(path);
    int straight = 0;
    for (int i = 0; i < lines->Count(); ++i) {
      TDiredLineElement* f = Feature(i);
      ASSERT_TRUE(f);
      if (f->FDruh != 1) continue;
      ++straight;
      const std::vector<TOgrXY> ours = Vertices(f);
      bool found = false;
      for (const TOgrFeature& g : gdal) {
        if (g.Parts.size() != 1 || g.Parts[0].size() != ours.size()) continue;
        bool same = true;
        for (size_t k = 0; k < ours.size() && same; ++k)
          same = std::fabs(ours[k].X - g.Parts[0][k].X) < 1e-9 &&
                 std::fabs(ours[k].Y - g.Parts[0][k].Y) < 1e-9;
        found = found || same;
      }
      EXPECT_TRUE(found) << "feature " << i << " has no twin among GDAL's";
    }
    EXPECT_GT(straight, 0);
  }
}

// The drawing of the program's samples holds 13 lines and 9 arcs: GDAL reads the same 22
// entities, the lines as two points each and the arcs as chords between the same two ends.
TEST_F(DxfImportTest, SampleDrawingHoldsGdalsLinesAndArcs) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  const std::string path = std::string(KUV_TEST_DATA) + "/../../../samples/AC1003_LINE_Example.dxf";
  Import(path);
  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  ASSERT_EQ(lines->Count(), 22);
  ASSERT_EQ(gdal.size(), 22u);
  int straight = 0, arcs = 0;
  for (int i = 0; i < lines->Count(); ++i) {
    SCOPED_TRACE(i);
    TDiredLineElement* f = Feature(i);
    ASSERT_TRUE(f);
    const std::vector<TOgrXY> ours = Vertices(f);
    ASSERT_EQ(gdal[size_t(i)].Parts.size(), 1u);
    const std::vector<TOgrXY>& theirs = gdal[size_t(i)].Parts[0];
    if (f->FDruh == 1) {
      ++straight;
      ExpectSame(ours, theirs);
    } else {
      ++arcs;
      EXPECT_EQ(f->FDruh, 2);
      EXPECT_GT(theirs.size(), 2u);
      ASSERT_GT(ours.size(), 2u);
      // GDAL walks the other way round: the two ends are compared as a pair.
      EXPECT_NEAR(ours.front().X, theirs.back().X, 1e-9);
      EXPECT_NEAR(ours.front().Y, theirs.back().Y, 1e-9);
      EXPECT_NEAR(ours.back().X, theirs.front().X, 1e-9);
      EXPECT_NEAR(ours.back().Y, theirs.front().Y, 1e-9);
    }
  }
  EXPECT_EQ(straight, 13);
  EXPECT_EQ(arcs, 9);
}

// Small files written here: each row is the ENTITIES section's body.
std::string DxfWithEntities(const std::string& body) {
  return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(DxfImportTest, EntityRulesOfTheReader) {
  struct TRow {
    const char* Case;
    std::string Body;
    std::vector<std::vector<TOgrXY>> Lines;
  };
  const TRow rows[] = {
      {"closed light-weight polyline of four vertices",
       "0\nLWPOLYLINE\n8\nL1\n90\n4\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n10\n0\n20\n3"
       "\n",
       {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}}},
      {"closed light-weight polyline already ending at its start",
       "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n10\n0\n20\n0\n",
       {{{0, 0}, {4, 0}, {0, 0}}}},
      {"closed light-weight polyline of one vertex",
       "0\nLWPOLYLINE\n70\n1\n10\n7\n20\n8\n",
       {{{7, 8}}}},
      {"line without 11 and 21", "0\nLINE\n10\n1\n20\n2\n", {{{1, 2}, {0, 0}}}},
      {"line without 21", "0\nLINE\n10\n1\n20\n2\n11\n5\n", {{{1, 2}, {5, 0}}}},
      {"point and text give nothing",
       "0\nPOINT\n10\n1\n20\n1\n0\nTEXT\n10\n1\n20\n1\n1\nabc\n",
       {}},
      {"zero radius", "0\nCIRCLE\n5\nAB\n10\n1\n20\n1\n40\n0\n", {}},
      {"polyline ended by another entity",
       "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n0\nLINE\n10\n3\n20\n3"
       "\n11\n4\n21\n4\n",
       {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}}},
      {"block named in other case", "0\nINSERT\n2\nbox\n10\n0\n20\n0\n", {{{1, 0}, {1, 2}}}},
  };
  const std::string blocks =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nBOX\n10\n10\n20\n10\n0\nLINE\n10\n11\n"
      "20\n10\n11\n11\n21\n12\n0\nENDBLK\n0\nENDSEC\n";
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    Import(Write("rule.dxf", blocks + DxfWithEntities(row.Body)));
    ASSERT_EQ(lines->Count(), int(row.Lines.size()));
    for (size_t i = 0; i < row.Lines.size(); ++i) {
      const std::vector<TOgrXY> ours = Vertices(Feature(int(i)));
      ASSERT_EQ(ours.size(), row.Lines[i].size());
      for (size_t k = 0; k < ours.size(); ++k) {
        EXPECT_DOUBLE_EQ(ours[k].X, row.Lines[i][k].X);
        EXPECT_DOUBLE_EQ(ours[k].Y, row.Lines[i][k].Y);
      }
    }
  }
  EXPECT_TRUE(ProtocolHas({"     CIR R=0 H:AB"}));
}

// A drawing written pair by pair, which keeps the line of each entity's name.
struct TDxfText {
  std::string Text;
  int64_t Lines = 0;
  // The line of the group 0 value of an entity, by entity.
  std::vector<int64_t> Starts;
  void Pair(int code, const std::string& value) {
    Text += std::to_string(code) + "\n" + value + "\n";
    Lines += 2;
  }
  void Entity(const std::string& name, const std::vector<std::pair<int, std::string>>& pairs) {
    Pair(0, name);
    Starts.push_back(Lines);
    for (const auto& [code, value] : pairs) Pair(code, value);
  }
};

TEST_F(DxfImportTest, BoundsOfWhatTheImportMakesEndItAndKeepWhatWasMade) {
  // A block of 7 lines inserted 500 times, or 50 circles of radius 1 (41
  // vertices each); the bounds are lowered, each row one, so that a small
  // file crosses it. The inserts sit in the ENTITIES section, or in a block
  // that the section inserts once. A line after them is never reached.
  struct TRow {
    const char* Case;
    bool Circles, Nested;
    std::function<void(TDxfImport&)> Bound;
    int Made;  // features made before the bound
    int Stops; // the insert or circle that would pass it
    std::string Message;
  };
  const TRow rows[] = {
      {"features of inserts", false, false, [](TDxfImport& t) { t.FMaxInsertFeatures = 1000; }, 994,
       142, "DXF: vložené bloky mají přes 1000 prvků, čtení končí ("},
      {"vertices of inserts", false, false, [](TDxfImport& t) { t.FMaxInsertVertices = 1000; }, 497,
       71, "DXF: vložené bloky mají přes 1000 vrcholů, čtení končí ("},
      {"vertices of circles", true, false, [](TDxfImport& t) { t.FMaxArcVertices = 1000; }, 24, 24,
       "DXF: oblouky a kružnice mají přes 1000 vrcholů, čtení končí ("},
      {"features of inserts inside a block", false, true,
       [](TDxfImport& t) { t.FMaxInsertFeatures = 1000; }, 994, 142,
       "DXF: vložené bloky mají přes 1000 prvků, čtení končí ("},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TDxfText dxf;
    dxf.Pair(0, "SECTION");
    dxf.Pair(2, "BLOCKS");
    dxf.Entity("BLOCK", {{2, "B"}, {10, "0"}, {20, "0"}});
    for (int i = 0; i < 7; ++i)
      dxf.Entity("LINE", {{10, std::to_string(i)}, {20, "0"}, {11, std::to_string(i)}, {21, "1"}});
    dxf.Entity("ENDBLK", {});
    const size_t first = dxf.Starts.size();
    auto inserts = [&] {
      for (int i = 0; i < 500; ++i)
        dxf.Entity("INSERT", {{2, "B"}, {10, std::to_string(10 * i)}, {20, "0"}});
    };
    if (row.Nested) {
      dxf.Entity("BLOCK", {{2, "C"}, {10, "0"}, {20, "0"}});
      inserts();
      dxf.Entity("ENDBLK", {});
    }
    dxf.Pair(0, "ENDSEC");
    dxf.Pair(0, "SECTION");
    dxf.Pair(2, "ENTITIES");
    if (row.Nested)
      dxf.Entity("INSERT", {{2, "C"}, {10, "0"}, {20, "0"}});
    else if (!row.Circles)
      inserts();
    else
      for (int i = 0; i < 50; ++i)
        dxf.Entity("CIRCLE", {{10, std::to_string(10 * i)}, {20, "0"}, {40, "1"}});
    dxf.Entity("LINE", {{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
    dxf.Pair(0, "ENDSEC");
    dxf.Pair(0, "EOF");

    CadProtocol().clear();
    Import(Write("bound.dxf", dxf.Text), row.Bound);
    const int64_t stop = dxf.Starts[first + (row.Nested ? 1 : 0) + size_t(row.Stops)];
    EXPECT_TRUE(ProtocolHas({row.Message, "bound.dxf, řádek " + std::to_string(stop) + ")"}));
    // Whole inserts only: each made all its lines or none. The block the
    // bound ends in is named and kept with what it got.
    if (row.Nested) {
      EXPECT_EQ(lines->Count(), 0);
      EXPECT_EQ(blocks, (std::vector<std::pair<std::string, int>>{{"B", 7}, {"C", row.Made}}));
      continue;
    }
    ASSERT_EQ(lines->Count(), row.Made);
    for (int i = 0; i < lines->Count(); ++i) {
      auto* feature = Feature(i);
      ASSERT_NE(feature, nullptr);
      EXPECT_EQ(Vertices(feature).size(), row.Circles ? 41u : 2u);
      EXPECT_EQ(feature->FDruh, row.Circles ? 3 : 5);
    }
  }
}

// A few kilobytes nesting blocks of ten inserts of the block before six
// deep would make two million lines; the file's size bounds what its inserts
// make, a file counting as at least FBoundBaseBytes long.
TEST_F(DxfImportTest, InsertsMakeNoMoreThanTheFilesSizeAllows) {
  TDxfText dxf;
  dxf.Pair(0, "SECTION");
  dxf.Pair(2, "BLOCKS");
  dxf.Entity("BLOCK", {{2, "B0"}, {10, "0"}, {20, "0"}});
  dxf.Entity("LINE", {{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  dxf.Entity("LINE", {{10, "0"}, {20, "1"}, {11, "1"}, {21, "1"}});
  dxf.Entity("ENDBLK", {});
  for (int level = 1; level <= 6; ++level) {
    dxf.Entity("BLOCK", {{2, "B" + std::to_string(level)}, {10, "0"}, {20, "0"}});
    for (int i = 0; i < 10; ++i)
      dxf.Entity("INSERT",
                 {{2, "B" + std::to_string(level - 1)}, {10, std::to_string(i)}, {20, "0"}});
    dxf.Entity("ENDBLK", {});
  }
  dxf.Pair(0, "ENDSEC");
  dxf.Pair(0, "SECTION");
  dxf.Pair(2, "ENTITIES");
  dxf.Entity("INSERT", {{2, "B6"}, {10, "0"}, {20, "0"}});
  dxf.Pair(0, "ENDSEC");
  dxf.Pair(0, "EOF");
  const auto size = static_cast<int64_t>(dxf.Text.size());
  ASSERT_LT(size, 4096);
  struct TRow {
    const char* Case;
    int64_t Base;
    int64_t Features;
  };
  const TRow rows[] = {
      {"a quarter of a line per byte", 0, size / 4},
      {"the least size counted", 16384, 4096},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    CadProtocol().clear();
    Import(Write("nested.dxf", dxf.Text), [&](TDxfImport& t) { t.FBoundBaseBytes = row.Base; });
    EXPECT_TRUE(ProtocolHas({"DXF: vložené bloky mají přes " + std::to_string(row.Features) +
                             " prvků, čtení končí ("}));
    int64_t made = lines->Count();
    for (const auto& [name, count] : blocks)
      if (name != "B0") made += count;
    // Whole inserts up to the one that would pass the bound: an insert into
    // block L makes 2 * 10^(L-1) lines.
    int64_t expected = 0;
    for (int64_t level = 1, each = 2, stop = 0; level <= 6 && !stop; ++level, each *= 10)
      for (int i = 0; i < 10 && !stop; ++i)
        if (expected + each > row.Features)
          stop = 1;
        else
          expected += each;
    EXPECT_EQ(made, expected);
  }
}

// Circles of a radius that gives each many chords are bounded by the file's
// size too.
TEST_F(DxfImportTest, ChordsOfCirclesAreBoundedByTheFilesSize) {
  TDxfText dxf;
  dxf.Pair(0, "SECTION");
  dxf.Pair(2, "ENTITIES");
  for (int i = 0; i < 20; ++i)
    dxf.Entity("CIRCLE", {{10, std::to_string(10 * i)}, {20, "0"}, {40, "500"}});
  dxf.Pair(0, "ENDSEC");
  dxf.Pair(0, "EOF");
  const auto size = static_cast<int64_t>(dxf.Text.size());
  CadProtocol().clear();
  Import(Write("circles.dxf", dxf.Text), [](TDxfImport& t) { t.FBoundBaseBytes = 0; });
  const int64_t bound = size * 8;
  EXPECT_TRUE(ProtocolHas(
      {"DXF: oblouky a kružnice mají přes " + std::to_string(bound) + " vrcholů, čtení končí ("}));
  ASSERT_GT(lines->Count(), 0);
  const int64_t each = static_cast<int64_t>(Vertices(Feature(0)).size());
  EXPECT_EQ(lines->Count(), bound / each);
}

TEST_F(DxfImportTest, InventoryListsEveryEntityNameAndTablesAreReported) {
  Import(Data("shapes_r12.dxf"));
  // The vertices and the end of a polyline are read by the polyline, not listed.
  for (const char* name :
       {"LINE", "POLYLINE", "CIRCLE", "ARC", "INSERT", "POINT", "TEXT", "ENDSEC", "ENDBLK"})
    EXPECT_NE(std::find(inventory.begin(), inventory.end(), name), inventory.end()) << name;
  EXPECT_TRUE(ProtocolHas({"SECTION: TABLES"}));
  EXPECT_TRUE(ProtocolHas({"   Table: LAYER"}));
  EXPECT_TRUE(ProtocolHas({"      LTYPE: CONTINUOUS [Solid line]"}));
  EXPECT_TRUE(ProtocolHas({"      LAYER: ROADS [CONTINUOUS]1"}));
}

TEST_F(DxfImportTest, BlocksOnlyFragmentDefinesBlocksAndNoFeatures) {
  Import(Data("blocks2.dxf"));
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(DxfImportTest, DamagedFilesEndCleanlyWithTheFileAndLine) {
  struct TRow {
    const char* Case;
    std::string Bytes;
    int Features;
    std::vector<std::string> Message;
  };
  const TRow rows[] = {
      {"end of file inside an entity",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n",
       0,
       {"končí uvnitř entity LINE", "bad.dxf", "řádek 9"}},
      {"end of file inside a value",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n",
       0,
       {"končí uvnitř entity LINE", "bad.dxf"}},
      {"end of file inside a section",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n1\n11\n2\n21\n2\n0\nPOINT\n10\n1\n",
       1,
       {"končí uvnitř sekce ENTITIES", "bad.dxf"}},
      {"end of file inside a table",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n",
       0,
       {"končí uvnitř", "bad.dxf"}},
      {"radius 1e300",
       DxfWithEntities("0\nCIRCLE\n5\nH1\n10\n0\n20\n0\n40\n1e300\n"),
       0,
       {"CIR R=1e+300 H:H1", "bad.dxf", "řádek 6"}},
      {"negative radius",
       DxfWithEntities("0\nARC\n5\nH2\n10\n0\n20\n0\n40\n-1\n50\n0\n51\n90\n"),
       0,
       {"ARC R<0 H:H2", "bad.dxf", "řádek 6"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    CadProtocol().clear();
    Import(Write("bad.dxf", row.Bytes));
    EXPECT_EQ(lines->Count(), row.Features);
    EXPECT_TRUE(ProtocolHas(row.Message));
  }
}

TEST_F(DxfImportTest, FileOfSeveralChunksIsReadWhole) {
  // Past the reader's 1 MB chunks, so that pairs straddle their seams.
  std::string body;
  const int count = 40000;
  for (int i = 0; i < count; ++i)
    body += "  0\r\nLINE\r\n  8\r\nL\r\n 10\r\n" + std::to_string(i) + ".125\r\n 20\r\n" +
            std::to_string(2 * i) + ".5\r\n 11\r\n-" + std::to_string(i) + "\r\n 21\r\n7\r\n";
  ASSERT_GT(body.size(), size_t(2) << 20);
  Import(Write("long.dxf", DxfWithEntities(body)));
  ASSERT_EQ(lines->Count(), count);
  for (int i : {0, 4321, 17777, count - 1}) {
    const std::vector<TOgrXY> v = Vertices(Feature(i));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].X, i + 0.125);
    EXPECT_DOUBLE_EQ(v[0].Y, 2 * i + 0.5);
    EXPECT_DOUBLE_EQ(v[1].X, -i);
    EXPECT_DOUBLE_EQ(v[1].Y, 7);
  }
  EXPECT_FALSE(ProtocolHas({"končí"}));
}

TEST_F(DxfImportTest, TargetFreedByAHandlerMidwayTakesNoMoreFeatures) {
  auto* target = new TOwnerEntity;
  cadtest::CadMessageHook() = [&](int32_t, const std::string& text) {
    if (text == "SECTION: ENTITIES" && target) {
      delete target;
      target = nullptr;
    }
  };
  TDxfImport tool;
  tool.SetFileName(Data("shapes_r12.dxf"));
  tool.SetLines(target);
  tool.DoIt();
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(tool.GetLines(), nullptr);
  // The blocks read before stay the tool's.
  EXPECT_EQ(tool.GetBlocks()->Count(), 1);
}

TEST_F(DxfImportTest, HugeRadiusIsChordedWithinTheVertexCap) {
  Import(Write("big.dxf", DxfWithEntities("0\nCIRCLE\n10\n0\n20\n0\n40\n1e12\n")));
  ASSERT_EQ(lines->Count(), 1);
  const size_t n = Vertices(Feature(0)).size();
  EXPECT_GE(n, size_t(TDxfImport::kMaxArcVertices));
  EXPECT_LE(n, size_t(TDxfImport::kMaxArcVertices) + 2);
}

TEST_F(DxfImportTest, RefusalsAreShownAndReadNothing) {
  struct TRow {
    std::string Path;
    bool WithLines;
    std::string Shown;
  };
  const std::string missing = (folder / "none.dxf").string();
  const TRow rows[] = {
      {Data("bin_dxf_r12.dxf"), true,
       "DXF: soubor \"" + Data("bin_dxf_r12.dxf") + "\" je binární DXF, čte se jen textový DXF"},
      {missing, true, "Soubor \"" + missing + "\" neexistuje"},
      {Data("shapes_r12.dxf"), false, "LINES není definováno!"},
  };
  for (const TRow& row : rows) {
    ui.Clear();
    TOwnerEntity target;
    TDxfImport tool;
    tool.SetFileName(row.Path);
    if (row.WithLines) tool.SetLines(&target);
    tool.DoIt();
    EXPECT_EQ(target.Count(), 0);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].text, row.Shown);
  }
}

} // namespace
} // namespace kuv
