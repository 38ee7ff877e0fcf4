// Opening a help topic by its name.
#include "shell/help_jump.h"

#include "platform/ui_service.h"

namespace kuv {

bool JumpToHelpContext(const std::string& topic) { return UI().JumpToHelp(topic); }

} // namespace kuv
