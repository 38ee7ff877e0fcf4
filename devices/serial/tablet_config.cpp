// A digitising tablet's configuration file and the cutting and decoding of its reports.
#include "devices/serial/tablet_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kuv {

namespace {

// Turns a tablet's configuration file into settings and then uses them to cut the received bytes
// into reports and decode them. The file is split into lines whose meaning depends on their
// position; the format line selects either a text template or a binary layout. The decoder gathers
// bytes into a word, skips a word equal to the previous one, and extracts the coordinates and
// button. Both formats end in the same filter, which passes on only real moves and button changes.
// The configuration has to be filled before clusters are fed in, because it decides how they are
// cut.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The quoted text of a line: its first character is taken as the opening
// apostrophe, the value runs to the next apostrophe or the line's end.
std::string quoted(const std::string& line) {
  if (line.empty()) return "";
  // The search starts after the opening character: 'COM1' followed by other text gives COM1. A
  // line of one character gives an empty text.
  size_t end = line.find('\'', 1);
  return line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// The first run of signs and digits after whatever precedes it; 0 when it is no number.
int64_t integerOf(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && !isDigit(line[start]) && line[start] != '+' && line[start] != '-')
    ++start;
  // Signs inside the run belong to it, so "9600,8" gives 9600, but "12-3" is taken whole, fails to
  // convert and gives 0.
  size_t end = start;
  while (end < line.size() && (isDigit(line[end]) || line[end] == '+' || line[end] == '-')) ++end;
  std::string run = line.substr(start, end - start);
  // from_chars accepts a minus but no leading plus.
  if (!run.empty() && run[0] == '+') run.erase(0, 1);
  int64_t value = 0;
  auto [rest, error] = std::from_chars(run.data(), run.data() + run.size(), value);
  // A number too large for 64 bits also ends here as 0.
  if (error != std::errc() || rest != run.data() + run.size() || run.empty()) return 0;
  return value;
}

// A trimmed decimal number; false when the text is none.
bool numberOf(std::string text, double& value) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty()) return false;
  // The fixed format refuses exponents, and the whole text must be used up, so "1e3" and "12x"
  // both fail. The value may already be changed when the answer is false. The finite check is
  // needed because from_chars also reads "inf" and "nan".
  auto [rest, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return error == std::errc() && rest == text.data() + text.size() && std::isfinite(value);
}

bool integerText(const std::string& text, int32_t& value) {
  double number = 0;
  // "3.0" passes as 3 while "3.5" is refused. The limit of 2e9 lies below the largest int32_t, so
  // the cast cannot overflow.
  if (!numberOf(text, number) || number != std::floor(number) || std::fabs(number) > 2e9)
    return false;
  value = static_cast<int32_t>(number);
  return true;
}

// The run of the letter (either case) in the template: 1-based first
// position and the position after it; false when the letter is missing.
bool runOf(const std::string& text, char letter, int32_t& first, int32_t& after) {
  // Only the first run counts. In "XXXXX,YYYYY,B" the X run gives 1 and 6, the Y run 7 and 12, the
  // B run 13 and 14. The letter has to be passed in upper case.
  for (size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != letter) continue;
    size_t j = i;
    while (j < text.size() && upper(text[j]) == letter) ++j;
    first = static_cast<int32_t>(i + 1);
    after = static_cast<int32_t>(j + 1);
    return true;
  }
  return false;
}

// Reads the binary layout after its "B".
class TLayoutReader {
public:
  // Keeps references only: the line must outlive the reader, and values are written straight into
  // the given configuration, even when reading fails later.
  TLayoutReader(const std::string& line, TTabletConfig& config) : FLine(line), FConfig(config) {}

