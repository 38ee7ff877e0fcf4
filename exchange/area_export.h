// The area export to DireD blocks: areas numbered with their enclaves, their boundary lines
// written with the numbers of the areas on both sides, and the areas with one line each.
#pragma once

#include "exchange/dired_export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TAreaElement;
class TDiredAreaElement;
class TMovedItemContainer;
class TPolyLineAreaElement;
class TRectEntityQTree;

// Collects lines into Lines; reading Lines when it is unset makes an empty
// TPolyLineCollection that the caller frees (it is no child of the tool).
class TExtractAnyLines : public TTool {
  KUV_CLASS(TExtractAnyLines)
public:
  TEntity* GetLines();
  void SetLines(TEntity* value) { FLines = value; }
  // Appends the element unless Lines holds it already.
  virtual void AddLine(TElement* aElement);

protected:
  TElementRef<TEntity> FLines;
};

class TExtractAnyLinesForArea : public TExtractAnyLines {
  KUV_CLASS(TExtractAnyLinesForArea)
};

// The DireD lines whose polylines form the outer ring of Input (a DireD area
// over a line-linked area), in ring order; Output is Lines, or nil when a
// polyline of the ring belongs to no DireD line.
class TExtractBoundaryLinesForArea : public TExtractAnyLinesForArea {
  KUV_CLASS(TExtractBoundaryLinesForArea)
public:
  void DoIt() override;
};

// The boundary lines of every DireD area among the children of Input.
class TExtractLinesForAreas : public TExtractAnyLines {
  KUV_CLASS(TExtractLinesForAreas)
public:
  void DoIt() override;
  virtual void ExtractLinesForArea(TElement* anArea);
};

// Numbers the DireD areas among the children of Input (ID and Cislo 1, 2,
// ...) and marks their enclaves with the number of the area around them.
class TPrepareExportAreasToDired : public TTool {
  KUV_CLASS(TPrepareExportAreasToDired)
public:
  void DoIt() override;
  // When unset, reading extracts the boundary lines of Input into a new
  // collection that the caller frees.
  TEntity* GetLines();
  void SetLines(TEntity* value) { FLines = value; }
  int32_t GetDruh() const { return FDruh; }
  void SetDruh(int32_t value) { FDruh = value; }

private:
  void NumberArea(TDiredAreaElement* area);
  // The areas filling the hole ring, neighbours of each other included.
  void CollectEnclaves(TPolyLineAreaElement* ring, TDiredAreaElement* area,
                       std::vector<TDiredAreaElement*>& collected);

  TElementRef<TEntity> FLines;
  int32_t FDruh = 0;
  int32_t FNumber = 0;
};

// Writes an area layer (Input) and the lines that bound its areas into the
// block.
class TExportAreasToDired : public TExportDiredElements {
  KUV_CLASS(TExportAreasToDired)
public:
  void DoIt() override;
  virtual void ExportLines();
  virtual void ExportAreas();
  // The number of the area of Input on the line's left (aBegin) or right.
  int32_t AreaNoOnSide(TDiredLineElement* line, bool aBegin);

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  int16_t GetDruhLinii() const { return FDruhLinii; }
  void SetDruhLinii(int16_t value) { FDruhLinii = value; }
  bool GetDBFLinii() const { return FDBFLinii; }
  void SetDBFLinii(bool value) { FDBFLinii = value; }
  int16_t GetDruhPloch() const { return FDruhPloch; }
  void SetDruhPloch(int16_t value) { FDruhPloch = value; }
  const std::string& GetAreaExportComment() const { return FAreaExportComment; }
  void SetAreaExportComment(const std::string& value) { FAreaExportComment = value; }
  const std::string& GetLinesExportComment() const { return FLinesExportComment; }
  void SetLinesExportComment(const std::string& value) { FLinesExportComment = value; }

protected:
  TElementRef<TEntity> FLines;
  int16_t FDruhLinii = 0;
  bool FDBFLinii = false;
  int16_t FDruhPloch = 0;
  std::string FAreaExportComment;
  std::string FLinesExportComment;
};

// The area export whose features take their supplied values from the areas
// of AreaQTree that contain them, through the control folder's P<kind>.TDS.
class TExportAreasToDiredPropsFromAreaQTree : public TExportAreasToDired {
  KUV_CLASS(TExportAreasToDiredPropsFromAreaQTree)
public:
  void ExportObject(TElement* aObject) override;
  TRectEntityQTree* GetAreaQTree() const;
  void SetAreaQTree(TRectEntityQTree* value);

protected:
  void ForgetChild(TElement* child) override;

private:
  void CollectAreaProps(int32_t kind, TElement* area);

  TElementRef<TElement> FAreaQTree;
  TMovedItemContainer* FList = nullptr;
};

void RegisterAreaExportClasses();

} // namespace kuv
