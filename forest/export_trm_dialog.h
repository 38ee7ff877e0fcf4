// The control panel of the block export for the state forest enterprise: folders, district and
// unit numbers, and one button per theme that runs the theme's scripts.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/element_ref.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDirectoryElement;
class TEntity;
class TGuiControl;
class TGuiSpeedButton;
class TGuiSpinEdit;
class TGuiStatusBar;
class Tgis_ForestModel;

// The form. Every theme button posts the scripts of "KUV\TRM\" (message
// 113) and lets them run before it goes on; the scripts read the paths and
// numbers back from the dialog tool.
class TExportTRMDialog_Form : public TNELPAForm {
public:
  TExportTRMDialog_Form();

  // The districts of the actual unit, found on first use and kept.
  TEntity* GetReviry() const { return FReviry.Get(); }
  void SetReviry(TEntity* value) { FReviry = value; }
  // l_TRMRevirPath from ed_TRM and ed_Cislo.
  void CHangeDestinationPath();
  bool CheckReviry();
  void CHeckLHC();

  void ed_RevirChange();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void cb_AllInOneClick();
  void b_CtiRevirClick();
  void b_REVClick() { runTheme("REG"); }
  void b_ODDClick() { runTheme("ODD"); }
  void b_DILClick();
  void b_PSKClick() { runTheme("PSK"); }
  void b_BZLClick() { runTheme("BZL"); }
  void b_JPClick() { runTheme("JP"); }
  void b_OPClick() { runTheme("OP"); }
  void b_HOPClick() { runTheme("HOP"); }
  void b_CelejRevirClick();
  void b_ZROClick() { runUnitExport("ZRO", "LHC2"); }
  void b_VODKOMClick() { runUnitExport("VODKOM", "VODKOM2"); }

  // The district number with at least two digits.
  std::string DistrictDigits() const;
  bool AllInOne() const;

  TGuiControl *Label1 = nullptr, *ed_Revir = nullptr, *Label2 = nullptr, *ed_TRM = nullptr,
              *Label3 = nullptr, *l_TRMRevirPath = nullptr, *Label4 = nullptr;
  TGuiSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
  TGuiSpinEdit *ed_Cislo = nullptr, *ed_LHC = nullptr;
  TGuiControl *b_CtiRevir = nullptr, *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  TGuiControl *b_REV = nullptr, *b_ODD = nullptr, *b_DIL = nullptr, *b_PSK = nullptr,
              *b_BZL = nullptr, *b_JP = nullptr, *b_OP = nullptr, *b_HOP = nullptr,
              *b_CelejRevir = nullptr, *b_ZRO = nullptr, *Button1 = nullptr, *b_VODKOM = nullptr,
              *cb_AllInOne = nullptr;
  TGuiStatusBar* StatusBar = nullptr;

private:
  // One press of a button; the outermost one starts with no script missing.
  struct TPress;
  // Whether "KUV\TRM\" + name + ".pex" is there. The scripts are data
  // outside the program: the first one missing in a press is named, and the
  // press runs no script after it.
  bool scriptPresent(const std::string& name);
  // Posts "KUV\TRM\" + name + ".pex" to the main tool and lets it run;
  // false (nothing posted) when it is missing.
  bool runScript(const std::string& name);
  // The district loop of the ticked exports: ed_Cislo set to each district
  // in turn, then the script.
  void forEachDistrict(const std::string& script);
  void runTheme(const std::string& stem);
  void runUnitExport(const std::string& stem, const std::string& wholeUnitScript);
  Tgis_ForestModel* forestModel();
  void askFolder(TGuiControl* edit);

  TElementRef<TEntity> FReviry;
  TElementRef<TDirectoryElement> FUnitFolder;
  int FPresses = 0;
  bool FScriptMissing = false;
};

// The dialog tool: creates the form and publishes what the scripts read.
class TExportTRMDialog : public TFormTool {
  KUV_CLASS(TExportTRMDialog)
public:
  TExportTRMDialog();
  void CreateForm() override;
  TExportTRMDialog_Form* GetTRMForm() const;

  std::string GetSourceDataDirectory() const;
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  std::string GetFullBlockName() const;
  std::string GetLHCBlockName() const;
  int32_t GetCisloReviru() const;
  int32_t GetCisloLHCTRM() const;
  // The named theme button gets a red caption, all others black.
  void SetActiveButton(const std::string& value);
  std::string GetText() const;
  void SetText(const std::string& value);
  bool GetAllInOne() const;
  std::string GetCondition() const;

private:
  std::string FBlockName;
};

void RegisterExportTRMDialogClasses();

} // namespace kuv
