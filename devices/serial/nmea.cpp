// A GPS receiver's NMEA sentences and the receiver on a serial port.
#include "devices/serial/nmea.h"

#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/locale_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kuv {

namespace {

// Empty fields are kept so that the positions stay fixed: "GPGGA,,5" gives "GPGGA", "" and "5".
// There is always at least one field, so f[0] can be read even for an empty body.
std::vector<std::string> nmeaFields(std::string_view body) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = body.find(',', start);
    fields.emplace_back(
        body.substr(start, comma == std::string_view::npos ? body.npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

bool nmeaNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, so "12x" fails, and so do "inf" and "nan", which from_chars
  // itself accepts. The value may have been written even when the result is false.
  return error == std::errc() && rest == text.data() + text.size() && std::isfinite(value);
}

bool nmeaInteger(const std::string& text, int32_t& value) {
  // An empty field counts as no number and leaves the value untouched; callers rely on this for
  // optional fields.
  if (text.empty()) return false;
  auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && rest == text.data() + text.size();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ddmm.mmmm (or dddmm.mmmm) with its hemisphere to signed degrees.
bool nmeaAngle(const std::string& text, const std::string& hemisphere, char positive, char negative,
               double limit, double& degrees) {
  double value = 0;
  if (!nmeaNumber(text, value) || value < 0 || hemisphere.size() != 1) return false;
  // The hundreds are the degrees and the rest the minutes: "4930.0" gives 49 and 30, so 49.5, and
  // with 'S' -49.5. "4975.0" is refused for its 75 minutes.
  double whole = std::floor(value / 100);
  double minutes = value - whole * 100;
  if (minutes >= 60) return false;
  degrees = whole + minutes / 60;
  // The limit is checked on the unsigned angle, before the hemisphere is applied; the limit itself
  // is allowed.
  if (degrees > limit) return false;
  if (hemisphere[0] == negative)
    degrees = -degrees;
  else if (hemisphere[0] != positive)
    return false;
  return true;
}

std::string angleText(double angle, char positive, char negative, int width) {
  double a = std::fabs(angle);
  int whole = static_cast<int>(std::floor(a));
  double minutes = (a - whole) * 60;
  // Minutes this close to 60 would be printed as 60.00000 with five decimals, so they are carried
  // over: 49.99999999 shows 50 degrees and 00.00000 minutes.
  if (minutes >= 59.999995) {
    ++whole;
    minutes = 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%c %0*d°%08.5f'", angle < 0 ? negative : positive, width, whole,
                minutes);
  return text;
}

} // namespace

std::string TNmeaPosition::LatitudeString(int32_t) const {
  return angleText(Latitude, 'N', 'S', 2);
}

std::string TNmeaPosition::LongitudeString(int32_t) const {
  // Longitude gets three digits for its degrees where latitude gets two, so 14.5 starts with "E
  // 014".
  return angleText(Longitude, 'E', 'W', 3);
}

// --- TNmeaSentenceParser -------------------------------------------------------------------------

void TNmeaSentenceParser::Feed(std::string_view bytes) {
  // Bytes may come in pieces of any size; FLine keeps an unfinished line between calls. With
  // "\r\n" the '\r' ends the line and the '\n' finds it empty, so nothing is parsed twice.
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!FLine.empty()) ParseSentence(FLine);
      FLine.clear();
    } else if (FLine.size() < 200) {
      FLine += c;
    } else {
      // No sentence is that long: drop the line.
      FLine.clear();
    }
  }
}

