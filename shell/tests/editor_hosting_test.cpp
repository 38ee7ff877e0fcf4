// The editor docked into the main window by message 117 and closed by the next, offscreen.
#include "shell/editor_hosting.h"

#include "drawing/input_events.h"
#include "drawing/nelpa_form.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "shell/form_tool.h"
#include "shell/main_form.h"
#include "shell/options.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

std::vector<std::string> events; // what the windows did, in order

// The editor's graphic window as the tests build it: a form with the two
// side bars and the menu bar the hosting looks for.
class TTestGraphicTool : public TFormTool {
  KUV_CLASS(TTestGraphicTool)
public:
  TTestGraphicTool() : TFormTool(TNoForm{}) { CreateForm(); }
  void CreateForm() override {
    auto* form = new TNELPAForm;
    SetaForm(form);
    form->SetTool(this);
    bindFormEvents();
    form->OnStartSizeMove = [](TNELPAForm*) { events.push_back("GW size-move"); };
    TGuiForm* window = form->Window();
    for (const char* name : {"LeftBar", "RightBar"}) {
      auto* bar = new TGuiControl(TGuiControlKind::ControlBar);
      bar->SetName(name);
      bar->SetOwner(window);
      bar->SetWidth(30);
      bar->SetAlign(name[0] == 'L' ? TGuiAlign::alLeft : TGuiAlign::alRight);
      bar->SetParentForm(window);
    }
    auto* menu = new TMenuBar;
    menu->SetName("MenuBar1");
    menu->SetOwner(window);
    menu->SetParentForm(window);
  }
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* key = As<TNelpaKeyEvent>(message))
      events.push_back("GW key " + std::to_string(key->GetKey()));
    TFormTool::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TTestGraphicTool, TFormTool, "tests") {}

class EditorHostingTest : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    static bool registered = false;
    if (!registered) {
      RegisterElementClass(&TTestGraphicTool::StaticClass());
      registered = true;
    }
    events.clear();
    std::filesystem::create_directories(folder / "KUV");
    markerScript("KUV/ProjectionInfoModel.PEX", "ProjectionInfo");
    markerScript("KUV/EditorStart.PEX", "EditorStarted");
    form = new TMainForm(tool);
    form->Window()->SetVisible(true);
    // The main window's own handling, as the tests watch it.
    form->OnKeyDown = [](uint16_t key, uint32_t) {
      events.push_back("main key " + std::to_string(key));
    };
    form->OnStartSizeMove = [](TNELPAForm*) { events.push_back("main size-move"); };
  }

  void TearDown() override {
    delete form;
    WindowTest::TearDown();
  }

  static void addEditorModel() {
    auto* model = new TToolModel;
    model->SetName("EDITOR");
    model->SetElementClassName("TControlGroup");
    auto* graphic = new TToolModel;
    graphic->SetName("GW");
    graphic->SetElementClassName("TTestGraphicTool");
    model->GetModelTools()->AddElement(graphic);
    World()->GetSystemRegister()->AddElement(model);
  }

  void toggle() {
    TNelpaMessage* message = nullptr;
    bool handled = false;
    On_tm_Editor(tool, message, handled);
    EXPECT_TRUE(handled);
    deliverAll();
  }

  TFormTool* graphic() {
    auto* editor = As<TTechnology>(FindEditor(tool));
    return editor ? As<TFormTool>(editor->GetToolByName("GW")) : nullptr;
  }

  // Key, size-move and drop on the main window.
  void useMainWindow() {
    SendKeyToForm(*form->Window(), 'K');
    deliverAll();
    static int step = 0;
    ++step;
    SendSizeMoveToForm(*form->Window(), 300 + step, 160, 670 + step, 570);
    SendFilesToForm(*form->Window(), {"/d/mapa.nel"});
    deliverAll();
  }

  TMainForm* form = nullptr;
};

