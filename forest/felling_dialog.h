// The felling and hatched area dialog of the hatched area editor, and the hatch pictures of its
// drop-down list.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGeometry;
class TGuiImageList;
class TGuiItemComboBox;

// The form: the stand-group heading, method, urgency, hatch (typed, or
// picked from ComboSRF with pictures), fixed area and the request buttons.
class TTezPDialog_Form : public TNelpaDialog_Form {
public:
  TTezPDialog_Form();
  // The focus on showing: ed_Area, else ed_Srafa, else ComboSRF.
  void FormShow();
  // The control the focus went to last (while the window shows it follows).
  TGuiControl* LastFocused() const { return FLastFocused.Get(); }

  TGuiControl *l_Skupina = nullptr, *l_Area = nullptr;
  TGuiControl *l_Zpusob = nullptr, *l_Nalehavost = nullptr, *l_Vymera = nullptr;
  TGuiControl *ed_Zpusob = nullptr, *ed_Nalehavost = nullptr, *ed_Srafa = nullptr,
              *ed_Area = nullptr;
  TGuiItemComboBox* ComboSRF = nullptr;
  TGuiImageList* ImageList = nullptr; // owned by the window
  TGuiControl *b_SetArea = nullptr, *cb_ReturnLines = nullptr, *cb_SRFPictures = nullptr,
              *b_Delete = nullptr, *b_SLU = nullptr;

private:
  void focus(TGuiControl* control);
  TGuiRef<TGuiControl> FLastFocused;
};

// The dialog. Input is a new area geometry or an existing felling or
// hatched feature; on OK a new area gets a new TTEZPlocha (TSRFPlocha in
// SRFOnly mode) as Output. Results 3 and 4 are the editor's requests
// (delete, border to SLU) and write nothing. The hatch pictures are made
// once, at the first run in picture mode.
class TTezPDialog : public TNelpaDialog {
  KUV_CLASS(TTezPDialog)
public:
  TTezPDialog();
  void DoIt() override;
  void CreateForm() override;
  TTezPDialog_Form* GetForm() const;

  TElement* GetBigFrame() const { return FBigFrame.Get(); }
  void SetBigFrame(TElement* value) { FBigFrame = value; }
  TElement* GetFrame() const { return FFrame.Get(); }
  void SetFrame(TElement* value) { FFrame = value; }
  bool GetSRFOnly() const { return FSRFOnly; }
  void SetSRFOnly(bool value) { FSRFOnly = value; }
  bool GetCarryAreaFromFrame() const { return FCarryAreaFromFrame; }
  void SetCarryAreaFromFrame(bool value) { FCarryAreaFromFrame = value; }
  const std::string& GetFrameAreaPropertyName() const { return FFrameAreaPropertyName; }
  void SetFrameAreaPropertyName(const std::string& value) { FFrameAreaPropertyName = value; }
  // Fills ed_Area again; the value is ignored.
  void SetCarryArea(bool value);
  bool GetReturnLines() const { return FReturnLines; }
  void SetReturnLines(bool value) { FReturnLines = value; }
  bool GetSRFPictures() const { return FSRFPictures; }
  void SetSRFPictures(bool value) { FSRFPictures = value; }
  bool GetBordToSluAllow() const { return FBordToSluAllow; }
  void SetBordToSluAllow(bool value) { FBordToSluAllow = value; }
  TElement* GetSkupina() const { return FBigFrame.Get(); }
  bool GetSrfPrepared() const { return FSrfPrepared; }

private:
  // The area geometry of Input (itself, or the geometry of its feature).
  TGeometry* inputArea() const;

  TElementRef<TElement> FBigFrame, FFrame;
  bool FSRFOnly = false;
  bool FCarryAreaFromFrame = false;
  std::string FFrameAreaPropertyName;
  bool FReturnLines = false;
  bool FSRFPictures = false;
  bool FBordToSluAllow = false;
  bool FSrfPrepared = false;
};

// Makes the hatch pictures of the symbol file "Srafy.txt" of the service
// directory. Made by the dialog for one preparation; the hatch library lives
// only while a list is made.
class TPrepareARESymbols : public TTool {
  KUV_CLASS(TPrepareARESymbols)
public:
  // The hatch codes of the library (none without the file).
  void FillARESymbolsList(std::vector<std::string>& aList);
  // One item per code with its picture: first a solid black picture as "1",
  // then each code drawn by the user-area renderer at scale 15000.
  void FillComboBoxEx(TGuiItemComboBox* aCombo, TGuiImageList* images,
                      const std::vector<std::string>& aList, int32_t ImageWidth,
                      int32_t ImageHeight);
};

void RegisterFellingDialogClasses();

} // namespace kuv
