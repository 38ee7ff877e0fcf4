// The DireD line dialog: the line dialog with the kind from the feature-kind catalogue, colour,
// symbol, accuracy and further attributes of a DireD line; and the controls it shares with the
// DireD point dialog.
#pragma once

#include "editing/line_dialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TElement;
class TEntity;
class TGuiControl;
class TGuiForm;
class TGuiItemComboBox;
class TGuiSpinEdit;
class TGuiStringGrid;
class TIntegerListElement;
class TNELPAForm;

// The DireD features and the catalogue live in a library above this one:
// they are reached by their registered class names and published properties.

// The first feature-kind catalogue (TDiredDruhy) of the world's object
// model; nil without one.
TEntity* FindDiredCatalogue();
// The catalogue's collection of kinds of that type letter ("L" lines, "B"
// points); nil without one.
TEntity* DiredCatalogueKinds(TEntity* catalogue, const char* letter);
// The first kind of that code in a collection; nil when none has it.
TElement* FindDiredKind(TEntity* kinds, int32_t code);
// A kind's code (KOD), colour (Barva) and symbol (Znacka).
int32_t DiredKindCode(TElement* kind);
// The kind list's entry of a kind: its name, "[", its code and "]".
std::string DiredKindEntryText(TElement* kind);
// The comma-separated parts of a text, trimmed, empty ones left out.
std::vector<std::string> SplitDiredNames(const std::string& text);

class TDiredKindControls;

// The codes of a list joined with ",".
std::string JoinDiredCodes(TIntegerListElement* codes);
// Adds the integers of a comma-separated text (parts trimmed, others
// skipped) that the list does not hold yet.
void AddDiredCodes(TIntegerListElement* codes, const std::string& text);
// Sets the kind list to a DruhyList value: unless it is "ALL" (any case)
// its codes are added to `druhy` first; then, with a collection of kinds,
// the list is filled with the kinds whose code `druhy` holds (every kind for
// "ALL", whose codes are added to `druhy`) in the collection's order.
// Answers whether the list was filled.
bool FillDiredKinds(TDiredKindControls& list, TEntity* kinds, TIntegerListElement* druhy,
                    const std::string& value);

// Writes the grid's value of each name into the feature, giving it an
// attribute set (TDynamicProperties) when it has none: a name the feature
// knows (published, in its set or its attribute row) is written there, a new
// name becomes an attribute of the set. Nothing for an empty list.
void WriteDiredAttributes(TElement* feature, const std::vector<std::string>& names,
                          const TDiredKindControls& controls);

// Selects the entry of the kind of that code, appending one when none has
// it; a code the collection lacks gets (and keeps) an entry of the bare code
// with no kind attached, so that confirming keeps it. Answers the index.
int32_t SelectDiredKindEntry(TDiredKindControls& list, TEntity* kinds, int32_t code);

// The controls that the DireD line and point forms share, from the kind
// list down to the attribute grid, placed in the form's window. They belong
// to the window; without the windowing layer there are none and every
// operation does nothing (reads give empty texts and -1).
class TDiredKindControls {
public:
  // Places the group panel and the attribute panel at that top.
  void Create(TGuiForm* window, int32_t top, int32_t width);

  TGuiControl* GroupPanel() const { return FGroupPanel.Get(); }
  TGuiItemComboBox* ComboDruh() const;
  TGuiControl* ColorPanel() const { return FColorPanel.Get(); }
  TGuiSpinEdit* ed_Znacka() const;
  TGuiSpinEdit* ed_AtrPuv() const;
  TGuiControl* PanelDynamic() const { return FPanelDynamic.Get(); }
  TGuiStringGrid* SG() const;

  // Empties the kind list and its choice.
  void ClearKinds();
  // Appends an entry; a kind (may be nil) is attached by its handle.
  int32_t AddKind(const std::string& text, TElement* kind);
  // The kind attached to an entry; nil for none (or no such entry).
  TElement* KindOf(int32_t index) const;
  // The entry with that kind attached, or with that text; -1 when none.
  int32_t IndexOfKind(TElement* kind) const;
  int32_t IndexOfText(const std::string& text) const;
  int32_t Count() const;
  int32_t Selected() const;
  void Select(int32_t index);
  std::string EntryText(int32_t index) const;
  std::string EditText() const;

  // The colour field: the code as its text and the code's colour.
  void ShowColor(int32_t code);
  // The colour field's text read as an integer; 0 when it is none.
  int32_t ColorCode() const;
  std::string ColorText() const;
  int32_t Znacka() const;
  void SetZnacka(int32_t value);
  int32_t AtrPuv() const;
  void SetAtrPuv(int32_t value);