  // Reads the items in a fixed order: sync mask, P, T, S, F, Z. For example "B128-T1015S2427A"
  // gives sync mask 128, no P, the button in byte 1 with mask 15, X from byte 2, Y from byte 4,
  // and two bytes of 7 bits with the least significant first. A line may end after a complete
  // item, but not inside one.
  bool Read(std::string& error) {
    size_t pos = 1;
    // The sync mask.
    if (pos < FLine.size()) {
      if (!number(pos, FConfig.OdlisovaciBit)) return cut(error);
    }
    // A missing, zero or unreadable sync mask becomes 64; with a mask of 0 no byte could ever
    // start a report.
    if (FConfig.OdlisovaciBit == 0) FConfig.OdlisovaciBit = 64;
    // An absent P, T, S or Z must be replaced by one other character. Without it the next item's
    // letter would be used up as the placeholder and that item lost.
    if (letter(pos, 'P', true)) {
      if (!number(pos, FConfig.ProximityBit)) return cut(error);
    }
    if (letter(pos, 'T', true)) {
      if (!digit(pos, FConfig.ButtonByte) || !number(pos, FConfig.ButtonMask)) return cut(error);
    }
    if (letter(pos, 'S', true)) {
      if (!digit(pos, FConfig.XByte) || !digit(pos, FConfig.YByte) ||
          !digit(pos, FConfig.BytesPerCoordinate) || !digit(pos, FConfig.BitsPerByte) ||
          pos >= FLine.size())
        return cut(error);
      FConfig.LeastSignificantFirst = upper(FLine[pos++]) == 'A';
    }
    // An absent F takes no placeholder, so the character stays for the Z test.
    if (letter(pos, 'F', false)) {
      if (!number(pos, FConfig.FirstByteMask) || !number(pos, FConfig.LastByteMask))
        return cut(error);
    }
    if (letter(pos, 'Z', true)) {
      if (!digit(pos, FConfig.XSignByte) || !number(pos, FConfig.XSignMask) ||
          !digit(pos, FConfig.YSignByte) || !number(pos, FConfig.YSignMask) || pos >= FLine.size())
        return cut(error);
      FConfig.SetSignIsNegative = upper(FLine[pos++]) == 'A';
      FConfig.HasSigns = true;
    }
    // The decoder gathers a coordinate in 32 bits: four bytes of 8 bits just fit, five bytes of 7
    // bits make 35 and are refused. Without an X byte no coordinate is decoded, so the sizes do
    // not matter.
    if (FConfig.XByte != 0 && FConfig.BytesPerCoordinate * FConfig.BitsPerByte > 32) {
      error = "more than 32 bits a coordinate";
      return false;
    }
    std::string rest = pos < FLine.size() ? FLine.substr(pos) : "";
    size_t apostrophe = rest.find('\'');
    FConfig.FormatStr = rest.substr(0, apostrophe);
    // The length test applies to text reports only; binary reports are cut at their sync bytes.
    FConfig.DelkaVystupnihoRetezce = 10;
    return true;
  }

private:
  bool cut(std::string& error) {
    error = "binary layout cut short or unreadable";
    return false;
  }
  // Three characters as a decimal number (low 8 bits; 0 when they are none).
  bool number(size_t& pos, uint8_t& value) {
    // Fails only when fewer than three characters are left. Three characters that are no number
    // still count as read and give 0.
    if (pos + 3 > FLine.size()) return false;
    int n = 0;
    bool ok = true;
    for (size_t i = pos; i < pos + 3; ++i) {
      if (!isDigit(FLine[i])) ok = false;
      n = n * 10 + (FLine[i] - '0');
    }
    // Values above 255 wrap: "300" gives 44.
    value = ok ? static_cast<uint8_t>(n & 0xFF) : 0;
    pos += 3;
    return true;
  }
  // One character as a digit; a byte index or count outside 0 to 9 is refused.
  bool digit(size_t& pos, int32_t& value) {
    if (pos >= FLine.size() || !isDigit(FLine[pos])) return false;
    value = FLine[pos++] - '0';
    return true;
  }
  // The item's letter at pos: consumed when there; otherwise the character
  // is consumed as a placeholder when `placeholder` holds. Nothing beyond
  // the line's end.
  bool letter(size_t& pos, char wanted, bool placeholder) {
    if (pos >= FLine.size()) return false;
    if (upper(FLine[pos]) == wanted) {
      ++pos;
      return true;
    }
    if (placeholder) ++pos;
    return false;
  }

  const std::string& FLine;
  TTabletConfig& FConfig;
};

} // namespace

std::string ExpandTabletEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '!') {
      out += '\x1b';
    } else if (c == '\\') {
      out += '\r';
    } else if (c == '#') {
      // A # without three digits after it voids the whole text, so no half-expanded command is
      // passed on.
      if (i + 3 >= text.size()) return "";
      int code = 0;
      for (size_t j = i + 1; j <= i + 3; ++j) {
        if (!isDigit(text[j])) return "";
        code = code * 10 + (text[j] - '0');
      }
      out += static_cast<char>(code & 0xFF);
      i += 3;
    } else {
      out += c;
    }
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

