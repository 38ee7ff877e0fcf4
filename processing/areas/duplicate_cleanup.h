// Tidying of layers: features without geometry, line features sharing a geometry, repeated
// entries, area parts and features lying on others, and points lying on others.
#pragma once

#include "model/tools.h"

#include <string>

namespace kuv {

class TOwnerEntity;
class TRectEntityQTree;

// Destroys the features of the Input layer that have no geometry.
class TFreeNoGeometryElements : public TTool {
  KUV_CLASS(TFreeNoGeometryElements)
public:
  void DoIt() override;
};

// Takes the features without geometry out of the Input layer.
class TRemoveNoGeometryElements : public TTool {
  KUV_CLASS(TRemoveNoGeometryElements)
public:
  void DoIt() override;
};

// Destroys the DireD line features of the Input layer whose geometry another
// feature of the layer has too (the one of the lowest index stays), and
// leaves every element in the layer once, at its first position.
class TFreeDuplicateGeometryLines : public TTool {
  KUV_CLASS(TFreeDuplicateGeometryLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  bool GetWithoutPrompt() const { return FWithoutPrompt; }
  void SetWithoutPrompt(bool value) { FWithoutPrompt = value; }

private:
  bool FWithoutPrompt = false;
};

// The base of the area and point duplicate tools: the attribute names of
// Params and the working lists of a run.
class TFreeDuplicateGeometryBase : public TTool {
  KUV_CLASS(TFreeDuplicateGeometryBase)
public:
  bool GetWithoutPrompt() const { return FWithoutPrompt; }
  void SetWithoutPrompt(bool value) { FWithoutPrompt = value; }
  const std::string& GetParams() const { return FParams; }
  void SetParams(const std::string& value) { FParams = value; }

protected:
  // The layer when it is an entity with a first feature whose geometry the
  // tool takes; else the failure is told (unless WithoutPrompt) and nil.
  TEntity* checkedLayer(bool (*accepts)(TElement* geometry), const char* refusal);
  // Every attribute of Params reads the same on both.
  bool sameAttributes(TElement* a, TElement* b);
  // A new owner entity of that name, a child of the tool.
  TOwnerEntity* workList(const char* name);
  // The empty "LEVEL QT", a child of the tool, for fillLevelTree.
  TRectEntityQTree* levelTree();
  // Fills the tree with the layer's features once the tool's children are
  // in place: the extents the filling reads stay current for the walks only
  // while no list changes after it.
  static void fillLevelTree(TRectEntityQTree* tree, TEntity* layer);
  // Destroys the members of ERR from the last to the first, with progress;
  // they leave the layer first, in one walk over it.
  void destroyMarked(TEntity* layer, TOwnerEntity* marked, int count);

  bool FWithoutPrompt = false;
  std::string FParams;
};

// Removes area parts lying on another part of their multi-area, and area
// features lying on another area feature of the layer: only what lies wholly
// on the other (every vertex in it or within 1e-6 of its border) with equal
// attributes goes; any other overlap stays and is counted as not solvable.
class TFreeDuplicateGeometryAreas : public TFreeDuplicateGeometryBase {
  KUV_CLASS(TFreeDuplicateGeometryAreas)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  bool GetDown() const { return FDown; }
  void SetDown(bool value) { FDown = value; }

private:
  bool FDown = false;
};

// Removes point or text features lying closer than Tolerance to another one
// with equal attributes; those with other attributes stay.
class TFreeDuplicateGeometryPoints : public TFreeDuplicateGeometryBase {
  KUV_CLASS(TFreeDuplicateGeometryPoints)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }

private:
  double FTolerance = 0;
};

// Whether every vertex of the area (its parts and holes) lies in the other
// area or within 1e-6 of its border.
bool AreaLiesWhollyOn(TElement* area, TElement* other);

void RegisterDuplicateCleanupClasses();

} // namespace kuv
