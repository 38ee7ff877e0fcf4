// The standard view window offscreen: the envelope and the transparency script, the viewer, keys,
// wheel, scale label and dialog, the Tools menu, pictures, resizing, and a quit or redraw asked
// while a pass draws.
#include "drawing/view_window.h"

#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/tests/drawing_test_support.h"
#include "drawing/tests/print_test_support.h"
#include "drawing/universal_interpret.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/stored_scripts.h"
#include "model/tests/tool_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_printing.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/printing.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kuv {
namespace {

// Counts what it draws and runs a hook on every element (a hostile script
// running while the pass draws).
class TCountingInterpret : public TInterpret {
  KUV_CLASS(TCountingInterpret)
public:
  // Static, because the object that draws is handed over to the script in SetUp and no test keeps
  // a pointer to it. The value outlives a test, so SetUp sets it to zero and showModel does so
  // again after its pass.
  static inline int drawn = 0;
  static inline std::function<void(TElement*)> hook;
  void Process(TElement* element) override {
    // The element is counted before the hook runs, and nothing touches it afterwards, so a hook
    // may free the element or the model it lies in.
    ++drawn;
    if (hook) hook(element);
  }
  bool QGoInside(TElement*) override { return false; }
  bool CanUniGoInside(TElement*) override { return true; }
};
KUV_IMPLEMENT_CLASS(TCountingInterpret, TInterpret, "tests") {}

// A tool that leaves every key alone and notes the drags it gets as
// "number button shift x,y active".
class TKeyNeutralTool : public TInteractiveTool {
  KUV_CLASS(TKeyNeutralTool)
public:
  // The Tools menu shows this name and SetActiveToolName finds the tool by it, whatever the case
  // of the letters.
  std::string GetName() const override { return "Neutrální"; }
  // The four drag handlers only take notes: the message and the flag stay as they came.
  void On_tm_StartDrag(TNelpaMessage*& message, bool&) override { note(message); }
  void On_tm_DragOver(TNelpaMessage*& message, bool&) override { note(message); }
  void On_tm_DragDrop(TNelpaMessage*& message, bool&) override { note(message); }
  void On_tm_DragEnd(TNelpaMessage*& message, bool&) override { note(message); }
  // One note for each drag message, in the order in which they were delivered.
  std::vector<std::string> Drags;

private:
  void note(TNelpaMessage* message) {
    // The cast is used without a test for null, so note may be called only with messages that are
    // mouse events, as the four drag messages are.
    auto* m = As<TNelpaMouseEvent>(message);
    Drags.push_back(std::to_string(m->GetMessage()) + " " +
                    std::to_string(static_cast<int>(m->GetButton())) + " " +
                    std::to_string(static_cast<uint32_t>(m->GetShift())) + " " +
                    std::to_string(m->GetX()) + "," + std::to_string(m->GetY()) + " " +
                    (m->GetActiveDevice() ? "1" : "0"));
  }
};
KUV_IMPLEMENT_CLASS(TKeyNeutralTool, TInteractiveTool, "tests") {}

// Builds a fresh window for each test: a model of three rectangles in the world's object model,
// and a window tool under the main tool whose one-pass script draws through TCountingInterpret.
// The posting helpers only queue messages, so a test calls settle before it looks at what they
// did.
class ViewWindow : public test::ToolTest {
protected:
  // The toolkit picks its platform plugin when the application starts, so the variable has to be
  // set before the first SetUp calls StartGui. The last argument overwrites a value already in the
  // environment.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

  void SetUp() override {
    ToolTest::SetUp();
    // A skip here leaves SetUp at once, with model and view still null. The test body is then not
    // run, but TearDown is.
    if (!StartGui()) GTEST_SKIP() << "a windowless toolkit application runs already";
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    RegisterElementClass(&TCountingInterpret::StaticClass());
    RegisterElementClass(&TKeyNeutralTool::StaticClass());
    // Fixes the decimal comma, so that the coordinate labels and the numbers typed into the scale
    // dialog do not depend on the machine's settings.
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    TCountingInterpret::drawn = 0;
    TCountingInterpret::hook = nullptr;
    model = new TRectEntity;
    model->SetName("model");
    world->GetObjectModel()->AddElement(model);
    for (int i = 0; i < 3; ++i) {
      auto* part = new TRectEntity;
      // The parts lie side by side: X runs 1000 to 1100, 1100 to 1200 and 1200 to 1300, Y from
      // 2000 to 2300 in all three. Together they span 1000 to 1300 by 2000 to 2300, whose centre
      // (1150, 2150) the tests expect after a fit.
      part->SetByDoubleRect({1000.0 + i * 100, 2000, 1100.0 + i * 100, 2300});
      model->AddAndUpdateRect(part);
    }
    view = new TFormToolManager;
    mainTool->AddTool(view);
    auto* script = new TInterpretScript;
    script->SetPassesCount(1);
    script->SetPass(0);
    // Given for the base class TElement, so the envelope and the rectangles all reach the counter
    // and its hook.
    script->SetNewClassAndInterpret(&TElement::StaticClass(), new TCountingInterpret);
    view->SetInterpretScript(script);
  }
  void TearDown() override {
    // Hooks capture the locals of the test body, which are gone by now. The hook is therefore
    // dropped first, before anything below could draw again.
    TCountingInterpret::hook = nullptr;
    // The interface is a member of the fixture, so the global pointer to it is withdrawn before
    // the fixture goes.
    SetUserInterface(nullptr);
    ToolTest::TearDown();
  }

