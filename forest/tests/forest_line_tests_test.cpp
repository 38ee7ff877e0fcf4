// The tests of one line of the line and area network (forest, hatch and felling borders, the
// layer and accuracy of a line) and the selection of the border lines of a line layer.
#include "forest/forest_line_tests.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_areas.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// A stand group whose cadastral area code is given by the test.
class TKuGroup : public Tgis_PorostniSkupina {
  KUV_CLASS(TKuGroup)
public:
  std::string ku;
  // Answers the test's code for KU_KOD and leaves every other name to the base class, so the group
  // otherwise behaves as an ordinary stand group. Tests write `ku` directly and may change it
  // between runs of a tool.
  std::string GetPropertyStringByName(std::string_view name) override {
    if (name == "KU_KOD") return ku;
    return Tgis_PorostniSkupina::GetPropertyStringByName(name);
  }
};
KUV_IMPLEMENT_CLASS(TKuGroup, Tgis_PorostniSkupina, "tests") {}

// Declared ahead because the fixture names it as the return type of forestMap(). The full type is
// needed only where that method is defined and called, below the struct.
struct ForestBorderMap;

class ForestLineTestsTest : public ::testing::Test {
protected:
  // Runs before each test, so the registrations are repeated within one process and have to bear
  // that. They must come before the test bodies, which create tools and name unit classes by
  // string.
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    // Messages of the tools end up in `ui`, where the tests compare their texts or check that
    // nothing was shown.
    SetUserInterface(&ui);
  }
  // Takes the interface away first, because `ui` is a member and dies with the fixture. Tools and
  // output layers are not put under `root`, so each test destroys those itself.
  void TearDown() override {
    SetUserInterface(nullptr);
    DestroyElement(root);
    ClearMessageQueue();
  }

  // A straight line, drawn as a DireD line of `layer` (none: a bare line).
  TPolyLineElement* line(TEntity* layer, double x0, double y0, double x1, double y1) {
    // The polyline is returned, not the feature that carries it, because the line tools take the
    // polyline as input. Where a test needs the feature it goes back through the polyline's
    // owners.
    auto* poly = new TPolyLineElement;
    poly->AddXY(x0, y0);
    poly->AddXY(x1, y1);
    if (!layer) {
      root->AddElement(poly);
      return poly;
    }
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(poly);
    layer->AddElement(feature);
    return poly;
  }

  TPolyLineCollection* layer(const std::string& name) {
    auto* entity = new TPolyLineCollection;
    entity->SetName(name);
    root->AddElement(entity);
    return entity;
  }

  // A row of 10 m squares from (0, y) eastwards, bounded by lines of
  // `lines`: square i is given to owner(i) as its geometry. Answers the
  // vertical lines, the one at x = 10 i at index i.
  std::vector<TPolyLineElement*> row(TEntity* lines, double y, int count,
                                     const std::function<TGeometryElement*(int)>& owner) {
    // Neighbouring squares share one polyline object, not two equal ones, and that is how a line
    // comes to have an area on both sides. With count 3 there are four verticals: those at x = 10
    // and 20 lie between squares, those at 0 and 30 bound one square only.
    std::vector<TPolyLineElement*> verticals;
    // All verticals enter the layer before any horizontal edge. ForestBorderMap::edge computes its
    // indices from this order, so the two must change together.
    for (int i = 0; i <= count; ++i) verticals.push_back(line(lines, 10 * i, y, 10 * i, y + 10));
    for (int i = 0; i < count; ++i) {
      auto* area = new TPolyLineAreaElement;
      // The ring runs counterclockwise: bottom eastwards, right side up, top westwards, left side
      // down. The first three lines are drawn in that direction and get true. The left vertical is
      // drawn upwards, against the ring, and gets false; the same line served the square to its
      // left with true.
      area->AddPolyLine(line(lines, 10 * i, y, 10 * i + 10, y), true);
      area->AddPolyLine(verticals[i + 1], true);
      area->AddPolyLine(line(lines, 10 * i + 10, y + 10, 10 * i, y + 10), true);
      area->AddPolyLine(verticals[i], false);
      owner(i)->SetGeometry(area);
    }
    return verticals;
  }

  ForestBorderMap forestMap();

  THeadlessUserInterface ui;
  // Holds what the tests draw and the units they build. It is made anew with each fixture object
  // and destroyed in TearDown.
  TOwnerEntity* root = new TOwnerEntity;
};

