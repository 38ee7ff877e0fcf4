// Identical points and the affine and collinear transformations: exact fits, residuals and mean
// errors, degenerate tables, the table's life in its transformation, and the solver beneath.
#include "geometry/transformations.h"

#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "platform/exceptions.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// One identical point: source (sx, sy), target (tx, ty). The defaults let a table be written with
// four numbers per point; weight and activity are added only where a test needs them.
struct Pair {
  double sx, sy, tx, ty;
  double weight = 1;
  bool active = true;
};

// The Fz fields take the source and the Fc fields the target. The caller receives a new object and
// must hand it to an owner, as makeTable does.
TIDBod* makePoint(const Pair& p, int number) {
  auto* point = new TIDBod;
  point->FCislo = number;
  point->FzX = p.sx;
  point->FzY = p.sy;
  point->FcX = p.tx;
  point->FcY = p.ty;
  point->FVaha = p.weight;
  point->FActive = p.active;
  return point;
}

TTransformationTable* makeTable(const std::vector<Pair>& pairs) {
  auto* table = new TTransformationTable;
  int number = 0;
  // Numbers start at 1, so the point at index 3 carries number 4, which the store test relies on.
  for (const Pair& p : pairs) table->AddElement(makePoint(p, ++number));
  return table;
}

// A transformation of class T fitted to the pairs.
template <class T> std::unique_ptr<T> fitted(const std::vector<Pair>& pairs) {
  auto transformation = std::make_unique<T>();
  // Setting the table runs the fit and makes the transformation the table's owner. A failed fit
  // does not throw; it shows in GetError and GetKlicVypocten, which the tests have to check
  // themselves.
  transformation->SetTransformationTable(makeTable(pairs));
  return transformation;
}

using Map = std::function<void(double, double, double&, double&)>;

std::vector<Pair> pairsOf(const std::vector<std::pair<double, double>>& sources, const Map& map,
                          const std::vector<double>& weights = {}) {
  std::vector<Pair> pairs;
  for (size_t i = 0; i < sources.size(); ++i) {
    Pair p{sources[i].first, sources[i].second, 0, 0};
    // Targets come straight from the map, so a model able to express that map leaves nothing but
    // rounding in the residuals.
    map(p.sx, p.sy, p.tx, p.ty);
    // A weight list shorter than the sources is allowed; the remaining points keep weight 1.
    if (i < weights.size()) p.weight = weights[i];
    pairs.push_back(p);
  }
  return pairs;
}

Map affine(double a, double b, double c, double d, double e, double f) {
  // The coefficients are captured by value because the returned function outlives this call.
  return [=](double x, double y, double& X, double& Y) {
    X = a * x + b * y + c;
    Y = d * x + e * y + f;
  };
}

Map projective(const std::array<double, 8>& h) {
  return [=](double x, double y, double& X, double& Y) {
    // The ninth coefficient is fixed at 1, leaving eight unknowns. Points where w is 0 have no
    // image, so probes must keep clear of that line; for example, 0.004 * 123 - 0.003 * 456 + 1 =
    // 0.124.
    double w = h[6] * x + h[7] * y + 1;
    X = (h[0] * x + h[1] * y + h[2]) / w;
    Y = (h[3] * x + h[4] * y + h[5]) / w;
  };
}

using TransformationTest = test::GeometryTest;

// --- exact fits ---------------------------------------------------------------------------------

struct ExactCase {
  const char* name;
  std::vector<std::pair<double, double>> sources;
  Map map;
  std::vector<double> weights;
  bool affineModelFits; // false: only the collinear model can reproduce it
};

std::vector<ExactCase> exactCases() {
  const double angle = 0.7;
  const double scale = 2.5;
  const double c = scale * std::cos(angle), s = scale * std::sin(angle);
  // Five points exceed the three an affine fit needs and the four a collinear one needs, so these
  // fits are overdetermined and still have to be exact.
  const std::vector<std::pair<double, double>> raster = {
      {0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}, {1500, 2200}};
  return {
      {"translation", raster, affine(1, 0, -745123.25, 0, 1, -1043210.5), {}, true},
      {"rotation and scale", raster, affine(c, -s, 100, s, c, -200), {}, true},
      {"general affine", raster, affine(0.31, -1.7, -745000, 0.52, 2.05, -1043000), {}, true},
      {"general affine, weighted",
       raster,
       affine(0.31, -1.7, -745000, 0.52, 2.05, -1043000),
       {1, 5, 0.2, 3, 10},
       true},
      {"mirrored affine",
       {{-3, 1}, {7, 2}, {1, -5}, {4, 4}},
       affine(-1, 0.5, 3, 0.25, 1, -1),
       {},
       true},
      {"projective",
       {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {2, -3}},
       projective({1.2, 0.1, 5, -0.2, 0.9, -7, 0.004, -0.003}),
       {},
       false},
      {"design millimetres onto national metres",
       {{0, 0}, {900000, 0}, {900000, 600000}, {0, 600000}, {300000, 200000}, {700000, 500000}},
       projective({-0.001, 0.0002, -745000, 0.0001, 0.001, -1043000, 1e-9, -2e-9}),
       {},
       false},
      {"projective, weighted",
       {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {2, -3}},
       projective({1.2, 0.1, 5, -0.2, 0.9, -7, 0.004, -0.003}),
       {0.5, 2, 1, 7, 3},
       false},
  };
}

