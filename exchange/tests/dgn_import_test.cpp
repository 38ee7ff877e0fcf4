// The DGN import against GDAL's reading of the same files: smalltest.dgn's line, shape, ellipse
// and text, the levels in use, the chorded arcs and ellipses, text nodes as temporary texts, and
// damaged files.
#include "exchange/dgn_import.h"

#include "exchange/dired_elements.h"
#include "exchange/tests/cad_test_support.h"
#include "exchange/tmp_texts.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "platform/screen_cursors.h"
#include "symbology/formatted_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace kuv {

namespace cadtest {
KUV_IMPLEMENT_CLASS(TCadProtocolKeeper, TTechnology, "tests") {}
} // namespace cadtest

namespace {

using cadtest::CadImportTest;
using cadtest::CadProtocol;
using cadtest::OgrFeatures;
using cadtest::TDgnWriter;
using cadtest::TOgrFeature;
using cadtest::TOgrXY;

class DgnImportTest : public CadImportTest {
protected:
  // Imports the file with a fresh tool; the result is kept, the tool freed.
  TRectEntity* Import(const std::string& path, bool asTmpText = false) {
    tool = new TDGNImport;
    tool->SetFileName(path);
    tool->SetAsTMPText(asTmpText);
    tool->DoIt();
    ProcessMessages();
    return tool->GetLevels();
  }
  void TearDown() override {
    delete tool;
    CadImportTest::TearDown();
  }
  static std::vector<std::string> LevelNames(TRectEntity* levels) {
    std::vector<std::string> names;
    for (int i = 0; i < levels->Count(); ++i) names.push_back(levels->At(i)->GetName());
    return names;
  }
  static std::vector<TOgrXY> Vertices(TElement* feature) {
    std::vector<TOgrXY> out;
    auto* f = As<TGeometryElement>(feature);
    auto* poly = f ? As<TPolyElement>(f->GetGeometry()) : nullptr;
    for (int k = 0; poly && k < poly->GetCoordsCount(); ++k)
      out.push_back({poly->GetX(k), poly->GetY(k)});
    return out;
  }
  static void ExpectWithinMillimetre(const std::vector<TOgrXY>& ours,
                                     const std::vector<TOgrXY>& gdal) {
    ASSERT_EQ(ours.size(), gdal.size());
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(ours[k].X, gdal[k].X, 1e-3) << "vertex " << k;
      EXPECT_NEAR(ours[k].Y, gdal[k].Y, 1e-3) << "vertex " << k;
    }
  }
  static const TOgrFeature* GdalOfType(const std::vector<TOgrFeature>& gdal, const char* type) {
    for (const TOgrFeature& f : gdal)
      if (f.Fields.count("Type") && f.Fields.at("Type") == type) return &f;
    return nullptr;
  }

  TDGNImport* tool = nullptr;
};

