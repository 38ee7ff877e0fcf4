// Running a helper tool made for one step of a forest tool.
#pragma once

#include "model/elements.h"

namespace kuv {

// Runs the step with the tool and frees the tool however the step ends.
template <class Tool, class Step> void RunToolOnce(Tool* tool, Step step) {
  try {
    step(tool);
  } catch (...) {
    DestroyElement(tool);
    throw;
  }
  DestroyElement(tool);
}

} // namespace kuv
