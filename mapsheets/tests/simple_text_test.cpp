// The simple text editor in the map window, driven through its input messages with its dialog
// answered: new texts, turning, dragging, the keys held at release, copies, deletion in a further
// project, the code-page round trip, a missing layer or font and a text freed meanwhile.
#include "mapsheets/annotations/simple_text.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/node_editor.h"
#include "editing/tests/editor_harness.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "mapsheets/tests/letter_font.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/process_switches.h"
#include "shell/project_records.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace kuv::test {
namespace {

// Drives the text editor as a user would: mouse messages go to the map window, the modal dialog is
// answered from a prepared list, and the outcome is read from the layers, the editor's search
// tree, the picture and the protocol. The answers stand for buttons: 1 stores, 2 cancels, 5 copies
// and 6 deletes. Moving over a text makes it the editor's current one, and a press and release
// then act on it. The settings have to be in place before the editor is selected. The constant is
// the Shift bit of the key state sent with a mouse message.
constexpr uint32_t kShiftKey = 1u << ssShift;

// Keeps one text in the model's own layer and one in the layer of a further project, both layers
// named TXT, so that a test can tell which of them a change reaches. The members are plain
// pointers into the model tree; a text that a test deletes must not be used afterwards.
class SimpleTextTest : public EditorHarness {
protected:
  // The second tool is there to be switched to, so that the editor can be left and entered again.
  std::vector<THarnessTool> groupTools() override {
    return {{"TEXTS", "TSimpleTextEditor", "Texty", ""}, {"PROBE", "TProbeTool", "Sonda", ""}};
  }
  void SetUp() override {
    RegisterAllClasses();
    EditorHarness::SetUp();
    // The style file describes one kind of text, code 5, with height 10 and width 1. textAt gives
    // its texts the same numbers.
    root = UseLetterFontRoot(
        "simple_text",
        "[STYL]\r\nNAZEV=Popis\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n");
    TEntity* model = World()->GetObjectModel();
    layer = new TTextCollection;
    layer->SetName("TXT");
    model->AddElement(layer);
    // A further project with a text layer of the same name.
    projects = new TOwnerEntity;
    projects->SetName("Projekty");
    model->AddElement(projects);
    project = new TOwnerEntity;
    project->SetName("P2");
    projects->AddElement(project);
    auxLayer = new TTextCollection;
    auxLayer->SetName("TXT");
    project->AddElement(auxLayer);
    T1 = textAt(layer, "AB", 100, 100);
    T2 = textAt(auxLayer, "CD", 300, 100);
    editor = As<TSimpleTextEditor>(editTool("TEXTS"));
    ASSERT_NE(editor, nullptr);
    dialog = new TSimpleTextDialog;
    dialog->SetName("TextDialog");
    editor->SetDialog(dialog);
    // The layer is named by a dotted path from the object model. For further projects the path
    // leads to their common owner, and the layer's name is then looked up inside a project.
    editor->SetLevelName("ObjectModel.TXT");
    editor->FAuxProjectsName = "ObjectModel.Projekty";
    editor->FAuxLevelName = "TXT";
    editor->FPixelTolerance = 2;
    formActive = true;
    // The hook runs when the files, the layers and the settings exist but the editor has not been
    // selected yet, so a subclass can still change what the editor finds on activation.
    beforeActivation();
    // Going through the other tool makes the second select a real change of tool, which activates
    // the editor with the settings above.
    select(editTool("PROBE"));
    select(editor);
  }
  virtual void beforeActivation() {}
  void TearDown() override {
    SetSymbolsFolder("");
    SetRootFolder("");
    EditorHarness::TearDown();
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TDoubleCoord model(int32_t x, int32_t y) {
    return gw->GetDevice()->GetProjection()->GetModelPoint(x, y);
  }
  // A text of kind 5 starting at the pixel, 10 m high.
  TDiredTextElement* textAt(TEntity* into, const std::string& text, int32_t x, int32_t y) {
    const TDoubleCoord at = model(x, y);
    auto* geometry = new TTextElement;
    geometry->SetText(text);
    auto* t = new TDiredTextElement;
    t->SetGeometry(geometry);
    t->FDruh = 5;
    t->FCodePage = TCodePage::cpLatin2;
    t->FHeight = 10;
    t->FWidthCoef = 1;
    t->FTextMode = 1;
    t->FTextAtrib = T30;
    t->SetStartPoint(new T2DCoordinate(at.X, at.Y));
    // The rectangle is set by hand, 20 wide and 10 high from the start point, so inside() has a
    // centre to aim at without the text having been drawn.
    geometry->SetByDoubleRect({at.X, at.Y, at.X + 20, at.Y + 10});
    geometry->SetAbsRef(at.X, at.Y);
    // The text goes in with its rectangle complete, because this call also brings the layer's
    // rectangle up to date.
    As<TRectEntity>(into)->AddAndUpdateRect(t);
    return t;
  }
  // A pixel inside the text.
  std::pair<int32_t, int32_t> inside(TDiredTextElement* t) {
    const TPageProjection* p = gw->GetDevice()->GetProjection();
    return {p->GetPageX(t->GetCenterX()), p->GetPageY(t->GetCenterY())};
  }
  bool stored(TElement* text, TEntity* in) {
    // Both places are checked, since an edit could put a text back into its layer and miss the
    // tree, or the other way round.
    return in->IndexOf(text) >= 0 && TreeHoldsElement(text, editor->GetLevelQT());
  }
  TBitmap* picture() { return As<TBitmapDevice>(gw->GetDevice())->GetBitmap(); }
  // The pixels of the map window of that colour.
  int pixelsOf(TColor colour) {
    TBitmap* b = picture();
    int n = 0;
    // Colours are compared exactly, so a pixel of a slightly different shade is not counted.
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) n += b->Pixel(x, y) == colour;
    return n;
  }

