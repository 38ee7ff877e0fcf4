// Formatted text as runs of one colour, and its RTF form: a small writer and a tolerant reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// Text of one colour (UTF-8; "\n" ends a paragraph).
struct TRichRun {
  std::string Text;
  int32_t Color = 0; // platform colour, red in the low byte
  friend bool operator==(const TRichRun&, const TRichRun&) = default;
};

// A text in one font, as runs of colour.
struct TRichText {
  std::string FontName;
  int32_t FontSize = 0; // points; 0: not given
  std::vector<TRichRun> Runs;

  // The whole text without its colours.
  std::string PlainText() const;
  // Appends text of that colour, joining it to the last run of the same colour.
  void Append(std::string_view text, int32_t color);
};

// The RTF of the text: a font table with its font, a colour table of the
// colours used, \cf where the colour changes, \par at line ends, and every
// character outside ASCII as \'xx in Windows-1250 (\uN for the others).
std::string WriteRtf(const TRichText& text);

// Reads RTF as WriteRtf writes it and what other editors write: the first
// font of the font table, \fs, the colour table, \cf, \par and \line, \tab,
// \'xx (Windows-1250), \uN with its \uc fallback; other destinations and
// unknown control words are skipped. Malformed input gives what could be read.
TRichText ReadRtf(std::string_view rtf);

// True when the bytes begin as an RTF file ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

} // namespace kuv
