// The DireD point dialog: the simple point dialog with the kind from the catalogue's point
// kinds, colour, symbol and further attributes; a kind chosen in the list applies at once.
#pragma once

#include "editing/dired_dialogs.h"
#include "editing/point_dialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TDiredPointDialog;

// The form of TDiredPointDialog: the kind controls and the attribute grid
// above the simple point dialog's value and buttons. It sizes itself to what
// it shows.
class TDiredPointDialog_Form : public TSimplePointDialog_Form {
public:
  TDiredPointDialog_Form();

  TDiredKindControls& Kinds() { return FKinds; }
  const TDiredKindControls& Kinds() const { return FKinds; }
  TGuiItemComboBox* ComboDruh() const { return FKinds.ComboDruh(); }
  TGuiControl* ColorPanel() const { return FKinds.ColorPanel(); }
  TGuiSpinEdit* ed_Znacka() const { return FKinds.ed_Znacka(); }
  TGuiSpinEdit* ed_AtrPuv() const { return FKinds.ed_AtrPuv(); }
  TGuiControl* PanelDynamic() const { return FKinds.PanelDynamic(); }
  TGuiStringGrid* SG() const { return FKinds.SG(); }

  void SetDynamicProps(const std::vector<std::string>& names);
  void SetDynamicProp(const std::string& name, const std::string& value) {
    FKinds.SetDynamicProp(name, value);
  }
  std::string GetDynamicProp(const std::string& name) const { return FKinds.GetDynamicProp(name); }

  // The chosen entry's kind shows its colour and symbol and is applied to
  // the dialog's point at once (NewDruh); an entry without a kind applies
  // its code with the colour and symbol shown.
  void ComboDruhChange();
  void ColorPanelClick() { FKinds.ColorPanelClick(); }
  void Relayout();

private:
  TDiredPointDialog* dialog() const;

  TDiredKindControls FKinds;
};

// The point dialog of DireD point layers. For a bare point it makes the
// DireD point feature that becomes its Output. While the window is open a
// change of kind applies to the point at once, with message 50 to the
// dialog's owners before and after, so that the point editor redraws it.
// Storno takes back what the list applied (kind, colour, symbol). A point
// whose kind the catalogue does not know gets an entry of the bare code, so
// that confirming keeps its kind.
class TDiredPointDialog : public TSimplePointDialog {
  KUV_CLASS(TDiredPointDialog)
public:
  TDiredPointDialog();

  void DoIt() override;
  void CreateForm() override;

  TDiredPointDialog_Form* GetTPForm() const;
  // The offered codes and the codes of kinds set at an angle: children of
  // the dialog made on first access.
  TIntegerListElement* GetDruhy();
  TIntegerListElement* GetDruhyAngle();

  std::string GetDruhyList();
  void SetDruhyList(const std::string& value);
  std::string GetDruhyListAngle();
  void SetDruhyListAngle(const std::string& value);
  int32_t GetActiveDruhIndex() const;
  void SetActiveDruhIndex(int32_t value);
  // Applies the code, with the colour and symbol shown, to Output.
  void SetNewDruh(int32_t value);
  const std::string& GetDynamicProps() const { return FDynamicProps; }
  void SetDynamicProps(const std::string& value) { FDynamicProps = value; }

protected:
  TElementRef<TIntegerListElement> FDruhy;
  TElementRef<TIntegerListElement> FDruhyAngle;
  int32_t FActiveDruhIndex = 0;
  std::string FDynamicProps;
};

// Registers TDiredPointDialog (idempotent).
void RegisterDiredPointDialogClasses();

} // namespace kuv
