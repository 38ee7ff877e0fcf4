// The dialog of the raster placement editor: one raster's properties and colour, or the colour,
// removal and reading of all rasters of the layer.
#pragma once

#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <map>
#include <string>

namespace kuv {

class TGuiPageControl;
class TGuiSpeedButton;

// The dialog's form. Without the windowing layer it keeps what its controls
// would show.
class TRasterDialog_Form : public TNelpaDialog_Form {
public:
  TRasterDialog_Form();
  ~TRasterDialog_Form() override;

  // The page shown: 0 "Rastr", 1 "Všechny rastry".
  int32_t GetPage() const;
  void SetPage(int32_t value);
  void SetRasterPageVisible(bool value);
  bool GetRasterPageVisible() const { return FRasterPageVisible; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value);
  bool GetColorEnabled() const { return FColorEnabled; }
  void SetColorEnabled(bool value);
  int32_t GetAllColor() const { return FAllColor; }
  void SetAllColor(int32_t value);
  std::string GetDirectory() const;
  void SetDirectory(const std::string& value);
  bool GetNextEnabled() const { return FNextEnabled; }
  void SetNextEnabled(bool value);
  std::string GetDeleteCaption() const { return FDeleteCaption; }
  // A value label ("l_FileName", "l_RasTyp", …).
  std::string Value(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& text);

  // The events of the controls.
  void ColorPanelClick();
  void AllColorPanelClick();
  void PageControlChange();
  void SpeedButton1Click();

  TGuiControl* b_Delete = nullptr;
  TGuiPageControl* PageControl = nullptr;
  TGuiControl* ColorPanel = nullptr;
  TGuiControl* Button1 = nullptr;
  TGuiControl* b_Next = nullptr;
  TGuiControl* AllColorPanel = nullptr;
  TGuiControl* ed_Directory = nullptr;
  TGuiSpeedButton* SpeedButton1 = nullptr;
  TGuiControl* BitBtn1 = nullptr;

private:
  int32_t FPage = 0;
  bool FRasterPageVisible = true;
  int32_t FColor = 0;
  bool FColorEnabled = true;
  int32_t FAllColor = 0;
  std::string FDirectory;
  bool FNextEnabled = false;
  std::string FDeleteCaption = "Odstranit &všechny rastry z modelu";
  std::map<std::string, std::string> FValues;
  std::map<std::string, TGuiControl*> FValueLabels;
};

// The modal raster dialog: Input the raster shown, Output the raster layer.
// It recolours rasters itself; every other choice is its Result.
class TRasterDialog : public TNelpaDialog {
  KUV_CLASS(TRasterDialog)
public:
  TRasterDialog();

  TRasterDialog_Form* GetForm() const;
  void CreateForm() override;
  void DoIt() override;

  TEntity* GetRasterLayer() const;
  int32_t GetColor() const;
  int32_t GetAllColor() const;
  void SetAllColor(int32_t value);
  bool GetAllRasters() const;
  void SetAllRasters(bool value);
  std::string GetDirectory() const;
  void SetDirectory(const std::string& value);
  bool GetNext() const { return FNext; }
  void SetNext(bool value) { FNext = value; }

private:
  bool FNext = false;
};

// The texts of a raster's kind and compression as the dialog shows them.
std::string RasterTypeText(int32_t type);
std::string RasterCompressionText(int32_t compression);

void RegisterRasterDialogClasses();

} // namespace kuv
