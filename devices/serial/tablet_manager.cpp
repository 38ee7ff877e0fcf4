// The tablet manager, its toolbar frame and its two dialogs.
#include "devices/serial/tablet_manager.h"

#include "devices/serial/map_cross.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/transformations.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_dialogs.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_pattern.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <filesystem>

namespace kuv {

namespace {

// A sign, then three decimals.
const char* const residualPattern = "+0.000;-0.000";

TGuiControl* label(TGuiForm* form, const std::string& name, const std::string& caption,
                   int32_t left, int32_t top, int32_t width = 80) {
  TGuiControl* control = PlaceControl(new TGuiControl(TGuiControlKind::Label), form, nullptr, name,
                                      left, top, width, 17);
  control->SetCaption(caption);
  return control;
}

TGuiControl* edit(TGuiForm* form, const std::string& name, int32_t left, int32_t top,
                  int32_t width) {
  return PlaceControl(new TGuiControl(TGuiControlKind::Edit), form, nullptr, name, left, top, width,
                      21);
}

TGuiControl* button(TGuiForm* form, TGuiControl* parent, const std::string& name,
                    const std::string& caption, int32_t left, int32_t top, int32_t width = 75) {
  TGuiControl* control = PlaceControl(new TGuiControl(TGuiControlKind::Button), form, parent, name,
                                      left, top, width, 25);
  control->SetCaption(caption);
  return control;
}

// Returns the control as TGuiSpinEdit rather than TGuiControl, so that the caller can set its
// range, value and OnChange.
TGuiSpinEdit* spin(TGuiForm* form, const std::string& name, int32_t left, int32_t top,
                   int32_t width) {
  auto* control = new TGuiSpinEdit;
  PlaceControl(control, form, nullptr, name, left, top, width, 22);
  return control;
}

// A closing button of a dialog: sets the form's result.
void closes(TGuiForm* form, TGuiControl* control, int32_t result) {
  // The click handler outlives this call, so it keeps a TGuiRef and asks for the form at click
  // time; when that yields null the click does nothing.
  TGuiRef<TGuiForm> ref(form);
  SetOnControlClick(*control, [ref, result] {
    if (TGuiForm* f = ref.Get()) f->SetModalResult(result);
  });
}

// Takes the text as a 32-bit integer; text that does not parse gives the fallback. With the
// fallback 50 used by the delay fields, "abc" becomes 50 and "80" stays 80.
int32_t numberOr(const std::string& text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt32Text(text, value) ? value : fallback;
}

void deliverOnce() { ProcessMessages(); }

} // namespace

// The argument is an action code, not a button number: ed_Change passes the value of a spin edit,
// which runs from 0 to 4. Code 0 and codes outside 1 to 4 give "-".
std::string ButtonToActionString(int32_t aBut) {
  switch (aBut) {
  case 1:
    return "Sejmutí bodu";
  case 2:
    return "Zrušení bodu";
  case 3:
    return "Zrušení linie";
  case 4:
    return "Ukončení linie";
  default:
    return "-";
  }
}

// One row of the point list. Point 3 with residuals 0.5 and -0.25 reads "3.  dx:+0.500  dy:-0.250"
// after eight blanks; the fixed number of decimals and the explicit sign keep rows comparable in
// the list's Courier font.
std::string TransformationTableLine(const TIDBod& point) {
  return "        " + std::to_string(point.FCislo) +
         ".  dx:" + FormatFloatPattern(residualPattern, point.FOdchX, '.') +
         "  dy:" + FormatFloatPattern(residualPattern, point.FOdchY, '.');
}

// --- TTabletManager_Frame ------------------------------------------------------------------------

TTabletManager_Frame::TTabletManager_Frame() {
  // The width is the sum of its parts: the lamp panel ends at 14, a gap of 2 follows, and the tool
  // bar takes 94 from 16 on, which makes 110.
  SetBounds(0, 0, 110, 23);
  SetHint("Tablet");
  TabletPanel = new TGuiControl(TGuiControlKind::Panel);
  TabletPanel->SetOwner(this);
  TabletPanel->SetParentControl(this);
  TabletPanel->SetBounds(0, 4, 14, 14);
  TabletPanel->SetColor(clRed);
  ToolBar1 = new TGuiControl(TGuiControlKind::Panel);
  ToolBar1->SetOwner(this);
  ToolBar1->SetParentControl(this);
  ToolBar1->SetBounds(16, 0, 94, 23);
  // Builds an action that writes "True" to a named property of the frame's tool. The lambda keeps
  // the bare property pointer, so callers must pass text that lives as long as the action, as the
  // string literals below do.
  auto makeAction = [this](const std::string& caption, const char* property) {
    auto* action = new TGuiAction;
    action->SetOwner(this);
    action->SetCaption(caption);
    action->OnExecute = [this, property] {
      // The tool is looked up at each execution, so the actions do nothing until SetTool has been
      // called.
      if (TTool* tool = GetTool()) SetPropStringByName(tool, property, "True");
    };
    return action;
  };
  Tablet_Run = makeAction("Zapnout", "Action_Run");
  Tablet_Settings = makeAction("Nastavení", "Action_Settings");
  Tablet_Transformation = makeAction("Transformace", "Action_Transform");
  // Both transformation actions start disabled, matching the red lamp; ShowRunning enables them
  // once the tablet is switched on.
  Tablet_Transformation->SetEnabled(false);
  Tablet_ShowTrafo = makeAction("Zobrazit body", "Action_ShowTrafo");
  Tablet_ShowTrafo->SetEnabled(false);
  TabletPopupMenu = new TGuiMenu;
  TabletPopupMenu->SetOwner(this);
  // The index of this submenu ties the menu to the button: the actions are added below it, and
  // SetPopupMenu names it as the part to drop down. A plain click on the button runs Tablet_Run
  // instead.
  int items = TabletPopupMenu->AddSubmenu("");
  for (TGuiAction* action : {Tablet_Run, Tablet_Settings, Tablet_Transformation, Tablet_ShowTrafo})
    TabletPopupMenu->AddAction(items, action);
  ToolButton1 = new TGuiSpeedButton;
  ToolButton1->SetOwner(this);
  ToolButton1->SetParentControl(ToolBar1);
  ToolButton1->SetBounds(0, 0, 94, 22);
  ToolButton1->SetCaption("     Tablet   ");
  ToolButton1->SetPopupMenu(TabletPopupMenu, items);
  ToolButton1->OnClick = [this] { Tablet_Run->Execute(); };
}

// Brings the menu and the lamp in line with the state passed in; it does not ask the tablet
// itself. Tablet_Run stays enabled in both states because the same action switches on and off.
void TTabletManager_Frame::ShowRunning(bool on) {
  Tablet_Transformation->SetEnabled(on);
  Tablet_ShowTrafo->SetEnabled(on);
  Tablet_Run->SetChecked(on);
  TabletPanel->SetColor(on ? clLime : clRed);
}

// --- TTabletDialog_Form --------------------------------------------------------------------------

TTabletDialog_Form::TTabletDialog_Form() {
  // Without a running GUI no form or control is made. ShowModal then answers mrCancel, and code
  // that reaches for the controls has to test Form first.
  if (!GuiRunning()) return;
  Form = new TGuiForm;
  Form->SetCaption("TabletDialog_Form");
  Form->SetBounds(Form->GetLeft(), Form->GetTop(), 440, 470);
  label(Form, "Label1", "Konfigurační soubor:", 8, 10, 120);
  ed_ConfigFile = edit(Form, "ed_ConfigFile", 130, 8, 260);
  Button1 = button(Form, nullptr, "Button1", "...", 396, 7, 25);
  SetOnControlClick(*Button1, [this] { Button1Click(); });
  label(Form, "Label2", "Tolerance pohybu:", 8, 40, 120);
  ed_MoveTolerance = spin(Form, "ed_MoveTolerance", 130, 38, 60);
  label(Form, "Label11", "Ch.Delay", 200, 40, 55);
  ed_CharDelay = edit(Form, "ed_CharDelay", 255, 38, 50);
  label(Form, "l_Extra", "Ex.Delay", 310, 40, 55);
  ed_ExtraDelay = edit(Form, "ed_ExtraDelay", 365, 38, 50);
  Button2 = button(Form, nullptr, "Button2", "Test", 8, 70);
  SetOnControlClick(*Button2, [this] { Button2Click(); });
  label(Form, "Label3", "X:", 90, 74, 20);
  l_X = label(Form, "l_X", "-", 110, 74);
  label(Form, "Label4", "Y:", 195, 74, 20);
  l_Y = label(Form, "l_Y", "-", 215, 74);
  label(Form, "Label5", "Tlačítko:", 300, 74, 55);
  l_Button = label(Form, "l_Button", "-", 360, 74, 50);
  l_Text = label(Form, "l_Text", "Zatím nic...", 8, 102, 400);
  label(Form, "Label10", "Tlačítko - Akce", 8, 128, 200);
  // Four rows, one per tablet button, 26 apart: tops 150, 176, 202 and 228. The captions are
  // Label6 to Label9, while the spin edits and action labels are numbered 1 to 4.
  for (int i = 0; i < 4; ++i) {
    int32_t top = 150 + i * 26;
    label(Form, "Label" + std::to_string(6 + i), std::to_string(i + 1), 8, top + 3, 20);
    ed[i] = spin(Form, "ed_" + std::to_string(i + 1), 30, top, 50);
    ed[i]->SetMinValue(0);
    ed[i]->SetMaxValue(4);
    l[i] = label(Form, "l_" + std::to_string(i + 1), "-", 90, top + 3, 200);
    // ed_Change counts from 1, the arrays from 0, hence i + 1.
    ed[i]->OnChange = [this, i] { ed_Change(i + 1); };
  }
  Memo = new TGuiRichEdit;
  PlaceControl(Memo, Form, nullptr, "Memo", 8, 258, 416, 130);
  TGuiControl* panel1 = PlaceControl(new TGuiControl(TGuiControlKind::Panel), Form, nullptr,
                                     "Panel1", 0, 395, 440, 41);
  panel1->SetAlign(TGuiAlign::alBottom);
  BitBtn1 = button(Form, panel1, "BitBtn1", "OK", 260, 8);
  closes(Form, BitBtn1, mrOk);
  BitBtn3 = button(Form, panel1, "BitBtn3", "&Zavřít", 345, 8);
  closes(Form, BitBtn3, mrCancel);
}

TTabletDialog_Form::~TTabletDialog_Form() { delete Form; }

void TTabletDialog_Form::Button1Click() {
  TOpenFileRequest request;
  request.Filter = "soubory *.tot,*.cfg|*.tot;*.cfg|všechny soubory|*.*";
  std::vector<std::string> files;
  // The chosen name goes into the edit field alone. The tool takes it over when the dialog is
  // closed with OK, or hands it to the tablet for a test.
  if (UI().AskOpenFile(request, files) && !files.empty() && ed_ConfigFile)
    ed_ConfigFile->SetCaption(files[0]);
}

// Starts the test through the tool's "Test" property, which runs SetTest(true); that method reads
// the settings back out of this dialog.
void TTabletDialog_Form::Button2Click() {
  if (TTool* tool = FTool.Get()) SetPropStringByName(tool, "Test", "True");
}

// Shows the action name beside the spin edit of the given 1-based row. SetAction_Settings also
// calls it after filling in each value, so the names are right when the dialog opens.
void TTabletDialog_Form::ed_Change(int index) {
  if (index < 1 || index > 4 || !ed[index - 1]) return;
  l[index - 1]->SetCaption(ButtonToActionString(ed[index - 1]->GetValue()));
}

int32_t TTabletDialog_Form::ShowModal() { return Form ? UI().ShowModal(Form) : mrCancel; }

void TTabletDialog_Form::AddMemoLine(const std::string& line) {
  if (Memo) Memo->AddLine(line);
}

void TTabletDialog_Form::ClearMemo() {
  if (Memo) Memo->Clear();
}

// --- TTransformationTableDialog_Form -------------------------------------------------------------

TTransformationTableDialog_Form::TTransformationTableDialog_Form() {
  if (!GuiRunning()) return;
  Form = new TGuiForm;
  Form->SetBounds(Form->GetLeft(), Form->GetTop(), 520, 300);
  LB = new TGuiCheckListBox;
  PlaceControl(LB, Form, nullptr, "LB", 0, 0, 520, 258);
  LB->SetAlign(TGuiAlign::alClient);
  LB->SetFontName("Courier");
  LB->OnClickCheck = [this] { LBClickCheck(); };
  TGuiControl* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), Form, nullptr,
                                    "Panel1", 0, 258, 520, 41);
  panel->SetAlign(TGuiAlign::alBottom);
  BitBtn2 = button(Form, panel, "BitBtn2", "&Nová", 4, 8, 80);
  // The results set here are the cases of the switch in SetAction_Transform: 1 starts a new table,
  // 4 goes on adding points, 6 saves the table, and 2 falls to the default, which loads the saved
  // one.
  closes(Form, BitBtn2, 1);
  BitBtn5 = button(Form, panel, "BitBtn5", "&Další body", 88, 8, 80);
  closes(Form, BitBtn5, 4);
  BitBtn6 = button(Form, panel, "BitBtn6", "Přepočítat", 172, 8, 80);
  BitBtn6->SetEnabled(false);
  BitBtn1 = button(Form, panel, "BitBtn1", "&Otevřít", 256, 8, 80);
  BitBtn1->SetEnabled(false);
  closes(Form, BitBtn1, 6);
  BitBtn3 = button(Form, panel, "BitBtn3", "&Použít", 340, 8, 80);
  closes(Form, BitBtn3, 6);
  BitBtn4 = button(Form, panel, "BitBtn4", "&Storno", 424, 8, 80);
  closes(Form, BitBtn4, 2);
}