TEST_F(DgnImportTest, SmalltestGivesGdalsLineShapeAndText) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  const std::string path = Data("smalltest.dgn");
  TRectEntity* levels = Import(path);
  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  ASSERT_EQ(gdal.size(), 4u);
  EXPECT_EQ(levels->GetName(), path);
  EXPECT_EQ(LevelNames(levels), (std::vector<std::string>{"Level 1", "Level 2"}));
  auto* level1 = As<TRectEntity>(levels->At(0));
  auto* level2 = As<TRectEntity>(levels->At(1));
  ASSERT_EQ(level1->Count(), 1);
  ASSERT_EQ(level2->Count(), 3); // the ellipse, the shape and the line

  auto* text = As<TDiredTextElement>(level1->At(0));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetText(), gdal[0].Fields.at("Text"));
  EXPECT_EQ(text->GetText(), "Demo Text");
  ASSERT_EQ(gdal[0].Parts.size(), 1u);
  EXPECT_NEAR(text->GetStartPoint()->GetX(), gdal[0].Parts[0][0].X, 1e-3);
  EXPECT_NEAR(text->GetStartPoint()->GetY(), gdal[0].Parts[0][0].Y, 1e-3);
  EXPECT_NEAR(text->GetGeometry()->GetX(), gdal[0].Parts[0][0].X, 1e-3);
  EXPECT_EQ(text->FTextMode, 1);
  EXPECT_EQ(text->FCislo, 1);

  const TOgrFeature* ellipse = GdalOfType(gdal, "15");
  const TOgrFeature* shape = GdalOfType(gdal, "6");
  const TOgrFeature* line = GdalOfType(gdal, "3");
  ASSERT_TRUE(ellipse && shape && line);
  ExpectWithinMillimetre(Vertices(level2->At(1)), shape->Parts.at(0));
  ExpectWithinMillimetre(Vertices(level2->At(2)), line->Parts.at(0));
  // Colour 83 is palette index 11.
  EXPECT_EQ(As<TDireDElement>(level2->At(2))->FBarva, 11);
  EXPECT_EQ(As<TDireDElement>(level2->At(2))->FPresnost, 9);

  // The ellipse (a circle here) is GDAL's: it starts and ends where GDAL's does, and its
  // chords reach GDAL's extent within the chord tolerance.
  auto* ours = As<TDireDElement>(level2->At(0));
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->FPresnost, 5);
  EXPECT_EQ(ours->FDruh, 1);
  const std::vector<TOgrXY> v = Vertices(ours);
  const std::vector<TOgrXY>& g = ellipse->Parts.at(0);
  ASSERT_GT(v.size(), 8u);
  EXPECT_NEAR(v.front().X, g.front().X, 1e-3);
  EXPECT_NEAR(v.front().Y, g.front().Y, 1e-3);
  EXPECT_NEAR(v.back().X, v.front().X, 1e-9);
  EXPECT_NEAR(v.back().Y, v.front().Y, 1e-9);
  auto extent = [](const std::vector<TOgrXY>& points) {
    TOgrXY lo{1e300, 1e300}, hi{-1e300, -1e300};
    for (const TOgrXY& p : points) {
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
    }
    return std::pair{lo, hi};
  };
  const auto [ourLo, ourHi] = extent(v);
  const auto [gdalLo, gdalHi] = extent(g);
  for (auto [a, b] : {std::pair{ourLo.X, gdalLo.X},
                      {ourLo.Y, gdalLo.Y},
                      {ourHi.X, gdalHi.X},
                      {ourHi.Y, gdalHi.Y}})
    EXPECT_NEAR(a, b, 0.011);
  const double cx = (gdalLo.X + gdalHi.X) / 2, cy = (gdalLo.Y + gdalHi.Y) / 2;
  const double radius = (gdalHi.X - gdalLo.X) / 2;
  for (const TOgrXY& p : v) EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), radius, 1e-3);
  EXPECT_FALSE(ProtocolHas({"ELLIPSE_ELM"}));
  EXPECT_TRUE(ui.Shown.empty());
}

// A file with elements on levels 3 and 10 only: a line, a 90 degree arc, a
// deleted line (skipped, the next element found through its word count), a
// text node with two texts, and a free text.
std::string SampleDesignFile() {
  TDgnWriter w;
  w.Header(1000, 2000);
  w.Line(3, 83, 1, 2, 3, 4);
  w.Arc(10, 1, 0, 90, 10, 10, 0, 50, 60);
  w.Line(3, 0, 9, 9, 8, 8);
  w.Bytes[w.Bytes.size() - 52 + 1] = static_cast<char>(w.Bytes[w.Bytes.size() - 52 + 1] | 0x80);
  w.TextNode(10, 1, 5, 5, 2000, 30, 4, 4, 9, 7);
  w.Text(10, 0, 1, "first", 5, 6, 2000, 1000, 30, true);
  w.Text(10, 0, 1, "second", 5, 5, 2000, 1000, 30, true);
  w.Text(3, 0, 3, "free", 7, 7, 1500, 3000, 0, false);
  w.End();
  return w.Bytes;
}

