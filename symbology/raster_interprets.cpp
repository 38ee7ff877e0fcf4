// Renderers of picture files and rasters.
#include "symbology/raster_interprets.h"

#include "drawing/bitmap_devices.h"
#include "drawing/canvas_device.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "symbology/raster_engine.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kuv {

// --- The engine and the view entries -------------------------------------------------------------

namespace {

// Read by each TRasterInterpret constructor; a later SetRasterEngine leaves existing renderers
// with the servers they already have.
TRasterEngine* engine = nullptr;
TViewEntryAccessor entryAccessor = nullptr;

} // namespace

void SetRasterEngine(TRasterEngine* value) { engine = value; }
TRasterEngine* RasterEngine() { return engine; }
void SetViewEntryAccessor(TViewEntryAccessor accessor) { entryAccessor = accessor; }
IViewEntry* ViewEntryOf(TElement* raster) {
  return entryAccessor && raster ? entryAccessor(raster) : nullptr;
}

// --- The option RASTER ---------------------------------------------------------------------------

namespace {

TObject* mainToolOptions() {
  TWorld* world = World();
  TTechnology* tool = world ? world->GetMainTool() : nullptr;
  if (!tool || GetPropIndexByName(tool, "Options") < 0) return nullptr;
  TObject* options = GetPropObjectByName(tool, "Options");
  return options && GetPropIndexByName(options, "RASTER") >= 0 ? options : nullptr;
}

} // namespace

bool RasterOptionOn() {
  TObject* options = mainToolOptions();
  return options && AsciiSameText(GetPropStringByName(options, "RASTER"), "True");
}

void SwitchRasterOptionOff() {
  if (TObject* options = mainToolOptions()) SetPropStringByName(options, "RASTER", "False");
}

namespace {

bool fileExists(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::is_regular_file(ResolvePath(name), error);
}

int64_t integerProperty(TElement* element, std::string_view name) {
  int64_t value = 0;
  // Text that is no number becomes 0, so a raster with an unreadable RasTyp is handled as mono and
  // one with an unreadable Error is drawn.
  if (!TryStrToInt64Text(GetPropStringByName(element, name), value)) value = 0;
  return value;
}

bool booleanProperty(TElement* element, std::string_view name) {
  return AsciiSameText(GetPropStringByName(element, name), "True");
}

// The raster memory budget of the system register's "RASTER" list.
int64_t rasterBudget(bool mono) {
  int64_t budget = 0;
  if (TWorld* world = World())
    if (TSystemRegister* reg = world->GetSystemRegister())
      if (auto* list = As<TStringListElement>(reg->FindElementName("RASTER"))) {
        try {
          budget = list->GetIntegerByName(mono ? "MEMORY_BW" : "MEMORY_C");
        } catch (const ENelpa&) {
          budget = 0;
        }
      }
  return budget <= 0 ? 8000000 : budget;
}

// The six callbacks handed to the raster store.
int32_t answerOne() { return 1; }
int32_t answerZero() { return 0; }

// Rounds up, so repeated halving goes 5, 3, 2, 1 and does not reach 0.
int32_t halved(int32_t rows) { return rows / 2 + rows % 2; }

} // namespace

// --- TFileInterpret, TBMPFileInterpret -----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFileInterpret, TInterpret, "RasterInterprets") {}
KUV_IMPLEMENT_CLASS(TBMPFileInterpret, TFileInterpret, "RasterInterprets") {}

bool TBMPFileInterpret::IsItsClass(TElement* element) {
  if (!element) return false;
  // Compares the exact class, so elements of derived classes are not accepted, unlike in
  // TRasterInterpret.
  const TClass* cls = element->ClassType();
  return cls == GetRegisteredClass("TGraphicFileElement") ||
         cls == GetRegisteredClass("TBMPFileElement");
}

bool TBMPFileInterpret::QProcessBefore(TElement* element) { return IsItsClass(element); }
bool TBMPFileInterpret::QGoInside(TElement*) { return false; }

void TBMPFileInterpret::Process(TElement* element) {
  auto* device = As<TCanvasDevice>(GetDevice());
  auto* picture = As<TRectEntity>(element);
  if (!device || !picture || !IsItsClass(element)) return;
  std::string name = GetPropStringByName(element, "FileName");
  if (!fileExists(name)) {
    PostTextMsg(tm_AddToProtocol, "Soubor nenalezen: " + name, nullptr);
    return;
  }
  auto image = std::make_unique<TPicture>();
  try {
    image->LoadFromFile(ResolvePath(name));
  } catch (const ENelpa& error) {
    // A file that is no picture (or one of a kind not known) is reported and
    // skipped; the rest of the drawing goes on.
    PostTextMsg(tm_AddToProtocol, error.what(), nullptr);
    return;
  }
  ProcessMessages();
  double width = picture->GetWidth(), height = picture->GetHeight();
  if (width > 0 && height > 0)
    device->StretchDraw(picture->GetMinX(), picture->GetMaxY(), width, height, 0, 0, image->Width(),
                        image->Height(), image.get());
  else
    device->Draw(picture->GetMinX(), picture->GetMaxY(), image.get());
}

