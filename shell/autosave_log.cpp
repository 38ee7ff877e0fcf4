// Autosave of a changed project and the daily log of starts, ends and changed layers.
#include "shell/autosave_log.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "shell/layer_statistics.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace kuv {

// --- The timer ------------------------------------------------------------------------------

void TAutoSaveTimer::SetEnabled(bool value) {
  // The interval starts anew only when the timer goes from off to on; enabling one that is already
  // on leaves the running interval alone, so repeated calls do not postpone the tick.
  if (value && !FEnabled) FStarted = ClockNow();
  FEnabled = value;
}

void TAutoSaveTimer::SetInterval(int32_t value) {
  FInterval = value;
  FStarted = ClockNow();
}

void TAutoSaveTimer::Fire() {
  if (OnTimer) OnTimer();
}

void TAutoSaveTimer::Poll() {
  if (!GetEnabled() || GetInterval() <= 0) return;
  double now = ClockNow();
  // The clock counts in days, so milliseconds are divided by 86400000: an interval of 600000 is
  // due about 0.00694 days after the start.
  if (now < FStarted + GetInterval() / 86400000.0) return;
  // The new interval starts before the tick runs, so a Poll made from inside the handler does not
  // tick again at once. After a long gap there is one tick, not one for each interval missed.
  FStarted = now;
  Fire();
}

// --- Autosave -------------------------------------------------------------------------------

void TMainTool::SetAutoSaveTimer(TAutoSaveTimer* timer) {
  // Null puts the tool's own timer back; the handler below is bound to whichever timer is now
  // held.
  FAutoSaveTimer = timer ? timer : &FOwnTimer;
  FAutoSaveTimer->OnTimer = [this] {
    try {
      SetPropertyBooleanByName("TimeToAutoSave", true);
    } catch (const std::exception& e) {
      if (World()) World()->HandleException(this, e);
    }
  };
}

void TMainTool::SetUpAutoSave() {
  if (!FAutoSaveTimer->OnTimer) SetAutoSaveTimer(FAutoSaveTimer);
  // The option is in minutes: "10" becomes 600000 milliseconds.
  FAutoSaveTimer->SetInterval(LeadingInt32Value(OptionPropString("AutoSaveInterval")) * 60000);
  FAutoSaveTimer->SetEnabled(OptionBooleanProp("AutoSave"));
}

// The argument is not looked at: either value asks for a save now.
void TMainTool::SetTimeToAutoSave(bool) {
  if (IsLoadUnderWay()) return;
  if (!GetProjectChanged()) {
    FAutoSaveNeeded = false;
    return;
  }
  if (FNoAutoSave) {
    // A blocked save is only noted here; SetNoAutoSave(false) makes up for it later.
    FAutoSaveNeeded = true;
    return;
  }
  FAutoSaveNeeded = false;
  if (!ReadyForZeroActivity()) return; // the first tool to go idle posts 30
  // The timer is off while the save runs and back as it was afterwards,
  // whether the save succeeded or not (a failure has been shown).
  struct TRestore {
    TMainTool& tool;
    TAutoSaveTimer* timer;
    bool enabled;
    ~TRestore() {
      timer->SetEnabled(enabled);
      tool.EndZeroActivity();
    }
  } restore{*this, FAutoSaveTimer, FAutoSaveTimer->GetEnabled()};
  // This must come after restore has read the enabled state, or the timer would stay off for good.
  // Going from off to on in the destructor also restarts the interval of a plain TAutoSaveTimer,
  // so the next tick is counted from the end of the save.
  FAutoSaveTimer->SetEnabled(false);
  ProcessMessages();
  SaveProjectData();
}

void TMainTool::SetNoAutoSave(bool value) {
  FNoAutoSave = value;
  if (!value && FAutoSaveNeeded && !IsLoadUnderWay()) SetTimeToAutoSave(true);
}

// --- The daily log --------------------------------------------------------------------------
// (The options are read by name here: their header and the code pages name
// the same type.)

namespace {

// "KUV" + today as "yymmdd" + ".log", against the root folder.
std::string logFileName() {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(ClockNow(), year, month, day, hour, minute, second, millisecond);
  char name[32];
  std::snprintf(name, sizeof name, "KUV%02d%02d%02d.log", year % 100, month, day);
  return ResolvePath(ExpandProgramPath(name));
}

TEntity* layersEntity() {
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  return data ? As<TEntity>(data->FindElementName("Layers")) : nullptr;
}

// The log with the start's line is written beside the old one at once, and
// flushed and renamed over it on a thread of its own, so that the start does
// not wait for the disk. Every later use of the log waits for that first.
struct TLogCommit {
  // A program that ends without freeing its main tool still gets its log.
  ~TLogCommit() {
    // Destroying a std::thread that is still joinable ends the program with std::terminate, so the
    // join is needed even if nobody called FinishLogWrite.
    if (Thread.joinable()) Thread.join();
  }
  std::thread Thread;
  // Set by the thread and read only after the join, which is why no lock guards it.
  std::exception_ptr Failure;
};

TLogCommit& logCommit() {
  static TLogCommit commit;
  return commit;
}

std::string logText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return EncodeAnsiText(text);
}

} // namespace

void FinishLogWrite() {
  TLogCommit& commit = logCommit();
  if (commit.Thread.joinable()) commit.Thread.join();
  // The exchange empties the slot before the rethrow, so a second call returns normally.
  if (std::exception_ptr failure = std::exchange(commit.Failure, nullptr))
    std::rethrow_exception(failure);
}

