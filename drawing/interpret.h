// Renderers: the base of every renderer, the renderer with a visible rectangle, and the
// interpret layers and containers of displayed models.
#pragma once

#include "geometry/geometry_types.h"
#include "geometry/rect_entity.h"
#include "model/recursors.h"
#include "platform/exceptions.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDevice;

// Abandons a drawing pass; the pass catches it and ends quietly.
class EBreakInterpret : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A renderer ("interpret"): a recursor that walks its Input depth-first and
// draws each element on Device. A pass is Reset(device), DoIt, Close. The
// device is held as a child while it is set (another owner may hold it too);
// when it leaves the renderer the field reads nil. The sub-renderers are the
// renderers of the tool list, each offered every element in list order.
// Any exception inside a pass ends only that pass: nothing is reported and
// the renderer is ready for the next one. Descendants that have standard
// sub-renderers add them in CreateSubInterprets, called from their own
// constructor.
class TInterpret : public TRecursor {
  KUV_CLASS(TInterpret)
public:
  // Called after a sub-renderer drew an element, with its Output.
  virtual void AcceptSubOutput(TElement* output);
  // Whether this renderer draws the element: true for every element.
  virtual bool IsItsClass(TElement* element);
  virtual void CreateSubInterprets();
  // Frees every tool of the sub-renderer list.
  virtual void FreeSubInterprets();
  // Clears break and busy, takes the device, and resets every sub-renderer
  // with it (copying Printing).
  virtual void Reset(TDevice* aDevice);
  // Lets go of the device, and closes every sub-renderer.
  virtual void Close();
  virtual void BeforeDoIt();
  virtual void AfterDoIt();
  // Asked by the universal renderer right after this renderer drew the
  // element: whether the walk descends into its children. False.
  virtual bool CanUniGoInside(TElement* element);
  // Whether a pass over the element alone is known beforehand to change
  // nothing: it draws nothing, walks into nothing, and no step of the pass
  // does anything of its own. The universal renderer then goes on to the next
  // element without running the pass (a redraw of a small region meets most
  // elements outside it). False: only a renderer whose pass steps are all
  // known can say so.
  virtual bool PassesOver(TElement* element);
  // Message 34: draws the message's Data (Input restored afterwards), or the
  // Input; dropped while a pass runs.
  virtual void On_tm_ReView(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ReViewByElement(TNelpaMessage*& message, bool& handled);

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // The tool's flag, then the same value to every sub-renderer (their
  // failures ignored).
  void SetBreakWork(bool value) override;
  // One pass: nothing while busy; BeforeDoIt, the walk, AfterDoIt. An
  // exception ends the pass; with a break-and-review pending, AfterDoIt runs
  // and message 34 is posted to the renderer itself.
  void DoIt() override;
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  // Every sub-renderer whose IsItsClass accepts the element draws it.
  void Process(TElement* element) override;
  // Renderers keep their Input as it is given: SetInputKnown relies on it.
  void SetInput(TElement* element) final;
  // As SetInput, for a caller that knows the element's handle and that the
  // element is not being destroyed: nothing is looked up.
  void SetInputKnown(TElement* element, uint64_t handle) { FInPut.SetKnown(element, handle); }

  TDevice* GetDevice() const { return FDevice; }
  // Detaches the previous device (not freed) and holds the new one as a child.
  void SetDevice(TDevice* device);
  bool GetPrinting() const { return FPrinting; }
  void SetPrinting(bool value) { FPrinting = value; }
  bool GetNoRect() const { return FNoRect; }
  void SetNoRect(bool value) { FNoRect = value; }
  bool GetNoResetReviewByELement() const { return FNoResetReviewByELement; }
  void SetNoResetReviewByELement(bool value) { FNoResetReviewByELement = value; }
  // Appends a sub-renderer (nil is ignored).
  void SetNextSubInterpret(TTool* tool);
  void SetNextInterpret(TInterpret* interpret) { SetNextSubInterpret(interpret); }

  // The renderers of the tool list, in order (other tools skipped).
  int SubInterpretCount() const;
  TInterpret* SubInterpret(int index) const;

protected:
  void ForgetChild(TElement* child) override;
  // The base pass of DoIt, for descendants that run it several times.
  // FPassBroken tells afterwards whether a break (EBreakInterpret) ended it.
  void RunPass();

  TDevice* FDevice = nullptr;
  bool FPrinting = false;
  bool FNoRect = false;
  bool FNoResetReviewByELement = false;
  bool FPassBroken = false;
};

// A renderer that knows the model rectangle visible on its device, so that
// it can skip what lies outside.
class TRectInterpret : public TInterpret {
  KUV_CLASS(TRectInterpret)
public:
  // The base reset, then Rect := the clip model view of the device's
  // projection, widened on a rotated page by the two corners turned back.
  // On a tile device the tile's view takes in a pixel around it (what
  // rounds onto the tile's edge pixels), within the whole page's view.
  void Reset(TDevice* aDevice) override;