bool TNmeaSentenceParser::ParseSentence(std::string_view line) {
  // Nine characters are the least possible: '$', a five-letter name, '*' and two checksum digits.
  if (line.size() < 9 || line[0] != '$') return false;
  size_t star = line.rfind('*');
  if (star == std::string_view::npos || star + 3 != line.size()) return false;
  int high = hexDigit(line[star + 1]), low = hexDigit(line[star + 2]);
  if (high < 0 || low < 0) return false;
  uint8_t sum = 0;
  // The checksum is the XOR of the characters between '$' and '*', both left out. It is compared
  // with the two hex digits, so "4A" stands for 4 * 16 + 10 = 74.
  for (size_t i = 1; i < star; ++i) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(line[i]));
  if (sum != high * 16 + low) return false;
  std::vector<std::string> f = nmeaFields(line.substr(1, star - 1));
  if (f[0].size() != 5) return false;
  // Reported before the sentence is evaluated, so a listener hears that the receiver is valid
  // before it gets the first fix. Sentences of kinds not handled below count as valid too.
  if (OnValidSentence) OnValidSentence();
  std::string talker = f[0].substr(0, 2), kind = f[0].substr(2);
  bool gsaNow = kind == "GSA";
  // Successive GSA sentences add to one set of used satellites. The first one after another kind
  // of sentence starts the set anew.
  if (gsaNow && !FLastWasGsa) FUsed.clear();
  FLastWasGsa = gsaNow;
  if (kind == "GGA")
    gga(f);
  else if (kind == "RMC")
    rmc(f);
  else if (gsaNow)
    gsa(f);
  else if (kind == "GSV")
    gsv(talker, f);
  return true;
}

void TNmeaSentenceParser::fix(const std::string& lat, const std::string& ns, const std::string& lon,
                              const std::string& ew) {
  TNmeaFix position;
  // Both angles must be readable, otherwise no fix is reported at all.
  if (!nmeaAngle(lat, ns, 'N', 'S', 90, position.Position.Latitude) ||
      !nmeaAngle(lon, ew, 'E', 'W', 180, position.Position.Longitude))
    return;
  if (OnFix) OnFix(position);
}

void TNmeaSentenceParser::gga(const std::vector<std::string>& f) {
  int32_t quality = 0;
  // Quality 0 means that the receiver has no fix, so the position fields are not used.
  if (f.size() < 7 || !nmeaInteger(f[6], quality) || quality <= 0) return;
  fix(f[2], f[3], f[4], f[5]);
}

void TNmeaSentenceParser::rmc(const std::vector<std::string>& f) {
  if (f.size() < 7 || f[2] != "A") return;
  fix(f[3], f[4], f[5], f[6]);
}

void TNmeaSentenceParser::gsa(const std::vector<std::string>& f) {
  // Fields 3 to 14 are the twelve satellite slots. Unused slots are empty and fail as integers;
  // the fields after them hold other values and must not be read as satellite numbers.
  for (size_t i = 3; i < f.size() && i < 15; ++i) {
    int32_t prn = 0;
    if (nmeaInteger(f[i], prn)) FUsed.insert(prn);
  }
}

void TNmeaSentenceParser::gsv(const std::string& talker, const std::vector<std::string>& f) {
  int32_t total = 0, number = 0;
  if (f.size() < 4 || !nmeaInteger(f[1], total) || !nmeaInteger(f[2], number) || number < 1 ||
      number > total)
    return;
  std::vector<TNmeaSatellite>& group = FGroupSoFar[talker];
  // The first sentence of a series drops whatever an interrupted earlier series left behind.
  if (number == 1) group.clear();
  // Each satellite takes four fields, with its number first and its signal strength fourth. An
  // empty strength leaves SNR at its initial value, while an entry without a number is skipped.
  for (size_t i = 4; i < f.size(); i += 4) {
    TNmeaSatellite satellite;
    if (!nmeaInteger(f[i], satellite.ID)) continue;
    if (i + 3 < f.size()) nmeaInteger(f[i + 3], satellite.SNR);
    group.push_back(satellite);
  }
  // Until the last sentence of the series, FInView keeps the talker's previous list, so listeners
  // do not see a half-filled one.
  if (number != total) return;
  FInView[talker] = group;
  group.clear();
  TNmeaSatellites satellites;
  // The lists of all talkers are joined, so a series from one of them reports the others' latest
  // satellites too. The used mark comes from the numbers that the GSA sentences collected.
  for (const auto& [name, list] : FInView)
    for (TNmeaSatellite satellite : list) {
      satellite.UsedForFix = FUsed.count(satellite.ID) != 0;
      satellites.Items.push_back(satellite);
    }
  if (OnSatellites) OnSatellites(satellites);
}

// --- TNmeaPort -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNmeaPort, TSerialPort, "GPS") {}