  // Delivers messages until none is left (each delivery may post more).
  static void settle() {
    // The bound of 20 rounds ends the loop even if a message keeps posting itself; whatever is
    // still queued then stays undelivered.
    for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  // Shows the model and lets every message run; answers the elements one pass draws.
  int showModel() {
    view->SetInput(model);
    view->DoIt();
    settle();
    // The count is taken and then reset, so later checks in a test count from 0 and not from the
    // first drawing.
    const int pass = TCountingInterpret::drawn;
    TCountingInterpret::drawn = 0;
    return pass;
  }
  TStandardImageForm* form() const { return view->GetForm(); }
  TPageProjection* projection() const { return view->GetDevice()->GetProjection(); }
  std::string label(const std::string& name) const { return form()->Label(name)->GetCaption(); }
  // Both post helpers only put the event in the queue; it takes effect in the next settle.
  void postKey(uint16_t key) { view->PostKeyEvent(tm_Keydown, view, key, 0); }
  void postMouse(int32_t msg, TMouseButton button, int32_t x, int32_t y, uint32_t shift = 0) {
    view->PostMouseEvent(msg, view, button, shift, x, y, true);
  }
  // Whether the window tool is still a tool of the main tool.
  bool viewAlive() const {
    // The pointer is only looked up in the list here and not followed, as the tests ask this also
    // after the window has closed and view points to a freed tool.
    return !mainTool->NoTools() && mainTool->GetTools()->IndexOf(view) >= 0;
  }

  // Stands in for dialogs and message boxes: tests queue answers in ModalAnswers or PrinterAnswers
  // and read back the texts, help topics and counts of what was shown.
  THeadlessUserInterface ui;
  TRectEntity* model = nullptr;
  TFormToolManager* view = nullptr;
};

TEST_F(ViewWindow, InputMakesTheEnvelopeAndAsksForTheTransparencyScript) {
  view->SetInput(model);
  TElement* envelope = view->GetInput();
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->GetName(), "Obálka");
  EXPECT_TRUE(As<TRectEntity>(envelope));
  // The window's input is not the model itself but an entity that holds it, so further elements
  // can join the view without changing the model.
  EXPECT_GE(static_cast<TEntity*>(envelope)->IndexOf(model), 0);
  EXPECT_EQ(view->GetInterpret()->GetInput(), envelope);
  EXPECT_EQ(test::DeliveredTexts(tm_Run),
            (std::vector<std::string>{"$SCRIPT\\FormTool_CheckTransparency.pex"}));
  // The view is fitted to the model's extent.
  EXPECT_NEAR(projection()->GetCenter_X(), 1150, 1e-6);
  // Half way between 2000 and 2300, as 1150 is between 1000 and 1300.
  EXPECT_NEAR(projection()->GetCenter_Y(), 2150, 1e-6);
  EXPECT_EQ(view->GetActiveToolName(), "Prohlížeč");
  EXPECT_EQ(view->GetActiveToolClassName(), "TViewer");

  // A new input replaces the envelope; the model stays.
  view->SetInput(nullptr);
  EXPECT_EQ(view->GetInput(), nullptr);
  EXPECT_EQ(world->GetObjectModel()->IndexOf(model) >= 0, true);
}

TEST_F(ViewWindow, ZoomKeysDivideByFourWithTheViewerAndByTwoWithAKeyNeutralTool) {
  struct Case {
    bool viewer;
    uint16_t key;
    double factor;
  };
  // From scale 1000, key 116 gives 250 with the viewer and 500 with the neutral tool; key 117
  // gives 4000 and 2000. A smaller scale number means a larger picture.
  const Case cases[] = {{true, 116, 0.25}, {true, 117, 4}, {false, 116, 0.5}, {false, 117, 2}};
  showModel();
  // The viewer is there from the start; this adds the second tool, so each case can choose between
  // them by name.
  view->SetNextTool(new TKeyNeutralTool);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.viewer ? " viewer" : " neutral"));
    view->SetActiveToolName(c.viewer ? "Prohlížeč" : "Neutrální");
    settle();
    ASSERT_EQ(view->GetActiveToolClassName(), c.viewer ? "TViewer" : "TKeyNeutralTool");
    // Set anew for each case, or the factors of the earlier cases would multiply into the result.
    projection()->SetScale(1000);
    postKey(c.key);
    settle();
    EXPECT_DOUBLE_EQ(view->GetScale(), 1000 * c.factor);
  }
}

