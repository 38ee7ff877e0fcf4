// HTTP requests over libcurl: a POST that answers the response, and a GET that stores the resource
// in a file.
#include "platform/http_client.h"

#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/utf8.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

namespace kuv {

namespace {

// libcurl wants its global set-up done before handles are used. HttpPost and HttpGetToFile both
// call this first; call_once makes concurrent first callers wait until it has finished.
void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which would be
  // undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True for an address whose scheme is http or https.
bool webAddress(const std::string& url) {
  const std::string head = lower(url.substr(0, 8));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool hasLineBreak(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; a view built from the plain literal
  // would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Stands in when headerLine found no phrase. A code outside this table gives an empty text.
std::string standardReason(long status) {
  switch (status) {
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 202:
    return "Accepted";
  case 204:
    return "No Content";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 303:
    return "See Other";
  case 304:
    return "Not Modified";
  case 307:
    return "Temporary Redirect";
  case 308:
    return "Permanent Redirect";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 409:
    return "Conflict";
  case 500:
    return "Internal Server Error";
  case 501:
    return "Not Implemented";
  case 502:
    return "Bad Gateway";
  case 503:
    return "Service Unavailable";
  case 504:
    return "Gateway Timeout";
  default:
    return {};
  }
}

// The settings both requests share: protocols, verification, time-outs.
void commonOptions(CURL* curl, const std::string& url, char* errorBuffer) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // webAddress has checked only the first address; the redirect setting holds each later hop of
  // HttpGetToFile to the same two schemes.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps libcurl from using signals for its time-outs, which matters in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // libcurl keeps this pointer and does not copy the buffer, so the caller's array must stay valid
  // during the transfer.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

// The reason phrase of the last status line seen ("HTTP/1.1 404 Not Found").
size_t headerLine(char* data, size_t size, size_t count, void* user) {
  auto* reason = static_cast<std::string*>(user);
  const std::string_view line(data, size * count);
  // One transfer can bring several status lines, such as an interim 100 before the final 200.
  // Clearing at each one leaves only the last phrase.
  if (line.rfind("HTTP/", 0) == 0) {
    reason->clear();
    size_t first = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the code, and the phrase starts
    // at 13. A line without a second space leaves the reason empty.
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos) {
      std::string_view text = line.substr(second + 1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
      reason->assign(text);
    }
  }
  // Any other count returned here would make libcurl abort the transfer.
  return size * count;
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string curlError(CURLcode code, const char* buffer) {
  // The buffer starts out zeroed, so a first byte other than NUL means libcurl wrote a detailed
  // message; otherwise the general text of the code serves.
  return buffer && *buffer ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

} // namespace

THttpResponse HttpPost(const std::string& url, const std::string& body,
                       const THttpHeaders& headers) {
  if (!webAddress(url)) throw EHttpError("Unsupported address: " + url);
  std::vector<std::string> lines;
  bool contentType = false;
  for (const auto& [name, value] : headers) {
    // All headers are checked in this loop, before a handle exists, so one bad header means that
    // nothing is sent.
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value))
      throw EHttpError("Invalid header: " + name);
    const std::string key = lower(name);
    if (key == "content-type") contentType = true;
    // An empty Content-Type or Accept sends no such header (and none of the
    // client's own); any other empty header is sent empty ("name;").
    if (value.empty())
      lines.push_back(key == "content-type" || key == "accept" ? name + ":" : name + ";");
    else
      lines.push_back(name + ": " + value);
  }
  // Left alone, libcurl adds its own form Content-Type to a POST. A line with a name, a colon and
  // no value suppresses it.
  if (!contentType) lines.emplace_back("Content-Type:");
  initCurl();
  TCurl curl(curl_easy_init());
  if (!curl) throw EHttpError("The HTTP client cannot start");
  char errorBuffer[CURL_ERROR_SIZE] = {};
  commonOptions(curl.get(), url, errorBuffer);
  TSlist list;
  for (const std::string& line : lines) {
    // The append returns the head of the list, or null on failure with the old list untouched.
    // list therefore keeps ownership until the result is checked, and gives it up before taking
    // the returned head; a reset without the release would free the nodes still in use.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw EHttpError("The HTTP client cannot start");
    (void)list.release();
    list.reset(grown);
  }
  // Without "Expect: 100-continue" the body goes at once.
  curl_slist* grown = curl_slist_append(list.get(), "Expect:");
  if (!grown) throw EHttpError("The HTTP client cannot start");
  (void)list.release();
  list.reset(grown);
  THttpResponse response;
  std::string reason;
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  // libcurl does not copy the body, so it must outlive the perform call. The explicit size below
  // lets it hold NUL bytes.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &headerLine);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reason);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.Body);
  const CURLcode code = curl_easy_perform(curl.get());
  // An HTTP error status still gives CURLE_OK, since libcurl is not told to fail on one; only a
  // failed transfer raises here.
  if (code != CURLE_OK) throw EHttpError(curlError(code, errorBuffer));
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.Status);
  char* type = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
  // The text belongs to the handle, so it is copied before curl is released. The pointer is null
  // when the server declared no type.
  if (type) response.ContentType = type;
  response.StatusText = reason.empty() ? standardReason(response.Status) : reason;
  return response;
}

namespace {

// The state that HttpGetToFile shares with its two callbacks. The pointers are borrowed and must
// stay valid for the whole transfer; file stays empty until there is a body to store.
struct TDownload {
  std::optional<TReplacingFile> file;
  const std::string* path = nullptr;
  CURL* curl = nullptr;
  const THttpLimits* limits = nullptr;
  int64_t received = 0;
  // Set when a callback itself stopped the transfer, with the reason in error.
  bool failed = false;
  std::string error;
};

size_t writeDownload(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<TDownload*>(user);
  const size_t bytes = size * count;
  // Counted before writing, so the piece that crosses the limit is not stored: with a limit of
  // 1000, 900 bytes received and 200 more make 1100 and end the transfer. Exactly 1000 passes.
  download->received += static_cast<int64_t>(bytes);
  const int64_t most = download->limits->MaxBytes;
  if (most > 0 && download->received > most) {
    download->failed = true;
    download->error = "The answer is larger than " + std::to_string(most) + " bytes";
    return 0;
  }
  long status = 0;
  curl_easy_getinfo(download->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return bytes; // an error page: read and dropped
  // Exceptions must not pass through libcurl's C code, so they become a stored message, and the
  // short count of 0 makes libcurl stop.
  try {
    if (!download->file) download->file.emplace(*download->path);
    download->file->Write(data, bytes);
  } catch (const std::exception& e) {
    download->failed = true;
    download->error = e.what();
    return 0;
  }
  return bytes;
}

// Asked by the client during the transfer: a true answer of the limits' question ends it.
int downloadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* download = static_cast<TDownload*>(user);
  bool broken = false;
  try {
    broken = download->limits->Broken();
  } catch (...) {
    // A question that throws counts as a yes, and the exception stays out of libcurl.
    broken = true;
  }
  if (!broken) return 0;
  download->failed = true;
  download->error = "The download was broken off";
  return 1;
}

} // namespace

bool HttpGetToFile(const std::string& url, const std::string& path, std::string* error,
                   const THttpLimits& limits) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!webAddress(url)) return fail("Unsupported address: " + url);
  initCurl();
  TCurl curl(curl_easy_init());
  if (!curl) return fail("The HTTP client cannot start");
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TDownload download;
  download.path = &path;
  download.curl = curl.get();
  download.limits = &limits;
  commonOptions(curl.get(), url, errorBuffer);
  // This stops a body whose declared size is too large; writeDownload counts what arrives, which
  // also covers a body of undeclared length.
  if (limits.MaxBytes > 0)
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.MaxBytes));
  if (limits.MaxMilliseconds > 0)
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limits.MaxMilliseconds));
  if (limits.Broken) {
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &downloadProgress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &download);
    // libcurl calls the progress function only when NOPROGRESS is off.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  }
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &writeDownload);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &download);
  const CURLcode code = curl_easy_perform(curl.get());
  // Asked before code, because a stop by a callback also makes libcurl report an error, whose
  // general text would hide the real reason.
  if (download.failed) return fail(download.error);
  if (code != CURLE_OK) return fail(curlError(code, errorBuffer));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400 || status < 200) return fail("HTTP status " + std::to_string(status));
  try {
    // Without body bytes writeDownload never opened the file, so it is created here and an empty
    // resource still replaces path.
    if (!download.file) download.file.emplace(path); // an empty resource
    download.file->Commit();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return true;
}

