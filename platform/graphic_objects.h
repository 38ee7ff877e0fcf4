// Pens, brushes and fonts: the drawing values that page-layout elements copy and canvases draw
// with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A colour as stored files and scripts give it: 0x00BBGGRR (red in the low byte).
// A negative colour (high bit set) names a system colour by its index in the
// low byte; ColorToRGB turns it into the plain colour it stands for.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The system colours: the high bit and the colour's index.
constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index & 0xFF));
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// The plain 0x00BBGGRR colour of a colour: system colours become the
// colours of the system's (fixed, light) scheme, an unknown system index
// black; clNone and clDefault become white and black; plain colours lose
// their high byte.
TColor ColorToRGB(TColor color);

// The red, green and blue parts of a plain colour.
constexpr uint8_t GetRValue(TColor color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t GetGValue(TColor color) { return static_cast<uint8_t>((color >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor color) { return static_cast<uint8_t>((color >> 16) & 0xFF); }
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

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

// How a pen's and a brush's colour meets the pixels under it (the result
// for destination D and colour P). The ordinals are what stored files hold.
enum TPenMode : uint8_t {
  pmBlack,       // 0
  pmWhite,       // all ones
  pmNop,         // D
  pmNot,         // not D
  pmCopy,        // P
  pmNotCopy,     // not P
  pmMergePenNot, // P or not D
  pmMaskPenNot,  // P and not D
  pmMergeNotPen, // not P or D
  pmMaskNotPen,  // not P and D
  pmMerge,       // P or D
  pmNotMerge,    // not (P or D)
  pmMask,        // P and D
  pmNotMask,     // not (P and D)
  pmXor,         // P xor D: drawing twice restores
  pmNotXor,      // not (P xor D): drawing twice restores
};
// The member names of TPenMode, by ordinal ("pmBlack" .. "pmNotXor").
const std::vector<std::string>& PenModeNames();

// The pen of a canvas: a plain value, copied freely. Width is in pixels.
struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  int32_t Width = 1;
  TPenMode Mode = pmCopy;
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
