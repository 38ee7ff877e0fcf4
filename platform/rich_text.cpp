// The RTF writer and reader of the text windows.
#include "platform/rich_text.h"

#include "platform/code_pages.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kuv {

std::string TRichText::PlainText() const {
  std::string out;
  for (const TRichRun& run : Runs) out += run.Text;
  return out;
}

// Empty text is dropped before it can start a run, and text of the last run's colour joins it, so
// the reader can append one character at a time without splitting runs.
void TRichText::Append(std::string_view text, int32_t color) {
  if (text.empty()) return;
  if (!Runs.empty() && Runs.back().Color == color)
    Runs.back().Text += text;
  else
    Runs.push_back({std::string(text), color});
}

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

// --- writer ---

namespace {

// Escapes the text's own backslashes and braces, which would otherwise be read as RTF structure.
// '\r' is dropped, so "\r\n" gives a single \par.
void appendEscaped(std::string& out, std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = Utf8Next(utf8, pos);
    if (c == '\n') {
      out += "\\par\r\n";
    } else if (c == '\r') {
      // part of a line end
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      std::string one;
      Utf8Append(one, c);
      std::string byte = Utf8ToCodePage(one, TCodePage::cpWindows, '\0');
      char buf[16];
      if (byte.size() == 1 && byte[0] != '\0' &&
          CodePageCharacter(static_cast<unsigned char>(byte[0]), TCodePage::cpWindows) == c) {
        std::snprintf(buf, sizeof buf, "\\'%02x", static_cast<unsigned char>(byte[0]));
      } else {
        std::u16string units = Utf8ToUtf16(one);
        // The units go straight to out, so the append after the branches must add nothing.
        buf[0] = '\0';
        for (char16_t u : units) {
          char unit[16];
          std::snprintf(unit, sizeof unit, "\\u%d?", static_cast<int>(static_cast<int16_t>(u)));
          out += unit;
        }
      }
      out += buf;
    }
  }
}

} // namespace

std::string WriteRtf(const TRichText& text) {
  // Colours in order of first use; the position plus one is the \cf number.
  std::vector<int32_t> colors;
  for (const TRichRun& run : text.Runs)
    if (std::find(colors.begin(), colors.end(), run.Color) == colors.end())
      colors.push_back(run.Color);
  std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 ";
  appendEscaped(out, text.FontName);
  // The lone ';' is entry 0, the default colour, so the colours listed after it count from 1.
  out += ";}}\r\n{\\colortbl ;";
  for (int32_t c : colors)
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
           "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\r\n\\viewkind4\\uc1\\pard\\f0";
  // \fs counts half points: 10 points are written as \fs20.
  if (text.FontSize > 0) out += "\\fs" + std::to_string(text.FontSize * 2);
  out += ' ';
  for (const TRichRun& run : text.Runs) {
    auto index = std::find(colors.begin(), colors.end(), run.Color) - colors.begin() + 1;
    out += "\\cf" + std::to_string(index) + ' ';
    appendEscaped(out, run.Text);
  }
  out += "}\r\n";
  return out;
}

// --- reader ---

namespace {

enum class TDestination : uint8_t { Text, FontTable, ColorTable, Skip };

// What a group takes over from the group around it and gives up at its closing brace.
struct TGroupState {
  TDestination dest = TDestination::Text;
  int32_t colorIndex = 0;
  int32_t ucSkip = 1;
};

constexpr size_t kMaxDepth = 256;

// Good for one Read, which moves the result out. It keeps only a view of the RTF, so the bytes
// must outlive the reader.
class TRtfReader {
public:
  explicit TRtfReader(std::string_view rtf) : s(rtf) {}

  TRichText Read() {
    // The base state is never popped, so state() has an entry even for text outside a group or
    // after surplus closing braces.
    stack.push_back({});
    while (pos < s.size()) {
      char c = s[pos++];
      if (c == '{') {
        stack.push_back(stack.back());
        // Deeper groups are still pushed, so that each closing brace meets its own group; only
        // their contents are dropped.
        if (stack.size() > kMaxDepth) stack.back().dest = TDestination::Skip;
        // Only what directly follows the brace can name the group's destination.
        pendingDestination = true;
      } else if (c == '}') {
        endGroup();
      } else if (c == '\\') {
        controlWord();
        continue;
      } else if (c == '\r' || c == '\n') {
        // line breaks of the file are not text
      } else {
        character(static_cast<unsigned char>(c), true);
      }
      if (c != '{') pendingDestination = false;
    }
    return std::move(result);
  }

private:
  TGroupState& state() { return stack.back(); }

