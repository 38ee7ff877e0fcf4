// The member names of the pen and brush styles.
#include "platform/graphic_objects.h"

#include <iterator>

namespace kuv {

const std::vector<std::string>& PenStyleNames() {
  static const auto* names = new std::vector<std::string>{
      "psSolid", "psDash",        "psDot",       "psDashDot",  "psDashDotDot",
      "psClear", "psInsideFrame", "psUserStyle", "psAlternate"};
  return *names;
}

const std::vector<std::string>& BrushStyleNames() {
  static const auto* names =
      new std::vector<std::string>{"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                   "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
  return *names;
}

const std::vector<std::string>& PenModeNames() {
  static const auto* names = new std::vector<std::string>{
      "pmBlack",       "pmWhite",      "pmNop",         "pmNot",        "pmCopy",  "pmNotCopy",
      "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
      "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};
  return *names;
}

TColor ColorToRGB(TColor color) {
  // The light scheme the system colours stand for, by index.
  static constexpr TColor scheme[] = {
      0xC8C8C8, // scroll bar
      0x000000, // background
      0xD1B499, // active caption
      0xDBCDBF, // inactive caption
      0xF0F0F0, // menu
      0xFFFFFF, // window
      0x646464, // window frame
      0x000000, // menu text
      0x000000, // window text
      0x000000, // caption text
      0xB4B4B4, // active border
      0xFCF7F4, // inactive border
      0xABABAB, // application work space
      0xFF9933, // highlight
      0xFFFFFF, // highlight text
      0xF0F0F0, // button face
      0xA0A0A0, // button shadow
      0x6D6D6D, // grey text
      0x000000, // button text
      0x000000, // inactive caption text
      0xFFFFFF, // button highlight
      0x696969, // 3D dark shadow
      0xE3E3E3, // 3D light
      0x000000, // info text
      0xE1FFFF, // info background
      0x000000, // (unused)
      0xCC6600, // hot light
      0xEAD1B9, // gradient active caption
      0xF2E4D7, // gradient inactive caption
      0xFF9933, // menu highlight
      0xF0F0F0, // menu bar
  };
  if (color == clNone) return clWhite;
  if (color == clDefault) return clBlack;
  if (color < 0) {
    const auto index = static_cast<size_t>(color & 0xFF);
    return index < std::size(scheme) ? scheme[index] : clBlack;
  }
  return color & 0xFFFFFF;
}

} // namespace kuv
