// Shared set-up of the fuzz targets: registered classes, a report that keeps
// nothing, and freeing whatever an input made.
#pragma once

#include "model/element_store.h"
#include "model/register_classes.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <vector>

namespace kuv::fuzz {

// Reports go nowhere: an input may produce thousands.
class TQuietReport : public TStoreReport {
public:
  void Text(const std::string&) override {}
  void PumpMessages() override {}
};

inline void Prepare() {
  static bool ready = [] {
    RegisterModelClasses();
    SetMainThread();
    return true;
  }();
  (void)ready;
}

// Frees every element the input made (all of them were handed to `all`) and
// forgets what the input showed or posted.
inline void CleanUp(TQuickEntity& all) {
  std::vector<TElement*> made(all.Elements().begin(), all.Elements().end());
  all.Clear();
  FreeElementsApart(made.data(), made.size());
  ClearMessageQueue();
  DefaultHeadlessUI().Clear();
}

} // namespace kuv::fuzz
