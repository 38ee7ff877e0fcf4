// The overlay of area layers against GEOS on generated partitions (cells of random grids, some
// features of two cells, some cells left out), the one-layer overlay, and the prefixed properties.
#include "processing/areas/overlay_areas.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"
#include "processing/tests/grid_partitions.h"
#include "symbology/label_points.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using test::GeosShapes;
using test::Key;
using test::Partition;

// Compares the pieces made by TCreateOverlayAreas with areas that GEOS computes from the same
// boxes. Both results are brought to one form, a map from a pair of feature names to an area,
// where an empty name means no feature; nameOf returns that empty name for a null element.
// Partition supplies the areas and lines for the tool and the boxes for GeosShapes, and
// expectSameAreas compares the maps. The last test needs no GEOS: it uses three equal squares to
// check a threefold overlap, prefixed property names and a refused run.
std::string nameOf(TElement* e) { return e ? e->GetName() : std::string(); }

// The first loop takes a missing pair as area 0, so it fails unless the expected area is tiny too.
// The tolerance grows with the area but not below 1e-6: an area of 250 may differ by 0.00025. The
// second loop catches pairs that only the tool produced.
void expectSameAreas(const std::map<Key, double>& ours, const std::map<Key, double>& theirs) {
  for (const auto& [key, area] : theirs) {
    auto it = ours.find(key);
    const double found = it == ours.end() ? 0 : it->second;
    EXPECT_NEAR(found, area, 1e-6 * std::max(area, 1.0)) << key.first << " / " << key.second;
  }
  for (const auto& [key, area] : ours)
    EXPECT_TRUE(theirs.count(key))
        << "a piece GEOS has not: " << key.first << " / " << key.second << " " << area;
}

class OverlayAreas : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    RegisterLabelPointClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override { SetUserInterface(nullptr); }
  THeadlessUserInterface ui;
};

TEST_F(OverlayAreas, TwoPartitionsAsGeosIntersectsThem) {
  // The seed is constant and the output of std::mt19937 is laid down by the standard, so the
  // engine yields the same numbers on each run.
  std::mt19937 random(160);
  Partition first, second;
  first.grid("a", random, 6, 100, 3);
  second.grid("b", random, 5, 80, 5);
  TCreateOverlayAreas tool;
  tool.SetA1_Areas(&first.areas);
  tool.SetA1_Lines(&first.lines);
  tool.SetA2_Areas(&second.areas);
  tool.SetA2_Lines(&second.lines);
  // Asks for the gaps as well. They come out as pieces with neither A1 nor A2 and are summed under
  // the key of two empty names.
  tool.SetCreateEmpty(true);
  tool.DoIt();
  ASSERT_TRUE(ui.Shown.empty());
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetName(), "OVERLAY");
  std::map<Key, double> ours;
  for (int i = 0; i < output->Count(); ++i) {
    auto* piece = As<TOverlayGeometryElement>(output->At(i));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetIsEmpty(), !piece->GetA1() && !piece->GetA2());
    // Areas are added up, because one pair of features may overlap in several separate pieces.
    ours[{nameOf(piece->GetA1()), nameOf(piece->GetA2())}] += piece->GetArea();
  }

  GeosShapes g;
  std::map<Key, double> theirs;
  GEOSGeometry* union1 = g.unionOf(first.boxes);
  GEOSGeometry* union2 = g.unionOf(second.boxes);
  for (const auto& [n1, b1] : first.boxes) {
    GEOSGeometry* s1 = g.shape(b1);
    // Boxes that merely touch intersect in area 0. The limit of 1e-9 keeps such pairs out of the
    // expected map, where the tool would have to deliver no piece for them.
    for (const auto& [n2, b2] : second.boxes)
      if (double a = g.intersection(s1, g.shape(b2)); a > 1e-9) theirs[{n1, n2}] = a;
    if (double a = g.difference(s1, union2); a > 1e-9) theirs[{n1, ""}] = a;
  }
  for (const auto& [n2, b2] : second.boxes)
    if (double a = g.difference(g.shape(b2), union1); a > 1e-9) theirs[{"", n2}] = a;
  GEOSGeometry* both = g.keep(GEOSUnion_r(g.geos, union1, union2));
  // The expected gap is the whole square from 0 to 100 less everything covered by either layer.
  theirs[{"", ""}] = g.difference(g.shape({{0, 0, 100, 100}}), both);
  const Key gap{"", ""};
  ASSERT_GT(theirs[gap], 0) << "the fixture has gaps";
  expectSameAreas(ours, theirs);
}

