// The serial port element: one port of the system, its line settings, sending, and the queue of
// received chunks that its worker thread fills.
#pragma once

#include "model/elements.h"
#include "platform/serial_line.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kuv {

class TSerialPort;

// The handler of a notify event: the method's object, then the sender.
using TSerialNotifyEvent = void (*)(TObject* data, TObject* sender);
// The handler of a report: the method's object, the sender, place, code and text.
using TNotifyErrorEvent = void (*)(TObject* data, TObject* sender, uint32_t place, uint32_t code,
                                   const std::string& msg);

// An event property of the port. The main thread sets and calls it; the
// worker only asks whether it is set, so that it hands nothing over for an
// event that nobody takes.
class TSerialEvent {
public:
  TSerialEvent() = default;
  TSerialEvent(const TSerialEvent&) = delete;
  TSerialEvent& operator=(const TSerialEvent&) = delete;
  TSerialEvent& operator=(const TMethod& method) {
    FData.store(method.Data, std::memory_order_relaxed);
    FCode.store(method.Code, std::memory_order_release);
    return *this;
  }
  operator TMethod() const {
    return TMethod{FCode.load(std::memory_order_acquire), FData.load(std::memory_order_relaxed)};
  }
  bool Assigned() const { return FCode.load(std::memory_order_acquire) != nullptr; }

private:
  std::atomic<const TMethodCode*> FCode{nullptr};
  std::atomic<TObject*> FData{nullptr};
};

// One chunk of received bytes with the line's error flags at its reading.
class TSerialCluster {
public:
  // Takes the bytes over (an empty chunk holds none).
  TSerialCluster(std::vector<uint8_t> data, uint32_t ccError);

  uint32_t GetCCError() const { return FClusterCCError; }
  int32_t GetSize() const { return static_cast<int32_t>(FClusterData.size()); }
  const std::vector<uint8_t>& Data() const { return FClusterData; }
  // Copies the bytes to dest (nothing for a nil dest).
  void GetData(void* dest) const;
  // One character per byte (values 0 to 255).
  std::string GetDataAsString() const;
  // The bytes and a zero byte after them; nil for a nil dest.
  char* GetDataAsPChar(char* dest) const;

private:
  std::vector<uint8_t> FClusterData;
  uint32_t FClusterCCError = 0;
};

// The hold and state flags of a status poll (bits 0 to 6).
enum TComStateFlag : uint32_t {
  fCtlHold = 1u << 0,
  fDsrHold = 1u << 1,
  fRlsHold = 1u << 2,
  fXoffHold = 1u << 3,
  fXOffSent = 1u << 4,
  fEof = 1u << 5,
  fTxim = 1u << 6,
};

// The line events of the port's event mask.
enum : uint32_t {
  evRxChar = 0x001,
  evRxFlag = 0x002,
  evTxEmpty = 0x004,
  evCTS = 0x008,
  evDSR = 0x010,
  evRLSD = 0x020,
  evBreak = 0x040,
  evErr = 0x080,
  evRing = 0x100,
};

// The error flags of a status poll and of a cluster.
enum : uint32_t {
  ceRxOver = 0x01,
  ceOverrun = 0x02,
  ceRxParity = 0x04,
  ceFrame = 0x08,
  ceBreak = 0x10,
};

// Work that the worker thread hands to the main thread, one piece at a
// time: the worker waits until the main thread has run it, through the
// application's queue or, while the main thread waits for the worker
// (closing, destruction), at once from that wait. Closed at destruction: a
// piece waiting then is dropped, and the worker no longer waits.
class TSerialHandOver : public std::enable_shared_from_this<TSerialHandOver> {
public:
  // On the worker: false when the channel was closed before the work ran.
  bool Call(std::function<void()> work);
  // On the main thread: runs the waiting piece, if any.
  void Serve();
  // Drops the waiting piece unrun (the queue discarded its call).
  void Drop();
  // On the main thread: serves pieces until done() holds or about timeoutMs
  // passed; answers done().
  bool WaitServing(int timeoutMs, const std::function<bool()>& done);
  // Wakes a main thread in WaitServing (the worker changed a flag).
  void Notify();
  void Close();
  bool Closed();
  // On the worker: waits up to timeoutMs or until woken (Notify, Close).
  void Sleep(int timeoutMs);

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::function<void()> FWork;
  uint64_t FPosted = 0;
  uint64_t FDone = 0;
  uint64_t FWakes = 0;
  bool FClosed = false;
};

