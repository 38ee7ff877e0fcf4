/*
 * Runs the POST and download tools against an HTTP server on the local machine, so no outside
 * network is needed. The server answers by its routes and records what it received; tests
 * therefore check both what the tool reports and what was really sent. An empty request list
 * proves that a call was stopped before it reached the server.
 */
#include "library/network_tools.h"

#include "library/tests/library_fixture.h"
#include "model/typed_values.h"
#include "platform/http_client.h"
#include "platform/tests/loopback_http_server.h"

namespace kuv {
namespace {

class NetworkTools : public test::LibraryTest {
protected:
  // The list belongs to the test, which deletes it after the tool.
  TStringListElement* lines(std::initializer_list<std::string> texts) {
    auto* list = new TStringListElement;
    for (const std::string& text : texts) list->AddString(text);
    return list;
  }
};

TEST_F(NetworkTools, PostSendsLinesAndHeaders) {
  test::TLoopbackHttpServer server;
  // Byte 9E is ž in Windows-1250, so the answer must be decoded by the charset its header names.
  server.Route("/api", {200, "OK", {{"Content-Type", "text/plain; charset=windows-1250"}}, "\x9e"});
  TStringListElement* body = lines({"a", "b"});
  // After the address come the content type, the accepted type and then extra headers as
  // Name=Value. X-Empty has no value and is left out.
  TTool* t = tool("THTTP_POST", body,
                  {server.Url("/api"), "text/plain", "application/json", "X-Key=1", "X-Empty"});
  t->DoIt();
  EXPECT_EQ("ž", t->GetPropertyStringByName("Result"));
  EXPECT_EQ("OK", t->GetPropertyStringByName("StatusText"));
  const auto requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].Method);
  // Every line is closed with CR LF, the last one too.
  EXPECT_EQ("a\r\nb\r\n", requests[0].Body);
  EXPECT_EQ("text/plain", requests[0].Header("Content-Type"));
  EXPECT_EQ("application/json", requests[0].Header("Accept"));
  EXPECT_EQ("1", requests[0].Header("X-Key"));
  EXPECT_FALSE(requests[0].HasHeader("X-Empty"));
  delete t;
  delete body;
}

TEST_F(NetworkTools, PostReturnsErrorBodyWithStatusText) {
  test::TLoopbackHttpServer server;
  TStringListElement* body = lines({"čí"});
  // No route is set for this path; the server's 404 is an ordinary answer whose body lands in
  // Result, not an exception.
  TTool* t = tool("THTTP_POST", body, {server.Url("/none")});
  t->DoIt();
  EXPECT_EQ("missing", t->GetPropertyStringByName("Result"));
  EXPECT_EQ("Not Found", t->GetPropertyStringByName("StatusText"));
  EXPECT_EQ("\xe8\xed\r\n", server.Requests().at(0).Body); // Windows-1250 bytes
  delete t;
  delete body;
}

TEST_F(NetworkTools, PostWithoutStringListSendsNothing) {
  test::TLoopbackHttpServer server;
  TStringElement text;
  for (TElement* input : {static_cast<TElement*>(nullptr), static_cast<TElement*>(&text)}) {
    TTool* t = tool("THTTP_POST", input, {server.Url("/api")});
    // A preset value shows that the tool clears Result even when it has nothing to send.
    t->SetPropertyStringByName("Result", "before");
    t->DoIt();
    EXPECT_EQ("", t->GetPropertyStringByName("Result"));
    delete t;
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetworkTools, RefusedPostRaisesAndKeepsStatusText) {
  test::TLoopbackHttpServer server;
  TStringListElement* body = lines({"a"});
  // A line break inside a header would begin another header or request, so the tool must raise
  // before sending.
  const std::string cases[] = {"X-Key=1\r\nX-Evil: 2", "X-Key=1\nGET / HTTP/1.1"};
  for (const std::string& header : cases) {
    TTool* t = tool("THTTP_POST", body, {server.Url("/api"), "", "", header});
    t->SetPropertyStringByName("StatusText", "earlier");
    EXPECT_THROW(t->DoIt(), EHttpError);
    EXPECT_EQ("", t->GetPropertyStringByName("Result"));
    EXPECT_EQ("earlier", t->GetPropertyStringByName("StatusText"));
    delete t;
  }
  TTool* t = tool("THTTP_POST", body, {"file:///etc/passwd"});
  EXPECT_THROW(t->DoIt(), EHttpError);
  delete t;
  EXPECT_TRUE(server.Requests().empty());
  delete body;
}

TEST_F(NetworkTools, WGetStoresOnlyWholeSuccessfulDownloads) {
  test::TLoopbackHttpServer server;
  server.Route("/file", {200, "OK", {}, "content"});
  server.Route("/moved", {301, "Moved Permanently", {{"Location", server.Url("/file")}}, ""});
  server.Route("/to-file", {302, "Found", {{"Location", "file:///etc/hostname"}}, ""});
  int closedPort;
  {
    test::TLoopbackHttpServer gone;
    // The port was in use a moment ago and its server ends with this block, so a connection to it
    // should be refused.
    closedPort = gone.Port();
  }
  // Redirects are followed to another HTTP address but not to a file, and a file address given
  // directly fails as well.
  const struct {
    std::string url, result;
  } cases[] = {
      {server.Url("/file"), "1"},
      {server.Url("/moved"), "1"},
      {server.Url("/none"), "0"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/file", "0"},
      {"file:///etc/hostname", "0"},
      {server.Url("/to-file"), "0"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(folder / "out.txt");
    EXPECT_EQ(c.result, call("TWGet", {c.url, (folder / "out.txt").string()})) << c.url;
    // A failed download must leave no file, not even one holding the error page.
    EXPECT_EQ(c.result == "1", exists("out.txt")) << c.url;
    if (c.result == "1") {
      EXPECT_EQ("content", read("out.txt"));
    }
  }
}

} // namespace
} // namespace kuv
