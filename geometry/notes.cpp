// Map notes and attributed points.
#include "geometry/notes.h"

#include "model/class_registry.h"
#include "model/typed_values.h"

namespace kuv {

// Keeps each attached list both as a child of the note and in a field that can go stale when the
// child leaves by another way. The getters compare the field with the children first, and the
// setters and the No and Check methods go through them, so a list that has left the note is not
// used again.
KUV_IMPLEMENT_CLASS(Tgis_Note, TPointElement, "Notes") {
  using T = Tgis_Note;
  b.String<&T::GetText, &T::SetText>("Text");
  b.Object<TStringListElement, &T::GetImages, &T::SetImages>("Images");
  b.Object<TStringListElement, &T::GetAudios, &T::SetAudios>("Audios");
  // Worked out from the list on each read and without a setter, so there is nothing to store.
  b.Boolean<&T::GetNoImages, nullptr>("NoImages").Stored(false);
  b.Boolean<&T::GetNoAudios, nullptr>("NoAudios").Stored(false);
}

void Tgis_Note::AddElement(TElement* element) {
  // Null and an element already among the children are ignored without an error.
  if (element && IndexOf(element) < 0) TPointElement::AddElement(element);
}

TStringListElement* Tgis_Note::GetImages() {
  // A list removed or freed through the entity's operations is no longer held.
  if (FImages && IndexOf(FImages) < 0) FImages = nullptr;
  return static_cast<TStringListElement*>(FImages);
}

TStringListElement* Tgis_Note::GetAudios() {
  if (FAudios && IndexOf(FAudios) < 0) FAudios = nullptr;
  return static_cast<TStringListElement*>(FAudios);
}

void Tgis_Note::SetImages(TStringListElement* value) {
  // Called for its side effect: it clears a stale field, so the exchange does not get a list the
  // note no longer holds.
  GetImages();
  ExchangeFieldElement(FImages, value);
}

void Tgis_Note::SetAudios(TStringListElement* value) {
  GetAudios();
  ExchangeFieldElement(FAudios, value);
}

bool Tgis_Note::GetNoImages() {
  TStringListElement* images = GetImages();
  // A missing list and an empty one count the same, so the answer stays true after CheckImages has
  // made its list.
  return !images || images->Count() == 0;
}

bool Tgis_Note::GetNoAudios() {
  TStringListElement* audios = GetAudios();
  return !audios || audios->Count() == 0;
}

bool Tgis_Note::CheckImages() {
  if (!GetImages()) {
    auto* list = new TStringListElement;
    list->SetName("IMG");
    // The setter hands the list to the note, so it is not deleted here.
    SetImages(list);
  }
  return true;
}

bool Tgis_Note::CheckAudios() {
  if (!GetAudios()) {
    auto* list = new TStringListElement;
    list->SetName("AUD");
    SetAudios(list);
  }
  return true;
}

KUV_IMPLEMENT_CLASS(Tgis_PointElement, TPointElement, "Notes") {
  using T = Tgis_PointElement;
  b.FieldInteger<&T::FGroup>("Group");
  b.FieldInteger<&T::FSymbol>("Symbol");
  b.FieldInteger<&T::FColor>("Color");
  b.FieldInteger<&T::FComment>("Comment");
  b.FieldInteger<&T::FStatus>("Status");
}

void RegisterNoteClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a call made during them returns at once.
  done = true;
  RegisterElementClass(&Tgis_Note::StaticClass());
  RegisterElementClass(&Tgis_PointElement::StaticClass());
}

} // namespace kuv
