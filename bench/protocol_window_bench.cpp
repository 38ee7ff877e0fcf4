// Protocol lines through the memo text device into its text window, side by side with a plain
// QPlainTextEdit appending the same lines: 10,000 or 100,000 lines of about 40 characters,
// offscreen. Before the times, both windows are checked to show the same lines (the device's last,
// the blank start of the next line, aside). Each side's timing ends when the window has run its
// events, so that the scroll to the last line, which the text window defers until then, is measured
// with the lines.
#include "bench/bench_support.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/memo_form_device.h"
#include "shell/register_classes.h"
#include "shell/text_window.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Qt may hand painting to worker threads: with every thread on one core and wall times, the
// peer's workers are counted as our single thread is.
const bool pinnedToOneCore = kuv::bench::PinToOneCore();

// The first count of the protocol's lines.
std::vector<std::string> lines(int count) {
  std::vector<std::string> v;
  v.reserve(count);
  for (int i = 0; i < count; ++i)
    v.push_back("Porost " + std::to_string(i) + ": plocha " + std::to_string(i % 977) +
                " m2, zakreslen");
  return v;
}

void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartGui();
  RegisterShellClasses();
}

// The lines each side's window shows after the protocol (checked equal once, before the timing).
std::vector<std::string> shownByDevice(const std::vector<std::string>& protocol) {
  auto* device = new TMemoFormDevice;
  TStdtxtForm* form = device->GetForm();
  for (const std::string& line : protocol) device->WriteLnText(line);
  ProcessMessages();
  QCoreApplication::processEvents();
  std::vector<std::string> shown = form->RichEdit()->Lines();
  delete device;
  delete form;
  ClearMessageQueue();
  return shown;
}

std::vector<std::string> shownByEdit(const std::vector<std::string>& protocol) {
  auto* edit = new QPlainTextEdit;
  for (const std::string& line : protocol) edit->appendPlainText(QString::fromStdString(line));
  QCoreApplication::processEvents();
  std::vector<std::string> shown;
  for (const QString& line : edit->toPlainText().split(QChar('\n')))
    shown.push_back(line.toStdString());
  delete edit;
  return shown;
}

void checkShown() {
  static bool checked = false;
  if (checked) return;
  startGui();
  const std::vector<std::string> protocol = lines(1000);
  std::vector<std::string> ours = shownByDevice(protocol);
  const std::vector<std::string> theirs = shownByEdit(protocol);
  // The device ends each line by starting the next one as a blank, where writing goes on.
  if (!ours.empty() && ours.back() == " ") ours.pop_back();
  if (ours != theirs) {
    size_t first = 0;
    while (first < ours.size() && first < theirs.size() && ours[first] == theirs[first]) ++first;
    bench::RequireSame(false, "the text window shows " + std::to_string(ours.size()) +
                                  " lines, the edit " + std::to_string(theirs.size()) +
                                  "; first difference at line " + std::to_string(first) + ": \"" +
                                  (first < ours.size() ? ours[first] : "") + "\" against \"" +
                                  (first < theirs.size() ? theirs[first] : "") + "\"");
  }
  checked = true;
}

void BM_MemoFormDeviceLines(benchmark::State& state) {
  checkShown();
  const std::vector<std::string> protocol = lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto* device = new TMemoFormDevice;
    TStdtxtForm* form = device->GetForm();
    for (const std::string& line : protocol) device->WriteLnText(line);
    ProcessMessages();
    QCoreApplication::processEvents(); // the deferred scroll
    state.PauseTiming();
    delete device;
    delete form;
    ClearMessageQueue();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QPlainTextEditAppend(benchmark::State& state) {
  checkShown();
  const std::vector<std::string> protocol = lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto* edit = new QPlainTextEdit;
    edit->show();
    for (const std::string& line : protocol) edit->appendPlainText(QString::fromStdString(line));
    QCoreApplication::processEvents();
    state.PauseTiming();
    delete edit;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Enough runs of each for a steady figure: at least two seconds of them.
BENCHMARK(BM_MemoFormDeviceLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_QPlainTextEditAppend)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Arg(10000)
    ->Arg(100000);

} // namespace
} // namespace kuv
