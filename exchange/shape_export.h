// The shapefile export: the features of one layer written as a shapefile of points, lines or
// polygons with its index and, on request, its attribute table.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGeometry;
class TGeometryElementCollection;
class TShapeDBFTable;
class TStringListElement;
class TReplacingFile;
class TSHPExportElement;

// A script tool. The kind of the file follows the layer's first feature;
// features of another kind are reported to the protocol and get no record.
// Every record gets its row in the ".dbf" (when one is written), filled
// through the transfer model; outer rings are written clockwise, holes
// counter-clockwise, each ring closed. The ".shp", ".shx", ".dbf" and ".cpg"
// are written under temporary names and replace the old files only when all
// are complete.
class TExportSHPFile : public TTool {
  KUV_CLASS(TExportSHPFile)
public:
  ~TExportSHPFile() override;

  void DoIt() override;
  // 1, 3 or 5 by the first feature of Layer; 0 when it is none of those.
  int32_t FindShapeType();
  void CreateExportElements();
  void ExportToFile();
  // One field definition "name,type,width[,decimals]" appended to "DBF_Def".
  void SetNextFieldDef(const std::string& value);

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  TEntity* GetLayer() const { return FLayer.Get(); }
  void SetLayer(TEntity* value) { FLayer = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  // The child "T_Model": items named by a property, valued by a field name.
  TStringListElement* GetTransferModel();
  bool GetExportDBF() const { return FExportDBF; }
  void SetExportDBF(bool value) { FExportDBF = value; }
  const std::string& GetCRTFileName() const { return FCRTFileName; }
  void SetCRTFileName(const std::string& value) { FCRTFileName = value; }
  // The child "Export_Layer" with the features prepared for writing.
  TGeometryElementCollection* GetExportLayer();
  // The child "DBF_Def" with the field definitions.
  TEntity* GetFieldDefs();
  int32_t GetShapeType() const { return FShapeType; }

private:
  void report(const std::string& text);
  // Makes the table at path; false (after its message) when there is none.
  bool CreateDBF(const std::string& path);
  // Closes and frees the table; a failure to close raises.
  void CloseDBF();
  // Frees the table after a failure, passing over its own.
  void dropDBF();
  void ExportDBFRec(TSHPExportElement* feature);
  void writeRecord(TSHPExportElement* feature, TGeometry* geometry);

  std::string FFileName;
  TElementRef<TEntity> FLayer;
  std::string FComment;
  bool FExportDBF = false;
  std::string FCRTFileName;
  int32_t FShapeType = 0;
  TShapeDBFTable* FDBF = nullptr; // owned while writing
  TReplacingFile* FShp = nullptr;
  TReplacingFile* FShx = nullptr;
  uint64_t FShpSize = 0;
  uint64_t FShxSize = 0;
};

void RegisterShapeExportClasses();

} // namespace kuv