TTransformationTableDialog_Form::~TTransformationTableDialog_Form() { delete Form; }

// Rebuilds the list from the table. It can be called again for the same table to show changed
// residuals, but the selection must then be restored by the caller.
void TTransformationTableDialog_Form::SetTrTable(TTransformationTable* value) {
  FTrTable = value;
  if (!LB) return;
  LB->Clear();
  if (!value) return;
  for (int32_t i = 0; i < value->Count(); ++i) {
    TIDBod* point = value->GetIDBod(i);
    if (!point) continue;
    // The row keeps its table index as item data, because skipped entries make the two differ: if
    // index 1 yields no point, row 1 carries index 2.
    int32_t item = LB->AddItem(TransformationTableLine(*point), static_cast<uint64_t>(i));
    LB->SetChecked(item, point->FActive);
  }
}

// Runs when a check box is clicked: the point is switched in or out of the calculation, the
// transformation is computed again, and the list is rebuilt with the new residuals. Needs
// SetTransformation and SetTrTable beforehand.
void TTransformationTableDialog_Form::LBClickCheck() {
  if (!FTransformation || !FTrTable || !LB) return;
  int32_t item = LB->GetItemIndex();
  if (item < 0 || item >= LB->Count()) return;
  // The model's flag is flipped instead of reading the box; the rebuild below then sets the box
  // from the flag, so the two agree.
  if (TIDBod* point = FTrTable->GetIDBod(static_cast<int>(LB->ItemData(item))))
    point->FActive = !point->FActive;
  FTransformation->Initialize();
  FTransformation->EvaluateDifferences();
  SetTrTable(FTrTable);
  // Clearing the list loses the selected row. The rebuild adds the same points in the same order,
  // so the old row number still names the same point.
  LB->SetItemIndex(item);
}

