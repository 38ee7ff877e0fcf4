// The node angle check.
#include "processing/checks/node_angle_check.h"

#include "drawing/page.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "network/break_line_connections.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// The second vertex of the branch's line counted from the node; the node
// itself when the line has no second vertex.
TDoubleCoord secondVertex(TNodeBranch* branch, const TDoubleCoord& node) {
  // Starting from the node covers a missing line and a line of one vertex.
  TDoubleCoord p = node;
  TPolyLineElement* line = branch->GetLine();
  // Index 1 is counted from the end that meets the node, as GetLineBegin tells, so a line that
  // ends at the node gives its last vertex but one.
  if (line && line->GetCoordsCount() > 1)
    line->GetOrientedCoord(1, branch->GetLineBegin(), p.X, p.Y);
  return p;
}

} // namespace

KUV_IMPLEMENT_CLASS(TCheck_LIN_NodeAngles, TCheckSpaceEntitySingleValue, "CheckNodeAngles") {
  using T = TCheck_LIN_NodeAngles;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

void TCheck_LIN_NodeAngles::DoIt() {
  TTool::DoIt();
  TEntity* lines = FLines;
  if (!lines || lines->Count() == 0) {
    UI().ShowMessage(GetName() + "- Input si žádá linie a ty nejsou !!!!");
    return;
  }
  // The default is written to the field itself, so MinValue reads 0.1 after the run.
  if (FMinValue == 0) FMinValue = 0.1;
  StartProgress(FComment, 0, 0);
  SetProgressText("Hledání uzlů ...");
  ProcessMessages();

  TEntity* nodes = nullptr;
  {
    TFindBreakLineConnections finder;
    finder.SetAllNodes(true);
    finder.SetNoProgress(GetNoProgress());
    finder.SetInput(lines);
    finder.DoIt();
    nodes = As<TEntity>(finder.GetOutput());
    // The finder gives up its output before it goes out of scope; the list then becomes a child of
    // this check.
    finder.SetOutput(nullptr);
  }
  if (!nodes) return;
  AddElement(nodes);
  // A single feature serves all failures of the run: it takes the line at fault just before each
  // one is recorded.
  auto* carrier = new TGeometryElement;
  AddElement(carrier);
  SetInput(carrier);

  SetMaxProgress(nodes->GetLastIndex());
  SetProgressText("kontrola úhlů ...");
  ProcessMessages();
  for (int i = 0; i < nodes->Count(); ++i) {
    // Progress moves at every 50th node. Handling messages may shorten the list, so the index is
    // tested again before it is used.
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (i >= nodes->Count()) break;
    }
    auto* node = As<TNode>(nodes->At(i));
    // A member that is not a node ends the whole walk, while a node with fewer than two branches
    // is merely passed over.
    if (!node) break;
    const int32_t count = node->GetBranchCount();
    if (count < 2) continue;
    const TDoubleCoord at{node->GetNodeX(), node->GetNodeY()};
    for (int32_t b = 0; b < count; ++b) {
      TNodeBranch* previous = node->Branch(b);
      // The remainder closes the circle: three branches give the pairs 0-1, 1-2 and 2-0. Two
      // branches give 0-1 and 1-0, so the angle is taken in both orders.
      TNodeBranch* next = node->Branch((b + 1) % count);
      if (!previous || !next) continue;
      const double angle = VertexAngle(secondVertex(previous, at), at, secondVertex(next, at));
      // Written as a negation so that an angle that is NaN is skipped too. An angle equal to
      // MinValue passes.
      if (!(angle < FMinValue)) continue;
      // The value and the carrier's line must be in place before fail records them.
      FValue = angle;
      carrier->SetGeometry(previous->GetLine());
      fail(at.X, at.Y, true);
    }
  }
}

void RegisterNodeAngleCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheck_LIN_NodeAngles::StaticClass());
}

} // namespace kuv
