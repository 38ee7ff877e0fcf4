// UTF-8 helpers: decoding, encoding, character counts and UTF-16 conversion.
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

namespace kuv {

// Converts between UTF-8, code points and UTF-16, and counts or skips characters. The functions
// that walk UTF-8 step with Utf8Next, which answers ASCII itself and hands other bytes to
// Utf8DecodeSlow; a malformed byte counts as one U+FFFD, so counts, offsets and conversions agree
// on where characters start. Long ASCII stretches are passed eight bytes at a time, by testing the
// top bits of a whole word against this mask.
static constexpr uint64_t kHighBits = 0x8080808080808080ull;

// True when the 8 bytes at p are all ASCII.
static bool asciiWord(const char* p) {
  // The copy allows p to have any alignment, and byte order does not matter because the mask is
  // the same in each byte. The caller must have 8 bytes left at p.
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & kHighBits) == 0;
}

static bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t Utf8DecodeSlow(std::string_view s, size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  size_t left = s.size() - pos;
  unsigned char c = p[0];
  if (c < 0x80) {
    ++pos;
    return c;
  }
  // The allowed range of the second byte narrows for E0, ED, F0 and F4 so that
  // overlong forms, surrogates and values past U+10FFFF are rejected.
  size_t length;
  char32_t cp;
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms. C3 A9 gives 3 here, then
  // (3 << 6) | 0x29 = U+00E9 in the loop below.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacementCharacter;
  }
  // The length test comes first, so p[1] is read only when it exists. ED A0 80 would be the
  // surrogate U+D800; it stops here because A0 is above 9F.
  if (left < length || p[1] < low || p[1] > high) {
    ++pos;
    return kReplacementCharacter;
  }
  for (size_t i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) {
      // Only the lead byte is given up, and decoding resumes right after it: E2 82 41 yields
      // U+FFFD, U+FFFD and then "A".
      ++pos;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  pos += length;
  return cp;
}

char32_t Utf8DecodeAt(std::string_view s, size_t pos, size_t* length) {
  size_t next = pos;
  char32_t cp = Utf8Next(s, next);
  if (length) *length = next - pos;
  return cp;
}

size_t Utf8Encode(char32_t cp, char* out) {
  auto* o = reinterpret_cast<unsigned char*>(out);
  if (cp < 0x80) {
    o[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  // The replacement is below 0x10000, so it leaves through the three-byte branch as EF BF BD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x10000) {
    o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  char buffer[4];
  // The length argument is evaluated before append runs, so the buffer is filled by the time it is
  // read.
  out.append(buffer, Utf8Encode(cp, buffer));
}

size_t Utf8Length(std::string_view s) {
  size_t count = 0, pos = 0, size = s.size();
  while (pos < size) {
    if (size - pos >= 8 && asciiWord(s.data() + pos)) {
      pos += 8;
      count += 8;
      continue;
    }
    Utf8Next(s, pos);
    ++count;
  }
  return count;
}

size_t Utf8ByteOffset(std::string_view s, size_t n) {
  size_t pos = 0, size = s.size();
  while (n > 0 && pos < size) {
    // At least 8 characters must still be wanted, or the jump would overshoot the one with index
    // n.
    if (n >= 8 && size - pos >= 8 && asciiWord(s.data() + pos)) {
      pos += 8;
      n -= 8;
      continue;
    }
    Utf8Next(s, pos);
    --n;
  }
  return pos;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = Utf8Next(s, pos);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate at the very end, or without a low one after it, falls to the next branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    Utf8Append(out, cp);
  }
  return out;
}

bool IsAscii(std::string_view s) {
  size_t pos = 0, size = s.size();
  // pos never passes size, so the unsigned difference cannot wrap; an empty text skips both loops
  // and counts as ASCII.
  for (; size - pos >= 8; pos += 8)
    if (!asciiWord(s.data() + pos)) return false;
  for (; pos < size; ++pos)
    if (static_cast<unsigned char>(s[pos]) >= 0x80) return false;
  return true;
}

} // namespace kuv
