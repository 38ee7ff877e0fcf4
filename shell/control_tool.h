// Control tools that wrap one control each, frame tools that host a frame, and the framework's
// base frame with file dropping.
#pragma once

#include "drawing/interface_tool.h"
#include "model/technologies.h"
#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <string>

namespace kuv {

// The abstract base of the control elements: wraps one control, made by
// the descendant's CreateControl. The control belongs first to nobody
// (the application), then to the form or container it is added to, which
// frees it with itself; with DestroyControl the tool frees it, and so it
// does with a control that still belongs to nobody. Names beginning with
// "@" address the control's own published properties, as text.
class TControlTool : public TTechnology {
  KUV_CLASS(TControlTool)
public:
  TControlTool();
  ~TControlTool() override;

  TGuiControl* GetControl() const { return FControl.Get(); }
  void SetControl(TGuiControl* control) { FControl = control; }
  TGuiComponent* GetOwner() const;
  // Moves the control into the given owner's component list.
  void SetOwner(TGuiComponent* owner);
  TGuiComponent* GetParent() const;
  // A form, or a control with a window; anything else leaves the control
  // where it is.
  virtual void SetParent(TGuiComponent* parent);
  // The control whose font the font properties work on; none here.
  virtual TGuiControl* GetFont() const { return nullptr; }
  virtual bool GetAutoSize() const { return false; }
  virtual void SetAutoSize(bool) {}
  virtual std::string GetCaption() const { return {}; }
  virtual void SetCaption(const std::string&) {}
  virtual int32_t GetLeft() const;
  virtual int32_t GetTop() const;
  virtual void SetAlign(int32_t value);
  virtual int32_t GetColor() const { return 0; }
  virtual void SetColor(int32_t) {}
  // Makes the control; nothing here.
  virtual void CreateControl() {}

  // Controls added to a container control are placed in it.
  TTool* AddTool(TTool* tool) override;
  std::string GetPropertyStringByName(std::string_view name) override;
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;

  bool GetVisible() const;
  void SetVisible(bool value);
  int32_t GetAlign() const;
  void SetLeft(int32_t value);
  void SetTop(int32_t value);
  int32_t GetWidth() const;
  void SetWidth(int32_t value);
  int32_t GetHeight() const;
  void SetHeight(int32_t value);
  bool GetEnabled() const;
  void SetEnabled(bool value);
  std::string GetFont_Name() const;
  void SetFont_Name(const std::string& value);
  int32_t GetFont_Size() const;
  void SetFont_Size(int32_t value);
  int32_t GetFont_Height() const;
  void SetFont_Height(int32_t value);
  int32_t GetFont_Style() const;
  void SetFont_Style(int32_t value);
  int32_t GetFont_Color() const;
  void SetFont_Color(int32_t value);
  int32_t GetFont_Charset() const;
  void SetFont_Charset(int32_t value);
  bool GetAnchorLeft() const { return anchor(akLeft); }
  void SetAnchorLeft(bool value) { setAnchor(akLeft, value); }
  bool GetAnchorTop() const { return anchor(akTop); }
  void SetAnchorTop(bool value) { setAnchor(akTop, value); }
  bool GetAnchorRight() const { return anchor(akRight); }
  void SetAnchorRight(bool value) { setAnchor(akRight, value); }
  bool GetAnchorBottom() const { return anchor(akBottom); }
  void SetAnchorBottom(bool value) { setAnchor(akBottom, value); }
  bool GetDestroyControl() const { return FDestroyControl; }
  void SetDestroyControl(bool value) { FDestroyControl = value; }

protected:
  bool anchor(uint8_t bit) const;
  void setAnchor(uint8_t bit, bool value);

  TGuiRef<TGuiControl> FControl;
  bool FDestroyControl = false;
};

class TNelpa_Frame;

// A tool that hosts a frame: by default a plain frame without owner, made
// by CreateFrame; descendants make their own frame and set its Tool. The
// frame belongs to its owner component (a frame that belongs to nobody is
// freed with the tool).
class TNelpaFrame : public TInterfaceTool {
  KUV_CLASS(TNelpaFrame)
public:
  TNelpaFrame();
  ~TNelpaFrame() override;

  TNelpa_Frame* GetaFrame() const;
  void SetaFrame(TNelpa_Frame* frame);
  TGuiComponent* GetOwner() const;
  void SetOwner(TGuiComponent* owner);
  TGuiComponent* GetParent() const;
  void SetParent(TGuiComponent* parent);
  virtual void CreateFrame();

  int32_t GetAlign() const;
  void SetAlign(int32_t value);
  int32_t GetLeft() const;
  void SetLeft(int32_t value);
  int32_t GetTop() const;
  void SetTop(int32_t value);
  int32_t GetWidth() const;
  void SetWidth(int32_t value);
  int32_t GetHeight() const;
  void SetHeight(int32_t value);
  bool GetVisible() const;
  void SetVisible(bool value);

protected:
  struct TNoFrame {};
  explicit TNelpaFrame(TNoFrame) {}

  TGuiRef<TGuiControl> FFrame;
};

// The base of the framework's frames: 320 x 240, with the tool that gets
// its messages. Files dropped on it (while AcceptDropFiles is on) are
// posted one by one to the tool as message 77, from the tool, and each path
// is shown in a message box; no closing message follows.
class TNelpa_Frame : public TGuiControl {
public:
  TNelpa_Frame();

  TTool* GetTool() const { return FTool.Get(); }
  virtual void SetTool(TTool* value) { FTool = value; }
  bool GetAcceptDropFiles() const { return FAcceptDropFiles; }
  virtual void SetAcceptDropFiles(bool value);
  void FilesDropped(const std::vector<std::string>& paths);

private:
  TElementRef<TTool> FTool;
  bool FAcceptDropFiles = false;
};

// Places a control tool or frame tool in the given parent with the given
// owner (forms and container controls add their tools so); other tools
// are left alone.
void PlaceToolIn(TTool* tool, TGuiComponent* owner, TGuiComponent* parent);

} // namespace kuv
