// The simple text editor of DireD texts in the map window, and its dialog.
#include "mapsheets/annotations/simple_text.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "exchange/dired_elements.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "mapsheets/annotations/annotation_tools.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/annotations/text_rectangles.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/czech_code_pages.h"
#include "shell/options.h"
#include "symbology/ansi_text.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <exception>

namespace kuv {

namespace {

// Lets the user find, drag, turn, copy, delete and type DireD texts of one map layer with the
// mouse. Activation indexes the layer's texts in a quad tree; pointer moves then look up the text
// under the pointer and make it the editor's input, on which the button and drag handlers work.
// FEditorStatus decides what a move does: gesSelect searches, gesSetup turns the chosen text. FX
// and FY keep the last pointer position in model coordinates for all of these. The dialog returns
// a result number that runDialog turns into an action, and store puts a changed text back into its
// layer.
const TColor kCopyColour = 0xAA00FF; // red 255, green 0, blue 170 in the VCL's order

// A Latin 2 text keeps CP852 bytes as Windows-1250 characters: shown and
// taken converted between the two.
std::string shownText(const std::string& stored) {
  // A Latin 2 "č" is byte 9F in CP852, which reads as "ź" in Windows-1250; so a stored "ź" is
  // shown as "č".
  return CodePageToUtf8(CP852ToWin1250(Utf8ToAnsiBytes(stored)), TCodePage::cpWindows);
}
std::string storedText(const std::string& shown) {
  // Has to undo shownText exactly, or confirming the dialog without a change would alter the text.
  return CodePageToUtf8(Win1250ToCP852(Utf8ToAnsiBytes(shown)), TCodePage::cpWindows);
}

// The code page of new texts: the program's option (Latin 2 without one).
TCodePage newTextCodePage() {
  TWorld* world = World();
  TTechnology* tool = world ? world->GetMainTool() : nullptr;
  // The main tool need not have an Options property, so its presence is checked before it is read.
  if (!tool || GetPropIndexByName(tool, "Options") < 0) return TCodePage::cpLatin2;
  auto* options = dynamic_cast<TOptions*>(GetPropObjectByName(tool, "Options"));
  return options && options->GetCodePage() == TCodePage::cpWindows ? TCodePage::cpWindows
                                                                   : TCodePage::cpLatin2;
}

uint32_t shiftOfEvent(TNelpaMessage* message) {
  auto* event = As<TNelpaShiftEvent>(message);
  // A message that carries no shift state counts as one with no modifier key held.
  return event ? event->GetShift() : 0;
}

} // namespace

// --- TSimpleTextDialog_Form ----------------------------------------------------------------------

TSimpleTextDialog_Form::TSimpleTextDialog_Form() {
  SetCaption("SimpleTextDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 115, 237);
  FEdit = PlaceNewControl(window, nullptr, TGuiControlKind::Edit, "Edit", 4, 4, 107, 21, "");
  auto* combo = new TGuiItemComboBox;
  PlaceControl(combo, window, nullptr, "ed_Styl", 4, 28, 107, 21);
  combo->OnChange = [this] {
    TGuiItemComboBox* c = ed_Styl();
    TTextStyles* styles = FStyly.Get();
    const int32_t i = c ? c->GetItemIndex() : -1;
    if (!styles || i < 0 || i >= styles->Count()) return;
    // The form keeps the style's Druh, the number a text stores, and not its place in the list.
    if (auto* style = As<TStrokeTextStyle>(styles->At(i))) FStyl = style->Druh;
  };
  Fed_Styl = combo;
  TGuiControl* panel = Panel1();
  // The panel starts at 54 and is 183 high, which fills the window's height of 237. Its buttons
  // are 25 high and 29 apart, with tops at 4, 33, 62, 91, 120 and 149.
  panel->SetBounds(0, 54, 115, 183);
  b_OK()->SetBounds(4, 4, 107, 25);
  auto button = [&](const std::string& name, const std::string& caption, int32_t result,
                    int32_t top) {
    TGuiControl* b =
        PlaceNewControl(window, panel, TGuiControlKind::Button, name, 4, top, 107, 25, caption);
    SetButtonModalResult(*b, result);
    return b;
  };
  // The results given here are the case numbers in runDialog: 3 starts turning, 5 copies and 6
  // deletes. Change them in both places together.
  Fb_Anchor = button("b_Anchor", "Otočit", 3, 33);
  Fb_JoinNext = button("b_JoinNext", "-", 4, 62);
  Fb_JoinNext->SetEnabled(false);
  Fb_Copy = button("b_Copy", "Vytvořit kopii", 5, 91);
  Fb_Remove = button("b_Remove", "Zrušit text", 6, 120);
  b_Storno()->SetBounds(4, 149, 107, 25);
}

TGuiItemComboBox* TSimpleTextDialog_Form::ed_Styl() const { return Fed_Styl.Get(); }

void TSimpleTextDialog_Form::SetStyly(TTextStyles* value) {
  FStyly = value;
  if (TGuiItemComboBox* combo = ed_Styl()) {
    combo->Clear();
    for (int i = 0; value && i < value->Count(); ++i)
      if (auto* style = As<TStrokeTextStyle>(value->At(i)))
        combo->AddItem(std::to_string(style->Druh) + " " + style->GetName(),
                       static_cast<uint64_t>(i));
    combo->SetItemIndex(-1);
  }
  // Filling the list clears the selection, so the number set earlier is looked up again; Styl may
  // thus be set before or after Styly.
  if (FStyl > 0) SetStyl(FStyl);
}

void TSimpleTextDialog_Form::SetStyl(int32_t value) {
  // Stored before the checks, so the number is kept even while there is no style list to find it
  // in.
  FStyl = value;
  TGuiItemComboBox* combo = ed_Styl();
  TTextStyles* styles = FStyly.Get();
  if (!combo || !styles) return;
  for (int i = 0; i < styles->Count(); ++i)
    if (auto* style = As<TStrokeTextStyle>(styles->At(i)); style && style->Druh == value) {
      combo->SetItemIndex(i);
      return;
    }
  // A number that no style in the list has is shown as plain digits.
  combo->SetItemIndex(-1);
  combo->SetText(std::to_string(value));
}

void TSimpleTextDialog_Form::SetNew(bool value) {
  // Deleting, copying and turning need an existing text, so they are disabled while a new one is
  // typed.
  for (TGuiControl* b : {b_Remove(), b_Copy(), b_Anchor()})
    if (b) b->SetEnabled(!value);
}

// --- TSimpleTextDialog ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleTextDialog, TNelpaDialog, "t_SimpleText") {
  using T = TSimpleTextDialog;
  b.String<&T::GetText, &T::SetText>("Text");
  b.Object<TTextStyles, &T::GetStyly, &T::SetStyly>("Styly");
  b.Integer<&T::GetStyl, &T::SetStyl>("Styl");
  b.Boolean<&T::GetNew, &T::SetNew>("New");
}

// The base class is told to make no form; this class makes its own here, because a call from the
// base constructor could not reach an override in this class.
TSimpleTextDialog::TSimpleTextDialog() : TNelpaDialog(TNoForm{}) {
  TSimpleTextDialog::CreateForm();
}

void TSimpleTextDialog::CreateForm() {
  auto* form = new TSimpleTextDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

TSimpleTextDialog_Form* TSimpleTextDialog::GetForm() const {
  // Nil when the form is missing or of another class; the property getters then give an empty
  // string, nil or 0, and the form is left unset.
  return dynamic_cast<TSimpleTextDialog_Form*>(FForm);
}

std::string TSimpleTextDialog::GetText() const {
  TSimpleTextDialog_Form* form = GetForm();
  return form && form->Edit() ? form->Edit()->GetCaption() : std::string();
}
void TSimpleTextDialog::SetText(const std::string& value) {
  if (TSimpleTextDialog_Form* form = GetForm(); form && form->Edit())
    form->Edit()->SetCaption(value);
}
TTextStyles* TSimpleTextDialog::GetStyly() const {
  TSimpleTextDialog_Form* form = GetForm();
  return form ? form->GetStyly() : nullptr;
}
void TSimpleTextDialog::SetStyly(TTextStyles* value) {
  if (TSimpleTextDialog_Form* form = GetForm()) form->SetStyly(value);
}
int32_t TSimpleTextDialog::GetStyl() const {
  TSimpleTextDialog_Form* form = GetForm();
  return form ? form->GetStyl() : 0;
}
void TSimpleTextDialog::SetStyl(int32_t value) {
  if (TSimpleTextDialog_Form* form = GetForm()) form->SetStyl(value);
}
void TSimpleTextDialog::SetNew(bool value) {
  FNew = value;
  if (TSimpleTextDialog_Form* form = GetForm()) form->SetNew(value);
}

// --- TSimpleTextEditor ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleTextEditor, TStrokeTextEditor, "t_SimpleText") {
  using T = TSimpleTextEditor;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.FieldString<&T::FAuxProjectsName>("AuxProjectsName");
  b.FieldString<&T::FAuxLevelName>("AuxLevelName");
  b.FieldInteger<&T::FPixelTolerance>("PixelTolerance");
}

void TSimpleTextEditor::RegisterCursors() {
  NewCursorname("NEWTEXT");
  NewCursorname("EDITTEXT");
  NewCursorname("MOVE_POINT");
  NewCursorname("SELECTAREANEW");
}

void TSimpleTextEditor::SetLevelName(const std::string& value) {
  FLevelName = value;
  // An empty name lets go of the layer without a search.
  FLevel = value.empty() ? nullptr : FindLevel(value);
}

// --- activation ----------------------------------------------------------------------------------

namespace {

// The DireD texts of the layer, measured.
void measuredTexts(TStrokeTextEditor* editor, TRectEntity* all, TEntity* level) {
  for (int i = 0; i < level->Count(); ++i)
    if (As<TDiredTextElement>(level->At(i))) {
      // Measured before being added, so that the collecting entity grows by the text's current
      // rectangle. The cast holds because only TSimpleTextEditor::PrepareQTree hands this function
      // out.
      static_cast<TSimpleTextEditor*>(editor)->CHeckRectangle(level->At(i));
      all->AddAndUpdateRect(level->At(i));
    }
}

} // namespace

void TSimpleTextEditor::PrepareQTree() {
  // Looked up again on activation, since the layer may not have existed yet when the name was set.
  FLevel = FLevelName.empty() ? nullptr : FindLevel(FLevelName);
  TEntity* level = FLevel.Get();
  if (!level) return;
  StartProgress("Příprava vrstev...", 0, 100);
  // FAuxProjects is passed along here and read later by FindLevel_ProjectEntity to tell which
  // auxiliary project a text belongs to.
  ExchangeFieldElement(FLevelQT, treeOver("LEVEL QT", level, FAuxProjectsName, FAuxLevelName,
                                          FAuxProjects, measuredTexts));
  EndProgress();
}

void TSimpleTextEditor::On_Activate() {
  // Neither gesSelect nor gesSetup, so a pointer move handled during the preparation does not
  // search the tree being built.
  FEditorStatus = gesPrepare;
  SetHighActivity(true);
  // The tree is built only on the change from inactive to active; activating an active editor
  // keeps the present one.
  if (!GetActive()) PrepareQTree();
  FEditorStatus = gesSelect;
  // A finder left marked busy would make CHangeSelectCursor return at once on every move.
  GetQTFinder()->SetBusy(false);
  TStrokeTextEditor::On_Activate();
  SetHighActivity(false);
}

// --- drawing and measuring -----------------------------------------------------------------------

void TSimpleTextEditor::CHeckRectangle(TElement* text) {
  // Without a device nothing can be measured, and the text keeps the rectangle it has.
  if (!GetDevice()) return;
  MeasureDiredText(*font(), *textInfo(), text, false, false);
}

void TSimpleTextEditor::DrawText(bool XORMode) {
  TBGIFont* f = font();
  if (f->GetChybaFontu()) {
    PostTextMsg(tm_AddToProtocol, "Annotation Text interpret - FontError !", nullptr);
    return;
  }
  TElement* text = GetText();
  TDevice* device = GetDevice();
  if (!text || !device || !As<TDiredTextElement>(text)) return;
  TBGIText* info = textInfo();
  try {
    f->SetTextInfo(info);
    // Fills the info from the text; the next step reads Druh from it, so the order matters.
    DescribeDiredText(*info, text);
    f->NastavInfoPodleDruhu(info->Druh);
    f->CalculateOpsanyObdelnik();
    TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
    pen.Style = psSolid;
    if (XORMode) {
      pen.Mode = pmXor;
      pen.Color = 0x909090;
    } else {
      // Copy mode keeps the colour found in the device's pen, which is how ReDraw passes its
      // colour on.
      pen.Mode = pmCopy;
    }
    device->SetPen(pen);
    f->ZobrazText();
  } catch (const std::exception&) {
  }
}

void TSimpleTextEditor::ReDraw(TColor aColor) {
  if (TDevice* device = GetDevice()) {
    TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
    pen.Color = aColor;
    device->SetPen(pen);
  }
  DrawText(false);
}

// Xor drawing the same text twice restores the picture. Callers work in pairs: draw to remove the
// old image, change the text, draw again.
void TSimpleTextEditor::XORDraw() { DrawText(true); }

// --- storing -------------------------------------------------------------------------------------

void TSimpleTextEditor::FindLevel_ProjectEntity(TElement* element, TEntity*& level,
                                                TEntity*& project) {
  // A text held by FLevel gives that layer and no project. Otherwise the first owner with the same
  // name as FLevel is taken, so a text from an auxiliary project goes back to the layer of that
  // project; without such an owner the level is nil. It reads the text's owners, so it must run
  // before they are removed.
  level = FLevel.Get();
  project = nullptr;
  if (!element || (level && IsOwnedBy(element, level))) return;
  TEntity* same = nullptr;
  for (int i = 0; i < element->GetOwnersCount() && !same; ++i)
    if (TEntity* owner = element->GetOwnerEntity(i);
        owner && level && owner->GetName() == level->GetName())
      same = owner;
  level = same;
  TEntity* projects = FAuxProjects.Get();
  if (!same || !projects) return;
  // The project is the entity on the way up from the layer that FAuxProjects owns.
  project =
      As<TEntity>(FindUpwards(same, [projects](TElement* e) { return IsOwnedBy(e, projects); }));
}

void TSimpleTextEditor::store(TElement* text, TEntity* level) {
  if (!level) {
    // The flag limits the message to the first failed attempt. The return comes before the owners
    // are removed, so a text that already has a layer stays in it.
    if (!FToldNoLevel)
      PostTextMsg(tm_AddToProtocol, "Vrstva textů " + FLevelName + " nenalezena, text neuložen",
                  nullptr);
    FToldNoLevel = true;
    return;
  }
  // The text leaves its owners, is measured and is then added anew, so that the layer's rectangle
  // takes in its present size.
  RemoveElementOwners(text);
  CHeckRectangle(text);
  if (auto* rect = As<TRectEntity>(level); rect && As<TRectEntity>(text))
    rect->AddAndUpdateRect(text);
  else
    level->AddElement(text);
  // The tree needs the text as well, or the search under the pointer would not find it.
  if (TRectEntityQTree* tree = FLevelQT.Get())
    if (auto* rect = As<TRectEntity>(text)) tree->SetNextRectEntity(rect);
}

void TSimpleTextEditor::newText(int32_t styl, const std::string& text) {
  TBGIFont* f = font();
  TBGIText* info = textInfo();
  f->SetTextInfo(info);
  info->Druh = static_cast<int16_t>(styl);
  // A new text starts at the last pointer position, with direction 0.
  info->SetVychoziBod(new T2DCoordinate(FX, FY));
  info->Smer = 0;
  info->Atributy = 10;
  const TCodePage cp = newTextCodePage();
  info->SetCodePage(cp);
  // The element and the font need different forms. With Windows, the element keeps the typed text
  // and the font info gets it converted to CP852 letters; with Latin 2, a typed "č" is stored as
  // "ź", whose byte 9F is already the CP852 letter.
  const std::string stored = cp == TCodePage::cpWindows ? text : storedText(text);
  info->SetVeta(cp == TCodePage::cpWindows ? AnsiToCP852Letters(Utf8ToAnsiBytes(text))
                                           : Utf8ToAnsiBytes(stored));
  f->NastavInfoPodleDruhu(info->Druh);
  f->CalculateOpsanyObdelnik();
  TDiredTextElement* T = DiredTextOfSettings(*info, stored, cp);
  // The element has no owner yet; runDialog either stores it or deletes it.
  SetInput(T);
}

void TSimpleTextEditor::CreateCopy() {
  auto* source = As<TDiredTextElement>(GetText());
  if (!source) return;
  auto* T = new TDiredTextElement;
  auto* geometry = source->GetGeometry() ? CreateElementCopy(source->GetGeometry()) : nullptr;
  if (auto* g = As<TGeometry>(geometry)) {
    TGeometry* from = source->GetGeometry();
    // The rectangle and reference point are set from the source before the shift, so the copy's
    // geometry moves by the same 10 as its start point: (100, 200) becomes (110, 210).
    g->SetByDoubleRect({from->GetMinX(), from->GetMinY(), from->GetMaxX(), from->GetMaxY()});
    g->SetAbsRef(from->GetAbsRefX(), from->GetAbsRefY());
    T->SetGeometry(g);
    g->Move(10, 10);
  } else {
    // A copy that is no TGeometry has not been handed to T, so it is freed here.
    delete geometry;
  }
  T->FTextAtrib = source->FTextAtrib;
  T->FCodePage = source->FCodePage;
  T->FDiredFont = source->FDiredFont;
  T->FHeight = source->FHeight;
  T->FWidthCoef = source->FWidthCoef;
  T->FDirection = source->FDirection;
  T->FSlope = source->FSlope;
  T->FDistance = source->FDistance;
  T->FTextMode = source->FTextMode;
  T->FCislo = source->FCislo;
  T->FDruh = source->FDruh;
  T->FBarva = source->FBarva;
  T->FZnacka = source->FZnacka;
  TCoordinate* start = source->GetStartPoint();
  T->SetStartPoint(new T2DCoordinate(start->GetX() + 10, start->GetY() + 10));
  // The source is still the input here, so it is redrawn in black before the copy takes its place.
  ReDraw(clBlack);
  TEntity* level = nullptr;
  TEntity* project = nullptr;
  FindLevel_ProjectEntity(source, level, project);
  if (!level) {
    // T has no owner at this point and would otherwise be lost.
    delete T;
    store(source, nullptr); // says once that there is no layer
    return;
  }
  if (auto* rect = As<TRectEntity>(level))
    rect->AddAndUpdateRect(T);
  else
    level->AddElement(T);
  if (TRectEntityQTree* tree = FLevelQT.Get()) tree->SetNextRectEntity(T);
  // The copy becomes the input, so the next drag or turn acts on it and not on the source; its own
  // colour shows which one is active.
  SetInput(T);
  ReDraw(kCopyColour);
}

// --- mouse ---------------------------------------------------------------------------------------

void TSimpleTextEditor::CHangeSelectCursor() {
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  // Skips a move that arrives while an earlier search is still running.
  if (finder->GetBusy()) return;
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  finder->SetInput(FLevelQT.Get());
  finder->SetX(FX);
  finder->SetY(FY);
  // The tolerance is given in pixels and converted to a model length, so the reach on the screen
  // stays the same at any scale.
  finder->SetTolerance(projection ? projection->GetModelLength(FPixelTolerance) : 0);
  // Cleared first, so that without a tree the previous hit is not taken for a new one.
  finder->SetOutput(nullptr);
  if (FLevelQT) finder->DoIt();
  SetInput(finder->GetOutput());
  SetCursorIndex(GetText() ? 1 : 0);
}

void TSimpleTextEditor::CHangeSetupCursor() {
  auto* text = As<TDiredTextElement>(GetText());
  if (!text) return;
  // Removes the image at the old direction. This relies on the text being drawn in xor mode
  // already, as both ways into gesSetup leave it.
  XORDraw();
  double distance = 0, angle = 0;
  TCoordinate* start = text->GetStartPoint();
  DistanceAndAngle({start->GetX(), start->GetY()}, {FX, FY}, distance, angle);
  text->FDirection = angle;
  XORDraw();
}

void TSimpleTextEditor::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  // The position is taken before the activity check, so FX and FY follow the pointer even while
  // the editor is inactive.
  if (!MouseModelPoint(message, FX, FY) || !GetActive()) return;
  if (FEditorStatus == gesSelect) CHangeSelectCursor();
  if (FEditorStatus == gesSetup) CHangeSetupCursor();
}

