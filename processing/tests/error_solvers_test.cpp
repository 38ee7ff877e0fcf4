// The error solvers: a degenerate line removed, close vertices thinned out, the kind taken from
// the one kind of a feature's colour and symbol.
#include "processing/checks/error_solvers.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_kinds.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/checks/check_framework.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// The fixture holds a layer of line features and a separate collection of error elements that
// point at the same geometries. Each test fills both through the helpers, runs a solver on an
// error, a geometry or the whole collection, then reads back the features, the errors left and the
// messages caught by ui.
class ErrorSolvers : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  // Errors go before the layer because they refer to geometries of its features. The interface is
  // unset because ui ends with the fixture.
  void TearDown() override {
    errors.FreeAll();
    layer.FreeAll();
    SetUserInterface(nullptr);
  }
  TDiredLineElement* feature(const Vertices& v) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : v) line->AddXY(x, y);
    auto* f = new TDiredLineElement;
    f->SetGeometry(line);
    layer.AddElement(f);
    return f;
  }
  // The error shares the feature's geometry pointer instead of copying the line, which is how a
  // solver given only the error can reach the feature.
  TErrorGeometryElement* error(TGeometryElement* f) {
    auto* e = new TErrorGeometryElement;
    e->SetGeometry(f->GetGeometry());
    errors.AddElement(e);
    return e;
  }
  // Null or a geometry of another type yields an empty list, so a lost line shows up as a failed
  // comparison.
  static Vertices vertices(TGeometry* g) {
    Vertices v;
    auto* line = As<TPolyLineElement>(g);
    for (int i = 0; line && i < line->GetCoordsCount(); ++i)
      v.emplace_back(line->GetX(i), line->GetY(i));
    return v;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& s : ui.Shown) texts.push_back(s.text);
    return texts;
  }

  THeadlessUserInterface ui;
  TPolyLineCollection layer;
  TErrorElementCollection errors;
};

TEST_F(ErrorSolvers, ZeroLineRemovedThroughItsErrorShortLineRefused) {
  TDiredLineElement* zero = feature({{5, 5}, {5, 5}});
  // Short but not zero: its length of 0.001 must be enough for the solver to refuse it.
  TDiredLineElement* shortLine = feature({{0, 0}, {0.001, 0}});
  TErrorGeometryElement* zeroError = error(zero);
  TErrorGeometryElement* shortError = error(shortLine);
  TSolveZeroLine solver;
  solver.SetShowMessages(true);
  solver.SetKillErrorElements(true);
  solver.SetInput(zeroError);
  solver.DoIt();
  // The feature itself stays in the layer; only its geometry is gone.
  EXPECT_EQ(zero->GetGeometry(), nullptr);
  EXPECT_EQ(errors.Count(), 1) << "the error of the removed line goes with it";
  solver.SetInput(shortError);
  solver.DoIt();
  EXPECT_EQ(vertices(shortLine->GetGeometry()), (Vertices{{0, 0}, {0.001, 0}}));
  EXPECT_EQ(errors.Count(), 1);
  // Exactly one message in the whole run: the refusal speaks, while the removal before it was
  // silent although messages were on.
  EXPECT_EQ(shown(), std::vector<std::string>{
                         "Rušit je možné jen linie s nulovou délkou a podobnými úchylkami!"});
  // A bare line of one vertex goes too; its error element stays without KillErrorElements.
  TDiredLineElement* single = feature({{1, 1}});
  solver.SetKillErrorElements(false);
  TErrorGeometryElement* singleError = error(single);
  solver.SetInput(singleError);
  solver.DoIt();
  EXPECT_EQ(single->GetGeometry(), nullptr);
  // The refused short line's error is still there, and the single vertex's error joins it.
  EXPECT_EQ(errors.Count(), 2);
}

