/*
 * Drives a serial port through a pseudo-terminal whose far end the tests read and write in place
 * of a device. The port's worker gathers bytes into clusters beside the main thread, and the
 * events it raises reach the handlers while the test pumps messages. The handlers are plain
 * functions that append to two global lists, emptied before each test. Where a time-out matters, a
 * fake tick count is set before the port opens and moved by hand, so the result does not hang on
 * the speed of the machine.
 */
#include "devices/serial/serial_port.h"

#include "devices/tests/pty_pair.h"
#include "model/host_events.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"
#include "platform/tick_count.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <thread>

namespace kuv::test {
namespace {

// One call of the error handler: place tells where in the port it was raised, and code carries a
// value, such as the refused 150 of a limit.
struct TReport {
  uint32_t place, code;
  std::string msg;
};
// The lists are global because the handlers are free functions and their TMethod carries no object
// to store into.
std::vector<TReport> reports;
std::vector<std::string> portEvents;

void onError(TObject*, TObject*, uint32_t place, uint32_t code, const std::string& msg) {
  reports.push_back({place, code, msg});
}
// The method codes are static objects since the ports keep their addresses in TMethod; they have
// to outlive every port of the tests.
TMethodCode onErrorCode{"SerialTest.Error", &onError};
void onWriteDone(TObject*, TObject*) { portEvents.push_back("WriteDone"); }
TMethodCode onWriteDoneCode{"SerialTest.WriteDone", &onWriteDone};
void onCluster(TObject*, TObject*) { portEvents.push_back("Cluster"); }
TMethodCode onClusterCode{"SerialTest.Cluster", &onCluster};
// The byte count at the time of the event goes into the entry, so a test can wait for a certain
// fill, such as "CommStat 12".
void onCommStat(TObject*, TObject* sender) {
  portEvents.push_back("CommStat " +
                       std::to_string(As<TSerialPort>(sender)->GetCommStateInQueue()));
}
TMethodCode onCommStatCode{"SerialTest.CommStat", &onCommStat};
void onRxChar(TObject*, TObject*) { portEvents.push_back("RxChar"); }
TMethodCode onRxCharCode{"SerialTest.RxChar", &onRxChar};

// Searches the whole list, because other reports may follow the one looked for.
bool reported(uint32_t place) {
  for (const TReport& r : reports)
    if (r.place == place) return true;
  return false;
}

class SerialPortTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    reports.clear();
    portEvents.clear();
    // A fatal failure in SetUp keeps the test body from running, so no test starts without a
    // terminal.
    ASSERT_TRUE(pty.Ok());
    RegisterMethodCode(onErrorCode);
    RegisterMethodCode(onWriteDoneCode);
    RegisterMethodCode(onClusterCode);
    RegisterMethodCode(onCommStatCode);
    RegisterMethodCode(onRxCharCode);
  }
  void TearDown() override {
    // The tick source is global too; left in place, the standing clock would carry over into the
    // next test.
    SetTickCountSource(nullptr);
    ToolTest::TearDown();
  }
  // A port on the pseudo-terminal; its clusters stay queued unless keepOwn.
  std::unique_ptr<TSerialPort> openPort(bool ownHandler = false) {
    auto port = std::make_unique<TSerialPort>();
    // The error handler is set before the opening, so that reports from the opening itself are
    // caught. The test's cluster handler notes the event and leaves the cluster in the queue,
    // whereas the port's own handler logs it and takes it out.
    port->OnProcessError = TMethod{&onErrorCode, nullptr};
    port->SetCommPort(pty.Path());
    port->SetActive(true);
    if (!ownHandler) port->OnRxClusterEvent = TMethod{&onClusterCode, nullptr};
    // The worker notices the opening within its idle sleep.
    PumpFor(250);
    return port;
  }
  // The terminal side passes what the test writes unmarked (and 0xFF undoubled).
  void unmarkedTerminal() {
    // The mode is read first and PARMRK alone is cleared, which leaves the port's other line
    // settings as they are. Call this after the port is open and again after each change that
    // applies the line settings, since that turns the marking back on.
    termios mode{};
    ASSERT_EQ(tcgetattr(pty.Master(), &mode), 0);
    mode.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &mode), 0);
  }

  TPtyPair pty;
};

