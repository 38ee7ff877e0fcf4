// The check of lines that come too close to each other without meeting at a node.
#pragma once

#include "processing/checks/geometric_checks.h"

#include <string>

namespace kuv {

class TEntity;
class TPolyLineElement;

// A layer check: one DoIt examines the lines of Lines (against each other,
// or against RefLines with TwoLayers) and records every place where a
// vertex comes within Tolerance of another line's vertex ("BB") or segment
// ("BL", "LB") or where two segments cross ("LL"); a crossing that cannot be
// computed (parallel segments, numbers out of range) is recorded as "ERR".
// Each finding lies on the examined line, so in one layer a pair is met from
// both sides. The quad tree, walker and scratch list of a run are freed at
// its end; the findings gather in Errors across runs. With Old set the
// vertices are snapped onto the other lines by the editor's snapping tool.
class TCheck_LIN_Approaching : public TCheckSpaceEntity {
  KUV_CLASS(TCheck_LIN_Approaching)
public:
  void DoIt() override;
  std::string GetErrorMsg() override { return FFindingText; }

  // The older method: approaching vertices found by snapping.
  void DoIt_();
  // Examines one pair; the findings go to Input, which must be Line1's feature.
  void Process(TPolyLineElement* Line1, TPolyLineElement* Line2);

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetRefLines() const { return FRefLines; }
  void SetRefLines(TEntity* value) { FRefLines = value; }
  TEntity* GetErrLines() const { return FErrLines; }
  void SetErrLines(TEntity* value) { FErrLines = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  bool GetTwoLayers() const { return FTwoLayers; }
  void SetTwoLayers(bool value) { FTwoLayers = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  bool GetOld() const { return FOld; }
  void SetOld(bool value) { FOld = value; }
  bool GetEnds() const { return FEnds; }
  void SetEnds(bool value) { FEnds = value; }
  bool GetSkipSamePoints() const { return FSkipSamePoints; }
  void SetSkipSamePoints(bool value) { FSkipSamePoints = value; }
  bool GetENdsNeighborhood() const { return FENdsNeighborhood; }
  void SetENdsNeighborhood(bool value) { FENdsNeighborhood = value; }

private:
  // Records a finding with its text at (x, y).
  void finding(const std::string& text, double x, double y);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FRefLines;
  TElementRef<TEntity> FErrLines;
  double FTolerance = 0;
  std::string FComment;
  bool FTwoLayers = false;
  bool FSilentMode = false;
  bool FOld = false;
  bool FEnds = false;
  bool FSkipSamePoints = false;
  bool FENdsNeighborhood = false;
  std::string FFindingText;
  // Process met a crossing that could not be computed.
  bool FCrossingFailed = false;
};

void RegisterApproachCheckClasses();

} // namespace kuv
