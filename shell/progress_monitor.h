// The progress monitor: one record per running operation that reports progress.
#pragma once

#include "model/technologies.h"

#include <cstdint>
#include <string>

namespace kuv {

class TProcessMonitorForm;
class TProgressMonitorForm;

// One running operation: what it reported last. A tool of the monitor, from
// the operation's start message to its end message.
class TProcessMonitor : public TTool {
  KUV_CLASS(TProcessMonitor)
public:
  // With the windowing layer the record has a panel, which shows the name,
  // the text and the gauge; the panel goes with the record.
  TProcessMonitor();
  ~TProcessMonitor() override;

  TProcessMonitorForm* GetForm() const { return FForm; }
  const std::string& GetProcessName() const { return FProcessName; }
  void SetProcessName(const std::string& value);
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value);
  int32_t GetMinProgress() const { return FMinProgress; }
  void SetMinProgress(int32_t value);
  int32_t GetMaxProgress() const { return FMaxProgress; }
  void SetMaxProgress(int32_t value);
  int32_t GetProgress() const { return FProgress; }
  void SetProgress(int32_t value);
  bool GetGaugeVisible() const { return GaugeVisible; }
  void SetGaugeVisible(bool value);

  // The reporting element (by handle, so a freed reporter still matches the
  // messages it sent).
  TElement* GetProcess() const;
  void SetProcess(TElement* element);
  uint64_t ProcessHandle() const { return FProcess; }

  std::string FProcessName;
  std::string FText;
  int32_t FMinProgress = 0;
  int32_t FMaxProgress = 0;
  int32_t FProgress = 0;
  // Whether the gauge is shown: not for an operation that reports no range.
  bool GaugeVisible = true;

private:
  uint64_t FProcess = 0;
  TProcessMonitorForm* FForm = nullptr; // owned
};

// Receives the progress messages 10 to 14 that the main tool hands it and
// keeps one TProcessMonitor per running operation, in the order they started.
// Created by the main tool on the first progress message and added to its
// tools; when the last operation ends it posts Done to its owners (the main
// tool forgets it) and QuitTask to itself, whose EndTask makes the main tool
// free it. Later messages of a sender that started twice reach its first
// record; value, maximum and text messages of a sender without a record
// change nothing. The progress handlers do not mark messages handled.
class TProgressMonitor : public TTechnology {
  KUV_CLASS(TProgressMonitor)
public:
  // With the windowing layer the monitor has the window "Progress", in
  // which each record's panel is docked; it hides when the last one ends.
  TProgressMonitor();
  ~TProgressMonitor() override;

  TProgressMonitorForm* GetForm() const { return FForm; }
  // The window's client height: 105 pixels a record.
  void UpdateSize();

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;

  // The first record, in list order, whose Process is the element of that handle.
  TProcessMonitor* GetProcessMonitor(uint64_t processHandle);

  virtual void on_tm_StartProgress(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_Progress(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_MaxProgress(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_EndProgress(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_ProgressText(TNelpaMessage*& message, bool& handled);

private:
  TProgressMonitorForm* FForm = nullptr; // owned
};

} // namespace kuv
