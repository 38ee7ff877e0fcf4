/*
 * Checks a tablet's data path from configuration lines to the action handler. ParseTabletConfig
 * turns text lines into a TTabletConfig, the decoder cuts serial input into reports by that
 * configuration, and TTablet does both over a port, here one end of a pseudo-terminal pair. The
 * decoder tests set Config and OnAction before feeding bytes; the port tests set the configuration
 * file before SetActive and call SetReadRequest after writing. The decoder remembers the last
 * position and button between calls, so the order of the feeds within a test matters.
 */
#include "devices/serial/tablet.h"

#include "devices/tests/pty_pair.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"

#include <fstream>

namespace kuv::test {
namespace {

// A refused configuration marks the test as failed but does not stop it; the caller goes on with
// whatever was filled in.
TTabletConfig parsed(std::vector<std::string> lines) {
  TTabletConfig config;
  std::string error;
  EXPECT_TRUE(ParseTabletConfig(lines, config, error)) << error;
  return config;
}

// The format is the seventh of eight lines. A text template brings its own quotes, while a binary
// layout starts with a bare B. In the sixth line the exclamation mark expands to escape, and both
// the backslash and #013 to a carriage return.
std::vector<std::string> withFormat(const std::string& format) {
  return {"'COM1'", "9600", "'e'", "8", "2", "'!R\\#013'", format, "'P'"};
}

TEST(TabletConfigTest, TextTemplatePositions) {
  TTabletConfig c = parsed(withFormat("'XXXXX,YYYYY,B'"));
  EXPECT_FALSE(c.BinarniFormat);
  // Positions count from 1, and the za fields are one past the last character: the X field covers
  // 1 to 5, so Xza is 6, and B at 13 makes the whole report 13 long.
  EXPECT_EQ(c.Xprvni, 1);
  EXPECT_EQ(c.Xza, 6);
  EXPECT_EQ(c.Yprvni, 7);
  EXPECT_EQ(c.Yza, 12);
  EXPECT_EQ(c.Bprvni, 13);
  EXPECT_EQ(c.Bza, 14);
  EXPECT_TRUE(c.JednoZnakoveTlacitko);
  EXPECT_EQ(c.DelkaVystupnihoRetezce, 13);
  EXPECT_EQ(c.KanalStr, "COM1");
  EXPECT_EQ(c.ParityType, 2);
  EXPECT_EQ(c.StopBits, 2);
  EXPECT_EQ(c.InitStr, "\x1bR\r\r");
  // No line follows the eighth here and ZnakTl[0] is 27; the ninth line that configFile writes
  // makes it '1'.
  EXPECT_EQ(c.ZnakTl[0], 27);
}

TEST(TabletConfigTest, BinaryLayouts) {
  // The digits have fixed widths: T1007 is byte 1 with mask 007, and S2427 reads digit by digit as
  // X at byte 2, Y at byte 4, 2 bytes a coordinate, 7 bits a byte.
  TTabletConfig c = parsed(withFormat("B064P032T1007S2427Ax"));
  EXPECT_TRUE(c.BinarniFormat);
  EXPECT_EQ(c.OdlisovaciBit, 64);
  EXPECT_EQ(c.ProximityBit, 32);
  EXPECT_EQ(c.ButtonByte, 1);
  EXPECT_EQ(c.ButtonMask, 7);
  EXPECT_EQ(c.XByte, 2);
  EXPECT_EQ(c.YByte, 4);
  EXPECT_EQ(c.BytesPerCoordinate, 2);
  EXPECT_EQ(c.BitsPerByte, 7);
  EXPECT_TRUE(c.LeastSignificantFirst);
  EXPECT_EQ(c.FirstByteMask, 0);
  EXPECT_EQ(c.LastByteMask, 0);
  EXPECT_FALSE(c.HasSigns);

  // A lone B is accepted and leaves the sync bit at 64, whereas a part begun but cut short is
  // refused, as the broken cases below show.
  TTabletConfig bare = parsed(withFormat("B"));
  EXPECT_EQ(bare.OdlisovaciBit, 64);
  EXPECT_EQ(bare.ButtonByte, 0);
  EXPECT_EQ(bare.XByte, 0);
  EXPECT_FALSE(bare.HasSigns);

  // F127063 splits into the masks 127 and 063. Z10640008A gives X sign byte 1 with mask 064, Y
  // sign byte 0 with mask 008, and the A makes a set bit mean negative.
  TTabletConfig full = parsed(withFormat("B128P000T1012S2418mF127063Z10640008A'rest'"));
  EXPECT_EQ(full.OdlisovaciBit, 128);
  EXPECT_FALSE(full.LeastSignificantFirst);
  EXPECT_EQ(full.FirstByteMask, 127);
  EXPECT_EQ(full.LastByteMask, 63);
  EXPECT_TRUE(full.HasSigns);
  EXPECT_EQ(full.XSignByte, 1);
  EXPECT_EQ(full.XSignMask, 64);
  EXPECT_EQ(full.YSignByte, 0);
  EXPECT_EQ(full.YSignMask, 8);
  EXPECT_TRUE(full.SetSignIsNegative);
  EXPECT_EQ(full.FormatStr, "");
}

TEST(TabletConfigTest, ParityLinesAndEscapes) {
  EXPECT_EQ(parsed({"'C'", "1", "'N'", "7", "3", "''", "'XYB'", "''"}).ParityType, -1);
  EXPECT_EQ(parsed({"'C'", "1", "'o'", "7", "1", "''", "'XYB'", "''"}).ParityType, 1);
  // An escape needs # and three digits. A broken one empties the whole result, even the good text
  // before it.
  EXPECT_EQ(ExpandTabletEscapes("a#06"), "");
  EXPECT_EQ(ExpandTabletEscapes("#065#x12"), "");
  EXPECT_EQ(ExpandTabletEscapes("#065b"), "Ab");
}

TEST(TabletConfigTest, BrokenFilesAreRefused) {
  struct Case {
    std::vector<std::string> lines;
  };
  // Apart from the seven-line case, the other lines are valid, so the refusal must come from the
  // format. F and Z need both halves: F127 lacks the last mask, Z1064 the Y sign.
  std::vector<Case> cases = {
      {{"'COM1'", "9600", "'e'", "8", "1", "''", "'XXX YYY B'"}}, // seven lines
      {withFormat("'XXX YYY'")},                                  // no B
      {withFormat("'XXX BBB'")},                                  // no Y
      {withFormat("B06")},                                        // sync mask cut short
      {withFormat("B064P03")},
      {withFormat("B064PxxxT10")},
      {withFormat("B064PxxxTxxxxS242")},
      {withFormat("B064PxxxTxxxxS248")},   // no byte order
      {withFormat("B064PxxxTxxxxS2959A")}, // 45 bits a coordinate
      {withFormat("B064PxxxTxxxxS2427AF127")},
      {withFormat("B064PxxxTxxxxS2427AF127063Z1064")},
  };
  for (const Case& c : cases) {
    TTabletConfig config;
    std::string error;
    // Index 6 exists even in the seven-line case.
    EXPECT_FALSE(ParseTabletConfig(c.lines, config, error)) << c.lines[6];
    EXPECT_FALSE(error.empty());
  }
}

struct TAction {
  double x, y;
  int32_t button;
  bool changed;
  bool operator==(const TAction&) const = default;
};

TTabletDecoder decoderFor(const std::string& format, std::vector<TAction>& actions) {
  TTabletDecoder decoder;
  decoder.Config = parsed(withFormat(format));
  // The handler refers to the caller's vector, so that vector must outlive the decoder; returning
  // the decoder by value leaves the reference intact.
  decoder.OnAction = [&actions](double x, double y, int32_t b, bool c) {
    actions.push_back({x, y, b, c});
  };
  return decoder;
}

TEST(TabletDecoderTest, TextLinesPassOnBeyondTheTolerance) {
  std::vector<TAction> actions;
  TTabletDecoder d = decoderFor("'XXXXX,YYYYY,B'", actions);
  d.MoveTolerance = 2;
  // 1001,2001 lies within the tolerance of 2 and has the same button, so it is not passed on. The
  // trailing 0100 is kept and becomes 01005 with the next call: 5 away and with a new button.
  d.Feed("01000,02000,0\r\n01001,02001,0\r\n0100");
  d.Feed("5,02000,1\r\n01005,02000,1\r\n");
  EXPECT_EQ(actions, (std::vector<TAction>{{1000, 2000, 0, false}, {1005, 2000, 1, true}}));
  // Wrong lengths and fields that are no numbers are ignored.
  d.Feed("1,2,3\r\n0x000,02000,2\r\n");
  EXPECT_EQ(actions.size(), 2u);
  // A line whose end comes in the next cluster.
  d.Feed("03000,02000,1");
  d.Feed("\r\n");
  ASSERT_EQ(actions.size(), 3u);
  // The button was already 1 in the last action, so changed is false although the position moved.
  EXPECT_EQ(actions.back(), (TAction{3000, 2000, 1, false}));
}

// A line keeps no more than a report's length (13 here) however long it
// runs without a line end; past that it is dropped up to its end, even when
// its tail alone would read as a report.
TEST(TabletDecoderTest, ALineLongerThanAReportIsDroppedNotKept) {
  std::vector<TAction> actions;
  TTabletDecoder d = decoderFor("'XXXXX,YYYYY,B'", actions);
  for (int i = 0; i < 256; ++i) {
    d.Feed(std::string(4096, '7'));
    // Capacity is checked rather than size, since a buffer that grew and was then cut short would
    // still hold its memory.
    ASSERT_LE(d.FTextWord.capacity(), 64u);
  }
  d.Feed("01000,02000,0\r\n");
  EXPECT_TRUE(actions.empty());
  d.Feed("01000,02000,0\r\n");
  EXPECT_EQ(actions, (std::vector<TAction>{{1000, 2000, 0, false}}));
  // One character too many within a cluster, the next line whole; and a
  // line that passes the length only in the next cluster.
  d.Feed("01010,02010,00\r\n01020,02020,1\r\n01030,0203");
  // 01030,0203 and 0,1x join to 14 characters, one over the limit.
  d.Feed("0,1x\r\n01040,02040,0\r\n");
  EXPECT_EQ(actions, (std::vector<TAction>{
                         {1000, 2000, 0, false}, {1020, 2020, 1, true}, {1040, 2040, 0, true}}));
}

TEST(TabletDecoderTest, BinaryReportsAreCutAtTheSyncBit) {
  std::vector<TAction> actions;
  TTabletDecoder d = decoderFor("B064P032T1007S2427Ax", actions);
  // 0x41 has bit 64 set and starts the report; mask 7 takes button 1 from it. 0x45 has that bit
  // too, so the first report ends after five bytes.
  d.Feed(std::string("\x41\x05\x02\x03\x04\x45", 6));
  ASSERT_EQ(actions.size(), 1u);
  // X from bytes 2, 3 (least significant first, 7 bits each), Y from 4, 5.
  EXPECT_EQ(actions[0], (TAction{0x02 * 128 + 0x05, 0x04 * 128 + 0x03, 1, true}));
  // The report begun with 0x45 was dropped with the cluster; a report
  // without its last byte is dropped too (no byte read past it).
  d.Feed(std::string("\x42\x01\x01\x01", 4) + std::string("\x43", 1));
  EXPECT_EQ(actions.size(), 1u);
  d.Feed(std::string("\x42\x01\x01\x01\x01\x40", 6));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[1].button, 2);
}

TEST(TabletDecoderTest, ButtonMasksAndSigns) {
  std::vector<TAction> actions;
  TTabletDecoder d = decoderFor("B064PxxxT1012S2328mFxxxxxxZ10160008A", actions);
  EXPECT_EQ(d.Config.ButtonMask, 12);
  // 0x58: button bits 0x08 (button 2), X sign bit 0x10 set.
  d.ProcessBinaryWord(std::string("\x58\x01\x02\x03", 4));
  ASSERT_EQ(actions.size(), 1u);
  // 0x58 & 0x0C is 8; counted from the mask's lowest bit, 4, that is 8 / 4 = 2.
  EXPECT_EQ(actions[0].button, 2);
  // S2328 with m reads bytes 2 and 3, most significant first: 1 * 256 + 2 = 258, negated by the
  // sign bit. Y overlaps it at bytes 3 and 4: 2 * 256 + 3 = 515.
  EXPECT_EQ(actions[0].x, -258);
  EXPECT_EQ(actions[0].y, 515);
  // Mask 0x0C on 0x48 gives button 2.
  d.ProcessBinaryWord(std::string("\x48\x01\x02\x03", 4));
  EXPECT_EQ(actions.back().button, 2);
  EXPECT_EQ(actions.back().x, 258);
  // A mask of 0 gives button 0.
  std::vector<TAction> none;
  TTabletDecoder zero = decoderFor("B064PxxxT1000", none);
  zero.MoveTolerance = 0;
  zero.ProcessBinaryWord(std::string("\x4f\x01", 2));
  EXPECT_TRUE(none.empty());
}

class TabletTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    ASSERT_TRUE(pty.Ok());
    folder = MakeTestFolder("tablet");
  }
  std::string configFile(const std::string& format, const std::string& init) {
    std::string path = (folder / "tablet.tot").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. A second call in the same test overwrites it.
    std::ofstream(path) << "'" << pty.Path() << "'\r\n9600\r\n'N'\r\n8\r\n1\r\n'" << init << "'\r\n"
                        << format << "\r\n''\r\n'1' 'first'\r\n";
    return path;
  }

  TPtyPair pty;
  std::filesystem::path folder;
};