TEST_F(EditorHostingTest, TwiceOpensDocksAndClosesTheEditor) {
  addEditorModel();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    events.clear();
    toggle();
    TFormTool* gw = graphic();
    ASSERT_NE(gw, nullptr);
    TGuiForm* window = gw->GetaForm()->Window();
    EXPECT_EQ(window->GetHost(), form->Window());
    EXPECT_EQ(window->GetWidth(), form->Window()->GetWidth());
    EXPECT_FALSE(dynamic_cast<TGuiControl*>(window->FindComponent("LeftBar"))->GetVisible());
    EXPECT_FALSE(dynamic_cast<TGuiControl*>(window->FindComponent("RightBar"))->GetVisible());
    EXPECT_EQ(dynamic_cast<TMenuBar*>(window->FindComponent("MenuBar1"))->GetMenu(),
              form->MainMenu1);
    EXPECT_FALSE(form->ControlBar1->GetVisible());
    EXPECT_TRUE(form->Action("a_GraphicEditor")->GetChecked());
    EXPECT_TRUE(tool->Options()->FEditorOn);
    EXPECT_TRUE(form->GetAcceptDropFiles());       // drops reach the main tool, for the editor
    EXPECT_EQ(marks("ProjectionInfo"), round + 1); // no project
    EXPECT_EQ(marks("EditorStarted"), round + 1);

    // The main window's input goes to the editor's window; dropped files
    // reach the main tool as messages 77.
    useMainWindow();
    EXPECT_EQ(events, (std::vector<std::string>{"GW key 75", "GW size-move"}));

    events.clear();
    toggle();
    EXPECT_EQ(FindEditor(tool), nullptr);
    EXPECT_FALSE(form->Action("a_GraphicEditor")->GetChecked());
    EXPECT_FALSE(tool->Options()->FEditorOn);
    EXPECT_FALSE(form->GetAcceptDropFiles());
    // The main window handles its own input again.
    useMainWindow();
    EXPECT_EQ(events, (std::vector<std::string>{"main key 75", "main size-move"}));
  }
}

// Open project, cancelled, leaves an open editor open; with none open and
// the option on, it opens one.
TEST_F(EditorHostingTest, OpenProjectCancelledKeepsTheEditor) {
  addEditorModel();
  toggle();
  TTool* editor = FindEditor(tool);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(tool->Options()->FEditorOn);
  tool->PostMsg(tm_OpenProject, tool, nullptr, false);
  deliverAll();
  EXPECT_EQ(FindEditor(tool), editor);
  toggle();
  ASSERT_EQ(FindEditor(tool), nullptr);
  tool->Options()->FEditorOn = true;
  tool->PostMsg(tm_OpenProject, tool, nullptr, false);
  deliverAll();
  EXPECT_NE(FindEditor(tool), nullptr);
}

TEST_F(EditorHostingTest, NoEditorModelShowsTheScriptErrorAndChangesNothing) {
  tool->Options()->FEditorOn = true;
  toggle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Chyba skriptu pro vytvoření Editoru!"}));
  EXPECT_EQ(FindEditor(tool), nullptr);
  EXPECT_TRUE(tool->Options()->FEditorOn);
  EXPECT_FALSE(form->Action("a_GraphicEditor")->GetChecked());
  useMainWindow();
  EXPECT_EQ(events, (std::vector<std::string>{"main key 75", "main size-move"}));
}

// A run without a main window (a script run headless) has nowhere to dock the
// editor: the message builds nothing, runs no script and keeps the option.
TEST_F(EditorHostingTest, WithoutTheMainWindowNoEditorIsBuilt) {
  addEditorModel();
  tool->Options()->FEditorOn = true;
  tool->Options()->FEditorScript = markerScript("editor.pex", "EditorScriptRan");
  delete form;
  form = nullptr;
  toggle();
  EXPECT_EQ(FindEditor(tool), nullptr);
  EXPECT_TRUE(tool->Options()->FEditorOn);
  EXPECT_EQ(marks("EditorScriptRan") + marks("ProjectionInfo") + marks("EditorStarted"), 0);
  EXPECT_TRUE(shown().empty());
}

// The editor model comes from the file beside the program unless NewEditor
// asks for a fresh one once; the file is written from the register.
TEST_F(EditorHostingTest, EditorModelFileRoundTrip) {
  addEditorModel();
  SaveEditorModelFile();
  ASSERT_TRUE(std::filesystem::exists(folder / "KUV64EDITOR.NEL"));
  World()->GetSystemRegister()->FreeElement(EditorModel());
  ASSERT_EQ(EditorModel(), nullptr);

  tool->Options()->FNewEditor = true;
  tool->Options()->FEditorScript = markerScript("editor.pex", "EditorScriptRan");
  toggle(); // skips the file once; the script builds no model
  EXPECT_EQ(marks("EditorScriptRan"), 1);
  EXPECT_EQ(FindEditor(tool), nullptr);
  EXPECT_FALSE(tool->Options()->FNewEditor);
  toggle(); // now the file
  EXPECT_EQ(marks("EditorScriptRan"), 1);
  ASSERT_NE(EditorModel(), nullptr);
  EXPECT_NE(graphic(), nullptr);
  toggle();
}

} // namespace
} // namespace kuv
