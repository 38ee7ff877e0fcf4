// Script library: downloading a URL into a file and POSTing a text over HTTP.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStringListElement;

// "1" when the resource at URL was stored in FileName, "0" when the
// download failed (nothing is raised). Positional: URL, then FileName.
class TWGet : public TResultTool {
  KUV_CLASS(TWGet)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FURL, FFileName;
};

// POSTs the items of the input string list (each followed by CR LF, in
// Windows-1250) to URL with the Content-Type, Accept and custom headers
// (NexCustomHeader: name=value); Result is the response body as text and
// StatusText its status text, error pages included. Without a string list
// input nothing is sent. A failed request (no answer, an address other than
// http or https, a header holding a line break) raises, leaving Result
// empty and StatusText as it was. The header list is a child of the tool.
class THTTP_POST : public TResultTool {
  KUV_CLASS(THTTP_POST)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void SetNexCustomHeader(const std::string& value);
  std::string FURL, FContentType, FAccept, FStatusText;

protected:
  void ForgetChild(TElement* child) override;

private:
  TStringListElement* FHeaders = nullptr;
};

} // namespace kuv
