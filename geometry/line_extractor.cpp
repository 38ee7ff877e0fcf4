// The line extractor: every polyline under an element tree, holes of areas included, collected
// into one entity.
#include "geometry/line_extractor.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <typeinfo>

namespace kuv {

KUV_IMPLEMENT_CLASS(TLineExtractor, TRecursor, "LineExtractor") {
  using T = TLineExtractor;
  b.Boolean<&T::GetCopyLines, &T::SetCopyLines>("CopyLines");
  b.Boolean<&T::GetNoDuplicates, &T::SetNoDuplicates>("NoDuplicates");
  b.Integer<&T::GetMaxLevel, &T::SetMaxLevel>("MaxLevel");
}

TLineExtractor::~TLineExtractor() = default;

TEntity* TLineExtractor::GetLines() const { return As<TEntity>(GetOutput()); }

void TLineExtractor::SetOutput(TElement* element) {
  if (element == GetOutput()) return;
  TElement* field = GetOutput();
  if (field) {
    TTool::SetOutput(nullptr);
    FreeElement(field);
  }
  if (element && IndexOf(element) < 0) AddElement(element);
  TTool::SetOutput(element);
}

bool TLineExtractor::QProcessBefore(TElement* element) {
  // The classes met by the hundred thousand are told without a class walk,
  // by the addresses of their type records (comparing names would cost a
  // string compare for every other class): any other record is asked.
  const std::type_info* type = &typeid(*element);
  if (type == &typeid(TPolyLineElement)) return true;
  if (type == &typeid(TGeometryElement)) return false;
  return As<TPolyLineElement>(element) != nullptr;
}

void TLineExtractor::Process(TElement* element) {
  if (!FCollected) return;
  if (FNoDuplicates && !FTaken.insert(element).second) return;
  FCollected->push_back(element);
}

bool TLineExtractor::QGoInside(TElement* element) {
  const bool limited = !FInHole && FMaxLevel > 0 && FLevel >= FMaxLevel;
  if (limited) return false;
  const std::type_info* type = &typeid(*element); // (as in QProcessBefore)
  if (type == &typeid(TGeometryElement)) return true;
  if (type == &typeid(TPolyLineElement)) return false;
  auto* area = As<TAreaElement>(element);
  if (area && !As<TMultiAreaElement>(element))
    if (TRectEntity* holes = area->GetHoles()) {
      FInHole = true;
      Walk(holes);
      FInHole = false;
    }
  return As<TEntity>(element) && !As<TPolyLineElement>(element);
}

void TLineExtractor::CollectLines(std::vector<TElement*>& lines) {
  struct TRun {
    TLineExtractor& extractor;
    ~TRun() {
      extractor.FCollected = nullptr;
      extractor.FTaken.clear();
    }
  } run{*this};
  FCollected = &lines;
  FTaken.clear();
  FInHole = false;
  TRecursor::DoIt();
}

void TLineExtractor::DoIt() {
  if (!GetOutput()) SetOutput(new TOwnerEntity);
  auto* output = As<TEntity>(GetOutput());
  if (!output) {
    PostTextMsgToOwners(8, "ERROR: LineExtractor expected TEntity at output!");
    return;
  }
  // The lines are gathered first and handed over after the walk, so the
  // walk sees the output as it was.
  std::vector<TElement*> lines;
  CollectLines(lines);
  if (FCopyLines) {
    for (TElement* e : lines) {
      auto* line = static_cast<TPolyLineElement*>(e);
      auto* copy = As<TPolyLineElement>(CreateElementCopy(line));
      if (!copy) continue;
      for (int i = 0; i < line->GetCoordsCount(); ++i) copy->AddXY(line->GetX(i), line->GetY(i));
      output->AddElement(copy);
    }
  } else {
    output->ReserveElements(output->Count() + static_cast<int>(lines.size()));
    for (TElement* line : lines) output->AddElement(line);
  }
}

void RegisterLineExtractorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLineExtractor::StaticClass());
}

} // namespace kuv
