// A serial line of the system (a terminal device): opening, line settings, modem lines, queue
// counts, error counters and non-blocking reads and writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kuv {

// The device path of a port name: "COMn" (any case, n from 1) is
// /dev/ttyS(n-1); a name beginning with "/" is itself a path; anything
// else gives the empty text.
std::string SerialDevicePath(const std::string& portName);

// The line settings that a serial line applies in one go.
struct TSerialLineSettings {
  uint32_t BaudRate = 9600;
  uint8_t Parity = 0;             // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t StopBits = 0;           // 0 one, 1 one and a half (taken as two), 2 two
  uint8_t DataBits = 8;           // 5 to 8; anything else is refused
  bool MarkErrors = true;         // parity and framing errors marked in the data
  bool HardwareHandshake = false; // RTS/CTS
  bool SoftwareHandshake = false; // XON/XOFF on output and input
  uint8_t XonChar = 17;
  uint8_t XoffChar = 19;
};

// The modem line bits as the line reports them.
enum : uint32_t {
  serialModemCTS = 0x10,
  serialModemDSR = 0x20,
  serialModemRing = 0x40,
  serialModemRLSD = 0x80,
};

// The driver's error counters (zero on devices without them).
struct TSerialCounters {
  uint64_t Frame = 0, Overrun = 0, Parity = 0, Break = 0, BufferOverrun = 0;
};

// One open terminal device; every operation answers 0 or the system's
// error number. The handle is closed by Close or the destructor.
class TSerialLine {
public:
  TSerialLine() = default;
  ~TSerialLine();
  TSerialLine(const TSerialLine&) = delete;
  TSerialLine& operator=(const TSerialLine&) = delete;

  // Opens the device read-write, exclusively, non-blocking, as no
  // controlling terminal, in raw mode.
  int Open(const std::string& path);
  int Close();
  bool IsOpen() const { return Handle() >= 0; }
  int Handle() const { return FHandle.load(std::memory_order_acquire); }

  int Apply(const TSerialLineSettings& settings);
  // Discards what waits in the input (output) queue.
  int FlushInput();
  int FlushOutput();

  // Bytes waiting in the input and output queues.
  int InputCount(uint32_t& count) const;
  int OutputCount(uint32_t& count) const;
  // The modem input lines (serialModem* bits).
  int ModemLines(uint32_t& bits) const;
  // The driver's error counters; ENOTTY or EINVAL where the device has none.
  int Counters(TSerialCounters& counters) const;

  int SetRTS(bool on);
  int SetDTR(bool on);
  int SetBreak(bool on);

  // Reads up to size bytes that wait; done is what was read (0 when
  // nothing waits, which is no error).
  int Read(void* data, size_t size, size_t& done);
  // Writes what the device takes now; done is what it took.
  int Write(const void* data, size_t size, size_t& done);
  // Waits at most timeoutMs for input (and, when output is true, for room
  // for output); readable/writable tell which came. 0 also on a time-out.
  int Wait(int timeoutMs, bool output, bool& readable, bool& writable) const;

private:
  // Read by a worker thread while the owner opens and closes the line.
  std::atomic<int> FHandle{-1};
};

} // namespace kuv
