// Script-built lists of the paths of a DireD import.
#include "exchange/import_sources.h"

#include "model/class_registry.h"

namespace kuv {

// Keeps ordered lists of paths and gathers three of them, for blocks, libraries and rasters, under
// one import object. Writing NewBlock, NewLibrary or NewRaster goes through the matching getter,
// which makes the list if none is held, and then to AddItem, which wraps the path in a node. Each
// list is held by a reference separate from the child list, so a held list need not be a child.
KUV_IMPLEMENT_CLASS(TImportSourceNode, TOwnerElement, "T_Dired") {}

KUV_IMPLEMENT_CLASS(TImportSource, TOwnerEntity, "T_Dired") {}

void TImportSource::AddItem(const std::string& aSourcePath) {
  if (aSourcePath.empty()) return;
  auto* node = new TImportSourceNode;
  node->SetSourcePath(aSourcePath);
  AddElement(node);
}

TImportSourceNode* TImportSource::GetItem(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return As<TImportSourceNode>(At(index));
}

KUV_IMPLEMENT_CLASS(TDireDImportBlocks, TImportSource, "T_Dired") {}
KUV_IMPLEMENT_CLASS(TDireDImportLibraries, TImportSource, "T_Dired") {}
KUV_IMPLEMENT_CLASS(TDireDImportRasters, TImportSource, "T_Dired") {}

KUV_IMPLEMENT_CLASS(TDireDImportSource, TImportSource, "T_Dired") {
  using T = TDireDImportSource;
  // These properties act as commands: writing "a" and then "b" to NewBlock leaves two nodes, and
  // reading it back gives an empty string.
  b.String<&T::GetNewBlock, &T::SetNewBlock>("NewBlock");
  b.String<&T::GetNewRaster, &T::SetNewRaster>("NewRaster");
  b.String<&T::GetNewLibrary, &T::SetNewLibrary>("NewLibrary");
}

template <class L> L* TDireDImportSource::list(TElementRef<L>& held) {
  if (L* present = held.Get()) return present;
  auto* made = new L;
  AddElement(made);
  held = made;
  return made;
}

template <class L> void TDireDImportSource::replace(TElementRef<L>& held, L* value) {
  L* present = held.Get();
  // Setting the list already held must end here, or a child list would be freed and then stored.
  if (present == value) return;
  // Passing null lets the held list go, and the next getter call makes an empty one.
  if (present && IndexOf(present) >= 0) FreeElement(present);
  held = value;
}

TDireDImportBlocks* TDireDImportSource::GetBlocks() { return list(FBlocks); }
void TDireDImportSource::SetBlocks(TDireDImportBlocks* value) { replace(FBlocks, value); }
TDireDImportLibraries* TDireDImportSource::GetLibraries() { return list(FLibraries); }
void TDireDImportSource::SetLibraries(TDireDImportLibraries* value) { replace(FLibraries, value); }
TDireDImportRasters* TDireDImportSource::GetRasters() { return list(FRasters); }
void TDireDImportSource::SetRasters(TDireDImportRasters* value) { replace(FRasters, value); }

// Asks the reference and not GetBlocks, which would create and add a list just to answer.
bool TDireDImportSource::GetNoBlocks() { return !FBlocks.Get() || FBlocks.Get()->Count() == 0; }
bool TDireDImportSource::GetNoLibraries() {
  return !FLibraries.Get() || FLibraries.Get()->Count() == 0;
}
bool TDireDImportSource::GetNoRasters() { return !FRasters.Get() || FRasters.Get()->Count() == 0; }

void RegisterImportSourceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TImportSourceNode::StaticClass());
  RegisterElementClass(&TImportSource::StaticClass());
  RegisterElementClass(&TDireDImportBlocks::StaticClass());
  RegisterElementClass(&TDireDImportLibraries::StaticClass());
  RegisterElementClass(&TDireDImportRasters::StaticClass());
  RegisterElementClass(&TDireDImportSource::StaticClass());
}

} // namespace kuv
