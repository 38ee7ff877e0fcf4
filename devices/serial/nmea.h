// A GPS receiver's NMEA sentences: the sentence parser (GGA, RMC, GSA, GSV with their
// checksums) and the receiver on a serial port with its status, satellite and fix events.
#pragma once

#include "devices/serial/serial_port.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct TNmeaSatellite {
  int32_t ID = 0; // the PRN
  int32_t SNR = 0;
  bool UsedForFix = false;
};

// The satellites in view, indexed from 0.
class TNmeaSatellites {
public:
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  const TNmeaSatellite& Item(int32_t index) const { return Items[static_cast<size_t>(index)]; }
  std::vector<TNmeaSatellite> Items;
};

struct TNmeaStatus {
  bool ValidNmea = false;
  int32_t ComPort = 0; // n for a port "COMn", 0 for any other port
  int32_t BaudRate = 0;
};

struct TNmeaPosition {
  double Latitude = 0;  // degrees, north positive
  double Longitude = 0; // degrees, east positive
  // Display texts: hemisphere, degrees and decimal minutes ("N 48°04.14539'").
  std::string LatitudeString(int32_t style) const;
  std::string LongitudeString(int32_t style) const;
};

struct TNmeaFix {
  TNmeaPosition Position;
};

// Cuts bytes into sentences and decodes those it knows. A sentence counts
// only with a correct checksum ("*hh" after the XOR of the characters
// between "$" and "*"); other lines are skipped.
class TNmeaSentenceParser {
public:
  std::function<void(const TNmeaFix&)> OnFix;
  std::function<void(const TNmeaSatellites&)> OnSatellites;
  // Each sentence with a correct checksum.
  std::function<void()> OnValidSentence;

  void Feed(std::string_view bytes);
  // One sentence without its line end; false when it is not a valid sentence.
  bool ParseSentence(std::string_view line);

private:
  void gga(const std::vector<std::string>& f);
  void rmc(const std::vector<std::string>& f);
  void gsa(const std::vector<std::string>& f);
  void gsv(const std::string& talker, const std::vector<std::string>& f);
  void fix(const std::string& lat, const std::string& ns, const std::string& lon,
           const std::string& ew);

  std::string FLine;
  bool FLastWasGsa = false;
  std::set<int32_t> FUsed;
  std::map<std::string, std::vector<TNmeaSatellite>> FInView;     // by talker, complete groups
  std::map<std::string, std::vector<TNmeaSatellite>> FGroupSoFar; // the group being read
};

// The serial port that feeds a receiver's sentences to its parser.
class TNmeaPort : public TSerialPort {
  KUV_CLASS(TNmeaPort)
public:
  void OnDataReceived(TObject* sender) override;
  TNmeaSentenceParser Parser;
};

// A GPS receiver on a serial port: ComPort 0 takes the port and speed from
// the system register's list "GPS" (Port, BaudRate; 4800 when missing),
// ComPort n the port "COMn" at 4800 baud. PortEnabled opens and closes it.
// ComStatus comes when the port opens (no valid data yet), when it fails,
// and when the first valid sentence arrives.
class TNmeaParser {
public:
  TNmeaParser();
  ~TNmeaParser();
  TNmeaParser(const TNmeaParser&) = delete;
  TNmeaParser& operator=(const TNmeaParser&) = delete;

  int32_t GetComPort() const { return FComPort; }
  void SetComPort(int32_t value) { FComPort = value; }
  bool GetPortEnabled() const { return FPortEnabled; }
  void SetPortEnabled(bool value);
  TNmeaPort* Port() const { return FPort.get(); }

  std::function<void(const TNmeaStatus&)> ComStatus;
  std::function<void(const TNmeaSatellites&)> Satellites;
  std::function<void(const TNmeaFix&)> GpsFix;

private:
  void status(bool valid);

  std::unique_ptr<TNmeaPort> FPort;
  int32_t FComPort = 0;
  bool FPortEnabled = false;
  bool FValid = false;
};

// The port number of a port name: n for "COMn", 0 otherwise.
int32_t ComPortNumber(const std::string& portName);

} // namespace kuv
