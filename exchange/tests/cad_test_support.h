// Shared helpers of the CAD import tests: a world whose main tool keeps the protocol, the
// answers of ogrinfo on the same file, and a writer of small version 7 design files.
#pragma once

#include "exchange/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv::cadtest {

// The list is one function-local static for the whole process, so texts outlive a test; SetUp of
// the fixture clears it before each one.
inline std::vector<std::string>& CadProtocol() {
  static std::vector<std::string> lines;
  return lines;
}

// Called with every message the main tool gets (its number, and its text
// when it has one): a test does there what a script's handler might.
inline std::function<void(int32_t, const std::string&)>& CadMessageHook() {
  // Empty until a test assigns it, and the keeper checks for that before calling. It also lives
  // for the whole process, so TearDown has to reset it.
  static std::function<void(int32_t, const std::string&)> hook;
  return hook;
}

// The main tool of the test world: keeps the texts of message 8.
class TCadProtocolKeeper : public TTechnology {
  KUV_CLASS(TCadProtocolKeeper)
public:
  // Reads the message before the base class gets it, because it is passed by reference and the
  // base may change it. A message without text gives an empty string. The text is stored before
  // the hook runs, so a hook that looks at CadProtocol() already finds the line that triggered it.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    std::string text;
    if (auto* t = As<TNelpaTextMessage>(message)) text = t->GetText();
    if (message && message->GetMessage() == tm_AddToProtocol) CadProtocol().push_back(text);
    if (message && CadMessageHook()) CadMessageHook()(message->GetMessage(), text);
    TTechnology::HandleMessage(message, handled);
  }
};

// A world with the protocol keeper, headless dialogs and a temporary folder.
class CadImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TCadProtocolKeeper::StaticClass());
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    CadProtocol().clear();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TCadProtocolKeeper);
    // The process id keeps parallel test processes apart and the counter keeps the tests of one
    // process apart: the third test of process 4242 works in kuv_cad_4242_2.
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("kuv_cad_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The hook goes first: it may capture locals of the test body, which are gone by now, and
    // ProcessMessages below can still deliver messages to the main tool.
    CadMessageHook() = nullptr;
    ProcessMessages();
    ClearMessageQueue();
    // Queued messages are handled and the rest dropped while the world still exists; only then is
    // it unset as the current one and deleted.
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    // With an error code remove_all does not throw, so a folder that can't be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static std::string Data(const std::string& name) {
    return std::string(KUV_TEST_DATA) + "/cad/" + name;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder / name).string();
    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary, closed at
    // the end of this statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  // Whether some protocol text holds all the pieces.
  static bool ProtocolHas(const std::vector<std::string>& pieces) {
    // The pieces must all stand in the same text, in any order; pieces spread over two texts do
    // not count.
    for (const std::string& line : CadProtocol()) {
      bool all = true;
      for (const std::string& piece : pieces) all = all && line.find(piece) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path folder;
};

// --- ogrinfo as the oracle -------------------------------------------------------------------

struct TOgrXY {
  double X = 0, Y = 0;
};

// One printed feature: field values stay as text, exactly as printed, and Parts has one point list
// for each innermost bracket of the geometry.
struct TOgrFeature {
  std::map<std::string, std::string> Fields;
  std::string GeometryType;
  std::vector<std::vector<TOgrXY>> Parts;
};

// Each opening bracket starts a part, and points go to the newest one. For "((0 0,10 0))" the
// outer bracket leaves an empty part, the inner one collects (0,0) and (10,0), and the empty part
// is erased at the end, so one part remains.
inline std::vector<std::vector<TOgrXY>> ParseOgrWkt(const std::string& wkt) {
  std::vector<std::vector<TOgrXY>> parts;
  int depth = 0;
  std::vector<double> tuple;
  std::string token;
  auto endNumber = [&] {
    if (!token.empty()) tuple.push_back(std::strtod(token.c_str(), nullptr));
    token.clear();
  };
  auto endTuple = [&] {
    endNumber();
    // Only the first two numbers count, so a Z value is dropped. The second of two closing
    // brackets in a row comes here with an empty tuple and adds nothing.
    if (tuple.size() >= 2 && !parts.empty()) parts.back().push_back({tuple[0], tuple[1]});
    tuple.clear();
  };
  for (char c : wkt) {
    if (c == '(') {
      ++depth;
      parts.emplace_back();
    } else if (c == ')') {
      endTuple();
      --depth;
    } else if (c == ',') {
      endTuple();
    } else if (c == ' ') {
      endNumber();
    } else if (depth > 0) {
      token += c;
    }
  }
  std::erase_if(parts, [](const std::vector<TOgrXY>& p) { return p.empty(); });
  return parts;
}

// The features an ogrinfo command line prints (with -q); empty without ogrinfo.
inline std::vector<TOgrFeature> OgrFeaturesOfCommand(const std::string& command) {
  std::vector<TOgrFeature> features;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return features;
  std::string all;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) all.append(buffer, n);
  ::pclose(pipe);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    // The last line may lack its line end; the position then moves past the text and the loop
    // stops.
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
      continue;
    }
    // Skips the lines before the first feature and those that are not indented, as fields and
    // geometry are printed with two leading spaces.
    if (features.empty() || line.size() < 3 || line[0] != ' ') continue;
    line = line.substr(2);
    const size_t paren = line.find(" (");
    const size_t equals = line.find(") = ");
    // A field line such as "NAZEV (String) = Brno" has its bracket at 5 and ") = " at 13, so the
    // name is the first 5 characters and the value starts at 17.
    if (equals != std::string::npos && paren != std::string::npos && paren < equals) {
      features.back().Fields[line.substr(0, paren)] = line.substr(equals + 4);
    } else if (paren != std::string::npos && line.find('=') == std::string::npos) {
      // The type is the first word only: "POINT Z (1 2 3)" gives POINT. The text handed on starts
      // at the bracket.
      features.back().GeometryType = line.substr(0, line.find(' '));
      features.back().Parts = ParseOgrWkt(line.substr(paren + 1));
    }
  }
  return features;
}

