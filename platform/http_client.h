// HTTP requests over libcurl: a POST that answers the response, and a GET that stores the resource
// in a file.
#pragma once

#include "platform/exceptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// A request that failed as a whole: no connection, a name that cannot be
// resolved, a refused address or header, a certificate that does not
// verify. The text says why.
class EHttpError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// One response: the status code and its reason phrase (the standard phrase
// of the code when the server sent none, as HTTP/2 never does), the declared
// Content-Type and the body as received.
struct THttpResponse {
  long Status = 0;
  std::string StatusText;
  std::string ContentType;
  std::string Body;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Only http and https addresses are fetched; certificates and host names
// are verified. A header whose name or value holds CR, LF or NUL is refused
// before anything is sent, so a value cannot add headers or requests of its
// own. Connecting gives up after 30 s and a transfer that moves less than 1
// byte a second for 60 s is aborted.

// POSTs the body with the headers in order (an empty value of Content-Type
// or Accept sends no such header; other headers are sent empty). Redirects are not followed. Any
// status is a response: the body of an error page is answered like any other. Raises EHttpError
// when no response came.
THttpResponse HttpPost(const std::string& url, const std::string& body,
                       const THttpHeaders& headers);

// Bounds of one download, each 0 (or empty) for none: the bytes of the body
// (a larger declared or received body ends it), the milliseconds the whole
// transfer may take, and a question asked at least once a second while it
// runs (on the calling thread), whose true ends it.
struct THttpLimits {
  int64_t MaxBytes = 0;
  int64_t MaxMilliseconds = 0;
  std::function<bool()> Broken;
};

// GETs the resource (following redirects, each of them again http or https)
// into the file at path (a path of this system), written under a temporary
// name and renamed over path only when the whole body arrived with a status
// below 400 within the limits; on any failure path is left as it was. False
// with the reason in *error (when given) on failure; never throws.
bool HttpGetToFile(const std::string& url, const std::string& path, std::string* error = nullptr,
                   const THttpLimits& limits = {});

// The body as UTF-8 text by the charset that the Content-Type names
// (UTF-8, Windows-1250, ISO 8859-2, CP852, US-ASCII, ISO 8859-1); without
// one, UTF-8 when the bytes are valid UTF-8, else Windows-1250.
std::string HttpBodyText(const THttpResponse& response);

} // namespace kuv
