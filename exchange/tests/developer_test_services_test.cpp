// The developer test window's buttons that reach the XML escaping of the exchange tools and the
// palette timing.
#include "app/all_classes.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/developer_test_form.h"
#include "shell/tests/main_tool_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// All classes are registered before the base fixture sets up its main tool.
class DeveloperTestServicesTest : public test::MainToolTest {
protected:
  void SetUp() override {
    RegisterAllClasses();
    MainToolTest::SetUp();
  }
  // Forms still open are deleted before the base fixture is taken down. The loop ends because a
  // deleted form leaves the list.
  void TearDown() override {
    while (!OpenDeveloperTestForms().empty()) delete OpenDeveloperTestForms().back();
    MainToolTest::TearDown();
  }
};

TEST_F(DeveloperTestServicesTest, StrXmlThenXmlStrGivesTheTextBack) {
  TForm1* form = ShowDeveloperTestForm();
  form->Edit1()->SetCaption("<a&\"b\">");
  ClickControl(*form->Button("Button6"));
  ASSERT_EQ(form->Memo1()->LineCount(), 1);
  const std::string escaped = form->Memo1()->Line(0);
  EXPECT_EQ(escaped, "&lt;a&amp;&quot;b&quot;&gt;");
  // The escaped text goes back in as input, and the memo is not cleared between clicks, so the
  // result is its second line.
  form->Edit1()->SetCaption(escaped);
  ClickControl(*form->Button("Button3"));
  ASSERT_EQ(form->Memo1()->LineCount(), 2);
  EXPECT_EQ(form->Memo1()->Line(1), "<a&\"b\">");
}

TEST_F(DeveloperTestServicesTest, PaletteTestWritesBothTimes) {
  TForm1* form = ShowDeveloperTestForm();
  ClickControl(*form->Button("Button11"));
  ASSERT_EQ(form->Memo1()->LineCount(), 3);
  const std::string byCode = form->Memo1()->Line(0), direct = form->Memo1()->Line(1);
  // Both endings are 8 characters long. The size check keeps size() - 8 from wrapping round and
  // leaves room for a number in front.
  ASSERT_GT(byCode.size(), 8u);
  EXPECT_EQ(byCode.substr(byCode.size() - 8), " Default");
  // stoi stops at the space before the word. The time depends on the machine, so only its sign is
  // checked.
  EXPECT_GE(std::stoi(byCode), 0);
  ASSERT_GT(direct.size(), 8u);
  EXPECT_EQ(direct.substr(direct.size() - 8), " Dynamic");
  EXPECT_EQ(form->Memo1()->Line(2), " ");
}

} // namespace
} // namespace kuv