// The thread that watches an open port (one per port, for the port's life).
class TWorkThread {
public:
  explicit TWorkThread(TSerialPort* owner);
  ~TWorkThread();
  TWorkThread(const TWorkThread&) = delete;
  TWorkThread& operator=(const TWorkThread&) = delete;

  void Terminate();
  // Waits for the system thread to end.
  void WaitFor();

  TSerialPort* Owner;
  // The report being handed to the main thread.
  uint32_t Place = 0;
  uint32_t Code = 0;
  std::string Msg;
  uint8_t Noise = 0;
  // The cluster being handed to the main thread.
  std::unique_ptr<TSerialCluster> Cluster;

private:
  void Execute();
  void CheckStatus();
  void CheckWrite();
  void TryRead();
  void DeliverCluster(std::vector<uint8_t> bytes, uint32_t marks);
  void ProcessCommEvents(uint32_t mask);
  void Report(uint32_t place, uint32_t code, const std::string& msg);
  // Queues work for the main thread; Flush hands the queue over and waits.
  void HandOver(std::function<void()> work);
  void Flush();
  // Runs the event (a member of the port) on the main thread when assigned.
  void Fire(TSerialEvent TSerialPort::*event);
  void Wait();
  // The silence in milliseconds after which n waiting bytes form a cluster.
  uint64_t silenceOf(size_t n) const;
  // Takes the driver's parity and framing marks out of the bytes just read;
  // answers the error flags they carried.
  uint32_t Unmark(std::vector<uint8_t>& bytes);

  std::atomic<bool> FTerminated{false};
  std::vector<std::function<void()>> FBatch;
  bool working = false;
  uint32_t errorFlags = 0;
  uint32_t holdFlags = 0;
  uint32_t inCount = 0;
  uint32_t outCount = 0;
  uint32_t modemBits = 0;
  uint32_t events = 0;
  uint64_t lastEmpty = 0;
  int lastError = 0;
  bool modemFailed = false;
  bool countersKnown = false;
  TSerialCounters counters;
  // A mark cut off at the end of the last read (0xFF, or 0xFF 0x00).
  std::vector<uint8_t> markCarry;
  // Bytes taken from the driver that wait to form a cluster, and the error
  // flags of the marks among them.
  std::vector<uint8_t> pending;
  uint32_t pendingMarks = 0;
  std::thread FThread;
};

// One serial port of the system. Switched on with Active; received chunks
// go to a queue and are announced through OnRxClusterEvent (while active,
// the element's own OnDataReceived). Every problem is reported through
// OnProcessError, never raised.
class TSerialPort : public TOwnerEntity {
  KUV_CLASS(TSerialPort)
public:
  TSerialPort();
  ~TSerialPort() override;

