// The windowing application object and the message loop that runs on the toolkit's loop.
#pragma once

#include <functional>

namespace kuv {

// Makes the windowing application object once for the process (the
// headless "offscreen" platform when there is no display) and makes the
// calling thread the main thread. From then on posted messages are
// delivered from the toolkit's loop and ProcessMessages runs its events.
// False when another part made a windowless application object first.
bool StartGui();
bool GuiRunning();
// Whether the session has a screen to show windows on: a display server, or
// a toolkit platform named other than the headless ones.
bool GuiDisplayAvailable();
// StartGui, raising std::runtime_error when it fails: windows, controls,
// actions, menus and timers need it.
void RequireGui();

// Runs the toolkit's loop, delivering posted messages, until Terminate.
// Answers at once without a GUI or when Terminate was called before.
void RunGuiMessageLoop();

// Runs the toolkit's pending events and the posted messages once.
void ProcessGuiEvents();

// Runs fn; an exception goes to the application's exception hook, so that
// none crosses the toolkit's dispatch.
void GuardedGuiCall(const std::function<void()>& fn);

} // namespace kuv