bool TMainTool::logOn() { return !FLogFailed && OptionBooleanProp("LOG"); }

void TMainTool::logFailed(const std::exception& failure) {
  FLogFailed = true;
  SetText(failure.what());
  PostTextMsg(tm_AddToProtocol, failure.what(), nullptr);
}

std::vector<std::string> TMainTool::LogFileOpen() {
  try {
    FinishLogWrite();
    std::string bytes;
    // A missing file gives an empty list, so the first entry of a day starts a new log.
    if (logOn() && ReadWholeFile(logFileName(), bytes))
      return SplitTextLines(DecodeTextFileBytes(bytes));
  } catch (const ENelpa& e) {
    logFailed(e);
  }
  // An empty list can mean an empty log, a log switched off or a failed read; callers tell these
  // apart by asking logOn() again.
  return {};
}

void TMainTool::LogFileSave(const std::vector<std::string>* SL) {
  try {
    FinishLogWrite();
    if (SL && logOn()) WriteWholeFile(logFileName(), logText(*SL));
  } catch (const ENelpa& e) {
    logFailed(e);
  }
}

void TMainTool::LogStart() {
  if (!logOn()) return;
  std::vector<std::string> lines = LogFileOpen();
  // Reading may just have failed and turned the log off. Going on with the empty list would
  // replace the existing file with the new line alone.
  if (!logOn()) return;
  lines.push_back("*KUV START " + DateTimeToText(Now()));
  const std::string bytes = logText(lines);
  std::unique_ptr<TReplacingFile> file;
  try {
    file = std::make_unique<TReplacingFile>(logFileName());
    file->Write(bytes.data(), bytes.size());
  } catch (const ENelpa& e) {
    logFailed(e);
    return;
  }
  // LogFileOpen above has already joined any earlier thread; assigning over a joinable one would
  // terminate the program. The lambda takes the file along, so it lives until the commit is done.
  logCommit().Thread = std::thread([written = std::move(file)] {
    try {
      written->Commit();
    } catch (...) {
      // An exception leaving a thread function would terminate the program, so it is kept for
      // FinishLogWrite to raise on the caller's thread.
      logCommit().Failure = std::current_exception();
    }
  });
}

void TMainTool::LogProject() {
  if (!logOn()) return;
  std::vector<std::string> lines = LogFileOpen();
  if (!logOn()) return;
  LogLogProject(&lines);
  LogFileSave(&lines);
}

void TMainTool::LogEnd() {
  if (!logOn()) return;
  std::vector<std::string> lines = LogFileOpen();
  if (!logOn()) return;
  LogLogProject(&lines);
  lines.push_back("*KUV END   " + DateTimeToText(Now()));
  lines.push_back(std::string(32, '*'));
  LogFileSave(&lines);
}

void TMainTool::LogLogProject(std::vector<std::string>* SL) {
  TNELPALHCProject* project = GetProject();
  if (!OptionBooleanProp("LOG") || !project || !SL) return;
  SL->push_back(" Project: " + project->GetName());
  // Brings the new counts and areas up to date first, since the loop below reports their
  // difference from the stored ones.
  CreateStatUpdate();
  auto* stats = World()->GetObjectModel()->FindElement<TStatLayerInfos>();
  if (!stats) return;
  bool anyLayer = false;
  for (int i = 0; i < stats->Count(); ++i) {
    auto* info = As<TStatLayerInfo>(stats->Get(i));
    if (!info) continue;
    std::string line = "  " + info->GetName();
    if (info->GetIsNew()) {
      line += "  NEW  count:" + std::to_string(info->GetCount());
      if (info->GetIsArea()) line += " area:" + FloatToStrGeneral(info->GetArea());
    } else if (info->GetNewCount() != info->GetCount() ||
               (info->GetIsArea() && info->GetNewArea() != info->GetArea())) {
      // The differences are signed: a count going from 10 to 12 gives "count+:2", from 10 to 8
      // "count+:-2". Areas are compared exactly, and only for area layers.
      line += "  change ";
      if (int32_t more = info->GetNewCount() - info->GetCount(); more != 0)
        line += " count+:" + std::to_string(more);
      if (double more = info->GetNewArea() - info->GetArea(); info->GetIsArea() && more != 0)
        line += " area+:" + FloatToStrGeneral(more);
    } else {
      // An unchanged layer gets no line, and if no layer has one the closing "Ulozeno" line is
      // left out too.
      continue;
    }
    SL->push_back(line);
    anyLayer = true;
  }
  if (anyLayer)
    SL->push_back(std::string("  Ulozeno: ") +
                  (GetProjectChanged() ? "NE (teda ne vsechno)" : "ANO"));
}

void TMainTool::CreateStat() {
  if (!OptionBooleanProp("LOG")) return;
  TObjectModel* model = World()->GetObjectModel();
  // The old table goes first, so that the lookup by type in CreateStatUpdate and LogLogProject
  // meets the new one.
  if (auto* previous = model->FindElement<TStatLayerInfos>()) model->FreeElement(previous);
  auto* stats = As<TStatLayerInfos>(CreateElementByClassName("TStatLayerInfos"));
  if (!stats) return;
  stats->SetName("STAT");
  model->AddElement(stats);
  if (TEntity* layers = layersEntity()) stats->CreateFor(layers);
}

void TMainTool::CreateStatUpdate() {
  if (!OptionBooleanProp("LOG")) return;
  auto* stats = World()->GetObjectModel()->FindElement<TStatLayerInfos>();
  TEntity* layers = layersEntity();
  if (stats && layers) stats->UpdateFor(layers);
}

} // namespace kuv
