// The point editor in the map window over a layer of DireD points: placing, storing unchanged,
// moving with OK and Storno, deleting, turning, the guarded drag and turning steps, the NOT-XOR
// feedback and the right click.
#include "editing/point_editor.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/node_editor.h"
#include "editing/point_dialogs.h"
#include "editing/tests/editor_harness.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/key_codes.h"

#include <cmath>
#include <numbers>

namespace kuv::test {
namespace {

constexpr uint32_t kPointShift = 1u << 0;

class PointEditorTest : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    return {{"POINTS", "TPointEditor", "Body", ""}, {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    EditorHarness::SetUp();
    RegisterAllClasses();
    layer = new TPointCollection;
    layer->SetName("PNT");
    World()->GetObjectModel()->AddElement(layer);
    editor = As<TPointEditor>(editTool("POINTS"));
    ASSERT_NE(editor, nullptr);
    dialog = new TSimplePointDialog;
    dialog->SetName("PointDialog");
    dialog->SetElementClassName("TDiredPointElement");
    dialog->SetDruh(7);
    dialog->SetSymbol(0);
    dialog->SetColorList("4,12,10");
    dialog->SetValueName("Presnost");
    dialog->SetValue_(1);
    editor->SetDialog(dialog);
    editor->SetInterpretName("TInterpretTopBodu");
    editor->SetLevelName("ObjectModel.PNT");
    editor->SetPixelTolerance(4);
    formActive = true;
  }
  // Selects the editor anew, so that it activates and builds its tree.
  void activate() {
    select(editTool("PROBE"));
    select(editor);
  }

  TDoubleCoord model(int32_t x, int32_t y) {
    return gw->GetDevice()->GetProjection()->GetModelPoint(x, y);
  }
  // A DireD point of the dialog's kind at the model point of the pixel.
  TGeometryElement* addPoint(int32_t x, int32_t y, const std::string& uuid = "{P}") {
    const TDoubleCoord at = model(x, y);
    auto* geometry = new TPointElement;
    geometry->SetMinX(at.X);
    geometry->SetMinY(at.Y);
    auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredPointElement"));
    feature->SetGeometry(geometry);
    feature->SetUUID(uuid);
    for (auto [name, value] : {std::pair<const char*, int32_t>{"Druh", 7},
                               {"Znacka", 0},
                               {"Barva", 12},
                               {"Presnost", 1}})
      feature->SetPropertyLongIntByName(name, value);
    layer->AddAndUpdateRect(feature);
    return feature;
  }
  static TDoubleCoord where(TElement* point) {
    TGeometry* g = PointGeometryOf(point);
    return g ? TDoubleCoord{g->GetX(), g->GetY()} : TDoubleCoord{NAN, NAN};
  }
  bool stored(TElement* point) {
    return layer->IndexOf(point) >= 0 && editor->GetLevelQT() &&
           TreeHoldsElement(point, editor->GetLevelQT());
  }
  std::vector<TColor> pixels() {
    TBitmap* bitmap = As<TBitmapDevice>(gw->GetDevice())->GetBitmap();
    std::vector<TColor> all;
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) all.push_back(bitmap->Pixel(x, y));
    return all;
  }
  // The points of the layer that are not among the given ones.
  std::vector<TElement*> newPoints(const std::vector<TElement*>& known) {
    std::vector<TElement*> found;
    for (TElement* e : layer->Elements())
      if (std::find(known.begin(), known.end(), e) == known.end()) found.push_back(e);
    return found;
  }