// Forward and inverse agree with the map on probes away from the identical points, and the
// identical points keep no residuals.
template <class T> void expectExact(const ExactCase& c, double tolerance) {
  SCOPED_TRACE(c.name);
  auto t = fitted<T>(pairsOf(c.sources, c.map, c.weights));
  // A fit that failed would make the comparisons below meaningless, so the test stops here for
  // this case.
  ASSERT_EQ(t->GetError(), 0);
  ASSERT_TRUE(t->GetKlicVypocten());
  EXPECT_EQ(t->GetPocetIdentBodu(), static_cast<int>(c.sources.size()));
  const std::pair<double, double> probes[] = {{123, 456}, {-7.5, 3.25}, {2, 2}};
  for (auto [x, y] : probes) {
    // The outputs start at -1, which none of the expected values equals, so a transformation that
    // writes nothing is noticed.
    double ex, ey, fx = -1, fy = -1, bx = -1, by = -1;
    c.map(x, y, ex, ey);
    t->TransformXY(x, y, fx, fy);
    // The tolerance is relative for large coordinates and absolute near zero: 1e-9 allows about
    // 0.00075 at -745000 but 1e-9 at 0.
    EXPECT_NEAR(fx, ex, tolerance * (1 + std::fabs(ex)));
    EXPECT_NEAR(fy, ey, tolerance * (1 + std::fabs(ey)));
    // The inverse gets the map's exact target rather than the forward result, so errors of the two
    // directions cannot cancel or add up.
    t->InvTransformXY(ex, ey, bx, by);
    EXPECT_NEAR(bx, x, tolerance * (1 + std::fabs(x)));
    EXPECT_NEAR(by, y, tolerance * (1 + std::fabs(y)));
  }
  // Residuals and mean errors are stored in the table by this call, not by the fit, so it must
  // come before they are read.
  t->EvaluateDifferences();
  TTransformationTable* table = t->GetTransformationTable();
  for (int i = 0; i < table->Count(); ++i) {
    EXPECT_NEAR(table->GetIDBod(i)->FOdchX, 0, 1e-6);
    EXPECT_NEAR(table->GetIDBod(i)->FOdchY, 0, 1e-6);
  }
  EXPECT_NEAR(table->FmP, 0, 1e-6);
}

TEST_F(TransformationTest, AffineRecoversKnownAffineMaps) {
  for (const ExactCase& c : exactCases())
    if (c.affineModelFits) expectExact<TTransformation_Afinni2D>(c, 1e-9);
}

TEST_F(TransformationTest, CollinearRecoversKnownAffineAndProjectiveMaps) {
  // An affine map is a projective one whose denominator is constantly 1, so the collinear model
  // has to reproduce both kinds. Its tolerance is a hundred times wider than the affine one.
  for (const ExactCase& c : exactCases()) expectExact<TTransformation_Kolinearni2D>(c, 1e-7);
}

TEST_F(TransformationTest, AffineCannotFollowAProjectiveMap) {
  ExactCase c;
  for (const ExactCase& each : exactCases())
    if (std::string(each.name) == "projective") c = each;
  auto t = fitted<TTransformation_Afinni2D>(pairsOf(c.sources, c.map));
  ASSERT_TRUE(t->GetKlicVypocten());
  t->EvaluateDifferences();
  // The fit itself succeeds and a key exists; a model that does not suit the points shows only in
  // the mean error, not in an error code.
  EXPECT_GT(t->GetTransformationTable()->FmP, 0.01);
}

TEST_F(TransformationTest, ThreePointsInGeneralPositionFitExactlyWithZeroMeanErrors) {
  // Three points give six equations for six unknowns, here X = 10 + 2x - y and Y = 20 + x + 3y.
  // With no redundancy the residuals and mean errors must come out as 0, not undefined.
  auto t = fitted<TTransformation_Afinni2D>({{0, 0, 10, 20}, {1, 0, 12, 21}, {0, 1, 9, 23}});
  ASSERT_TRUE(t->GetKlicVypocten());
  t->EvaluateDifferences();
  TTransformationTable* table = t->GetTransformationTable();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(table->GetIDBod(i)->FOdchX, 0, 1e-12);
    EXPECT_NEAR(table->GetIDBod(i)->FOdchY, 0, 1e-12);
  }
  EXPECT_NEAR(table->FmX, 0, 1e-12);
  EXPECT_NEAR(table->FmY, 0, 1e-12);
  EXPECT_NEAR(table->FmP, 0, 1e-12);
}

TEST_F(TransformationTest, CollinearMapsSquareCornersOntoAQuadrilateralAndBack) {
  // Four corners give eight equations for the eight unknowns, so the key must pass through them
  // exactly in both directions.
  const std::vector<Pair> pairs = {
      {0, 0, 100, 200}, {1, 0, 180, 190}, {1, 1, 170, 260}, {0, 1, 95, 240}};
  auto t = fitted<TTransformation_Kolinearni2D>(pairs);
  ASSERT_TRUE(t->GetKlicVypocten());
  for (const Pair& p : pairs) {
    double x, y;
    t->TransformXY(p.sx, p.sy, x, y);
    EXPECT_NEAR(x, p.tx, 1e-9);
    EXPECT_NEAR(y, p.ty, 1e-9);
    t->InvTransformXY(p.tx, p.ty, x, y);
    EXPECT_NEAR(x, p.sx, 1e-9);
    EXPECT_NEAR(y, p.sy, 1e-9);
  }
}

