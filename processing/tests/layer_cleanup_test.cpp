// The clean-up of line and feature layers: degenerate lines, pseudo-borders, features without
// geometry, shared geometries and repeated entries, areas and points lying on others.
#include "processing/areas/duplicate_cleanup.h"
#include "processing/areas/line_cleanup.h"

#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/tests/growth.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// Tests of the clean-up tools, run without a real user interface. Most tests fill the fixture's
// layer through add(), hand it to a tool with SetInput, call DoIt, and then compare the names
// still in the layer and the messages kept in ui.Shown. The tools change the layer in place, so a
// pointer to a removed feature may dangle afterwards. Tests that loop over a table empty the layer
// at the start of each round, so every row begins with its own features.
class LayerCleanup : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  // The global interface pointer is cleared here because ui is a member and dies with the fixture.
  void TearDown() override {
    layer.FreeAll();
    SetUserInterface(nullptr);
  }
  static TPolyLineElement* polyline(const Vertices& v) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : v) l->AddXY(x, y);
    return l;
  }
  // A square as an import leaves it, its reference point on its lower left corner.
  static TAreaElement* imported(double x, double y, double side) {
    auto* a = new TAreaElement;
    for (auto [px, py] : Vertices{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})
      a->AddXY(px, py);
    return a;
  }
  // Unlike imported(), this puts the reference point in the middle: square(0, 0, 10) has it at (5,
  // 5), where it can hit another area.
  static TAreaElement* square(double x, double y, double side) {
    auto* a = new TAreaElement;
    for (auto [px, py] : Vertices{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})
      a->AddXY(px, py);
    a->SetAbsRef(x + side / 2, y + side / 2);
    return a;
  }
  // A null geometry makes a feature without one, and an empty name leaves the name unset. The
  // layer holds the feature, so the pointer answered is good only until the layer or a tool frees
  // it.
  TGeometryElement* add(TGeometry* g, const std::string& name = "") {
    auto* f = new TGeometryElement;
    if (g) f->SetGeometry(g);
    if (!name.empty()) f->SetName(name);
    layer.AddAndUpdateRect(f);
    return f;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& s : ui.Shown) texts.push_back(s.text);
    return texts;
  }
  // The names come in layer order, so comparing them checks the order of the survivors as well as
  // which ones they are.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (int i = 0; i < layer.Count(); ++i) found.push_back(layer.At(i)->GetName());
    return found;
  }

  // Declared before the layer, so it is destroyed after it.
  THeadlessUserInterface ui;
  TGeometryElementCollection layer;
};

TEST_F(LayerCleanup, InvalidLinesRemoved) {
  add(nullptr, "none");
  add(polyline({{1, 1}, {1, 1}}), "point");
  add(polyline({{0, 0}, {5, 5}}), "good");
  // Only a millionth long, yet its two ends differ, so it counts as a valid line.
  add(polyline({{0, 0}, {0.000001, 0}}), "tiny");
  add(polyline({{2, 2}, {2, 2}, {2, 2}}), "still");
  // The layer may be mixed: an area is left alone by the tool for lines.
  add(square(0, 0, 1), "area");
  // This line goes into the layer bare, with no feature around it and just one vertex. It is the
  // fourth entry removed, after "none", "point" and "still".
  layer.AddElement(polyline({{3, 3}}));
  TClearNoValidLines tool;
  tool.SetInput(&layer);
  tool.DoIt();
  EXPECT_EQ(tool.GetErrorCount(), 4);
  EXPECT_EQ(tool.GetResult(), "4");
  EXPECT_EQ(names(), (std::vector<std::string>{"good", "tiny", "area"}));
  EXPECT_EQ(shown(), std::vector<std::string>{"Bylo odstraněno 4 chybných liní!"});
  EXPECT_EQ(tool.NumberToPropertyName(0), "WithoutPrompt");
}