  TPointCollection* layer = nullptr;
  TPointEditor* editor = nullptr;
  TSimplePointDialog* dialog = nullptr;
};

TEST_F(PointEditorTest, ActivationBuildsTheLevelTreeOfTheLayer) {
  TGeometryElement* a = addPoint(100, 100);
  // Two points at the corners give the tree room around the first.
  addPoint(20, 280, "{C1}");
  addPoint(380, 20, "{C2}");
  activate();
  ASSERT_NE(editor->GetLevelQT(), nullptr);
  EXPECT_EQ(editor->GetLevelQT()->GetName(), "LEVEL QT");
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_TRUE(stored(a));
  EXPECT_EQ(editor->GetInterpretName(), "TInterpretTopBodu");
  // Hovering over the point and off it sets cursors 1 and 0.
  post(tm_MouseMove, mbLeft, 0, 102, 101);
  EXPECT_EQ(editor->GetCursorIndex(), 1);
  post(tm_MouseMove, mbLeft, 0, 200, 200);
  EXPECT_EQ(editor->GetCursorIndex(), 0);
}

// One way through the editor: where the user acts, how the dialog answers, and what the layer
// holds afterwards.
struct PointEditorCase {
  std::string name;
  bool onExisting; // the press is on the fixture point (else on empty map)
  bool drag;       // the point is dragged to (200, 150) and dropped
  uint32_t shift;  // Shift held
  int32_t answer;  // the shown dialog's result (-1: no dialog expected)
  bool kept;       // the fixture point (or a new point) is in the layer and tree
  int32_t at;      // 0: the old place, 1: the drop place, 2: the click place
  bool stamped;    // time and user id written
  bool tombstone;  // the layer remembers the fixture point as deleted
};

TEST_F(PointEditorTest, ClicksAndDragsStoreRestoreOrDeleteAsTheDialogAnswers) {
  const std::vector<PointEditorCase> cases{
      {"click on empty map places a point", false, false, 0, 1, true, 2, true, false},
      {"Storno drops a new point", false, false, 0, 2, false, 2, false, false},
      {"a new point dragged and confirmed lies at the drop place", false, true, 0, 1, true, 1, true,
       false},
      {"Shift+click stores an existing point unchanged", true, false, kPointShift, -1, true, 0,
       false, false},
      {"drag then OK stores at the drop place", true, true, 0, 1, true, 1, true, false},
      {"drag then Storno restores the old place", true, true, 0, 2, true, 0, false, false},
      {"Zrušit bod deletes the point", true, false, 0, 3, false, 0, false, true},
      {"Shift+drop stores without the dialog", true, true, kPointShift, -1, true, 1, true, false},
  };
  for (const PointEditorCase& c : cases) {
    SCOPED_TRACE(c.name);
    layer->FreeAll();
    const std::string uuid = "{" + c.name + "}";
    TGeometryElement* fixture = addPoint(100, 100, uuid);
    TElementRef<TElement> fixtureRef(fixture);
    const TDoubleCoord old = where(fixture);
    const TDoubleCoord drop = model(200, 150);
    const TDoubleCoord clicked = model(300, 60);
    activate();
    ui.ModalShows = 0;
    ui.ModalAnswers.clear();
    spy->Seen.clear();
    if (c.answer >= 0) ui.ModalAnswers.push_back(c.answer);
    const int32_t x = c.onExisting ? 101 : 300, y = c.onExisting ? 100 : 60;
    if (c.drag) {
      post(tm_MouseMove, mbLeft, 0, x, y);
      drag({{x, y}, {150, 120}, {200, 150}}, c.shift);
    } else {
      click(x, y, mbLeft, c.shift);
    }
    EXPECT_EQ(ui.ModalShows, c.answer >= 0 ? 1 : 0);
    if (c.answer >= 0) {
      EXPECT_EQ(dialog->GetCaption(), c.onExisting ? "Starý" : "Nový");
    }
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_EQ(editor->GetPoint(), nullptr);
    // The window is asked to draw a stored point (34), and only then.
    EXPECT_EQ(std::count(spy->Seen.begin(), spy->Seen.end(), tm_Review), c.kept ? 1 : 0);
    TElement* point = c.onExisting ? fixtureRef.Get() : nullptr;
    if (!c.onExisting) {
      std::vector<TElement*> added = newPoints({fixture});
      ASSERT_EQ(added.size(), c.kept ? 1u : 0u);
      if (c.kept) point = added.front();
    }
    if (!c.kept) {
      EXPECT_EQ(fixtureRef.Get() != nullptr, !c.onExisting) << "a deleted point is freed";
      EXPECT_EQ(layer->Count(), c.onExisting ? 0 : 1);
      EXPECT_EQ(layer->FindDeletedUUID(uuid) != nullptr, c.tombstone);
      continue;
    }
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(stored(point));
    const TDoubleCoord expected = c.at == 0 ? old : c.at == 1 ? drop : clicked;
    EXPECT_DOUBLE_EQ(where(point).X, expected.X);
    EXPECT_DOUBLE_EQ(where(point).Y, expected.Y);
    auto* feature = As<TGeometryElement>(point);
    EXPECT_EQ(feature->GetTimeStamp() != 0, c.stamped);
    EXPECT_EQ(feature->GetUID(), c.stamped ? "TESTER" : "");
    EXPECT_FALSE(feature->GetUUID().empty());
    EXPECT_EQ(layer->FindDeletedUUID(uuid), nullptr);
    if (c.onExisting) {
      EXPECT_EQ(feature->GetUUID(), uuid);
    }
    // Every stored point has the dialog's kind, symbol, colour and value.
    EXPECT_EQ(point->ClassName(), "TDiredPointElement");
    EXPECT_EQ(point->GetPropertyLongIntByName("Druh"), 7);
    EXPECT_EQ(point->GetPropertyLongIntByName("Znacka"), 0);
    EXPECT_EQ(point->GetPropertyLongIntByName("Barva"), 12);
    EXPECT_EQ(point->GetPropertyLongIntByName("Presnost"), 1);
  }
}

TEST_F(PointEditorTest, TurningPointsTheSymbolAtTheMouse) {
  struct Turn {
    std::string name;
    int32_t dx, dy; // pixels from the point
    double angle;
  };
  const double pi = std::numbers::pi;
  for (const Turn& t : {Turn{"east", 60, 0, -pi / 2}, Turn{"north", 0, -60, 0},
                        Turn{"west", -60, 0, pi / 2}, Turn{"south", 0, 60, pi}}) {
    SCOPED_TRACE(t.name);
    layer->FreeAll();
    TGeometryElement* a = addPoint(100, 100);
    dialog->SetAllowAngleChange(true);
    activate();
    ui.ModalAnswers = {4};
    click(100, 100);
    EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
    EXPECT_EQ(editor->GetPoint(), a);
    EXPECT_LT(layer->IndexOf(a), 0);
    post(tm_MouseMove, mbLeft, 0, 100 + t.dx, 100 + t.dy);
    EXPECT_NEAR(a->GetAngle(), t.angle, 1e-12);
    // The release stores the turned point; Shift skips the dialog.
    post(tm_MouseUp, mbLeft, kPointShift, 100 + t.dx, 100 + t.dy);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_TRUE(stored(a));
    EXPECT_NEAR(a->GetAngle(), t.angle, 1e-12);
    // Only a turned point counts as changed: due north leaves the angle 0.
    EXPECT_EQ(a->GetUID(), t.angle != 0 ? "TESTER" : "");
  }
}

TEST_F(PointEditorTest, ADialogAskingForTheAngleByItsPropertyStartsTurningAtTheRelease) {
  TGeometryElement* a = addPoint(100, 100);
  dialog->SetPropertyStringByName("AngleChange", "true");
  activate();
  ui.ModalShows = 0;
  click(100, 100);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
  post(tm_MouseMove, mbLeft, 0, 100, 160);
  EXPECT_NEAR(a->GetAngle(), std::numbers::pi, 1e-12);
  ui.ModalAnswers = {1};
  post(tm_MouseUp, mbLeft, 0, 100, 160);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_TRUE(stored(a));
  EXPECT_NEAR(a->GetAngle(), std::numbers::pi, 1e-12);
}

TEST_F(PointEditorTest, AStepArrivingWhileAStepPumpsMessagesIsSkipped) {
  // Two moves posted at once: the first step pumps the second, which must do nothing, and then
  // moves or turns the point as the first move says.
  struct Nested {
    std::string name;
    bool turning;
  };
  for (const Nested& n : {Nested{"drag step", false}, Nested{"turning step", true}}) {
    SCOPED_TRACE(n.name);
    layer->FreeAll();
    TGeometryElement* a = addPoint(100, 100);
    dialog->SetAllowAngleChange(true);
    activate();
    const std::vector<TColor> before = pixels();
    if (n.turning) {
      ui.ModalAnswers = {4};
      click(100, 100);
      ASSERT_EQ(editor->GetEditorStatus(), gesSetup);
      gw->PostMouseEvent(tm_MouseMove, gw, mbLeft, 0, 160, 100, true);
      gw->PostMouseEvent(tm_MouseMove, gw, mbLeft, 0, 100, 40, true);
      runUntilIdle();
      EXPECT_NEAR(a->GetAngle(), -std::numbers::pi / 2, 1e-12);
    } else {
      post(tm_MouseMove, mbLeft, 0, 100, 100);
      post(tm_MouseDown, mbLeft, 0, 100, 100);
      post(tm_StartDrag, mbLeft, 0, 0, 0);
      EXPECT_EQ(editor->GetCursorIndex(), 3);
      gw->PostMouseEvent(tm_DragOver, gw, mbLeft, 0, 150, 120, true);
      gw->PostMouseEvent(tm_DragOver, gw, mbLeft, 0, 250, 220, true);
      gw->PostMouseEvent(tm_MouseMove, gw, mbLeft, 0, 250, 220, true);
      runUntilIdle();
      EXPECT_EQ(editor->GetCursorIndex(), 3) << "the move inside the step changed nothing";
      EXPECT_DOUBLE_EQ(where(a).X, model(150, 120).X);
      EXPECT_DOUBLE_EQ(where(a).Y, model(150, 120).Y);
    }
    EXPECT_FALSE(editor->GetIsDraged());
    // The feedback shows the held point; drawn again, it is gone.
    EXPECT_NE(pixels(), before);
    editor->XORDraw();
    std::vector<TColor> erased = pixels();
    editor->XORDraw();
    EXPECT_NE(pixels(), erased);
    editor->XORDraw();
    EXPECT_EQ(pixels(), erased);
    editor->XORDraw();
    // Let go with Storno: the point is back where it was.
    ui.ModalAnswers = {2};
    if (n.turning)
      post(tm_MouseUp, mbLeft, 0, 100, 40);
    else
      post(tm_DragDrop, mbLeft, 0, 150, 120);
    EXPECT_TRUE(stored(a));
    EXPECT_DOUBLE_EQ(where(a).X, model(100, 100).X);
    EXPECT_EQ(a->GetAngle(), 0);
  }
}

TEST_F(PointEditorTest, TheFeedbackIsTheRenderersSymbolInNotXorMode) {
  addPoint(100, 100);
  activate();
  const std::vector<TColor> blank = pixels();
  post(tm_MouseMove, mbLeft, 0, 300, 60);
  post(tm_MouseDown, mbLeft, 0, 300, 60);
  ASSERT_NE(editor->GetPoint(), nullptr);
  // The renderer draws the point's cross: the pixels on its arms change; where the arms cross
  // the second stroke of NOT-XOR takes the first away.
  const std::vector<TColor> shown = pixels();
  TBitmap* bitmap = As<TBitmapDevice>(gw->GetDevice())->GetBitmap();
  EXPECT_NE(bitmap->Pixel(304, 60), blank[60 * 400 + 304]);
  EXPECT_NE(bitmap->Pixel(300, 57), blank[57 * 400 + 300]);
  EXPECT_EQ(bitmap->Pixel(300, 60), blank[60 * 400 + 300]);
  EXPECT_EQ(bitmap->Pixel(310, 70), blank[70 * 400 + 310]);
  editor->XORDraw();
  EXPECT_EQ(pixels(), blank) << "drawn twice the feedback is gone";
  editor->XORDraw();
  EXPECT_EQ(pixels(), shown);
  // A resize draws the feedback again, which erases it here.
  TNelpaMessage::CreateAll(tm_Resize, gw, editor, nullptr, false)->Send();
  EXPECT_EQ(pixels(), blank);
}

TEST_F(PointEditorTest, APointStillTurningGoesBackWhenAnotherToolIsSelected) {
  TGeometryElement* a = addPoint(100, 100);
  activate();
  ui.ModalAnswers = {4};
  click(100, 100);
  post(tm_MouseMove, mbLeft, 0, 160, 100);
  ASSERT_EQ(editor->GetEditorStatus(), gesSetup);
  ASSERT_LT(layer->IndexOf(a), 0);
  TElementRef<TElement> ref(a);
  select(editTool("PROBE"));
  ASSERT_NE(ref.Get(), nullptr);
  EXPECT_TRUE(stored(a));
  EXPECT_EQ(a->GetAngle(), 0);
  EXPECT_DOUBLE_EQ(where(a).X, model(100, 100).X);
  EXPECT_EQ(editor->GetPoint(), nullptr);
  // Selected again, the editor picks it as before.
  activate();
  ui.ModalAnswers = {1};
  click(100, 100);
  EXPECT_EQ(ui.ModalShows, 2);
  EXPECT_TRUE(stored(a));
}

TEST_F(PointEditorTest, RightClickShowsTheDialogAndNewPointsTakeItsValue) {
  TGeometryElement* a = addPoint(100, 100);
  activate();
  ui.OnShowModal = [this](TGuiForm*) { dialog->GetForm()->ed_Value()->SetValue(3); };
  ui.ModalAnswers = {1};
  ui.ModalShows = 0;
  click(100, 100, mbRight);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(dialog->GetCaption(), "Vlastnost bodu");
  EXPECT_EQ(dialog->GetValue_(), 3);
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  EXPECT_TRUE(stored(a));
  EXPECT_EQ(a->GetPropertyLongIntByName("Presnost"), 1);
  EXPECT_EQ(layer->Count(), 1);
  // A new point, stored without asking, takes value 3; the colour list has no entry 3.
  ui.OnShowModal = nullptr;
  click(300, 60, mbLeft, kPointShift);
  std::vector<TElement*> added = newPoints({a});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.front()->GetPropertyLongIntByName("Presnost"), 3);
  EXPECT_EQ(added.front()->GetPropertyLongIntByName("Barva"), 0);
}

