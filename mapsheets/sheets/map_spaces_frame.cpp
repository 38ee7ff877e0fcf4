// The map-sheet systems window: finding sheets by name, naming them under the mouse, and the
// SMO grid and the stable-cadastre sheets drawn over each completed redraw.
#include "mapsheets/sheets/map_spaces_frame.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "editing/graphic_form.h"
#include "mapsheets/sheets/cadastre_sheets.h"
#include "mapsheets/sheets/sheet_corners.h"
#include "mapsheets/sheets/smo_index.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kuv {

namespace {

// Runs the map-sheet tool: a button opens a window where sheets are found by name, the sheet under
// the mouse is named, and grids are drawn over a finished redraw. The window's controls write the
// tool's published properties by name, and the tool reads a few combos back when it searches. The
// SMO index and the two cadastre systems are obtained on first need and kept as child elements of
// the tool. For drawing, a review message arms a flag and the next done message from the universal
// interpreter uses it up.
const char* const kOutside = "Mimo klad";

TGuiControl* control(TGuiControlKind kind, TGuiForm* form, TGuiControl* parent,
                     const std::string& caption, int32_t left, int32_t top, int32_t width,
                     int32_t height) {
  auto* c = new TGuiControl(kind);
  c->SetOwner(form);
  c->SetParentControl(parent);
  c->SetBounds(left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

TGuiItemComboBox* combo(TGuiForm* form, TGuiControl* parent, int32_t left, int32_t top,
                        int32_t width) {
  auto* c = new TGuiItemComboBox;
  c->SetOwner(form);
  c->SetParentControl(parent);
  c->SetBounds(left, top, width, 21);
  return c;
}

// The children of an entity into a combo, each with its element; the first
// chosen.
void fillWithChildren(TGuiItemComboBox* box, TEntity* entity) {
  box->Clear();
  if (!entity) return;
  // Each item carries its element as a handle, which is how chosenEntity gets from the selected
  // text back to the entity whose children fill the next combo.
  for (int i = 0; i < entity->Count(); ++i)
    box->AddItem(entity->At(i)->GetName(), ObjectToHandle(entity->At(i)));
  box->SetItemIndex(box->Count() ? 0 : -1);
}

TEntity* chosenEntity(TGuiItemComboBox* box) {
  // No selection gives nil, and fillWithChildren turns that into an empty list.
  const int32_t index = box->GetItemIndex();
  return index < 0 ? nullptr : As<TEntity>(HandleToObject(box->ItemData(index)));
}

} // namespace

TMapSpaces_Frame::TMapSpaces_Frame() {
  SetBounds(0, 0, 24, 23);
  But = new TGuiSpeedButton;
  But->SetOwner(this);
  But->SetParentControl(this);
  But->SetBounds(0, 0, 23, 22);
  But->SetCaption("ML");
  But->SetHint("Klady mapových listů");
  But->SetShowHint(true);
  But->SetFlat(true);
  // A group of its own together with AllowAllUp makes the button a toggle: a second click releases
  // it.
  But->SetGroupIndex(1);
  But->SetAllowAllUp(true);
  // The button's new state decides whether the window opens or closes. SetFormActive also sets the
  // state itself, so the button follows a window that was closed in another way.
  But->OnClick = [this] {
    if (auto* tool = As<TMapSpacesFrame>(GetTool())) tool->SetFormActive(But->GetDown());
  };
}

// --- the tool ---

KUV_IMPLEMENT_CLASS(TMapSpacesFrame, TNelpaFrame, "MapSpacesFrame") {
  using T = TMapSpacesFrame;
  b.Boolean<&T::GetFormActive, &T::SetFormActive>("Active");
  b.FieldInteger<&T::FFormLeft>("FormLeft");
  b.FieldInteger<&T::FFormTop>("FormTop");
  b.FieldBoolean<&T::FShowSMO>("ShowSMO");
  b.FieldInteger<&T::FShowSMOScale>("ShowSMOScale");
  b.FieldInteger<&T::FShowSMOColor>("ShowSMOColor");
  b.FieldBoolean<&T::FShowSMOOverlay>("ShowSMOOverlay");
  b.FieldInteger<&T::FShowSMOOverlayColor>("ShowSMOOverlayColor");
  b.FieldFloat<&T::FShowSMOOverlayH>("ShowSMOOverlayH");
  b.FieldFloat<&T::FShowSMOOverlayV>("ShowSMOOverlayV");
  b.FieldBoolean<&T::FShowGusterberg>("ShowGusterberg");
  b.FieldBoolean<&T::FShowStepan>("ShowStepan");
  b.FieldInteger<&T::FShowGusterbergColor>("ShowGusterbergColor");
  b.FieldInteger<&T::FShowStepanColor>("ShowStepanColor");
  // The two section flags go through setters because the loaded system holds its own copy of the
  // flag, which has to change with them.
  b.Boolean<&T::GetShowGusterbergSections, &T::SetShowGusterbergSections>("ShowGusterbergSections");
  b.Boolean<&T::GetShowStepanSections, &T::SetShowStepanSections>("ShowStepanSections");
  b.FieldInteger<&T::FShowGusterbergSectionsColor>("ShowGusterbergSectionsColor");
  b.FieldInteger<&T::FShowStepanSectionsColor>("ShowStepanSectionsColor");
  // The three Find properties can only be written: the write itself runs the search and moves the
  // view, so they are marked as not stored.
  b.String<nullptr, &T::SetFindGusterbergName>("FindGusterbergName").Stored(false);
  b.String<nullptr, &T::SetFindStepanName>("FindStepanName").Stored(false);
  b.String<nullptr, &T::SetFindSMOName>("FindSMOName").Stored(false);
}

// The base gets the TNoFrame tag and this class makes its own frame. The qualified call names this
// class's version outright, as virtual dispatch does not reach further derived classes during
// construction.
TMapSpacesFrame::TMapSpacesFrame() : TNelpaFrame(TNoFrame{}) { TMapSpacesFrame::CreateFrame(); }

TMapSpacesFrame::~TMapSpacesFrame() {
  delete FForm;
  FForm = nullptr;
}

void TMapSpacesFrame::CreateFrame() {
  // Without a GUI the tool has no frame, which is why users of GetMSFrame test the result for nil.
  if (!StartGui()) return;
  auto* frame = new TMapSpaces_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

TMapSpaces_Frame* TMapSpacesFrame::GetMSFrame() const {
  // The cast relies on CreateFrame having put a TMapSpaces_Frame there.
  return static_cast<TMapSpaces_Frame*>(FFrame.Get());
}

// Looks in three places in turn: the kept reference, an index already among the tool's elements,
// and last a new index filled from the script.
TSMO* TMapSpacesFrame::GetSMO() {
  if (TSMO* smo = FSMO.Get()) return smo;
  // A tool read from a model brings the index it was stored with.
  if (auto* stored = static_cast<TSMO*>(FindElementClass(&TSMO::StaticClass()))) {
    FSMO = stored;
    return stored;
  }
  // The earlier state is restored afterwards rather than cleared, so a caller that was already
  // busy stays busy. While the flag is set, On_tm_MouseMove does not ask for sheet names.
  const bool wasBusy = GetBusy();
  SetBusy(true);
  auto* smo = new TSMO;
  AddElement(smo);
  // The reference is set before the script runs, so a call to GetSMO made meanwhile gets this same
  // index and does not start a second one.
  FSMO = smo;
  try {
    smo->Create_SMO_50_ByScript(ExpandProgramPath("MAPLSMO.TXT"));
  } catch (...) {
    SetBusy(wasBusy);
    throw;
  }
  SetBusy(wasBusy);
  return smo;
}

// Returns the system already held in the field, or reads its file at the first request. The result
// is nil when the file gave nothing or its root element is not a TMaps_SK.
TMaps_SK* TMapSpacesFrame::loadSystem(TElementRef<TMaps_SK>& field, bool& tried, const char* file) {
  if (TMaps_SK* system = field.Get()) return system;
  if (tried) return nullptr;
  // Marked before the attempt, so a file that cannot be loaded is tried once and not again at
  // every mouse move or redraw.
  tried = true;
  const bool wasBusy = GetBusy();
  SetBusy(true);
  TElement* loaded = LoadElementFile(ExpandProgramPath(file));
  SetBusy(wasBusy);
  if (!loaded) return nullptr;
  AddElement(loaded);
  field = As<TMaps_SK>(loaded);
  // The field's address tells which of the two systems was loaded, and with it which section flag
  // it takes over. Later changes of the flag arrive through the SetShow...Sections setters.
  if (TMaps_SK* system = field.Get())
    system->FSections = &field == &FGusterberg ? FShowGusterbergSections : FShowStepanSections;
  return field.Get();
}

TMaps_SK* TMapSpacesFrame::GetGusterberg() {
  return loadSystem(FGusterberg, FGusterbergTried, "KUV\\Klady\\Gusterberg.nel");
}

TMaps_SK* TMapSpacesFrame::GetStepan() {
  return loadSystem(FStepan, FStepanTried, "KUV\\Klady\\Stepan.nel");
}

// One interpreter serves both systems, so drawSystem sets its input, flags and colours anew before
// each run.
TInterpretMap_SK* TMapSpacesFrame::GetSKInterpret() {
  if (TInterpretMap_SK* interpret = FSKInterpret.Get()) return interpret;
  auto* interpret = new TInterpretMap_SK;
  // Naming the sheet under the mouse sets the system's ActualMap; without this flag the sheet last
  // pointed at would be filled red in the drawing.
  interpret->FNoSelect = true;
  AddElement(interpret);
  FSKInterpret = interpret;
  return interpret;
}

// While a tool model is read the flags are only kept: the system's file is
// read when the system is first needed, and takes the flag then.
void TMapSpacesFrame::SetShowGusterbergSections(bool value) {
  FShowGusterbergSections = value;
  if (IsLoadUnderWay()) return;
  // A first request loads the file and loadSystem copies the flag by itself; the assignment here
  // is for a system that was loaded earlier.
  if (TMaps_SK* system = GetGusterberg()) system->FSections = value;
}

void TMapSpacesFrame::SetShowStepanSections(bool value) {
  FShowStepanSections = value;
  if (IsLoadUnderWay()) return;
  if (TMaps_SK* system = GetStepan()) system->FSections = value;
}

void TMapSpacesFrame::HandleMessage(TNelpaMessage*& message, bool& handled) {
  // The base goes first and gets the message by reference, so both the handled flag and the
  // pointer are tested again after it returns.
  TNelpaFrame::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_Hide) on_tm_Hide(message, handled);
}

void TMapSpacesFrame::on_tm_Hide(TNelpaMessage*& message, bool& handled) {
  // Hide messages of other senders are left alone; CloseQuery posts its message with this tool as
  // the sender.
  if (message->GetSender() != this) return;
  handled = true;
  SetFormActive(false);
}

// Opening creates the window if there is none and shows it. Closing deletes it, so each opening
// after a close builds and fills a new one from the current properties.
void TMapSpacesFrame::SetFormActive(bool value) {
  TMapSpaces_Frame* frame = GetMSFrame();
  if (!value) {
    if (FForm) {
      // The position has to be read before the form is deleted. It goes to the stored FormLeft and
      // FormTop, and the next window opens there.
      FFormLeft = FForm->Form->GetLeft();
      FFormTop = FForm->Form->GetTop();
      delete FForm;
      FForm = nullptr;
    }
    if (frame) frame->But->SetDown(false);
    return;
  }
  // A tool model being read does not open the window: the sheet list it
  // needs is read when the user opens it.
  if (IsLoadUnderWay() || !StartGui()) return;
  if (!FForm) {
    FForm = new TMapSpaces_Form(this);
    // The size stays as the form's constructor set it; the position alone is taken from the
    // properties.
    FForm->Form->SetBounds(FFormLeft, FFormTop, FForm->Form->GetWidth(), FForm->Form->GetHeight());
    FForm->Fill();
  }
  FForm->Form->SetVisible(true);
  if (frame) frame->But->SetDown(true);
}

// Shows the element in the graphic window that owns this tool; false when there is no such window.
bool TMapSpacesFrame::zoomTo(TElement* element) {
  auto* window = As<TGraphicForm>(FindClassInOwners(&TGraphicForm::StaticClass()));
  if (!window) return false;
  window->SetElementForProjection(element);
  // Waiting messages are handled while the element still exists, because the callers that pass a
  // temporary sheet or rectangle destroy it right after this returns.
  ProcessMessages();
  return true;
}

// Finds the sheet by name and zooms to it, or with sections on to the section whose number is
// chosen in the combo. An unknown name, a missing system or a missing graphic window ends the
// search quietly.
void TMapSpacesFrame::findCadastreSheet(TMaps_SK* system, const std::string& name, bool sections,
                                        TGuiItemComboBox* sectionCombo) {
  if (name.empty() || !system) return;
  TMap_SK* sheet = system->GetMapByName(name);
  if (!sheet || !FindClassInOwners(&TGraphicForm::StaticClass())) return;
  if (!sections) {
    zoomTo(sheet);
    return;
  }
  // Without the window there is no combo, the text is empty and the conversion below raises
  // EConvertError.
  const std::string text = sectionCombo ? sectionCombo->GetText() : "";
  int32_t number = 0;
  if (!TryStrToInt32Text(text, number))
    throw EConvertError("'" + text + "' is not a valid integer value");
  TMap_SK* section = sheet->CreateSection(number);
  // CreateSection gives nil for a number outside 1 to 20.
  if (!section) return;
  zoomTo(section);
  // The section is a temporary sheet owned by the caller, made just to give the view an extent.
  DestroyElement(section);
}

void TMapSpacesFrame::SetFindGusterbergName(const std::string& value) {
  findCadastreSheet(GetGusterberg(), value, FShowGusterbergSections,
                    FForm ? FForm->Gusterberg.S : nullptr);
}

void TMapSpacesFrame::SetFindStepanName(const std::string& value) {
  findCadastreSheet(GetStepan(), value, FShowStepanSections, FForm ? FForm->Stepan.S : nullptr);
}

void TMapSpacesFrame::SetFindSMOName(const std::string& value) {
  TSMO_50* sheet = GetSMO()->Get_SMO_50_ByAbbrev(value);
  if (!sheet) return;
  // The offsets come straight from the window's combos, not from the written value; with the
  // window closed both are 0.
  const int32_t c = FForm ? IntegerOr0(FForm->Combo_SMO_Col->GetText()) : 0;
  const int32_t r = FForm ? IntegerOr0(FForm->Combo_SMO_Row->GetText()) : 0;
  if (!FindClassInOwners(&TGraphicForm::StaticClass())) return;
  auto* five = new TRectEntity;
  // Columns and rows of 2500 x 2000 are counted from the corner with the largest X and Y. For c =
  // 2 and r = 3 the rectangle reaches from MaxX - 7500 to MaxX - 5000 and from MaxY - 8000 to MaxY
  // - 6000. Digits 0 to 9 cover 25000 x 20000, the grid's cell for 1:50 000.
  const double east = sheet->GetMaxX() - 2500.0 * c, north = sheet->GetMaxY() - 2000.0 * r;
  five->SetByDoubleRect({east - 2500, north - 2000, east, north});
  zoomTo(five);
  DestroyElement(five);
}

void TMapSpacesFrame::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::On_tm_MouseMove(message, handled);
  TDevice* device = GetDevice();
  auto* mouse = As<TNelpaMouseEvent>(message);
  // Names are worked out just while the window is open and the tool is not busy loading; the
  // device's projection is needed to turn the mouse position into model coordinates.
  if (!FForm || GetBusy() || !device || !device->GetProjection() || !mouse) return;
  TPageProjection* projection = device->GetProjection();
  const double x = projection->GetModelX(mouse->GetX());
  const double y = projection->GetModelY(mouse->GetY());
  // The three outcomes differ: "Error" means that the system could not be loaded, the outside text
  // that it has no sheet at this point, and otherwise the name is shown, with the section when
  // sections are on.
  auto nameIn = [&](TMaps_SK* system, bool sections) -> std::string {
    if (!system) return "Error";
    TMap_SK* sheet = system->GetMapByXY(x, y);
    if (!sheet) return kOutside;
    return sections ? sheet->GetFullName() : sheet->GetName();
  };
  // The index follows the order of the AddPage calls in the form's constructor: 0 is SMO, 1
  // Gusterberg, 2 Stepan. A new page placed between them shifts these cases.
  switch (FForm->MSPages->GetActivePageIndex()) {
  case 0: {
    std::string n50, n25, n10, n5, n2;
    GetSMO()->GetSMONamesByCoord(x, y, n50, n25, n10, n5, n2);
    FForm->l_50->SetCaption(n50);
    FForm->l_25->SetCaption(n25);
    FForm->l_10->SetCaption(n10);
    FForm->l_5->SetCaption(n5);
    FForm->l_2->SetCaption(n2);
    break;
  }
  case 1:
    FForm->Gusterberg.Result->SetCaption(nameIn(GetGusterberg(), FShowGusterbergSections));
    break;
  case 2:
    FForm->Stepan.Result->SetCaption(nameIn(GetStepan(), FShowStepanSections));
    break;
  default:
    break;
  }
}

void TMapSpacesFrame::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::On_tm_Review(message, handled);
  // Arms the overlay drawing: a redraw has begun, and on_tm_Done draws when it is reported
  // complete.
  FWaitForDone = true;
}

