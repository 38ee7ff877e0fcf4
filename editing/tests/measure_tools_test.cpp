// Measuring in the map window: the reports of length and area, the monitor's display in any
// locale, and the right button that finishes a measurement.
#include "editing/measure_tools.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "geometry/geometry_elements.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/number_pattern.h"
#include "platform/regional_settings.h"

namespace kuv::test {
namespace {

// Keeps the texts of the length and area reports and of script runs.
class TMeasureReportSpy : public TInterfaceTool {
  KUV_CLASS(TMeasureReportSpy)
public:
  // Leaves the handled flag alone, so the spy only listens. A text is kept as number, space and
  // text, such as "58 0:0"; the tests strip the first three characters to get the report.
  void HandleMessage(TNelpaMessage*& message, bool&) override {
    const int32_t n = message->GetMessage();
    if (auto* text = As<TNelpaTextMessage>(message))
      if (n == tm_LengthChanged || n == tm_AreaChanged || n == tm_Run)
        Texts.push_back(std::to_string(n) + " " + text->GetText());
  }
  std::vector<std::string> Texts;
};
KUV_IMPLEMENT_CLASS(TMeasureReportSpy, TInterfaceTool, "tests") {}

class MeasureInWindow : public EditorHarness {
protected:
  // Adds the two tools to the harness's own group; editTool finds them by the names LENGTH and
  // AREA.
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"LENGTH", "TMeasureLengthTool", "Délka", "Délka"});
    tools.push_back({"AREA", "TMeasureAreaTool", "Plocha", "Plocha"});
    return tools;
  }
  // The harness comes first because gw, to whose monitors the spy and the monitor frame are added,
  // belongs to it. Length shows two decimals and area one.
  void SetUp() override {
    EditorHarness::SetUp();
    reports = new TMeasureReportSpy;
    gw->GetMonitors()->AddTool(reports);
    monitor = new TMeasureMonitorFrame;
    gw->GetMonitors()->AddTool(monitor);
    monitor->SetLengthText("Délka:");
    monitor->SetLengthFormat("0.00");
    monitor->SetAreaText("Plocha:");
    monitor->SetAreaFormat("0.0");
    setView(0, 0, 1000);
  }
  TMeasureReportSpy* reports = nullptr;
  TMeasureMonitorFrame* monitor = nullptr;
};

TEST_F(MeasureInWindow, LengthAndAreaAreReportedAndShownInAnyLocale) {
  // Runs the whole measurement under both separators: the display must follow the setting, while
  // the report keeps its point.
  for (char separator : {',', '.'}) {
    SCOPED_TRACE(separator);
    TRegionalSettings settings = RegionalSettings();
    const TRegionalSettings saved = settings;
    settings.DecimalSeparator = separator;
    SetRegionalSettings(settings);
    TPageProjection* p = gw->GetDevice()->GetProjection();
    // Model length of one pixel, so the expected values hold at this scale: legs of 70 units
    // together and an area of 30 * 40 / 2 = 600 square units.
    const double unit = p->GetModelLength(1);
    for (const char* name : {"LENGTH", "AREA"}) {
      auto* tool = As<TMeasureTool>(editTool(name));
      select(tool);
      reports->Texts.clear();
      // A right triangle of legs 30 and 40 pixels.
      click(100, 100);
      click(130, 100);
      click(130, 60);
      const double legs = 30 * unit + 40 * unit;
      const double area = 30 * unit * 40 * unit / 2;
      ASSERT_FALSE(reports->Texts.empty());
      const std::string last = reports->Texts.back();
      if (std::string(name) == "LENGTH") {
        EXPECT_NEAR(tool->GetLength(), legs, 1e-9);
        // 58 is the number of tm_LengthChanged, as 59 is of tm_AreaChanged below; rfind with
        // position 0 tests for a prefix.
        EXPECT_EQ(last.rfind("58 ", 0), 0u) << last;
        EXPECT_NEAR(ReadMeasureReport(last.substr(3)), legs, 1e-9);
        EXPECT_EQ(monitor->GetShownText(),
                  "Délka: " + FormatFloatPattern("0.00", legs, separator) + " m");
      } else {
        EXPECT_NEAR(tool->GetArea(), area, 1e-9);
        EXPECT_EQ(last.rfind("59 ", 0), 0u) << last;
        EXPECT_NEAR(ReadMeasureReport(last.substr(3)), area, 1e-9);
        EXPECT_EQ(monitor->GetShownText(),
                  "Plocha: " + FormatFloatPattern("0.0", area, separator) + " m2");
      }
      EXPECT_NE(last.find(':'), std::string::npos);
      EXPECT_EQ(last.find(','), std::string::npos) << "one fixed format: " << last;
      EXPECT_NEAR(tool->GetLastLength(), 40 * unit, 1e-9);
      // Selecting another tool deactivates this one, which must leave its drawing empty.
      select(editTool("PROBE"));
      EXPECT_EQ(tool->GetPolyElement()->GetCoordsCount(), 0) << "deactivation discards it";
    }
    SetRegionalSettings(saved);
  }
}

