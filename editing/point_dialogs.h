// The simple point dialog of the point editor: makes a feature of a configured class for a bare
// point, lets the user set one small value with a spin box and writes the configured kind,
// symbol and the colour chosen by that value into the feature.
#pragma once

#include "model/element_ref.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>

namespace kuv {

class TClass;
class TGuiSpinEdit;
class TIntegerListElement;

// The form: the value's caption and spin box, and the buttons OK (1),
// "Zrušit bod" (3), "Úhel" (4, disabled until the dialog allows it) and
// Storno (2). Without the windowing layer it has no controls.
class TSimplePointDialog_Form : public TNelpaDialog_Form {
public:
  TSimplePointDialog_Form();

  TGuiControl* Label1() const { return FLabel1.Get(); }
  TGuiSpinEdit* ed_Value() const;
  TGuiControl* b_Delete() const { return Fb_Delete.Get(); }
  TGuiControl* b_Angle() const { return Fb_Angle.Get(); }

private:
  TGuiRef<TGuiControl> FLabel1, Fb_Delete, Fb_Angle;
  TGuiRef<TGuiSpinEdit> Fed_Value;
};

// The dialog the point editor runs for a new or a picked point. Input is a
// bare point geometry (a feature of ElementClass is made for it) or a
// feature (its value is read from the property ValueName). Output is the
// feature. With DontShowForm, or when the user answers OK, the feature
// gets DRUH, Znacka, Barva (the colour of Value_ in the colour list) and
// the value.
class TSimplePointDialog : public TNelpaDialog {
  KUV_CLASS(TSimplePointDialog)
public:
  TSimplePointDialog();

  void DoIt() override;
  void CreateForm() override;
  // Only the standard modal run of the dialog base, with no feature handling.
  void DialogDoIt();

  TSimplePointDialog_Form* GetForm() const;
  // The colour list: the child integer list "COLORS", found or created on every access.
  TIntegerListElement* GetColors();

  int32_t GetDruh() const { return FDruh; }
  void SetDruh(int32_t value) { FDruh = value; }
  int32_t GetSymbol() const { return FSymbol; }
  void SetSymbol(int32_t value) { FSymbol = value; }
  // Entry Value_ of the colour list; 0 for a value outside the list.
  int32_t GetColor();
  int32_t GetValue_() const { return FValue_; }
  void SetValue_(int32_t value) { FValue_ = value; }
  int32_t GetMinValue() const { return FMinValue; }
  void SetMinValue(int32_t value);
  int32_t GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(int32_t value);
  const std::string& GetValueName() const { return FValueName; }
  void SetValueName(const std::string& value) { FValueName = value; }
  const std::string& GetValueCaption() const { return FValueCaption; }
  void SetValueCaption(const std::string& value);
  std::string GetColorList();
  void SetColorList(const std::string& value);
  const TClass* GetElementClass() const { return FElementClass; }
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& value);
  bool GetAllowAngleChange() const { return FAllowAngleChange; }
  void SetAllowAngleChange(bool value);
  bool GetAngleCHange() const { return FAngleCHange; }
  void SetAngleCHange(bool value) { FAngleCHange = value; }

protected:
  explicit TSimplePointDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}

  int32_t FValue_ = 0;
  int32_t FDruh = 0;
  int32_t FSymbol = 0;
  std::string FValueName;
  int32_t FMaxValue = 0;
  int32_t FMinValue = 0;
  std::string FValueCaption;
  const TClass* FElementClass = nullptr;
  bool FAllowAngleChange = false;
  bool FAngleCHange = false;
};

// Registers TSimplePointDialog (idempotent).
void RegisterPointDialogClasses();

} // namespace kuv