  std::string root;
  TTextCollection* layer = nullptr;
  TTextCollection* auxLayer = nullptr;
  TOwnerEntity* projects = nullptr;
  TOwnerEntity* project = nullptr;
  TDiredTextElement* T1 = nullptr;
  TDiredTextElement* T2 = nullptr;
  TSimpleTextEditor* editor = nullptr;
  TSimpleTextDialog* dialog = nullptr;
};

TEST_F(SimpleTextTest, AClickOnEmptyMapMakesANewTextThroughTheDialog) {
  ASSERT_NE(editor->GetLevelQT(), nullptr);
  std::string shown;
  // Starts as true so that the check below fails if the dialog is not shown at all.
  bool offersMore = true;
  // Runs while the dialog is open: what the editor filled in is noted first and then overwritten,
  // as a user's typing would do.
  ui.OnShowModal = [&](TGuiForm*) {
    shown = dialog->GetText();
    TSimpleTextDialog_Form* form = dialog->GetForm();
    offersMore = form->b_Anchor()->GetEnabled() || form->b_Copy()->GetEnabled() ||
                 form->b_Remove()->GetEnabled();
    dialog->SetText("XY");
    dialog->SetStyl(5);
  };
  ui.ModalShows = 0;
  ui.ModalAnswers = {1};
  click(200, 250);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(shown, "Nový text");
  EXPECT_FALSE(offersMore) << "a new text is only stored or cancelled";
  auto* made = As<TDiredTextElement>(editor->GetText());
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, T1);
  EXPECT_TRUE(stored(made, layer));
  EXPECT_EQ(made->GetText(), "XY");
  EXPECT_EQ(made->FDruh, 5);
  EXPECT_DOUBLE_EQ(made->FDirection, 0);
  // The text starts at the clicked pixel turned into model coordinates, without snapping or
  // offset.
  EXPECT_NEAR(made->GetStartPoint()->GetX(), model(200, 250).X, 1e-9);
  EXPECT_NEAR(made->GetStartPoint()->GetY(), model(200, 250).Y, 1e-9);
  EXPECT_DOUBLE_EQ(made->FHeight, 10) << "the style of the kind";
}

