// A raster engine over the in-memory raster server: the view transform keeps square pixels and
// the store renders the attached raster's pixels into the work bitmap.
#pragma once

#include "devices/tests/memory_raster_server.h"
#include "platform/graphics/bitmap.h"
#include "symbology/raster_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kuv::test {

// Y and X are the model coordinates of the window's lower left corner and H and W its extent;
// width and height count bitmap pixels.
struct TViewWindow {
  double Y, X, H, W;
  int32_t width, height;
};

// What both servers share and what the tests read.
struct TEngineState {
  std::vector<TViewWindow> windows; // every SetViewWindow, in order
  TViewWindow current{};
  int32_t registeredView = 0, registeredCode = 0;
  TRasStoreCallback callbacks[6] = {};
  // Holds the IViewTrfObj pointer given to RegisterStoreView as void*, so cast it back to
  // IViewTrfObj* and to nothing else.
  void* transform = nullptr;
  TMemoryViewEntry* attached = nullptr;
  int32_t attaches = 0, detaches = 0, draws = 0, resets = 0;
  bool failDraw = false;

  // The larger ratio wins, so the whole requested window fits and pixels stay square: W = 200 and
  // H = 50 on 100 × 100 pixels give max(2, 0.5) = 2, and the view becomes 200 × 200. The result is
  // 0 until a window with a positive pixel size is set.
  double pixelSize() const {
    if (current.width <= 0 || current.height <= 0) return 0;
    return std::max(current.W / current.width, current.H / current.height);
  }
};

class TTestViewTrf : public IViewTrfObj {
public:
  explicit TTestViewTrf(TEngineState* state) : s(state) {}
  void ResetView(int32_t) override { ++s->resets; }
  void SetViewWindow(double Y, double X, double H, double W, int32_t, int32_t width, int32_t height,
                     int32_t, int32_t, TCanvas*, int16_t) override {
    s->current = {Y, X, H, W, width, height};
    s->windows.push_back(s->current);
  }
  double GetViewHeight() override { return s->pixelSize() * s->current.height; }
  double GetViewWidth() override { return s->pixelSize() * s->current.width; }
  double GetViewBottom() override { return s->current.Y; }
  // Rows count down from the top while y grows upwards, so row 0 gives the upper edge and row =
  // height gives Y. The point is the pixel's upper left corner; DrawView adds half a pixel to
  // sample centres.
  void PixelToModel(int32_t column, int32_t row, double& y, double& x) override {
    x = s->current.X + column * s->pixelSize();
    y = s->current.Y + GetViewHeight() - row * s->pixelSize();
  }

private:
  TEngineState* s;
};

class TTestRasStore : public IRasStore {
public:
  explicit TTestRasStore(TEngineState* state) : s(state) {}
  void RegisterStoreView(int32_t view, int32_t code, const TRasStoreCallback callbacks[6],
                         IViewTrfObj* transform) override {
    s->registeredView = view;
    s->registeredCode = code;
    std::copy(callbacks, callbacks + 6, s->callbacks);
    s->transform = transform;
  }
  void AttachEntry(int32_t, IViewEntry* entry) override {
    // The cast is unchecked, so entries must come from the in-memory server.
    s->attached = static_cast<TMemoryViewEntry*>(entry);
    ++s->attaches;
  }
  void DetachEntry(int32_t, IViewEntry*) override {
    s->attached = nullptr;
    ++s->detaches;
  }
  void GetEntryGeometry(int32_t, double& rowOrigin, double& columnOrigin, double& height,
                        double& width) override {
    // Needs an attached entry, as DrawView does; DetachEntry sets the pointer back to null.
    TMemoryRaster* r = s->attached->Server()->Raster();
    rowOrigin = columnOrigin = 0;
    height = r->rows;
    width = r->columns;
  }
  // Each bitmap pixel takes the raster pixel under its centre (raster units
  // are pixels counted from the lower left, or model units for a raster
  // placed in the model); pixels off the raster stay.
  void DrawView(int32_t, int32_t, TCanvas*, TBitmap* bitmap, int16_t) override {
    // Counted before the throw, so a failed draw still shows in draws and leaves the bitmap
    // untouched.
    ++s->draws;
    if (s->failDraw) throw ENelpa("draw failed");
    TMemoryRaster* r = s->attached->Server()->Raster();
    const double size = s->pixelSize();
    const double top = s->current.Y + size * s->current.height;
    for (int32_t t = 0; t < std::min(bitmap->Height(), s->current.height); ++t) {
      uint8_t* line = bitmap->ScanLine(t);
      const double y = top - (t + 0.5) * size;
      // With 10 rows, y = 0.5 floors to 0 and gives row 9, the lowest. Floor matters below zero: a
      // plain cast would turn -0.5 into 0 and repeat the edge pixel, whereas floor gives -1, which
      // is skipped.
      const int32_t row = r->modelPlaced
                              ? static_cast<int32_t>(std::floor((r->modelMaxY - y) / r->modelCell))
                              : r->rows - 1 - static_cast<int32_t>(std::floor(y));
      if (row < 0 || row >= r->rows) continue;
      for (int32_t u = 0; u < std::min(bitmap->Width(), s->current.width); ++u) {
        const double x = s->current.X + (u + 0.5) * size;
        const int32_t column =
            r->modelPlaced ? static_cast<int32_t>(std::floor((x - r->modelMinX) / r->modelCell))
                           : static_cast<int32_t>(std::floor(x));
        if (column < 0 || column >= r->columns) continue;
        const TColor c = r->pixel(column, row);
        // Bitmap pixels are three bytes wide and take the colour's bytes in reverse, bits 16 to 23
        // first.
        line[3 * u] = static_cast<uint8_t>(c >> 16);
        line[3 * u + 1] = static_cast<uint8_t>(c >> 8);
        line[3 * u + 2] = static_cast<uint8_t>(c);
      }
    }
  }

private:
  TEngineState* s;
};

// Transform and store share this engine's state, so the window set on one decides what the other
// draws. Both keep a bare pointer to it, so the engine must outlive them; it keeps no pointer to
// the objects it creates.
class TTestRasterEngine : public TRasterEngine {
public:
  IRasStore* CreateRasStore() override { return new TTestRasStore(&state); }
  IViewTrfObj* CreateViewTrfObj() override { return new TTestViewTrf(&state); }
  TEngineState state;
};

} // namespace kuv::test
