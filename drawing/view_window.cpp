// The standard view window's tool: construction, input and envelope, the redraw with its pending
// redraw and quit, the scale, keys, mouse and wheel, tools and their menu items, and pictures.
#include "drawing/view_window.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/universal_interpret.h"
#include "drawing/window_views.h"
#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kuv {

namespace {

// Joins a form, an image device and a universal renderer into a view window driven by messages.
// HandleMessage offers a message to the active tool first, except a redraw, then to the inherited
// handlers and the ones here. Commands that change the view alter the projection first and then
// post a break with a redraw, so they never draw themselves. A redraw or quit that arrives while
// the renderer is drawing is put off, and actOnPending carries it out after the drawing. The form
// may be missing, so the methods that use it test for it.
constexpr uint16_t vkEscape = 27;
constexpr uint16_t vkF5 = 116;
constexpr uint16_t vkF6 = 117;
constexpr const char* kTransparencyScript = "$SCRIPT\\FormTool_CheckTransparency.pex";

// The scale as the status line shows it: three decimals under 10, else a whole number.
std::string scaleText(double s) {
  // For example, 2.5 gives "2.500" and 1234.6 gives "1235".
  if (s < 10) return FloatToStrFixed(s, 3, '.');
  return FloatToStrFixed(std::nearbyint(s), 0, '.');
}

// A model coordinate: fixed with three decimals after rounding to 12 significant digits.
std::string coordinateText(double v) {
  // Infinity and NaN have no usable logarithm, so they skip the rounding below.
  if (!std::isfinite(v)) return FloatToStrGeneral(v);
  if (v != 0) {
    // The number of digits before the decimal point: 1234.5 has a logarithm of about 3.09, which
    // gives 4. Zero is kept out because its logarithm is not finite.
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    if (digits > 12) return FloatToStrGeneral(v);
    const double unit = std::pow(10.0, digits - 12);
    // Rounding matters only when twelve digits end before the third decimal, that is from ten
    // whole digits up. For 1234567890.1234 the unit is 0.01, and the result is 1234567890.12,
    // shown as 1234567890.120. Smaller numbers are already rounded more coarsely by the three
    // decimals.
    if (digits - 12 > -3) v = std::nearbyint(v / unit) * unit;
  }
  return FloatToStrFixed(v, 3);
}

} // namespace