TEST_F(DgnImportTest, LevelsHoldExactlyTheUsedLevelsAndTheArcHasGdalsEnds) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo is not installed";
  const std::string path = Write("sample.dgn", SampleDesignFile());
  TRectEntity* levels = Import(path);
  EXPECT_EQ(LevelNames(levels), (std::vector<std::string>{"Level 3", "Level 10"}));
  auto* level3 = As<TRectEntity>(levels->At(0));
  auto* level10 = As<TRectEntity>(levels->At(1));
  ASSERT_EQ(level3->Count(), 2); // the line and the free text; the deleted line is not read
  // The arc and the two texts of the node; the node itself needs temporary texts.
  ASSERT_EQ(level10->Count(), 3);

  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  const TOgrFeature* line = GdalOfType(gdal, "3");
  const TOgrFeature* arc = GdalOfType(gdal, "16");
  ASSERT_TRUE(line && arc);
  ExpectWithinMillimetre(Vertices(level3->At(0)), line->Parts.at(0));
  const std::vector<TOgrXY> ours = Vertices(level10->At(0));
  // Radius 10 master units, 90 degrees: both ends and 17 between.
  ASSERT_EQ(ours.size(), 19u);
  const std::vector<TOgrXY>& g = arc->Parts.at(0);
  EXPECT_NEAR(ours.front().X, g.front().X, 1e-3);
  EXPECT_NEAR(ours.front().Y, g.front().Y, 1e-3);
  EXPECT_NEAR(ours.back().X, g.back().X, 1e-3);
  EXPECT_NEAR(ours.back().Y, g.back().Y, 1e-3);
  // The global origin (1000, 2000) is taken from every point.
  EXPECT_NEAR(ours.front().X, -940, 1e-9);
  EXPECT_NEAR(ours.front().Y, -1940, 1e-9);
  EXPECT_NEAR(ours.back().X, -950, 1e-9);
  EXPECT_NEAR(ours.back().Y, -1930, 1e-9);
  for (size_t k = 1; k < ours.size(); ++k)
    EXPECT_NEAR(std::hypot(ours[k].X + 950, ours[k].Y + 1940), 10, 1e-9);
  EXPECT_EQ(As<TDireDElement>(level10->At(0))->FPresnost, 5);

  auto* text = As<TDiredTextElement>(level3->At(1));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetText(), "free");
  EXPECT_EQ(text->FDiredFont, 8);
  EXPECT_NEAR(text->FHeight, 6.0 / 20 * 1.5 / 1000, 1e-15);
  EXPECT_NEAR(text->FWidthCoef, 2 * 1.2, 1e-12);
  EXPECT_TRUE(ProtocolHas({"TEXT_NODE_ELM 1"}));
}

// Ellipses of either axis the longer, turned and not, away from the global origin: every vertex
// lies on the ellipse, the first and the last at the end of its primary axis (where GDAL's
// chords start too), no chord departs more than 0.01 from the curve's major circle.
TEST_F(DgnImportTest, EllipsesAreClosedChordedCurvesFromTheirPrimaryAxis) {
  struct TRow {
    const char* Case;
    double Primary, Secondary, RotationDeg;
  };
  const TRow rows[] = {{"circle", 10, 10, 0},
                       {"wide", 20, 5, 0},
                       {"tall, turned", 4, 12, 30},
                       {"turned past a half turn", 15, 6, 200}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TDgnWriter w;
    w.Header(1000, 2000);
    w.Ellipse(7, 83, row.Primary, row.Secondary, row.RotationDeg, 1050, 2060);
    w.End();
    const std::string path = Write("ellipse.dgn", w.Bytes);
    delete tool;
    TRectEntity* levels = Import(path);
    ASSERT_EQ(LevelNames(levels), (std::vector<std::string>{"Level 7"}));
    auto* level = As<TRectEntity>(levels->At(0));
    ASSERT_EQ(level->Count(), 1);
    auto* feature = As<TDiredLineElement>(level->At(0));
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->FPresnost, 5);
    EXPECT_EQ(feature->FBarva, 11);
    const std::vector<TOgrXY> v = Vertices(feature);
    ASSERT_GT(v.size(), 8u);
    const double major = std::max(row.Primary, row.Secondary);
    const double r = row.RotationDeg * std::numbers::pi / 180;
    // The centre (1050, 2060) less the global origin (1000, 2000).
    const double cx = 50, cy = 60;
    EXPECT_NEAR(v.front().X, cx + row.Primary * std::cos(r), 1e-9);
    EXPECT_NEAR(v.front().Y, cy + row.Primary * std::sin(r), 1e-9);
    EXPECT_NEAR(v.back().X, v.front().X, 1e-9);
    EXPECT_NEAR(v.back().Y, v.front().Y, 1e-9);
    for (size_t k = 0; k < v.size(); ++k) {
      // Back into the ellipse's own frame.
      const double dx = v[k].X - cx, dy = v[k].Y - cy;
      const double u = dx * std::cos(r) + dy * std::sin(r),
                   t = -dx * std::sin(r) + dy * std::cos(r);
      EXPECT_NEAR(std::pow(u / row.Primary, 2) + std::pow(t / row.Secondary, 2), 1, 1e-9) << k;
    }
    // A whole turn in steps of 2 arccos((R - 0.01) / R) on the major circle, both ends kept.
    const double step = 2 * std::acos((major - 0.01) / major);
    EXPECT_NEAR(double(v.size()), 2 * std::numbers::pi / step + 1, 1.0);
  }
}

