// The dialogs that give an area drawn in the map editor its place in the cadastre model: the
// parcel and parcel-group dialog and the cadastral-area dialog.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "model/element_ref.h"
#include "platform/graphic_objects.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// The state of a dialog form's controls, addressed by the control's name:
// texts (edits, combo boxes, labels), check states, item lists, hints,
// font colours, visibility and enabling. The dialogs fill and read the
// state, so that they run without a shown window; when the windowing layer
// runs the form's window shows the state and hands the user's changes back
// through the same operations.
class TParcelDialogForm : public TNelpaDialog_Form {
public:
  TParcelDialogForm();
  ~TParcelDialogForm() override;

  std::string Text(const std::string& name) const;
  // As the user types it: the control's change event follows.
  void SetText(const std::string& name, const std::string& text);
  bool Checked(const std::string& name) const;
  // Without the click event.
  void SetChecked(const std::string& name, bool value);
  // A click on a check box: it toggles, then its click event runs.
  void Click(const std::string& name);
  const std::vector<std::string>& Items(const std::string& name) const;
  // The user picks an item of a combo box's list: its text, then the click
  // event. An index outside the list does nothing.
  void Choose(const std::string& name, int32_t index);
  bool Visible(const std::string& name) const;
  void SetVisible(const std::string& name, bool value);
  bool Enabled(const std::string& name) const;
  void SetEnabled(const std::string& name, bool value);
  std::string Hint(const std::string& name) const;
  void SetHint(const std::string& name, const std::string& value);
  // clWindowText unless set.
  TColor FontColor(const std::string& name) const;
  void SetFontColor(const std::string& name, TColor value);

  // The window's controls show the state again (nothing without a window).
  void Refresh();
  // The edits' texts and the grid's values of the window into the state.
  void TakeBack();

protected:
  // A text set by code: no change event.
  void putText(const std::string& name, const std::string& text);
  void setItems(const std::string& name, std::vector<std::string> items);
  // The owners' numbers as the list of ed_Vlastnik.
  void listOwners(Tgis_Majitele* owners);
  virtual void textChanged(const std::string&) {}
  virtual void clicked(const std::string&) {}
  virtual void chosen(const std::string&, int32_t) {}

  // One control of the window: kind 'L' label, 'E' edit, 'C' combo box,
  // 'X' check box, 'B' button (Tag: its modal result), 'P' panel, 'G' grid.
  struct TControlSpec {
    const char* Name;
    char Kind;
    const char* Parent; // a panel, or nullptr for the form
    int32_t Left, Top, Width, Height;
    const char* Caption;
    int32_t Tag = 0;
  };
  // Makes the window's controls (nothing without a window) and binds their
  // events to the state.
  void buildWindow(int32_t width, int32_t height, const std::vector<TControlSpec>& specs);
  // The free attributes of the grid SG: name and value per row.
  std::vector<std::pair<std::string, std::string>> FGrid;

private:
  struct TWindow;
  std::map<std::string, std::string> FTexts, FHints;
  std::map<std::string, bool> FChecks, FVisible, FEnabled;
  std::map<std::string, std::vector<std::string>> FItems;
  std::map<std::string, TColor> FFontColors;
  std::unique_ptr<TWindow> FWindow;
  bool FRefreshing = false;
};

// The form of the parcel and parcel-group dialog.
class TKatastrPDialog_Form : public TParcelDialogForm {
public:
  TKatastrPDialog_Form();

  Tgis_ParcelModel* GetPModel() const { return FPModel.Get(); }
  void SetPModel(Tgis_ParcelModel* value) { FPModel = value; }
  Tgis_Majitele* GetMajitele() const { return FMajitele.Get(); }
  // Fills the list of ed_Vlastnik with the owners' numbers.
  void SetMajitele(Tgis_Majitele* value);
  TGis_OLHs* GetOLHs() const { return FOLHs.Get(); }
  // Fills the list of ed_OLH with the managers' ids.
  void SetOLHs(TGis_OLHs* value);
  bool GetNewObject() const { return FNewObject; }
  void SetNewObject(bool value) { FNewObject = value; }
  bool GetOnlyPSKManipulate() const { return FOnlyPSKManipulate; }
  // True disables ed_KU, ed_Kategorie and BitBtn1.
  void SetOnlyPSKManipulate(bool value);
  // An empty list hides PanelDynamic; else one grid row per name.
  void SetDynamicProps(const std::vector<std::string>& names);
  std::string GetDynamicProp(const std::string& name) const;
  void SetDynamicProp(const std::string& name, const std::string& value);