TEST_F(ViewWindow, WheelKeepsTheModelPointUnderTheMouse) {
  struct Case {
    int32_t msg;
    double factor;
  };
  showModel();
  const int32_t x = 40, y = 30;
  // The steps build on each other and do not cancel out: a scale of 1000 becomes 750 and then
  // 1125. That is why the starting scale and point are read inside the loop.
  for (const Case& c : {Case{tm_MouseWheelUp, 0.75}, Case{tm_MouseWheelDown, 1.5}}) {
    SCOPED_TRACE(c.msg);
    const double scale = view->GetScale();
    const TDoubleCoord before = projection()->GetModelPoint(x, y);
    const int before36 = TCountingInterpret::drawn;
    postMouse(c.msg, mbMiddle, x, y);
    settle();
    EXPECT_DOUBLE_EQ(view->GetScale(), scale * c.factor);
    const TDoubleCoord after = projection()->GetModelPoint(x, y);
    // One pixel at the new scale is the tolerance, because screen positions are whole pixels and
    // the kept point may move by the rounding.
    const double pixel = projection()->GetModelLength(1);
    EXPECT_NEAR(after.X, before.X, pixel);
    EXPECT_NEAR(after.Y, before.Y, pixel);
    EXPECT_GT(TCountingInterpret::drawn, before36); // redrawn
  }
}

TEST_F(ViewWindow, ScaleLabelAndCoordinates) {
  struct Case {
    double scale;
    std::string text;
  };
  showModel();
  // How many decimals appear follows from the scale before rounding: 9.9996 still gets three and
  // reads "10.000", while 5000.4 gets none. This label keeps the decimal point in spite of the
  // comma set in SetUp.
  for (const Case& c : {Case{2.5, "2.500"}, Case{5000.4, "5000"}, Case{9.9996, "10.000"}}) {
    projection()->SetScale(c.scale);
    view->PostMsg(tm_Review, view, nullptr, false);
    settle();
    EXPECT_EQ(label("l_M"), c.text);
  }
  projection()->ChangeProjection({1234.5, 2000}, 1000, view->GetDevice()->GetPage());
  // Worked out before the mouse moves, from the same projection the window will use, so the labels
  // can be compared with exact text.
  const TDoubleCoord p = projection()->GetModelPoint(10, 20);
  postMouse(tm_MouseMove, mbLeft, 10, 20);
  settle();
  // Builds the expected label: three decimals, with the point replaced by the comma of the
  // regional settings, so 1234.5 becomes "1234,500".
  auto fixed3 = [](double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    s[s.find('.')] = ',';
    return s;
  };
  EXPECT_EQ(label("l_x"), fixed3(p.X));
  EXPECT_EQ(label("l_y"), fixed3(p.Y));
}

TEST_F(ViewWindow, ScaleDialogSetsTheScaleOrShowsAll) {
  struct Case {
    std::string text;
    double scale; // 0: fitted to the input
  };
  // Both decimal signs are understood. The text for showing all, a negative number and zero lead
  // to the fitted scale, which the table marks by 0.
  const Case cases[] = {{"2500", 2500},    {"1234,5", 1234.5}, {"1234.5", 1234.5},
                        {"Zobraz vše", 0}, {"-5", 0},          {"0", 0}};
  showModel();
  // Remembered before the loop changes the scale, as the expected result of the cases marked 0.
  const double fitted = view->GetScale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A value that is in no case, so an unchanged scale cannot pass for a result; it is also the
    // text the dialog has to propose.
    projection()->SetScale(777);
    std::string proposed;
    // Runs while the dialog is up and plays the user. The proposed text is read before the new one
    // is typed over it. A failed ASSERT leaves only this lambda, not the test.
    ui.OnShowModal = [&](TGuiForm* dialog) {
      auto* combo = dynamic_cast<TGuiComboBox*>(dialog->FindComponent("Combo"));
      ASSERT_NE(combo, nullptr);
      proposed = combo->GetText();
      EXPECT_EQ(combo->GetItems().back(), "Zobraz vše");
      combo->SetText(c.text);
    };
    // One answer for one dialog, so it is queued again in each round.
    ui.ModalAnswers = {mrOk};
    view->PostMsg(tm_NewScale, view, nullptr, false);
    settle();
    EXPECT_EQ(proposed, "777");
    EXPECT_DOUBLE_EQ(view->GetScale(), c.scale ? c.scale : fitted);
  }
  // Cancel changes nothing.
  projection()->SetScale(777);
  // The last hook refers to variables of the finished loop round, so it has to go before another
  // dialog opens.
  ui.OnShowModal = nullptr;
  ui.ModalAnswers = {mrCancel};
  view->PostMsg(tm_NewScale, view, nullptr, false);
  settle();
  EXPECT_DOUBLE_EQ(view->GetScale(), 777);
}

