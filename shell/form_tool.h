// Script-built windows: the form tool that owns one form and posts the scripts its events name.
#pragma once

#include "drawing/interface_tool.h"
#include "model/stored_scripts.h"

#include <cstdint>
#include <string>

namespace kuv {

class TNELPAForm;

// A window built by a script or a stored tool model. The form exists from
// construction, hidden, and is freed with the tool together with every
// control it owns. The window's events never run code of the script: they
// post message 113 with the path a script property names (nothing for an
// empty one), and the main tool runs it. While a load is under way the
// script properties only keep their value; a path that a load gave is
// posted only from the folders the main tool trusts (model/stored_scripts.h).
class TFormTool : public TInterfaceTool {
  KUV_CLASS(TFormTool)
public:
  TFormTool();
  ~TFormTool() override;

  TNELPAForm* GetaForm() const { return FForm; }
  // Frees the present form and keeps the given one.
  void SetaForm(TNELPAForm* form);

  // Shows or hides the form, never modally.
  virtual void SetVisible(bool value);
  bool GetVisible() const;
  // Makes the form: a TNELPAForm whose close query, resizes and showing are
  // bound to the tool.
  virtual void CreateForm();
  // Message 77: the text is a dropped file's path; nothing here.
  virtual void on_tm_DropFile(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_Show(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_Hide(TNelpaMessage*& message, bool& handled);
  virtual bool OnFormCanResize(int32_t& width, int32_t& height);
  virtual void OnFormConstrainedResize();
  virtual void OnFormResize();
  // Always allows the close and posts OnCloseScript (run after the close).
  virtual bool OnFormCloseQuery();
  virtual void OnFormShow();

  // The interface tool's handling, then 54 show, 55 hide, 77 a dropped file.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // A control tool or frame tool added is placed on the form.
  TTool* AddTool(TTool* tool) override;
  int32_t GetCursor() override { return 0; }
  void SetCursor(int32_t) override {}

  bool GetManualSetting() const { return FManualSetting; }
  void SetManualSetting(bool value) { FManualSetting = value; }
  std::string GetCaption() const;
  void SetCaption(const std::string& value);
  int32_t GetLeft() const;
  void SetLeft(int32_t value);
  int32_t GetTop() const;
  void SetTop(int32_t value);
  int32_t GetWidth() const;
  void SetWidth(int32_t value);
  int32_t GetHeight() const;
  void SetHeight(int32_t value);
  bool GetAutosize() const;
  void SetAutosize(bool value);
  bool GetAcceptDropFiles() const;
  void SetAcceptDropFiles(bool value);
  bool GetStayOnTop() const;
  void SetStayOnTop(bool value);
  const std::string& GetOnCreateScript() const { return FOnCreateScript.Get(); }
  // A new non-empty path is posted at once and run before the setter returns.
  void SetOnCreateScript(const std::string& value);
  const std::string& GetOnCloseScript() const { return FOnCloseScript.Get(); }
  void SetOnCloseScript(const std::string& value) { FOnCloseScript.Set(value); }
  const std::string& GetOnShowScript() const { return FOnShowScript.Get(); }
  void SetOnShowScript(const std::string& value) { FOnShowScript.Set(value); }
  const std::string& GetOnResizeScript() const { return FOnResizeScript.Get(); }
  void SetOnResizeScript(const std::string& value) { FOnResizeScript.Set(value); }
  const std::string& GetOnConstrainedResizeScript() const {
    return FOnConstrainedResizeScript.Get();
  }
  void SetOnConstrainedResizeScript(const std::string& value) {
    FOnConstrainedResizeScript.Set(value);
  }
  int32_t GetColor() const;
  void SetColor(int32_t value);
  bool GetAlphaBlend() const;
  void SetAlphaBlend(bool value);
  int32_t GetAlphaBlendValue() const;
  void SetAlphaBlendValue(int32_t value);
  bool GetTransparentColor() const;
  void SetTransparentColor(bool value);
  int32_t GetTransparentColorValue() const;
  void SetTransparentColorValue(int32_t value);
  void SetModalResult(int32_t value);

protected:
  // For descendants that make their own form in their constructor.
  struct TNoForm {};
  explicit TFormTool(TNoForm) {}
  // Posts message 113 with the script's path (PostStoredScript); with
  // process, pending messages are delivered too when it was posted.
  void postScript(TStoredScript& script, bool process);
  // Binds the form's window events to the tool.
  void bindFormEvents();

  TNELPAForm* FForm = nullptr; // owned
  bool FManualSetting = false;
  TStoredScript FOnCloseScript, FOnResizeScript, FOnConstrainedResizeScript, FOnShowScript,
      FOnCreateScript;
};

void RegisterFormToolClasses();

} // namespace kuv