TEST_F(TabletTest, ReportsThroughThePortReachTheHandler) {
  TTablet tablet;
  std::vector<TAction> actions;
  tablet.onTabletAction = [&](double x, double y, int32_t b, bool c) {
    actions.push_back({x, y, b, c});
  };
  tablet.SetConfigFile(configFile("'XXXXX,YYYYY,B'", ""));
  tablet.SetMoveTolerance(2);
  tablet.SetActive(true);
  ASSERT_TRUE(tablet.GetActive());
  EXPECT_EQ(tablet.Config().ZnakTl[0], '1');
  EXPECT_EQ(tablet.Config().OznaceniTl[0], "first");
  PumpFor(250);
  pty.Write("01000,02000,0\r\n01001,02001,0\r\n");
  tablet.SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return actions.size() == 1; }, 1000));
  pty.Write("0100");
  tablet.SetReadRequest(true);
  // Waits for the fragment to be read on its own, so that the report really arrives in two
  // clusters.
  PumpUntil([&] { return tablet.GetCommStateInQueue() == 0 && !tablet.GetReadRequest(); }, 1000);
  pty.Write("5,02000,1\r\n");
  tablet.SetReadRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return actions.size() == 2; }, 1000));
  EXPECT_EQ(actions, (std::vector<TAction>{{1000, 2000, 0, false}, {1005, 2000, 1, true}}));
}