// The features of `ogrinfo -ro -al -q` on the file; empty without ogrinfo.
inline std::vector<TOgrFeature> OgrFeatures(const std::string& path) {
  return OgrFeaturesOfCommand("ogrinfo -ro -al -q '" + path + "' 2>/dev/null");
}

// Zero comes back only when the shell found the program and it ended well, so a test can tell a
// missing ogrinfo from a file without features.
inline bool HaveOgrinfo() { return std::system("ogrinfo --version >/dev/null 2>&1") == 0; }

// --- version 7 design files ----------------------------------------------------------------

// Writes a small 2D design file element by element; coordinates are given in
// master units and stored with Uor units of resolution per master unit.
class TDgnWriter {
public:
  // The defaults give 10 * 100 = 1000 units per master unit, so 12.345 is stored as 12345.
  explicit TDgnWriter(int32_t subPerMaster = 10, int32_t uorPerSub = 100)
      : FSubPerMaster(subPerMaster), FUorPerSub(uorPerSub) {}

  // Converts an IEEE double to the VAX D format. The mantissa there is read as 0.1f instead of
  // 1.f, hence the bias 129 and not 128; the 52 fraction bits move up by 3 to fill 55. 1.0 has
  // exponent 1023, which becomes 129, and is stored as 80 40 followed by six zero bytes. Zero is
  // left as all zero bits, since its exponent 0 would not convert. The exponent has 8 bits and is
  // not range-checked.
  static void PutVax(std::string& out, size_t at, double value) {
    uint64_t m = 0;
    if (value != 0) {
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      const uint64_t sign = bits >> 63, exponent = (bits >> 52) & 0x7FF;
      const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
      m = (sign << 63) | ((exponent - 1023 + 129) << 55) | (fraction << 3);
    }
    for (int w = 0; w < 4; ++w) {
      // The most significant word comes first, but inside each word the low byte does.
      const uint16_t word = static_cast<uint16_t>(m >> (48 - 16 * w));
      out[at + 2 * w] = static_cast<char>(word & 0xFF);
      out[at + 2 * w + 1] = static_cast<char>(word >> 8);
    }
  }
  static void Put16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
  }
  // The high word goes first and each word is little-endian: 0x00010002 becomes 01 00 02 00.
  static void Put32(std::string& out, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    Put16(out, at, static_cast<uint16_t>(v >> 16));
    Put16(out, at + 2, static_cast<uint16_t>(v & 0xFFFF));
  }
  double Uor() const { return double(FSubPerMaster) * FUorPerSub; }
  // Rounds to the nearest unit and keeps the low 32 bits, so with the default units 3000000 wraps
  // to -1294967296.
  int32_t Units(double master) const {
    return static_cast<int32_t>(static_cast<uint32_t>(std::llround(master * Uor())));
  }

  // The design-file header with the units, a global origin (master units) and the 3D bit.
  void Header(double ox = 0, double oy = 0, bool threeD = false) {
    std::string e = element(9, 8, 1536, false);
    Put32(e, 1112, FSubPerMaster);
    Put32(e, 1116, FUorPerSub);
    if (threeD) e[1214] = 0x40;
    // The origin is stored in units of resolution, as floating point, unlike the 32-bit integers
    // of element coordinates.
    PutVax(e, 1240, ox * Uor());
    PutVax(e, 1248, oy * Uor());
    PutVax(e, 1256, 0);
    Bytes += e;
  }
  void Line(int level, int colour, double x1, double y1, double x2, double y2) {
    std::string e = element(3, level, 52, true, colour);
    Put32(e, 36, Units(x1));
    Put32(e, 40, Units(y1));
    Put32(e, 44, Units(x2));
    Put32(e, 48, Units(y2));
    // The range needs ordered corners, whichever way the line is drawn.
    range(e, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    Bytes += e;
  }
  void LineString(int type, int level, int colour, const std::vector<TOgrXY>& points) {
    std::string e = element(type, level, 38 + 8 * points.size(), true, colour);
    Put16(e, 36, static_cast<uint16_t>(points.size()));
    // Start values that the first point replaces. The list must hold at least one point, or these
    // limits would reach the range.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (size_t i = 0; i < points.size(); ++i) {
      Put32(e, 38 + 8 * i, Units(points[i].X));
      Put32(e, 42 + 8 * i, Units(points[i].Y));
      minX = std::min(minX, points[i].X), maxX = std::max(maxX, points[i].X);
      minY = std::min(minY, points[i].Y), maxY = std::max(maxY, points[i].Y);
    }
    range(e, minX, minY, maxX, maxY);
    Bytes += e;
  }
  // Angles in degrees; a negative sweep is stored clockwise.
  void Arc(int level, int colour, double startDeg, double sweepDeg, double primary,
           double secondary, double rotationDeg, double cx, double cy) {
    std::string e = element(16, level, 80, true, colour);
    Put32(e, 36, static_cast<int32_t>(std::lround(startDeg * 360000)));
    uint32_t sweep = static_cast<uint32_t>(std::lround(std::fabs(sweepDeg) * 360000));
    // The sweep is a magnitude with a sign in the top bit, not two's complement: -90 degrees is
    // 32400000 with that bit set, 0x81EE6280.
    if (sweepDeg < 0) sweep |= 0x80000000u;
    Put32(e, 40, static_cast<int32_t>(sweep));
    ellipseBody(e, 44, primary, secondary, rotationDeg, cx, cy);
  }
  // A whole ellipse: its axes in master units, its rotation in degrees.
  void Ellipse(int level, int colour, double primary, double secondary, double rotationDeg,
               double cx, double cy) {
    std::string e = element(15, level, 72, true, colour);
    ellipseBody(e, 36, primary, secondary, rotationDeg, cx, cy);
  }
  void Text(int level, int colour, int font, const std::string& text, double x, double y,
            int32_t heightMult = 1000, int32_t lengthMult = 1000, double rotationDeg = 0,
            bool complex = false) {
    // Lengths are counted in 16-bit words, so an odd text gets one zero byte of padding: "abc"
    // makes 60 + 3 + 1 = 64 bytes.
    std::string e = element(17, level, 60 + text.size() + (text.size() & 1), true, colour);
    // The top bit of the level byte marks a component of a complex element.
    if (complex) e[0] = static_cast<char>(e[0] | 0x80);
    e[36] = static_cast<char>(font);
    Put32(e, 38, lengthMult);
    Put32(e, 42, heightMult);
    Put32(e, 46, static_cast<int32_t>(std::lround(rotationDeg * 360000)));
    Put32(e, 50, Units(x));
    Put32(e, 54, Units(y));
    // The length has one byte, so a text may have at most 255 bytes.
    e[58] = static_cast<char>(text.size());
    std::memcpy(e.data() + 60, text.data(), text.size());
    // A nominal box of one master unit, not the real extent of the text.
    range(e, x, y, x + 1, y + 1);
    Bytes += e;
  }
  void TextNode(int level, int font, double x, double y, int32_t heightMult, double rotationDeg,
                double minX, double minY, double maxX, double maxY) {
    std::string e = element(7, level, 70, true, 0);
    Put16(e, 38, 2);
    e[44] = static_cast<char>(font);
    // Both multipliers take the same value, so a node can't be given a separate width here.
    Put32(e, 50, heightMult);
    Put32(e, 54, heightMult);
    Put32(e, 58, static_cast<int32_t>(std::lround(rotationDeg * 360000)));
    Put32(e, 62, Units(x));
    Put32(e, 66, Units(y));
    range(e, minX, minY, maxX, maxY);
    Bytes += e;
  }
  void End() { Bytes += "\xFF\xFF"; }

  // The file so far. Every element is appended in call order, so Header comes first and End last.
  std::string Bytes;

