// Fitting the rectangles of DireD texts: the text's settings given to the stroke font, the
// style of its kind applied on request, the enclosing box stored on the geometry.
#include "mapsheets/annotations/text_rectangles.h"

#include "drawing/device.h"
#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/number_text.h"
#include "symbology/ansi_text.h"
#include "symbology/bgi_text.h"
#include "symbology/dired_features.h"
#include "symbology/stroke_font.h"

#include <memory>

namespace kuv {

namespace {

// Carries settings between DireD texts and the stroke font, and fits text geometries to the
// measured lettering. The tool's DoIt takes one text or the direct children of an entity and
// passes each to CHeckRectangle, which needs a device. MeasureDiredText then loads the text into
// the shared settings, optionally applies the style of its kind, lets the font compute the box and
// stores that on the geometry. DiredTextOfSettings goes the other way and builds a new text from
// settings already measured.
bool isDiredText(TElement* element) {
  static const TClass* textClass = nullptr;
  // A failed lookup is not final: while the pointer is null the registry is asked again, so calls
  // made before registration do no lasting harm.
  if (!textClass) textClass = GetRegisteredClass(kDiredTextClass);
  return element && textClass && element->InheritsFrom(textClass);
}

} // namespace

// Only reads the element; the settings are overwritten, which lets one settings object serve text
// after text.
void DescribeDiredText(TBGIText& info, TElement* element) {
  const TDiredFeatureFields f = ReadDiredFeatureFields(element);
  const TDiredTextFields t = ReadDiredTextFields(element);
  info.Druh = f.Druh;
  info.Barva = f.Barva;
  info.Znacka = f.Znacka;
  info.Font = t.DiredFont;
  info.Vyska = t.Height;
  info.KoefSirky = t.WidthCoef;
  info.Smer = t.Direction;
  info.Sklon = t.Slope;
  info.Rozestupy = t.Distance;
  info.Atributy = t.TextAtrib;
  info.RezimTextu = t.TextMode;
  info.SetVychoziBod(new T2DCoordinate(t.StartX, t.StartY));
  const std::string ansi = Utf8ToAnsiBytes(t.Text);
  if (t.CodePage == TCodePage::cpWindows) {
    info.SetCodePage(TCodePage::cpLatin2);
    info.SetVeta(AnsiToCP852Letters(ansi));
  } else {
    info.SetCodePage(t.CodePage);
    info.SetVeta(ansi);
  }
}

// The box and the start point must already be set in info, as both are read without a check. The
// string and code page come from the caller because info may hold the text converted to other
// letters.
TDiredTextElement* DiredTextOfSettings(TBGIText& info, const std::string& text,
                                       TCodePage codePage) {
  auto* geometry = new TTextElement;
  TRectangle* box = info.GetRect();
  geometry->SetByDoubleRect({box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
  TCoordinate* start = info.GetVychoziBod();
  geometry->SetAbsRef(start->GetX(), start->GetY());
  geometry->SetText(text);
  auto* T = new TDiredTextElement;
  T->SetGeometry(geometry);
  T->FDruh = info.Druh;
  T->FTextAtrib = info.Atributy;
  T->FBarva = info.Barva;
  T->FZnacka = info.Znacka;
  T->FTextMode = info.RezimTextu;
  T->FDirection = info.Smer;
  T->FDiredFont = info.Font;
  T->SetStartPoint(new T2DCoordinate(start->GetX(), start->GetY()));
  T->FCodePage = codePage;
  T->FHeight = info.Vyska;
  T->FWidthCoef = info.KoefSirky;
  T->FSlope = info.Sklon;
  T->FDistance = info.Rozestupy;
  return T;
}

bool MeasureDiredText(TBGIFont& font, TBGIText& info, TElement* element, bool infoByDruh,
                      bool colorByDruh) {
  auto* feature = As<TGeometryElement>(element);
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!geometry) return false;
  // The font works on this same object, so the style and the box it computes can be read back from
  // info below.
  font.SetTextInfo(&info);
  DescribeDiredText(info, element);
  // The style comes after the text's own settings and overrides them; the results are copied back
  // so that text and box agree. Without infoByDruh, colorByDruh has no effect.
  if (infoByDruh) {
    font.NastavInfoPodleDruhu(info.Druh);
    SetPropStringByName(element, "TextMode", std::to_string(info.RezimTextu));
    SetPropStringByName(element, "DiredFont", std::to_string(info.Font));
    auto setReal = [&](const char* name, double value) {
      SetPropStringByName(element, name, FloatToStrGeneral(value));
    };
    setReal("Height", info.Vyska);
    setReal("WidthCoef", info.KoefSirky);
    setReal("Slope", info.Sklon);
    setReal("Distance", info.Rozestupy);
    if (colorByDruh) SetPropStringByName(element, "Barva", std::to_string(info.Barva));
  }
  // Must follow the style step, since height, width coefficient and spacing decide how large the
  // box is.
  font.CalculateOpsanyObdelnik();
  TRectangle* box = info.GetRect();
  geometry->SetByDoubleRect({box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
  TCoordinate* start = info.GetVychoziBod();
  geometry->SetAbsRefX(start->GetX());
  geometry->SetAbsRefY(start->GetY());
  return true;
}

KUV_IMPLEMENT_CLASS(TCheckDiredTextRectangle, TBGIFTool, "t_TextRectangles") {
  using T = TCheckDiredTextRectangle;
  b.FieldBoolean<&T::FInfoByDruh>("InfoByDruh");
  b.FieldBoolean<&T::FColorByDruh>("ColorByDruh");
}

// Handles only the two numbers added here and leaves the rest to the base tool.
std::string TCheckDiredTextRectangle::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 2:
    return "InfoByDruh";
  case 3:
    return "ColorByDruh";
  default:
    return TBGIFTool::NumberToPropertyName(number);
  }
}

bool TCheckDiredTextRectangle::CHeckRectangle(TElement* text) {
  if (!GetDevice()) return false;
  return MeasureDiredText(*GetBGIF(), *GetTextInfo(), text, FInfoByDruh, FColorByDruh);
}

void TCheckDiredTextRectangle::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  if (isDiredText(input)) {
    CHeckRectangle(input);
    return;
  }
  auto* entity = As<TEntity>(input);
  if (!entity) return;
  // Taken once for the length of the progress bar; the loop asks Count() afresh, as handlers run
  // by ProcessMessages may change the entity.
  const int count = entity->Count();
  TToolProgressRun run(this);
  // 100 children start no progress bar, 101 do.
  if (count > 100) StartProgress(FComment, 0, count);
  for (int i = 0; i < entity->Count(); ++i) {
    // Messages are handled at i = 0, 50, 100 and so on. The input is compared straight afterwards,
    // before the entity is touched again.
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (GetInput() != input) break; // freed or replaced by a handler
    }
    // Children that are not DireD texts are skipped, and nested entities are not entered.
    if (TElement* child = entity->At(i); isDiredText(child)) CHeckRectangle(child);
  }
}

void RegisterTextRectangleClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckDiredTextRectangle::StaticClass());
}

} // namespace kuv
