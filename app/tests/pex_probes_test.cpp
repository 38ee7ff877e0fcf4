// The probes that pexrun offers scripts: what the protocol spy writes of each kind of message,
// and a script that follows a GPS receiver on a pseudo-terminal, waits for its fixes and sends
// the position to the spy that owns the receiver's frame.
#include "app/tests/gga_sentence.h"
#include "app/tools/pex_session.h"
#include "devices/tests/pty_pair.h"
#include "drawing/input_events.h"
#include "geometry/wgs84_jtsk.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

TEST(ProtocolSpyTest, WritesTheTextOrTheButtonAndPlaceOfEachMessage) {
  // Comma as the decimal separator: the spy writes its numbers with a point all the same.
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  auto* status = new TNelpaTextMessage;
  status->SetMessage(47);
  status->SetText("Sejměte cílový bod myší ...");
  auto* bare = TNelpaMessage::CreateAll(29, nullptr, nullptr, nullptr, false);
  struct Case {
    TNelpaMessage* message;
    const char* line;
  } cases[] = {
      {status, "spy 47: Sejměte cílový bod myší ..."},
      {bare, "spy 29:"},
      {TNelpaExternalDeviceEvent::CreateAll(80, nullptr, nullptr, 1, -742123.25, -1043000),
       "spy 80: 1 -742123.25 -1043000.0"},
      {TNelpaExternalDeviceEvent::CreateAll(80, nullptr, nullptr, 4, 0.1, 5e-7),
       "spy 80: 4 0.1 0.0000005"},
      {TNelpaMouseEvent::CreateAll(67, nullptr, nullptr, 0, mbRight, 10, -20, true),
       "spy 67: 1 10 -20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProtocolSpyLine(*c.message), c.line);
    delete c.message;
  }
}

// The numbers after "spy 80: " in the protocol's lines.
std::vector<std::vector<double>> deviceEvents(const std::string& protocol) {
  std::vector<std::vector<double>> events;
  std::istringstream lines(protocol);
  const std::string prefix = "msg 8: spy 80: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream numbers(line.substr(prefix.size()));
    numbers.imbue(std::locale::classic());
    std::vector<double> values;
    for (double value; numbers >> value;) values.push_back(value);
    events.push_back(values);
  }
  return events;
}

// The script starts the receiver, whose port the system register's list "GPS" names, waits for
// its fixes and sends the position: a point sent before the wait (no fix yet) posts nothing.
TEST(PexProbesTest, ScriptWaitsForTheReceiverAndTheSpyHearsTheSentPoint) {
  test::TPtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const double latitude = 49.75, longitude = 15.5;
  std::atomic<bool> writing{true};
  std::thread receiver([&] {
    while (writing) {
      pty.Write(test::GgaSentence(latitude, longitude));
      // A receiver's second: the port makes a cluster of what came once the line is still.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  const fs::path folder =
      fs::temp_directory_path() / ("kuv_pex_probes_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path script = folder / "gps.pex";
  std::ofstream(script) << "R:TElement = WORLD.SystemRegister\n"
                           "R.CREATEELEMENT(TStringListElement, GPS)\n"
                           "R.GPS.NextNameIsValue = 'Port="
                        << pty.Path()
                        << "'\n"
                           "ACTIVEELEMENT = WORLD.ObjectModel\n"
                           "CREATEELEMENT(TProtocolSpy, Spy)\n"
                           "Spy.CREATEELEMENT(TGPSManagerFrame, GPS)\n"
                           "Spy.GPS.Running = 'True'\n"
                           "Spy.GPS.SendPoint = 'True'\n"
                           "TWaitTool(Milliseconds:'1500')\n"
                           "Spy.GPS.SendPoint = 'True'\n"
                           "Spy.GPS.Running = 'False'\n";
  const auto start = std::chrono::steady_clock::now();
  const std::string protocol = RunPexSession(script.string());
  const auto took = std::chrono::steady_clock::now() - start;
  writing = false;
  receiver.join();
  fs::remove_all(folder);

  EXPECT_GE(took, std::chrono::milliseconds(1500));
  TDoubleCoord jtsk;
  ASSERT_TRUE(Wgs84ToJtsk(latitude, longitude, jtsk));
  const std::vector<std::vector<double>> events = deviceEvents(protocol);
  ASSERT_EQ(events.size(), 1u) << protocol;
  ASSERT_EQ(events[0].size(), 3u) << protocol;
  EXPECT_EQ(events[0][0], 1);
  // The sentence's minutes have five decimals: the fix lies within a few centimetres.
  EXPECT_NEAR(events[0][1], -jtsk.X, 0.05);
  EXPECT_NEAR(events[0][2], -jtsk.Y, 0.05);
}

} // namespace
} // namespace kuv
