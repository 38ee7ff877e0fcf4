// Renderers of page layouts: the desktop with its frames, views, texts and text blocks.
#pragma once

#include "drawing/interpret.h"
#include "model/element_ref.h"

namespace kuv {

class TInterpretScript;
class TUniversalInterpret;

// Draws a desktop and hands every layout element on it to its
// sub-renderers, made in its constructor: selection markers, frames, views,
// texts, text blocks, then (by class name, when their library is present)
// rasters while the option RASTER is on, and picture files. Legend tables
// are entered, views and texts are not.
class TDesktopInterpret : public TInterpret {
  KUV_CLASS(TDesktopInterpret)
public:
  TDesktopInterpret();

  void CreateSubInterprets() override;
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  // A desktop is drawn here; anything else goes to the sub-renderers.
  void Process(TElement* element) override;
  bool CanUniGoInside(TElement*) override { return false; }
  // Lets the application run its pending messages first.
  void DoIt() override;
};

// Draws a view's model through a universal renderer (a child, made on first
// use) after switching the device to the view's frame, centre, scale,
// rotation and symbol scale; the device is restored afterwards, also when
// drawing the model fails.
class TViewInterpret : public TInterpret {
  KUV_CLASS(TViewInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
  bool CanUniGoInside(TElement*) override { return false; }

  TUniversalInterpret* GetInterpret();
  // The universal renderer's script; without one, the standard script is
  // built (when its builder's library is present).
  TInterpretScript* GetInterpretScript();
  // Only an interpret script is taken.
  void SetInterpretScript(TElement* value);

private:
  TElementRef<TUniversalInterpret> FUI;
};

// Writes a text at its top-left corner; on a canvas device a text less than
// 2 pixels high is not drawn.
class TTextInterpret : public TInterpret {
  KUV_CLASS(TTextInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override { return IsItsClass(element); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* element) override;
  bool CanUniGoInside(TElement*) override { return false; }
};

// Writes the lines of a text block from its top edge down; lines that would
// start below the bottom edge are left out.
class TTextBlockInterpret : public TInterpret {
  KUV_CLASS(TTextBlockInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override { return IsItsClass(element); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* element) override;
  bool CanUniGoInside(TElement*) override { return false; }
};

// Draws a frame with its own pen and brush.
class TDrawRectInterpret : public TRectInterpret {
  KUV_CLASS(TDrawRectInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override { return IsItsClass(element); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* element) override;
  bool CanUniGoInside(TElement*) override { return false; }
};

void RegisterLayoutInterpretsClasses();

} // namespace kuv
