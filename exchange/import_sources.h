// Script-built lists of the paths one DireD import works on: blocks, libraries and rasters.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"

#include <string>

namespace kuv {

// One path of a list.
class TImportSourceNode : public TOwnerElement {
  KUV_CLASS(TImportSourceNode)
public:
  const std::string& GetSourcePath() const { return FSourcePath; }
  void SetSourcePath(const std::string& value) { FSourcePath = value; }

private:
  std::string FSourcePath;
};

// An ordered list of paths; it only holds them, it neither checks nor opens them.
class TImportSource : public TOwnerEntity {
  KUV_CLASS(TImportSource)
public:
  // Appends a node with the path; an empty path adds nothing.
  virtual void AddItem(const std::string& aSourcePath);
  // The node at the position; nil outside the list.
  TImportSourceNode* GetItem(int index);
};

class TDireDImportBlocks : public TImportSource {
  KUV_CLASS(TDireDImportBlocks)
};
class TDireDImportLibraries : public TImportSource {
  KUV_CLASS(TDireDImportLibraries)
};
class TDireDImportRasters : public TImportSource {
  KUV_CLASS(TDireDImportRasters)
};

// The paths of one DireD import: writing NewBlock, NewLibrary or NewRaster
// adds a path to its list. Each list is made (and added as a child) on
// first read; a list given through its setter replaces the one held before
// (freed when it is a child) and is kept without becoming a child, so it
// stays its giver's to free.
class TDireDImportSource : public TImportSource {
  KUV_CLASS(TDireDImportSource)
public:
  std::string GetNewBlock() const { return std::string(); }
  void SetNewBlock(const std::string& value) { GetBlocks()->AddItem(value); }
  std::string GetNewLibrary() const { return std::string(); }
  void SetNewLibrary(const std::string& value) { GetLibraries()->AddItem(value); }
  std::string GetNewRaster() const { return std::string(); }
  void SetNewRaster(const std::string& value) { GetRasters()->AddItem(value); }

  TDireDImportBlocks* GetBlocks();
  void SetBlocks(TDireDImportBlocks* value);
  TDireDImportLibraries* GetLibraries();
  void SetLibraries(TDireDImportLibraries* value);
  TDireDImportRasters* GetRasters();
  void SetRasters(TDireDImportRasters* value);
  bool GetNoBlocks();
  bool GetNoLibraries();
  bool GetNoRasters();

private:
  template <class L> L* list(TElementRef<L>& held);
  template <class L> void replace(TElementRef<L>& held, L* value);
  TElementRef<TDireDImportBlocks> FBlocks;
  TElementRef<TDireDImportLibraries> FLibraries;
  TElementRef<TDireDImportRasters> FRasters;
};

void RegisterImportSourceClasses();

} // namespace kuv