// A collinear transformation with keys set by hand (centroids at the origin).
class KeyedCollinear : public TTransformation_Kolinearni2D {
public:
  // Writes both keys directly and bypasses the fit, so a forward and an inverse key that do not
  // belong together can be tested. The order is three coefficients for X, three for Y and two for
  // the denominator.
  KeyedCollinear(const TKlic& forward, const TKlic& inverse) {
    Klic = forward;
    InvKlic = inverse;
  }
};

TEST_F(TransformationTest, CollinearRaisesOnTheLineSentToInfinity) {
  // The denominator 1 + 0.5 x vanishes at x = -2; the forward numerator of X does too.
  KeyedCollinear t({1, 0, 2, 0, 1, 0, 0.5, 0}, {1, 0, 0, 0, 1, 0, 0.5, 0});
  double x = 7, y = 8;
  EXPECT_THROW(t.TransformXY(-2, 1, x, y), EInvalidOp); // 0 / 0
  // Here the numerator is -2 over a denominator of 0, which raises a different exception from the
  // 0 / 0 above.
  EXPECT_THROW(t.InvTransformXY(-2, 1, x, y), EZeroDivide);
  // A raising call must leave the caller's variables as they were, so results may be written only
  // after both divisions have succeeded.
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  // At x = 2 the denominator is 1 + 0.5 * 2 = 2, so (2, 1) goes to (1, 0.5).
  t.InvTransformXY(2, 1, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0.5);
}

// --- residuals and mean errors ------------------------------------------------------------------

