// The editor test harness.
#include "editing/tests/editor_harness.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/key_codes.h"
#include "platform/guid.h"
#include "shell/main_tool.h"
#include "shell/text_protocol.h"

#include <stdexcept>

namespace kuv::test {

KUV_IMPLEMENT_CLASS(TMessageSpy, TInterfaceTool, "tests") {}

// Leaves handled false, so the spy never keeps a message from the others. A press of button 0 at
// 200,150 without shift on an active device is noted in Mouse as "67 0 0 200,150 1".
void TMessageSpy::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  if (!message) return;
  Seen.push_back(message->GetMessage());
  if (auto* mouse = As<TNelpaMouseEvent>(message))
    Mouse.push_back(std::to_string(mouse->GetMessage()) + " " +
                    std::to_string(static_cast<int>(mouse->GetButton())) + " " +
                    std::to_string(static_cast<uint32_t>(mouse->GetShift())) + " " +
                    std::to_string(mouse->GetX()) + "," + std::to_string(mouse->GetY()) + " " +
                    (mouse->GetActiveDevice() ? "1" : "0"));
  // Thrown last, so a message that makes the spy fail is still found in Seen.
  if (message->GetMessage() == ThrowOn) throw std::runtime_error("spy failed");
}

KUV_IMPLEMENT_CLASS(TProbeTool, TFrameTool, "tests") {}

// The number is copied first because the base class gets the message by reference and could change
// it. Logging comes before the throw, so Count includes a message on which the probe failed; the
// base class does not get that one.
void TProbeTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  if (!message) return;
  const int32_t number = message->GetMessage();
  Log.push_back("msg " + std::to_string(number));
  if (number == ThrowOn) throw std::runtime_error("probe failed");
  TFrameTool::HandleMessage(message, handled);
  // Overrides the base class's answer only upwards: with Handled false its answer stands. The
  // range test relies on the input messages being numbered between tm_Keydown and tm_DragEnd.
  if (Handled && number >= tm_Keydown && number <= tm_DragEnd) handled = true;
}

// The entry is written before the base class acts, so Log keeps the order in which the window made
// its calls.
void TProbeTool::On_Activate() {
  Log.push_back("activate");
  TFrameTool::On_Activate();
}

void TProbeTool::On_DeActivate() {
  Log.push_back("deactivate");
  TFrameTool::On_DeActivate();
}

// Both flash calls only leave their entry in the log; the methods of TFrameTool are not called.
void TProbeTool::StartFlashTool() { Log.push_back("start flash"); }
void TProbeTool::EndFlashTool() { Log.push_back("end flash"); }

// Compares the whole entry, so asking for 6 does not count "msg 67".
int TProbeTool::Count(int32_t number) const {
  int n = 0;
  for (const std::string& entry : Log)
    if (entry == "msg " + std::to_string(number)) ++n;
  return n;
}

KUV_IMPLEMENT_CLASS(TProbeCommand, TTool, "tests") {}

// ButtonChecked is optional and is asked during the run itself, since the button's check mark may
// be gone once DoIt has returned.
void TProbeCommand::DoIt() {
  TTool::DoIt();
  ++Runs;
  if (ButtonChecked) CheckedDuringRun.push_back(ButtonChecked());
}

// SetUp calls this before each test, while the class registry outlives the single test; the static
// flag lets the registration happen once per process.
void RegisterHarnessClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMessageSpy::StaticClass());
  RegisterElementClass(&TProbeTool::StaticClass());
  RegisterElementClass(&TProbeCommand::StaticClass());
}

namespace {

double fixedClock() { return 46000.5; }

// Only the last byte changes: the first call ends in 1, the second in 2, and the first 255 are
// distinct. The count is static and runs on from test to test, so a test must not expect a
// particular GUID.
TGuidBytes countingGuid() {
  static uint8_t serial = 0;
  TGuidBytes bytes{};
  bytes[15] = ++serial;
  return bytes;
}

} // namespace

std::vector<THarnessTool> EditorHarness::groupTools() {
  return {{"PROBE", "TProbeTool", "Sonda", "Zkušební nástroj"},
          {"VIEW", "TProbeTool", "Pohled", "Pohled"},
          {"CMD", "TProbeCommand", "Příkaz", "Příkaz"}};
}

// SetNewToolName appends a sub-model and GetLastTool fetches it, so nothing may be added to the
// parent between the two. The result is returned so that sub-models can be nested under it.
TToolModel* EditorHarness::addModel(TToolModel* parent, const std::string& name,
                                    const std::string& className, const std::string& alias,
                                    const std::string& comment) {
  parent->SetNewToolName(name);
  TToolModel* model = parent->GetLastTool();
  model->SetElementClassName(className);
  model->SetAlias(alias);
  model->SetComment(comment);
  return model;
}