private:
  // Zero-filled element with its common header. The word count leaves out the first 4 bytes: a
  // line of 52 bytes has (52 - 4) / 2 = 24. The size must be even, and the level must stay below
  // 64 to keep clear of the flag bits beside it.
  std::string element(int type, int level, size_t size, bool graphic, int colour = 0) {
    std::string e(size, '\0');
    Put16(e, 0, static_cast<uint16_t>((type << 8) | level));
    Put16(e, 2, static_cast<uint16_t>((size - 4) / 2));
    if (graphic) {
      Put16(e, 30, static_cast<uint16_t>((size - 32) / 2));
      e[35] = static_cast<char>(colour);
    }
    return e;
  }
  // The axes, the rotation and the centre of an arc or ellipse from the offset of its primary
  // axis on; the element is then added.
  void ellipseBody(std::string& e, size_t at, double primary, double secondary, double rotationDeg,
                   double cx, double cy) {
    PutVax(e, at, primary * Uor());
    PutVax(e, at + 8, secondary * Uor());
    Put32(e, at + 16, static_cast<int32_t>(std::lround(rotationDeg * 360000)));
    PutVax(e, at + 20, cx * Uor());
    PutVax(e, at + 28, cy * Uor());
    // A square with the larger axis as half side covers any rotation and any sweep, though not
    // tightly.
    const double r = std::max(primary, secondary);
    range(e, cx - r, cy - r, cx + r, cy + r);
    Bytes += e;
  }
  void range(std::string& e, double minX, double minY, double maxX, double maxY) {
    auto put = [&](size_t at, double v) {
      // Flipping the top bit makes unsigned comparison follow signed order: -1 becomes 0x7FFFFFFF
      // and 0 becomes 0x80000000. The Z limits at 12 and 24 stay zero.
      Put32(e, at, static_cast<int32_t>(static_cast<uint32_t>(Units(v)) ^ 0x80000000u));
    };
    put(4, minX);
    put(8, minY);
    put(16, maxX);
    put(20, maxY);
  }
  int32_t FSubPerMaster, FUorPerSub;
};

} // namespace kuv::cadtest
