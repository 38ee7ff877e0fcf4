// The palette editor: a modal window over the colour palette's entries, with load, save and reset.
#include "symbology/palette_editor.h"

#include "model/string_utils.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "symbology/color_palette.h"

#include <cstdio>

namespace kuv {

namespace {

// Edits a private copy of the palette in a modal window and hands it over only after OK. Colours
// live in FColors, but names live only in the grid's third column, so fill sets both and Names
// reads the names back. The colour edits and the swatch dialog change FColors and raise the
// modified mark, which a successful load or save, or a return to the defaults, clears.
// EditColorPalette runs the whole sequence: fill, show, then copy the rows into the global
// palette. Colours hold red in the lowest byte, then green, then blue.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr int32_t kGrey = rgb(160, 160, 160);
constexpr int32_t kCellFrame = kGrey;
constexpr int32_t kFocusFrame = rgb(255, 0, 0);

TGuiControl* placed(TGuiForm* window, TGuiControlKind kind, const std::string& name, int32_t left,
                    int32_t top, int32_t width, int32_t height, const std::string& caption = {}) {
  TGuiControl* control =
      PlaceControl(new TGuiControl(kind), window, nullptr, name, left, top, width, height);
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

// The limits are set before the caller attaches OnChange, so setting them cannot run the window's
// handlers.
TGuiSpinEdit* spinEdit(TGuiForm* window, const std::string& name, int32_t left, int32_t top,
                       int32_t minValue, int32_t maxValue) {
  auto* spin = new TGuiSpinEdit;
  PlaceControl(spin, window, nullptr, name, left, top, 56, 22);
  spin->SetMinValue(minValue);
  spin->SetMaxValue(maxValue);
  return spin;
}

// The folder part and the name part of a Windows or Linux path.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  // Either separator counts, and the folder keeps it: "maps/Paleta.txt" gives "maps/" and
  // "Paleta.txt". A bare name gives an empty folder.
  size_t slash = path.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TFormColor::TFormColor() {
  // Without a running GUI the control pointers stay null. EditColorPalette recognises this by the
  // null form, and the methods that can run without a window test their pointers.
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), 420, 460);
  FDG = new TGuiStringGrid;
  PlaceControl(FDG, FForm, nullptr, "DG", 0, 0, 240, 460);
  FDG->SetColCount(3);
  FDG->SetRowCount(1);
  FDG->SetFixedCols(0);
  FDG->SetFixedRows(0);
  FDG->SetColWidth(0, 35);
  FDG->SetColWidth(1, 55);
  FDG->SetColWidth(2, 120);
  FDG->SetDefaultRowHeight(20);
  FDG->SetEditing(true);
  FDG->OnSelectCell = [this](int32_t, int32_t row) {
    SelectRow(row);
    return true;
  };
  FDG->OnMouseDown = [this](int32_t col, int32_t row) { DGMouseDown(col, row); };
  FDG->OnDrawCell = [this](int32_t col, int32_t row, TGuiCellStyle& style) {
    // Every cell framed: the focused one red and wider; the swatch column
    // filled with the row's colour.
    style.FrameColor = style.Selected ? kFocusFrame : kCellFrame;
    style.FrameWidth = style.Selected ? 2 : 1;
    if (col != 1) return;
    style.Text.clear();
    // The grid keeps one row even for an empty palette, so a row may have no colour; it is shown
    // grey.
    style.BackColor = row >= 0 && row < static_cast<int32_t>(FColors.size())
                          ? static_cast<int32_t>(FColors[static_cast<size_t>(row)])
                          : kGrey;
  };
  const struct {
    const char* label;
    const char* edit;
    int32_t color;
    // The table holds the addresses of the member pointers, so the loop below can store each new
    // edit in its own member.
    TGuiSpinEdit** ref;
  } channels[] = {{" R ", "ed_R", 0x0000FF, &Fed_R},
                  {" G ", "ed_G", 0x00FF00, &Fed_G},
                  {" B ", "ed_B", 0xF0CAA6, &Fed_B}};
  int32_t top = 8;
  for (const auto& channel : channels) {
    TGuiControl* label = placed(FForm, TGuiControlKind::Label, std::string("l_") + channel.edit,
                                250, top + 3, 24, 16, channel.label);
    label->SetColor(channel.color);
    *channel.ref = spinEdit(FForm, channel.edit, 280, top, 0, 255);
    (*channel.ref)->OnChange = [this] { RGBChange(); };
    top += 28;
  }
  Fb_Orig = placed(FForm, TGuiControlKind::Button, "b_Orig", 250, 100, 75, 25, "Orig.");
  Fb_Orig->SetHint("Načtení základní čisté palety");
  Fb_Load = placed(FForm, TGuiControlKind::Button, "b_Load", 250, 130, 75, 25, "Načti");
  Fb_Load->SetHint("Načtení palety ze souboru");
  Fb_Save = placed(FForm, TGuiControlKind::Button, "b_Save", 250, 160, 75, 25, "Ulož");
  Fb_Save->SetHint("Uložení palety do souboru");
  for (TGuiControl* button : {Fb_Orig, Fb_Load, Fb_Save}) button->SetShowHint(true);
  Fcb_63 =
      placed(FForm, TGuiControlKind::CheckBox, "cb_63", 250, 196, 160, 17, "Stará paleta [63]");
  SetChecked(*Fcb_63, true);
  Fcb_63->SetEnabled(false);
  placed(FForm, TGuiControlKind::Label, "l_CCount", 250, 224, 90, 16, "Počet barev:");
  Fed_CCount = spinEdit(FForm, "ed_CCount", 340, 220, 15, 32000);
  // Set before the handler is attached, so this first value does not count as a change.
  Fed_CCount->SetValue(15);
  Fed_CCount->OnChange = [this] { ed_CCountChange(); };
  Fb_CCountOK = placed(FForm, TGuiControlKind::Button, "b_CCountOK", 340, 248, 60, 25, "Potvrdit");
  Fb_CCountOK->SetVisible(false);
  Fl_Modified = placed(FForm, TGuiControlKind::Label, "l_Modified", 250, 290, 30, 16, "  !  ");
  Fl_Modified->SetFontStyle(1);
  Fl_Modified->SetFontColor(0x0000FF);
  Fl_Modified->SetColor(0x00FFFF);
  Fl_Modified->SetVisible(false);
  Fb_OK = placed(FForm, TGuiControlKind::Button, "b_OK", 250, 400, 75, 28, "OK");
  Fb_Cancel = placed(FForm, TGuiControlKind::Button, "b_Cancel", 335, 400, 75, 28, "Storno");
  // Storno closes the window through its modal result alone. OK has a click handler instead,
  // because it may have to save first.
  SetButtonModalResult(*Fb_Cancel, mrCancel);
  SetOnClick(*Fb_Orig, [this] { b_OrigClick(); });
  SetOnClick(*Fb_Load, [this] { b_LoadClick(); });
  SetOnClick(*Fb_Save, [this] { b_SaveClick(); });
  SetOnClick(*Fb_OK, [this] { b_OKClick(); });
  FForm->OnKeyDown = [this](uint16_t key, uint32_t shift) { FormKeyDown(key, shift); };
  SetPaletteFileName("");
}

// Deleting the form also frees its controls. Their handlers capture this object, so the form must
// not outlive it.
TFormColor::~TFormColor() { delete FForm; }

// Names must have at least as many items as colors, since both are read by the same index. FColors
// is replaced before the grid is touched, so handlers that run meanwhile see the new colours.
void TFormColor::fill(const std::vector<TColor>& colors, const std::vector<std::string>& names) {
  FColors = colors;
  if (!FDG) return;
  // The grid is never cut below one row; for an empty palette that row's old text is cleared
  // instead.
  FDG->SetRowCount(std::max<int32_t>(1, static_cast<int32_t>(colors.size())));
  if (colors.empty())
    for (int32_t col = 0; col < 3; ++col) FDG->SetCell(col, 0, "");
  for (size_t i = 0; i < colors.size(); ++i) {
    FDG->SetCell(0, static_cast<int32_t>(i), std::to_string(i));
    FDG->SetCell(1, static_cast<int32_t>(i), "");
    FDG->SetCell(2, static_cast<int32_t>(i), names[i]);
  }
  FDG->Invalidate();
}

void TFormColor::SetPalette(TColorPalette* palette) {
  std::vector<TColor> colors;
  std::vector<std::string> names;
  if (palette)
    for (int i = 0; i <= palette->GetLastIndex(); ++i) {
      colors.push_back(palette->GetColor(i));
      TElement* entry = palette->Get(i);
      // A missing entry still adds an empty name, which keeps the two lists equally long.
      names.push_back(entry ? entry->GetName() : std::string());
    }
  fill(colors, names);
}

void TFormColor::SetPaletteFileName(const std::string& value) {
  FPaletteFileName = value;
  // The file as this system writes its path; without one the window's name as the menu says it.
  if (FForm) FForm->SetCaption(value.empty() ? "Barevná paleta" : ResolvePath(value));
}

void TFormColor::SetModified(bool value) {
  FModified = value;
  if (Fl_Modified) Fl_Modified->SetVisible(value);
}

std::vector<std::string> TFormColor::Names() const {
  std::vector<std::string> names;
  // Counting by FColors leaves out the blank row of an empty palette and gives exactly one name
  // per colour.
  for (size_t i = 0; i < FColors.size(); ++i)
    names.push_back(FDG ? FDG->GetCell(2, static_cast<int32_t>(i)) : std::string());
  return names;
}

void TFormColor::SelectRow(int32_t row) {
  // Closed while the edits are filled one by one. Otherwise the first SetValue could run RGBChange
  // and store a mixture: going from (10, 20, 30) to a row of (200, 100, 50) would write (200, 20,
  // 30) into that row.
  FRGBAllow = false;
  FSelecti = row;
  if (row >= 0 && row < static_cast<int32_t>(FColors.size()) && Fed_R) {
    TColor color = FColors[static_cast<size_t>(row)];
    // The channels are unpacked from the low byte up: 0x0080FF shows as 255, 128, 0.
    Fed_R->SetValue(color & 0xFF);
    Fed_G->SetValue((color >> 8) & 0xFF);
    Fed_B->SetValue((color >> 16) & 0xFF);
  }
  FRGBAllow = true;
}

void TFormColor::RGBChange() {
  // FRGBAllow starts false, so changes before the first selection are ignored. The row test is
  // needed because FSelecti can point at the blank row or past the end of a shorter palette.
  if (!FRGBAllow || FSelecti < 0 || FSelecti >= static_cast<int32_t>(FColors.size())) return;
  FColors[static_cast<size_t>(FSelecti)] =
      rgb(Fed_R->GetValue() & 0xFF, Fed_G->GetValue() & 0xFF, Fed_B->GetValue() & 0xFF);
  SetModified(true);
  if (FDG) FDG->Invalidate();
}

void TFormColor::DGMouseDown(int32_t col, int32_t row) {
  if (!FDG || row < 0 || row >= FDG->GetRowCount() || col < 0 || col >= 3) return;
  FDG->ClickCell(col, row);
  // Clicks outside the swatch column end here, as do clicks on a row without a colour.
  if (col != 1 || row >= static_cast<int32_t>(FColors.size())) return;
  int32_t color = static_cast<int32_t>(FColors[static_cast<size_t>(row)]);
  // The variable carries the present colour in and the chosen one out; on refusal the row and the
  // modified mark stay as they were.
  if (!UI().AskColor(color)) return;
  FColors[static_cast<size_t>(row)] = static_cast<TColor>(color);
  SetModified(true);
  FDG->Invalidate();
}

void TFormColor::b_OrigClick() {
  // Forgetting the file makes the next save propose the default name rather than the file loaded
  // before. The global palette is untouched until the window closes with OK.
  SetPaletteFileName("");
  std::vector<TColor> colors;
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) {
    colors.push_back(DefaultPaletteColor(i));
    names.push_back("Color " + std::to_string(i));
  }
  fill(colors, names);
  SetModified(false);
}

