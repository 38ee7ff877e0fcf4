/*
 * Checks the path of GPS data from NMEA sentences to a point on the map. The parser tests hand
 * sentences straight to the parser and collect what its callbacks deliver. The receiver tests
 * write to one end of a pseudo-terminal, let the tool read the other end while messages are
 * pumped, and look at its status text, its indicator colour and the device messages its owner
 * records. The expected map position comes from gpsd's decoded output converted by PROJ, so it
 * does not depend on the program's own parsing or conversion.
 */
#include "devices/serial/gps_tools.h"

#include "devices/tests/device_owner.h"
#include "devices/tests/pty_pair.h"
#include "drawing/input_events.h"
#include "model/meta_models.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/file_io.h"

#include <proj.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace kuv::test {
namespace {

// The checksum is the XOR of the characters between "$" and "*", written as two uppercase hex
// digits, so the body must be passed without either sign.
std::string withChecksum(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

TEST(NmeaParserTest, SentencesNeedTheirChecksum) {
  TNmeaSentenceParser parser;
  std::vector<TNmeaFix> fixes;
  parser.OnFix = [&](const TNmeaFix& fix) { fixes.push_back(fix); };
  std::string gga = "GPGGA,092835.00,4804.14539,N,01621.54005,E,1,10,0.96,205.3,M,42.0,M,,";
  // A wrong checksum and a missing one are both refused, and neither may reach OnFix.
  EXPECT_FALSE(parser.ParseSentence("$" + gga + "*00"));
  EXPECT_FALSE(parser.ParseSentence("$" + gga));
  EXPECT_TRUE(fixes.empty());
  EXPECT_TRUE(parser.ParseSentence(withChecksum(gga)));
  ASSERT_EQ(fixes.size(), 1u);
  // NMEA packs degrees and minutes into one number: 4804.14539 is 48 degrees and 4.14539 minutes,
  // and the longitude 01621.54005 has three digits of degrees.
  EXPECT_NEAR(fixes[0].Position.Latitude, 48 + 4.14539 / 60, 1e-12);
  EXPECT_NEAR(fixes[0].Position.Longitude, 16 + 21.54005 / 60, 1e-12);
  EXPECT_EQ(fixes[0].Position.LatitudeString(0), "N 48°04.14539'");
  EXPECT_EQ(fixes[0].Position.LongitudeString(0), "E 016°21.54005'");
  // No fix without quality, an RMC marked void, or a southern and western position.
  parser.ParseSentence(withChecksum("GPGGA,1,4804.1,N,01621.5,E,0,00,,,M,,M,,"));
  parser.ParseSentence(withChecksum("GPRMC,1,V,4804.1,N,01621.5,E,,,,,,N"));
  EXPECT_EQ(fixes.size(), 1u);
  // Feed takes a stream, so the sentence needs its line end here. 3330.00000 with S becomes -(33 +
  // 30/60) = -33.5, and W negates the longitude in the same way.
  parser.Feed(withChecksum("GNRMC,1,A,3330.00000,S,07000.0,W,,,,,,A") + "\r\n");
  ASSERT_EQ(fixes.size(), 2u);
  EXPECT_DOUBLE_EQ(fixes[1].Position.Latitude, -33.5);
  EXPECT_DOUBLE_EQ(fixes[1].Position.Longitude, -70);
}

TEST(NmeaParserTest, SatellitesInViewAndInUse) {
  TNmeaSentenceParser parser;
  std::vector<TNmeaSatellites> lists;
  parser.OnSatellites = [&](const TNmeaSatellites& s) { lists.push_back(s); };
  // The GSA sentence names satellites 4 and 9 as used for the fix. The GSV sentence is the first
  // of two and carries four of the five satellites announced.
  parser.Feed(withChecksum("GPGSA,A,3,04,09,,,,,,,,,,,1.7,1.0,1.3") + "\r\n" +
              withChecksum("GPGSV,2,1,05,04,10,100,30,07,20,200,,09,30,300,41,12,40,40,") + "\r\n");
  EXPECT_TRUE(lists.empty()); // the group is not complete yet
  parser.Feed(withChecksum("GPGSV,2,2,05,20,50,50,12") + "\r\n");
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].Count(), 5);
  EXPECT_EQ(lists[0].Item(0).ID, 4);
  EXPECT_EQ(lists[0].Item(0).SNR, 30);
  EXPECT_TRUE(lists[0].Item(0).UsedForFix);
  // Item 1 is satellite 7, which the GSA sentence did not name; items 0 and 2 are satellites 4 and
  // 9.
  EXPECT_FALSE(lists[0].Item(1).UsedForFix);
  EXPECT_TRUE(lists[0].Item(2).UsedForFix);
  EXPECT_EQ(lists[0].Item(4).SNR, 12);
}

