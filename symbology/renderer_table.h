// The standard interpret script: which renderer draws which element class in a fresh view.
#pragma once

#include "model/tools.h"

namespace kuv {

// Builds the standard interpret script. Made, configured (NoRect), run once
// and freed by its caller; DoIt leaves a new TInterpretScript in Output,
// which the caller takes over. Renderers and element classes are reached by
// their registered names: a row whose renderer class, or all of whose
// element classes, are not registered is left out. The raster row is built
// only while the option RASTER is on; when its renderer cannot be made the
// option is switched off and the table has no raster row. Any other
// exception passes on to the caller (the script made so far is freed).
class TUniversalDiredScriptCreator : public TTool {
  KUV_CLASS(TUniversalDiredScriptCreator)
public:
  void DoIt() override;

  bool GetNoRect() const { return FNoRect; }
  void SetNoRect(bool value) { FNoRect = value; }

private:
  bool FNoRect = false;
};

void RegisterRendererTableClasses();

} // namespace kuv
