// The sheet guide: guide pages made by the SMO sheets' factories, pruning to the selected
// sheets, the parts made on demand in their drawing order, and the guide's stream form.
#include "mapsheets/sheets/sheet_guide.h"

#include "mapsheets/sheets/national_sheets.h"
#include "model/class_registry.h"
#include "model/string_utils.h"

namespace kuv {

namespace {

// Prunes the guide from the top down and keeps its parts in step with its child list. TGuide calls
// the 1:50 000 pages, these call their detail pages, and the 1:5 000 and 1:10 000 pages drop their
// unselected sheets. The user map spaces, ZM space, ZM sheets and vector drawing are children of
// the guide, each also held in a reference that is filled on first request. Save and Load work on
// the references directly, while the getters of the drawing and the user map spaces go through
// ensureParts, which also restores the drawing order.
const char* const kVectorsName = "Vektorová kresba průvodce";
const char* const kUserSpacesName = "Uživatelské mapové prostory";

// Every unselected sheet of each column goes, last first; then the columns
// left empty.
void keepSelected(TSpaceTree* page) {
  TSpaceMatrix* matrix = page->HeldMatrix();
  if (!matrix) return;
  // Counting down keeps the indexes still to visit valid: freeing sheet 2 of 0, 1, 2 leaves 0 and
  // 1 in place.
  for (int c = matrix->Count() - 1; c >= 0; --c) {
    auto* column = As<TSpaces>(matrix->At(c));
    if (!column) continue;
    for (int s = column->Count() - 1; s >= 0; --s) {
      auto* sheet = As<TMapSpace>(column->At(s));
      if (sheet && !sheet->GetSelected()) column->FreeElement(sheet);
    }
    // Tested after the sheets are gone, so a column emptied just now is caught too.
    if (column->GetNoSpaces()) matrix->FreeElement(column);
  }
}

// Each detail page prunes itself, columns and sheets from the first.
void pruneDetail(TSpaceTree* page) {
  TSpaceMatrix* matrix = page->HeldMatrix();
  if (!matrix) return;
  // Counting up works here because the walk itself frees nothing from this page; each detail page
  // prunes through its own override.
  for (int c = 0; c < matrix->Count(); ++c)
    if (auto* column = As<TSpaces>(matrix->At(c)))
      for (int s = 0; s < column->Count(); ++s)
        if (auto* detail = As<TSpaceTree>(column->At(s))) detail->FreeEmptySpaces();
}

} // namespace

KUV_IMPLEMENT_CLASS(TUserMapSpaces, TRectEntity, "Guide") {}
KUV_IMPLEMENT_CLASS(TVectors, TOwnerEntity, "Guide") {}
KUV_IMPLEMENT_CLASS(TGuidePage_2, TSMO_2, "Guide") {}

KUV_IMPLEMENT_CLASS(TGuidePage_5, TSMO_5, "Guide") {
  using T = TGuidePage_5;
  for (const char* flag : {"CIT", "RAS", "RAK", "TRAS", "TRAK"})
    b.Boolean<&T::GetFlag, nullptr>(flag).Stored(false);
}

void TGuidePage_5::FreeEmptySpaces() { keepSelected(this); }

KUV_IMPLEMENT_CLASS(TGuidePage_10, TSMO_10, "Guide") {}

void TGuidePage_10::FreeEmptySpaces() { keepSelected(this); }

KUV_IMPLEMENT_CLASS(TGuidePage_25, TSMO_25, "Guide") {}

void TGuidePage_25::FreeEmptySpaces() {
  // The detail has to go first: the inherited pruning can find a page empty only after its sheets
  // were freed.
  pruneDetail(this);
  TSMO_25::FreeEmptySpaces();
}

KUV_IMPLEMENT_CLASS(TGuidePage_50, TSMO_50, "Guide") {}

void TGuidePage_50::FreeEmptySpaces() {
  pruneDetail(this);
  TSMO_50::FreeEmptySpaces();
}

// --- TGuide ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGuide, TSMO, "Guide") {
  using T = TGuide;
  // HasVectors reads the reference, not the getter, so that asking whether to store the drawing
  // does not make one.
  b.Object<TVectors, &T::GetVectors, &T::SetVectors>("Vectors").template StoredBy<&T::HasVectors>();
  b.Object<TUserMapSpaces, &T::GetUserMapSpaces, &T::SetUserMapSpaces>("UserMapSpaces")
      .template StoredBy<&T::HasUserMapSpaces>();
  b.Object<TMapsZM, &T::GetZM, nullptr>("ZM").Stored(false);
  b.Object<TZMSpace, &T::GetZMSpace, nullptr>("ZMSpace").Stored(false);
}

TMapsZM* TGuide::GetZM() {
  // Load does not fill FZM, so the search by name finds a ZM child that is already there before a
  // new one is made.
  if (!FZM) FZM = As<TMapsZM>(FindOrCreateElementName(&TMapsZM::StaticClass(), "ZM"));
  return FZM.Get();
}

TZMSpace* TGuide::GetZMSpace() {
  if (!FZMSpace) {
    // The search is by class, which is what the static_cast relies on.
    auto* space = static_cast<TZMSpace*>(FindElementClass(&TZMSpace::StaticClass()));
    if (!space) {
      space = new TZMSpace;
      AddElement(space);
    }
    FZMSpace = space;
  }
  return FZMSpace.Get();
}