// Compartment 7: sub-compartment A with stand 1 (groups g1, g2 and the
// island g5 inside g1) and stand 2 (group g3); sub-compartments B and A
// drawn also as areas of their own. Five squares in a row, each drawn by
// its lines of LIN_DET: g1, g2, g3, B, A.
struct ForestBorderMap {
  Tgis_Oddeleni* odd = nullptr;
  Tgis_Dilec *dA = nullptr, *dB = nullptr;
  Tgis_Porost *p1 = nullptr, *p2 = nullptr;
  // Constructing a map allocates these four groups at once, still without a stand. forestMap()
  // names them and attaches them to their stands, so a map should be obtained from there and not
  // default-constructed. Copying a map copies the pointers, not the groups.
  TKuGroup *g1 = new TKuGroup, *g2 = new TKuGroup, *g3 = new TKuGroup, *g5 = new TKuGroup;
  TPolyLineCollection* lines = nullptr;
  std::vector<TPolyLineElement*> v;    // the verticals x = 0, 10, ... 50
  TPolyLineElement* bottom0 = nullptr; // below g1
  TPolyLineElement* ring = nullptr;    // around the island
  TPolyLineElement* stray = nullptr;   // in no area

  // The features of square i's bottom and top edge.
  TElement* edge(int square, int which) const { return lines->At(6 + 2 * square + which); }
  // Searches the owners of the polyline, since owners of other kinds may stand beside the feature.
  // The answer is null for a line drawn without a layer, which has no DireD line.
  static TElement* featureOf(TPolyLineElement* poly) {
    for (int i = 0; i < poly->GetOwnersCount(); ++i)
      if (auto* f = As<TDiredLineElement>(poly->GetOwnerEntity(i))) return f;
    return nullptr;
  }
};

// Builds units first, then the squares, then the island, because the hole is added to the area
// that row() gives to g1. The ring and the stray line are appended last, which keeps the indices
// used by edge() valid.
ForestBorderMap ForestLineTestsTest::forestMap() {
  ForestBorderMap m;
  m.odd = new Tgis_Oddeleni;
  root->AddElement(m.odd);
  m.odd->SetCislo(7);
  m.dA = As<Tgis_Dilec>(m.odd->CreateItemName("A"));
  m.dB = As<Tgis_Dilec>(m.odd->CreateItemName("B"));
  m.p1 = As<Tgis_Porost>(m.dA->CreateItemName("1"));
  m.p2 = As<Tgis_Porost>(m.dA->CreateItemName("2"));
  m.g1->SetName("1");
  m.g2->SetName("2");
  // g1 and g3 have the same name but belong to different stands, so telling units apart by name
  // alone would not pass the tests.
  m.g3->SetName("1");
  m.g5->SetName("5");
  m.g1->Set_Porost(m.p1);
  m.g2->Set_Porost(m.p1);
  m.g5->Set_Porost(m.p1);
  m.g3->Set_Porost(m.p2);
  m.lines = layer("LIN_DET");
  // The order fixes what meets at each vertical: v[1] g1 and g2, v[2] g2 and g3, v[3] g3 and
  // sub-compartment B, v[4] B and A. v[0] and v[5] have an area on one side only.
  TGeometryElement* owners[] = {m.g1, m.g2, m.g3, m.dB, m.dA};
  m.v = row(m.lines, 0, 5, [&](int i) { return owners[i]; });
  m.bottom0 = As<TPolyLineElement>(As<TGeometryElement>(m.edge(0, 0))->GetGeometry());

  // The island: its ring bounds g5's area and a hole of g1's.
  auto* ringFeature = new TDiredLineElement;
  m.ring = new TPolyLineElement;
  // The first point is repeated at the end to close the ring, which runs counterclockwise like the
  // squares.
  for (auto [x, y] : {std::pair{3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}}) m.ring->AddXY(x, y);
  ringFeature->SetGeometry(m.ring);
  m.lines->AddElement(ringFeature);
  auto* island = new TPolyLineAreaElement;
  island->AddPolyLine(m.ring, true);
  m.g5->SetGeometry(island);
  auto* hole = new TPolyLineAreaElement;
  // The hole takes the very polyline that bounds the island, in the opposite direction. g1 and g5
  // thus meet at one line, and a tool asked about it has to reach g1 through the hole.
  hole->AddPolyLine(m.ring, false);
  As<TAreaElement>(m.g1->GetGeometry())->AddHole(hole);

  // Lies in the layer like the other lines but bounds no area, so it has no unit on either side.
  m.stray = line(m.lines, 60, 0, 70, 0);
  return m;
}