// Accepts CR, LF and CR LF as line ends and keeps empty lines, since the parser goes by line
// position.
std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts, while a final line end adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Fills the configuration from the first eight lines by position, then up to six button lines. On
// failure the configuration may be partly filled, so the caller should discard it.
bool ParseTabletConfig(const std::vector<std::string>& lines, TTabletConfig& config,
                       std::string& error) {
  config.BinarniFormat = false;
  if (lines.size() < 8) {
    error = "fewer than eight lines";
    return false;
  }
  config.KanalStr = quoted(lines[0]).substr(0, 255);
  config.BaudRate = static_cast<uint32_t>(integerOf(lines[1]));
  std::string parity = quoted(lines[2]);
  // Any other letter, or none, leaves the parity type as it was passed in; the same goes for stop
  // bits other than 1 and 2 below.
  if (!parity.empty() && upper(parity[0]) == 'E') config.ParityType = 2;
  if (!parity.empty() && upper(parity[0]) == 'O') config.ParityType = 1;
  config.DataBits = static_cast<uint8_t>(integerOf(lines[3]) & 0xFF);
  int64_t stopBits = integerOf(lines[4]);
  if (stopBits == 1) config.StopBits = 0;
  if (stopBits == 2) config.StopBits = 2;
  config.InitStr = ExpandTabletEscapes(quoted(lines[5]));
  const std::string& format = lines[6];
  if (!format.empty() && upper(format[0]) == 'B') {
    config.BinarniFormat = true;
    // The reader leaves absent items untouched, so it works on a copy whose layout fields are
    // cleared first. The copy is taken over only when the whole layout could be read.
    TTabletConfig layout = config;
    layout.OdlisovaciBit = 0;
    layout.ProximityBit = layout.ButtonMask = layout.FirstByteMask = layout.LastByteMask = 0;
    layout.ButtonByte = layout.XByte = layout.YByte = 0;
    layout.BytesPerCoordinate = layout.BitsPerByte = 0;
    layout.XSignByte = layout.YSignByte = layout.XSignMask = layout.YSignMask = 0;
    layout.HasSigns = layout.SetSignIsNegative = layout.LeastSignificantFirst = false;
    if (!TLayoutReader(format, layout).Read(error)) return false;
    config = layout;
  } else {
    config.FormatStr = quoted(format);
    if (!runOf(config.FormatStr, 'X', config.Xprvni, config.Xza) ||
        !runOf(config.FormatStr, 'Y', config.Yprvni, config.Yza) ||
        !runOf(config.FormatStr, 'B', config.Bprvni, config.Bza)) {
      error = "the report template lacks X, Y or B";
      return false;
    }
    config.JednoZnakoveTlacitko = config.Bza - config.Bprvni == 1;
    // A text report must have exactly the template's length, separators included.
    config.DelkaVystupnihoRetezce = static_cast<int32_t>(config.FormatStr.size());
  }
  config.PromptStr = ExpandTabletEscapes(quoted(lines[7]));
  // Buttons without a line of their own keep 27 and an empty label.
  for (int i = 0; i < 6; ++i) {
    config.ZnakTl[i] = 27;
    config.OznaceniTl[i].clear();
  }
  for (size_t i = 8; i < lines.size() && i < 14; ++i) {
    const std::string& line = lines[i];
    // The first empty line or empty quoted character ends the button list; lines after it are
    // ignored.
    if (line.empty()) break;
    std::string character = quoted(line);
    if (character.empty()) break;
    config.ZnakTl[i - 8] = character[0];
    // Looks for a second quoted text after the first: in 'a' 'Pero' the character is a and the
    // label Pero. Without a second one the label is empty.
    size_t closing = line.find('\'', 1);
    size_t open = closing == std::string::npos ? std::string::npos : line.find('\'', closing + 1);
    config.OznaceniTl[i - 8] = open == std::string::npos ? "" : quoted(line.substr(open));
  }
  return true;
}

// --- TTabletDecoder ------------------------------------------------------------------------------

void TTabletDecoder::ClearWords() {
  FTextWord.clear();
  FTextOverlong = false;
  FBinaryWord.clear();
}