  // The register-kind code of the form into l_PARSKUKN.
  void FillParskukn();
  // The form's events.
  void FormShow();
  void ed_KUClick();
  void ed_SkParcClick();
  void ed_ParcelaClick(int32_t index);
  void ed_CisloChange();
  void cb_StavebniClick();
  void ed_VlastnikChange();
  void ed_OLHChange();
  // The parcels listed in ed_Parcela.
  Tgis_Parcela* ListedParcel(int32_t index) const;

protected:
  void textChanged(const std::string& name) override;
  void clicked(const std::string& name) override;
  void chosen(const std::string& name, int32_t index) override;

private:
  void buildLayout();
  // Lists the groups (and parcels) of the model's current area.
  void fillAreaLists();
  TElementRef<Tgis_ParcelModel> FPModel;
  TElementRef<Tgis_Majitele> FMajitele;
  TElementRef<TGis_OLHs> FOLHs;
  std::vector<TElementRef<Tgis_Parcela>> FParcels;
  bool FNewObject = false;
  bool FOnlyPSKManipulate = false;
};

// The parcel and parcel-group dialog, run by an area editor: Input is the
// area geometry, Output the part (PAR) or group edited, nil for a new one.
// On OK it writes the form back into the model; every number is checked
// first, and a text that is no number leaves everything as it was.
class TKatastrPDialog : public TNelpaDialog {
  KUV_CLASS(TKatastrPDialog)
public:
  TKatastrPDialog();

  void DoIt() override;
  void CreateForm() override;
  void SetupFromIni() {}
  void SetMajitele();
  void SetOLHs();

  TKatastrPDialog_Form* Form() const;
  TParcelModelSelector* GetPMSelector();
  bool GetChangeAreaOnly() const;
  // The model as the selector found it.
  Tgis_ParcelModel* Model();

  TElement* GetFrame() const { return FFrame.Get(); }
  void SetFrame(TElement* value) { FFrame = value; }
  std::string FComment, FNewObjectText, FOldObjectText, FDynamicProps, FIniFile;
  int32_t FColor = 0;
  bool FPAR = true;
  bool FOnlyPSKManipulate = false;

protected:
  explicit TKatastrPDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}
  void ForgetChild(TElement* child) override;

private:
  void prepareParcel(Tgis_ParcelaCast* part);
  void prepareGroup(Tgis_SkupinaParcel* group);
  // The write-back of OK; false (after a message) when a text is no number.
  bool writeParcel();
  bool writeGroup();
  void writeDynamic();
  TElementRef<TElement> FFrame;
  TElementRef<TParcelModelSelector> FSelector;
};

// The form of the cadastral-area dialog.
class TKUPDialog_Form : public TParcelDialogForm {
public:
  TKUPDialog_Form();

  Tgis_ParcelModel* GetPModel() const { return FPModel.Get(); }
  // Lists the areas in c_KU (codes) and c_Nazev (names, "?" for none),
  // both sorted; the edits keep their texts.
  void SetPModel(Tgis_ParcelModel* value);
  void SetMajitele(Tgis_Majitele* value);
  Tgis_Majitele* GetMajitele() const { return FMajitele.Get(); }
  bool GetNewObject() const { return FNewObject; }
  void SetNewObject(bool value) { FNewObject = value; }
  bool GetKUSetting() const { return FKUSetting; }
  void SetKUSetting(bool value) { FKUSetting = value; }
  // Makes the area current and loads it into the edits.
  void SetForKU(Tgis_Katastr* area);
  void c_KUClick(int32_t index);
  void c_NazevClick(int32_t index);

protected:
  void chosen(const std::string& name, int32_t index) override;

private:
  void buildLayout();
  void chooseArea(const std::vector<TElementRef<Tgis_Katastr>>& areas, int32_t index);
  TElementRef<Tgis_ParcelModel> FPModel;
  TElementRef<Tgis_Majitele> FMajitele;
  std::vector<TElementRef<Tgis_Katastr>> FByCode, FByName;
  bool FNewObject = false;
  bool FKUSetting = false;
};

// The cadastral-area dialog: Input is the area geometry, Output the edited
// cadastral area (nil for a new one).
class TKUPDialog : public TNelpaDialog {
  KUV_CLASS(TKUPDialog)
public:
  TKUPDialog();

  void DoIt() override;
  void CreateForm() override;
  void FindPModel();
  void SetMajitele();

  TKUPDialog_Form* Form() const;
  Tgis_ParcelModel* GetPModel() const { return FPModel.Get(); }
  bool GetChangeAreaOnly() const;

  TElement* GetFrame() const { return FFrame.Get(); }
  void SetFrame(TElement* value) { FFrame = value; }
  std::string FComment, FNewObjectText, FOldObjectText;
  int32_t FColor = 0;

protected:
  explicit TKUPDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}

private:
  bool write();
  TElementRef<TElement> FFrame;
  TElementRef<Tgis_ParcelModel> FPModel;
};

void RegisterParcelDialogClasses();

} // namespace kuv
