// Shared set-up of the fuzz targets: every class registered, a report that
// keeps nothing, and freeing what an input made the way the program does.
#pragma once

#include "app/all_classes.h"
#include "model/element_store.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace kuv::fuzz {

// Reports go nowhere: an input may produce thousands.
class TQuietReport : public TStoreReport {
public:
  void Text(const std::string&) override {}
  void PumpMessages() override {}
};

inline void Prepare() {
  static bool ready = [] {
    RegisterAllClasses();
    SetMainThread();
    return true;
  }();
  (void)ready;
}

// Writes an input's bytes into a file of that name in this process's own
// temporary folder and answers its path: the readers of outside files read
// them from the disk, as the program does.
inline std::string InputFile(const char* name, const uint8_t* data, size_t size) {
  // Removed with what is in it when the process ends.
  static const struct TFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kuv_fuzz_input_" + std::to_string(::getpid()));
    TFolder() { std::filesystem::create_directories(path); }
    ~TFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  const std::filesystem::path file = folder.path / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file.string();
}

// Forgets what an input showed or posted.
inline void Forget() {
  ClearMessageQueue();
  DefaultHeadlessUI().Clear();
}

// Frees what a load answered as its caller does: the loaded root by the
// owner rules (deleted when no entity holds it, and with it what it holds).
// A file may nest copies of elements outside its tree into references; they
// belong to no entity, so the caller frees those the result refers to
// afterwards, as far as nothing holds them any more. Whatever else the load
// made and left behind is a leak that the sanitizer reports.
inline void FreeLoaded(TElement* output) {
  if (!output) return;
  // What the result reaches through children and element properties, in
  // the order met (an element before what it holds), by handle.
  std::vector<uint64_t> reached;
  std::unordered_set<TElement*> seen{output};
  std::vector<TElement*> work{output};
  auto reach = [&](TElement* e) {
    if (e && seen.insert(e).second) work.push_back(e);
  };
  for (size_t next = 0; next < work.size(); ++next) {
    TElement* e = work[next];
    reached.push_back(e->Handle());
    if (auto* entity = As<TEntity>(e))
      for (int i = 0; i < entity->Count(); ++i) reach(entity->At(i));
    for (const TPropInfo& info : e->ClassType()->Props()) {
      if (info.Kind != tkClass || !info.GetObj) continue;
      try {
        reach(As<TElement>(info.GetObj(e)));
      } catch (...) {
      }
    }
    if (auto* unknown = As<TUnknownClassEntity>(e))
      for (const TStoredValue& v : unknown->StoredValues) reach(TUnknownClassEntity::ElementOf(v));
  }
  // Free, round by round, what no live element of them lists and no entity owns.
  for (bool freed = true; freed;) {
    freed = false;
    std::vector<TElement*> alive;
    for (uint64_t h : reached)
      if (TElement* e = TElement::FromHandle(h)) alive.push_back(e);
    std::unordered_set<TElement*> listed;
    for (TElement* e : alive)
      if (auto* entity = As<TEntity>(e))
        for (int i = 0; i < entity->Count(); ++i) listed.insert(entity->At(i));
    std::vector<uint64_t> free;
    for (TElement* e : alive)
      if (!listed.count(e) && e->NoOwners()) free.push_back(e->Handle());
    for (uint64_t h : free)
      if (TElement* e = TElement::FromHandle(h)) {
        delete e;
        freed = true;
      }
  }
}

// Frees every element the input made (all of them were handed to `all`) and
// forgets what the input showed or posted.
inline void CleanUp(TQuickEntity& all) {
  std::vector<TElement*> made(all.Elements().begin(), all.Elements().end());
  all.Clear();
  FreeElementsApart(made.data(), made.size());
  Forget();
}

} // namespace kuv::fuzz