TEST_F(DgnImportTest, TextNodeWithTwoTextsGivesOneTwoLineTemporaryText) {
  TRectEntity* levels = Import(Write("sample.dgn", SampleDesignFile()), true);
  ASSERT_EQ(LevelNames(levels), (std::vector<std::string>{"Level 3", "Level 10"}));
  auto* level10 = As<TRectEntity>(levels->At(1));
  ASSERT_EQ(level10->Count(), 2);
  auto* node = As<TtmpText>(level10->At(1));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->FText, "first\r\nsecond");
  EXPECT_EQ(node->GetName(), "first\r\nsecond");
  EXPECT_EQ(node->FFontCode, 1);
  EXPECT_EQ(node->FFontName, "Arial");
  EXPECT_NEAR(node->FTextAngle, std::numbers::pi / 6, 1e-9);
  EXPECT_NEAR(node->FTextHeight, 2000 * 6 / 1e6, 1e-12);
  // The rectangle is the element's range, the anchor its origin.
  EXPECT_NEAR(node->GetMinX(), -996, 1e-9);
  EXPECT_NEAR(node->GetMinY(), -1996, 1e-9);
  EXPECT_NEAR(node->GetMaxX(), -991, 1e-9);
  EXPECT_NEAR(node->GetMaxY(), -1993, 1e-9);
  EXPECT_NEAR(node->GetAbsRefX(), -995, 1e-9);
  EXPECT_NEAR(node->GetAbsRefY(), -1995, 1e-9);
  auto* free = As<TtmpText>(As<TRectEntity>(levels->At(0))->At(1));
  ASSERT_TRUE(free);
  EXPECT_EQ(free->FText, "free");
}

TEST_F(DgnImportTest, TextStylesAndForcedColourStyleTemporaryTexts) {
  auto* styles = new TOwnerEntity;
  auto* style = new TParagraphStyle;
  style->SetName("1");
  style->FFontName = "Courier";
  style->FTextColor = 0x123456;
  style->FTextSize = 12;
  style->FFontStyle = fsItalic;
  styles->AddElement(style);
  struct TRow {
    TEntity* Styles;
    int32_t Forced;
    const char* Font;
    int32_t Colour;
    double Size;
    uint8_t FontStyle;
  };
  const TRow rows[] = {{nullptr, 0, "Arial", 0, 0, 0},
                       {nullptr, 0x00FF00, "Arial", 0x00FF00, 0, 0},
                       {styles, 0, "Courier", 0x123456, 12, 2},
                       {styles, 0x0000FF, "Courier", 0x0000FF, 12, 2}};
  const std::string path = Write("sample.dgn", SampleDesignFile());
  for (const TRow& row : rows) {
    delete tool;
    tool = new TDGNImport;
    tool->SetFileName(path);
    tool->SetAsTMPText(true);
    tool->SetTextStyles(row.Styles);
    tool->SetTMPTextColor(row.Forced);
    tool->DoIt();
    auto* node = As<TtmpText>(As<TRectEntity>(tool->GetLevels()->At(1))->At(1));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->FFontName, row.Font);
    EXPECT_EQ(node->FTextColor, row.Colour);
    EXPECT_EQ(node->FTextSize, row.Size);
    EXPECT_EQ(node->FFontStyle, row.FontStyle);
  }
  delete styles;
}

