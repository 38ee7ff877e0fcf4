// The universal renderer: draws a whole model, choosing each element's renderer from an
// interpret script or the interpret layer it lies in, pass by pass and optionally tile by tile.
#pragma once

#include "drawing/interpret.h"
#include "model/element_ref.h"

#include <cstdint>
#include <vector>

namespace kuv {

class TInterpretScript;
class TTickElement;
class TTileDevice;

// The renderer of map windows, printing and export. It owns its script,
// its repaint timer and its tile device as children; the renderer drawing
// the current element belongs to the script or to a layer and is only
// named. A break (BreakWork, polled after every element) ends the whole
// drawing: the pass, the passes after it and the tiles after it. Any other
// fault ends only the pass it happens in. During long passes it posts
// message 52 to its owners and lets the application run its messages every
// 200 ms; it posts message 3 to its owners after each pass.
class TUniversalInterpret : public TInterpret {
  KUV_CLASS(TUniversalInterpret)
public:
  void SetBreakWork(bool value) override;
  void DoIt() override;
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QProcessAfter(TElement* element) override;
  void Process(TElement* element) override;
  void BeforeDoIt() override;
  void AfterDoIt() override;
  // Message 34: without data the device starts a fresh picture; the model
  // is drawn and the device closed.
  void On_tm_ReView(TNelpaMessage*& message, bool& handled) override;
  // Message 35: redraws the neighbourhood of a rectangle entity (10 model
  // units around it) through the page's clip region.
  void On_tm_ReViewByElement(TNelpaMessage*& message, bool& handled) override;

  void TransparencyBegin(int32_t percent);
  void TransparencyEnd();

  bool GetInterpretByLayer() const { return FInterpretByLayer; }
  void SetInterpretByLayer(bool value) { FInterpretByLayer = value; }
  const TClass* GetLayerClass() const { return FLayerClass; }
  void SetLayerClass(const TClass* value) { FLayerClass = value; }
  bool GetTile() const { return FTile; }
  void SetTile(bool value) { FTile = value; }
  // Created as a transparent tile device child on first read.
  TTileDevice* GetTileDevice();
  // Only a tile device is taken; the previous one is freed.
  void SetTileDevice(TElement* value);
  bool GetTilePart() const { return FTilePart; }
  void SetTilePart(bool value) { FTilePart = value; }
  // Created as a child with Interval 200 on first read.
  TTickElement* GetTimer();
  TInterpretScript* GetScript() const;
  // Frees the previous script and holds the new one as a child.
  void SetScript(TInterpretScript* value);
  bool GetCanGoInside() const { return FCanGoInside; }
  void SetCanGoInside(bool value) { FCanGoInside = value; }
  // The renderer drawing the current element, else the current layer's.
  TInterpret* GetInterpret() const { return FDrawing ? FDrawing : FInterpret.Get(); }
  void SetInterpret(TInterpret* value) { FInterpret = value; }
  uint16_t GetCounter() const { return FCounter; }
  void SetCounter(uint16_t value) { FCounter = value; }
  void SetFrameElement(TElement* value);

private:
  // Every pass of the script, from the first, until one is broken off.
  void drawPasses();
  void drawTiles();
  // The element as an interpret layer, else nil (answered from a small
  // cache of classes: the walk asks three times per element).
  TInterpretLayer* asLayer(TElement* element);
  bool layerVisible(TInterpretLayer* layer);
  bool layerBegin(TInterpretLayer* layer);
  void layerEnd(TInterpretLayer* layer);
  void drawWith(TInterpret* interpret, TElement* element);
  // The handle of an element handed to a renderer as its Input. Each pass
  // meets the same elements in the same order in every tile and every
  // repaint, so the handles are remembered in that order, per pass, and
  // taken from the table again only for an element met out of order. They
  // are all forgotten once any element with a handle has gone (its address
  // could then name another element).
  uint64_t inputHandle(TElement* element);
  // A child held in a field, while it is still a child.
  template <class T> T* heldChild(const TElementRef<T>& field) const {
    T* child = field.Get();
    return child && IndexOf(child) >= 0 ? child : nullptr;
  }

  bool FInterpretByLayer = false;
  const TClass* FLayerClass = nullptr;
  bool FTile = false;
  bool FTilePart = false;
  bool FCanGoInside = true;
  uint16_t FCounter = 0;
  TElementRef<TTileDevice> FTileDevice;
  TElementRef<TTickElement> FTimer;
  TElementRef<TInterpretScript> FScript;
  // The current layer's renderer (a layer owns it).
  TElementRef<TInterpret> FInterpret;
  // The renderer drawing an element, only while it draws (the script that
  // owns it cannot go before it returns).
  TInterpret* FDrawing = nullptr;
  struct ClassAnswer {
    const TClass* cls = nullptr;
    bool isLayer = false;
  };
  ClassAnswer FClassCache[4];
  unsigned FClassCacheNext = 0;
  struct KnownInput {
    TElement* element;
    uint64_t handle;
  };
  // The handles met drawing each of the last few models, per pass: a
  // renderer that draws several models in turn (the views of a desktop)
  // keeps each model's.
  struct KnownModel {
    const TElement* input = nullptr;
    std::vector<std::vector<KnownInput>> passes;
  };
  // Chooses the remembered handles of the present Input.
  void knownModel();
  // The remembered handles of the present Input and pass.
  std::vector<KnownInput>& knownInputs();
  std::vector<KnownModel> FKnownInputs;
  size_t FKnownModel = 0;
  size_t FKnownReplace = 0;
  size_t FKnownPass = 0;
  size_t FKnownNext = 0;
  uint64_t FKnownEpoch = 0;
};

void RegisterUniversalInterpretClasses();

} // namespace kuv