void TFormColor::b_LoadClick() {
  TOpenFileRequest request;
  request.Filter = kPaletteFileFilter;
  std::vector<std::string> files;
  if (!UI().AskOpenFile(request, files) || files.empty()) return;
  std::vector<TPaletteFileEntry> entries;
  // The file name, rows and modified mark change only after a successful read, so a cancelled
  // dialog or a failed read leaves the window as it was.
  if (!ReadPaletteFile(files.front(), entries)) return;
  SetPaletteFileName(files.front());
  std::vector<TColor> colors;
  std::vector<std::string> names;
  for (const TPaletteFileEntry& entry : entries) {
    colors.push_back(entry.Color);
    // An entry without a name shows its colour value in decimal, so pure red is named 255.
    names.push_back(entry.Name.empty() ? std::to_string(entry.Color) : entry.Name);
  }
  fill(colors, names);
  SetModified(false);
}

void TFormColor::b_SaveClick() {
  TSaveFileRequest request;
  request.Filter = kPaletteFileFilter;
  request.OverwritePrompt = false;
  // The dialog starts at the current palette file; without one it proposes Paleta.txt in the
  // program's folder.
  if (!FPaletteFileName.empty()) {
    splitPath(FPaletteFileName, request.InitialDir, request.FileName);
  } else {
    request.InitialDir = ExpandProgramPath("");
    request.FileName = "Paleta.txt";
  }
  std::string file;
  if (!UI().AskSaveFile(request, file) || file.empty()) return;
  std::vector<std::string> names = Names();
  std::string text;
  for (size_t i = 0; i < FColors.size(); ++i) {
    TColor color = FColors[i];
    char numbers[32];
    // Channels are written on a scale of 0 to 63 and the remainder is dropped: 255, 128, 0 becomes
    // 63, 32, 0, and 252 to 255 are all written as 63.
    std::snprintf(numbers, sizeof numbers, "%3d %3d %3d ", (color & 0xFF) / 4,
                  ((color >> 8) & 0xFF) / 4, ((color >> 16) & 0xFF) / 4);
    // A row without a name is saved under its colour value, as loading
    // names it.
    text += numbers + EncodeAnsiText(names[i].empty() ? std::to_string(color) : names[i]) + "\r\n";
  }
  try {
    // The whole text is built before the file is opened for writing.
    WriteWholeFile(ResolvePath(file), text);
  } catch (const ENelpa&) {
    // After a failed write the old file name and the modified mark remain, so the changes still
    // count as unsaved.
    return;
  }
  SetPaletteFileName(file);
  SetModified(false);
}

