// The hatched area editor on a fixture of two stand groups, one cut by construction lines: the
// clicked cell against GEOS's noding and polygonizing of the same lines, Shift growth against the
// GEOS union, storing with its stamps, deleting with and without the lines given back and with
// the tombstone, the border turned into SLU lines, and the rubber drawing.
#include "forest/hatched_area_editor.h"

#include "forest/tests/mark_editor_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "shell/nelpa_dialog.h"
#include "symbology/tests/golden_picture.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A dialog that answers from a queue; on 1 for a new area it makes the feature that holds it.
class TAreaAnswerDialog : public TNelpaDialog {
  KUV_CLASS(TAreaAnswerDialog)
public:
  // The result is set and OnShow called before any output is made, so a callback sees the editor's
  // input as it was handed over. An empty queue answers 2, which the tests use as cancel. Further
  // codes used below: 1 stores, 3 deletes, 4 turns the border into SLU lines. When the input is
  // not a TAreaElement, 1 makes no output.
  void DoIt() override {
    FResult = Answers.empty() ? 2 : Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    if (OnShow) OnShow(this);
    if (FResult == 1 && As<TAreaElement>(GetInput())) {
      auto* feature = new TDiredAreaElement;
      feature->SetGeometry(As<TGeometry>(GetInput()));
      SetOutput(feature);
    }
  }
  bool GetReturnLines() const { return ReturnLines; }
  void SetReturnLines(bool value) { ReturnLines = value; }
  std::deque<int32_t> Answers;
  bool ReturnLines = false;
  // Stays set until replaced and often captures a test's locals by reference, so the dialog may be
  // shown only while those live.
  std::function<void(TAreaAnswerDialog*)> OnShow;
};
KUV_IMPLEMENT_CLASS(TAreaAnswerDialog, TNelpaDialog, "tests") {
  b.Boolean<&TAreaAnswerDialog::GetReturnLines, &TAreaAnswerDialog::SetReturnLines>("ReturnLines");
}

std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10f", v);
  return text;
}

// The outline of an area as GEOS reads it.
std::string polygonWkt(TAreaElement* area) {
  // A border-line area is first turned into a plain outline; that copy belongs to this function
  // and is destroyed at the end, while an area passed in plain is left alone.
  TAreaElement* plain = area;
  if (auto* lines = As<TPolyLineAreaElement>(area)) plain = lines->CreateAreaElement();
  std::string wkt = "POLYGON((";
  for (int i = 0; i < plain->GetCoordsCount(); ++i)
    wkt += (i ? "," : "") + number(plain->GetX(i)) + " " + number(plain->GetY(i));
  // WKT wants a closed ring, so the first vertex is written again at the end. This reads vertex 0,
  // so the area must have at least one.
  wkt += "," + number(plain->GetX(0)) + " " + number(plain->GetY(0)) + "))";
  if (plain != area) DestroyElement(plain);
  return wkt;
}

