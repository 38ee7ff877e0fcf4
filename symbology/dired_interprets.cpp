// The DireD text, point and line renderers and their common base.
#include "symbology/dired_interprets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "symbology/ansi_text.h"
#include "symbology/color_palette.h"
#include "symbology/dired_features.h"
#include "symbology/line_symbols.h"
#include "symbology/point_symbols.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"

#include <algorithm>
#include <exception>
#include <numbers>

namespace kuv {

namespace {

// The symbols folder holds a plain file of that name.
bool symbolFileExists(const std::string& name) {
  TFileStatus status;
  return GetFileStatus(ResolvePath(SymbolFilePath(name)), status) && status.IsRegular;
}

// Starts from the device's present pen, so attributes other than colour, style and width carry
// over.
void setPen(TDevice* device, TColor color, int32_t width) {
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = color;
  pen.Style = psSolid;
  pen.Width = width;
  device->SetPen(pen);
}

TPageProjection* projectionOf(TDevice* device) {
  return device ? device->GetProjection() : nullptr;
}

} // namespace

// --- the base ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretTopObject, TRectInterpret, "DiredInterprets") {
  using T = TInterpretTopObject;
  // The first four values are overwritten by takeLayer, so a value set here lasts only until the
  // next layer collection. FillBackGround is not taken from layers.
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<&T::GetUseColor, &T::SetUseColor>("UseColor");
  b.Integer<&T::GetSymbol, &T::SetSymbol>("Symbol");
  b.Boolean<&T::GetUseSymbol, &T::SetUseSymbol>("UseSymbol");
  b.Boolean<&T::GetFillBackGround, &T::SetFillBackGround>("FillBackGround");
}

bool TInterpretTopObject::ScaleOK(TElement*) { return true; }

// A true result tells QProcessBefore that the element was a layer and is finished with, which is
// why the callers answer false to it.
bool TInterpretTopObject::takeLayer(TElement* element, const TClass& layerClass) {
  if (!element || !element->InheritsFrom(&layerClass)) return false;
  auto* layer = static_cast<TGeometryElementCollection*>(element);
  FUseColor = layer->FUseColor;
  FColor = layer->FColor;
  FUseSymbol = layer->FUseSymbol;
  // Only the low 16 bits survive, as in SetSymbol: 70000 becomes 4464.
  FSymbol = static_cast<int16_t>(layer->FSymbol);
  return true;
}

bool TInterpretTopObject::isFeature(TElement* element, const char* className, bool descendants) {
  if (descendants) return InheritsFromRegistered(element, className);
  // An unregistered class gives null here, and the test of cls below then answers false.
  const TClass* cls = element ? GetRegisteredClass(className) : nullptr;
  return cls && element->ClassType() == cls;
}

// --- texts ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretTopTextu, TInterpretTopObject, "DiredInterprets") {}

TInterpretTopTextu::~TInterpretTopTextu() { freeFont(); }

void TInterpretTopTextu::freeFont() {
  TBGIFont* font = BGIF;
  TBGIText* text = TextInfo;
  // Both members are cleared before either object is deleted. The text is deleted separately
  // because Reset told the font not to free it.
  BGIF = nullptr;
  TextInfo = nullptr;
  delete font;
  delete text;
}

bool TInterpretTopTextu::IsItsClass(TElement* element) {
  return isFeature(element, kDiredTextClass);
}

bool TInterpretTopTextu::QProcessBefore(TElement* element) {
  if (takeLayer(element, TTextCollection::StaticClass())) return false;
  // Only the exact text class is drawn; a descendant passes IsItsClass but is turned away here.
  return isFeature(element, kDiredTextClass, false);
}

void TInterpretTopTextu::Reset(TDevice* aDevice) {
  TInterpretTopObject::Reset(aDevice);
  // The font and the text record are created once and reused over several passes, until Close
  // frees them.
  if (!BGIF) {
    BGIF = new TBGIFont;
    // The renderer deletes the text record itself in freeFont, so the font must not free it as
    // well.
    BGIF->SetFreeTextInfo(false);
  }
  if (!TextInfo) TextInfo = new TBGIText;
  // Each pass may draw on another device (a tile, a printer page).
  BGIF->SetDevice(GetDevice());
  BGIF->SetTextInfo(TextInfo);
}

