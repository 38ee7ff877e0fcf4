// What the map windows share: view fitting, zoom about a pixel, the input envelope, children
// retired during a pass, the pending redraw and quit, the picture and the view properties.
#include "drawing/window_views.h"

#include "drawing/bitmap_devices.h"
#include "drawing/device.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

namespace kuv {

// Gives the map windows the steps around a drawing pass that may still be running while messages
// are handled. ReplaceInputEnvelope swaps the element shown; while the renderer is busy the old
// envelope goes to TRetiredChildren, which FreeWhenIdle empties once no pass runs.
// DeferWhileDrawing leaves a status bit and breaks the pass, and ActOnPending answers st_DIE or
// st_BREAK_AND_DOIT when the renderer is idle again. The view functions do nothing without a
// projection and swallow exceptions from the projection's setters, so a view that cannot be set
// does not stop the caller.
void FitViewToElement(TDevice* device, TElement* element) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection || !element) return;
  try {
    // A rectangle entity that holds nothing with an extent has no rectangle
    // to fit: the view stays.
    if (auto* rect = As<TRectEntity>(element)) {
      if (rect->GetIsValid())
        projection->ChangeProjectionByRectangle(rect->GetRect(), device->GetPage());
    } else if (auto* point = As<TCoordinate>(element))
      projection->ChangeProjectionByRect(point->GetRegion(), device->GetPage());
  } catch (...) {
  }
}

void ZoomAboutPixel(TDevice* device, int32_t x, int32_t y, double factor) {
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return;
  // Taken before the scale changes, for afterwards the same pixel shows another model point.
  const TDoubleCoord p = projection->GetModelPoint(x, y);
  try {
    projection->SetScale(projection->GetScale() * factor);
  } catch (...) {
  }
  // With a page 800 wide and x = 600, the centre lies 600 - 400 = 200 pixels left of the point, so
  // it becomes p.X less the model length of 200 pixels at the scale now in force. Y is added
  // because pixel rows count downwards.
  const int32_t w = device->GetPage()->GetWidth(), h = device->GetPage()->GetHeight();
  try {
    projection->SetCenterPoint({p.X - projection->GetModelLengthHoriz(x - w / 2),
                                p.Y + projection->GetModelLengthVert(y - h / 2)});
  } catch (...) {
  }
}

void TRetiredChildren::Retire(TEntity* owner, TElement* child) {
  owner->RemoveElement(child);
  FRetired.emplace_back(child);
}

bool TRetiredChildren::RetireBusyRenderer(TEntity* owner, TElement* element) {
  auto* renderer = As<TInterpret>(element);
  if (!renderer || !renderer->GetBusy() || owner->IndexOf(renderer) < 0) return false;
  renderer->SetBreakWork(true);
  Retire(owner, renderer);
  return true;
}

void TRetiredChildren::FreeWhenIdle(TInterpret* renderer) {
  // Retired renderers are asked too: a window may already have a new, idle renderer while the old
  // one is still leaving its pass. One busy renderer holds back the whole list.
  auto busy = [](const TElementRef<TElement>& ref) {
    auto* retired = As<TInterpret>(ref.Get());
    return retired && retired->GetBusy();
  };
  if ((renderer && renderer->GetBusy()) || std::any_of(FRetired.begin(), FRetired.end(), busy))
    return;
  FreeAll();
}

void TRetiredChildren::FreeAll() {
  // The list is emptied before anything is destroyed: should a destructor call back into Retire or
  // FreeAll, it works on FRetired and cannot disturb this loop.
  std::vector<TElementRef<TElement>> retired;
  retired.swap(FRetired);
  for (const TElementRef<TElement>& ref : retired)
    if (TElement* element = ref.Get(); element && element->NoOwners()) DestroyElement(element);
}

bool TViewMessages::DispatchViewMessage(TNelpaMessage*& message, bool& handled) {
  if (!message) return false;
  switch (message->GetMessage()) {
  case tm_EndOfPrint:
    On_tm_EndOfPrint(message, handled);
    return true;
  case tm_Open:
    on_tm_Open(message, handled);
    return true;
  case tm_SaveAs:
    on_tm_SaveAs(message, handled);
    return true;
  case tm_Print:
    on_tm_Print(message, handled);
    return true;
  case tm_NewScale:
    On_tm_NewScale(message, handled);
    return true;
  case tm_ShowAll:
    on_tm_ShowAll(message, handled);
    return true;
  case tm_RePaint:
    On_tm_RePaint(message, handled);
    return true;
  default:
    return false;
  }
}

bool RendererBusy(const TInterpret* renderer) { return renderer && renderer->GetBusy(); }

namespace {

// The envelope lets go of what it holds: an element that knows its owners
// goes as the envelope's FreeElement lets it (freed only when nothing else
// holds it); one that does not is only removed, for the envelope cannot know
// who else holds it.
void letGoOfShown(TEntity* envelope) {
  // Taken from the end, with the count read anew each time, since both branches are expected to
  // shorten the envelope; one that did not would keep the loop running for ever.
  while (envelope->Count() > 0) {
    TElement* shown = envelope->At(envelope->Count() - 1);
    if (shown && shown->GetOwnersCount() > 0)
      envelope->FreeElement(shown);
    else
      envelope->RemoveElement(shown);
  }
}

} // namespace

