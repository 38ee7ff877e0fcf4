// Map notes (a point with a text and attached image and audio files) and attributed points.
#pragma once

#include "geometry/geometry_elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStringListElement;

// A map note: a point with a text and two lists of attached file names
// (images and audios). The lists are children held in fields: writing one
// frees the list held before and adopts the new one. A note never holds the
// same child twice.
class Tgis_Note : public TPointElement {
  KUV_CLASS(Tgis_Note)
public:
  void AddElement(TElement* element) override;

  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value) { FText = value; }
  TStringListElement* GetImages();
  TStringListElement* GetAudios();
  void SetImages(TStringListElement* value);
  void SetAudios(TStringListElement* value);
  bool GetNoImages();
  bool GetNoAudios();
  // Makes an empty list named "IMG" (or "AUD") when there is none; always true.
  bool CheckImages();
  bool CheckAudios();

private:
  std::string FText;
  TElement* FImages = nullptr; // checked against the children before use
  TElement* FAudios = nullptr;
};

// A point with a few integer attributes that it only stores.
class Tgis_PointElement : public TPointElement {
  KUV_CLASS(Tgis_PointElement)
public:
  int32_t FGroup = 0;
  int32_t FSymbol = 0;
  int32_t FColor = 0;
  int32_t FComment = 0;
  int32_t FStatus = 0;
};

// Registers the classes of the note unit (idempotent).
void RegisterNoteClasses();

} // namespace kuv
