// Closing the line network of a forest map: line ends and sharp vertices moved onto master lines.
#include "forest/join_lhc_lines.h"

#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "network/singularities.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <memory>

namespace kuv {

namespace {

// The polyline of a line feature that has two distinct ends; nil for
// anything else (no feature, no polyline, a single vertex, a closed line):
// such a line has no outward direction at its ends and is passed over.
TPolyLineElement* joinableLine(TElement* child) {
  auto* feature = As<TGeometryElement>(child);
  if (!feature) return nullptr;
  auto* line = As<TPolyLineElement>(feature->GetGeometry());
  if (!line) return nullptr;
  const int last = line->GetCoordsCount() - 1;
  if (last < 1) return nullptr;
  if (line->GetX(0) == line->GetX(last) && line->GetY(0) == line->GetY(last)) return nullptr;
  return line;
}

// The direction in which the line leaves through its first (begin) or its
// last vertex: from the neighbouring vertex to the end vertex.
double outwardAngle(TPolyLineElement* line, bool begin) {
  const int last = line->GetCoordsCount() - 1;
  const int end = begin ? 0 : last;
  const int inner = begin ? 1 : last - 1;
  double distance = 0, angle = 0;
  DistanceAndAngle({line->GetX(inner), line->GetY(inner)}, {line->GetX(end), line->GetY(end)},
                   distance, angle);
  return angle;
}

// Runs the snap tool from the end vertex of the line (its outward direction
// as the ray when the tool snaps in angle); answers whether it snapped.
bool snapEnd(TPointLineSnapTool* snap, TPolyLineElement* line, bool begin) {
  const int index = begin ? 0 : line->GetCoordsCount() - 1;
  snap->SetX(line->GetX(index));
  snap->SetY(line->GetY(index));
  if (snap->GetSnapInAngle()) snap->SetAngle(outwardAngle(line, begin));
  snap->DoIt();
  return snap->GetSnapped();
}

// Moves the vertex to the snapped point unless it lies there already; the
// position it had goes to the result first. Answers whether it moved.
bool moveToSnap(TPointLineSnapTool* snap, TPolyLineElement* line, int index,
                TPolyLineElement* result) {
  const double x = line->GetX(index), y = line->GetY(index);
  const double sx = snap->GetSnapX(), sy = snap->GetSnapY();
  if (x == sx && y == sy) return false;
  if (result) result->AddXY(x, y);
  line->SetX(index, sx);
  line->SetY(index, sy);
  return true;
}

void lineMoved(TPolyLineElement* line) {
  line->Update();
  line->CalculateLabelProps();
}

TPolyLineElement* namedPolyline(const char* name) {
  auto* line = new TPolyLineElement;
  line->SetName(name);
  return line;
}

} // namespace

KUV_IMPLEMENT_CLASS(TJoinLHCLines, TTool, "t_JoinLHCLines") {
  using T = TJoinLHCLines;
  b.Object<TEntity, &T::GetMasterLines, &T::SetMasterLines>("MasterLines");
  b.Object<TEntity, &T::GetSlaveLines, &T::SetSlaveLines>("SlaveLines");
  b.Boolean<&T::GetJoinMasterLines, &T::SetJoinMasterLines>("JoinMasterLines");
  b.Float<&T::GetMasterSnapDistance, &T::SetMasterSnapDistance>("MasterSnapDistance");
  b.Float<&T::GetSlaveSnapDistance, &T::SetSlaveSnapDistance>("SlaveSnapDistance");
  b.Boolean<&T::GetSnapInAngle, &T::SetSnapInAngle>("SnapInAngle");
  b.Float<&T::GetAngleTolerance, &T::SetAngleTolerance>("AngleTolerance");
  b.Boolean<&T::GetSingularities, &T::SetSingularities>("Singularities");
  b.Boolean<&T::GetNoBorderPoints, &T::SetNoBorderPoints>("NoBorderPoints");
  b.Float<&T::GetBorderLength, &T::SetBorderLength>("BorderLength");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Object<TPolyLineElement, &T::GetLResult, &T::SetLResult>("LResult");
  b.Object<TPolyLineElement, &T::GetLSing, &T::SetLSing>("LSing");
  b.Object<TPolyLineElement, &T::GetLSlave, &T::SetLSlave>("LSlave");
}

void TJoinLHCLines::SetLResult(TPolyLineElement* value) { ExchangeFieldElement(FLResult, value); }
void TJoinLHCLines::SetLSing(TPolyLineElement* value) { ExchangeFieldElement(FLSing, value); }
void TJoinLHCLines::SetLSlave(TPolyLineElement* value) { ExchangeFieldElement(FLSlave, value); }
void TJoinLHCLines::SetSings(TEntity* value) { ExchangeFieldElement(FSings, value); }

void TJoinLHCLines::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (!child) return;
  if (child == FLResult.Get()) FLResult = nullptr;
  if (child == FLSing.Get()) FLSing = nullptr;
  if (child == FLSlave.Get()) FLSlave = nullptr;
  if (child == FSings.Get()) FSings = nullptr;
}