// --- TRasterInterpret ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRasterInterpret, TInterpret, "RasterInterprets") {
  using T = TRasterInterpret;
  b.String<nullptr, &T::SetProtocol>("Protocol").Stored(false);
}

TRasterInterpret::TRasterInterpret() {
  if (!engine) throw ENelpa("Raster engine not available");
  try {
    RasStore = engine->CreateRasStore();
    ViewTrf = engine->CreateViewTrfObj();
    if (!RasStore || !ViewTrf) throw ENelpa("Raster engine not available");
    // Static, so the array outlives the constructor should the store keep the pointer. The order
    // counts: the fifth callback alone answers 0.
    static const TRasStoreCallback callbacks[6] = {&answerOne, &answerOne,  &answerOne,
                                                   &answerOne, &answerZero, &answerOne};
    RasStore->RegisterStoreView(kView, 314, callbacks, ViewTrf);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the servers made so far are
    // freed here.
    delete RasStore;
    delete ViewTrf;
    throw;
  }
}

TRasterInterpret::~TRasterInterpret() {
  // The store goes first because it was registered with ViewTrf and must not outlive it.
  delete RasStore;
  delete ViewTrf;
}

bool TRasterInterpret::IsItsClass(TElement* element) {
  return InheritsFromRegistered(element, "TRaster");
}
bool TRasterInterpret::QProcessBefore(TElement* element) { return IsItsClass(element); }
bool TRasterInterpret::QGoInside(TElement*) { return false; }

void TRasterInterpret::Reset(TDevice* aDevice) {
  TInterpret::Reset(aDevice);
  // drawRaster clips against this area, so Reset has to run after a change of view and before
  // Process. Without a projection the old area stays.
  if (FDevice && FDevice->GetProjection()) FRect = FDevice->GetProjection()->GetCLipModelView();
  ViewTrf->ResetView(0);
}

void TRasterInterpret::SetProtocol(const std::string& value) {
  PostTextMsg(tm_AddToProtocol, value, nullptr);
}

void TRasterInterpret::showText(const std::string& text) {
  PostTextMsg(tm_ShowText, text, nullptr);
  ProcessMessages();
}

void TRasterInterpret::Process(TElement* element) {
  auto* device = As<TCanvasDevice>(GetDevice());
  auto* raster = As<TRectEntity>(element);
  if (device && raster && IsItsClass(element) && device->GetCanvas() && device->GetProjection())
    drawRaster(raster, device);
}

