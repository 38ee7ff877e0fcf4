// The finder of forest units and parcels: a tool bar button with a floating form that names the
// unit or parcel under the mouse and finds units and parcels picked by their numbers.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/element_ref.h"
#include "shell/control_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TForestModelSelector;
class TFrameSelector;
class TGuiItemComboBox;
class TGuiPageControl;
class TGuiSpeedButton;
class Tgis_ForestModel;
class TLHCFinder_Form;

// The tool bar frame: one toggle button that shows and hides the form.
class TLHCFinder_Frame : public TNelpa_Frame {
public:
  TLHCFinder_Frame();
  TGuiSpeedButton* But = nullptr;
};

// The finder tool. While its button is down the form exists and follows
// the mouse in the map window; the form's position survives hiding. The
// forest and parcel selectors are made on first use, as its children.
class TLHCFinderFrame : public TNelpaFrame {
  KUV_CLASS(TLHCFinderFrame)
public:
  TLHCFinderFrame();
  ~TLHCFinderFrame() override;
  void CreateFrame() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  // Message 55 from the tool itself hides the form.
  virtual void on_tm_Hide(TNelpaMessage*& message, bool& handled);

  bool GetActive() const { return FForm != nullptr; }
  void SetActive(bool value);
  int32_t GetFormLeft() const { return FFormLeft; }
  void SetFormLeft(int32_t value) { FFormLeft = value; }
  int32_t GetFormTop() const { return FFormTop; }
  void SetFormTop(int32_t value) { FFormTop = value; }
  bool GetFindByZAK() const { return FFindByZAK; }
  void SetFindByZAK(bool value);
  bool GetPAR() const { return FPAR; }
  void SetPAR(bool value) { FPAR = value; }

  TLHCFinder_Form* GetForm() const { return FForm; }
  TLHCFinder_Frame* GetLFFrame() const;
  TForestModelSelector* GetFMSelector();
  // Nil while the cadastre classes are not installed.
  TFrameSelector* GetPMSelector();

private:
  TLHCFinder_Form* FForm = nullptr; // owned
  TElementRef<TForestModelSelector> FFMSelector;
  TElementRef<TFrameSelector> FPMSelector;
  int32_t FFormLeft = 0;
  int32_t FFormTop = 0;
  bool FFindByZAK = false;
  bool FPAR = false;
};

// The floating form: the read-outs under the mouse and the cascading lists
// of forest units (page "LHC") and of parcels (page "Parcely"). A handler
// called with user = false is the program's call, which keeps the lower
// lists.
class TLHCFinder_Form : public TNELPAForm {
public:
  TLHCFinder_Form();
  ~TLHCFinder_Form() override;

  Tgis_ForestModel* GetForestModel() const { return FForestModel.Get(); }
  // Fills ed_LHC with the names of the model's units.
  void SetForestModel(Tgis_ForestModel* value);
  TEntity* GetParcelModel() const { return FParcelModel.Get(); }
  // Fills ed_KU with the cadastral areas' numbers and ed_KUNazev with their names.
  void SetParcelModel(TEntity* value);
  bool GetSraf() const { return FSraf; }
  void SetSraf(bool value) { FSraf = value; }

  bool FormCloseQuery();
  void PageControl1Change();
  void ed_LHCClick(bool user);
  void ed_LSClick(bool user);
  void ed_OddeleniClick(bool user);
  void ed_DilecClick(bool user);
  void ed_PorostClick();
  void ed_KUClick(bool user, bool fromName = false);
  void ed_KUNazevClick();
  void ed_SkParcClick(bool user);
  void ed_ParcelaSKClick();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void cb_ZAKClick();

  TGuiPageControl* PageControl1 = nullptr;
  TGuiControl *TabSheet1 = nullptr, *TabSheet2 = nullptr;
  TGuiControl *l_LHC = nullptr, *l_LS = nullptr, *l_Oddeleni = nullptr, *l_Dilec = nullptr,
              *l_Porost = nullptr, *l_Skupina = nullptr;
  TGuiItemComboBox *ed_LHC = nullptr, *ed_LS = nullptr, *ed_Oddeleni = nullptr, *ed_Dilec = nullptr,
                   *ed_Porost = nullptr, *ed_Skupina = nullptr;
  TGuiControl *BitBtn1 = nullptr, *BitBtn3 = nullptr, *cb_ZAK = nullptr;
  TGuiControl *l_KU = nullptr, *l_SKP = nullptr, *l_PAR = nullptr;
  TGuiItemComboBox *ed_KU = nullptr, *ed_KUNazev = nullptr, *ed_SkParc = nullptr,
                   *ed_Parcela = nullptr, *ed_ParcelaSK = nullptr;
  TGuiControl *BitBtn2 = nullptr, *BitBtn4 = nullptr;

private:
  TLHCFinderFrame* finder() const;
  // Fits the map window among the tool's owners to the target (unless
  // Sraf) and highlights it; false without a window.
  bool showTarget(TElement* target, bool parcelArea);

  TElementRef<Tgis_ForestModel> FForestModel;
  TElementRef<TEntity> FParcelModel;
  bool FSraf = false;
};

void RegisterLHCFinderClasses();

} // namespace kuv
