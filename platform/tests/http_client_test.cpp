/*
 * Runs the HTTP client against test servers on the loopback address: posts, the decoding of
 * bodies, and downloads into files. A post returns an error status as an ordinary response and
 * throws EHttpError when the request is refused or no connection is made. A download reports
 * failure by returning false with an error text, and must then leave the target file untouched.
 * The loopback server answers by route and records the requests, so the tests can also check what
 * was sent, or that nothing was.
 */
#include "platform/http_client.h"

#include "platform/tests/loopback_http_server.h"
#include "platform/tests/streaming_http_server.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {
namespace {

// Reads the bytes unchanged; a file that cannot be opened gives an empty text, which the
// comparisons with "old" and "content" then reject.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HttpPost, SendsBodyAndHeadersExactly) {
  test::TLoopbackHttpServer server;
  server.Route("/post", {200, "OK", {{"Content-Type", "text/plain; charset=utf-8"}}, "answer"});
  THttpResponse response =
      HttpPost(server.Url("/post"), "a\r\nb\r\n",
               {{"Content-Type", "text/plain"}, {"Accept", "application/json"}, {"X-Key", "1"}});
  EXPECT_EQ(200, response.Status);
  EXPECT_EQ("OK", response.StatusText);
  EXPECT_EQ("answer", HttpBodyText(response));
  auto requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].Method);
  // The line ends and the trailing CR LF must arrive as they were given, with nothing trimmed or
  // converted.
  EXPECT_EQ("a\r\nb\r\n", requests[0].Body);
  EXPECT_EQ("text/plain", requests[0].Header("Content-Type"));
  EXPECT_EQ("application/json", requests[0].Header("Accept"));
  EXPECT_EQ("1", requests[0].Header("X-Key"));
}

TEST(HttpPost, ErrorStatusKeepsBodyAndReason) {
  test::TLoopbackHttpServer server;
  // No route is set for this path, so the server answers 404 with the body "missing"; the client
  // must return that and not throw.
  THttpResponse response = HttpPost(server.Url("/none"), "x", {});
  EXPECT_EQ(404, response.Status);
  EXPECT_EQ("Not Found", response.StatusText);
  EXPECT_EQ("missing", response.Body);
  // No Content-Type of the client's own.
  EXPECT_FALSE(server.Requests().at(0).HasHeader("Content-Type"));
}