// The unit square with its last corner 0.4 too high and a fifth, inactive point. The affine fit
// reproduces X exactly; in Y the residuals follow the pattern (1, -1, -1, 1/w) times
// 0.4 / (3 + 1/w), w being the weight of the raised corner.
TEST_F(TransformationTest, ResidualsAndMeanErrorsOfAnOverdeterminedFit) {
  // With weight 1 the step is 0.4 / 4 = 0.1. With weight 3 it is 0.4 / (3 + 1/3) = 0.12, and the
  // raised corner keeps 0.12 / 3 = 0.04. The mean error uses unweighted squares over n - 1: 3 *
  // 0.0144 + 0.0016 = 0.0448, divided by 3.
  struct Case {
    double weight;
    double residuals[4];
    double inactiveResidual;
    double mY;
  } cases[] = {
      {1, {0.1, -0.1, -0.1, 0.1}, 2.3, std::sqrt(0.04 / 3)},
      {3, {0.12, -0.12, -0.12, 0.04}, 2.16, std::sqrt(0.0448 / 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    auto t = fitted<TTransformation_Afinni2D>({{0, 0, 0, 0},
                                               {1, 0, 1, 0},
                                               {0, 1, 0, 1},
                                               {1, 1, 1, 1.4, c.weight},
                                               {2, 2, 2, 5, 1, false}});
    ASSERT_TRUE(t->GetKlicVypocten());
    EXPECT_EQ(t->GetPocetIdentBodu(), 4);
    // Setting this property to true has the effect of calling EvaluateDifferences.
    t->SetPropertyBooleanByName("EvalDiff", true);
    TTransformationTable* table = t->GetTransformationTable();
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(table->GetIDBod(i)->FOdchX, 0, 1e-12) << i;
      EXPECT_NEAR(table->GetIDBod(i)->FOdchY, c.residuals[i], 1e-12) << i;
    }
    // An inactive point influences neither the key nor the mean errors but still gets its
    // residual, target minus image. With weight 1 the plane is Y = -0.1 + 0.2x + 1.2y, so (2, 2)
    // gives 2.7 and 5 - 2.7 = 2.3.
    EXPECT_NEAR(table->GetIDBod(4)->FOdchY, c.inactiveResidual, 1e-12);
    EXPECT_NEAR(table->FmX, 0, 1e-12);
    EXPECT_NEAR(table->FmY, c.mY, 1e-12);
    // With FmX at 0 the combined error equals FmY itself, so it is not averaged over the axes.
    EXPECT_NEAR(table->FmP, c.mY, 1e-12);
    EXPECT_EQ(table->FmZ, 0);
  }
}

TEST_F(TransformationTest, OneActivePointStillGetsResidualsButNoMeanErrors) {
  auto t = fitted<TTransformation_Afinni2D>(
      {{0, 0, 10, 10}, {1, 0, 11, 10}, {0, 1, 10, 11}, {5, 5, 0, 0, 1, false}});
  ASSERT_TRUE(t->GetKlicVypocten());
  TTransformationTable* table = t->GetTransformationTable();
  // The nines make sure the zeros checked below are really written and are not just left over from
  // a new table.
  table->FmX = table->FmY = table->FmZ = table->FmP = 9;
  // The points are switched off after the fit and the table is not set again, so the key stays
  // while a single active point remains. The divisor n - 1 would then be 0, which is why the mean
  // errors are set to 0.
  for (int i = 1; i < 3; ++i) table->GetIDBod(i)->FActive = false;
  t->EvaluateDifferences();
  // The kept key is X = 10 + x, Y = 10 + y, so (5, 5) goes to (15, 15), and target 0 minus 15
  // gives -15.
  EXPECT_NEAR(table->GetIDBod(3)->FOdchX, -15, 1e-12);
  EXPECT_NEAR(table->GetIDBod(3)->FOdchY, -15, 1e-12);
  EXPECT_EQ(table->FmX, 0);
  EXPECT_EQ(table->FmY, 0);
  EXPECT_EQ(table->FmZ, 0);
  EXPECT_EQ(table->FmP, 0);
}

TEST_F(TransformationTest, ThreeDimensionsAddZResidualsAndMeanError) {
  auto t =
      fitted<TTransformation_Afinni2D>({{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}});
  TTransformationTable* table = t->GetTransformationTable();
  const double heights[] = {3, -1, 0, 4};
  // The heights are set after the plane fit, which does not use them. As the model gives Z 0, each
  // height becomes its own residual, and the squares 9 + 1 + 0 + 16 make the 26 below.
  for (int i = 0; i < 4; ++i) table->GetIDBod(i)->FcZ = heights[i];
  t->FDimense = 3; // the plane models give Z 0
  t->EvaluateDifferences();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(table->GetIDBod(i)->FOdchZ, heights[i], 1e-12);
  EXPECT_NEAR(table->FmZ, std::sqrt(26.0 / 3), 1e-12);
  EXPECT_NEAR(table->FmP, table->FmZ, 1e-12);
}

// --- degenerate tables --------------------------------------------------------------------------

TEST_F(TransformationTest, DegenerateTablesLeaveNoKey) {
  // Error 3 means too few active points for the model; error 2 means enough points but no usable
  // key. The decimal cases matter because 0.1, 0.2 and 0.3 are not exact in binary: such points
  // lie on a line only up to rounding and must still be refused.
  struct Case {
    const char* name;
    bool collinear;
    std::vector<Pair> pairs;
    int error;
  } cases[] = {
      {"affine, two points", false, {{0, 0, 0, 0}, {1, 0, 1, 0}}, 3},
      {"affine, one of three inactive",
       false,
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1, 1, false}},
       3},
      {"affine, sources on one line", false, {{0, 0, 5, 5}, {1, 1, 6, 7}, {2, 2, 8, 8}}, 2},
      {"affine, targets on one line", false, {{0, 0, 5, 5}, {1, 0, 6, 6}, {0, 1, 7, 7}}, 2},
      {"affine, every weight 0", false, {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 0, 1, 0}}, 2},
      {"affine, a negative weight", false, {{0, 0, 0, 0}, {1, 0, 1, 0, -1}, {0, 1, 0, 1}}, 2},
      {"affine, points repeated", false, {{3, 4, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}}, 2},
      {"collinear, three points", true, {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}}, 3},
      {"affine, sources on one line, in decimals",
       false,
       {{0.1, 0.3, 1, 1}, {0.2, 0.6, 2, 3}, {0.3, 0.9, 5, 1}},
       2},
      {"affine, sources on one line, far from the origin",
       false,
       {{1.1, 2.3, 1, 1}, {2.2, 4.6, 2, 3}, {3.3, 6.9, 5, 1}},
       2},
      {"collinear, three of four sources on one line",
       true,
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {0, 1, 0, 1}},
       2},
      {"collinear, three of four sources on one line, in decimals",
       true,
       {{0.1, 0.1, 0, 0}, {0.2, 0.1, 1, 0}, {0.3, 0.1, 2, 0}, {0.1, 0.7, 0, 1}},
       2},
      {"collinear, sources on one line",
       true,
       {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 1, 1}, {3, 3, 0, 1}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTransformation> t;
    if (c.collinear)
      t = fitted<TTransformation_Kolinearni2D>(c.pairs);
    else
      t = fitted<TTransformation_Afinni2D>(c.pairs);
    EXPECT_EQ(t->GetError(), c.error);
    EXPECT_TRUE(t->GetNelzeVypocistKlic());
    EXPECT_FALSE(t->GetKlicVypocten());
    // A pair gives two equations, so the six affine unknowns need 3 pairs and the eight collinear
    // ones need 4. The number is a property of the model and is reported even after a failure.
    EXPECT_EQ(t->GetDostatecnyPocetDvojic(), c.collinear ? 4 : 3);
  }
}

