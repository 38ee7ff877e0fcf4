// Element messages and the one table of message numbers.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// The message numbers that the whole system shares.
enum : int32_t {
  tm_StartTask = 0,
  tm_EndTask = 1,
  tm_QuitTask = 2,
  tm_Done = 3,
  tm_ToolSelected = 4,
  tm_TaskSelected = 5,
  tm_ExternalTaskSelected = 6,
  tm_ElementSelected = 7,
  tm_AddToProtocol = 8,
  tm_BreakInterpret = 9,
  tm_StartProgress = 10,
  tm_Progress = 11,
  tm_MaxProgress = 12,
  tm_EndProgress = 13,
  tm_ProgressText = 14,
  tm_EndOfPrint = 18,
  tm_EndOfDDEScript = 21,
  tm_SetDDEResult = 22,
  tm_CMDLNextLine = 23,
  tm_Open = 24,
  tm_SaveAs = 25,
  tm_EditorChanged = 28, // posted by graphic editors after a change; nobody handles it
  tm_ModelChanged = 29,
  tm_ReadyForZeroActivity = 30,
  tm_Help = 31,
  tm_About = 32,
  tm_AddView = 33,
  tm_Review = 34,
  tm_ReviewByElement = 35,
  tm_BreakAndReview = 36,
  tm_Explore = 39,
  tm_ExploreOwners = 40,
  tm_Print = 43,
  tm_ShowText = 47,
  tm_NewScale = 48,
  tm_ShowAll = 49,
  tm_Resize = 50,
  tm_RePaint = 52,
  tm_QuickView = 53,
  tm_Show = 54,
  tm_Hide = 55,
  tm_ProjectionChanged = 56,
  tm_ChangeThematic = 57,
  tm_LengthChanged = 58,
  tm_AreaChanged = 59,
  tm_EditElement = 63,
  tm_DivideGeometry = 64,
  tm_Keydown = 66,
  tm_MouseDown = 67,
  tm_MouseUp = 68,
  tm_MouseMove = 69,
  tm_MouseWheelUp = 70,
  tm_MouseWheelDown = 71,
  tm_StartDrag = 72,
  tm_DragOver = 73,
  tm_DragDrop = 74,
  tm_DragEnd = 75,
  tm_PropertyEditorPrivate = 76,
  tm_DropFile = 77,
  tm_Cursor = 78,
  tm_ExternalDeviceDown = 80,
  tm_ExternalDeviceMove = 82,
  tm_PEX = 88,
  tm_NewProject = 98,
  tm_OpenProject = 99,
  tm_SaveProject = 100,
  tm_SaveProjectAs = 101,
  tm_ArchiveProjectAs = 102,
  tm_ImportBlk = 103,
  tm_SelectDataDirectory = 106,
  tm_SetOptions = 107,
  tm_SetUpProject = 108,
  tm_Run = 113,
  tm_Intro = 114,
  tm_Import = 115,
  tm_Export = 116,
  tm_Editor = 117,
  tm_ProjectManager = 118,
  tm_WMSInfo = 119, // texts posted before the WMS error script; nobody handles them
  tm_SetPalette = 122,
  tm_MapSheets = 153,
  tm_FitToPage = 200,
  tm_PrintScaleChanged = 201,
  tm_PrintOverlapChanged = 202,
  tm_CenterPage = 203,
  tm_RasterLines = 204,
};

// A numbered message from a sender to a receiver, optionally carrying a
// data element. It refers to sender, receiver and data without owning them
// (element_ref.h): a message whose receiver was freed before delivery is
// dropped, and data freed elsewhere reads nil (so it is never freed twice).
// With KillData set, destroying the message frees its data. Its Time is the
// creation time to within the system clock's tick.
//
// Created by its sender and posted to the application queue (or sent), it is
// delivered at most once: posting or sending it again, queued or delivered,
// does nothing. Who frees it: an entity that holds it as a child (a script's
// CREATEELEMENT, say), under the owner rules; otherwise the world's
// dispatcher after the delivery, or the queue when it is dropped undelivered.
// A message freed while queued is taken out of the queue; one freed by a
// handler during its delivery reads nil in the handlers after it and is not
// freed again. The message keeps no owner list: the entities that hold it
// are only counted.
class TNelpaMessage : public TElement {
  KUV_CLASS(TNelpaMessage)
public:
  TNelpaMessage();
  ~TNelpaMessage() override;