int32_t TTransformationTableDialog_Form::ShowModal() {
  return Form ? UI().ShowModal(Form) : mrCancel;
}

// --- TTabletManagerFrame -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTabletManagerFrame, TNelpaFrame, "Tablet") {
  using T = TTabletManagerFrame;
  b.String<&T::GetBActionsString, &T::SetBActionsString>("BActionsString");
  b.String<&T::GetConfigFile, &T::SetConfigFile>("ConfigFile");
  b.Integer<&T::GetMoveTolerance, &T::SetMoveTolerance>("MoveTolerance");
  b.String<&T::GetTransformationTableFile, &T::SetTransformationTableFile>(
      "TransformationTableFile");
  b.Boolean<&T::GetTest, &T::SetTest>("Test").Stored(false);
  // The four Action_ properties are commands: they have no getter, and their setters ignore the
  // value, so writing "False" runs the action just as "True" does. Stored(false) keeps them out of
  // the saved properties.
  b.Boolean<nullptr, &T::SetAction_Run>("Action_Run").Stored(false);
  b.Boolean<nullptr, &T::SetAction_Transform>("Action_Transform").Stored(false);
  b.Boolean<nullptr, &T::SetAction_Settings>("Action_Settings").Stored(false);
  b.Boolean<nullptr, &T::SetAction_ShowTrafo>("Action_ShowTrafo").Stored(false);
  b.Integer<&T::GetCharDelayTime, &T::SetCharDelayTime>("CharDelayTime", TOrdType::otULong);
  b.Integer<&T::GetExtraDelayTime, &T::SetExtraDelayTime>("ExtraDelayTime", TOrdType::otUWord);
}

