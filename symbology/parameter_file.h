// TCteniParametru: reads a keyword definition file as a stream of comment, section and
// parameter lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A plain object (not an element). The file is read as Windows-1250 text, one
// line at a time; the line after the one last classified is held ahead, so
// that the caller learns which line is the last one. The readers of symbol
// files derive from it and decide what a section or a parameter name means.
class TCteniParametru {
public:
  // Opens the file (an empty name opens nothing). OKej is true when the file
  // opened and holds at least one line; a missing or unreadable file gives
  // false and raises nothing.
  TCteniParametru(const std::string& JmSouboru, bool& OKej);
  virtual ~TCteniParametru() = default;
  TCteniParametru(const TCteniParametru&) = delete;
  TCteniParametru& operator=(const TCteniParametru&) = delete;

  // Classifies the line held ahead and reads the next one. A comment (";")
  // or empty line sets nothing. A section line ("[name]") sets JeToInfo and
  // gives the name upper-cased in HodnotaParametru; any other line is a
  // parameter: its name before "=" upper-cased in NazevParametru, its value
  // (at most 250 characters after "=", trimmed, in its own case) in
  // HodnotaParametru. PosledniRadek is true on the call that classifies the
  // last line. On a reader whose file did not open it raises ENelpa "File not open".
  void DejRadek(bool& JeToParametr, bool& JeToInfo, bool& PosledniRadek,
                std::string& NazevParametru, std::string& HodnotaParametru);

  // The value of the last section or parameter line: true when its first
  // character is 1, A, J, T or Y in any case.
  bool DejBooleanParametr() const;
  // The first run of signs and digits (or signs, points and digits) of the
  // value; 0 and the error flag when it cannot be read.
  int32_t DejLongIntParametr();
  double DejRealParametr();
  double DejExtendedParametr();
  bool BylaChybaParametru() const { return ChybaParametru; }

  int32_t GetCisloRadku() const { return CisloRadku; }
  bool GetSouborOK() const { return SouborOK; }
  const std::string& GetHodnota() const { return Hodnota; }

protected:
  int32_t CisloRadku = 0;
  std::string Hodnota;
  bool SouborOK = false;
  bool ChybaParametru = true;

private:
  double dejCislo(bool real48);

  bool FOpen = false;
  std::vector<std::string> FLines; // the file's lines, decoded
  size_t FNext = 0;                // the line after the one held ahead
  std::string Radek;               // the line held ahead
};

} // namespace kuv