TEST_F(SimpleTextTest, ShiftClickTurnsTheTextUntilTheNextRelease) {
  const auto [x, y] = inside(T1);
  ui.ModalShows = 0;
  click(x, y); // a left click on a text opens no dialog
  EXPECT_EQ(ui.ModalShows, 0);
  // The release belonging to this click does not end the turning; the status stays at gesSetup
  // until a further release.
  click(x, y, mbLeft, kShiftKey);
  EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
  const TDoubleCoord start{T1->GetStartPoint()->GetX(), T1->GetStartPoint()->GetY()};
  const TPageProjection* p = gw->GetDevice()->GetProjection();
  // The pointer is placed relative to the start point, from which the angle is measured: T1 starts
  // at pixel (100, 100), so the move goes to (100, 50). Page Y grows downwards, so that is
  // straight up in the model, and the expected angle is acos(0), a quarter turn of about 1.5708.
  const int32_t sx = p->GetPageX(start.X), sy = p->GetPageY(start.Y);
  post(tm_MouseMove, mbLeft, 0, sx, sy - 50); // straight up
  EXPECT_NEAR(T1->FDirection, std::acos(0.0), 1e-9);
  post(tm_MouseUp, mbLeft, 0, sx, sy - 50);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  EXPECT_TRUE(stored(T1, layer));
  EXPECT_NEAR(T1->FDirection, std::acos(0.0), 1e-9);
}

TEST_F(SimpleTextTest, CopyCancelAndDeleteInAFurtherProject) {
  auto [x, y] = inside(T1);
  ui.ModalAnswers = {2};
  const double before = T1->GetStartPoint()->GetX();
  click(x, y, mbRight);
  EXPECT_EQ(T1->GetStartPoint()->GetX(), before) << "cancelling changes nothing";
  EXPECT_TRUE(stored(T1, layer));

  ui.ModalAnswers = {5};
  click(x, y, mbRight);
  auto* copy = As<TDiredTextElement>(editor->GetText());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, T1);
  EXPECT_TRUE(stored(copy, layer));
  // The copy is shifted by 10 model units in X and in Y, start point and rectangle alike, and the
  // editor goes on with the copy as its current text.
  EXPECT_NEAR(copy->GetStartPoint()->GetX(), T1->GetStartPoint()->GetX() + 10, 1e-9);
  EXPECT_NEAR(copy->GetStartPoint()->GetY(), T1->GetStartPoint()->GetY() + 10, 1e-9);
  EXPECT_NEAR(copy->GetGeometry()->GetMinX(), T1->GetGeometry()->GetMinX() + 10, 1e-9);
  EXPECT_EQ(copy->GetText(), "AB");

  TEntity* level = nullptr;
  TEntity* owner = nullptr;
  // Both results come back through the reference arguments. The lookup of T1 further down starts
  // with owner still set to the project, so the null found there shows that the method resets it.
  editor->FindLevel_ProjectEntity(T2, level, owner);
  EXPECT_EQ(level, auxLayer);
  EXPECT_EQ(owner, project) << "the project the change is reported with";
  editor->FindLevel_ProjectEntity(T1, level, owner);
  EXPECT_EQ(level, layer);
  EXPECT_EQ(owner, nullptr);
  // The further project's record learns of the change (message 29 with the project).
  auto* record = new TNELPALHCProject;
  project->AddElement(record);
  ASSERT_FALSE(record->GetModified());
  // The deletion frees T2, so its end is watched through a reference that clears itself; T2 must
  // not be read after the click.
  TElementRef<TElement> second(T2);
  std::tie(x, y) = inside(T2);
  ui.ModalAnswers = {6};
  click(x, y, mbRight);
  EXPECT_TRUE(record->GetModified());
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(auxLayer->Count(), 0);
  EXPECT_EQ(editor->GetText(), nullptr);
}