TEST_F(SerialPortTest, NewPortHasItsDefaultsAndAMissingPortStaysClosed) {
  TSerialPort port;
  EXPECT_EQ(port.GetCommPort(), "COM2");
  EXPECT_EQ(port.GetBaudRate(), 9600u);
  EXPECT_EQ(port.GetDataBits(), 8);
  EXPECT_EQ(port.GetParityType(), 0);
  EXPECT_EQ(port.GetStopBits(), 0);
  EXPECT_FALSE(port.GetActive());
  EXPECT_EQ(port.GetComHandle(), -1);
  port.OnProcessError = TMethod{&onErrorCode, nullptr};
  port.SetCommPort("/dev/kuv-no-such-port");
  port.SetActive(true);
  EXPECT_FALSE(port.GetActive());
  EXPECT_EQ(port.GetComHandle(), -1);
  // A failed opening shows in three ways: the port stays inactive, its handle stays -1, and place
  // 112 is reported.
  ASSERT_TRUE(reported(112));
  EXPECT_EQ(reports.back().msg, "Error reopening Port");
  // Queue reads on an empty queue.
  int32_t size = 0, error = 0;
  // A size of -1 means that no cluster is queued, which sets it apart from any real length. The
  // other tests wait for NextClusterSize to reach 0 or more for this reason.
  EXPECT_TRUE(port.ReadNextCluster(size, error).empty());
  EXPECT_EQ(size, -1);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(port.ReadNextClusterAsString(), "");
}

TEST_F(SerialPortTest, DevicePathsOfPortNames) {
  // The number counts from 1 and the device from 0, so COM12 is ttyS11. Case does not matter and a
  // device path passes unchanged. COM0 has no device below it and gives an empty path, as does a
  // name of another kind.
  EXPECT_EQ(SerialDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath("com12"), "/dev/ttyS11");
  EXPECT_EQ(SerialDevicePath("/dev/pts/3"), "/dev/pts/3");
  EXPECT_EQ(SerialDevicePath("COM0"), "");
  EXPECT_EQ(SerialDevicePath("LPT1"), "");
}

TEST_F(SerialPortTest, CharacterTimesFollowTheBaudRate) {
  struct Case {
    uint32_t baud, time;
  };
  // Times are microseconds per character: ten bits at 9600 baud take 1042, and 1100 leaves some
  // room. The values are no plain formula, since 10000 baud gives 760 and 300000 gives the same
  // 1100 as 9600.
  for (Case c : {Case{9600, 1100}, Case{10000, 760}, Case{110, 100000}, Case{50, 100000},
                 Case{300000, 1100}, Case{115200, 95}}) {
    TSerialPort port;
    port.SetXTOAuto(false);
    port.SetBaudRate(c.baud);
    // The value 1 is put in first, so that a read time of 1100 can come from XTODefault alone and
    // not from the state of a new port.
    port.SetRTOCharDelayTime(1);
    port.XTODefault();
    EXPECT_EQ(port.GetRTOCharDelayTime(), c.time) << c.baud;
    EXPECT_EQ(port.GetWTOCharDelayTime(), c.time) << c.baud;
  }
  // With XTOAuto a changed rate sets the times; the same rate again keeps them.
  TSerialPort automatic;
  automatic.SetBaudRate(110);
  EXPECT_EQ(automatic.GetWTOCharDelayTime(), 100000u);
  automatic.SetRTOCharDelayTime(7);
  automatic.SetBaudRate(110);
  EXPECT_EQ(automatic.GetRTOCharDelayTime(), 7u);
  // Without the automatic setting the rate alone changes nothing: the 1100 of a new port stays,
  // although 110 baud would call for 100000.
  TSerialPort manual;
  manual.SetXTOAuto(false);
  manual.SetBaudRate(110);
  EXPECT_EQ(manual.GetRTOCharDelayTime(), 1100u);
}

