// The small pictures of the thematic map windows: a map, and the kinds of layer in colour and
// greyed.
#pragma once

#include <cstdint>

namespace kuv {

class TGuiImageList;

// The kinds of layer as the layer list shows them; a greyed picture is the
// kind + kLayerPictureGrey.
enum TLayerPicture : int32_t {
  lpOther = 0,
  lpLines = 1,
  lpAreas = 2,
  lpPoints = 3,
  lpTexts = 4,
  lpAsText = 5,
  lpRaster = 6,
};
inline constexpr int32_t kLayerPictureGrey = 7;

// Adds the seven kinds of layer, then the same seven greyed (pictures 0 to
// 13), drawn at the list's size.
void AddLayerKindPictures(TGuiImageList& images);
// Adds the picture of a map sheet.
void AddMapPicture(TGuiImageList& images);

} // namespace kuv
