// Renderers: the drawing pass, sub-renderers, reviews and breaks; interpret layers and containers.
#include "drawing/interpret.h"

#include "drawing/bitmap_devices.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/locale_text.h"

#include <algorithm>

namespace kuv {

// Runs drawing passes over a tree of elements and keeps the layers that tie a renderer to the
// elements it draws. Reset hands the device down through the sub-renderers, and DoIt goes to
// RunPass, which puts BeforeDoIt and AfterDoIt around the recursor's walk. Process offers an
// element to the sub-renderers, and those that accept it run a DoIt of their own on it, so passes
// nest. The Busy flag keeps a renderer from entering its own pass twice, and Close lets go of the
// device at the end. A layer owns one renderer and forwards its settings to it by property name.
KUV_IMPLEMENT_CLASS(TInterpret, TRecursor, "i_Basic") {
  using T = TInterpret;
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device");
  b.Boolean<&T::GetNoRect, &T::SetNoRect>("NoRect");
  b.Boolean<&T::GetNoResetReviewByELement, &T::SetNoResetReviewByELement>("NoResetReviewByELement");
  b.Object<TTool, nullptr, &T::SetNextSubInterpret>("NextSubInterpret");
}

void TInterpret::AcceptSubOutput(TElement*) {}
bool TInterpret::IsItsClass(TElement* element) { return element != nullptr; }
void TInterpret::CreateSubInterprets() {}

// Works from the end of the list until it is empty. The loop ends only because each turn shortens
// the list, so FreeTool has to take the tool out of it as well as free it. An entry that is not a
// TTool is unlinked but not freed.
void TInterpret::FreeSubInterprets() {
  if (NoTools()) return;
  TTools* tools = GetTools();
  while (tools->Count() > 0) {
    auto* tool = As<TTool>(tools->At(tools->Count() - 1));
    if (tool)
      FreeTool(tool);
    else
      tools->RemoveElementIndex(tools->Count() - 1);
  }
}

// Counts whole tool list entries, so SubInterpret can return null for an index below this count
// when the tool there is not a renderer. The loops over it test for null for that reason.
int TInterpret::SubInterpretCount() const { return NoTools() ? 0 : FTools->Count(); }

TInterpret* TInterpret::SubInterpret(int index) const {
  return index < SubInterpretCount() ? As<TInterpret>(FTools->At(index)) : nullptr;
}

void TInterpret::Reset(TDevice* aDevice) {
  SetBreakWork(false);
  // RunPass returns at once while Busy is set, so clearing it here lets the next DoIt through.
  SetBusy(false);
  SetDevice(aDevice);
  for (int i = 0; i < SubInterpretCount(); ++i) {
    if (TInterpret* sub = SubInterpret(i)) {
      sub->Reset(aDevice);
      sub->SetPrinting(FPrinting);
    }
  }
}

void TInterpret::Close() {
  SetDevice(nullptr);
  for (int i = 0; i < SubInterpretCount(); ++i)
    if (TInterpret* sub = SubInterpret(i)) sub->Close();
}

void TInterpret::BeforeDoIt() {}
void TInterpret::AfterDoIt() {}
bool TInterpret::CanUniGoInside(TElement*) { return false; }
bool TInterpret::PassesOver(TElement*) { return false; }

void TInterpret::On_tm_ReView(TNelpaMessage*& message, bool& handled) {
  // Set before the busy test, so a review that is dropped during a pass still counts as handled.
  handled = true;
  if (GetBusy()) return;
  TElement* data = message->GetData();
  if (!data) {
    DoIt();
    return;
  }
  // The old Input is put back even after a failed walk, because RunPass catches what the walk
  // throws.
  TElement* input = GetInput();
  SetInput(data);
  DoIt();
  SetInput(input);
}

void TInterpret::On_tm_ReViewByElement(TNelpaMessage*&, bool&) {}

void TInterpret::HandleMessage(TNelpaMessage*& message, bool& handled) {
  // The base tool goes first and gets the message by reference, so both the flag and the pointer
  // are tested again before the message is read.
  TTool::HandleMessage(message, handled);
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_Review:
    On_tm_ReView(message, handled);
    break;
  case tm_ReviewByElement:
    On_tm_ReViewByElement(message, handled);
    break;
  default:
    break;
  }
}

void TInterpret::SetBreakWork(bool value) {
  TTool::SetBreakWork(value);
  for (int i = 0; i < SubInterpretCount(); ++i) {
    // The try sits inside the loop, so one failing sub-renderer does not keep the flag from those
    // after it.
    try {
      if (TInterpret* sub = SubInterpret(i)) sub->SetBreakWork(value);
    } catch (...) {
    }
  }
}