TEST_F(SerialPortTest, LimitAboveHundredIsClampedWithAWarning) {
  TSerialPort port;
  port.OnProcessError = TMethod{&onErrorCode, nullptr};
  // The value is clamped, not refused, and the report carries the number that was asked for.
  port.SetXONLimDiv(150);
  EXPECT_EQ(port.GetXONLimDiv(), 100);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].place, 100u);
  EXPECT_EQ(reports[0].code, 150u);
  EXPECT_EQ(reports[0].msg, "Warning XOnLimDef set to 100");
  // Noise 0 silences the warning but not the clamping: 101 still becomes 100, and the list stays
  // at one entry.
  port.SetErrorNoise(0);
  port.SetXOFFLimDiv(101);
  EXPECT_EQ(port.GetXOFFLimDiv(), 100);
  EXPECT_EQ(reports.size(), 1u); // a warning is above noise 0
}

TEST_F(SerialPortTest, SentBytesReachTheOtherSide) {
  auto port = openPort();
  ASSERT_TRUE(port->GetActive());
  port->OnWriteDone = TMethod{&onWriteDoneCode, nullptr};
  port->SendString("AB");
  EXPECT_EQ(pty.Read(2, 1000), std::string("\x41\x42"));
  EXPECT_EQ(port->GetWrittenBytes(), 2u);
  EXPECT_EQ(portEvents, std::vector<std::string>{"WriteDone"});
  // An empty string puts nothing on the line, so the read returns empty once its short wait is
  // over.
  port->SendString("");
  EXPECT_EQ(pty.Read(1, 100), "");
}

TEST_F(SerialPortTest, WaitingBytesBecomeAClusterAfterTheSilence) {
  // The fake clock is in place before the port opens, so the times the port notes and those it
  // compares them with come from one clock.
  FakeTick() = 5000000;
  SetTickCountSource(&FakeTickSource);
  auto port = openPort();
  pty.Write("0123456789");
  // Time stands still: the bytes wait.
  PumpFor(300);
  EXPECT_EQ(port->NextClusterSize(), -1);
  // After 250 ms the cluster is still 11 ms short of its silence, because the time of its ten
  // characters is added to the fixed part. The next 12 ms bring it to 262, past the 261 needed.
  FakeTick() += 250;
  PumpFor(150);
  EXPECT_EQ(port->NextClusterSize(), -1);
  FakeTick() += 12; // 10 × 1.1 ms + 250 ms is 261 ms
  ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
  EXPECT_EQ(port->ReadNextClusterAsString(), "0123456789");
  EXPECT_EQ(portEvents, std::vector<std::string>{"Cluster"});
}

// An event that nobody takes costs the worker no turn of the main thread:
// bytes that wait for their silence leave nothing in the queue, and the
// status is there for a handler set later, on the main thread.
TEST_F(SerialPortTest, OnlyEventsThatAreSetAreHandedOver) {
  FakeTick() = 6000000;
  SetTickCountSource(&FakeTickSource);
  auto port = openPort();
  pty.Write("0123456789");
  // The loop sleeps and does not pump, so a message posted by the worker would stay in the queue
  // and be counted below. Its limit runs on the steady clock because the tick count stands still.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (port->GetCommStateInQueue() != 10 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(port->GetCommStateInQueue(), 10u);
  // The further wait gives the worker several more passes in which it could post something.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(PendingMessageCount(), 0u);
  EXPECT_TRUE(portEvents.empty());

  port->OnCommStat = TMethod{&onCommStatCode, nullptr};
  port->OnRxCharEvent = TMethod{&onRxCharCode, nullptr};
  // The first ten bytes are still waiting, so two more make the status 12.
  pty.Write("ab");
  auto seen = [&](const std::string& event) {
    return std::find(portEvents.begin(), portEvents.end(), event) != portEvents.end();
  };
  ASSERT_TRUE(PumpUntil([&] { return seen("CommStat 12") && seen("RxChar"); }, 1000));
  // The mask is needed because other event bits may be set along with this one.
  EXPECT_EQ(port->GetCommEvent() & evRxChar, evRxChar);
}