void TMapSpacesFrame::drawSystem(TMaps_SK* system, bool sections, int32_t color,
                                 int32_t sectionsColor) {
  TDevice* device = GetDevice();
  if (!system || !device) return;
  TInterpretMap_SK* interpret = GetSKInterpret();
  // Input, flags and colours have to be in place before DoIt, since the shared interpreter still
  // holds those of the system drawn before.
  interpret->SetInput(system);
  interpret->FShowSections = sections;
  interpret->FColor = color;
  interpret->FSectionsColor = sectionsColor;
  interpret->Reset(device);
  interpret->DoIt();
  interpret->Close();
}

void TMapSpacesFrame::on_tm_Done(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::on_tm_Done(message, handled);
  // Done messages from other senders leave the flag armed, so the overlays wait for the universal
  // interpreter.
  if (!message || !FWaitForDone || !As<TUniversalInterpret>(message->GetSender())) return;
  // Cleared before drawing, so a further done message draws nothing until the next review.
  FWaitForDone = false;
  if (!GetDevice()) return;
  if (FShowGusterberg)
    drawSystem(GetGusterberg(), FShowGusterbergSections, FShowGusterbergColor,
               FShowGusterbergSectionsColor);
  if (FShowStepan)
    drawSystem(GetStepan(), FShowStepanSections, FShowStepanColor, FShowStepanSectionsColor);
  // The grid comes last and so lies over the cadastre sheets.
  if (FShowSMO) DrawSMOGrid();
}