  // The attribute names: an empty list hides the attribute panel, else the
  // grid gets a row per name with the name in column 0.
  void SetDynamicProps(const std::vector<std::string>& names);
  // The value of the row whose name equals `name` (without regard to ASCII
  // case); an absent name is ignored, or reads empty.
  void SetDynamicProp(const std::string& name, const std::string& value);
  std::string GetDynamicProp(const std::string& name) const;

  // Opens the colour picker beside the window (one pixel right of its right
  // edge, at its top) and shows the chosen code.
  void ColorPanelClick();
  // The bottom of the visible controls.
  int32_t Bottom() const;

private:
  TGuiRef<TGuiForm> FWindow;
  TGuiRef<TGuiControl> FGroupPanel, FComboDruh, FColorPanel, Fed_Znacka, Fed_AtrPuv, FPanelDynamic,
      FSG;
};

// The form of TDiredLineDialog: the line dialog's form with a frame around
// the length and count, the kind controls and the attribute grid between
// them and the snapping section. It sizes itself to what it shows.
class TDiredLineDialog_Form : public TLineDialog_Form {
public:
  TDiredLineDialog_Form();

  TDiredKindControls& Kinds() { return FKinds; }
  const TDiredKindControls& Kinds() const { return FKinds; }
  TGuiControl* Bevel1() const { return FBevel1.Get(); }
  TGuiItemComboBox* ComboDruh() const { return FKinds.ComboDruh(); }
  TGuiControl* ColorPanel() const { return FKinds.ColorPanel(); }
  TGuiSpinEdit* ed_Znacka() const { return FKinds.ed_Znacka(); }
  TGuiSpinEdit* ed_AtrPuv() const { return FKinds.ed_AtrPuv(); }
  TGuiControl* PanelDynamic() const { return FKinds.PanelDynamic(); }
  TGuiStringGrid* SG() const { return FKinds.SG(); }

  int32_t GetDruhIndex() const { return FDruhIndex; }
  void SetDruhIndex(int32_t value) { FDruhIndex = value; }
  void SetDynamicProps(const std::vector<std::string>& names);
  void SetDynamicProp(const std::string& name, const std::string& value) {
    FKinds.SetDynamicProp(name, value);
  }
  std::string GetDynamicProp(const std::string& name) const { return FKinds.GetDynamicProp(name); }

  // The chosen entry becomes DruhIndex; a kind attached to it shows its
  // colour and symbol.
  void ComboDruhChange();
  void ColorPanelClick() { FKinds.ColorPanelClick(); }
  // Stacks the sections that are shown and fits the window around them.
  void Relayout();

private:
  TDiredKindControls FKinds;
  TGuiRef<TGuiControl> FBevel1;
  int32_t FDruhIndex = 0;
};

// The line dialog of DireD line layers. For a bare polyline just drawn it
// makes the DireD line feature (stamped with a UUID, the world's user and
// the time) that becomes its Output; when the answer is one that does not
// store (Storno, copy, next) that feature is freed again and the polyline
// stays the editor's. Kinds come from the catalogue's line kinds; without a
// catalogue the kind list stays as it is and the kind is not written.
class TDiredLineDialog : public TLineDialog {
  KUV_CLASS(TDiredLineDialog)
public:
  TDiredLineDialog();

  void DoIt() override;
  void CreateForm() override;

  TDiredLineDialog_Form* GetTLForm() const;
  // The offered codes: a child of the dialog made on first access.
  TIntegerListElement* GetDruhy();

  std::string GetDruhyList();
  void SetDruhyList(const std::string& value);
  int32_t GetActiveDruhIndex() const;
  void SetActiveDruhIndex(int32_t value);
  int32_t GetPresnost() const { return FPresnost; }
  void SetPresnost(int32_t value) { FPresnost = value; }
  const std::string& GetDynamicProps() const { return FDynamicProps; }
  void SetDynamicProps(const std::string& value) { FDynamicProps = value; }
  int32_t GetActiveDruh() const;
  std::string GetActiveDruhText() const;

protected:
  TElementRef<TIntegerListElement> FDruhy;
  int32_t FActiveDruhIndex = 0;
  int32_t FPresnost = 0;
  std::string FDynamicProps;
};

// Registers TDiredLineDialog (idempotent).
void RegisterDiredDialogClasses();

} // namespace kuv
