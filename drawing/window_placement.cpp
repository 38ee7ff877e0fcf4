// The placement properties of a window tool, read and written on its window.
#include "drawing/window_placement.h"

#include "platform/gui/gui_controls.h"

#include <algorithm>

namespace kuv {

// Each accessor asks PlacementWindow for the window on every call and keeps no copy of the value,
// so a tool may create, replace or lose its window between two calls. A value written while there
// is no window is therefore lost, not saved for a window made later.
int32_t TWindowPlacement::GetLeft() {
  TGuiForm* window = PlacementWindow();
  return window ? window->GetLeft() : 0;
}

int32_t TWindowPlacement::GetTop() {
  TGuiForm* window = PlacementWindow();
  return window ? window->GetTop() : 0;
}

int32_t TWindowPlacement::GetWidth() {
  TGuiForm* window = PlacementWindow();
  return window ? window->GetWidth() : 0;
}

int32_t TWindowPlacement::GetHeight() {
  TGuiForm* window = PlacementWindow();
  return window ? window->GetHeight() : 0;
}

void TWindowPlacement::SetLeft(int32_t value) {
  if (TGuiForm* window = PlacementWindow()) window->SetLeft(value);
}

void TWindowPlacement::SetTop(int32_t value) {
  if (TGuiForm* window = PlacementWindow()) window->SetTop(value);
}

// A width of -5 becomes max(-5, 0) = 0, while Left and Top pass negatives on, since a window may
// lie partly off the screen.
void TWindowPlacement::SetWidth(int32_t value) {
  if (TGuiForm* window = PlacementWindow()) window->SetWidth(std::max(value, 0));
}

void TWindowPlacement::SetHeight(int32_t value) {
  if (TGuiForm* window = PlacementWindow()) window->SetHeight(std::max(value, 0));
}

std::string TWindowPlacement::GetCaption() {
  TGuiForm* window = PlacementWindow();
  return window ? window->GetCaption() : std::string();
}

void TWindowPlacement::SetCaption(const std::string& value) {
  if (TGuiForm* window = PlacementWindow()) window->SetCaption(value);
}

} // namespace kuv