TEST_F(SerialPortTest, AFullClusterOrAReadRequestGoesAtOnce) {
  FakeTick() = 7000000;
  SetTickCountSource(&FakeTickSource);
  auto port = openPort();
  port->SetClusterSize(16);
  // Sixteen bytes fill the cluster, which goes out although the clock stands still.
  pty.Write(std::string(16, 'x'));
  ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
  EXPECT_EQ(port->NextClusterSize(), 16);
  // The full cluster is taken out first, or NextClusterSize would go on reporting it and hide
  // whether "abc" waits.
  port->ReadNextClusterAsString();
  pty.Write("abc");
  PumpFor(200);
  EXPECT_EQ(port->NextClusterSize(), -1);
  // A request hands over what waits without the silence. It serves once: the flag is down again
  // when the cluster has come.
  port->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
  EXPECT_EQ(port->ReadNextClusterAsString(), "abc");
  EXPECT_FALSE(port->GetReadRequest());
}

TEST_F(SerialPortTest, ClearingTheInputDropsWhatWaits) {
  FakeTick() = 8000000;
  SetTickCountSource(&FakeTickSource);
  auto port = openPort();
  pty.Write("old");
  // The pauses keep the order clear: the old bytes have come in before the clearing, and the
  // clearing is over before the new ones are written. The request at the end must bring "new" and
  // not "oldnew".
  PumpFor(200);
  EXPECT_EQ(port->NextClusterSize(), -1);
  port->ClearRxDQueue();
  PumpFor(100);
  pty.Write("new");
  PumpFor(100);
  port->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
  EXPECT_EQ(port->ReadNextClusterAsString(), "new");
}

TEST_F(SerialPortTest, MarkedBytesPassUnchangedAndNullsAreStrippedOnRequest) {
  auto port = openPort();
  port->SetStripNullChars(true);
  // The length is given because the text holds a null. With PARMRK on, the terminal doubles a
  // plain 0xFF, and the port has to turn the pair back into one byte without raising an error
  // flag.
  pty.Write(std::string("a\xff\0b", 4));
  port->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
  EXPECT_EQ(port->NextClusterCCError(), 0);
  // The literal is split since "\xffb" would be read as one hexadecimal escape.
  EXPECT_EQ(port->ReadNextClusterAsString(), "a\xff"
                                             "b");
}

// A line error arrives as the driver marks it in the data: 0xFF 0x00 before
// the byte received with a parity or framing error, 0xFF 0x00 0x00 for a
// break. The terminal side stops marking (and doubling 0xFF) here, so that
// the test's marks reach the port as a driver's would.
TEST_F(SerialPortTest, BytesWithALineErrorGoOutAtOnceCarryingTheFlags) {
  struct Case {
    const char* what;
    std::string sent;
    bool replace;
    std::string received;
    int64_t flags;
  };
  // Of the seven bytes sent, the two of a parity mark vanish and five arrive, with X kept or
  // replaced by the question mark. A break takes its three bytes with it and leaves "abcd".
  const Case cases[] = {
      {"parity or framing error", std::string("ab\xff\0Xcd", 7), false, "abXcd", ceRxParity},
      {"replaced by ParityErrorChar", std::string("ab\xff\0Xcd", 7), true, "ab?cd", ceRxParity},
      {"break", std::string("ab\xff\0\0cd", 7), false, "abcd", ceBreak},
  };
  FakeTick() = 4000000;
  SetTickCountSource(&FakeTickSource); // time stands still: no silence ends a cluster
  auto port = openPort();
  port->SetParityErrorChar('?');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port->SetParityErrorReplacement(c.replace); // applies the line settings again
    // The setter above has just turned marking on again, so it is removed anew in each round;
    // otherwise the test's 0xFF would arrive doubled and pass as data.
    unmarkedTerminal();
    pty.Write(c.sent);
    ASSERT_TRUE(PumpUntil([&] { return port->NextClusterSize() >= 0; }, 1000));
    EXPECT_EQ(port->NextClusterCCError(), c.flags);
    EXPECT_EQ(port->ReadNextClusterAsString(), c.received);
  }
}