KUV_IMPLEMENT_CLASS(TFormToolManager, TInteractiveTool, "ViewWindow") {
  using T = TFormToolManager;
  b.Boolean<&T::GetCloseAfterPrinting, &T::SetCloseAfterPrinting>("CloseAfterPrinting");
  b.Boolean<&T::GetQuickView, &T::SetQuickView>("QuickView");
  b.String<&T::GetPrintToFileName, &T::SetPrintToFileName>("PrintToFileName");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
  b.String<&T::GetOnPrinterChangedScript, &T::SetOnPrinterChangedScript>("OnPrinterChangedScript");
  b.Boolean<nullptr, &T::SetSimpleMenu>("SimpleMenu").Stored(false);
  b.Object<TInteractiveTool, nullptr, &T::SetNextTool>("NextTool").Stored(false);
  b.String<&T::GetActiveToolName, &T::SetActiveToolName>("ActiveToolName").Stored(false);
  b.String<&T::GetActiveToolClassName, &T::SetActiveToolClassName>("ActiveToolClassName")
      .Stored(false);
  b.Integer<&T::GetPageColor, &T::SetPageColor>("PageColor").Stored(false);
  b.Object<TProjection, &T::GetProjection, nullptr>("Projection").Stored(false);
  b.Object<TInterpretScript, &T::GetInterpretScript, &T::SetInterpretScript>("InterpretScript")
      .Stored(false);
  b.Integer<&T::GetLeft, &T::SetLeft>("Left").Stored(false);
  b.Integer<&T::GetTop, &T::SetTop>("Top").Stored(false);
  b.Integer<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Integer<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.String<&T::GetCaption, &T::SetCaption>("Caption").Stored(false);
  b.Boolean<nullptr, &T::SetBreakReView>("BreakReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForReView>("ElementForReView").Stored(false);
  b.Object<TElement, nullptr, &T::SetElementForKillReView>("ElementForKillReView").Stored(false);
  b.Boolean<nullptr, &T::SetFreeForm>("FreeForm").Stored(false);
  b.String<nullptr, &T::SetLoadFromFile>("LoadFromFile").Stored(false);
  b.String<nullptr, &T::SetSaveToFile>("SaveToFile").Stored(false);
  b.Boolean<nullptr, &T::SetPrintIt>("PrintIt").Stored(false);
  b.Boolean<&T::GetTile, &T::SetTile>("Tile").Stored(false);
  b.Boolean<nullptr, &T::SetPrinterChanged>("PrinterChanged").Stored(false);
}

TFormToolManager::TFormToolManager() {
  // The order counts: the bitmap needs both form and device, the renderer must exist before it is
  // given the device, and the default tool comes last because SetNextTool passes the finished
  // device on to it.
  CreateImageForm();
  CreateImageDevice();
  AttachImageBitmap();
  CreateViewInterpret();
  AttachInterpretDevice();
  CreateDefaultTool();
}

TFormToolManager::~TFormToolManager() {
  // The form goes first because it refers back to this tool; the renderers set aside by
  // FreeElement follow.
  freeForm();
  FRetired.FreeAll();
  // The device is freed after this body; it must not keep the picture.
  FPicture.Detach(GetDevice());
}

void TFormToolManager::ForgetChild(TElement* child) { TInteractiveTool::ForgetChild(child); }

// --- construction --------------------------------------------------------------------------

void TFormToolManager::CreateImageForm() {
  try {
    RequireGui();
  } catch (const std::exception&) {
    return; // no windowing layer: a tool without a form
  }
  FForm = new TStandardImageForm(this);
  FForm->IsPossibleToClose = false;
}

void TFormToolManager::CreateImageDevice() { SetDevice(new TImageCanvasDevice); }

void TFormToolManager::AttachImageBitmap() {
  // Without a form there is no image control to take the size from, so the device gets no bitmap
  // here.
  if (!FForm) return;
  TGuiImage* image = FForm->Image();
  if (TBitmap* picture = FPicture.Attach(GetDevice(), image->GetWidth(), image->GetHeight()))
    FForm->SetPicture(picture);
}

void TFormToolManager::CreateViewInterpret() { SetInterpret(new TUniversalInterpret); }

void TFormToolManager::AttachInterpretDevice() {
  // The renderer draws on the tool's own device, so changes to its projection show in the next
  // drawing.
  if (TInterpret* renderer = GetInterpret()) renderer->SetDevice(GetDevice());
}

void TFormToolManager::CreateDefaultTool() { SetNextTool(new TViewer); }

// --- form ------------------------------------------------------------------------------------

void TFormToolManager::freeForm() {
  TStandardImageForm* form = FForm;
  if (!form) return;
  // Cleared before the release, so that anything called back meanwhile finds no form and a second
  // call does nothing. The form forgets the tool first, since it may outlast this call.
  FForm = nullptr;
  form->ForgetTool();
  form->Release();
}

void TFormToolManager::dieNow() {
  freeForm();
  bool handled = false;
  TNelpaMessage* none = nullptr;
  // The inherited handler is called directly with a null message, because actOnPending also comes
  // here, when no quit message is at hand.
  TInteractiveTool::on_tm_QuitTask(none, handled);
}

TGuiMenu* TFormToolManager::GetMainMenu() { return FForm ? FForm->MainMenu() : nullptr; }

bool TFormToolManager::GetVisible() { return FForm && FForm->Window()->GetVisible(); }

void TFormToolManager::SetVisible(bool value) {
  if (FForm) FForm->Window()->SetVisible(value);
  // The page is set up again after showing or hiding, even when there is no form.
  SetupPageQuietly(GetDevice());
}

int32_t TFormToolManager::GetFormCursor() { return FForm ? FForm->Window()->GetCursorNumber() : 0; }

void TFormToolManager::SetFormCursor(int32_t value) {
  if (FForm) FForm->Window()->SetCursorNumber(value);
}

TGuiForm* TFormToolManager::PlacementWindow() { return FForm ? FForm->Window() : nullptr; }

void TFormToolManager::SetFreeForm(bool value) {
  if (value) freeForm();
}

void TFormToolManager::SetQuickView(bool value) {
  // Without a form the flag keeps its former value, so the button and the flag do not drift apart.
  if (!FForm) return;
  FQuickView = value;
  if (TGuiControl* button = FForm->b_QuickView()) SetGuiButtonDown(*button, value);
}

void TFormToolManager::SetSimpleMenu(bool value) {
  if (FForm)
    for (const char* name :
         {"Soubor1", "Struktura1", "ObjektyzExploreru", "Tools", "Storno2", "Model1"})
      FForm->SetMenuVisible(name, !value);
  // The name is looked up among the tools; if none carries it, the active tool stays as it is.
  SetActiveToolName("Prohlížeč");
}

void TFormToolManager::ShowScaleText(const std::string& text) {
  // The label is for information only. A fault here must not cut short On_tm_Review, which still
  // has its closing messages to post.
  try {
    if (FForm)
      if (TGuiControl* label = FForm->Label("l_M")) label->SetCaption(text);
  } catch (...) {
  }
}

void TFormToolManager::Show() {
  if (FForm) FForm->Window()->SetVisible(true);
}

// --- input and view ------------------------------------------------------------------------

void TFormToolManager::fitView(TElement* element) { FitViewToElement(GetDevice(), element); }

void TFormToolManager::SetInput(TElement* element) {
  // The inherited setter is passed in as a function, because calling SetInput from the helper
  // would come back to this override. When the helper answers false, the transparency script is
  // not run either.
  if (!ReplaceInputEnvelope(this, GetInterpret(), FRetired, element,
                            [this](TElement* input) { TInteractiveTool::SetInput(input); }))
    return;
  PostTextMsg(tm_Run, kTransparencyScript, nullptr);
  // Handles the script message just posted before the caller goes on.
  ProcessMessages();
}

void TFormToolManager::ShowAll() { fitView(GetInput()); }

void TFormToolManager::DoIt() {
  Show();
  // Nothing is drawn here; the drawing happens when the posted message is handled.
  PostMsg(tm_Review, this, nullptr, false);
}

int32_t TFormToolManager::GetPageColor() const { return PageColorOf(GetDevice()); }

void TFormToolManager::SetPageColor(int32_t value) { SetPageColorOf(GetDevice(), value); }

TProjection* TFormToolManager::GetProjection() const {
  TDevice* device = GetDevice();
  return device ? device->GetProjection() : nullptr;
}

TUniversalInterpret* TFormToolManager::Universal() const {
  // Null when the renderer is of another kind, so callers must test it.
  return As<TUniversalInterpret>(GetInterpret());
}

TInterpretScript* TFormToolManager::GetInterpretScript() const {
  return InterpretScriptOf(GetInterpret());
}

void TFormToolManager::SetInterpretScript(TInterpretScript* value) {
  SetInterpretScriptOf(GetInterpret(), value);
}

void TFormToolManager::FreeElement(TElement* element) {
  // A renderer that is still drawing cannot be destroyed under its own running code. It is set
  // aside in FRetired, and On_tm_Review frees it once the renderer is idle.
  if (!FRetired.RetireBusyRenderer(this, element)) TInteractiveTool::FreeElement(element);
}

// The value is not looked at: writing either true or false breaks the pass.
void TFormToolManager::SetBreakReView(bool) { BreakPass(GetInterpret()); }

void TFormToolManager::SetElementForReView(TElement* element) {
  PostMsg(tm_Review, this, element, false);
}

void TFormToolManager::SetElementForKillReView(TElement* element) {
  PostMsg(tm_Review, this, element, true);
}

void TFormToolManager::SetPrintIt(bool) {
  // The message goes straight to the handler and not through the queue, so the handler has run
  // when the setter returns. It belongs to this method, which deletes it on both ways out.
  TNelpaMessage* message = TNelpaMessage::CreateAll(tm_Print, this, this, nullptr, false);
  bool handled = false;
  try {
    on_tm_Print(message, handled);
  } catch (...) {
    delete message;
    throw;
  }
  delete message;
}

bool TFormToolManager::GetTile() const {
  TGuiAction* item = FForm ? FForm->Item("Tile") : nullptr;
  // The check mark of the menu item is the stored state, so without a form the answer is false.
  return item && item->GetChecked();
}

void TFormToolManager::SetTile(bool value) {
  if (TGuiAction* item = FForm ? FForm->Item("Tile") : nullptr) item->SetChecked(value);
  if (TUniversalInterpret* universal = Universal()) {
    // Both flags go together: the first makes the renderer work in tiles, and the second lets its
    // timed repaint include the tile still being drawn.
    universal->SetTile(value);
    universal->SetTilePart(value);
  }
}

void TFormToolManager::SetPrinterChanged(bool value) {
  // Messages are processed only when there was a script to post.
  if (value && PostStoredScript(this, FOnPrinterChangedScript)) ProcessMessages();
}

void TFormToolManager::SetLoadFromFile(const std::string& path) {
  if (!FForm || !FPicture.Get()) return;
  try {
    FPicture.Get()->LoadFromFile(path);
    // Reached only after a successful load; a failed one shows its message instead.
    FForm->Image()->Refresh();
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what());
  }
}

