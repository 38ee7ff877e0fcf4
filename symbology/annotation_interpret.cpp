// The renderer of text annotations.
#include "symbology/annotation_interpret.h"

#include "drawing/device.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "symbology/ansi_text.h"
#include "symbology/bgi_text.h"
#include "symbology/color_palette.h"
#include "symbology/dired_features.h"
#include "symbology/stroke_font.h"

#include <exception>

namespace kuv {

namespace {

// Lays out a map label in the stroke font and draws it with its leader segments. Process reads the
// label's fields by property name, takes the style from the label or its layer, passes both to
// LayoutAnnotationText, sets the pen and then draws. The classes are known here only by registered
// name, so a renamed class or property must be changed here as well.
const char* const kAnnotationClass = "TGeometryTextAnnotation";
const char* const kAnnotationLayerClass = "TGeometryAnnotationCollection";
const char* const kLeaderClass = "TAnnotationAbscissa";

void protocol(const char* text) {
  auto* message = new TNelpaTextMessage;
  message->SetMessage(tm_AddToProtocol);
  message->SetText(text);
  message->Post();
}

// The first direct owner that is an annotation layer; nil outside one.
TElement* layerOf(TElement* annotation) {
  // An unregistered layer class gives nil just like a missing layer, and Process reports both as a
  // lost collection.
  const TClass* layerClass = GetRegisteredClass(kAnnotationLayerClass);
  if (!layerClass) return nullptr;
  for (int i = 0; i < annotation->GetOwnersCount(); ++i)
    if (TEntity* owner = annotation->GetOwnerEntity(i); owner && owner->InheritsFrom(layerClass))
      return owner;
  return nullptr;
}

} // namespace

void LayoutAnnotationText(TBGIFont& font, TBGIText& info, int32_t kind, double x, double y,
                          double angle, std::string_view text, bool measure) {
  info.Druh = static_cast<int16_t>(kind);
  info.SetVychoziBod(new T2DCoordinate(x, y));
  info.Smer = angle;
  // The whole attribute set is replaced, so nothing from the label laid out before remains in the
  // shared settings.
  info.Atributy = OkT | T30;
  info.SetCodePage(TCodePage::cpLatin2);
  // The letters are converted byte by byte, so the text must become Windows-1250 first: "ř" goes
  // from UTF-8 to F8 and then to FD in CP852.
  info.SetVeta(AnsiToCP852Letters(Utf8ToAnsiBytes(text)));
  font.SetTextInfo(&info);
  // Druh must be set and the settings handed to the font before the style is applied, and
  // measuring comes last because it depends on all of them.
  font.NastavInfoPodleDruhu(info.Druh);
  if (measure) font.CalculateOpsanyObdelnik();
}

KUV_IMPLEMENT_CLASS(TGeometryTextAnnotationInterpret, TInterpretTopTextu, "AnnotationInterpret") {}

bool TGeometryTextAnnotationInterpret::IsItsClass(TElement* element) {
  return isFeature(element, kAnnotationClass, false);
}

bool TGeometryTextAnnotationInterpret::QProcessBefore(TElement* element) {
  // The class test must come first, as it is what justifies the cast below. With FNoRect the
  // rectangle is not tested.
  if (!isFeature(element, kAnnotationClass, false)) return false;
  auto* annotation = static_cast<TRectEntity*>(element);
  return FNoRect || annotation->IsOverRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY);
}

void TGeometryTextAnnotationInterpret::Process(TElement* element) {
  TDevice* device = GetDevice();
  if (!isFeature(element, kAnnotationClass, false) || !BGIF || !TextInfo || !device) return;
  if (BGIF->GetChybaFontu()) {
    protocol("Annotation Text interpret - FontError !");
    return;
  }
  if (!PropertyOrdinal(element, "Visible")) return;
  TElement* layer = layerOf(element);
  if (!layer) {
    protocol("Annotation Text interpret - Lost collection !");
    return;
  }
  auto* annotation = static_cast<TRectEntity*>(element);
  const int64_t style = PropertyOrdinal(element, "Style");
  // A style of its own wins only above 0: own 3 gives 3, own 0 in a layer with 7 gives 7.
  LayoutAnnotationText(*BGIF, *TextInfo,
                       static_cast<int32_t>(style > 0 ? style : PropertyOrdinal(layer, "Style")),
                       annotation->GetAbsRefX(), annotation->GetAbsRefY(),
                       PropertyReal(element, "Angle"), PropertyString(element, "Text"), false);
  TColor color;
  if (FUseColor) {
    // A forced colour clears just the txtZmena bit and keeps the other attributes.
    TextInfo->Atributy &= static_cast<uint8_t>(~txtZmena);
    color = static_cast<TColor>(FColor);
  } else {
    // Barva is read only now, after the layout has applied the style of the kind.
    color = ColorCodeToColor(TextInfo->Barva);
  }
  // Copying the device's pen keeps its other settings. The pen is set before the text and serves
  // the leaders too.
  TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
  pen.Color = color;
  pen.Style = psSolid;
  device->SetPen(pen);
  try {
    BGIF->ZobrazText();
  } catch (const std::exception&) {
  }
  if (PropertyOrdinal(layer, "NoGeometry")) return;
  const TClass* leaderClass = GetRegisteredClass(kLeaderClass);
  auto* owner = As<TEntity>(element);
  if (!leaderClass || !owner) return;
  for (int i = 0; i < owner->Count(); ++i) {
    TElement* child = owner->Get(i);
    // The class must match exactly; children of derived classes are skipped.
    if (!child || child->ClassType() != leaderClass) continue;
    device->MoveTo(PropertyReal(child, "X1"), PropertyReal(child, "Y1"));
    device->LineTo(PropertyReal(child, "X2"), PropertyReal(child, "Y2"));
  }
}

void RegisterAnnotationInterpretClasses() {
  // The flag makes repeated calls harmless: the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGeometryTextAnnotationInterpret::StaticClass());
}

} // namespace kuv