TTabletManagerFrame::TTabletManagerFrame() : TNelpaFrame(TNoFrame{}) {
  // The qualified call runs this class's CreateFrame, whatever a derived class defines, since
  // derived parts do not exist yet at this point.
  TTabletManagerFrame::CreateFrame();
}

TTabletManagerFrame::~TTabletManagerFrame() {
  delete FDialog;
  FDialog = nullptr;
}

// Without a GUI no frame is made, so users of GetTFrame must test for null, as SetAction_Run does.
void TTabletManagerFrame::CreateFrame() {
  if (!GuiRunning()) return;
  auto* frame = new TTabletManager_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

TTabletManager_Frame* TTabletManagerFrame::GetTFrame() const {
  // The cast is unchecked: it holds as long as FFrame is given nothing but the frame made in
  // CreateFrame.
  return static_cast<TTabletManager_Frame*>(FFrame.Get());
}

std::string TTabletManagerFrame::TableFileName() { return ExpandProgramPath("TrTable.ott"); }

// Writes the four actions without separators, "1234" for the default set. SetBActionsString reads
// one character per button, so the text reads back correctly only while each action is a single
// digit.
std::string TTabletManagerFrame::GetBActionsString() const {
  std::string text;
  for (int32_t action : FBActions) text += std::to_string(action);
  return text;
}

// Fewer than four characters restore the default set, so "12" gives 1, 2, 3, 4. Otherwise each of
// the first four characters counts by itself: "1x30" gives 1, 0, 3, 0, and characters after the
// fourth are ignored.
void TTabletManagerFrame::SetBActionsString(const std::string& value) {
  if (value.size() < 4) {
    FBActions = {1, 2, 3, 4};
    return;
  }
  for (size_t i = 0; i < 4; ++i)
    FBActions[i] = value[i] >= '0' && value[i] <= '9' ? value[i] - '0' : 0;
}

// Translates a 1-based tablet button into its configured action; a number outside 1 to 4,
// including 0 for no button, gives 0.
int32_t TTabletManagerFrame::GetAction(int button) const {
  return button >= 1 && button <= 4 ? FBActions[static_cast<size_t>(button - 1)] : 0;
}

void TTabletManagerFrame::RegisterCursors() { NewCursorname("XHAIR"); }

void TTabletManagerFrame::On_Activate() {
  // Going through -1 makes the index change even when it was 0 before.
  SetCursorIndex(-1);
  SetCursorIndex(0);
  postStatusText();
}

void TTabletManagerFrame::EndFlashTool() { On_Activate(); }

void TTabletManagerFrame::On_tm_Review(TNelpaMessage*&, bool&) {
  // Marks the XOR cross as not on the page, so the next report draws it without first drawing over
  // the old position, which would leave a stray cross there.
  FCursorVisible = false;
  if (FtmfStatus == tmfsEditTransformation) drawIdenticalPoints();
}

// A delay below 20 is replaced by 50, not raised to 20: 19 becomes 50 while 20 stays. Run and
// Settings both apply this before using the values.
void TTabletManagerFrame::applyDelayRule() {
  if (FCharDelayTime < 20) FCharDelayTime = 50;
  if (FExtraDelayTime < 20) FExtraDelayTime = 50;
}

// Makes the tablet on first need and keeps it for later calls. Its reports all enter the tool
// through TabletProcedure, both in a test and in normal work.
void TTabletManagerFrame::ensureTablet() {
  if (FTablet) return;
  auto* tablet = new TTablet;
  AddElement(tablet);
  FTablet = tablet;
  tablet->onTabletAction = [this](double x, double y, int32_t button, bool changed) {
    TabletProcedure(x, y, button, changed);
  };
}

void TTabletManagerFrame::ensureTransformation() {
  if (FTransformation) return;
  auto* transformation = new TTransformation_Afinni2D;
  AddElement(transformation);
  FTransformation = transformation;
}

// A new table goes to the transformation at once, which owns every table
// of the tool (and frees the one it held before).
TTransformationTable* TTabletManagerFrame::ensureTable() {
  if (FTransformationTable) return FTransformationTable.Get();
  // The transformation has to exist before the table, because the table is handed to it a few
  // lines below.
  ensureTransformation();
  auto* table = new TTransformationTable;
  FTransformationTable = table;
  FTransformation->SetTransformationTable(table);
  return table;
}

// Replaces the current table by the saved one. When the file is missing, or holds something other
// than a table, the table in memory stays as it is.
void TTabletManagerFrame::loadTable() {
  std::string path = TableFileName();
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return;
  TElement* loaded = LoadElementFile(path);
  auto* table = As<TTransformationTable>(loaded);
  if (!table) {
    // An element of another class has been handed to nobody, so it is freed here.
    delete loaded;
    return;
  }
  ensureTransformation();
  FTransformationTable = table;
  FTransformation->SetTransformationTable(table);
}

// Writes the current table, making an empty one if there is none. An exception from the writing
// does not leave the method: it turns into false and a line in the protocol.
bool TTabletManagerFrame::saveTable() {
  TTransformationTable* table = ensureTable();
  TSave* saver = TSave::CreateAll(TableFileName());
  saver->SetInput(table);
  bool written = true;
  try {
    saver->DoIt();
  } catch (...) {
    written = false;
  }
  // The table belongs to the transformation, so it is detached before the saver is deleted.
  saver->SetInput(nullptr);
  delete saver;
  if (!written) PostTextMsg(tm_AddToProtocol, "Unable to write to " + TableFileName(), nullptr);
  return written;
}

// Switches the tablet on or off, depending on its present state. The settings are passed to it
// before SetActive, so changes made since the last run count from the next start.
void TTabletManagerFrame::SetAction_Run(bool) {
  applyDelayRule();
  ensureTablet();
  TTablet* tablet = FTablet.Get();
  tablet->SetRTOCharDelayTime(FCharDelayTime);
  tablet->SetRTOExtraDelayTime(FExtraDelayTime);
  tablet->SetConfigFile(FConfigFile);
  tablet->SetMoveTolerance(FMoveTolerance);
  // Loaded only when the tool has no table yet, so points already held in memory are not replaced
  // by those in the file.
  if (!FTransformationTable) loadTable();
  bool on = !tablet->GetActive();
  tablet->SetActive(on);
  if (TTabletManager_Frame* frame = GetTFrame()) frame->ShowRunning(on);
  drawTabletCursor();
}

// Receives each tablet report and treats it by mode: a test shows the raw values in the dialog,
// normal work turns them into model positions and events, and editing takes the source half of a
// point pair.
void TTabletManagerFrame::TabletProcedure(double aX, double aY, int32_t Button,
                                          bool ButtonChanged) {
  if (FTest) {
    if (FDialog && FDialog->l_X) {
      FDialog->l_X->SetCaption(FloatToStrGeneral(aX));
      FDialog->l_Y->SetCaption(FloatToStrGeneral(aY));
      FDialog->l_Button->SetCaption(std::to_string(Button));
    }
    // Nothing goes to the owners during a test, even if a usable transformation exists.
    return;
  }
  if (FtmfStatus == tmfsNIL) {
    TTransformation_Afinni2D* transformation = FTransformation.Get();
    // Without a table, or with a transformation in error, there is no valid model position, so the
    // report is dropped.
    if (!transformation || transformation->GetError() >= 1 ||
        !transformation->GetTransformationTable())
      return;
    FTX = aX;
    FTY = aY;
    double mx = 0, my = 0;
    transformation->TransformXY(aX, aY, mx, my);
    // Events go out when a button goes down. Releases, held buttons and plain movement send none;
    // they just move the cursor below.
    if (ButtonChanged && Button > 0) {
      int32_t action = GetAction(Button);
      if (action == 4) drawTabletCursor();
      UI().Beep();
      for (int i = 0, n = GetOwnersCount(); i < n; ++i)
        if (auto* owner = dynamic_cast<TElement*>(GetOwnerEntity(i)))
          PostExternalDeviceEvent(tm_ExternalDeviceDown, owner, action, mx, my);
    }
    TDevice* device = GetDevice();
    TPageProjection* projection = device ? device->GetProjection() : nullptr;
    // The projection is needed for the cursor alone, so the events above have already been posted
    // even when there is no page to draw on.
    if (!projection) return;
    int32_t px = projection->GetPageX(mx), py = projection->GetPageY(my);
    // The cross moves only when the page position changes. From (100,80) to (101,80), the first
    // drawing removes the old cross by XOR, the second shows the new one. When none is visible,
    // the removing step is left out.
    if (px != FLastX || py != FLastY) {
      if (FCursorVisible)
        drawTabletCursor();
      else
        FCursorVisible = true;
      FLastX = px;
      FLastY = py;
      drawTabletCursor();
    }
    return;
  }
  // While a transformation is edited, just a newly pressed button with action 1 counts, and only
  // after a target point has been clicked.
  if (FTrEditStatus == tresWaitingForTablet && ButtonChanged && GetAction(Button) == 1) {
    UI().Beep();
    TTransformationTable* table = ensureTable();
    // The last point is the one On_tm_MouseDown has just added with its target position. The raw
    // tablet position completes it, and the status goes back to waiting for the next target.
    if (table->Count() > 0)
      if (TIDBod* point = table->GetIDBod(table->Count() - 1)) {
        point->FzX = aX;
        point->FzY = aY;
        setEditStatus(tresWaitingForMouse);
        drawPointLabel(FLastX, FLastY, std::to_string(point->FCislo));
      }
  }
}

// Shows the point table and acts on the button that closed it. Adding points is not done here: the
// method just sets the editing state, and a right click in On_tm_MouseDown brings the dialog back.
void TTabletManagerFrame::SetAction_Transform(bool) {
  ensureTransformation();
  TTransformationTable* table = ensureTable();
  FTransformation->SetTransformationTable(table);
  FTransformation->EvaluateDifferences();
  int32_t result = mrCancel;
  {
    TTransformationTableDialog_Form dialog;
    if (dialog.Form) dialog.Form->SetCaption(FTransformationTableFile);
    dialog.SetTransformation(FTransformation.Get());
    dialog.SetTrTable(table);
    result = dialog.ShowModal();
  }
  switch (result) {
  case 1:
    // Forgetting the table makes ensureTable create a new one at the next target click; the old
    // one stays with the transformation until then.
    FTransformationTable = nullptr;
    [[fallthrough]];
  case 4:
    FtmfStatus = tmfsEditTransformation;
    setEditStatus(tresWaitingForMouse);
    PostMsgToOwners(tm_ToolSelected, this, false);
    break;
  case 6:
    PostMsgToOwners(tm_ToolSelected, nullptr, false);
    FtmfStatus = tmfsNIL;
    setEditStatus(tresNIL);
    saveTable();
    break;
  default:
    PostMsgToOwners(tm_ToolSelected, nullptr, false);
    FtmfStatus = tmfsNIL;
    setEditStatus(tresNIL);
    // Cancelling reads the saved table again, which discards the points and check marks changed
    // since it was last written, provided the file exists.
    loadTable();
    break;
  }
}

// The status is set before the messages are processed, because handlers run inside this call and
// must already see the new state.
void TTabletManagerFrame::setEditStatus(TTrEditStatus status) {
  FTrEditStatus = status;
  postStatusText();
  ProcessMessages();
}

void TTabletManagerFrame::postStatusText() {
  // Outside editing a single blank is sent, which replaces the last prompt.
  const char* text = FTrEditStatus == tresWaitingForMouse    ? "Sejměte cílový bod myší ..."
                     : FTrEditStatus == tresWaitingForTablet ? "Sejměte zdrojový bod tabletem ..."
                                                             : " ";
  PostTextMsgToOwners(tm_ShowText, text);
}

// Collects the target half of a point pair with the left button and ends the editing with the
// right one. Clicks are left alone outside editing and while a flash tool is at work.
void TTabletManagerFrame::On_tm_MouseDown(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || FtmfStatus != tmfsEditTransformation || GetFlashTool()) return;
  if (mouse->GetButton() == mbRight) {
    // The event itself is changed, so whoever handles it afterwards no longer sees a right click.
    mouse->SetButton(mbMiddle);
    TTransformationTable* table = FTransformationTable.Get();
    // In this state the last point has a target but no source position yet, so the unfinished pair
    // is removed before the table is shown.
    if (FTrEditStatus == tresWaitingForTablet && table && table->Count() > 0)
      delete table->Get(table->Count() - 1);
    SetAction_Transform(true);
    return;
  }
  if (mouse->GetButton() != mbLeft || FTrEditStatus != tresWaitingForMouse) return;
  // The click position is kept because TabletProcedure writes the point's number beside it once
  // the source position arrives.
  FLastX = mouse->GetX();
  FLastY = mouse->GetY();
  TTransformationTable* table = ensureTable();
  auto* point = new TIDBod;
  // Numbered before it is added: with two points in the table the new one gets number 3.
  point->FCislo = table->Count() + 1;
  TDevice* device = GetDevice();
  if (TPageProjection* projection = device ? device->GetProjection() : nullptr) {
    point->FcX = projection->GetModelX(FLastX);
    point->FcY = projection->GetModelY(FLastY);
  }
  table->AddElement(point);
  setEditStatus(tresWaitingForTablet);
  drawTargetCross(FLastX, FLastY);
}

