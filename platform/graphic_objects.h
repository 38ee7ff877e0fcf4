// Pens, brushes and fonts: the drawing values that page-layout elements copy and canvases draw
// with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A colour as stored files and scripts give it: 0x00BBGGRR (red in the low byte).
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// How a line is drawn. The ordinals are what stored files hold.
enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle,
  psAlternate,
};
// The member names of TPenStyle, by ordinal ("psSolid" .. "psAlternate").
const std::vector<std::string>& PenStyleNames();

// How an area is filled. The ordinals are what stored files hold.
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross,
};
// The member names of TBrushStyle, by ordinal ("bsSolid" .. "bsDiagCross").
const std::vector<std::string>& BrushStyleNames();

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
constexpr int kFontStyleCount = 4;
// A set of font styles: bit n stands for the style of ordinal n.
using TFontStyles = uint8_t;
constexpr TFontStyles FontStyleBit(TFontStyle style) {
  return static_cast<TFontStyles>(1u << style);
}

// A font's character set by its number (0 to 255); 238 is Central European.
using TFontCharset = uint8_t;
constexpr TFontCharset kDefaultCharset = 1; // the character set of the system's locale

// The pen of a canvas: a plain value, copied freely. Width is in pixels.
struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  int32_t Width = 1;
  friend bool operator==(const TPen&, const TPen&) = default;
};

// The brush of a canvas: a plain value, copied freely.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// The font of a canvas: a plain value, copied freely. An empty Name stands
// for the device's default face; Size is in typographic points.
struct TFont {
  std::string Name;
  TColor Color = clBlack;
  int32_t Size = 8;
  TFontStyles Style = 0;
  TFontCharset Charset = kDefaultCharset;
  friend bool operator==(const TFont&, const TFont&) = default;
};

} // namespace kuv
