// The forest block export pipelines: line, area, point and text layers of a forest management unit
// prepared and written as DireD blocks.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <string>

namespace kuv {

class TClass;
class TDiredLineElement;
class TEntity;
class TNode;
class TPolyElement;
class TQuickEntity;

// The common settings of the pipelines. A run that finishes may free the
// register of imported objects (the object model's child "TRegister").
class TExportLHCBasic : public TTool {
  KUV_CLASS(TExportLHCBasic)
public:
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  const std::string& GetControlDIR() const { return FControlDIR; }
  // A relative folder is kept resolved against the program's root folder;
  // an empty one gives that folder.
  void SetControlDIR(const std::string& value);
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  bool GetDBFromSource() const { return FDBFromSource; }
  void SetDBFromSource(bool value) { FDBFromSource = value; }
  bool GetAllInOriginal() const { return FAllInOriginal; }
  void SetAllInOriginal(bool value) { FAllInOriginal = value; }
  bool GetFreeRegisterIfPossible() const { return FFreeRegisterIfPossible; }
  void SetFreeRegisterIfPossible(bool value) { FFreeRegisterIfPossible = value; }

protected:
  // Whether BlockName names a block (not empty, not "0").
  bool hasBlock() const;
  void freeRegisterIfAsked();

  std::string FBlockName;
  std::string FControlDIR;
  std::string FComment;
  bool FDBFromSource = false;
  bool FAllInOriginal = false;
  bool FFreeRegisterIfPossible = false;
};

// The line pipeline: copies, joins and generalises the lines of LinesEntity
// as switched, builds their node topology and writes them with their links.
// The user's layer is never changed: joining and generalising always work
// on the tool's own copy (made when LinesEntity is not one already), which
// is the tool's child and lives until the tool is freed, as do the quad
// tree and nodes of the topology.
class TExportLHCLines : public TExportLHCBasic {
  KUV_CLASS(TExportLHCLines)
public:
  void DoIt() override;
  virtual void PrepareLines();
  void DoCreateLinesCopy();
  void DoJoinLines();
  void DoGeneralizeLines();

  TEntity* GetLinesEntity() const { return FLinesEntity; }
  void SetLinesEntity(TEntity* value) { FLinesEntity = value; }
  bool GetCreateTopology() const { return FCreateTopology; }
  void SetCreateTopology(bool value) { FCreateTopology = value; }
  bool GetCreateLinesCopy() const { return FCreateLinesCopy; }
  void SetCreateLinesCopy(bool value) { FCreateLinesCopy = value; }
  bool GetChangeLinesCopy() const { return FChangeLinesCopy; }
  void SetChangeLinesCopy(bool value) { FChangeLinesCopy = value; }
  int32_t GetLineCopyGroup() const { return FLineCopyGroup; }
  void SetLineCopyGroup(int32_t value) { FLineCopyGroup = value; }
  int32_t GetLineCopyColor() const { return FLineCopyColor; }
  void SetLineCopyColor(int32_t value) { FLineCopyColor = value; }
  int32_t GetLineCopySymbol() const { return FLineCopySymbol; }
  void SetLineCopySymbol(int32_t value) { FLineCopySymbol = value; }
  bool GetJoinLines() const { return FJoinLines; }
  void SetJoinLines(bool value) { FJoinLines = value; }
  bool GetJoin_IgnorePresnost() const { return FJoin_IgnorePresnost; }
  void SetJoin_IgnorePresnost(bool value) { FJoin_IgnorePresnost = value; }
  bool GetJoin_SameDirection() const { return FJoin_SameDirection; }
  void SetJoin_SameDirection(bool value) { FJoin_SameDirection = value; }
  bool GetGeneralizeLines() const { return FGeneralizeLines; }
  void SetGeneralizeLines(bool value) { FGeneralizeLines = value; }
  double GetGenerTolerance() const { return FGenerTolerance; }
  void SetGenerTolerance(double value) { FGenerTolerance = value; }

protected:
  void ForgetChild(TElement* child) override;
  // Copies the lines unless LinesEntity is this tool's copy already.
  void ensureOwnCopy();
  // Joins the two lines of one node; false when they may not be joined.
  bool joinAtNode(TNode* node);
  // Writes LinesEntity with a line export tool.
  void exportLines();

  TElementRef<TEntity> FLinesEntity;
  // The copy made last (a child of the tool).
  TElementRef<TEntity> FLinesCopy;
  bool FCreateTopology = false;
  bool FCreateLinesCopy = false;
  bool FChangeLinesCopy = false;
  int32_t FLineCopyGroup = 0;
  int32_t FLineCopyColor = 0;
  int32_t FLineCopySymbol = 0;
  bool FJoinLines = false;
  bool FJoin_IgnorePresnost = false;
  bool FJoin_SameDirection = false;
  bool FGeneralizeLines = false;
  double FGenerTolerance = 0;
};

// The area pipeline: the boundary lines (a line layer, or the areas' own
// boundaries) prepared as in the line pipeline, clean areas rebuilt from
// them, each given the kind, colour and symbol of the source area under its
// reference point, and written with their lines by the area export. The
// working layers and quad trees are the tool's children until it is freed.
class TExportLHCLinesAndAreas : public TExportLHCLines {
  KUV_CLASS(TExportLHCLinesAndAreas)
public:
  void DoIt() override;
  void CreateExportLines();
  void CreateNewAreas();
  void CreateExportAreas();
  void DoExport();

