// The felling and hatched area dialog and the hatch pictures.
#include "forest/felling_dialog.h"

#include "drawing/bitmap_devices.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "drawing/window_views.h"
#include "forest/forest_areas.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_pattern.h"
#include "platform/number_text.h"
#include "symbology/area_symbols.h"
#include "symbology/geometry_interprets.h"
#include "symbology/symbol_files.h"

#include <cmath>
#include <filesystem>

namespace kuv {

namespace {

// Background behind the hatch samples. Its three colour bytes are equal, so their order does not
// matter.
constexpr TColor kSampleGrey = 0xF0F0F0;

TGuiControl* placed(TGuiForm* window, TGuiControlKind kind, const std::string& name,
                    const std::string& caption, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
  TGuiControl* c =
      PlaceControl(new TGuiControl(kind), window, nullptr, name, left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

} // namespace

// --- the form ------------------------------------------------------------------------------------

TTezPDialog_Form::TTezPDialog_Form() {
  SetCaption("TezPDialog_Form");
  TGuiForm* window = Window();
  // Without a window no control is created. DoIt and SetCarryArea recognise this by ed_Area being
  // null.
  if (!window) return;
  using K = TGuiControlKind;
  window->SetBounds(window->GetLeft(), window->GetTop(), 240, 250);
  l_Skupina = placed(window, K::Label, "l_Skupina", "Skupina:", 4, 4, 232, 16);
  l_Skupina->SetFontStyle(1);
  SetLabelCentred(*l_Skupina);
  l_Zpusob = placed(window, K::Label, "Label_Zpusob", "Způsob", 4, 28, 70, 14);
  ed_Zpusob = placed(window, K::Edit, "ed_Zpusob", "", 80, 26, 60, 21);
  l_Nalehavost = placed(window, K::Label, "Label_Nalehavost", "Naléhavost", 4, 52, 70, 14);
  ed_Nalehavost = placed(window, K::Edit, "ed_Nalehavost", "", 80, 50, 60, 21);
  placed(window, K::Label, "Label_Srafa", "Šrafa", 4, 76, 70, 14);
  ed_Srafa = placed(window, K::Edit, "ed_Srafa", "", 80, 74, 60, 21);
  // Lies at the same spot as ed_Srafa. DoIt shows one of the two depending on FSRFPictures, so
  // they must not be visible together.
  ComboSRF = new TGuiItemComboBox;
  PlaceControl(ComboSRF, window, nullptr, "ComboSRF", 80, 74, 100, 24);
  ComboSRF->SetVisible(false);
  // The size matches the 30 by 20 that DoIt passes to FillComboBoxEx, which sets it on the list
  // again.
  ImageList = new TGuiImageList(30, 20);
  ImageList->SetName("ImageList");
  ImageList->SetOwner(window);
  l_Vymera = placed(window, K::Label, "Label_Vymera", "Výměra", 4, 102, 70, 14);
  ed_Area = placed(window, K::Edit, "ed_Area", "", 80, 100, 60, 21);
  b_SetArea = placed(window, K::Button, "b_SetArea", "<", 144, 100, 21, 21);
  b_SetArea->SetHint("Znovu nastaví výměru dle porostní skupiny nebo plochy");
  b_SetArea->SetShowHint(true);
  placed(window, K::Label, "Label_Plocha", "Plocha:", 4, 126, 40, 14);
  l_Area = placed(window, K::Label, "l_Area", "", 46, 126, 90, 14);
  placed(window, K::Label, "Label_m2", "m2", 140, 126, 20, 14);
  cb_ReturnLines =
      placed(window, K::CheckBox, "cb_ReturnLines", "Po zrušení vrátit linie", 4, 144, 200, 17);
  cb_SRFPictures = placed(window, K::CheckBox, "cb_SRFPictures", "Šrafy graficky", 4, 162, 200, 17);
  b_Delete = placed(window, K::Button, "b_Delete", "Zrušit plochu", 4, 182, 110, 23);
  // DoIt writes the fields back only for result 1, so leaving through this button or b_SLU stores
  // none of the entered values.
  SetButtonModalResult(*b_Delete, 3);
  b_SLU = placed(window, K::Button, "b_SLU", "Hranici do SLU", 120, 182, 110, 23);
  SetButtonModalResult(*b_SLU, 4);
  SetOnClick(*b_SetArea, [this] {
    // The request goes through the tool's property by name, so the form needs no knowledge of the
    // dialog class. SetCarryArea ignores the value; the write itself is the command.
    if (TTool* tool = GetTool()) tool->SetPropertyStringByName("CARRYAREA", "TRUE");
  });
  // Enter moves on: method, urgency, hatch, OK; the area to OK.
  auto keys = window->OnKeyDown;
  window->OnKeyDown = [this, keys](uint16_t key, uint32_t shift) {
    TGuiControl* at = FocusedControl(*Window());
    if (key == 0x0D && at == ed_Zpusob)
      focus(ed_Nalehavost);
    else if (key == 0x0D && at == ed_Nalehavost)
      focus(ed_Srafa);
    else if (key == 0x0D && (at == ed_Srafa || at == ed_Area))
      focus(b_OK());
    else if (keys)
      keys(key, shift);
  };
}

void TTezPDialog_Form::focus(TGuiControl* control) {
  if (!control) return;
  // Remembered before the focus really moves, so the field is up to date if the move triggers
  // other handlers.
  FLastFocused = control;
  FocusControl(*control);
}

// Picks the first visible field in the order area, hatch text, hatch pictures. It relies on the
// visibility that DoIt sets beforehand: with FSRFOnly the area field is hidden and the focus goes
// to the hatch.
void TTezPDialog_Form::FormShow() {
  if (!ed_Area) return;
  if (ed_Area->GetVisible())
    focus(ed_Area);
  else if (ed_Srafa->GetVisible())
    focus(ed_Srafa);
  else
    focus(ComboSRF);
}

// --- the dialog ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTezPDialog, TNelpaDialog, "t_TezpDialog") {
  using T = TTezPDialog;
  b.Object<TElement, &T::GetBigFrame, &T::SetBigFrame>("BigFrame").Stored(false);
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  b.Boolean<&T::GetSRFOnly, &T::SetSRFOnly>("SRFOnly");
  b.Boolean<&T::GetCarryAreaFromFrame, &T::SetCarryAreaFromFrame>("CarryAreaFromFrame");
  b.String<&T::GetFrameAreaPropertyName, &T::SetFrameAreaPropertyName>("FrameAreaPropertyName");
  // Write-only: setting it fills the area field, and there is no state behind it to read or store.
  b.Boolean<nullptr, &T::SetCarryArea>("CarryArea").Stored(false);
  b.Boolean<&T::GetReturnLines, &T::SetReturnLines>("ReturnLines");
  b.Boolean<&T::GetSRFPictures, &T::SetSRFPictures>("SRFPictures");
  b.Boolean<&T::GetBordToSluAllow, &T::SetBordToSluAllow>("BordToSluAllow");
}

TTezPDialog::TTezPDialog() : TNelpaDialog(TNoForm{}) { TTezPDialog::CreateForm(); }

void TTezPDialog::CreateForm() {
  auto* form = new TTezPDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window())
    window->OnShow = [this, form] {
      // The dialog's own handling comes first and the form's second, so the focus chosen by
      // FormShow is the one that stays.
      OnFormShow();
      form->FormShow();
    };
}

// Gives null when the form is missing or of another type; callers must test the result.
TTezPDialog_Form* TTezPDialog::GetForm() const { return dynamic_cast<TTezPDialog_Form*>(FForm); }

// The input may be a bare area or an element that carries one as its geometry. Both lead to the
// area here; anything else, including an element with another kind of geometry, gives null.
TGeometry* TTezPDialog::inputArea() const {
  TElement* input = GetInput();
  if (auto* area = As<TAreaElement>(input)) return area;
  if (auto* feature = As<TGeometryElement>(input)) return As<TAreaElement>(feature->GetGeometry());
  return nullptr;
}

// Fills the area field, either from the frame's FixedArea or from the geometry. Without an area
// the field shows "000"; with FSRFOnly it is left as it is. The argument has no influence.
void TTezPDialog::SetCarryArea(bool) {
  TTezPDialog_Form* form = GetForm();
  if (!form || !form->ed_Area) return;
  auto* area = As<TAreaElement>(inputArea());
  if (!area) {
    form->ed_Area->SetCaption("000");
  } else if (!FSRFOnly) {
    if (FCarryAreaFromFrame) {
      TElement* frame = FFrame;
      // A frame that is missing or is not an area empties the field; the measured area is not used
      // in its place.
      form->ed_Area->SetCaption(
          As<TAreaElement>(frame) ? frame->GetPropertyStringByName("FixedArea") : std::string());
    } else {
      // The area comes in square metres and is shown in hectares with up to four decimals: 12345
      // gives 1.2345. The absolute value is taken because the sign can depend on the direction in
      // which the outline was drawn.
      form->ed_Area->SetCaption(FormatFloatPattern("0.####", std::fabs(area->GetArea()) / 10000));
    }
  }
  ProcessMessages();
}

// Fills the form from the input, runs the dialog through the base class and writes the fields back
// if the result is 1. An input that is neither an area nor a geometry element is ignored and no
// dialog appears.
void TTezPDialog::DoIt() {
  TElement* input = GetInput();
  if (!As<TAreaElement>(input) && !As<TGeometryElement>(input)) return;
  TTezPDialog_Form* form = GetForm();
  if (!form || !form->ed_Area) {
    TNelpaDialog::DoIt();
    return;
  }
  // Null for a bare area. The rest of the method uses this to tell editing an existing element
  // from creating a new one.
  auto* feature = As<TAreaElement>(input) ? nullptr : As<TGeometryElement>(input);
  auto* area = As<TAreaElement>(inputArea());
  form->b_SLU->SetVisible(FBordToSluAllow);
  form->ed_Srafa->SetVisible(!FSRFPictures);
  form->ComboSRF->SetVisible(FSRFPictures);
  SetChecked(*form->cb_SRFPictures, FSRFPictures);
  // The pictures are costly to draw, so they are made once per dialog and only when first needed.
  if (FSRFPictures && !FSrfPrepared) {
    auto* prepare = new TPrepareARESymbols;
    AddElement(prepare);
    std::vector<std::string> codes;
    try {
      prepare->FillARESymbolsList(codes);
      prepare->FillComboBoxEx(form->ComboSRF, form->ImageList, codes, 30, 20);
    } catch (...) {
      // The helper is freed on failure as well. FSrfPrepared is then still false, so the next call
      // fills the list afresh.
      FreeElement(prepare);
      throw;
    }
    FreeElement(prepare);
    FSrfPrepared = true;
  }
  for (TGuiControl* c : {form->b_SetArea, form->ed_Nalehavost, form->ed_Zpusob, form->ed_Area,
                         form->l_Zpusob, form->l_Nalehavost, form->l_Vymera})
    c->SetVisible(!FSRFOnly);
  if (TElement* group = FBigFrame) {
    std::string heading;
    // Joins the four values with a space after each, then adds the group's name. An empty value
    // still leaves its space.
    for (const char* name : {"LHC", "Oddeleni", "Dilec", "Porost"})
      heading += group->GetPropertyStringByName(name) + " ";
    form->l_Skupina->SetCaption(heading + group->GetName());
  } else {
    form->l_Skupina->SetCaption("***");
  }
  // Shown in square metres, as the label beside it says, while ed_Area holds hectares: 12345 here
  // corresponds to 1.2345 there.
  form->l_Area->SetCaption(FormatFloatPattern("0.####", area ? std::fabs(area->GetArea()) : 0));
  SetChecked(*form->cb_ReturnLines, FReturnLines);
  if (feature) {
    if (!FSRFOnly) {
      form->ed_Area->SetCaption(area ? area->GetPropertyStringByName("FixedArea") : std::string());
      form->ed_Nalehavost->SetCaption(feature->GetPropertyStringByName("NALEHAVOST"));
      form->ed_Zpusob->SetCaption(feature->GetPropertyStringByName("ZPUSOB"));
    }
    const std::string hatch = feature->GetPropertyStringByName("ZNACKA");
    if (FSRFPictures) {
      int32_t at = -1;
      // The loop stops at the first match, so of two equal codes the earlier one is chosen.
      for (int32_t i = 0; i < form->ComboSRF->Count() && at < 0; ++i)
        if (form->ComboSRF->ItemText(i) == hatch) at = i;
      if (at >= 0)
        form->ComboSRF->SetItemIndex(at);
      else
        form->ComboSRF->SetText(hatch);
    } else {
      form->ed_Srafa->SetCaption(hatch);
    }
    // Deleting and returning lines make sense only for an element that already exists; for a bare
    // area both are disabled.
    form->b_Delete->SetEnabled(true);
    form->cb_ReturnLines->SetEnabled(true);
  } else {
    form->b_Delete->SetEnabled(false);
    form->cb_ReturnLines->SetEnabled(false);
    // A new element has no stored values yet, so the area field starts with the frame's or the
    // measured area.
    if (!FSRFOnly) SetCarryArea(true);
  }
  TNelpaDialog::DoIt();
  // Taken over whatever the result, because it also matters when the dialog ends with the delete
  // button.
  FReturnLines = GetChecked(*form->cb_ReturnLines);
  if (FResult == 1) {
    TGeometryElement* target = feature;
    // Only a confirmed dialog creates an element, around the input area: TSRFPlocha for hatching
    // alone, otherwise TTEZPlocha. With neither an element nor an area there is no output.
    if (!target && area) {
      target = FSRFOnly ? static_cast<TGeometryElement*>(new TSRFPlocha)
                        : static_cast<TGeometryElement*>(new TTEZPlocha);
      target->SetGeometry(area);
    }
    if (target) {
      SetOutput(target);
      if (!FSRFOnly) {
        // FixedArea belongs to the geometry, the method and urgency to the element. DoIt reads
        // them from the same places, so the two sides must be changed together.
        if (TGeometry* g = target->GetGeometry())
          g->SetPropertyStringByName("FixedArea", form->ed_Area->GetCaption());
        target->SetPropertyStringByName("NALEHAVOST", form->ed_Nalehavost->GetCaption());
        target->SetPropertyStringByName("ZPUSOB", form->ed_Zpusob->GetCaption());
      }
      target->SetPropertyStringByName("Barva", "15");
      target->SetPropertyStringByName("ZNACKA", FSRFPictures ? form->ComboSRF->GetText()
                                                             : form->ed_Srafa->GetCaption());
    }
  }
  // Must stay after the hatch has been read: the code above needs the mode in which the dialog was
  // shown. A changed tick takes effect at the next call.
  FSRFPictures = GetChecked(*form->cb_SRFPictures);
}

// --- the hatch pictures --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPrepareARESymbols, TTool, "t_TezpDialog") {}

// Gives the codes from the hatch file. The list is emptied first, so it stays empty if the file
// yields no hatches. The temporary hatches are destroyed on both the normal and the failing path.
void TPrepareARESymbols::FillARESymbolsList(std::vector<std::string>& aList) {
  aList.clear();
  TPlosneZnacky* hatches = TPlosneZnacky::CreateAll(SymbolFilePath("Srafy.txt"));
  if (!hatches) return;
  try {
    hatches->VratListKodu(aList);
  } catch (...) {
    DestroyElement(hatches);
    throw;
  }
  DestroyElement(hatches);
}

// Draws one sample picture per code and adds it to the combo box. The old entries are removed
// first, so a repeated call does not double them. Without images or codes the combo box stays
// empty.
void TPrepareARESymbols::FillComboBoxEx(TGuiItemComboBox* aCombo, TGuiImageList* images,
                                        const std::vector<std::string>& aList, int32_t ImageWidth,
                                        int32_t ImageHeight) {
  if (!aCombo) return;
  aCombo->Clear();
  if (!images) return;
  images->Clear();
  if (aList.empty()) return;
  images->SetWidth(ImageWidth);
  images->SetHeight(ImageHeight);
  TBitmap black(ImageWidth, ImageHeight);
  black.Clear(0x000000);
  // The solid black entry "1" is put in front and does not come from the list.
  aCombo->SetItemPicture(aCombo->AddItem("1"), *images, images->Add(black));

  auto* device = new TBitmapDevice;
  auto* bitmap = new TBitmap(ImageWidth, ImageHeight);
  device->SetBitmap(bitmap);
  // Leaves the bitmap to the device, which is why TFree does not destroy it separately.
  device->SetKillBitmap(true);
  auto* sample = new Tgis_UserAreaElement;
  auto* renderer = new Tgis_UserAreaElementInterpret;
  // Cleans up on an exception too. The renderer goes first because it works with both the sample
  // and the device.
  struct TFree {
    TBitmapDevice* device;
    Tgis_UserAreaElement* sample;
    Tgis_UserAreaElementInterpret* renderer;
    ~TFree() {
      DestroyElement(renderer);
      DestroyElement(sample);
      DestroyElement(device);
    }
  } free{device, sample, renderer};
  device->SetupPage(nullptr);
  TPageProjection* projection = device->GetProjection();
  // The scales must be set before GetModelPoint is called, since the corners of the sample are
  // worked out from them.
  projection->SetScale(15000);
  projection->SetVirtualScale(5000);
  SetPageColorOf(device, kSampleGrey);
  const TDoubleCoord a = projection->GetModelPoint(0, 0);
  const TDoubleCoord b = projection->GetModelPoint(ImageWidth, ImageHeight);
  auto* rectangle = new TAreaElement;
  // Five points for four corners: the first is repeated to close the outline. The rectangle covers
  // the whole picture, so the hatch reaches its edges.
  for (auto [x, y] : {std::pair{a.X, a.Y}, {b.X, a.Y}, {b.X, b.Y}, {a.X, b.Y}, {a.X, a.Y}})
    rectangle->AddXY(x, y);
  sample->SetGeometry(rectangle);
  // The order matters: the renderer needs its input and device before it reads the symbols, and
  // the symbols before the first DoIt in the loop.
  renderer->SetInput(sample);
  renderer->Reset(device);
  renderer->ReadAllSymbols();
  // The upper limit is the last index: with 20 codes the progress runs from 0 to 19, matching
  // SetProgress in the loop.
  StartProgress("Prepare Symbols", 0, static_cast<int32_t>(aList.size()) - 1);
  for (size_t i = 0; i < aList.size(); ++i) {
    int32_t code = 1;
    // A code that is not a number is drawn as 1, while its entry in the combo box keeps the
    // original text.
    if (!TryStrToInt32Text(aList[i], code)) code = 1;
    sample->FZnacka = code;
    // One bitmap serves for all samples, so the previous hatch has to be wiped before the next is
    // drawn.
    device->Clear();
    renderer->DoIt();
    const int32_t picture = images->Add(*bitmap);
    // The picture's index is stored with the item as well, beside being set as its picture.
    aCombo->SetItemPicture(aCombo->AddItem(aList[i], static_cast<uint64_t>(picture)), *images,
                           picture);
    SetProgress(static_cast<int32_t>(i));
    ProcessMessages();
  }
  EndProgress();
  renderer->Close();
  // Selects the black entry "1"; DoIt then replaces this with the hatch of an existing element.
  aCombo->SetItemIndex(0);
}

void RegisterFellingDialogClasses() {
  // Lets the function be called repeatedly while both classes are registered just once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTezPDialog::StaticClass());
  RegisterElementClass(&TPrepareARESymbols::StaticClass());
}

} // namespace kuv
