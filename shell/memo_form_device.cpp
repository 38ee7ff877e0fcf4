// The memo text device over the text window.
#include "shell/memo_form_device.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "shell/text_window.h"

namespace kuv {

// Gives scripts and the main tool a text device whose output goes to a window of its own. The
// constructor makes the window and links it back to the device; from then on geometry, caption and
// text calls are passed on to it. Either side may go first, so calls check the form pointer, and
// those that touch the window itself also check that it is not closed. Reset and Close bracket a
// run of writing.
KUV_IMPLEMENT_CLASS(TMemoFormDevice, TDevice, "Device") {
  using T = TMemoFormDevice;
  b.Integer<&T::GetLeft, &T::SetLeft>("Left");
  b.Integer<&T::GetTop, &T::SetTop>("Top");
  b.Integer<&T::GetWidth, &T::SetWidth>("Width");
  b.Integer<&T::GetHeight, &T::SetHeight>("Height");
  b.String<&T::GetCaption, &T::SetCaption>("Caption");
}

TMemoFormDevice::TMemoFormDevice() {
  FForm = new TStdtxtForm;
  FForm->Window()->SetStayOnTop(true);
  FForm->Device = this;
}

TMemoFormDevice::~TMemoFormDevice() {
  try {
    // Cuts the window's link back, so that a window still open does not use the device after it is
    // freed.
    if (FForm && !FForm->GetClosed()) FForm->Device = nullptr;
    PostMsg(tm_Done, nullptr, nullptr, false);
    // Delivers the Done message now, while the destructor is still running, instead of leaving it
    // queued. An exception leaving a destructor would end the program, hence the catch for
    // everything.
    ProcessMessages();
  } catch (...) {
  }
}

namespace {

// The window's accessors ignore failures, as the window may be going.
template <class F> void guarded(F f) {
  // Swallows only std::exception and its descendants; anything else still reaches the caller.
  try {
    f();
  } catch (const std::exception&) {
  }
}

} // namespace

// Gives nil both for a missing form and for one already closed, and is evaluated afresh at each
// use, so a test and the call after it each look at the current state.
#define WINDOW (FForm && !FForm->GetClosed() ? FForm->Window() : nullptr)

int32_t TMemoFormDevice::GetLeft() const { return WINDOW ? WINDOW->GetLeft() : -1; }
int32_t TMemoFormDevice::GetTop() const { return WINDOW ? WINDOW->GetTop() : -1; }
int32_t TMemoFormDevice::GetWidth() const { return WINDOW ? WINDOW->GetWidth() : -1; }
int32_t TMemoFormDevice::GetHeight() const { return WINDOW ? WINDOW->GetHeight() : -1; }
std::string TMemoFormDevice::GetCaption() const { return WINDOW ? WINDOW->GetCaption() : ""; }

void TMemoFormDevice::SetLeft(int32_t value) {
  guarded([&] {
    if (WINDOW) WINDOW->SetLeft(value);
  });
}
void TMemoFormDevice::SetTop(int32_t value) {
  guarded([&] {
    if (WINDOW) WINDOW->SetTop(value);
  });
}
void TMemoFormDevice::SetWidth(int32_t value) {
  guarded([&] {
    if (WINDOW) WINDOW->SetWidth(value);
  });
}
void TMemoFormDevice::SetHeight(int32_t value) {
  guarded([&] {
    if (WINDOW) WINDOW->SetHeight(value);
  });
}

void TMemoFormDevice::SetVisible(bool value) {
  // Kept outside the guard: the inherited state changes even when there is no window to show.
  TDevice::SetVisible(value);
  guarded([&] {
    if (WINDOW) WINDOW->SetVisible(value);
  });
}

void TMemoFormDevice::SetCaption(const std::string& value) {
  guarded([&] {
    if (WINDOW) WINDOW->SetCaption(value);
  });
}

#undef WINDOW

int32_t TMemoFormDevice::GetTextColor() { return FForm ? FForm->GetTextColor() : 0; }

void TMemoFormDevice::SetTextColor(int32_t value) {
  // Setting the colour already in use does nothing.
  if (FForm && FForm->GetTextColor() != value) FForm->SetTextColor(value);
}

void TMemoFormDevice::Clear() {
  guarded([&] {
    if (FForm) FForm->Clear();
  });
}

void TMemoFormDevice::WriteText(const std::string& aText) {
  // Not guarded, unlike Clear: a failure while writing reaches the caller. Without a form the text
  // is dropped.
  if (FForm) FForm->WriteText(aText);
}

void TMemoFormDevice::WriteLnText(const std::string& aText) {
  if (FForm) FForm->WriteLnText(aText);
}

void TMemoFormDevice::Reset() {
  guarded([&] {
    if (FForm) FForm->StartWriting();
  });
}

void TMemoFormDevice::Close() {
  guarded([&] {
    if (FForm) FForm->EndOfWriting();
  });
}

void RegisterMemoFormDeviceClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so later calls return at once and the class is registered once.
  done = true;
  RegisterElementClass(&TMemoFormDevice::StaticClass());
}

} // namespace kuv
