// The graphic editor window: the editor window with the map in an image, its device and
// renderer, the redraw with break-and-redraw, the view operations and the form's input.
#pragma once

#include "drawing/window_views.h"
#include "editing/editor_window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TGraphicForm;
class TGuiControl;
class TGuiImage;
class TInterpretScript;
class TProjection;
class TUniversalInterpret;

// The mouse state that a map image keeps between its events.
struct TImageMouseState {
  bool& IsActive;
  bool& LockMouseUp;
  bool& RealyDraged;
  uint32_t& DragShift;
  bool& Dragging;
};

// Posts the image's event to the tool as the map windows' drag table says:
// 67 down, 69 move (a left button held makes the next release belong to
// the drag), 68 up only outside a drag, 72 to 75 the drag; a drag that
// never passed over the image ends with a 68.
void PostImageMouse(TDeviceTool* tool, TGuiImage* image, TImageMouseState state, int32_t msg,
                    int32_t button, uint32_t shift, int32_t x, int32_t y);

// The view operations that the map window and the map view frame share.
// Each answers whether it changed the view (the caller then posts 36 and 56).
// "UP", "DOWN", "LEFT", "RIGHT" (any case) shift by three quarters of the view.
bool ShiftViewOf(TDevice* device, const std::string& word);
// "IN" divides the scale by 1.5, "OUT" multiplies it (any case).
bool ZoomViewOf(TDeviceTool* tool, const std::string& word);
// Fits the view to the element and keeps the scale at least minScale (> 0).
void FitViewWithMinScale(TDeviceTool* tool, TElement* element, double minScale);
// A rectangle entity's extent widened by 10 model units on every side;
// false for anything else.
bool FitViewAroundRect(TDevice* device, TElement* element);
// Draws the element highlighted over the picture, then refresh shows it.
void HighlightOnDevice(TDevice* device, TElement* element, const std::function<void()>& refresh);
// The tool of the list of that name, or the first of that registered class
// (or a descendant), asks to be selected (message 4 to its owners).
void SelectToolByName(TTechnology* tool, const std::string& name);
void SelectToolByClassName(TTechnology* tool, const std::string& className);
// A new shown model: setInput takes it; the view that the user had placed
// (both centre coordinates non-zero) comes back, else 56 is posted with the
// fitted projection.
void KeepViewOnNewModel(TDeviceTool* tool, TElement* input,
                        const std::function<void(TElement*)>& setInput);

// The form of the graphic editor window: the map image fills Panel1; the
// image's mouse, drag, wheel and key events become input messages posted
// from the tool to itself.
class TGraphic_Form : public TExtendedNELPA_Form {
public:
  TGraphic_Form();
  ~TGraphic_Form() override;

  // Only a device tool is taken; anything else leaves the form without one.
  void SetTool(TTool* value) override;

  TMenuBar* MenuBar1 = nullptr;
  TGuiControl* Panel1 = nullptr;
  TGuiImage* Image = nullptr;

  bool IsActive = false;
  bool LockMouseUp = false;
  bool RealyDraged = false;
  uint32_t DragShift = 0;
  int32_t GetImageWidth() const { return FImageWidth; }
  int32_t GetImageHeight() const { return FImageHeight; }
  // The image's size (0 without a window).
  int32_t ImageClientWidth() const;
  int32_t ImageClientHeight() const;
  // The mouse pointer's position in image points.
  void CursorImagePoint(int32_t& x, int32_t& y) const;

  // The events of the image and the form, as the window reports them.
  void ImageMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);
  void FormWheel(bool up, uint32_t shift, int32_t x, int32_t y);
  void FormKeyDown(uint16_t key, uint32_t shift) override;
  void FormMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) override;
  // The image panel was resized: the picture follows and the tool hears of it.
  void PanelResized();
  void EndSizeMove() override;

  // The picture the image shows (the tool's).
  void SetPicture(TBitmap* bitmap);

private:
  TDeviceTool* deviceTool() const;
  bool FDragging = false;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
};

// The map window of the editor ("GW").
class TGraphicForm : public TExtendedFormTool, public TViewMessages {
  KUV_CLASS(TGraphicForm)
public:
  TGraphicForm();
  ~TGraphicForm() override;

  virtual void CreateDevice();
  virtual void AttachImageBitmap();
  virtual void CreateInterpret();
  virtual void BindInterpret();
  virtual void AfterCreate();
  virtual void SetNextTool(TTool* value);
  virtual void SetFreeForm(bool value);
  void on_tm_Open(TNelpaMessage*& message, bool& handled) override;
  void on_tm_SaveAs(TNelpaMessage*& message, bool& handled) override;
  void on_tm_Print(TNelpaMessage*& message, bool& handled) override;
  void On_tm_RePaint(TNelpaMessage*& message, bool& handled) override;
  void On_tm_NewScale(TNelpaMessage*& message, bool& handled) override;
  void on_tm_ShowAll(TNelpaMessage*& message, bool& handled) override;
  void On_tm_EndOfPrint(TNelpaMessage*& message, bool& handled) override;
  virtual void On_tm_ChangeThematic(TNelpaMessage*& message, bool& handled);

  void SetInput(TElement* element) override;
  void DoIt() override;
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  void on_tm_Done(TNelpaMessage*& message, bool& handled) override;
  void SetActiveToolIndex(int32_t index) override;
  int32_t GetCursor() override;
  void SetCursor(int32_t value) override;
  void On_tm_Cursor(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;
  void SetVisible(bool value) override;
  void CreateForm() override;
  std::string GetText() override;
  void SetText(const std::string& value) override;
  std::string GetText1() override;
  void SetText1(const std::string& value) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // A renderer that is drawing is only let go of here (its pass is
  // broken); it is freed once its pass has returned.
  void FreeElement(TElement* element) override;

  TGraphic_Form* GetForm() const;
  void Show();
  // Fits the view to the input envelope's extent (failures ignored).
  void ShowAll();
  std::string GetActiveToolName();
  void SetActiveToolName(const std::string& value);
  std::string GetActiveToolClassName();
  void SetActiveToolClassName(const std::string& value);
  int32_t GetPageColor() const;
  void SetPageColor(int32_t value);
  TProjection* GetProjection() const;
  TInterpretScript* GetInterpretScript() const;
  void SetInterpretScript(TInterpretScript* value);
  void SetBreakReView(bool value);
  void SetElementForReView(TElement* element);
  void SetElementForKillReView(TElement* element);
  void SetElementForProjection(TElement* element);
  void SetElementForPattern(TElement* element);
  void SetReViewByElement(TElement* element);
  void SetShiftView(const std::string& value);
  void SetZoom(const std::string& value);
  void SetViewAll(bool value);
  double GetMinScale() const { return FMinScale; }
  void SetMinScale(double value) { FMinScale = value; }
  std::string GetText2();
  void SetText2(const std::string& value);
  // The renderer when it is a universal one.
  TUniversalInterpret* Universal() const;

protected:
  void handleOwn(TNelpaMessage*& message, bool& handled) override;
  void ForgetChild(TElement* child) override;

  int32_t FImageW = 0;
  int32_t FImageH = 0;
  double FMinScale = 0;

private:
  void freeForm();
  void dieNow();
  bool actOnPending();
  void redraw(TNelpaMessage*& message, bool& handled, bool byElement);
  void fitView(TElement* element);
  void viewChanged();
  void wheel(TNelpaMessage* message, double factor);
  void statusText(int panel, const std::string& value);
  std::string statusText(int panel);

  TWindowPicture FPicture;
  TRetiredChildren FRetired;
};

void RegisterGraphicFormClasses();

} // namespace kuv
