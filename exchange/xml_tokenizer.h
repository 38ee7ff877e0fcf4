// The byte-level XML tokenizer of the in-house XML readers: bytes, blank-collapsing characters,
// tokens up to a blank or a stop character, and the reference resolution and escaping of texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// Reads a buffer held by the caller, from its first byte to its end; it never
// reads past the end (a read there gives 0 and moves nothing). Lines are
// counted by line feeds, from 1.
class TXMLByteReader {
public:
  explicit TXMLByteReader(std::string_view data) : FData(data) {}

  bool AtEnd() const { return FPos >= FData.size(); }
  size_t Position() const { return FPos; }
  // Goes back (or on) to a place met before, with its line number.
  void SetPosition(size_t pos, int32_t line) {
    FPos = pos < FData.size() ? pos : FData.size();
    FLine = line;
  }
  size_t Size() const { return FData.size(); }
  int32_t Line() const { return FLine; }
  std::string_view Data() const { return FData; }

  // The next byte, 0 at the end.
  char ReadByte() {
    if (AtEnd()) return 0;
    const char c = FData[FPos++];
    if (c == '\n') ++FLine;
    return c;
  }
  // The next byte; a blank comes once for the whole run of blanks it starts.
  char NextChar();
  // Characters (NextChar) up to a blank, which is dropped, or a stop
  // character, which is kept and ends the token; empty at the end.
  std::string ReadToken(std::string_view stops);
  // The raw bytes up to the terminator, which is consumed and not included;
  // false (with the rest of the data) when the data end first.
  bool ReadUntil(std::string_view terminator, std::string& bytes);

  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

private:
  std::string_view FData;
  size_t FPos = 0;
  int32_t FLine = 1;
};

// The text with the double quote, ampersand, apostrophe, "<" and ">"
// replaced by their predefined entity references.
std::string EscapeXMLText(std::string_view value);

// The five predefined references (names without regard to case) and the
// numeric ones ("&#65;", "&#x41;") replaced by their characters (UTF-8);
// every other "&" (an unknown name, a reference that is cut short or names
// no character) stays as written.
std::string ResolveXMLReferences(std::string_view value);

} // namespace kuv