void TGuide::ensureParts() {
  if (!FUserMapSpaces) {
    auto* spaces = new TUserMapSpaces;
    spaces->SetName(kUserSpacesName);
    AddElement(spaces);
    FUserMapSpaces = spaces;
  }
  TZMSpace* zmSpace = GetZMSpace();
  TMapsZM* zm = GetZM();
  if (!FVectors) {
    auto* vectors = new TVectors;
    vectors->SetName(kVectorsName);
    AddElement(vectors);
    FVectors = vectors;
  }
  // Moves an element only towards the front; one that is missing or already before its anchor
  // stays put.
  auto moveBefore = [this](TElement* moved, TElement* anchor) {
    const int from = IndexOf(moved), to = IndexOf(anchor);
    if (from < 0 || to < 0 || to > from) return;
    RemoveElementIndex(from);
    // The element goes back in after its removal, so RemoveElementIndex must not free it.
    InsertElement(IndexOf(anchor), moved);
  };
  // The ZM sheets move first because they anchor the second move. With U, V, S, Z for user spaces,
  // vectors, ZM space and ZM sheets, the first move gives U, Z, V, S and the second U, S, Z, V; in
  // the other order S would end up last.
  moveBefore(zm, FVectors.Get());
  moveBefore(zmSpace, zm);
}

TVectors* TGuide::GetVectors() {
  ensureParts();
  return FVectors.Get();
}

TUserMapSpaces* TGuide::GetUserMapSpaces() {
  ensureParts();
  return FUserMapSpaces.Get();
}

template <class T> void TGuide::exchangePart(TElementRef<T>& field, T* value) {
  T* present = field.Get();
  if (present == value) return;
  // The reference changes before the old part is freed, so it does not point at a freed element. A
  // null value just drops the part, and the next getter call makes a new one.
  field = value;
  if (value && IndexOf(value) < 0) AddElement(value);
  if (present && IndexOf(present) >= 0) FreeElement(present);
}

void TGuide::SetVectors(TVectors* value) { exchangePart(FVectors, value); }

void TGuide::SetUserMapSpaces(TUserMapSpaces* value) { exchangePart(FUserMapSpaces, value); }

// The sheets read become guide pages, because the script reader makes each one through NewSMO_50,
// which TGuide overrides.
void TGuide::CreateByStandardScript() { Create_SMO_50_ByScript(ExpandProgramPath("MAPLSMO.txt")); }

void TGuide::AddUserMapSpace(TUserMapSpace* space) {
  if (space) GetUserMapSpaces()->AddAndUpdateRect(space);
}

TUserMapSpace* TGuide::GetUserMapSpace(double x, double y) {
  TUserMapSpaces* spaces = GetUserMapSpaces();
  // Searching from the end lets the later space win where two overlap.
  for (int i = spaces->Count() - 1; i >= 0; --i)
    if (auto* space = As<TUserMapSpace>(spaces->At(i)); space && space->PointIsInside(x, y))
      return space;
  return nullptr;
}

void TGuide::FreeEmptySpaces(bool all) {
  if (all) pruneDetail(this);
  TSMO::FreeEmptySpaces();
}

// Load must read in this same order: the index's record, the drawing, the user map spaces.
void TGuide::Save(TValueWriter& writer) {
  TSMO::Save(writer);
  // The parts are children written before the guide: one made only now
  // would name an element the file does not hold, so a missing one is
  // written as none.
  SaveElement(FVectors.Get(), writer);
  SaveElement(FUserMapSpaces.Get(), writer);
}

void TGuide::Load(TValueReader& reader, TEntity* index) {
  TSMO::Load(reader, index);
  TElement* drawing = LoadElement(reader, index);
  TElement* spaces = LoadElement(reader, index);
  if (auto* vectors = As<TVectors>(drawing)) {
    FVectors = vectors;
  } else if (auto* older = As<TEntity>(drawing)) {
    auto* vectors = new TVectors;
    vectors->SetName(older->GetName());
    for (int i = 0; i < older->Count(); ++i) vectors->AddElement(older->At(i));
    const int at = IndexOf(older);
    if (at >= 0) {
      // The new drawing takes the old one's index and so its place in the drawing order; the old
      // one is then freed by pointer, since the insertion shifted its index.
      InsertElement(at, vectors);
      FreeElement(older);
    } else {
      AddElement(vectors);
    }
    FVectors = vectors;
  }
  // An element of another class leaves the reference empty, and the next getter call makes the
  // part.
  FUserMapSpaces = As<TUserMapSpaces>(spaces);
}

void RegisterSheetGuideClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TUserMapSpaces::StaticClass());
  RegisterElementClass(&TVectors::StaticClass());
  RegisterElementClass(&TGuidePage_2::StaticClass());
  RegisterElementClass(&TGuidePage_5::StaticClass());
  RegisterElementClass(&TGuidePage_10::StaticClass());
  RegisterElementClass(&TGuidePage_25::StaticClass());
  RegisterElementClass(&TGuidePage_50::StaticClass());
  RegisterElementClass(&TGuide::StaticClass());
}

} // namespace kuv
