// The application object.
#include "platform/application.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace kuv {

TApplicationState& Application() {
  static TApplicationState* state = [] {
    auto* s = new TApplicationState;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) s->ExeName = exe.string();
    return s;
  }();
  return *state;
}

static std::atomic<uint64_t> processCount{0};

static std::function<void()>& processor() {
  static std::function<void()>* p = new std::function<void()>;
  return *p;
}

void ProcessMessages() {
  processCount.fetch_add(1, std::memory_order_relaxed);
  if (auto& p = processor()) p();
}

uint64_t ProcessMessagesCount() { return processCount.load(std::memory_order_relaxed); }

void SetMessageProcessor(std::function<void()> p) { processor() = std::move(p); }

} // namespace kuv
