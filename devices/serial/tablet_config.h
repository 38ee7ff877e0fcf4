// A digitising tablet's configuration file and the cutting and decoding of its reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

// What a tablet configuration file says.
struct TTabletConfig {
  std::string KanalStr;
  uint32_t BaudRate = 9600;
  int ParityType = -1; // -1: left as it is
  uint8_t DataBits = 8;
  int StopBits = -1; // -1: left as it is
  std::string InitStr;
  std::string PromptStr;
  bool BinarniFormat = false;
  std::string FormatStr;
  // Text reports: 1-based positions of the runs of X, Y and B and the
  // length of a report.
  int32_t Xprvni = 0, Xza = 0, Yprvni = 0, Yza = 0, Bprvni = 0, Bza = 0;
  bool JednoZnakoveTlacitko = false;
  int32_t DelkaVystupnihoRetezce = 0;
  // Binary reports.
  uint8_t OdlisovaciBit = 64;
  uint8_t ProximityBit = 0;
  int32_t ButtonByte = 0; // 1-based; 0: no button
  uint8_t ButtonMask = 0;
  int32_t XByte = 0, YByte = 0; // 1-based; 0: no coordinates
  int32_t BytesPerCoordinate = 0;
  int32_t BitsPerByte = 0;
  bool LeastSignificantFirst = false;
  uint8_t FirstByteMask = 0, LastByteMask = 0;
  int32_t XSignByte = 0, YSignByte = 0;
  uint8_t XSignMask = 0, YSignMask = 0;
  bool SetSignIsNegative = false;
  bool HasSigns = false;
  // Buttons: the character sent for each and its label.
  char ZnakTl[6] = {27, 27, 27, 27, 27, 27};
  std::string OznaceniTl[6];
};

// Expands the escapes of an init or prompt text: "!" escape, a backslash a
// carriage return, "#nnn" the character of that code (a malformed one
// empties the whole text); at most 255 characters.
std::string ExpandTabletEscapes(const std::string& text);

// Reads the lines of a configuration file. False, with the reason in error,
// for fewer than eight lines, a text template without X, Y or B, a binary
// item cut short by the line's end, a byte index that is no digit, or a
// coordinate of more than 32 bits.
bool ParseTabletConfig(const std::vector<std::string>& lines, TTabletConfig& config,
                       std::string& error);

// The lines of a text file as a string list reads them (CR, LF or CR LF end a line).
std::vector<std::string> SplitTextLines(const std::string& bytes);

// Cuts received clusters into reports and decodes them; a report that moved
// by more than the tolerance or changed the button goes to OnAction.
class TTabletDecoder {
public:
  using TAction = std::function<void(double x, double y, int32_t button, bool buttonChanged)>;

  TTabletConfig Config;
  int32_t MoveTolerance = 1;
  TAction OnAction;

  // One cluster, one character per byte.
  void Feed(const std::string& cluster);
  // Drops the reports being collected.
  void ClearWords();

  // Decode the report and pass it on; false when it is dropped.
  bool ProcessTextWord(const std::string& word);
  bool ProcessBinaryWord(const std::string& word);

  // FTextWord keeps at most a report's length (DelkaVystupnihoRetezce) of
  // the line being collected; FTextOverlong says the line passed it and is
  // dropped up to its end.
  std::string FTextWord, FBinaryWord, FOldWord;
  bool FTextOverlong = false;
  double FOldX = 0, FOldY = 0;
  int32_t FOldButton = 0;

private:
  void passOn(double x, double y, int32_t button);
  void feedBinary(const std::string& cluster);
  void feedText(const std::string& cluster);
};

} // namespace kuv