TEST_F(ForestLineTestsTest, ToolsRegisterAndTakeTheirPropertiesByName) {
  struct Case {
    const char* cls;
    const char* property;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"TForestBorderTestTool", "FrameClassName", "Tgis_Dilec"},
      {"TForestBorderTestTool", "RefFrameClassName", "Tgis_Porost"},
      {"TForestBorderTestTool", "KURespect", "True"},
      {"TSelectForestBorderLines", "FrameClassName", "Tgis_Oddeleni"},
      {"TSelectForestBorderLines", "RefFrameClassName", "Tgis_Dilec"},
      {"TPolyLineISFromZAKTool", "Result", "True"},
      {"TPolyLineISFromLayerTool", "Layers", "LIN_DET,LIN_ZAK"},
      {"TSRFBorderTestTool", "TEZ", "True"},
      {"TPresnostTestTool", "Values", "1,2"},
      {"TPresnostTestTool", "LayerName", "LIN_ZAK"},
  };
  for (const Case& c : cases) {
    TElement* tool = CreateElementByClassName(c.cls);
    ASSERT_NE(tool, nullptr) << c.cls;
    tool->SetPropertyStringByName(c.property, c.value);
    // The property has to read back exactly as written, including the comma-separated lists and
    // the spelling "True".
    EXPECT_EQ(tool->GetPropertyStringByName(c.property), c.value) << c.cls << "." << c.property;
    DestroyElement(tool);
  }
  EXPECT_TRUE(ui.Shown.empty());
}