TEST_F(ViewWindow, ShowAllFitsTheInput) {
  showModel();
  const double fitted = view->GetScale();
  // Moves far from the model and to a very different scale, so that both the centre and the scale
  // have to be restored by the command.
  projection()->ChangeProjection({0, 0}, 99999, view->GetDevice()->GetPage());
  form()->Click("Vevevezu1");
  settle();
  EXPECT_DOUBLE_EQ(view->GetScale(), fitted);
  EXPECT_NEAR(projection()->GetCenter_X(), 1150, 1e-6);
}

TEST_F(ViewWindow, ImageDragsArePostedWithTheLeftButtonAndNoShift) {
  auto* neutral = new TKeyNeutralTool;
  // A tool given this way becomes the active one, so the drags reach it and not the viewer.
  view->SetNextTool(neutral);
  // The form is told of the right button and a held Shift, neither of which may reach the tool.
  const uint32_t shift = (1u << ssShift) | (1u << ssRight);
  form()->Mouse(tm_StartDrag, mbRight, shift, 0, 0);
  form()->Mouse(tm_DragOver, mbRight, shift, 5, 6);
  form()->Mouse(tm_DragDrop, mbRight, shift, 7, 8);
  form()->Mouse(tm_DragEnd, mbRight, shift, 7, 8);
  settle();
  // Read "73 0 0 5,6 1" as message 73, left button, empty shift state, position 5,6 and an active
  // device. Only the message number and the position come from what the form was given.
  EXPECT_EQ(neutral->Drags, (std::vector<std::string>{"72 0 0 0,0 1", "73 0 0 5,6 1",
                                                      "74 0 0 7,8 1", "75 0 0 7,8 1"}));
}

TEST_F(ViewWindow, ViewerDragZoomsClickCentresRightClickOnlyBreaks) {
  struct Case {
    TMouseButton button;
    int32_t x0, y0, x1, y1;
    bool zooms, centres;
  };
  // Moving 3 pixels right or down from the start is enough to zoom; 2 pixels each way still counts
  // as a click. A drag back to the upper left, 60,50 to 10,10, does not zoom either but centres on
  // the point of release.
  const Case cases[] = {
      {mbLeft, 10, 10, 60, 50, true, false}, {mbLeft, 10, 10, 13, 10, true, false},
      {mbLeft, 10, 10, 10, 13, true, false}, {mbLeft, 10, 10, 12, 12, false, true},
      {mbLeft, 60, 50, 10, 10, false, true}, {mbRight, 10, 10, 60, 50, false, false},
  };
  showModel();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " + std::to_string(c.x1) +
                 "," + std::to_string(c.y1));
    projection()->ChangeProjection({1150, 2150}, 1000, view->GetDevice()->GetPage());
    // The click point and the band are turned into model coordinates before the gesture, since the
    // gesture changes the projection they are measured in.
    const TDoubleCoord click = projection()->GetModelPoint(c.x1, c.y1);
    const TDoubleRect band = projection()->GetModelRect(c.x0, c.y0, c.x1, c.y1);
    const uint32_t held = c.button == mbLeft ? 1u << ssLeft : 1u << ssRight;
    // One at a time, as the user moves: the viewer's mouse-down lets pending input run first.
    postMouse(tm_MouseDown, c.button, c.x0, c.y0, held);
    settle();
    postMouse(tm_MouseMove, mbLeft, c.x1, c.y1, held);
    settle();
    postMouse(tm_MouseUp, c.button, c.x1, c.y1);
    settle();
    const TDoubleCoord centre = projection()->GetCenterPoint();
    if (c.zooms) {
      EXPECT_NEAR(centre.X, (band.MinX + band.MaxX) / 2, 1e-6);
      EXPECT_NEAR(centre.Y, (band.MinY + band.MaxY) / 2, 1e-6);
      // The band is smaller than the window, so fitting it to the window lowers the scale number.
      EXPECT_LT(view->GetScale(), 1000);
    } else if (c.centres) {
      EXPECT_NEAR(centre.X, click.X, 1e-6);
      EXPECT_NEAR(centre.Y, click.Y, 1e-6);
      EXPECT_DOUBLE_EQ(view->GetScale(), 1000);
    } else {
      // Compared exactly: the right button must leave the projection untouched, so not even a
      // rounding difference is allowed.
      EXPECT_EQ(centre.X, 1150);
      EXPECT_EQ(centre.Y, 2150);
      EXPECT_NE(form()->PopupX(), -1); // the window's context menu
    }
  }
}

