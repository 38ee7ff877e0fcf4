// Opening a help topic by its name.
#pragma once

#include <string>

namespace kuv {

// Hands the topic to the help system as a jump to that topic name ("ctx_PrintDialog", say);
// true when a topic opened. The program brings no help file of its own: without a help system
// installed the answer is false.
bool JumpToHelpContext(const std::string& topic);

} // namespace kuv