void TNmeaPort::OnDataReceived(TObject*) {
  TSerialCluster* cluster = firstCluster();
  if (!cluster) return;
  // The error code is taken while the cluster is still the first. Its bytes are read even after an
  // error, but only those received without one reach the parser.
  bool clean = cluster->GetCCError() == 0;
  std::string bytes = ReadNextClusterAsString();
  if (clean) Parser.Feed(bytes);
}

// --- TNmeaParser ---------------------------------------------------------------------------------

int32_t ComPortNumber(const std::string& portName) {
  std::string path = SerialDevicePath(portName);
  if (path.rfind("/dev/ttyS", 0) != 0 || (!portName.empty() && portName[0] == '/')) return 0;
  // The device number counts from zero and the COM number from one: "/dev/ttyS2" gives 3. Names
  // given as a path, and devices of another kind, give 0.
  return static_cast<int32_t>(std::stol(path.substr(9))) + 1;
}

TNmeaParser::TNmeaParser() : FPort(std::make_unique<TNmeaPort>()) {
  FPort->Parser.OnFix = [this](const TNmeaFix& fix) {
    // The callback is tested at each call, so the parser's user can set it after construction or
    // leave it empty.
    if (GpsFix) GpsFix(fix);
  };
  FPort->Parser.OnSatellites = [this](const TNmeaSatellites& satellites) {
    if (Satellites) Satellites(satellites);
  };
  FPort->Parser.OnValidSentence = [this] {
    // FValid lets only the first valid sentence after enabling report a status.
    if (!FValid) status(true);
  };
}

TNmeaParser::~TNmeaParser() { FPort.reset(); }

namespace {

// The value of a name=value line of the list, or fallback.
std::string listValue(TStringListElement* list, std::string_view name,
                      const std::string& fallback) {
  if (!list) return fallback;
  if (TStringElement* item = list->GetStringElementByName(name)) return item->GetAsString();
  // If no element has that name, the lines are searched as text, ignoring case. Everything after
  // the first '=' is the value, so "baudrate=9600" gives "9600".
  for (int i = 0; i < list->Count(); ++i) {
    std::string line = list->GetString(i);
    size_t equals = line.find('=');
    if (equals != std::string::npos && LocaleSameText(line.substr(0, equals), name))
      return line.substr(equals + 1);
  }
  return fallback;
}

TStringListElement* gpsList() {
  TWorld* world = World();
  TSystemRegister* reg = world ? world->GetSystemRegister() : nullptr;
  if (!reg) return nullptr;
  for (TElement* child : reg->Elements())
    if (auto* list = As<TStringListElement>(child); list && LocaleSameText(list->GetName(), "GPS"))
      return list;
  return nullptr;
}

} // namespace

void TNmeaParser::SetPortEnabled(bool value) {
  // A repeated value does nothing, so a new port number takes effect only after the port was
  // disabled and enabled again.
  if (value == FPortEnabled) return;
  FPortEnabled = value;
  FValid = false;
  if (!value) {
    FPort->SetActive(false);
    return;
  }
  std::string portName = "COM" + std::to_string(FComPort);
  uint32_t baudRate = 4800;
  // Port 0 reads the name and rate from the register's "GPS" list, with COM1 and 4800 as defaults.
  // A rate that is not a positive integer also falls back to 4800. Any other number, such as 3,
  // means "COM3" at 4800.
  if (FComPort == 0) {
    TStringListElement* list = gpsList();
    portName = listValue(list, "Port", "COM1");
    int32_t rate = 0;
    if (nmeaInteger(listValue(list, "BaudRate", "4800"), rate) && rate > 0)
      baudRate = static_cast<uint32_t>(rate);
  }
  FPort->SetCommPort(portName);
  FPort->SetBaudRate(baudRate);
  FPort->SetActive(true);
  status(false);
}

void TNmeaParser::status(bool valid) {
  // FValid is set before the callback runs, because a listener may process messages there, and a
  // sentence arriving meanwhile must not report the status again.
  FValid = valid;
  TNmeaStatus s;
  s.ValidNmea = valid;
  s.ComPort = ComPortNumber(FPort->GetCommPort());
  s.BaudRate = static_cast<int32_t>(FPort->GetBaudRate());
  if (ComStatus) ComStatus(s);
}

} // namespace kuv
