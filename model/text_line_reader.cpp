// TCtiRadekClass: the text-line reader of definition files.
#include "model/text_line_reader.h"

#include "platform/exceptions.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// A byte that is not part of valid UTF-8 is kept as U+DC00 + the byte (a
// lone surrogate, which valid UTF-8 never decodes to) and written back as
// the byte.
constexpr char32_t escapedByte = 0xDC00;

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t cp = Utf8Next(s, i);
    // A malformed byte decodes as U+FFFD one byte long; a real U+FFFD is three.
    if (cp == kReplacementCharacter && i - start == 1)
      cp = escapedByte + static_cast<unsigned char>(s[start]);
    out += cp;
  }
  return out;
}

// Undoes decode, so a line with malformed bytes comes out byte for byte as it went in.
std::string encode(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) {
    // ASCII bytes are valid on their own, so only 0x80 to 0xFF can have been escaped: byte 0xE9 is
    // held as U+DCE9 and leaves as 0xE9 again.
    if (c >= escapedByte + 0x80 && c <= escapedByte + 0xFF)
      out += static_cast<char>(c - escapedByte);
    else
      Utf8Append(out, c);
  }
  return out;
}

// The position can go past the line by DejString; it is kept in 32 bits.
int32_t clampPosition(int64_t p) {
  return static_cast<int32_t>(p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : p);
}

// The last position that StepVp and DejChar may leave.
constexpr int32_t lastPosition = 254;

// Neither set has an exponent letter, so DejReal reads "1E5" as 1 and stops on the E.
constexpr TCharSet integerChars = TCharSet{U'+', U'-'} + TCharSet::Range(U'0', U'9');
constexpr TCharSet decimalChars = integerChars + TCharSet{U'.'};

} // namespace

double RoundToReal48(double value) {
  if (!std::isfinite(value)) throw EOverflow("Floating point overflow");
  if (value == 0) return 0;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
  // Scaling by 2^40 puts the 40 bits to keep before the point, std::round drops the rest, and the
  // exponent is put back. For 1.0 the mantissa is 0.5 and the exponent 1: 2^39 times 2^-39 gives 1
  // again.
  double rounded = std::ldexp(std::round(std::ldexp(mantissa, 40)), exponent - 40);
  // The limits are tested after rounding, because rounding can carry a value just below 2^127 up
  // to it.
  if (rounded >= std::ldexp(1.0, 127)) throw EOverflow("Floating point overflow");
  if (rounded < std::ldexp(1.0, -128)) return 0;
  return value < 0 ? -rounded : rounded;
}

TCtiRadekClass::TCtiRadekClass(std::string_view ObsahRadku) { NovyString(ObsahRadku); }

void TCtiRadekClass::NovyString(std::string_view ObsahRadku) {
  Obsah = decode(ObsahRadku);
  Ukazovatko = 1;
  ChybaCteni = false;
}

void TCtiRadekClass::ZnovuOdZacatkuRadku() { Ukazovatko = 1; }

void TCtiRadekClass::JdiNa(uint8_t Pozice) { Ukazovatko = Pozice; }

void TCtiRadekClass::StepVl() {
  if (Ukazovatko <= 0)
    ChybaCteni = true;
  else
    --Ukazovatko;
}

void TCtiRadekClass::StepVp() {
  if (Ukazovatko >= lastPosition)
    ChybaCteni = true;
  else
    ++Ukazovatko;
}

bool TCtiRadekClass::KonecRadku() const {
  // The comparison is signed: against the unsigned size() a negative position would turn into a
  // huge one and look like the end. An empty line is at its end from position 1.
  return static_cast<int64_t>(Ukazovatko) > static_cast<int64_t>(Obsah.size());
}

bool TCtiRadekClass::DosloKChybe() const { return ChybaCteni; }

char32_t TCtiRadekClass::AktualniZnak() const { return charAt(Ukazovatko); }