// gpsd's decoded position of the log's last fix, from its check file.
void lastDecodedPosition(const std::string& checkFile, double& latitude, double& longitude) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(checkFile, text));
  std::istringstream lines(text);
  std::string line, last;
  // Each TPV report that has a latitude replaces the one before, so the last one in the file
  // remains. Reports without a position are passed over.
  while (std::getline(lines, line))
    if (line.find("\"class\":\"TPV\"") != std::string::npos &&
        line.find("\"lat\":") != std::string::npos)
      last = line;
  ASSERT_FALSE(last.empty());
  // The offset 6 skips the key with its quotes and colon, and stod stops at the comma after the
  // number. A failed assertion above leaves only this helper, with the caller's values unchanged.
  latitude = std::stod(last.substr(last.find("\"lat\":") + 6));
  longitude = std::stod(last.substr(last.find("\"lon\":") + 6));
}

// The same conversion done by PROJ: its Křovák gives the negated S-JTSK values, which are the
// map coordinates.
void projMapPosition(double latitude, double longitude, double& x, double& y) {
  PJ_CONTEXT* context = proj_context_create();
  PJ* pj = proj_create(
      context, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
               " +step +proj=cart +ellps=WGS84"
               " +step +inv +proj=helmert +x=570.69 +y=85.69 +z=462.84 +rx=4.99821 +ry=1.58676"
               " +rz=5.2611 +s=3.543 +convention=position_vector"
               " +step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel");
  ASSERT_TRUE(pj);
  // The pipeline takes degrees with the longitude first; its first step turns them into the
  // radians that the later steps need.
  PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(longitude, latitude, 0, 0));
  x = c.xy.x;
  y = c.xy.y;
  proj_destroy(pj);
  proj_context_destroy(context);
}

// What the frame showed right after one parser event.
struct TShown {
  std::string text;
  int32_t color;
};

// The parameter is a pair of file names: the receiver log to play and gpsd's check file for it.
class GpsReceiverTest : public ToolTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    ASSERT_TRUE(pty.Ok());
    DeviceMessages().clear();
    // The tools take their port from this "GPS" list in the system register, so it has to be there
    // before a test starts one.
    auto* list = new TStringListElement;
    list->SetName("GPS");
    list->AddString("Port=" + pty.Path());
    list->AddString("BaudRate=4800");
    world->GetSystemRegister()->AddElement(list);
    SetWorld(world);
  }
  void TearDown() override {
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  // Follows what the frame shows after each event of the receiver.
  void watch(TGPSManagerFrame* tool) {
    // Each callback is replaced by one that calls the previous handler first and then reads the
    // frame, so the entry shows the state after the event. Call this once the tool is running and
    // has its handlers; the tool must outlive the parser's use of them.
    TNmeaParser* parser = tool->GetParser();
    auto status = parser->ComStatus;
    parser->ComStatus = [=, this](const TNmeaStatus& s) {
      status(s);
      shown.push_back({tool->GetStatusText(), tool->GetIndicatorColor()});
    };
    auto satellites = parser->Satellites;
    parser->Satellites = [=, this](const TNmeaSatellites& s) {
      satellites(s);
      shown.push_back({tool->GetStatusText(), tool->GetIndicatorColor()});
    };
    auto fix = parser->GpsFix;
    parser->GpsFix = [=, this](const TNmeaFix& f) {
      fix(f);
      shown.push_back({tool->GetStatusText(), tool->GetIndicatorColor()});
    };
  }
  void play(const std::string& log) {
    std::string text;
    ASSERT_TRUE(ReadWholeFile(log, text));
    std::istringstream lines(text);
    std::string line;
    // Only lines starting with "$" are sent, so other text in a log never reaches the port.
    // getline removed the newline, hence the line end added again.
    while (std::getline(lines, line))
      if (!line.empty() && line[0] == '$') pty.Write(line + "\r\n");
  }

  TPtyPair pty;
  std::vector<TShown> shown;
};

TEST_P(GpsReceiverTest, ReceiverLogsReachTheMapAsTheConversionHasIt) {
  std::string folder = KUV_TEST_DATA "/nmea/";
  auto* owner = new TDeviceOwner;
  auto* tool = new TGPSManagerFrame;
  owner->AddElement(tool);
  tool->SetRunning(true);
  ASSERT_TRUE(tool->GetRunning());
  EXPECT_EQ(tool->GetStatusText(), "Trying to connect...");
  EXPECT_EQ(tool->GetIndicatorColor(), static_cast<int32_t>(clRed));
  watch(tool);
  // A point is requested before any fix exists, and nothing may be sent.
  tool->SetSendPoint(true);
  ProcessMessages();
  EXPECT_TRUE(DeviceMessages().empty());
  PumpFor(250);
  play(folder + GetParam().first);
  tool->GetParser()->Port()->SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return tool->GetFixed(); }, 3000));
  PumpFor(600);
  tool->GetParser()->Port()->SetReadRequest(true);
  PumpFor(300);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].text, "OK! COM0, 4800");
  EXPECT_EQ(shown[0].color, static_cast<int32_t>(clYellow));
  bool satellites = false, lime = false;
  for (const TShown& s : shown) {
    // Matches the prefix only, since the counts after it depend on the log.
    satellites = satellites || s.text.rfind("SAT ", 0) == 0;
    lime = lime || s.color == static_cast<int32_t>(clLime);
  }
  EXPECT_TRUE(satellites);
  EXPECT_TRUE(lime);
  EXPECT_EQ(tool->GetIndicatorColor(), static_cast<int32_t>(clLime));

  tool->SetSendPoint(true);
  ProcessMessages();
  ASSERT_EQ(DeviceMessages().size(), 1u);
  EXPECT_EQ(DeviceMessages()[0].button, 1);
  double latitude = 0, longitude = 0, x = 0, y = 0;
  lastDecodedPosition(folder + GetParam().second, latitude, longitude);
  projMapPosition(latitude, longitude, x, y);
  // The map coordinates are in metres, so the two conversions may differ by less than 5 cm.
  EXPECT_LT(std::hypot(DeviceMessages()[0].x - x, DeviceMessages()[0].y - y), 0.05);

  // Off and on again: no fix until the next one.
  tool->SetRunning(false);
  EXPECT_EQ(tool->GetIndicatorColor(), static_cast<int32_t>(clBlack));
  tool->SetRunning(true);
  EXPECT_FALSE(tool->GetFixed());
  tool->SetSendPoint(true);
  ProcessMessages();
  // The count still includes the message sent before the restart, so 1 means that no new one came.
  EXPECT_EQ(DeviceMessages().size(), 1u);
  delete tool;
  delete owner;
}

