// Picture-file and raster elements.
#include "devices/rasters/raster_elements.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "symbology/raster_engine.h"

#include <filesystem>

namespace kuv {

namespace {

// Implements the picture-file elements, the raster that opens its file through a server object,
// and the collections that group raster files by folder and extension. Activating a TRaster checks
// the file, warms it up with a server object and view entry from the shared factory, opens the
// file and sets the rectangle from its georeference or pixel size. The properties that describe
// the file are then read from the server. TRasterRepository searches its child collections and
// remembers the last one found. A factory has to be set before a raster can warm up.
TRasterServerFactory* serverFactory = nullptr;

bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  // The error_code overload turns a failed lookup into false instead of an exception. A folder
  // also gives false.
  std::error_code error;
  return std::filesystem::is_regular_file(ResolvePath(name), error);
}

} // namespace

// The pointer is read at warm-up, so a change affects rasters warmed later; those already warm
// keep the objects they have.
void SetRasterServerFactory(TRasterServerFactory* factory) { serverFactory = factory; }
TRasterServerFactory* RasterServerFactory() { return serverFactory; }

// --- TGraphicFileElement -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGraphicFileElement, TRectEntity, "GraphicFile") {
  using T = TGraphicFileElement;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  // Path is derived from FileName, which is why it is not stored.
  b.String<&T::GetPath, &T::SetPath>("Path").Stored(false);
}

std::string TGraphicFileElement::GetFileName() { return FFileName; }

void TGraphicFileElement::SetFileName(const std::string& value) { FFileName = value; }

std::string TGraphicFileElement::GetPath() { return ExtractFilePath(GetFileName()); }

void TGraphicFileElement::SetPath(const std::string& value) {
  // With FileName D:\old\a.tif, the value C:\maps gives C:\maps\a.tif and an empty value gives
  // \a.tif. FFileName is written directly, so TRaster::SetFileName does not run and an open raster
  // is not reopened.
  FFileName = (value.empty() ? "\\" : IncludePathDelimiter(value)) + ExtractFileName(GetFileName());
}

KUV_IMPLEMENT_CLASS(TBMPFileElement, TGraphicFileElement, "GraphicFile") {}

// --- TRaster -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRaster, TGraphicFileElement, "Raster") {
  using T = TRaster;
  // Active and WarmUp reflect server objects that exist only at run time, so they are not stored.
  b.Boolean<&T::GetActive, &T::SetActive>("Active").Stored(false);
  b.Boolean<&T::GetWarmUp, &T::SetWarmUp>("WarmUp").Stored(false);
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Integer<&T::GetRCS, &T::SetRCS>("RCS");
  b.Integer<&T::GetFileSize, nullptr>("FileSize").Stored(false);
  b.Integer<&T::GetRasTyp, nullptr>("RasTyp", TOrdType::otSWord).Stored(false);
  b.Integer<&T::GetCompres, nullptr>("Compres", TOrdType::otSWord).Stored(false);
  b.Boolean<&T::GetTiled, nullptr>("Tiled").Stored(false);
  b.Integer<&T::GetPixelWidth, nullptr>("PixelWidth").Stored(false);
  b.Integer<&T::GetPixelHeight, nullptr>("PixelHeight").Stored(false);
  b.Float<&T::GetVertRes, nullptr>("VertRes").Stored(false);
  b.Float<&T::GetHorizRes, nullptr>("HorizRes").Stored(false);
  b.Boolean<&T::GetGeoRaster, nullptr>("GeoRaster").Stored(false);
  b.Integer<&T::GetHorizDPI, &T::SetHorizDPI>("HorizDPI");
  b.Integer<&T::GetVertDPI, &T::SetVertDPI>("VertDPI");
  b.Integer<&T::GetError, &T::SetError>("Error");
  b.String<&T::GetErrorText, nullptr>("ErrorText").Stored(false);
  b.Boolean<&T::GetInvert, &T::SetInvert>("Invert");
}

