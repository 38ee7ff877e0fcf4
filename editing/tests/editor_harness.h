// The editor as the tests drive it: "EDITOR" built from a small tool model with the map window
// "GW", one tool group, the monitors with a message spy and the frame selectors; input posted
// to GW as its form posts it; probe tools that record what the window did to them.
#pragma once

#include "editing/frame_tools.h"
#include "shell/tests/gui_test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TBitmap;
class TExtendedToolGroup;
class TGraphicForm;
class TToolModel;

namespace test {

// A monitor that records the number of every message it sees.
class TMessageSpy : public TInterfaceTool {
  KUV_CLASS(TMessageSpy)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  std::vector<int32_t> Seen;
  // Each mouse event as "number button shift x,y active" (active 0 or 1).
  std::vector<std::string> Mouse;
  // Throws on a message of this number (-1: never).
  int32_t ThrowOn = -1;
};

// An interactive frame tool that records what happens to it: "activate",
// "deactivate", "start flash", "end flash", and "msg N" for each routed
// input message. Handled marks the input messages it gets handled.
class TProbeTool : public TFrameTool {
  KUV_CLASS(TProbeTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  bool IsPossibleToDeactivate() override { return !RefuseDeactivate; }
  void StartFlashTool() override;
  void EndFlashTool() override;
  // How many messages of that number it got.
  int Count(int32_t number) const;

  std::vector<std::string> Log;
  bool Handled = false;
  bool RefuseDeactivate = false;
  int32_t ThrowOn = -1;
};

// A command tool: counts its runs.
class TProbeCommand : public TTool {
  KUV_CLASS(TProbeCommand)
public:
  void DoIt() override;
  int Runs = 0;
  // Whether its button was checked while it ran (set by the test's check).
  std::vector<bool> CheckedDuringRun;
  std::function<bool()> ButtonChecked;
};

void RegisterHarnessClasses();

// One tool of the fixture group: name, class, caption (Alias) and hint (Comment).
struct THarnessTool {
  std::string Name;
  std::string ClassName;
  std::string Alias;
  std::string Comment;
};

// The editor built in SetUp from the fixture model, with a fixed clock,
// GUIDs, user id and page. Descendants change the model before it is built
// (groupTools, extendModel). The form is shown (offscreen) before the page
// gets its fixed size, which it then keeps.
class EditorHarness : public WindowTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The tools of the fixture group "EDIT", in button order.
  virtual std::vector<THarnessTool> groupTools();
  // Further sub-models of GW (groups, tasks) before the build.
  virtual void extendModel(TToolModel* /*gw*/) {}
  // The page size of GW's device in pixels.
  virtual std::pair<int32_t, int32_t> pageSize() { return {400, 300}; }

  // Adds a sub-model of that name and class to a model's tools.
  static TToolModel* addModel(TToolModel* parent, const std::string& name,
                              const std::string& className, const std::string& alias = "",
                              const std::string& comment = "");

  // The view: centre and scale of GW's projection.
  void setView(double centerX, double centerY, double scale);
  double scale() const;

  // Input as the form posts it, then runs until idle.
  void post(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);
  void click(int32_t x, int32_t y, int32_t button = 0, uint32_t shift = 0);
  // 67, 69, 72, 73 at each point, 74, 75 at the last.
  void drag(const std::vector<std::pair<int32_t, int32_t>>& points, uint32_t shift = 0);
  void key(uint16_t vk, uint32_t shift = 0);
  void wheel(bool up, int32_t x, int32_t y);
  // Message 4 to GW with the tool, as its button does.
  void select(TTool* tool);
  // Delivers messages until none is pending.
  void runUntilIdle();

  // The lines the main tool wrote to its protocol (the texts of message 8).
  std::vector<std::string> protocol() const;

  // The fixture's tools.
  TTool* editTool(const std::string& name);
  TExtendedToolGroup* editGroup();

  TTechnology* editor = nullptr;
  TGraphicForm* gw = nullptr;
  TMessageSpy* spy = nullptr;
  TTechnology* frameSelectors = nullptr;
  bool formActive = false; // the IsActive flag of posted mouse events
};

} // namespace test
} // namespace kuv