TEST_F(LayerCleanup, PseudoBordersBetweenPiecesOfOneReference) {
  // Three squares in a row, of shared lines; the first two are parts of one reference feature.
  TGeometryElementCollection lines;
  // Answers the line itself and not its feature, because the squares must be built from the very
  // same line objects for a border to count as shared.
  auto lineFeature = [&](const Vertices& v) {
    auto* f = new TGeometryElement;
    f->SetGeometry(polyline(v));
    lines.AddElement(f);
    return As<TPolyLineElement>(f->GetGeometry());
  };
  TPolyLineElement* x0 = lineFeature({{0, 0}, {0, 10}});
  TPolyLineElement* x10 = lineFeature({{10, 0}, {10, 10}});
  TPolyLineElement* x20 = lineFeature({{20, 0}, {20, 10}});
  TPolyLineElement* x30 = lineFeature({{30, 0}, {30, 10}});
  // The ring runs along the bottom, up the right, back along the top and down the left. The left
  // line is drawn upwards, from y 0 to y 10, so it is the one added with false. Bottom and top are
  // new lines that belong to no feature in `lines`.
  auto squareOf = [&](TPolyLineElement* left, TPolyLineElement* right, double x) {
    auto* a = new TPolyLineAreaElement;
    a->AddPolyLine(polyline({{x, 0}, {x + 10, 0}}), true);
    a->AddPolyLine(right, true);
    a->AddPolyLine(polyline({{x + 10, 10}, {x, 10}}), true);
    a->AddPolyLine(left, false);
    a->ResetAndUpdate();
    return a;
  };
  // The line at x 10 now lies between two parts of one feature, while the one at x 20 separates
  // two features and those at 0 and 30 bound a single square.
  auto* multi = new TMultiAreaElement;
  multi->AddElement(squareOf(x0, x10, 0));
  multi->AddElement(squareOf(x10, x20, 10));
  multi->ResetAndUpdate();
  TAreaCollection refs;
  auto* one = new TDiredAreaElement;
  one->SetGeometry(multi);
  refs.AddElement(one);
  auto* other = new TDiredAreaElement;
  other->SetGeometry(squareOf(x20, x30, 20));
  refs.AddElement(other);

  // The second name matches no class: GetRefAreaClass() is then null, and the output still exists
  // but is empty.
  for (const char* className : {"TDiredAreaElement", "TNoSuchClass"}) {
    TFindAreaPseudoBorders tool;
    tool.SetRefAreasLayer(&refs);
    tool.SetRefAreaClassName(className);
    tool.SetInput(&lines);
    tool.DoIt();
    auto* found = As<TEntity>(tool.GetOutput());
    ASSERT_NE(found, nullptr);
    if (tool.GetRefAreaClass()) {
      ASSERT_EQ(found->Count(), 1) << "only the line between the two parts of one feature";
      EXPECT_EQ(As<TGeometryElement>(found->At(0))->GetGeometry(), x10);
    } else {
      EXPECT_EQ(found->Count(), 0) << className;
    }
    // The list is destroyed in each round, but the features in it must live on in `lines`, which
    // the next round reads again.
    DestroyElement(found);
  }
  refs.FreeAll();
  lines.FreeAll();
}

TEST_F(LayerCleanup, FeaturesWithoutGeometryFreedOrTakenOut) {
  TGeometryElement* keep = add(polyline({{0, 0}, {1, 1}}), "keep");
  TGeometryElement* empty = add(nullptr, "empty");
  // A second holder for the empty feature. It shows the difference between the tools: one takes
  // the feature out of its input only, the other destroys it.
  TOwnerEntity elsewhere;
  elsewhere.AddElement(empty);
  TRemoveNoGeometryElements remover;
  remover.SetInput(&layer);
  remover.DoIt();
  EXPECT_EQ(names(), std::vector<std::string>{"keep"});
  EXPECT_EQ(elsewhere.Count(), 1) << "taken out, not freed";
  layer.AddElement(empty);
  TFreeNoGeometryElements freer;
  freer.SetInput(&layer);
  freer.DoIt();
  EXPECT_EQ(names(), std::vector<std::string>{"keep"});
  EXPECT_EQ(elsewhere.Count(), 0) << "freed: it left every entity";
  EXPECT_EQ(layer.At(0), keep);
}