std::string HttpBodyText(const THttpResponse& response) {
  const std::string type = lower(response.ContentType);
  std::string charset;
  // For text/html; charset="ISO-8859-2"; x=y the lowered rest after "charset=" is cut at the
  // semicolon and loses its quotes, leaving iso-8859-2.
  if (size_t at = type.find("charset="); at != std::string::npos) {
    charset = type.substr(at + 8);
    if (size_t end = charset.find_first_of("; "); end != std::string::npos) charset.resize(end);
    charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
  }
  auto validUtf8 = [](std::string_view s) {
    for (size_t pos = 0; pos < s.size();)
      if (Utf8Next(s, pos) == 0xFFFD) return false;
    return true;
  };
  if (charset == "windows-1250" || charset == "cp1250")
    return CodePageToUtf8(response.Body, TCodePage::cpWindows);
  if (charset == "iso-8859-2" || charset == "iso8859-2" || charset == "latin2")
    return CodePageToUtf8(response.Body, TCodePage::cpISO8859_2);
  // The names cross here: cpLatin2 serves CP852, while the charset called latin2 is ISO 8859-2,
  // handled above.
  if (charset == "ibm852" || charset == "cp852")
    return CodePageToUtf8(response.Body, TCodePage::cpLatin2);
  if (charset == "iso-8859-1" || charset == "latin1") {
    std::string out;
    // ISO 8859-1 bytes equal their code points, so 0xE9 is appended as U+00E9. The unsigned type
    // keeps high bytes from turning negative.
    for (unsigned char c : response.Body) Utf8Append(out, c);
    return out;
  }
  // Guessing is for a missing charset only. A named one that no branch above knows, like utf-8
  // itself, gets its bytes back unchanged.
  if (charset.empty() && !validUtf8(response.Body))
    return CodePageToUtf8(response.Body, TCodePage::cpWindows);
  return response.Body;
}

} // namespace kuv
