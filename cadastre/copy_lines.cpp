// Copying the features of one layer into another.
#include "cadastre/copy_lines.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

// Two tools that walk the source entity by index, copy each feature, attach a geometry, let the
// source feature finish the copy through AfterCopy and add the result to the target. The first
// hands over the source geometry itself and skips features already represented in the target; the
// second builds a new polyline for each copy. Both start with checkLayers and do nothing when it
// fails.
KUV_IMPLEMENT_CLASS(TCopyLinesFromTo, TTool, "t_CopyLinesFromTo") {
  using T = TCopyLinesFromTo;
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Object<TEntity, &T::GetNewLines, &T::SetNewLines>("NewLines");
  b.Boolean<&T::GetDontSaveNewLines, &T::SetDontSaveNewLines>("DontSaveNewLines");
}

KUV_IMPLEMENT_CLASS(THardCopyLinesFromTo, TCopyLinesFromTo, "t_CopyLinesFromTo") {}

namespace {

// Whether an owner of the geometry other than the feature lies in the target.
bool representedIn(TGeometry* geometry, TElement* feature, TEntity* target) {
  // The feature is left out of the test because it may itself own the geometry; owners that are
  // not entities are ignored.
  for (int i = 0, n = geometry->GetOwnersCount(); i < n; ++i) {
    TEntity* owner = geometry->GetOwnerEntity(i);
    if (owner && owner != feature && owner->IsMyOwner(target)) return true;
  }
  return false;
}

} // namespace

std::string TCopyLinesFromTo::NumberToPropertyName(int32_t number) {
  return number == 0 ? "Output" : "Comment";
}

std::string THardCopyLinesFromTo::NumberToPropertyName(int32_t) { return "Output"; }

void TCopyLinesFromTo::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FNewLines.Get()) FNewLines = nullptr;
}

bool TCopyLinesFromTo::checkLayers(TEntity*& source, TEntity*& target) {
  TElement* input = GetInput();
  TElement* output = GetOutput();
  std::string message;
  // The null tests must precede the casts, since the later messages call GetName. The casts fill
  // source and target, so both are usable only when the result is true. Each message has fixed
  // text, so an empty one means success even without a Comment.
  if (!input)
    message = FComment + " Chybí zdrojová vrstva!";
  else if (!output)
    message = FComment + " Chybí cílová vrstva!";
  else if (!(source = As<TEntity>(input)))
    message = FComment + " zdroj(" + input->GetName() + ") není entita!";
  else if (!(target = As<TEntity>(output)))
    message = FComment + " cíl(" + output->GetName() + ") není entita!";
  if (message.empty()) return true;
  UI().ShowMessage(message);
  return false;
}

void TCopyLinesFromTo::step50(int index) {
  // Index 0 counts too: 120 features give steps at 0, 50 and 100.
  if (index % 50 != 0) return;
  SetProgress(index);
  ProcessMessages();
}

void TCopyLinesFromTo::addToTarget(TEntity* target, TElement* copy) {
  if (auto* rect = As<TRectEntity>(target))
    rect->AddAndUpdateRect(copy);
  else
    target->AddElement(copy);
}

void TCopyLinesFromTo::DoIt() {
  TEntity* source = nullptr;
  TEntity* target = nullptr;
  if (!checkLayers(source, target)) return;
  // The list is made even when DontSaveNewLines is set, and then stays empty.
  auto* newLines = new TPolyLineCollection;
  FNewLines = newLines;
  AddElement(newLines);
  StartProgress(FComment, 0, source->Count() - 1);
  for (int i = 0; i < source->Count(); ++i) {
    step50(i);
    // The message pump in step50 can run other code that shortens the source, so the index is
    // tested again before At.
    if (i >= source->Count()) break;
    auto* feature = As<TGeometryElement>(source->At(i));
    if (!feature) continue;
    TGeometry* geometry = feature->GetGeometry();
    // A feature without geometry is never skipped, so every run copies it again.
    if (geometry && representedIn(geometry, feature, target)) continue;
    auto* copy = As<TGeometryElement>(CreateElementCopy(feature));
    if (!copy) continue;
    if (geometry) copy->SetGeometry(geometry);
    feature->AfterCopy(copy);
    addToTarget(target, copy);
    if (!FDontSaveNewLines) newLines->AddAndUpdateRect(copy);
  }
}

void THardCopyLinesFromTo::DoIt() {
  TEntity* source = nullptr;
  TEntity* target = nullptr;
  if (!checkLayers(source, target)) return;
  StartProgress(FComment, 0, source->Count() - 1);
  for (int i = 0; i < source->Count(); ++i) {
    step50(i);
    if (i >= source->Count()) break;
    auto* feature = As<TGeometryElement>(source->At(i));
    auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    auto* copy = As<TGeometryElement>(CreateElementCopy(feature));
    if (!copy) continue;
    auto* newLine = As<TPolyLineElement>(CreateElementCopy(line));
    // When the line copy fails, the loop is skipped and the feature copy is still added, without a
    // new geometry.
    for (int v = 0, n = line->GetCoordsCount(); newLine && v < n; ++v)
      newLine->AddXY(line->GetX(v), line->GetY(v));
    if (newLine) {
      // Extent and label values come after the last vertex, and before the copy reaches
      // addToTarget, which may extend the target's rectangle.
      newLine->RecalculateRect();
      newLine->CalculateLabelProps();
      copy->SetGeometry(newLine);
    }
    feature->AfterCopy(copy);
    addToTarget(target, copy);
  }
}

void RegisterCopyLinesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCopyLinesFromTo::StaticClass());
  RegisterElementClass(&THardCopyLinesFromTo::StaticClass());
}

} // namespace kuv
