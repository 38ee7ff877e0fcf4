// What the map windows share: fitting a view to an element, zooming about a pixel, the input
// envelope, the children a drawing pass may still be walking when the window lets them go, the
// pending redraw and quit of a pass, the picture the device draws on, and the view properties.
#pragma once

#include "model/element_ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TDevice;
class TDeviceTool;
class TElement;
class TEntity;
class TInterpret;
class TInterpretScript;
class TNelpaMessage;
class TRectEntity;
class TTechnology;
class TTool;
enum TToolStatusBit : uint8_t;

// Fits the device's view to a rectangle entity's extent or a coordinate's
// point; other elements, and failures, leave the view.
void FitViewToElement(TDevice* device, TElement* element);

// Multiplies the device's scale by the factor and moves the centre so that
// the model point under the pixel (x, y) stays under it (to within the
// rounding of half the page to whole pixels). Failures leave the centre.
void ZoomAboutPixel(TDevice* device, int32_t x, int32_t y, double factor);

// Children that a window lets go of while its renderer draws: taken out of
// the window at once, freed once no pass runs (unless another owner took
// them meanwhile).
class TRetiredChildren {
public:
  TRetiredChildren() = default;
  TRetiredChildren(const TRetiredChildren&) = delete;
  TRetiredChildren& operator=(const TRetiredChildren&) = delete;
  ~TRetiredChildren() { FreeAll(); }

  void Retire(TEntity* owner, TElement* child);
  // A renderer among the owner's children that is drawing has its pass
  // broken and is retired (true); anything else is left to the caller.
  bool RetireBusyRenderer(TEntity* owner, TElement* element);
  // Frees them unless the window's renderer or a retired renderer is drawing.
  void FreeWhenIdle(TInterpret* renderer);
  // Frees every one that nothing owns.
  void FreeAll();

private:
  std::vector<TElementRef<TElement>> FRetired;
};

// The view messages that both map windows answer, each with a handler of
// its own: Open, SaveAs, Print, RePaint, NewScale, ShowAll and EndOfPrint.
class TViewMessages {
public:
  virtual ~TViewMessages() = default;

  virtual void on_tm_Open(TNelpaMessage*& message, bool& handled) = 0;
  virtual void on_tm_SaveAs(TNelpaMessage*& message, bool& handled) = 0;
  virtual void on_tm_Print(TNelpaMessage*& message, bool& handled) = 0;
  virtual void On_tm_RePaint(TNelpaMessage*& message, bool& handled) = 0;
  virtual void On_tm_NewScale(TNelpaMessage*& message, bool& handled) = 0;
  virtual void on_tm_ShowAll(TNelpaMessage*& message, bool& handled) = 0;
  virtual void On_tm_EndOfPrint(TNelpaMessage*& message, bool& handled) = 0;

protected:
  TViewMessages() = default;
  TViewMessages(const TViewMessages&) = default;
  TViewMessages& operator=(const TViewMessages&) = default;
  // Passes one of those messages to its handler (true); others are left.
  bool DispatchViewMessage(TNelpaMessage*& message, bool& handled);
};

// True while the renderer runs a pass.
bool RendererBusy(const TInterpret* renderer);

// The tool's input envelope (its child, as ReplaceInputEnvelope made it) lets
// go of what it holds: the element shown stays where it belongs, also when it
// is no owner entity, which does not know its owners (such an element is
// never freed by the envelope).
void ReleaseInputEnvelope(TDeviceTool* tool);

// Makes the tool's input the envelope of element: the previous input, when it
// is the tool's child, leaves it (retired while the renderer draws, for the
// pass may be walking it; else freed through the tool's FreeElement); a new
// rectangle entity "Obálka" grown by element becomes the tool's child, the
// view fits element, and setInput (the tool's inherited SetInput) takes the
// envelope. Without element the input becomes nil. Returns the envelope.
TRectEntity* ReplaceInputEnvelope(TDeviceTool* tool, const TInterpret* renderer,
                                  TRetiredChildren& retired, TElement* element,
                                  const std::function<void(TElement*)>& setInput);

// While the renderer draws: the bit waits in the tool's status, the pass is
// broken and true is returned. Otherwise false.
bool DeferWhileDrawing(TTool* tool, TInterpret* renderer, TToolStatusBit bit);
// Before a pass: the device and its canvas draw in copy mode again.
void ResetPenMode(TDevice* device);
// Once the renderer is idle: a waiting quit (st_DIE) calls quit; a waiting
// redraw (st_BREAK_AND_DOIT) is cleared and the tool's DoIt runs. True when
// there was one.
bool ActOnPending(TTool* tool, const TInterpret* renderer, const std::function<void()>& quit);
// True for a Done that a universal renderer sent (the end of a pass).
bool IsRendererDone(const TNelpaMessage* message);

// Sets the device's page up again; failures leave it.
void SetupPageQuietly(TDevice* device);
// Breaks the renderer's pass when it is drawing.
void BreakPass(TInterpret* renderer);
// The page colour (0 without a device or page); writing without one does nothing.
int32_t PageColorOf(const TDevice* device);
void SetPageColorOf(TDevice* device, int32_t value);
// The script of a universal renderer (nil for another); nil is not written.
TInterpretScript* InterpretScriptOf(TInterpret* renderer);
void SetInterpretScriptOf(TInterpret* renderer, TInterpretScript* value);
// The active tool's name and class name (empty without one).
std::string ActiveToolName(TTechnology* tool);
std::string ActiveToolClassName(TTechnology* tool);

// The picture a window's bitmap device draws on. It stays with the window
// tool so that a pass drawing when the form goes keeps a bitmap to draw on.
class TWindowPicture {
public:
  TWindowPicture();
  TWindowPicture(const TWindowPicture&) = delete;
  TWindowPicture& operator=(const TWindowPicture&) = delete;
  ~TWindowPicture();

  TBitmap* Get() const { return FBitmap.get(); }
  // A bitmap device gets a new picture of that size (at least one point
  // each way), which is returned; another device gets none (nil).
  TBitmap* Attach(TDevice* device, int32_t width, int32_t height);
  // Takes the picture from the device if it still draws on it (the device
  // may outlive the picture).
  void Detach(TDevice* device);

private:
  std::unique_ptr<TBitmap> FBitmap;
};

} // namespace kuv
