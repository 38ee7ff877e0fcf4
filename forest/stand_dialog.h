// The stand properties dialog: an area of the map editor gets its stand or stand group in the
// forest model, with its category codes, taxator, colour, hatch and free attributes.
#pragma once

#include "model/element_ref.h"
#include "model/stored_scripts.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TDiredAreaElement;
class TForestModelSelector;
class TFrameSelector;
class TGuiItemComboBox;
class TGuiShape;
class TGuiSpinEdit;
class TGuiStringGrid;
class TIntegerListElement;
class TLHCPDialog;
class TNelpaGraphicFrame;
class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_Taxator_Collection;

// The form of the stand dialog. Made once by the dialog's CreateForm and
// reused by every DoIt; the unit combos keep their texts between calls.
// Without the windowing layer it has no controls and the dialog answers
// through DontShowForm only.
class TLHCPDIalog_Form : public TNelpaDialog_Form {
public:
  TLHCPDIalog_Form();

  TLHCPDialog* Dialog() const;

  // The treeless limit shown in ed_MezBezlesi: 100 when it is no integer.
  int32_t GetMezBezlesi() const;
  void SetMezBezlesi(int32_t value);
  Tgis_ForestModel* GetFModel() const;
  void SetFModel(Tgis_ForestModel* value);
  Tgis_Taxator_Collection* GetTaxators() const;
  void SetTaxators(Tgis_Taxator_Collection* value);
  bool GetNewObject() const { return FNewObject; }
  void SetNewObject(bool value) { FNewObject = value; }
  // An empty list hides PanelDynamic; otherwise the grid gets a row per name.
  void SetDynamicProps(const std::vector<std::string>& names);

  // Handlers, callable by tests as the events call them. The unit cascade
  // takes whether the user changed the text (a sender is given).
  void FormShow();
  void ed_LHCClick(bool byUser);
  void ed_LSClick(bool byUser);
  void ed_OddeleniClick(bool byUser);
  void ed_DilecClick(bool byUser);
  void ed_PorostClick(bool byUser);
  void ed_SkupinaChange();
  void ed_VSChange();
  void ed_NewKATClick();
  void ed_KATSChange();
  void ed_KATDropDown();
  void ed_KATClick();
  void combo_PKChange();
  void l_UserClick();
  // The Enter key on a control moves the cursor by the active profile.
  void Control_KeyPress(TGuiControl* control, uint16_t key);
  // The next control of the active profile after the named one (empty
  // name: the first); false when nothing was focused.
  bool MoveKurzor(const std::string& controlName);
  // Applies the ZELK scheme to the stand and group texts.
  void ApplyZelk();

  int32_t FzelkColor = 0;
  bool FNoKatChange = false;
  // The control the cursor was last moved to (the focus itself follows
  // only while the window shows).
  TGuiControl* LastFocused() const { return FLastFocused.Get(); }

  // Controls (nullptr without the windowing layer).
  TGuiControl *Panel_Porost = nullptr, *Panel_Skupina = nullptr, *Panel4 = nullptr,
              *PanelDynamic = nullptr, *PanelAreaOnly = nullptr;
  TGuiControl* BitBtn1 = nullptr;
  TGuiItemComboBox *ed_LHC = nullptr, *ed_LS = nullptr, *ed_Oddeleni = nullptr, *ed_Dilec = nullptr,
                   *ed_Porost = nullptr, *ed_Skupina = nullptr;
  TGuiItemComboBox *ed_SkParc = nullptr, *ed_KU = nullptr, *ed_Kategorie = nullptr,
                   *ed_Vlastnik = nullptr;
  TGuiControl *l_SKP = nullptr, *l_ku = nullptr, *l_katparkod = nullptr, *l_vlastnik = nullptr;
  TGuiControl* p_Achtung = nullptr;
  TGuiControl* ed_KATS = nullptr;
  TGuiItemComboBox *ed_KAT = nullptr, *ed_NewKAT = nullptr;
  TGuiControl *ed_ZVL_STATUT = nullptr, *ed_KAT_Poznamka = nullptr;
  TGuiItemComboBox *combo_Taxator = nullptr, *Combo_TaxPro = nullptr;
  TGuiSpinEdit *ed_VS = nullptr, *ed_LVS = nullptr;
  TGuiControl* ed_Srafa = nullptr;
  TGuiControl* p_Color = nullptr;
  TGuiShape* Sh_Zelk = nullptr;
  TGuiControl* ed_MezBezlesi = nullptr;
  TGuiControl *cb_Bezlesi = nullptr, *cb_VSdleSK = nullptr, *cb_Zelk = nullptr, *cb_user = nullptr,
              *l_User = nullptr;
  TGuiControl *l_Area = nullptr, *l_AreaCount = nullptr, *ed_Vymera = nullptr;
  TGuiControl *l_Kval = nullptr, *l_Svym = nullptr;
  TGuiItemComboBox *combo_PK = nullptr, *combo_PKD = nullptr;
  TGuiStringGrid* SG = nullptr;
  TGuiControl* cb_AreaOnly = nullptr;
  TGuiControl *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;

private:
  // Fills the next level's list from the current unit of a level.
  void fillItems(TGuiItemComboBox* combo, TElement* unit);
  void clearBelow(int level);
  void cascade(int level, bool byUser);
  bool focusControl(TGuiControl* control);
  // Whether Enter on the control moves the cursor.
  bool movesOnEnter(TGuiControl* control) const;

