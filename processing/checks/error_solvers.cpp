// The error solvers.
#include "processing/checks/error_solvers.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_kinds.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/checks/check_framework.h"

#include <cmath>
#include <string>

namespace kuv {

// Repairs features that the checks reported, each solver being a tool that does its work in DoIt
// on the Input it was given. One removes a degenerate line, one thins out crowded vertices, and
// one walks a list of error elements and fills in the kind of the feature behind each. Input that
// does not suit a solver is left unchanged, in some cases with a message if ShowMessages is set.
// Repairs destroy elements, so the loops run backwards and pointers to destroyed elements must not
// be used afterwards.
KUV_IMPLEMENT_CLASS(TSolveErrors, TTool, "ErrorSolvers") {}

// --- zero line -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSolveZeroLine, TSolveErrors, "ErrorSolvers") {
  using T = TSolveZeroLine;
  b.Boolean<&T::GetShowMessages, &T::SetShowMessages>("ShowMessages");
  b.Boolean<&T::GetKillErrorElements, &T::SetKillErrorElements>("KillErrorElements");
}

// The line comes from the geometry of an error element, or is the Input itself. In the second case
// error is null, so no error element is removed, whatever KillErrorElements says.
void TSolveZeroLine::DoIt() {
  TTool::DoIt();
  TElement* input = GetInput();
  auto* error = As<TErrorGeometryElement>(input);
  auto* line = error ? As<TPolyLineElement>(error->GetGeometry()) : As<TPolyLineElement>(input);
  if (!line) return;
  // A line with fewer than two vertices is removed without asking for its length. A length that is
  // not a number compares unequal to 0 and is therefore refused.
  if (line->GetCoordsCount() >= 2 && line->GetLength() != 0) {
    if (FShowMessages)
      UI().ShowMessage("Rušit je možné jen linie s nulovou délkou a podobnými úchylkami!");
    return;
  }
  DestroyElement(line);
  if (FKillErrorElements && error) DestroyElement(error);
}

// --- vertices too close --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSolveCriticalLinePointDistances, TSolveErrors, "ErrorSolvers") {
  using T = TSolveCriticalLinePointDistances;
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Object<TEntity, &T::GetRefLines, &T::SetRefLines>("RefLines");
  b.Boolean<&T::GetKillErrorElements, &T::SetKillErrorElements>("KillErrorElements");
  b.Boolean<&T::GetShowMessages, &T::SetShowMessages>("ShowMessages");
}

void TSolveCriticalLinePointDistances::DoIt() {
  TTool::DoIt();
  auto* line = As<TPolyLineElement>(GetInput());
  // Written as a negation so that a tolerance that is not a number is turned away too. The default
  // of 0 also means that nothing is done.
  if (!line || !(FTolerance > 0)) return;
  const int n = line->GetCoordsCount();
  // With fewer than three vertices there is no inner one to remove, and the ends must stay.
  if (n < 3) {
    if (FShowMessages) UI().ShowMessage("Nelze opravit ... Krátká linie !");
    return;
  }
  TEntity* refLines = FRefLines;
  if (refLines && line->FindClassWithOwnerInOwners(&TDiredLineElement::StaticClass(), refLines)) {
    if (FShowMessages)
      UI().ShowMessage("Nelze opravit ... je součástí ref.vrstvy: " + refLines->GetName());
    return;
  }
  const double tolerance = FTolerance;
  // The limit itself counts as near: with tolerance 5, offsets 3 and 4 give exactly 5 and match.
  // Offsets 4 and 4 pass both axis tests but give about 5.66 and do not.
  auto near = [line, tolerance](int a, int b) {
    const double dx = line->GetX(a) - line->GetX(b);
    const double dy = line->GetY(a) - line->GetY(b);
    return std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance &&
           std::sqrt(dx * dx + dy * dy) <= tolerance;
  };
  // Going backwards, a removal does not shift the indexes still to come, and i + 1 is the nearest
  // surviving vertex. For x = 0, 3, 4, 5 and tolerance 1, the 4 goes because of the 5; the 3 is
  // then measured against the 5 and stays.
  for (int i = n - 2; i >= 1; --i)
    if (near(i, i + 1)) line->FreeElementIndex(i);
  // The loop compares inner vertices only with their successor, so the first pair is still open.
  // The count is read again because vertex 1 may by now be the last one, which must stay.
  if (line->GetCoordsCount() >= 3 && near(0, 1)) line->FreeElementIndex(1);
  if (!FKillErrorElements) return;
  for (int i = line->GetOwnersCount() - 1; i >= 0; --i) {
    // Destroying one error element may shorten the owner list by more than one entry, so the index
    // is tested again.
    if (i >= line->GetOwnersCount()) continue;
    if (auto* error = As<TErrorGeometryElement>(line->GetOwnerEntity(i))) DestroyElement(error);
  }
}