// A result of true means the line is no border: both sides give the same frame unit, or neither
// side gives one. A unit on one side only makes a border. At v[1] both groups lead to stand 1, so
// true; at v[2] they lead to stands 1 and 2, so false; at v[0] only g1 is there, so false.
TEST_F(ForestLineTestsTest, ForestBorderCases) {
  ForestBorderMap m = forestMap();
  // The codes separate the two criteria. g1 and g2 share a stand but not a code, while g2 and g3
  // share a code but not a stand. With KURespect either difference alone must make a border.
  m.g1->ku = "600001";
  m.g2->ku = "600002";
  m.g3->ku = "600002";
  m.g5->ku = "600002";

  struct Case {
    const char* what;
    TPolyLineElement* line;
    const char* frame;
    const char* ref;
    bool kuRespect;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"two groups of one stand", m.v[1], "", "", false, true},
      {"groups of two stands", m.v[2], "", "", false, false},
      {"a group on one side only", m.v[0], "", "", false, false},
      {"outer edge of a group", m.bottom0, "", "", false, false},
      {"group beside an area of no group", m.v[3], "", "", false, false},
      {"areas of no group only", m.v[4], "", "", false, true},
      {"island group of the same stand, through the hole", m.ring, "", "", false, true},
      {"a line in no area", m.stray, "", "", false, true},
      {"stands of one sub-compartment", m.v[2], "Tgis_Dilec", "", false, true},
      {"sub-compartment border", m.v[3], "Tgis_Dilec", "", false, false},
      {"areas of groups give no sub-compartment", m.v[2], "Tgis_Dilec", "Tgis_Dilec", false, true},
      {"group beside a sub-compartment's own area", m.v[3], "Tgis_Dilec", "Tgis_Dilec", false,
       false},
      {"two sub-compartments' own areas", m.v[4], "Tgis_Dilec", "Tgis_Dilec", false, false},
      {"edge of a sub-compartment's own area", m.v[5], "Tgis_Dilec", "Tgis_Dilec", false, false},
      {"sub-compartments of one compartment", m.v[4], "Tgis_Oddeleni", "Tgis_Dilec", false, true},
      {"registered names in any case", m.v[2], "tgis_dilec", "TGIS_PorostniSkupina", false, true},
      {"one stand in two cadastral areas", m.v[1], "", "", true, false},
      {"island in another cadastral area", m.ring, "", "", true, false},
      {"two stands in one cadastral area", m.v[2], "", "", true, false},
      {"outer edge, cadastral areas respected", m.bottom0, "", "", true, false},
      {"no group, cadastral areas respected", m.stray, "", "", true, true},
  };
  for (const Case& c : cases) {
    auto* tool = new TForestBorderTestTool;
    tool->SetFrameClassName(c.frame);
    tool->SetRefFrameClassName(c.ref);
    tool->SetKURespect(c.kuRespect);
    tool->SetInput(c.line);
    // The result is preset to the wrong answer, so a run that leaves it untouched fails the case.
    tool->SetResult(!c.expected);
    tool->DoIt();
    EXPECT_EQ(tool->GetResult(), c.expected) << c.what;
    DestroyElement(tool);
  }

  // Groups of one stand in one cadastral area are no border either way.
  m.g2->ku = "600001";
  auto* tool = new TForestBorderTestTool;
  tool->SetKURespect(true);
  tool->SetInput(m.v[1]);
  tool->DoIt();
  EXPECT_TRUE(tool->GetResult());
  // No class name was given to this tool, so these are its defaults: the stand as frame, the stand
  // group as reference frame.
  EXPECT_EQ(tool->GetFrameClass(), &Tgis_Porost::StaticClass());
  EXPECT_EQ(tool->GetRefFrameClass(), &Tgis_PorostniSkupina::StaticClass());

  // A name set after the first run changes nothing: the class resolved then stays.
  tool->SetKURespect(false);
  tool->SetFrameClassName("Tgis_Dilec");
  // v[2] parts two stands that both lie in sub-compartment A. False therefore shows that the stand
  // is still the frame, and true in the run after SetFrameClass shows that the sub-compartment has
  // taken its place.
  tool->SetInput(m.v[2]);
  tool->DoIt();
  EXPECT_FALSE(tool->GetResult());
  EXPECT_EQ(tool->GetFrameClass(), &Tgis_Porost::StaticClass());
  // The class set directly is used.
  tool->SetFrameClass(&Tgis_Dilec::StaticClass());
  tool->DoIt();
  EXPECT_TRUE(tool->GetResult());
  DestroyElement(tool);
  EXPECT_TRUE(ui.Shown.empty());
}

