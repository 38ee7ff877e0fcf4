// The universal renderer: passes, tiles, layers, timed repaints, breaks and reviews.
#include "drawing/universal_interpret.h"

#include "drawing/bitmap_devices.h"
#include "drawing/device.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "drawing/timer_elements.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <algorithm>

namespace kuv {

// Draws the model of the present Input by repeating one walk: DoIt runs it for each pass of the
// script and, with Tile set, repeats all passes for each tile. The Q-methods bracket layers during
// the walk: layerBegin notes the layer's renderer and class, Process reads them to choose between
// that renderer and the script, and layerEnd clears them. Process hands an element to drawWith,
// then polls the repaint timer and the break flag. A break leaves the walk as an exception, and
// both loops stop on FPassBroken. Messages run during the walk, so script and device are fetched
// again rather than kept.
KUV_IMPLEMENT_CLASS(TUniversalInterpret, TInterpret, "i_Univer") {
  using T = TUniversalInterpret;
  b.Boolean<&T::GetInterpretByLayer, &T::SetInterpretByLayer>("InterpretByLayer");
  b.Boolean<&T::GetTile, &T::SetTile>("Tile");
  b.Object<TTileDevice, &T::GetTileDevice, &T::SetTileDevice>("TileDevice");
  b.Boolean<&T::GetTilePart, &T::SetTilePart>("TilePart");
  // A null setter makes the property read-only and a null getter makes it write-only, as for
  // FrameElement below.
  b.Object<TTickElement, &T::GetTimer, nullptr>("Timer");
  b.Object<TInterpretScript, &T::GetScript, &T::SetScript>("Script");
  b.Boolean<&T::GetCanGoInside, &T::SetCanGoInside>("CanGoInside");
  b.Object<TInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Integer<&T::GetCounter, &T::SetCounter>("Counter", TOrdType::otUWord);
  b.Object<TElement, nullptr, &T::SetFrameElement>("FrameElement");
}

// --- children held in fields ----------------------------------------------------------

TTileDevice* TUniversalInterpret::GetTileDevice() {
  // A device that has stopped being a child counts as absent, so a new one is made in its place.
  if (TTileDevice* device = heldChild(FTileDevice)) return device;
  auto* device = new TTransparentTileDevice;
  FTileDevice = device;
  AddElement(device);
  return device;
}

void TUniversalInterpret::SetTileDevice(TElement* value) {
  auto* device = As<TTileDevice>(value);
  // Null or an element of another kind is ignored, so the tile device cannot be cleared through
  // this property.
  if (!device) return;
  TTileDevice* old = heldChild(FTileDevice);
  if (old == device) return;
  FTileDevice = device;
  if (old) FreeElement(old);
  AddElement(device);
}

TTickElement* TUniversalInterpret::GetTimer() {
  if (TTickElement* timer = heldChild(FTimer)) return timer;
  auto* timer = new TTickElement;
  // An alarm needs more than 200 ms since the last one, which keeps the timed repaints under five
  // a second.
  timer->SetInterval(200);
  FTimer = timer;
  AddElement(timer);
  return timer;
}

TInterpretScript* TUniversalInterpret::GetScript() const { return heldChild(FScript); }

void TUniversalInterpret::SetScript(TInterpretScript* value) {
  TInterpretScript* old = GetScript();
  // Setting the present script again must do nothing, because freeing the old one would free the
  // new one with it. Null goes on, so that a reference to a script that is no longer a child is
  // cleared too.
  if (old == value && value) return;
  FScript = value;
  if (old) FreeElement(old);
  if (value) AddElement(value);
}

void TUniversalInterpret::SetFrameElement(TElement* value) {
  // Reading the tile device creates it if need be, so the frame can be set before the first tiled
  // drawing. A tile device that is not a transparent one does not get it.
  if (auto* tiles = As<TTransparentTileDevice>(GetTileDevice())) tiles->SetFrameELement(value);
}

void TUniversalInterpret::TransparencyBegin(int32_t percent) {
  if (TDevice* device = GetDevice()) device->TransparencyBegin(percent);
}

void TUniversalInterpret::TransparencyEnd() {
  if (TDevice* device = GetDevice()) device->TransparencyEnd();
}

// --- passes and tiles -----------------------------------------------------------------

void TUniversalInterpret::SetBreakWork(bool value) {
  TInterpret::SetBreakWork(value);
  // The renderer at work gets the flag as well, so that a long drawing inside one element can
  // stop. Its own flag is set first, and a fault in the inner renderer does not undo it.
  if (TInterpret* interpret = GetInterpret()) {
    try {
      interpret->SetBreakWork(value);
    } catch (...) {
    }
  }
}

void TUniversalInterpret::drawPasses() {
  // Cleared for every run over the passes; drawTiles reads it after this method returns to decide
  // whether to go on.
  FPassBroken = false;
  TInterpretScript* script = GetScript();
  if (!script) return;
  const int32_t passes = script->GetPassesCount();
  knownModel();
  for (int32_t pass = 0; pass < passes; ++pass) {
    // Process lets the application handle messages, and one of them may replace or remove the
    // script, so it is looked up anew before each pass.
    script = GetScript();
    if (!script) return;
    script->SetPass(pass);
    // A script error ends the remaining passes but leaves FPassBroken false, so a tiled drawing
    // still goes on to the next tile.
    if (script->GetError() > 0) return;
    FKnownPass = static_cast<size_t>(pass);
    // Remembered handles are found by pass and position, so counting starts again at 0 with each
    // pass.
    FKnownNext = 0;
    RunPass();
    if (FPassBroken) return;
  }
}

void TUniversalInterpret::drawTiles() {
  TTileDevice* tiles = GetTileDevice();
  TDevice* previous = GetDevice();
  // The tile device takes the place of the real device and draws on to it. If it is already the
  // current one it must not be handed to itself as its own target.
  if (previous != tiles) {
    tiles->SetDevice(previous);
    SetDevice(tiles);
  }
  const int32_t count = tiles->GetTilesCount();
  if (count > 1) {
    StartProgress("Interpretace Bitmapových Dlaždic", 0, 0);
    SetProgressText("Inicializace....");
  }
  try {
    // A pass without tiles (no device to draw on) draws nothing.
    for (int32_t k = 1; !tiles->GetLastTile(); ++k) {
      if (count > 1)
        SetProgressText("Interpretace " + std::to_string(k) + ". dlaždice z " +
                        std::to_string(count));
      // Each tile is a complete drawing: reset, all passes, close. A break still closes the tile
      // but does not move on to the next.
      tiles->Reset();
      drawPasses();
      tiles->Close();
      if (FPassBroken) break;
      tiles->NextTile();
    }
  } catch (...) {
    // Without this the tile device would stay current after a fault and the next drawing would
    // start from it.
    SetDevice(previous);
    if (count > 1) EndProgress();
    throw;
  }
  SetDevice(previous);
  if (count > 1) EndProgress();
}

void TUniversalInterpret::DoIt() {
  if (FTile)
    drawTiles();
  else
    drawPasses();
}

void TUniversalInterpret::BeforeDoIt() {
  if (TInterpretScript* script = GetScript()) script->Reset(GetDevice());
  // This also ends a pause left behind when a fault came out of the message handling in Process.
  GetTimer()->Reset();
  FCounter = 0;
}

void TUniversalInterpret::AfterDoIt() {
  if (TInterpretScript* script = GetScript()) script->Close();
  PostMsgToOwners(tm_Done, nullptr, false);
}

// --- the walk -------------------------------------------------------------------------

bool TUniversalInterpret::layerVisible(TInterpretLayer* layer) {
  // A fully transparent layer counts as hidden. A limit of 0 means no limit, and both limits are
  // exclusive: with 1000 and 5000, scale 1001 is drawn while 1000 and 5000 are not. Without a
  // projection the scale is 0, which hides a layer with a positive minimum.
  if (layer->GetSwitchedOff() || layer->GetTransparency() == 100) return false;
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  const double scale = projection ? projection->GetScale() : 0;
  const double minimum = layer->GetMinScaleNumber(), maximum = layer->GetMaxScaleNumber();
  return (minimum == 0 || scale > minimum) && (maximum == 0 || maximum > scale);
}

bool TUniversalInterpret::layerBegin(TInterpretLayer* layer) {
  if (!layerVisible(layer)) return false;
  // layerEnd undoes these steps in reverse order: renderer, virtual scale, transparency. A step
  // added here needs its counterpart there.
  TransparencyBegin(layer->GetTransparency());
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (layer->GetVirtualScale() > 0 && projection) {
    // The former virtual scale is kept on the layer itself, so each layer has its own value to put
    // back.
    layer->SetBackVirtualScale(projection->GetVirtualScale());
    projection->SetVirtualScale(layer->GetVirtualScale());
  }
  TInterpret* interpret = layer->GetInterpret();
  // A layer takes over the drawing only when it has both a renderer and a class; with just one of
  // them nothing changes here.
  if (interpret && layer->GetLayerClass()) {
    FInterpret = interpret;
    interpret->Reset(device);
    FLayerClass = layer->GetLayerClass();
    FInterpretByLayer = true;
  }
  return true;
}

void TUniversalInterpret::layerEnd(TInterpretLayer* layer) {
  if (layerVisible(layer)) {
    if (FInterpretByLayer)
      if (TInterpret* interpret = layer->GetInterpret()) interpret->Close();
    TDevice* device = GetDevice();
    TPageProjection* projection = device ? device->GetProjection() : nullptr;
    if (layer->GetVirtualScale() > 0 && projection)
      projection->SetVirtualScale(layer->GetBackVirtualScale());
    TransparencyEnd();
  }
  // From here on elements are drawn through the script again.
  FInterpretByLayer = false;
  FLayerClass = nullptr;
  FInterpret = nullptr;
}

TInterpretLayer* TUniversalInterpret::asLayer(TElement* element) {
  // Four slots are filled in turn, so a fifth class overwrites the first. Negative answers are
  // kept as well, since elements that are not layers ask just as often.
  const TClass* cls = element->ClassType();
  for (const ClassAnswer& answer : FClassCache)
    if (answer.cls == cls) return answer.isLayer ? static_cast<TInterpretLayer*>(element) : nullptr;
  const bool isLayer = cls->InheritsFrom(&TInterpretLayer::StaticClass());
  FClassCache[FClassCacheNext++ % 4] = {cls, isLayer};
  return isLayer ? static_cast<TInterpretLayer*>(element) : nullptr;
}

bool TUniversalInterpret::QProcessBefore(TElement* element) {
  if (TInterpretLayer* layer = asLayer(element)) return layerBegin(layer);
  return true;
}

bool TUniversalInterpret::QGoInside(TElement* element) {
  if (TInterpretLayer* layer = asLayer(element)) return layerVisible(layer);
  // FCanGoInside is what Process left for the element: true unless its renderer answered
  // otherwise.
  return FCanGoInside && As<TEntity>(element) != nullptr;
}

bool TUniversalInterpret::QProcessAfter(TElement* element) {
  if (TInterpretLayer* layer = asLayer(element)) layerEnd(layer);
  return false;
}

void TUniversalInterpret::knownModel() {
  constexpr size_t kModels = 8;
  const uint64_t now = HandledElementsFreed();
  // Models are told apart by address alone, so their entries are dropped along with the handles.
  if (now != FKnownEpoch) {
    FKnownInputs.clear();
    FKnownEpoch = now;
  }
  const TElement* input = GetInput();
  for (size_t i = 0; i < FKnownInputs.size(); ++i)
    if (FKnownInputs[i].input == input) {
      FKnownModel = i;
      return;
    }
  if (FKnownInputs.size() < kModels) {
    FKnownModel = FKnownInputs.size();
    FKnownInputs.push_back({input, {}});
    return;
  }
  // With eight models held, the ninth takes slot 0, the tenth slot 1 and so on, each starting
  // without any passes.
  FKnownModel = FKnownReplace++ % kModels;
  FKnownInputs[FKnownModel] = {input, {}};
}

std::vector<TUniversalInterpret::KnownInput>& TUniversalInterpret::knownInputs() {
  // Messages handled in the middle of a pass can free elements, which makes both the lists and the
  // chosen index out of date.
  if (HandledElementsFreed() != FKnownEpoch || FKnownModel >= FKnownInputs.size()) knownModel();
  std::vector<std::vector<KnownInput>>& passes = FKnownInputs[FKnownModel].passes;
  if (passes.size() <= FKnownPass) passes.resize(FKnownPass + 1);
  return passes[FKnownPass];
}

uint64_t TUniversalInterpret::inputHandle(TElement* element) {
  std::vector<KnownInput>& known = knownInputs();
  const uint64_t now = FKnownEpoch;
  const size_t at = FKnownNext++;
  if (at < known.size() && known[at].element == element) return known[at].handle;
  const uint64_t handle = element->Handle();
  // If an element with a handle went while this one was fetched, the lists are due to be cleared,
  // so nothing is stored. Otherwise the entry is replaced or appended. A position beyond the end
  // is not stored: after a clearing at position 50 the list stays empty until the next pass starts
  // from 0.
  if (HandledElementsFreed() == now) {
    if (at < known.size())
      known[at] = {element, handle};
    else if (at == known.size())
      known.push_back({element, handle});
  }
  return handle;
}

void TUniversalInterpret::drawWith(TInterpret* interpret, TElement* element) {
  // A renderer left broken keeps its pass, which clears the break.
  if (!interpret->GetBreakWork() && interpret->PassesOver(element)) {
    // The element keeps its place among the remembered handles (a later
    // pass that draws it finds its handle there).
    if (!(element->Flags() & TElement::flagRetired)) {
      std::vector<KnownInput>& known = knownInputs();
      // The position advances even when nothing is appended; otherwise every later element would
      // be looked up one place too early. The null element of a new entry matches no real one, so
      // inputHandle fetches the handle when it is needed.
      if (FKnownNext++ == known.size()) known.push_back({nullptr, 0});
    }
    FCanGoInside = interpret->CanUniGoInside(element);
    return;
  }
  // Retired elements take no position here or in the branch above; the two must agree, or the
  // order of the handles shifts.
  if (element->Flags() & TElement::flagRetired)
    interpret->SetInput(element);
  else
    interpret->SetInputKnown(element, inputHandle(element));
  interpret->SetPrinting(FPrinting);
  interpret->DoIt();
  FCanGoInside = interpret->CanUniGoInside(element);
}

void TUniversalInterpret::Process(TElement* element) {
  // An element that no renderer draws may still be entered for its children.
  FCanGoInside = true;
  if (!FInterpretByLayer) {
    TInterpretScript* script = GetScript();
    if (script && script->ItsMyElement(element)) {
      if (TInterpret* interpret = script->InterpretForElement(element)) {
        // Named while it draws so that SetBreakWork reaches it through GetInterpret. It is a plain
        // pointer, so it is cleared on both ways out.
        FDrawing = interpret;
        try {
          drawWith(interpret, element);
        } catch (...) {
          FDrawing = nullptr;
          throw;
        }
        FDrawing = nullptr;
      }
    }
  } else if (FLayerClass && element->ClassType()->InheritsFrom(FLayerClass)) {
    if (TInterpret* interpret = FInterpret.Get()) drawWith(interpret, element);
  }
  TTickElement* timer = GetTimer();
  // The timed repaint shows a long drawing on the screen as it grows; a
  // page being printed is drawn once, whole, and nothing else draws on it.
  if (!As<TPrintDevice>(GetDevice()) && timer->GetAlarm()) {
    // A paused timer gives no alarm, so a Process call nested in the message handling asks for no
    // second repaint. Reset ends the pause and counts the next interval from after the repaint.
    timer->SetPause(true);
    if (FTile && FTilePart)
      if (TTileDevice* tiles = heldChild(FTileDevice)) tiles->ReFreshDevice();
    PostMsgToOwners(tm_RePaint, nullptr, false);
    ProcessMessages();
    timer->Reset();
  }
  // Polled after the messages have run, so a break requested by one of them takes effect at this
  // very element.
  if (GetBreakWork()) {
    if (TInterpret* interpret = GetInterpret()) interpret->SetBreakWork(true);
    throw EBreakInterpret("Konec intepretace");
  }
}

// --- reviews --------------------------------------------------------------------------

void TUniversalInterpret::On_tm_ReView(TNelpaMessage*& message, bool& handled) {
  ProcessMessages();
  // Fetched after the messages have run, since a handler may have changed it; the closing below
  // fetches it again for the same reason.
  TDevice* device = GetDevice();
  if (device && !message->GetData()) device->Reset();
  TInterpret::On_tm_ReView(message, handled);
  if (TDevice* current = GetDevice()) current->Close();
}

namespace {
// Pixels about an element that a redraw around it covers: the largest point symbols and the
// labels of lines and points reach that far from their place.
constexpr int32_t kReviewSymbolMargin = 32;
} // namespace

void TUniversalInterpret::On_tm_ReViewByElement(TNelpaMessage*& message, bool& handled) {
  ProcessMessages();
  auto* entity = As<TRectEntity>(message->GetData());
  TDevice* device = GetDevice();
  if (!entity || !device) return;
  TPageProjection* projection = device->GetProjection();
  T_Page* page = device->GetPage();
  if (!projection || !page) return;
  // The element's rectangle widened by 10 model units, and at least by what a symbol or a
  // label drawn about it can cover on the page: at a small scale 10 units are less than a
  // pixel, and the part of a deleted or moved point symbol beyond them would stay on the map.
  TDoubleRect around = entity->GetRect()->AsDoubleRect();
  const double symbol = projection->GetModelLength(kReviewSymbolMargin) - 10;
  if (symbol > 0)
    around = {around.MinX - symbol, around.MinY - symbol, around.MaxX + symbol,
              around.MaxY + symbol};
  const TDoubleRect clip = projection->GetCLipModelView();
  // The part common to the element's surroundings and the present view: for 90 to 120 in a view
  // from 0 to 100, only 90 to 100 is redrawn.
  const TDoubleRect r{std::max(around.MinX, clip.MinX), std::max(around.MinY, clip.MinY),
                      std::min(around.MaxX, clip.MaxX), std::min(around.MaxY, clip.MaxY)};
  projection->SetCLipModelView(r);
  page->SetClipping(true);
  if (!FNoResetReviewByELement) device->Reset();
  // The entity has served its purpose in giving the rectangle; the inherited handler gets the
  // message without data, as for a plain redraw.
  message->SetData(nullptr);
  TInterpret::On_tm_ReView(message, handled);
  // The device may have changed during the drawing. The page gets its whole rectangle back as clip
  // region, so that later drawings are not held to this one.
  if ((device = GetDevice())) {
    if (T_Page* current = device->GetPage()) {
      current->SetClipping(false);
      current->SetClipRegion(current->GetRect());
    }
    device->Close();
  }
}

void RegisterUniversalInterpretClasses() {
  // Later calls do nothing, so the class is registered once however many callers ask for it.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TUniversalInterpret::StaticClass());
}

} // namespace kuv
