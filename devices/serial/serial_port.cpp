// The serial port element and its worker thread.
#include "devices/serial/serial_port.h"

#include "model/class_registry.h"
#include "model/host_events.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/ini_file.h"
#include "platform/tick_count.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kuv {

namespace {

// Drives a serial line from a worker thread and brings the results to the main thread. While the
// port is active, each worker pass reads the line status, advances a pending write, collects input
// and batches errors, events and received clusters. TSerialHandOver carries a batch across: the
// worker blocks in Call until the main thread has run or dropped it, or the channel closes.
// Main-thread code that waits for the worker must therefore do so through WaitServing, or both
// sides would stand still. FActive starts and ends the passes, and FSendInProgress tells which
// thread owns the write buffer.
constexpr int waitBoundMs = 75;
constexpr int idleSleepMs = 200;

// The main-thread call that serves a hand-over channel.
class THandOverCall : public TMainThreadCall {
public:
  // The call shares ownership of the channel, so one still queued after the port is destroyed
  // finds a closed channel without work instead of a dangling pointer.
  explicit THandOverCall(std::shared_ptr<TSerialHandOver> channel) : FChannel(std::move(channel)) {}
  void Run() override { FChannel->Serve(); }
  void Drop() override { FChannel->Drop(); }

private:
  std::shared_ptr<TSerialHandOver> FChannel;
};

// Goes through the virtual OnDataReceived, so a derived port such as TNmeaPort gets the clusters
// in its own override.
void dataReceivedThunk(TObject* data, TObject* sender) {
  if (auto* port = As<TSerialPort>(data)) port->OnDataReceived(sender);
}
TMethodCode dataReceivedCode{"TSerialPort.OnDataReceived", &dataReceivedThunk};

TMethod ownDataHandler(TSerialPort* port) {
  RegisterMethodCode(dataReceivedCode);
  return TMethod{&dataReceivedCode, port};
}

// µs per character by baud rate.
uint32_t characterTime(uint32_t baudRate) {
  // The two tables run in parallel and the rates must stay ascending, because the first rate not
  // below the asked one wins: 4800 gives 2300 µs, and 5000 moves up to 9600 and gives 1100 µs.
  static const uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};
  static const uint32_t times[] = {100000, 37000, 18000, 9000, 4500, 2300, 1100, 760,
                                   570,    290,   200,   190,  95,   85,   43};
  for (size_t i = 0; i < std::size(rates); ++i)
    if (rates[i] >= baudRate) return times[i];
  // Reached only for rates above 256000.
  return 1100;
}

} // namespace

// --- TSerialCluster ------------------------------------------------------------------------------

TSerialCluster::TSerialCluster(std::vector<uint8_t> data, uint32_t ccError)
    : FClusterData(std::move(data)), FClusterCCError(ccError) {}

// The buffer must hold GetSize() bytes; a null buffer or an empty cluster copies nothing.
void TSerialCluster::GetData(void* dest) const {
  if (dest && !FClusterData.empty()) std::memcpy(dest, FClusterData.data(), FClusterData.size());
}

std::string TSerialCluster::GetDataAsString() const {
  return std::string(FClusterData.begin(), FClusterData.end());
}

// Needs room for one byte more than the cluster's size, for the closing zero. A zero byte within
// the data ends the text early for a reader of C strings.
char* TSerialCluster::GetDataAsPChar(char* dest) const {
  if (!dest) return nullptr;
  GetData(dest);
  dest[FClusterData.size()] = 0;
  return dest;
}

// --- TSerialHandOver -----------------------------------------------------------------------------

bool TSerialHandOver::Call(std::function<void()> work) {
  // There is one slot for work, so the channel serves a single caller that waits for each piece.
  // The ticket is the number of this piece: after 4 posted pieces it is 5, and the wait ends when
  // FDone reaches 5 or the channel closes.
  std::unique_lock lock(FLock);
  if (FClosed) return false;
  FWork = std::move(work);
  uint64_t ticket = ++FPosted;
  // The work can be picked up by this posted call or by a WaitServing already running on the main
  // thread. Whichever comes second finds FWork empty and does nothing.
  PostMainThreadCall(std::make_unique<THandOverCall>(shared_from_this()));
  FChanged.notify_all();
  FChanged.wait(lock, [&] { return FDone >= ticket || FClosed; });
  // True means served or dropped; false means the channel closed first.
  return FDone >= ticket;
}

void TSerialHandOver::Serve() {
  std::unique_lock lock(FLock);
  if (!FWork) return;
  // The work is taken out of the slot and run without the lock, so a handler may use the channel
  // itself (closing the port calls Notify and WaitServing) without blocking on FLock.
  std::function<void()> work = std::move(FWork);
  // A moved-from std::function has an unspecified value, and the empty slot is what tells the
  // other callers that nothing waits.
  FWork = nullptr;
  lock.unlock();
  try {
    work();
  } catch (...) {
    // A handler's failure stays on the main thread; the worker goes on.
  }
  lock.lock();
  // Counted only after the work has run, since the waiting Call may hold data on its stack that
  // the work refers to.
  ++FDone;
  FChanged.notify_all();
}

// Counts the discarded work as done, otherwise the worker would wait in Call for a piece that
// nobody will run.
void TSerialHandOver::Drop() {
  std::lock_guard lock(FLock);
  if (!FWork) return;
  FWork = nullptr;
  ++FDone;
  FChanged.notify_all();
}

// For the main thread. It serves before it tests, so even a timeout of 0 runs waiting work once
// and checks the condition once. The timeout bounds the waiting, not the time a handler takes.
bool TSerialHandOver::WaitServing(int timeoutMs, const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Serve();
    if (done()) return true;
    std::unique_lock lock(FLock);
    if (std::chrono::steady_clock::now() >= until) return false;
    uint64_t wakes = FWakes;
    // Wakes for new work as well as for Notify; the loop then serves and tests the condition
    // again.
    FChanged.wait_until(lock, until, [&] { return FWork != nullptr || FWakes != wakes; });
  }
}

void TSerialHandOver::Notify() {
  std::lock_guard lock(FLock);
  // The counter lets a waiter tell a real notification from a spurious wake-up, which leaves
  // FWakes unchanged.
  ++FWakes;
  FChanged.notify_all();
}

// Discards waiting work and releases both kinds of waiter: Call returns false for a piece not yet
// done, and Sleep ends at once.
void TSerialHandOver::Close() {
  std::lock_guard lock(FLock);
  FClosed = true;
  FWork = nullptr;
  ++FWakes;
  FChanged.notify_all();
}

bool TSerialHandOver::Closed() {
  std::lock_guard lock(FLock);
  return FClosed;
}

void TSerialHandOver::Sleep(int timeoutMs) {
  std::unique_lock lock(FLock);
  // Only a Notify after this point ends the sleep early. An earlier one is not remembered, so
  // callers must look at their flags again after the timeout.
  uint64_t wakes = FWakes;
  FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return FClosed || FWakes != wakes; });
}

