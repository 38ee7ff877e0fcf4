// Tools: elements that do a piece of work in DoIt, with input, output, parameters, status and
// progress.
#pragma once

#include "model/messages.h"

#include <cstdint>
#include <string>

namespace kuv {

class TToolModel;

// The members of a tool's status set, by bit.
enum TToolStatusBit : uint8_t {
  st_FOCUSED = 0,        // set by DoIt, cleared when the tool quits
  st_BUSY = 1,           // Busy: the active state of interactive tools
  st_BREAK = 2,          // BreakWork := true
  st_BREAK_AND_DOIT = 3, // a busy renderer is to stop and start again
  st_DIE = 4,            // the view quits when its renderer reports Done
  st_Progress = 5,       // InProgress
  st_NoProgress = 6,     // NoProgress: progress is not reported
  st_IDLE = 7,           // Idle
  st_ZeroActivity = 8,   // ZeroActivity
  st_HighActivity = 9,   // HighActivity
};

// The status set of a tool: one bit per TToolStatusBit.
using TToolStatus = uint16_t;

// A progress report (numbers 10 to 12) from a tool to the main tool. Made by
// the reporting tool, posted without receiver and freed by the dispatcher
// after delivery, like any element message.
class TProgressMessage : public TNelpaMessage {
  KUV_CLASS(TProgressMessage)
public:
  std::string FProcessName;
  int32_t FMinProgress = 0;
  int32_t FMaxProgress = 0;
  int32_t FProgress = 0;
};

// The parameter list of a tool: a child of the tool, created on first use.
// It may be shared: a sequence technology hands its own list to its tools,
// and the list then lives while any of them keeps it.
class TParameters : public TOwnerEntity {
  KUV_CLASS(TParameters)
};

// A bare holder of tool properties (no members of its own).
class TToolProperties : public TOwnerElement {
  KUV_CLASS(TToolProperties)
};

// A tool: does its work in DoIt on Input and leaves the result in Output.
// Created by class name or by a constructor, configured through its
// properties and parameters, run any number of times and freed by its holder
// (a technology frees a sub-tool that announces its end). Input and Output
// are plain references that the tool neither owns nor watches. Progress is
// reported only when started on the main thread; a tool freed while in
// progress ends its progress first. A child held in a field (the parameter
// list, and the fields of descendants) is forgotten when it leaves the tool,
// so the field never refers to a freed element.
class TTool : public TOwnerEntity {
  KUV_CLASS(TTool)
public:
  ~TTool() override;

