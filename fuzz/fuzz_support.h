// Shared set-up of the fuzz targets: registered classes, a report that keeps
// nothing, and freeing whatever an input made.
#pragma once

#include "model/element_store.h"
#include "model/register_classes.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <unordered_set>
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

// Forgets what the input showed or posted.
inline void Forget() {
  ClearMessageQueue();
  DefaultHeadlessUI().Clear();
}

// Frees every element the input made (all of them were handed to `all`).
inline void CleanUp(TQuickEntity& all) {
  std::vector<TElement*> made(all.Elements().begin(), all.Elements().end());
  all.Clear();
  FreeElementsApart(made.data(), made.size());
  Forget();
}

// Frees a loaded tree as the program does: deleting its root frees what it
// owns. A reader keeps the elements that only references of the tree hold
// (written in full at the reference, never as a child), and so would the
// program; they are freed afterwards, so that what is left over is a leak
// of the reader's own.
inline void FreeLoaded(TElement* root) {
  std::vector<TElement*> reached;
  std::unordered_set<TElement*> seen;
  auto reach = [&](TElement* e) {
    if (e && seen.insert(e).second) reached.push_back(e);
  };
  reach(root);
  for (size_t i = 0; i < reached.size(); ++i) {
    TElement* e = reached[i];
    if (auto* entity = As<TEntity>(e))
      for (TElement* child : entity->Elements()) reach(child);
    for (const TPropInfo& info : e->ClassType()->Props()) {
      if (info.Kind != tkClass || !info.GetObj || !info.SetObj || !info.IsStoredByClass()) continue;
      try {
        reach(As<TElement>(info.GetObj(e)));
      } catch (...) {
      }
    }
  }
  std::vector<uint64_t> handles(reached.size());
  TElement::Handles(reached.data(), handles.data(), reached.size());
  delete root;
  std::vector<TElement*> left;
  for (uint64_t handle : handles)
    if (TElement* e = TElement::FromHandle(handle)) left.push_back(e);
  FreeElementsApart(left.data(), left.size());
  Forget();
}

} // namespace kuv::fuzz