// Drawing twice at the same position restores the page, so each call either shows or removes the
// cross. Callers must keep FLastX and FLastY unchanged between the two.
void TTabletManagerFrame::drawTabletCursor() {
  DrawXorCross(GetDevice(), FLastX, FLastY, 5);
  if (OnCursorDrawn) OnCursorDrawn();
}

void TTabletManagerFrame::drawTargetCross(int32_t x, int32_t y) {
  TDevice* device = GetDevice();
  if (TCanvas* canvas = device ? device->GetHandle() : nullptr) {
    // Copy mode, unlike the XOR cursor: drawing the same cross again leaves it visible.
    canvas->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
    canvas->MoveTo(x - 10, y);
    canvas->LineTo(x + 10, y);
    canvas->MoveTo(x, y - 10);
    canvas->LineTo(x, y + 10);
  }
  deliverOnce();
}

void TTabletManagerFrame::drawPointLabel(int32_t x, int32_t y, const std::string& text) {
  TDevice* device = GetDevice();
  if (TCanvas* canvas = device ? device->GetHandle() : nullptr) {
    TCanvasFont font = canvas->Font();
    font.Color = clRed;
    font.Name = "Arial";
    font.Height = TCanvasFont::HeightOfSize(20, 96);
    canvas->SetFont(font);
    canvas->TextOut(x + 5, y, text);
  }
  deliverOnce();
}