void TSimpleTextEditor::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  auto* text = As<TRectEntity>(GetText());
  if (!text) return;
  const double cx = text->GetCenterX(), cy = text->GetCenterY();
  // Three quarters of the size to each side give an area one and a half times the text. A text 40
  // wide and 10 high centred at (100, 50) gives 70 to 130 by 42.5 to 57.5. It is kept to repaint
  // the old place after the text has moved.
  const double w = (text->GetMaxX() - text->GetMinX()) * 0.75;
  const double h = (text->GetMaxY() - text->GetMinY()) * 0.75;
  redrawArea()->SetByDoubleRect({cx - w, cy - h, cx + w, cy + h});
  // Puts up the xor image that the first drag step or a following Shift turn removes again.
  XORDraw();
}

void TSimpleTextEditor::On_tm_StartDrag(TNelpaMessage*& message, bool& handled) {
  TStrokeTextEditor::On_tm_StartDrag(message, handled);
}

void TSimpleTextEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  // Guards against a drag message handled while an earlier one is still drawing, which would break
  // the pairs of xor images.
  if (FDragBusy) return;
  FDragBusy = true;
  auto* text = As<TDiredTextElement>(GetText());
  double a = 0, b = 0;
  if (text && MouseModelPoint(message, a, b)) {
    if (FEditorStatus == gesSelect) {
      XORDraw();
      TCoordinate* start = text->GetStartPoint();
      // The text moves by the pointer's step, not to the pointer. With the start at (100, 50), a
      // step from (110, 55) to (113, 59) gives (103, 54), so the grabbed spot stays under the
      // pointer.
      const double x = start->GetX() + a - FX, y = start->GetY() + b - FY;
      text->SetStartPoint(new T2DCoordinate(x, y));
      // The geometry's reference point has to follow the start point; the rectangle is measured
      // again only when store runs.
      if (TGeometry* g = text->GetGeometry()) g->SetAbsRef(x, y);
      XORDraw();
    }
    // The next step is counted from here.
    FX = a;
    FY = b;
  }
  FDragBusy = false;
}