  bool GetActive() const { return FActive.load(); }
  virtual void SetActive(bool value);
  int32_t GetComHandle() const { return FLine.Handle(); }
  std::string GetCommPort() const { return FCommPort; }
  void SetCommPort(const std::string& value);
  uint32_t GetBaudRate() const { return FBaudRate; }
  void SetBaudRate(uint32_t value);
  uint8_t GetParityType() const { return FParityType; }
  void SetParityType(uint8_t value);
  uint8_t GetParityErrorChar() const { return FParityErrorChar.load(); }
  void SetParityErrorChar(uint8_t value);
  bool GetParityErrorReplacement() const { return FParityErrorReplacement.load(); }
  void SetParityErrorReplacement(bool value);
  uint8_t GetStopBits() const { return FStopBits; }
  void SetStopBits(uint8_t value);
  uint8_t GetDataBits() const { return FDataBits; }
  void SetDataBits(uint8_t value);
  uint8_t GetXONChar() const { return FXONChar; }
  void SetXONChar(uint8_t value);
  uint8_t GetXOFFChar() const { return FXOFFChar; }
  void SetXOFFChar(uint8_t value);
  uint8_t GetXONLimDiv() const { return FXONLimDiv; }
  void SetXONLimDiv(uint8_t value);
  uint8_t GetXOFFLimDiv() const { return FXOFFLimDiv; }
  void SetXOFFLimDiv(uint8_t value);
  int32_t GetFlowControl() const { return FFlowControl; }
  void SetFlowControl(int32_t value);
  bool GetStripNullChars() const { return FStripNullChars.load(); }
  void SetStripNullChars(bool value);
  uint8_t GetEventChar() const { return FEventChar.load(); }
  void SetEventChar(uint8_t value);
  uint32_t GetRTOCharDelayTime() const { return FRTOCharDelayTime.load(); }
  void SetRTOCharDelayTime(uint32_t value) { FRTOCharDelayTime = value; }
  uint16_t GetRTOExtraDelayTime() const { return FRTOExtraDelayTime.load(); }
  void SetRTOExtraDelayTime(uint16_t value) { FRTOExtraDelayTime = value; }
  uint16_t GetClusterSize() const { return FClusterSize.load(); }
  void SetClusterSize(uint16_t value) { FClusterSize = value; }
  uint16_t GetRxQueueSize() const { return FRxQueueSize; }
  void SetRxQueueSize(uint16_t value);
  uint16_t GetTxQueueSize() const { return FTxQueueSize; }
  void SetTxQueueSize(uint16_t value);
  uint32_t GetWTOCharDelayTime() const { return FWTOCharDelayTime.load(); }
  void SetWTOCharDelayTime(uint32_t value);
  uint16_t GetWTOExtraDelayTime() const { return FWTOExtraDelayTime.load(); }
  void SetWTOExtraDelayTime(uint16_t value);
  bool GetXTOAuto() const { return FXTOAuto; }
  void SetXTOAuto(bool value);
  bool GetRTSState() const { return FRTSState; }
  void SetRTSState(bool value);
  bool GetDTRState() const { return FDTRState; }
  void SetDTRState(bool value);
  bool GetBREAKState() const { return FBREAKState; }
  void SetBREAKState(bool value);
  bool GetCTSState() const { return FCTSState.load(); }
  bool GetDSRState() const { return FDSRState.load(); }
  bool GetRLSDState() const { return FRLSDState.load(); }
  bool GetRingState() const { return FRingState.load(); }
  uint8_t GetErrorNoise() const { return FErrorNoise.load(); }
  void SetErrorNoise(uint8_t value) { FErrorNoise = value; }
  bool GetReadRequest() const { return FReadRequest.load(); }
  void SetReadRequest(bool value) { FReadRequest = value; }
  bool GetSendInProgress() const { return FSendInProgress.load(); }
  uint32_t GetCommError() const { return FCommError.load(); }
  uint32_t GetCommStateFlags() const { return FCommStateFlags.load(); }
  uint32_t GetCommStateInQueue() const { return FCommStateInQueue.load(); }
  uint32_t GetCommStateOutQueue() const { return FCommStateOutQueue.load(); }
  uint32_t GetModemState() const { return FModemState.load(); }
  uint32_t GetCommEvent() const { return FCommEvent.load(); }
  uint32_t GetWrittenBytes() const { return FWrittenBytes.load(); }
  int32_t GetScanTime() const { return FScanTime; }
  void SetScanTime(int32_t value) { FScanTime = value; }

  // The event properties, published through these two.
  template <TSerialEvent TSerialPort::*E> TMethod GetEvent() const { return this->*E; }
  template <TSerialEvent TSerialPort::*E> void SetEvent(const TMethod& value) { this->*E = value; }
  TSerialEvent OnCommEvent, OnCommStat, OnTxQueueEmptyEvent, OnWriteDone, OnBreakEvent, OnCTSEvent,
      OnDSREvent, OnLineErrorEvent, OnRingEvent, OnRLSDEvent, OnRxClusterEvent, OnRxCharEvent,
      OnRxEventCharEvent, OnProcessError;

