// The developer test window offscreen: opened by "tst", its buttons' results, the spreadsheet's
// bytes, the thread test's window on the main thread, and its end.
#include "shell/developer_test_form.h"

#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"
#include "platform/threads.h"
#include "shell/main_form.h"
#include "shell/tests/gui_test_support.h"
#include "shell/text_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kuv {
namespace {

// Opens the developer test window offscreen, presses its buttons by name and checks what each
// leaves behind: memo lines, edit texts, a file, shown messages or a line in the tool's protocol.
// Open windows are found through OpenDeveloperTestForms(), which both the tests and the teardown
// read. Effects that arrive later are checked only after deliverAll() or WaitForThreads(); the
// others must be there when the click returns.
class DeveloperTestForm : public test::WindowTest {
protected:
  void TearDown() override {
    while (!OpenDeveloperTestForms().empty()) delete OpenDeveloperTestForms().back();
    WindowTest::TearDown();
  }
  // EXPECT is used since gtest's ASSERT macros need a function returning void. The caller does not
  // own the form; TearDown deletes it.
  static TForm1* open() {
    const size_t before = OpenDeveloperTestForms().size();
    TForm1* form = ShowDeveloperTestForm();
    EXPECT_EQ(OpenDeveloperTestForms().size(), before + 1);
    return form;
  }
  // The whole text must match, but it may stand anywhere among the shown ones.
  bool shownText(const std::string& text) const {
    const std::vector<std::string> texts = ui.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(DeveloperTestForm, TstOpensForm1AndClosingFreesIt) {
  auto* main = new TMainForm(tool);
  ASSERT_NE(main->MenuItem("tst"), nullptr);
  main->MenuItem("tst")->Execute();
  ASSERT_EQ(OpenDeveloperTestForms().size(), 1u);
  TGuiForm* window = OpenDeveloperTestForms()[0]->Window();
  EXPECT_EQ(window->GetCaption(), "Form1");
  EXPECT_TRUE(window->GetVisible());
  // Checked before closing, so that finding the text later proves it came with the form's end.
  EXPECT_FALSE(shownText("Destroj"));
  EXPECT_TRUE(window->Close());
  window->Close(); // twice before the end comes: freed once
  deliverAll();
  EXPECT_TRUE(OpenDeveloperTestForms().empty());
  EXPECT_TRUE(shownText("Destroj"));
  delete main;
}

TEST_F(DeveloperTestForm, ButtonsWriteTheirResults) {
  TForm1* form = open();
  const struct {
    const char* button;
    const char* edit1;
    const char* line;
  } cases[] = {
      {"Button7", "MCMXCIV", "1994"},
      {"Button8", "1994", "MCMXCIV"},
      {"Button8", "nic", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.edit1);
    // Emptied for each case, so the single line counted below is this click's. Text that is no
    // number, "nic", still gives one line, an empty one.
    form->Memo1()->Clear();
    form->Edit1()->SetCaption(c.edit1);
    ClickControl(*form->Button(c.button));
    ASSERT_EQ(form->Memo1()->LineCount(), 1);
    EXPECT_EQ(form->Memo1()->Line(0), c.line);
  }

  // The digit is a power of ten: -2 rounds 3.14159 to hundredths, 3.14, and 0 rounds to whole
  // numbers. Point and comma are both accepted.
  const struct {
    const char* value;
    int32_t digit;
    double rounded;
  } rounds[] = {{"3.14159", -2, 3.14}, {"3,14159", 0, 3.0}, {"2.71828", -4, 2.7183}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.value);
    form->Edit2()->SetCaption(r.value);
    form->SpinEdit1()->SetValue(r.digit);
    ClickControl(*form->Button("Button9"));
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(form->Edit2()->GetCaption()), r.rounded);
  }
  EXPECT_EQ(form->SpinEdit1()->GetMinValue(), -5);
  EXPECT_EQ(form->SpinEdit1()->GetMaxValue(), 0);

