// The tile template: a desktop holding one large view becomes a sheet of
// equal tiles that together show the view's (enlarged) model area.
#pragma once

#include "geometry/rect_entity.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>

namespace kuv {

class TRectEntity;

// Input: a desktop. Its first view is enlarged to a whole number of tiles
// and replaced by a grid of tile views "V-<column>-<row>" (column 0 left,
// row 0 bottom, as in the model) sharing the view's model; the desktop is
// sized to hold the grid with gaps and a margin. With ReferSpace set it only
// enlarges the view and writes the model rectangle the view covers into
// ReferSpace. Output: the desktop.
class TTileTemplate : public TTool {
  KUV_CLASS(TTileTemplate)
public:
  void DoIt() override;

  TRectEntity* GetReferSpace() const { return FReferSpace.Get(); }
  void SetReferSpace(TRectEntity* value) { FReferSpace = value; }

  double FTileY = 0;
  double FTileX = 0;
  double Fdy = 0;
  double FdX = 0;
  double FMargin = 0;
  bool FFrame = false;
  double FFrameWidth = 0;
  int32_t FFrameColor = 0;

private:
  TElementRef<TRectEntity> FReferSpace;
};

void RegisterTileTemplateClasses();

} // namespace kuv