void ReleaseInputEnvelope(TDeviceTool* tool) {
  auto* envelope = As<TEntity>(tool->GetInput());
  if (envelope && tool->IndexOf(envelope) >= 0) letGoOfShown(envelope);
}

TRectEntity* ReplaceInputEnvelope(TDeviceTool* tool, const TInterpret* renderer,
                                  TRetiredChildren& retired, TElement* element,
                                  const std::function<void(TElement*)>& setInput) {
  if (TElement* old = tool->GetInput()) {
    // The input is cleared before the old element is retired or freed, so setInput never has to
    // deal with a destroyed one.
    setInput(nullptr);
    if (tool->IndexOf(old) >= 0) {
      if (RendererBusy(renderer)) {
        retired.Retire(tool, old); // the pass may be walking it
      } else {
        // Emptied first, so that the element shown is no longer in the envelope when the envelope
        // is freed.
        if (auto* envelope = As<TEntity>(old)) letGoOfShown(envelope);
        tool->FreeElement(old);
      }
    }
  }
  if (!element) {
    setInput(nullptr);
    return nullptr;
  }
  auto* envelope = new TRectEntity;
  envelope->SetName("Obálka");
  envelope->AddAndUpdateRect(element);
  tool->AddElement(envelope);
  FitViewToElement(tool->GetDevice(), element);
  setInput(envelope);
  return envelope;
}

bool DeferWhileDrawing(TTool* tool, TInterpret* renderer, TToolStatusBit bit) {
  if (!RendererBusy(renderer)) return false;
  // The bit is set before the pass is broken, so it is already there when the pass ends and
  // ActOnPending looks for it.
  tool->SetStatus(bit, true);
  renderer->SetBreakWork(true);
  return true;
}

void ResetPenMode(TDevice* device) {
  if (!device) return;
  // The renderers take the device's pen as they find it and change its
  // colour, style and width only: a mode an editor's marks left there would
  // draw the whole picture in that mode.
  if (TPen* pen = device->GetPen(); pen && pen->Mode != pmCopy) {
    TPen copy = *pen;
    copy.Mode = pmCopy;
    device->SetPen(copy);
  }
  if (TCanvas* canvas = device->GetHandle()) canvas->SetPenMode(pmCopy);
}

bool ActOnPending(TTool* tool, const TInterpret* renderer, const std::function<void()>& quit) {
  if (RendererBusy(renderer)) return false;
  // Quit goes before redraw: with both bits waiting only quit runs, and DoIt is not started on a
  // tool that is going.
  if (tool->HasStatus(st_DIE)) {
    quit();
    return true;
  }
  if (tool->HasStatus(st_BREAK_AND_DOIT)) {
    // Cleared before DoIt, so that a redraw asked for during the new pass sets the bit again and
    // is not wiped afterwards.
    tool->SetStatus(st_BREAK_AND_DOIT, false);
    tool->DoIt();
    return true;
  }
  return false;
}

bool IsRendererDone(const TNelpaMessage* message) {
  return message && As<TUniversalInterpret>(message->GetSender()) != nullptr;
}

void SetupPageQuietly(TDevice* device) {
  try {
    if (device) device->SetupPage(nullptr);
  } catch (...) {
  }
}

void BreakPass(TInterpret* renderer) {
  if (RendererBusy(renderer)) renderer->SetBreakWork(true);
}

int32_t PageColorOf(const TDevice* device) {
  return device && device->GetPage() ? static_cast<int32_t>(device->GetPage()->GetColor()) : 0;
}

void SetPageColorOf(TDevice* device, int32_t value) {
  if (device && device->GetPage()) device->GetPage()->SetColor(static_cast<TColor>(value));
}

TInterpretScript* InterpretScriptOf(TInterpret* renderer) {
  auto* universal = As<TUniversalInterpret>(renderer);
  return universal ? universal->GetScript() : nullptr;
}

void SetInterpretScriptOf(TInterpret* renderer, TInterpretScript* value) {
  if (auto* universal = As<TUniversalInterpret>(renderer); universal && value)
    universal->SetScript(value);
}

std::string ActiveToolName(TTechnology* tool) {
  TTool* active = tool->GetActiveTool();
  return active ? active->GetName() : std::string();
}

std::string ActiveToolClassName(TTechnology* tool) {
  TTool* active = tool->GetActiveTool();
  return active ? active->ClassName() : std::string();
}

// Defined here, where TBitmap is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
TWindowPicture::TWindowPicture() = default;
TWindowPicture::~TWindowPicture() = default;

TBitmap* TWindowPicture::Attach(TDevice* device, int32_t width, int32_t height) {
  auto* bitmapDevice = As<TBitmapDevice>(device);
  if (!bitmapDevice) return nullptr;
  FBitmap = std::make_unique<TBitmap>(std::max(width, 1), std::max(height, 1));
  bitmapDevice->SetBitmap(FBitmap.get());
  return FBitmap.get();
}

// A bitmap that came from elsewhere stays on the device. The picture itself is kept, so Get still
// returns it after Detach.
void TWindowPicture::Detach(TDevice* device) {
  if (auto* bitmapDevice = As<TBitmapDevice>(device);
      bitmapDevice && bitmapDevice->GetBitmap() == FBitmap.get())
    bitmapDevice->SetBitmap(nullptr);
}

} // namespace kuv