void TMapSpacesFrame::DrawSMOGrid() {
  TDevice* device = GetDevice();
  if (!device || !device->GetProjection()) return;
  const TDoubleRect view = device->GetProjection()->GetCLipModelView();
  // The cell for 1:5000, also used for any scale not listed below. Each cell is 0.5 x 0.4 m at its
  // scale, for example 25000 / 50000 and 20000 / 50000.
  double w = 2500, h = 2000;
  switch (FShowSMOScale) {
  case 50000:
    w = 25000, h = 20000;
    break;
  case 25000:
    w = 12500, h = 10000;
    break;
  case 10000:
    w = 5000, h = 4000;
    break;
  default:
    break;
  }
  // Far views keep their lines countable: a view past a million lines of
  // either kind draws none.
  if (!(std::fabs(view.MaxX - view.MinX) / w < 1e6 && std::fabs(view.MaxY - view.MinY) / h < 1e6))
    return;
  // trunc rounds towards zero, so the start depends on the sign. With w = 2500, MinX = -742300
  // gives -740000, the first line inside the view, while MinX = 742300 gives 740000, the last line
  // before its edge.
  const double x0 = std::trunc(view.MinX / w) * w;
  const double y0 = std::trunc(view.MinY / h) * h;
  auto vertical = [&](double x) {
    device->MoveTo(x, view.MinY);
    device->LineTo(x, view.MaxY);
  };
  auto horizontal = [&](double y) {
    device->MoveTo(view.MinX, y);
    device->LineTo(view.MaxX, y);
  };
  TPen pen;
  // The overlay is a pair of lines around each grid line, dX or dY away on either side. It is
  // drawn before the grid, which then lies on top.
  if (FShowSMOOverlay) {
    const double dX = FShowSMOOverlayH, dY = FShowSMOOverlayV;
    pen.Color = FShowSMOOverlayColor;
    device->SetPen(pen);
    // Starts one cell earlier when that line's right-hand companion is in view. With w = 2500, dX
    // = 100 and MinX = -742450, x0 is -740000; the line at -742500 is outside, but its companion
    // at -742400 has to be drawn. The end test uses x - dX for the same reason: a line past the
    // right edge can have its left companion in view.
    for (double x = view.MinX < x0 - w + dX ? x0 - w : x0; x - dX <= view.MaxX; x += w) {
      if (x - dX >= view.MinX) vertical(x - dX);
      if (x + dX <= view.MaxX) vertical(x + dX);
    }
    // The same start and end rule for the horizontal pairs, with h and dY.
    for (double y = view.MinY < y0 - h + dY ? y0 - h : y0; y - dY <= view.MaxY; y += h) {
      if (y - dY >= view.MinY) horizontal(y - dY);
      if (y + dY <= view.MaxY) horizontal(y + dY);
    }
  }
  pen.Color = FShowSMOColor;
  device->SetPen(pen);
  for (double x = x0; x <= view.MaxX; x += w) vertical(x);
  for (double y = y0; y <= view.MaxY; y += h) horizontal(y);
}

