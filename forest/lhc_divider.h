// The district divider: the data of a whole forest management unit cut into one set of work
// layers per district, each written out by an export script.
#pragma once

#include "model/element_ref.h"
#include "model/stored_scripts.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace kuv {

class TAreaElement;
class TDistrictArea;
class TEntity;
class TGeometryElement;
class TSpatialAnalysisTool;

// For every district area of FrameAreas (a feature named by the district's
// number) the divider makes empty work layers in WorkEntity, one for each
// source layer, fills them with the features of the source layers that lie
// in the district (the features themselves, not copies) and posts
// ExportScript (message 113), which writes them as the district's block at
// FullBlockName. The tool writes no file itself.
class TLHCDivider : public TTool {
  KUV_CLASS(TLHCDivider)
public:
  void DoIt() override;
  // Empty work layers of the source layers' classes and names.
  void CreateWorkModel();
  // Fills the work layers with what lies in the district area.
  void SelectByArea(TAreaElement* area);
  void RunExportScript();
  // Frees the work layers; the features stay in the source layers.
  void FreeWorkModel();

  const std::string& GetSourceDirectory() const { return FSourceDirectory; }
  void SetSourceDirectory(const std::string& value) { FSourceDirectory = value; }
  const std::string& GetDestinationDirectory() const { return FDestinationDirectory; }
  void SetDestinationDirectory(const std::string& value) { FDestinationDirectory = value; }
  const std::string& GetExportScript() const { return FExportScript.Get(); }
  void SetExportScript(const std::string& value) { FExportScript.Set(value); }
  TEntity* GetFrameAreas() const { return FFrameAreas.Get(); }
  void SetFrameAreas(TEntity* value) { FFrameAreas = value; }
  TEntity* GetSourceEntity() const { return FSourceEntity.Get(); }
  void SetSourceEntity(TEntity* value) { FSourceEntity = value; }
  TEntity* GetWorkEntity() const { return FWorkEntity.Get(); }
  void SetWorkEntity(TEntity* value) { FWorkEntity = value; }
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  std::string GetFullBlockName() const;
  int32_t GetBrzda() const { return FBrzda; }
  void SetBrzda(int32_t value) { FBrzda = value; }
  bool GetARE_DET_By_LS_KOD() const { return FARE_DET_By_LS_KOD; }
  void SetARE_DET_By_LS_KOD(bool value) { FARE_DET_By_LS_KOD = value; }
  const std::string& GetActualName() const { return FActualName; }
  void SetActualName(const std::string& value) { FActualName = value; }

  // Whether a district name may become a folder name: not empty, no ".."
  // and no path separator.
  static bool IsSafeDistrictName(const std::string& name);

private:
  // Whether the feature of a layer selected by location lies in the district.
  bool takeByLocation(TGeometryElement* feature, TAreaElement* area, const TDistrictArea& district,
                      bool linesByAreas, TSpatialAnalysisTool& relate);
  // Whether the line bounds an area feature taken into the stand-group layer.
  bool boundsTakenArea(TElement* line, int depth = 0) const;

  std::string FSourceDirectory, FDestinationDirectory, FBlockName, FActualName;
  TStoredScript FExportScript;
  TElementRef<TEntity> FFrameAreas, FSourceEntity, FWorkEntity;
  int32_t FBrzda = 0;
  bool FARE_DET_By_LS_KOD = false;
  // The area features taken into the stand-group area layer during one SelectByArea.
  std::unordered_set<const TElement*> FTakenAreas;
};

void RegisterLHCDividerClasses();

} // namespace kuv
