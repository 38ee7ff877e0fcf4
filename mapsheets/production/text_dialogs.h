// The text dialogs of map sheets: the variable texts of a page in a grid,
// and the lines of one text block in a memo.
#pragma once

#include "model/tools.h"

#include <string>

namespace kuv {

class TGuiControl;
class TGuiForm;
class TGuiHeaderControl;
class TGuiMemo;
class TGuiMenu;
class TGuiStringGrid;
class TText;

// The form of the variable texts: names and texts in a two-column grid.
class Tf_AskForText {
public:
  Tf_AskForText();
  ~Tf_AskForText();
  Tf_AskForText(const Tf_AskForText&) = delete;
  Tf_AskForText& operator=(const Tf_AskForText&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiHeaderControl* Header() const { return FHeader; }
  TGuiStringGrid* Grid() const { return FGrid; }
  TGuiControl* OKBtn() const { return FOKBtn; }
  TGuiControl* CancelBtn() const { return FCancelBtn; }
  TGuiMenu* PopupMenu() const { return FPopup; }
  // "Nastavení písma": the font dialog with the grid's font.
  void ChooseFont();
  // The second column takes the width left by the first.
  void FormResize();

private:
  TGuiForm* FForm = nullptr;
  TGuiHeaderControl* FHeader = nullptr;
  TGuiStringGrid* FGrid = nullptr;
  TGuiControl* FOKBtn = nullptr;
  TGuiControl* FCancelBtn = nullptr;
  TGuiMenu* FPopup = nullptr;
};

// Asks for the texts of Input (its children, TText elements) and writes
// the confirmed ones back. Created by code.
class TVarTextDialog : public TTool {
  KUV_CLASS(TVarTextDialog)
public:
  void DoIt() override;

  TEntity* GetTexts() const;
  int GetTextCount() const;
  TText* GetText(int aIndex) const;
  std::string GetTextName(int aIndex) const;
  std::string GetTextString(int aIndex) const;
  void SetTextString(int aIndex, const std::string& aValue);
};

// The form of a text block's lines.
class TD_txtblkForm {
public:
  TD_txtblkForm();
  ~TD_txtblkForm();
  TD_txtblkForm(const TD_txtblkForm&) = delete;
  TD_txtblkForm& operator=(const TD_txtblkForm&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiMemo* ListBox() const { return FListBox; }
  TGuiControl* BitBtn1() const { return FBitBtn1; }
  TGuiControl* BitBtn2() const { return FBitBtn2; }

private:
  TGuiForm* FForm = nullptr;
  TGuiMemo* FListBox = nullptr;
  TGuiControl* FBitBtn1 = nullptr;
  TGuiControl* FBitBtn2 = nullptr;
};

// Edits the lines of Input, a text block; confirmed lines replace the
// block's, unsorted, in the order typed.
class TD_TxtBlkTool : public TTool {
  KUV_CLASS(TD_TxtBlkTool)
public:
  void DoIt() override;
};

void RegisterTextDialogClasses();

} // namespace kuv
