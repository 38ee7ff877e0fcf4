// Export to picture: choosing the area, drawing it on a bitmap or raster device, and saving.
#include "drawing/export_to_picture.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/number_text.h"

#include <cctype>

namespace kuv {

namespace {

// Runs two export tools along one path: pick a model rectangle, point the renderer at a device
// made for the export, draw, and give the renderer its previous device back. The bitmap tool draws
// into memory and saves afterwards in the format chosen by text. The raster tool instead hands its
// device the file name and geometry as named properties before drawing. Both switch the renderer's
// printing flag on first and off again at the end, if the renderer still exists. Errors derived
// from std::exception that arise while drawing become protocol messages.
constexpr double kDefaultVirtualScale = 5000;

// The model rectangle to export: Input's rectangle (exact, or widened by 10
// model units on every side) by model, else the device's clip model view.
// By model with an Input that is no rectangle entity switches ByModel off.
// False when there is no area: by device without a device.
bool chooseArea(TElement* input, bool& byModel, bool exactSize, TDevice* device,
                TDoubleRect& area) {
  auto* entity = As<TRectEntity>(input);
  // The flag is changed through the reference, so the tool itself stays in by-device mode on later
  // runs too.
  if (byModel && !entity) byModel = false;
  if (byModel) {
    TRectangle* rect = entity->GetRect();
    area = exactSize ? rect->GetDoubleRect() : rect->AsDoubleRect();
    return true;
  }
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return false;
  area = projection->GetCLipModelView();
  return true;
}

// The symbol scale of the device's projection (5000 without one).
double virtualScaleOf(TDevice* device) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetVirtualScale() : kDefaultVirtualScale;
}

const char* const kNoDevice = "Interpret nemá zařízení";

TRasterOutputDeviceMaker rasterOutputDeviceMaker = nullptr;

// "Err BMP: " and the text, as message 8 to the main tool.
void reportError(TElement* tool, const std::string& text) {
  tool->PostTextMsg(tm_AddToProtocol, "Err BMP: " + text, nullptr);
}

} // namespace

// --- TExportToBitmap -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportToBitmap, TTool, "T_ExpBmp") {
  using T = TExportToBitmap;
  b.Boolean<&T::GetExactSize, &T::SetExactSize>("ExactSize");
  b.Boolean<&T::GetByModel, &T::SetByModel>("ByModel");
  // Shares the FByModel field with ByModel as its inverse, so a stored value of its own would be
  // redundant.
  b.Boolean<&T::GetByDevice, &T::SetByDevice>("ByDevice").Stored(false);
  b.Integer<&T::GetCompressionQuality, &T::SetCompressionQuality>("CompressionQuality");
  b.String<&T::GetBMFormat, &T::SetBMFormat>("BMFormat");
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TBitmapDevice, &T::GetDevice, &T::SetDevice>("Device");
  b.Object<TUniversalInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Integer<&T::GetBMWidth, &T::SetBMWidth>("BMWidth");
  b.Integer<&T::GetBMHeight, &T::SetBMHeight>("BMHeight");
}

void TExportSettings::SetDevice(TBitmapDevice* value) { FDevice = value; }
void TExportSettings::SetInterpret(TUniversalInterpret* value) { FInterpret = value; }

void TExportToBitmap::DoIt() {
  TTool::DoIt();
  TUniversalInterpret* interpret = FInterpret.Get();
  if (!interpret) return;
  interpret->SetPrinting(true);
  // Used as the source of the clip view, page colour and symbol scale, and handed back to the
  // renderer at the end.
  TDevice* previous = interpret->GetDevice();
  StartProgress("Export obrázku " + FFileName, 0, 0);
  ProcessMessages();
  TDoubleRect area;
  if (!chooseArea(GetInput(), FByModel, FExactSize, previous, area)) {
    reportError(this, kNoDevice);
    // Nothing has been created yet, so the printing flag is all there is to undo.
    interpret->SetPrinting(false);
    return;
  }
  auto* device = new TBitmapDevice;
  // Declared outside the try because the save step tests it: it stays null if the bitmap's
  // constructor throws, and then no file is written.
  TBitmap* bitmap = nullptr;
  try {
    bitmap = new TBitmap(FBMWidth, FBMHeight);
    device->SetKillBitmap(true);
    device->SetBitmap(bitmap);
    T_Page* previousPage = previous ? previous->GetPage() : nullptr;
    // The same colour goes to SaveBitmapAsPng later, so the page background and the colour made
    // transparent agree.
    device->GetPage()->SetColor(previousPage ? previousPage->GetColor() : clWhite);
    device->GetProjection()->SetVirtualScale(virtualScaleOf(previous));
    device->Reset();
    interpret->SetDevice(device);
    device->GetProjection()->ChangeProjectionByRect(area, device->GetPage());
    interpret->DoIt();
    device->Close();
  } catch (const std::exception& e) {
    reportError(this, e.what());
  }
  // The renderer is named, not owned: it may have gone while it drew.
  interpret = FInterpret.Get();
  // Must come before the export device is deleted, or the renderer would keep a pointer to a freed
  // device.
  if (interpret) interpret->SetDevice(previous);
  // Case is ignored: "JPG" and "Jpg" both become "jpg". Whatever is neither jpg nor png, such as
  // "jpeg" or an empty text, is saved as BMP.
  std::string format = FBMFormat;
  // std::tolower is defined only for unsigned char values and EOF, so a negative char must be
  // converted first.
  for (char& ch : format) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  try {
    if (bitmap && format == "jpg") {
      // The cap is written to the property itself: 150 is saved with 100 and also reads back as
      // 100. There is no lower limit here.
      if (FCompressionQuality > 100) FCompressionQuality = 100;
      SaveBitmapAsJpeg(*bitmap, FFileName, FCompressionQuality);
    } else if (bitmap && format == "png") {
      SaveBitmapAsPng(*bitmap, FFileName, device->GetPage()->GetColor());
    } else if (bitmap) {
      SaveBitmapAsBmp(*bitmap, FFileName);
    }
  } catch (...) {
    // A failed save is not reported as a message: the device and the flag are cleaned up and the
    // exception goes on to the caller.
    delete device;
    if (interpret) interpret->SetPrinting(false);
    throw;
  }
  // The bitmap was handed to this device, so the device has to outlive the save calls above.
  delete device;
  if (interpret) interpret->SetPrinting(false);
}

