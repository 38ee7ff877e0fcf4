// Posting and delivering element messages, against heap objects through a guarded deque, each
// delivered to its receiver's virtual handler as element messages are. Both sides require every
// message delivered, and the handlers' sums equal, on every run.
#include "bench/bench_support.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

namespace {

class TCounter : public kuv::TOwnerEntity {
  KUV_CLASS(TCounter)
public:
  // Runs on over all iterations and is never reset, so a batch is checked by the difference from
  // its value before the posting.
  int64_t received = 0;
  void HandleMessage(kuv::TNelpaMessage*& message, bool& handled) override {
    // Messages are posted with number 1, so the sum grows by one for each delivery: a batch of
    // 10,000 must add exactly 10,000.
    received += message->GetMessage();
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TCounter, kuv::TOwnerEntity, "bench") {}

void BM_PostAndDeliverElementMessages(benchmark::State& state) {
  const int kMessages = static_cast<int>(state.range(0));
  kuv::RegisterModelClasses();
  kuv::SetMainThread();
  auto* world = new kuv::TWorld;
  world->AttachToApplication();
  auto* counter = new TCounter;
  world->AddElement(counter);
  for (auto _ : state) {
    const int64_t before = counter->received;
    // The whole batch is posted before any delivery is asked for, so one iteration times both
    // filling the queue and emptying it.
    for (int i = 0; i < kMessages; ++i) counter->PostMsg(1, counter, nullptr, false);
    kuv::ProcessMessages();
    if (counter->received - before != kMessages)
      kuv::bench::RequireSame(false, "element messages lost");
  }
  // Read before the world is deleted, as the counter was handed to that world by AddElement.
  benchmark::DoNotOptimize(counter->received);
  delete world;
}
BENCHMARK(BM_PostAndDeliverElementMessages)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

// Declared ahead because the receiver's handler takes a message and the message points back to its
// receiver.
struct HeapMessage;

// The peer's receiver: a virtual handler, as an element's.
struct HeapReceiver {
  virtual ~HeapReceiver() = default;
  virtual void Handle(HeapMessage* message, bool& handled) = 0;
};

// Delivery reads only the number and the receiver; the other fields keep their defaults but still
// count in the size allocated and initialised.
struct HeapMessage {
  virtual ~HeapMessage() = default;
  int number = 1;
  void* sender = nullptr;
  HeapReceiver* receiver = nullptr;
  void* data = nullptr;
  double time = 0;
};

struct HeapCounter : HeapReceiver {
  int64_t received = 0;
  void Handle(HeapMessage* message, bool& handled) override {
    received += message->number;
    handled = true;
  }
};

void BM_HeapObjectsThroughGuardedDeque(benchmark::State& state) {
  const int kMessages = static_cast<int>(state.range(0));
  std::mutex lock;
  std::deque<HeapMessage*> queue;
  HeapCounter counter;
  HeapReceiver* receiver = &counter;
  benchmark::DoNotOptimize(receiver); // delivered through the virtual call
  for (auto _ : state) {
    const int64_t before = counter.received;
    for (int i = 0; i < kMessages; ++i) {
      auto* m = new HeapMessage;
      m->receiver = receiver;
      // Taken anew for each message and after the allocation, so the lock covers just the push.
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(m);
    }
    for (;;) {
      HeapMessage* m;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Leaves the outer loop; the guard's destructor unlocks the mutex on the way out.
        if (queue.empty()) break;
        m = queue.front();
        queue.pop_front();
      }
      bool handled = false;
      // Called with the mutex already released, so a slow handler would not hold up the queue.
      m->receiver->Handle(m, handled);
      delete m;
    }
    if (counter.received - before != kMessages)
      kuv::bench::RequireSame(false, "heap messages lost");
  }
  benchmark::DoNotOptimize(counter.received);
}
BENCHMARK(BM_HeapObjectsThroughGuardedDeque)
    ->MinWarmUpTime(0.5)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kuv::bench::TenThousandToMillion);

} // namespace
