// Coordinate grids and their renderers.
#include "symbology/grid_interprets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <cmath>

namespace kuv {

namespace {

// Draws crosses or lines at a fixed spacing over the visible part of the model. A renderer's DoIt
// first stores the device's model view in Rect, then runs the base pass. Process relies on that
// Rect: acceptSpacing checks the grid's spacing against it, setSolidPen prepares the pen, and
// forEachStep supplies the positions to draw at. The grid classes hold only settings, published as
// properties by the class blocks.
const char* const unitName = "GridInterprets";

// The model view of the device's projection; empty without one.
TDoubleRect modelView(TDevice* device) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetModelView() : TDoubleRect{};
}

// The spacing suits the view: positive and at most 1000 steps across it.
// Otherwise the user is told and false answered.
bool acceptSpacing(TElement* grid, const TDoubleRect& rect, double width, double height) {
  // The limit is inclusive: a view 5000 wide takes a Width of 5 (1000 steps) and refuses 4 (1250
  // steps). A NaN spacing fails the first comparisons and is refused too.
  if (width > 0 && height > 0 && (rect.MaxX - rect.MinX) / width <= 1000 &&
      (rect.MaxY - rect.MinY) / height <= 1000)
    return true;
  UI().ShowMessage("Objekt " + grid->ClassName() + ":" + grid->GetName() +
                   " má vzhledem k zobrazované ploše nevhodně nastavenou šířku či výšku");
  return false;
}

// Calls f for each multiple of the step from min / step truncated towards
// zero, times the step, up to max. The step was accepted, so the count is
// bounded; a non-finite start gives none.
template <class F> void forEachStep(double min, double max, double step, F f) {
  // With a step of 100, a min of 250 starts at 200, just outside the view, while -250 starts at
  // -200, inside it.
  const double first = std::trunc(min / step) * step;
  if (!std::isfinite(first) || !std::isfinite(max)) return;
  for (int64_t i = 0;; ++i) {
    // Multiplying by i instead of adding the step each time keeps rounding errors from piling up
    // along the grid.
    const double v = first + static_cast<double>(i) * step;
    if (v > max || i > 1002) break;
    f(v);
  }
}

void setSolidPen(TDevice* device, TColor color, int32_t width) {
  TPen pen;
  // Starts from the device's present pen, so settings other than colour, style and width carry
  // over.
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = color;
  pen.Style = psSolid;
  pen.Width = width;
  device->SetPen(pen);
}

} // namespace

KUV_IMPLEMENT_CLASS(TCross, TElement, unitName) {
  using T = TCross;
  b.FieldFloat<&T::FWidth>("Width");
  b.FieldFloat<&T::FHeight>("Height");
  b.FieldInteger<&T::FBarva>("Color");
  b.FieldFloat<&T::FSirkaKrizku>("Size");
  b.FieldFloat<&T::FPenWidth>("PenWidth");
  // Step has no getter and is not stored; Width and Height keep the values it sets.
  b.Float<nullptr, &T::SetStep>("Step").Stored(false);
}

KUV_IMPLEMENT_CLASS(TLines, TElement, unitName) {
  using T = TLines;
  b.FieldFloat<&T::FWidth>("Width");
  b.FieldFloat<&T::FHeight>("Height");
  b.FieldInteger<&T::FColor>("Color");
  b.FieldInteger<&T::FPenWidth>("PenWidth");
}

// --- TInterpretKrizku -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretKrizku, TInterpret, unitName) {}

void TInterpretKrizku::DoIt() {
  Rect = modelView(GetDevice());
  TInterpret::DoIt();
}

bool TInterpretKrizku::IsItsClass(TElement* element) { return As<TCross>(element) != nullptr; }

bool TInterpretKrizku::QProcessBefore(TElement* element) {
  // Compares the exact class, so an element of a class derived from TCross is refused here
  // although IsItsClass accepts it.
  return element && element->ClassType() == &TCross::StaticClass();
}

void TInterpretKrizku::Process(TElement* element) {
  auto* grid = As<TCross>(element);
  TDevice* device = GetDevice();
  if (!grid || !device) return;
  if (!acceptSpacing(grid, Rect, grid->FWidth, grid->FHeight)) return;
  // Half the arm length, as each arm is drawn from its centre: a Size of 10 reaches 5 to either
  // side.
  PolomerKrizku = grid->FSirkaKrizku / 2;
  setSolidPen(device, grid->FBarva, 1);
  // The width follows separately as a double in model units; TLines instead hands its whole pixel
  // width to setSolidPen.
  device->SetPenWidth(grid->FPenWidth);
  const double r = PolomerKrizku;
  forEachStep(Rect.MinX, Rect.MaxX, grid->FWidth, [&](double x) {
    forEachStep(Rect.MinY, Rect.MaxY, grid->FHeight, [&](double y) {
      device->MoveTo(x - r, y);
      device->LineTo(x + r, y);
      device->MoveTo(x, y - r);
      device->LineTo(x, y + r);
    });
  });
  ProcessMessages();
}

// --- TLinesInterpret --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLinesInterpret, TInterpret, unitName) {}

void TLinesInterpret::DoIt() {
  Rect = modelView(GetDevice());
  TInterpret::DoIt();
}

bool TLinesInterpret::IsItsClass(TElement* element) { return As<TLines>(element) != nullptr; }

bool TLinesInterpret::QProcessBefore(TElement* element) {
  return element && element->ClassType() == &TLines::StaticClass();
}

void TLinesInterpret::Process(TElement* element) {
  auto* grid = As<TLines>(element);
  TDevice* device = GetDevice();
  if (!grid || !device) return;
  if (!acceptSpacing(grid, Rect, grid->FWidth, grid->FHeight)) return;
  setSolidPen(device, grid->FColor, grid->FPenWidth);
  // Lines stand at multiples of the spacing counted from the model origin, so they keep their
  // model positions when the view moves.
  forEachStep(Rect.MinX, Rect.MaxX, grid->FWidth, [&](double x) {
    device->MoveTo(x, Rect.MinY);
    device->LineTo(x, Rect.MaxY);
  });
  forEachStep(Rect.MinY, Rect.MaxY, grid->FHeight, [&](double y) {
    device->MoveTo(Rect.MinX, y);
    device->LineTo(Rect.MaxX, y);
  });
  ProcessMessages();
}

void RegisterGridInterpretClasses() {
  // Set on the first call, so repeated calls do not register the classes again.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls : {&TCross::StaticClass(), &TLines::StaticClass(),
                            &TInterpretKrizku::StaticClass(), &TLinesInterpret::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