TEST_F(SimpleTextTest, Latin2TextsAreShownAndStoredThroughTheConverters) {
  // "č" is byte 0x9F of CP852, kept as the Windows-1250 character of that byte, "ź".
  T1->SetText("\xC5\xBA");
  const auto [x, y] = inside(T1);
  std::string shown;
  // One pass covers both directions. For showing, ź becomes byte 0x9F in Windows-1250, which read
  // as CP852 is č. For storing, čá becomes the bytes 0x9F 0xA0 in CP852, kept as ź and a no-break
  // space. The code page cpLatin2 set by textAt asks for this conversion.
  ui.OnShowModal = [&](TGuiForm*) {
    shown = dialog->GetText();
    dialog->SetText("\xC4\x8D\xC3\xA1"); // "čá"
  };
  ui.ModalAnswers = {1};
  click(x, y, mbRight);
  EXPECT_EQ(shown, "\xC4\x8D");
  // "á" is byte 0xA0 of CP852: the no-break space of Windows-1250.
  EXPECT_EQ(T1->GetText(), "\xC5\xBA\xC2\xA0");
  EXPECT_TRUE(stored(T1, layer));
}

TEST_F(SimpleTextTest, WithoutALayerNothingIsStoredAndTheUserIsToldOnce) {
  // A new name alone is not enough: leaving the editor and selecting it again makes it look for
  // the layer anew.
  editor->SetLevelName("ObjectModel.NONE");
  select(editTool("PROBE"));
  select(editor);
  ui.OnShowModal = [&](TGuiForm*) { dialog->SetText("XY"); };
  for (int i = 0; i < 2; ++i) {
    // Both rounds answer with store, so the missing layer, and not a cancelled dialog, is the
    // reason that no text results.
    ui.ModalAnswers = {1};
    click(200, 250);
    EXPECT_EQ(editor->GetText(), nullptr);
  }
  const std::vector<std::string> lines = protocol();
  // Counted over the whole protocol and after both clicks, so a message repeated at the second
  // click would make it two.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("nenalezena") != l.npos; }),
            1);
  EXPECT_EQ(layer->Count(), 1);
}

TEST_F(SimpleTextTest, ATextFreedMeanwhileDropsOutOfTheEditing) {
  const auto [x, y] = inside(T1);
  // Hovering is enough to make the text the current one; no button has to be pressed.
  post(tm_MouseMove, mbLeft, 0, x, y);
  ASSERT_EQ(editor->GetText(), T1);
  // The text is deleted without telling the editor. Its reference has to clear by itself, or the
  // press below would work on freed memory.
  delete T1;
  EXPECT_EQ(editor->GetText(), nullptr);
  // The place is now empty map, where a click can open the dialog for a new text; 2 would cancel
  // it.
  ui.ModalAnswers = {2};
  post(tm_MouseDown, mbLeft, kShiftKey, x, y);
  post(tm_MouseUp, mbLeft, kShiftKey, x, y);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
}

TEST_F(SimpleTextTest, DraggingATextMovesItAndReportsTheChange) {
  // The text of the further project, whose record learns of the change.
  auto* record = new TNELPALHCProject;
  project->AddElement(record);
  const auto [x, y] = inside(T2);
  post(tm_MouseMove, mbLeft, 0, x, y);
  ASSERT_EQ(editor->GetText(), T2);
  const double startX = T2->GetStartPoint()->GetX(), startY = T2->GetStartPoint()->GetY();
  // Derived from pixels through the projection, so the expected shift holds at whatever scale the
  // window has.
  const double step = model(x + 30, y).X - model(x, y).X;
  // Cleared after the hover, so that the count below covers the drag alone.
  spy->Seen.clear();
  // The pointer goes to 10 and then to 30 pixels from the press. The text ends 30 pixels on, not
  // 40, as the offsets are not added up, and the review message goes out once for the whole drag.
  drag({{x, y}, {x + 10, y}, {x + 30, y}});
  EXPECT_NEAR(T2->GetStartPoint()->GetX(), startX + step, 1e-9);
  EXPECT_NEAR(T2->GetStartPoint()->GetY(), startY, 1e-9);
  EXPECT_NEAR(T2->GetGeometry()->GetAbsRefX(), startX + step, 1e-9);
  EXPECT_TRUE(stored(T2, auxLayer)) << "stored again in its layer and the tree";
  EXPECT_TRUE(record->GetModified()) << "message 29 with the further project";
  EXPECT_EQ(std::count(spy->Seen.begin(), spy->Seen.end(), tm_ReviewByElement), 1);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
}