TEST_F(LayerCleanup, SharedLineGeometriesAndRepeatedEntries) {
  layer.SetName("L");
  TPolyLineElement* shared = polyline({{0, 0}, {1, 1}});
  // These references turn false when their element is destroyed, so the test can ask about "b" and
  // "c" without touching freed memory.
  std::vector<TElementRef<TDiredLineElement>> made;
  for (const char* name : {"a", "b", "c"}) {
    auto* f = new TDiredLineElement;
    f->SetName(name);
    f->SetGeometry(shared);
    layer.AddElement(f);
    made.emplace_back(f);
  }
  TFreeDuplicateGeometryLines tool;
  tool.SetInput(&layer);
  tool.DoIt();
  EXPECT_EQ(names(), std::vector<std::string>{"a"});
  EXPECT_FALSE(made[1]);
  EXPECT_FALSE(made[2]);
  // One element listed twice stays once, at its first position.
  TGeometryElement* twice = add(polyline({{5, 5}, {6, 6}}), "twice");
  add(polyline({{7, 7}, {8, 8}}), "after");
  layer.AddElement(twice);
  // The same tool runs again and its counts start afresh: the second message reports 0 duplicates,
  // not the 2 of the first run.
  tool.DoIt();
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "twice", "after"}));
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"L Bylo odstraněno 2 duplicit, 0 násobných vlastnictví",
                                      "L Bylo odstraněno 0 duplicit, 1 násobných vlastnictví"}));
}

