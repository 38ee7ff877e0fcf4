// The line extractor: every polyline under an element tree, holes of areas included, collected
// into one entity.
#pragma once

#include "model/recursors.h"

#include <cstdint>

namespace kuv {

class TOwnerEntity;

// Collects the polylines under Input into Output (an entity; a new
// TOwnerEntity when Output is empty), the lines themselves or copies.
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

  bool GetCopyLines() const { return FCopyLines; }
  void SetCopyLines(bool value) { FCopyLines = value; }
  bool GetNoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool value) { FNoDuplicates = value; }
  int32_t GetMaxLevel() const { return FMaxLevel; }
  void SetMaxLevel(int32_t value) { FMaxLevel = value; }
  TEntity* GetLines() const;
  TOwnerEntity* GetFirstLines() const { return FFirstLines; }
  bool GetInHole() const { return FInHole; }

private:
  void releaseOutput();

  bool FCopyLines = false;
  bool FNoDuplicates = false;
  int32_t FMaxLevel = 0;
  TOwnerEntity* FFirstLines = nullptr;
  bool FInHole = false;
};

void RegisterLineExtractorClasses();

} // namespace kuv