INSTANTIATE_TEST_SUITE_P(GpsdLogs, GpsReceiverTest,
                         ::testing::Values(std::make_pair("hab-gpspi.log", "hab-gpspi.log.chk"),
                                           std::make_pair("gr8013-w.log", "gr8013-w.log.chk")));

// A suite of its own for tests without a parameter, which must not call GetParam().
class GpsToolTest : public GpsReceiverTest {};

TEST_F(GpsToolTest, SatelliteCountsAndFixesOutsideTheArea) {
  auto* owner = new TDeviceOwner;
  auto* tool = new TGPSManagerFrame;
  owner->AddElement(tool);
  tool->SetRunning(true);
  TNmeaSatellites satellites;
  // Three of the five are marked as used, which gives "SAT 3/5". The handlers are called directly
  // here, with no bytes passing through the port.
  for (bool used : {false, true, false, true, true}) satellites.Items.push_back({1, 20, used});
  tool->Satellites(satellites);
  EXPECT_EQ(tool->GetStatusText(), "SAT 3/5");
  TNmeaStatus status{true, 3, 4800};
  tool->ComStatus(status);
  EXPECT_EQ(tool->GetStatusText(), "OK! COM3, 4800");
  // A port number of -1 selects the text for a direct connection instead of the port and baud
  // rate.
  status.ComPort = -1;
  tool->ComStatus(status);
  EXPECT_EQ(tool->GetStatusText(), "GpsGate Direct!");
  // A fix in Prague, then one far outside the conversion's area.
  TNmeaFix fix;
  fix.Position.Latitude = 50.08;
  fix.Position.Longitude = 14.42;
  tool->GpsFix(fix);
  ASSERT_TRUE(tool->GetFixed());
  fix.Position.Latitude = 35;
  tool->GpsFix(fix);
  // The outside fix clears the valid one before it, so a request for a point does not send the old
  // Prague position.
  EXPECT_FALSE(tool->GetFixed());
  tool->SetSendPoint(true);
  ProcessMessages();
  EXPECT_TRUE(DeviceMessages().empty());
  delete tool;
  delete owner;
}

TEST_F(GpsToolTest, TheLoggingElementWritesStatusAndSatellites) {
  // This element needs no SetRunning: once messages are processed its port is open.
  auto* gps = new TGPSTool;
  ProcessMessages();
  EXPECT_EQ(gps->GetParser()->Port()->GetCommPort(), pty.Path());
  EXPECT_TRUE(gps->GetParser()->Port()->GetActive());
  ASSERT_FALSE(DeliveredTexts(tm_AddToProtocol).empty());
  EXPECT_EQ(DeliveredTexts(tm_AddToProtocol)[0], "Trying to connect...");
  PumpFor(250);
  pty.Write(withChecksum("GPGSA,A,3,04,,,,,,,,,,,,1.7,1.0,1.3") + "\r\n" +
            withChecksum("GPGSV,1,1,02,04,10,100,30,07,20,200,") + "\r\n");
  gps->GetParser()->Port()->SetReadRequest(true);
  // Four texts are expected: the connection attempt, the status and one for each of the two
  // satellites.
  ASSERT_TRUE(PumpUntil([] { return DeliveredTexts(tm_AddToProtocol).size() >= 4; }, 2000));
  std::vector<std::string> texts = DeliveredTexts(tm_AddToProtocol);
  EXPECT_EQ(texts[1], "GPS OK! COM0, 4800");
  EXPECT_EQ(texts[2], "PRN: 4 SNR: 30");
  // Satellite 7 came with an empty signal field, which is logged as 0.
  EXPECT_EQ(texts[3], "PRN: 7 SNR: 0");
  delete gps;
}

} // namespace
} // namespace kuv::test