TEST_F(ErrorSolvers, CloseVerticesThinnedOut) {
  struct Case {
    const char* what;
    Vertices before;
    double tolerance;
    Vertices after;
  };
  // Distances are straight-line, not per axis: (0.008, 0.008) lies about 0.0113 from the start,
  // beyond 0.01, and stays. Near the end the inner vertex gives way: 4.995 is dropped and 5
  // remains. A two-vertex line is left alone even at 0.001 apart, and a tolerance of 0 keeps even
  // equal vertices.
  const std::vector<Case> cases = {
      {"backward pass then the first pair",
       {{0, 0}, {0.001, 0}, {0.002, 0}, {5, 0}},
       0.01,
       {{0, 0}, {5, 0}}},
      {"three vertices, first two near", {{0, 0}, {0.005, 0}, {5, 0}}, 0.01, {{0, 0}, {5, 0}}},
      {"the end vertex is kept", {{0, 0}, {4.995, 0}, {5, 0}}, 0.01, {{0, 0}, {5, 0}}},
      {"diagonal beyond the distance",
       {{0, 0}, {0.008, 0.008}, {5, 0}},
       0.01,
       {{0, 0}, {0.008, 0.008}, {5, 0}}},
      {"zero tolerance does nothing", {{0, 0}, {0, 0}, {5, 0}}, 0, {{0, 0}, {0, 0}, {5, 0}}},
      {"two vertices are too short", {{0, 0}, {0.001, 0}}, 0.01, {{0, 0}, {0.001, 0}}},
  };
  for (const Case& c : cases) {
    TDiredLineElement* f = feature(c.before);
    TSolveCriticalLinePointDistances solver;
    solver.SetTolerance(c.tolerance);
    solver.SetInput(f->GetGeometry());
    solver.DoIt();
    EXPECT_EQ(vertices(f->GetGeometry()), c.after) << c.what;
  }
}

TEST_F(ErrorSolvers, CloseVerticesRefusedOnReferenceLayerErrorsFreed) {
  TDiredLineElement* f = feature({{0, 0}, {0.001, 0}, {5, 0}});
  // Two errors over one line, to show that a successful repair frees both, not just the first
  // found.
  error(f);
  error(f);
  TSolveCriticalLinePointDistances solver;
  solver.SetTolerance(0.01);
  solver.SetShowMessages(true);
  solver.SetKillErrorElements(true);
  layer.SetName("REF");
  // The line to be repaired belongs to this layer, so the solver must refuse, leave vertices and
  // errors alone and name the layer in its message.
  solver.SetRefLines(&layer);
  solver.SetInput(f->GetGeometry());
  solver.DoIt();
  EXPECT_EQ(vertices(f->GetGeometry()).size(), 3u);
  EXPECT_EQ(errors.Count(), 2);
  EXPECT_EQ(shown(), std::vector<std::string>{"Nelze opravit ... je součástí ref.vrstvy: REF"});
  solver.SetRefLines(nullptr);
  // The input set before the refusal is still in place, so clearing the reference layer is enough
  // for the same call to succeed.
  solver.DoIt();
  EXPECT_EQ(vertices(f->GetGeometry()), (Vertices{{0, 0}, {5, 0}}));
  EXPECT_EQ(errors.Count(), 0);
}

TEST_F(ErrorSolvers, KindFromColourAndSymbol) {
  TDiredDruhCollection druhy;
  auto kind = [&](int kod, int barva, int znacka) {
    auto* d = new TDiredDruh;
    d->FKOD = kod;
    d->FBarva = barva;
    d->FZnacka = znacka;
    druhy.AddElement(d);
  };
  kind(10, 1, 1);
  kind(20, 2, 2);
  kind(21, 2, 2); // one colour and symbol for two kinds
  auto make = [&](int barva, int znacka) {
    TDiredLineElement* f = feature({{0, 0}, {1, 1}});
    f->FBarva = static_cast<int16_t>(barva);
    f->FZnacka = static_cast<int16_t>(znacka);
    // 99 is no kind in the table, so an untouched feature can be told from a repaired one.
    f->FDruh = 99;
    error(f);
    return f;
  };
  TDiredLineElement* unique = make(1, 1);
  TDiredLineElement* ambiguous = make(2, 2);
  TDiredLineElement* unknown = make(3, 3);
  TSolveDruhBarvaZnacka solver;
  solver.SetLayer(&layer);
  solver.SetDruhy(&druhy);
  solver.SetInput(&errors);
  solver.DoIt();
  EXPECT_EQ(unique->FDruh, 10);
  EXPECT_EQ(ambiguous->FDruh, 99);
  EXPECT_EQ(unknown->FDruh, 99);
  // Only the repaired feature's error has left the collection; the two unsolved ones keep their
  // order.
  ASSERT_EQ(errors.Count(), 2);
  EXPECT_EQ(As<TGeometryElement>(errors.At(0))->GetGeometry(), ambiguous->GetGeometry());
  EXPECT_EQ(As<TGeometryElement>(errors.At(1))->GetGeometry(), unknown->GetGeometry());
  // A table with something that is no kind ends the repair.
  druhy.AddElement(new TDiredDruhCollection);
  // Colour 1 with symbol 1 was solved above, so the refusal now can only come from the foreign
  // element in the table. Resetting the kind to 0 would expose a repair that still wrote 10.
  unique->FDruh = 0;
  TErrorGeometryElement* again = error(unique);
  EXPECT_FALSE(solver.SolveOneError(again));
  EXPECT_EQ(unique->FDruh, 0);
  druhy.FreeAll();
}

} // namespace
} // namespace kuv