// The table covers no input at all, an area and a whole layer. Each of the five tools has to
// answer true for them instead of failing or keeping an earlier result.
TEST_F(ForestLineTestsTest, InputsThatAreNoPolylinesAnswerTrue) {
  TPolyLineCollection* zak = layer("LIN_ZAK");
  auto* area = new TAreaElement;
  area->AddXY(0, 0);
  area->AddXY(1, 0);
  area->AddXY(1, 1);
  root->AddElement(area);
  TElement* inputs[] = {nullptr, area, zak};
  for (const char* cls : {"TForestBorderTestTool", "TPolyLineISFromZAKTool",
                          "TPolyLineISFromLayerTool", "TSRFBorderTestTool", "TPresnostTestTool"}) {
    auto* tool = As<TBooleanTool>(CreateElementByClassName(cls));
    ASSERT_NE(tool, nullptr) << cls;
    // All three properties are written to every tool, whichever of them it has. With the lists
    // filled, a true answer cannot come merely from having nothing to compare with.
    tool->SetPropertyStringByName("Layers", "LIN_ZAK");
    tool->SetPropertyStringByName("LayerName", "LIN_ZAK");
    tool->SetPropertyStringByName("Values", "0");
    for (TElement* input : inputs) {
      // Preset to false before every input, because the tool is reused and the true of the
      // previous input would otherwise hide a run that writes nothing.
      tool->SetResult(false);
      tool->SetInput(input);
      tool->DoIt();
      EXPECT_TRUE(tool->GetResult()) << cls << " on " << (input ? input->ClassName() : "nil");
    }
    DestroyElement(tool);
  }
}

TEST_F(ForestLineTestsTest, AnUnknownClassIsReportedOnceAndTheDefaultKept) {
  ForestBorderMap m = forestMap();
  TPolyLineCollection* lines = m.lines;

  auto* tool = new TForestBorderTestTool;
  tool->SetFrameClassName("Tgis_Neznama");
  tool->SetRefFrameClassName("Tgis_Ani");
  std::vector<bool> results;
  // The layer holds 18 lines: six verticals, ten edges, the ring and the stray. The tool runs once
  // for each, yet each unknown name may be reported only once, the frame before the reference
  // frame.
  for (int i = 0; i < lines->Count(); ++i) {
    tool->SetInput(As<TGeometryElement>(lines->At(i))->GetGeometry());
    tool->DoIt();
    results.push_back(tool->GetResult());
  }
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{"ForestBorderTestTool: UnknownClass - Tgis_Neznama",
                                      "ForestBorderTestTool: UnknownClass - Tgis_Ani"}));
  EXPECT_EQ(tool->GetFrameClass(), &Tgis_Porost::StaticClass());
  EXPECT_EQ(tool->GetRefFrameClass(), &Tgis_PorostniSkupina::StaticClass());
  // The lines answer as with the default classes.
  ASSERT_GE(results.size(), 3u);
  // The first results belong to the verticals at x = 0, 10 and 20: a group on one side only, two
  // groups of stand 1, and groups of stands 1 and 2.
  EXPECT_FALSE(results[0]);
  EXPECT_TRUE(results[1]);
  EXPECT_FALSE(results[2]);
  DestroyElement(tool);

  // The selection reports an unknown name once over runs, and selects as
  // with the default class.
  ui.Clear();
  auto* select = new TSelectForestBorderLines;
  select->SetFrameClassName("Tgis_Neznama");
  auto* out = new TPolyLineCollection;
  select->SetInput(lines);
  select->SetOutput(out);
  select->DoIt();
  // The second run is the point of the check: the unknown name must not be reported again. The
  // message carries the name of the border test tool, although the selection was run.
  select->DoIt();
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{"ForestBorderTestTool: UnknownClass - Tgis_Neznama"}));
  EXPECT_EQ(select->GetFrameClass(), &Tgis_Porost::StaticClass());
  // v[2] parts two stands and must be in the output; v[1] lies inside stand 1 and must not. The
  // features are looked up, since the output holds them and not their polylines.
  EXPECT_GE(out->IndexOf(ForestBorderMap::featureOf(m.v[2])), 0);
  EXPECT_LT(out->IndexOf(ForestBorderMap::featureOf(m.v[1])), 0);
  DestroyElement(select);
  DestroyElement(out);
}

