// Tab sheets made on their own and put into a page control later.
#include "platform/gui/gui_page_controls.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_layout_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kuv {
namespace {

// Follows one sheet from a heap object without a page control, through its life as a tab, to its
// deletion, checking that tab count, caption and owner keep in step.
class GuiTabSheetTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
};

TEST_F(GuiTabSheetTest, ASheetBecomesTheLastTabAndItsCaptionIsTheTabsText) {
  TGuiPageControl pages;
  pages.AddPage("První");
  // Starts with page index -1. Once attached it is owned by the page control, yet deleting it
  // directly is allowed and removes its tab.
  auto* sheet = new TGuiTabSheet;
  sheet->SetCaption("Druhá");
  EXPECT_EQ(sheet->GetPageIndex(), -1);
  sheet->SetPageControl(&pages);
  ASSERT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(pages.Page(1), sheet);
  EXPECT_EQ(sheet->GetOwner(), &pages) << "the page control frees it with itself";
  EXPECT_EQ(pages.PageCaption(1), "Druhá");
  EXPECT_TRUE(sheet->SetProperty("Caption", "Třetí"));
  EXPECT_EQ(pages.PageCaption(1), "Třetí");
  sheet->SetPageControl(&pages);
  EXPECT_EQ(pages.PageCount(), 2) << "a sheet is in one page control once";
  delete sheet;
  EXPECT_EQ(pages.PageCount(), 1) << "a freed sheet takes its tab away";
}

} // namespace
} // namespace kuv
