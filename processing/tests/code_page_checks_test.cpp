// The code-page checks over DireD texts and feature properties: the acceptance tests run on the
// text's ANSI bytes, as a DireD text keeps them.
#include "processing/checks/code_page_checks.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The text lives in the geometry, so without geometry the text argument is dropped and the feature
// carries nothing but its code page.
TDiredTextElement* diredText(const std::string& text, TCodePage cp, bool withGeometry = true) {
  auto* feature = new TDiredTextElement;
  if (withGeometry) {
    auto* geometry = new TTextElement;
    geometry->SetText(text);
    feature->SetGeometry(geometry);
  }
  feature->FCodePage = cp;
  return feature;
}

class CodePageChecks : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  // The layer is freed here, not left to the destructor, so that its features go while the
  // interface is still installed.
  void TearDown() override {
    layer.reset();
    SetUserInterface(nullptr);
  }
  // Runs the check over one feature; the answer and the error element's name
  // (empty when none was recorded).
  std::pair<bool, std::string> run(TCheckTextCodePage& check, TGeometryElement* feature) {
    // The layer takes the feature over and keeps it alive until TearDown, beyond the end of the
    // check that refers to it.
    layer->AddElement(feature);
    // A check may be run over several features and keeps its errors, so the count before the run
    // tells whether this run added one and at which index it stands.
    const int before = check.GetHasErrors() ? check.GetErrors()->Count() : 0;
    check.SetInput(feature);
    check.SetCreateErrorElements(true);
    // Calls the test itself instead of DoIt, which gives the plain answer instead of an error
    // code.
    const bool passed = check.CheckInput();
    std::string name;
    if (check.GetHasErrors() && check.GetErrors()->Count() > before)
      name = check.GetErrors()->At(before)->GetName();
    return {passed, name};
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TGeometryElementCollection> layer =
      std::make_unique<TGeometryElementCollection>();
};