TEST_F(SerialPortTest, TheOwnHandlerLogsAClusterWithErrorsAsAnError) {
  auto port = openPort(true);
  // The 0xFF has to arrive undoubled to count as a mark. X stays in the logged text, as no
  // replacement was asked for.
  unmarkedTerminal();
  pty.Write(std::string("ok\xff\0Xyz", 7));
  ASSERT_TRUE(PumpUntil([] { return !DeliveredTexts(tm_AddToProtocol).empty(); }, 1000));
  EXPECT_EQ(DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{pty.Path() + ": ErrorokXyz"});
}

TEST_F(SerialPortTest, ModemLineSettersActOnlyWhileOpenAndOpeningRaisesDTRAndRTS) {
  TSerialPort port;
  port.OnProcessError = TMethod{&onErrorCode, nullptr};
  // Noise 0 holds back warnings, yet the failed clearing of RTS below is still reported.
  port.SetErrorNoise(0);
  port.SetRTSState(false);
  port.SetDTRState(false);
  EXPECT_FALSE(port.GetRTSState()) << "the value is kept";
  EXPECT_FALSE(port.GetDTRState());
  EXPECT_TRUE(reports.empty()) << "closed: the line is not touched";
  port.SetCommPort(pty.Path());
  // Opening raises both lines, whatever was kept from the time the port was closed.
  port.SetActive(true);
  ASSERT_TRUE(port.GetActive());
  EXPECT_TRUE(port.GetRTSState());
  EXPECT_TRUE(port.GetDTRState());
  // Open, the setters reach the line; a pseudo-terminal has no modem lines and refuses, and the
  // value is kept all the same.
  port.SetRTSState(false);
  EXPECT_FALSE(port.GetRTSState());
  ASSERT_TRUE(reported(502));
  EXPECT_EQ(reports.back().msg, "Error clearing RTS");
  port.SetActive(false);
}

TEST_F(SerialPortTest, AStuckWriteIsGivenUpAfterItsTimeOut) {
  FakeTick() = 9000000;
  SetTickCountSource(&FakeTickSource);
  auto port = openPort();
  port->OnWriteDone = TMethod{&onWriteDoneCode, nullptr};
  // Output stopped: the line takes nothing.
  ASSERT_EQ(tcflow(port->GetComHandle(), TCOOFF), 0);
  // The data cannot leave, so the write stays in progress, and a second send meanwhile is turned
  // away with report 901.
  port->SendData(std::string(100, 'w').data(), 100);
  ASSERT_TRUE(port->GetSendInProgress());
  port->SendString("x");
  EXPECT_TRUE(reported(901));
  // At exactly 360 ms the write still goes on; the limit has to be exceeded, which the single
  // millisecond below does.
  FakeTick() += 360; // 100 × 1.1 ms + 250 ms
  PumpFor(200);
  EXPECT_TRUE(port->GetSendInProgress());
  FakeTick() += 1;
  ASSERT_TRUE(PumpUntil([&] { return !port->GetSendInProgress(); }, 1000));
  PumpUntil([&] { return !portEvents.empty(); }, 500);
  // A write that was given up is reported and still raises WriteDone, so whoever waits for that
  // event is not left hanging.
  EXPECT_TRUE(reported(9701));
  EXPECT_EQ(portEvents, std::vector<std::string>{"WriteDone"});
  tcflow(port->GetComHandle(), TCOON);
}

