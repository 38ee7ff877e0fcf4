// Sharp vertices (spikes) of lines.
#pragma once

#include "model/tools.h"

namespace kuv {

class TPolyLineElement;

// Marks the inner vertices of the lines under Input (polylines, or features
// standing for their polylines) whose angle between their two segments is at
// most Angle: a TSingularity per vertex goes to Output (a new TRectEntity,
// the caller's, when none is set). Error 1 when Input is no entity.
class TFindSingularities : public TTool {
  KUV_CLASS(TFindSingularities)
public:
  static constexpr double kDefaultAngle = 2.356194490192345; // 3 pi / 4

  void DoIt() override;
  // Tests one line and adds its singular vertices to Output.
  void Process(TPolyLineElement* line);

  double GetAngle() const { return FAngle; }
  void SetAngle(double value) { FAngle = value; }
  bool GetNoBorderPoints() const { return FNoBorderPoints; }
  void SetNoBorderPoints(bool value) { FNoBorderPoints = value; }
  double GetBorderLength() const { return FBorderLength; }
  void SetBorderLength(double value) { FBorderLength = value; }

private:
  double FAngle = 0;
  bool FNoBorderPoints = false;
  double FBorderLength = 0;
};

void RegisterSingularityClasses();

} // namespace kuv