TEST_F(ForestLineTestsTest, BorderLinesOfALayerAreSelected) {
  ForestBorderMap m = forestMap();
  TPolyLineCollection* lines = m.lines;
  // Children that are no DireD lines are passed over.
  auto* point = new TDiredPointElement;
  // Added behind all the lines of the map, so the indices used by edge() still hold.
  lines->AddElement(point);
  auto* plain = new TGeometryElement;
  // Has the same coordinates as the bottom edge of g1 but is a polyline of its own that bounds no
  // area, carried by a feature that is no DireD line.
  plain->SetGeometry(line(nullptr, 0, 0, 10, 0));
  lines->AddElement(plain);

  auto selected = [](TEntity* out) {
    // Collected into a set, so the comparison does not depend on the order in which the lines were
    // selected.
    std::set<TElement*> found;
    for (int i = 0; i < out->Count(); ++i) found.insert(out->At(i));
    return found;
  };
  auto featureOf = ForestBorderMap::featureOf;

  // Stand borders: x = 0, 20, 30 and the outer edges of the three group squares.
  std::set<TElement*> expected = {featureOf(m.v[0]), featureOf(m.v[2]), featureOf(m.v[3])};
  for (int square = 0; square < 3; ++square)
    for (int which = 0; which < 2; ++which) expected.insert(m.edge(square, which));

  auto* select = new TSelectForestBorderLines;
  select->SetInput(lines);
  select->DoIt();
  // With no output set, the run makes a collection itself. It is destroyed separately from the
  // tool, after it, so the caller has to take care of it.
  auto* created = As<TPolyLineCollection>(select->GetOutput());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(selected(created), expected);
  // The features themselves, not copies: they now lie in both layers.
  for (TElement* feature : expected) {
    EXPECT_TRUE(feature->IsMyOwner(created));
    EXPECT_TRUE(feature->IsMyOwner(lines));
  }
  DestroyElement(select);
  DestroyElement(created);

  // Sub-compartment borders, into a rectangle entity whose extent follows.
  expected = {featureOf(m.v[0]), featureOf(m.v[3])};
  for (int square = 0; square < 3; ++square)
    for (int which = 0; which < 2; ++which) expected.insert(m.edge(square, which));
  auto* out = new TRectEntity;
  select = new TSelectForestBorderLines;
  select->SetFrameClassName("Tgis_Dilec");
  select->SetRefFrameClassName("Tgis_PorostniSkupina");
  select->SetInput(lines);
  select->SetOutput(out);
  select->DoIt();
  EXPECT_EQ(selected(out), expected);
  // The selected lines reach from x = 0 to x = 30 and up to y = 10. The stray at x = 60 to 70 and
  // the squares of B and A must not widen the extent.
  EXPECT_EQ(out->GetRect()->GetMinX(), 0);
  EXPECT_EQ(out->GetRect()->GetMaxX(), 30);
  EXPECT_EQ(out->GetRect()->GetMaxY(), 10);
  EXPECT_TRUE(ui.Shown.empty());
  DestroyElement(select);
  DestroyElement(out);
}

