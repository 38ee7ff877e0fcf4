// The base of the program's modal dialogs, the yes/no question and the colour dialog for scripts.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/tools.h"
#include "platform/gui/gui_controls.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiRichEdit;

// The base form of the dialog forms: a bottom panel Panel1 with the buttons
// b_OK ("&OK", modal result 1) and b_Storno ("&Storno", modal result 2).
// Without the windowing layer it has no controls.
class TNelpaDialog_Form : public TNELPAForm {
public:
  TNelpaDialog_Form();

  TGuiControl* Panel1() const { return FPanel1.Get(); }
  TGuiControl* b_OK() const { return Fb_OK.Get(); }
  TGuiControl* b_Storno() const { return Fb_Storno.Get(); }
  bool GetModified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

protected:
  bool FModified = false;

private:
  TGuiRef<TGuiControl> FPanel1, Fb_OK, Fb_Storno;
};

// A modal dialog driven as a tool. DoIt shows the form modally through the
// user-interface service (or answers 1 at once with DontShowForm), keeps
// the outcome in Result and then runs AfterDoItScript before it returns.
// Descendants make their own form (a TNelpaDialog_Form descendant), fill it
// before DoIt and read it back afterwards. Of the form's events only the
// base form's showing is bound, so OnCloseScript and the resize scripts
// never run.
class TNelpaDialog : public TFormTool {
  KUV_CLASS(TNelpaDialog)
public:
  TNelpaDialog();

  TNelpaDialog_Form* GetDialogForm() const;
  void DoIt() override;
  // Makes a TNelpaDialog_Form with the dialog as its tool; it binds the
  // form's showing only.
  void CreateForm() override;
  // Posts StatusScript (when not empty) without running pending messages.
  void SendStatus();

  int32_t GetResult() const { return FResult; }
  void SetResult(int32_t value) { FResult = value; }
  bool GetDontShowForm() const { return FDontShowForm; }
  void SetDontShowForm(bool value) { FDontShowForm = value; }
  bool GetNewObject() const { return FNewObject; }
  void SetNewObject(bool value) { FNewObject = value; }
  bool GetModified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  std::string GetOKText() const;
  void SetOKText(const std::string& value);
  std::string GetStornoText() const;
  void SetStornoText(const std::string& value);
  const std::string& GetStatusScript() const { return FStatusScript.Get(); }
  void SetStatusScript(const std::string& value) { FStatusScript.Set(value); }
  bool GetHideStandardButtons() const { return FHideStandardButtons; }
  void SetHideStandardButtons(bool value);
  const std::string& GetAfterDoItScript() const { return FAfterDoItScript.Get(); }
  void SetAfterDoItScript(const std::string& value) { FAfterDoItScript.Set(value); }

protected:
  // For descendants that make their own form in their constructor.
  explicit TNelpaDialog(TNoForm) : TFormTool(TNoForm{}) {}

  int32_t FResult = 0;
  bool FDontShowForm = false;
  bool FModified = false;
  TStoredScript FStatusScript;
  bool FHideStandardButtons = false;
  TStoredScript FAfterDoItScript;
  bool FNewObject = false;
};

// The yes/no question's window: a memo of lines and the buttons "&Ano"
// (modal result 6) and "&Ne" (7). Lives only inside AnoNe.
class TAnoNeDialog {
public:
  TAnoNeDialog();
  ~TAnoNeDialog();
  TAnoNeDialog(const TAnoNeDialog&) = delete;
  TAnoNeDialog& operator=(const TAnoNeDialog&) = delete;

  // Appends the text as a line of the memo.
  void SetText(const std::string& value);
  // nil without the windowing layer.
  TGuiForm* Form() const { return FForm; }
  TGuiRichEdit* Memo() const { return FMemo; }
  TGuiControl* BitBtn1() const { return FBitBtn1; }
  TGuiControl* BitBtn2() const { return FBitBtn2; }

private:
  TGuiForm* FForm = nullptr; // owned; owns the controls
  TGuiRichEdit* FMemo = nullptr;
  TGuiControl* FBitBtn1 = nullptr;
  TGuiControl* FBitBtn2 = nullptr;
};

// Asks the question modally; true only for "&Ano".
bool AnoNe(const std::string& text);

// Lets a script ask the user for a colour: Result true and Color the chosen
// colour when the user confirms; a cancelled dialog leaves Color as it was.
class TNelpa_ColorDialog : public TBooleanTool {
  KUV_CLASS(TNelpa_ColorDialog)
public:
  void DoIt() override;
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }

protected:
  int32_t FColor = 0;
};

// A new control of that kind placed as PlaceControl places it, with the
// caption when one is given.
TGuiControl* PlaceNewControl(TGuiForm* window, TGuiControl* parent, TGuiControlKind kind,
                             const std::string& name, int32_t left, int32_t top, int32_t width,
                             int32_t height, const std::string& caption = {});

void RegisterNelpaDialogClasses();

} // namespace kuv