// --- TWorkThread ---------------------------------------------------------------------------------

TWorkThread::TWorkThread(TSerialPort* owner) : Owner(owner) {
  // Execute starts at once and reads Owner, which the initializer list has set by then.
  FThread = std::thread([this] { Execute(); });
}

// The join ends only when the worker has left its working state, so the port must be inactive and
// any pending write finished or timed out before this runs.
TWorkThread::~TWorkThread() {
  Terminate();
  WaitFor();
}

void TWorkThread::Terminate() {
  // The flag is set before the wake-up, so a worker roused from its idle sleep already sees it.
  FTerminated = true;
  Owner->FHandOver->Notify();
}

void TWorkThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

// Only collects; nothing reaches the main thread before the next Flush. The batch is touched by
// the worker alone and needs no lock.
void TWorkThread::HandOver(std::function<void()> work) { FBatch.push_back(std::move(work)); }

// The pass's hand-overs go to the main thread in one turn, in their order.
void TWorkThread::Flush() {
  if (FBatch.empty()) return;
  std::vector<std::function<void()>> batch;
  batch.swap(FBatch);
  // Capturing the local batch by reference relies on Call blocking until the work has run.
  Owner->FHandOver->Call([&batch] {
    for (auto& work : batch) try {
        work();
      } catch (...) {
        // A handler's failure stays on the main thread; the others still run.
      }
  });
}

// Takes the error's values by copy, since members like lastError may have changed by the time the
// main thread runs the report.
void TWorkThread::Report(uint32_t place, uint32_t code, const std::string& msg) {
  TSerialPort* port = Owner;
  // Reports of the worker are errors, which every noise level lets through.
  if (port->FShutdownInProgress || !port->OnProcessError.Assigned()) return;
  // Place, Code, Msg and Noise are written on the main thread just before use, so several reports
  // in one batch do not overwrite each other.
  HandOver([this, port, place, code, msg] {
    Place = place;
    Code = code;
    Msg = msg;
    Noise = 0;
    port->ProcessError(Place, Code, Msg, Noise);
  });
}

// Tested here to spare a needless hand-over, then read again on the main thread, so a handler
// exchanged or a shutdown begun in between is respected.
void TWorkThread::Fire(TSerialEvent TSerialPort::*event) {
  TSerialPort* port = Owner;
  if (!(port->*event).Assigned()) return;
  HandOver([port, event] {
    if (!port->FShutdownInProgress) port->fire(port->*event);
  });
}

void TWorkThread::Execute() {
  TSerialPort& port = *Owner;
  // From here on the loop has two states: working passes, and an idle state that looks at FActive
  // at least every 200 ms.
  working = port.FActive.load();
  for (;;) {
    if (working) {
      // closePort waits for this flag to fall before it touches the line, so it must stand during
      // the whole pass.
      port.FWorkThreadIsRunning = true;
      events = 0;
      CheckStatus();
      CheckWrite();
      // After deactivation the passes go on only for a write still in progress; input is no longer
      // taken.
      if (port.FActive) TryRead();
      // Flushed before the wait, so that errors and clusters of this pass are not held back by up
      // to 75 ms.
      Flush();
      if (port.FActive || port.FSendInProgress) Wait();
      if (events != 0) ProcessCommEvents(events);
      Flush();
      if (!port.FActive && !port.FSendInProgress) working = false;
    } else {
      // The exchange makes the notification happen once per change to idle, which is what
      // closePort waits for.
      if (port.FWorkThreadIsRunning.exchange(false)) port.FHandOver->Notify();
      if (FTerminated) break;
      port.FHandOver->Sleep(idleSleepMs);
      working = port.FActive.load();
      if (working) {
        // Starts a newly opened port afresh: the silence is measured from now, bytes of the former
        // session are dropped, and the first reading of the error counters serves as a baseline
        // instead of being reported as errors.
        lastEmpty = TickCount64();
        modemFailed = false;
        countersKnown = false;
        markCarry.clear();
        pending.clear();
        pendingMarks = 0;
        errorFlags = 0;
      }
    }
    // A pending write keeps working true, so termination takes effect only once the write is done,
    // has failed or has timed out.
    if (FTerminated && !working) break;
  }
  port.FWorkThreadIsRunning = false;
  // Set last, because the destructor takes it as the sign that the worker will hand over nothing
  // more.
  port.FWorkThreadIsTerminated = true;
  port.FHandOver->Notify();
}

// Waits at most 75 ms for input (and, while a write is pending, for room),
// no longer than until the silence that closes the bytes taken so far.
void TWorkThread::Wait() {
  TSerialPort& port = *Owner;
  int timeout = waitBoundMs;
  bool output = port.FSendInProgress.load();
  if (!pending.empty()) {
    uint64_t elapsed = TickCount64() - lastEmpty;
    uint64_t silence = silenceOf(pending.size());
    // With 10 bytes at 1100 µs and 250 ms extra the silence is 261 ms; after 200 ms this leaves
    // 62. The added 1 is needed because TryRead asks for more than the silence, so waking at
    // exactly 261 ms would deliver nothing.
    uint64_t left = elapsed > silence ? 0 : silence - elapsed + 1;
    timeout = static_cast<int>(std::min<uint64_t>(left, waitBoundMs));
  }
  bool readable = false, writable = false;
  int error = port.FLine.Wait(timeout, output, readable, writable);
  if (error != 0) {
    lastError = error;
    Report(9911, static_cast<uint32_t>(error), "Error getting Overlappedresult");
    // A line that fails at once would otherwise turn the loop into a busy spin of error reports.
    port.FHandOver->Sleep(waitBoundMs);
  }
}

// Result in ms from a per-character time in µs. The division comes after the product, so small
// counts round down: 3 characters at 95 µs add 0 ms, and the extra time alone counts.
uint64_t TWorkThread::silenceOf(size_t n) const {
  return static_cast<uint64_t>(n) * Owner->FRTOCharDelayTime / 1000 + Owner->FRTOExtraDelayTime;
}