void TJoinLHCLines::DoIt() {
  TEntity* master = GetMasterLines();
  if (!master) {
    UI().ShowMessage("JoinLHCLines - MasterLines not found !!!!");
    return;
  }
  TToolProgressRun progressRun(this);
  StartProgress(FComment, 0, 0);
  SetLResult(namedPolyline("ResMaster"));
  SetLSing(namedPolyline("ResSing"));
  SetLSlave(namedPolyline("ResSlave"));

  SetProgressText("Příprava vrstev...");
  ProcessMessages();
  // Built once: the lines stay in the cells of their extents before the joining.
  std::unique_ptr<TRectEntityQTree> tree(new TRectEntityQTree);
  tree->SetName("Master QT");
  auto* fill = new TAddEntityToQTree;
  fill->SetInput(master);
  fill->SetOutput(tree.get());
  RunAndFree(fill);

  if (FSingularities) {
    SetProgressText("Hledání singularit...");
    ProcessMessages();
    auto* search = new TFindSingularities;
    search->SetInput(master);
    search->SetNoBorderPoints(FNoBorderPoints);
    search->SetBorderLength(FNoBorderPoints && FBorderLength == 0 ? 10 : FBorderLength);
    search->DoIt();
    auto* found = As<TEntity>(search->GetOutput());
    DestroyElement(search);
    SetSings(found);
  }

  std::unique_ptr<TPointLineSnapTool> snap(new TPointLineSnapTool);
  snap->SetFrameQT(tree.get());
  snap->SetSnapToLine(true);
  snap->SetSnapToLinePoint(true);
  snap->SetSnapToLineBody(true);
  snap->SetSnapDistance(FMasterSnapDistance);
  snap->SetSnapInAngle(FSnapInAngle);
  snap->SetAngleTolerance(FAngleTolerance);

  joinMasterLines(snap.get());
  if (FSingularities) joinSingularities(snap.get());
  if (GetSlaveLines()) joinSlaveLines(snap.get());
}

void TJoinLHCLines::joinMasterLines(TPointLineSnapTool* snap) {
  SetProgressText("Připojování Master Lines");
  SetMaxProgress(GetMasterLines() ? GetMasterLines()->GetLastIndex() : 0);
  SetProgress(0);
  ProcessMessages();
  // A line shorter than twice the snap distance that hangs by its other end
  // on an end of the line found is not pulled onto that line's end as well.
  const auto guardAllows = [&](TPolyLineElement* line, int other) {
    if (line->GetLength() >= 2 * FMasterSnapDistance) return true;
    auto* target = As<TPolyElement>(snap->GetOutput());
    const int count = target ? target->GetCoordsCount() : 0;
    if (count == 0) return true;
    const double x = line->GetX(other), y = line->GetY(other);
    for (int end : {0, count - 1})
      if (x == target->GetX(end) && y == target->GetY(end)) return false;
    return true;
  };
  // Messages handled on the way may shorten the list: it is read anew.
  for (int i = 0; GetMasterLines() && i < GetMasterLines()->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (!GetMasterLines() || i >= GetMasterLines()->Count()) break;
    }
    TPolyLineElement* line = joinableLine(GetMasterLines()->At(i));
    if (!line) continue;
    const int last = line->GetCoordsCount() - 1;
    snap->SetTabuElement(line);
    bool changed = false;
    if (snapEnd(snap, line, true) && guardAllows(line, last))
      changed |= moveToSnap(snap, line, 0, GetLResult());
    if (snapEnd(snap, line, false) && guardAllows(line, 0))
      changed |= moveToSnap(snap, line, last, GetLResult());
    if (changed) lineMoved(line);
  }
}

void TJoinLHCLines::joinSingularities(TPointLineSnapTool* snap) {
  TEntity* sings = GetSings();
  SetProgressText("Připojování Singularit");
  SetMaxProgress(sings ? sings->GetLastIndex() : 0);
  SetProgress(0);
  snap->SetSnapInAngle(false);
  for (int i = 0; GetSings() && i < GetSings()->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!GetSings() || i >= GetSings()->Count()) break;
    auto* sing = As<TSingularity>(GetSings()->At(i));
    TPolyLineElement* line = sing ? sing->GetLine() : nullptr;
    if (!line) continue;
    const int index = sing->GetCoordIndex();
    if (index < 0 || index >= line->GetCoordsCount()) continue;
    snap->SetTabuElement(line);
    snap->SetX(sing->GetSX());
    snap->SetY(sing->GetSY());
    snap->DoIt();
    if (!snap->GetSnapped()) continue;
    if (line->GetX(index) == snap->GetSnapX() && line->GetY(index) == snap->GetSnapY()) continue;
    if (TPolyLineElement* result = GetLSing()) result->AddXY(sing->GetSX(), sing->GetSY());
    line->SetX(index, snap->GetSnapX());
    line->SetY(index, snap->GetSnapY());
    lineMoved(line);
  }
}

void TJoinLHCLines::joinSlaveLines(TPointLineSnapTool* snap) {
  snap->SetTabuElement(nullptr);
  snap->SetSnapInAngle(FSnapInAngle);
  snap->SetSnapDistance(FSlaveSnapDistance);
  SetProgressText("Připojování Slave Lines");
  SetMaxProgress(GetSlaveLines()->GetLastIndex());
  SetProgress(0);
  // An end that finds nothing along its direction is tried by distance.
  const auto joinEnd = [&](TPolyLineElement* line, bool begin) {
    const int index = begin ? 0 : line->GetCoordsCount() - 1;
    if (snapEnd(snap, line, begin)) return moveToSnap(snap, line, index, GetLSlave());
    if (!FSnapInAngle) return false;
    snap->SetSnapInAngle(false);
    const bool moved = snapEnd(snap, line, begin) && moveToSnap(snap, line, index, GetLSlave());
    snap->SetSnapInAngle(true);
    return moved;
  };
  for (int i = 0; GetSlaveLines() && i < GetSlaveLines()->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (!GetSlaveLines() || i >= GetSlaveLines()->Count()) break;
    }
    TPolyLineElement* line = joinableLine(GetSlaveLines()->At(i));
    if (!line) continue;
    bool changed = joinEnd(line, true);
    changed |= joinEnd(line, false);
    if (changed) lineMoved(line);
  }
}

void RegisterJoinLHCLinesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TJoinLHCLines::StaticClass());
}

} // namespace kuv
