// WMS layers and their renderer.
#include "devices/web/wms_layer.h"

#include "devices/web/url_download.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/screen_cursors.h"

#include <filesystem>
#include <memory>

namespace kuv {

// Turns a WMS layer into pictures on the device, one request tile at a time. Process hands a layer
// to drawLayer, which splits the visible device area into a grid and, for each cell, builds the
// GetMap request from the layer's settings, downloads the answer into the layer's cache file, then
// loads and draws it. The tiles of a layer share that one file, so each must be drawn before the
// next is fetched. The pass pumps messages between steps and rereads the break state afterwards,
// and a failure at any tile ends it with the earlier tiles left drawn.
KUV_IMPLEMENT_CLASS(Tgis_WMSLayer, TOwnerEntity, "WMSLayer") {
  using T = Tgis_WMSLayer;
  b.FieldString<&T::FURL>("URL");
  b.FieldString<&T::FVersion>("Version");
  b.FieldString<&T::FLayers>("Layers");
  b.FieldBoolean<&T::FPNG>("PNG");
  b.FieldString<&T::FPNGFormat>("PNGFormat");
  b.FieldBoolean<&T::FTransparent>("Transparent");
  b.FieldInteger<&T::FEPSG>("EPSG");
  b.FieldInteger<&T::FMaxWidth>("MaxWidth");
  b.FieldInteger<&T::FMaxHeight>("MaxHeight");
  b.FieldFloat<&T::FMinScale>("MinScale");
  b.FieldFloat<&T::FMaxScale>("MaxScale");
  b.FieldString<&T::FComment>("Comment");
  b.FieldString<&T::FLibraryName>("LibraryName");
  b.FieldInteger<&T::FError>("Error");
}

namespace {

// A bounding-box number: the shortest general form with a point for a decimal comma.
std::string boxNumber(double value) {
  // In a bbox the comma separates the four numbers, so a decimal comma would split one number in
  // two: 12,5 must go out as 12.5.
  std::string text = FloatToStrGeneral(value);
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

// Blanks, control characters and bytes outside ASCII as %XX; the rest as written.
std::string percentEncoded(const std::string& request) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(request.size());
  for (const char ch : request) {
    // Where char is signed, a byte above 0x7F would be negative and the shift below would index
    // before the start of hex. As unsigned, the UTF-8 bytes C4 8D become %C4%8D.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// "crs" for versions whose third character reads above 2 (1.3.0), else "srs".
std::string systemKey(const std::string& version) {
  // Only the third character counts: "1.3.0" has 3 there and gives "crs", "1.1.1" has 1 and gives
  // "srs". A shorter text, or a character that is no digit, also gives "srs".
  if (version.size() <= 2) return "srs";
  const char c = version[2];
  const int digit = c >= '0' && c <= '9' ? c - '0' : 1;
  return digit > 2 ? "crs" : "srs";
}

} // namespace

std::string WMSGetMapRequest(const Tgis_WMSLayer& layer, double minX, double minY, double maxX,
                             double maxY, int32_t width, int32_t height) {
  // The "?" is added unconditionally, so FURL is expected to be the bare service address without a
  // query of its own.
  std::string r = layer.FURL + "?service=wms&version=" + layer.FVersion;
  r += "&request=Getmap";
  r += "&layers=" + layer.FLayers;
  r += "&styles=";
  r += "&" + systemKey(layer.FVersion) + "=" +
       (layer.FEPSG > 0 ? "EPSG:" + std::to_string(layer.FEPSG) : std::string("EPSG:102067"));
  r += "&bbox=" + boxNumber(minX) + "," + boxNumber(minY) + "," + boxNumber(maxX) + "," +
       boxNumber(maxY);
  r += "&width=" + std::to_string(width) + "&height=" + std::to_string(height);
  r += "&format=" + (layer.FPNG
                         ? (layer.FPNGFormat.empty() ? std::string("image/png") : layer.FPNGFormat)
                         : std::string("image/jpeg"));
  if (layer.FTransparent) r += std::string("&TRANSPARENT=") + "true" + "&BGCOLOR=" + "0xFFFEFF";
  // Encoding runs over the finished text, so the "?", "&" and "=" that build the query stay as
  // they are, and a %XX already present in a setting is not encoded twice.
  return percentEncoded(r);
}

namespace {

TEntity* mainTool() {
  TWorld* world = World();
  return world ? As<TEntity>(world->GetMainTool()) : nullptr;
}

} // namespace

// The path depends on the layer's name and picture format, not on the tile, so two layers of the
// same name and format share a file too. "Store" stays in force unless the options element really
// has the property.
std::string WMSCacheFile(const Tgis_WMSLayer& layer) {
  std::string folder = "Store";
  if (TEntity* tool = mainTool())
    if (TElement* options = tool->FindElementName("TOptions"))
      if (GetPropIndexByName(options, "StoreDirectory") >= 0)
        folder = GetPropStringByName(options, "StoreDirectory");
  std::string name = layer.GetName();
  // A separator left in the name would lead into another folder or drive: "a/b:c" becomes "a_b_c".
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return IncludePathDelimiter(ExpandProgramPath(folder)) + name + (layer.FPNG ? ".png" : ".jpg");
}

// --- Tgis_WMSLayerInterpret ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_WMSLayerInterpret, TInterpret, "WMSLayer") {}

bool Tgis_WMSLayerInterpret::QGoInside(TElement*) { return false; }
bool Tgis_WMSLayerInterpret::QProcessBefore(TElement* element) { return IsItsClass(element); }
bool Tgis_WMSLayerInterpret::IsItsClass(TElement* element) {
  return element && element->Is<Tgis_WMSLayer>();
}

void Tgis_WMSLayerInterpret::Process(TElement* element) {
  if (auto* layer = As<Tgis_WMSLayer>(element); layer && FDevice) drawLayer(layer);
}

namespace {

// The wait cursor while it lives, then the cursor found before.
class TCursorKept {
public:
  // The earlier state is read in the initializer, before the body switches the cursor on; the
  // other way round it would be lost.
  TCursorKept() : FWas(WaitCursorOn()) { SetWaitCursor(true); }
  ~TCursorKept() { SetWaitCursor(FWas); }
  TCursorKept(const TCursorKept&) = delete;
  TCursorKept& operator=(const TCursorKept&) = delete;
  // Gives the earlier cursor back before the object dies; the destructor then sets the same state
  // once more.
  void Restore() const { SetWaitCursor(FWas); }

private:
  bool FWas;
};

bool solveErrors() {
  TEntity* tool = mainTool();
  return tool && GetPropIndexByName(tool, "DoSolveWMSError") >= 0 &&
         AsciiSameText(GetPropStringByName(tool, "DoSolveWMSError"), "True");
}

} // namespace

void Tgis_WMSLayerInterpret::drawLayer(Tgis_WMSLayer* layer) {
  // The check at the end of each tile stops the pass on a positive Error, so one kept from an
  // earlier pass would end this one after its first tile.
  layer->FError = 0;
  T_Page* page = FDevice->GetPage();
  TPageProjection* proj = FDevice->GetProjection();
  if (!page || !proj) return;
  const bool printing = As<TPrintDevice>(FDevice) != nullptr;
  // A size below 1 would never be reached by halving.
  const int32_t maxW = layer->FMaxWidth >= 1 ? layer->FMaxWidth : 1000;
  const int32_t maxH = layer->FMaxHeight >= 1 ? layer->FMaxHeight : 1000;
  const TRect area = page->GetClipping() ? page->GetClipRegion() : page->GetRect();
  int32_t w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0) return;
  int32_t nx = 1, ny = 1;
  // With limits of 1000, an area of 2500 x 1200 goes to 1250 x 1200, 625 x 1200 and 625 x 600,
  // giving nx = 4 and ny = 2. Halves are rounded up so that the grid still covers an odd size.
  while (w > maxW || h > maxH) {
    if (w > h) {
      w = w / 2 + w % 2;
      nx *= 2;
    } else {
      h = h / 2 + h % 2;
      ny *= 2;
    }
  }
  const std::string name = layer->GetName();
  TCursorKept cursor;
  PostTextMsg(tm_ShowText, "wms " + name + " ...start ", nullptr);
  ProcessMessages();
  if (printing) StartProgress("WMS " + std::string("Print: ") + name, 0, nx * ny);
  int32_t count = 0;
  for (int32_t i = 0; i < ny; ++i)
    for (int32_t j = 0; j < nx; ++j) {
      if (GetBreakWork()) {
        EndProgress();
        return;
      }
      SetProgress(++count);
      const int32_t x = area.Left + w * j, y = area.Top + h * i;
      // Rounding up can make the grid wider than the area, so the last tile is cut: a width of
      // 2501 gives four tiles of 626, the last starting at 1878 and keeping 623.
      const int32_t tw = std::min(w, area.Right - x), th = std::min(h, area.Bottom - y);
      // Device Y grows downwards and model Y upwards, so the tile's lower edge y + th supplies the
      // minimum Y and its upper edge y the maximum.
      const std::string request =
          WMSGetMapRequest(*layer, proj->GetModelX(x), proj->GetModelY(y + th),
                           proj->GetModelX(x + tw), proj->GetModelY(y), tw, th);
      const std::string cache = WMSCacheFile(*layer);
      SetProgressText("Download ... tile " + std::to_string(count));
      ProcessMessages();
      if (GetBreakWork()) {
        EndProgress();
        return;
      }
      // A download that stores nothing must not leave the previous tile to be drawn again.
      std::error_code error;
      // The error_code form does not throw, and a file that is not there yet is no error.
      std::filesystem::remove(ResolvePath(cache), error);
      // An answer can be no larger than a picture of the tile's size, comes in a bounded time,
      // and the user can break the pass while it comes.
      THttpLimits limits;
      // Widening tw first keeps the product out of 32-bit arithmetic. A 1000 x 1000 tile may bring
      // 8000000 + 1048576 = 9048576 bytes.
      limits.MaxBytes = int64_t{tw} * th * kWMSBytesPerPixel + kWMSHeaderBytes;
      limits.MaxMilliseconds = kWMSTileMilliseconds;
      // Pumping messages here lets the user's break arrive during the transfer. A host's download
      // event does not receive these limits.
      limits.Broken = [this] {
        ProcessMessages();
        return GetBreakWork();
      };
      const bool downloaded = DownloadUrlToFile(request, cache, limits);
      // A broken download also returns false, so this test must come before the failure message to
      // keep a break silent.
      if (!downloaded && GetBreakWork()) {
        EndProgress();
        return;
      }
      // Exceptions inside the download arrive here as false as well. Error stays 0 in this case;
      // only a picture that fails to load or draw sets it.
      if (!downloaded) {
        PostTextMsg(tm_ShowText, "wms Chyba připojení!!", nullptr);
        cursor.Restore();
        EndProgress();
        ProcessMessages();
        return;
      }
      cursor.Restore();
      if (GetBreakWork()) {
        EndProgress();
        return;
      }
      // A host's event may report success without having written the file, so its presence is
      // checked separately.
      if (!std::filesystem::is_regular_file(ResolvePath(cache), error)) {
        PostTextMsg(tm_ShowText, "wms Soubor chybně uložen!!", nullptr);
        EndProgress();
        ProcessMessages();
        return;
      }
      SetProgressText("Rendering ...");
      ProcessMessages();
      // WMS servers can answer a bad request with an XML report instead of an image; loading it as
      // a picture throws and leads to the handler below.
      try {
        auto picture = std::make_unique<TPicture>();
        picture->LoadFromFile(ResolvePath(cache));
        ProcessMessages();
        if (printing)
          FDevice->StretchDrawDevice(x, y, tw, th, 0, 0, tw, th, picture.get());
        else
          FDevice->DrawDevice(x, y, picture.get());
        SetProgressText("Done ...");
      } catch (const std::exception&) {
        // The layer's name and format are posted and pumped before the script is started, so they
        // precede it. A break in between returns with Error still 0.
        if (solveErrors()) {
          PostTextMsg(tm_WMSInfo, "WMS_Name=" + name, nullptr);
          PostTextMsg(tm_WMSInfo, layer->FPNG ? "WMS_PNG=1" : "WMS_PNG=0", nullptr);
          ProcessMessages();
          if (GetBreakWork()) {
            EndProgress();
            return;
          }
          PostTextMsg(tm_Run, "KUV\\Etc\\WMS\\WMS_Error.pex", nullptr);
          ProcessMessages();
        }
        // Set whether or not the error script was run, so the pass ends at this tile either way.
        layer->FError = 1;
      }
      if (layer->FError > 0) {
        EndProgress();
        ProcessMessages();
        return;
      }
    }
  EndProgress();
  cursor.Restore();
  PostTextMsg(tm_ShowText, "wms Done!!", nullptr);
  ProcessMessages();
}

void RegisterWMSLayerClasses() {
  // Later calls return at once, so several callers can ask for the registration without repeating
  // it.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&Tgis_WMSLayer::StaticClass());
  RegisterElementClass(&Tgis_WMSLayerInterpret::StaticClass());
}

} // namespace kuv
