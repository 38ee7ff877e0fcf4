// Protocol lines through the memo text device into its text window, side by side with a plain
// QPlainTextEdit appending the same lines: 100,000 lines of about 40 characters, offscreen.
#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "shell/memo_form_device.h"
#include "shell/register_classes.h"
#include "shell/text_window.h"

#include <QPlainTextEdit>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr int kLines = 100000;

const std::vector<std::string>& lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    v.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
      v.push_back("Porost " + std::to_string(i) + ": plocha " + std::to_string(i % 977) +
                  " m2, zakreslen");
    return v;
  }();
  return all;
}

void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartGui();
  RegisterShellClasses();
}

void BM_MemoFormDeviceLines(benchmark::State& state) {
  startGui();
  for (auto _ : state) {
    auto* device = new TMemoFormDevice;
    TStdtxtForm* form = device->GetForm();
    for (const std::string& line : lines()) device->WriteLnText(line);
    state.PauseTiming();
    delete device;
    delete form;
    ClearMessageQueue();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_QPlainTextEditAppend(benchmark::State& state) {
  startGui();
  for (auto _ : state) {
    auto* edit = new QPlainTextEdit;
    edit->show();
    for (const std::string& line : lines()) edit->appendPlainText(QString::fromStdString(line));
    state.PauseTiming();
    delete edit;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_MemoFormDeviceLines)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QPlainTextEditAppend)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace kuv