char32_t TCtiRadekClass::charAt(int64_t position) const {
  if (position < 1 || position > static_cast<int64_t>(Obsah.size())) return 0;
  return Obsah[static_cast<size_t>(position - 1)];
}

// The range is 1-based and excludes `to`, and both ends are cut to the line. On "abcd", from -1 to
// 3 becomes 1 to 3 and gives "ab".
std::string TCtiRadekClass::textOf(int64_t from, int64_t to) const {
  int64_t length = static_cast<int64_t>(Obsah.size());
  from = std::max<int64_t>(from, 1);
  to = std::min(to, length + 1);
  if (to <= from) return {};
  return encode(std::u32string_view(Obsah).substr(static_cast<size_t>(from - 1),
                                                  static_cast<size_t>(to - from)));
}

void TCtiRadekClass::PreskocMezery() {
  while (!KonecRadku() && charAt(Ukazovatko) == U' ') ++Ukazovatko;
}

void TCtiRadekClass::PreskocMnozinu(const TCharSet& Mn) {
  while (!KonecRadku() && Mn.Contains(charAt(Ukazovatko))) ++Ukazovatko;
}

void TCtiRadekClass::JdiNaMnozinu(const TCharSet& Mn) {
  while (!KonecRadku() && !Mn.Contains(charAt(Ukazovatko))) ++Ukazovatko;
}

void TCtiRadekClass::JdiZaZnak(char32_t Znak) {
  while (!KonecRadku() && charAt(Ukazovatko) != Znak) ++Ukazovatko;
  if (!KonecRadku()) ++Ukazovatko;
}

char32_t TCtiRadekClass::DejChar() {
  if (ChybaCteni) return 0;
  if (Ukazovatko < 1 || KonecRadku()) {
    ChybaCteni = true;
    return 0;
  }
  char32_t c = charAt(Ukazovatko);
  // The character was fetched before this test, so the one at position 254 is still returned; the
  // flag makes the next read give 0.
  if (Ukazovatko >= lastPosition)
    ChybaCteni = true;
  else
    ++Ukazovatko;
  return c;
}

std::string TCtiRadekClass::DejString(int32_t DelkaRetezce) {
  if (ChybaCteni) return {};
  // Added in 64 bits, so a large length cannot overflow. On "abcd" at position 3, a length of 5
  // gives "cd" and leaves the position at 8; a negative length gives an empty text and moves left.
  int64_t end = static_cast<int64_t>(Ukazovatko) + DelkaRetezce;
  std::string text = textOf(Ukazovatko, end);
  Ukazovatko = clampPosition(end);
  return text;
}

std::string TCtiRadekClass::DejStringPoZnak(char32_t Zn) {
  if (ChybaCteni) return {};
  int32_t from = Ukazovatko;
  while (!KonecRadku() && charAt(Ukazovatko) != Zn) ++Ukazovatko;
  return textOf(from, Ukazovatko);
}

std::string TCtiRadekClass::DejStringPoMnozinu(const TCharSet& Mn) {
  if (ChybaCteni) return {};
  int32_t from = Ukazovatko;
  JdiNaMnozinu(Mn);
  return textOf(from, Ukazovatko);
}

std::string TCtiRadekClass::DejStringPoApostrof() {
  if (ChybaCteni) return {};
  std::u32string text;
  while (!KonecRadku()) {
    char32_t c = charAt(Ukazovatko);
    if (c == U'\'') {
      // An apostrophe closes the text when it is the last character or a different one follows.
      // From the i of "it''s' x" the text is "it's" and the position ends on the third apostrophe.
      if (static_cast<int64_t>(Ukazovatko) + 1 > static_cast<int64_t>(Obsah.size()) ||
          charAt(Ukazovatko + 1) != U'\'')
        break;
      ++Ukazovatko; // the first of a doubled apostrophe
    }
    if (Ukazovatko >= 1) text += c;
    ++Ukazovatko;
  }
  return encode(text);
}