// --- the form ---

TMapSpaces_Form::TMapSpaces_Form(TMapSpacesFrame* owner) : FTool(owner) {
  Form = new TGuiForm;
  Form->SetCaption("Klady mapových listů");
  Form->SetStayOnTop(true);
  Form->SetBounds(0, 0, 260, 210);
  MSPages = new TGuiPageControl;
  MSPages->SetOwner(Form);
  MSPages->SetParentForm(Form);
  MSPages->SetAlign(TGuiAlign::alClient);
  // The order of these three pages is the page index that On_tm_MouseMove switches on.
  TGuiControl* smoPage = MSPages->AddPage("SMO");
  TGuiControl* gPage = MSPages->AddPage("Gusterberg");
  TGuiControl* sPage = MSPages->AddPage("Sv.Štěpán");

  auto* smoPages = new TGuiPageControl;
  smoPages->SetOwner(Form);
  smoPages->SetParentControl(smoPage);
  smoPages->SetAlign(TGuiAlign::alClient);
  TGuiControl* names = smoPages->AddPage("Názvy");
  TGuiControl* show = smoPages->AddPage("Zobrazit klad SMO");
  const char* captions[] = {"50 :", "25 :", "10 :", "5 :", "2 :"};
  // Addresses of the members, so the loop can make each caption with its result label and store
  // the label in the right field.
  TGuiControl** labels[] = {&l_50, &l_25, &l_10, &l_5, &l_2};
  for (int i = 0; i < 5; ++i) {
    control(TGuiControlKind::Label, Form, names, captions[i], 4, 4 + 18 * i, 30, 16);
    *labels[i] = control(TGuiControlKind::Label, Form, names, " ", 36, 4 + 18 * i, 110, 16);
  }
  Combo_SMO_50 = combo(Form, names, 150, 4, 90);
  Combo_SMO_Col = combo(Form, names, 150, 28, 42);
  Combo_SMO_Row = combo(Form, names, 198, 28, 42);
  // The digits are the column and row offsets that SetFindSMOName multiplies by 2500 and 2000.
  for (TGuiItemComboBox* box : {Combo_SMO_Col, Combo_SMO_Row}) {
    for (int i = 0; i <= 9; ++i) box->AddItem(std::to_string(i));
    box->SetText("0");
  }
  SMOFind = control(TGuiControlKind::Button, Form, names, "Najít", 150, 54, 90, 23);
  SetOnClick(*SMOFind, [this] {
    if (TMapSpacesFrame* t = tool())
      t->SetPropertyStringByName("FindSMOName", Combo_SMO_50->GetText());
  });

  cb_ShowSMO = control(TGuiControlKind::CheckBox, Form, show, "Zobrazit klad SMO", 4, 4, 200, 17);
  SMOPanel = control(TGuiControlKind::Panel, Form, show, "", 4, 24, 236, 26);
  control(TGuiControlKind::Label, Form, SMOPanel, "M 1 :", 4, 4, 30, 16);
  c_SMOScale = combo(Form, SMOPanel, 36, 2, 70);
  // Fill looks for the stored scale by comparing it with these texts, and DrawSMOGrid has a cell
  // size for each, so the three places change together.
  for (const char* item : {"50000", "25000", "10000", "5000"}) c_SMOScale->AddItem(item);
  c_SMOScale->SetText("5000");
  control(TGuiControlKind::Label, Form, SMOPanel, "Barva:", 120, 4, 40, 16);
  SMOColorPanel = control(TGuiControlKind::Panel, Form, SMOPanel, "", 164, 2, 40, 20);
  cb_ShowSMOOverlay =
      control(TGuiControlKind::CheckBox, Form, show, "Zobrazit překryv", 4, 54, 200, 17);
  SMOOverlayPanel = control(TGuiControlKind::Panel, Form, show, "", 4, 74, 236, 26);
  control(TGuiControlKind::Label, Form, SMOOverlayPanel, "dX:", 4, 4, 20, 16);
  ed_SMOOverlayH = control(TGuiControlKind::Edit, Form, SMOOverlayPanel, "0", 24, 2, 36, 21);
  control(TGuiControlKind::Label, Form, SMOOverlayPanel, "dY:", 64, 4, 20, 16);
  ed_SMOOverlayV = control(TGuiControlKind::Edit, Form, SMOOverlayPanel, "0", 84, 2, 36, 21);
  control(TGuiControlKind::Label, Form, SMOOverlayPanel, "(m)", 122, 4, 20, 16);
  control(TGuiControlKind::Label, Form, SMOOverlayPanel, "Barva:", 146, 4, 40, 16);
  SMOOverlayColorPanel = control(TGuiControlKind::Panel, Form, SMOOverlayPanel, "", 188, 2, 40, 20);

  // Ties a check box to a Boolean property. Clicks that come while Fill sets the controls are
  // dropped by the Setting test, so loading the window does not write back to the tool.
  auto writeBool = [this](TGuiControl* box, const char* property) {
    // The inner function copies the pointers, because the parameters of writeBool are gone by the
    // time of a click.
    SetOnClick(*box, [this, box, property] {
      TMapSpacesFrame* t = tool();
      if (!t || Setting) return;
      t->SetPropertyBooleanByName(property, GetChecked(*box));
      EnablingRule();
    });
  };
  writeBool(cb_ShowSMO, "ShowSMO");
  writeBool(cb_ShowSMOOverlay, "ShowSMOOverlay");
  c_SMOScale->OnChange = [this] {
    if (TMapSpacesFrame* t = tool(); t && !Setting)
      t->SetPropertyStringByName("ShowSMOScale", c_SMOScale->GetText());
  };
  SetOnTextChange(*ed_SMOOverlayH, [this] {
    if (TMapSpacesFrame* t = tool(); t && !Setting)
      t->SetPropertyStringByName("ShowSMOOverlayH", ed_SMOOverlayH->GetCaption());
  });
  SetOnTextChange(*ed_SMOOverlayV, [this] {
    if (TMapSpacesFrame* t = tool(); t && !Setting)
      t->SetPropertyStringByName("ShowSMOOverlayV", ed_SMOOverlayV->GetCaption());
  });
  SetOnControlClick(*SMOColorPanel, [this] { ColorClick(SMOColorPanel, "ShowSMOColor"); });
  SetOnControlClick(*SMOOverlayColorPanel,
                    [this] { ColorClick(SMOOverlayColorPanel, "ShowSMOOverlayColor"); });

  buildSystemPage(gPage, Gusterberg, "ShowGusterberg", "ShowGusterbergColor",
                  "ShowGusterbergSections", "ShowGusterbergSectionsColor", "FindGusterbergName");
  buildSystemPage(sPage, Stepan, "ShowStepan", "ShowStepanColor", "ShowStepanSections",
                  "ShowStepanSectionsColor", "FindStepanName");
  Form->OnCloseQuery = [this] { return CloseQuery(); };
}

