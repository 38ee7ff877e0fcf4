// UTF-8 helpers: decoding, encoding, character counts and UTF-16 conversion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kuv {

// What every malformed byte decodes to.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the code point that starts at s[pos] (pos < s.size()) and moves pos
// past it. A byte that does not start a well-formed sequence (stray
// continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short)
// decodes as U+FFFD and pos moves by one byte, so every byte is accounted for.
char32_t Utf8DecodeSlow(std::string_view s, size_t& pos);
inline char32_t Utf8Next(std::string_view s, size_t& pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  return Utf8DecodeSlow(s, pos);
}

// The code point at s[pos] without moving; *length (when given) receives the
// number of bytes it takes.
char32_t Utf8DecodeAt(std::string_view s, size_t pos, size_t* length = nullptr);

// Writes the UTF-8 form of cp to out (room for 4 bytes) and returns its
// length. Surrogates and values past U+10FFFF are written as U+FFFD.
size_t Utf8Encode(char32_t cp, char* out);

// Appends the UTF-8 form of cp to out (same rules as Utf8Encode).
void Utf8Append(std::string& out, char32_t cp);

// Number of characters (code points, each malformed byte counting as one).
size_t Utf8Length(std::string_view s);

// Byte offset of the character with index n (from 0); s.size() when the
// string has n characters or fewer.
size_t Utf8ByteOffset(std::string_view s, size_t n);

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

// True when every byte is below 0x80.
bool IsAscii(std::string_view s);

} // namespace kuv
