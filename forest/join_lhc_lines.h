// Closing the line network of a forest map before areas are built from it: line ends (and,
// on request, sharp vertices) moved onto nearby master lines.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TPointLineSnapTool;
class TPolyLineElement;

// Moves the end vertices of the master lines onto the nearest vertex or
// segment of another master line within MasterSnapDistance (in angle mode
// only along the line's outward direction), then, with Singularities, the
// sharp vertices of the master lines, and finally the ends of the slave
// lines onto the master lines within SlaveSnapDistance. Lines are features
// with a polyline geometry; lines of fewer than two vertices and closed
// lines are passed over. The position every moved vertex had before the
// move goes to LResult (master ends), LSing (sharp vertices) or LSlave
// (slave ends), in the order of the moves; each run makes them anew. The
// tool changes geometry only.
class TJoinLHCLines : public TTool {
  KUV_CLASS(TJoinLHCLines)
public:
  void DoIt() override;

  TEntity* GetMasterLines() const { return FMasterLines.Get(); }
  void SetMasterLines(TEntity* value) { FMasterLines = value; }
  TEntity* GetSlaveLines() const { return FSlaveLines.Get(); }
  void SetSlaveLines(TEntity* value) { FSlaveLines = value; }
  bool GetJoinMasterLines() const { return FJoinMasterLines; }
  void SetJoinMasterLines(bool value) { FJoinMasterLines = value; }
  double GetMasterSnapDistance() const { return FMasterSnapDistance; }
  void SetMasterSnapDistance(double value) { FMasterSnapDistance = value; }
  double GetSlaveSnapDistance() const { return FSlaveSnapDistance; }
  void SetSlaveSnapDistance(double value) { FSlaveSnapDistance = value; }
  bool GetSnapInAngle() const { return FSnapInAngle; }
  void SetSnapInAngle(bool value) { FSnapInAngle = value; }
  double GetAngleTolerance() const { return FAngleTolerance; }
  void SetAngleTolerance(double value) { FAngleTolerance = value; }
  bool GetSingularities() const { return FSingularities; }
  void SetSingularities(bool value) { FSingularities = value; }
  bool GetNoBorderPoints() const { return FNoBorderPoints; }
  void SetNoBorderPoints(bool value) { FNoBorderPoints = value; }
  double GetBorderLength() const { return FBorderLength; }
  void SetBorderLength(double value) { FBorderLength = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

  // The results and the sharp vertices found are children of the tool: a
  // new one replaces (and frees) the one before.
  TPolyLineElement* GetLResult() const { return FLResult.Get(); }
  void SetLResult(TPolyLineElement* value);
  TPolyLineElement* GetLSing() const { return FLSing.Get(); }
  void SetLSing(TPolyLineElement* value);
  TPolyLineElement* GetLSlave() const { return FLSlave.Get(); }
  void SetLSlave(TPolyLineElement* value);
  // The TSingularity elements of the last run that searched for them.
  TEntity* GetSings() const { return FSings.Get(); }
  void SetSings(TEntity* value);

protected:
  void ForgetChild(TElement* child) override;

private:
  void joinMasterLines(TPointLineSnapTool* snap);
  void joinSingularities(TPointLineSnapTool* snap);
  void joinSlaveLines(TPointLineSnapTool* snap);

  TElementRef<TEntity> FMasterLines;
  TElementRef<TEntity> FSlaveLines;
  bool FJoinMasterLines = false;
  double FMasterSnapDistance = 0;
  double FSlaveSnapDistance = 0;
  bool FSnapInAngle = false;
  double FAngleTolerance = 0;
  bool FSingularities = false;
  bool FNoBorderPoints = false;
  double FBorderLength = 0;
  std::string FComment;
  TElementRef<TPolyLineElement> FLResult;
  TElementRef<TPolyLineElement> FLSing;
  TElementRef<TPolyLineElement> FLSlave;
  TElementRef<TEntity> FSings;
};

void RegisterJoinLHCLinesClasses();

} // namespace kuv
