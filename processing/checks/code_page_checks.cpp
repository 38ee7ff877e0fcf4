// Code-page checks of texts: DireD text features and text properties of features.
#include "processing/checks/code_page_checks.h"

#include "exchange/dired_elements.h"
#include "model/class_registry.h"
#include "shell/czech_code_pages.h"
#include "symbology/ansi_text.h"

namespace kuv {

namespace {

// Tests whether a text fits an expected Czech code page and, when it does not, builds a message
// with the tags of pages that would accept it. Both CheckInput methods return true for input that
// passes or does not concern them, and false once an error element has been added. They share the
// acceptance test, the message start and FCodePage. In automatic mode FCodePage is carried from
// one DireD text to the next, so it ends up holding the page stored with the last text looked at.
std::string codePageTag(int32_t codePage) {
  switch (codePage) {
  case 0:
    return "[IBM]";
  case 1:
    return "[Kam]";
  case 852:
    return "[852]";
  case 1250:
    return "[1250]";
  default:
    return "";
  }
}

// A page outside the four gives -1, which accepts() lets through untested and codePageTag() turns
// into an empty tag.
int32_t storedCodePage(TCodePage cp) {
  switch (cp) {
  case TCodePage::cpIBM:
    return 0;
  case TCodePage::cpLatin2:
    return 852;
  case TCodePage::cpKamenickych:
    return 1;
  case TCodePage::cpWindows:
    return 1250;
  default:
    return -1;
  }
}
} // namespace

// --- TCheckTextCodePage --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckTextCodePage, TCheckTool, "CheckCodePages") {
  using T = TCheckTextCodePage;
  b.Integer<&T::GetCodePage, &T::SetCodePage>("CodePage");
  b.Integer<&T::GetErrCodePage, &T::SetErrCodePage>("ErrCodePage");
  b.Boolean<&T::GetMultiCp, &T::SetMultiCp>("MultiCp");
  b.Boolean<&T::GetAutoCodePage, &T::SetAutoCodePage>("AutoCodePage");
  b.Boolean<&T::GetRealCPOnly, &T::SetRealCPOnly>("RealCPOnly");
  b.Boolean<&T::GetIgnoreGeometry, &T::SetIgnoreGeometry>("IgnoreGeometry");
}

// The -1 means that no text has been met yet, so the first one cannot raise MultiCp. A CodePage
// set before this call is lost, even when the value is false.
void TCheckTextCodePage::SetAutoCodePage(bool value) {
  FAutoCodePage = value;
  FCodePage = -1;
  FMultiCp = false;
}

bool TCheckTextCodePage::accepts(int32_t codePage, const std::string& text) {
  const std::string bytes = Utf8ToAnsiBytes(text);
  switch (codePage) {
  case 0:
    return IsAsciiText(bytes);
  case 1:
    return IsKamenickyText(bytes);
  case 852:
    return IsCP852Text(bytes);
  case 1250:
    return IsWin1250Text(bytes);
  default:
    return true;
  }
}

std::string TCheckTextCodePage::messageStart() const {
  // The condition chooses between "cp " and the whole joined text: with page 852 expected, a text
  // that fits only 1250 reads "Má být [852] je [1250]".
  return FRealCPOnly ? std::string("cp ") : "Má být " + codePageTag(FCodePage) + " je ";
}

bool TCheckTextCodePage::CheckInput() {
  auto* text = As<TDiredTextElement>(GetInput());
  if (!text) return true;
  const bool hasGeometry = text->GetGeometry() != nullptr;
  if (!hasGeometry && !FIgnoreGeometry) return true;
  const int32_t stored = storedCodePage(text->FCodePage);
  if (FAutoCodePage) {
    // Stored pages 852 and then 1250 raise MultiCp at the second text; the test for >= 0 keeps the
    // initial -1 from counting as a page.
    if (FCodePage >= 0 && FCodePage != stored) FMultiCp = true;
    FCodePage = stored;
  } else if (stored != FCodePage) {
    // A differing stored page is only noted here and is no failure by itself; the text is still
    // tested against the unchanged FCodePage.
    FMultiCp = true;
    FErrCodePage = stored;
  }
  // With IgnoreGeometry, a text without geometry gets this far to update the page fields, but its
  // characters are not tested.
  if (!hasGeometry) return true;
  const std::string value = text->GetText();
  if (accepts(FCodePage, value)) return true;
  std::string message = messageStart();
  // Every accepting page adds its tag, so the message may end in several tags or in none.
  for (int32_t page : {1250, 852, 1})
    if (accepts(page, value)) message += codePageTag(page);
  FErrorElementText = message;
  AddErrorElement();
  return false;
}

// --- TCheckGeometryElementCodePage ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckGeometryElementCodePage, TCheckTextCodePage, "CheckCodePages") {
  using T = TCheckGeometryElementCodePage;
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
}

bool TCheckGeometryElementCodePage::CheckInput() {
  auto* feature = As<TGeometryElement>(GetInput());
  if (!feature || FPropertyName.empty()) return true;
  if (!feature->GetGeometry() && !FIgnoreGeometry) return true;
  const std::string value = feature->GetPropertyStringByName(FPropertyName);
  if (value.empty() || accepts(FCodePage, value)) return true;
  std::string message = messageStart();
  for (int32_t page : {1250, 852, 1})
    if (accepts(page, value)) {
      // Only the first accepting page counts, 1250 before 852 before 1. When none accepts,
      // FErrCodePage keeps its earlier value.
      FErrCodePage = page;
      message += codePageTag(page);
      break;
    }
  FErrorElementText = message + ": " + value;
  AddErrorElement();
  return false;
}

void RegisterCodePageCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckTextCodePage::StaticClass());
  RegisterElementClass(&TCheckGeometryElementCodePage::StaticClass());
}

} // namespace kuv
