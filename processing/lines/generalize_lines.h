// Generalisation of lines: vertices lying within a tolerance of the chord between two kept
// vertices are removed, in place.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TPolyLineElement;

// Thins out the vertices of the lines of Input (DireD line features stand
// for their geometry; bare polylines are taken themselves). Walking from the
// end, each kept vertex is the farthest one back from the previous kept
// vertex up to which every vertex skipped stays within Tolerance (at most,
// perpendicular to the chord's line); the ends are always kept. Tolerance 0
// or less is taken as 0.001. Rectangles and label points are not recomputed.
class TGeneralizeLines : public TTool {
  KUV_CLASS(TGeneralizeLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  // Generalises one line; answers the number of vertices removed.
  static int GeneralizeLine(TPolyLineElement* line, double tolerance);

  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  double FTolerance = 0;
  std::string FComment;
};

void RegisterGeneralizeLinesClasses();

} // namespace kuv
