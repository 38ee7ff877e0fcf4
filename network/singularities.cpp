// Sharp vertices (spikes) of lines.
#include "network/singularities.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <algorithm>
#include <cmath>

namespace kuv {

// Walks the elements of Input, swaps a feature for its geometry and hands each polyline to
// Process, which measures the angle at inner vertices and appends a TSingularity to Output for the
// sharp ones. DoIt fills in the defaults and creates Output before the walk, since Process returns
// at once without an Output. The bounding rectangle of the result is recomputed once, after the
// last line.
KUV_IMPLEMENT_CLASS(TFindSingularities, TTool, "Topology") {
  using T = TFindSingularities;
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
  b.Boolean<&T::GetNoBorderPoints, &T::SetNoBorderPoints>("NoBorderPoints");
  b.Float<&T::GetBorderLength, &T::SetBorderLength>("BorderLength");
}

void TFindSingularities::DoIt() {
  SetError(0);
  if (FAngle == 0) FAngle = kDefaultAngle;
  auto* input = As<TEntity>(GetInput());
  if (!input) {
    SetError(1);
    return;
  }
  // Zero counts as unset here, so NoBorderPoints works with a minimum end segment length of 10.
  if (FNoBorderPoints && FBorderLength == 0) FBorderLength = 10;
  if (!GetOutput()) SetOutput(new TRectEntity);
  TToolProgressRun progressRun(this);
  const bool showProgress = input->GetLastIndex() > 600;
  if (showProgress) StartProgress("Singularity", 0, input->Count());
  for (int i = 0; i < input->Count(); ++i) {
    if (showProgress && i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // ProcessMessages can run other handlers that shorten the input, so the index is checked
      // again before At(i).
      if (i >= input->Count()) break;
    }
    TElement* e = input->At(i);
    if (auto* feature = As<TGeometryElement>(e)) e = feature->GetGeometry();
    if (auto* line = As<TPolyLineElement>(e)) Process(line);
  }
  if (auto* rect = As<TRectEntity>(GetOutput())) rect->ResetAndUpdate();
}

void TFindSingularities::Process(TPolyLineElement* line) {
  auto* output = As<TEntity>(GetOutput());
  if (!line || !output) return;
  const int count = line->GetCoordsCount();
  if (count < 3) return;
  const double limit = FAngle == 0 ? kDefaultAngle : FAngle;
  for (int k = 1; k <= count - 2; ++k) {
    const double vx = line->GetX(k), vy = line->GetY(k);
    if (FNoBorderPoints) {
      if (k == 1) {
        if (std::hypot(vx - line->GetX(0), vy - line->GetY(0)) < FBorderLength) continue;
      } else if (k == count - 2) {
        if (std::hypot(vx - line->GetX(count - 1), vy - line->GetY(count - 1)) < FBorderLength)
          continue;
      }
    }
    const double ax = line->GetX(k - 1) - vx, ay = line->GetY(k - 1) - vy;
    const double bx = line->GetX(k + 1) - vx, by = line->GetY(k + 1) - vy;
    // Stays 0 when a neighbour lies within 1e-10 of the vertex, where no direction can be
    // computed.
    double angle = 0;
    const bool aAtV = std::fabs(ax) <= 1e-10 && std::fabs(ay) <= 1e-10;
    const bool bAtV = std::fabs(bx) <= 1e-10 && std::fabs(by) <= 1e-10;
    if (!aAtV && !bAtV) {
      const double norm = std::hypot(ax, ay) * std::hypot(bx, by);
      // Neighbours at (-10, 0) and (0, 10) from the vertex give 0 / 100, a right angle, which the
      // default limit reports; on a straight run (-10, 0) and (10, 0) give -1, so pi, which it
      // does not.
      const double c = norm > 0 ? (ax * bx + ay * by) / norm : 1;
      // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
      angle = std::acos(std::clamp(c, -1.0, 1.0));
    }
    if (!(angle <= limit)) continue; // a NaN angle is no spike
    auto* s = new TSingularity;
    s->SetLine(line);
    s->SetCoordIndex(k);
    s->SetSX(vx);
    s->SetSY(vy);
    s->SetAngle(angle);
    s->SetMinX(vx - 1);
    s->SetMinY(vy - 1);
    s->SetMaxX(vx + 1);
    s->SetMaxY(vy + 1);
    output->AddElement(s);
  }
}

void RegisterSingularityClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFindSingularities::StaticClass());
}

} // namespace kuv