TEST_F(DgnImportTest, BenchDrawingGivesGdalsShapesAndLinesAndAPointForEachCell) {
  // The CAD bench's drawing at 100 pairs: GDAL's ogr2ogr writes each polygon
  // with its hole as a cell (a cell header, then the two rings as shapes
  // with the complex bit) and each line as a line string. GDAL's reader
  // gives the shapes and the line strings, not the cell headers; the import
  // reads the components as ordinary elements too and makes a point of each
  // cell header besides. So the lines agree with GDAL's features one to one,
  // and there is one point more for each cell: 4 features a pair against
  // GDAL's 3 (the bench counts 40,000 against 30,000 at 10,000 pairs).
  if (!cadtest::HaveOgrinfo() || std::system("ogr2ogr --version >/dev/null 2>&1") != 0 ||
      std::system("python3 --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ogr2ogr, ogrinfo or python3 is not installed";
  const std::string script = std::string(KUV_TEST_DATA) + "/../../../bench/make_cad_bench_data.py";
  const int pairs = 100;
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + folder.string() + "' " +
                         std::to_string(pairs) + " >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string path = (folder / "cad_bench.dgn").string();
  const std::vector<TOgrFeature> gdal = OgrFeatures(path);
  ASSERT_EQ(gdal.size(), size_t(3 * pairs));
  TRectEntity* levels = Import(path);
  ASSERT_EQ(LevelNames(levels), std::vector<std::string>{"Level 0"});
  auto* level = As<TRectEntity>(levels->At(0));
  ASSERT_EQ(level->Count(), 4 * pairs);

  size_t g = 0;
  for (int i = 0; i < level->Count(); ++i) {
    SCOPED_TRACE("feature " + std::to_string(i));
    TElement* feature = level->At(i);
    if (i % 4 == 0) {
      // The cell header: ogr2ogr gives a cell no origin of its own, so that
      // its point stands at the drawing's zero (the global origin taken away).
      auto* point = As<TDiredPointElement>(feature);
      ASSERT_TRUE(point);
      EXPECT_EQ(point->GetGeometry()->GetX(), 0);
      EXPECT_EQ(point->GetGeometry()->GetY(), 0);
      continue;
    }
    ASSERT_LT(g, gdal.size());
    const TOgrFeature& theirs = gdal[g++];
    ASSERT_TRUE(As<TDiredLineElement>(feature));
    // A shape is a polygon of one closed ring to GDAL, a line string a line.
    const bool shape = i % 4 != 3;
    EXPECT_EQ(theirs.Fields.at("Type"), shape ? "6" : "4");
    EXPECT_EQ(theirs.GeometryType, shape ? "POLYGON" : "LINESTRING");
    ASSERT_EQ(theirs.Parts.size(), 1u);
    ExpectWithinMillimetre(Vertices(feature), theirs.Parts[0]);
  }
  EXPECT_EQ(g, gdal.size());
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(DgnImportTest, DamagedFilesAreReportedWithFileAndOffset) {
  struct TRow {
    const char* Case;
    std::string Bytes;
    int Features;
    std::vector<std::string> Message;
  };
  auto design = [](auto&& fill, bool end = true) {
    TDgnWriter w;
    fill(w);
    if (end) w.End();
    return w.Bytes;
  };
  const std::string noEnd =
      design([](TDgnWriter& w) { w.Header(), w.Line(1, 0, 0, 0, 1, 1); }, false);
  const std::string beforeHeader =
      design([](TDgnWriter& w) { w.Line(1, 0, 0, 0, 1, 1), w.Header(), w.Line(1, 0, 0, 0, 2, 2); });
  TDgnWriter zero(0, 100);
  zero.Header();
  zero.Line(1, 0, 0, 0, 1, 1);
  zero.End();
  TDgnWriter overflow(100000, 100000);
  overflow.Header();
  overflow.End();
  std::string shortString = design([](TDgnWriter& w) {
    w.Header();
    w.LineString(4, 1, 0, {{0, 0}, {1, 1}, {2, 2}});
  });
  TDgnWriter::Put16(shortString, 1536 + 36, 200); // 200 vertices in room for 3
  TDgnWriter far(1, 1);
  far.Header(-2e8, 0);
  far.Line(1, 0, 0, 0, 1, 1);
  far.Line(1, 0, -2e8, 0, -2e8, 1);
  far.End();
  const std::string truncated = design([](TDgnWriter& w) { w.Header(); }).substr(0, 700);
  const TRow rows[] = {
      {"no end mark", noEnd, 1, {"bad.dgn", "bez koncové značky", std::to_string(noEnd.size())}},
      {"element before the header", beforeHeader, 1, {"LINE_ELM   0", "bad.dgn", "TCB"}},
      {"UOR of 0", zero.Bytes, 0, {"DGNFIL_HEADER_ELM   0", "UOR je 0", "bad.dgn"}},
      {"UOR product past 32 bits", overflow.Bytes, 0, {"DGNFIL_HEADER_ELM   0", "přetéká"}},
      {"vertices past the element",
       shortString,
       0,
       {"LINE_STRING_ELM   1536", "bad.dgn", "čeká se"}},
      {"coordinates past 1e8", far.Bytes, 1, {"LINE_ELM   1536", "mimo rozsah", "bad.dgn"}},
      {"header cut short", truncated, 0, {"DGNFIL_HEADER_ELM   0", "bad.dgn"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    CadProtocol().clear();
    ui.Clear();
    delete tool;
    TRectEntity* levels = Import(Write("bad.dgn", row.Bytes));
    int features = 0;
    for (int i = 0; i < levels->Count(); ++i) features += As<TEntity>(levels->At(i))->Count();
    EXPECT_EQ(features, row.Features);
    EXPECT_TRUE(ProtocolHas(row.Message));
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].text.find("bad.dgn"), std::string::npos);
  }
}

TEST_F(DgnImportTest, HugeAxisIsChordedWithinTheVertexCap) {
  TDgnWriter w;
  w.Header();
  // A full turn stored as 360 degrees; an axis of 5e7 master units.
  w.Arc(1, 0, 0, 360, 5e7, 5e7, 0, 0, 0);
  w.End();
  TRectEntity* levels = Import(Write("huge.dgn", w.Bytes));
  ASSERT_EQ(levels->Count(), 1);
  const std::vector<TOgrXY> arc = Vertices(As<TEntity>(levels->At(0))->At(0));
  EXPECT_GE(arc.size(), 10000u);
  EXPECT_LE(arc.size(), 10002u);
  EXPECT_NEAR(arc.front().X, 5e7, 1e-6);
  EXPECT_NEAR(arc.back().X, 5e7, 1e-3);
  EXPECT_NEAR(arc.back().Y, 0, 1e-3);
}

TEST_F(DgnImportTest, ArcsOfOneImportStayWithinTheirVertexBound) {
  // Each quarter arc of axis 1 gives n vertices; the bound, lowered to 200,
  // lets 200 / n whole arcs through. The next one ends the reading as an
  // error at its offset, making nothing; the line after it is not read.
  TDgnWriter w;
  w.Header();
  for (int i = 0; i < 50; ++i) w.Arc(1, 0, 0, 90, 1, 1, 0, 10 * i, 0);
  w.Line(1, 0, 0, 0, 1, 1);
  w.End();
  tool = new TDGNImport;
  tool->SetFileName(Write("arcs.dgn", w.Bytes));
  tool->FMaxArcVertices = 200;
  tool->DoIt();
  ProcessMessages();
  ASSERT_EQ(tool->GetLevels()->Count(), 1);
  auto* level = As<TEntity>(tool->GetLevels()->At(0));
  ASSERT_GT(level->Count(), 0);
  const size_t n = Vertices(level->At(0)).size();
  ASSERT_GT(n, 2u);
  const int made = int(200 / n);
  ASSERT_EQ(level->Count(), made);
  for (int i = 0; i < made; ++i) EXPECT_EQ(Vertices(level->At(i)).size(), n);
  EXPECT_TRUE(ProtocolHas({"Chyba importu: ARC_ELM   " + std::to_string(1536 + 80 * made) + " (",
                           "arcs.dgn: oblouky mají přes 200 vrcholů, čtení končí)"}));
  EXPECT_EQ(ui.Shown.size(), 1u);
}

TEST_F(DgnImportTest, IgnoringThe3DMarkReadsTheTwoDimensionalLayout) {
  TDgnWriter w;
  w.Header(0, 0, true);
  w.Line(4, 0, 1, 2, 3, 4);
  w.End();
  const std::string path = Write("flat.dgn", w.Bytes);
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    delete tool;
    tool = new TDGNImport;
    tool->SetFileName(path);
    tool->SetIgnor3d(ignore);
    tool->DoIt();
    TRectEntity* levels = tool->GetLevels();
    if (!ignore) {
      // Read as a 3D line the element is too short for its two points.
      EXPECT_EQ(levels->Count(), 0);
      EXPECT_TRUE(ProtocolHas({"LINE_ELM   1536", "čeká se 60"}));
      continue;
    }
    ASSERT_EQ(levels->Count(), 1);
    const std::vector<TOgrXY> line = Vertices(As<TEntity>(levels->At(0))->At(0));
    ASSERT_EQ(line.size(), 2u);
    EXPECT_DOUBLE_EQ(line[1].X, 3);
    EXPECT_DOUBLE_EQ(line[1].Y, 4);
  }
}

TEST_F(DgnImportTest, ResultFreedByAHandlerMidwayEndsTheImport) {
  tool = new TDGNImport;
  tool->SetFileName(Data("smalltest.dgn"));
  bool freed = false;
  cadtest::CadMessageHook() = [&](int32_t number, const std::string&) {
    if (number == tm_Progress && !freed) {
      freed = true;
      tool->FreeElement(tool->GetLevels());
    }
  };
  tool->DoIt();
  EXPECT_TRUE(freed);
  EXPECT_TRUE(ProtocolHas({"smalltest.dgn", "uvolněn"}));
}

TEST_F(DgnImportTest, MalformedSampleIsReadWithoutFault) {
  TRectEntity* levels = Import(Data("knot_oob.dgn"));
  EXPECT_TRUE(levels);
  delete tool;
  tool = nullptr;
  Import(Data("seed_2d.dgn"));
  EXPECT_EQ(tool->GetLevels()->Count(), 0);
}

TEST_F(DgnImportTest, EmptyFileNameLeavesTheResultUntouched) {
  TDGNImport t;
  t.DoIt();
  EXPECT_EQ(t.GetLevels()->Count(), 0);
  EXPECT_TRUE(ui.Shown.empty());
}

// Each change of the wait cursor with the number of message boxes shown by then.
std::vector<std::pair<bool, size_t>>& dgnWaitCursorShown() {
  static std::vector<std::pair<bool, size_t>> shown;
  return shown;
}
THeadlessUserInterface* dgnWaitCursorUi = nullptr;

TEST_F(DgnImportTest, WaitCursorIsBackBeforeTheImportsMessage) {
  dgnWaitCursorShown().clear();
  dgnWaitCursorUi = &ui;
  const TWaitCursorShow before = SetWaitCursorShow([](bool on) {
    dgnWaitCursorShown().push_back({on, dgnWaitCursorUi->Shown.size()});
  });
  // A file without its end mark: the cursor is back before the message box says so.
  ui.Clear();
  TDgnWriter noEnd;
  noEnd.Header();
  noEnd.Line(1, 0, 0, 0, 1, 1);
  Import(Write("bad.dgn", noEnd.Bytes));
  EXPECT_EQ(ui.Shown.size(), 1u);
  EXPECT_FALSE(WaitCursorOn());
  EXPECT_EQ(dgnWaitCursorShown(), (std::vector<std::pair<bool, size_t>>{{true, 0}, {false, 0}}));
  SetWaitCursorShow(before);
  dgnWaitCursorUi = nullptr;
}

TEST(DgnRecords, Radix50PaletteAndVaxDoubles) {
  EXPECT_EQ(dgn::Radix50(1 * 1600 + 2 * 40 + 3), "ABC");
  EXPECT_EQ(dgn::Radix50(27 * 1600 + 28 * 40 + 29), "$. ");
  EXPECT_EQ(dgn::Radix50(30 * 1600 + 39 * 40 + 0), "09 ");
  struct TColour {
    uint8_t Dgn;
    int16_t Palette;
  };
  for (const TColour c :
       {TColour{0, 15}, {8, 13}, {83, 11}, {125, 5}, {254, 0}, {255, 0}, {144, 7}})
    EXPECT_EQ(dgn::PaletteIndex(c.Dgn), c.Palette) << int(c.Dgn);
  for (double v : {0.0, 1.0, -2.5, 1234.5678, 1e-10, 6.02e23, -1e30}) {
    std::string bytes(8, '\0');
    TDgnWriter::PutVax(bytes, 0, v);
    EXPECT_DOUBLE_EQ(dgn::VaxDToDouble(reinterpret_cast<const uint8_t*>(bytes.data())), v) << v;
  }
  // 1.0 as VAX D: exponent 129, fraction 0: the first word 0x4080.
  const uint8_t one[8] = {0x80, 0x40, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(dgn::VaxDToDouble(one), 1.0);
}

} // namespace
} // namespace kuv