// Builds one cadastre page; the two pages differ just in the property names, which the handlers
// use to write to the tool.
void TMapSpaces_Form::buildSystemPage(TGuiControl* page, TSystemPage& c, const char* showProperty,
                                      const char* colorProperty, const char* sectionsProperty,
                                      const char* sectionsColorProperty, const char* findProperty) {
  c.Result = control(TGuiControlKind::Label, Form, page, kOutside, 4, 4, 230, 16);
  control(TGuiControlKind::Label, Form, page, "Hledání:", 4, 26, 50, 16);
  c.Q = combo(Form, page, 56, 24, 44);
  c.C = combo(Form, page, 104, 24, 60);
  c.R = combo(Form, page, 168, 24, 44);
  c.SectionLabel = control(TGuiControlKind::Label, Form, page, "Sekce:", 4, 52, 50, 16);
  c.S = combo(Form, page, 56, 50, 44);
  // The numbers that CreateSection accepts.
  for (int i = 1; i <= 20; ++i) c.S->AddItem(std::to_string(i));
  c.S->SetText("1");
  c.Find = control(TGuiControlKind::Button, Form, page, "Najít", 168, 50, 60, 23);
  c.Show = control(TGuiControlKind::CheckBox, Form, page, "Zobrazit klad", 4, 80, 150, 17);
  c.ShowColor = control(TGuiControlKind::Panel, Form, page, "", 168, 78, 40, 20);
  c.ShowSections =
      control(TGuiControlKind::CheckBox, Form, page, "Zobrazit Sekce", 4, 104, 150, 17);
  c.SectionsColor = control(TGuiControlKind::Panel, Form, page, "", 168, 102, 40, 20);
  // Points to the form's own page member, so the handlers can use it after this method has
  // returned.
  TSystemPage* p = &c;
  p->Q->OnChange = [this, p] { QuadrantClick(*p); };
  p->C->OnChange = [this, p] { ColumnClick(*p); };
  SetOnClick(*c.Find, [this, p, findProperty] {
    // The items of R are the sheets' own names, such as "VS-XII-23", so its text alone identifies
    // the sheet and quadrant and column need not be added.
    if (TMapSpacesFrame* t = tool()) t->SetPropertyStringByName(findProperty, p->R->GetText());
  });
  SetOnClick(*c.Show, [this, p, showProperty] {
    if (TMapSpacesFrame* t = tool(); t && !Setting)
      t->SetPropertyBooleanByName(showProperty, GetChecked(*p->Show));
  });
  SetOnClick(*c.ShowSections, [this, p, sectionsProperty] { SectionsClick(*p, sectionsProperty); });
  SetOnControlClick(*c.ShowColor,
                    [this, p, colorProperty] { ColorClick(p->ShowColor, colorProperty); });
  SetOnControlClick(*c.SectionsColor, [this, p, sectionsColorProperty] {
    ColorClick(p->SectionsColor, sectionsColorProperty);
  });
}