// As with forest borders, true means no border. Without TEZ the tool compares the hatches of
// hatched areas; with TEZ it compares group, method, urgency and hatch of felling areas. Areas of
// the other kind count as absent, so h[2] parts hatches 5 and 7 yet answers true with TEZ.
TEST_F(ForestLineTestsTest, HatchAndFellingBorders) {
  TPolyLineCollection* srfLines = layer("LIN_SRF");
  TPolyLineCollection* tezLines = layer("LIN_TEZ");
  // Hatched areas with hatches 5, 5 and 7.
  std::vector<TSRFPlocha*> hatched;
  for (int zn : {5, 5, 7}) {
    auto* area = new TSRFPlocha;
    area->FZnacka = zn;
    root->AddElement(area);
    hatched.push_back(area);
  }
  std::vector<TPolyLineElement*> h =
      row(srfLines, 0, 3, [&](int i) -> TGeometryElement* { return hatched[size_t(i)]; });

  // Felling areas: group, method, urgency, hatch.
  auto* stand = new Tgis_Porost;
  root->AddElement(stand);
  auto* ga = As<Tgis_PorostniSkupina>(stand->CreateItemName("1"));
  auto* gb = As<Tgis_PorostniSkupina>(stand->CreateItemName("2"));
  struct Felling {
    Tgis_PorostniSkupina* group;
    int zpusob, nalehavost, znacka;
  };
  // Neighbours differ in at most one field, so each inner line tests one comparison: t[1] nothing,
  // t[2] the group, t[3] the urgency (2 and 9), t[4] the method (1 and 4), t[5] the hatch (3 and
  // 8). A new row should keep to this, or a failing case no longer tells which field was missed.
  const std::vector<Felling> fellings = {{ga, 1, 2, 3}, {ga, 1, 2, 3}, {gb, 1, 2, 3},
                                         {gb, 1, 9, 3}, {gb, 4, 9, 3}, {gb, 4, 9, 8}};
  std::vector<TTEZPlocha*> felled;
  for (const Felling& f : fellings) {
    auto* area = new TTEZPlocha;
    area->FZpusob = f.zpusob;
    area->FNalehavost = f.nalehavost;
    area->FZnacka = f.znacka;
    area->Set_Skupina(f.group);
    // Checked at once, because the cases on groups would mean nothing if the area did not keep its
    // group.
    ASSERT_EQ(area->Get_Skupina(), f.group);
    felled.push_back(area);
  }
  // Drawn at y = 100, clear of the hatched squares at y = 0 to 10.
  std::vector<TPolyLineElement*> t =
      row(tezLines, 100, 6, [&](int i) -> TGeometryElement* { return felled[size_t(i)]; });
  TPolyLineElement* bare = line(nullptr, 0, 50, 10, 50);

  struct Case {
    const char* what;
    TPolyLineElement* line;
    bool tez;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"hatched area on one side only", h[0], false, false},
      {"the same hatch on both sides", h[1], false, true},
      {"two hatches", h[2], false, false},
      {"outer edge of hatched areas", h[3], false, false},
      {"hatched areas are no felling areas", h[2], true, true},
      {"felling area on one side only", t[0], true, false},
      {"the same felling in one group", t[1], true, true},
      {"the same felling in two groups", t[2], true, false},
      {"urgencies differ", t[3], true, false},
      {"methods differ", t[4], true, false},
      {"hatches differ", t[5], true, false},
      {"felling areas are no hatched areas", t[2], false, true},
      {"a line in no area", bare, true, true},
      {"a line in no area, hatches", bare, false, true},
  };
  for (const Case& c : cases) {
    auto* tool = new TSRFBorderTestTool;
    tool->SetTEZ(c.tez);
    tool->SetInput(c.line);
    tool->SetResult(!c.expected);
    tool->DoIt();
    EXPECT_EQ(tool->GetResult(), c.expected) << c.what;
    DestroyElement(tool);
  }
}

