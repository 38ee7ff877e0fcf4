// The progress monitor: one record per running operation that reports progress.
#include "shell/progress_monitor.h"

#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/handles.h"
#include "shell/progress_windows.h"

namespace kuv {

// Turns progress messages into records, each with a panel when the windowing layer runs.
// HandleMessage passes a message to its handler by number: a start message adds a record, later
// ones find it by the sender's handle, and an end message frees it. The setters store a value in
// the record and pass it to the panel if there is one, so the records also work without windows.
// Once no record is left, the monitor hides its window and asks to be ended.
KUV_IMPLEMENT_CLASS(TProcessMonitor, TTool, "t_ProgressMonitor") {
  using T = TProcessMonitor;
  b.Object<TElement, &T::GetProcess, &T::SetProcess>("Process");
  b.String<&T::GetProcessName, &T::SetProcessName>("ProcessName");
  b.String<&T::GetText, &T::SetText>("Text");
  b.Integer<&T::GetMinProgress, &T::SetMinProgress>("MinProgress");
  b.Integer<&T::GetMaxProgress, &T::SetMaxProgress>("MaxProgress");
  b.Integer<&T::GetProgress, &T::SetProgress>("Progress");
}

TProcessMonitor::TProcessMonitor() {
  if (GuiRunning()) FForm = new TProcessMonitorForm;
}

TProcessMonitor::~TProcessMonitor() {
  if (FForm) FForm->IsPossibleToClose = true;
  delete FForm;
}

void TProcessMonitor::SetProcessName(const std::string& value) {
  FProcessName = value;
  if (FForm) FForm->l_ProcessName()->SetCaption(value);
}

void TProcessMonitor::SetText(const std::string& value) {
  FText = value;
  if (FForm) FForm->l_Text()->SetCaption(value);
}

void TProcessMonitor::SetMinProgress(int32_t value) {
  FMinProgress = value;
  if (FForm) FForm->Gauge()->SetMinValue(value);
}

void TProcessMonitor::SetMaxProgress(int32_t value) {
  FMaxProgress = value;
  if (FForm) FForm->Gauge()->SetMaxValue(value);
}

// The value is read back from the gauge, so the record holds what is shown: in a range of 0 to
// 100, a report of 130 is kept as 100. Without a panel there is no limit and 130 stays. The range
// must therefore be set before the value.
void TProcessMonitor::SetProgress(int32_t value) {
  FProgress = value;
  if (FForm) {
    // The gauge keeps its position inside its range.
    FForm->Gauge()->SetProgress(value);
    FProgress = FForm->Gauge()->GetProgress();
  }
}

void TProcessMonitor::SetGaugeVisible(bool value) {
  GaugeVisible = value;
  if (FForm) FForm->Gauge()->SetVisible(value);
}

// The handle is resolved on each call; a stored pointer would dangle once the reporter is freed.
TElement* TProcessMonitor::GetProcess() const {
  return As<TElement>(static_cast<TObject*>(ResolveHandle(FProcess)));
}

void TProcessMonitor::SetProcess(TElement* element) { FProcess = element ? element->Handle() : 0; }

KUV_IMPLEMENT_CLASS(TProgressMonitor, TTechnology, "t_ProgressMonitor") {}

TProgressMonitor::TProgressMonitor() {
  if (GuiRunning()) FForm = new TProgressMonitorForm;
}

TProgressMonitor::~TProgressMonitor() {
  // Panels of records still running leave the window as it goes.
  delete FForm;
}

// The height follows the number of tools, so call this after a record is added or freed: three
// records give 3 * 105 = 315.
void TProgressMonitor::UpdateSize() {
  if (FForm)
    FForm->SetClientHeight(TProcessMonitorForm::kHeight * (NoTools() ? 0 : GetTools()->Count()));
}

void TProgressMonitor::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TTechnology::HandleMessage(message, handled);
  // The base class gets the message first. As it takes the pointer by reference, the pointer is
  // tested again before use.
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_StartProgress:
    on_tm_StartProgress(message, handled);
    break;
  case tm_Progress:
    on_tm_Progress(message, handled);
    break;
  case tm_MaxProgress:
    on_tm_MaxProgress(message, handled);
    break;
  case tm_EndProgress:
    on_tm_EndProgress(message, handled);
    break;
  case tm_ProgressText:
    on_tm_ProgressText(message, handled);
    break;
  default:
    break;
  }
}

// Handle 0 finds nothing. SetProcess stores 0 for a null element, so without this rule a message
// with no sender would match such a record.
TProcessMonitor* TProgressMonitor::GetProcessMonitor(uint64_t processHandle) {
  if (NoTools()) return nullptr;
  for (TElement* tool : GetTools()->Elements())
    if (auto* monitor = As<TProcessMonitor>(tool))
      if (monitor->ProcessHandle() == processHandle && processHandle != 0) return monitor;
  return nullptr;
}

void TProgressMonitor::on_tm_StartProgress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  // The sender's handle is copied before ProcessMessages runs and is resolved only afterwards.
  uint64_t sender = message->SenderHandle();
  auto* monitor = new TProcessMonitor;
  AddTool(monitor);
  UpdateSize();
  TGuiForm* window = FForm ? FForm->Window() : nullptr;
  if (window && !window->GetVisible()) window->SetVisible(true);
  ProcessMessages();
  // A range of 0 to 0 means that the operation reports no range, so the gauge is hidden. A later
  // maximum above 0 shows it again.
  if (progress && progress->FMinProgress == 0 && progress->FMaxProgress == 0)
    monitor->SetGaugeVisible(false);
  if (monitor->GetForm()) monitor->GetForm()->DockInto(window);
  ProcessMessages();
  monitor->SetProcess(As<TElement>(static_cast<TObject*>(ResolveHandle(sender))));
  if (!progress) return;
  monitor->SetProcessName(progress->FProcessName);
  // The limits go in before the position, because the gauge fits the position to its range. An
  // operation from 10 to 50 starts at 10.
  monitor->SetMinProgress(progress->FMinProgress);
  monitor->SetMaxProgress(progress->FMaxProgress);
  monitor->SetProgress(progress->FMinProgress);
}

void TProgressMonitor::on_tm_Progress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (progress && monitor) monitor->SetProgress(progress->FProgress);
}

void TProgressMonitor::on_tm_MaxProgress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (!progress || !monitor) return;
  // A negative maximum is stored as 0, and the gauge shows only for a positive one: -5 gives 0 and
  // no gauge, 200 gives 200 and a gauge.
  monitor->SetMaxProgress(progress->FMaxProgress < 0 ? 0 : progress->FMaxProgress);
  monitor->SetGaugeVisible(progress->FMaxProgress > 0);
}

void TProgressMonitor::on_tm_ProgressText(TNelpaMessage*& message, bool&) {
  auto* text = As<TNelpaTextMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (text && monitor) monitor->SetText(text->GetText());
}

void TProgressMonitor::on_tm_EndProgress(TNelpaMessage*& message, bool&) {
  if (TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle())) FreeTool(monitor);
  // While other operations run, the window only shrinks to the records left, for example to 210
  // pixels for two.
  if (!NoTools()) {
    UpdateSize();
    return;
  }
  if (FForm) FForm->Window()->SetVisible(false);
  PostMsgToOwners(tm_Done, nullptr, false);
  ProcessMessages();
  // Posted last, since this message leads to the monitor being freed; nothing after it here
  // touches the object.
  PostMsg(tm_QuitTask, this, nullptr, false);
}

} // namespace kuv
