// The map view frame: a small map with the map window's view operations that any dialog or tool
// window can hold, without toolbars, tasks, monitors or routing to sub-tools.
#pragma once

#include "drawing/window_views.h"
#include "shell/control_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBitmap;
class TGuiImage;
class TInterpretScript;
class TProjection;

// The frame of the map view: one image filling it, whose mouse and drag
// events become input messages posted from the tool to itself (the map
// window's table; keys and the wheel are not the frame's).
class TNelpaGraphic_Frame : public TNelpa_Frame {
public:
  TNelpaGraphic_Frame();
  ~TNelpaGraphic_Frame() override;

  // Only a device tool is taken; anything else leaves the previous tool.
  void SetTool(TTool* value) override;

  TGuiImage* Image = nullptr;
  bool IsActive = false;
  bool LockMouseUp = false;
  bool RealyDraged = false;
  uint32_t DragShift = 0;
  bool FSizeMove = false;
  int32_t GetImageWidth() const { return FImageWidth; }
  int32_t GetImageHeight() const { return FImageHeight; }

  void ImageMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);
  // The image was resized: the picture follows and the tool hears of it.
  void ImageResized();
  void SetPicture(TBitmap* bitmap);

private:
  TDeviceTool* deviceTool() const;
  bool FDragging = false;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
};

// The frame tool of the map view. It owns its device (drawing on the
// frame's image), its universal renderer and the "Obálka" envelope of its
// input; the hosted frame belongs to the component it is placed in.
// Redraws break a running pass and wait for its end (st_BREAK_AND_DOIT);
// a quit while drawing waits too (st_DIE).
class TNelpaGraphicFrame : public TNelpaFrame {
  KUV_CLASS(TNelpaGraphicFrame)
public:
  TNelpaGraphicFrame();
  ~TNelpaGraphicFrame() override;

  virtual void CreateDevice();
  virtual void AttachImageBitmap();
  virtual void CreateInterpret();
  virtual void BindInterpret();
  virtual void AfterCreate();
  virtual void On_tm_RePaint(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_ShowAll(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ChangeThematic(TNelpaMessage*& message, bool& handled);

  void CreateFrame() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void SetInput(TElement* element) override;
  void DoIt() override;
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  void on_tm_Done(TNelpaMessage*& message, bool& handled) override;
  int32_t GetCursor() override;
  void SetCursor(int32_t value) override;
  void On_tm_Cursor(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;
  // A renderer that is drawing is only let go of here; it is freed once
  // its pass has returned.
  void FreeElement(TElement* element) override;

  TNelpaGraphic_Frame* GetGFrame() const;
  // Fits the view to the input envelope's extent (failures ignored).
  void ShowAll();
  std::string GetActiveToolName();
  void SetActiveToolName(const std::string& value);
  std::string GetActiveToolClassName();
  void SetActiveToolClassName(const std::string& value);
  void SetNewThematic(TElement* element);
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

protected:
  void ForgetChild(TElement* child) override;

  double FMinScale = 0;

private:
  void redraw(TNelpaMessage*& message, bool& handled, bool byElement);
  bool actOnPending();
  void quitNow();
  void viewChanged();
  void refreshImage();

  TWindowPicture FPicture;
  TRetiredChildren FRetired;
};

void RegisterGraphicFrameClasses();

} // namespace kuv