// Two stand groups side by side (pixels x 50..150 and 150..250, y 50..250);
// the first is cut by a vertical construction line at x 90 and a horizontal
// one at y 150 right of it into cells A (left), B (bottom right) and C (top
// right).
class HatchedAreas : public test::ForestEditorTest {
protected:
  std::vector<test::THarnessTool> groupTools() override {
    return {{"SRF", "TEditorSRFPloch", "Šrafy", ""}, {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    RegisterElementClass(&TAreaAnswerDialog::StaticClass());
    ForestEditorTest::SetUp();
    frames = layer<TAreaCollection>("DET");
    targets = layer<TAreaCollection>("SRF");
    construct = layer("KON");
    slu = layer("SLU");
    // The frames' border lines, the middle one shared.
    TPolyLineElement* left = poly({{150, 50}, {50, 50}, {50, 250}, {150, 250}});
    // One object goes into both frames, so the groups share the border by identity and not just by
    // equal coordinates.
    TPolyLineElement* middle = poly({{150, 250}, {150, 50}});
    TPolyLineElement* right = poly({{150, 50}, {250, 50}, {250, 250}, {150, 250}});
    g1 = frame({left, middle});
    g2 = frame({right, middle});
    // The cut gives A 40 by 200 pixels and B and C 60 by 100 each. The second line ends on the
    // first at (90, 150), in the middle of its only segment, so a cell can be found only after the
    // lines are split there.
    line(construct, 0, {{90, 50}, {90, 250}});
    line(construct, 0, {{90, 150}, {150, 150}});
    editor = As<TEditorSRFPloch>(editTool("SRF"));
    ASSERT_NE(editor, nullptr);
    dialog = new TAreaAnswerDialog;
    editor->SetDialog(dialog);
    editor->SetFrameLevelName("ObjectModel.DET");
    editor->SetTargetLevelName("ObjectModel.SRF");
    editor->SetConstructLevelName("ObjectModel.KON");
    editor->SetSluLevelName("ObjectModel.SLU");
    // Four different values, so that a mix-up of the fields shows where the made SLU line is
    // checked.
    editor->SetDefSluGroup(40);
    editor->SetDefSluColor(4);
    editor->SetDefSluSymbol(2);
    editor->SetDefSluSymbolExtra(5);
    geos = GEOS_init_r();
  }
  void TearDown() override {
    GEOS_finish_r(geos);
    ForestEditorTest::TearDown();
  }
  TPolyLineElement* poly(const std::vector<std::pair<int32_t, int32_t>>& pixels) {
    auto* p = new TPolyLineElement;
    for (auto [x, y] : pixels) {
      const TDoubleCoord at = model(x, y);
      p->AddXY(at.X, at.Y);
    }
    return p;
  }
  TGeometryElement* frame(std::vector<TPolyLineElement*> borders) {
    auto* area = new TPolyLineAreaElement;
    for (TPolyLineElement* b : borders) area->AddPolyLine(b, true);
    area->RecalculateRect();
    auto* feature = new TGeometryElement;
    feature->SetGeometry(area);
    frames->AddAndUpdateRect(feature);
    return feature;
  }
  void activate() { ForestEditorTest::activate(editor); }
  // The move goes first with the same Shift state, as a real mouse would arrive. The state is a
  // bit mask, so ssShift is a bit number to be shifted and not the mask itself.
  void clickAt(int32_t x, int32_t y, bool shift = false) {
    const uint32_t s = shift ? (1u << ssShift) : 0;
    post(tm_MouseMove, mbLeft, s, x, y);
    click(x, y, mbLeft, s);
  }
  // The GEOS face of the noded lines that holds the pixel.
  GEOSGeometry* geosFace(const std::vector<std::string>& lines, int32_t x, int32_t y) {
    // Independent answer to the editor's search: the lines are noded, which splits them where they
    // meet, then polygonized, which needs such split lines, and the face holding the pixel is
    // picked. Gives null when no face holds it, a pixel exactly on a line included. The caller
    // destroys the result.
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    std::vector<GEOSGeometry*> parts;
    for (const std::string& wkt : lines)
      parts.push_back(GEOSWKTReader_read_r(geos, reader, wkt.c_str()));
    // The collection takes over the parts, so destroying it frees them too; freeing them singly
    // would free them twice.
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_MULTILINESTRING, parts.data(),
                                                    static_cast<unsigned>(parts.size()));
    GEOSGeometry* noded = GEOSNode_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    const GEOSGeometry* input = noded;
    GEOSGeometry* faces = GEOSPolygonize_r(geos, &input, 1);
    GEOSGeom_destroy_r(geos, noded);
    const TDoubleCoord at = model(x, y);
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, at.X, at.Y);
    GEOSGeometry* found = nullptr;
    // GEOSContains_r gives 1 for yes, 0 for no and 2 for an error, hence the comparison with 1.
    // The face belongs to the collection, so a clone is taken to outlive it.
    for (int i = 0; i < GEOSGetNumGeometries_r(geos, faces) && !found; ++i)
      if (GEOSContains_r(geos, GEOSGetGeometryN_r(geos, faces, i), point) == 1)
        found = GEOSGeom_clone_r(geos, GEOSGetGeometryN_r(geos, faces, i));
    GEOSGeom_destroy_r(geos, point);
    GEOSGeom_destroy_r(geos, faces);
    GEOSWKTReader_destroy_r(geos, reader);
    return found;
  }
  std::string lineWkt(const std::vector<std::pair<int32_t, int32_t>>& pixels) {
    std::string wkt = "LINESTRING(";
    for (size_t i = 0; i < pixels.size(); ++i) {
      const TDoubleCoord at = model(pixels[i].first, pixels[i].second);
      wkt += (i ? "," : "") + number(at.X) + " " + number(at.Y);
    }
    return wkt + ")";
  }
  // Must repeat the borders and construction lines of SetUp pixel for pixel; a change there
  // without one here makes the comparison with GEOS meaningless.
  std::vector<std::string> fixtureLines() {
    return {lineWkt({{150, 50}, {50, 50}, {50, 250}, {150, 250}}), lineWkt({{150, 250}, {150, 50}}),
            lineWkt({{150, 50}, {250, 50}, {250, 250}, {150, 250}}), lineWkt({{90, 50}, {90, 250}}),
            lineWkt({{90, 150}, {150, 150}})};
  }
  // The area of the symmetric difference of the area and the GEOS shape.
  double difference(TAreaElement* area, const GEOSGeometry* shape) {
    // Zero means the same shape whatever the start vertex, direction or extra vertices on straight
    // sides. Comparing areas would not do: B and C are equally large, so a wrong cell could pass.
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    GEOSGeometry* ours = GEOSWKTReader_read_r(geos, reader, polygonWkt(area).c_str());
    GEOSWKTReader_destroy_r(geos, reader);
    GEOSGeometry* diff = GEOSSymDifference_r(geos, ours, shape);
    double value = 0;
    GEOSArea_r(geos, diff, &value);
    GEOSGeom_destroy_r(geos, diff);
    GEOSGeom_destroy_r(geos, ours);
    return value;
  }
  // The length of the construction lines in their features.
  double constructLength() {
    // Length is summed instead of counting lines, because splitting a line in two changes the
    // count but not the length.
    double total = 0;
    for (TElement* e : construct->Elements())
      if (auto* f = As<TGeometryElement>(e))
        if (auto* p = As<TPolyElement>(f->GetGeometry())) total += p->GetLength();
    return total;
  }
  double geosArea(const GEOSGeometry* g) {
    double value = 0;
    GEOSArea_r(geos, g, &value);
    return value;
  }

