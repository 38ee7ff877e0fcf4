/*
 * Splits the first view of a desktop into a grid of equal tile views, or only measures the area
 * such a grid would cover. DoIt first rounds the view up to whole tiles, and both outcomes then
 * take the model rectangle from that enlarged view. With a reference rectangle set, the result is
 * written there and the view stays; otherwise the tiles are added to the same desktop and the view
 * is freed. The sizes must be set before DoIt runs.
 */
#include "drawing/tile_template.h"

#include "drawing/desktop.h"
#include "drawing/device.h"
#include "drawing/print_pages.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/clamped_int.h"
#include "platform/exceptions.h"
#include "platform/graphic_objects.h"

#include <cmath>
#include <string>

namespace kuv {

KUV_IMPLEMENT_CLASS(TTileTemplate, TTool, "TileTemplate") {
  using T = TTileTemplate;
  b.FieldFloat<&T::FTileY>("TileY");
  b.FieldFloat<&T::FTileX>("TileX");
  b.FieldFloat<&T::Fdy>("dy");
  b.FieldFloat<&T::FdX>("dX");
  b.FieldFloat<&T::FMargin>("Margin");
  b.FieldBoolean<&T::FFrame>("Frame");
  b.FieldFloat<&T::FFrameWidth>("FrameWidth");
  b.FieldInteger<&T::FFrameColor>("FrameColor");
  b.Object<TRectEntity, &T::GetReferSpace, &T::SetReferSpace>("ReferSpace");
}

void TTileTemplate::DoIt() {
  auto* desktop = As<TDesktop>(GetInput());
  if (!desktop) return;
  SetOutput(desktop);
  auto* view = As<TView>(desktop->FindElementClass(&TView::StaticClass()));
  if (!view) return;
  // Tiles of no size cover nothing.
  if (!(FTileX > 0) || !(FTileY > 0)) return;
  // Whole tiles: any fraction left over takes one more. A count that cannot
  // be laid out is refused before anything changes.
  const double columns = SheetsToCover(view->GetMaxX() - view->GetMinX(), FTileX, 0);
  const double rows = SheetsToCover(view->GetMaxY() - view->GetMinY(), FTileY, 0);
  if (std::string refusal = SheetCountRefusal(columns, rows, "dlaždic"); !refusal.empty())
    throw ENelpa(refusal);
  const auto nx = TruncClamped<int32_t>(columns);
  const auto ny = TruncClamped<int32_t>(rows);
  view->SetWidth(nx * FTileX);
  view->SetHeight(ny * FTileY);

  if (TRectEntity* refer = FReferSpace.Get()) {
    // Reading the model must load nothing: the script goes.
    if (TEntity* script = view->GetModelScript()) view->FreeElement(script);
    view->SetReadModel(true);
    refer->SetByDoubleRect(view->GetProjection()->GetModelView());
    return;
  }

  view->SetReadModel(true);
  const TDoubleRect m = view->GetProjection()->GetModelView();
  // Gaps lie only between tiles, margins on both sides: 3 tiles of 0.2 with gaps of 0.01 and a
  // margin of 0.05 give 0.6 + 0.02 + 0.1 = 0.72.
  desktop->SetWidth(nx * FTileX + (nx - 1) * FdX + 2 * FMargin);
  desktop->SetHeight(ny * FTileY + (ny - 1) * Fdy + 2 * FMargin);
  double w = 0, h = 0;
  for (int32_t i = 0; i < nx; ++i) {
    for (int32_t j = 0; j < ny; ++j) {
      auto* tile = new TView;
      tile->SetName("V-" + std::to_string(i) + "-" + std::to_string(j));
      tile->SetByDoubleRect({0, 0, 1, 1});
      tile->SetWidth(FTileX);
      tile->SetHeight(FTileY);
      tile->SetScale(view->GetScale());
      tile->SetModel(view->GetModel());
      // The model size of one tile is measured once, after its size, scale and model are set. All
      // tiles share these, so w and h serve the whole grid.
      if (i == 0 && j == 0) {
        const TDoubleRect one = tile->GetProjection()->GetModelView();
        w = one.MaxX - one.MinX;
        h = one.MaxY - one.MinY;
      }
      tile->SetX(FMargin + i * (FTileX + FdX));
      tile->SetY(FMargin + j * (FTileY + Fdy));
      // In the model the tiles adjoin without the paper gaps: with m.MinX 1000 and w 100, columns
      // 0 and 1 are centred on 1050 and 1150.
      tile->SetModelCenterX(m.MinX + w / 2 + i * w);
      tile->SetModelCenterY(m.MinY + h / 2 + j * h);
      tile->FPenColor = FFrameColor;
      tile->FPenWidth = FFrameWidth;
      tile->FPenStyle = FFrame ? psSolid : psClear;
      desktop->AddElement(tile);
    }
  }
  // The view goes last, since the loop still reads its scale and model.
  desktop->FreeElement(view);
}

void RegisterTileTemplateClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTileTemplate::StaticClass());
}

} // namespace kuv