  void endGroup() {
    // Takes a font name whose group ended without a ';'.
    if (state().dest == TDestination::FontTable && !fontDone && !fontName.empty()) {
      result.FontName = fontName;
      fontDone = true;
    }
    if (stack.size() > 1) stack.pop_back();
  }

  int32_t currentColor() const {
    int32_t i = stack.back().colorIndex;
    // An index outside the colour table, negative ones included, gives colour 0.
    if (i >= 0 && static_cast<size_t>(i) < colors.size()) return colors[static_cast<size_t>(i)];
    return 0;
  }

  // A character of the text: a byte of Windows-1250 (raw bytes and \'xx) or a code point.
  void character(uint32_t value, bool isByte) {
    if (highSurrogate) { // a first half without its second
      // Cleared before the recursive call, which would otherwise meet the same half again without
      // end.
      highSurrogate = 0;
      character(0xFFFD, false);
    }
    char32_t c = isByte ? CodePageCharacter(static_cast<unsigned char>(value), TCodePage::cpWindows)
                        : static_cast<char32_t>(value);
    switch (state().dest) {
    case TDestination::Text: {
      std::string one;
      Utf8Append(one, c);
      result.Append(one, currentColor());
      break;
    }
    case TDestination::FontTable:
      // Only the first named font counts; once it is complete, later entries are ignored.
      if (fontDone) break;
      if (c == ';') {
        if (!fontName.empty()) {
          result.FontName = fontName;
          fontDone = true;
        }
      } else {
        Utf8Append(fontName, c);
      }
      break;
    case TDestination::ColorTable:
      // Each ';' ends an entry; an entry without values is the default colour.
      if (c == ';') {
        // "{\colortbl ;\red255\green0\blue0;}" fills colors with 0 and 0xFF, so \cf1 finds the
        // red.
        colors.push_back(colorHasValue ? color : 0);
        color = 0;
        colorHasValue = false;
      }
      break;
    case TDestination::Skip:
      break;
    }
  }

  void controlWord() {
    if (pos >= s.size()) return;
    char c = s[pos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos;
      if (c == '\'') {
        if (pos + 2 <= s.size() && std::isxdigit(static_cast<unsigned char>(s[pos])) &&
            std::isxdigit(static_cast<unsigned char>(s[pos + 1]))) {
          uint32_t byte =
              static_cast<uint32_t>(std::stoul(std::string(s.substr(pos, 2)), nullptr, 16));
          pos += 2;
          character(byte, true);
        }
      } else if (c == '\\' || c == '{' || c == '}') {
        character(static_cast<unsigned char>(c), true);
      } else if (c == '*') {
        // The skip is set before the next word is read, and that word no longer counts as a
        // destination, so the group stays skipped whatever its name.
        if (pendingDestination) state().dest = TDestination::Skip;
      } else if (c == '~') {
        character(0xA0, false);
      } else if (c == '\r' || c == '\n') {
        character('\n', false);
      }
      pendingDestination = false;
      return;
    }
    size_t start = pos;
    while (pos < s.size() && pos - start < 32 && std::isalpha(static_cast<unsigned char>(s[pos])))
      ++pos;
    std::string_view word = s.substr(start, pos - start);
    bool hasParam = false;
    bool negative = false;
    int64_t param = 0;
    if (pos < s.size() && s[pos] == '-') {
      negative = true;
      ++pos;
    }
    size_t digits = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
      // At most ten digits enter the value, which keeps it well within 64 bits. Further digits are
      // consumed but ignored, and the clamp below brings the value into 32 bits.
      if (digits < 10) param = param * 10 + (s[pos] - '0');
      ++digits;
      ++pos;
      hasParam = true;
    }
    if (negative) param = -param;
    // One space belongs to the control word as its end; a second one is text.
    if (pos < s.size() && s[pos] == ' ') ++pos;
    const bool wasPending = pendingDestination;
    pendingDestination = false;
    apply(word, hasParam, static_cast<int32_t>(std::clamp<int64_t>(param, INT32_MIN, INT32_MAX)),
          wasPending);
  }