// Here false means that the line matches: it lies in the layer or has a listed accuracy there.
// Anything else, including a line without a DireD feature, answers true.
TEST_F(ForestLineTestsTest, LayerAndAccuracyOfALine) {
  TPolyLineCollection* zak = layer("LIN_ZAK");
  // Differs from the first layer only in case. The ZAK and accuracy tools must tell the two apart,
  // while the tool with a layer list must accept both.
  TPolyLineCollection* zakOtherCase = layer("Lin_Zak");
  TPolyLineCollection* det = layer("LIN_DET");
  // Writes the accuracy to the DireD line that carries the polyline and hands the polyline back,
  // so that the call can wrap line().
  auto accuracy = [](TPolyLineElement* poly, int presnost) {
    for (int i = 0; i < poly->GetOwnersCount(); ++i)
      if (auto* f = As<TDiredLineElement>(poly->GetOwnerEntity(i)))
        f->FPresnost = static_cast<uint8_t>(presnost);
    return poly;
  };
  TPolyLineElement* zak5 = accuracy(line(zak, 0, 0, 1, 0), 5);
  TPolyLineElement* zak3 = accuracy(line(zak, 0, 1, 1, 1), 3);
  TPolyLineElement* zak2 = accuracy(line(zak, 0, 6, 1, 6), 2);
  TPolyLineElement* other5 = accuracy(line(zakOtherCase, 0, 2, 1, 2), 5);
  TPolyLineElement* det5 = accuracy(line(det, 0, 3, 1, 3), 5);
  TPolyLineElement* bare = line(nullptr, 0, 4, 1, 4);
  // A plain feature of LIN_ZAK is no DireD line.
  auto* plainFeature = new TGeometryElement;
  TPolyLineElement* plain = line(nullptr, 0, 5, 1, 5);
  plainFeature->SetGeometry(plain);
  zak->AddElement(plainFeature);

  auto* fromZak = new TPolyLineISFromZAKTool;
  auto* fromLayer = new TPolyLineISFromLayerTool;
  fromLayer->SetLayers("lin_zak");
  auto* accurate = new TPresnostTestTool;
  accurate->SetLayerName("LIN_ZAK");
  accurate->SetValues("1,2");
  // A second list adds to the first. The entry that is no number is skipped and the blank before 5
  // is ignored, leaving 1, 2 and 5, which is the count of 3 checked below.
  accurate->SetValues("x, 5");
  ASSERT_NE(accurate->GetVals(), nullptr);
  EXPECT_EQ(accurate->GetVals()->GetName(), "Values");
  EXPECT_EQ(accurate->GetVals()->Count(), 3);
  EXPECT_TRUE(accurate->GetVals()->ValueExists(1));
  EXPECT_TRUE(accurate->GetVals()->ValueExists(2));
  EXPECT_TRUE(accurate->GetVals()->ValueExists(5));
  // The list of values is a child of the tool itself, and its first one.
  EXPECT_EQ(accurate->IndexOf(accurate->GetVals()), 0);

  struct Case {
    const char* what;
    TBooleanTool* tool;
    TPolyLineElement* line;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"ZAK line", fromZak, zak5, false},
      {"ZAK layer named in another case", fromZak, other5, true},
      {"line of another layer", fromZak, det5, true},
      {"line of no feature", fromZak, bare, true},
      {"plain feature of LIN_ZAK", fromZak, plain, true},
      {"layer name in another case", fromLayer, zak5, false},
      {"layer name in its own case", fromLayer, other5, false},
      {"layer not listed", fromLayer, det5, true},
      {"layer list, no feature", fromLayer, bare, true},
      {"accuracy listed by the first Values", accurate, zak2, false},
      {"accuracy listed by the second Values", accurate, zak5, false},
      {"accuracy not listed", accurate, zak3, true},
      {"listed accuracy in a layer named in another case", accurate, other5, true},
      {"listed accuracy in another layer", accurate, det5, true},
      {"accuracy of no feature", accurate, bare, true},
  };
  // The three tools are shared by all cases, so the result is preset each time; otherwise the
  // answer to the previous line could pass for this one.
  for (const Case& c : cases) {
    c.tool->SetInput(c.line);
    c.tool->SetResult(!c.expected);
    c.tool->DoIt();
    EXPECT_EQ(c.tool->GetResult(), c.expected) << c.what;
  }

  // Layers given again append to the list.
  fromLayer->SetLayers(" LIN_DET ,nothing");
  EXPECT_EQ(fromLayer->GetLNames()->Count(), 3);
  EXPECT_EQ(fromLayer->IndexOf(fromLayer->GetLNames()), 0);
  for (TPolyLineElement* poly : {zak5, det5}) {
    fromLayer->SetInput(poly);
    fromLayer->DoIt();
    EXPECT_FALSE(fromLayer->GetResult());
  }
  DestroyElement(fromZak);
  DestroyElement(fromLayer);
  DestroyElement(accurate);
}

} // namespace
} // namespace kuv