void TFormColor::b_OKClick() {
  // Answering no, or cancelling the save dialog, does not keep the window open. It closes with
  // mrOk and the edited colours still reach the global palette.
  if (FModified && UI().AskYesNo("Paleta byla změněna - uložit?")) b_SaveClick();
  if (FForm) FForm->SetModalResult(mrOk);
}

void TFormColor::ed_CCountChange() {
  // The pointer test covers a call before the button or the grid exists. The comparison is with
  // the grid's rows, which number 1 for an empty palette.
  if (Fb_CCountOK && FDG) Fb_CCountOK->SetVisible(Fed_CCount->GetValue() != FDG->GetRowCount());
}

void TFormColor::FormKeyDown(uint16_t key, uint32_t) {
  constexpr uint16_t vkF1 = 0x70;
  if (key != vkF1 || !FForm) return;
  TGuiControl* focused = FocusedControl(*FForm);
  // With nothing focused the topic is just "TFormColor_".
  UI().JumpToHelp(std::string("TFormColor_") + (focused ? focused->GetName() : ""));
}

void EditColorPalette() {
  // The form is a local object, so its window is freed on every way out, and a cancelled edit
  // leaves the global palette and file name alone.
  TFormColor form;
  if (!form.Form()) return;
  form.SetPalette(GlobalColorPalette());
  form.SetPaletteFileName(PaletteFileName());
  if (UI().ShowModal(form.Form()) != mrOk) return;
  // The palette is used below without a null test, so it has to exist by then.
  if (!GlobalColorPalette()) ResetColorPalette();
  TColorPalette* palette = GlobalColorPalette();
  // The old entries go first, so the new indexes follow the order of the grid rows from 0.
  palette->FreeAll();
  std::vector<std::string> names = form.Names();
  for (size_t i = 0; i < form.Colors().size(); ++i)
    palette->AddColorName(form.Colors()[i], names[i]);
  // Taken over even when the rows were not saved, so the name may belong to a file whose contents
  // differ from the palette in use.
  SetPaletteFileName(form.GetPaletteFileName());
}

} // namespace kuv
