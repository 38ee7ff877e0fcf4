// Small pictures of one size shown by index beside the items of views and on the buttons of
// tool bars, each with the colour it shows transparent.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TGuiAction;

// A component: its owner frees it; the views and tool bars that show it
// keep a weak reference. Pictures of another size are stretched to the
// list's size as they are added.
class TGuiImageList : public TGuiComponent {
public:
  // No transparent colour: every pixel shows.
  static constexpr int32_t kOpaque = -1;

  explicit TGuiImageList(int32_t width = 16, int32_t height = 16);
  ~TGuiImageList() override;

  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t value);
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t value);
  int32_t Count() const { return static_cast<int32_t>(FImages.size()); }
  // Adds a copy of the bitmap; answers its index.
  int32_t Add(const TBitmap& bitmap, int32_t transparentColor = kOpaque);
  // Adds the picture of a bitmap file with the colour of its pixel (0, 0)
  // transparent, or of a PNG file (an icon theme's) with its own see-through
  // pixels (no transparent colour); a file that cannot be read adds an empty
  // image with grey (808080) transparent, so the indexes of the next ones
  // hold. Answers the index.
  int32_t AddFromFile(const std::string& path);
  const TBitmap& Image(int32_t index) const { return *FImages[static_cast<size_t>(index)]; }
  int32_t TransparentColor(int32_t index) const { return FTransparent[static_cast<size_t>(index)]; }
  // Shows image `index` on the action's buttons and items; an index outside
  // the list or an empty image shows none.
  void ShowOn(TGuiAction& action, int32_t index) const;
  void Clear();
  // The picture as the windowing library shows it (for platform/gui only);
  // nullptr outside the list or for an empty image.
  const void* NativeImage(int32_t index) const;

private:
  int32_t FWidth, FHeight;
  std::vector<std::unique_ptr<TBitmap>> FImages;
  std::vector<int32_t> FTransparent;
  void* FPixmaps = nullptr; // owned: one native picture per image
};

} // namespace kuv
