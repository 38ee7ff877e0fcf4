// The line extractor: every polyline under an element tree, holes of areas included, collected
// into one entity.
#pragma once

#include "model/recursors.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace kuv {

// Collects the polylines under Input into Output (an entity; a new
// TOwnerEntity when Output is empty), the lines themselves or copies.
// With NoDuplicates a line reached again in the same run is passed over.
class TLineExtractor : public TRecursor {
  KUV_CLASS(TLineExtractor)
public:
  ~TLineExtractor() override;

  void DoIt() override;
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  // Holds the output as one of its owners; the previous one is released.
  void SetOutput(TElement* element) override;
  // Appends to `lines` the polylines under Input that DoIt would give to
  // Output as they are (CopyLines aside), in the same order, without becoming
  // anyone's owner: they stay valid only while no element is freed.
  void CollectLines(std::vector<TElement*>& lines);

  bool GetCopyLines() const { return FCopyLines; }
  void SetCopyLines(bool value) { FCopyLines = value; }
  bool GetNoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool value) { FNoDuplicates = value; }
  int32_t GetMaxLevel() const { return FMaxLevel; }
  void SetMaxLevel(int32_t value) { FMaxLevel = value; }
  TEntity* GetLines() const;
  bool GetInHole() const { return FInHole; }

private:
  void releaseOutput();

  bool FCopyLines = false;
  bool FNoDuplicates = false;
  int32_t FMaxLevel = 0;
  // The lines of the run under way, and those among them already taken
  // (with NoDuplicates); nil outside a run.
  std::vector<TElement*>* FCollected = nullptr;
  std::unordered_set<const TElement*> FTaken;
  bool FInHole = false;
};

void RegisterLineExtractorClasses();

} // namespace kuv