TEST_F(ViewWindow, ToolsMenuItemsAreNamedByClassAndFollowTheActiveTool) {
  using Items = std::vector<std::pair<std::string, std::string>>;
  // The viewer's item is there without a tool having been added. Each pair is the item's name,
  // which is the tool's class, and its caption, which is the tool's name.
  EXPECT_EQ(form()->ToolItems(), (Items{{"TViewer", "Prohlížeč"}}));
  EXPECT_TRUE(form()->ToolItemChecked("TViewer"));
  auto* neutral = new TKeyNeutralTool;
  view->SetNextTool(neutral);
  EXPECT_EQ(form()->ToolItems(),
            (Items{{"TViewer", "Prohlížeč"}, {"TKeyNeutralTool", "Neutrální"}}));
  EXPECT_TRUE(form()->ToolItemChecked("TKeyNeutralTool"));
  EXPECT_FALSE(form()->ToolItemChecked("TViewer"));
  EXPECT_EQ(neutral->GetManager(), view);

  // Choosing the viewer's item selects it.
  form()->Click("TViewer");
  settle();
  EXPECT_EQ(view->GetActiveToolClassName(), "TViewer");
  EXPECT_TRUE(form()->ToolItemChecked("TViewer"));
  EXPECT_EQ(view->GetFormCursor(), 1);
  // Unknown names change nothing.
  view->SetActiveToolClassName("TNoSuchTool");
  view->SetActiveToolName("nikdo");
  settle();
  EXPECT_EQ(view->GetActiveToolClassName(), "TViewer");
  // Written in capitals on purpose: the name is matched without regard to case, accented letters
  // included.
  view->SetActiveToolName("NEUTRÁLNÍ");
  settle();
  EXPECT_EQ(view->GetActiveToolClassName(), "TKeyNeutralTool");

  // Frees the tool that is active at this moment; its menu item must go with it, and neutral may
  // not be used from here on.
  view->FreeTool(neutral);
  EXPECT_EQ(form()->ToolItems(), (Items{{"TViewer", "Prohlížeč"}}));
}

TEST_F(ViewWindow, SimpleMenuHidesTheMenusAndSelectsTheViewer) {
  // The added tool becomes active, so the viewer found active below was really selected by the
  // simple menu.
  view->SetNextTool(new TKeyNeutralTool);
  view->SetPropertyBooleanByName("SimpleMenu", true);
  settle();
  for (const char* name :
       {"Soubor1", "Struktura1", "ObjektyzExploreru", "Tools", "Storno2", "Model1"})
    EXPECT_FALSE(form()->GetMenuVisible(name)) << name;
  EXPECT_TRUE(form()->GetMenuVisible("View"));
  EXPECT_EQ(view->GetActiveToolClassName(), "TViewer");
  view->SetSimpleMenu(false);
  EXPECT_TRUE(form()->GetMenuVisible("Tools"));
}

TEST_F(ViewWindow, SaveToFileWritesA24BitBitmapAndReportsAFailure) {
  showModel();
  // The file goes to the system's temporary folder and is removed again below.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kuv_view_window.bmp";
  view->SetPropertyStringByName("SaveToFile", file.string());
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good());
  char header[30] = {};
  in.read(header, sizeof header);
  EXPECT_EQ(std::string(header, 2), "BM");
  // In a BMP file the bits per pixel stand at offset 28, after the 14 bytes of the file header and
  // 14 bytes of the info header. The value is stored low byte first, so this byte alone holds 24.
  EXPECT_EQ(static_cast<unsigned char>(header[28]), 24);
  in.close();
  std::filesystem::remove(file);
  // A successful save shows no message, so the text checked below comes from the failure alone.
  EXPECT_TRUE(ui.Texts().empty());

  // The folder does not exist, so the file cannot be created, and the message has to name the full
  // path.
  const std::string bad = "/no/such/folder/obraz.bmp";
  view->SetSaveToFile(bad);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Do souboru " + bad + " nejde uložit bitmapa"}));
  // Loading a missing file is reported too.
  ui.Clear();
  view->SetLoadFromFile(bad);
  EXPECT_EQ(ui.Texts().size(), 1u);
}

TEST_F(ViewWindow, AResizeDuringSizeMoveRedrawsOnceAtItsEnd) {
  const int pass = showModel();
  const int before = TCountingInterpret::drawn;
  TGuiForm* window = form()->Window();
  form()->StartSizeMove();
  // Messages are delivered after each step, so a redraw queued by any of the three widths would
  // show in the count.
  for (int w : {420, 450, 480}) {
    window->SetBounds(window->GetLeft(), window->GetTop(), w, 330);
    settle();
  }
  EXPECT_EQ(TCountingInterpret::drawn, before);
  // The picture follows the image all the time.
  EXPECT_EQ(view->GetDevice() ? As<TBitmapDevice>(view->GetDevice())->GetBitmap()->Width() : 0,
            form()->Image()->GetWidth());
  form()->EndSizeMove();
  settle();
  // Three size changes give the drawing of a single pass, whose number of elements showModel
  // measured.
  EXPECT_EQ(TCountingInterpret::drawn - before, pass);
  EXPECT_EQ(form()->GetImageWidth(), form()->Image()->GetWidth());
  // At the end of the move the page has to match the image too, or the pass would draw for the old
  // width.
  EXPECT_EQ(view->GetDevice()->GetPage()->GetWidth(), form()->Image()->GetWidth());
}