TEST_F(TabletTest, InitPiecesGoOutAHundredMillisecondsApart) {
  TTablet tablet;
  tablet.SetConfigFile(configFile("'XXXXX,YYYYY,B'", "A;B"));
  auto start = std::chrono::steady_clock::now();
  std::string got;
  std::vector<std::chrono::steady_clock::duration> times;
  // The reader starts before SetActive so that it can time the bytes as they arrive. The vectors
  // need no lock because the test looks at them after the join.
  std::thread reader([&] {
    for (int i = 0; i < 2; ++i) {
      got += pty.Read(1, 2000);
      times.push_back(std::chrono::steady_clock::now() - start);
    }
  });
  tablet.SetActive(true);
  reader.join();
  EXPECT_EQ(got, "AB");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_GE(times[0], std::chrono::milliseconds(95));
  // The lower bound is under 100 ms because a late first read shortens the measured gap.
  EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(80));
  EXPECT_LT(times[1] - times[0], std::chrono::milliseconds(200));
}

TEST_F(TabletTest, AMissingOrBrokenFileLeavesTheTabletOff) {
  TTablet tablet;
  tablet.SetConfigFile((folder / "none.tot").string());
  tablet.SetActive(true);
  EXPECT_FALSE(tablet.GetActive());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].text.find("konfigurační soubor tabletu není: "), std::string::npos);
  std::ofstream((folder / "short.tot").string()) << "'COM1'\r\n9600\r\n";
  tablet.SetConfigFile((folder / "short.tot").string());
  EXPECT_NO_THROW(tablet.SetActive(true));
  EXPECT_FALSE(tablet.GetActive());
  EXPECT_EQ(ui.Shown.size(), 2u);
  // The setter raises -4 to 1, while the decoder's own field accepts the 0 set in
  // ButtonMasksAndSigns.
  tablet.SetMoveTolerance(-4);
  EXPECT_EQ(tablet.GetMoveTolerance(), 1);
}

} // namespace
} // namespace kuv::test