TRaster::~TRaster() {
  // An exception leaving a destructor would end the program, so it is swallowed; release then
  // frees whatever is left.
  try {
    SetActive(false);
  } catch (...) {
  }
  release();
}

void TRaster::release() {
  // The view entry goes first because SetWarmUp gave it a pointer to the server object. Both
  // pointers are set to null, so a second call does nothing.
  delete FViewEntry;
  FViewEntry = nullptr;
  delete FSrvRas;
  FSrvRas = nullptr;
}

void TRaster::SetFileName(const std::string& value) {
  // The old file is closed before the name changes, and the new one is opened only if the raster
  // was active. A raster that was merely warm ends up cold, and if the new file fails to open it
  // stays inactive with Error set.
  bool wasActive = FActive;
  SetActive(false);
  TGraphicFileElement::SetFileName(value);
  SetActive(wasActive);
}

void TRaster::SetWarmUp(bool value) {
  if (value) {
    if (FSrvRas) return;
    try {
      // Thrown to the handler below, so a missing factory, a failing one and a null object share
      // the same clean-up.
      if (!serverFactory) throw ENelpa("RASLIB error");
      FSrvRas = serverFactory->CreateRaster();
      FViewEntry = serverFactory->CreateViewEntry();
      // If just one of the two objects was made, the handler's release deletes it.
      if (!FSrvRas || !FViewEntry) throw ENelpa("RASLIB error");
      FViewEntry->SetIntegerProperty(1, 1);
      FViewEntry->SetObjectProperty(20, FSrvRas);
    } catch (const std::exception&) {
      FError = 1;
      release();
    }
    return;
  }
  if (!FSrvRas) return;
  // After a library error no attempt is made to close the file. A failure of the close itself is
  // ignored, because the objects are released in any case.
  if (FError != 1) {
    try {
      if (FSrvRas->IsOpen() != 0) FSrvRas->CloseRaster(0);
    } catch (const std::exception&) {
    }
  }
  release();
}

void TRaster::SetActive(bool value) {
  if (!value) {
    // Runs even when the raster is not active, so a merely warm one is released too.
    SetWarmUp(false);
    FActive = false;
    return;
  }
  // With the raster option off the call returns silently and leaves Error unchanged.
  if (FActive || !RasterSwitch()) return;
  std::string name = GetFileName();
  // Tested before warming up, so a missing file does not cause server objects to be made.
  if (!fileExists(name)) {
    FError = 2;
    return;
  }
  SetWarmUp(true);
  // Error is sticky, so an earlier 2 or 3 also stops the activation here until 0 is written to it.
  if (FError >= 1) return;
  try {
    FSrvRas->PutFileName(name);
    FSrvRas->OpenRaster(name, 1, 2);
  } catch (const std::exception&) {
    FError = 3;
    // A file that fails to open leaves the raster cold, not warm.
    release();
    return;
  }
  // Must come before GetGeoRaster, which returns false while the raster is inactive; otherwise a
  // georeferenced raster would be placed by its pixel counts.
  FActive = true;
  if (GetGeoRaster()) {
    double originX = FSrvRas->GetOriginX(), originY = FSrvRas->GetOriginY();
    double extentX = FSrvRas->GetExtentX(), extentY = FSrvRas->GetExtentY();
    // A server reporting the corner pixel's centre gets the half pixel that
    // lies beyond it; one reporting the outer corner gives the extent whole.
    const bool centre = FSrvRas->GetOriginAtPixelCentre();
    double halfV = centre ? FSrvRas->GetVertRes() / 2 : 0;
    double halfH = centre ? FSrvRas->GetHorizRes() / 2 : 0;
    // The axes are swapped and negated: model x is minus national Y, and model y is minus national
    // X. With origin X 1000, Y 500, extents 20 and 30 and a resolution of 1 reported at the pixel
    // centre, minX is -530 and minY is -1020. The rectangle then runs from (-530.5, -1020.5) to
    // (-499.5, -999.5).
    double minX = -originY - extentY, minY = -originX - extentX;
    SetByDoubleRect({minX - halfH, minY - halfV, minX + extentY + halfH, minY + extentX + halfV});
  } else {
    // Without a georeference both origins are 0, so one pixel takes one model unit: 640 x 480
    // pixels give a rectangle from (0, 0) to (640, 480).
    double minX = FSrvRas->GetOriginY(), minY = FSrvRas->GetOriginX();
    SetByDoubleRect({minX, minY, minX + FSrvRas->GetColumns(), minY + FSrvRas->GetRows()});
  }
}