void TWorkThread::CheckStatus() {
  TSerialPort& port = *Owner;
  uint32_t modem = 0;
  int error = port.FLine.ModemLines(modem);
  if (error != 0) {
    // A line without modem lines (a pseudo-terminal) says so once.
    modem = 0;
    // Cleared only when the port becomes active again, so the report comes once per opening and
    // not on each pass.
    if (!modemFailed) {
      modemFailed = true;
      lastError = error;
      Report(9905, static_cast<uint32_t>(error), "Error getting ModemStatus");
    }
  }
  uint32_t oldModem = modemBits;
  modemBits = modem;
  port.FModemState = modem;
  if (modem != oldModem) {
    // XOR leaves the lines that changed: from CTS alone to CTS and DSR only DSR remains, and only
    // evDSR is raised.
    uint32_t changed = modem ^ oldModem;
    if (changed & serialModemCTS) events |= evCTS;
    if (changed & serialModemDSR) events |= evDSR;
    if (changed & serialModemRLSD) events |= evRLSD;
    // Unlike the other lines, ring raises its event only when the signal ends, not when it begins.
    if ((changed & serialModemRing) && (oldModem & serialModemRing)) events |= evRing;
  }

  TSerialCounters now;
  if (port.FLine.Counters(now) == 0) {
    // The counters keep running totals, so an error is a difference from the previous reading. The
    // flags found here collect in errorFlags until DeliverCluster attaches them to a cluster.
    if (countersKnown) {
      if (now.BufferOverrun != counters.BufferOverrun) errorFlags |= ceRxOver;
      if (now.Overrun != counters.Overrun) errorFlags |= ceOverrun;
      if (now.Parity != counters.Parity) errorFlags |= ceRxParity;
      if (now.Frame != counters.Frame) errorFlags |= ceFrame;
      if (now.Break != counters.Break) {
        errorFlags |= ceBreak;
        events |= evBreak;
      }
      if (errorFlags & (ceRxOver | ceOverrun | ceRxParity | ceFrame)) events |= evErr;
    }
    counters = now;
    countersKnown = true;
  }
  uint32_t in = 0, out = 0;
  int inError = port.FLine.InputCount(in);
  int outError = inError == 0 ? port.FLine.OutputCount(out) : 0;
  if (inError != 0 || outError != 0) {
    lastError = inError != 0 ? inError : outError;
    Report(9803, static_cast<uint32_t>(lastError), "Error ClearCommError");
    return;
  }
  // TryRead sets inCount to 0 once it has taken the bytes, so whatever arrives afterwards counts
  // as new input.
  if (in > inCount) events |= evRxChar;
  // Raised on the step from a filled to an empty queue, not while the queue stays empty.
  if (out == 0 && outCount > 0) events |= evTxEmpty;
  inCount = in;
  outCount = out;
  // The bytes taken from the driver and not yet handed over wait too.
  in += static_cast<uint32_t>(pending.size());
  // OnCommStat comes only when a published value differs from the last one; without this test it
  // would fire on each pass.
  if (errorFlags == port.FCommError && holdFlags == port.FCommStateFlags &&
      in == port.FCommStateInQueue && out == port.FCommStateOutQueue)
    return;
  port.FCommError = errorFlags;
  port.FCommStateFlags = holdFlags;
  port.FCommStateInQueue = in;
  port.FCommStateOutQueue = out;
  Fire(&TSerialPort::OnCommStat);
}

// Continues a write that SendData could not finish at once. The worker owns FWriteData and
// FWriteDone as long as FSendInProgress is set.
void TWorkThread::CheckWrite() {
  TSerialPort& port = *Owner;
  // Pairs with the release store in SendData: seeing the flag guarantees that the buffer, offset
  // and start time written before it are visible too.
  if (!port.FSendInProgress.load(std::memory_order_acquire)) return;
  size_t left = port.FWriteData.size() - port.FWriteDone;
  if (left > 0) {
    size_t done = 0;
    int error = port.FLine.Write(port.FWriteData.data() + port.FWriteDone, left, done);
    if (error != 0) {
      lastError = error;
      // The order matters here and in the two other endings: the count is kept and the buffer
      // reset before the flag falls, because from then on the main thread may start a new write
      // into the same fields.
      port.FWrittenBytes = static_cast<uint32_t>(port.FWriteDone);
      port.resetWrite();
      port.FSendInProgress = false;
      Report(9702, static_cast<uint32_t>(error), "Error getting Overlapped Result");
      // OnWriteDone also follows a failure or a timeout, so a handler has to compare WrittenBytes
      // with what it sent.
      Fire(&TSerialPort::OnWriteDone);
      return;
    }
    port.FWriteDone += done;
    left -= done;
  }
  if (left == 0) {
    port.FWrittenBytes = static_cast<uint32_t>(port.FWriteDone);
    port.resetWrite();
    port.FSendInProgress = false;
    if (outCount == 0) events |= evTxEmpty;
    Fire(&TSerialPort::OnWriteDone);
    return;
  }
  // The limit covers the whole write, counted from SendData: 1000 bytes at 1100 µs and 250 ms
  // extra may take 1350 ms.
  uint64_t limit = static_cast<uint64_t>(port.FBytesToWrite) * port.FWTOCharDelayTime / 1000 +
                   port.FWTOExtraDelayTime;
  if (TickCount64() - port.FWriteStartTime > limit) {
    port.FWrittenBytes = static_cast<uint32_t>(port.FWriteDone);
    port.resetWrite();
    // Flushed while the flag still stands, so that the flush cannot hit the bytes of a following
    // write.
    port.FLine.FlushOutput();
    port.FSendInProgress = false;
    Report(9701, static_cast<uint32_t>(lastError), "Error write TimeOut");
    Fire(&TSerialPort::OnWriteDone);
  }
}

// Takes what the driver holds at once (so that the next wait sees new
// input), and hands the bytes taken over as one cluster once ReadRequest is
// set, ClusterSize bytes wait, the silence since the queue was last empty has
// passed, or the line reported an error.
void TWorkThread::TryRead() {
  TSerialPort& port = *Owner;
  // The pending bytes belong to the worker, so ClearRxDQueue can only ask for their removal
  // through this flag. A half-read mark goes too, or it would be joined to unrelated bytes.
  if (port.FDiscardInput.exchange(false)) {
    pending.clear();
    pendingMarks = 0;
    markCarry.clear();
  }
  // inCount comes from CheckStatus in the same pass, so the read asks for no more than the driver
  // has reported.
  if (inCount > 0) {
    std::vector<uint8_t> bytes(inCount);
    size_t done = 0;
    int error = port.FLine.Read(bytes.data(), bytes.size(), done);
    inCount = 0;
    if (error != 0) {
      port.FReadRequest = false;
      lastError = error;
      Report(9804, static_cast<uint32_t>(error), "Error reading Data");
      return;
    }
    bytes.resize(done);
    pendingMarks |= Unmark(bytes);
    pending.insert(pending.end(), bytes.begin(), bytes.end());
  }
  uint64_t now = TickCount64();
  size_t n = pending.size();
  // Restarts the silence on each pass without waiting bytes. Marks found without bytes, such as a
  // lone break, stay in pendingMarks and go out with the next cluster.
  if (n == 0 && markCarry.empty()) {
    lastEmpty = now;
    return;
  }
  bool go = port.FReadRequest || n >= port.FClusterSize || now - lastEmpty > silenceOf(n) ||
            pendingMarks != 0 ||
            (errorFlags & (ceRxOver | ceOverrun | ceRxParity | ceFrame | ceBreak)) != 0;
  if (!go) return;
  // A request is good for one cluster; the caller must set ReadRequest again for the next.
  port.FReadRequest = false;
  uint32_t marks = pendingMarks;
  pendingMarks = 0;
  DeliverCluster(std::move(pending), marks);
  // Brings the moved-from vector into a known empty state before the next pass appends to it.
  pending.clear();
  lastEmpty = TickCount64();
}

