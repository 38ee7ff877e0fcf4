// Selectors: recursors that collect the elements of a tree that satisfy a condition.
#include "script/selectors.h"

#include "model/class_registry.h"
#include "platform/handles.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"
#include "script/syntax.h"

namespace kuv {

namespace {

// Collects tree elements that satisfy a textual condition into an output entity. StartWalk has a
// creator tool turn the text into a condition tree, and each variant's Process then binds an
// element to that tree through test and passes matches to select. The variants differ in what they
// accept and how far QGoInside lets the walk descend. Condition and creator are kept as handles
// and resolved at each use, so StartWalk must succeed before test can report a match.
template <class T> T* resolve(uint64_t handle) {
  return As<T>(static_cast<TObject*>(ResolveHandle(handle)));
}

} // namespace

// --- TSelector --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelector, TRecursor, "T_select") {
  b.FieldString<&TSelector::FCond>("Condition");
}

TOwnerEntity* TSelector::GetSelectedElements() {
  auto* output = As<TOwnerEntity>(GetOutput());
  if (!output) {
    output = new TOwnerEntity;
    output->SetName("Selected elements");
    SetOutput(output);
  }
  return output;
}

TCondition* TSelector::GetConditionTree() const { return resolve<TCondition>(FCondition); }

// Setting the current tree again returns before FreeParameter, which would otherwise release the
// very tree being set. Null drops the old tree and leaves handle 0.
void TSelector::SetConditionTree(TCondition* tree) {
  if (TCondition* previous = GetConditionTree()) {
    if (previous == tree) return;
    FreeParameter(previous);
  }
  FCondition = tree ? tree->Handle() : 0;
  if (tree) AddParameter(tree);
}

TCondCreator* TSelector::condCreator() {
  auto* creator = resolve<TCondCreator>(FCondCreator);
  if (!creator) {
    creator = new TCondCreator;
    creator->SetName("Condition Creator");
    AddTool(creator);
    FCondCreator = creator->Handle();
  }
  return creator;
}

bool TSelector::QProcessBefore(TElement*) { return true; }
bool TSelector::QProcessAfter(TElement*) { return false; }

void TSelector::StartWalk() {
  GetSelectedElements();
  if (IsRestBlank(FCond, 1)) throw SyntaxExcept("Ocekavam indentifikator", 1);
  TCondCreator* creator = condCreator();
  creator->SetCommand(FCond);
  try {
    creator->DoIt();
  } catch (...) {
    // The creator leaves a bare condition behind that nobody holds.
    auto* orphan = As<TCondition>(creator->GetOutput());
    // Detached from the creator before the delete below, which spares the selector's current tree
    // and a condition that has owners.
    creator->SetOutput(nullptr);
    if (orphan && orphan != GetConditionTree() && orphan->NoOwners()) delete orphan;
    throw;
  }
  // An output that is not a TCondition becomes null here, after which test is false for each
  // element.
  SetConditionTree(As<TCondition>(creator->GetOutput()));
}

bool TSelector::test(TElement* element) {
  TCondition* condition = GetConditionTree();
  if (!condition) return false;
  condition->SetParamItem(0, element);
  return condition->IsTrue();
}

void TSelector::select(TElement* element) { GetSelectedElements()->AddElement(element); }

// --- the variants ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAllSelector, TSelector, "T_select") {}

bool TAllSelector::QGoInside(TElement* element) { return element && element->Is<TEntity>(); }

void TAllSelector::Process(TElement* element) {
  if (test(element) && (element->Is<TOwnerElement>() || element->Is<TOwnerEntity>()))
    select(element);
}

KUV_IMPLEMENT_CLASS(TFirstSelector, TSelector, "T_select") {}

bool TFirstSelector::QGoInside(TElement* element) {
  return element && element->Is<TEntity>() && !Ffound;
}

// A match blocks descent until a later element fails and clears the flag, so separate branches can
// each yield a match.
void TFirstSelector::Process(TElement* element) {
  if (test(element) && element->GetOwnersCount() > 0) {
    select(element);
    Ffound = true;
  } else {
    Ffound = false;
  }
}

void TFirstSelector::Walk(TElement* element) {
  TSelector::Walk(element);
  Ffound = false;
}

void TFirstSelector::StartWalk() {
  Ffound = false;
  TSelector::StartWalk();
}

KUV_IMPLEMENT_CLASS(TAbsFirstSelector, TSelector, "T_select") {}

bool TAbsFirstSelector::QGoInside(TElement* element) {
  return element && element->Is<TEntity>() && !Ffound;
}

// The flag stays set until the next StartWalk, so one run selects at most one element, though the
// condition is still evaluated for later ones.
void TAbsFirstSelector::Process(TElement* element) {
  bool holds = test(element);
  if (Ffound) return;
  if (holds && element->GetOwnersCount() > 0) {
    select(element);
    Ffound = true;
  }
}

void TAbsFirstSelector::StartWalk() {
  Ffound = false;
  TSelector::StartWalk();
}

KUV_IMPLEMENT_CLASS(TLevelSelector, TSelector, "T_select") {
  b.FieldInteger<&TLevelSelector::FMaxLevel>("Maxlevel");
  b.FieldBoolean<&TLevelSelector::FOnlyLevel>("OnlyLevel");
}

// With FMaxLevel 2, entities at levels 0 and 1 are entered but not those at 2; FOnlyLevel then
// lets only level 2 through QProcessBefore.
bool TLevelSelector::QGoInside(TElement* element) {
  return element && element->Is<TEntity>() && FLevel < FMaxLevel;
}

bool TLevelSelector::QProcessBefore(TElement*) { return !FOnlyLevel || FLevel == FMaxLevel; }

void TLevelSelector::Process(TElement* element) {
  if (test(element) && element->GetOwnersCount() > 0) select(element);
}

void RegisterSelectorsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The base TSelector is left out; only the concrete variants are registered.
  for (const TClass* cls : {&TAllSelector::StaticClass(), &TFirstSelector::StaticClass(),
                            &TLevelSelector::StaticClass(), &TAbsFirstSelector::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
