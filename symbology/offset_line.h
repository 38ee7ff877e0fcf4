// TParalel: the parallel (offset) polyline of a polyline at a distance on one side.
#pragma once

#include "geometry/geometry_types.h"
#include "model/tools.h"

#include <cstdint>
#include <vector>

namespace kuv {

// A tool, not registered. Input: an entity whose coordinate children are the
// vertices of a polyline (other children are passed over). DoIt makes a new
// TRectEntity whose T2DCoordinate children are the vertices of the parallel
// and leaves it in Output; the caller owns and frees it (it is not a child
// of the tool). Inner bends are mitred; outer bends are mitred too with an
// accuracy of 0, otherwise rounded by an arc that stays within ProcRozs
// percent of the distance from the true circle. A line of fewer than two
// vertices has no parallel: the output is an empty entity.
class TParalel : public TTool {
  KUV_CLASS(TParalel)
public:
  void Setup(double ARozestup, bool AVpravo, double AProcRozs);
  void DoIt() override;

  // The vertices of the parallel of Body (empty for fewer than two).
  static std::vector<TDoubleCoord> ParalelniBody(const std::vector<TDoubleCoord>& Body,
                                                 double Rozestup, bool Vpravo, double ProcRozs);

  double GetRozestup() const { return FRozestup; }
  void SetRozestup(double value) { FRozestup = value; }
  bool GetVpravo() const { return FVpravo; }
  void SetVpravo(bool value) { FVpravo = value; }
  double GetProcRozs() const { return FProcRozs; }
  void SetProcRozs(double value) { FProcRozs = value; }

private:
  double FRozestup = 0;
  bool FVpravo = false;
  double FProcRozs = 0;
};

// The vertices of an entity: a polyline's through its vertex operations,
// otherwise the coordinate children in order.
std::vector<TDoubleCoord> VrcholyEntity(TEntity* Linie);

} // namespace kuv