std::string TCtiRadekClass::DejStringMeziApostrofy() {
  JdiNaMnozinu(TCharSet{U'\''});
  StepVp();
  std::string text = DejStringPoApostrof();
  StepVp();
  return text;
}

std::string TCtiRadekClass::DejParametrStr(bool& MeziApostrofy) {
  if (DejChar() == U'\'') {
    std::string text = DejStringPoApostrof();
    StepVp();
    MeziApostrofy = true;
    return text;
  }
  // The character was no apostrophe but belongs to the text, so it is given back before reading
  // on. Standing on a blank gives an empty text, since blanks are not skipped here.
  StepVl();
  MeziApostrofy = false;
  return DejStringPoZnak(U' ');
}

std::string TCtiRadekClass::readRun(const TCharSet& members) {
  JdiNaMnozinu(members);
  std::string run;
  while (!KonecRadku() && members.Contains(charAt(Ukazovatko))) {
    run += static_cast<char>(charAt(Ukazovatko));
    ++Ukazovatko;
  }
  return run;
}

int32_t TCtiRadekClass::DejInteger() {
  if (ChybaCteni) return 0;
  JdiNaMnozinu(integerChars);
  std::string run;
  bool afterSign = false;
  while (!KonecRadku()) {
    char32_t c = charAt(Ukazovatko);
    bool sign = c == U'+' || c == U'-';
    // A sign ends the run only directly after another sign: "--5" stops on the second minus, while
    // "12-3" is taken whole and left to the conversion to judge.
    if (!(c >= U'0' && c <= U'9') && !(sign && !afterSign)) break;
    run += static_cast<char>(c);
    afterSign = sign;
    ++Ukazovatko;
  }
  int32_t value = 0;
  // Overwriting the flag hides no earlier error, since a set flag has already returned above.
  ChybaCteni = !TryStrToInt32Text(run, value);
  return ChybaCteni ? 0 : value;
}

int32_t TCtiRadekClass::DejLongInt() { return DejInteger(); }

double TCtiRadekClass::readDecimal(bool toReal48) {
  if (ChybaCteni) return 0;
  std::string run = readRun(decimalChars);
  double value = 0;
  bool outOfRange = false;
  ChybaCteni = !TryStrToFloatText(run, '.', value, &outOfRange);
  if (outOfRange) throw EOverflow("Floating point overflow");
  if (ChybaCteni) return 0;
  return toReal48 ? RoundToReal48(value) : value;
}

double TCtiRadekClass::DejReal() { return readDecimal(true); }

double TCtiRadekClass::DejExtended() { return readDecimal(false); }

double TCtiRadekClass::DejDekodovanyReal() {
  if (ChybaCteni) return 0;
  int64_t value = 0;
  for (int k = 0; k < 4; ++k) {
    char32_t c = charAt(static_cast<int64_t>(Ukazovatko) + k);
    // charAt gives 0 beyond the line, which is below '?', so a short tail ends here too; the
    // position has not moved yet.
    if (c < U'?' || c > U'~') {
      ChybaCteni = true;
      return 0;
    }
    value = value * 64 + (c - U'?');
  }
  Ukazovatko = clampPosition(static_cast<int64_t>(Ukazovatko) + 4);
  return RoundToReal48(static_cast<double>(value) / 10);
}

bool TCtiRadekClass::DejBoolean() {
  static constexpr TCharSet stops = {U'0', U'1', U'A', U'F', U'N', U'T'};
  char32_t c = 0;
  do {
    c = DejChar();
    if (c >= U'a' && c <= U'z') c -= 32;
  } while (!stops.Contains(c) && !ChybaCteni);
  // When DejChar finds no character, c is 0 and the answer false; a T read at position 254 sets
  // the flag yet still answers true.
  return c == U'1' || c == U'A' || c == U'T';
}

} // namespace kuv