TMapSpaces_Form::~TMapSpaces_Form() { delete Form; }

// The overlay panel needs both boxes ticked. Turning the grid off disables the overlay box but
// keeps its tick, so the panel returns when the grid is turned on again.
void TMapSpaces_Form::EnablingRule() {
  const bool smo = GetChecked(*cb_ShowSMO);
  SMOPanel->SetVisible(smo);
  cb_ShowSMOOverlay->SetEnabled(smo);
  SMOOverlayPanel->SetVisible(smo && GetChecked(*cb_ShowSMOOverlay));
}

// Starts the chain quadrant, column, row: each step fills its combo, chooses the first item and
// calls the next step, so the lower lists belong to the choice above. A nil system empties them.
void TMapSpaces_Form::FillQuadrants(TSystemPage& page, TMaps_SK* system) {
  fillWithChildren(page.Q, system);
  QuadrantClick(page);
}

void TMapSpaces_Form::QuadrantClick(TSystemPage& page) {
  fillWithChildren(page.C, chosenEntity(page.Q));
  ColumnClick(page);
}

void TMapSpaces_Form::ColumnClick(TSystemPage& page) {
  fillWithChildren(page.R, chosenEntity(page.C));
}

void TMapSpaces_Form::SectionsClick(TSystemPage& page, const char* property) {
  const bool shown = GetChecked(*page.ShowSections);
  // Visibility follows the box in every case; just the property write below is held back while
  // Fill is running.
  page.SectionLabel->SetVisible(shown);
  page.S->SetVisible(shown);
  if (TMapSpacesFrame* t = tool(); t && !Setting) t->SetPropertyBooleanByName(property, shown);
}

