// Fitting the rectangles of DireD texts: the text's settings given to the stroke font, the
// style of its kind applied on request, the enclosing box stored on the geometry.
#include "mapsheets/annotations/text_rectangles.h"

#include "drawing/device.h"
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

bool isDiredText(TElement* element) {
  static const TClass* textClass = nullptr;
  if (!textClass) textClass = GetRegisteredClass(kDiredTextClass);
  return element && textClass && element->InheritsFrom(textClass);
}

} // namespace

bool MeasureDiredText(TBGIFont& font, TBGIText& info, TElement* element, bool infoByDruh,
                      bool colorByDruh) {
  auto* feature = As<TGeometryElement>(element);
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!geometry) return false;
  font.SetTextInfo(&info);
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
  font.CalculateOpsanyObdelnik();
  TRectangle* box = info.GetRect();
  geometry->SetByDoubleRect({box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
  geometry->SetAbsRefX(t.StartX);
  geometry->SetAbsRefY(t.StartY);
  return true;
}

KUV_IMPLEMENT_CLASS(TCheckDiredTextRectangle, TTool, "t_TextRectangles") {
  using T = TCheckDiredTextRectangle;
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device");
  b.FieldString<&T::FComment>("Comment");
  b.FieldBoolean<&T::FInfoByDruh>("InfoByDruh");
}

TDevice* TCheckDiredTextRectangle::GetDevice() const { return FDevice.Get(); }
void TCheckDiredTextRectangle::SetDevice(TDevice* value) { FDevice = value; }

std::string TCheckDiredTextRectangle::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Device";
  case 1:
    return "Comment";
  case 2:
    return "InfoByDruh";
  default:
    return TTool::NumberToPropertyName(number);
  }
}

void TCheckDiredTextRectangle::DoIt() {
  TElement* input = GetInput();
  TDevice* device = FDevice.Get();
  if (!input || !device) return;
  auto font = std::make_unique<TBGIFont>();
  auto info = std::make_unique<TBGIText>();
  font->SetFreeTextInfo(false);
  font->SetDevice(device);
  font->SetTextInfo(info.get());
  if (isDiredText(input)) {
    MeasureDiredText(*font, *info, input, FInfoByDruh, false);
    return;
  }
  auto* entity = As<TEntity>(input);
  if (!entity) return;
  const int count = entity->Count();
  const bool progress = count > 100;
  TToolProgressRun run(this);
  if (progress) StartProgress(FComment, 0, count);
  for (int i = 0; i < entity->Count(); ++i) {
    if (i % 50 == 0) {
      if (progress) SetProgress(i);
      ProcessMessages();
      if (GetInput() != input) break; // freed or replaced by a handler
    }
    if (TElement* child = entity->At(i); isDiredText(child))
      MeasureDiredText(*font, *info, child, FInfoByDruh, false);
  }
}

void RegisterTextRectangleClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckDiredTextRectangle::StaticClass());
}

} // namespace kuv