TEST_F(SimpleTextTest, ModifierKeysAtReleaseDecideTheFinalRedraw) {
  struct Case {
    const char* what;
    uint32_t shift;
    bool black;
  };
  const Case cases[] = {
      {"no key: drawn in black", 0, true},
      {"Ctrl: no redraw", 1u << ssCtrl, false},
      {"Alt: no redraw", 1u << ssAlt, false},
  };
  const auto [x, y] = inside(T1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    post(tm_MouseMove, mbLeft, 0, x, y);
    ASSERT_EQ(editor->GetText(), T1);
    // XOR feedback takes its colour from the ground below it; on white it shows as 0x6F6F6F, the
    // value counted after the press. Clearing at this point also removes the black text left by
    // the case before.
    picture()->Clear(clWhite);
    post(tm_MouseDown, mbLeft, c.shift, x, y);
    EXPECT_EQ(pixelsOf(clBlack), 0) << "pressed: the XOR feedback only";
    EXPECT_GT(pixelsOf(0x6F6F6F), 0);
    post(tm_MouseUp, mbLeft, c.shift, x, y);
    EXPECT_EQ(pixelsOf(clBlack) > 0, c.black);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  }
}

// Takes the font files away before the editor is first selected. The names are appended to root
// directly, so root has to end in a separator; remove() does not throw for a file that is not
// there, so a wrong path would go unnoticed here.
class SimpleTextWithoutFontTest : public SimpleTextTest {
protected:
  void beforeActivation() override {
    for (const char* name : {"Simp.LVF", "Simp.KVF", "Simp.CHR"})
      std::filesystem::remove(root + name);
  }
};

TEST_F(SimpleTextWithoutFontTest, EachDrawingTellsOfTheFontError) {
  // The protocol already holds the lines of SetUp; they are cut off below so that the count covers
  // this test alone.
  const size_t before = protocol().size();
  editor->SetInput(T1);
  picture()->Clear(clWhite);
  const auto [x, y] = inside(T1);
  post(tm_MouseDown, mbLeft, 0, x, y); // the XOR feedback
  post(tm_MouseUp, mbLeft, 0, x, y);   // the text in black
  std::vector<std::string> lines = protocol();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
  // One message comes from the feedback at the press and one from the final drawing at the
  // release. A font error is reported per drawing, unlike a missing layer, which is reported once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Annotation Text interpret - FontError !"), 2);
  EXPECT_EQ(pixelsOf(clWhite), picture()->Width() * picture()->Height()) << "nothing drawn";
}

TEST_F(SimpleTextTest, DialogStyles) {
  // Gives null when no font element is found, so that the ASSERT stops the test before the styles
  // are used.
  TTextStyles* styles =
      As<TBGIFont>(editor->FindElementClass(&TBGIFont::StaticClass()))
          ? As<TBGIFont>(editor->FindElementClass(&TBGIFont::StaticClass()))->GetTextStyles()
          : nullptr;
  ASSERT_NE(styles, nullptr);
  TSimpleTextDialog fresh;
  TGuiItemComboBox* combo = fresh.GetForm()->ed_Styl();
  fresh.SetStyl(5); // before the list: selected once it arrives
  fresh.SetStyly(styles);
  EXPECT_EQ(combo->GetItemIndex(), 0);
  // An entry consists of the code, a blank and the name, here those of the style file written in
  // SetUp.
  EXPECT_EQ(combo->ItemText(0), "5 Popis");
  fresh.SetStyl(77); // no style of that code: the number is shown, the code kept
  EXPECT_EQ(combo->GetText(), "77");
  EXPECT_EQ(fresh.GetStyl(), 77);
  combo->ChooseItem(0);
  EXPECT_EQ(fresh.GetStyl(), 5) << "choosing an entry takes its code";
  TSimpleTextDialog none;
  none.SetStyly(styles);
  EXPECT_EQ(none.GetForm()->ed_Styl()->GetItemIndex(), -1) << "Styl 0 selects nothing";
  EXPECT_FALSE(none.GetForm()->b_JoinNext()->GetEnabled());
}

} // namespace
} // namespace kuv::test