TEST_F(CodePageChecks, TextsAgainstTheLetterTables) {
  struct Case {
    const char* text;
    int32_t codePage;
    bool realOnly;
    bool passes;
    const char* message;
  };
  // The message names the expected page first and then the pages whose letters fit: "č" fits both
  // 1250 and 852, "a±b" fits none and leaves the list empty. With RealCPOnly the message shrinks
  // to "cp" and the fitting pages. Unaccented text passes under each page tried, and page 7
  // accepts the very text that 852 refuses.
  const std::vector<Case> cases = {
      {"Prilis zlutoucky kun", 0, false, true, ""},
      {"Prilis zlutoucky kun", 852, false, true, ""},
      {"Prilis zlutoucky kun", 1250, false, true, ""},
      {"Prilis zlutoucky kun", 1, false, true, ""},
      {"Příliš", 852, false, false, "Má být [852] je [1250]"},
      {"Příliš", 1250, false, true, ""},
      {"č", 0, false, false, "Má být [IBM] je [1250][852]"},
      {"č", 0, true, false, "cp [1250][852]"},
      {"Příliš", 852, true, false, "cp [1250]"},
      {"a±b", 1250, false, false, "Má být [1250] je "},
      {"Příliš", 7, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.codePage));
    TCheckTextCodePage check;
    check.SetCodePage(c.codePage);
    check.SetRealCPOnly(c.realOnly);
    // The texts are stored as cpWindows whatever page is expected, so the rows differ in the text
    // and in the page it is tested against, not in the storage.
    const auto [passed, message] = run(check, diredText(c.text, TCodePage::cpWindows));
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(CodePageChecks, AutoCodePageFollowsEachTextAndNotesSeveralPages) {
  TCheckTextCodePage check;
  check.SetCodePage(1250);
  check.SetMultiCp(true);
  // Switching this on discards what was set just before: the page goes back to -1, meaning none
  // taken yet, and MultiCp to false.
  check.SetAutoCodePage(true);
  EXPECT_EQ(check.GetCodePage(), -1);
  EXPECT_FALSE(check.GetMultiCp());
  // Stored as 852: tested against 852, where "Příliš" read as 1250 fails.
  auto first = run(check, diredText("Příliš", TCodePage::cpLatin2));
  EXPECT_FALSE(first.first);
  EXPECT_EQ(first.second, "Má být [852] je [1250]");
  // The page was taken from the text. Being the first one, it is not a difference, so MultiCp
  // stays false; the second text's 1250 differs from this 852 and sets it.
  EXPECT_EQ(check.GetCodePage(), 852);
  EXPECT_FALSE(check.GetMultiCp());
  auto second = run(check, diredText("Příliš", TCodePage::cpWindows));
  EXPECT_TRUE(second.first);
  EXPECT_EQ(check.GetCodePage(), 1250);
  EXPECT_TRUE(check.GetMultiCp());
}

TEST_F(CodePageChecks, StoredPageDifferingFromTheExpectedOneIsNoted) {
  TCheckTextCodePage check;
  check.SetCodePage(852);
  // "abc" has no accented letter to object to, so what is noted comes from the stored page alone:
  // it differs from 852 and is kept as ErrCodePage.
  run(check, diredText("abc", TCodePage::cpKamenickych));
  EXPECT_TRUE(check.GetMultiCp());
  EXPECT_EQ(check.GetErrCodePage(), 1);
  // Without geometry a text is passed over unless IgnoreGeometry is set,
  // and then only the bookkeeping runs.
  TCheckTextCodePage bare;
  bare.SetCodePage(852);
  // The answer is true with and without IgnoreGeometry; the difference shows in MultiCp, which
  // stays false here because the text is passed over before its page is compared.
  EXPECT_TRUE(run(bare, diredText("", TCodePage::cpWindows, false)).first);
  EXPECT_FALSE(bare.GetMultiCp());
  bare.SetIgnoreGeometry(true);
  EXPECT_TRUE(run(bare, diredText("", TCodePage::cpWindows, false)).first);
  EXPECT_TRUE(bare.GetMultiCp());
  EXPECT_EQ(bare.GetErrCodePage(), 1250);
}

TEST_F(CodePageChecks, PropertyValues) {
  struct Case {
    const char* value;
    int32_t codePage;
    bool passes;
    const char* message;
    int32_t errCodePage; // after the run; starts at 99
  };
  // The value is appended to the message. For "č" one page is named, 1250, where the text check
  // lists 852 as well. ErrCodePage takes the page found; it keeps its 99 when the value passes and
  // also for "a±b", where no page fits.
  const std::vector<Case> cases = {
      {"", 0, true, "", 99},
      {"Lesni", 0, true, "", 99},
      {"Lesní", 0, false, "Má být [IBM] je [1250]: Lesní", 1250},
      {"č", 0, false, "Má být [IBM] je [1250]: č", 1250},
      {"a±b", 852, false, "Má být [852] je : a±b", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TCheckGeometryElementCodePage check;
    check.SetCodePage(c.codePage);
    check.SetErrCodePage(99);
    check.SetPropertyName("Name");
    // The feature needs geometry of some kind, since a failure without it would leave no error
    // element to read the message from.
    auto* feature = new TGeometryElement;
    auto* point = new TPointElement;
    point->SetMinX(1);
    point->SetMinY(1);
    feature->SetGeometry(point);
    feature->SetName(c.value);
    const auto [passed, message] = run(check, feature);
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(check.GetErrCodePage(), c.errCodePage);
  }
  // Without a property name nothing is examined.
  TCheckGeometryElementCodePage none;
  none.SetCodePage(0);
  // The same letter fails under page 0 when a property is named, so the pass here is due to the
  // missing name.
  EXPECT_TRUE(run(none, diredText("č", TCodePage::cpWindows)).first);
}

} // namespace
} // namespace kuv
