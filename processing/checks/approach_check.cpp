// The check of approaching lines: vertex-to-vertex, vertex-to-segment and crossing findings.
#include "processing/checks/approach_check.h"

#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "platform/application.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "processing/checks/identical_geometries.h"
#include "processing/checks/layer_quad_tree.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

struct TApproachPoint {
  double x;
  double y;
  bool operator==(const TApproachPoint&) const = default;
};

std::vector<TApproachPoint> verticesOf(TPolyElement* line) {
  std::vector<TApproachPoint> points;
  const int32_t n = line->GetCoordsCount();
  points.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) points.push_back({line->GetX(i), line->GetY(i)});
  return points;
}

double distance(const TApproachPoint& a, const TApproachPoint& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// The vertex range of a line for the vertex test: a start or end shared with
// the other line is left out with the vertices within tolerance of it.
void narrowRange(const std::vector<TApproachPoint>& own, const std::vector<TApproachPoint>& other,
                 double tolerance, int& first, int& last) {
  const TApproachPoint& start = own.front();
  const TApproachPoint& end = own.back();
  const TApproachPoint& otherStart = other.front();
  const TApproachPoint& otherEnd = other.back();
  if (start == otherStart || start == otherEnd) {
    first = 1;
    while (first <= last && distance(own[static_cast<size_t>(first)], start) <= tolerance) ++first;
  }
  if (end == otherStart || end == otherEnd) {
    last = std::min(last, static_cast<int>(own.size()) - 2);
    while (last >= first && distance(own[static_cast<size_t>(last)], end) <= tolerance) --last;
  }
}

// Whether the vertex p lies within tolerance of the segment a-b with its foot
// inside the segment; the foot and the distance then.
bool nearSegment(const TApproachPoint& p, const TApproachPoint& a, const TApproachPoint& b,
                 double tolerance, TApproachPoint& foot, double& d) {
  const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
  if (minX - tolerance > p.x + 1 || maxX + tolerance < p.x - 1 || minY - tolerance > p.y + 1 ||
      maxY + tolerance < p.y - 1)
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (!(length2 > 0) || !std::isfinite(length2)) return false;
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  foot = {a.x + t * dx, a.y + t * dy};
  constexpr double inside = 1e-4;
  if (foot.x < minX - inside || foot.x > maxX + inside || foot.y < minY - inside ||
      foot.y > maxY + inside)
    return false;
  d = distance(p, foot);
  return d <= tolerance;
}

// A crossing that cannot be computed.
class ECrossing : public std::exception {
public:
  const char* what() const noexcept override { return "crossing not computable"; }
};

// Whether the segments p1-p2 and q1-q2 cross, and where; raises ECrossing
// when the lines are parallel or the numbers leave the finite range.
bool crossing(const TApproachPoint& p1, const TApproachPoint& p2, const TApproachPoint& q1,
              const TApproachPoint& q2, TApproachPoint& at) {
  const double rx = p2.x - p1.x, ry = p2.y - p1.y;
  const double sx = q2.x - q1.x, sy = q2.y - q1.y;
  const double divisor = rx * sy - ry * sx;
  if (divisor == 0 || !std::isfinite(divisor)) throw ECrossing();
  const double wx = q1.x - p1.x, wy = q1.y - p1.y;
  const double t = (wx * sy - wy * sx) / divisor;
  const double u = (wx * ry - wy * rx) / divisor;
  at = {p1.x + t * rx, p1.y + t * ry};
  if (!std::isfinite(t) || !std::isfinite(u) || !std::isfinite(at.x) || !std::isfinite(at.y))
    throw ECrossing();
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool hasFeatures(TEntity* layer) { return layer && layer->Count() > 0; }

} // namespace

KUV_IMPLEMENT_CLASS(TCheck_LIN_Approaching, TCheckSpaceEntity, "CheckApproaching") {
  using T = TCheck_LIN_Approaching;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines").Stored(false);
  b.Object<TEntity, &T::GetRefLines, &T::SetRefLines>("RefLines").Stored(false);
  b.Object<TEntity, &T::GetErrLines, &T::SetErrLines>("ErrLines").Stored(false);
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Boolean<&T::GetTwoLayers, &T::SetTwoLayers>("TwoLayers");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
  b.Boolean<&T::GetOld, &T::SetOld>("Old");
  b.Boolean<&T::GetEnds, &T::SetEnds>("Ends");
  b.Boolean<&T::GetSkipSamePoints, &T::SetSkipSamePoints>("SkipSamePoints");
  b.Boolean<&T::GetENdsNeighborhood, &T::SetENdsNeighborhood>("ENdsNeighborhood");
}

void TCheck_LIN_Approaching::finding(const std::string& text, double x, double y) {
  FFindingText = text;
  fail(x, y, true);
}

void TCheck_LIN_Approaching::DoIt() {
  TTool::DoIt();
  if (FOld) {
    DoIt_();
    return;
  }
  TEntity* lines = FLines;
  if (!hasFeatures(lines)) {
    if (!FSilentMode) UI().ShowMessage("CheckLinApproaching - Lines !!!!");
    return;
  }
  TEntity* compared = FTwoLayers ? FRefLines.Get() : lines;
  if (FTwoLayers && !hasFeatures(compared)) {
    if (!FSilentMode) UI().ShowMessage("CheckLinApproaching - RefLines !!!!");
    return;
  }
  StartProgress(FComment, 0, lines->GetLastIndex());
  SetProgressText("Příprava vrstev...");
  ProcessMessages();
  TLayerQuadTree tree(compared, "QT", GetNoProgress());
  SetProgressText("hop šup...");
  SetProgress(0);
  ProcessMessages();
  if (!tree.Tree()) return;

  // Lines with the same vertices give the same findings against any line:
  // the candidates of a walk are taken by classes of identical lines, one
  // line of a class examined for all, and the walk around a line is made
  // once for all the lines of its class (the same extent finds the same).
  TIdenticalGeometries identical;
  for (TElement* feature : compared->Elements())
    if (auto* line = As<TPolyLineElement>(FeatureGeometry(feature))) identical.Add(line);
  // How many lines of each class are still to be examined: a walk kept for a
  // class goes with its last line.
  std::unordered_map<int32_t, int32_t> toExamine;
  for (TElement* feature : lines->Elements())
    if (auto* line = As<TPolyLineElement>(FeatureGeometry(feature)))
      ++toExamine[identical.Add(line)];
  // Kept by reference: a walk serves its class's lines across the pauses in
  // which pending messages run.
  struct TCandidates {
    // The first candidate of the class met, and the first with another feature.
    TElementRef<TElement> Feature1;
    TElementRef<TPolyLineElement> Line1;
    TElementRef<TElement> Feature2;
    TElementRef<TPolyLineElement> Line2;
    // Every line of the class the walk met, for ErrLines.
    std::vector<TElementRef<TPolyLineElement>> Lines;
    bool InErrLines = false;
  };
  std::unordered_map<int32_t, std::vector<TCandidates>> walks; // by the class walked around
  std::vector<TCandidates> single;
  auto walkAround = [&](TPolyLineElement* line1, std::vector<TCandidates>& found) {
    double minX, minY, maxX, maxY;
    line1->GetExtent(minX, minY, maxX, maxY);
    std::unordered_map<int32_t, size_t> at; // a class's place in found
    std::unordered_set<TPolyLineElement*> seen;
    TQTreeWalker walk;
    for (TElement* e =
             walk.GetFirstElementForRectangle(tree.Tree(), minX, minY, maxX, maxY, FTolerance);
         e; e = walk.GetNextElement()) {
      auto* other = As<TGeometryElement>(e);
      auto* line2 = other ? As<TPolyLineElement>(other->GetGeometry()) : nullptr;
      if (!line2) continue;
      const auto [place, fresh] = at.try_emplace(identical.ClassOf(line2), found.size());
      if (fresh) found.emplace_back();
      TCandidates& c = found[place->second];
      if (!c.Line1) {
        c.Feature1 = other;
        c.Line1 = line2;
      } else if (!c.Line2 && other != c.Feature1.Get()) {
        c.Feature2 = other;
        c.Line2 = line2;
      }
      if (seen.insert(line2).second) c.Lines.push_back(line2);
    }
  };

  for (int i = 0; i < lines->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (i >= lines->Count()) break;
    }
    auto* feature = As<TGeometryElement>(lines->At(i));
    auto* line1 = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line1) continue;
    SetInput(feature);
    const int32_t cls = identical.ClassOf(line1);
    std::vector<TCandidates>* found = &single;
    int32_t& later = toExamine[cls];
    if (--later > 0) {
      const auto [walked, fresh] = walks.try_emplace(cls);
      found = &walked->second;
      if (fresh) walkAround(line1, *found);
    } else if (const auto walked = walks.find(cls); walked != walks.end()) {
      single = std::move(walked->second);
      walks.erase(walked);
    } else {
      single.clear();
      walkAround(line1, single);
    }
    // The candidates first, then the pair tests: recording a finding may not
    // change the tree, but the walk is kept apart from them all the same.
    for (TCandidates& c : *found) {
      TPolyLineElement* line2 = c.Feature1.Get() != feature ? c.Line1.Get() : c.Line2.Get();
      if (!line2) continue; // only the examined feature itself
      FCrossingFailed = false;
      Process(line1, line2);
      // Each line of the class would have failed as this one did.
      if (FCrossingFailed && !c.InErrLines)
        if (TEntity* errLines = FErrLines) {
          for (TPolyLineElement* line : c.Lines)
            if (line && !line->IsMyOwner(errLines)) errLines->AddElement(line);
          c.InErrLines = true;
        }
    }
  }
}