void TInterpretTopTextu::Process(TElement* element) {
  if (!isFeature(element, kDiredTextClass)) {
    TInterpretTopObject::Process(element);
    return;
  }
  TDevice* device = GetDevice();
  // After Close the font and text are null, and texts are ignored until the next Reset creates
  // them again.
  if (!BGIF || !TextInfo || !device) return;
  // With a font error nothing is drawn, and each text that arrives adds its own line to the
  // protocol.
  if (BGIF->GetChybaFontu()) {
    auto* message = new TNelpaTextMessage;
    message->SetMessage(tm_AddToProtocol);
    message->SetText("DireD Text interpret - FontError !");
    message->Post();
    return;
  }
  try {
    const TDiredFeatureFields f = ReadDiredFeatureFields(element);
    const TDiredTextFields t = ReadDiredTextFields(element);
    // One record serves all texts and the font holds a pointer to it, so these fields must be
    // refilled for each feature before the font is asked to measure or draw.
    TextInfo->Druh = f.Druh;
    TextInfo->Barva = f.Barva;
    TextInfo->Znacka = f.Znacka;
    TextInfo->Font = t.DiredFont;
    TextInfo->Vyska = t.Height;
    TextInfo->KoefSirky = t.WidthCoef;
    TextInfo->Smer = t.Direction;
    TextInfo->Sklon = t.Slope;
    TextInfo->Rozestupy = t.Distance;
    TextInfo->Atributy = t.TextAtrib;
    TextInfo->RezimTextu = t.TextMode;
    TextInfo->SetVychoziBod(new T2DCoordinate(t.StartX, t.StartY));
    const std::string ansi = Utf8ToAnsiBytes(t.Text);
    // The code page and the bytes have to match. Windows text is converted to 852 letters and
    // labelled cpLatin2; text of another page passes on with its own label and no letter
    // conversion.
    if (t.CodePage == TCodePage::cpWindows) {
      TextInfo->SetCodePage(TCodePage::cpLatin2);
      TextInfo->SetVeta(AnsiToCP852Letters(ansi));
    } else {
      TextInfo->SetCodePage(t.CodePage);
      TextInfo->SetVeta(ansi);
    }
    // The box depends on the fields filled above, so it is calculated after them and ahead of the
    // region test.
    BGIF->CalculateOpsanyObdelnik();
    if (!FNoRect && !TextInfo->IsOverRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY)) return;
    // The layer colour wins over the feature's own colour code. The pen keeps the width it has on
    // the device, or 1 when the device has no pen.
    setPen(device, FUseColor ? static_cast<TColor>(FColor) : ColorCodeToColor(f.Barva),
           device->GetPen() ? device->GetPen()->Width : 1);
    BGIF->ZobrazText();
  } catch (const std::exception&) {
  }
}

void TInterpretTopTextu::On_tm_ReView(TNelpaMessage*& message, bool& handled) {
  // The device is remembered because the inherited handler may leave the renderer with another one
  // or none. It is closed afterwards only if it is still the current device.
  TDevice* device = GetDevice();
  if (device) {
    if (T_Page* page = device->GetPage()) page->SetColor(clWhite);
    device->Reset();
  }
  TInterpretTopObject::On_tm_ReView(message, handled);
  if (device && device == GetDevice()) device->Close();
}

void TInterpretTopTextu::Close() {
  freeFont();
  TInterpretTopObject::Close();
}

// --- points -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretTopBodu, TInterpretTopObject, "DiredInterprets") {}

TInterpretTopBodu::~TInterpretTopBodu() { delete Symbols; }

bool TInterpretTopBodu::IsItsClass(TElement* element) {
  return isFeature(element, kDiredPointClass) ||
         (element && element->InheritsFrom(&TPointCollection::StaticClass()));
}

