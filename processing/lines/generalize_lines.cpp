// Line generalisation within a tolerance.
#include "processing/lines/generalize_lines.h"

#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <cmath>
#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(TGeneralizeLines, TTool, "t_GeneralizeLines") {
  using T = TGeneralizeLines;
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

std::string TGeneralizeLines::NumberToPropertyName(int32_t number) {
  return number == 0 ? "Tolerance" : "Comment";
}

int TGeneralizeLines::GeneralizeLine(TPolyLineElement* line, double tolerance) {
  const int count = line->GetCoordsCount();
  if (count < 3) return 0;
  std::vector<double> xs(count), ys(count);
  for (int i = 0; i < count; ++i) {
    T2DCoordinate* vertex = line->GetCoordElement(i);
    xs[i] = vertex->GetX();
    ys[i] = vertex->GetY();
  }
  // Whether every vertex strictly between `from` and `to` lies within the
  // tolerance of the line through both (of the point, when they coincide).
  auto chordHolds = [&](int from, int to) {
    const double dx = xs[to] - xs[from], dy = ys[to] - ys[from];
    const double length = std::hypot(dx, dy);
    for (int j = to - 1; j > from; --j) {
      const double px = xs[j] - xs[from], py = ys[j] - ys[from];
      const double distance =
          length > 0 ? std::abs(dx * py - dy * px) / length : std::hypot(px, py);
      if (!(distance <= tolerance)) return false;
    }
    return true;
  };
  // Removals lie above every index the walk reads later: they are noted on
  // the original numbering and carried out at the end, from the last back.
  std::vector<int> removed;
  int anchor = count - 1;
  for (int k = count - 2; k >= 0; --k) {
    if (k - 1 >= 0 && anchor - (k - 1) >= 2 && chordHolds(k - 1, anchor)) continue;
    for (int j = anchor - 1; j > k; --j) removed.push_back(j);
    anchor = k;
  }
  std::vector<char> drop(static_cast<size_t>(count), 0);
  for (int index : removed) drop[static_cast<size_t>(index)] = 1;
  // The children from the last back, each vertex met in its turn.
  int vertex = count - 1;
  for (int i = line->Count() - 1; i >= 0 && vertex >= 0; --i) {
    if (line->At(i) != line->GetCoordElement(vertex)) continue;
    if (drop[static_cast<size_t>(vertex)]) line->FreeElementIndex(i);
    --vertex;
  }
  return static_cast<int>(removed.size());
}

void TGeneralizeLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (FTolerance <= 0) FTolerance = 0.001;
  if (FComment.empty()) FComment = GetName();
  TElementRef<TEntity> held = input;
  StartProgress(FComment, 0, input->GetLastIndex());
  for (int i = 0; held && i < held->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!held || i >= held->Count()) break;
    TElement* child = held->At(i);
    TPolyLineElement* line = nullptr;
    if (auto* feature = As<TDiredLineElement>(child))
      line = As<TPolyLineElement>(feature->GetGeometry());
    else
      line = As<TPolyLineElement>(child);
    if (line) GeneralizeLine(line, FTolerance);
  }
}

void RegisterGeneralizeLinesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGeneralizeLines::StaticClass());
}

} // namespace kuv