TEST_F(OverlayAreas, OneLayerOverlapsAsGeosFindsThem) {
  std::mt19937 random(61);
  Partition layer;
  layer.grid("c", random, 5, 100, -1);
  // One more feature across the cells, of lines of its own.
  layer.add("R", layer.cell(12.5, 17.5, 63.5, 58.5));
  // The box repeats the corners of the cell just added, so that GEOS sees the same 51 by 41
  // rectangle as the tool.
  layer.boxes["R"] = {{12.5, 17.5, 63.5, 58.5}};
  TCreateOverlayAreas tool;
  tool.SetOneLayer(true);
  tool.SetA1_Areas(&layer.areas);
  tool.SetA1_Lines(&layer.lines);
  tool.DoIt();
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  std::map<Key, double> ours;
  for (int i = 0; i < output->Count(); ++i) {
    auto* piece = As<TOverlayGeometryElement>(output->At(i));
    std::string a = nameOf(piece->GetA1()), b = nameOf(piece->GetA2());
    // Within one layer either feature may come out as A1, so the names are put in alphabetical
    // order. The expected keys are built the same way with min and max.
    if (b < a) std::swap(a, b);
    ours[{a, b}] += piece->GetArea();
  }
  GeosShapes g;
  std::map<Key, double> theirs;
  GEOSGeometry* r = g.shape(layer.boxes["R"]);
  for (const auto& [name, boxes] : layer.boxes) {
    // R is not compared with itself. The remaining boxes are grid cells that do not overlap each
    // other, so every expected pair includes R.
    if (name == "R") continue;
    if (double a = g.intersection(r, g.shape(boxes)); a > 1e-9)
      theirs[{std::min(name, std::string("R")), std::max(name, std::string("R"))}] = a;
  }
  // Guards against a grid in which R meets too few cells for the comparison to mean anything.
  ASSERT_GT(theirs.size(), 3u);
  expectSameAreas(ours, theirs);
}

TEST_F(OverlayAreas, ThirdOverlapPrefixesAndRefusals) {
  Partition layer;
  layer.add("P", layer.cell(0, 0, 10, 10));
  layer.add("Q", layer.cell(0, 0, 10, 10));
  layer.add("S", layer.cell(0, 0, 10, 10));
  TCreateOverlayAreas tool;
  tool.SetOneLayer(true);
  tool.SetA1_Areas(&layer.areas);
  tool.SetA1_Lines(&layer.lines);
  tool.DoIt();
  auto* output = As<TEntity>(tool.GetOutput());
  // Three equal squares give one piece, not one for each pair: P and Q fill A1 and A2, and S is
  // attached as a child.
  ASSERT_EQ(output->Count(), 1);
  auto* piece = As<TOverlayGeometryElement>(output->At(0));
  EXPECT_EQ(nameOf(piece->GetA1()), "P");
  EXPECT_EQ(nameOf(piece->GetA2()), "Q");
  EXPECT_GE(piece->IndexOf(layer.areas.At(2)), 0) << "the third is a child of the piece";
  EXPECT_TRUE(piece->GetIsFull());
  EXPECT_EQ(piece->GetPropertyStringByName("A2_Name"), "Q");
  EXPECT_TRUE(piece->HasPropertyByName("G1_Area"));
  EXPECT_EQ(piece->GetPropertyStringByName("G1_Area"), piece->GetPropertyStringByName("Area"));
  EXPECT_FALSE(piece->HasPropertyByName("a1_Name")) << "a lower-case prefix is no prefix";
  // With A1 gone, a property with its prefix reads as empty text and does not fail.
  piece->SetA1(nullptr);
  EXPECT_EQ(piece->GetPropertyStringByName("A1_Name"), "");
  EXPECT_EQ(piece->GetIsA1(), 0);

  TCreateOverlayAreas refused;
  refused.SetComment("O");
  refused.SetA1_Areas(&layer.areas);
  refused.SetA1_Lines(&layer.lines);
  // OneLayer is not set here, so a second area layer is required. The run stops with one message,
  // which begins with the Comment, and leaves no output.
  refused.DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "O:A2_Areas chybí nebo je prázdná!");
  EXPECT_EQ(refused.GetOutput(), nullptr);
}

} // namespace
} // namespace kuv
