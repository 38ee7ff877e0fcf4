/*
 * Checks the tools that measure, turn and rebuild lines and areas, and those that convert points
 * between coordinate systems. Shapes are built in memory and passed as the tool's input; turning a
 * line changes that very object, while a new area is handed over through Output. Conversions go
 * through convert(), which runs the tool and copies out the numbers and Error, so tests need not
 * free a coordinate the tool made.
 */
#include "library/geometry_tools.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "library/tests/library_fixture.h"

#include <utility>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

TPolyLineElement* lineOf(const Points& points) {
  auto* line = new TPolyLineElement;
  for (const auto& [x, y] : points) line->AddXY(x, y);
  return line;
}

Points pointsOf(TPolyElement* poly) {
  Points points;
  for (int i = 0; i < poly->GetCoordsCount(); ++i)
    points.emplace_back(poly->GetX(i), poly->GetY(i));
  return points;
}

class GeometryTools : public test::LibraryTest {};

TEST_F(GeometryTools, LineAngleAtPoint) {
  TPolyLineElement* line = lineOf({{0, 0}, {10, 0}, {10, 10}});
  // A tolerance of 0 is replaced by 0,001, which the tool keeps in its property. The results fit
  // the segment's direction plus a quarter turn, with direction 0 counted as a full turn: 2π + π/2
  // = 7,854 on the first segment, π/2 + π/2 = 3,142 on the second. A point out of reach gives 0,
  // as does (20, 0), ten past the corner.
  const struct {
    std::string x, y, tolerance, result, keptTolerance;
  } cases[] = {
      {"5", "0,0005", "0", "7,85398163397448", "0,001"},
      {"5", "1", "0", "0", "0,001"},
      {"5", "1", "2", "7,85398163397448", "2"},
      {"10,0002", "5", "0", "3,14159265358979", "0,001"},
      {"20", "0", "0", "0", "0,001"},
  };
  for (const auto& c : cases) {
    TTool* t = tool("TLineAngleAtXY", line, {c.x, c.y, c.tolerance});
    t->DoIt();
    EXPECT_EQ(c.result, t->GetPropertyStringByName("Result")) << c.x << " " << c.y;
    EXPECT_EQ(c.keptTolerance, t->GetPropertyStringByName("Tolerance"));
    delete t;
  }
  EXPECT_EQ("0", call("TLineAngleAtXY", nullptr, {"5", "0", "1"}));
  delete line;
}

TEST_F(GeometryTools, SwapDirectionKeepsAreasCourse) {
  auto* a = lineOf({{0, 0}, {0, 1}, {1, 1}});
  auto* b = lineOf({{0, 0}, {1, 0}, {1, 1}});
  // Both lines run from (0,0) to (1,1), so a closed ring must take one of them backwards; hence
  // the differing flags.
  TPolyLineAreaElement area;
  area.AddPolyLine(a, true);
  area.AddPolyLine(b, false);
  const Points boundary = pointsOf(&area);
  EXPECT_EQ("1", call("TLineSwapDirection", a, {}));
  EXPECT_EQ((Points{{1, 1}, {0, 1}, {0, 0}}), pointsOf(a));
  // The line's points are now reversed, yet the area gives the same ones in the same order, so it
  // must read that line the other way round from here on.
  EXPECT_EQ(boundary, pointsOf(&area));
  EXPECT_EQ("1", call("TLineSwapDirection", b, {}));
  EXPECT_EQ(boundary, pointsOf(&area));
  EXPECT_EQ("0", call("TLineSwapDirection", &area, {}));
  EXPECT_EQ(boundary, pointsOf(&area));
  EXPECT_EQ("0", call("TLineSwapDirection", nullptr, {}));
}

TEST_F(GeometryTools, AreaOfLinesBecomesPlainArea) {
  auto* a = lineOf({{0, 0}, {0, 1}, {1, 1}});
  auto* b = lineOf({{0, 0}, {1, 0}, {1, 1}});
  TPolyLineAreaElement area;
  area.AddPolyLine(a, true);
  area.AddPolyLine(b, false);
  TTool* t = tool("TGetAreaElement", &area, {});
  t->DoIt();
  auto* plain = As<TAreaElement>(t->GetOutput());
  ASSERT_NE(nullptr, plain);
  // As also accepts descendants, so the class itself is compared to make sure a plain area came
  // out.
  EXPECT_EQ(&TAreaElement::StaticClass(), plain->ClassType());
  EXPECT_EQ(1, plain->GetArea());
  delete plain;
  // The first area is already freed, so a run that cannot make one must clear Output rather than
  // leave the old pointer.
  t->SetInput(a);
  t->DoIt();
  EXPECT_EQ(nullptr, t->GetOutput());
  delete t;
}