  virtual void SetInput(TElement* element);
  virtual void SetOutput(TElement* element);
  // The parameter list; created and added as a child on first use.
  virtual TParameters* GetParameters();
  // Frees the present list (FreeElement) and adopts the given one as a child.
  virtual void SetParameters(TParameters* parameters);
  // The parameter of that name (alias first, then by name).
  virtual TElement* GetNameParameter(const std::string& name);
  virtual void SetNameParameter(const std::string& name, TElement* element);
  virtual void SetBreakWork(bool value);
  // Sets st_FOCUSED; descendants do their work here.
  virtual void DoIt();
  virtual bool IsPossibleToQuit();
  // Marks the tool as asked (ZeroActivity); true when it has no high activity.
  virtual bool ReadyForZeroActivity();
  virtual void EndZeroActivity();
  // Applies SelfModel: DynamicTool, the property values (unless link-only)
  // and the links of the property models and of the model itself. Without a
  // model it reports "... Has no model!" to the main tool.
  virtual void CreateSelfByModel();
  virtual void CreateDynamicPart();
  virtual void DestroyDynamicPart();
  // Writes the present value of each modelled property back into SelfModel.
  virtual void UpdateModel();
  virtual void on_tm_StartTask(TNelpaMessage*& message, bool& handled);
  // When the tool may quit: clears st_FOCUSED and posts EndTask to its owners.
  virtual void on_tm_QuitTask(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_EndTask(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_Done(TNelpaMessage*& message, bool& handled);
  // The property that positional argument `number` sets; empty: none.
  virtual std::string NumberToPropertyName(int32_t number);

  // Task messages 0 to 3 go to the on_tm_ operations; descendants call this
  // first and go on while handled is false.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;
  void FreeAll() override;

  TElement* GetInput() const { return FInPut; }
  TElement* GetOutput() const { return FOutput; }
  TToolStatus GetStatus() const { return FStatus; }
  bool HasStatus(TToolStatusBit bit) const { return (FStatus >> bit) & 1u; }
  void SetStatus(TToolStatusBit bit, bool on);

  bool GetBusy() const { return HasStatus(st_BUSY); }
  void SetBusy(bool value) { SetStatus(st_BUSY, value); }
  bool GetIdle() const { return HasStatus(st_IDLE); }
  void SetIdle(bool value) { SetStatus(st_IDLE, value); }
  bool GetZeroActivity() const { return HasStatus(st_ZeroActivity); }
  void SetZeroActivity(bool value) { SetStatus(st_ZeroActivity, value); }
  bool GetHighActivity() const { return HasStatus(st_HighActivity); }
  // false while ZeroActivity is set tells the main tool (message 30), except
  // while a load is under way.
  void SetHighActivity(bool value);
  bool GetInProgress() const { return HasStatus(st_Progress); }
  void SetInProgress(bool value) { SetStatus(st_Progress, value); }
  bool GetBreakWork() const { return HasStatus(st_BREAK) || HasStatus(st_BREAK_AND_DOIT); }
  bool GetNoProgress() const { return HasStatus(st_NoProgress); }
  void SetNoProgress(bool value) { SetStatus(st_NoProgress, value); }
  bool GetDynamicTool() const { return FDynamicTool; }
  void SetDynamicTool(bool value) { FDynamicTool = value; }
  // The first TToolModel child; nil when there is none.
  TToolModel* GetSelfModel();
  // Frees the present model child (FreeElement) and adopts the given one.
  void SetSelfModel(TToolModel* model);
  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }
  bool GetClient() const { return FClient; }
  void SetClient(bool value) { FClient = value; }
  int32_t GetMuteFileEvents() const { return FMuteFileEvents; }
  void SetMuteFileEvents(int32_t value) { FMuteFileEvents = value; }

  // True without a parameter list or with an empty one.
  bool NoParameters() const;
  void AddParameter(TElement* element);
  // SetNameParameter under the element's own name.
  void AddNamedParameter(TElement* element);
  void FreeParameter(TElement* element);
  void FreeParameters();
  TElement* GetParameter(int index);
  void PutParameter(int index, TElement* element);

  // The value, as text, of the property that NumberToPropertyName names;
  // empty when it names none.
  std::string GetPropertyNumber(int32_t number);
  // Sets that property from text; nothing when it names none.
  void SetPropertyNumber(int32_t number, const std::string& text);

  // Progress reports to the main tool. StartProgress does nothing with
  // NoProgress set or off the main thread; the others post only between
  // StartProgress and EndProgress. StartProgress and EndProgress deliver the
  // pending messages once, so other handlers may run inside them.
  void StartProgress(const std::string& processName, int32_t minimum, int32_t maximum);
  void EndProgress();
  void SetProgress(int32_t value);
  void SetMaxProgress(int32_t value);
  void SetProgressText(const std::string& text);

protected:
  // Clears every field that holds `child`: it is leaving the tool (removed or
  // freed). Descendants with fields of their own extend it.
  virtual void ForgetChild(TElement* child);

  TToolStatus FStatus = 0;
  TElementRef<TParameters> FParameters;
  int32_t FError = 0;
  bool FDynamicTool = false;
  bool FClient = false;
  int32_t FMuteFileEvents = 0;
  TElementRef<TElement> FInPut;
  TElementRef<TElement> FOutput;
};

// A tool that answers a text: the result of a tool used as a script function.
class TResultTool : public TTool {
  KUV_CLASS(TResultTool)
public:
  const std::string& GetResult() const { return FResult; }
  void SetResult(const std::string& value) { FResult = value; }

protected:
  std::string FResult;
};

// A tool that answers true or false.
class TBooleanTool : public TTool {
  KUV_CLASS(TBooleanTool)
public:
  bool GetResult() const { return FResult; }
  void SetResult(bool value) { FResult = value; }

protected:
  bool FResult = false;
};

// Runs a tool made for one step and frees it, also when it fails.
void RunAndFree(TTool* tool);

// Registers the classes of the tools unit (tools and technologies; idempotent).
void RegisterToolsClasses();

// Ends a tool's progress run however the scope that started it is left
// (a return, an exception), when the run is still open.
class TToolProgressRun {
public:
  explicit TToolProgressRun(TTool* tool) : FTool(tool) {}
  ~TToolProgressRun() {
    if (FTool->GetInProgress()) FTool->EndProgress();
  }
  TToolProgressRun(const TToolProgressRun&) = delete;
  TToolProgressRun& operator=(const TToolProgressRun&) = delete;

private:
  TTool* FTool;
};

} // namespace kuv
