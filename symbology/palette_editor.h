// The palette editor: a modal window over the colour palette's entries, with load, save and reset.
#pragma once

#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TColorPalette;
class TGuiControl;
class TGuiForm;
class TGuiSpinEdit;
class TGuiStringGrid;

// The window "Barevná paleta": one grid row per colour (index, swatch,
// name), R, G, B edits for the selected row, and buttons to go back to the
// default colours, load and save a palette file. It edits its own copy of
// the colours (FColors) and never the palette it was filled from. Made,
// filled, shown and freed by EditColorPalette. Needs the windowing layer.
class TFormColor {
public:
  TFormColor();
  ~TFormColor();
  TFormColor(const TFormColor&) = delete;
  TFormColor& operator=(const TFormColor&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiStringGrid* DG() const { return FDG; }
  TGuiSpinEdit* ed_R() const { return Fed_R; }
  TGuiSpinEdit* ed_G() const { return Fed_G; }
  TGuiSpinEdit* ed_B() const { return Fed_B; }
  TGuiControl* b_Orig() const { return Fb_Orig; }
  TGuiControl* b_Load() const { return Fb_Load; }
  TGuiControl* b_Save() const { return Fb_Save; }
  TGuiControl* b_OK() const { return Fb_OK; }
  TGuiControl* b_Cancel() const { return Fb_Cancel; }
  TGuiControl* cb_63() const { return Fcb_63; }
  TGuiSpinEdit* ed_CCount() const { return Fed_CCount; }
  TGuiControl* b_CCountOK() const { return Fb_CCountOK; }
  TGuiControl* l_Modified() const { return Fl_Modified; }

  // Fills the grid and the colours from the palette (not kept).
  void SetPalette(TColorPalette* palette);
  const std::string& GetPaletteFileName() const { return FPaletteFileName; }
  // Also the caption: the name in this system's form, or "Barevná paleta" when empty.
  void SetPaletteFileName(const std::string& value);
  bool GetModified() const { return FModified; }
  void SetModified(bool value);
  int32_t GetSelecti() const { return FSelecti; }
  const std::vector<TColor>& Colors() const { return FColors; }
  // The rows' names (column 2), in order.
  std::vector<std::string> Names() const;

  // Selecting a cell of row r: the R, G, B edits show its colour.
  void SelectRow(int32_t row);
  // A change of the R, G or B edit.
  void RGBChange();
  // A mouse button pressed on a cell: on the colour column the colour
  // dialog offers a new colour for the row.
  void DGMouseDown(int32_t col, int32_t row);
  void b_OrigClick();
  void b_LoadClick();
  void b_SaveClick();
  void b_OKClick();
  void ed_CCountChange();
  // F1 on the form: the help topic of the form's class and the control
  // that has the focus ("TFormColor_DG", say).
  void FormKeyDown(uint16_t key, uint32_t shift);

private:
  void fill(const std::vector<TColor>& colors, const std::vector<std::string>& names);

  TGuiForm* FForm = nullptr; // owned; owns the controls
  TGuiStringGrid* FDG = nullptr;
  TGuiSpinEdit *Fed_R = nullptr, *Fed_G = nullptr, *Fed_B = nullptr, *Fed_CCount = nullptr;
  TGuiControl *Fb_Orig = nullptr, *Fb_Load = nullptr, *Fb_Save = nullptr, *Fb_OK = nullptr,
              *Fb_Cancel = nullptr, *Fcb_63 = nullptr, *Fb_CCountOK = nullptr,
              *Fl_Modified = nullptr;
  std::vector<TColor> FColors;
  std::string FPaletteFileName;
  bool FModified = false;
  int32_t FSelecti = 0;
  bool FRGBAllow = false;
};

// The palette file's filter of the open and save dialogs.
inline constexpr const char* kPaletteFileFilter = "PALETA.TXT|PALETA.TXT|Texty (*.TXT)|*.TXT";

// Shows the palette editor on the global palette; after OK the edited rows
// become the global palette and the editor's file the program's palette
// file. Nothing without the windowing layer.
void EditColorPalette();

} // namespace kuv