  TEntity* GetAreasEntity() const { return FAreasEntity; }
  // The tool becomes one of the layer's owners; the previous one is let go.
  void SetAreasEntity(TEntity* value);
  bool GetFindLinesInAreas() const { return FFindLinesInAreas; }
  void SetFindLinesInAreas(bool value) { FFindLinesInAreas = value; }
  int32_t GetMaxLineLevel() const { return FMaxLineLevel; }
  void SetMaxLineLevel(int32_t value) { FMaxLineLevel = value; }
  int32_t GetLineGroup() const { return FLineGroup; }
  void SetLineGroup(int32_t value) { FLineGroup = value; }
  int32_t GetLineColor() const { return FLineColor; }
  void SetLineColor(int32_t value) { FLineColor = value; }
  int32_t GetLineSymbol() const { return FLineSymbol; }
  void SetLineSymbol(int32_t value) { FLineSymbol = value; }
  int32_t GetAreaGroup() const { return FAreaGroup; }
  void SetAreaGroup(int32_t value) { FAreaGroup = value; }
  bool GetChangeAreaColorAndSymbol() const { return FChangeAreaColorAndSymbol; }
  void SetChangeAreaColorAndSymbol(bool value) { FChangeAreaColorAndSymbol = value; }
  int32_t GetAreaColor() const { return FAreaColor; }
  void SetAreaColor(int32_t value) { FAreaColor = value; }
  int32_t GetAreaSymbol() const { return FAreaSymbol; }
  void SetAreaSymbol(int32_t value) { FAreaSymbol = value; }
  const std::string& GetAreaColorPropertyName() const { return FAreaColorPropertyName; }
  void SetAreaColorPropertyName(const std::string& value) { FAreaColorPropertyName = value; }
  const std::string& GetAreaSymbolPropertyName() const { return FAreaSymbolPropertyName; }
  void SetAreaSymbolPropertyName(const std::string& value) { FAreaSymbolPropertyName = value; }
  int32_t GetHolesGroup() const { return FHolesGroup; }
  void SetHolesGroup(int32_t value) { FHolesGroup = value; }
  int32_t GetHolesColor() const { return FHolesColor; }
  void SetHolesColor(int32_t value) { FHolesColor = value; }
  int32_t GetHolesSymbol() const { return FHolesSymbol; }
  void SetHolesSymbol(int32_t value) { FHolesSymbol = value; }
  bool GetAreaInHa() const { return FAreaInHa; }
  void SetAreaInHa(bool value) { FAreaInHa = value; }
  int32_t GetRoundArea() const { return FRoundArea; }
  void SetRoundArea(int32_t value) { FRoundArea = value; }
  std::string GetAreaElementClassName() const;
  void SetAreaElementClassName(const std::string& value);

  TEntity* GetNewAreasString() const { return FNewAreasString; }
  TEntity* GetExportAreas() const { return FExportAreas; }
  TEntity* GetExportLines() const { return FExportLines; }
  const TClass* GetAreaElementClass() const { return FAreaElementClass; }

protected:
  void ForgetChild(TElement* child) override;

private:
  // Frees the working layer held in field (when it has no other owner) and
  // holds the new one as a child.
  void replaceChild(TElementRef<TEntity>& field, TEntity* value);

  TElementRef<TEntity> FAreasEntity;
  bool FFindLinesInAreas = false;
  int32_t FMaxLineLevel = 0;
  int32_t FLineGroup = 0;
  int32_t FLineColor = 0;
  int32_t FLineSymbol = 0;
  int32_t FAreaGroup = 0;
  bool FChangeAreaColorAndSymbol = false;
  int32_t FAreaColor = 0;
  int32_t FAreaSymbol = 0;
  std::string FAreaColorPropertyName;
  std::string FAreaSymbolPropertyName;
  int32_t FHolesGroup = 0;
  int32_t FHolesColor = 0;
  int32_t FHolesSymbol = 0;
  bool FAreaInHa = false;
  int32_t FRoundArea = 0;
  const TClass* FAreaElementClass = nullptr;
  TElementRef<TEntity> FNewAreasString;
  TElementRef<TEntity> FExportAreas;
  TElementRef<TEntity> FExportLines;
};

// The point pipeline: PointsEntity written as a point block.
class TExportLHCPoints : public TExportLHCBasic {
  KUV_CLASS(TExportLHCPoints)
public:
  void DoIt() override;
  TEntity* GetPointsEntity() const { return FPointsEntity; }
  void SetPointsEntity(TEntity* value) { FPointsEntity = value; }

private:
  TElementRef<TEntity> FPointsEntity;
};

// The text pipeline: the DireD texts of Input written as a text block,
// numbered 1 to n, and the block's key file with its code page.
class TExportLHCTexts : public TExportLHCBasic {
  KUV_CLASS(TExportLHCTexts)
public:
  void DoIt() override;
  const std::string& GetCodePageStr() const { return FCodePageStr; }
  void SetCodePageStr(const std::string& value) { FCodePageStr = value; }

private:
  std::string FCodePageStr;
};

// The CODEPAGE value of a block's key file for a code page: one that a
// block reader maps back to the same page (852, 1250, 867, 437).
std::string DiredCodePageText(TCodePage cp);

// Removes the vertices of a polyline that lie within tolerance of the
// straight line through the vertices around them, walking back from the
// last vertex; the ends stay. Polylines of fewer than 3 vertices stay.
void GeneralizePolyline(TPolyElement* line, double tolerance);

// The nodes of the lines under lines where exactly two line ends meet, each
// with its two branches. The line-end tree that holds the nodes becomes a
// child of holder and is answered (its lists of line ends are dropped, so
// that only the nodes own the lines besides their features); list receives
// the nodes. Nil when lines hold no polyline.
TEntity* FindTwoEndNodes(TEntity* lines, TEntity* holder, TQuickEntity* list);

void RegisterLHCExportClasses();

} // namespace kuv
