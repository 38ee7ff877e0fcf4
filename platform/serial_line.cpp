// A serial line over termios, poll and ioctl.
#include "platform/serial_line.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kuv {

namespace {

// Drives a terminal device through one non-blocking descriptor. Open puts the device in raw mode
// and then publishes the descriptor, Apply sets rate, framing and handshake, and the other calls
// move data, read counts or switch lines, answering EBADF while the line is closed. Read and Write
// return at once, so a caller that has to pause uses Wait first and then transfers what is ready.
// The descriptor is atomic because another thread may load it while the owner opens or closes the
// line.
speed_t speedOf(uint32_t baud) {
  struct Row {
    uint32_t rate;
    speed_t speed;
  };
  static const Row rows[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000},
  };
  for (const Row& row : rows)
    if (row.rate == baud) return row.speed;
  // B0 stands for a rate not in the table. Apply must refuse it, since termios takes B0 as an
  // order to hang up.
  return B0;
}

// Keeps a failure from being answered as 0, which means success to the callers.
int lastError() { return errno != 0 ? errno : EIO; }

} // namespace

// "com3" gives "/dev/ttyS2", while "COM", "COM0" and "COM3x" give the empty text.
std::string SerialDevicePath(const std::string& portName) {
  if (!portName.empty() && portName[0] == '/') return portName;
  if (portName.size() < 4) return "";
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  if (upper(portName[0]) != 'C' || upper(portName[1]) != 'O' || upper(portName[2]) != 'M')
    return "";
  unsigned long number = 0;
  for (size_t i = 3; i < portName.size(); ++i) {
    // The bound is tested before each further digit is added, so number cannot overflow however
    // long the name is.
    if (portName[i] < '0' || portName[i] > '9' || number > 100000) return "";
    number = number * 10 + static_cast<unsigned long>(portName[i] - '0');
  }
  if (number == 0) return "";
  return "/dev/ttyS" + std::to_string(number - 1);
}

TSerialLine::~TSerialLine() { Close(); }

int TSerialLine::Open(const std::string& path) {
  // A line already open is closed first, so a failed Open leaves the object closed.
  Close();
  if (path.empty()) return ENOENT;
  // O_NONBLOCK also keeps the open itself from waiting for a carrier.
  int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return lastError();
  if (!::isatty(handle)) {
    ::close(handle);
    return ENOTTY;
  }
  // Not shared: a second open of the device by another program fails.
  ::ioctl(handle, TIOCEXCL);
  termios mode{};
  if (::tcgetattr(handle, &mode) != 0) {
    // Saved before the handle is closed, because close may change errno.
    int error = lastError();
    ::close(handle);
    return error;
  }
  ::cfmakeraw(&mode);
  // CREAD turns the receiver on; CLOCAL ignores the carrier line, so a device that never raises it
  // can still be used.
  mode.c_cflag |= CREAD | CLOCAL;
  // With both values 0 a read returns at once with what waits, even if that is nothing.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  if (::tcsetattr(handle, TCSANOW, &mode) != 0) {
    int error = lastError();
    ::close(handle);
    return error;
  }
  // Stored last, so another thread sees the handle only once the line is in raw mode.
  FHandle = handle;
  return 0;
}

int TSerialLine::Close() {
  if (Handle() < 0) return 0;
  // Taken out before the close, so a later load finds -1 and not a number that the system may give
  // to another file.
  int handle = FHandle.exchange(-1);
  return ::close(handle) == 0 ? 0 : lastError();
}

int TSerialLine::Apply(const TSerialLineSettings& settings) {
  if (FHandle < 0) return EBADF;
  termios mode{};
  if (::tcgetattr(FHandle, &mode) != 0) return lastError();
  speed_t speed = speedOf(settings.BaudRate);
  // Tested before anything reaches the device, so refused settings leave the line as it was.
  if (speed == B0 || settings.DataBits < 5 || settings.DataBits > 8 || settings.Parity > 4)
    return EINVAL;
  ::cfmakeraw(&mode);
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  // The lines below only add bits, so those an earlier Apply may have set are cleared first.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  mode.c_cflag |= CREAD | CLOCAL;
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // DataBits is 5 to 8 here, which makes the index 0 to 3.
  mode.c_cflag |= sizes[settings.DataBits - 5];
  if (settings.StopBits != 0) mode.c_cflag |= CSTOPB;
  switch (settings.Parity) {
  case 1:
    mode.c_cflag |= PARENB | PARODD;
    break;
  case 2:
    mode.c_cflag |= PARENB;
    break;
  case 3:
    // CMSPAR holds the parity bit constant: 1 together with PARODD (mark), 0 without it (space).
    mode.c_cflag |= PARENB | PARODD | CMSPAR;
    break;
  case 4:
    mode.c_cflag |= PARENB | CMSPAR;
    break;
  default:
    break;
  }
  if (settings.HardwareHandshake) mode.c_cflag |= CRTSCTS;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK | PARMRK | IGNPAR);
  if (settings.SoftwareHandshake) mode.c_iflag |= IXON | IXOFF;
  // A byte received with an error then arrives as FF 00 and the byte itself, and a good FF arrives
  // as FF FF, so whoever reads the data must decode both.
  if (settings.MarkErrors) mode.c_iflag |= INPCK | PARMRK;
  mode.c_cc[VSTART] = settings.XonChar;
  mode.c_cc[VSTOP] = settings.XoffChar;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return ::tcsetattr(FHandle, TCSANOW, &mode) == 0 ? 0 : lastError();
}