  void apply(std::string_view word, bool hasParam, int32_t param, bool destinationPlace) {
    TGroupState& st = state();
    if (word == "par" || word == "line") {
      character('\n', false);
    } else if (word == "tab") {
      character('\t', false);
    } else if (word == "cf") {
      st.colorIndex = hasParam ? param : 0;
    } else if (word == "fs") {
      // The first size met in the text stands for the whole text. Half points are cut to whole
      // points: \fs21 gives 10.
      if (st.dest == TDestination::Text && hasParam && param > 0 && result.FontSize == 0)
        result.FontSize = param / 2;
    } else if (word == "uc") {
      st.ucSkip = hasParam ? std::clamp(param, 0, 16) : 1;
    } else if (word == "u") {
      if (!hasParam) return;
      // A 16-bit unit, signed; pairs of surrogates make one character.
      int32_t unit = param < 0 ? param + 65536 : param;
      if (unit < 0 || unit > 0xFFFF) unit = 0xFFFD;
      // Done before the surrogate checks, because each half of a pair has its own fallback
      // characters.
      skipFallback(st.ucSkip);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (highSurrogate) character(0xFFFD, false);
        highSurrogate = unit;
        return;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!highSurrogate) {
          character(0xFFFD, false);
          return;
        }
        // In hexadecimal, D83D and DE00 give 10000 + F400 + 200 = 1F600.
        unit = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        // Cleared before character(), which would take it for a first half without its second.
        highSurrogate = 0;
      }
      character(static_cast<uint32_t>(unit), false);
    } else if (word == "red" || word == "green" || word == "blue") {
      if (st.dest != TDestination::ColorTable) return;
      int32_t v = std::clamp(hasParam ? param : 0, 0, 255);
      int shift = word == "red" ? 0 : word == "green" ? 8 : 16;
      // Replaces one byte of the colour and keeps the others: \red255\green128\blue0 gives
      // 0x0080FF.
      color = (color & ~(0xFF << shift)) | (v << shift);
      colorHasValue = true;
    } else if (destinationPlace) {
      // A font or colour table inside a skipped group stays skipped.
      if (word == "fonttbl")
        st.dest = st.dest == TDestination::Skip ? TDestination::Skip : TDestination::FontTable;
      else if (word == "colortbl")
        st.dest = st.dest == TDestination::Skip ? TDestination::Skip : TDestination::ColorTable;
      else if (word == "f" || word == "rtf")
        ; // a font entry of the font table, or the document itself
      else if (st.dest == TDestination::Text)
        st.dest = isDestination(word) ? TDestination::Skip : st.dest;
    }
  }

  static bool isDestination(std::string_view word) {
    static const char* const names[] = {
        "info",      "stylesheet",   "pict",      "object",    "header",
        "footer",    "footnote",     "themedata", "listtable", "listoverridetable",
        "generator", "latentstyles", "xmlnstbl",  "rsidtbl",   "mmathPr",
        "fldinst"};
    for (const char* n : names)
      if (word == n) return true;
    return false;
  }

  // Skips the fallback characters that follow \uN.
  void skipFallback(int32_t count) {
    while (count > 0 && pos < s.size()) {
      char c = s[pos];
      // A brace ends the fallback early, so that Read still sees it and the group stack stays in
      // step.
      if (c == '{' || c == '}') return;
      if (c == '\\') {
        if (pos + 1 < s.size() && s[pos + 1] == '\'') {
          // An escape \'xx is four bytes long but counts as one fallback character; the bound
          // covers one cut off at the end of the input.
          pos = std::min(s.size(), pos + 4);
        } else {
          return;
        }
      } else {
        ++pos;
      }
      --count;
    }
  }

  std::string_view s;
  size_t pos = 0;
  std::vector<TGroupState> stack;
  TRichText result;
  std::vector<int32_t> colors;
  int32_t color = 0;
  bool colorHasValue = false;
  std::string fontName;
  bool fontDone = false;
  bool pendingDestination = false;
  int32_t highSurrogate = 0; // the first half of a pair met in \uN
};

} // namespace

TRichText ReadRtf(std::string_view rtf) { return TRtfReader(rtf).Read(); }

} // namespace kuv
