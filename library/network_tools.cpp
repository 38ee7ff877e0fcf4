// Script library: downloading a URL into a file and POSTing a text over HTTP.
#include "library/network_tools.h"

#include "devices/web/url_download.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/http_client.h"

namespace kuv {

// Script tools that talk to web servers and report through Result. The download hands its two
// properties on and turns the outcome into "1" or "0". The POST gathers custom headers in a list
// created on first use, joins the input lines into a body, sends both and keeps the status text
// and the answer.
KUV_IMPLEMENT_CLASS(TWGet, TResultTool, "t_PexPro1") {
  using T = TWGet;
  b.FieldString<&T::FURL>("URL");
  b.FieldString<&T::FFileName>("FileName");
}

std::string TWGet::NumberToPropertyName(int32_t number) {
  if (number == 0) return "URL";
  return number > 0 ? "FileName" : std::string();
}

void TWGet::DoIt() {
  FResult = "1";
  if (!DownloadUrlToFile(FURL, FFileName)) FResult = "0";
}

KUV_IMPLEMENT_CLASS(THTTP_POST, TResultTool, "t_PexPro1") {
  using T = THTTP_POST;
  b.FieldString<&T::FURL>("URL");
  b.FieldString<&T::FContentType>("ContentType");
  b.FieldString<&T::FAccept>("Accept");
  b.FieldString<&T::FStatusText>("StatusText");
  b.String<nullptr, &T::SetNexCustomHeader>("NexCustomHeader");
}

std::string THTTP_POST::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"URL", "ContentType", "Accept"};
  if (number >= 0 && number < 3) return names[number];
  // Positions from 3 on all name the same property, and each assignment adds a header, so a call
  // can pass several.
  return number >= 3 ? "NexCustomHeader" : std::string();
}

void THTTP_POST::SetNexCustomHeader(const std::string& value) {
  if (!FHeaders) {
    FHeaders = new TStringListElement;
    AddElement(FHeaders);
  }
  FHeaders->AddNameIsValue(value);
}

void THTTP_POST::ForgetChild(TElement* child) {
  TResultTool::ForgetChild(child);
  // The pointer must go with the child, or the next run would read a removed list. A later header
  // starts a new one.
  if (child && child == FHeaders) FHeaders = nullptr;
}

void THTTP_POST::DoIt() {
  FResult.clear();
  auto* input = As<TStringListElement>(GetInput());
  if (!input) return;
  std::string body;
  // The last item gets its line end too: "a" and "b" give "a\r\nb\r\n".
  for (int i = 0; i < input->Count(); ++i) body += input->GetString(i) + "\r\n";
  THttpHeaders headers = {{"Content-Type", FContentType}, {"Accept", FAccept}};
  if (FHeaders)
    for (int i = 0; i < FHeaders->Count(); ++i)
      headers.emplace_back(FHeaders->GetNameAtIndex(i), FHeaders->GetString(i));
  const THttpResponse response = HttpPost(FURL, EncodeAnsiText(body), headers);
  FStatusText = response.StatusText;
  FResult = HttpBodyText(response);
}

} // namespace kuv