// Twelve identical points at random in a strip 10 km long in S-JTSK, turned by 0.6 rad, its
// width the length divided by `ratio` (0: the points on one line), with their targets by an
// affine map and by a projective one. Thin strips make the scaled design's condition grow
// with the ratio (about 3e4 at 1e4), yet the key stays good to many digits: it is refused
// (Error 2) only where rounding leaves it less than three, and a key kept reproduces the
// points to a thousandth of the width and places points off the strip, half a length
// across, to three digits both ways.
TEST_F(TransformationTest, StripKeyIsRefusedOnlyWhenNotGoodToThreeDigits) {
  const double length = 10000, turn = 0.6;
  const double c = std::cos(turn), s = std::sin(turn);
  const struct Case {
    double ratio;
    bool refused;
  } cases[] = {{1e2, false}, {1e3, false}, {1e4, false}, {1e5, false},
               {1e6, false}, {1e7, false}, {1e15, true}, {0, true}};
  // Both maps share their affine part. Around the strip the projective denominator is about 1 -
  // 0.0014 + 0.0011 = 0.9997, far from 0, so failures come from the strip's shape and not from the
  // map.
  const Map maps[] = {affine(0.9, -0.3, -745000.25, 0.25, 1.1, -1043000.5),
                      projective({0.9, -0.3, -745000.25, 0.25, 1.1, -1043000.5, 2e-9, -1e-9})};
  for (const Case& row : cases) {
    // A ratio of 1e7 makes the strip a millimetre wide. At 1e15 it is 1e-11, less than the spacing
    // of doubles near 700000, so the points fall on a line up to rounding just as with width 0.
    const double width = row.ratio > 0 ? length / row.ratio : 0;
    for (bool collinear : {false, true}) {
      const Map& map = maps[collinear];
      for (uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message()
                     << "ratio " << row.ratio << ", " << (collinear ? "collinear" : "affine")
                     << ", seed " << seed);
        // Unsigned arithmetic wraps by definition, so this product and the generator below give
        // the same points on every run and platform.
        uint32_t state = seed * 2654435761u;
        auto next = [&state] { // -0.5 .. 0.5
          state = state * 1664525u + 1013904223u;
          // The low eight bits are dropped and the remaining 24 divided by 2^24, which gives 0 up
          // to but not including 1 before the shift by 0.5.
          return static_cast<double>(state >> 8) / (1u << 24) - 0.5;
        };
        std::vector<std::pair<double, double>> sources;
        for (int i = 0; i < 12; ++i) {
          // The two declarators are evaluated in order, so the first draw goes along the strip and
          // the second across it, independent of the compiler.
          const double along = length * next(), across = width * next();
          // Turns the strip by the angle and moves it to its place. The large offsets are
          // deliberate in effect: they leave fewer digits for the width than coordinates near the
          // origin would.
          sources.push_back({-700000 + along * c - across * s, -1100000 + along * s + across * c});
        }
        std::unique_ptr<TTransformation> t;
        if (collinear)
          t = fitted<TTransformation_Kolinearni2D>(pairsOf(sources, map));
        else
          t = fitted<TTransformation_Afinni2D>(pairsOf(sources, map));
        ASSERT_EQ(t->GetError(), row.refused ? 2 : 0);
        EXPECT_EQ(t->GetKlicVypocten(), !row.refused);
        if (row.refused) continue;
        for (auto [x, y] : sources) {
          double ex, ey, fx, fy, bx, by;
          map(x, y, ex, ey);
          t->TransformXY(x, y, fx, fy);
          // The bound shrinks with the strip: at ratio 1e7 the width is 0.001, so a point may be
          // off by no more than 1e-6.
          EXPECT_LT(std::hypot(fx - ex, fy - ey), 1e-3 * width);
          t->InvTransformXY(ex, ey, bx, by);
          EXPECT_LT(std::hypot(bx - x, by - y), 1e-3 * width);
        }
        double cx = 0, cy = 0, tx = 0, ty = 0;
        for (auto [x, y] : sources) {
          double ex, ey;
          map(x, y, ex, ey);
          // Twelve is the number of points drawn above; the divisors here must change together
          // with that loop.
          cx += x / 12, cy += y / 12, tx += ex / 12, ty += ey / 12;
        }
        for (double side : {-0.5, 0.5})
          for (double along : {-0.5, 0.0, 0.5}) {
            // The probe lies half a length to the side, 5000 from the centroid at least, far
            // outside a thin strip. This is where a badly determined cross direction shows, though
            // the identical points themselves still fit.
            const double x = cx + length * (along * c - side * s);
            const double y = cy + length * (along * s + side * c);
            double ex, ey, fx, fy, bx, by;
            map(x, y, ex, ey);
            t->TransformXY(x, y, fx, fy);
            // The error is measured against the distance from the centroid of the targets, so 5000
            // away in the source plane allows an error of 5 in the inverse check, that is three
            // digits.
            EXPECT_LT(std::hypot(fx - ex, fy - ey), 1e-3 * std::hypot(ex - tx, ey - ty));
            t->InvTransformXY(ex, ey, bx, by);
            EXPECT_LT(std::hypot(bx - x, by - y), 1e-3 * std::hypot(x - cx, y - cy));
          }
      }
    }
  }
}