// Draws the whole table, inactive points included. Page positions are computed afresh from the
// model coordinates, so the marks fit the projection in force at the time.
void TTabletManagerFrame::drawIdenticalPoints() {
  TTransformationTable* table = FTransformationTable.Get();
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!table || !projection) return;
  for (int32_t i = 0; i < table->Count(); ++i) {
    TIDBod* point = table->GetIDBod(i);
    if (!point) continue;
    int32_t x = projection->GetPageX(point->FcX), y = projection->GetPageY(point->FcY);
    drawTargetCross(x, y);
    drawPointLabel(x, y, std::to_string(point->FCislo));
  }
}

void TTabletManagerFrame::SetAction_ShowTrafo(bool) { drawIdenticalPoints(); }

// Messages are kept only while the settings dialog exists; at other times they are dropped.
void TTabletManagerFrame::TabletProcessError(uint32_t place, uint32_t code,
                                             const std::string& msg) {
  if (FDialog)
    FDialog->AddMemoLine("Code " + std::to_string(code) + " at " + std::to_string(place) +
                         " Text: " + msg);
}

namespace {

// Adapts the plain function that a TMethod calls to the member function. The data pointer is the
// tool stored in SetAction_Settings, and an object of another class is ignored.
void tabletProcessErrorThunk(TObject* data, TObject*, uint32_t place, uint32_t code,
                             const std::string& msg) {
  if (auto* tool = As<TTabletManagerFrame>(data)) tool->TabletProcessError(place, code, msg);
}
// The TMethod holds the address of this object, so it has to be static rather than local to
// SetAction_Settings.
TMethodCode tabletProcessErrorCode{"TTabletManagerFrame.TabletProcessError",
                                   &tabletProcessErrorThunk};

} // namespace

