// The renderer of map notes: a pin picture whose tip stands on the note's point.
#pragma once

#include "drawing/interpret.h"

#include <memory>

namespace kuv {

class TPicture;

// Draws each map note (Tgis_Note) lying wholly inside the view as the
// picture "Bakule.png" of the root folder, unscaled, its bottom middle on the
// note's point. The picture is loaded at the first Reset; when the file is
// missing or unreadable no note is drawn and the renderer does not look
// again.
class TGis_NoteInterpret : public TRectInterpret {
  KUV_CLASS(TGis_NoteInterpret)
public:
  TGis_NoteInterpret();
  ~TGis_NoteInterpret() override;

  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  bool CanUniGoInside(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Process(TElement* element) override;

  bool GetPictureMissing() const { return fnf; }

private:
  std::unique_ptr<TPicture> fBM;
  bool fnf = false;
};

void RegisterNoteInterpretClasses();

} // namespace kuv