TEST_F(TransformationTest, FailedRefitKeepsTheEarlierKeyButReportsNone) {
  auto t = fitted<TTransformation_Afinni2D>({{0, 0, 10, 20}, {1, 0, 12, 20}, {0, 1, 10, 23}});
  ASSERT_TRUE(t->GetKlicVypocten());
  TTransformationTable* table = t->GetTransformationTable();
  table->GetIDBod(2)->FActive = false;
  // Setting the same table again is how a refit is requested; changing FActive alone does nothing
  // to the key.
  t->SetTransformationTable(table);
  EXPECT_EQ(t->GetError(), 3);
  EXPECT_FALSE(t->GetKlicVypocten());
  EXPECT_EQ(t->GetPocetIdentBodu(), 3); // the child count: the fit stopped before counting
  double x, y;
  // The first key, X = 10 + 2x and Y = 20 + 3y, still answers although GetKlicVypocten is false.
  // Callers that need a key fitted to the current table must ask for that flag first.
  t->TransformXY(1, 1, x, y);
  EXPECT_NEAR(x, 12, 1e-12);
  EXPECT_NEAR(y, 23, 1e-12);
  // Mending the table and setting it again fits once more.
  table->GetIDBod(2)->FActive = true;
  t->SetTransformationTable(table);
  EXPECT_EQ(t->GetError(), 0);
  EXPECT_TRUE(t->GetKlicVypocten());
}

TEST_F(TransformationTest, NoKeyBeforeTheFirstFit) {
  TTransformation_Afinni2D t;
  EXPECT_FALSE(t.GetKlicVypocten());
  // Setting no table is a valid state without an error code, unlike calling Initialize without a
  // table, which reports error 1 in the next test.
  t.SetTransformationTable(nullptr);
  EXPECT_EQ(t.GetError(), 0);
  EXPECT_EQ(t.GetPocetIdentBodu(), 0);
  EXPECT_FALSE(t.GetKlicVypocten());
}

TEST_F(TransformationTest, BasePreparationWithoutTableIsErrorOne) {
  TTransformation t;
  t.Initialize();
  EXPECT_EQ(t.GetError(), 1);
}

TEST_F(TransformationTest, PointsOfAnotherClassTakeNoPart) {
  auto* table = makeTable({{0, 0, 10, 20}, {1, 0, 12, 20}, {0, 1, 10, 23}});
  auto* stranger = new TNameElement;
  // The foreign element takes index 1 and shifts the later points, so positions in the table and
  // counts of points no longer agree.
  table->InsertElement(1, stranger);
  EXPECT_EQ(table->GetActivePointsCount(), 3);
  // GetIDBod gives null for an element that is not a point, so a loop over Count must test the
  // result before using it.
  EXPECT_EQ(table->GetIDBod(1), nullptr);
  TTransformation_Afinni2D t;
  t.SetTransformationTable(table);
  ASSERT_TRUE(t.GetKlicVypocten());
  EXPECT_EQ(t.GetPocetIdentBodu(), 3);
  // The evaluation has to step over the foreign element as the fit did.
  t.EvaluateDifferences();
  EXPECT_NEAR(table->FmP, 0, 1e-12);
}

// --- the table in its transformation -------------------------------------------------------------

TEST_F(TransformationTest, SettingAnotherTableFreesTheFirst) {
  // The table is a child of the transformation as well as its current table, and the two must
  // change together: a replaced table may not remain among the children.
  TTransformation_Afinni2D t;
  auto* first = makeTable({{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}});
  t.SetTransformationTable(first);
  ASSERT_EQ(t.IndexOf(first), 0);
  // A second holder keeps the first table alive, so its detachment can be seen.
  TEntity keeper;
  keeper.AddElement(first);
  auto* second = makeTable({{0, 0, 5, 5}, {1, 0, 7, 5}, {0, 1, 5, 7}});
  t.SetTransformationTable(second);
  EXPECT_EQ(t.GetTransformationTable(), second);
  EXPECT_LT(t.IndexOf(first), 0);
  EXPECT_EQ(t.IndexOf(second), 0);
  EXPECT_EQ(t.Count(), 1);
  EXPECT_FALSE(first->IsMyOwner(&t));
  double x, y;
  // The key must come from the second table: X = 5 + 2x and Y = 5 + 2y, so (1, 1) gives (7, 7),
  // where the first table would give (1, 1).
  t.TransformXY(1, 1, x, y);
  EXPECT_NEAR(x, 7, 1e-12);
  EXPECT_NEAR(y, 7, 1e-12);
  // Setting nothing lets the table go as well.
  t.SetTransformationTable(nullptr);
  EXPECT_EQ(t.GetTransformationTable(), nullptr);
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.GetPocetIdentBodu(), 0);
}

TEST_F(TransformationTest, SettingTheSameTableAgainReadsEditedPoints) {
  auto t = fitted<TTransformation_Afinni2D>({{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}});
  TTransformationTable* table = t->GetTransformationTable();
  table->GetIDBod(0)->FcX = 10; // nothing changes until the table is set again
  double x, y;
  t->TransformXY(2, 3, x, y);
  EXPECT_NEAR(x, 2, 1e-12);
  t->SetTransformationTable(table);
  // The table is already a child, so setting it again must refit without adding it a second time
  // or adding another owner.
  EXPECT_EQ(t->Count(), 1);
  EXPECT_EQ(table->GetOwnersCount(), 1);
  t->TransformXY(0, 0, x, y);
  EXPECT_NEAR(x, 10, 1e-12);
}