void TFormToolManager::SetSaveToFile(const std::string& path) {
  if (!FForm || !FPicture.Get()) return;
  try {
    FPicture.Get()->SaveToFile(path);
  } catch (const std::exception&) {
    UI().ShowMessage("Do souboru " + path + " nejde uložit bitmapa");
  }
}

// --- messages ------------------------------------------------------------------------------

void TFormToolManager::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  if (!message) return;
  // A redraw belongs to the window and is not offered to the tool first. The test against this
  // tool prevents an endless call of itself.
  if (message->GetMessage() != tm_Review)
    if (TTool* active = GetActiveTool(); active && active != this) {
      try {
        active->HandleMessage(message, handled);
      } catch (...) {
      }
      // Handlers get the pointer by reference and may use up the message, leaving null, so both
      // conditions are tested after each step.
      if (handled || !message) return;
    }
  TInteractiveTool::HandleMessage(message, handled);
  if (handled || !message) return;
  if (DispatchViewMessage(message, handled)) return;
  switch (message->GetMessage()) {
  case tm_ToolSelected:
    return on_tm_ToolSelected(message, handled);
  case tm_QuickView:
    return On_tm_QuickView(message, handled);
  default:
    return;
  }
}

void TFormToolManager::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  // Passes must not nest on one renderer. While it draws, the request is only noted as a break
  // with a new redraw, and the message counts as handled.
  if (DeferWhileDrawing(this, GetInterpret(), st_BREAK_AND_DOIT)) {
    handled = true;
    return;
  }
  ResetPenMode(GetDevice());
  TInteractiveTool::On_tm_Review(message, handled);
  // The drawing has returned, so renderers set aside during it can go now.
  FRetired.FreeWhenIdle(GetInterpret());
  // A pass that was broken posts no Done: a quit or redraw asked meanwhile
  // is carried out now.
  if (actOnPending()) return;
  ShowScaleText(scaleText(GetScale()));
  if (TTool* active = GetActiveTool()) PostMsg(tm_Review, active, nullptr, false);
  // Lets the active tool's own redraw run before the end of the drawing is announced.
  ProcessMessages();
  PostMsg(tm_Done, nullptr, this, false);
}