  TElementRef<Tgis_ForestModel> FModel;
  TElementRef<Tgis_Taxator_Collection> FTaxators;
  TGuiRef<TGuiControl> FLastFocused;
  bool FNewObject = false;
};

// The stand properties dialog (see the form above). The editor gives the
// area as Input and the unit that owns it as Output (nil for a new object),
// runs DoIt and reads Result and Output. On OK it creates or finds the
// units, attaches, moves or merges the geometry and writes the values back;
// a non-numeric unit, district or compartment text is named in a message
// box and nothing is written (Result then reads 2). The two selectors are
// children made on first use; ARE and GFrame (the colour preview) live as
// long as the dialog.
class TLHCPDialog : public TNelpaDialog {
  KUV_CLASS(TLHCPDialog)
public:
  TLHCPDialog();
  ~TLHCPDialog() override;

  void DoIt() override;
  void CreateForm() override;
  TLHCPDIalog_Form* GetForm() const;

  TElement* GetFrame() const { return FFrame.Get(); }
  void SetFrame(TElement* value) { FFrame = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetNewObjectText() const { return FNewObjectText; }
  void SetNewObjectText(const std::string& value) { FNewObjectText = value; }
  const std::string& GetOldObjectText() const { return FOldObjectText; }
  void SetOldObjectText(const std::string& value) { FOldObjectText = value; }
  bool GetDET() const { return FDET; }
  void SetDET(bool value) { FDET = value; }
  int32_t GetMezBezlesi() const { return FMezBezlesi; }
  void SetMezBezlesi(int32_t value) { FMezBezlesi = value; }
  int32_t GetZAKColor() const { return FZAKColor; }
  void SetZAKColor(int32_t value) { FZAKColor = value; }
  const std::string& GetDynamicProps() const { return FDynamicProps; }
  void SetDynamicProps(const std::string& value) { FDynamicProps = value; }
  const std::string& GetKATSList() const { return FKATSList; }
  void SetKATSList(const std::string& value) { FKATSList = value; }
  const std::string& GetCursorMoving() const { return FCursorMoving; }
  void SetCursorMoving(const std::string& value) { FCursorMoving = value; }
  std::string GettxLHC() const { return FtxLHC; }
  void SettxLHC(const std::string& value) { FtxLHC = value; }
  std::string GettxLS() const { return FtxLS; }
  void SettxLS(const std::string& value) { FtxLS = value; }
  std::string GettxOddeleni() const { return FtxOddeleni; }
  void SettxOddeleni(const std::string& value) { FtxOddeleni = value; }
  std::string GettxDilec() const { return FtxDilec; }
  void SettxDilec(const std::string& value) { FtxDilec = value; }
  std::string GettxPorost() const { return FtxPorost; }
  void SettxPorost(const std::string& value) { FtxPorost = value; }
  std::string GettxTaxator() const { return FtxTaxator; }
  void SettxTaxator(const std::string& value) { FtxTaxator = value; }
  std::string GettxTaxPro() const { return FtxTaxPro; }
  void SettxTaxPro(const std::string& value) { FtxTaxPro = value; }
  // The texts of ed_Porost and ed_Skupina.
  std::string GetPorost() const;
  std::string GetSkupina() const;

  // The selectors, made on first use as children of the dialog.
  TForestModelSelector* GetFMSelector();
  TFrameSelector* GetPMSelector();
  Tgis_Taxator_Collection* GetTaxators() const;
  bool GetChangeAreaOnly() const;

  // --- the colour schemes, the preview and the cursor profiles ---
  TIntegerListElement* GetColors();
  TIntegerListElement* GetZelk_Colors();
  TIntegerListElement* GetZelk_Srafy();
  std::string GetColorList();
  void SetColorList(const std::string& value);
  std::string GetZelk_ColorList();
  void SetZelk_ColorList(const std::string& value);
  const std::string& GetZelk_PorostList() const { return FZelk_PorostList; }
  void SetZelk_PorostList(const std::string& value) { FZelk_PorostList = value; }
  std::string GetZelk_SrafaList();
  void SetZelk_SrafaList(const std::string& value);
  // The colour code a saved unit gets by the active scheme.
  int32_t GetColor();
  void SetShowColor(bool value);
  void SetZelkChange(bool value);
  void SetUserChange(bool value);
  bool GetZelk() const { return FZelk; }
  void SetZelk(bool value);
  bool GetUser() const { return FUser; }
  void SetUser(bool value) { FUser = value; }
  const std::string& GetUserScript() const { return FUserScript.Get(); }
  void SetUserScript(const std::string& value) { FUserScript.Set(value); }
  void SetUserText(const std::string& value);
  void SetEdBarva(int32_t value);
  int32_t GetEdBarva() const { return 0; }
  int32_t GetEdSrafa() const;
  void SetEdSrafa(int32_t value);
  int32_t GetEdVs() const;
  void SetEdVs(int32_t value);
  const std::string& GetCursorMovingName() const { return FCursorMovingName; }
  void SetCursorMovingName(const std::string& value);
  TNelpaGraphicFrame* GetGFrame() const;
  void SetGFrame(TNelpaGraphicFrame* value);
  TDiredAreaElement* GetARE() const;
  void SetARE(TDiredAreaElement* value);

  // The profile file "START\PKDET.ini" under the program's root folder.
  static std::string ProfileFileName();

protected:
  void ForgetChild(TElement* child) override;

private:
  friend class TLHCPDIalog_Form;
  // Steps of DoIt.
  void fillForm();
  void writeBack();
  bool checkNumbers();
  void saveSkupina(TElement* parcelGroup);
  void savePorost(TElement* parcelGroup);
  void attachTaxator(Tgis_ForestUnit* unit);
  void writeDynamicProps(TElement* unit);
  // The named list child, found or made.
  TIntegerListElement* list(const char* name);
  void buildPreview();
  void loadProfileNames();
  void redrawPreview();

  TElementRef<TElement> FFrame;
  TElementRef<TForestModelSelector> FFMSelector;
  TElementRef<TFrameSelector> FPMSelector;
  TElementRef<TNelpaGraphicFrame> FGFrame;
  TElementRef<TDiredAreaElement> FARE;
  TElementRef<TElement> FParcelGroup; // found under the input at the last DoIt
  std::string FComment, FNewObjectText, FOldObjectText;
  bool FDET = true;
  int32_t FMezBezlesi = 100;
  int32_t FZAKColor = 0;
  std::string FDynamicProps, FKATSList, FCursorMoving, FCursorMovingName;
  std::string FtxLHC, FtxLS, FtxOddeleni, FtxDilec, FtxPorost, FtxTaxator, FtxTaxPro;
  std::string FZelk_PorostList;
  TStoredScript FUserScript;
  bool FZelk = false;
  bool FUser = false;
};

// The comma-separated items of a text (none for an empty text).
std::vector<std::string> CommaItems(const std::string& text);
// The group number of a stand-group text: the decimal digits after the
// leading blanks (0 when there are none).
int32_t StandGroupNumber(const std::string& text);
// The first of those digits (0 when there are none).
int32_t StandGroupFirstDigit(const std::string& text);

void RegisterStandDialogClasses();

} // namespace kuv