int32_t TRaster::GetRCS() { return FActive ? FSrvRas->GetRCS() : 0; }

void TRaster::SetRCS(int32_t value) {
  // A value written while the raster is inactive is dropped, not kept for a later activation.
  if (FActive) FSrvRas->PutRCS(value);
}

int32_t TRaster::GetFileSize() { return FActive ? FSrvRas->GetFileSize() : 0; }
// The 0 given while inactive is also the code of a binary raster, so test Active to tell them
// apart.
int16_t TRaster::GetRasTyp() { return FActive ? FSrvRas->GetRasterType() : int16_t{0}; }
int16_t TRaster::GetCompres() { return FActive ? FSrvRas->GetCompression() : int16_t{0}; }
bool TRaster::GetTiled() { return FActive && FSrvRas->GetTiled(); }
int32_t TRaster::GetPixelWidth() { return FActive ? FSrvRas->GetColumns() : 0; }
int32_t TRaster::GetPixelHeight() { return FActive ? FSrvRas->GetRows() : 0; }
double TRaster::GetVertRes() { return FActive ? FSrvRas->GetVertRes() : 0; }
double TRaster::GetHorizRes() { return FActive ? FSrvRas->GetHorizRes() : 0; }

bool TRaster::GetGeoRaster() {
  if (!FActive) return false;
  // An origin away from zero is enough, whatever the resolution.
  if (FSrvRas->GetOriginY() != 0 || FSrvRas->GetOriginX() != 0) return true;
  double h = FSrvRas->GetHorizRes(), v = FSrvRas->GetVertRes();
  // At a zero origin, resolutions of 1 x 1 or 0 x 0 count as no georeference. A mixed pair such as
  // 1 and 0 counts as one.
  return !((h == 1 && v == 1) || (h == 0 && v == 0));
}

void TRaster::SetHorizDPI(int32_t value) {
  // The size of a georeferenced raster comes from its file, so a DPI value is ignored there.
  if (!FActive || GetGeoRaster()) return;
  FHorizDPI = value;
  // Pixels divided by DPI give inches, and 0.0254 turns them into metres: 600 pixels at 300 DPI
  // give 0.0508. The cast prevents integer division. A DPI of 0 goes back to the server's extent,
  // using Y for the width because the axes are swapped.
  SetWidth(value != 0 ? GetPixelWidth() / static_cast<double>(value) * 0.0254
                      : FSrvRas->GetExtentY());
}

void TRaster::SetVertDPI(int32_t value) {
  if (!FActive || GetGeoRaster()) return;
  FVertDPI = value;
  // Height pairs with the X extent for the same reason; 600 pixels at 200 DPI give 0.0762.
  SetHeight(value != 0 ? GetPixelHeight() / static_cast<double>(value) * 0.0254
                       : FSrvRas->GetExtentX());
}

std::string TRaster::GetErrorText() const {
  switch (FError) {
  case 1:
    return "RASLIB error";
  case 2:
    return "File not exists";
  case 3:
    return "File open error";
  // Covers 0 as well as other numbers a script may have written to Error.
  default:
    return "";
  }
}