TEST_F(MeasureInWindow, TheMonitorReadsReportsByItsSettings) {
  // Only the number before the colon is shown. 12345.6 square metres divided by 10000 is 1.23 ha;
  // blanks around a number are ignored and text that is no number reads as 0.
  struct Case {
    int32_t number;
    std::string text;
    bool inHa;
    std::string shown;
  } cases[] = {
      {tm_AreaChanged, "12345.6:10", true, "Plocha: 1.23 ha"},
      {tm_AreaChanged, "12345.6:10", false, "Plocha: 12345.60 m2"},
      {tm_LengthChanged, " 7.5 ", false, "Délka: 7.50 m"},
      {tm_LengthChanged, "nonsense:3", false, "Délka: 0.00 m"},
  };
  TRegionalSettings settings = RegionalSettings();
  const TRegionalSettings saved = settings;
  settings.DecimalSeparator = '.';
  SetRegionalSettings(settings);
  monitor->SetAreaFormat("0.00");
  for (const Case& c : cases) {
    monitor->SetAreaInHA(c.inHa);
    // The report goes to the window, from which it reaches the monitor, once the unit is set;
    // runUntilIdle delivers it before the text is read.
    gw->PostTextMsg(c.number, c.text, gw);
    runUntilIdle();
    EXPECT_EQ(monitor->GetShownText(), c.shown) << c.text;
  }
  SetRegionalSettings(saved);
}

TEST_F(MeasureInWindow, TheRightButtonFinishesTheMeasurementAndStartsOver) {
  auto* tool = As<TMeasureLengthTool>(editTool("LENGTH"));
  select(tool);
  click(100, 100);
  click(200, 100);
  ASSERT_EQ(tool->GetPolyElement()->GetCoordsCount(), 2);
  reports->Texts.clear();
  // The right click adds no vertex at its own pixel; it discards the two, and exactly one report,
  // of zero, goes out.
  click(200, 150, mbRight);
  EXPECT_EQ(tool->GetPolyElement()->GetCoordsCount(), 0);
  EXPECT_EQ(reports->Texts, std::vector<std::string>{"58 0:0"});
}

// Esc ends a measurement of either tool, asking nothing: nothing is stored, the drawing goes and
// the next click starts over.
TEST_F(MeasureInWindow, EscEndsTheMeasurementAskingNothing) {
  for (const char* name : {"LENGTH", "AREA"}) {
    SCOPED_TRACE(name);
    auto* tool = As<TMeasureTool>(editTool(name));
    select(tool);
    click(100, 100);
    click(200, 100);
    click(200, 150);
    ASSERT_EQ(tool->GetPolyElement()->GetCoordsCount(), 3);
    reports->Texts.clear();
    // 27 is the Esc key. Only the last report is compared, so others may come before it.
    key(27);
    EXPECT_TRUE(ui.Shown.empty()) << ::testing::PrintToString(ui.Texts());
    EXPECT_EQ(tool->GetPolyElement()->GetCoordsCount(), 0);
    ASSERT_FALSE(reports->Texts.empty());
    EXPECT_EQ(reports->Texts.back().substr(3), "0:0");
    // A count of 1 shows that the tool is still active and that no old vertex came back.
    click(150, 150);
    EXPECT_EQ(tool->GetPolyElement()->GetCoordsCount(), 1);
  }
}

TEST(MeasureNumberPattern, PatternsWriteTheNumbers) {
  // 0 forces a digit and # allows one, so 2.5 stays 2.5 under 0.## and 0.25 becomes .3 under #.#.
  // Semicolons part the patterns for positive, negative and zero values: -2 takes the second and
  // loses its minus. An empty pattern writes the number as it is.
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  } cases[] = {{"0.00", 1.2345, "1.23"},        {"0.##", 50.127, "50.13"},     {"0.##", 2.5, "2.5"},
               {"0", 2500.4, "2500"},           {"0.00", -3.456, "-3.46"},     {"#.#", 0.25, ".3"},
               {"0.0;(0.0);nula", -2, "(2.0)"}, {"0.0;(0.0);nula", 0, "nula"}, {"", 1.5, "1.5"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloatPattern(c.pattern, c.value, '.'), c.text) << c.pattern << " " << c.value;
}

} // namespace
} // namespace kuv::test