void TInterpret::RunPass() {
  if (GetBusy()) return;
  SetBusy(true);
  FPassBroken = false;
  bool failed = false;
  try {
    BeforeDoIt();
    TRecursor::DoIt();
    AfterDoIt();
  } catch (const EBreakInterpret&) {
    failed = FPassBroken = true;
  } catch (...) {
    failed = true;
  }
  // AfterDoIt runs here for a pass that stopped partway, and for a second time when it was
  // AfterDoIt itself that threw. Overrides have to cope with both.
  if (failed && HasStatus(st_BREAK_AND_DOIT)) {
    try {
      AfterDoIt();
    } catch (...) {
    }
    // Busy is still set at this point and On_tm_ReView drops reviews while it is, so the message
    // has an effect only if it is delivered after this pass has ended.
    PostMsg(tm_Review, this, nullptr, false);
  }
  SetBusy(false);
  // Clears the break for the sub-renderers too, so that a break meant for this pass does not carry
  // over into the next one.
  SetBreakWork(false);
}

void TInterpret::DoIt() { RunPass(); }

void TInterpret::SetInput(TElement* element) { TRecursor::SetInput(element); }

bool TInterpret::QGoInside(TElement* element) { return As<TEntity>(element) != nullptr; }
bool TInterpret::QProcessBefore(TElement*) { return true; }

void TInterpret::Process(TElement* element) {
  for (int i = 0; i < SubInterpretCount(); ++i) {
    TInterpret* sub = SubInterpret(i);
    if (!sub || !sub->IsItsClass(element)) continue;
    sub->SetInput(element);
    // A sub-renderer using the base pass catches its own exceptions, a break included. The walk
    // here then goes on, its Output is still passed on, and the sub-renderers after it get their
    // turn.
    sub->DoIt();
    AcceptSubOutput(sub->GetOutput());
  }
}

void TInterpret::SetDevice(TDevice* device) {
  if (FDevice) {
    // The field is emptied before the device is removed, so anything the removal calls back, such
    // as ForgetChild, already finds no device here.
    TDevice* old = FDevice;
    FDevice = nullptr;
    RemoveElement(old);
  }
  FDevice = device;
  if (device) AddElement(device);
}

void TInterpret::SetNextSubInterpret(TTool* tool) {
  if (tool) AddTool(tool);
}

void TInterpret::ForgetChild(TElement* child) {
  TTechnology::ForgetChild(child);
  if (child && child == FDevice) FDevice = nullptr;
}

// --- TRectInterpret ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRectInterpret, TInterpret, "i_Basic") {}

namespace {

// The model rectangle whose drawing reaches a tile of a page drawn in tiles. A point less than
// half a pixel outside the tile rounds onto its edge pixels, where a thin pen draws it: the
// tile's rectangle with a pixel around it, so that each tile draws what the whole page draws in
// its pixels, but no further than the whole page's rectangle, which it would not draw either.
TDoubleRect tileRect(TTileDevice* tile, TPageProjection* projection) {
  TDoubleRect r = projection->GetCLipModelView();
  TDevice* whole = tile->GetDevice();
  TPageProjection* wholeProjection = whole ? whole->GetProjection() : nullptr;
  T_Page* page = projection->GetPage();
  // Without the whole page's projection there is nothing to limit a widened rectangle by, so the
  // tile's own clip view is used as it is.
  if (!wholeProjection || !page) return r;
  const TRect& pixels = page->GetClipping() ? page->GetClipRegion() : page->GetRect();
  // Adds in 64 bits and clamps, so an edge already at INT32_MAX stays there instead of
  // overflowing.
  auto out = [](int32_t v, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
  };
  // The edges are sorted first so that the extra pixel goes outwards even when Left is greater
  // than Right: pixels 0 to 255, in either order, become -1 to 256.
  const TDoubleRect a = projection->GetModelRect(
      out(std::min(pixels.Left, pixels.Right), -1), out(std::min(pixels.Top, pixels.Bottom), -1),
      out(std::max(pixels.Left, pixels.Right), 1), out(std::max(pixels.Top, pixels.Bottom), 1));
  const TDoubleRect limit = wholeProjection->GetCLipModelView();
  // Intersects the widened tile with the page's view. If the tile starts at 9.9 and the page at
  // 10, MinX becomes 10. Both sides are sorted first, since a projection may turn an axis round.
  r.MinX = std::max(std::min(a.MinX, a.MaxX), std::min(limit.MinX, limit.MaxX));
  r.MinY = std::max(std::min(a.MinY, a.MaxY), std::min(limit.MinY, limit.MaxY));
  r.MaxX = std::min(std::max(a.MinX, a.MaxX), std::max(limit.MinX, limit.MaxX));
  r.MaxY = std::min(std::max(a.MinY, a.MaxY), std::max(limit.MinY, limit.MaxY));
  return r;
}

} // namespace

void TRectInterpret::Reset(TDevice* aDevice) {
  TInterpret::Reset(aDevice);
  // Without a device or a projection the rectangle of the previous Reset stays in place.
  if (!aDevice) return;
  TPageProjection* projection = aDevice->GetProjection();
  if (!projection) return;
  auto* tile = As<TTileDevice>(aDevice);
  FRect = tile ? tileRect(tile, projection) : projection->GetCLipModelView();
  if (projection->GetAngle() == 0) return;
  double x1 = FRect.MinX, y1 = FRect.MinY, x2 = FRect.MaxX, y2 = FRect.MaxY;
  aDevice->TransformOut(x1, y1);
  aDevice->TransformOut(x2, y2);
  FRect.MinX = std::min(FRect.MinX, x1);
  FRect.MinY = std::min(FRect.MinY, y1);
  FRect.MaxX = std::max(FRect.MaxX, x2);
  FRect.MaxY = std::max(FRect.MaxY, y2);
}