// Undoes the marking that ApplyCommState switches on: FF FF stands for a data byte FF, FF 00 c for
// a byte c with an error, FF 00 00 for a break. So 41 FF FF FF 00 42 becomes 41 FF 42 with
// ceRxParity set.
uint32_t TWorkThread::Unmark(std::vector<uint8_t>& bytes) {
  TSerialPort& port = *Owner;
  std::vector<uint8_t> in;
  in.reserve(markCarry.size() + bytes.size());
  in.insert(in.end(), markCarry.begin(), markCarry.end());
  in.insert(in.end(), bytes.begin(), bytes.end());
  markCarry.clear();
  bool strip = port.FStripNullChars;
  bool replace = port.FParityErrorReplacement;
  uint8_t errorChar = port.FParityErrorChar;
  uint32_t flags = 0;
  std::vector<uint8_t> out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint8_t c = in[i];
    if (c == 0xFF) {
      size_t rest = in.size() - i - 1;
      // A mark cut off by the end of the read cannot be judged yet and is kept for the next call.
      // If one read ends in FF and the next starts with 00 00, the joined bytes give a break
      // instead of stray data.
      if (rest == 0 || (in[i + 1] == 0 && rest == 1)) {
        markCarry.assign(in.begin() + static_cast<std::ptrdiff_t>(i), in.end());
        break;
      }
      if (in[i + 1] == 0xFF) {
        out.push_back(0xFF);
        ++i;
        continue;
      }
      if (in[i + 1] == 0) {
        uint8_t marked = in[i + 2];
        i += 2;
        if (marked == 0) {
          flags |= ceBreak;
          events |= evBreak;
          continue;
        }
        flags |= ceRxParity;
        events |= evErr;
        // The replacement still passes the null test below, so an error character of 0 is dropped
        // when null characters are stripped.
        c = replace ? errorChar : marked;
      }
    }
    if (c == 0 && strip) continue;
    out.push_back(c);
  }
  bytes = std::move(out);
  return flags;
}

void TWorkThread::DeliverCluster(std::vector<uint8_t> bytes, uint32_t marks) {
  TSerialPort& port = *Owner;
  if (port.FShutdownInProgress) return;
  uint8_t eventChar = port.FEventChar;
  if (std::find(bytes.begin(), bytes.end(), eventChar) != bytes.end()) events |= evRxFlag;
  if (!bytes.empty()) events |= evRxChar;
  uint32_t flags = errorFlags | marks;
  // The cluster has taken the collected errors; left standing, they would mark the next cluster
  // too and force it out early.
  errorFlags = 0;
  // std::function needs a copyable callable, which a captured unique_ptr would prevent; the
  // shared_ptr around it makes the lambda copyable.
  auto cluster = std::make_shared<std::unique_ptr<TSerialCluster>>(
      std::make_unique<TSerialCluster>(std::move(bytes), flags));
  HandOver([this, &port, cluster] {
    if (port.FShutdownInProgress) return;
    Cluster = std::move(*cluster);
    // The list is changed only on the main thread, which is why it needs no lock. The cluster goes
    // in before the event, as the handler reads it from there.
    port.FRxDClusterList.push_back(std::move(Cluster));
    port.fire(port.OnRxClusterEvent);
  });
}

void TWorkThread::ProcessCommEvents(uint32_t mask) {
  TSerialPort& port = *Owner;
  if (port.FShutdownInProgress) return;
  port.FCommEvent = mask;
  if (mask & evCTS) port.FCTSState = (modemBits & serialModemCTS) != 0;
  if (mask & evDSR) port.FDSRState = (modemBits & serialModemDSR) != 0;
  if (mask & evRing) port.FRingState = (modemBits & serialModemRing) != 0;
  if (mask & evRLSD) port.FRLSDState = (modemBits & serialModemRLSD) != 0;
  // The order of this table is the order in which the handlers run when several bits are set; the
  // general OnCommEvent comes after them.
  static const std::pair<uint32_t, TSerialEvent TSerialPort::*> handlers[] = {
      {evBreak, &TSerialPort::OnBreakEvent},
      {evCTS, &TSerialPort::OnCTSEvent},
      {evDSR, &TSerialPort::OnDSREvent},
      {evErr, &TSerialPort::OnLineErrorEvent},
      {evRing, &TSerialPort::OnRingEvent},
      {evRLSD, &TSerialPort::OnRLSDEvent},
      {evRxChar, &TSerialPort::OnRxCharEvent},
      {evRxFlag, &TSerialPort::OnRxEventCharEvent},
      {evTxEmpty, &TSerialPort::OnTxQueueEmptyEvent}};
  for (auto [bit, event] : handlers)
    if (mask & bit) Fire(event);
  Fire(&TSerialPort::OnCommEvent);
}