bool TFormToolManager::actOnPending() {
  // Shared by On_tm_Review and on_tm_Done, so a request that was put off is met whether the pass
  // was broken or ran to its end.
  return ActOnPending(this, GetInterpret(), [this] { dieNow(); });
}

void TFormToolManager::on_tm_Done(TNelpaMessage*& message, bool& handled) {
  handled = true;
  // A pending quit or redraw comes before printing, so a window about to close or draw again does
  // not start a print.
  if (!IsRendererDone(message) || actOnPending()) return;
  // The window prints once, after its first whole drawing: the pass that
  // prints reports its end too, and printing again would only meet the job
  // that is still being finished.
  if (FCloseAfterPrinting && !FPrintedToClose) {
    // Set before the message is posted, so that a further Done arriving in between cannot post a
    // second print.
    FPrintedToClose = true;
    PostMsg(tm_Print, this, nullptr, false);
  }
}

void TFormToolManager::on_tm_QuitTask(TNelpaMessage*&, bool& handled) {
  handled = true;
  // Closing during a drawing would take the form away from under the running pass, so the quit is
  // only noted as st_DIE until the pass has ended.
  if (!DeferWhileDrawing(this, GetInterpret(), st_DIE)) dieNow();
}

void TFormToolManager::On_tm_Resize(TNelpaMessage*&, bool& handled) {
  handled = true;
  // The break is posted and processed first, so the running pass is told to stop before the page
  // takes its new size. The redraw is asked for only after that.
  PostMsg(tm_BreakInterpret, this, nullptr, false);
  ProcessMessages();
  SetupPageQuietly(GetDevice());
  PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TFormToolManager::On_tm_RePaint(TNelpaMessage*&, bool& handled) {
  handled = true;
  if (FForm) FForm->Image()->Refresh();
}

void TFormToolManager::On_tm_EndOfPrint(TNelpaMessage*&, bool& handled) {
  handled = true;
  // A window that is not meant to close after printing takes note of the end and stays open.
  if (!FCloseAfterPrinting) return;
  // The owners are told before dieNow, while the tool is still whole.
  PostMsgToOwners(tm_EndOfPrint, nullptr, false);
  dieNow();
}

void TFormToolManager::on_tm_ShowAll(TNelpaMessage*&, bool& handled) {
  ShowAll();
  PostMsg(tm_BreakAndReview, this, nullptr, false);
  handled = true;
}

void TFormToolManager::On_tm_QuickView(TNelpaMessage*&, bool&) { SetQuickView(!FQuickView); }

void TFormToolManager::on_tm_Open(TNelpaMessage*&, bool&) {}
void TFormToolManager::on_tm_SaveAs(TNelpaMessage*&, bool&) {}

void TFormToolManager::On_tm_NewScale(TNelpaMessage*&, bool& handled) {
  try {
    Tf_SetScale dialog;
    dialog.Combo()->SetText(FloatToStrFixed(std::nearbyint(GetScale()), 0));
    // Cancelling leaves the message unhandled and the scale unchanged.
    if (dialog.ShowModal() != mrOk) return;
    const double scale = StrToFloatAnySep(dialog.Combo()->GetText());
    // Zero or a negative number asks for the whole input instead of a fixed scale.
    if (scale > 0)
      SetScale(scale);
    else
      ShowAll();
    PostMsg(tm_BreakAndReview, this, nullptr, false);
    // Set last, so that a fault on the way, such as text that is no number, leaves the message
    // unhandled.
    handled = true;
  } catch (...) {
  }
}

void TFormToolManager::On_tm_Keydown(TNelpaMessage*& message, bool& handled) {
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key) return;
  switch (key->GetKey()) {
  case vkEscape:
    PostMsg(tm_BreakInterpret, this, nullptr, false);
    break;
  case vkF5:
    // The view changes by a factor of two, for example from 1000 to 500, and F6 takes it back to
    // 1000.
    SetScale(GetScale() / 2);
    PostMsg(tm_BreakAndReview, this, nullptr, false);
    break;
  case vkF6:
    SetScale(GetScale() * 2);
    PostMsg(tm_BreakAndReview, this, nullptr, false);
    break;
  default:
    // Other keys leave the message unhandled.
    return;
  }
  handled = true;
}