// --- TInterpretLayer -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretLayer, TRectEntity, "i_Basic") {
  using T = TInterpretLayer;
  b.String<&T::GetPath, &T::SetPath>("Path");
  b.Object<TInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Boolean<&T::GetSwitchedOff, &T::SetSwitchedOff>("SwitchedOff");
  b.Float<&T::GetMinScaleNumber, &T::SetMinScaleNumber>("MinScaleNumber");
  b.Float<&T::GetMaxScaleNumber, &T::SetMaxScaleNumber>("MaxScaleNumber");
  b.String<&T::GetLayerType, &T::SetLayerType>("LayerType");
  b.Boolean<&T::GetAsText, &T::SetAsText>("AsText");
  b.Boolean<&T::GetUseColor, &T::SetUseColor>("UseColor");
  b.Boolean<&T::GetUseSymbol, &T::SetUseSymbol>("UseSymbol");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Integer<&T::GetSymbol, &T::SetSymbol>("Symbol");
  b.Integer<&T::GetTransparency, &T::SetTransparency>("Transparency");
  b.Float<&T::GetVirtualScale, &T::SetVirtualScale>("VirtualScale");
  b.Float<&T::GetBackVirtualScale, &T::SetBackVirtualScale>("BackVirtualScale");
  // These two names have no field of their own: they are worked out from FLayerClass and
  // FInterpret when read.
  b.String<&T::GetLayerClassName, &T::SetLayerClassName>("LayerClassName").Stored(false);
  b.String<&T::GetInterpretName, &T::SetInterpretName>("InterpretName").Stored(false);
}

TInterpretLayer::~TInterpretLayer() {
  TInterpret* interpret = FInterpret;
  FInterpret = nullptr;
  delete interpret;
}

void TInterpretLayer::passOn(std::string_view name, int32_t value) {
  if (!FInterpret || !FInterpret->HasPropertyByName(name)) return;
  // A value that the renderer refuses with a standard exception is dropped. The layer's own field
  // keeps the new value all the same.
  try {
    FInterpret->SetPropertyLongIntByName(name, value);
  } catch (const std::exception&) {
  }
}

void TInterpretLayer::SetInterpret(TInterpret* value) {
  // Setting the present renderer again must stop here, or the lines below would delete the very
  // object being kept.
  if (value == FInterpret) return;
  TInterpret* old = FInterpret;
  FInterpret = nullptr;
  delete old;
  FInterpret = value;
  if (!value) return;
  // Settings made while the layer had no renderer are kept in its fields and reach the renderer
  // here.
  passOn("COLOR", FColor);
  passOn("SYMBOL", FSymbol);
  passOn("USECOLOR", FUseColor);
  passOn("USESYMBOL", FUseSymbol);
}

void TInterpretLayer::SetUseColor(bool value) {
  FUseColor = value;
  passOn("USECOLOR", value);
}

void TInterpretLayer::SetUseSymbol(bool value) {
  FUseSymbol = value;
  passOn("USESYMBOL", value);
}

void TInterpretLayer::SetColor(int32_t value) {
  FColor = value;
  passOn("COLOR", value);
}

void TInterpretLayer::SetSymbol(int32_t value) {
  FSymbol = value;
  passOn("SYMBOL", value);
}

std::string TInterpretLayer::GetLayerClassName() const {
  return FLayerClass ? std::string(FLayerClass->Name()) : std::string();
}

void TInterpretLayer::SetLayerClassName(const std::string& value) {
  FLayerClass = GetRegisteredClass(value);
}

std::string TInterpretLayer::GetInterpretName() const {
  return FInterpret ? FInterpret->ClassName() : std::string();
}

void TInterpretLayer::SetInterpretName(const std::string& value) {
  if (FInterpret && LocaleSameText(FInterpret->GetName(), value)) return;
  const TClass* cls = GetRegisteredClass(value);
  TObject* created = cls ? cls->CreateInstance() : nullptr;
  auto* interpret = As<TInterpret>(created);
  // Nothing else holds an instance that turned out not to be a renderer, so it is freed here. The
  // layer then ends up without a renderer, as for an unknown name.
  if (created && !interpret) delete created;
  SetInterpret(interpret);
}

// --- TInterpretContainer -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretContainer, TRectEntity, "i_Basic") {}

void TInterpretContainer::AddElement(TElement* element) {
  TRectEntity::AddElement(element);
  if (element && (element->Flags() & flagRectEntity)) UpdateRect(element);
}

void RegisterInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TInterpret::StaticClass());
  RegisterElementClass(&TInterpretLayer::StaticClass());
  RegisterElementClass(&TInterpretContainer::StaticClass());
}

} // namespace kuv
