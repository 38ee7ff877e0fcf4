// The raster engine behind the raster renderer: the raster store that renders a raster's view
// entry into a bitmap, and the view transform that says which part of the raster a bitmap shows.
#pragma once

#include <cstdint>

namespace kuv {

class TBitmap;
class TCanvas;
class TElement;

// What the raster store renders for one raster: made by the raster element
// and owned by it. Properties are set by their dispatch numbers; the object
// property carries a native pointer.
class IViewEntry {
public:
  virtual ~IViewEntry() = default;
  virtual void SetIntegerProperty(int32_t dispId, int64_t value) = 0;
  virtual void SetObjectProperty(int32_t dispId, void* object) = 0;
};

// A parameterless callback handed to the raster store, kept as the
// function's own pointer.
using TRasStoreCallback = int32_t (*)();

// The view transform: the part of the raster shown on a bitmap. Failing
// calls raise ENelpa.
class IViewTrfObj {
public:
  virtual ~IViewTrfObj() = default;
  virtual void ResetView(int32_t value) = 0;
  // The view from (X, Y) with the extent W x H (raster units) on a bitmap of
  // width x height pixels drawn through the device context dc.
  virtual void SetViewWindow(double Y, double X, double H, double W, int32_t view, int32_t width,
                             int32_t height, int32_t a, int32_t b, TCanvas* dc, int16_t flag) = 0;
  virtual double GetViewHeight() = 0;
  virtual double GetViewWidth() = 0;
  virtual double GetViewBottom() = 0;
  // The raster position (Y, X) of a bitmap pixel.
  virtual void PixelToModel(int32_t column, int32_t row, double& y, double& x) = 0;
};

// The raster store. Failing calls raise ENelpa.
class IRasStore {
public:
  virtual ~IRasStore() = default;
  virtual void RegisterStoreView(int32_t view, int32_t code, const TRasStoreCallback callbacks[6],
                                 IViewTrfObj* transform) = 0;
  virtual void AttachEntry(int32_t view, IViewEntry* entry) = 0;
  virtual void DetachEntry(int32_t view, IViewEntry* entry) = 0;
  virtual void GetEntryGeometry(int32_t view, double& rowOrigin, double& columnOrigin,
                                double& height, double& width) = 0;
  // Renders the view into the bitmap selected in the device context.
  virtual void DrawView(int32_t view, int32_t a, TCanvas* dc, TBitmap* bitmap, int16_t b) = 0;
};

// Makes the engine's two servers; the caller owns what it gets. Failures
// raise ENelpa.
class TRasterEngine {
public:
  virtual ~TRasterEngine() = default;
  virtual IRasStore* CreateRasStore() = 0;
  virtual IViewTrfObj* CreateViewTrfObj() = 0;
};

// The engine the raster renderers use (not owned; nil: none installed, and
// raster renderers cannot be made).
void SetRasterEngine(TRasterEngine* engine);
TRasterEngine* RasterEngine();

// How the renderer finds a raster element's view entry: installed by the
// library that defines rasters (nil: no entry).
using TViewEntryAccessor = IViewEntry* (*)(TElement* raster);
void SetViewEntryAccessor(TViewEntryAccessor accessor);
IViewEntry* ViewEntryOf(TElement* raster);

} // namespace kuv