// Edits the settings in a modal dialog, from which a test can be run. OK copies the fields to the
// tool, any other result puts the earlier values back. The button actions need no copy, as they
// are written on OK alone.
void TTabletManagerFrame::SetAction_Settings(bool) {
  applyDelayRule();
  ensureTablet();
  TTablet* tablet = FTablet.Get();
  std::string configFile = FConfigFile;
  int32_t moveTolerance = FMoveTolerance;
  // Remembered because ending the test below switches the tablet off; the last line of the method
  // restores this state.
  bool wasActive = tablet->GetActive();
  uint32_t charDelay = FCharDelayTime;
  uint16_t extraDelay = FExtraDelayTime;
  FDialog = new TTabletDialog_Form;
  FDialog->SetTool(this);
  if (FDialog->Form) {
    FDialog->ed_ConfigFile->SetCaption(FConfigFile);
    FDialog->ed_MoveTolerance->SetValue(FMoveTolerance);
    for (int i = 0; i < 4; ++i) {
      FDialog->ed[static_cast<size_t>(i)]->SetValue(FBActions[static_cast<size_t>(i)]);
      FDialog->ed_Change(i + 1);
    }
    FDialog->ed_CharDelay->SetCaption(std::to_string(FCharDelayTime));
    FDialog->ed_ExtraDelay->SetCaption(std::to_string(FExtraDelayTime));
  }
  RegisterMethodCode(tabletProcessErrorCode);
  tablet->OnProcessError = TMethod{&tabletProcessErrorCode, this};
  int32_t result = FDialog->ShowModal();
  // The handler is removed before the dialog it reports to is deleted.
  tablet->OnProcessError = TMethod{};
  SetTest(false);
  if (result == mrOk && FDialog->Form) {
    FConfigFile = FDialog->ed_ConfigFile->GetCaption();
    // The tolerance is taken over only together with a file name; with an empty name the old one
    // stays, while the actions and delays are still accepted.
    if (!FConfigFile.empty()) FMoveTolerance = FDialog->ed_MoveTolerance->GetValue();
    for (size_t i = 0; i < 4; ++i) FBActions[i] = FDialog->ed[i]->GetValue();
    // A field that is no number counts as 50. A number below 20 is stored as typed and corrected
    // by applyDelayRule at the next run or opening of the settings.
    FCharDelayTime = static_cast<uint32_t>(numberOr(FDialog->ed_CharDelay->GetCaption(), 50));
    FExtraDelayTime = static_cast<uint16_t>(numberOr(FDialog->ed_ExtraDelay->GetCaption(), 50));
  } else {
    FConfigFile = configFile;
    FMoveTolerance = moveTolerance;
    FCharDelayTime = charDelay;
    FExtraDelayTime = extraDelay;
  }
  delete FDialog;
  // TabletProcedure, TabletProcessError and SetTest recognise a closed dialog by this null.
  FDialog = nullptr;
  tablet->SetActive(wasActive);
}