void TCheck_LIN_Approaching::Process(TPolyLineElement* Line1, TPolyLineElement* Line2) {
  if (!Line1 || !Line2) return;
  const std::vector<TApproachPoint> p = verticesOf(Line1);
  const std::vector<TApproachPoint> q = verticesOf(Line2);
  if (p.empty() || q.empty()) return;
  const int m = static_cast<int>(p.size()) - 1;
  const int n = static_cast<int>(q.size()) - 1;
  const double tol = FTolerance;

  int iFirst = 0, iLast = m, jFirst = 0, jLast = n;
  if (!FENdsNeighborhood) {
    narrowRange(p, q, tol, iFirst, iLast);
    narrowRange(q, p, tol, jFirst, jLast);
  }

  // Vertex test.
  for (int i = iFirst; i <= iLast; ++i) {
    const TApproachPoint& pi = p[static_cast<size_t>(i)];
    for (int j = jFirst; j <= jLast; ++j) {
      const TApproachPoint& qj = q[static_cast<size_t>(j)];
      if (FSkipSamePoints && pi == qj) continue;
      if (std::fabs(qj.x - pi.x) > tol || std::fabs(qj.y - pi.y) > tol) continue;
      const double d = distance(pi, qj);
      if (!(d <= tol)) continue;
      const bool ends = (i == 0 || i == m) && (j == 0 || j == n);
      if (!FEnds && ends && d == 0) continue;
      finding("BB " + FloatToStrGeneral(d), pi.x, pi.y);
      if (!FFullCheck) return;
    }
  }

  // Segment tests.
  for (int a = 0; a <= m; ++a) {
    const TApproachPoint& pa = p[static_cast<size_t>(a)];
    const TApproachPoint* pa2 = a < m ? &p[static_cast<size_t>(a) + 1] : nullptr;
    for (int k = 0; k <= n; ++k) {
      const TApproachPoint& qk = q[static_cast<size_t>(k)];
      const TApproachPoint* qk2 = k < n ? &q[static_cast<size_t>(k) + 1] : nullptr;
      TApproachPoint foot{};
      double d = 0;
      if (qk2 && !(pa == qk) && !(pa == *qk2) && nearSegment(pa, qk, *qk2, tol, foot, d)) {
        finding("BL " + FloatToStrGeneral(d), pa.x, pa.y);
        if (!FFullCheck) return;
      }
      if (pa2 && !(qk == pa) && !(qk == *pa2) && nearSegment(qk, pa, *pa2, tol, foot, d)) {
        finding("LB " + FloatToStrGeneral(d), foot.x, foot.y);
        if (!FFullCheck) return;
      }
      if (pa2 && qk2 && !(pa == qk) && !(pa == *qk2) && !(qk == *pa2) && !(*pa2 == *qk2)) {
        try {
          TApproachPoint at{};
          if (crossing(pa, *pa2, qk, *qk2, at)) {
            finding("LL", at.x, at.y);
            if (!FFullCheck) return;
          }
        } catch (const std::exception&) {
          FCrossingFailed = true;
          finding("ERR", pa.x, pa.y);
          if (TEntity* errLines = FErrLines) {
            for (TPolyLineElement* line : {Line1, Line2})
              if (!line->IsMyOwner(errLines)) errLines->AddElement(line);
          }
          if (!FFullCheck) return;
        }
      }
    }
  }
}