void TMapSpaces_Form::ColorClick(TGuiControl* panel, const char* property) {
  TMapSpacesFrame* t = tool();
  if (!t || Setting) return;
  int32_t color = panel->GetColor();
  // A cancelled dialog leaves both the panel and the property as they were. The panel's colour
  // serves as the dialog's starting value.
  if (!UI().AskColor(color)) return;
  panel->SetColor(color);
  t->SetPropertyLongIntByName(property, color);
}

void TMapSpaces_Form::Fill() {
  TMapSpacesFrame* t = tool();
  if (!t) return;
  // Until this is cleared at the end, the handlers that test it do not write to the tool.
  Setting = true;
  std::vector<std::string> abbreviations;
  TSMO* smo = t->GetSMO();
  // An index without a held matrix counts as having no columns and leaves the list empty.
  for (int c = 0; c < (smo->HeldMatrix() ? smo->HeldMatrix()->Count() : 0); ++c)
    if (TSpaces* column = smo->GetColumn(c))
      for (int r = 0; r < column->Count(); ++r)
        if (auto* sheet = As<TSMO_50>(column->GetSpace(r)))
          abbreviations.push_back(sheet->GetZkratka());
  std::sort(abbreviations.begin(), abbreviations.end());
  Combo_SMO_50->Clear();
  for (const std::string& a : abbreviations) Combo_SMO_50->AddItem(a);
  Combo_SMO_50->SetItemIndex(abbreviations.empty() ? -1 : 0);
  SetChecked(*cb_ShowSMO, t->FShowSMO);
  SetChecked(*cb_ShowSMOOverlay, t->FShowSMOOverlay);
  // A scale that is not in the list, such as 0, leaves -1 and nothing chosen; DrawSMOGrid then
  // uses its 2500 x 2000 cell.
  int32_t scale = -1;
  for (int i = 0; i < c_SMOScale->Count(); ++i)
    if (c_SMOScale->ItemText(i) == std::to_string(t->FShowSMOScale)) scale = i;
  c_SMOScale->SetItemIndex(scale);
  SMOColorPanel->SetColor(t->FShowSMOColor);
  SMOOverlayColorPanel->SetColor(t->FShowSMOOverlayColor);
  // Read as property text, the counterpart of the text that the edit's change handler writes.
  ed_SMOOverlayH->SetCaption(t->GetPropertyStringByName("ShowSMOOverlayH"));
  ed_SMOOverlayV->SetCaption(t->GetPropertyStringByName("ShowSMOOverlayV"));
  EnablingRule();
  // Building this table asks for both systems, so their files are read here at the latest when the
  // window first opens. The page is held by reference, so the loop sets the form's own controls.
  const struct {
    TSystemPage& page;
    bool show, sections;
    int32_t color, sectionsColor;
    TMaps_SK* system;
  } systems[] = {{Gusterberg, t->FShowGusterberg, t->FShowGusterbergSections,
                  t->FShowGusterbergColor, t->FShowGusterbergSectionsColor, t->GetGusterberg()},
                 {Stepan, t->FShowStepan, t->FShowStepanSections, t->FShowStepanColor,
                  t->FShowStepanSectionsColor, t->GetStepan()}};
  for (const auto& s : systems) {
    SetChecked(*s.page.Show, s.show);
    SetChecked(*s.page.ShowSections, s.sections);
    s.page.ShowColor->SetColor(s.color);
    s.page.SectionsColor->SetColor(s.sectionsColor);
    s.page.SectionLabel->SetVisible(s.sections);
    s.page.S->SetVisible(s.sections);
    FillQuadrants(s.page, s.system);
  }
  Setting = false;
}

bool TMapSpaces_Form::CloseQuery() {
  // The hide request is posted because SetFormActive deletes the form, and this handler is still
  // running inside that form's close event.
  if (TMapSpacesFrame* t = tool()) t->PostMsg(tm_Hide, t, nullptr, false);
  return true;
}

void RegisterMapSpacesFrameClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMapSpacesFrame::StaticClass());
}

} // namespace kuv