// Point layers are entered without a test of their bounds; Process checks each point against the
// rectangle instead.
bool TInterpretTopBodu::QGoInside(TElement* element) {
  return element && element->InheritsFrom(&TPointCollection::StaticClass());
}

bool TInterpretTopBodu::QProcessBefore(TElement* element) {
  if (takeLayer(element, TPointCollection::StaticClass())) return false;
  return isFeature(element, kDiredPointClass);
}

void TInterpretTopBodu::Reset(TDevice* aDevice) {
  TInterpretTopObject::Reset(aDevice);
  // With the file present the library is reloaded on every pass. With it missing, a library from
  // an earlier pass stays in use.
  if (symbolFileExists("Fonty.txt")) {
    delete Symbols;
    // Cleared before loading, so that an exception from CreateAll does not leave a dangling
    // pointer for the destructor to delete again.
    Symbols = nullptr;
    Symbols = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
  }
  // A library kept from an earlier pass draws on this pass's device.
  if (Symbols) Symbols->SetDevice(GetDevice());
}

void TInterpretTopBodu::Process(TElement* element) {
  if (!isFeature(element, kDiredPointClass)) {
    TInterpretTopObject::Process(element);
    return;
  }
  TDevice* device = GetDevice();
  auto* feature = As<TGeometryElement>(element);
  if (!device || !feature) return;
  try {
    TGeometry* geometry = feature->GetGeometry();
    if (!geometry) return;
    if (!FNoRect && !feature->IsInsideRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY))
      return;
    const TDiredFeatureFields f = ReadDiredFeatureFields(element);
    // The layer's symbol, when switched on, replaces the feature's own code.
    const int32_t code = FUseSymbol ? FSymbol : f.Znacka;
    // The cross is drawn with a pen of one pixel, not with whatever width
    // the feature drawn before it left.
    setPen(device, FUseColor ? static_cast<TColor>(FColor) : ColorCodeToColor(f.Barva), 1);
    // Once a code goes to the library no cross is drawn for that point. Code 999, or 1000 without
    // a library, gets the cross.
    if (Symbols && code >= 1000) {
      Symbols->InterpretSymbol(geometry, code);
      return;
    }
    TPageProjection* projection = projectionOf(device);
    if (!projection) return;
    // The cross is laid out in device pixels, so its size does not change with the scale. For px =
    // 100 the horizontal stroke runs from 95 to 106 with the end point left out, which gives 11
    // pixels centred on 100.
    const int32_t px = projection->GetPageX(geometry->GetX());
    const int32_t py = projection->GetPageY(geometry->GetY());
    device->MoveToDevice(px - 5, py);
    device->LineToDevice(px + 6, py);
    device->MoveToDevice(px, py - 5);
    device->LineToDevice(px, py + 6);
  } catch (const std::exception&) {
  }
}

void TInterpretTopBodu::Close() {
  // Deleting and clearing go together, because the destructor deletes the same member.
  delete Symbols;
  Symbols = nullptr;
  TInterpretTopObject::Close();
}

// --- lines ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretTopLinii, TInterpretTopObject, "DiredInterprets") {
  using T = TInterpretTopLinii;
  // These two switches belong to the renderer; takeLayer leaves them alone, so they hold across
  // layers.
  b.Boolean<&T::GetSimpleLines, &T::SetSimpleLines>("SimpleLines");
  b.Boolean<&T::GetLinePoints, &T::SetLinePoints>("LinePoints");
}

TInterpretTopLinii::~TInterpretTopLinii() { freeLibraries(); }

void TInterpretTopLinii::freeLibraries() {
  TLinioveZnacky* lines = LinioveZnacky;
  TDireDSymbols* points = Symbols;
  // Both pointers are cleared first, which makes a second call, such as the destructor's after
  // Close, harmless.
  LinioveZnacky = nullptr;
  Symbols = nullptr;
  delete lines;
  delete points;
}

bool TInterpretTopLinii::IsItsClass(TElement* element) {
  return isFeature(element, kDiredLineClass) ||
         (element && element->InheritsFrom(&TPolyLineCollection::StaticClass()));
}

