// The main tool's message 33 opens a standard view window of the message's element.
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/view_window.h"
#include "geometry/rect_entity.h"
#include "model/messages.h"
#include "platform/gui/gui_controls.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/tests/gui_test_support.h"
#include "symbology/register_classes.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using AddView = test::WindowTest;

// Posts the add-view message to the main tool, checks the view window tool it creates, then ends
// that tool and checks that it has left the tool list. Effects come through the message queue, so
// the tests call deliverAll before looking at them. One test opens a view with and without data;
// the other rewrites the transparency script before each window and checks that drawing and
// closing still work.
TEST_F(AddView, OpensAViewWindowSilverWithDataWhiteWithout) {
  RegisterSymbologyClasses(); // the standard renderer table's creator, as in the program
  auto* data = new TRectEntity;
  data->SetName("plocha");
  data->SetByDoubleRect({0, 0, 100, 50});
  World()->GetObjectModel()->AddElement(data);
  struct Case {
    TElement* data;
    int32_t color;
  };
  for (const Case& c : {Case{data, 0xC0C0C0}, Case{nullptr, 0xFFFFFF}}) {
    SCOPED_TRACE(c.color);
    sender->PostMsg(tm_AddView, nullptr, c.data, false);
    deliverAll();
    TFormToolManager* view = nullptr;
    // The scan keeps the last match in the list.
    for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
      if (auto* v = As<TFormToolManager>(tool->GetTools()->At(i))) view = v;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPageColor(), c.color);
    EXPECT_NE(view->GetInterpretScript(), nullptr); // the standard interpret script
    ASSERT_NE(view->GetForm(), nullptr);
    EXPECT_TRUE(view->GetForm()->Window()->GetVisible());
    if (c.data) {
      ASSERT_NE(view->GetInput(), nullptr);
      EXPECT_EQ(view->GetInput()->GetName(), "Obálka");
      // The input is not the data itself but an entity around it, so the data is looked up among
      // its children.
      EXPECT_GE(static_cast<TEntity*>(view->GetInput())->IndexOf(data), 0);
    } else {
      EXPECT_EQ(view->GetInput(), nullptr);
    }
    // The window's close box ends the window tool.
    EXPECT_FALSE(view->GetForm()->Window()->Close());
    deliverAll();
    // The view may already be freed here, so its address is compared and nothing is read through
    // it.
    for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
      EXPECT_NE(tool->GetTools()->At(i), view);
  }
}

// The window runs the transparency script with itself as ScriptSender; a
// script that sets absurd values or frees parts of the window leaves a
// window that draws and closes.
TEST_F(AddView, HostileTransparencyScriptsLeaveAWindowThatDrawsAndCloses) {
  std::filesystem::create_directories(folder / "Skripty");
  tool->Options()->FScriptDirectory = "Skripty";
  auto* data = new TRectEntity;
  data->SetByDoubleRect({0, 0, 100, 50});
  World()->GetObjectModel()->AddElement(data);
  // Each entry gets a window of its own; the one with a line break holds two statements.
  const char* const scripts[] = {
      "WORLD.MainTool.ScriptSender.Scale = '0'",
      "WORLD.MainTool.ScriptSender.Scale = '-5'",
      "WORLD.MainTool.ScriptSender.Scale = '1e300'",
      "WORLD.MainTool.ScriptSender.Width = '0'\r\nWORLD.MainTool.ScriptSender.Height = '0'",
      "WORLD.MainTool.ScriptSender.FreeForm = 'True'",
      "WORLD.MainTool.ScriptSender.InterpretScript = '0'",
      "WORLD.MainTool.ScriptSender.ActiveToolClassName = 'TFormToolManager'",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // Clearing the name makes "ran" proof that this round's script got past its hostile statement
    // to its last line.
    World()->GetObjectModel()->SetName("");
    writeFile("Skripty/FormTool_CheckTransparency.pex",
              std::string(script) + "\r\nWORLD.ObjectModel.Name = 'ran'\r\n");
    sender->PostMsg(tm_AddView, nullptr, data, false);
    deliverAll();
    TFormToolManager* view = nullptr;
    for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
      if (auto* v = As<TFormToolManager>(tool->GetTools()->At(i))) view = v;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(World()->GetObjectModel()->GetName(), "ran");
    // Delivered separately from the quit message, so the window handles it in the state the script
    // left.
    view->PostMsg(tm_BreakAndReview, view, nullptr, false);
    deliverAll();
    view->PostMsg(tm_QuitTask, view, nullptr, false);
    deliverAll();
    for (int i = 0; !tool->NoTools() && i < tool->GetTools()->Count(); ++i)
      EXPECT_NE(tool->GetTools()->At(i), view);
  }
}

} // namespace
} // namespace kuv