TEST_F(PointEditorTest, AFeatureLeftInTheDialogsOutputIsNeitherFreedNorTakenAsNew) {
  // Without an element class the dialog makes no feature, and its Output still names a stored
  // point from an earlier run.
  TGeometryElement* a = addPoint(100, 100);
  TElementRef<TElement> ref(a);
  dialog->SetElementClassName("");
  activate();
  dialog->SetOutput(a);
  ui.ModalAnswers = {1};
  click(300, 60, mbRight);
  ASSERT_NE(ref.Get(), nullptr);
  EXPECT_TRUE(stored(a));
  dialog->SetOutput(a);
  ui.ModalAnswers = {1};
  click(300, 60);
  EXPECT_EQ(layer->Count(), 1);
  EXPECT_TRUE(stored(a));
  EXPECT_DOUBLE_EQ(where(a).X, model(100, 100).X);
}

TEST_F(PointEditorTest, WithoutADialogNoPointIsMadeAndPointsMoveWithoutQuestions) {
  TGeometryElement* a = addPoint(100, 100);
  editor->SetDialog(nullptr);
  activate();
  click(300, 60);
  EXPECT_EQ(layer->Count(), 1);
  post(tm_MouseMove, mbLeft, 0, 100, 100);
  drag({{100, 100}, {200, 150}});
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_TRUE(stored(a));
  EXPECT_DOUBLE_EQ(where(a).X, model(200, 150).X);
}

TEST_F(PointEditorTest, WithoutALayerTheEditorStaysUnprepared) {
  editor->SetLevelName("ObjectModel.NOSUCH");
  activate();
  EXPECT_EQ(editor->GetLevelQT(), nullptr);
  EXPECT_EQ(editor->GetEditorStatus(), gesPrepare);
  click(300, 60);
  EXPECT_EQ(layer->Count(), 0);
  // Unprepared for want of a layer, not busy preparing: the window may
  // switch to another tool.
  select(editTool("PROBE"));
  EXPECT_EQ(gw->GetActiveTool(), editTool("PROBE"));
}

} // namespace
} // namespace kuv::test