struct TConverted {
  double x, y;
  int error;
};

class PointConversions : public test::LibraryTest {
protected:
  // Runs the conversion with the arguments (and the input) given; answers
  // the coordinate it wrote and its Error.
  TConverted convert(const std::string& name, std::initializer_list<std::string> arguments,
                     T2DCoordinate* input = nullptr) {
    TTool* t = tool(name, input, arguments);
    t->DoIt();
    auto* coord = As<T2DCoordinate>(t->GetOutput());
    EXPECT_NE(nullptr, coord);
    if (input) {
      EXPECT_EQ(input, coord);
    }
    // With no coordinate the values become -1, which cannot be mistaken for the 0 of a failed
    // conversion.
    TConverted out{coord ? coord->GetX() : -1, coord ? coord->GetY() : -1, t->GetError()};
    // A coordinate the tool made is freed here; one passed as input stays with the caller.
    if (coord != input) delete coord;
    delete t;
    return out;
  }
};

TEST_F(PointConversions, Wgs84AndJtskBothWays) {
  // Latitude comes first, then longitude. The way back allows 2e-8 degrees, about two millimetres
  // on the ground.
  const TConverted jtsk = convert("TWGS84toJTSK", {"50", "14,5"});
  EXPECT_NEAR(-738542.948, jtsk.x, 0.0005);
  EXPECT_NEAR(-1053416.6435, jtsk.y, 0.0005);
  EXPECT_EQ(0, jtsk.error);
  const TConverted back = convert("TJTSKtoWGS84", {"-738542,948", "-1053416,6435"});
  EXPECT_NEAR(50, back.x, 2e-8);
  EXPECT_NEAR(14.5, back.y, 2e-8);
  EXPECT_EQ(0, back.error);
}

TEST_F(PointConversions, FailuresGiveZeroAndError) {
  const struct {
    std::string tool;
    std::initializer_list<std::string> arguments;
  } cases[] = {
      {"TWGS84toJTSK", {"35", "14,5"}},
      {"TWGS84toJTSK", {"50", "30"}},
      {"TJTSKtoWGS84", {"0", "0"}},
      {"TJTSKtoWGS84", {"1", "1"}},
  };
  for (const auto& c : cases) {
    const TConverted out = convert(c.tool, c.arguments);
    EXPECT_EQ(0, out.x) << c.tool << " " << *c.arguments.begin();
    EXPECT_EQ(0, out.y);
    EXPECT_EQ(1, out.error);
  }
}

TEST_F(PointConversions, CoordinateInputIsSourceAndTarget) {
  T2DCoordinate coord;
  coord.SetX(50);
  coord.SetY(14.5);
  // The result overwrites coord, so the next conversion starts from the JTSK values left here.
  const TConverted jtsk = convert("TWGS84toJTSK", {}, &coord);
  EXPECT_NEAR(-738542.948, jtsk.x, 0.0005);
  // X and Y never set: the coordinate given is the source.
  const TConverted back = convert("TJTSKtoWGS84", {}, &coord);
  EXPECT_NEAR(50, back.x, 2e-8);
  EXPECT_NEAR(14.5, back.y, 2e-8);
  EXPECT_EQ(0, back.error);
  // Set, they win.
  const TConverted set = convert("TJTSKtoWGS84", {"-738542,948", "-1053416,6435"}, &coord);
  EXPECT_NEAR(50, set.x, 2e-8);
}

TEST_F(PointConversions, GaussKruegerRoundTrip) {
  const TConverted gk = convert("TWGS84toGK", {"49,5", "17"});
  EXPECT_EQ(0, gk.error);
  T2DCoordinate coord;
  coord.SetX(gk.x);
  coord.SetY(gk.y);
  const TConverted back = convert("TGKtoWGS84", {}, &coord);
  EXPECT_NEAR(49.5, back.x, 1e-8);
  EXPECT_NEAR(17, back.y, 1e-8);
}

TEST_F(PointConversions, CoordHeldByHandleReadsNilWhenFreed) {
  auto* coord = new T2DCoordinate;
  // The third argument is the coordinate's handle as text. Its object is gone before the run, so
  // the tool must notice that and make a new one instead of writing to freed memory.
  TTool* t = tool("TWGS84toJTSK", nullptr, {"50", "14,5", ObjectToText(coord)});
  delete coord;
  t->DoIt();
  auto* made = As<T2DCoordinate>(t->GetOutput());
  ASSERT_NE(nullptr, made);
  EXPECT_NEAR(-738542.948, made->GetX(), 0.0005);
  delete made;
  delete t;
}

} // namespace
} // namespace kuv
