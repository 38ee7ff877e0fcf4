// Tidying of line layers: features without geometry and degenerate lines removed, and the lines
// that part two pieces of one reference area listed.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TClass;

// A tool with a layer and no work of its own.
class TGeometryCheckTool : public TTool {
  KUV_CLASS(TGeometryCheckTool)
public:
  TEntity* GetLayer() const { return FLayer; }
  void SetLayer(TEntity* value) { FLayer = value; }

private:
  TElementRef<TEntity> FLayer;
};

// Frees, in the Input entity, the features without geometry and the
// degenerate lines (fewer than 2 vertices, 2 coinciding ones, or no length)
// with their features. Result and ErrorCount tell how many went.
class TClearNoValidLines : public TResultTool {
  KUV_CLASS(TClearNoValidLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  bool GetWithoutPrompt() const { return FWithoutPrompt; }
  void SetWithoutPrompt(bool value) { FWithoutPrompt = value; }
  int32_t GetErrorCount() const { return FErrorCount; }

private:
  bool FWithoutPrompt = false;
  int32_t FErrorCount = 0;
};

// Lists in Output (a new owner entity, the caller's) the line features of
// Input whose line has one and the same reference feature (of RefAreaClass,
// in RefAreasLayer) on two of its areas.
class TFindAreaPseudoBorders : public TTool {
  KUV_CLASS(TFindAreaPseudoBorders)
public:
  void DoIt() override;

  TEntity* GetRefAreasLayer() const { return FRefAreasLayer; }
  void SetRefAreasLayer(TEntity* value) { FRefAreasLayer = value; }
  const std::string& GetRefAreaClassName() const { return FRefAreaClassName; }
  // Looks the class up in the class registry (nil when not registered).
  void SetRefAreaClassName(const std::string& value);
  const TClass* GetRefAreaClass() const { return FRefAreaClass; }

private:
  TElementRef<TEntity> FRefAreasLayer;
  std::string FRefAreaClassName;
  const TClass* FRefAreaClass = nullptr;
};

void RegisterLineCleanupClasses();

} // namespace kuv