TEST_F(ViewWindow, QuickViewButtonTogglesTheFlag) {
  for (bool expected : {true, false}) {
    form()->Click("b_QuickView");
    settle();
    EXPECT_EQ(view->GetQuickView(), expected);
    EXPECT_EQ(GetGuiButtonDown(*form()->b_QuickView()), expected);
  }
  // Drops the form while the tool lives on, so setters that reach for the form have to manage
  // without it.
  view->SetFreeForm(true);
  view->SetQuickView(true); // without a form nothing is stored
  EXPECT_FALSE(view->GetQuickView());
}

TEST_F(ViewWindow, F1InTheScaleDialogOpensTheTopicOfTheFocusedControl) {
  Tf_SetScale dialog;
  for (const char* name : {"Combo", "b_OK"}) {
    static_cast<TGuiControl*>(dialog.Window()->FindComponent(name))->SetFocus();
    SendKeyToForm(*dialog.Window(), 112);
  }
  SendKeyToForm(*dialog.Window(), 113); // F2: no topic
  // A topic is the form's class name and the control's name joined by an underscore. Just two
  // entries prove that the other key added none.
  EXPECT_EQ(ui.HelpTopics, (std::vector<std::string>{"Tf_SetScale_Combo", "Tf_SetScale_b_OK"}));
}

TEST_F(ViewWindow, DeactivationMarksInputInactiveUntilTheNextMouseUp) {
  showModel();
  EXPECT_TRUE(form()->GetIsActive());
  SendDeactivateToForm(*form()->Window());
  EXPECT_FALSE(form()->GetIsActive());
  // The press and the move do not make the window active again; the flag comes back only with the
  // release of the button.
  form()->Mouse(tm_MouseDown, mbLeft, 0, 5, 5);
  form()->Mouse(tm_MouseMove, mbLeft, 0, 6, 6);
  EXPECT_FALSE(form()->GetIsActive());
  form()->Mouse(tm_MouseUp, mbLeft, 0, 6, 6);
  EXPECT_TRUE(form()->GetIsActive());
  settle();
}

TEST_F(ViewWindow, ExplorerLinkJoinsTheEnvelopeAndIsDrawnOverThePicture) {
  showModel();
  auto* extra = new TRectEntity;
  // Lies beyond the model, which ends at 1300 and 2300, so the upper limits of the envelope must
  // grow to 5100 and 6100.
  extra->SetByDoubleRect({5000, 6000, 5100, 6100});
  world->GetObjectModel()->AddElement(extra);
  std::vector<TElement*> drawn;
  // Set after the first drawing, so the list holds only what is drawn once the link has been
  // dropped.
  TCountingInterpret::hook = [&](TElement* e) { drawn.push_back(e); };
  form()->LinkDropped(extra);
  auto* envelope = As<TRectEntity>(view->GetInput());
  ASSERT_NE(envelope, nullptr);
  EXPECT_GE(envelope->IndexOf(extra), 0);
  EXPECT_DOUBLE_EQ(envelope->GetMaxX(), 5100);
  EXPECT_DOUBLE_EQ(envelope->GetMaxY(), 6100);
  settle();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), extra), drawn.end());

  // An element that holds the envelope (the window tool itself) is refused.
  const int32_t count = envelope->GetCount();
  // The window holds the envelope as its input, so taking either of the two in would make the
  // envelope contain itself.
  form()->LinkDropped(view);
  form()->LinkDropped(envelope);
  EXPECT_EQ(envelope->GetCount(), count);
  settle();
}

// A script that a stored window named runs only from the folders the main
// tool trusts; without one nothing runs and the protocol says so once.
TEST_F(ViewWindow, PrinterScriptThatALoadGaveIsRefusedOutsideTheTrustedFolders) {
  {
    // The scope covers only the setter. The script is asked for after the scope has ended and is
    // still refused, so the origin of the path is kept from the moment it was set.
    TLoadScope loading;
    view->SetOnPrinterChangedScript("/jinde/tiskarna.pex");
  }
  view->SetPrinterChanged(true);
  // The second change shows that the refusal is written to the protocol once and not at each
  // attempt.
  view->SetPrinterChanged(true);
  settle();
  EXPECT_TRUE(test::DeliveredTexts(tm_Run).empty());
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{RefusedScriptText("/jinde/tiskarna.pex")});
}