// --- kind from colour and symbol -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSolveDruhBarvaZnacka, TSolveErrors, "ErrorSolvers") {
  using T = TSolveDruhBarvaZnacka;
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer");
  b.Object<TDiredDruhCollection, &T::GetDruhy, &T::SetDruhy>("Druhy");
  b.Boolean<&T::GetByDruh, &T::SetByDruh>("ByDruh");
  b.Boolean<&T::GetKillErrorElements, &T::SetKillErrorElements>("KillErrorElements");
}

void TSolveDruhBarvaZnacka::DoIt() {
  TTool::DoIt();
  TElementRef<TEntity> input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0 || !FDruhy || !FLayer) return;
  StartProgress("Oprava Druhu podle barvy a Značky...", 0, input->GetLastIndex());
  int solved = 0;
  int unsolved = 0;
  // SolveOneError destroys the element at i when it succeeds, so the walk runs from the end. The
  // reference and the count are tested in each round because the list can change during solving
  // and ProcessMessages.
  for (int i = input->Count() - 1; i >= 0; --i) {
    if (!input) break;
    if (i >= input->Count()) continue;
    auto* error = As<TErrorGeometryElement>(input->At(i));
    if (!error) continue;
    if (SolveOneError(error))
      ++solved;
    else
      ++unsolved;
    SetProgress(i);
    SetProgressText(std::to_string(solved) + " objektů opraveno, " + std::to_string(unsolved) +
                    " nelze opravit automaticky");
    ProcessMessages();
  }
}

bool TSolveDruhBarvaZnacka::SolveOneError(TErrorGeometryElement* error) {
  TGeometry* geometry = error ? error->GetGeometry() : nullptr;
  TEntity* layer = FLayer;
  TDiredDruhCollection* druhy = FDruhy;
  if (!geometry || !layer || !druhy) return false;
  TElement* feature = geometry->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), layer);
  if (!feature) return false;
  const int32_t barva = feature->GetPropertyLongIntByName("Barva");
  const int32_t znacka = feature->GetPropertyLongIntByName("Znacka");
  TDiredDruh* found = nullptr;
  // The search goes on after a match to prove it is the only one: two kinds with the same Barva
  // and Znacka give false, and both feature and error element stay as they were.
  for (int i = 0; i < druhy->Count(); ++i) {
    auto* druh = As<TDiredDruh>(druhy->At(i));
    if (!druh) return false;
    if (druh->FBarva != barva || druh->FZnacka != znacka) continue;
    if (found) return false;
    found = druh;
  }
  if (!found) return false;
  feature->SetPropertyLongIntByName("Druh", found->FKOD);
  // The caller's pointer is dead after this; DoIt uses only the returned result.
  DestroyElement(error);
  return true;
}

void RegisterErrorSolverClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TSolveZeroLine::StaticClass(), &TSolveCriticalLinePointDistances::StaticClass(),
        &TSolveDruhBarvaZnacka::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
