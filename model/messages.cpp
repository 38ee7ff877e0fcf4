// Element messages: creation, posting, sending and the handling chain through owners.
#include "model/messages.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/fixed_pool.h"
#include "platform/ui_service.h"

#include <typeinfo>

namespace kuv {

namespace {

TElement* resolve(uint64_t handle) { return TElement::FromHandle(handle); }

uint64_t handleOf(TElement* element) { return element ? element->Handle() : 0; }

// Element messages that are never delivered go with the queue (unless an
// entity holds them).
void discardElementMessage(const TWinMessage& m) {
  if (m.Msg == WM_NELPA_MESSAGE && m.WParam == NELPA_MESSAGE_WPARAM)
    TNelpaMessage::TDelivery dropped(reinterpret_cast<TNelpaMessage*>(m.LParam));
}

// The deliveries under way on this thread, innermost first (a handler may
// deliver further messages).
thread_local TNelpaMessage::TDelivery* deliveries = nullptr;

// The delivery while no world is attached: there is no main tool then.
void deliverWithoutWorld(TWinMessage& m, bool& handled) {
  if (m.Msg != WM_NELPA_MESSAGE || m.WParam != NELPA_MESSAGE_WPARAM) return;
  DeliverElementMessage(reinterpret_cast<TNelpaMessage*>(m.LParam), nullptr, handled);
  handled = true; // the message object is gone either way
}

void setHooks() {
  SetMessageDiscard(&discardElementMessage);
  SetDefaultMessageHook(&deliverWithoutWorld);
}

// Inlined into each message posted.
inline TWinMessage transport(TNelpaMessage* message) {
  static const bool hooksSet = (setHooks(), true);
  (void)hooksSet;
  return TWinMessage{WM_NELPA_MESSAGE, NELPA_MESSAGE_WPARAM, reinterpret_cast<intptr_t>(message)};
}

} // namespace

KUV_IMPLEMENT_CLASS(TNelpaMessage, TElement, "Elements") {
  using T = TNelpaMessage;
  b.Integer<&T::GetMessage, &T::SetMessage>("Message");
  b.Object<TElement, &T::GetSender, &T::SetSender>("Sender");
  b.Object<TElement, &T::GetReceiver, &T::SetReceiver>("Receiver");
  b.Object<TElement, &T::GetData, &T::SetData>("Data");
  b.Boolean<&T::GetKillData, &T::SetKillData>("KillData");
  b.Float<&T::GetTime, &T::SetTime>("Time");
  b.Integer<nullptr, &T::SetPostIt>("PostIt").Stored(false);
  b.Integer<nullptr, &T::SetSendIt>("SendIt").Stored(false);
}

static_assert(sizeof(TNelpaMessage) <= 64, "a message fills at most one cache line");
using MessagePool = TFixedPool<sizeof(TNelpaMessage)>;

void* TNelpaMessage::operator new(size_t size) {
  return PooledNew<MessagePool, sizeof(TNelpaMessage)>(size);
}

void TNelpaMessage::operator delete(void* p, size_t size) {
  PooledDelete<MessagePool, sizeof(TNelpaMessage)>(p, size);
}

TNelpaMessage::TNelpaMessage() : FTime(ClockNowCoarse()) {}

TNelpaMessage::~TNelpaMessage() {
  const TPhase phase = Phase();
  if (phase == phaseQueued) {
    CancelAppMessage(FQueued);
  } else if (phase == phaseDelivering) {
    for (TDelivery* d = deliveries; d; d = d->outer())
      if (d->message == this) d->message = nullptr;
  }
  if (FState & kKillData) DestroyElement(resolve(FData));
}

// Inline: one of each per message delivered.
inline TNelpaMessage::TDelivery::TDelivery(TNelpaMessage* m) : message(m), FOuter(deliveries) {
  if (m) m->SetPhase(phaseDelivering);
  deliveries = this;
}

inline TNelpaMessage::TDelivery::~TDelivery() {
  deliveries = FOuter;
  if (!message) return;
  const uint32_t state = (message->FState & ~kPhaseBits) | phaseDelivered;
  message->FState = state;
  if (state >= kOneHolder) return; // held
  // A message that nothing names by its handle and that frees no data
  // ends alone: nothing is to read nil meanwhile, nothing is queued after it.
  if ((state & kKillData) || (message->Flags() & flagHasHandle)) {
    DestroyElement(message);
  } else if (typeid(*message) == typeid(TNelpaMessage)) {
    // A plain message (most are) is freed without a virtual call: its
    // destructor then sees the phase just set and no data to free.
    message->TNelpaMessage::~TNelpaMessage();
    TNelpaMessage::operator delete(message, sizeof(TNelpaMessage));
  } else {
    delete message;
  }
}

void TNelpaMessage::AddOwner(TEntity*) { FState += kOneHolder; }

void TNelpaMessage::RemoveOwner(TEntity*) {
  if (FState >= kOneHolder) FState -= kOneHolder;
}

TNelpaMessage* TNelpaMessage::CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                        TElement* data, bool) {
  auto* m = new TNelpaMessage;
  m->FMessage = number;
  // One element posting to the same few others is the common case: their
  // handles come from the thread's recently used ones, without the table.
  m->FSender = handleOf(sender);
  m->FReceiver = receiver == sender ? m->FSender : handleOf(receiver);
  m->FData = data == sender ? m->FSender : data == receiver ? m->FReceiver : handleOf(data);
  return m;
}

