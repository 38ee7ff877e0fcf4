// Checks that texts are written in the expected Czech code page: the text of DireD text
// features, and any text property of a feature.
#pragma once

#include "processing/checks/check_framework.h"

#include <string>

namespace kuv {

// Code-page numbers: 0 plain ASCII ("[IBM]"), 1 Kamenický ("[Kam]"), 852
// ("[852]") and 1250 ("[1250]"); any other number accepts every text.
// A text is tested on its ANSI bytes: the bytes of the source read as
// Windows-1250, which is how a DireD text keeps them.

// The text of every DireD text feature must be accepted by CodePage. With
// AutoCodePage the expected page follows the page stored with each text;
// MultiCp tells that texts of several stored pages were met.
class TCheckTextCodePage : public TCheckTool {
  KUV_CLASS(TCheckTextCodePage)
public:
  bool CheckInput() override;
  std::string GetErrorMsg() override { return FErrorElementText; }

  int32_t GetCodePage() const { return FCodePage; }
  void SetCodePage(int32_t value) { FCodePage = value; }
  int32_t GetErrCodePage() const { return FErrCodePage; }
  void SetErrCodePage(int32_t value) { FErrCodePage = value; }
  bool GetMultiCp() const { return FMultiCp; }
  void SetMultiCp(bool value) { FMultiCp = value; }
  bool GetAutoCodePage() const { return FAutoCodePage; }
  // Either value also sets CodePage -1 and clears MultiCp.
  void SetAutoCodePage(bool value);
  bool GetRealCPOnly() const { return FRealCPOnly; }
  void SetRealCPOnly(bool value) { FRealCPOnly = value; }
  bool GetIgnoreGeometry() const { return FIgnoreGeometry; }
  void SetIgnoreGeometry(bool value) { FIgnoreGeometry = value; }
  const std::string& GetErrorElementText() const { return FErrorElementText; }

protected:
  // "cp " with RealCPOnly, else "Má být " + the tag of CodePage + " je ".
  std::string messageStart() const;
  // Whether the acceptance test of the page takes the UTF-8 text.
  static bool accepts(int32_t codePage, const std::string& text);

  int32_t FCodePage = 0;
  int32_t FErrCodePage = 0;
  bool FMultiCp = false;
  bool FAutoCodePage = false;
  bool FRealCPOnly = false;
  bool FIgnoreGeometry = false;
  std::string FErrorElementText;
};

// The property PropertyName of every feature must be accepted by CodePage;
// a failure names the first page that accepts it (ErrCodePage) and the value.
class TCheckGeometryElementCodePage : public TCheckTextCodePage {
  KUV_CLASS(TCheckGeometryElementCodePage)
public:
  bool CheckInput() override;

  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }

private:
  std::string FPropertyName;
};

void RegisterCodePageCheckClasses();

} // namespace kuv