// The order matters: classes are registered before the tools are created by class name, and clock,
// GUIDs and user id are fixed before the model exists. The rest builds the model, makes the editor
// from it, shows the window and then fixes page and view.
void EditorHarness::SetUp() {
  WindowTest::SetUp();
  RegisterEditingClasses();
  RegisterHarnessClasses();
  SetClock(&fixedClock);
  SetGuidGenerator(&countingGuid);
  World()->SetUID("TESTER");

  auto* model = new TToolModel;
  model->SetName("EDITOR");
  model->SetElementClassName("TTechnology");
  TToolModel* gwModel = addModel(model, "GW", "TGraphicForm");
  TToolModel* group = addModel(gwModel, "EDIT", "TExtendedToolGroup");
  for (const THarnessTool& t : groupTools())
    addModel(group, t.Name, t.ClassName, t.Alias, t.Comment);
  TToolModel* monitors = addModel(gwModel, "MONITORS", "TTechnology");
  addModel(monitors, "SPY", "TMessageSpy");
  addModel(gwModel, "FRAMESELECTORS", "TTechnology");
  // Called when EDIT, MONITORS and FRAMESELECTORS are already in the model but no tool has been
  // created. Descendants can thus both add groups and change the existing sub-models.
  extendModel(gwModel);
  World()->GetSystemRegister()->AddElement(model);

  editor = As<TTechnology>(tool->CreateToolByModel(model));
  ASSERT_NE(editor, nullptr);
  gw = As<TGraphicForm>(editor->GetToolByName("GW"));
  ASSERT_NE(gw, nullptr);
  TTechnology* monitorTools = gw->GetMonitors();
  ASSERT_NE(monitorTools, nullptr);
  spy = As<TMessageSpy>(monitorTools->GetToolByName("SPY"));
  frameSelectors = gw->GetFrameSelectors();

  // Shown once, so that showing it again resizes nothing; then the page
  // gets its fixed size.
  gw->Show();
  runUntilIdle();
  auto* device = As<TBitmapDevice>(gw->GetDevice());
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->GetBitmap(), nullptr);
  // The bitmap gets its size before SetupPage, and setView comes last because it computes the
  // projection from the device's page.
  const auto [w, h] = pageSize();
  device->GetBitmap()->SetSize(w, h);
  device->SetupPage(nullptr);
  setView(0, 0, 1000);
  runUntilIdle();
  // Drops what the spy saw while the window was built and shown, so that Seen starts empty in each
  // test.
  if (spy) spy->Seen.clear();
}

// Pending messages are delivered first, while the window and its tools still exist and the fixed
// clock is in force.
void EditorHarness::TearDown() {
  runUntilIdle();
  SetClock(nullptr);
  SetGuidGenerator(nullptr);
  WindowTest::TearDown();
}

void EditorHarness::setView(double centerX, double centerY, double scale) {
  TDevice* device = gw->GetDevice();
  device->GetProjection()->ChangeProjection({centerX, centerY}, scale, device->GetPage());
}

double EditorHarness::scale() const { return gw->GetScale(); }

// The limit of 1000 rounds ends the loop even if a handler posts a new message each time; messages
// may then still be pending.
void EditorHarness::runUntilIdle() {
  for (int i = 0; i < 1000 && PendingMessageCount() > 0; ++i) ProcessMessages();
}

// Each event is fully processed before the next is posted. The active flag is false until the
// first tm_MouseUp has been delivered, so all three events of the first click carry false and
// those of the second carry true.
void EditorHarness::post(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
  gw->PostMouseEvent(msg, gw, button, shift, x, y, formActive);
  runUntilIdle();
  if (msg == tm_MouseUp) formActive = true;
}

// The move comes first, as a pointer has to reach a place before it can press there. It carries
// mbLeft whatever button is clicked.
void EditorHarness::click(int32_t x, int32_t y, int32_t button, uint32_t shift) {
  post(tm_MouseMove, mbLeft, shift, x, y);
  post(tm_MouseDown, button, shift, x, y);
  post(tm_MouseUp, button, shift, x, y);
}

// For 10,10 and 50,40 it posts the press and the move at 10,10, the drag start at 0,0, a drag-over
// at each of the two points, then drop and end at 50,40. No tm_MouseUp is sent, so formActive
// stays as it was.
void EditorHarness::drag(const std::vector<std::pair<int32_t, int32_t>>& points, uint32_t shift) {
  if (points.empty()) return;
  const auto [x0, y0] = points.front();
  post(tm_MouseDown, mbLeft, shift, x0, y0);
  post(tm_MouseMove, mbLeft, shift | kGuiLeft, x0, y0);
  post(tm_StartDrag, mbLeft, shift, 0, 0);
  for (const auto& [x, y] : points) post(tm_DragOver, mbLeft, shift, x, y);
  const auto [xn, yn] = points.back();
  post(tm_DragDrop, mbLeft, shift, xn, yn);
  post(tm_DragEnd, mbLeft, shift, xn, yn);
}

void EditorHarness::key(uint16_t vk, uint32_t shift) {
  gw->PostKeyEvent(tm_Keydown, gw, vk, shift);
  runUntilIdle();
}

void EditorHarness::wheel(bool up, int32_t x, int32_t y) {
  post(up ? tm_MouseWheelUp : tm_MouseWheelDown, mbMiddle, 0, x, y);
}

// Goes through the message queue, so monitors see the selection and the window applies its own
// rules for flash, commands and refusals.
void EditorHarness::select(TTool* tool) {
  gw->PostMsg(tm_ToolSelected, gw, tool, false);
  runUntilIdle();
}

// Returns a copy of the lines, so a count taken before an action can be compared with one taken
// after it. Without a protocol the list is empty.
std::vector<std::string> EditorHarness::protocol() const {
  TTextProtocol* p = tool->GetProtocol();
  return p ? p->Lines() : std::vector<std::string>();
}

TExtendedToolGroup* EditorHarness::editGroup() {
  return As<TExtendedToolGroup>(gw->GetToolByName("EDIT"));
}

// Searches only the group EDIT; tools of other groups have to be fetched through gw. A missing
// group gives nullptr.
TTool* EditorHarness::editTool(const std::string& name) {
  TExtendedToolGroup* group = editGroup();
  return group ? group->GetToolByName(name) : nullptr;
}

} // namespace kuv::test
