// The graphics system of the process: the toolkit's application object, made on first use.
#pragma once

namespace kuv {

// Makes the toolkit's application object when there is none yet (on the
// main thread; the headless "offscreen" platform when QT_QPA_PLATFORM is unset
// and there is no display) and lets ProcessMessages run the toolkit's events.
// Canvases call it before they touch fonts; calling it again does nothing.
void StartGraphics();

// True once StartGraphics has run or another part made the application object.
bool GraphicsStarted();

} // namespace kuv
