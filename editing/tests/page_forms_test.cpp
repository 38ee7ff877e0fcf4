// The page form and the page frame: pages added by name become tabs "Tab0", "Tab1", ... in
// order, the active page index, and a renamed page renames its tab.
#include "editing/page_forms.h"

#include "editing/register_classes.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_page_controls.h"
#include "shell/tests/gui_test_support.h"

#include <functional>

namespace kuv::test {
namespace {

// Editing classes are registered after the base set-up has run; each test then makes its own tools
// and destroys them itself.
class PageForms : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterEditingClasses();
  }
};

// One row per tool class under test. The test handles both as TTool, so pages casts back to the
// concrete class and must name the same one that make creates.
struct PageHost {
  const char* what;
  std::function<TTool*()> make;
  std::function<TGuiPageControl*(TTool*)> pages;
};

const PageHost pageHosts[] = {
    {"form", [] { return new TNelpaPageForm; },
     [](TTool* t) { return As<TNelpaPageForm>(t)->GetPageForm()->PageControl; }},
    {"frame", [] { return new TNelpaPageFrame; },
     [](TTool* t) { return As<TNelpaPageFrame>(t)->GetPageFrame()->PageControl; }},
};

TEST_F(PageForms, PagesByNameBecomeTabsInOrderAndARenamedPageRenamesItsTab) {
  for (const PageHost& host : pageHosts) {
    SCOPED_TRACE(host.what);
    TTool* tool = host.make();
    // Each assignment adds a page instead of replacing the last name, so three assignments give
    // three tabs.
    for (const char* name : {"Porost", "Parcely", "Mapa"})
      tool->SetPropertyStringByName("NewPageName", name);
    TGuiPageControl* pages = host.pages(tool);
    ASSERT_EQ(pages->PageCount(), 3);
    const char* captions[] = {"Porost", "Parcely", "Mapa"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pages->PageCaption(i), captions[i]);
      // The tab's name comes from its position and its caption from the page: "Parcely" at index 1
      // is "Tab1".
      EXPECT_EQ(pages->Page(i)->GetName(), "Tab" + std::to_string(i));
    }
    auto* page = As<TNelpaFormPage>(As<TTechnology>(tool)->GetToolByName("Parcely"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTabSheet(), pages->Page(1));
    // Renamed after the lookup above, which needs the old name.
    page->SetName("Vlastníci");
    EXPECT_EQ(pages->PageCaption(1), "Vlastníci");
    DestroyElement(tool);
  }
}

TEST_F(PageForms, TheActivePageIndexShowsThatTabAndReadsBack) {
  auto* form = new TNelpaPageForm;
  for (const char* name : {"A", "B", "C"}) form->SetNewPageName(name);
  // The index counts from 0, so "1" is page "B"; it is checked on the control and as property
  // text.
  form->SetPropertyStringByName("ActivePageIndex", "1");
  EXPECT_EQ(form->GetPageForm()->PageControl->GetActivePageIndex(), 1);
  EXPECT_EQ(form->GetPropertyStringByName("ActivePageIndex"), "1");
  EXPECT_EQ(form->GetPageForm()->GetCaption(), "NELPAPage_Form");
  DestroyElement(form);
}

// The tab sheet exists and takes the page's name before any form holds it, and destroying the page
// must work without one.
TEST_F(PageForms, APageNotYetOnAFormIsFreedWithItsTool) {
  auto* page = new TNelpaFormPage;
  page->SetName("Sama");
  ASSERT_NE(page->GetTabSheet(), nullptr);
  EXPECT_EQ(page->GetTabSheet()->GetCaption(), "Sama");
  DestroyElement(page);
}

} // namespace
} // namespace kuv::test
