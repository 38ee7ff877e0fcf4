// Renderers of images placed in a model or on a desktop: picture files drawn into their
// rectangle, and rasters drawn through the raster engine in strips within a memory budget.
#pragma once

#include "drawing/interpret.h"

#include <cstdint>
#include <string>

namespace kuv {

class IRasStore;
class IViewTrfObj;
class TCanvasDevice;
class TRectEntity;

// Whether the option RASTER of the main tool's options is on (off when
// there is no main tool or it has no options), and switching it off.
bool RasterOptionOn();
void SwitchRasterOptionOff();

// The base of the file renderers.
class TFileInterpret : public TInterpret {
  KUV_CLASS(TFileInterpret)
};

// Draws picture-file elements: an element of exactly the class
// TGraphicFileElement or TBMPFileElement (not a descendant, so never a
// raster), on a canvas device only. A missing file is reported to the main
// tool ("Soubor nenalezen: " and the name); a file the picture loader
// cannot read raises out of the pass.
class TBMPFileInterpret : public TFileInterpret {
  KUV_CLASS(TBMPFileInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
};

// Draws rasters (TRaster and descendants, reached by name) on a canvas
// device through the installed raster engine. The constructor makes the
// engine's raster store and view transform and registers view 123; without
// an engine, or when either fails, the constructor raises and nothing is
// made. A raster is activated while it overlaps the visible rectangle and
// switched off otherwise; it is drawn in horizontal strips, each rendered
// into a work bitmap and copied onto the device (one-bit rasters as runs of
// lines in the raster's colour, leaving the background untouched). A fault
// while a strip is drawn is reported and the next strip follows.
class TRasterInterpret : public TInterpret {
  KUV_CLASS(TRasterInterpret)
public:
  TRasterInterpret();
  ~TRasterInterpret() override;

  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
  // The base reset; Rect = the device's clip model view; the view
  // transform is reset.
  void Reset(TDevice* aDevice) override;

  // Posts the text as message 8 to the main tool.
  void SetProtocol(const std::string& value);
  const TDoubleRect& GetRect() const { return FRect; }

  // The view number the renderer registers with the raster store.
  static constexpr int32_t kView = 123;

private:
  void drawRaster(TRectEntity* raster, TCanvasDevice* device);
  // Posts message 47 and lets the application run its messages.
  void showText(const std::string& text);

  TDoubleRect FRect;
  IRasStore* RasStore = nullptr;
  IViewTrfObj* ViewTrf = nullptr;
};

void RegisterRasterInterpretClasses();

} // namespace kuv
