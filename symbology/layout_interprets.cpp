// Renderers of page layouts.
#include "symbology/layout_interprets.h"

#include "drawing/canvas_device.h"
#include "drawing/desktop.h"
#include "drawing/device.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/text_block.h"
#include "drawing/universal_interpret.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/tools.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdlib>

namespace kuv {

namespace {

// Draws a page layout as a tree walk. The desktop renderer paints its own background rectangle and
// leaves other elements to the sub-renderers attached in its constructor, which recognise their
// element by IsItsClass and draw it in Process. A view is drawn by aiming the same device at the
// view's model, running a nested universal renderer and then putting clip region and projection
// back. Because the device is shared, pen, brush or font are set right before the drawing that
// needs them. Renderers from other libraries are made by class name, which works only once their
// class is registered.
constexpr TColor kSilver = 0xC0C0C0;

// The options element of the main tool; nil without a world, tool or options.
TObject* mainToolOptions() {
  TWorld* world = World();
  TTechnology* tool = world ? world->GetMainTool() : nullptr;
  return tool ? GetPropObjectByName(tool, "Options") : nullptr;
}

// A renderer of the named class, when that class is registered; nil otherwise.
TInterpret* createInterpret(const char* name) {
  if (!GetRegisteredClass(name)) return nullptr;
  TElement* element = CreateElementByClassName(name);
  if (auto* interpret = As<TInterpret>(element)) return interpret;
  delete element;
  return nullptr;
}

// Sets the device's font to the text's face at h pixels of character height.
void setTextFont(TCanvasDevice* device, const TText* text, int32_t h) {
  TFont font = *device->GetFont();
  if (h != 0) {
    const int32_t dpi = device->GetCanvas() ? device->GetCanvas()->PixelsPerInchY() : 96;
    // Pixels become points of 1/72 inch and the sign of h is dropped: h = -20 at 96 dots per inch
    // gives 20 * 72 / 96 = 15. The floor of 1 keeps a tiny text from rounding to size 0, and h = 0
    // skips this step and keeps the present size.
    font.Size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::abs(h) * 72.0 / dpi)));
  }
  font.Name = text->FFontName;
  font.Color = text->FColor;
  font.Style = text->FFontStyle;
  font.Charset = text->FCharset;
  device->SetFont(font);
}

} // namespace

// --- TDesktopInterpret ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDesktopInterpret, TInterpret, "LayoutInterprets") {}

// Inside a constructor the call resolves to this class's own version, so an override in a derived
// class is not run from here.
TDesktopInterpret::TDesktopInterpret() { CreateSubInterprets(); }

void TDesktopInterpret::CreateSubInterprets() {
  SetNextSubInterpret(createInterpret("TSelectedElementInterpret"));
  SetNextSubInterpret(new TDrawRectInterpret);
  SetNextSubInterpret(new TViewInterpret);
  SetNextSubInterpret(new TTextInterpret);
  SetNextSubInterpret(new TTextBlockInterpret);
  if (TObject* options = mainToolOptions();
      options && GetPropStringByName(options, "RASTER") == "True") {
    TInterpret* raster = nullptr;
    try {
      raster = createInterpret("TRasterInterpret");
      if (raster) SetNextSubInterpret(raster);
    } catch (const std::exception&) {
      // The exception can come before or after the renderer was attached. It is freed here only
      // when it is not yet a child; an attached one stays with this renderer.
      if (raster && IndexOf(raster) < 0) delete raster;
      raster = nullptr;
    }
    // Reached when the class is not registered as well as after an exception. With the option
    // switched off, the next desktop renderer built does not try again.
    if (!raster) SetPropStringByName(options, "RASTER", "False");
  }
  SetNextSubInterpret(createInterpret("TBMPFileInterpret"));
}

bool TDesktopInterpret::IsItsClass(TElement* element) { return element && element->Is<TDesktop>(); }

bool TDesktopInterpret::QProcessBefore(TElement* element) {
  // A text block passes the TText test, being derived from it. Picture files are tested by
  // registered name, which needs no declaration of their class.
  return element->Is<TSelectedElement>() || element->Is<TText>() || element->Is<TDrawRectangle>() ||
         InheritsFromRegistered(element, "TGraphicFileElement");
}

bool TDesktopInterpret::QGoInside(TElement* element) {
  if (element->Is<TGeometryElementTable>()) return true;
  // Views stay closed to this walk because their model needs its own projection, which
  // TViewInterpret sets up.
  return element->Is<TEntity>() && !element->Is<TView>() && !element->Is<TText>();
}

void TDesktopInterpret::Process(TElement* element) {
  auto* desktop = As<TDesktop>(element);
  if (!desktop) {
    TInterpret::Process(element);
    return;
  }
  TDevice* device = GetDevice();
  if (!device) return;
  TBrush brush;
  brush.Color = desktop->FBrushColor;
  brush.Style = desktop->FBrushStyle;
  device->SetBrush(brush);
  TPen pen;
  // Copying the present pen keeps the settings the desktop does not give; a device without a pen
  // starts from a default one.
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Style = desktop->FPenStyle;
  pen.Color = desktop->FPenColor;
  device->SetPen(pen);
  device->SetPenWidth(desktop->FPenWidth);
  device->Rectangle(desktop->GetMinX(), desktop->GetMinY(), desktop->GetMaxX(), desktop->GetMaxY());
}