// --- TRasterCollection, TRasterRepository --------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRasterCollection, TRectEntity, "Raster") {
  using T = TRasterCollection;
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.String<&T::GetFilter, &T::SetFilter>("Filter");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Float<&T::GetMaxScale, &T::SetMaxScale>("MaxScale");
  b.Boolean<&T::GetVisible, &T::SetVisible>("Visible");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  // Composed from Directory and Filter, which have properties of their own, so it is not stored.
  b.String<&T::GetDirectoryAndFilter, &T::SetDirectoryAndFilter>("DirectoryAndFilter")
      .Stored(false);
  b.Boolean<&T::GetInvert, &T::SetInvert>("Invert");
}

void TRasterCollection::SetDirectory(const std::string& value) {
  // An empty folder is passed through, so it does not become a lone backslash.
  FDirectory = value.empty() ? value : IncludePathDelimiter(value);
}

std::string TRasterCollection::GetDirectoryAndFilter() const { return FDirectory + "*." + FFilter; }

void TRasterCollection::SetDirectoryAndFilter(const std::string& value) {
  SetDirectory(ExtractFilePath(value));
  const std::string name = ExtractFileName(value);
  const size_t dot = name.find('.');
  // The first dot counts: C:\maps\*.tif gives TIF, while a.b.tif gives B.TIF. A name ending in its
  // only dot gives an empty filter.
  FFilter = dot == std::string::npos ? "*" : AsciiUpperCase(name.substr(dot + 1));
}

KUV_IMPLEMENT_CLASS(TRasterRepository, TOwnerEntity, "Raster") {
  using T = TRasterRepository;
  b.String<&T::GetComment, &T::SetComment>("Comment");
  // Write-only: setting it runs the search, and the result is read from ActualCollection.
  b.String<nullptr, &T::SetFindDirectoryAndFilter>("FindDirectoryAndFilter").Stored(false);
  b.Object<TRasterCollection, &T::GetActualCollection, &T::SetActualCollection>("ActualCollection")
      .Stored(false);
}

void TRasterRepository::SetFindDirectoryAndFilter(const std::string& value) {
  FActualCollection = GetCollectionByDirectoryAndFilter(value);
}

template <class Match> TRasterCollection* TRasterRepository::find(Match match) {
  // The last hit is tried first, so repeated lookups of the same collection skip the loop.
  if (TRasterCollection* actual = FActualCollection.Get(); actual && match(actual)) return actual;
  // Cleared before the loop, so a search without a match leaves ActualCollection nil instead of
  // the previous hit.
  FActualCollection = nullptr;
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i)
    if (auto* collection = As<TRasterCollection>(Get(i)); collection && match(collection)) {
      FActualCollection = collection;
      return collection;
    }
  return nullptr;
}

TRasterCollection* TRasterRepository::GetCollectionByDirectoryAndFilter(const std::string& text) {
  // The text is compared whole, so it must have the composed form: C:\maps\*.tif can match,
  // C:\maps\a.tif cannot.
  return find(
      [&](TRasterCollection* c) { return AsciiSameText(c->GetDirectoryAndFilter(), text); });
}

TRasterCollection*
TRasterRepository::GetCollectionByDirectoryAndFilter(const std::string& directory,
                                                     const std::string& filter) {
  // Directories set on a collection end in a backslash, so C:\maps needs one added before it can
  // equal C:\maps\.
  const std::string folder = IncludePathDelimiter(directory);
  return find([&](TRasterCollection* c) {
    return AsciiSameText(c->GetDirectory(), folder) && AsciiSameText(c->GetFilter(), filter);
  });
}

void RegisterRasterElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGraphicFileElement::StaticClass());
  RegisterElementClass(&TBMPFileElement::StaticClass());
  RegisterElementClass(&TRaster::StaticClass());
  RegisterElementClass(&TRasterCollection::StaticClass());
  RegisterElementClass(&TRasterRepository::StaticClass());
  // Gives the view entry of an element, or null if it is not a raster or is cold. The raster still
  // owns the entry and deletes it on release, so the pointer must not be kept beyond that.
  SetViewEntryAccessor([](TElement* element) -> IViewEntry* {
    auto* raster = As<TRaster>(element);
    return raster ? raster->GetViewEntry() : nullptr;
  });
}

} // namespace kuv
