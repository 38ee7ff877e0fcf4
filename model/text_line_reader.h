// TCtiRadekClass: reads characters, texts, numbers and Booleans one after another from a line.
#pragma once

#include "model/string_utils.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// A plain object, created per line by the readers of definition files (or
// reset with NovyString) and owning only its copy of the line.
//
// Positions count CHARACTERS (code points), 1 being the first; the line is
// kept decoded and texts are given back as UTF-8. A byte of the line that is
// not valid UTF-8 is kept as a character of its own and comes back as the
// same byte. Positions 0 and below hold no character: reading there gives #0.
//
// Failures set the error flag instead of raising: a failed read gives the
// zero of its kind, and while the flag is set the simple readers give their
// zero without moving. The flag stays set until Create or NovyString. The one
// exception that leaves: a number too large for the six-byte real of DejReal
// and DejDekodovanyReal (or for a double) throws EOverflow.
class TCtiRadekClass {
public:
  std::u32string Obsah;   // the line, decoded
  int32_t Ukazovatko = 1; // the read position, 1-based
  bool ChybaCteni = false;

  explicit TCtiRadekClass(std::string_view ObsahRadku);

  // A new line: position 1, the error flag cleared.
  void NovyString(std::string_view ObsahRadku);
  // Back to position 1; the error flag is kept.
  void ZnovuOdZacatkuRadku();
  void JdiNa(uint8_t Pozice);
  // One position left; at position 0 or below the flag is set instead.
  void StepVl();
  // One position right; at position 254 or beyond the flag is set instead.
  void StepVp();
  bool KonecRadku() const;
  bool DosloKChybe() const;
  // The character at the position (#0 outside the line); moves nothing.
  char32_t AktualniZnak() const;

  // Advance over blanks (code 32 only).
  void PreskocMezery();
  // Advance over characters that are in Mn.
  void PreskocMnozinu(const TCharSet& Mn);
  // Advance to the first member of Mn, or one past the end.
  void JdiNaMnozinu(const TCharSet& Mn);
  // Advance one past the next Znak; without one, to one past the end.
  void JdiZaZnak(char32_t Znak);

  // The character at the position, then one right. Beyond the end #0 and the
  // flag set; at position 254 or beyond the character with the flag set and
  // no move.
  char32_t DejChar();
  // DelkaRetezce characters from the position (fewer at the end); the
  // position advances by DelkaRetezce even past the end.
  std::string DejString(int32_t DelkaRetezce);
  // Up to (without) the next Zn or the end; the position stops on Zn.
  std::string DejStringPoZnak(char32_t Zn);
  // Up to the first member of Mn or the end; the position stops on it.
  std::string DejStringPoMnozinu(const TCharSet& Mn);
  // Up to the closing apostrophe ("''" stands for one "'"); the position
  // stops on it. Without one, the rest of the line.
  std::string DejStringPoApostrof();
  // The next text between apostrophes, the position ending past the closing
  // one (JdiNaMnozinu, StepVp, DejStringPoApostrof, StepVp).
  std::string DejStringMeziApostrofy();
  // A quoted text (MeziApostrofy true) or the text up to the next blank.
  std::string DejParametrStr(bool& MeziApostrofy);

  // The next run of signs and digits as a 32-bit integer text; the flag is
  // rewritten with the outcome (when it was clear on entry).
  int32_t DejInteger();
  int32_t DejLongInt();
  // The next run of signs, "." and digits as a decimal number, rounded to the
  // six-byte real (40 significant bits, to nearest, ties away from zero;
  // below 2^-128 gives 0, 2^127 or more throws EOverflow).
  double DejReal();
  // As DejReal without the six-byte rounding; a run beyond the range of a
  // double throws EOverflow.
  double DejExtended();
  // Four characters "?".."~" as base-64 digits, the number divided by 10 and
  // rounded to the six-byte real; the position advances by 4. Fewer than four
  // characters or one outside the range: the flag set, 0, no move.
  double DejDekodovanyReal();
  // Reads characters (upper-cased a..z) until one of 0 1 A F N T or the flag;
  // true for 1, A or T.
  bool DejBoolean();

private:
  char32_t charAt(int64_t position) const;
  std::string textOf(int64_t from, int64_t to) const;
  std::string readRun(const TCharSet& members);
  double readDecimal(bool toReal48);
};

// The six-byte real nearest to `value` (40 significant bits, ties away from
// zero), as a double: a magnitude below 2^-128 gives 0, one of 2^127 or more
// throws EOverflow.
double RoundToReal48(double value);

} // namespace kuv