  // Messages are made and freed by the million: plain messages come from a pool.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // The kill-data argument is accepted and not stored: only setting the
  // KillData property makes a message free its data.
  static TNelpaMessage* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                  TElement* data, bool killData);

  void Post();
  // Delivers the message at once through the dispatcher.
  void Send();

  int32_t GetMessage() const { return FMessage; }
  void SetMessage(int32_t number) { FMessage = number; }
  TElement* GetSender() const;
  void SetSender(TElement* sender);
  TElement* GetReceiver() const;
  void SetReceiver(TElement* receiver);
  TElement* GetData() const;
  void SetData(TElement* data);
  bool GetKillData() const { return FState & kKillData; }
  void SetKillData(bool value) { FState = value ? FState | kKillData : FState & ~kKillData; }
  double GetTime() const { return FTime; }
  void SetTime(double time) { FTime = time; }
  void SetPostIt(int32_t number);
  void SetSendIt(int32_t number);

  // True when the message names a receiver (which may have been freed since).
  bool HasReceiver() const { return FReceiver != 0; }
  // The sender's handle, kept when the sender has been freed since (so a
  // freed sender can still be told from others).
  uint64_t SenderHandle() const { return FSender; }

  // The entities that hold the message are counted, not listed.
  void AddOwner(TEntity* entity) override;
  void RemoveOwner(TEntity* entity) override;
  // True while some entity holds the message: it is then that entity's to free.
  bool Held() const { return FState >= kOneHolder; }

  // Ends the life of a message that the queue hands on (to the dispatcher,
  // through `message`, which reads nil from then on when the message is
  // freed) or drops: for the time of a delivery (or of nothing, when
  // dropped) it counts as delivered, and at the end it is freed unless an
  // entity holds it, a handler has taken it over (by clearing `message`) or
  // it was freed already.
  class TDelivery {
  public:
    explicit TDelivery(TNelpaMessage* m);
    ~TDelivery();
    TDelivery(const TDelivery&) = delete;
    TDelivery& operator=(const TDelivery&) = delete;
    TNelpaMessage* message;
    TDelivery* outer() const { return FOuter; }

  private:
    TDelivery* FOuter;
  };

protected:
  enum TPhase : uint32_t { phaseNew, phaseQueued, phaseDelivering, phaseDelivered };
  // FState holds the phase (its lowest two bits), the kill-data bit and,
  // above them, the count of holders (each of which lists the message, so
  // the count never nears its limit): in one word a message fills one cache
  // line, and a burst of messages touches the fewest.
  static constexpr uint32_t kPhaseBits = 3;
  static constexpr uint32_t kKillData = 4;
  static constexpr uint32_t kOneHolder = 8;
  TPhase Phase() const { return static_cast<TPhase>(FState & kPhaseBits); }
  void SetPhase(TPhase phase) { FState = (FState & ~kPhaseBits) | phase; }

  int32_t FMessage = 0;
  uint32_t FState = phaseNew;
  uint64_t FQueued = 0; // its number in the application's queue while queued
  uint64_t FSender = 0;
  uint64_t FReceiver = 0;
  uint64_t FData = 0;
  double FTime = 0;
};

// Delivers a posted element message: to its receiver, or when it names none
// to `mainTool` (the message's Receiver then reads as the main tool; with no
// main tool nobody gets it), and frees it unless an entity holds it (see
// TNelpaMessage). A receiver that was freed after posting is not called. An
// exception in a handler is swallowed and the message is still freed. The
// world's dispatcher delivers this way with its main tool; without a world
// attached, element messages are delivered this way without one.
void DeliverElementMessage(TNelpaMessage* message, TElement* mainTool, bool& handled);

// A message that carries a text.
class TNelpaTextMessage : public TNelpaMessage {
  KUV_CLASS(TNelpaTextMessage)
public:
  const std::string& GetText() const { return FMessageText; }
  void SetText(const std::string& text) { FMessageText = text; }

private:
  std::string FMessageText;
};

} // namespace kuv