  form->Memo1()->Clear();
  ClickControl(*form->Button("comp"));
  ASSERT_EQ(form->Memo1()->LineCount(), 1);
  EXPECT_FALSE(form->Memo1()->Line(0).empty());

  // The topic is the text of Edit1 set between "::/htmlhelp/" and ".html".
  form->Edit1()->SetCaption("ctx_Tisk");
  ClickControl(*form->Button("Button10"));
  EXPECT_EQ(ui.HelpTopics, (std::vector<std::string>{"::/htmlhelp/ctx_Tisk.html"}));
}

TEST_F(DeveloperTestForm, TheSpreadsheetFileByBytes) {
  std::filesystem::create_directories(folder / "dokumenty");
  // Sends the button's output into the test's folder; it is unset right after the click so that
  // later tests do not inherit it.
  setenv("KUV_DRIVE_C", folder.c_str(), 1);
  TForm1* form = open();
  ClickControl(*form->Button("Button5"));
  unsetenv("KUV_DRIVE_C");
  std::ifstream file(folder / "dokumenty" / "e_test.xls", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t at = 0;
  // Reads a little-endian word and moves on. At the end it gives -1, which no word can equal, and
  // leaves the position alone, so a short file fails the comparisons instead of being read past
  // its end.
  auto u16 = [&] {
    EXPECT_LE(at + 2, bytes.size());
    if (at + 2 > bytes.size()) return -1;
    const int value = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    at += 2;
    return value;
  };
  // The order of the reads is certain: elements of a braced list are evaluated from left to right.
  EXPECT_EQ(std::vector<int>({u16(), u16(), u16(), u16(), u16(), u16()}),
            std::vector<int>({0x0809, 8, 0, 0x0010, 0, 0}));
  int labels = 0;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) {
      const std::string text = "Cell: " + std::to_string(i) + "," + std::to_string(j);
      const int n = static_cast<int>(text.size());
      // The second word counts the bytes after the first two words: four words and the text.
      // "Cell: 0,1" has 9 characters, so it is 17. The inner index comes first, here 1 and then 0.
      const std::vector<int> head = {u16(), u16(), u16(), u16(), u16(), u16()};
      if (head != std::vector<int>({0x0204, 8 + n, j, i, 0, n}) ||
          bytes.compare(at, static_cast<size_t>(n), text) != 0) {
        ADD_FAILURE() << "label " << i << "," << j;
        // Stops at the first wrong record, since every later position would be off as well.
        return;
      }
      at += static_cast<size_t>(n);
      ++labels;
    }
  }
  EXPECT_EQ(labels, 10000);
  EXPECT_EQ(std::vector<int>({u16(), u16()}), std::vector<int>({0x000A, 0}));
  // Nothing may follow the closing record.
  EXPECT_EQ(at, bytes.size());
}

TEST_F(DeveloperTestForm, TheThreadTestMakesItsWindowOnTheMainThread) {
  TForm1* form = open();
  ClickControl(*form->Button("Button4"));
  // The shown text and the thread count are settled only once the threads have ended.
  WaitForThreads();
  EXPECT_TRUE(shownText("je videt"));
  EXPECT_EQ(LiveThreadCount(), 0u);
}

TEST_F(DeveloperTestForm, AResizeIsToldToTheMainTool) {
  TForm1* form = open();
  form->Window()->SetBounds(100, 100, 600, 450);
  deliverAll();
  TTextProtocol* protocol = tool->GetProtocol();
  ASSERT_NE(protocol, nullptr);
  const std::vector<std::string> lines = protocol->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Resize"), lines.end());
}

TEST_F(DeveloperTestForm, TheCountingTestEndsWithHotovo) {
  TForm1* form = open();
  ClickControl(*form->Button("Button1"));
  // Read without deliverAll(), so the count must be finished when the click returns.
  EXPECT_EQ(tool->GetText(), "100000");
  EXPECT_TRUE(shownText("Hotovo"));
}

} // namespace
} // namespace kuv
