// What the map windows share: fitting a view to an element, zooming about a pixel, and the
// children a drawing pass may still be walking when the window lets them go.
#pragma once

#include "model/element_ref.h"

#include <cstdint>
#include <vector>

namespace kuv {

class TDevice;
class TElement;
class TEntity;
class TInterpret;

// Fits the device's view to a rectangle entity's extent or a coordinate's
// point; other elements, and failures, leave the view.
void FitViewToElement(TDevice* device, TElement* element);

// Multiplies the device's scale by the factor and moves the centre so that
// the model point under the pixel (x, y) stays under it (to within the
// rounding of half the page to whole pixels). Failures leave the centre.
void ZoomAboutPixel(TDevice* device, int32_t x, int32_t y, double factor);

// Children that a window lets go of while its renderer draws: taken out of
// the window at once, freed once no pass runs (unless another owner took
// them meanwhile).
class TRetiredChildren {
public:
  TRetiredChildren() = default;
  TRetiredChildren(const TRetiredChildren&) = delete;
  TRetiredChildren& operator=(const TRetiredChildren&) = delete;
  ~TRetiredChildren() { FreeAll(); }

  void Retire(TEntity* owner, TElement* child);
  // Frees them unless the window's renderer or a retired renderer is drawing.
  void FreeWhenIdle(TInterpret* renderer);
  // Frees every one that nothing owns.
  void FreeAll();

private:
  std::vector<TElementRef<TElement>> FRetired;
};

} // namespace kuv
