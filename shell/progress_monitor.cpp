// The progress monitor: one record per running operation that reports progress.
#include "shell/progress_monitor.h"

#include "platform/application.h"
#include "platform/handles.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TProcessMonitor, TTool, "t_ProgressMonitor") {
  using T = TProcessMonitor;
  b.Object<TElement, &T::GetProcess, &T::SetProcess>("Process");
  b.FieldString<&T::FProcessName>("ProcessName");
  b.FieldString<&T::FText>("Text");
  b.FieldInteger<&T::FMinProgress>("MinProgress");
  b.FieldInteger<&T::FMaxProgress>("MaxProgress");
  b.FieldInteger<&T::FProgress>("Progress");
}

TElement* TProcessMonitor::GetProcess() const {
  return As<TElement>(static_cast<TObject*>(ResolveHandle(FProcess)));
}

void TProcessMonitor::SetProcess(TElement* element) { FProcess = element ? element->Handle() : 0; }

KUV_IMPLEMENT_CLASS(TProgressMonitor, TTechnology, "t_ProgressMonitor") {}

void TProgressMonitor::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TTechnology::HandleMessage(message, handled);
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

TProcessMonitor* TProgressMonitor::GetProcessMonitor(uint64_t processHandle) {
  if (NoTools()) return nullptr;
  for (TElement* tool : GetTools()->Elements())
    if (auto* monitor = As<TProcessMonitor>(tool))
      if (monitor->ProcessHandle() == processHandle && processHandle != 0) return monitor;
  return nullptr;
}

void TProgressMonitor::on_tm_StartProgress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  uint64_t sender = message->SenderHandle();
  auto* monitor = new TProcessMonitor;
  AddTool(monitor);
  ProcessMessages();
  if (progress && progress->FMinProgress == 0 && progress->FMaxProgress == 0)
    monitor->GaugeVisible = false;
  ProcessMessages();
  monitor->SetProcess(As<TElement>(static_cast<TObject*>(ResolveHandle(sender))));
  if (!progress) return;
  monitor->FProcessName = progress->FProcessName;
  monitor->FMinProgress = progress->FMinProgress;
  monitor->FMaxProgress = progress->FMaxProgress;
  monitor->FProgress = progress->FMinProgress;
}

void TProgressMonitor::on_tm_Progress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (progress && monitor) monitor->FProgress = progress->FProgress;
}

void TProgressMonitor::on_tm_MaxProgress(TNelpaMessage*& message, bool&) {
  auto* progress = As<TProgressMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (!progress || !monitor) return;
  monitor->FMaxProgress = progress->FMaxProgress < 0 ? 0 : progress->FMaxProgress;
  monitor->GaugeVisible = progress->FMaxProgress > 0;
}

void TProgressMonitor::on_tm_ProgressText(TNelpaMessage*& message, bool&) {
  auto* text = As<TNelpaTextMessage>(message);
  TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle());
  if (text && monitor) monitor->FText = text->GetText();
}

void TProgressMonitor::on_tm_EndProgress(TNelpaMessage*& message, bool&) {
  if (TProcessMonitor* monitor = GetProcessMonitor(message->SenderHandle())) FreeTool(monitor);
  if (!NoTools()) return;
  PostMsgToOwners(tm_Done, nullptr, false);
  ProcessMessages();
  PostMsg(tm_QuitTask, this, nullptr, false);
}

} // namespace kuv
