// The byte-level XML tokenizer and the reference handling of XML texts.
#include "exchange/xml_tokenizer.h"

#include "platform/locale_text.h"
#include "platform/utf8.h"

namespace kuv {

// Walks a byte buffer for the XML readers and converts between texts and their escaped form.
// ReadByte is the base step that counts lines; NextChar folds a run of blanks into one, and
// ReadToken builds words from NextChar. ReadUntil skips that layer and returns the bytes
// untouched, for text and quoted values.
char TXMLByteReader::NextChar() {
  const char c = ReadByte();
  if (IsBlank(c))
    while (!AtEnd() && IsBlank(FData[FPos])) ReadByte();
  return c;
}

// A blank at the current place gives an empty token before the end is reached, so callers have to
// test AtEnd to know that the data are over.
std::string TXMLByteReader::ReadToken(std::string_view stops) {
  std::string token;
  while (!AtEnd()) {
    const char c = NextChar();
    if (IsBlank(c)) break;
    token += c;
    if (stops.find(c) != std::string_view::npos) break;
  }
  return token;
}

bool TXMLByteReader::ReadUntil(std::string_view terminator, std::string& bytes) {
  const size_t at = FData.find(terminator, FPos);
  const size_t end = at == std::string_view::npos ? FData.size() : at;
  bytes.assign(FData.substr(FPos, end - FPos));
  // These bytes did not pass through ReadByte, so their line feeds are counted here.
  for (char c : bytes)
    if (c == '\n') ++FLine;
  FPos = at == std::string_view::npos ? FData.size() : at + terminator.size();
  return at != std::string_view::npos;
}

std::string EscapeXMLText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
    case '"':
      out += "&quot;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

namespace {

// The character of a numeric reference body ("#65", "#x41"); 0 when it names none.
char32_t numericReference(std::string_view body) {
  // The body still has its "#", so the digits start at index 1, or at 2 after an x.
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits at most keep the sum below within 32 bits, even for FFFFFFFF.
  if (digits.empty() || digits.size() > 8) return 0;
  uint32_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return 0;
    value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
  }
  // Surrogates and values above 0x10FFFF are not characters.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return value;
}

} // namespace

std::string ResolveXMLReferences(std::string_view value) {
  if (value.find('&') == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    // A reference name is short: look for its ";" nearby only.
    const size_t semi = value.substr(i + 1, 12).find(';');
    if (semi != std::string_view::npos) {
      const std::string_view body = value.substr(i + 1, semi);
      char32_t ch = 0;
      if (!body.empty() && body[0] == '#')
        ch = numericReference(body);
      else if (AsciiSameText(body, "lt"))
        ch = '<';
      else if (AsciiSameText(body, "gt"))
        ch = '>';
      else if (AsciiSameText(body, "amp"))
        ch = '&';
      else if (AsciiSameText(body, "apos"))
        ch = '\'';
      else if (AsciiSameText(body, "quot"))
        ch = '"';
      if (ch) {
        Utf8Append(out, ch);
        // The position of ";" is relative to the byte after "&": for "&amp;" it is 3, and 3 + 2
        // moves past all five bytes. The result is not scanned again, so "&amp;lt;" gives "&lt;".
        i += semi + 2;
        continue;
      }
    }
    // Only the "&" is copied, so a reference right behind it is still found: "&&lt;" gives "&<".
    out += '&';
    ++i;
  }
  return out;
}

} // namespace kuv