void TSimpleTextEditor::On_tm_DragEnd(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  TElement* text = GetText();
  if (!text) return;
  SetCursorIndex(0);
  TEntity* level = nullptr;
  TEntity* project = nullptr;
  // Must come before store, which removes the owners this search depends on.
  FindLevel_ProjectEntity(text, level, project);
  if (FEditorStatus == gesSetup) {
    XORDraw();
    FEditorStatus = gesSelect;
  } else {
    store(text, level);
  }
  PostMsg(tm_ModelChanged, nullptr, project, false);
  PostMsgToOwners(tm_ReviewByElement, redrawArea(), false);
  ReDraw(clBlack);
  FDragBusy = false;
}

bool TSimpleTextEditor::runDialog(bool& done) {
  TNelpaDialog* dialog = GetDialog();
  auto* text = As<TDiredTextElement>(GetText());
  SetPropObjectByName(dialog, "Styly", font()->GetTextStyles());
  std::string shown = "Nový text";
  if (text) {
    // Only Latin 2 texts need converting for display; the same test is made when the typed text is
    // taken back.
    shown = text->FCodePage == TCodePage::cpLatin2 ? shownText(text->GetText()) : text->GetText();
    dialog->SetPropertyStringByName("Styl", std::to_string(text->FDruh));
  }
  dialog->SetPropertyStringByName("New", text ? "False" : "True");
  dialog->SetPropertyStringByName("Text", shown);
  dialog->DoIt();
  TEntity* level = nullptr;
  TEntity* project = nullptr;
  // The done flag tells On_tm_MouseUp to stop there. Turning, copying and deleting set it, so that
  // the final black redraw does not cover the xor image or the copy's colour.
  switch (dialog->GetResult()) {
  case 1: {
    const int32_t styl = dialog->GetPropertyLongIntByName("Styl");
    const std::string value = dialog->GetPropertyStringByName("Text");
    if (text) {
      // The layer is found while the text still has its owners, since store removes them below.
      FindLevel_ProjectEntity(text, level, project);
      PostMsgToOwners(tm_ReviewByElement, redrawArea(), false);
      text->SetText(text->FCodePage == TCodePage::cpLatin2 ? storedText(value) : value);
      text->FDruh = static_cast<int16_t>(styl);
    } else {
      // A new text has no owners to search through, so it goes straight to the editor's layer.
      level = FLevel.Get();
      newText(styl, value);
    }
    TElement* stored = GetText();
    const bool kept = level != nullptr;
    store(stored, level);
    if (!kept && !text) {
      // The editor lets go of the text before it is deleted.
      SetInput(nullptr);
      delete stored; // a new text without a layer to hold it
      return false;
    }
    PostMsg(tm_ModelChanged, nullptr, project, false);
    ReDraw(clBlack);
    return false;
  }
  case 3:
    // Paints the text in white and then puts up the first xor image, which CHangeSetupCursor
    // expects to find.
    ReDraw(clWhite);
    XORDraw();
    FEditorStatus = gesSetup;
    done = true;
    return true;
  case 5:
    CreateCopy();
    // The input is now the copy, so the project reported as changed is the one holding the copy.
    FindLevel_ProjectEntity(GetText(), level, project);
    PostMsg(tm_ModelChanged, nullptr, project, false);
    done = true;
    return true;
  case 6:
    if (text) {
      FindLevel_ProjectEntity(text, level, project);
      RemoveElementOwners(text);
      delete text;
      SetInput(nullptr);
      PostMsg(tm_ModelChanged, nullptr, project, false);
      PostMsgToOwners(tm_ReviewByElement, redrawArea(), false);
    }
    done = true;
    return true;
  default:
    return false;
  }
}

