// The typology, district and water dialogs of the map editors.
#pragma once

#include "model/element_ref.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiMemo;
class TGuiSpinEdit;

// The texts and frames shared by the three dialogs: the caption is
// NewObjectText or OldObjectText followed by Comment. The class record of
// each dialog names TNelpaDialog as its parent; this layer is plain C++.
class TAreaAttributeDialog : public TNelpaDialog {
public:
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetNewObjectText() const { return FNewObjectText; }
  void SetNewObjectText(const std::string& value) { FNewObjectText = value; }
  const std::string& GetOldObjectText() const { return FOldObjectText; }
  void SetOldObjectText(const std::string& value) { FOldObjectText = value; }
  TElement* GetBigFrame() const { return FBigFrame.Get(); }
  void SetBigFrame(TElement* value) { FBigFrame = value; }
  TElement* GetFrame() const { return FFrame.Get(); }
  void SetFrame(TElement* value) { FFrame = value; }

protected:
  TAreaAttributeDialog() : TNelpaDialog(TNoForm{}) {}
  // Binds a made form as the dialog's.
  void bindForm(TNelpaDialog_Form* form);
  void setCaptionFor(bool isNew) {
    SetCaption((isNew ? FNewObjectText : FOldObjectText) + FComment);
  }

  std::string FComment, FNewObjectText, FOldObjectText;
  TElementRef<TElement> FBigFrame, FFrame;
};

class TTypPDialog_Form : public TNelpaDialog_Form {
public:
  TTypPDialog_Form();
  // ed_SLT follows the first two characters of ed_LT.
  void ed_LTChange();
  // More than one line of ed_Zmena become one; l_Zmena shows the length.
  void ed_ZmenaChange();

  TGuiControl *ed_LT = nullptr, *ed_SLT = nullptr, *ed_LO = nullptr, *ed_LOcast = nullptr,
              *ed_Vymera = nullptr, *ed_TVL = nullptr, *ed_Udrzba = nullptr, *ed_PLT = nullptr,
              *ed_PLT_Nazev = nullptr, *ed_CHS = nullptr, *ed_PCHS = nullptr;
  TGuiMemo* ed_Zmena = nullptr;
  TGuiControl *l_Zmena = nullptr, *l_Area = nullptr, *b_Delete = nullptr;
  bool FChanging = false;
};

// The typology area dialog: Input the area, Output the Tgis_LT (nil for a new one).
class TTypPDialog : public TAreaAttributeDialog {
  KUV_CLASS(TTypPDialog)
public:
  TTypPDialog();
  void DoIt() override;
  void CreateForm() override;
  TTypPDialog_Form* GetForm() const;
};

class TRevPDialog_Form : public TNelpaDialog_Form {
public:
  TRevPDialog_Form();
  TGuiSpinEdit* ed_Cislo = nullptr;
  TGuiControl *ed_Nazev = nullptr, *b_Delete = nullptr;
};

// The district dialog: Input the area, Output the Tgis_LS (nil for a new one).
// The district layer is the element that the PEX line LayerName yields.
class TRevPDialog : public TAreaAttributeDialog {
  KUV_CLASS(TRevPDialog)
public:
  TRevPDialog();
  void DoIt() override;
  void CreateForm() override;
  TRevPDialog_Form* GetForm() const;
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  const std::string& GetLayerName() const { return FLayerName; }
  void SetLayerName(const std::string& value) { FLayerName = value; }
  TEntity* GetLayer() const { return FLayer.Get(); }

private:
  int32_t FColor = 0;
  std::string FLayerName;
  TElementRef<TEntity> FLayer;
};

class TVODPDialog_Form : public TNelpaDialog_Form {
public:
  TVODPDialog_Form();
  TGuiControl *ed_Name = nullptr, *l_Area = nullptr, *b_Delete = nullptr;
};

// The water area dialog: Input the area, Output the DireD area (nil for a new one).
class TVodPDialog : public TAreaAttributeDialog {
  KUV_CLASS(TVodPDialog)
public:
  TVodPDialog();
  void DoIt() override;
  void CreateForm() override;
  TVODPDialog_Form* GetForm() const;
  int32_t GetGroup() const { return FGroup; }
  void SetGroup(int32_t value) { FGroup = value; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  int32_t GetSymbol() const { return FSymbol; }
  void SetSymbol(int32_t value) { FSymbol = value; }
  const std::string& GetDynamicProp() const { return FDynamicProp; }
  void SetDynamicProp(const std::string& value) { FDynamicProp = value; }

private:
  int32_t FGroup = 0, FColor = 0, FSymbol = 0;
  std::string FDynamicProp;
};

void RegisterAreaDialogClasses();

} // namespace kuv
