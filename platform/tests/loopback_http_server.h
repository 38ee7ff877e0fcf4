// A small HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP client and its users.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kuv::test {

// Serves canned HTTP replies from a background thread and records what clients sent. The
// constructor opens the socket, learns its port and starts the thread, which takes one connection
// at a time: it parses the request, records it, looks up the route, replies and closes. Routes and
// records are shared with the test's thread under one mutex. A route must be set before the client
// sends its request, and a request is recorded before its reply goes out, so a client that has its
// reply will find the request in Requests().
struct TServedRequest {
  std::string Method, Target, Body;
  std::vector<std::pair<std::string, std::string>> Headers;
  static bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values, so bytes above 0x7F need the cast.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
  // The value of the first header of that name (any case); empty when none.
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : Headers)
      if (SameName(key, name)) return value;
    return {};
  }
  // Tells a header sent with an empty value from one not sent; Header returns an empty string for
  // both.
  bool HasHeader(const std::string& name) const {
    for (const auto& header : Headers)
      if (SameName(header.first, name)) return true;
    return false;
  }
};

// The server adds Content-Length and Connection itself, so listing them in Headers would send them
// twice.
struct TCannedResponse {
  int Status = 200;
  std::string Reason = "OK";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
};

// Listens on 127.0.0.1 on a port the system picks and answers each request
// (one per connection) with the response routed to its target, or 404 "Not
// Found" with the body "missing". Records every request it read.
class TLoopbackHttpServer {
public:
  TLoopbackHttpServer() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads which one it was.
    address.sin_port = 0;
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FSocket, 16);
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    // Started last, since serve() needs the listening socket.
    FThread = std::thread([this] { serve(); });
  }
  ~TLoopbackHttpServer() {
    // An idle thread sees the flag within its 20 ms poll. The socket is closed only after the
    // join, so the thread never polls a closed descriptor.
    FStop = true;
    FThread.join();
    ::close(FSocket);
  }
  TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
  TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

  int Port() const { return FPort; }
  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + target;
  }
  void Route(const std::string& target, TCannedResponse response) {
    std::lock_guard lock(FMutex);
    FRoutes[target] = std::move(response);
  }
  std::vector<TServedRequest> Requests() const {
    // Returns a copy, so the caller can walk it while the thread appends.
    std::lock_guard lock(FMutex);
    return FRequests;
  }

private:
  void serve() {
    while (!FStop) {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  static bool readMore(int client, std::string& data) {
    pollfd p{client, POLLIN, 0};
    // Waits up to 5 seconds; a timeout, an error and a closed connection all return false.
    if (::poll(&p, 1, 5000) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void answer(int client) {
    std::string data;
    size_t end;
    // A client that stops before the blank line is neither recorded nor answered.
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
      if (!readMore(client, data)) return;
    TServedRequest request;
    std::string head = data.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
    request.Method = first.substr(0, s1);
    // For "GET /a HTTP/1.1", s1 is 3 and s2 is 6, so this takes 2 characters from position 4:
    // "/a".
    request.Target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t contentLength = 0;
    // lineEnd stands at the line break before the next header, hence the + 2. After the last
    // header it becomes npos, which ends the loop.
    while (lineEnd != std::string::npos) {
      size_t next = head.find("\r\n", lineEnd + 2);
      std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos
                                                                            : next - lineEnd - 2);
      lineEnd = next;
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.Headers.emplace_back(line.substr(0, colon), value);
    }
    if (std::string length = request.Header("Content-Length"); !length.empty())
      contentLength = std::stoul(length);
    // Reading the head may already have brought in the start of the body.
    std::string body = data.substr(end + 4);
    while (body.size() < contentLength)
      if (!readMore(client, body)) break;
    request.Body = body;
    TCannedResponse response{404, "Not Found", {}, "missing"};
    {
      // The response is copied under the lock, so the slow send below runs without it.
      std::lock_guard lock(FMutex);
      FRequests.push_back(request);
      if (auto it = FRoutes.find(request.Target); it != FRoutes.end()) response = it->second;
    }
    std::string out =
        "HTTP/1.1 " + std::to_string(response.Status) + " " + response.Reason + "\r\n";
    for (const auto& [key, value] : response.Headers) out += key + ": " + value + "\r\n";
    out +=
        "Content-Length: " + std::to_string(response.Body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.Body;
    for (size_t done = 0; done < out.size();) {
      // send may take only part of the data, so the loop goes on from done. MSG_NOSIGNAL turns a
      // closed connection into an error instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(client, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  mutable std::mutex FMutex;
  std::map<std::string, TCannedResponse> FRoutes;
  std::vector<TServedRequest> FRequests;
  std::thread FThread;
};

} // namespace kuv::test