void TFormToolManager::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!FForm || !mouse) return;
  // Counts as handled even when there is no projection to turn the position into coordinates.
  handled = true;
  TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr;
  if (!projection) return;
  // The mouse gives pixels; the projection turns them into the model coordinates shown in the two
  // labels.
  const TDoubleCoord p = projection->GetModelPoint(mouse->GetX(), mouse->GetY());
  if (TGuiControl* l_x = FForm->Label("l_x")) l_x->SetCaption(coordinateText(p.X));
  if (TGuiControl* l_y = FForm->Label("l_y")) l_y->SetCaption(coordinateText(p.Y));
}

void TFormToolManager::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!FForm || !mouse) return;
  handled = true;
  // Releasing any button is handled, but only the right one opens the menu.
  if (mouse->GetButton() != mbRight) return;
  int32_t sx = 0, sy = 0;
  // The menu is placed on the screen, while the mouse position is relative to the image.
  FForm->Image()->ClientToScreen(mouse->GetX(), mouse->GetY(), sx, sy);
  FForm->PopupAt(sx, sy);
}

void TFormToolManager::wheel(TNelpaMessage* message, double factor) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  // The callers have already marked the message as handled, so without a projection the wheel
  // simply has no effect.
  if (!mouse || !GetDevice() || !GetDevice()->GetProjection()) return;
  // The pixel under the mouse is the fixed point of the zoom, so the place being looked at stays
  // where it is.
  ZoomAboutPixel(GetDevice(), mouse->GetX(), mouse->GetY(), factor);
  PostMsg(tm_BreakAndReview, this, nullptr, false);
}

void TFormToolManager::On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) {
  handled = true;
  wheel(message, 0.75);
}

void TFormToolManager::On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) {
  handled = true;
  // The two factors are not inverse: one notch up and one down multiply to 0.75 * 1.5 = 1.125.
  wheel(message, 1.5);
}

// --- tools ---------------------------------------------------------------------------------

void TFormToolManager::markToolItem(const std::string& className) {
  if (FForm) FForm->MarkToolItem(className);
}