// Draws the visible part of the raster as n horizontal strips from top to bottom, all through one
// work bitmap B. Three coordinate systems run side by side: px, py, i and j in page pixels, R in
// the model, and X, Y, Wc and Hc in the units of the view transform, where Y is the lower edge of
// the strip.
void TRasterInterpret::drawRaster(TRectEntity* r, TCanvasDevice* device) {
  const std::string name = ExtractFileName(GetPropStringByName(r, "FileName"));
  if (!r->IsOverRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY)) {
    SetPropStringByName(r, "Active", "False");
    return;
  }
  SetPropStringByName(r, "Active", "True");
  if (integerProperty(r, "Error") >= 1) {
    SetProtocol("Raster" + r->GetName() + " : " + GetPropStringByName(r, "ErrorText"));
    return;
  }
  TPageProjection* proj = device->GetProjection();
  TDoubleRect R = r->InterSectByRect(FRect);
  int32_t i = proj->GetPageLengthHoriz1(R.MaxX - R.MinX);
  int32_t j = proj->GetPageLengthVert1(R.MaxY - R.MinY);
  if (i <= 0 || j <= 0) return;
  // The pixel size may fall short after rounding, so the loops below widen i and j until they
  // reach the right and lower edges of R.
  int32_t px = proj->GetPageX(R.MinX);
  int32_t py = proj->GetPageY(R.MaxY);
  while (proj->GetModelX(px + i) < R.MaxX) ++i;
  while (proj->GetModelY(py + j) > R.MinY) ++j;
  // The bitmap width is rounded up to a multiple of 8, for example 13 to 16, and R is widened to
  // match so that the scale stays the same.
  const int32_t w8 = (i + 7) / 8 * 8;
  if (w8 > i) R.MaxX = R.MinX + proj->GetModelLengthHoriz(w8);

  const bool mono = integerProperty(r, "RasTyp") == 0;
  IViewEntry* entry = ViewEntryOf(r);
  if (mono && entry) entry->SetIntegerProperty(9, 0);
  // The entry must be attached before GetEntryGeometry and DrawView ask for kView. The exit
  // without a work bitmap and the normal end both detach it.
  RasStore->AttachEntry(kView, entry);
  ProcessMessages();
  double oy = 0, ox = 0, hp = 0, wp = 0;
  RasStore->GetEntryGeometry(kView, oy, ox, hp, wp);

  const double rMinX = r->GetMinX(), rMinY = r->GetMinY();
  const double rMaxX = r->GetMaxX(), rMaxY = r->GetMaxY();
  const bool geo = booleanProperty(r, "GeoRaster");
  double X0, Y0, W, H;
  // A geo raster is addressed in model coordinates. Others are scaled into raster units: with wp
  // 2000 over a width of 100, sx is 20, and a view starting 10 right of rMinX starts at ox + 200.
  if (geo) {
    X0 = R.MinX;
    Y0 = R.MinY;
    W = R.MaxX - R.MinX;
    H = R.MaxY - R.MinY;
  } else {
    double sx = wp / r->GetWidth(), sy = hp / r->GetHeight();
    X0 = ox + (R.MinX - rMinX) * sx;
    Y0 = oy + (R.MinY - rMinY) * sy;
    W = (R.MaxX - R.MinX) * sx;
    H = (R.MaxY - R.MinY) * sy;
  }

  const int64_t bytesPerRow = mono ? w8 : int64_t{3} * w8;
  int64_t budget = rasterBudget(mono);
  {
    auto status = std::make_unique<TMemoryElement>();
    if (status->GetAvailMemory() < budget) budget = status->GetAvailMemory();
  }
  // A budget of 0 skips the division by memory below: the whole height is tried first and only a
  // failed TryCreate splits it.
  if (budget < 2000000) {
    SetProtocol("... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
    budget = 0;
  }
  // Halves the strip height until one strip fits the budget. In colour with w8 4000 and j 3000 a
  // row takes 12000 bytes; 8000000 bytes then lead over 1500 and 750 to 375 rows and n = 8.
  int32_t n = 1, rows = j;
  if (budget != 0)
    while (rows > 1 && budget < bytesPerRow * rows) {
      n *= 2;
      rows = halved(rows);
    }
  std::unique_ptr<TBitmap> B(TBitmap::TryCreate(w8, rows));
  while (!B) {
    if (rows <= 1) {
      RasStore->DetachEntry(kView, entry);
      throw EGraphicError("Raster " + name + ": no work bitmap of " + std::to_string(w8) +
                          " x 1 pixels");
    }
    n *= 2;
    rows = halved(rows);
    B.reset(TBitmap::TryCreate(w8, rows));
  }
  while (n > 1 && int64_t{rows} * n - rows >= j) --n;
  // The loop above has dropped strips that rounding up made superfluous: j = 9 halves to 2 rows
  // and n = 8, of which 5 strips already cover the 9 rows.
  showText(name + " Počet dlaždic " + std::to_string(n));

  TCanvas* dc = &B->Canvas();
  // s is the height of the current strip and last the index of the last row covered so far,
  // counted from the top.
  int32_t s = rows, last = rows - 1;
  double X = X0, Y = Y0 + H / j * (j - rows), Wc = W, Hc = W * rows / w8;
  const TColor c = static_cast<TColor>(integerProperty(r, "Color"));
  auto* bitmapDevice = As<TBitmapDevice>(device);
  TCanvas* target = device->GetCanvas();

  for (int32_t k = 1; k <= n; ++k) {
    showText(name + " interpretace " + std::to_string(k) + ". dlaždice z " + std::to_string(n));
    if (rows > 1 && s > 0) {
      try {
        auto window = [&](double h, double w) {
          ViewTrf->SetViewWindow(Y, X, h, w, kView, w8, s, 0, 0, dc, -1);
        };
        // The transform may settle on another extent than asked for. The smaller side is requested
        // at half its size, then the extent the transform reports for it is taken over and set by
        // the call that follows.
        if (Wc >= Hc) {
          window(Hc / 2, Wc);
          Hc = ViewTrf->GetViewHeight();
        } else {
          window(Hc, Wc / 2);
          Wc = ViewTrf->GetViewWidth();
        }
        window(ViewTrf->GetViewHeight(), Wc);
        // Only the first strip is compared with the right and top edges of the raster; the
        // narrowed Wc carries over to later strips, whose Hc is computed from it.
        if (geo && k == 1) {
          double y1 = 0, x1 = 0;
          ViewTrf->PixelToModel(w8 - i, 0, y1, x1);
          if (x1 > rMaxX) {
            Wc -= x1 - rMaxX;
            window(Hc / 2, Wc);
            Hc = ViewTrf->GetViewHeight();
            window(Hc, Wc);
          }
          double y2 = 0, x2 = 0;
          ViewTrf->PixelToModel(0, s - 1, y2, x2);
          if (y2 > rMaxY) {
            double d = y2 - rMaxY;
            window(Hc - d, Wc / 2);
            Wc = ViewTrf->GetViewWidth();
            window(Hc - d, Wc);
          }
        }
        // When the view of the last strip reaches below the raster, its lower edge is raised to
        // rMinY.
        if (geo && k == n && rMinY > ViewTrf->GetViewBottom()) {
          Y = rMinY;
          window(ViewTrf->GetViewHeight(), Wc);
        }
        // In colour on a bitmap device the strip starts from what is already drawn there, so
        // pixels DrawView leaves alone keep the background.
        if (!mono && bitmapDevice && bitmapDevice->GetBitmap())
          dc->CopyRect({0, 0, w8, s}, bitmapDevice->GetBitmap()->Canvas(),
                       {px, py, px + w8, py + s});
        else
          B->Clear(clWhite);
        if (mono) dc->SetPixel(0, 0, clBlack);
        ProcessMessages();
        RasStore->DrawView(kView, 0, dc, B.get(), 0);
        ProcessMessages();
        if (mono) {
          // Pixel (0, 0) is set to the paper colour and read back, so the ink test compares with
          // the colour as the bitmap holds it. Invert makes black the paper. This one pixel never
          // counts as ink.
          dc->SetPixel(0, 0, booleanProperty(r, "Invert") ? clBlack : clWhite);
          const TColor background = B->Pixel(0, 0);
          TPen pen;
          pen.Color = c;
          pen.Style = psSolid;
          pen.Width = 0;
          pen.Mode = pmCopy;
          device->SetPen(pen);
          const int32_t width = std::min(i, w8);
          for (int32_t t = 0; t < std::min(s, rows); ++t) {
            const int32_t y = py + t;
            // Each run of ink becomes one line: with px = 10 and ink at u = 2 to 4 the pen starts
            // at 13 and the line is drawn to 16, the first pixel without ink. Columns from i on
            // are padding and are left out.
            bool open = false;
            for (int32_t u = 0; u < width; ++u) {
              const int32_t x = px + 1 + u;
              const bool ink = B->Pixel(u, t) != background;
              if (ink && !open) {
                device->MoveToDevice(x, y);
                open = true;
              } else if (!ink && open) {
                device->LineToDevice(x, y);
                open = false;
              }
            }
            if (open) device->LineToDevice(px + 1 + i, y);
            if ((t + 1) % 100 == 0) ProcessMessages();
          }
          ProcessMessages();
        } else if (auto* printer = As<TPrintDevice>(device)) {
          // The printer takes the strip stretched over its own pixels.
          printer->StretchDrawDevice(px - 1, py + 1, i + 2, s + 2, 0, 0, i, s, B.get());
        } else {
          const TRect onDevice{px - 1, py + 1, px + i + 2, py + s + 2};
          if (target->BitsPerPixel() > 8) {
            target->CopyRect(onDevice, *dc, {0, 0, i, s});
          } else {
            TBitmap copy(B->Width(), B->Height());
            copy.Canvas().Draw(0, 0, *B);
            target->CopyRect(onDevice, copy.Canvas(), {0, 0, i, s});
          }
        }
        ProcessMessages();
      } catch (const std::exception& error) {
        // A failed strip is logged with its window and the loop goes on, so the other strips are
        // still tried and the entry is still detached.
        SetProtocol(error.what());
        SetProtocol(name + "... Chyba v transformaci nebo kde !!!!!!!");
        SetProtocol("   Minx: " + FloatToStrGeneral(X));
        SetProtocol("   Miny: " + FloatToStrGeneral(Y));
        SetProtocol("   H   : " + FloatToStrGeneral(Hc));
        SetProtocol("   W   : " + FloatToStrGeneral(Wc));
        SetProtocol("   x   : " + std::to_string(w8));
        SetProtocol("   y   : " + std::to_string(rows));
      }
    }
    if (k < n) {
      py += rows;
      if (last >= j) s = s + j - last - 1;
      // Uses last before it is advanced. With j = 3000 and 375 rows the second strip gets 3000 -
      // 375 - 374 - 1 = 2250, three quarters of H above Y0.
      Y = Y0 + H / j * (j - s - last - 1);
      last += s;
      Hc = Wc * s / w8;
    }
  }
  RasStore->DetachEntry(kView, entry);
  B.reset();
  showText(name + " Interpretace skončena ");
}

void RegisterRasterInterpretClasses() {
  // The flag keeps a second call from registering the classes again.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TBMPFileInterpret::StaticClass());
  RegisterElementClass(&TRasterInterpret::StaticClass());
}

} // namespace kuv