  void SendData(const void* data, uint32_t size);
  void SendString(const std::string& s);
  void ClearRxDQueue();
  void ClearTxDQueue();
  int32_t NextClusterSize();
  int64_t NextClusterCCError();
  // A copy of the oldest cluster's bytes (empty with size and error -1 when
  // the queue is empty); the cluster leaves the queue.
  std::vector<uint8_t> ReadNextCluster(int32_t& clusterSize, int32_t& ccError);
  std::string ReadNextClusterAsString();
  char* ReadNextClusterAsPChar(char* dest);
  void XTODefault();
  void WriteSettings(const std::string& regKey, const std::string& regSubKey);
  void ReadSettings(const std::string& regKey, const std::string& regSubKey);
  // The handler installed in OnRxClusterEvent while active.
  virtual void OnDataReceived(TObject* sender);

  // The ini file that WriteSettings and ReadSettings use for a key.
  static std::string SettingsFileName(const std::string& regKey);

protected:
  void ProcessError(uint32_t place, uint32_t code, const std::string& msg, uint8_t noise);
  void SetPortState(bool open);
  // The queue's oldest cluster, nil when empty.
  TSerialCluster* firstCluster();

private:
  friend class TWorkThread;
  void closePort();
  void openPort();
  void ApplyCommState();
  void resetWrite();
  void fire(const TMethod& event);

  std::string FCommPort = "COM2";
  uint32_t FBaudRate = 9600;
  uint8_t FParityType = 0;
  std::atomic<uint8_t> FParityErrorChar{0};
  std::atomic<bool> FParityErrorReplacement{false};
  uint8_t FStopBits = 0;
  uint8_t FDataBits = 8;
  uint8_t FXONChar = 17;
  uint8_t FXOFFChar = 19;
  uint8_t FXONLimDiv = 33;
  uint8_t FXOFFLimDiv = 33;
  int32_t FFlowControl = 0;
  std::atomic<bool> FStripNullChars{false};
  std::atomic<uint8_t> FEventChar{0};
  std::atomic<uint32_t> FRTOCharDelayTime{1100};
  std::atomic<uint16_t> FRTOExtraDelayTime{250};
  std::atomic<uint16_t> FClusterSize{3072};
  uint16_t FRxQueueSize = 4096;
  uint16_t FTxQueueSize = 4096;
  std::atomic<uint32_t> FWTOCharDelayTime{1100};
  std::atomic<uint16_t> FWTOExtraDelayTime{250};
  bool FXTOAuto = true;
  bool FRTSState = true;
  bool FDTRState = true;
  bool FBREAKState = false;
  // The modem input lines as of the last line event (set by the worker).
  std::atomic<bool> FCTSState{false};
  std::atomic<bool> FDSRState{false};
  std::atomic<bool> FRLSDState{false};
  std::atomic<bool> FRingState{false};
  std::atomic<uint8_t> FErrorNoise{255};
  int32_t FScanTime = 0;

  // Shared with the worker thread.
  std::atomic<bool> FActive{false};
  std::atomic<bool> FReadRequest{false};
  std::atomic<bool> FSendInProgress{false};
  std::atomic<bool> FShutdownInProgress{false};
  // Set by ClearRxDQueue: the worker drops the bytes it took and holds.
  std::atomic<bool> FDiscardInput{false};
  std::atomic<bool> FWorkThreadIsRunning{false};
  std::atomic<bool> FWorkThreadIsTerminated{false};
  std::atomic<uint32_t> FCommError{0};
  std::atomic<uint32_t> FCommStateFlags{0};
  std::atomic<uint32_t> FCommStateInQueue{0};
  std::atomic<uint32_t> FCommStateOutQueue{0};
  std::atomic<uint32_t> FModemState{0};
  std::atomic<uint32_t> FCommEvent{0};
  std::atomic<uint32_t> FWrittenBytes{0};
  // The pending write: set by SendData before SendInProgress, then the
  // worker's until it clears SendInProgress.
  std::vector<uint8_t> FWriteData;
  size_t FWriteDone = 0;
  uint32_t FBytesToWrite = 0;
  uint64_t FWriteStartTime = 0;
  int FLastErr = 0;

  TSerialLine FLine;
  std::deque<std::unique_ptr<TSerialCluster>> FRxDClusterList;
  std::shared_ptr<TSerialHandOver> FHandOver;
  std::unique_ptr<TWorkThread> FWorkThread;
};

void RegisterSerialPortClasses();

} // namespace kuv
