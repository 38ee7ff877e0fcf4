// Point symbols extracted from line features.
#include "processing/lines/line_symbols.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TExtractSymbolsFromLines, TTool, "t_LineSymbols") {
  using T = TExtractSymbolsFromLines;
  b.Integer<&T::GetGroup, &T::SetGroup>("Group");
}

void TExtractSymbolsFromLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (!GetOutput()) {
    auto* points = new TPointCollection;
    AddElement(points);
    SetOutput(points);
  }
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  constexpr double quarterTurn = 1.5707963267948966;
  for (int i = 0; i < input->Count(); ++i) {
    auto* line = As<TDiredLineElement>(input->At(i));
    if (!line || line->FSymbol <= 0) continue;
    auto* point = new TPointElement;
    point->SetMinX(line->GetX());
    point->SetMinY(line->GetY());
    TGeometry* geometry = line->GetGeometry();
    point->SetAngle((geometry ? geometry->GetAngle() : 0) + quarterTurn);
    auto* feature = new TDiredPointElement;
    feature->SetGeometry(point);
    feature->FBarva = line->FBarva;
    feature->FZnacka = line->FSymbol;
    feature->FDruh = static_cast<int16_t>(FGroup);
    output->AddElement(feature);
  }
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
}

void RegisterLineSymbolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExtractSymbolsFromLines::StaticClass());
}

} // namespace kuv
