// The small dialog of the label editor: the label's switches and its commands as buttons.
#pragma once

#include "shell/nelpa_dialog.h"

namespace kuv {

// The form: check boxes "Viditelný" and "Fous" above the panel, which holds
// "&OK" (1), "Posun fousu" (3), "Připojit (geom)" (4), "Odpojit (geom)" (6),
// "Vytvořit kopii" (5), "Z&rušit text" (7), the link button (8), "Úhel" (9)
// with the check box "0" beside it, and "&Storno" (2). Without the
// windowing layer it has no controls.
class TTextAnnotationDialog_Form : public TNelpaDialog_Form {
public:
  TTextAnnotationDialog_Form();

  TGuiControl* cb_Visible() const { return Fcb_Visible.Get(); }
  TGuiControl* cb_Fous() const { return Fcb_Fous.Get(); }
  TGuiControl* cb_Angle() const { return Fcb_Angle.Get(); }
  TGuiControl* b_Anchor() const { return Fb_Anchor.Get(); }
  TGuiControl* b_JoinNext() const { return Fb_JoinNext.Get(); }
  TGuiControl* b_Remove() const { return Fb_Remove.Get(); }
  TGuiControl* b_Copy() const { return Fb_Copy.Get(); }
  TGuiControl* b_Delete() const { return Fb_Delete.Get(); }
  TGuiControl* b_Link() const { return Fb_Link.Get(); }
  TGuiControl* b_Angle() const { return Fb_Angle.Get(); }

private:
  TGuiRef<TGuiControl> Fcb_Visible, Fcb_Fous, Fcb_Angle, Fb_Anchor, Fb_JoinNext, Fb_Remove, Fb_Copy,
      Fb_Delete, Fb_Link, Fb_Angle;
};

// The label dialog: the editor sets its switches by name, runs it and
// turns its Result (the button pressed) into an action.
class TTextAnnotationDialog : public TNelpaDialog {
  KUV_CLASS(TTextAnnotationDialog)
public:
  TTextAnnotationDialog();

  void CreateForm() override;
  TTextAnnotationDialog_Form* GetForm() const;

  bool GetIsVisible() const;
  void SetIsVisible(bool value);
  bool GetFous() const;
  void SetFous(bool value);
  bool GetZeroAngle() const;
  void SetZeroAngle(bool value);
  bool GetNoGeometry() const { return FNoGeometry; }
  // Disables "Posun fousu", "Připojit (geom)" and the link button.
  void SetNoGeometry(bool value);
  bool GetCanBeDeleted() const { return FCanBeDeleted; }
  void SetCanBeDeleted(bool value);
  bool GetCanBeLinked() const { return FCanBeLinked; }
  void SetCanBeLinked(bool value);
  bool GetLink() const { return FLink; }
  // True: "Připojit (text)", false: "Odpojit (text)".
  void SetLink(bool value);

protected:
  explicit TTextAnnotationDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}

private:
  bool checked(TGuiControl* (TTextAnnotationDialog_Form::*box)() const) const;
  void check(TGuiControl* (TTextAnnotationDialog_Form::*box)() const, bool value);

  bool FNoGeometry = false;
  bool FCanBeDeleted = false;
  bool FCanBeLinked = false;
  bool FLink = false;
};

void RegisterAnnotationDialogClasses();

} // namespace kuv