bool TInterpretTopLinii::QGoInside(TElement*) { return false; }

bool TInterpretTopLinii::CanUniGoInside(TElement* element) {
  if (!element || !element->InheritsFrom(&TPolyLineCollection::StaticClass())) return false;
  // Without a restricting rectangle the layer's bounds are not consulted.
  if (FNoRect) return true;
  auto* layer = static_cast<TRectEntity*>(element);
  return layer->GetMinX() <= FRect.MaxX && layer->GetMaxX() >= FRect.MinX &&
         layer->GetMinY() <= FRect.MaxY && layer->GetMaxY() >= FRect.MinY;
}

bool TInterpretTopLinii::QProcessBefore(TElement* element) {
  if (takeLayer(element, TPolyLineCollection::StaticClass())) return false;
  if (!isFeature(element, kDiredLineClass)) return false;
  auto* feature = As<TGeometryElement>(element);
  // A line feature that carries an area geometry is refused. One without geometry gets through
  // here and is dropped by Process.
  return !(feature && As<TAreaElement>(feature->GetGeometry()));
}

void TInterpretTopLinii::Reset(TDevice* aDevice) {
  TInterpretTopObject::Reset(aDevice);
  TDevice* device = GetDevice();
  // Both widths start at 1 on each pass, so a thick width from an earlier device does not linger
  // when the new one has no projection.
  ThinLine = 1;
  ThickLine = 1;
  // The thick width is 0.7 mm on paper, converted to pixels and capped at 4. At a virtual scale of
  // 10000 that is a model length of 7; if it covers 6 pixels, the width is 4.
  if (TPageProjection* projection = projectionOf(device))
    ThickLine = std::min(projection->GetPageLength(projection->GetVirtualScale() * 0.0007), 4);
  if (symbolFileExists("linzn.txt")) {
    delete LinioveZnacky;
    LinioveZnacky = nullptr;
    LinioveZnacky = TLinioveZnacky::CreateAll(SymbolFilePath("linzn.txt"));
  }
  // Runs for a library kept from an earlier pass as well as for a new one, since the rectangle and
  // device may both have changed.
  if (LinioveZnacky) {
    LinioveZnacky->Rect = FRect;
    LinioveZnacky->Device = device;
  }
  if (symbolFileExists("Fonty.txt")) {
    delete Symbols;
    Symbols = nullptr;
    Symbols = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
  }
  if (Symbols) Symbols->SetDevice(device);
}

void TInterpretTopLinii::Process(TElement* element) {
  if (!isFeature(element, kDiredLineClass)) {
    TInterpretTopObject::Process(element);
    return;
  }
  TDevice* device = GetDevice();
  auto* feature = As<TGeometryElement>(element);
  if (!device || !feature) return;
  try {
    TGeometry* geometry = feature->GetGeometry();
    if (!geometry) return;
    // Compares bounding boxes only, so a line may pass this test although none of its segments
    // crosses the rectangle.
    if (!FNoRect && !(feature->GetMinX() <= FRect.MaxX && feature->GetMaxX() >= FRect.MinX &&
                      feature->GetMinY() <= FRect.MaxY && feature->GetMaxY() >= FRect.MinY))
      return;
    const TDiredFeatureFields f = ReadDiredFeatureFields(element);
    // Simple lines win over the layer's symbol, which wins over the feature's own. Code 0 leads to
    // the plain line below.
    const int32_t code = FSimpleLines ? 0 : FUseSymbol ? FSymbol : f.Znacka;
    const TColor own = ColorCodeToColor(f.Barva);
    const TColor colour = FUseColor ? static_cast<TColor>(FColor) : own;
    // Colour code 0 is palette index 0, white in the default palette. Such a line is left out
    // entirely, vertex marks and reference symbol included, unless a layer colour or
    // FillBackGround asks for it.
    if (f.Barva == 0 && !FUseColor && !FFillBackGround) return;
    auto* line = As<TPolyLineElement>(geometry);
    // Stays null for a code below 1000, a missing library or an unknown code. Code 1000 without a
    // symbol thus ends up as a thick plain line.
    TLiniovaZnacka* symbol =
        code >= 1000 && LinioveZnacky ? LinioveZnacky->VratZnackuDleKodu(code) : nullptr;
    if (symbol && line) {
      // Set before each drawing because the symbol object comes from the library and is shared by
      // the lines that use its code.
      symbol->ShowAll = FNoRect;
      // The inner handler confines a failing symbol to the line itself; the vertex marks and the
      // reference symbol below are still drawn.
      try {
        symbol->ZobrazLinii(device, colour, line, true, FRect);
      } catch (const std::exception&) {
      }
    } else if (code >= 0) {
      // Code 3 gives the thin width and code 4 the thick one. A negative code never gets here, so
      // its line is not drawn, though its marks and reference symbol can be.
      const int32_t width = FSimpleLines ? 1 : code > 3 ? ThickLine : ThinLine;
      // A negative layer colour is not used for a plain line, which then takes the feature's own
      // colour.
      setPen(device, FUseColor && FColor < 0 ? own : colour, width);
      device->Polyline(geometry);
    }
    if (FLinePoints) markVertices(geometry);
    // Depends only on the feature's Symbol field, so neither simple lines nor a layer symbol
    // suppresses it. The symbol is turned a quarter circle from the geometry's angle: angle 0 is
    // painted at pi/2.
    if (f.Symbol >= 1000 && Symbols)
      Symbols->PaintSymbol(geometry->GetX(), geometry->GetY(),
                           geometry->GetAngle() + std::numbers::pi / 2, colour, f.Symbol);
  } catch (const std::exception&) {
  }
}