void TCheck_LIN_Approaching::DoIt_() {
  TEntity* lines = FLines;
  if (!hasFeatures(lines)) {
    UI().ShowMessage("CheckLinApproaching - Input si žádá linie a ty nejsou !!!!");
    return;
  }
  StartProgress(FComment, 0, lines->GetLastIndex());
  SetProgressText("Příprava vrstev...");
  TLayerQuadTree tree(lines, "QT", GetNoProgress());
  SetProgressText("hop šup...");
  SetProgress(0);
  if (!tree.Tree()) return;

  TPointLineSnapTool snap;
  snap.SetFrameQT(tree.Tree());
  snap.SetSnapToLine(true);
  snap.SetSnapToLinePoint(true);
  snap.SetSnapToLineBody(true);
  snap.SetSnapDistance(FTolerance);
  for (int i = 0; i < lines->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (i >= lines->Count()) break;
    }
    auto* feature = As<TGeometryElement>(lines->At(i));
    auto* line = feature ? As<TPolyElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    SetInput(feature);
    const std::vector<TApproachPoint> vertices = verticesOf(line);
    if (vertices.empty()) continue;
    const int last = static_cast<int>(vertices.size()) - 1;
    for (int v = 0; v <= last; ++v) {
      const TApproachPoint& vertex = vertices[static_cast<size_t>(v)];
      snap.SetTabuElement(line);
      snap.SetX(vertex.x);
      snap.SetY(vertex.y);
      snap.DoIt();
      if (!snap.GetSnapped()) continue;
      const TApproachPoint snapped{snap.GetSnapX(), snap.GetSnapY()};
      bool found;
      if (snapped == vertex) {
        found = snap.GetSnapStatus() == 2 || (v != 0 && v != last);
      } else if (snapped == vertices.front() || snapped == vertices.back()) {
        snap.SetSnapToLinePoint(false);
        snap.DoIt();
        found = snap.GetSnapped() && snap.GetSnapStatus() == 2;
        snap.SetSnapToLinePoint(true);
      } else {
        found = true;
      }
      if (!found) continue;
      fail(vertex.x, vertex.y, true);
      if (!FFullCheck) break;
    }
  }
}

void RegisterApproachCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheck_LIN_Approaching::StaticClass());
}

} // namespace kuv