int TSerialLine::FlushInput() {
  if (FHandle < 0) return EBADF;
  return ::tcflush(FHandle, TCIFLUSH) == 0 ? 0 : lastError();
}

int TSerialLine::FlushOutput() {
  if (FHandle < 0) return EBADF;
  return ::tcflush(FHandle, TCOFLUSH) == 0 ? 0 : lastError();
}

// On failure count keeps its old value, so the result has to be checked before it is used.
int TSerialLine::InputCount(uint32_t& count) const {
  int value = 0;
  if (FHandle < 0 || ::ioctl(FHandle, FIONREAD, &value) != 0)
    return FHandle < 0 ? EBADF : lastError();
  count = value > 0 ? static_cast<uint32_t>(value) : 0;
  return 0;
}

int TSerialLine::OutputCount(uint32_t& count) const {
  int value = 0;
  if (FHandle < 0 || ::ioctl(FHandle, TIOCOUTQ, &value) != 0)
    return FHandle < 0 ? EBADF : lastError();
  count = value > 0 ? static_cast<uint32_t>(value) : 0;
  return 0;
}

int TSerialLine::ModemLines(uint32_t& bits) const {
  int lines = 0;
  if (FHandle < 0 || ::ioctl(FHandle, TIOCMGET, &lines) != 0)
    return FHandle < 0 ? EBADF : lastError();
  bits = 0;
  if (lines & TIOCM_CTS) bits |= serialModemCTS;
  if (lines & TIOCM_DSR) bits |= serialModemDSR;
  if (lines & TIOCM_RI) bits |= serialModemRing;
  if (lines & TIOCM_CD) bits |= serialModemRLSD;
  return 0;
}

int TSerialLine::Counters(TSerialCounters& counters) const {
  serial_icounter_struct count{};
  if (FHandle < 0 || ::ioctl(FHandle, TIOCGICOUNT, &count) != 0)
    return FHandle < 0 ? EBADF : lastError();
  counters.Frame = static_cast<uint64_t>(count.frame);
  counters.Overrun = static_cast<uint64_t>(count.overrun);
  counters.Parity = static_cast<uint64_t>(count.parity);
  counters.Break = static_cast<uint64_t>(count.brk);
  counters.BufferOverrun = static_cast<uint64_t>(count.buf_overrun);
  return 0;
}

int TSerialLine::SetRTS(bool on) {
  int bit = TIOCM_RTS;
  // TIOCMBIS and TIOCMBIC change only the bits in the mask, so DTR keeps its state.
  if (FHandle < 0 || ::ioctl(FHandle, on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
    return FHandle < 0 ? EBADF : lastError();
  return 0;
}

int TSerialLine::SetDTR(bool on) {
  int bit = TIOCM_DTR;
  if (FHandle < 0 || ::ioctl(FHandle, on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
    return FHandle < 0 ? EBADF : lastError();
  return 0;
}

int TSerialLine::SetBreak(bool on) {
  // The break condition lasts until a call with false ends it.
  if (FHandle < 0 || ::ioctl(FHandle, on ? TIOCSBRK : TIOCCBRK) != 0)
    return FHandle < 0 ? EBADF : lastError();
  return 0;
}

int TSerialLine::Read(void* data, size_t size, size_t& done) {
  done = 0;
  if (FHandle < 0) return EBADF;
  if (size == 0) return 0;
  for (;;) {
    ssize_t got = ::read(FHandle, data, size);
    if (got >= 0) {
      // A count of 0 here and EAGAIN below give the caller the same answer: success with done at
      // 0.
      done = static_cast<size_t>(got);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return lastError();
  }
}

int TSerialLine::Write(const void* data, size_t size, size_t& done) {
  done = 0;
  if (FHandle < 0) return EBADF;
  if (size == 0) return 0;
  for (;;) {
    ssize_t put = ::write(FHandle, data, size);
    if (put >= 0) {
      // This may be less than size; the caller has to offer the rest again, from data + done.
      done = static_cast<size_t>(put);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return lastError();
  }
}

int TSerialLine::Wait(int timeoutMs, bool output, bool& readable, bool& writable) const {
  readable = writable = false;
  if (FHandle < 0) return EBADF;
  pollfd entry{};
  entry.fd = FHandle;
  // Room for output is asked for only on request, since a line with an empty queue is writable at
  // once and would end the wait for input.
  entry.events = static_cast<short>(POLLIN | (output ? POLLOUT : 0));
  for (;;) {
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return lastError();
    if (ready == 0) return 0;
    // poll reports a descriptor that is not open here, not through its return value.
    if (entry.revents & POLLNVAL) return EBADF;
    // A hang-up or an error counts as readable, so that the caller goes on to Read and meets the
    // condition there instead of waiting on.
    readable = (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    writable = (entry.revents & POLLOUT) != 0;
    return 0;
  }
}

} // namespace kuv