void TDesktopInterpret::DoIt() {
  ProcessMessages();
  TInterpret::DoIt();
}

// --- TViewInterpret ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TViewInterpret, TInterpret, "LayoutInterprets") {
  using T = TViewInterpret;
  b.Object<TUniversalInterpret, &T::GetInterpret, nullptr>("Interpret");
  b.Object<TElement, &T::GetInterpretScript, &T::SetInterpretScript>("InterpretScript");
}

bool TViewInterpret::IsItsClass(TElement* element) { return element && element->Is<TView>(); }

bool TViewInterpret::QProcessBefore(TElement* element) { return element->Is<TView>(); }

bool TViewInterpret::QGoInside(TElement* element) {
  return element->Is<TEntity>() && !element->Is<TView>() && !element->Is<TText>();
}

TUniversalInterpret* TViewInterpret::GetInterpret() {
  // The remembered renderer counts only while it is still among the sub-renderers; once it has
  // been taken out, a new one is made and attached.
  if (TUniversalInterpret* ui = FUI.Get())
    for (int i = 0; i < SubInterpretCount(); ++i)
      if (SubInterpret(i) == ui) return ui;
  TUniversalInterpret* ui;
  ui = new TUniversalInterpret;
  FUI = ui;
  SetNextSubInterpret(ui);
  return ui;
}

TInterpretScript* TViewInterpret::GetInterpretScript() {
  TUniversalInterpret* ui = GetInterpret();
  if (TInterpretScript* script = ui->GetScript()) return script;
  if (!GetRegisteredClass("TUniversalDiredScriptCreator")) return nullptr;
  auto* creator = As<TTool>(CreateElementByClassName("TUniversalDiredScriptCreator"));
  if (!creator) return nullptr;
  try {
    creator->DoIt();
    if (auto* script = As<TInterpretScript>(creator->GetOutput())) {
      // The script leaves the creator's children before the creator is deleted, so that it
      // outlives the creator and can serve the universal renderer.
      if (creator->IndexOf(script) >= 0) creator->RemoveElement(script);
      ui->SetScript(script);
    }
  } catch (...) {
    delete creator;
    throw;
  }
  delete creator;
  return ui->GetScript();
}

void TViewInterpret::SetInterpretScript(TElement* value) {
  if (auto* script = As<TInterpretScript>(value)) GetInterpret()->SetScript(script);
}