// --- TRasTest ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRasTest, TTool, "T_ExpBmp") {
  using T = TRasTest;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TBitmapDevice, &T::GetDevice, &T::SetDevice>("Device");
  b.Integer<&T::GetAlign, &T::SetAlign>("Align");
  b.Integer<&T::GetRows, &T::SetRows>("Rows");
  b.Object<TUniversalInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Float<&T::GetPixelSizeH, &T::SetPixelSizeH>("PixelSizeH");
  b.Float<&T::GetPixelSizeV, &T::SetPixelSizeV>("PixelSizeV");
  b.Boolean<&T::GetByModel, &T::SetByModel>("ByModel");
  b.Boolean<&T::GetByDevice, &T::SetByDevice>("ByDevice").Stored(false);
  b.Float<&T::GetMaxSize, &T::SetMaxSize>("MaxSize");
  b.Boolean<&T::GetUseMaxSize, &T::SetUseMaxSize>("UseMaxSize");
  b.Integer<&T::GetRastyp, &T::SetRastyp>("Rastyp");
  b.Integer<&T::GetCompress, &T::SetCompress>("Compress");
  b.Integer<&T::GetMaxBlack, &T::SetMaxBlack>("MaxBlack", TOrdType::otUByte);
  b.Boolean<&T::GetMaxBlackForAll, &T::SetMaxBlackForAll>("MaxBlackForAll");
  b.Boolean<&T::GetExactSize, &T::SetExactSize>("ExactSize");
}

void TRasTest::DoIt() {
  TTool::DoIt();
  TUniversalInterpret* interpret = FInterpret.Get();
  if (!interpret) return;
  interpret->SetPrinting(true);
  TDevice* previous = interpret->GetDevice();
  StartProgress("Export rastru " + FFileName, 0, 0);
  ProcessMessages();
  TDoubleRect r;
  if (!chooseArea(GetInput(), FByModel, FExactSize, previous, r)) {
    reportError(this, kNoDevice);
    interpret->SetPrinting(false);
    return;
  }
  TDevice* raster = nullptr;
  try {
    if (!rasterOutputDeviceMaker) throw ENelpa("Nelpa nenašel třídu TTopRaster_Device");
    raster = rasterOutputDeviceMaker();
    // The decimal point is passed explicitly, so the number text does not depend on a regional
    // separator.
    auto setFloat = [&](std::string_view name, double value) {
      raster->SetPropertyStringByName(name, FloatToStrGeneral(value, '.'));
    };
    raster->SetPropertyStringByName("RAS_FileName", FFileName);
    // The raster's axes are the model's swapped and negated. A rectangle with X 100 to 300 and Y
    // 1000 to 1500 gives X1 = -1500, Y1 = -300, dX = 500 and dY = 200.
    setFloat("RAS_X1", -r.MaxY);
    setFloat("RAS_Y1", -r.MaxX);
    setFloat("RAS_dX", r.MaxY - r.MinY);
    setFloat("RAS_dY", r.MaxX - r.MinX);
    // The pixel sizes change places along with the axes: the vertical one goes to X, the
    // horizontal one to Y.
    setFloat("RAS_PixelSizeX", FPixelSizeV);
    setFloat("RAS_PixelSizeY", FPixelSizeH);
    raster->SetPropertyLongIntByName("RAS_TYP", FRastyp);
    // Zero counts as not set. The replacement is kept in the property, so it reads back as 239
    // after the run.
    if (FMaxBlack == 0) FMaxBlack = 239;
    raster->SetPropertyLongIntByName("MaxBlack", FMaxBlack);
    raster->SetPropertyBooleanByName("MaxBlackForAll", FMaxBlackForAll);
    raster->SetPropertyLongIntByName("RAS_Compress", FCompress);
    TPageProjection* old = previous ? previous->GetProjection() : nullptr;
    raster->SetPropertyStringByName("OldProjection", ObjectToText(old));
    raster->GetProjection()->SetModelView(r);
    raster->GetProjection()->SetVirtualScale(virtualScaleOf(previous));
    raster->Reset();
    interpret->SetDevice(raster);
    interpret->SetTile(true);
    interpret->DoIt();
    raster->Close();
  } catch (const std::exception& e) {
    reportError(this, e.what());
  }
  interpret = FInterpret.Get();
  if (interpret) {
    // Tiling and the device are undone after a failed drawing as well, since the catch above lets
    // control reach this point.
    interpret->SetTile(false);
    interpret->SetDevice(previous);
    interpret->SetPrinting(false);
  }
  // Still null when no maker was set or the maker threw, and deleting null does nothing.
  delete raster;
}

// Replaces the maker set before; passing nullptr puts the raster tool back to reporting an error.
void SetRasterOutputDeviceMaker(TRasterOutputDeviceMaker maker) { rasterOutputDeviceMaker = maker; }

void RegisterExportToPictureClasses() {
  // Lets several callers ask for registration while each class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportToBitmap::StaticClass());
  RegisterElementClass(&TRasTest::StaticClass());
}

} // namespace kuv