TEST_F(SerialPortTest, ClosingEndsTheActiveLoopWithinAPass) {
  auto port = openPort();
  auto start = std::chrono::steady_clock::now();
  port->SetActive(false);
  auto took = std::chrono::steady_clock::now() - start;
  // Real time is measured here, since closing has to wait for the worker to leave its loop.
  EXPECT_LT(took, std::chrono::milliseconds(150));
  EXPECT_FALSE(reported(104));
  EXPECT_EQ(port->GetComHandle(), -1);
  // A pseudo-terminal has no modem lines: said once, not at every pass.
  int modemReports = 0;
  // The comparison adds 1 for every match, so this counts the reports of place 9905 over the
  // port's whole life.
  for (const TReport& r : reports) modemReports += r.place == 9905;
  EXPECT_EQ(modemReports, 1);
  EXPECT_EQ(port->GetModemState(), 0u);
}

TEST_F(SerialPortTest, TheOwnHandlerLogsEachCluster) {
  auto port = openPort(true);
  port->SetErrorNoise(0);
  pty.Write("hello");
  // The request spares the test the wait for silence. The handler takes the cluster out of the
  // queue, hence the -1 at the end.
  port->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([] { return !DeliveredTexts(tm_AddToProtocol).empty(); }, 1000));
  EXPECT_EQ(DeliveredTexts(tm_AddToProtocol), std::vector<std::string>{"Rec:hello"});
  EXPECT_EQ(port->NextClusterSize(), -1);
}

TEST_F(SerialPortTest, DestroyingAPortWhileDataStreamsInEndsSoon) {
  auto port = openPort();
  // Small clusters keep the worker busy handing over data when the port is destroyed.
  port->SetClusterSize(8);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      pty.Write("streaming data ");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  PumpFor(100);
  auto start = std::chrono::steady_clock::now();
  port.reset();
  auto took = std::chrono::steady_clock::now() - start;
  // The writer is stopped after the port is gone, so that bytes keep coming during the
  // destruction. It is joined before the fixture's terminal goes away, as it writes to it.
  stop = true;
  writer.join();
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST_F(SerialPortTest, SettingsAreSavedAndRestored) {
  std::string folder = MakeTestFolder("serial_settings").string();
  // The settings go below this folder, so the variable has to be set before the first write. It
  // belongs to the whole process and is removed at the end.
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  {
    TSerialPort port;
    port.OnProcessError = TMethod{&onErrorCode, nullptr};
    port.SetCommPort("COM7");
    port.SetBaudRate(19200);
    port.SetEventChar('*');
    port.SetClusterSize(99);
    // The key's backslashes become folders, and its last part names the ini file. A write that
    // succeeds is itself reported, at place 501.
    port.WriteSettings("Software\\Kuv\\Tablet", "Port");
    EXPECT_TRUE(reported(501));
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/kuv/Software/Kuv/Tablet.ini"));
  // A second, new port is used, so values that differ from the defaults can come from the file
  // alone. XONChar was never changed and keeps 17, and reading the settings does not open the
  // port.
  TSerialPort port;
  port.OnProcessError = TMethod{&onErrorCode, nullptr};
  port.ReadSettings("Software\\Kuv\\Tablet", "Port");
  EXPECT_EQ(port.GetCommPort(), "COM7");
  EXPECT_EQ(port.GetBaudRate(), 19200u);
  EXPECT_EQ(port.GetEventChar(), '*');
  EXPECT_EQ(port.GetClusterSize(), 99);
  EXPECT_EQ(port.GetXONChar(), 17);
  EXPECT_FALSE(port.GetActive());
  unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace kuv::test