// False ends the test and switches the tablet off, whether or not a test was running. True needs
// the open settings dialog, since both the settings and the results live in its fields; without it
// the test stays off.
void TTabletManagerFrame::SetTest(bool value) {
  if (!value) {
    FTest = false;
    if (TTablet* tablet = FTablet.Get()) tablet->SetActive(false);
    ProcessMessages();
    return;
  }
  if (!FDialog || !FDialog->Form) {
    FTest = false;
    return;
  }
  // Set before the tablet is opened, so that its first report already goes to the dialog and not
  // to the owners.
  FTest = true;
  ensureTablet();
  TTablet* tablet = FTablet.Get();
  FDialog->ClearMemo();
  FDialog->l_Text->SetCaption("Zatím nic...");
  // The tablet is closed first, so that the settings below are in place before it is opened again.
  tablet->SetActive(false);
  FDialog->l_X->SetCaption("-");
  FDialog->l_Y->SetCaption("-");
  FDialog->l_Button->SetCaption("-");
  ProcessMessages();
  // The values come from the fields, not from the tool's members: a test tries settings that have
  // not been accepted yet.
  tablet->SetConfigFile(FDialog->ed_ConfigFile->GetCaption());
  tablet->SetMoveTolerance(FDialog->ed_MoveTolerance->GetValue());
  tablet->SetRTOCharDelayTime(
      static_cast<uint32_t>(numberOr(FDialog->ed_CharDelay->GetCaption(), 50)));
  tablet->SetRTOExtraDelayTime(
      static_cast<uint16_t>(numberOr(FDialog->ed_ExtraDelay->GetCaption(), 50)));
  // Reads the delays back, so the fields show what the tablet holds, for example 50 after text
  // that was no number.
  FDialog->ed_CharDelay->SetCaption(std::to_string(tablet->GetRTOCharDelayTime()));
  FDialog->ed_ExtraDelay->SetCaption(std::to_string(tablet->GetRTOExtraDelayTime()));
  // Cleared a second time, so that the memo shows messages from the opening below and not those
  // from closing or setting up.
  FDialog->ClearMemo();
  tablet->SetActive(true);
  // SetActive returns no verdict here; whether the opening worked is read from GetActive
  // afterwards.
  FDialog->l_Text->SetCaption(tablet->GetCommPort() + (tablet->GetActive()
                                                           ? ": Tablet zřejmě funguje"
                                                           : ": Tablet evidentně stávkuje"));
  ProcessMessages();
}

void RegisterTabletManagerClasses() { RegisterElementClass(&TTabletManagerFrame::StaticClass()); }

} // namespace kuv