  TAreaCollection* frames = nullptr;
  TAreaCollection* targets = nullptr;
  TPolyLineCollection* construct = nullptr;
  TPolyLineCollection* slu = nullptr;
  TGeometryElement *g1 = nullptr, *g2 = nullptr;
  TEditorSRFPloch* editor = nullptr;
  TAreaAnswerDialog* dialog = nullptr;
  GEOSContextHandle_t geos = nullptr;
};

TEST_F(HatchedAreas, TheClickedCellIsTheGeosFaceOfTheSameLines) {
  activate();
  const double fullLength = constructLength();
  struct Case {
    const char* cell;
    int32_t x, y;
  } cases[] = {{"A", 70, 100}, {"B", 120, 200}, {"C", 120, 100}, {"the second group", 200, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    post(tm_MouseMove, mbLeft, 0, c.x, c.y);
    EXPECT_EQ(editor->GetCursorIndex(), 1) << "SELECTAREANEW";
    GEOSGeometry* face = geosFace(fixtureLines(), c.x, c.y);
    ASSERT_NE(face, nullptr);
    // The -1 stays if the dialog is never shown or its input is no area, and then both checks
    // after the click fail.
    double shown = -1, diff = -1;
    dialog->Answers = {2};
    dialog->OnShow = [&](TAreaAnswerDialog* d) {
      EXPECT_EQ(d->GetCaption(), "Nová plocha");
      auto* area = As<TAreaElement>(d->GetInput());
      ASSERT_NE(area, nullptr);
      // fabs lets the outline run either way round.
      shown = std::fabs(area->GetArea());
      diff = difference(area, face);
    };
    click(c.x, c.y);
    EXPECT_NEAR(shown, geosArea(face), 1e-6);
    EXPECT_NEAR(diff, 0, 1e-6);
    GEOSGeom_destroy_r(geos, face);
    EXPECT_EQ(targets->Count(), 0) << "Storno stores nothing";
    EXPECT_NEAR(constructLength(), fullLength, 1e-9) << "the construction lines stay";
  }
}

TEST_F(HatchedAreas, ShiftClicksGrowTheAreaAsTheGeosUnion) {
  activate();
  GEOSGeometry* b = geosFace(fixtureLines(), 120, 200);
  GEOSGeometry* c = geosFace(fixtureLines(), 120, 100);
  GEOSGeometry* both = GEOSUnion_r(geos, b, c);
  double diff = -1;
  dialog->Answers = {2};
  dialog->OnShow = [&](TAreaAnswerDialog* d) {
    diff = difference(As<TAreaElement>(d->GetInput()), both);
  };
  clickAt(120, 200, true);
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  clickAt(120, 100, true);
  // A click without Shift ends the growing and opens the dialog; (120, 120) lies in C, which is
  // already part of the area, so the expected shape is still B and C.
  clickAt(120, 120);
  EXPECT_NEAR(diff, 0, 1e-6);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  for (GEOSGeometry* g : {b, c, both}) GEOSGeom_destroy_r(geos, g);
}

TEST_F(HatchedAreas, StoringStampsTheAreaAndDeletingKeepsSharedLines) {
  activate();
  dialog->Answers = {1};
  clickAt(120, 200); // B
  ASSERT_EQ(targets->Count(), 1);
  auto* stored = As<TGeometryElement>(targets->At(0));
  EXPECT_FALSE(stored->GetUUID().empty());
  EXPECT_EQ(stored->GetUID(), "TESTER");
  EXPECT_DOUBLE_EQ(stored->GetTimeStamp(), 46000.5);
  EXPECT_EQ(modelChanged(), 1);
  activate();
  dialog->Answers = {1};
  clickAt(120, 100); // C, against B's border
  ASSERT_EQ(targets->Count(), 2);
  auto* second = As<TGeometryElement>(targets->At(1));
  // The line between B and C belongs to both areas now.
  std::vector<TElement*> shared;
  for (TElement* e : stored->GetGeometry()->Elements())
    if (second->GetGeometry()->IndexOf(e) >= 0) shared.push_back(e);
  ASSERT_FALSE(shared.empty());
  const int constructBefore = construct->Count();
  // Deleting B without giving lines back leaves the construction layer.
  activate();
  // Copied before the deletion, as the feature that holds it is gone afterwards.
  const std::string uuid = stored->GetUUID();
  TElementRef<TElement> watch = stored;
  dialog->Answers = {3};
  dialog->ReturnLines = false;
  clickAt(120, 220);
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(targets->Count(), 1);
  EXPECT_EQ(construct->Count(), constructBefore);
  TEntity* tombs = targets->GetDeletedUUIDs();
  ASSERT_NE(tombs, nullptr);
  EXPECT_NE(tombs->FindElementName(uuid), nullptr);
  // Deleting C with its lines given back: only lines no other area holds go.
  activate();
  dialog->Answers = {3};
  // With B gone, the line once shared with it is held by C alone and can go back to the
  // construction layer.
  dialog->ReturnLines = true;
  clickAt(120, 80);
  EXPECT_EQ(targets->Count(), 0);
  EXPECT_GT(construct->Count(), constructBefore);
}

TEST_F(HatchedAreas, ReturnedLinesSharedWithANeighbourStay) {
  activate();
  dialog->Answers = {1};
  clickAt(120, 200); // B
  activate();
  dialog->Answers = {1};
  clickAt(120, 100); // C
  ASSERT_EQ(targets->Count(), 2);
  auto* b = As<TGeometryElement>(targets->At(0));
  auto* c = As<TGeometryElement>(targets->At(1));
  // References instead of plain pointers: a line freed by mistake shows as null rather than being
  // read after its end.
  std::vector<TElementRef<TElement>> shared;
  for (TElement* e : b->GetGeometry()->Elements())
    if (c->GetGeometry()->IndexOf(e) >= 0) shared.emplace_back(e);
  ASSERT_FALSE(shared.empty());
  activate();
  dialog->Answers = {3};
  dialog->ReturnLines = true;
  clickAt(120, 220);
  for (auto& line : shared) {
    ASSERT_NE(line.Get(), nullptr);
    EXPECT_EQ(construct->IndexOf(line.Get()), -1) << "still C's";
    EXPECT_GE(c->GetGeometry()->IndexOf(line.Get()), 0);
  }
}

TEST_F(HatchedAreas, BorderToSluMakesLinesOnlyInsideTheFrame) {
  activate();
  dialog->Answers = {4};
  clickAt(200, 150); // the whole second group: its border is the frame's
  EXPECT_EQ(slu->Count(), 0);
  activate();
  dialog->Answers = {4};
  // Of B's four sides the left (x 90) and the top (y 150) lie inside the group; the right and the
  // bottom lie on the frame and make no line.
  clickAt(120, 200); // B: two sides inside the first group
  ASSERT_EQ(slu->Count(), 1) << "the inner pieces joined into one line";
  auto* made = As<TDiredLineElement>(slu->At(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FDruh, 40);
  EXPECT_EQ(made->FBarva, 4);
  EXPECT_EQ(made->FZnacka, 2);
  EXPECT_EQ(made->FSymbol, 5);
  // 60 pixels of the top side and 100 of the left one, in model units. The two terms add up
  // because model Y falls as pixel y grows.
  const double inner =
      (model(150, 150).X - model(90, 150).X) + (model(90, 150).Y - model(90, 250).Y);
  EXPECT_NEAR(As<TPolyElement>(made->GetGeometry())->GetLength(), std::fabs(inner), 1e-6);
  EXPECT_EQ(targets->Count(), 0);
}

TEST_F(HatchedAreas, TheRubberDrawingIsTakenAwayByASecondDrawing) {
  activate();
  runUntilIdle();
  const std::vector<TColor> before = pixels();
  std::vector<TColor> during;
  dialog->Answers = {2};
  dialog->OnShow = [&](TAreaAnswerDialog*) {
    during = pixels();
    test::ExpectGoldenPicture(*bitmap(), "hatched_area_rubber.png");
  };
  clickAt(120, 200);
  // Without this check the next one would also pass if nothing had ever been drawn.
  EXPECT_NE(during, before);
  EXPECT_EQ(pixels(), before);
}

} // namespace
} // namespace kuv
