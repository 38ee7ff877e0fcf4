// ProcessMessagesFound: ProcessMessages for loops that skip their checks while nothing ran in it.
#pragma once

namespace kuv {

// ProcessMessages (platform/application.h), answering false when it found
// nothing to do (no turn to give back, no toolkit to pump, nothing posted),
// so that nothing ran inside it.
bool ProcessMessagesFound();

} // namespace kuv
