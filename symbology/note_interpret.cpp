// The renderer of map notes.
#include "symbology/note_interpret.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/notes.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"

#include <exception>
#include <filesystem>

namespace kuv {

// Draws one picture at the reference point of each note it is given. Reset must come first: it
// loads the picture or records that there is none, and Process draws nothing without it. The
// predicates accept notes inside FRect and refuse to go inside elements.
KUV_IMPLEMENT_CLASS(TGis_NoteInterpret, TRectInterpret, "NoteInterpret") {}

TGis_NoteInterpret::TGis_NoteInterpret() = default;
TGis_NoteInterpret::~TGis_NoteInterpret() = default;

bool TGis_NoteInterpret::IsItsClass(TElement* element) { return As<Tgis_Note>(element) != nullptr; }

bool TGis_NoteInterpret::QProcessBefore(TElement* element) {
  auto* note = As<Tgis_Note>(element);
  if (!note) return false;
  // The limits count as inside: a note spanning X 10 to 20 passes for a view from 10 to 30, but
  // not for one from 12 to 30.
  return note->GetMinX() >= FRect.MinX && note->GetMaxX() <= FRect.MaxX &&
         note->GetMinY() >= FRect.MinY && note->GetMaxY() <= FRect.MaxY;
}

bool TGis_NoteInterpret::QGoInside(TElement*) { return false; }
bool TGis_NoteInterpret::CanUniGoInside(TElement*) { return false; }

void TGis_NoteInterpret::Reset(TDevice* aDevice) {
  TRectInterpret::Reset(aDevice);
  // Either result is final for this object, so a file added later needs a new renderer.
  if (fBM || fnf) return;
  const std::string path = ResolvePath(ExpandProgramPath("Bakule.png"));
  // With an error code a failed query does not throw; it counts as a missing file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    fnf = true;
    return;
  }
  // Loading into a local pointer leaves fBM null if the load throws.
  auto picture = std::make_unique<TPicture>();
  try {
    picture->LoadFromFile(path);
  } catch (const std::exception&) {
    fnf = true; // an unreadable picture counts as a missing one
    return;
  }
  fBM = std::move(picture);
}

void TGis_NoteInterpret::Process(TElement* element) {
  auto* note = As<Tgis_Note>(element);
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!note || !fBM || !projection) return;
  const int32_t x = projection->GetPageX(note->GetAbsRefX());
  const int32_t y = projection->GetPageY(note->GetAbsRefY());
  // A picture 32 wide and 40 high at page point (100, 200) is placed at (84, 160).
  device->DrawDevice(x - fBM->Width() / 2, y - fBM->Height(), fBM.get());
}

void RegisterNoteInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGis_NoteInterpret::StaticClass());
}

} // namespace kuv