TEST_F(ViewWindow, PrintingSettingsAndTheEndOfAPrintThatClosesTheWindow) {
  // "Tisknout jako bitmapu" is the Tile check; the property sets the renderer's tiles too.
  form()->Click("Tile");
  EXPECT_TRUE(view->GetTile());
  view->SetTile(false);
  EXPECT_FALSE(form()->Item("Tile")->GetChecked());
  view->SetTile(true);
  EXPECT_TRUE(view->Universal()->GetTile());
  EXPECT_TRUE(view->Universal()->GetTilePart());
  // Printing keeps the renderer's own Tile.
  view->Universal()->SetTile(false);
  view->SetPrintIt(true);
  EXPECT_FALSE(view->Universal()->GetTile());

  view->SetPrinterChanged(true); // no script: nothing
  // Set outside a loading scope, so this script is run, unlike the one a load gave.
  view->SetOnPrinterChangedScript("$SCRIPT\\tiskarna.pex");
  view->SetPrinterChanged(true);
  EXPECT_EQ(test::DeliveredTexts(tm_Run).back(), "$SCRIPT\\tiskarna.pex");

  view->SetCloseAfterPrinting(true);
  showModel();
  // The setting alone does not close the window; the message of the print's end below does.
  EXPECT_TRUE(viewAlive());
  view->PostMsg(tm_EndOfPrint, view, nullptr, false);
  settle();
  EXPECT_FALSE(viewAlive());
  bool toldOwners = false;
  for (const test::TDelivered& d : test::Delivered())
    toldOwners |= d.number == tm_EndOfPrint && d.handler == mainTool && d.sender == view;
  EXPECT_TRUE(toldOwners);
}

// PrintIt prints the window's view silently into the file it names: a
// desktop larger than the built-in file printer's page goes out on 3 x 2
// sheets, and no dialog is shown.
TEST_F(ViewWindow, PrintItWritesADesktopSilentlyIntoAPdfFile) {
  // Takes away a backend and a file name that an earlier test may have left on the shared printer.
  FrameworkPrinter().SetBackend(nullptr);
  FrameworkPrinter().SetFileName("");
  // With real printers the sheet size would depend on the machine, and so would the page count.
  if (SystemPrintBackend().PrinterNames() != std::vector<std::string>{kFilePrinterName})
    GTEST_SKIP() << "this system has printers";
  auto* desktop = new TDesktop;
  desktop->SetByDoubleRect({0, 0, 0.42, 0.297});
  world->GetObjectModel()->AddElement(desktop);
  // The process number keeps test programs that run at the same time from writing one file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kuv_view_print_" + std::to_string(getpid()) + ".pdf"))
                               .string();
  view->SetInput(desktop);
  view->DoIt();
  settle();
  view->SetPrintToFileName(path);
  view->SetSilentMode(true);
  // Comes last, as it starts the print: the file name and the silent mode must already be set.
  view->SetPrintIt(true);
  settle();
  EXPECT_EQ(ui.ModalShows, 0);
  // Three sheets across and two down make six pages.
  EXPECT_EQ(test::PdfPages(path), 6);
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  std::filesystem::remove(path);
}

// A window that closes after printing draws its view, then prints it once into the file and
// closes: the pass that prints reports its end too, and no second print meets the job still
// being finished ("Dosud se tiskne").
TEST_F(ViewWindow, CloseAfterPrintingPrintsOnceAfterTheFirstDrawingAndCloses) {
  FrameworkPrinter().SetBackend(nullptr);
  FrameworkPrinter().SetFileName("");
  if (SystemPrintBackend().PrinterNames() != std::vector<std::string>{kFilePrinterName})
    GTEST_SKIP() << "this system has printers";
  auto* desktop = new TDesktop;
  // Small enough for one sheet, so a second page would mean that something was printed twice.
  desktop->SetByDoubleRect({0, 0, 0.2, 0.28});
  world->GetObjectModel()->AddElement(desktop);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kuv_view_close_" + std::to_string(getpid()) + ".pdf"))
                               .string();
  view->SetInput(desktop);
  view->SetPrintToFileName(path);
  view->SetSilentMode(true);
  // All three settings come before DoIt, because the single settle below carries the window
  // through drawing, printing and closing.
  view->SetCloseAfterPrinting(true);
  view->DoIt();
  settle();
  EXPECT_TRUE(ui.Texts().empty()) << ::testing::PrintToString(ui.Texts());
  EXPECT_EQ(test::PdfPages(path), 1);
  EXPECT_FALSE(viewAlive());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  std::filesystem::remove(path);
}

