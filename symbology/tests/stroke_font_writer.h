// Writes stroke font files for the tests: a 128-byte header, then the font data with its
// tables and stroke definitions.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kuv::test {

// One stroke in font units: X and Y from -64 to 63, Y up; a line or a move.
struct TStrokeDef {
  int X, Y;
  bool Draw;
};

struct TGlyphDef {
  uint8_t Width = 0;
  std::vector<TStrokeDef> Strokes;
};

// A font of the characters first .. first + count - 1; characters without a
// definition get no strokes.
struct TFontDef {
  uint8_t First = 'A';
  int Count = 0;
  uint8_t Cap = 10;
  bool Signature = true;
  std::map<uint8_t, TGlyphDef> Glyphs;
};

inline void putWord(std::string& out, size_t at, uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The file's bytes. Byte 1 of every stroke has bit 7 set, so that a move to
// (0, 0) is not taken for the end mark.
inline std::string StrokeFontBytes(const TFontDef& font) {
  std::string header(128, '\0');
  if (font.Signature) header.replace(0, 4, std::string("PK\x08\x08", 4));
  const std::string text = "Test font\r\n\x1A";
  header.replace(4, text.size(), text);
  const size_t n = static_cast<size_t>(font.Count);
  std::string data(16 + 3 * n, '\0');
  data[0] = '+';
  putWord(data, 1, static_cast<uint32_t>(font.Count));
  data[4] = static_cast<char>(font.First);
  putWord(data, 5, static_cast<uint32_t>(16 + 3 * n));
  data[8] = static_cast<char>(font.Cap);
  std::string strokes;
  for (size_t i = 0; i < n; ++i) {
    putWord(data, 16 + 2 * i, static_cast<uint32_t>(strokes.size()));
    auto found = font.Glyphs.find(static_cast<uint8_t>(font.First + i));
    if (found != font.Glyphs.end()) {
      data[16 + 2 * n + i] = static_cast<char>(found->second.Width);
      for (const TStrokeDef& s : found->second.Strokes) {
        strokes += static_cast<char>((s.X & 0x7F) | 0x80);
        strokes += static_cast<char>((s.Y & 0x7F) | (s.Draw ? 0x80 : 0));
      }
    }
    strokes += std::string(2, '\0');
  }
  return header + data + strokes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A text font of code page 852 whose only glyph is "č" (0x9F there): a
// hook. Windows-1250 "č" (0xE8) lies in its range but has no strokes.
inline TFontDef Latin2HookFont() {
  TFontDef font;
  font.First = 0x9F;
  font.Count = 0xE8 - 0x9F + 1;
  font.Cap = 10;
  font.Glyphs[0x9F] = {8,
                       {{0, 10, false},
                        {3, 12, true},
                        {6, 10, true},
                        {0, 0, false},
                        {0, 8, true},
                        {6, 8, true},
                        {8, 0, false}}};
  return font;
}

} // namespace kuv::test