void TViewInterpret::Process(TElement* element) {
  auto* view = As<TView>(element);
  TDevice* device = GetDevice();
  if (!view || !device) return;
  T_Page* page = device->GetPage();
  TPageProjection* projection = device->GetProjection();
  if (!page || !projection) return;

  device->SetBrush(TBrush{0xFFFFFF, bsSolid});
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Style = psDot;
  pen.Color = kSilver;
  device->SetPen(pen);
  device->SetPenWidth(0);

  const TRect savedClip = page->GetClipRegion();
  const bool savedClipping = page->GetClipping();
  const bool savedCenter = page->GetCenterToClipRegion();
  const double savedAngle = projection->GetAngle();
  const TDoubleRect c = projection->GetCLipModelView();
  // A view outside the visible region ends here. Clip region and projection are still untouched,
  // so nothing has to be put back.
  if (!view->IsOverRegion(c.MinX, c.MinY, c.MaxX, c.MaxY)) return;

  // These values must be worked out before the projection is switched, as they belong to the
  // layout: v is the visible part of the view in layout coordinates, p the same part on the page,
  // m its middle pixel and q the whole frame of the view on the page.
  const TDoubleRect v = view->InterSectByRect(c);
  const TRect p = projection->GetPageRect(v.MinX, v.MinY, v.MaxX, v.MaxY);
  const TPoint m = projection->GetPagePoint((v.MinX + v.MaxX) / 2, (v.MinY + v.MaxY) / 2);
  const TRect q =
      projection->GetPageRect(view->GetMinX(), view->GetMinY(), view->GetMaxX(), view->GetMaxY());

  TUniversalInterpret* ui = GetInterpret();
  GetInterpretScript();
  ui->SetPrinting(GetPrinting());
  ui->SetInput(view->GetModel());
  ui->SetDevice(device);

  const double s = projection->GetScale();
  const TDoubleCoord savedCentre = projection->GetCenterPoint();
  const double savedRotateX = projection->GetRotateCenter_X();
  const double savedRotateY = projection->GetRotateCenter_Y();
  const double savedVirtualScale = projection->GetVirtualScale();
  auto restore = [&] {
    // The page is put back first, so that ChangeProjection gets it in its layout state.
    page->SetClipRegion(savedClip);
    page->SetClipping(savedClipping);
    page->SetCenterToClipRegion(savedCenter);
    projection->ChangeProjection(savedCentre, s, page);
    projection->SetAngle(savedAngle);
    projection->SetRotateCenter_X(savedRotateX);
    projection->SetRotateCenter_Y(savedRotateY);
    projection->SetVirtualScale(savedVirtualScale);
  };
  try {
    // First pass: with the whole frame q as clip region and the view's own model centre, the
    // projection settles where model points fall on the page.
    page->SetClipRegion(q);
    page->SetClipping(true);
    page->SetCenterToClipRegion(true);
    view->SetModelCenterX(view->GetModelCenterX());
    view->SetModelCenterY(view->GetModelCenterY());
    const double k = view->GetScale() * s;
    projection->ChangeProjection({view->GetModelCenterX(), view->GetModelCenterY()}, k, page);
    projection->SetAngle(view->GetAngle());
    projection->SetRotateCenter_X(view->GetRotateCenterX());
    projection->SetRotateCenter_Y(view->GetRotateCenterY());
    projection->SetVirtualScale(view->GetVirtualScale());
    // Second pass: the model point under the middle pixel m is looked up while the first setting
    // still holds. The clip region then shrinks to the visible part p with that point as the new
    // centre, so the model keeps its place on the page. Changing the clip region or projection
    // earlier would give the wrong point.
    const TDoubleCoord centre = projection->GetModelPoint(m.X, m.Y);
    page->SetClipRegion(p);
    projection->ChangeProjection(centre, k, page);
    if (ui->GetInput()) {
      ui->Reset(device);
      ui->DoIt();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// --- TTextInterpret ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextInterpret, TInterpret, "LayoutInterprets") {}

bool TTextInterpret::IsItsClass(TElement* element) { return element && element->Is<TText>(); }

void TTextInterpret::Process(TElement* element) {
  auto* text = As<TText>(element);
  TDevice* device = GetDevice();
  if (!text || !device) return;
  if (auto* canvas = As<TCanvasDevice>(device)) {
    const int32_t h = device->GetProjection()->GetPageLengthVert1(text->GetHeight());
    if (std::abs(h) < 2) return;
    setTextFont(canvas, text, -h);
    device->SetTextOrientation(text->FOrientation);
  }
  device->TextOut(text->GetMinX(), text->GetMaxY(), text->FText);
}

// --- TTextBlockInterpret -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextBlockInterpret, TInterpret, "LayoutInterprets") {}

bool TTextBlockInterpret::IsItsClass(TElement* element) {
  return element && element->Is<TTextBlock>();
}

void TTextBlockInterpret::Process(TElement* element) {
  auto* block = As<TTextBlock>(element);
  TDevice* device = GetDevice();
  if (!block || !device || block->GetLinesCount() < 1) return;
  const double x = block->GetMinX();
  double y = block->GetMaxY();
  if (auto* canvas = As<TCanvasDevice>(device)) {
    // A text height of 0 is passed on as h = 0, which makes setTextFont keep the present font
    // size.
    const int32_t h = block->FTextHeight != 0
                          ? -device->GetProjection()->GetPageLengthVert1(block->FTextHeight)
                          : 0;
    setTextFont(canvas, block, h);
    device->SetTextOrientation(0);
  }
  const double minY = block->GetMinY();
  const std::vector<std::string> lines = block->GetLines()->CreateStringList();
  for (const std::string& line : lines) {
    // Tested before writing, so a line starting exactly on the bottom edge still appears. From top
    // 10 to bottom 0 with a line height of 4, lines start at 10, 6 and 2, and the one at -2 ends
    // the loop.
    if (minY > y) break;
    device->TextOut(x, y, line);
    y -= block->FLineHeight;
  }
}

// --- TDrawRectInterpret --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDrawRectInterpret, TRectInterpret, "LayoutInterprets") {}

bool TDrawRectInterpret::IsItsClass(TElement* element) {
  return element && element->Is<TDrawRectangle>();
}

void TDrawRectInterpret::Process(TElement* element) {
  auto* frame = As<TDrawRectangle>(element);
  TDevice* device = GetDevice();
  if (!frame || !device) return;
  TPen pen;
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = frame->FPenColor;
  pen.Style = frame->FPenStyle;
  device->SetPen(pen);
  device->SetPenWidth(frame->FPenWidth);
  device->SetBrush(TBrush{frame->FBrushColor, frame->FBrushStyle});
  device->Rectangle(frame->GetMinX(), frame->GetMinY(), frame->GetMaxX(), frame->GetMaxY());
}

void RegisterLayoutInterpretsClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a repeated call returns at once without registering the classes
  // again.
  done = true;
  RegisterElementClass(&TDesktopInterpret::StaticClass());
  RegisterElementClass(&TViewInterpret::StaticClass());
  RegisterElementClass(&TDrawRectInterpret::StaticClass());
}

} // namespace kuv