void TFormToolManager::SetNextTool(TInteractiveTool* tool) {
  if (!tool) return;
  // The tool gets its device and manager before it joins the list, and its index can be looked up
  // only after that. The index is set through the base class by name, which passes by the override
  // here.
  tool->SetDevice(GetDevice());
  tool->SetManager(this);
  AddTool(tool);
  TTechnology::SetActiveToolIndex(GetTools()->IndexOf(tool));
  markToolItem(tool->ClassName());
}

TTool* TFormToolManager::AddTool(TTool* tool) {
  TTool* added = TInteractiveTool::AddTool(tool);
  if (tool && FForm) {
    // The menu item may outlast the tool, so it holds a reference that is tested at each click.
    // For a tool that is not interactive the reference is null and the item does nothing.
    TElementRef<TInteractiveTool> ref = As<TInteractiveTool>(tool);
    FForm->AddToolItem(tool->ClassName(), tool->GetName(), [ref] {
      if (TInteractiveTool* t = ref.Get()) t->Select();
    });
  }
  return added;
}

TTool* TFormToolManager::InsertTool(int index, TTool* tool) {
  return TInteractiveTool::InsertTool(index, tool);
}

void TFormToolManager::RemoveTool(TTool* tool) {
  // Menu items are found by the class name of their tool.
  if (tool && FForm) FForm->FreeToolItem(tool->ClassName());
  TInteractiveTool::RemoveTool(tool);
}

void TFormToolManager::FreeTool(TTool* tool) {
  // The class name has to be read while the tool still exists, so the menu item goes first.
  if (tool && FForm) FForm->FreeToolItem(tool->ClassName());
  TInteractiveTool::FreeTool(tool);
}

void TFormToolManager::FreeTools() {
  // Tools are freed from the end of the list. If the count has not fallen, for example three
  // before and three after, the loop stops, because it would otherwise try the same tool forever.
  while (!NoTools()) {
    const int before = GetTools()->Count();
    FreeTool(As<TTool>(GetTools()->At(GetTools()->Count() - 1)));
    if (!NoTools() && GetTools()->Count() >= before) break; // kept by another owner
  }
}

void TFormToolManager::SetActiveToolIndex(int32_t index) {
  // Setting the present index again does not reach the inherited setter.
  if (index == GetActiveToolIndex()) return;
  TInteractiveTool::SetActiveToolIndex(index);
}

std::string TFormToolManager::GetActiveToolName() { return ActiveToolName(this); }

void TFormToolManager::SetActiveToolName(const std::string& value) {
  // The first tool with a matching name is selected; without a match the active tool stays.
  // NoTools is asked before each use of the list.
  for (int i = 0; !NoTools() && i < GetTools()->Count(); ++i)
    if (auto* tool = As<TInteractiveTool>(GetTools()->At(i));
        tool && LocaleSameText(tool->GetName(), value)) {
      tool->Select();
      return;
    }
}

std::string TFormToolManager::GetActiveToolClassName() { return ActiveToolClassName(this); }

void TFormToolManager::SetActiveToolClassName(const std::string& value) {
  const TClass* cls = GetRegisteredClass(value);
  // A name that is not registered changes nothing.
  if (!cls) return;
  for (int i = 0; !NoTools() && i < GetTools()->Count(); ++i)
    if (auto* tool = As<TInteractiveTool>(GetTools()->At(i)); tool && tool->ClassType() == cls) {
      tool->Select();
      return;
    }
}

void TFormToolManager::on_tm_ToolSelected(TNelpaMessage*& message, bool& handled) {
  auto* tool = As<TInteractiveTool>(message->GetData());
  // Data that is not a tool from this window's own list is ignored, and the message stays
  // unhandled.
  if (!tool || NoTools() || GetTools()->IndexOf(tool) < 0) return;
  // The old tool is deactivated before the index changes, because GetActiveTool would afterwards
  // give the new one. Choosing the active tool again therefore deactivates and activates it anew.
  if (auto* old = As<TInteractiveTool>(GetActiveTool())) old->On_DeActivate();
  SetActiveToolIndex(GetTools()->IndexOf(tool));
  // Device and input are handed over before On_Activate, so the tool starts with the window's
  // present ones.
  tool->SetDevice(GetDevice());
  tool->SetInput(GetInput());
  tool->On_Activate();
  handled = true;
  markToolItem(tool->ClassName());
  SetFormCursor(tool->GetCursor());
}

void RegisterViewWindowClasses() {
  // Repeated calls are harmless: only the first one registers the class.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFormToolManager::StaticClass());
}

} // namespace kuv