void TTabletDecoder::Feed(const std::string& cluster) {
  if (Config.BinarniFormat)
    feedBinary(cluster);
  else
    feedText(cluster);
}

// A report runs from one sync byte up to the next, and only that next byte proves it complete.
// With mask 64, the hex bytes 41 01 02 42 03 deliver 41 01 02, while 42 03 remains unfinished.
void TTabletDecoder::feedBinary(const std::string& cluster) {
  // Unlike a text line, a binary report is not continued across clusters.
  FBinaryWord.clear();
  auto sync = [&](size_t i) {
    return (static_cast<uint8_t>(cluster[i]) & Config.OdlisovaciBit) != 0;
  };
  size_t i = 0;
  while (i < cluster.size() && !sync(i)) ++i;
  while (i < cluster.size()) {
    FBinaryWord.assign(1, cluster[i++]);
    while (i < cluster.size() && !sync(i)) FBinaryWord += cluster[i++];
    if (i >= cluster.size()) return; // incomplete: dropped at the next cluster
    // Decoding is skipped for a report identical to the one before.
    if (FBinaryWord != FOldWord) {
      ProcessBinaryWord(FBinaryWord);
      FOldWord = FBinaryWord;
    }
    FBinaryWord.clear();
  }
}

// Lines may span clusters: "001" followed by "20" and a line end builds the word "00120". The
// unfinished part waits in FTextWord, and FTextOverlong remembers that the rest of a line is to be
// skipped.
void TTabletDecoder::feedText(const std::string& cluster) {
  size_t i = 0;
  auto lineEnd = [&](size_t k) { return cluster[k] == '\n' || cluster[k] == '\r'; };
  // No line longer than a report is one: past that length the line is
  // dropped, and nothing more of it is kept up to its end.
  const size_t longest = static_cast<size_t>(std::max(Config.DelkaVystupnihoRetezce, 0));
  for (;;) {
    // A line continued from the last cluster has no line end to skip.
    if (FTextWord.empty() && !FTextOverlong)
      while (i < cluster.size() && lineEnd(i)) ++i;
    if (i >= cluster.size()) return;
    size_t end = i;
    while (end < cluster.size() && !lineEnd(end)) ++end;
    if (!FTextOverlong) {
      if (FTextWord.size() + (end - i) <= longest) {
        FTextWord.append(cluster, i, end - i);
      } else {
        FTextWord.clear();
        FTextOverlong = true;
      }
    }
    i = end;
    // No line end yet, so the word and the overlong flag are kept for the next cluster.
    if (i >= cluster.size()) return;
    // Lines shorter than the template are dropped too. A processed word is remembered even if it
    // could not be decoded.
    if (!FTextOverlong && static_cast<int32_t>(FTextWord.size()) == Config.DelkaVystupnihoRetezce &&
        FTextWord != FOldWord) {
      ProcessTextWord(FTextWord);
      FOldWord = FTextWord;
    }
    FTextWord.clear();
    FTextOverlong = false;
  }
}

bool TTabletDecoder::ProcessTextWord(const std::string& word) {
  // Cuts out a 1-based range whose end is exclusive; a range that is unset or starts beyond the
  // word gives an empty text, which then fails as a number.
  auto field = [&](int32_t first, int32_t after) {
    if (first < 1 || after <= first || static_cast<size_t>(first) > word.size())
      return std::string();
    return word.substr(static_cast<size_t>(first - 1), static_cast<size_t>(after - first));
  };
  double x = 0, y = 0;
  // With the template "XXXXX,YYYYY,B" the word "00120,00450,1" gives 120, 450 and button 1. An
  // unreadable coordinate rejects the report, whereas an unreadable button only counts as 0.
  if (!numberOf(field(Config.Xprvni, Config.Xza), x) ||
      !numberOf(field(Config.Yprvni, Config.Yza), y))
    return false;
  int32_t button = 0;
  std::string b = Config.JednoZnakoveTlacitko ? field(Config.Bprvni, Config.Bprvni + 1)
                                              : field(Config.Bprvni, Config.Bza);
  if (!integerText(b, button)) button = 0;
  passOn(x, y, button);
  return true;
}

