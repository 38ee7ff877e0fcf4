// WMS layers: the settings of an OGC Web Map Service layer, and the renderer that splits the drawn
// area into request tiles, downloads each answer into the layer's cache file and draws it.
#pragma once

#include "drawing/interpret.h"
#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// The service settings of a WMS layer; its Name names its cache file and
// is shown in its messages.
class Tgis_WMSLayer : public TOwnerEntity {
  KUV_CLASS(Tgis_WMSLayer)
public:
  std::string FURL, FVersion, FLayers;
  bool FPNG = false;
  std::string FPNGFormat;
  bool FTransparent = false;
  int32_t FEPSG = 0;
  int32_t FMaxWidth = 0, FMaxHeight = 0;
  double FMinScale = 0, FMaxScale = 0;
  std::string FComment, FLibraryName;
  int32_t FError = 0;
};

// The GetMap request of one tile: model bounding box and size in pixels.
// Blanks, control and non-ASCII bytes are percent-encoded; nothing else is
// escaped.
std::string WMSGetMapRequest(const Tgis_WMSLayer& layer, double minX, double minY, double maxX,
                             double maxY, int32_t width, int32_t height);

// The layer's cache file: the main tool's store folder (the StoreDirectory
// of its child "TOptions" when it has one, else "Store") against the
// program's root folder, then the layer's name (path separators replaced
// by "_") and ".png" or ".jpg".
std::string WMSCacheFile(const Tgis_WMSLayer& layer);

// Bounds of a tile's download: a picture holds at most 8 bytes a pixel (16
// bits in each of four channels, uncompressed) and some headers; an answer
// takes at most a minute.
constexpr int64_t kWMSBytesPerPixel = 8;
constexpr int64_t kWMSHeaderBytes = int64_t{1} << 20;
constexpr int64_t kWMSTileMilliseconds = 60000;

// Draws WMS layers: the device page (its clip region while clipping) is
// halved along its longer side until a tile fits MaxWidth x MaxHeight; each
// tile is requested, stored in the cache file and drawn where it belongs.
// A failed download, a missing cache file or an answer that is no picture
// ends the pass (the last one with Error 1 and, with the main tool's
// DoSolveWMSError, the WMS error script). A download ends past the bounds
// above, and when the pass is broken while it runs (the pass then ends
// without a message).
class Tgis_WMSLayerInterpret : public TInterpret {
  KUV_CLASS(Tgis_WMSLayerInterpret)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Process(TElement* element) override;

private:
  void drawLayer(Tgis_WMSLayer* layer);
};

void RegisterWMSLayerClasses();

} // namespace kuv