TEST(HttpPost, RefusedRequestsSendNothing) {
  test::TLoopbackHttpServer server;
  // A line break inside a header's name or value would start a further header line, and the last
  // two addresses are not HTTP. Both kinds must be refused before anything goes out, which the
  // empty request list confirms.
  const struct {
    std::string url;
    THttpHeaders headers;
  } cases[] = {
      {server.Url("/post"), {{"X-Key", "1\r\nX-Evil: 2"}}},
      {server.Url("/post"), {{"X-Key", "1\nX-Evil: 2"}}},
      {server.Url("/post"), {{"X-Ke\ry", "1"}}},
      {"file:///etc/passwd", {}},
      {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/post", {}},
  };
  for (const auto& c : cases) EXPECT_THROW(HttpPost(c.url, "a", c.headers), EHttpError) << c.url;
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpPost, ClosedPortRaises) {
  int port;
  {
    // The server lives only in this block, so its port was free to use a moment ago and has no
    // listener afterwards.
    test::TLoopbackHttpServer server;
    port = server.Port();
  }
  EXPECT_THROW(HttpPost("http://127.0.0.1:" + std::to_string(port) + "/", "a", {}), EHttpError);
}

TEST(HttpBodyText, DecodesByDeclaredCharset) {
  const struct {
    // The letter ž is byte 9E in windows-1250 and BE in ISO-8859-2. With no charset declared,
    // valid UTF-8 is taken as it stands, while a lone 9E is not valid UTF-8 and is read as
    // windows-1250.
    std::string type, body, text;
  } cases[] = {
      {"text/plain; charset=windows-1250", "\x9e", "ž"},
      {"text/plain; charset=ISO-8859-2", "\xbe", "ž"},
      {"text/plain; charset=utf-8", "ž", "ž"},
      {"text/plain", "ž", "ž"},
      {"text/plain", "\x9e", "ž"},
  };
  for (const auto& c : cases) {
    THttpResponse response;
    response.ContentType = c.type;
    response.Body = c.body;
    EXPECT_EQ(c.text, HttpBodyText(response)) << c.type;
  }
}

TEST(HttpGetToFile, StoresResourceAndFollowsRedirect) {
  auto dir = test::MakeTestFolder("kuv_http_");
  test::TLoopbackHttpServer server;
  server.Route("/file", {200, "OK", {}, "content"});
  server.Route("/moved", {302, "Found", {{"Location", server.Url("/file")}}, ""});
  for (const char* target : {"/file", "/moved"}) {
    const auto path = dir / "out.txt";
    // Without this, the second round could pass on the content the first one stored.
    std::filesystem::remove(path);
    EXPECT_TRUE(HttpGetToFile(server.Url(target), path.string())) << target;
    EXPECT_EQ("content", fileText(path)) << target;
  }
  std::filesystem::remove_all(dir);
}

TEST(HttpGetToFile, FailuresLeaveFileAsItWas) {
  auto dir = test::MakeTestFolder("kuv_http_");
  test::TLoopbackHttpServer server;
  // A redirect must not lead from HTTP to a local file, just as a file address given directly
  // fails in the cases below.
  server.Route("/to-file", {302, "Found", {{"Location", "file:///etc/hostname"}}, ""});
  server.Route("/error", {500, "Internal Server Error", {}, "broken"});
  int closedPort;
  {
    test::TLoopbackHttpServer gone;
    closedPort = gone.Port();
  }
  const std::string cases[] = {
      server.Url("/none"),    server.Url("/error"),
      server.Url("/to-file"), "http://127.0.0.1:" + std::to_string(closedPort) + "/",
      "file:///etc/hostname",
  };
  const auto path = dir / "kept.txt";
  for (const std::string& url : cases) {
    // Each round restores the old content, so damage done by one case is not blamed on the next.
    std::ofstream(path, std::ios::binary) << "old";
    std::string error;
    EXPECT_FALSE(HttpGetToFile(url, path.string(), &error)) << url;
    EXPECT_FALSE(error.empty()) << url;
    EXPECT_EQ("old", fileText(path)) << url;
  }
  // The kept file is the only entry, so a failed download leaves no partial file beside it.
  EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(dir),
                              std::filesystem::directory_iterator()));
  std::filesystem::remove_all(dir);
}

// Answers that never end or that drip a few bytes at a time: a download with bounds ends at its
// size, at its time or when its question says so, fails, and leaves the file as it was. The
// server would go on for 20 s or 512 MB.
TEST(HttpGetToFile, BoundsEndEndlessAndDrippingAnswers) {
  auto dir = test::MakeTestFolder("kuv_http_");
  // Counts how often the client asks whether to stop; the third case says yes on the third call.
  // The lambda holds a reference to it.
  int asked = 0;
  const struct {
    const char* what;
    int drip, interval; // 0: endless
    // In order: most bytes, most milliseconds and the question. Zero or an empty question sets no
    // bound, so each case tests one bound alone.
    THttpLimits limits;
  } cases[] = {
      {"endless, at most 1 MiB", 0, 0, {int64_t{1} << 20, 0, {}}},
      {"dripping, at most 300 ms", 3, 20, {0, 300, {}}},
      {"dripping, broken off", 3, 20, {0, 0, [&] { return ++asked > 2; }}},
  };
  const auto path = dir / "tile.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TStreamingHttpServer server(c.drip, c.interval);
    std::ofstream(path, std::ios::binary) << "old";
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(HttpGetToFile(server.Url("/tile"), path.string(), &error, c.limits));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ("old", fileText(path));
    // The server can send more than the client accepts, since data also waits in socket buffers;
    // 64 MiB allows for that and is still far below the 512 MB it would send.
    EXPECT_LT(server.BytesSent(), int64_t{64} << 20);
  }
  // Shows that the download ended because of the question and not for another reason before the
  // third call.
  EXPECT_GT(asked, 2);
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kuv
