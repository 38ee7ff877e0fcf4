// What the map windows share: view fitting, zoom about a pixel, children retired during a pass.
#include "drawing/window_views.h"

#include "drawing/device.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"

#include <algorithm>

namespace kuv {

void FitViewToElement(TDevice* device, TElement* element) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection || !element) return;
  try {
    if (auto* rect = As<TRectEntity>(element))
      projection->ChangeProjectionByRectangle(rect->GetRect(), device->GetPage());
    else if (auto* point = As<TCoordinate>(element))
      projection->ChangeProjectionByRect(point->GetRegion(), device->GetPage());
  } catch (...) {
  }
}

void ZoomAboutPixel(TDevice* device, int32_t x, int32_t y, double factor) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return;
  const TDoubleCoord p = projection->GetModelPoint(x, y);
  try {
    projection->SetScale(projection->GetScale() * factor);
  } catch (...) {
  }
  const int32_t w = device->GetPage()->GetWidth(), h = device->GetPage()->GetHeight();
  try {
    projection->SetCenterPoint({p.X - projection->GetModelLengthHoriz(x - w / 2),
                                p.Y + projection->GetModelLengthVert(y - h / 2)});
  } catch (...) {
  }
}

void TRetiredChildren::Retire(TEntity* owner, TElement* child) {
  owner->RemoveElement(child);
  FRetired.emplace_back(child);
}

void TRetiredChildren::FreeWhenIdle(TInterpret* renderer) {
  auto busy = [](const TElementRef<TElement>& ref) {
    auto* retired = As<TInterpret>(ref.Get());
    return retired && retired->GetBusy();
  };
  if ((renderer && renderer->GetBusy()) || std::any_of(FRetired.begin(), FRetired.end(), busy))
    return;
  FreeAll();
}

void TRetiredChildren::FreeAll() {
  std::vector<TElementRef<TElement>> retired;
  retired.swap(FRetired);
  for (const TElementRef<TElement>& ref : retired)
    if (TElement* element = ref.Get(); element && element->NoOwners()) DestroyElement(element);
}

} // namespace kuv