TEST_F(TransformationTest, TableFreedThroughTheToolIsForgotten) {
  auto t = fitted<TTransformation_Afinni2D>({{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}});
  // The tool has to drop its own pointer when the table is freed through it; otherwise the
  // evaluation below would read freed memory.
  t->FreeElement(t->GetTransformationTable());
  EXPECT_EQ(t->GetTransformationTable(), nullptr);
  t->EvaluateDifferences(); // nothing without a table
  auto* other = makeTable({{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}});
  t->SetTransformationTable(other);
  EXPECT_EQ(t->Count(), 1);
}

TEST_F(TransformationTest, StoreRoundTripKeepsOneTableAndFitsAgain) {
  auto t = fitted<TTransformation_Kolinearni2D>(
      {{0, 0, 100, 200}, {1, 0, 180, 190}, {1, 1, 170, 260}, {0, 1, 95, 240}});
  t->FTransformationName = "DGN";
  t->FTransformationTableName = "Rohy";
  TTransformationTable* table = t->GetTransformationTable();
  table->FTransformationName = "Rohy";
  table->GetIDBod(2)->FComment = "roh";
  // Changed after the fit to show that the weight is stored. With four points the collinear fit is
  // exact, so the new weight does not move the result checked at the end.
  table->GetIDBod(3)->FVaha = 2.5;
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(t.get(), sink);
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(sink.Bytes, "transformace.nel"));
  auto* back = As<TTransformation_Kolinearni2D>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FTransformationName, "DGN");
  EXPECT_EQ(back->FTransformationTableName, "Rohy");
  EXPECT_EQ(back->FDimense, 2);
  ASSERT_EQ(back->Count(), 1);
  TTransformationTable* backTable = back->GetTransformationTable();
  ASSERT_NE(backTable, nullptr);
  // A single owner shows that the table was restored as one object, as both the child and the
  // current table, and not as two copies.
  EXPECT_EQ(backTable->GetOwnersCount(), 1);
  EXPECT_EQ(backTable->FTransformationName, "Rohy");
  ASSERT_EQ(backTable->Count(), 4);
  EXPECT_EQ(backTable->GetIDBod(2)->FComment, "roh");
  EXPECT_EQ(backTable->GetIDBod(3)->FVaha, 2.5);
  EXPECT_EQ(backTable->GetIDBod(3)->FCislo, 4);
  // The test does not set the table on the loaded object, so the key must be ready once loading is
  // done.
  ASSERT_TRUE(back->GetKlicVypocten());
  double x, y;
  back->TransformXY(1, 1, x, y);
  EXPECT_NEAR(x, 170, 1e-9);
  EXPECT_NEAR(y, 260, 1e-9);
}

// --- DoIt and the published properties ----------------------------------------------------------

TEST_F(TransformationTest, DoItThroughPropertiesForwardInverseAndInThreeDimensions) {
  std::unique_ptr<TElement> element(CreateElementByClassName("TTransformation_Afinni2D"));
  auto* t = As<TTransformation>(element.get());
  ASSERT_NE(t, nullptr);
  t->SetTransformationTable(makeTable({{0, 0, 10, 20}, {1, 0, 12, 20}, {0, 1, 10, 23}}));
  EXPECT_EQ(t->GetPropertyStringByName("Dimense"), "2");
  // A decimal comma is accepted in the text. With the key X = 10 + 2x and Y = 20 + 3y, the point
  // (1.5, 2) gives (13, 26).
  t->SetPropertyStringByName("X", "1,5");
  t->SetPropertyStringByName("Y", "2");
  t->SetPropertyStringByName("Tr_Z", "9");
  t->DoIt();
  EXPECT_NEAR(t->FTr_X, 13, 1e-12);
  EXPECT_NEAR(t->FTr_Y, 26, 1e-12);
  EXPECT_EQ(t->FTr_Z, 9); // a plane DoIt leaves Z alone
  t->SetPropertyStringByName("X", "13");
  t->SetPropertyStringByName("Y", "26");
  // The same inputs X and Y now hold target coordinates, and the results still go to FTr_X and
  // FTr_Y.
  t->SetPropertyBooleanByName("Invert", true);
  t->DoIt();
  EXPECT_NEAR(t->FTr_X, 1.5, 1e-12);
  EXPECT_NEAR(t->FTr_Y, 2, 1e-12);
  t->SetPropertyStringByName("Dimense", "3");
  t->SetPropertyStringByName("Z", "100");
  t->DoIt();
  EXPECT_NEAR(t->FTr_X, 1.5, 1e-12);
  // With three dimensions DoIt does write Z, and the plane model gives 0 whatever the input Z is,
  // replacing the 9 kept so far.
  EXPECT_EQ(t->FTr_Z, 0);
}

TEST_F(TransformationTest, BaseTransformationLeavesTheOutputs) {
  TTransformation t;
  // Two points are enough here because the base class has no model of its own and so reports no
  // shortage; it counts the points and computes nothing.
  t.SetTransformationTable(makeTable({{0, 0, 10, 20}, {2, 0, 12, 20}}));
  EXPECT_EQ(t.GetError(), 0);
  EXPECT_EQ(t.GetPocetIdentBodu(), 2);
  t.FX = 1;
  t.FTr_X = 7;
  t.FTr_Y = 8;
  t.DoIt();
  EXPECT_EQ(t.FTr_X, 7);
  EXPECT_EQ(t.FTr_Y, 8);
}