// Byte numbers in the layout count from 1, and 0 means that the item is absent. All indexes are
// checked before any byte is read, because a report cut from the line can have any length.
bool TTabletDecoder::ProcessBinaryWord(const std::string& word) {
  const TTabletConfig& c = Config;
  size_t n = word.size();
  // Every byte the layout names must be in the report.
  auto within = [&](int32_t index) { return index >= 1 && static_cast<size_t>(index) <= n; };
  if (c.ButtonByte != 0 && !within(c.ButtonByte)) return false;
  int32_t k = c.BytesPerCoordinate;
  if (c.XByte != 0) {
    if (k < 1 || !within(c.XByte) || !within(c.XByte + k - 1) || !within(c.YByte) ||
        !within(c.YByte + k - 1))
      return false;
    if (c.HasSigns &&
        ((c.XSignByte != 0 && !within(c.XSignByte)) || (c.YSignByte != 0 && !within(c.YSignByte))))
      return false;
  }
  // One spare element in front lets the layout's 1-based numbers index directly. It is also a
  // copy, so the masks below do not alter the word.
  std::vector<uint8_t> b(n + 1);
  for (size_t i = 0; i < n; ++i) b[i + 1] = static_cast<uint8_t>(word[i]);

  int32_t button = 0;
  if (c.ButtonByte != 0 && c.ButtonMask != 0) {
    uint32_t v = b[static_cast<size_t>(c.ButtonByte)] & c.ButtonMask;
    uint32_t mask = c.ButtonMask;
    // Moves the masked bits down to bit 0: with mask 12, byte 44 gives 12 and then button 3. The
    // loop ends because the mask is not 0.
    while ((mask & 1u) == 0) {
      mask >>= 1;
      v >>= 1;
    }
    button = static_cast<int32_t>(v);
  }

  // A layout without coordinates reports its button at position 0, 0.
  int64_t x = 0, y = 0;
  if (c.XByte != 0) {
    // The signs are read before the byte masks are applied, as those may clear the sign bits.
    bool xNegative = false, yNegative = false;
    if (c.HasSigns) {
      xNegative = c.XSignByte != 0 && (b[static_cast<size_t>(c.XSignByte)] & c.XSignMask) != 0;
      yNegative = c.YSignByte != 0 && (b[static_cast<size_t>(c.YSignByte)] & c.YSignMask) != 0;
      if (!c.SetSignIsNegative) {
        xNegative = !xNegative;
        yNegative = !yNegative;
      }
    }
    auto xs = static_cast<size_t>(c.XByte), ys = static_cast<size_t>(c.YByte);
    auto last = static_cast<size_t>(k - 1);
    // First and last go by position in the report, not by significance. With one byte per
    // coordinate both masks act on the same byte.
    if (c.FirstByteMask != 0) {
      b[xs] &= c.FirstByteMask;
      b[ys] &= c.FirstByteMask;
    }
    if (c.LastByteMask != 0) {
      b[xs + last] &= c.LastByteMask;
      b[ys + last] &= c.LastByteMask;
    }
    // Bytes 2 and 5 with 7 bits each give 2 * 128 + 5 = 261, or 5 * 128 + 2 = 642 with the least
    // significant first. Bytes are added whole, so bits above BitsPerByte count unless a mask
    // removes them.
    auto value = [&](size_t first) {
      uint64_t v = 0;
      for (size_t j = 0; j <= last; ++j) {
        size_t index = c.LeastSignificantFirst ? first + last - j : first + j;
        v = ((v << c.BitsPerByte) + b[index]) & 0xFFFFFFFFull;
      }
      // Reads the 32 bits as a signed number, so four bytes of 255 give -1. The 64-bit result can
      // be negated without overflow.
      return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    };
    x = value(xs);
    y = value(ys);
    if (xNegative) x = -x;
    if (yNegative) y = -y;
  }
  passOn(static_cast<double>(x), static_cast<double>(y), button);
  return true;
}

void TTabletDecoder::passOn(double x, double y, int32_t button) {
  bool buttonChanged = button != FOldButton;
  // Compares with the last position passed on, not the last received, so slow drift adds up: with
  // tolerance 1 and 100 passed on, 101 is held back and 102 goes through. A button change always
  // passes.
  if (std::fabs(x - FOldX) > MoveTolerance || std::fabs(y - FOldY) > MoveTolerance ||
      buttonChanged) {
    // Stored before the call, so a handler that leads to another report is compared with this one.
    FOldX = x;
    FOldY = y;
    FOldButton = button;
    if (OnAction) OnAction(x, y, button, buttonChanged);
  }
}

} // namespace kuv