// --- TSerialPort ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSerialPort, TOwnerEntity, "SerialPort") {
  using T = TSerialPort;
  using N = TSerialNotifyEvent;
  b.Boolean<&T::GetActive, &T::SetActive>("Active");
  // An entry with nullptr for its setter is read-only. These entries describe the running line
  // rather than a setting and carry Stored(false).
  b.Integer<&T::GetComHandle, nullptr>("ComHandle").Stored(false);
  b.String<&T::GetCommPort, &T::SetCommPort>("CommPort", tkString);
  b.Integer<&T::GetBaudRate, &T::SetBaudRate>("BaudRate", TOrdType::otULong);
  b.Integer<&T::GetParityType, &T::SetParityType>("ParityType", TOrdType::otUByte);
  b.Char<&T::GetParityErrorChar, &T::SetParityErrorChar>("ParityErrorChar");
  b.Boolean<&T::GetParityErrorReplacement, &T::SetParityErrorReplacement>("ParityErrorReplacement");
  b.Integer<&T::GetStopBits, &T::SetStopBits>("StopBits", TOrdType::otUByte);
  b.Integer<&T::GetDataBits, &T::SetDataBits>("DataBits", TOrdType::otUByte);
  b.Char<&T::GetXONChar, &T::SetXONChar>("XONChar");
  b.Char<&T::GetXOFFChar, &T::SetXOFFChar>("XOFFChar");
  b.Integer<&T::GetXONLimDiv, &T::SetXONLimDiv>("XONLimDiv", TOrdType::otUByte);
  b.Integer<&T::GetXOFFLimDiv, &T::SetXOFFLimDiv>("XOFFLimDiv", TOrdType::otUByte);
  b.Integer<&T::GetFlowControl, &T::SetFlowControl>("FlowControl");
  b.Boolean<&T::GetStripNullChars, &T::SetStripNullChars>("StripNullChars");
  b.Char<&T::GetEventChar, &T::SetEventChar>("EventChar");
  b.Integer<&T::GetRTOCharDelayTime, &T::SetRTOCharDelayTime>("RTOCharDelayTime",
                                                              TOrdType::otULong);
  b.Integer<&T::GetRTOExtraDelayTime, &T::SetRTOExtraDelayTime>("RTOExtraDelayTime",
                                                                TOrdType::otUWord);
  b.Integer<&T::GetClusterSize, &T::SetClusterSize>("ClusterSize", TOrdType::otUWord);
  b.Integer<&T::GetRxQueueSize, &T::SetRxQueueSize>("RxQueueSize", TOrdType::otUWord);
  b.Integer<&T::GetTxQueueSize, &T::SetTxQueueSize>("TxQueueSize", TOrdType::otUWord);
  b.Integer<&T::GetWTOCharDelayTime, &T::SetWTOCharDelayTime>("WTOCharDelayTime",
                                                              TOrdType::otULong);
  b.Integer<&T::GetWTOExtraDelayTime, &T::SetWTOExtraDelayTime>("WTOExtraDelayTime",
                                                                TOrdType::otUWord);
  b.Boolean<&T::GetXTOAuto, &T::SetXTOAuto>("XTOAuto");
  b.Boolean<&T::GetRTSState, &T::SetRTSState>("RTSState");
  b.Boolean<&T::GetDTRState, &T::SetDTRState>("DTRState");
  b.Boolean<&T::GetBREAKState, &T::SetBREAKState>("BREAKState");
  b.Boolean<&T::GetCTSState, nullptr>("CTSState").Stored(false);
  b.Boolean<&T::GetDSRState, nullptr>("DSRState").Stored(false);
  b.Boolean<&T::GetRLSDState, nullptr>("RLSDState").Stored(false);
  b.Boolean<&T::GetRingState, nullptr>("RingState").Stored(false);
  b.Integer<&T::GetErrorNoise, &T::SetErrorNoise>("ErrorNoise", TOrdType::otUByte);
  b.Boolean<&T::GetReadRequest, &T::SetReadRequest>("ReadRequest");
  b.Boolean<&T::GetSendInProgress, nullptr>("SendInProgress").Stored(false);
  b.Integer<&T::GetCommError, nullptr>("CommError", TOrdType::otULong).Stored(false);
  b.Set<&T::GetCommStateFlags, nullptr>("CommStateFlags", 7).Stored(false);
  b.Integer<&T::GetCommStateInQueue, nullptr>("CommStateInQueue", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetCommStateOutQueue, nullptr>("CommStateOutQueue", TOrdType::otULong)
      .Stored(false);
  b.Integer<&T::GetModemState, nullptr>("ModemState", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetCommEvent, nullptr>("CommEvent", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetWrittenBytes, nullptr>("WrittenBytes", TOrdType::otULong).Stored(false);
  b.Integer<&T::GetScanTime, &T::SetScanTime>("ScanTime");
  b.Method<N, &T::GetEvent<&T::OnCommEvent>, &T::SetEvent<&T::OnCommEvent>>("OnCommEvent");
  b.Method<N, &T::GetEvent<&T::OnCommStat>, &T::SetEvent<&T::OnCommStat>>("OnCommStat");
  b.Method<N, &T::GetEvent<&T::OnTxQueueEmptyEvent>, &T::SetEvent<&T::OnTxQueueEmptyEvent>>(
      "OnTxQueueEmptyEvent");
  b.Method<N, &T::GetEvent<&T::OnWriteDone>, &T::SetEvent<&T::OnWriteDone>>("OnWriteDone");
  b.Method<N, &T::GetEvent<&T::OnBreakEvent>, &T::SetEvent<&T::OnBreakEvent>>("OnBreakEvent");
  b.Method<N, &T::GetEvent<&T::OnCTSEvent>, &T::SetEvent<&T::OnCTSEvent>>("OnCTSEvent");
  b.Method<N, &T::GetEvent<&T::OnDSREvent>, &T::SetEvent<&T::OnDSREvent>>("OnDSREvent");
  b.Method<N, &T::GetEvent<&T::OnLineErrorEvent>, &T::SetEvent<&T::OnLineErrorEvent>>(
      "OnLineErrorEvent");
  b.Method<N, &T::GetEvent<&T::OnRingEvent>, &T::SetEvent<&T::OnRingEvent>>("OnRingEvent");
  b.Method<N, &T::GetEvent<&T::OnRLSDEvent>, &T::SetEvent<&T::OnRLSDEvent>>("OnRLSDEvent");
  b.Method<N, &T::GetEvent<&T::OnRxClusterEvent>, &T::SetEvent<&T::OnRxClusterEvent>>(
      "OnRxClusterEvent");
  b.Method<N, &T::GetEvent<&T::OnRxCharEvent>, &T::SetEvent<&T::OnRxCharEvent>>("OnRxCharEvent");
  b.Method<N, &T::GetEvent<&T::OnRxEventCharEvent>, &T::SetEvent<&T::OnRxEventCharEvent>>(
      "OnRxEventCharEvent");
  b.Method<TNotifyErrorEvent, &T::GetEvent<&T::OnProcessError>, &T::SetEvent<&T::OnProcessError>>(
      "OnProcessError");
}

TSerialPort::TSerialPort() : FHandOver(std::make_shared<TSerialHandOver>()) {
  // Started in the body, after the port's members exist, because the thread reads them
  // immediately.
  FWorkThread = std::make_unique<TWorkThread>(this);
}

TSerialPort::~TSerialPort() {
  // Set before anything else, so that neither closePort nor a batch still under way calls handlers
  // of a port being destroyed.
  FShutdownInProgress = true;
  closePort();
  FWorkThread->Terminate();
  // The worker may wait for the main thread with a report or a cluster:
  // serve it (nothing is reported during a shutdown) while waiting.
  for (int i = 0; i < 5 && !FWorkThreadIsTerminated; ++i)
    FHandOver->WaitServing(250, [this] { return FWorkThreadIsTerminated.load(); });
  // Up to 1250 ms have been spent serving by now. Closing frees a worker still blocked in Call, so
  // that the join in the next line can end.
  FHandOver->Close();
  // Must come while FHandOver still exists, since the thread's destructor notifies through it.
  FWorkThread.reset();
  FRxDClusterList.clear();
}

void TSerialPort::fire(const TMethod& event) {
  if (auto function = MethodFunction<TSerialNotifyEvent>(event)) function(event.Data, this);
}

void TSerialPort::ProcessError(uint32_t place, uint32_t code, const std::string& msg,
                               uint8_t noise) {
  // A message passes when its noise is not above ErrorNoise: at level 1 errors (0) and warnings
  // (1) come through, progress messages (2) do not.
  if (FShutdownInProgress || FErrorNoise < noise) return;
  TMethod handler = OnProcessError;
  if (auto function = MethodFunction<TNotifyErrorEvent>(handler))
    function(handler.Data, this, place, code, msg);
}

void TSerialPort::SetActive(bool value) {
  // Activation puts the port's own handler in place of any assigned one, and deactivation clears
  // it. A different cluster handler therefore has to be set after Active, not before.
  OnRxClusterEvent = value ? ownDataHandler(this) : TMethod{};
  if (value != FActive) SetPortState(value);
}

void TSerialPort::SetPortState(bool open) {
  // Asking an open port to open closes it first; this is how a new port name takes effect.
  if (FActive) closePort();
  if (open) openPort();
}

void TSerialPort::closePort() {
  if (!FActive) return;
  ProcessError(100, 0, "Msg start deactivating Port", 2);
  // The worker must leave its passes before the line is flushed and closed below. Serving while
  // waiting, for up to 1500 ms, lets it finish a batch it is blocked on.
  FActive = false;
  FHandOver->Notify();
  if (!FHandOver->WaitServing(20 * waitBoundMs, [this] { return !FWorkThreadIsRunning.load(); }))
    ProcessError(104, 0, "Warning ThreadIsRunning", 1);
  int error = FLine.FlushInput();
  if (error == 0) error = FLine.FlushOutput();
  if (error != 0) ProcessError(102, static_cast<uint32_t>(error), "Error clearing Queues", 0);
  // If a write is still in progress, the buffer belongs to the worker and must not be cleared
  // here.
  if (!FSendInProgress) resetWrite();
  error = FLine.Close();
  if (error != 0) ProcessError(103, static_cast<uint32_t>(error), "Error closing Port", 0);
}

void TSerialPort::openPort() {
  ProcessError(110, 0, "Msg start reactivating Port", 2);
  std::string path = SerialDevicePath(FCommPort.substr(0, 79));
  int error = FLine.Open(path);
  if (error != 0) {
    ProcessError(112, static_cast<uint32_t>(error), "Error reopening Port", 0);
    FActive = false;
    return;
  }
  FActive = true;
  ApplyCommState();
  error = FLine.SetDTR(true);
  if (error == 0) error = FLine.SetRTS(true);
  // A pseudo-terminal has no modem lines; that is no failure of the port.
  (void)error;
  // Opening raises both lines, whatever was set for them while the port was closed.
  FDTRState = FRTSState = true;
  // Ends the worker's idle sleep, so the first pass need not wait out the 200 ms.
  FHandOver->Notify();
}

void TSerialPort::ApplyCommState() {
  if (!FLine.IsOpen()) return;
  TSerialLineSettings settings;
  settings.BaudRate = FBaudRate;
  settings.Parity = FParityType;
  settings.StopBits = FStopBits;
  settings.DataBits = FDataBits;
  // Unmark depends on this: without the marking, a plain data byte FF would be taken for the start
  // of a mark.
  settings.MarkErrors = true;
  // Hardware handshake follows from bit 0x4 or from the value 2 in bits 12 and 13: 0x2000 switches
  // it on, 0x1000 and 0x3000 do not. Either bit of 0x300 gives software handshake.
  settings.HardwareHandshake = (FFlowControl & 0x4) != 0 || ((FFlowControl >> 12) & 3) == 2;
  settings.SoftwareHandshake = (FFlowControl & 0x300) != 0;
  settings.XonChar = FXONChar;
  settings.XoffChar = FXOFFChar;
  int error = FLine.Apply(settings);
  if (error != 0)
    ProcessError(802, static_cast<uint32_t>(error),
                 "Error setting CommState, 87 indicate that Parms are incorrect", 0);
}

void TSerialPort::SetCommPort(const std::string& value) {
  if (value == FCommPort) return;
  FCommPort = value.substr(0, 255);
  if (FActive) SetPortState(true);
}

void TSerialPort::SetBaudRate(uint32_t value) {
  // Only a real change recomputes the character times, so setting the same rate again keeps times
  // adjusted by hand. The new rate is stored first because XTODefault reads it.
  bool changed = value != FBaudRate;
  FBaudRate = value;
  if (changed && FXTOAuto) XTODefault();
  if (FActive) ApplyCommState();
}

// While the port is closed these setters only store the value; openPort applies them all together.
#define KUV_SERIAL_SETTER(Name, Type, Field)                                                       \
  void TSerialPort::Set##Name(Type value) {                                                        \
    Field = value;                                                                                 \
    if (FActive) ApplyCommState();                                                                 \
  }
KUV_SERIAL_SETTER(ParityType, uint8_t, FParityType)
KUV_SERIAL_SETTER(ParityErrorChar, uint8_t, FParityErrorChar)
KUV_SERIAL_SETTER(ParityErrorReplacement, bool, FParityErrorReplacement)
KUV_SERIAL_SETTER(StopBits, uint8_t, FStopBits)
KUV_SERIAL_SETTER(DataBits, uint8_t, FDataBits)
KUV_SERIAL_SETTER(XONChar, uint8_t, FXONChar)
KUV_SERIAL_SETTER(XOFFChar, uint8_t, FXOFFChar)
KUV_SERIAL_SETTER(FlowControl, int32_t, FFlowControl)
KUV_SERIAL_SETTER(StripNullChars, bool, FStripNullChars)
KUV_SERIAL_SETTER(EventChar, uint8_t, FEventChar)
KUV_SERIAL_SETTER(WTOCharDelayTime, uint32_t, FWTOCharDelayTime)
KUV_SERIAL_SETTER(WTOExtraDelayTime, uint16_t, FWTOExtraDelayTime)
#undef KUV_SERIAL_SETTER

void TSerialPort::SetXONLimDiv(uint8_t value) {
  // Too large a value is reported as a warning and limited, so 250 is kept as 100.
  if (value > 100) {
    ProcessError(100, value, "Warning XOnLimDef set to 100", 1);
    value = 100;
  }
  FXONLimDiv = value;
  if (FActive) ApplyCommState();
}

void TSerialPort::SetXOFFLimDiv(uint8_t value) {
  if (value > 100) {
    ProcessError(100, value, "Warning XOffLimDef set to 100", 1);
    value = 100;
  }
  FXOFFLimDiv = value;
  if (FActive) ApplyCommState();
}

// The driver keeps its own queue sizes; the values are kept for the line
// settings (the XON and XOFF limits).
void TSerialPort::SetRxQueueSize(uint16_t value) { FRxQueueSize = value; }
void TSerialPort::SetTxQueueSize(uint16_t value) { FTxQueueSize = value; }

void TSerialPort::SetXTOAuto(bool value) {
  FXTOAuto = value;
  // Switching this on replaces the current character times at once; switching it off leaves them
  // as they are.
  if (value) XTODefault();
}

void TSerialPort::SetRTSState(bool value) {
  FRTSState = value;
  if (!FActive) return;
  if (int error = FLine.SetRTS(value))
    ProcessError(value ? 501 : 502, static_cast<uint32_t>(error),
                 value ? "Error setting RTS" : "Error clearing RTS", 0);
}

void TSerialPort::SetDTRState(bool value) {
  FDTRState = value;
  if (!FActive) return;
  if (int error = FLine.SetDTR(value))
    ProcessError(value ? 601 : 602, static_cast<uint32_t>(error),
                 value ? "Error setting DTR" : "Error clearing DTR", 0);
}

void TSerialPort::SetBREAKState(bool value) {
  FBREAKState = value;
  if (!FActive) return;
  if (int error = FLine.SetBreak(value))
    ProcessError(value ? 701 : 702, static_cast<uint32_t>(error),
                 value ? "Error setting BREAK State" : "Error clearing BREAK State", 0);
}

// Gives reading and writing the same time per character, for example 95 µs at 115200 baud. The
// extra delays stay unchanged.
void TSerialPort::XTODefault() {
  uint32_t time = characterTime(FBaudRate);
  FRTOCharDelayTime = time;
  SetWTOCharDelayTime(time);
}

// May be called only by the thread that owns the write: the worker while FSendInProgress is set,
// the main thread otherwise.
void TSerialPort::resetWrite() {
  FWriteData.clear();
  FWriteDone = 0;
}

void TSerialPort::SendData(const void* data, uint32_t size) {
  // A second write is refused, not queued; the caller has to wait for OnWriteDone.
  if (FSendInProgress) {
    ProcessError(901, 0, "Msg, dont enter SendData while SendInProgress is set", 2);
    return;
  }
  FBytesToWrite = size;
  size_t done = 0;
  int error = size == 0 ? 0 : FLine.Write(data, size, done);
  if (error != 0) {
    FLastErr = error;
    ProcessError(903, static_cast<uint32_t>(error), "Error writing Data", 0);
    resetWrite();
    FSendInProgress = false;
    return;
  }
  // When the driver takes everything at once, OnWriteDone fires inside this call, before SendData
  // returns. This also holds for size 0.
  if (done == size) {
    FWrittenBytes = size;
    fire(OnWriteDone);
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The rest is sent by the worker after this call has returned, so the caller's buffer has to be
  // copied. The whole data is kept, and FWriteDone marks where to go on.
  FWriteData.assign(bytes, bytes + size);
  FWriteDone = done;
  FWriteStartTime = TickCount64();
  // Must stay the last step: it passes the fields above to the worker, which may use them from
  // this moment.
  FSendInProgress.store(true, std::memory_order_release);
}

void TSerialPort::SendString(const std::string& s) {
  // An empty string does nothing at all, so unlike SendData with size 0 it brings no OnWriteDone.
  if (!s.empty()) SendData(s.data(), static_cast<uint32_t>(s.size()));
}

void TSerialPort::ClearRxDQueue() {
  if (!FActive) return;
  // Covers the bytes the worker has already taken, while the flush covers those still in the
  // driver. Clusters already in the list stay readable.
  FDiscardInput = true;
  if (int error = FLine.FlushInput())
    ProcessError(301, static_cast<uint32_t>(error), "Error clearing RxD Queue", 0);
}

void TSerialPort::ClearTxDQueue() {
  if (!FActive) return;
  // Concerns the driver's queue only; a write in progress goes on with its remaining bytes.
  if (int error = FLine.FlushOutput())
    ProcessError(401, static_cast<uint32_t>(error), "Error clearing TxD Queue", 0);
}

TSerialCluster* TSerialPort::firstCluster() {
  while (!FRxDClusterList.empty() && !FRxDClusterList.front()) FRxDClusterList.pop_front();
  // The list keeps ownership, so the pointer is valid only until the entry is popped. The read
  // methods copy the data out first for that reason.
  return FRxDClusterList.empty() ? nullptr : FRxDClusterList.front().get();
}

int32_t TSerialPort::NextClusterSize() {
  TSerialCluster* cluster = firstCluster();
  // -1 means that no cluster waits, which a caller can tell from an empty cluster of size 0.
  return cluster ? cluster->GetSize() : -1;
}

int64_t TSerialPort::NextClusterCCError() {
  TSerialCluster* cluster = firstCluster();
  // The 64-bit result keeps -1 apart from each possible 32-bit error mask.
  return cluster ? static_cast<int64_t>(cluster->GetCCError()) : -1;
}

std::vector<uint8_t> TSerialPort::ReadNextCluster(int32_t& clusterSize, int32_t& ccError) {
  TSerialCluster* cluster = firstCluster();
  if (!cluster) {
    clusterSize = ccError = -1;
    return {};
  }
  clusterSize = cluster->GetSize();
  ccError = static_cast<int32_t>(cluster->GetCCError());
  std::vector<uint8_t> bytes = cluster->Data();
  FRxDClusterList.pop_front();
  return bytes;
}

std::string TSerialPort::ReadNextClusterAsString() {
  TSerialCluster* cluster = firstCluster();
  if (!cluster) return "";
  std::string text = cluster->GetDataAsString();
  FRxDClusterList.pop_front();
  return text;
}

char* TSerialPort::ReadNextClusterAsPChar(char* dest) {
  TSerialCluster* cluster = firstCluster();
  // The buffer needs NextClusterSize() + 1 bytes. With a null buffer the cluster stays in the
  // list.
  if (!dest || !cluster) return nullptr;
  cluster->GetDataAsPChar(dest);
  FRxDClusterList.pop_front();
  return dest;
}

// Takes one cluster per call, matching the one event fired for each cluster. On port COM1 the
// bytes "abc" are logged as "Rec:abc", or as "COM1: Errorabc" when the cluster carries error
// flags.
void TSerialPort::OnDataReceived(TObject*) {
  TSerialCluster* cluster = firstCluster();
  if (!cluster) return;
  std::string text = cluster->GetCCError() != 0 ? FCommPort + ": Error" + cluster->GetDataAsString()
                                                : "Rec:" + cluster->GetDataAsString();
  // Removed before messages are processed, so that a further call arriving from there finds the
  // next cluster and not this one again.
  FRxDClusterList.pop_front();
  PostTextMsg(tm_AddToProtocol, text, nullptr);
  ProcessMessages();
}

// An unset or empty variable passes on to the next choice, down to a path relative to the working
// directory. With HOME=/home/u and no XDG_CONFIG_HOME, the key "\Software\App" gives
// /home/u/.config/kuv/Software/App.ini.
std::string TSerialPort::SettingsFileName(const std::string& regKey) {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    base = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    base = ".config";
  std::string key = regKey;
  std::replace(key.begin(), key.end(), '\\', '/');
  while (!key.empty() && key.front() == '/') key.erase(key.begin());
  return base + "/kuv/" + key + ".ini";
}

void TSerialPort::WriteSettings(const std::string& regKey, const std::string& regSubKey) {
  try {
    std::string name = SettingsFileName(regKey);
    std::error_code ignored;
    // The error_code overload does not throw when the directory cannot be made, so the code goes
    // on to the file itself.
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ignored);
    TIniFile ini(name);
    const std::string& s = regSubKey;
    auto ch = [](uint8_t c) { return std::string(1, static_cast<char>(c)); };
    ini.WriteString(s, "CommPort", FCommPort);
    ini.WriteString(s, "BaudRate", std::to_string(FBaudRate));
    ini.WriteString(s, "ParityType", std::to_string(FParityType));
    ini.WriteString(s, "ParityErrorChar", ch(FParityErrorChar));
    ini.WriteBool(s, "ParityErrorReplacement", FParityErrorReplacement);
    ini.WriteString(s, "StopBits", std::to_string(FStopBits));
    ini.WriteString(s, "DataBits", std::to_string(FDataBits));
    ini.WriteString(s, "XONChar", ch(FXONChar));
    ini.WriteString(s, "XOFFChar", ch(FXOFFChar));
    ini.WriteString(s, "XONLimDiv", std::to_string(FXONLimDiv));
    ini.WriteString(s, "XOFFLimDiv", std::to_string(FXOFFLimDiv));
    ini.WriteString(s, "FlowControl", std::to_string(FFlowControl));
    ini.WriteBool(s, "StripNullChars", FStripNullChars);
    ini.WriteString(s, "EventChar", ch(FEventChar));
    ini.WriteString(s, "RTOCharDelayTime", std::to_string(FRTOCharDelayTime));
    ini.WriteString(s, "RTOExtraDelayTime", std::to_string(FRTOExtraDelayTime));
    ini.WriteString(s, "ClusterSize", std::to_string(FClusterSize));
    ini.WriteString(s, "RxQueueSize", std::to_string(FRxQueueSize));
    ini.WriteString(s, "TxQueueSize", std::to_string(FTxQueueSize));
    ini.WriteString(s, "WTOCharDelayTime", std::to_string(FWTOCharDelayTime));
    ini.WriteString(s, "WTOExtraDelayTime", std::to_string(FWTOExtraDelayTime));
    ini.WriteBool(s, "XTOAuto", FXTOAuto);
    ini.WriteBool(s, "RTSState", FRTSState);
    ini.WriteBool(s, "DTRState", FDTRState);
    ini.WriteBool(s, "BREAKState", FBREAKState);
    ini.WriteString(s, "ErrorNoise", std::to_string(FErrorNoise.load()));
    ini.WriteBool(s, "Active", FActive);
  } catch (...) {
    ProcessError(502, 0, "Error saving Settings", 0);
    return;
  }
  ProcessError(501, 0, "Settings saved", 2);
}

void TSerialPort::ReadSettings(const std::string& regKey, const std::string& regSubKey) {
  // Active and the error character are held back until the other values are in, so that the port
  // opens with the complete settings.
  bool active = false;
  uint8_t errorChar = 0;
  try {
    TIniFile ini(SettingsFileName(regKey));
    const std::string& s = regSubKey;
    auto num = [&](const char* key, long long fallback) -> long long {
      std::string text = ini.ReadString(s, key, "");
      char* end = nullptr;
      long long value = std::strtoll(text.c_str(), &end, 10);
      // The whole text must be a number: an empty value or "9600x" gives the fallback, not 9600.
      return text.empty() || (end && *end) ? fallback : value;
    };
    auto ch = [&](const char* key, uint8_t fallback) -> uint8_t {
      // A missing key gives the fallback, but a key with an empty value gives character 0.
      if (!ini.ValueExists(s, key)) return fallback;
      std::string text = ini.ReadString(s, key, "");
      return text.empty() ? 0 : static_cast<uint8_t>(text[0]);
    };
    // The fields are set directly, not through their setters, so an open line is not reconfigured
    // for each value.
    FCommPort = ini.ReadString(s, "CommPort", "COM2").substr(0, 255);
    FBaudRate = static_cast<uint32_t>(num("BaudRate", 9600));
    FParityType = static_cast<uint8_t>(num("ParityType", 0));
    errorChar = ch("ParityErrorChar", 0);
    FParityErrorReplacement = ini.ReadBool(s, "ParityErrorReplacement", false);
    FStopBits = static_cast<uint8_t>(num("StopBits", 0));
    FDataBits = static_cast<uint8_t>(num("DataBits", 8));
    FXONChar = ch("XONChar", 17);
    FXOFFChar = ch("XOFFChar", 19);
    FXONLimDiv = static_cast<uint8_t>(num("XONLimDiv", 33));
    FXOFFLimDiv = static_cast<uint8_t>(num("XOFFLimDiv", 33));
    FFlowControl = static_cast<int32_t>(num("FlowControl", 0));
    FStripNullChars = ini.ReadBool(s, "StripNullChars", false);
    FEventChar = ch("EventChar", 0);
    // 1100 µs is what characterTime gives for the fallback rate of 9600 baud.
    FRTOCharDelayTime = static_cast<uint32_t>(num("RTOCharDelayTime", 1100));
    FRTOExtraDelayTime = static_cast<uint16_t>(num("RTOExtraDelayTime", 250));
    FClusterSize = static_cast<uint16_t>(num("ClusterSize", 3072));
    FRxQueueSize = static_cast<uint16_t>(num("RxQueueSize", 4096));
    FTxQueueSize = static_cast<uint16_t>(num("TxQueueSize", 4096));
    FWTOCharDelayTime = static_cast<uint32_t>(num("WTOCharDelayTime", 1100));
    FWTOExtraDelayTime = static_cast<uint16_t>(num("WTOExtraDelayTime", 250));
    // Set as a plain field, since the setter would replace the character times just read with the
    // defaults for the baud rate.
    FXTOAuto = ini.ReadBool(s, "XTOAuto", true);
    FRTSState = ini.ReadBool(s, "RTSState", true);
    FDTRState = ini.ReadBool(s, "DTRState", true);
    FBREAKState = ini.ReadBool(s, "BREAKState", false);
    FErrorNoise = static_cast<uint8_t>(num("ErrorNoise", 2));
    active = ini.ReadBool(s, "Active", false);
  } catch (...) {
    ProcessError(402, 0, "Error reading Settings", 0);
    // Returns without touching the port's open state; fields read before the failure keep their
    // new values.
    return;
  }
  // On an open port this setter applies all the settings just read to the line. If the port stays
  // active, a changed port name waits for the next opening.
  SetParityErrorChar(errorChar);
  SetActive(active);
  ProcessError(401, 0, "Settings readed", 2);
}

void RegisterSerialPortClasses() { RegisterElementClass(&TSerialPort::StaticClass()); }

} // namespace kuv