void TInterpretTopLinii::markVertices(TGeometry* geometry) {
  TDevice* device = GetDevice();
  TPageProjection* projection = projectionOf(device);
  auto* line = As<TPolyLineElement>(geometry);
  // Vertices are marked only at scales below 10000, and only for polylines on a device with a
  // projection.
  if (!projection || !line || projection->GetScale() >= 10000) return;
  TColor colour = clRed;
  // Under a layer colour the marks take its inverse, so they stand out from the line: 0x0000FF
  // gives 0xFFFF00. With simple lines they share the line's colour, and without a layer colour
  // they are red.
  if (FUseColor)
    colour = FSimpleLines ? static_cast<TColor>(FColor)
                          : static_cast<TColor>(FColor ^ static_cast<int32_t>(0xFFFFFF));
  setPen(device, colour, 1);
  TBrush brush;
  // A clear brush keeps the squares hollow, so the line stays visible inside them.
  brush.Style = bsClear;
  device->SetBrush(brush);
  const auto square = [&](T2DCoordinate* vertex, double half) {
    device->Rectangle(vertex->GetX() - half, vertex->GetY() - half, vertex->GetX() + half,
                      vertex->GetY() + half);
  };
  const int32_t n = line->GetCoordsCount();
  // The squares are drawn in model coordinates, so the pixel size is converted first. Three pixels
  // is half a side, which makes each square about 6 pixels wide at any scale.
  const double small = projection->GetModelLength(3);
  for (int32_t i = 0; i < n; ++i)
    if (T2DCoordinate* vertex = line->GetCoordElement(i)) square(vertex, small);
  // Below 3000 the two end points get a second, larger square around the small one. The test for n
  // == 0 keeps the code below from asking for vertices 0 and -1 of an empty line.
  if (projection->GetScale() >= 3000 || n == 0) return;
  const double large = projection->GetModelLength(5);
  if (T2DCoordinate* first = line->GetCoordElement(0)) square(first, large);
  if (T2DCoordinate* last = line->GetCoordElement(n - 1)) square(last, large);
}

void TInterpretTopLinii::Close() {
  freeLibraries();
  TInterpretTopObject::Close();
}

void RegisterDiredInterpretClasses() {
  // The flag makes later calls return at once, so callers need not agree on who registers first.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls : {&TInterpretTopTextu::StaticClass(), &TInterpretTopBodu::StaticClass(),
                            &TInterpretTopLinii::StaticClass(), &TInterpretTopPloch::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
