// The label editor in the map window, driven through its input messages with the label dialog
// answered: dragging masters and linked labels, leader handles, modifier keys, turning, joining,
// copying and deleting.
#include "mapsheets/annotations/annotation_editor.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/node_editor.h"
#include "editing/tests/editor_harness.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/annotation_dialog.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/tests/letter_font.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/process_switches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kuv::test {
namespace {

// Drives the label editor with mouse messages on a small scene: label A1 anchored on the first
// part of feature F1, with L1 linked to it. The modal dialog is answered from ui.ModalAnswers,
// which a test fills before the right click that opens it; the number chosen selects the command.
// Results are read from the labels themselves and from the editor's status: gesSelect at rest,
// gesSetup while leader handles show, gesEdit while turning and gesAdd while an anchor is being
// picked. Positions are given in window pixels and converted through the window's projection.
constexpr uint32_t kShift = 1u << ssShift, kAlt = 1u << ssAlt, kCtrl = 1u << ssCtrl;

class AnnotationEditorTest : public EditorHarness {
protected:
  // PROBE gives the tests another tool to switch to, so that selecting the editor afterwards is a
  // real change of tool.
  std::vector<THarnessTool> groupTools() override {
    return {{"LABELS", "TGeometryTextAnnotationEditor", "Popisy", ""},
            {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    // groupTools names its tools by class, so the classes are registered before the harness sets
    // itself up.
    RegisterAllClasses();
    EditorHarness::SetUp();
    // Two kinds, 5 and 6, are needed because Alt swaps a label between the editor's styles and
    // alternative styles.
    root = UseLetterFontRoot(
        "annotation_editor",
        "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n"
        "[STYL]\r\nNAZEV=B\r\nDRUH=6\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n");
    TEntity* model = World()->GetObjectModel();
    features = new TGeometryElementCollection;
    features->SetName("ARE");
    model->AddElement(features);
    layer = new TGeometryAnnotationCollection;
    layer->SetName("ANO");
    layer->SetElementClassName("TGeometryElement");
    // The text comes from Name ("AB") and the alternative text from UID ("XY"), so a test can tell
    // which one is in use.
    layer->FPropertyName = "Name";
    layer->FAltPropertyName = "UID";
    layer->FStyle = 5;
    model->AddElement(layer);
    // F1: a two-part feature, its first part the lower left of the window.
    F1 = new TGeometryElement;
    F1->SetName("AB");
    F1->SetUID("XY");
    auto* multi = new TMultiAreaElement;
    multi->AddElement(areaOfPixels(20, 150, 150, 280));
    multi->AddElement(areaOfPixels(250, 150, 380, 280));
    multi->ResetAndUpdate();
    F1->SetGeometry(multi);
    features->AddElement(F1);
    // A1 above its first part, with a leader; L1 its linked label to the left.
    A1 = labelOfPixels(200, 40, 240, 60);
    // The anchor is the feature's own part, not a copy, so later checks can look for that same
    // object with IndexOf.
    A1->AddElement(part(0));
    L1 = labelOfPixels(120, 40, 160, 60);
    L1->AddElement(part(1)); // not the master's anchor: neither is a copy of the other
    L1->FNoFous = true;
    A1->AddElement(L1);
    // Builds A1's leader, because the label lies outside its part. It needs the anchor and the
    // rectangle set before, and it puts the leader at index 0, where the tests fetch it.
    CheckFousy(A1);
    editor = As<TGeometryTextAnnotationEditor>(editTool("LABELS"));
    ASSERT_NE(editor, nullptr);
    dialog = new TTextAnnotationDialog;
    dialog->SetName("AnnotationDialog");
    editor->SetDialog(dialog);
    editor->SetLevelName("ObjectModel.ANO");
    editor->FPixelTolerance = 2;
    editor->SetStyles("5");
    editor->SetAltStyles("6");
    formActive = true;
    // The level and styles are set by now; leaving the editor and selecting it again starts it
    // with them.
    select(editTool("PROBE"));
    select(editor);
  }
  void TearDown() override {
    // The folders are reset before the directory they point to is removed. The error_code form
    // keeps a failed removal from throwing out of TearDown.
    SetSymbolsFolder("");
    SetRootFolder("");
    EditorHarness::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TDoubleCoord model(int32_t x, int32_t y) {
    return gw->GetDevice()->GetProjection()->GetModelPoint(x, y);
  }
  // Pixel rows grow downwards and model Y upwards, so x0 is paired with y1 to get the lower left
  // corner. The label point is the middle: pixels 20..150 by 150..280 give (85, 215), where A1's
  // leader starts.
  TAreaElement* areaOfPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const TDoubleCoord a = model(x0, y1), b = model(x1, y0);
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{a.X, a.Y}, {a.X, b.Y}, {b.X, b.Y}, {b.X, a.Y}}) area->AddXY(x, y);
    area->RecalculateRect();
    area->SetAbsRef((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    return area;
  }
  // Puts the new label into the layer and makes its lower left corner the reference point of the
  // text.
  TGeometryTextAnnotation* labelOfPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const TDoubleCoord a = model(x0, y1), b = model(x1, y0);
    auto* A = new TGeometryTextAnnotation;
    A->FVisible = true;
    layer->AddElement(A);
    A->SetByDoubleRect({a.X, a.Y, b.X, b.Y});
    A->SetAbsRef(a.X, a.Y);
    return A;
  }
  TGeometry* part(int i) { return As<TGeometry>(F1->GetGeometry()->At(i)); }
  static int leaders(TEntity* A) {
    int n = 0;
    for (int i = 0; i < A->Count(); ++i) n += As<TAnnotationAbscissa>(A->At(i)) != nullptr;
    return n;
  }
  // Linked labels count too: L1 is a child of A1 but also stays in the layer's list, so the
  // untouched scene gives 2.
  int labels() {
    int n = 0;
    for (int i = 0; i < layer->Count(); ++i)
      n += As<TGeometryTextAnnotation>(layer->At(i)) != nullptr;
    return n;
  }

  std::string root;
  TGeometryElementCollection* features = nullptr;
  TGeometryAnnotationCollection* layer = nullptr;
  TGeometryElement* F1 = nullptr;
  // Plain pointers into the scene: a test that deletes a label must not use its pointer
  // afterwards.
  TGeometryTextAnnotation* A1 = nullptr;
  TGeometryTextAnnotation* L1 = nullptr;
  TGeometryTextAnnotationEditor* editor = nullptr;
  TTextAnnotationDialog* dialog = nullptr;
};

TEST_F(AnnotationEditorTest, DraggingAMasterMovesItsLinkedLabelDraggingALinkedLabelFreesIt) {
  ASSERT_EQ(editor->GetLevelQT() != nullptr, true);
  ASSERT_EQ(leaders(A1), 1);
  const double ax = A1->GetMinX(), lx = L1->GetMinX();
  // The model length of 20 pixels, the net travel of the drag from 220 to 240; the stop at 230
  // must not add to it.
  const double step = model(240, 60).X - model(220, 60).X;
  // Hovering alone already picks the label and the label linked to it, before a button is pressed.
  post(tm_MouseMove, mbLeft, 0, 220, 50);
  EXPECT_EQ(editor->GetLabel(), A1);
  EXPECT_EQ(editor->GetLinkGTA(), L1);
  drag({{220, 50}, {230, 50}, {240, 50}});
  EXPECT_NEAR(A1->GetMinX(), ax + step, 1e-9);
  EXPECT_NEAR(L1->GetMinX(), lx + step, 1e-9);
  EXPECT_EQ(L1->GetMaster(), A1) << "the linked label stays linked";
  EXPECT_GE(layer->IndexOf(A1), 0);

  // Over the linked label the editor picks L1 itself and not its master, so the drag that follows
  // takes L1 away alone.
  post(tm_MouseMove, mbLeft, 0, 140, 50);
  ASSERT_EQ(editor->GetLabel(), L1);
  drag({{140, 50}, {140, 70}});
  EXPECT_EQ(L1->GetMaster(), nullptr) << "a dragged linked label becomes independent";
  EXPECT_FALSE(A1->GetHasLink());
  EXPECT_GE(layer->IndexOf(L1), 0);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
}

TEST_F(AnnotationEditorTest, ShiftShowsLeaderHandlesWhichMoveOnlyInsideTheirAnchor) {
  click(220, 50, mbLeft, kShift);
  EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
  auto* leader = As<TAnnotationAbscissa>(A1->At(0));
  ASSERT_NE(leader, nullptr);
  // Copied by value, because the leader's own coordinates change during the test.
  const TDoubleCoord start{leader->FX1, leader->FY1}; // the part's centre, pixel (85, 215)
  post(tm_MouseMove, mbLeft, 0, 85, 215);
  EXPECT_EQ(editor->GetDragFous(), leader);
  EXPECT_EQ(editor->GetCursorIndex(), 2);
  drag({{85, 215}, {200, 215}}); // outside the part: the start stays
  EXPECT_DOUBLE_EQ(leader->FX1, start.X);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect) << "the drag end leaves the handles";
  // The previous drag end left the handle mode although nothing had moved, so Shift is needed
  // again before a second try.
  click(220, 50, mbLeft, kShift);
  post(tm_MouseMove, mbLeft, 0, 85, 215);
  // Pixel (60, 200) lies within the part's 20..150 by 150..280, unlike (200, 215) before. The
  // leader starts at the anchor's label point, so both have to move together.
  drag({{85, 215}, {60, 200}}); // inside: the start and the anchor's point move
  EXPECT_NEAR(leader->FX1, model(60, 200).X, 1e-9);
  EXPECT_NEAR(part(0)->GetAbsRefX(), model(60, 200).X, 1e-9);
}

// The rows build on one another: the same label is clicked five times and each row states the
// result after the rows before it. Style 0 means the layer's style, here 5, so the first Alt
// stores its partner 6; the second stores an explicit 5 and does not go back to 0.
TEST_F(AnnotationEditorTest, ModifierKeysOnRelease) {
  struct Case {
    const char* what;
    uint32_t shift;
    bool visible, altText;
    int32_t style;
  } cases[] = {
      {"Ctrl hides", kCtrl, false, false, 0},
      {"Ctrl again shows", kCtrl, true, false, 0},
      {"Ctrl+Alt takes the alternative text", kCtrl | kAlt, true, true, 0},
      {"Alt swaps the layer's style for its partner", kAlt, true, true, 6},
      {"Alt swaps it back", kAlt, true, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    click(220, 50, mbLeft, c.shift);
    EXPECT_EQ(A1->FVisible, c.visible);
    EXPECT_EQ(A1->FAltText, c.altText);
    EXPECT_EQ(A1->FStyle, c.style);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  }
  // The alternative text taken in the third row has outlasted the two style swaps.
  EXPECT_EQ(A1->GetText(), "XY");
}

TEST_F(AnnotationEditorTest, DialogCommands) {
  // The dialog of a label that is no copy offers no deletion.
  bool deletable = true;
  ui.OnShowModal = [&](TGuiForm*) { deletable = dialog->GetForm()->b_Delete()->GetEnabled(); };
  ui.ModalAnswers = {2};
  click(220, 50, mbRight);
  EXPECT_FALSE(deletable);
  EXPECT_EQ(labels(), 2);

  // "Úhel": the label turns towards the mouse; a right click restores the angle.
  ui.ModalAnswers = {9};
  click(220, 50, mbRight);
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  // The mouse is straight above the label's middle, while the text starts at its lower left
  // corner, so the direction differs from 0.
  post(tm_MouseMove, mbLeft, 0, 220, 0);
  EXPECT_NE(A1->FAngle, 0);
  click(220, 0, mbRight);
  EXPECT_EQ(A1->FAngle, 0);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);

  // "Připojit (geom)": the second part is the candidate; a right click cancels.
  ui.ModalAnswers = {4};
  click(220, 50, mbRight);
  EXPECT_EQ(editor->GetEditorStatus(), gesAdd);
  // Inside the second part, which spans 250..380 by 150..280 and is not yet an anchor of A1.
  post(tm_MouseMove, mbLeft, 0, 300, 200);
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  click(300, 200, mbRight);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_LT(A1->IndexOf(part(1)), 0) << "joining cancelled";

  // "Vytvořit kopii": the copy lies 10 and 10 further and is the edited label.
  ui.ModalAnswers = {5};
  click(220, 50, mbRight);
  ASSERT_EQ(labels(), 4) << "the label and its linked label copied";
  TGeometryTextAnnotation* copy = editor->GetLabel();
  ASSERT_NE(copy, A1);
  EXPECT_NEAR(copy->GetMinX(), A1->GetMinX() + 10, 1e-9);
  EXPECT_NEAR(copy->GetMinY(), A1->GetMinY() + 10, 1e-9);
  EXPECT_GE(copy->IndexOf(part(0)), 0);
  // The linked label is copied along and attached to the copy, not to the original master.
  ASSERT_NE(editor->GetLinkGTA(), nullptr);
  EXPECT_EQ(editor->GetLinkGTA()->GetMaster(), copy);

  // The copy may be deleted.
  TElementRef<TElement> copyRef(copy);
  ui.ModalAnswers = {7};
  deletable = false;
  post(tm_MouseMove, mbLeft, 0, 220, 50);
  // The input must be set after the mouse move, which may pick the original. The press and release
  // are posted directly so that no further move picks a label again.
  editor->SetInput(copy); // the copy lies over the original
  post(tm_MouseDown, mbRight, 0, 220, 50);
  post(tm_MouseUp, mbRight, 0, 220, 50);
  EXPECT_TRUE(deletable);
  EXPECT_EQ(copyRef.Get(), nullptr);
  EXPECT_EQ(editor->GetLabel(), nullptr);
  EXPECT_GE(layer->IndexOf(A1), 0);
}

// The order matters for Ctrl: the dialog sets the visibility to false and the key then toggles it
// to true. Keys first would give true, false, and false again from the dialog. L1 stays hidden in
// both cases, as the key's toggle does not reach it.
TEST_F(AnnotationEditorTest, DialogOkTakesTheSwitchesThenTheKeys) {
  struct Case {
    const char* what;
    uint32_t shift;
    bool visible; // after the dialog's "not visible" and the key
  };
  const Case cases[] = {
      {"no key", 0, false},
      {"Ctrl toggles the visibility the dialog set", kCtrl, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    A1->FVisible = true;
    L1->FVisible = true;
    A1->FNoFous = false;
    A1->FAngle = 0.5;
    // The previous case suppressed the leader, so it is built anew once FNoFous is cleared.
    CheckFousy(A1);
    ASSERT_EQ(leaders(A1), 1);
    std::vector<std::string> shown;
    ui.OnShowModal = [&](TGuiForm*) {
      // Reads the switches before changing them, to show that they were loaded from the label:
      // ZeroAngle is "False" because the angle is 0.5.
      for (const char* name : {"IsVisible", "Fous", "ZeroAngle"})
        shown.push_back(dialog->GetPropertyStringByName(name));
      dialog->SetPropertyStringByName("IsVisible", "False");
      dialog->SetPropertyStringByName("Fous", "False");
      dialog->SetPropertyStringByName("ZeroAngle", "True");
    };
    ui.ModalAnswers = {1};
    // Forgets earlier messages, so that the review message counted below comes from this release.
    spy->Seen.clear();
    click(220, 50, mbRight, c.shift);
    EXPECT_EQ(shown, (std::vector<std::string>{"True", "True", "False"}));
    EXPECT_EQ(A1->FVisible, c.visible);
    EXPECT_FALSE(L1->FVisible) << "the linked label takes the dialog's visibility";
    EXPECT_TRUE(A1->FNoFous);
    EXPECT_EQ(leaders(A1), 0);
    EXPECT_EQ(A1->FAngle, 0);
    EXPECT_GE(layer->IndexOf(A1), 0);
    // The label must also remain findable in the level's search tree, not just in the layer's
    // list.
    EXPECT_TRUE(TreeHoldsElement(A1, editor->GetLevelQT()));
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_GE(std::count(spy->Seen.begin(), spy->Seen.end(), tm_ReviewByElement), 1);
  }
}

// Starting the leader move from the dialog returns before the modifier keys are handled, so Ctrl
// does not hide the label.
TEST_F(AnnotationEditorTest, DialogLeaderMoveEndsTheRelease) {
  ui.ModalAnswers = {3};
  click(220, 50, mbRight, kCtrl);
  EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
  EXPECT_TRUE(A1->FVisible) << "the keys held are not read";
  // The handle of the leader start is found under the mouse.
  post(tm_MouseMove, mbLeft, 0, 85, 215);
  EXPECT_EQ(editor->GetDragFous(), As<TAnnotationAbscissa>(A1->At(0)));
}

// Unlike the leader move, a join that cannot start does not end the release: after the message the
// status is back at rest and Ctrl still takes effect.
TEST_F(AnnotationEditorTest, JoiningWithNothingToJoinSaysSo) {
  A1->AddElement(part(1)); // both parts of the feature are anchors already
  ui.ModalAnswers = {4};
  ui.Shown.clear();
  click(220, 50, mbRight, kCtrl);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Není co přidávat!!!");
  EXPECT_FALSE(A1->FVisible) << "then the keys held: Ctrl hides";
}

TEST_F(AnnotationEditorTest, ALabelFreedByAnotherToolDropsOutOfTheEditing) {
  post(tm_MouseMove, mbLeft, 0, 220, 50);
  ASSERT_EQ(editor->GetLabel(), A1);
  // L1 is detached first so that it stays a separate label when its master goes; the last check
  // looks for it in the layer.
  A1->RemoveElement(L1);
  delete A1; // as another tool frees it
  EXPECT_EQ(editor->GetLabel(), nullptr);
  // Pressed without a mouse move, so the editor has no newly picked label and must cope with
  // having none.
  post(tm_MouseDown, mbLeft, kCtrl, 220, 50);
  post(tm_MouseUp, mbLeft, kCtrl, 220, 50);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_GE(layer->IndexOf(L1), 0);
}

// Runs join, split and a refused split in a row on the same label, so each step needs the anchors
// left by the one before.
TEST_F(AnnotationEditorTest, JoiningAndSplittingAnchors) {
  // "Připojit (geom)": the other part of the feature joins the label.
  ui.ModalAnswers = {4};
  click(220, 50, mbRight);
  ASSERT_EQ(editor->GetEditorStatus(), gesAdd);
  click(300, 200);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_GE(A1->IndexOf(part(1)), 0);
  // L1 has held this part since SetUp; joining moves the anchor over instead of sharing it between
  // two labels.
  EXPECT_LT(L1->IndexOf(part(1)), 0) << "taken from the label that held it";
  EXPECT_TRUE(A1->GetMulti());
  // "Odpojit (geom)": the part clicked leaves with a copy of the label.
  ui.ModalAnswers = {6};
  click(220, 50, mbRight);
  ASSERT_EQ(editor->GetEditorStatus(), gesAdd);
  click(300, 200);
  EXPECT_LT(A1->IndexOf(part(1)), 0);
  // After the split the new label is the edited one, and its text starts at the label point of the
  // part it took.
  TGeometryTextAnnotation* split = editor->GetLabel();
  ASSERT_NE(split, A1);
  EXPECT_GE(split->IndexOf(part(1)), 0);
  EXPECT_GE(layer->IndexOf(split), 0);
  EXPECT_NEAR(split->GetAbsRefX(), part(1)->GetAbsRefX(), 1e-9);
  EXPECT_NEAR(split->GetAbsRefY(), part(1)->GetAbsRefY(), 1e-9);
  EXPECT_FALSE(A1->GetMulti());
  // A label of one anchor has nothing to split off.
  ui.ModalAnswers = {6};
  ui.Shown.clear();
  click(220, 50, mbRight);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  ASSERT_FALSE(ui.Shown.empty());
  EXPECT_EQ(ui.Shown.back().text, "Není co odpojit, zbyla jen jedna plocha!!!");
}

TEST_F(AnnotationEditorTest, LinkingToAMasterOfTheMasterLayer) {
  auto* masters = new TGeometryAnnotationCollection;
  masters->SetName("MAS");
  World()->GetObjectModel()->AddElement(masters);
  auto* M = new TGeometryTextAnnotation;
  masters->AddElement(M);
  // M shares its anchor with A1, which lets the link be made without a further click to choose the
  // master.
  M->AddElement(part(0));
  M->SetByDoubleRect({500, 500, 520, 510});
  M->SetAbsRef(500, 500);
  editor->SetLinkLevelName("ObjectModel.MAS");
  editor->FLink = true;
  // The link level is set after SetUp, so the editor is selected anew to find it.
  select(editTool("PROBE"));
  select(editor);
  ASSERT_EQ(editor->GetLinkToLevel(), masters);
  // Taken before linking, because the expected position depends on it: the text ends 2 before the
  // master's start at 500.
  const double width = A1->GetWidth();
  ui.ModalAnswers = {8};
  click(220, 50, mbRight);
  EXPECT_EQ(A1->GetMaster(), M);
  EXPECT_TRUE(A1->FNoFous);
  EXPECT_NEAR(A1->GetAbsRefX(), 500 - width - 2, 1e-9) << "LinkDistance 2 without a setup";
  EXPECT_NEAR(A1->GetAbsRefY(), 500, 1e-9);
  // Linked now: the same button unlinks.
  bool linkCaption = true;
  ui.OnShowModal = [&](TGuiForm*) {
    linkCaption = dialog->GetForm()->b_Link()->GetCaption() == "Připojit (text)";
  };
  ui.ModalAnswers = {8};
  // Linking has moved A1 next to M, away from the clicked pixel, so it is made the input directly.
  editor->SetInput(A1);
  post(tm_MouseDown, mbRight, 0, 220, 50);
  post(tm_MouseUp, mbRight, 0, 220, 50);
  EXPECT_FALSE(linkCaption);
  EXPECT_EQ(A1->GetMaster(), nullptr);
  // The part belongs to F1's geometry; M gives it up before the scene is torn down.
  M->RemoveElement(part(0));
}

TEST_F(AnnotationEditorTest, DialogSwitchesAndButtons) {
  TTextAnnotationDialog d;
  TTextAnnotationDialog_Form* form = d.GetForm();
  d.SetPropertyStringByName("NoGeometry", "True");
  d.SetPropertyStringByName("CanBeLinked", "True"); // the editor's order
  EXPECT_TRUE(form->b_Link()->GetEnabled());
  EXPECT_FALSE(form->b_Anchor()->GetEnabled());
  EXPECT_FALSE(form->b_JoinNext()->GetEnabled());
  EXPECT_TRUE(form->b_Remove()->GetEnabled()) << "splitting is not a matter of NoGeometry";
  // The argument says what the button will do next: true offers linking, false offers unlinking.
  d.SetLink(false);
  EXPECT_EQ(form->b_Link()->GetCaption(), "Odpojit (text)");
  d.SetLink(true);
  EXPECT_EQ(form->b_Link()->GetCaption(), "Připojit (text)");
  d.SetCanBeDeleted(false);
  EXPECT_FALSE(form->b_Delete()->GetEnabled());
  // The editor passes the switches as property strings, so each must read back exactly as it was
  // written.
  for (const char* name : {"IsVisible", "Fous", "ZeroAngle"}) {
    d.SetPropertyStringByName(name, "True");
    EXPECT_EQ(d.GetPropertyStringByName(name), "True") << name;
  }
  EXPECT_TRUE(GetChecked(*form->cb_Angle()));
  EXPECT_EQ(form->GetCaption(), "TextAnnotationDialog_Form");
}

// The window's picture compared with a reviewed one (KUV_UPDATE_GOLDEN=1 writes it anew: look at
// it before committing it).
void expectPicture(TGraphicForm* window, const std::string& name) {
  TBitmap* bitmap = As<TBitmapDevice>(window->GetDevice())->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  // Written on each run, whatever the outcome, so a failing picture can be opened beside the
  // reviewed one.
  const std::string made = ::testing::TempDir() + name;
  SaveBitmapAsPng(*bitmap, made);
  const std::string golden = std::string(KUV_TEST_DATA) + "/" + name;
  // The copy is made before the comparison, so an updating run compares the picture with itself.
  if (const char* update = std::getenv("KUV_UPDATE_GOLDEN"); update && *update == '1')
    std::filesystem::copy_file(made, golden, std::filesystem::copy_options::overwrite_existing);
  TPicture picture;
  picture.LoadFromFile(golden);
  TBitmap reviewed;
  reviewed.Assign(picture);
  // The loop below indexes both pictures by the size of the window's, so a different size has to
  // stop here.
  ASSERT_EQ(reviewed.Width(), bitmap->Width());
  ASSERT_EQ(reviewed.Height(), bitmap->Height());
  // Pixels must match exactly, without tolerance; counting them gives one failure message instead
  // of one per pixel.
  int differing = 0;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x)
      differing += reviewed.Pixel(x, y) != bitmap->Pixel(x, y);
  EXPECT_EQ(differing, 0) << name << " differs from the reviewed picture; see " << made;
}

// The three pictures come from one bitmap that is cleared just once, so each also contains what
// the earlier steps drew. Reordering the steps changes the reviewed pictures.
TEST_F(AnnotationEditorTest, PicturesOfTheFeedback) {
  As<TBitmapDevice>(gw->GetDevice())->GetBitmap()->Clear(clWhite);
  editor->ReDraw(clBlack); // nothing picked yet: nothing drawn
  post(tm_MouseMove, mbLeft, 0, 220, 50);
  editor->ReDraw(clBlack); // the label with its leader and its linked label
  expectPicture(gw, "annotation_label.png");
  post(tm_MouseDown, mbLeft, 0, 220, 50); // grey, then the XOR feedback
  expectPicture(gw, "annotation_feedback.png");
  post(tm_MouseUp, mbLeft, kShift, 220, 50); // the leader start gets its handle
  expectPicture(gw, "annotation_handles.png");
}

} // namespace
} // namespace kuv::test
