// A misbehaving HTTP server on 127.0.0.1 for the tests of downloads: it answers every request
// with a body that never ends (as fast as the client takes it) or that drips a few bytes at a
// time. Each answer stops by itself when the client goes away, after a number of bytes or after
// a time, so that a client without bounds cannot keep a test running.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kuv::test {

class TStreamingHttpServer {
public:
  // Endless: chunks of 64 KiB at once; dripping: `drip` bytes every `interval` milliseconds.
  // The answer declares no length. onRequest (when given) runs on the server's thread as each
  // request arrives.
  TStreamingHttpServer(int drip, int interval, std::function<void()> onRequest = {})
      : FDrip(drip), FInterval(interval), FOnRequest(std::move(onRequest)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FSocket, 8);
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { serve(); });
  }
  ~TStreamingHttpServer() {
    FStop = true;
    FThread.join();
    ::close(FSocket);
  }
  TStreamingHttpServer(const TStreamingHttpServer&) = delete;
  TStreamingHttpServer& operator=(const TStreamingHttpServer&) = delete;

  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + target;
  }
  // The bytes of body sent over all answers, and the requests answered.
  int64_t BytesSent() const { return FSent; }
  int Requests() const { return FRequests; }

  // No answer sends more than this, nor lasts longer.
  static constexpr int64_t kMostBytes = int64_t{512} << 20;
  static constexpr auto kLongest = std::chrono::seconds(20);

private:
  void serve() {
    while (!FStop) {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<size_t>(n));
    }
    ++FRequests;
    if (FOnRequest) FOnRequest();
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";
    if (!sendAll(client, head.data(), head.size())) return;
    const std::string chunk(FDrip > 0 ? static_cast<size_t>(FDrip) : size_t{64} << 10, 'x');
    const auto end = std::chrono::steady_clock::now() + kLongest;
    int64_t sent = 0;
    while (!FStop && sent < kMostBytes && std::chrono::steady_clock::now() < end) {
      if (!sendAll(client, chunk.data(), chunk.size())) return;
      sent += static_cast<int64_t>(chunk.size());
      FSent += static_cast<int64_t>(chunk.size());
      if (FDrip > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FInterval));
    }
  }

  // False when the client has gone.
  bool sendAll(int client, const char* data, size_t size) {
    while (size > 0) {
      pollfd p{client, POLLOUT, 0};
      if (::poll(&p, 1, 200) <= 0) {
        if (FStop) return false;
        continue;
      }
      const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int FDrip, FInterval;
  std::function<void()> FOnRequest;
  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int64_t> FSent{0};
  std::atomic<int> FRequests{0};
  std::thread FThread;
};

} // namespace kuv::test