void TSimpleTextEditor::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  auto* mouse = As<TNelpaMouseEvent>(message);
  const uint32_t shift = shiftOfEvent(message);
  TElement* text = GetText();
  // Releasing the button ends the turning: the text is measured and stored with its new direction,
  // and moves search again.
  if (FEditorStatus == gesSetup) {
    if (!text) {
      FEditorStatus = gesSelect;
      return;
    }
    TEntity* level = nullptr;
    TEntity* project = nullptr;
    FindLevel_ProjectEntity(text, level, project);
    PostMsg(tm_ModelChanged, nullptr, project, false);
    PostMsgToOwners(tm_ReviewByElement, redrawArea(), false);
    store(text, level);
    FEditorStatus = gesSelect;
    ReDraw(clBlack);
    return;
  }
  FEditorStatus = gesSelect;
  // Remembered before the dialog, which may create a text; a text just typed must not start
  // turning because Shift is held.
  const bool hadText = text != nullptr;
  // The dialog opens for the right button on a text, or for any button where there is no text, to
  // type a new one.
  if (((mouse && mouse->GetButton() == mbRight) || !text) && GetDialog()) {
    bool done = false;
    runDialog(done);
    if (done) return;
  }
  // The ss values are bit positions in the shift state. Ctrl ends here without a redraw.
  if (shift & (1u << ssCtrl)) return;
  if (hadText && GetText() && (shift & (1u << ssShift))) {
    // Shift starts turning: this removes the image from the button press, white covers the text,
    // and after pending messages have run a fresh xor image is drawn for the moves to work on.
    XORDraw();
    ReDraw(clWhite);
    ProcessMessages();
    FEditorStatus = gesSetup;
    XORDraw();
  } else if (!(shift & (1u << ssAlt))) {
    ReDraw(clBlack);
  }
}

void RegisterSimpleTextClasses() {
  static bool done = false;
  // Further calls do nothing, so the classes are registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TSimpleTextDialog::StaticClass());
  RegisterElementClass(&TSimpleTextEditor::StaticClass());
}

} // namespace kuv
