// The simple text editor of DireD texts in the map window, and its dialog.
#pragma once

#include "mapsheets/annotations/text_editor_base.h"
#include "model/element_ref.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;
class TGuiItemComboBox;
class TRectEntity;
class TRectEntityQTree;
class TTextStyles;

// The form: the text's edit box, the combo of the styles ("code name"),
// and the buttons "&OK" (1), "&Storno" (2), "Otočit" (3), "-" (4, always
// disabled), "Vytvořit kopii" (5) and "Zrušit text" (6).
class TSimpleTextDialog_Form : public TNelpaDialog_Form {
public:
  TSimpleTextDialog_Form();

  TGuiControl* Edit() const { return FEdit.Get(); }
  TGuiItemComboBox* ed_Styl() const;
  TGuiControl* b_Anchor() const { return Fb_Anchor.Get(); }
  TGuiControl* b_JoinNext() const { return Fb_JoinNext.Get(); }
  TGuiControl* b_Copy() const { return Fb_Copy.Get(); }
  TGuiControl* b_Remove() const { return Fb_Remove.Get(); }

  TTextStyles* GetStyly() const { return FStyly.Get(); }
  // Fills the combo with the styles in list order, then selects Styl again.
  void SetStyly(TTextStyles* value);
  int32_t GetStyl() const { return FStyl; }
  // Selects the first style of that code, or shows the code as a number.
  void SetStyl(int32_t value);
  // Rotating, copying and deleting are offered only for an existing text.
  void SetNew(bool value);

private:
  TGuiRef<TGuiControl> FEdit, Fb_Anchor, Fb_JoinNext, Fb_Copy, Fb_Remove;
  TGuiRef<TGuiItemComboBox> Fed_Styl;
  TElementRef<TTextStyles> FStyly;
  int32_t FStyl = 0;
};

// The dialog of the simple text editor: the text, its style and the result
// (1 store, 2 cancel, 3 turn, 5 copy, 6 delete).
class TSimpleTextDialog : public TNelpaDialog {
  KUV_CLASS(TSimpleTextDialog)
public:
  TSimpleTextDialog();

  void CreateForm() override;
  TSimpleTextDialog_Form* GetForm() const;

  std::string GetText() const;
  void SetText(const std::string& value);
  TTextStyles* GetStyly() const;
  void SetStyly(TTextStyles* value);
  int32_t GetStyl() const;
  void SetStyl(int32_t value);
  bool GetNew() const { return FNew; }
  void SetNew(bool value);

protected:
  explicit TSimpleTextDialog(TNoForm) : TNelpaDialog(TNoForm{}) {}

private:
  bool FNew = false;
};

// Edits the DireD texts of the layer LevelName (and of the same layer of
// further projects): pointing selects a text (the Input), a click on empty
// map makes a new one through the dialog, a right click runs the dialog
// for the text under the pointer, dragging moves a text, Shift and click or
// the dialog's "Otočit" turn it towards the pointer. Every change stores the
// text back into its layer and the tree, has the window redraw (35) and
// tells the main tool (29). Without a layer nothing is stored: the editor
// says so once (message 8).
class TSimpleTextEditor : public TStrokeTextEditor {
  KUV_CLASS(TSimpleTextEditor)
public:
  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  void PrepareQTree();

  void CHeckRectangle(TElement* text);
  void CreateCopy();
  void DrawText(bool XORMode);
  void ReDraw(TColor aColor);
  void CHangeSelectCursor();
  void CHangeSetupCursor();
  // The element's layer and its further project (nil for the main layer).
  void FindLevel_ProjectEntity(TElement* element, TEntity*& level, TEntity*& project);

  TElement* GetText() const { return GetInput(); }
  TEntity* GetLevel() const { return FLevel.Get(); }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT.Get(); }
  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value);

  std::string FAuxProjectsName;
  std::string FAuxLevelName;
  int32_t FPixelTolerance = 0;

private:
  // Takes the text out of its owners, measures it and puts it into the
  // layer and the tree; nothing without a layer.
  void store(TElement* text, TEntity* level);
  void newText(int32_t styl, const std::string& text);
  bool runDialog(bool& done);

  std::string FLevelName;
  TElementRef<TEntity> FLevel;
  TElementRef<TEntity> FAuxProjects;
  TElementRef<TRectEntityQTree> FLevelQT;
  double FX = 0;
  double FY = 0;
  bool FDragBusy = false;
  bool FToldNoLevel = false;
};

void RegisterSimpleTextClasses();

} // namespace kuv