TEST_F(TransformationTest, PointNameIsItsNumber) {
  // The whole text must be a number: a leading space and a sign are accepted, while letters, empty
  // text and values beyond 32 bits give 0.
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {{"12", 12}, {"A1", 0}, {" 7", 7}, {"-3", -3}, {"", 0}, {"99999999999", 0}};
  TIDBod point;
  for (const Case& c : cases) {
    // The preset 555 shows that unusable text sets the number to 0 and does not leave the old one
    // standing.
    point.FCislo = 555;
    point.SetPropertyStringByName("Name", c.text);
    EXPECT_EQ(point.FCislo, c.number) << c.text;
    EXPECT_EQ(point.GetName(), std::to_string(c.number)) << c.text;
  }
}

TEST_F(TransformationTest, NewPointIsActiveWithUnitWeight) {
  std::unique_ptr<TElement> element(CreateElementByClassName("TIDBod"));
  EXPECT_EQ(element->GetPropertyStringByName("Vaha"), "1");
  EXPECT_EQ(element->GetPropertyStringByName("Active"), "True");
  EXPECT_EQ(element->GetPropertyStringByName("Name"), "0");
}

// --- the solver ---------------------------------------------------------------------------------

std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b, int n) {
  // Matrices are stored by rows, element (i, j) at i * n + j. The result starts at zero because
  // the loop below adds into it.
  std::vector<double> c(static_cast<size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) c[i * n + j] += a[i * n + k] * b[k * n + j];
  return c;
}

TEST(TransformationSolver, InvertsMatricesThatNeedExchanges) {
  // With a zero diagonal, such as {0, 2, 3, 0}, elimination has no first pivot unless rows or
  // columns are exchanged, and the exchanges must be undone in the result.
  struct Case {
    const char* name;
    int n;
    std::vector<double> matrix;
  } cases[] = {
      {"one", 1, {4}},
      {"zero diagonal", 2, {0, 2, 3, 0}},
      {"permutation", 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      {"largest off the diagonal", 3, {1, 2, 9, 4, -7, 1, 3, 1, 2}},
      {"negative pivots", 3, {-2, 1, 0, 1, -5, 2, 0, 2, -8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inversion overwrites its input, so it works on a copy and the original stays available
    // for the product check.
    std::vector<double> inverse = c.matrix;
    ASSERT_TRUE(InvertMatrixInPlace(inverse.data(), c.n));
    std::vector<double> identity = product(c.matrix, inverse, c.n);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) EXPECT_NEAR(identity[i * c.n + j], i == j, 1e-12);
  }
}

TEST(TransformationSolver, InvertsTheLargestAllowedMatrix) {
  const int n = 21;
  std::vector<double> m(n * n);
  // The fixed seed keeps the matrix the same on every run, so the tolerance is tested against one
  // known case.
  uint32_t seed = 12345;
  for (double& v : m) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
  }
  std::vector<double> inverse = m;
  ASSERT_TRUE(InvertMatrixInPlace(inverse.data(), n));
  std::vector<double> identity = product(m, inverse, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(identity[i * n + j], i == j, 1e-9);
  // The identity of order 22 is trivially invertible, so the refusal can come only from its size.
  std::vector<double> larger(22 * 22, 0.0);
  for (int i = 0; i < 22; ++i) larger[i * 22 + i] = 1;
  EXPECT_FALSE(InvertMatrixInPlace(larger.data(), 22));
}

TEST(TransformationSolver, SingularMatrixIsRefused) {
  // The second row is twice the first, so elimination reaches a pivot of 0 and must report
  // failure.
  std::vector<double> m = {1, 2, 3, 2, 4, 6, 1, 0, 1};
  EXPECT_FALSE(InvertMatrixInPlace(m.data(), 3));
}

TEST(TransformationSolver, WeightsApplyPerPointAndUnknownsStopAtTwenty) {
  // One unknown, two rows per point: the weighted mean of the observations.
  std::vector<double> solution = {-1};
  // The weight belongs to a point and applies to both of its rows: (1 * (2 + 2) + 3 * (6 + 6)) /
  // (2 + 6) = 40 / 8 = 5. The solution's earlier content is replaced.
  ASSERT_TRUE(SolveNormalEquations({1, 3}, {1, 1, 1, 1}, {2, 2, 6, 6}, 2, 1, solution));
  ASSERT_EQ(solution.size(), 1u);
  EXPECT_NEAR(solution[0], 5, 1e-12);
  const int u = 21;
  // An identity design with unit weights has an obvious solution, so the refusal is due to the 21
  // unknowns alone. The solver's limit is lower than that of the matrix inversion, which accepts
  // order 21.
  std::vector<double> design(u * u, 0.0);
  for (int i = 0; i < u; ++i) design[i * u + i] = 1;
  std::vector<double> kept = {42};
  EXPECT_FALSE(SolveNormalEquations(std::vector<double>(u, 1), design, std::vector<double>(u, 1), 1,
                                    u, kept));
  // A refused system must leave the caller's vector untouched, both its size and its values.
  EXPECT_EQ(kept, std::vector<double>{42});
}

} // namespace
} // namespace kuv