  const TDoubleRect& GetRect() const { return FRect; }
  void SetRect(const TDoubleRect& value) { FRect = value; }
  double GetMinX() const { return FRect.MinX; }
  void SetMinX(double value) { FRect.MinX = value; }
  double GetMinY() const { return FRect.MinY; }
  void SetMinY(double value) { FRect.MinY = value; }
  double GetMaxX() const { return FRect.MaxX; }
  void SetMaxX(double value) { FRect.MaxX = value; }
  double GetMaxY() const { return FRect.MaxY; }
  void SetMaxY(double value) { FRect.MaxY = value; }

protected:
  TDoubleRect FRect;
};

// A layer of a displayed model: its children are the elements that one
// named renderer draws, with colour and symbol overrides, a visible scale
// range, a symbol scale of its own and a transparency. The layer owns its
// renderer through the Interpret field (not as a child) and frees it when it
// is replaced and when the layer is destroyed.
class TInterpretLayer : public TRectEntity {
  KUV_CLASS(TInterpretLayer)
public:
  ~TInterpretLayer() override;

  // Frees the current renderer and keeps the new one, handing it the
  // layer's COLOR, SYMBOL, USECOLOR and USESYMBOL.
  virtual void SetInterpret(TInterpret* value);
  virtual void SetAsText(bool value) { FAsText = value; }
  void SetLayerInterpretForType() {}

  TInterpret* GetInterpret() const { return FInterpret; }
  const std::string& GetPath() const { return FPath; }
  void SetPath(const std::string& value) { FPath = value; }
  bool GetSwitchedOff() const { return FSwitchedOff; }
  void SetSwitchedOff(bool value) { FSwitchedOff = value; }
  const TClass* GetLayerClass() const { return FLayerClass; }
  void SetLayerClass(const TClass* value) { FLayerClass = value; }
  double GetMinScaleNumber() const { return FMinScaleNumber; }
  void SetMinScaleNumber(double value) { FMinScaleNumber = value; }
  double GetMaxScaleNumber() const { return FMaxScaleNumber; }
  void SetMaxScaleNumber(double value) { FMaxScaleNumber = value; }
  const std::string& GetLayerType() const { return FLayerType; }
  void SetLayerType(const std::string& value) { FLayerType = value; }
  bool GetAsText() const { return FAsText; }
  bool GetUseColor() const { return FUseColor; }
  void SetUseColor(bool value);
  bool GetUseSymbol() const { return FUseSymbol; }
  void SetUseSymbol(bool value);
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value);
  int32_t GetSymbol() const { return FSymbol; }
  void SetSymbol(int32_t value);
  int32_t GetTransparency() const { return FTransparency; }
  void SetTransparency(int32_t value) { FTransparency = value; }
  double GetVirtualScale() const { return FVirtualScale; }
  void SetVirtualScale(double value) { FVirtualScale = value; }
  double GetBackVirtualScale() const { return FBackVirtualScale; }
  void SetBackVirtualScale(double value) { FBackVirtualScale = value; }
  // The class name of LayerClass (empty for none); an unregistered name
  // stores none.
  std::string GetLayerClassName() const;
  void SetLayerClassName(const std::string& value);
  // The class name of the renderer (empty for none). Writing the present
  // renderer's Name (in any letter case) keeps it; a registered class makes
  // a new renderer of it; any other name frees the renderer.
  std::string GetInterpretName() const;
  void SetInterpretName(const std::string& value);

private:
  // Hands one setting to the renderer by property name; a renderer without
  // the property ignores it.
  void passOn(std::string_view name, int32_t value);

  std::string FPath;
  TInterpret* FInterpret = nullptr;
  bool FSwitchedOff = false;
  const TClass* FLayerClass = nullptr;
  double FMinScaleNumber = 0;
  double FMaxScaleNumber = 0;
  std::string FLayerType;
  bool FAsText = false;
  bool FUseColor = false;
  bool FUseSymbol = false;
  int32_t FColor = 0;
  int32_t FSymbol = 0;
  int32_t FTransparency = 0;
  double FVirtualScale = 0;
  double FBackVirtualScale = 0;
};

// An entity, made by scripts, that holds the layers of a displayed model;
// every rectangle entity added to it enlarges its rectangle.
class TInterpretContainer : public TRectEntity {
  KUV_CLASS(TInterpretContainer)
public:
  void AddElement(TElement* element) override;
};

void RegisterInterpretClasses();

} // namespace kuv