// "Nastavení" asks the system's printer set-up; only a confirmed choice
// counts as a printer change and runs the window's script.
TEST_F(ViewWindow, PrinterSetUpRunsTheScriptOnlyWhenConfirmed) {
  view->SetOnPrinterChangedScript("$SCRIPT\\tiskarna.pex");
  // Counted beforehand, since setting up the window may have run other scripts.
  const size_t before = test::DeliveredTexts(tm_Run).size();
  form()->Click("Nastaveni"); // cancelled: no answer queued
  settle();
  EXPECT_EQ(ui.PrinterSetups, 1);
  EXPECT_EQ(test::DeliveredTexts(tm_Run).size(), before);

  TPlatformPrinterChoice choice = PlatformPrinterChoice();
  ui.PrinterAnswers = {choice};
  form()->Click("Nastaveni");
  settle();
  EXPECT_EQ(ui.PrinterSetups, 2);
  EXPECT_TRUE(PlatformPrinterChoice().Chosen);
  // ASSERT and not EXPECT, so the last text is read only if the script was really asked for.
  ASSERT_EQ(test::DeliveredTexts(tm_Run).size(), before + 1);
  EXPECT_EQ(test::DeliveredTexts(tm_Run).back(), "$SCRIPT\\tiskarna.pex");
  // The choice is shared by the whole process, so it is put back for the tests that follow.
  PlatformPrinterChoice() = TPlatformPrinterChoice();
}

// A quit asked while a pass draws breaks the pass; the window closes when
// the pass ends, although a broken pass reports no Done.
TEST_F(ViewWindow, QuitDuringAPassClosesTheWindowWhenThePassEnds) {
  view->SetInput(model);
  // The hook runs for each element drawn; the flag makes the first one ask to quit and the others
  // do nothing.
  bool asked = false;
  TCountingInterpret::hook = [&](TElement*) {
    if (asked) return;
    asked = true;
    view->PostMsg(tm_QuitTask, view, nullptr, false);
    ProcessMessages(); // as the pass does every 200 ms
  };
  view->DoIt();
  settle();
  // Proves that the quit came from inside a pass; otherwise the test would say nothing about
  // breaking one.
  EXPECT_TRUE(asked);
  EXPECT_FALSE(viewAlive());
}

TEST_F(ViewWindow, RedrawDuringAPassIsDoneWhenThePassEnds) {
  view->SetInput(model);
  int passes = 0;
  TCountingInterpret::hook = [&](TElement* element) {
    // The envelope is drawn once in a pass, so counting it counts the passes.
    if (element != view->GetInput()) return;
    // Only the first pass asks for a redraw. If each one did, the passes would go on until settle
    // gave up.
    if (++passes == 1) {
      view->PostMsg(tm_Review, view, nullptr, false);
      ProcessMessages();
    }
  };
  view->DoIt();
  settle();
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(viewAlive());
  // The mark of a broken pass that has to run again must be cleared, or the window would redraw
  // once more.
  EXPECT_FALSE(view->HasStatus(st_BREAK_AND_DOIT));
}

TEST_F(ViewWindow, TheCloseBoxQuitsEvenWhileAPassDraws) {
  view->SetInput(model);
  bool closed = false;
  TCountingInterpret::hook = [&](TElement*) {
    if (closed) return;
    // Set before the close is tried, so drawing that comes up while messages are processed does
    // not try it again.
    closed = true;
    EXPECT_FALSE(form()->Window()->Close()); // refused, the tool is asked to quit
    ProcessMessages();
  };
  view->DoIt();
  settle();
  EXPECT_FALSE(viewAlive());
}

// Hostile scripts: what they do while the window draws or to its size and
// scale leaves a window that still draws and closes.
TEST_F(ViewWindow, HostileActionsLeaveAWindowThatDrawsAndCloses) {
  struct Case {
    std::string what;
    std::function<void()> act;
    bool duringPass;
  };
  // The actions capture the fixture and not its pointers, so after each new SetUp they reach the
  // window and model of their own case.
  const Case cases[] = {
      {"scale 0", [this] { view->SetScale(0); }, false},
      {"scale -5", [this] { view->SetScale(-5); }, false},
      {"scale 1e300", [this] { view->SetScale(1e300); }, false},
      {"size 0 x 0",
       [this] {
         view->SetWidth(0);
         view->SetHeight(0);
         form()->Resized();
       },
       false},
      {"free the form", [this] { view->SetFreeForm(true); }, true},
      {"free the model", [this] { world->GetObjectModel()->FreeElement(model); }, true},
      {"free the renderer", [this] { view->SetInterpret(nullptr); }, true},
      {"another input", [this] { view->SetInput(nullptr); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh world: the first TearDown undoes the SetUp made by the test
    // framework, and the framework's own TearDown clears up after the last case.
    TearDown();
    SetUp();
    showModel();
    bool done = false;
    // The hook is set after the first drawing, so it strikes in the pass that the redraw below
    // starts.
    if (c.duringPass)
      TCountingInterpret::hook = [&](TElement*) {
        if (done) return;
        // Marked before acting, since the action and the messages it sets off may draw again and
        // come back here.
        done = true;
        c.act();
        ProcessMessages();
      };
    else
      c.act();
    // The redraw comes before the quit, so the window has to get through a pass after the action
    // and still be able to close.
    view->PostMsg(tm_BreakAndReview, view, nullptr, false);
    settle();
    view->PostMsg(tm_QuitTask, view, nullptr, false);
    settle();
    EXPECT_FALSE(viewAlive());
  }
}

} // namespace
} // namespace kuv