void TNelpaMessage::Post() {
  if (Phase() != phaseNew) return;
  SetPhase(phaseQueued);
  PostAppMessage(transport(this), &FQueued);
}

void TNelpaMessage::Send() {
  if (Phase() == phaseNew) SendAppMessage(transport(this));
}

TElement* TNelpaMessage::GetSender() const { return resolve(FSender); }
void TNelpaMessage::SetSender(TElement* sender) { FSender = handleOf(sender); }
TElement* TNelpaMessage::GetReceiver() const { return resolve(FReceiver); }
void TNelpaMessage::SetReceiver(TElement* receiver) { FReceiver = handleOf(receiver); }
TElement* TNelpaMessage::GetData() const { return resolve(FData); }
void TNelpaMessage::SetData(TElement* data) { FData = handleOf(data); }

void TNelpaMessage::SetPostIt(int32_t number) {
  if (number != 0) FMessage = number;
  Post();
}

void TNelpaMessage::SetSendIt(int32_t number) {
  if (number != 0) FMessage = number;
  Send();
}

KUV_IMPLEMENT_CLASS(TNelpaTextMessage, TNelpaMessage, "Elements") {
  b.String<&TNelpaTextMessage::GetText, &TNelpaTextMessage::SetText>("Text");
}

__attribute__((flatten)) void DeliverElementMessage(TNelpaMessage* message, TElement* mainTool,
                                                    bool& handled) {
  if (!message) return;
  TLoadPause notPartOfALoad; // a load that pumps messages does not load what they do
  // Frees the message at the end, unless a handler took it over by clearing
  // the reference, an entity holds it or it was freed meanwhile.
  TNelpaMessage::TDelivery delivery(message);
  try {
    if (message->HasReceiver()) {
      if (TElement* receiver = message->GetReceiver())
        receiver->HandleMessage(delivery.message, handled);
    } else if (mainTool) {
      message->SetReceiver(mainTool);
      mainTool->HandleMessage(delivery.message, handled);
    }
  } catch (...) {
    handled = true;
  }
}

// --- the element's side ---------------------------------------------------------------

// Flattened: making, stamping and queueing a message is one call (to the
// queue) rather than six.
__attribute__((flatten)) void TElement::PostMsg(int32_t number, TElement* receiver, TElement* data,
                                                bool killData) {
  TNelpaMessage::CreateAll(number, this, receiver, data, killData)->Post();
}

void TElement::SendMsg(int32_t number, TElement* receiver, TElement* data, bool killData) {
  TNelpaMessage::CreateAll(number, this, receiver, data, killData)->Send();
}

void TElement::PostMsgToOwners(int32_t number, TElement* data, bool killData) {
  for (int i = 0, n = GetOwnersCount(); i < n; ++i)
    PostMsg(number, GetOwnerEntity(i), data, killData);
}

void TElement::SendMsgToOwners(int32_t number, TElement* data, bool killData) {
  for (int i = 0, n = GetOwnersCount(); i < n; ++i)
    SendMsg(number, GetOwnerEntity(i), data, killData);
}

void TElement::PostTextMsg(int32_t number, const std::string& text, TElement* receiver) {
  auto* m = new TNelpaTextMessage;
  m->SetMessage(number);
  m->SetSender(this);
  m->SetReceiver(receiver);
  m->SetText(text);
  m->Post();
}

void TElement::PostTextMsgToOwners(int32_t number, const std::string& text) {
  for (int i = 0, n = GetOwnersCount(); i < n; ++i) PostTextMsg(number, text, GetOwnerEntity(i));
}

void TElement::OwnersHandleMessage(TNelpaMessage*& message, bool& handled) {
  for (int i = 0, n = GetOwnersCount(); i < n; ++i) {
    try {
      if (TEntity* owner = GetOwnerEntity(i)) owner->HandleMessage(message, handled);
      if (handled) break;
    } catch (...) {
      UI().ShowError(std::to_string(message ? message->GetMessage() : 0));
    }
  }
  handled = true;
}

void TEnvelopeEntity::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TEntity* owner = FOwner;
  if (!owner) return;
  if (message) message->SetReceiver(owner);
  owner->HandleMessage(message, handled);
}

} // namespace kuv