TEST_F(LayerCleanup, AreasLyingOnOthers) {
  struct Case {
    const char* what;
    bool down;
    std::string params;
    double thirdAt; // the third square, 10 wide, from (thirdAt, thirdAt)
    std::vector<std::string> kept;
    std::string message;
  };
  // In this table the second number of the message counts the overlaps found, and the third those
  // of them left in place. With thirdAt 3 the third square spans 3 to 13 and its middle is (8, 8),
  // inside the first: 2 found, 1 left.
  const std::vector<Case> cases = {
      {"equal attributes: the first stays",
       false,
       "",
       20,
       {"first", "third"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"down: the last stays",
       true,
       "",
       20,
       {"second", "third"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"differing attributes: both stay",
       false,
       "Name",
       20,
       {"first", "second", "third"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 1 nelze řešit automaticky."},
      // Its middle lies in the first square, but it reaches out of it: never removed.
      {"reaching out of the first",
       false,
       "",
       3,
       {"first", "third"},
       "A Bylo odstraněno 0 interních a 2 externích překryvů. 1 nelze řešit automaticky."},
  };
  for (const Case& c : cases) {
    layer.FreeAll();
    ui.Shown.clear();
    layer.SetName("A");
    add(square(0, 0, 10), "first");
    add(square(0, 0, 10), "second");
    add(square(c.thirdAt, c.thirdAt, 10), "third");
    TFreeDuplicateGeometryAreas tool;
    tool.SetDown(c.down);
    // Params names the attributes that must agree before a copy may go. With "Name", "first" and
    // "second" differ, so their overlap is only reported.
    tool.SetParams(c.params);
    tool.SetInput(&layer);
    tool.DoIt();
    EXPECT_EQ(names(), c.kept) << c.what;
    EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.what;
  }
}

TEST_F(LayerCleanup, AreasOnOthersWithinTheBorderAllowance) {
  // The second square has its upper right vertex moved out by `out`; with
  // `copies` the square repeats once more after it.
  struct Case {
    const char* what;
    double out;
    bool copies;
    std::vector<std::string> kept;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"just within 1e-6 of the border",
       0.9e-6,
       false,
       {"first"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"just beyond",
       1.1e-6,
       false,
       {"first", "second"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 1 nelze řešit automaticky."},
      // Both lie on the first: the second, marked, looks for no others.
      {"three copies",
       0,
       true,
       {"first"},
       "A Bylo odstraněno 0 interních a 2 externích překryvů. 0 nelze řešit automaticky."},
  };
  for (const Case& c : cases) {
    layer.FreeAll();
    ui.Shown.clear();
    layer.SetName("A");
    add(square(0, 0, 10), "first");
    auto* moved = new TAreaElement;
    for (auto [x, y] : Vertices{{0, 0}, {10, 0}, {10 + c.out, 10}, {0, 10}}) moved->AddXY(x, y);
    // The middle is set as in square(), so the moved corner is the only difference between the two
    // areas.
    moved->SetAbsRef(5, 5);
    add(moved, "second");
    // Three equal squares form three pairs, but the message counts 2, one for each square that
    // goes.
    if (c.copies) add(square(0, 0, 10), "third");
    TFreeDuplicateGeometryAreas tool;
    tool.SetInput(&layer);
    tool.DoIt();
    EXPECT_EQ(names(), c.kept) << c.what;
    EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.what;
  }
}

TEST_F(LayerCleanup, AreaMessagesAndMultiAreas) {
  layer.SetName("A");
  // A multi-area whose second part repeats its first, and whose third part lies half out of it.
  auto* multi = new TMultiAreaElement;
  multi->AddElement(square(0, 0, 10));
  // Kept as a reference so that the test can see, after the run, that the repeated part was really
  // destroyed and not just taken out.
  TElementRef<TAreaElement> repeat = square(0, 0, 10);
  multi->AddElement(repeat.Get());
  // It spans 4 to 14, so its middle (9, 9) is in the first part while its far corner is outside.
  // It stays, which leaves the multi-area with 2 parts.
  multi->AddElement(square(4, 4, 10));
  multi->ResetAndUpdate();
  add(multi, "multi");
  // A multi-area candidate with one part on the square at 100 and one far away.
  add(square(100, 0, 10), "plain");
  auto* partly = new TMultiAreaElement;
  partly->AddElement(square(102, 2, 5));
  // This part touches nothing, so the whole feature must stay although its other part, from 102 to
  // 107, lies inside "plain".
  partly->AddElement(square(200, 0, 5));
  partly->ResetAndUpdate();
  add(partly, "partly");
  TFreeDuplicateGeometryAreas tool;
  tool.SetInput(&layer);
  tool.DoIt();
  EXPECT_FALSE(repeat);
  EXPECT_EQ(multi->Count(), 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"multi", "plain", "partly"}));
  EXPECT_EQ(shown(),
            std::vector<std::string>{"A Bylo odstraněno 1 interních a 0 externích překryvů. 2 "
                                     "nelze řešit automaticky."});
  EXPECT_EQ(tool.NumberToPropertyName(2), "Down");
  ui.Shown.clear();
  TGeometryElementCollection lines;
  auto* f = new TGeometryElement;
  f->SetGeometry(polyline({{0, 0}, {1, 1}}));
  lines.AddElement(f);
  tool.SetName("T");
  // A layer holding only lines is answered with a message, which follows the tool's name directly,
  // without a space.
  tool.SetInput(&lines);
  tool.DoIt();
  EXPECT_EQ(shown(), std::vector<std::string>{"TVrstva neobsahuje plochy"});
  lines.FreeAll();
}

// A layer imported twice: its areas keep their reference points on their
// borders, where they hit nothing, and still the copies go; of a pile of
// copies one stays.
TEST_F(LayerCleanup, CopiesGoWhereverTheirReferencePointsLie) {
  struct TRow {
    const char* Case;
    int Copies;
    std::string Params;
    std::vector<std::string> Kept;
    std::string Message;
  };
  // Each removed copy counts once, however many others it matches: a pile of 5 gives 4, not the 10
  // pairs it contains.
  const std::vector<TRow> rows = {
      {"one duplicate",
       2,
       "",
       {"copy", "other"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"a pile",
       5,
       "",
       {"copy", "other"},
       "A Bylo odstraněno 0 interních a 4 externích překryvů. 0 nelze řešit automaticky."},
      {"other attributes",
       2,
       "Name",
       {"copy0", "copy1", "other"},
       "A Bylo odstraněno 0 interních a 1 externích překryvů. 1 nelze řešit automaticky."},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    layer.FreeAll();
    ui.Shown.clear();
    layer.SetName("A");
    // With no Params the copies share one name, so the test does not say which of them stays. With
    // "Name" they become "copy0" and "copy1" and so differ in the attribute compared.
    for (int i = 0; i < row.Copies; ++i)
      add(imported(0, 0, 10), row.Params.empty() ? "copy" : "copy" + std::to_string(i));
    // It shares the copies' lower left corner and so their reference point, but its sides are 10.5
    // long. Equal reference points alone must not make it a copy.
    add(imported(0, 0, 10.5), "other"); // a corner apart
    // Guards the premise of the table: the reference point must still be on the border once the
    // area is in a feature.
    ASSERT_EQ(As<TGeometryElement>(layer.At(0))->GetGeometry()->GetX(), 0);
    TFreeDuplicateGeometryAreas tool;
    tool.SetParams(row.Params);
    tool.SetInput(&layer);
    tool.DoIt();
    EXPECT_EQ(names(), row.Kept);
    EXPECT_EQ(shown(), std::vector<std::string>{row.Message});
  }
  // A multi-area whose second part repeats its first.
  layer.FreeAll();
  ui.Shown.clear();
  auto* multi = new TMultiAreaElement;
  multi->AddElement(imported(0, 0, 10));
  multi->AddElement(imported(0, 0, 10));
  multi->ResetAndUpdate();
  add(multi, "multi");
  TFreeDuplicateGeometryAreas tool;
  tool.SetInput(&layer);
  tool.DoIt();
  EXPECT_EQ(multi->Count(), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"A Bylo odstraněno 1 interních a 0 externích "
                                              "překryvů. 0 nelze řešit automaticky."});
}

TEST_F(LayerCleanup, APileOfCopiesIsCleanedInTimeAlongItsSize) {
  const double growth = test::FourfoldGrowth(
      [this](int n) {
        layer.FreeAll();
        for (int i = 0; i < n; ++i) add(imported(0, 0, 10), "copy");
        TFreeDuplicateGeometryAreas tool;
        tool.SetWithoutPrompt(true);
        tool.SetInput(&layer);
        // Only the clean-up is timed; building the pile stays outside the measurement.
        const double seconds = test::ProcessorSeconds([&] { tool.DoIt(); });
        // Without this check a run that removed nothing could pass as fast.
        EXPECT_EQ(layer.Count(), 1);
        return seconds;
      },
      1000);
  // For four times the copies, linear work takes about 4 times as long and quadratic work about 16
  // times, so 9 tells them apart with room for noise.
  EXPECT_LT(growth, 9);
}

TEST_F(LayerCleanup, PointsCloserThanTolerance) {
  struct Case {
    const char* what;
    double tolerance;
    double gap;
    std::string params;
    std::vector<std::string> kept;
  };
  // The comparison is strict: points 0.5 apart stay at tolerance 0.5 but merge at 1. A tolerance
  // of 0 is replaced by 1, and the tool's own property shows the new value.
  const std::vector<Case> cases = {
      {"0.5 apart, tolerance 0 becomes 1", 0, 0.5, "", {"p1", "p3"}},
      {"exactly the tolerance apart", 0.5, 0.5, "", {"p1", "p2", "p3"}},
      {"differing attributes", 1, 0.5, "Name", {"p1", "p2", "p3"}},
  };
  for (const Case& c : cases) {
    layer.FreeAll();
    layer.SetName("P");
    // The points lie on y 0, so the distance between two of them is simply the difference of their
    // x.
    auto point = [&](double x, const char* name) {
      auto* p = new TPointElement;
      p->SetMinX(x);
      p->SetMinY(0);
      add(p, name);
    };
    point(0, "p1");
    point(c.gap, "p2");
    point(50, "p3");
    TFreeDuplicateGeometryPoints tool;
    tool.SetTolerance(c.tolerance);
    tool.SetParams(c.params);
    tool.SetInput(&layer);
    tool.DoIt();
    EXPECT_EQ(names(), c.kept) << c.what;
    if (c.tolerance == 0) {
      EXPECT_EQ(tool.GetTolerance(), 1);
    }
  }
  // Messages are not cleared between the rounds, so the last one belongs to the case with
  // differing attributes.
  EXPECT_EQ(ui.Shown.back().text, "P Bylo odstraněno 0 duplicit - 1 nelze řešit automaticky.");
}

} // namespace
} // namespace kuv
